// The application configuration without its windows: stored folders, path rules and the standard
// settings. The setup wizard and the error window are scripted; the real ones are tested with the forms.
#include "tGRAFIK_Config.h"

#include "ConfigTestPlaces.h"
#include "ScriptedConfigDialogs.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace configtest;

namespace {

struct Fixture {
    TestEnvironment env;
    ScriptedPrompts prompts;
    ScriptedConfigDialogs dialogs;
    QString program = programFile(env);
};

} // namespace

TEST(tGRAFIK_Config, TextForAnIntegerInAnIniReadsZero)
{
    Fixture f;
    QByteArray ini = directoriesIni(QStringLiteral("conf"));
    ini.replace("DirectoryAutoUpdate=1", "DirectoryAutoUpdate=abc");
    writeFile(iniPath(f.env, 4), ini);
    TAppConfig config(f.program);
    EXPECT_TRUE(f.dialogs.calls.isEmpty());
    EXPECT_EQ(config.Location().Location(), cloLocalAppData);
    EXPECT_EQ(config.DirectoryAutoUpdate(), 0);
    EXPECT_EQ(config.DirectoryHistory(), 10);
}

TEST(tGRAFIK_Config, StoredFoldersResolveAgainstTheirBase)
{
    Fixture f;
    writeFile(iniPath(f.env, 5),
              "[Directories]\r\nBaseDirectorySource=-\r\nBaseDirectory=Tovak\r\nConfigDirectory=" + f.env.path(QStringLiteral("abs/conf")).toUtf8()
                  + "\r\nDataDirectory=my\\data\r\nDefaultsDirectory=conf\\defaults\r\nExportDirectory=\r\n"
                    "DirectoryAutoUpdate=0\r\nDirectoryHistory=5\r\n");
    TAppConfig config(f.program);
    const QString base = f.env.path(QStringLiteral("prog/Tovak"));
    EXPECT_EQ(config.BaseDirectory(), base);
    EXPECT_EQ(config.ConfigDirectory(), f.env.path(QStringLiteral("abs/conf")));
    EXPECT_EQ(config.DataDirectory(), base + QStringLiteral("/my/data"));
    EXPECT_EQ(config.DefaultsDirectory(), base + QStringLiteral("/conf/defaults"));
    EXPECT_EQ(config.ExportDirectory(), base);
    EXPECT_EQ(config.DirectoryAutoUpdate(), 0);
    EXPECT_EQ(config.DirectoryHistory(), 5);
    // A loaded configuration creates no folders; that is left to the readers.
    EXPECT_FALSE(QFileInfo::exists(base));
    config.setBaseDirectorySource(QStringLiteral("APPDATA"));
    EXPECT_EQ(config.BaseDirectory(), f.env.path(QStringLiteral("appdata/Tovak")));
    // A variable that is not set reads as an empty source, which the standard settings replace; stored
    // settings naming one do not load (ABaseFromAVariableThatGivesNoFolderIsAFailedLoad).
    config.setBaseDirectorySource(QStringLiteral("ZEMT_NO_SUCH_VARIABLE"));
    EXPECT_EQ(config.BaseDirectorySource(), QString());
}

