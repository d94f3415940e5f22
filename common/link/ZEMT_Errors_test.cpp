/*
 * Checks the error-message lookup three ways. With no localizer, every code from 1 to 255 must
 * give exactly its English text or nothing. With scripted prompts, ShowErrorMessage must record
 * one plain OK box only for codes that have text. With a catalog loaded in its second culture,
 * each row must take its translation from its own domain and never from a decoy domain.
 * englishMessages is a separate copy of the expected text, so any changed, added or missing table
 * row fails.
 */
#include "ZEMT_Errors.h"

#include "Localizer.h"
#include "ScriptedPrompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// These two long texts are shared by the map and the catalog, so the catalog keys match the table
// text exactly.
const QString noResponse =
    QStringLiteral("No response! Is the Instrument connected, picked the Right COM port? Is the Cable OK?");
const QString apiKey = QStringLiteral("To show your measurement results on embedded Google Maps, a valid Google API "
                                      "key is required. Read manual how to get the API key.");

const std::map<int, QString> englishMessages = {
    {1, "No access to COM Port! Selected port available at this PC? No access by another application?"},
    {3, noResponse},
    {4, "Message frame error!"},
    {5, "Unexpected response!"},
    {6, "Unable to open file! Wrong file format!"},
    {12, "Invalid operation! First start or stop measurement!"},
    {14, "Modem access failed!"},
    {16, "Access to invalid cycle index!"},
    {17, "Unexpected Data Block ID"},
    {18, "Wrong file format"},
    {19, "Unable to save file"},
    {20, "Memory card access failed"},
    {21, "Access to unassigned cycle"},
    {22, "Unexpected message type"},
    {23, "Unknown error"},
    {24, "No data available"},
    {25, "No background data available"},
    {26, "Background data export not supported"},
    {27, "Access to ZigBee coordinator failed"},
    {28, "No ZigBee instruments associated"},
    {29, "ZigBee channel selection failed"},
    {30, "GPS data not available"},
    {31, "Modem connection could not be established or cancelled by user"},
    {32, "TCP/IP connection could not be established or cancelled by user"},
    {34, "Later version of tGRAFIK required"},
    {35, "Invalid bus address (range 1..250)"},
    {36, apiKey},
};

TEST(ErrorMessages, EveryCodeInEnglish)
{
    // Any shared localizer would change the text; the fixture's TearDown destroys the one it
    // creates, so none is left over for this test.
    ASSERT_EQ(Localizer::shared(), nullptr);
    EXPECT_EQ(ErrorMessageText(0, "Data transfer successful!"), QString("Data transfer successful!"));
    // The counter is an int because a uint8_t counter could never pass 255 and the loop would not
    // end.
    for (int code = 1; code <= 255; ++code) {
        auto it = englishMessages.find(code);
        auto text = ErrorMessageText(static_cast<uint8_t>(code), "unused");
        if (it == englishMessages.end())
            EXPECT_FALSE(text.has_value()) << code;
        else
            EXPECT_EQ(text, it->second) << code;
    }
}

TEST(ErrorMessages, FormCarriesItsTranslator)
{
    EXPECT_EQ(TErrorMessageForm::Caption, "Error");
    EXPECT_EQ(ErrorMessageForm().Trans.domain(), "ErrorMessageForm");
    // The same address on both calls shows there is a single program-wide instance.
    EXPECT_EQ(&ErrorMessageForm(), &ErrorMessageForm());
    EXPECT_EQ(ErrorMessageForm().GetText("Unknown error"), "Unknown error");
}

