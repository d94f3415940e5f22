/*
 * Tests the configuration manager through TAppConfig: the start-up scan, the path and text of each
 * place, moves between places, and failed saves. Each case builds a fresh test environment, writes
 * settings at one or more places and then constructs TAppConfig, whose construction scans, loads
 * and, where nothing is found, runs the wizard. A place is given by its TConfigLocation number, so
 * 2 is the program folder and 7 the current user's registry key. Each case then checks the place
 * chosen, the ConfigDirectory value that was loaded and what the scripted error window and wizard
 * were shown. Answers for the error window are queued before the call that fails.
 */
#include "KVConfigUtils.h"

#include "ConfigTestPlaces.h"
#include "ScriptedConfigDialogs.h"
#include "ScriptedPrompts.h"
#include "tGRAFIK_Config.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace configtest;

namespace {

// The error window and the wizard are scripted: what they were shown is recorded, and nothing else may
// be asked.
struct Fixture {
    // A new environment for each fixture keeps one case's files and keys out of the next; program
    // is built from env, so it must stay declared after env because members are initialised in
    // declaration order.
    TestEnvironment env;
    ScriptedPrompts prompts;
    ScriptedConfigDialogs dialogs;
    QString program = programFile(env);
};

// The error window's return values, as the header gives them: 6 repairs, 2 cancels.
constexpr int Repair = 6;
constexpr int Cancel = 2;

} // namespace

// Each scanned place is found on its own: the file places report icltINI and the registry places
// report icltRegistry, and the ConfigDirectory value written there is the one loaded.
TEST(KVConfigUtils, ScanFindsSettingsAtEveryPlace)
{
    const struct {
        int place;
        TConfigLocation location;
        TInternalConfigLocationType type;
    } cases[] = {
        {2, cloAppDir, icltINI},          {4, cloLocalAppData, icltINI},         {5, cloRoamingAppData, icltINI},
        {6, cloAllUserAppData, icltINI},  {7, cloRegistryCurUser, icltRegistry}, {8, cloRegistryAllUsers, icltRegistry},
    };
    for (const auto& c : cases) {
        // The fixture is built inside the loop, so only the one place of this round holds
        // settings.
        Fixture f;
        writeSettingsAt(f.env, c.place, QStringLiteral("conf-%1").arg(c.place));
        TAppConfig config(f.program);
        EXPECT_EQ(config.Location().Location(), c.location) << c.place;
        EXPECT_EQ(config.Location().InternalLocationType(), c.type) << c.place;
        EXPECT_EQ(config.StoredConfigDirectory(), QStringLiteral("conf-%1").arg(c.place));
        // A place that holds settings needs neither the wizard nor the error window.
        EXPECT_TRUE(f.dialogs.calls.isEmpty()) << c.place;
        EXPECT_TRUE(f.prompts.recorded.isEmpty());
    }
}

// Settings are written at order[first] and at every later place, and the earliest one must win;
// for first = 2 the places 5, 6, 7 and 8 are written, place 5 is chosen and four places are
// reported available.
TEST(KVConfigUtils, TheFirstPlaceInScanOrderWins)
{
    const int order[] = {2, 4, 5, 6, 7, 8};
    for (int first = 0; first < 6; ++first) {
        Fixture f;
        for (int i = first; i < 6; ++i)
            writeSettingsAt(f.env, order[i], QStringLiteral("conf-%1").arg(order[i]));
        TAppConfig config(f.program);
        EXPECT_EQ(int(config.Location().Location()), order[first]);
        EXPECT_EQ(config.StoredConfigDirectory(), QStringLiteral("conf-%1").arg(order[first]));
        const auto available = config.Location().GetAvailableLocations();
        // GetAvailableLocations lists every place that holds settings, not just the one in use.
        EXPECT_EQ(available.size(), size_t(6 - first));
    }
}

