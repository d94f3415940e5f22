/*
 * Tests the access managers and the message formatter against the files and registry of a
 * TestEnvironment made afresh in each test. Tests write a small INI file or registry key, read it
 * back through a manager, and compare values and exact error messages; the German messages are the
 * two formats below with their %s filled in. TableManager keeps values in a QMap and overrides
 * only the pure methods, so the base class's typed conversions can be tested apart from INI and
 * registry rules.
 */
#include "KVAccessManager.h"

#include "TestEnvironment.h"
#include "TestFileWriting.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Formats in the callers' style: one %s for the section, two for section and value name.
const QString sectionMessage = QStringLiteral("Sektion %s fehlt");
const QString valueMessage = QStringLiteral("In %s fehlt %s");

// Returns the message of the ELoadConfigException f throws, or a marker text when none is thrown,
// so one EXPECT_EQ compares the exact wording; other exception types pass through.
template <typename F> QString loadErrorOf(F&& f)
{
    try {
        f();
    } catch (const ELoadConfigException& e) {
        return e.message();
    }
    return QStringLiteral("<no load error>");
}

// The base class's own conversions, over a plain text table.
class TableManager : public TCustomAccessManager {
public:
    // Name-to-text table; tests read it directly to see what the base Write methods stored.
    QMap<QString, QString> values;
    void SaveToFile(const QString&, bool) override {}
    bool InitReadLocation(const QString&, const QString&) override { return true; }
    QString ReadString(const QString& name, const QString& message) override
    {
        // Behaves like the real managers: a missing name is a load error, with "T" as the section
        // name in the message.
        if (!values.contains(name))
            throw ELoadConfigException(FormatConfigMessage(message, {QStringLiteral("T"), name}));
        return values[name];
    }
    bool InitWriteLocation(const QString&, const QString&) override { return true; }
    void WriteString(const QString& name, const QString& value) override { values[name] = value; }
};

} // namespace

TEST(KVAccessManager, MessagesFillTheirPlaceholdersInOrder)
{
    // The third %s has no argument left and becomes empty; %% gives one percent sign.
    EXPECT_EQ(FormatConfigMessage(QStringLiteral("a %s b %s c %% %s"), {QStringLiteral("1"), QStringLiteral("2")}),
              QStringLiteral("a 1 b 2 c % "));
    // Specifiers other than %s and a lone trailing % are copied unchanged.
    EXPECT_EQ(FormatConfigMessage(QStringLiteral("%d %"), {}), QStringLiteral("%d %"));
}

TEST(KVAccessManager, IniManagerReadsLenientlyAndReportsWhatIsMissing)
{
    TestEnvironment env;
    const QString path = env.path(QStringLiteral("c.ini"));
    // DirectoryHistory holds a non-number and DirectoryAutoUpdate holds -1, to exercise the
    // lenient INI reads.
    WriteTestFile(path, "[Directories]\r\nConfigDirectory=conf\r\nDirectoryHistory=abc\r\nDirectoryAutoUpdate=-1\r\n");
    TINIAccessManager ini(path, false);
    // The missing section is tried before a valid one is opened.
    EXPECT_EQ(loadErrorOf([&] { ini.InitReadLocation(QStringLiteral("Missing"), sectionMessage); }),
              QStringLiteral("Sektion Missing fehlt"));
    EXPECT_TRUE(ini.InitReadLocation(QStringLiteral("Directories"), sectionMessage));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ConfigDirectory"), valueMessage), QStringLiteral("conf"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("DirectoryHistory"), valueMessage), 0); // "abc" reads 0
    // -1 reads as true.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("DirectoryAutoUpdate"), valueMessage));
    // A missing value names the current section and the value name.
    EXPECT_EQ(loadErrorOf([&] { ini.ReadInteger(QStringLiteral("DataDirectory"), valueMessage); }),
              QStringLiteral("In Directories fehlt DataDirectory"));
}

