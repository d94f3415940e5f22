/*
 * Tests for the registry store, which keeps keys as folders below one folder per root and their
 * values in a per-key file. They check open and create, case-insensitive lookup that keeps the
 * original case, typed values and type errors, recursive key deletion, the value-file parser's
 * handling of broken lines, and that a write failing on a full disk leaves the earlier values
 * intact. Each test builds its own TestEnvironment, so no test sees another's keys.
 */
#include "RegistryStore.h"

#include "FullDisk.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(RegistryStore, RootsLieBelowTheXdgAndSystemFolders)
{
    TestEnvironment env;
    // Each root is a folder named after the Windows hive, below the environment's "config" folder
    // for the user and its "system" folder for the machine.
    EXPECT_EQ(RegistryRootFolder(RegistryRoot::CurrentUser), env.path(QStringLiteral("config/zemt-registry/HKEY_CURRENT_USER")));
    EXPECT_EQ(RegistryRootFolder(RegistryRoot::LocalMachine), env.path(QStringLiteral("system/zemt-registry/HKEY_LOCAL_MACHINE")));
}

TEST(RegistryStore, OpenCreatesOnlyWhenAsked)
{
    TestEnvironment env;
    // The second argument is the read-only flag: false here, so openKey may create keys, while a
    // registry built with true refuses both value writes and key creation.
    Registry reg(RegistryRoot::CurrentUser, false);
    // Opening without creation fails and leaves nothing behind, not even the first path part.
    EXPECT_FALSE(reg.openKey(QStringLiteral("Software\\Tovak\\P\\3.12.10"), false));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("Software")));
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Tovak\\P\\3.12.10\\Directories"), true));
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Tovak\\P\\3.12.10\\Directories"));
    reg.closeKey();
    // Names are found whatever their case and keep the case they were made with.
    ASSERT_TRUE(reg.openKey(QStringLiteral("\\software\\TOVAK\\p"), false));
    // The leading backslash makes the path absolute, and currentPath gives back the case the keys
    // were created with.
    EXPECT_EQ(reg.currentPath(), QStringLiteral("Software\\Tovak\\P"));
    EXPECT_EQ(reg.keyNames(), QStringList{QStringLiteral("3.12.10")});
    EXPECT_TRUE(reg.keyExists(QStringLiteral("3.12.10\\directories"))); // below the open key
    // A second Registry on the same root sees the key; the other root does not.
    EXPECT_TRUE(Registry(RegistryRoot::CurrentUser, true).keyExists(QStringLiteral("Software\\Tovak")));
    EXPECT_FALSE(Registry(RegistryRoot::LocalMachine, true).keyExists(QStringLiteral("Software\\Tovak")));
    // A ".." part, a slash inside a name and the reserved ".values" name are refused even with
    // creation allowed.
    for (const char* bad : {"Software\\..", "Software\\a/b", "Software\\.values"})
        EXPECT_FALSE(reg.openKey(QString::fromLatin1(bad), true)) << bad;
}

TEST(RegistryStore, TypedValuesRoundTripAndWrongTypesRaise)
{
    TestEnvironment env;
    {
        // The default Registry writes to the current-user root, which the read-only registry
        // opened below reads back once this one is gone.
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\T"), true));
        reg.writeString(QStringLiteral("Text"), QStringLiteral("a=b\r\nc%20ü"));
        reg.writeInteger(QStringLiteral("Number"), -123456);
        reg.writeBool(QStringLiteral("Flag"), true);
        reg.writeFloat(QStringLiteral("Real"), 3.25);
        reg.writeDateTime(QStringLiteral("When"), 45000.5);
        // "text" differs from "Text" only in case, so it replaces that value instead of adding
        // one.
        reg.writeString(QStringLiteral("text"), QStringLiteral("replaced"));
    }
    Registry reg(RegistryRoot::CurrentUser, true);
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\T"), false));
    EXPECT_EQ(reg.readString(QStringLiteral("TEXT")), QStringLiteral("replaced"));
    EXPECT_EQ(reg.readInteger(QStringLiteral("Number")), -123456);
    // A bool reads back as the integer 1.
    EXPECT_EQ(reg.readInteger(QStringLiteral("Flag")), 1);
    EXPECT_DOUBLE_EQ(reg.readFloat(QStringLiteral("Real")), 3.25);
    // A float is kept as 8 bytes, which readBinaryData also returns.
    EXPECT_EQ(reg.readBinaryData(QStringLiteral("Real")).size(), 8);
    EXPECT_DOUBLE_EQ(reg.readDateTime(QStringLiteral("When")), 45000.5);
    EXPECT_EQ(reg.dataType(QStringLiteral("Number")), RegistryDataType::Integer);
    // Reading a value of another type, or one that does not exist, throws rather than returning a
    // default.
    EXPECT_THROW(reg.readInteger(QStringLiteral("Text")), ERegistryError);
    EXPECT_THROW(reg.readString(QStringLiteral("Number")), ERegistryError);
    EXPECT_THROW(reg.readString(QStringLiteral("Missing")), ERegistryError);
    EXPECT_THROW(reg.writeString(QStringLiteral("X"), QStringLiteral("read only")), ERegistryError);
    EXPECT_FALSE(reg.openKey(QStringLiteral("Software\\New"), true));
}