// The roaming folder holds settings, so that place is the current one for LocationType and
// AsString.
TEST(KVConfigUtils, PathsAndDescriptionsOfThePlaces)
{
    Fixture f;
    writeSettingsAt(f.env, 5, QStringLiteral("conf"));
    TAppConfig config(f.program);
    const TConfigLocationManager& loc = config.Location();
    EXPECT_EQ(loc.GetLocationPath(cloAppDir, icltINI), iniPath(f.env, 2));
    EXPECT_EQ(loc.GetLocationPath(cloLocalAppData, icltINI), iniPath(f.env, 4));
    EXPECT_EQ(loc.GetLocationPath(cloRoamingAppData, icltINI), iniPath(f.env, 5));
    EXPECT_EQ(loc.GetLocationPath(cloAllUserAppData, icltINI), iniPath(f.env, 6));
    // icltFile at a folder place gives the INI path with the ".data" ending in its place.
    EXPECT_EQ(loc.GetLocationPath(cloLocalAppData, icltFile), iniPath(f.env, 4, QStringLiteral(".data")));
    // Both registry places share one key path; only GetRegistryRootKey tells them apart.
    EXPECT_EQ(loc.GetLocationPath(cloRegistryCurUser, icltRegistry), registryKey());
    EXPECT_EQ(loc.GetLocationPath(cloRegistryAllUsers, icltRegistry), registryKey());
    // cloAppExe gives the program file itself.
    EXPECT_EQ(loc.GetLocationPath(cloAppExe, icltINI), f.program);
    // Places that have no path return the same fixed text.
    EXPECT_EQ(loc.GetLocationPath(cloNone, icltNone), QStringLiteral("unbekannt"));
    EXPECT_EQ(loc.GetLocationPath(cloSession, icltMem), QStringLiteral("unbekannt"));
    EXPECT_EQ(loc.LocationType(), cltINIFile);
    // AsString puts the place's description before the path, with a CR LF break only when
    // AWithLineBreak is true.
    EXPECT_EQ(loc.AsString(true), QStringLiteral("Anwendungsdatenverzeichnis: \r\n") + iniPath(f.env, 5));
    EXPECT_EQ(loc.AsString(false), QStringLiteral("Anwendungsdatenverzeichnis: ") + iniPath(f.env, 5));
    EXPECT_EQ(TConfigLocationManager::GetRegistryRootKey(cloRegistryAllUsers), RegistryRoot::LocalMachine);
    // Every place other than cloRegistryAllUsers maps to the current user's root, file places
    // included.
    EXPECT_EQ(TConfigLocationManager::GetRegistryRootKey(cloAppDir), RegistryRoot::CurrentUser);
    EXPECT_EQ(TConfigLocationManager::GetDefaultLocationType(cloSession), icltMem);
    EXPECT_EQ(TConfigLocationManager::GetDefaultLocationType(cloAllUserAppData), icltINI);
    EXPECT_EQ(TConfigLocationManager::GetDefaultLocationType(cloRegistryCurUser), icltRegistry);
    EXPECT_EQ(TConfigLocationManager::GetDefaultLocationType(cloNone), icltNone);
}

// The INI and a ".data" file lie in the same folder: the INI is loaded and the place type stays
// icltINI.
TEST(KVConfigUtils, AStrayDataFileDoesNotHideTheIniBesideIt)
{
    Fixture f;
    writeSettingsAt(f.env, 5, QStringLiteral("conf-ini"));
    writeFile(iniPath(f.env, 5, QStringLiteral(".data")), "");
    TAppConfig config(f.program);
    EXPECT_EQ(config.Location().Location(), cloRoamingAppData);
    EXPECT_EQ(config.Location().InternalLocationType(), icltINI);
    EXPECT_EQ(config.StoredConfigDirectory(), QStringLiteral("conf-ini"));
    EXPECT_TRUE(f.dialogs.calls.isEmpty());
}

