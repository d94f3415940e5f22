/*
 * Tests catalog loading and lookup on files written to a temporary folder. It covers translation
 * by domain and culture, English fallback, the shared localizer behind Translate and
 * FormTranslator, line ends and escapes, skipped malformed records, later entries replacing
 * earlier ones, and files refused as a whole. The fixture writes each catalog and destroys the
 * shared localizer after every test, so no test sees another's.
 */
#include "Localizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// "Yes" has an empty en-US field, so it stays "Yes" in culture 0. "Colour" has "Color" for en-US.
// "Alarm if" has an empty domain, and "Only English" has no translation fields at all.
const char* const twoCultures =
    "# test catalog\n"
    "cultures\ten-US\tde-DE\n"
    "*\tYes\t\tJa\n"
    "*\tNo\tNo\tNein\n"
    "ErrorMessageForm\tUnknown error\t\tUnbekannter Fehler\n"
    "\tAlarm if\t\tAlarm wenn\n"
    "*\tColour\tColor\tFarbe\n"
    "*\tOnly English\n";

class LocalizerTest : public ::testing::Test {
protected:
    // Truncates an existing file, so writing the default name again replaces the previous catalog
    // in place.
    QString write(const QByteArray& content, const QString& name = QStringLiteral("languages_tGtStQ.i18n"))
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    // Without this, a shared localizer made in one test would still exist when the next checks
    // that none does.
    void TearDown() override { Localizer::destroyShared(); }

    QTemporaryDir m_dir;
};

TEST_F(LocalizerTest, TranslatesByDomainInTheCurrentCulture)
{
    Localizer l;
    ASSERT_TRUE(l.load(write(twoCultures)));
    EXPECT_EQ(l.cultures(), QStringList({"en-US", "de-DE"}));
    EXPECT_EQ(l.currentCultureIndex(), 0);

    struct Case {
        int culture;
        const char* text;
        const char* domain;
        const char* expected;
    };
    const Case cases[] = {
        {0, "Yes", "*", "Yes"},
        {0, "Colour", "*", "Color"},
        {1, "Yes", "*", "Ja"},
        {1, "No", "*", "Nein"},
        {1, "Unknown error", "ErrorMessageForm", "Unbekannter Fehler"},
        {1, "Alarm if", "", "Alarm wenn"},
        // The domain is part of the key: the same text elsewhere stays English.
        {1, "Yes", "", "Yes"},
        {1, "Yes", "OtherForm", "Yes"},
        {1, "Unknown error", "*", "Unknown error"},
        {1, "Alarm if", "*", "Alarm if"},
        // Unknown texts and entries without a translation fall back to English.
        {1, "Never listed", "*", "Never listed"},
        {1, "Only English", "*", "Only English"},
        {1, "", "*", ""},
    };
    for (const Case& c : cases) {
        l.setCurrentCultureIndex(c.culture);
        // The culture is set per case, because the index carries over from the case before.
        EXPECT_EQ(l.translate(QString::fromUtf8(c.text), QString::fromUtf8(c.domain)), QString::fromUtf8(c.expected))
            << c.culture << " " << c.text << " / " << c.domain;
    }
}

TEST_F(LocalizerTest, CultureIndexOutsideTheListIsIgnored)
{
    Localizer l;
    ASSERT_TRUE(l.load(write(twoCultures)));
    l.setCurrentCultureIndex(1);
    l.setCurrentCultureIndex(2);
    l.setCurrentCultureIndex(-1);
    // 2 equals the culture count and -1 is negative; both are ignored, so the index stays 1.
    EXPECT_EQ(l.currentCultureIndex(), 1);
    EXPECT_EQ(l.translate("Yes", "*"), "Ja");
    l.setCurrentCultureIndex(0);
    EXPECT_EQ(l.translate("Yes", "*"), "Yes");
}

TEST_F(LocalizerTest, GlobalFunctionAndFormTranslatorUseTheSharedLocalizer)
{
    // Made before any shared localizer exists; it goes through Translate on each call, so it uses
    // the localizer created later.
    const FormTranslator form(QStringLiteral("ErrorMessageForm"));
    EXPECT_EQ(Localizer::shared(), nullptr);
    EXPECT_EQ(Translate("Yes", "*"), "Yes");
    EXPECT_EQ(form.translate("Unknown error"), "Unknown error");

    Localizer& l = Localizer::createShared();
    // A second createShared() returns the localizer made by the first.
    EXPECT_EQ(&Localizer::createShared(), &l);
    ASSERT_TRUE(l.load(write(twoCultures)));
    l.setCurrentCultureIndex(1);
    EXPECT_EQ(Translate("Yes", "*"), "Ja");
    // With the domain left out, the lookup uses the empty domain of the "\tAlarm if" entry.
    EXPECT_EQ(Translate("Alarm if"), "Alarm wenn");
    EXPECT_EQ(form.translate("Unknown error"), "Unbekannter Fehler");
    EXPECT_EQ(form.domain(), "ErrorMessageForm");

    Localizer::destroyShared();
    EXPECT_EQ(Translate("Yes", "*"), "Yes");
}