TEST(ShowErrorMessage, ShowsAPlainBoxOnlyForCodesWithAMessage)
{
    // The case with code 0 and an empty text must still record one box, with empty text, because
    // code 0 always yields a value.
    const struct {
        uint8_t code;
        const char* text;
        std::optional<QString> shown;
    } cases[] = {
        {0, "Data transfer successful!", QString("Data transfer successful!")},
        {0, "", QString()},
        {5, "ignored", QString("Unexpected response!")},
        {36, "ignored", apiKey},
        {2, "any", std::nullopt},
        {8, "any", std::nullopt},
        {11, "any", std::nullopt},
        {15, "any", std::nullopt},
        {33, "any", std::nullopt},
        {37, "any", std::nullopt},
        {200, "any", std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case, so recorded holds only the prompts of this call.
        ScriptedPrompts prompts;
        ShowErrorMessage(c.code, c.text);
        if (!c.shown) {
            EXPECT_TRUE(prompts.recorded.isEmpty()) << int(c.code);
            continue;
        }
        EXPECT_EQ(prompts.recorded.size(), 1) << int(c.code);
        // Skips the field checks when the size check failed, so first() is never called on an
        // empty list.
        if (prompts.recorded.isEmpty())
            continue;
        const RecordedPrompt& p = prompts.recorded.first();
        EXPECT_EQ(p.what, "message");
        EXPECT_EQ(p.text, *c.shown);
        EXPECT_TRUE(p.caption.isEmpty()); // the application name
        EXPECT_EQ(p.kind, PromptKind::Plain);
        EXPECT_EQ(p.buttons, pbOk);
    }
}

class TranslatedErrorMessages : public ::testing::Test {
protected:
    // Each catalog entry is tab-separated, with the domain first, the English key second and the
    // translation last. Rows marked FALSCH sit under a domain that the message must not use, so a
    // row that picks the wrong translator shows FALSCH.
    void SetUp() override
    {
        // Each message is listed under its own domain and, as a decoy, under a domain it must not use.
        const QByteArray catalog = "cultures\ten-US\tde-DE\n"
                                   "ErrorMessageForm\tUnexpected response!\t\tUnerwartete Antwort!\n"
                                   "*\tUnexpected response!\t\tFALSCH\n"
                                   "ErrorMessageForm\tUnknown error\t\tUnbekannter Fehler\n"
                                   "*\t"
                                   + noResponse.toUtf8()
                                   + "\t\tKeine Antwort!\n"
                                     "ErrorMessageForm\t"
                                   + noResponse.toUtf8()
                                   + "\t\tFALSCH\n"
                                     "\t"
                                   + apiKey.toUtf8()
                                   + "\t\tSchluessel fehlt\n"
                                     "*\t"
                                   + apiKey.toUtf8()
                                   + "\t\tFALSCH\n"
                                     "*\tData transfer successful!\t\tFALSCH\n"
                                     "\tData transfer successful!\t\tFALSCH\n"
                                     "ErrorMessageForm\tData transfer successful!\t\tFALSCH\n";
        // The file lives in the temporary directory and is removed along with it.
        const QString path = m_dir.filePath("languages_tGtStQ.i18n");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(catalog);
        f.close();
        // createShared installs the localizer that both Translate and the form's translator
        // consult; the test stops if the catalog does not load.
        ASSERT_TRUE(Localizer::createShared().load(path));
        // Index 1 selects de-DE, the second culture named in the header line.
        Localizer::shared()->setCurrentCultureIndex(1);
    }
    // Destroying the shared localizer keeps EveryCodeInEnglish, which requires none, independent
    // of test order.
    void TearDown() override { Localizer::destroyShared(); }

    QTemporaryDir m_dir;
};

TEST_F(TranslatedErrorMessages, EachRowUsesItsTranslator)
{
    const struct {
        uint8_t code;
        QString expected;
    } cases[] = {
        {5, "Unerwartete Antwort!"},
        {23, "Unbekannter Fehler"},
        {3, "Keine Antwort!"},
        {36, "Schluessel fehlt"},
        {4, "Message frame error!"}, // not in the catalog: English
        {0, "Data transfer successful!"},
    };
    // Code 4 has no entry, so it must stay English. Code 0 has decoys in all three domains, yet
    // the success text must pass untranslated.
    for (const auto& c : cases) {
        ScriptedPrompts prompts;
        ShowErrorMessage(c.code, "Data transfer successful!");
        EXPECT_EQ(prompts.messageTexts(), QStringList{c.expected}) << int(c.code);
    }
}

TEST_F(TranslatedErrorMessages, EnglishCultureKeepsTheTable)
{
    // In the first culture, every table message must come back exactly as the English table text.
    Localizer::shared()->setCurrentCultureIndex(0);
    for (const auto& [code, english] : englishMessages)
        EXPECT_EQ(ErrorMessageText(static_cast<uint8_t>(code), QString()), english) << code;
}

} // namespace