// A ".data" file alone counts as no settings, so the wizard runs, and the scan leaves the file
// where it is.
TEST(KVConfigUtils, ADataFileAloneLoadsNothingAndTheWizardIsAsked)
{
    Fixture f;
    writeFile(iniPath(f.env, 2, QStringLiteral(".data")), "");
    TAppConfig config(f.program);
    EXPECT_EQ(f.dialogs.calls, QStringList{QStringLiteral("wizard")});
    EXPECT_TRUE(QFileInfo::exists(iniPath(f.env, 2, QStringLiteral(".data"))));
}

// A move writes the same INI text at the new place, then removes the old file together with its
// emptied company folder.
TEST(KVConfigUtils, MovingFromTheRoamingFolderToTheProgramFolder)
{
    Fixture f;
    writeSettingsAt(f.env, 5, QStringLiteral("conf-5"));
    TAppConfig config(f.program);
    config.Location().SetConfigLocation(cloAppDir, cltINIFile);
    EXPECT_EQ(config.Location().Location(), cloAppDir);
    EXPECT_EQ(readFile(iniPath(f.env, 2)), directoriesIni(QStringLiteral("conf-5")));
    EXPECT_FALSE(QFileInfo::exists(iniPath(f.env, 5)));
    // The emptied folder below config is removed, but config itself stays.
    EXPECT_FALSE(QFileInfo::exists(f.env.path(QStringLiteral("config/Tovak"))));
    EXPECT_TRUE(QFileInfo::exists(f.env.path(QStringLiteral("config"))));
    EXPECT_TRUE(f.dialogs.calls.isEmpty());

    // A second manager scans again and now finds the program folder first.
    TAppConfig again(f.program);
    EXPECT_EQ(again.Location().Location(), cloAppDir);
    EXPECT_EQ(again.StoredConfigDirectory(), QStringLiteral("conf-5"));
}

// The roaming INI also holds a section the program does not write.
TEST(KVConfigUtils, SettingThePlaceInUseStoresAndRemovesNothing)
{
    Fixture f;
    writeFile(iniPath(f.env, 5), directoriesIni(QStringLiteral("conf")) + "\r\n[Other]\r\nKeep=1\r\n");
    TAppConfig config(f.program);
    config.setDataDirectory(QStringLiteral("new data"));
    // The new place is the current one: the new DataDirectory is saved into the file, the [Other]
    // section survives, and the place is not deleted afterwards.
    config.Location().SetConfigLocation(cloRoamingAppData, cltINIFile);
    const QByteArray text = readFile(iniPath(f.env, 5));
    EXPECT_TRUE(text.contains("DataDirectory=new data\r\n"));
    EXPECT_TRUE(text.contains("[Other]\r\nKeep=1\r\n"));
}

// A round trip through both registry roots: value types and values survive, and each earlier place
// is removed once the move has worked.
TEST(KVConfigUtils, MovingThroughTheRegistryKeepsTypesAndValues)
{
    Fixture f;
    writeSettingsAt(f.env, 5, QStringLiteral("conf-5"));
    {
        TAppConfig config(f.program);
        // For registry places the file type has no effect, and the internal type becomes
        // icltRegistry.
        config.Location().SetConfigLocation(cloRegistryCurUser, cltINIFile); // the file type is ignored
        EXPECT_EQ(config.Location().InternalLocationType(), icltRegistry);
        EXPECT_FALSE(QFileInfo::exists(iniPath(f.env, 5)));
    }
    // Eight values are expected in Directories, DirectoryAutoUpdate among them as an integer and
    // DirectoryHistory as 10.
    Registry reg(RegistryRoot::CurrentUser, true);
    ASSERT_TRUE(reg.openKey(registryKey() + QStringLiteral("\\Directories"), false));
    EXPECT_EQ(reg.readString(QStringLiteral("ConfigDirectory")), QStringLiteral("conf-5"));
    EXPECT_EQ(reg.readString(QStringLiteral("DefaultsDirectory")), QStringLiteral("conf\\defaults"));
    EXPECT_EQ(reg.dataType(QStringLiteral("DirectoryAutoUpdate")), RegistryDataType::Integer);
    EXPECT_EQ(reg.readInteger(QStringLiteral("DirectoryHistory")), 10);
    EXPECT_EQ(reg.valueNames().size(), 8);
    reg.closeKey();

    TAppConfig config(f.program);
    EXPECT_EQ(config.Location().Location(), cloRegistryCurUser);
    EXPECT_EQ(config.StoredConfigDirectory(), QStringLiteral("conf-5"));
    EXPECT_EQ(config.DirectoryHistory(), 10);
    // Moving on to the all-users key removes the current user's branch below Software, but
    // Software stays.
    config.Location().SetConfigLocation(cloRegistryAllUsers, cltDefault);
    EXPECT_FALSE(reg.keyExists(QStringLiteral("Software\\Tovak")));
    EXPECT_TRUE(reg.keyExists(QStringLiteral("Software")));
    EXPECT_TRUE(Registry(RegistryRoot::LocalMachine, true).keyExists(registryKey() + QStringLiteral("\\Directories")));
    EXPECT_TRUE(f.dialogs.calls.isEmpty());
}