TEST_F(LocalizerTest, ByteOrderMarkLineEndsAndEscapes)
{
    Localizer l;
    // The line "*\tA\\\\B\\r" ends in CR LF: the CR is dropped as part of the line end, then
    // "\\\\" becomes one backslash and "\\r" becomes a CR, which gives A\B followed by CR.
    // "Form\\tName" gives a domain holding a tab, and the last line ends in LF only.
    ASSERT_TRUE(l.load(write("\xEF\xBB\xBF"
                             "cultures\tde-DE\r\n"
                             "\r\n"
                             "*\tTwo\\nlines\tZwei\\nZeilen\r\n"
                             "*\tA\\tB\tA\\\\B\\r\r\n"
                             "Form\\tName\tx\tK\xC3\xB6ln\n")));
    EXPECT_EQ(l.cultures(), QStringList({"de-DE"}));
    EXPECT_EQ(l.translate("Two\nlines", "*"), "Zwei\nZeilen");
    EXPECT_EQ(l.translate("A\tB", "*"), "A\\B\r");
    EXPECT_EQ(l.translate("x", "Form\tName"), QString::fromUtf8("K\xC3\xB6ln"));
}

TEST_F(LocalizerTest, MalformedEntriesAreSkippedAndTheRestLoads)
{
    Localizer l;
    // Skipped in turn: an unknown escape, a trailing backslash, five fields where four is the
    // limit, empty English text, bytes that are not UTF-8, and a line with one field. The last
    // record has no line end and still loads.
    ASSERT_TRUE(l.load(write("cultures\ten-US\tde-DE\n"
                             "*\tBad escape\\q\tx\tBAD\n"
                             "*\tTrailing\tx\tBAD\\\n"
                             "*\tToo many\tx\tBAD\textra\n"
                             "*\t\tx\tEmpty English\n"
                             "*\t\xFF\xFE\tx\tBAD\n"
                             "just one field\n"
                             "*\tGood\t\tGut\n"
                             "*\tLast line without end\t\tLetzte")));
    l.setCurrentCultureIndex(1);
    // "Bad escape" is not found either: the whole record is skipped, not cut off at the escape.
    for (const char* text : {"Bad escape\\q", "Bad escape", "Trailing", "Too many"})
        EXPECT_EQ(l.translate(text, "*"), text);
    EXPECT_EQ(l.translate("", "*"), "");
    EXPECT_EQ(l.translate("Good", "*"), "Gut");
    EXPECT_EQ(l.translate("Last line without end", "*"), "Letzte");
}

TEST_F(LocalizerTest, LaterEntryReplacesEarlier)
{
    Localizer l;
    // "No" first gets "Nein"; the later "*\tNo" record, which has no translation, replaces it, so
    // "No" stays English.
    ASSERT_TRUE(l.load(write("cultures\tde-DE\n*\tYes\tJa\n*\tYes\tJawohl\n*\tNo\tNein\n*\tNo\n")));
    EXPECT_EQ(l.translate("Yes", "*"), "Jawohl");
    EXPECT_EQ(l.translate("No", "*"), "No");
}

TEST_F(LocalizerTest, UnusableFilesLeaveEveryTextEnglish)
{
    // Each content fails at the header. For "binary", its 14 bytes form one line whose first field
    // is "\0\1\2\3cultures" rather than "cultures".
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"only comments", "# nothing\n\n"},
        {"no header", "*\tYes\tJa\n"},
        {"header without cultures", "cultures\n*\tYes\tJa\n"},
        {"empty culture name", "cultures\ten-US\t\n*\tYes\tx\tJa\n"},
        {"header not UTF-8", "cultures\t\xFF\n*\tYes\tJa\n"},
        {"binary", QByteArray("\0\1\2\3cultures\tx", 14)},
    };
    for (const auto& c : cases) {
        Localizer l;
        // A good catalog is loaded first, with culture 1 current. The checks then show that the
        // failed load clears the cultures, resets the index to 0 and drops every translation.
        EXPECT_TRUE(l.load(write(twoCultures))) << c.name << ": the good file before it";
        l.setCurrentCultureIndex(1);
        EXPECT_FALSE(l.load(write(c.content))) << c.name;
        EXPECT_TRUE(l.cultures().isEmpty()) << c.name;
        EXPECT_EQ(l.currentCultureIndex(), 0) << c.name;
        EXPECT_EQ(l.translate("Yes", "*"), "Yes") << c.name;
    }
}

TEST_F(LocalizerTest, MissingFileOrFolderFails)
{
    Localizer l;
    EXPECT_FALSE(l.load(m_dir.filePath("absent.i18n")));
    // The folder path also makes load() fail, like the missing file.
    EXPECT_FALSE(l.load(m_dir.path()));
    EXPECT_TRUE(l.cultures().isEmpty());
    EXPECT_EQ(l.translate("Yes", "*"), "Yes");
}

TEST_F(LocalizerTest, ShippedCatalogHoldsEnglish)
{
    // The catalog shipped in the sources, found through the ZEMT_TEST_SOURCE_DIR macro; it lists
    // only en-US.
    const QString path = QDir(QStringLiteral(ZEMT_TEST_SOURCE_DIR)).filePath("languages_tGtStQ.i18n");
    Localizer l;
    ASSERT_TRUE(l.load(path)) << path.toStdString();
    EXPECT_EQ(l.cultures(), QStringList({"en-US"}));
    EXPECT_EQ(l.translate("Unknown error", "ErrorMessageForm"), "Unknown error");
}

} // namespace