TEST(KVAccessManager, IniManagerWritesAtOnceAndTurnsUnwritableFilesIntoSaveErrors)
{
    TestEnvironment env;
    const QString path = env.path(QStringLiteral("w.ini"));
    TINIAccessManager ini(path, false);
    EXPECT_TRUE(ini.InitWriteLocation(QStringLiteral("Directories"), sectionMessage));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("x"));
    ini.WriteInteger(QStringLiteral("B"), -3);
    ini.WriteBool(QStringLiteral("C"), true);
    ini.SaveToFile(path, false);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Values appear in write order under their section with CRLF line ends, and true is written as
    // 1, unlike the base WriteBool's -1.
    EXPECT_EQ(file.readAll(), QByteArray("[Directories]\r\nA=x\r\nB=-3\r\nC=1\r\n"));

    // A plain file named blocker makes blocker/w.ini impossible to create, so the first write must
    // fail.
    WriteTestFile(env.path(QStringLiteral("blocker")), "x");
    TINIAccessManager blocked(env.path(QStringLiteral("blocker/w.ini")), false);
    blocked.InitWriteLocation(QStringLiteral("Directories"), sectionMessage);
    try {
        // The failure must come from WriteString itself, before any SaveToFile.
        blocked.WriteString(QStringLiteral("A"), QStringLiteral("x"));
        FAIL() << "no save error";
    } catch (const ESaveConfigException& e) {
        // Only the path is checked, not the rest of the wording.
        EXPECT_TRUE(e.message().contains(env.path(QStringLiteral("blocker/w.ini"))));
    }
}

TEST(KVAccessManager, StorageInsideTheProgramFileIsRefused)
{
    TestEnvironment env;
    try {
        // The constructor itself refuses AExeStream true.
        TINIAccessManager ini(env.path(QStringLiteral("x")), true);
        FAIL();
    } catch (const ZemtError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Interner Fehler in TINIAccessManager.Create, ExeDataStream fehlt"));
    }
    // With false the constructor succeeds, so SaveToFile's own refusal of true is tested
    // separately.
    TINIAccessManager ini(env.path(QStringLiteral("x")), false);
    try {
        ini.SaveToFile(env.path(QStringLiteral("x")), true);
        FAIL();
    } catch (const ZemtError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Interner Fehler in TINIAccessManager.SaveToFile, ExeDataStream fehlt"));
    }
}

TEST(KVAccessManager, BaseConversionsAreStrict)
{
    TableManager m;
    m.WriteBool(QStringLiteral("T"), true);
    m.WriteBool(QStringLiteral("F"), false);
    m.WriteInteger(QStringLiteral("I"), 42);
    m.WriteString(QStringLiteral("Abc"), QStringLiteral("abc"));
    m.WriteString(QStringLiteral("Word"), QStringLiteral("True"));
    // Base WriteBool stores true as -1 and false as 0.
    EXPECT_EQ(m.values[QStringLiteral("T")], QStringLiteral("-1"));
    EXPECT_EQ(m.values[QStringLiteral("F")], QStringLiteral("0"));
    EXPECT_TRUE(m.ReadBool(QStringLiteral("T"), valueMessage));
    // The word True is accepted besides -1.
    EXPECT_TRUE(m.ReadBool(QStringLiteral("Word"), valueMessage));
    EXPECT_EQ(m.ReadInteger(QStringLiteral("I"), valueMessage), 42);
    // A non-number raises ZemtError here, where the INI manager would give 0.
    EXPECT_THROW(m.ReadInteger(QStringLiteral("Abc"), valueMessage), ZemtError);
    EXPECT_THROW(m.ReadBool(QStringLiteral("Abc"), valueMessage), ZemtError);
    EXPECT_THROW(m.ReadFloat(QStringLiteral("Abc"), valueMessage), ZemtError);
    // A missing name still surfaces as a load error through ReadString.
    EXPECT_THROW(m.ReadInteger(QStringLiteral("Missing"), valueMessage), ELoadConfigException);
}

