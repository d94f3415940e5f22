/*
 * Tests the ini-file reader and writer through its public calls. Parsed bytes must give
 * case-insensitive, trimmed lookups, and typed reads must fall back to the caller's default. Each
 * write must reach the file at once, keep every other line byte for byte, and add missing keys and
 * sections. A write that cannot reach the file must raise EIniFileError and leave an existing file
 * as it was. The helpers read and write whole files outside IniFile, so expectations compare the
 * raw bytes on disk.
 */
#include "IniFile.h"

#include "Format.h"
#include "FullDisk.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares unequal to any
// expected content instead of stopping the test here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE inside this helper records a fatal failure and returns from the helper only; the
// calling test goes on.
void writeAll(const QString& path, const QByteArray& data)
{
    // Creates any missing parent folders first, so a test can place a file in a subfolder of its
    // environment.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

TEST(IniFile, FindsSectionsAndKeysCaseInsensitivelyAndTrimmed)
{
    // This path is never created, so what the object holds comes from the parse() call.
    IniFile ini(QStringLiteral("/nonexistent/never.ini"));
    // The input mixes CR LF, a bare LF and a bare CR as line ends, and has a leading byte order
    // mark and a comment. It also has spaces around a key and its value, a line without '=', a
    // repeated key, a section with no keys and a second section whose name differs only in case.
    // DataDirectory reading "data" shows that the bare CR ends a line and that the first of two
    // equal keys wins.
    ini.parse("\xEF\xBB\xBF; comment\r\n[Directories]\r\n  ConfigDirectory =  conf \\ x  \r\n"
              "junk line\nDataDirectory=data\rDataDirectory=second\r\n[Empty]\r\n[directories]\r\nLate=1\r\n");
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("DIRECTORIES")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Empty"))); // a section without keys does not exist
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Missing")));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("directories"), QStringLiteral("configdirectory")));
    // Only the outer spaces go; the backslash and the inner spaces stay, so the read does no
    // escape processing.
    EXPECT_EQ(ini.readString(QStringLiteral("Directories"), QStringLiteral("ConfigDirectory"), {}), QStringLiteral("conf \\ x"));
    EXPECT_EQ(ini.readString(QStringLiteral("Directories"), QStringLiteral("DataDirectory"), {}), QStringLiteral("data"));
    // Only the first section of a name is read.
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Directories"), QStringLiteral("Late")));
    // A line without '=' gives no key, so the caller's default "d" comes back.
    EXPECT_EQ(ini.readString(QStringLiteral("Directories"), QStringLiteral("junk line"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(IniFile, ValueEndsAtNul)
{
    IniFile ini(QStringLiteral("/nonexistent/never.ini"));
    // The explicit length of 14 keeps the embedded NUL and "def\n" in the array; building it from
    // the C string alone would stop at the NUL.
    ini.parse(QByteArray("[S]\nA=abc\0def\n", 14));
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("A"), {}), QStringLiteral("abc"));
}

TEST(IniFile, TypedReadsAreLenient)
{
    // Fixes the decimal separator and the date and time formats, so the values below (2.5,
    // 24.12.2020, 12:30:00) are written in a known form.
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
    IniFile ini(QStringLiteral("/nonexistent/never.ini"));
    ini.parse("[S]\nI1=42\nI2=abc\nI3=-17\nI4=$1F\nI5=0x10\nI6=99999999999\nI7=\n"
              "B1=0\nB2=5\nB3=yes\nF1=2.5\nF2=x\nD1=24.12.2020\nD2=31.02.2020\nT1=12:30:00\n");
    struct Case {
        const char* name;
        qint32 expected;
    } cases[] = {{"I1", 42}, {"I2", 7}, {"I3", -17}, {"I4", 31}, {"I5", 16}, {"I6", 7}, {"I7", 7}, {"Missing", 7}};
    for (const Case& c : cases)
        EXPECT_EQ(ini.readInteger(QStringLiteral("S"), QString::fromLatin1(c.name), 7), c.expected) << c.name;
    EXPECT_FALSE(ini.readBool(QStringLiteral("S"), QStringLiteral("B1"), true));
    // "5" reads as true, so a nonzero number other than 1 also counts as true.
    EXPECT_TRUE(ini.readBool(QStringLiteral("S"), QStringLiteral("B2"), false));
    // "yes" is not taken as true: with default false it reads false.
    EXPECT_FALSE(ini.readBool(QStringLiteral("S"), QStringLiteral("B3"), false));
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("S"), QStringLiteral("F1"), 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("S"), QStringLiteral("F2"), 0), 0);
    EXPECT_DOUBLE_EQ(ini.readDate(QStringLiteral("S"), QStringLiteral("D1"), 0), EncodeDate(2020, 12, 24));
    // February has no 31st, so the date is refused and the default 0 comes back.
    EXPECT_DOUBLE_EQ(ini.readDate(QStringLiteral("S"), QStringLiteral("D2"), 0), 0);
    EXPECT_DOUBLE_EQ(ini.readTime(QStringLiteral("S"), QStringLiteral("T1"), 0), EncodeTime(12, 30, 0));
}

TEST(IniFile, EveryWriteReachesTheFileAndKeepsOtherLines)
{
    TestEnvironment env;
    const QString path = env.path(QStringLiteral("a.ini"));
    // The file holds a comment, "X = 1" with spaces, blank lines and a section after the one
    // written to; all of it must come back unchanged.
    writeAll(path, "; keep me\r\n[Other]\r\nX = 1\r\n\r\n[Directories]\r\nConfigDirectory=old\r\n\r\n[Tail]\r\nY=2\r\n");
    IniFile ini(path);
    // Section and key are given in a different case from the file; the value is replaced in place
    // and the file keeps its own spelling "ConfigDirectory".
    ini.writeString(QStringLiteral("directories"), QStringLiteral("CONFIGDIRECTORY"), QStringLiteral("new value"));
    // Checked right after one write, before any other call, so the write must already be on disk.
    EXPECT_EQ(readAll(path), QByteArray("; keep me\r\n[Other]\r\nX = 1\r\n\r\n[Directories]\r\nConfigDirectory=new value\r\n\r\n[Tail]\r\nY=2\r\n"));
    ini.writeInteger(QStringLiteral("Directories"), QStringLiteral("DirectoryHistory"), 10);
    ini.writeBool(QStringLiteral("New"), QStringLiteral("Flag"), true);
    // The new key lands after the last key of [Directories], before the blank line that ends it.
    // The new section goes at the end after a blank line, with CR LF line ends, and true is
    // written as "1".
    EXPECT_EQ(readAll(path), QByteArray("; keep me\r\n[Other]\r\nX = 1\r\n\r\n[Directories]\r\nConfigDirectory=new value\r\n"
                                        "DirectoryHistory=10\r\n\r\n[Tail]\r\nY=2\r\n\r\n[New]\r\nFlag=1\r\n"));
    // A second reader sees exactly what was written.
    IniFile again(path);
    // A second object on the same path reads the values back from the file itself.
    EXPECT_EQ(again.readString(QStringLiteral("Directories"), QStringLiteral("ConfigDirectory"), {}), QStringLiteral("new value"));
    EXPECT_EQ(again.readInteger(QStringLiteral("Directories"), QStringLiteral("DirectoryHistory"), 0), 10);
}

TEST(IniFile, CreatedOnFirstWriteWithoutEscaping)
{
    TestEnvironment env;
    const QString path = env.path(QStringLiteral("new.ini"));
    IniFile ini(path);
    // Making the object does not create the file; only the first write does.
    EXPECT_FALSE(QFile::exists(path));
    ini.writeString(QStringLiteral("Directories"), QStringLiteral("DefaultsDirectory"), QStringLiteral("conf\\defaults; \"x\" %y"));
    ini.writeString(QStringLiteral("Directories"), QStringLiteral("Evil"), QStringLiteral("a\r\n[Injected]\r\nb=c"));
    // The first value keeps its backslash, semicolon, quotes and percent as written. In the
    // second, CR and LF each become a space, so "\r\n" turns into two spaces and the text cannot
    // start the line "[Injected]".
    EXPECT_EQ(readAll(path), QByteArray("[Directories]\r\nDefaultsDirectory=conf\\defaults; \"x\" %y\r\nEvil=a  [Injected]  b=c\r\n"));
}

TEST(IniFile, WriteThatCannotReachTheFileRaises)
{
    TestEnvironment env;
    // A plain file named "blocker" stands where the folder of the ini file would have to be, so
    // that path cannot be created.
    writeAll(env.path(QStringLiteral("blocker")), "file, not a folder");
    IniFile ini(env.path(QStringLiteral("blocker/a.ini")));
    EXPECT_THROW(ini.writeString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1")), EIniFileError);
    EXPECT_THROW(ini.writeString(QStringLiteral("S"), QStringLiteral("="), QStringLiteral("1")), EIniFileError);

    // Root is not held back by permission bits, so the read-only cases run only for other users.
    if (::geteuid() != 0) {
        const QString folder = env.path(QStringLiteral("ro"));
        QDir().mkpath(folder);
        // Without write permission on the folder, no file can be created in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        IniFile locked(folder + QStringLiteral("/a.ini"));
        EXPECT_THROW(locked.writeString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1")), EIniFileError);
        // Write permission comes back so the folder can again be changed and removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString protectedFile = env.path(QStringLiteral("protected.ini"));
        writeAll(protectedFile, "[S]\r\nA=1\r\n");
        QFile::setPermissions(protectedFile, QFile::ReadOwner);
        IniFile guarded(protectedFile);
        EXPECT_THROW(guarded.writeString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("2")), EIniFileError);
        // The refused write must leave the read-only file's bytes exactly as they were.
        EXPECT_EQ(readAll(protectedFile), QByteArray("[S]\r\nA=1\r\n"));
    }
}

// A disk that cannot take the rewritten file: the write raises with the system's reason, and the file stays
// as it was (a start-up configuration is never left empty or cut short), or stays missing.
TEST(IniFile, AWriteTheDiskCannotTakeLeavesTheFileAsItWas)
{
    const QByteArray before = "[Directories]\r\nBaseDirectorySource=APPDATA\r\nBaseDirectory=Tovak\r\n";
    // Runs once with no file and once over an existing file, which must keep its bytes.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a file" : "a new file");
        TFullDisk disk;
        const QString path = disk.filePath(QStringLiteral("ApplicationConfig3.12.10.ini"));
        if (existing)
            writeAll(path, before);
        IniFile ini(path);
        disk.LeaveFree(0);
        bool raised = false;
        try {
            ini.writeString(QStringLiteral("Directories"), QStringLiteral("ConfigDirectory"), QStringLiteral("conf"));
        } catch (const EIniFileError& e) {
            raised = true;
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            // The message names the file and ends with the reason the full disk reports.
            EXPECT_TRUE(e.message().endsWith(disk.Reason())) << e.message().toStdString();
        }
        disk.Release();
        EXPECT_TRUE(raised);
        // Only the ini file may be left in the folder, or nothing when there was none before, so
        // no temporary or partial file stays beside it.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), existing ? QStringList{QFileInfo(path).fileName()} : QStringList{});
        if (existing) {
            EXPECT_EQ(readAll(path), before);
        }
    }
}

TEST(IniFile, UnreadableFileReadsEmpty)
{
    TestEnvironment env;
    // A folder carries the ini file's name; reading it gives no sections rather than an error.
    QDir().mkpath(env.path(QStringLiteral("folder.ini")));
    IniFile ini(env.path(QStringLiteral("folder.ini")));
    EXPECT_TRUE(ini.sections().isEmpty());
}