// Leaving a registry place deletes only this version's key; a sibling key for an older version of
// the same product stays.
TEST(KVConfigUtils, LeavingARegistryPlaceKeepsOtherVersions)
{
    Fixture f;
    writeSettingsAt(f.env, 7, QStringLiteral("conf-7"));
    // The older version's key, written beside the current one.
    const QString older = QStringLiteral("Software\\Tovak\\") + product + QStringLiteral("\\3.11.0");
    writeRegistryDirectories(RegistryRoot::CurrentUser, QStringLiteral("conf-old"), older);
    TAppConfig config(f.program);
    ASSERT_EQ(config.Location().Location(), cloRegistryCurUser);
    config.Location().SetConfigLocation(cloAppDir, cltINIFile);
    const Registry reg(RegistryRoot::CurrentUser, true);
    EXPECT_FALSE(reg.keyExists(registryKey()));
    EXPECT_TRUE(reg.keyExists(older + QStringLiteral("\\Directories")));
}

// A file lies at the path where the test registry keeps its data, so the key cannot be created.
TEST(KVConfigUtils, ARegistryKeyThatCannotBeCreatedKeepsThePreviousPlace)
{
    Fixture f;
    writeSettingsAt(f.env, 5, QStringLiteral("conf-5"));
    writeFile(f.env.path(QStringLiteral("config/zemt-registry")), "in the way");
    // Cancel is queued for the one error window this save is expected to show.
    f.dialogs.errorAnswers << Cancel;
    TAppConfig config(f.program);
    config.Location().SetConfigLocation(cloRegistryCurUser, cltDefault);
    ASSERT_EQ(f.dialogs.calls, QStringList{QStringLiteral("error window")});
    // The message names the Directories section of the key that failed.
    EXPECT_EQ(f.dialogs.errors[0], FormatConfigMessage(TAppConfig::SectionMessage, {registryKey() + QStringLiteral("\\Directories")}));
    EXPECT_EQ(readFile(iniPath(f.env, 5)), directoriesIni(QStringLiteral("conf-5")));
}

// A file where the company folder belongs makes the new INI unwritable; even Repair as the answer
// leaves the roaming INI as it was.
TEST(KVConfigUtils, AnUnwritableFolderIsASaveErrorAndKeepsThePreviousPlace)
{
    Fixture f;
    writeSettingsAt(f.env, 5, QStringLiteral("conf-5"));
    writeFile(f.env.path(QStringLiteral("data/Tovak")), "a file where the company folder belongs");
    f.dialogs.errorAnswers << Repair;
    TAppConfig config(f.program);
    config.Location().SetConfigLocation(cloLocalAppData, cltINIFile);
    ASSERT_EQ(f.dialogs.calls, QStringList{QStringLiteral("error window")});
    const QString message = f.dialogs.errors[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("Es ist ein Fehler beim Speichern der Einstellungen aufgetreten!")));
    EXPECT_TRUE(message.contains(iniPath(f.env, 4)));
    EXPECT_EQ(readFile(iniPath(f.env, 5)), directoriesIni(QStringLiteral("conf-5")));
}