// A stored value that is no number, truth value, date or time is quoted in the message: a long one
// shortened to its first 40 characters and "…", markup as it stands.
TEST(KVAccessManager, ConversionMessagesQuoteAShortPartOfTheValue)
{
    TableManager m;
    // 1536 * 1024 gives 1 572 864 characters; the message must still quote only the first 40 plus
    // the ellipsis.
    const QString huge = QString(1536 * 1024, QLatin1Char('x'));
    const QString ellipsis(QChar(0x2026));
    // Each read method with the word its message uses for the expected kind.
    const struct {
        const char* name;
        std::function<void(const QString&)> read;
        QString what;
    } conversions[] = {
        {"integer", [&](const QString& n) { m.ReadInteger(n, valueMessage); }, QStringLiteral("integer value")},
        {"truth value", [&](const QString& n) { m.ReadBool(n, valueMessage); }, QStringLiteral("boolean value")},
        {"real", [&](const QString& n) { m.ReadFloat(n, valueMessage); }, QStringLiteral("floating point value")},
        {"date", [&](const QString& n) { m.ReadDate(n, valueMessage); }, QStringLiteral("date")},
        {"time", [&](const QString& n) { m.ReadTime(n, valueMessage); }, QStringLiteral("time")},
        {"date and time", [&](const QString& n) { m.ReadDateTime(n, valueMessage); }, QStringLiteral("date and time")},
    };
    const struct {
        QString stored;
        QString quoted;
    } values[] = {
        {huge, huge.left(40) + ellipsis},
        {QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
    };
    for (const auto& c : conversions) {
        for (const auto& v : values) {
            // The same name V is overwritten before each read.
            m.WriteString(QStringLiteral("V"), v.stored);
            QString message = QStringLiteral("<no error>");
            try {
                c.read(QStringLiteral("V"));
            } catch (const ZemtError& e) {
                message = e.message();
            }
            // On failure only 200 characters of the message are printed, since a wrong message
            // might hold the whole value.
            EXPECT_EQ(message, QStringLiteral("'") + v.quoted + QStringLiteral("' is not a valid ") + c.what)
                << c.name << ": " << message.left(200).toStdString();
        }
    }
}

TEST(KVAccessManager, RegistryManagerCreatesKeysOnlyWhenWriting)
{
    TestEnvironment env;
    const QString parent = QStringLiteral("Software\\Tovak\\P\\3.12.10");
    {
        // Read mode: a missing section is a load error naming the full key.
        TRegAccessManager reader(RegistryRoot::CurrentUser, parent, true);
        EXPECT_EQ(loadErrorOf([&] { reader.InitReadLocation(QStringLiteral("Directories"), sectionMessage); }),
                  QStringLiteral("Sektion Software\\Tovak\\P\\3.12.10\\Directories fehlt"));
        // Reading created nothing, not even the top Software key.
        EXPECT_FALSE(Registry().keyExists(QStringLiteral("Software")));
    }
    {
        TRegAccessManager writer(RegistryRoot::CurrentUser, parent, false);
        EXPECT_TRUE(writer.InitWriteLocation(QStringLiteral("Directories"), sectionMessage));
        writer.WriteString(QStringLiteral("ConfigDirectory"), QStringLiteral("conf"));
        writer.WriteInteger(QStringLiteral("DirectoryHistory"), 10);
        writer.WriteBool(QStringLiteral("Flag"), true);
        // Text under a name the reader later reads as an integer.
        writer.WriteString(QStringLiteral("DirectoryAutoUpdate"), QStringLiteral("abc"));
    }
    TRegAccessManager reader(RegistryRoot::CurrentUser, parent, true);
    EXPECT_TRUE(reader.InitReadLocation(QStringLiteral("Directories"), sectionMessage));
    EXPECT_EQ(reader.ReadString(QStringLiteral("ConfigDirectory"), valueMessage), QStringLiteral("conf"));
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("DirectoryHistory"), valueMessage), 10);
    // WriteBool stored an integer-typed value, not text.
    EXPECT_EQ(reader.Reg().dataType(QStringLiteral("Flag")), RegistryDataType::Integer);
    EXPECT_EQ(loadErrorOf([&] { reader.ReadString(QStringLiteral("Missing"), valueMessage); }),
              QStringLiteral("In Software\\Tovak\\P\\3.12.10\\Directories fehlt Missing"));
    // A text where an integer belongs is reported like a missing value.
    EXPECT_EQ(loadErrorOf([&] { reader.ReadInteger(QStringLiteral("DirectoryAutoUpdate"), valueMessage); }),
              QStringLiteral("In Software\\Tovak\\P\\3.12.10\\Directories fehlt DirectoryAutoUpdate"));
}

TEST(KVAccessManager, RegistryKeyThatCannotBeCreatedIsASaveError)
{
    TestEnvironment env;
    // The file written at config/zemt-registry is what this test relies on to make the key
    // impossible to create.
    WriteTestFile(env.path(QStringLiteral("config/zemt-registry")), "in the way");
    TRegAccessManager writer(RegistryRoot::CurrentUser, QStringLiteral("Software\\Tovak\\P\\3.12.10"), false);
    try {
        writer.InitWriteLocation(QStringLiteral("Directories"), sectionMessage);
        FAIL() << "no save error";
    } catch (const ESaveConfigException& e) {
        // The save error reuses the section message, filled with the full key.
        EXPECT_EQ(e.message(), QStringLiteral("Sektion Software\\Tovak\\P\\3.12.10\\Directories fehlt"));
    }
}