TEST(RegistryStore, DeleteKeyRemovesEverythingBelow)
{
    TestEnvironment env;
    Registry reg;
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Tovak\\P\\1\\Directories"), true));
    reg.writeInteger(QStringLiteral("A"), 1);
    reg.closeKey();
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Tovak"), false));
    // deleteKey reports false for a missing key and matches existing ones in any case, taking P's
    // subkeys and their values with it.
    EXPECT_FALSE(reg.deleteKey(QStringLiteral("Missing")));
    EXPECT_TRUE(reg.deleteKey(QStringLiteral("p")));
    EXPECT_FALSE(reg.hasSubKeys());
    EXPECT_FALSE(reg.keyExists(QStringLiteral("\\Software\\Tovak\\P")));
}

TEST(RegistryStore, ValueFileParserSkipsBrokenLines)
{
    // Of these lines only Name, Num and Bin survive: the oversized integer, the binary with an odd
    // digit count, the unknown type letter and the line with no type are dropped, and the later
    // "name" loses to the first, since keys compare in lower case. "%0A" decodes to a newline and
    // "\r\n" endings are accepted.
    const RegistryValueTable table = RegistryValueTable::parse(
        "s:Name=Tovak%0Ax\n"
        "d:Big=99999999999\n"
        "d:Num=-5\r\n"
        "b:Odd=abc\n"
        "b:Bin=00ff\n"
        "x:Unknown=1\n"
        "garbage\n"
        "s:name=second wins not\n");
    ASSERT_EQ(table.entries.size(), 3u);
    EXPECT_EQ(table.entries.at(QStringLiteral("name")).value.text, QStringLiteral("Tovak\nx"));
    EXPECT_EQ(table.entries.at(QStringLiteral("num")).value.integer, -5);
    EXPECT_EQ(table.entries.at(QStringLiteral("bin")).value.bytes, QByteArray("\x00\xff", 2));
    // Serialising what was parsed and parsing it again must give the same text.
    const RegistryValueTable again = RegistryValueTable::parse(table.serialise());
    EXPECT_EQ(again.serialise(), table.serialise());
}

// A disk that cannot take a key's rewritten values: the write raises, and the values stored before are all
// still there (the file that holds them is not left empty or cut short).
TEST(RegistryStore, AWriteTheDiskCannotTakeKeepsTheValuesStoredBefore)
{
    TestEnvironment env;
    TFullDisk disk;
    // Pointing the config folder at the disk puts the current-user root there.
    env.set("XDG_CONFIG_HOME", disk.path());
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Tovak\\P\\3.12.10\\Directories"), true));
        reg.writeString(QStringLiteral("ConfigDirectory"), QStringLiteral("conf"));
        reg.writeInteger(QStringLiteral("DirectoryHistory"), 10);
        // The two values are already stored; with no free space left the key's value file cannot
        // be rewritten.
        disk.LeaveFree(0);
        EXPECT_THROW(reg.writeString(QStringLiteral("DataDirectory"), QStringLiteral("data")), ERegistryError);
        // The space comes back before the read-only registry checks what is stored.
        disk.Release();
    }
    Registry reg(RegistryRoot::CurrentUser, true);
    ASSERT_TRUE(reg.openKey(QStringLiteral("Software\\Tovak\\P\\3.12.10\\Directories"), false));
    EXPECT_EQ(reg.readString(QStringLiteral("ConfigDirectory")), QStringLiteral("conf"));
    EXPECT_EQ(reg.readInteger(QStringLiteral("DirectoryHistory")), 10);
    // The failed value is absent, not half written.
    EXPECT_FALSE(reg.valueExists(QStringLiteral("DataDirectory")));
}