TEST(tGRAFIK_Config, PathCombination)
{
    const struct {
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        {"/a/b", "c", "/a/b/c"},   {"/a/b/", "c", "/a/b/c"}, {"/a", "/abs", "/abs"},         {"", "rel", "rel"},
        {"/a", "", "/a"},          {"/a", "c\\d", "/a/c/d"}, {"C:\\x", "y", "C:/x/y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CombinePath(QString::fromLatin1(c.first), QString::fromLatin1(c.second)), QString::fromLatin1(c.expected))
            << c.first << " + " << c.second;
    EXPECT_THROW(CombinePath(QStringLiteral("/a"), QString(QChar(0))), ZemtError);
}

TEST(tGRAFIK_Config, StandardSettingsPickTheFirstUsableBase)
{
    Fixture f;
    writeSettingsAt(f.env, 5, QStringLiteral("conf"));
    TAppConfig config(f.program);
    const QString existing = f.env.path(QStringLiteral("existing"));
    QDir().mkpath(existing);
    const QString missing = f.env.path(QStringLiteral("missing"));
    const struct {
        QString tgrafikbase, appdata, home, xdgData;
        const char* expected;
    } cases[] = {
        {existing, existing, existing, f.env.path(QStringLiteral("data")), "TGRAFIKBASE"},
        {missing, existing, existing, f.env.path(QStringLiteral("data")), "APPDATA"},
        {QStringLiteral("relative"), QString(), existing, f.env.path(QStringLiteral("data")), "APPDATA"}, // falls back to the data folder
        {missing, missing, existing, f.env.path(QStringLiteral("data")), "HOME"},
        {missing, QString(), missing, missing, "-"},
    };
    for (const auto& c : cases) {
        f.env.set("TGRAFIKBASE", c.tgrafikbase);
        f.env.set("APPDATA", c.appdata);
        f.env.set("HOME", c.home);
        f.env.set("XDG_DATA_HOME", c.xdgData);
        config.setBaseDirectorySource(QString());
        config.setDirectoryHistory(0);
        config.LoadStandardSettings();
        EXPECT_EQ(config.StoredBaseDirectorySource(), QString::fromLatin1(c.expected));
        EXPECT_EQ(config.DirectoryHistory(), 10);
        EXPECT_TRUE(QFileInfo(config.DefaultsDirectory()).isDir());
    }
    EXPECT_EQ(config.StoredDefaultsDirectory(), QStringLiteral("conf\\defaults")); // filled values stay
}

// Without windows installed nobody can be asked: nothing found means standard folders for this run, as
// the wizard's cancel gives them, and nothing is stored.
TEST(tGRAFIK_Config, WithoutTheWizardNothingFoundGivesStandardFoldersForThisRun)
{
    TestEnvironment env;
    env.set("TGRAFIKBASE", env.path(QStringLiteral("base")));
    QDir().mkpath(env.path(QStringLiteral("base")));
    TAppConfig config(programFile(env));
    EXPECT_EQ(config.Location().Location(), cloSession);
    EXPECT_EQ(config.BaseDirectory(), env.path(QStringLiteral("base/Tovak")));
    EXPECT_TRUE(config.Location().GetAvailableLocations().empty());
}

TEST(tGRAFIK_Config, NothingFoundRunsTheWizardOnce)
{
    Fixture f;
    f.dialogs.wizardActions << [](TAppConfig& config) {
        EXPECT_EQ(config.Location().Location(), cloNone);
        return 1;
    };
    TAppConfig config(f.program);
    EXPECT_EQ(f.dialogs.calls, QStringList{QStringLiteral("wizard")});
}

// The message on a base variable that gives no folder names the variable as the settings hold it: a
// long name shortened to its first 40 characters and "…", markup as it stands.
TEST(tGRAFIK_Config, TheMessageOnABaseVariableQuotesAShortPartOfItsName)
{
    const QByteArray huge = "ZEMT_" + QByteArray(1536 * 1024, 'X');
    const struct {
        QByteArray stored;
        QString quoted;
    } cases[] = {
        {huge, QString::fromLatin1(huge.left(40)) + QChar(0x2026)},
        {"<b>x</b>", QStringLiteral("<b>x</b>")},
    };
    for (const auto& c : cases) {
        Fixture f;
        writeFile(iniPath(f.env, 5), directoriesIni(QStringLiteral("conf"), c.stored));
        TAppConfig config(f.program);
        ASSERT_EQ(f.dialogs.errors.size(), 1) << c.quoted.toStdString();
        EXPECT_EQ(f.dialogs.errors[0], FormatConfigMessage(TAppConfig::BaseSourceMessage, {c.quoted}))
            << f.dialogs.errors[0].left(300).toStdString();
    }
}
