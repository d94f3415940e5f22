/*
 * Checks the CSIDL mapping, the fallbacks for unset, empty and relative values, the APPDATA
 * fallback and the stored-path conversion. Each test except the last builds a TestEnvironment and
 * sets its variables through it.
 */
#include "SpecialFolders.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

TEST(SpecialFolders, MapToTheXdgAndSystemFolders)
{
    TestEnvironment env;
    // Each folder is expected at its own name below the environment's path: config, data and
    // system.
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), env.path(QStringLiteral("config")));
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), env.path(QStringLiteral("data")));
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_COMMON_APPDATA), env.path(QStringLiteral("system")));
    // 5 is none of the three CSIDL constants, so the result is empty.
    EXPECT_EQ(GetSpecialFolderPath(5), QString());
}

TEST(SpecialFolders, UnsetOrRelativeValuesFallBackBelowHome)
{
    TestEnvironment env;
    env.set("HOME", env.path(QStringLiteral("home")));
    env.set("XDG_CONFIG_HOME", QString());
    // A relative XDG_DATA_HOME is ignored like the empty XDG_CONFIG_HOME, so both fall back below
    // the HOME set above.
    env.set("XDG_DATA_HOME", QStringLiteral("relative/data"));
    env.set("ZEMT_SYSTEM_CONFIG_DIR", QString());
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), env.path(QStringLiteral("home/.config")));
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), env.path(QStringLiteral("home/.local/share")));
    // An empty ZEMT_SYSTEM_CONFIG_DIR falls back to /etc, not to a folder below home.
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_COMMON_APPDATA), QStringLiteral("/etc"));
}

TEST(SpecialFolders, AppDataFallsBackToTheLocalDataFolder)
{
    TestEnvironment env;
    // A set APPDATA is returned as it is; only once it is emptied does the local data folder stand
    // in.
    EXPECT_EQ(GetEnvironmentVariable(QStringLiteral("APPDATA")), env.path(QStringLiteral("appdata")));
    env.set("APPDATA", QString());
    EXPECT_EQ(GetEnvironmentVariable(QStringLiteral("APPDATA")), env.path(QStringLiteral("data")));
    env.set("ZEMT_TEST_SOMETHING", QStringLiteral("x"));
    EXPECT_EQ(GetEnvironmentVariable(QStringLiteral("ZEMT_TEST_SOMETHING")), QStringLiteral("x"));
    // A name that is not set gives empty, with no fallback, because it is not APPDATA.
    EXPECT_EQ(GetEnvironmentVariable(QStringLiteral("ZEMT_TEST_UNSET_VARIABLE")), QString());
    // An empty name gives empty rather than a lookup.
    EXPECT_EQ(GetEnvironmentVariable(QString()), QString());
}

TEST(SpecialFolders, StoredBackslashesReadAsSlashes)
{
    // The escaped "\\" is a single backslash in the string.
    EXPECT_EQ(StoredPathToNative(QStringLiteral("conf\\defaults")), QStringLiteral("conf/defaults"));
    EXPECT_EQ(StoredPathToNative(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
}