// No reader exists for the ".data" stream, so settings saved there could never be loaded again: such a save
// is refused like any other save error, writes nothing, and the previous settings stay.
TEST(KVConfigUtils, SettingsAreNotSavedWhereTheyCannotBeReadBack)
{
    Fixture f;
    writeSettingsAt(f.env, 5, QStringLiteral("conf-5"));
    // Two Repair answers: one for the move, one for the explicit save below.
    f.dialogs.errorAnswers << Repair << Repair;
    TAppConfig config(f.program);
    config.Location().SetConfigLocation(cloLocalAppData, cltFileStream);
    ASSERT_EQ(f.dialogs.errors.size(), 1);
    const QString first = shown(f.dialogs.errors[0]);
    const QString expected = QStringLiteral(
        "Es ist ein Fehler beim Speichern der Einstellungen aufgetreten!\n\nIn der Datei\n\n") + iniPath(f.env, 4, QStringLiteral(".data"))
        + QStringLiteral("\n\nkönnen keine Einstellungen gespeichert werden, diese Dateiart wird nicht unterstützt!");
    EXPECT_EQ(first, expected);
    // The place type is already icltFile although nothing was written, so the later
    // SaveCurrentSettings fails in the same way.
    EXPECT_EQ(config.Location().InternalLocationType(), icltFile);
    EXPECT_FALSE(config.SaveCurrentSettings());
    ASSERT_EQ(f.dialogs.errors.size(), 2);
    EXPECT_EQ(shown(f.dialogs.errors[1]), expected);
    EXPECT_FALSE(QFileInfo::exists(iniPath(f.env, 4, QStringLiteral(".data"))));
    // The failed save created no folder for the company.
    EXPECT_FALSE(QFileInfo::exists(f.env.path(QStringLiteral("data/Tovak"))));
    EXPECT_EQ(readFile(iniPath(f.env, 5)), directoriesIni(QStringLiteral("conf-5")));
    EXPECT_EQ(f.dialogs.calls, (QStringList{QStringLiteral("error window"), QStringLiteral("error window")}));
}

// The program folder's write permission is taken away, so the INI beside the program cannot be
// created.
TEST(KVConfigUtils, AReadOnlyProgramFolderIsASaveError)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    Fixture f;
    writeSettingsAt(f.env, 5, QStringLiteral("conf-5"));
    const QString folder = QFileInfo(f.program).absolutePath();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    {
        TAppConfig config(f.program);
        config.Location().SetConfigLocation(cloAppDir, cltINIFile);
    }
    // Permissions come back before the asserts, so a failed ASSERT cannot leave a folder that
    // cleanup cannot remove.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(f.dialogs.calls, QStringList{QStringLiteral("error window")});
    EXPECT_TRUE(f.dialogs.errors[0].contains(iniPath(f.env, 2)));
    EXPECT_TRUE(QFileInfo::exists(iniPath(f.env, 5)));
}

// Settings at all six scanned places plus a ".data" file: none of them may remain, and the program
// file must survive.
TEST(KVConfigUtils, DeleteAllSettingsClearsEveryPlace)
{
    Fixture f;
    for (int place : {2, 4, 5, 6, 7, 8})
        writeSettingsAt(f.env, place, QStringLiteral("c"));
    // The lone ".data" file must go as well, or the all-users company folder would not be removed.
    writeFile(iniPath(f.env, 6, QStringLiteral(".data")), "");
    TAppConfig config(f.program);
    config.DeleteAllSettings();
    EXPECT_EQ(config.Location().Location(), cloNone);
    EXPECT_TRUE(config.Location().GetAvailableLocations().empty());
    EXPECT_FALSE(QFileInfo::exists(f.env.path(QStringLiteral("system/Tovak"))));
    EXPECT_TRUE(QFileInfo::exists(f.program));
}

