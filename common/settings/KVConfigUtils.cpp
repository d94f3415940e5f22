/*
 * Decides where the start-up configuration lives and moves it between places: the program folder
 * or program file, the local, roaming or all-users application-data folder, the current user's or
 * the machine's registry, or memory for the session only. TConfigLocationManager picks the first
 * place holding settings, builds each place's path from the identity its owning TAppConfigManager
 * reports, and on a change of place saves through the owner before removing the old settings.
 * TAppConfigManager creates the location manager in Initialize, which must run before its load,
 * save and delete methods, and reads or writes through an access manager kept in FAccessManager
 * only for that one call. Load and save errors go to a replaceable error window, or to the log
 * when none is set.
 */
#include "KVConfigUtils.h"

#include "SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcConfig, "zemt.config")

constexpr int ErrorWindowCancel = 2;

// Function-local static, so the window given to SetConfigErrorWindow is shared by every caller and
// built on first use.
TConfigErrorWindow& errorWindow()
{
    static TConfigErrorWindow window;
    return window;
}

// Relies on the enum order: every file place must lie between cloAppDir and cloAllUserAppData; a
// place added outside that range is not treated as a file.
bool isFilePlace(TConfigLocation location)
{
    return location >= cloAppDir && location <= cloAllUserAppData;
}

bool isRegistryPlace(TConfigLocation location)
{
    return location == cloRegistryCurUser || location == cloRegistryAllUsers;
}

bool isFileType(TInternalConfigLocationType type)
{
    return type == icltXml || type == icltINI || type == icltFile;
}

const QString unknownPlace = QStringLiteral("unbekannt");

} // namespace

void SetConfigErrorWindow(TConfigErrorWindow AWindow) { errorWindow() = std::move(AWindow); }

// Without a window the message is only logged and the call answers as if cancelled (2).
int ShowConfigErrorWindow(const EConfigException& AException)
{
    if (errorWindow())
        return errorWindow()(AException);
    qCWarning(lcConfig).noquote() << AException.message();
    return ErrorWindowCancel;
}

// ---- location manager ----

TConfigLocationManager::TConfigLocationManager(TAppConfigManager* AOwner)
    : FConfigManager(AOwner)
{
    // GetAvailableLocations lists file places before registry places, so settings in the program
    // folder win over every other place.
    const std::vector<TConfigLocation> available = GetAvailableLocations();
    // No place holding settings gives cloNone, which makes Initialize run the setup wizard.
    FConfigLocation = available.empty() ? cloNone : available.front();
    if (FConfigLocation == cloNone)
        FConfigLocationType = icltNone;
    else if (FConfigLocation == cloSession)
        FConfigLocationType = icltMem;
    else if (isFilePlace(FConfigLocation))
        // The INI file of a place wins over a ".data" file there: the latter carries nothing readable.
        FConfigLocationType = SettingsExist(FConfigLocation, icltINI) ? icltINI : icltFile;
    else
        FConfigLocationType = icltRegistry;
}

// Every other internal type maps to cltDefault, so the public type tells only INI from file
// stream.
TConfigLocationType TConfigLocationManager::LocationType() const
{
    switch (FConfigLocationType) {
    case icltINI:
        return cltINIFile;
    case icltFile:
        return cltFileStream;
    default:
        return cltDefault;
    }
}

QString TConfigLocationManager::GetSpecialFolderPath(int ACSIDL)
{
    return ::GetSpecialFolderPath(ACSIDL);
}

// Example with company C, product P, version 1.0 and the default config name: cloLocalAppData as
// INI gives <local app data>/C/P/ApplicationConfig1.0.ini, cloRegistryCurUser gives
// Software\C\P\1.0, and cloAppDir gives <program folder>/ApplicationConfig1.0.ini.
QString TConfigLocationManager::GetLocationPath(TConfigLocation ALocation, TInternalConfigLocationType AType) const
{
    QString company, product, version;
    FConfigManager->GetAppIdentity(company, product, version);
    const bool registry = isRegistryPlace(ALocation);
    // Registry paths use backslashes, file paths forward slashes.
    const QChar delimiter = registry ? QLatin1Char('\\') : QLatin1Char('/');

    QString path;
    switch (ALocation) {
    case cloNone:
    case cloSession:
        return unknownPlace;
    case cloAppDir:
        path = FConfigManager->ProgramFolder() + QLatin1Char('/');
        break;
    case cloAppExe:
        // The program file itself is the place, so nothing is appended.
        return FConfigManager->ProgramFile();
    case cloLocalAppData:
        path = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA);
        break;
    case cloRoamingAppData:
        path = GetSpecialFolderPath(CSIDL_APPDATA);
        break;
    case cloAllUserAppData:
        path = GetSpecialFolderPath(CSIDL_COMMON_APPDATA);
        break;
    case cloRegistryCurUser:
    case cloRegistryAllUsers:
        path = QStringLiteral("Software\\");
        break;
    }
    // The program folder takes the file directly; every other place gets company and product
    // levels.
    if (ALocation != cloAppDir) {
        // Avoids a doubled separator when the special folder path already ends in one.
        if (!path.endsWith(delimiter))
            path += delimiter;
        path += company + delimiter + product + delimiter;
    }
    if (registry)
        return path + version;
    // Every type except icltINI, icltXml included, ends in .data.
    return path + FConfigManager->GetConfigName() + version
        + (AType == icltINI ? QStringLiteral(".ini") : QStringLiteral(".data"));
}

QString TConfigLocationManager::GetCurrentLocationPath() const
{
    return GetLocationPath(FConfigLocation, FConfigLocationType);
}

TInternalConfigLocationType TConfigLocationManager::GetDefaultLocationType(TConfigLocation ALocation)
{
    if (ALocation == cloSession)
        return icltMem;
    if (isFilePlace(ALocation))
        return icltINI;
    if (isRegistryPlace(ALocation))
        return icltRegistry;
    return icltNone;
}

RegistryRoot TConfigLocationManager::GetRegistryRootKey(TConfigLocation ALocation)
{
    return ALocation == cloRegistryAllUsers ? RegistryRoot::LocalMachine : RegistryRoot::CurrentUser;
}

// Only existence is checked, not whether the file or key holds any values; the program file,
// memory and no place always answer false.
bool TConfigLocationManager::SettingsExist(TConfigLocation ALocation, TInternalConfigLocationType AType) const
{
    if (AType == icltINI || AType == icltFile) {
        if (ALocation == cloAppExe || !isFilePlace(ALocation))
            return false;
        return QFileInfo::exists(GetLocationPath(ALocation, AType));
    }
    if (AType == icltRegistry) {
        if (!isRegistryPlace(ALocation))
            return false;
        const Registry reg(GetRegistryRootKey(ALocation), true);
        return reg.keyExists(GetLocationPath(ALocation, AType));
    }
    return false;
}

// This order is the preference the constructor uses: program folder, local, roaming and all-users
// data, then current-user and machine registry; the program file and memory are never listed.
std::vector<TConfigLocation> TConfigLocationManager::GetAvailableLocations() const
{
    std::vector<TConfigLocation> result;
    for (TConfigLocation location : {cloAppDir, cloLocalAppData, cloRoamingAppData, cloAllUserAppData})
        if (SettingsExist(location, icltFile) || SettingsExist(location, icltINI))
            result.push_back(location);
    for (TConfigLocation location : {cloRegistryCurUser, cloRegistryAllUsers})
        if (SettingsExist(location, icltRegistry))
            result.push_back(location);
    return result;
}

// The new place is set before SaveCurrentSettings runs, so that call writes there; the old place
// is removed only if that save succeeded, removal was asked for, an old place existed and the
// place or type changed.
void TConfigLocationManager::SetConfigLocation(TConfigLocation ALocation, TConfigLocationType ALocationType,
                                               bool ARemovePrevious)
{
    const TConfigLocation previousLocation = FConfigLocation;
    const TInternalConfigLocationType previousType = FConfigLocationType;
    FConfigLocation = ALocation;
    // Only file places honour a requested file type; every other place takes its default of
    // memory, registry or none.
    if (!isFilePlace(ALocation))
        ALocationType = cltDefault;
    switch (ALocationType) {
    case cltINIFile:
        FConfigLocationType = icltINI;
        break;
    case cltFileStream:
        FConfigLocationType = icltFile;
        break;
    case cltDefault:
        FConfigLocationType = GetDefaultLocationType(ALocation);
        break;
    // cltXmlFile leaves the internal type as it was.
    case cltXmlFile:
        break;
    }
    // For cloNone the type becomes icltNone and the save returns true at once, so the previous
    // place is deleted whenever ARemovePrevious is set.
    if (FConfigManager->SaveCurrentSettings() && ARemovePrevious && previousLocation != cloNone
        && (previousLocation != FConfigLocation || previousType != FConfigLocationType))
        DeleteSettingsAt(previousLocation, previousType);
}

void TConfigLocationManager::DeleteSettingsAt(TConfigLocation ALocation, TInternalConfigLocationType AType)
{
    // icltXml paths are built like .data paths, so a delete for it targets the .data file.
    if (isFileType(AType)) {
        if (ALocation == cloAppExe || !isFilePlace(ALocation))
            return;
        const QString path = GetLocationPath(ALocation, AType);
        if (QFileInfo(path).isFile())
            QFile::remove(path);
        // Only the product and company folders made for the settings go; the program's own folder stays
        // even when it happens to be empty.
        if (ALocation != cloAppDir) {
            QDir dir = QFileInfo(path).absoluteDir();
            const QString productFolder = dir.absolutePath();
            // QDir::rmdir removes only empty folders, so a product folder still holding other
            // versions' files stays, and the company folder is tried only after the product folder
            // went.
            if (QDir().rmdir(productFolder)) {
                dir.cdUp();
                QDir().rmdir(dir.absolutePath());
            }
        }
        return;
    }
    if (AType != icltRegistry || !isRegistryPlace(ALocation))
        return;

    QString company, product, version;
    FConfigManager->GetAppIdentity(company, product, version);
    Registry reg(GetRegistryRootKey(ALocation), false);
    // Only this version's key goes; the product and company keys are removed when nothing else (other
    // versions' settings) is left below them.
    bool productEmpty = true;
    // When this open fails productEmpty stays true, so the product key is still deleted below if
    // the company key lists it.
    if (reg.openKey(QStringLiteral("Software\\") + company + QLatin1Char('\\') + product, false)) {
        if (reg.keyExists(version))
            reg.deleteKey(version);
        // Checked after the version key is gone: other versions' keys or any value keep the
        // product key.
        productEmpty = !reg.hasSubKeys() && reg.valueNames().isEmpty();
        reg.closeKey();
    }
    if (reg.openKey(QStringLiteral("Software\\") + company, false)) {
        if (productEmpty && reg.keyExists(product))
            reg.deleteKey(product);
        const bool companyEmpty = !reg.hasSubKeys() && reg.valueNames().isEmpty();
        reg.closeKey();
        // The company key is closed first and then deleted from its parent Software key.
        if (companyEmpty && reg.openKey(QStringLiteral("Software"), false)) {
            reg.deleteKey(company);
            reg.closeKey();
        }
    }
}

// AWithLineBreak puts the path on its own line after the label; memory and none return a fixed
// text without a path.
QString TConfigLocationManager::AsString(bool AWithLineBreak) const
{
    QString prefix;
    switch (FConfigLocation) {
    case cloSession:
        return QStringLiteral("Arbeitsspeicher - Einstellungen gelten nur für die Sitzung");
    case cloNone:
        return QStringLiteral("Keine Einstellungen vorhanden");
    case cloAppDir:
        prefix = QStringLiteral("Anwendungsverzeichnis: ");
        break;
    case cloAppExe:
        prefix = QStringLiteral("Eigene Exe: ");
        break;
    case cloLocalAppData:
    case cloRoamingAppData:
    case cloAllUserAppData:
        prefix = QStringLiteral("Anwendungsdatenverzeichnis: ");
        break;
    case cloRegistryCurUser:
        prefix = QStringLiteral("Registry - aktueller Benutzer: ");
        break;
    case cloRegistryAllUsers:
        prefix = QStringLiteral("Registry - alle Benutzer: ");
        break;
    }
    if (AWithLineBreak)
        prefix += QStringLiteral("\r\n");
    return prefix + GetCurrentLocationPath();
}

// ---- configuration manager ----

TAppConfigManager::TAppConfigManager(const QString& AProgramFile)
    : FProgramFile(QDir::cleanPath(QFileInfo(AProgramFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                                                    : AProgramFile)
                                       .absoluteFilePath()))
{
}

TAppConfigManager::~TAppConfigManager() = default;

QString TAppConfigManager::GetConfigName() const
{
    return QStringLiteral("ApplicationConfig");
}

QString TAppConfigManager::ProgramFolder() const
{
    return QFileInfo(FProgramFile).absolutePath();
}

// The new location manager calls back into this object (GetAppIdentity, ProgramFolder,
// GetConfigName) while it picks a place, so those must already work here.
void TAppConfigManager::Initialize()
{
    FConfigLocManager = std::make_unique<TConfigLocationManager>(this);
    // The wizard runs when no place holds settings or the load failed, which includes every memory
    // or .data place, since those always report failure.
    if (FConfigLocManager->Location() == cloNone || !LoadCurrentSettings())
        RunSetupWizard();
}

bool TAppConfigManager::LoadCurrentSettings()
{
    const TInternalConfigLocationType type = FConfigLocManager->InternalLocationType();
    const TConfigLocation location = FConfigLocManager->Location();
    const QString path = FConfigLocManager->GetCurrentLocationPath();
    // Resets FAccessManager on every exit, return or exception, so a manager lives only for this
    // one load.
    struct Release {
        std::unique_ptr<TCustomAccessManager>& manager;
        ~Release() { manager.reset(); }
    } release{FAccessManager};

    // Only ELoadConfigException is caught; any other ZemtError, such as the INI manager's refusal
    // of AExeStream true for cloAppExe, leaves this method.
    try {
        switch (type) {
        case icltINI: {
            auto ini = std::make_unique<TINIAccessManager>(path, location == cloAppExe);
            // Taken before ownership moves into FAccessManager; moving the unique_ptr leaves the
            // IniFile where it is, so the reference stays valid.
            IniFile& file = ini->Ini();
            FAccessManager = std::move(ini);
            LoadFromIni(file);
            return true;
        }
        case icltRegistry: {
            // The current path is the key below the root, opened in read mode.
            auto reg = std::make_unique<TRegAccessManager>(Location().GetRegistryRootKey(location), path, true);
            Registry& registry = reg->Reg();
            FAccessManager = std::move(reg);
            LoadFromRegistry(registry, path);
            return true;
        }
        default:
            // Nothing is stored in memory, and nothing can be read from a ".data" or XML place: a load that
            // read nothing has failed, so that the wizard sets the folders up.
            return false;
        }
    } catch (const ELoadConfigException& e) {
        ShowConfigErrorWindow(e);
        return false;
    }
}

bool TAppConfigManager::SaveCurrentSettings()
{
    const TInternalConfigLocationType type = FConfigLocManager->InternalLocationType();
    const TConfigLocation location = FConfigLocManager->Location();
    // Memory and no place have nothing to write and count as success, which lets SetConfigLocation
    // go on to remove the previous place.
    if (type == icltNone || type == icltMem)
        return true;
    const QString path = FConfigLocManager->GetCurrentLocationPath();
    struct Release {
        std::unique_ptr<TCustomAccessManager>& manager;
        ~Release() { manager.reset(); }
    } release{FAccessManager};

    try {
        // Nothing can read settings back from a ".data" stream or an XML file: saving there would leave
        // an empty file, report success and let the previous place be cleared.
        if ((type == icltFile && location != cloAppExe) || type == icltXml)
            throw ESaveConfigException(FormatConfigMessage(
                QStringLiteral("Es ist ein Fehler beim Speichern der Einstellungen aufgetreten!\r\n\r\n"
                               "In der Datei\r\n\r\n%s\r\n\r\nkönnen keine Einstellungen gespeichert werden, "
                               "diese Dateiart wird nicht unterstützt!"),
                {path}));
        // Registry places need no folders; for a file place the company and product folders are
        // made before the file is opened.
        if (type != icltRegistry)
            QDir().mkpath(QFileInfo(path).absolutePath());
        switch (type) {
        case icltINI: {
            auto ini = std::make_unique<TINIAccessManager>(path, location == cloAppExe);
            IniFile& file = ini->Ini();
            FAccessManager = std::move(ini);
            SaveToIni(file);
            // Runs after SaveToIni has filled the file through the manager, with the same
            // AExeStream flag as the constructor.
            FAccessManager->SaveToFile(path, location == cloAppExe);
            break;
        }
        // Reached only for cloAppExe, as the check above throws for every other place of this
        // type; this ZemtError is not caught here.
        case icltFile: // only the program file is left here
            throw ZemtError(QStringLiteral("Interner Fehler in TAppConfigManager.SaveCurrentSettings, ExeDataStream fehlt"));
        case icltRegistry: {
            auto reg = std::make_unique<TRegAccessManager>(Location().GetRegistryRootKey(location), path, false);
            Registry& registry = reg->Reg();
            FAccessManager = std::move(reg);
            SaveToRegistry(registry, path);
            FAccessManager->SaveToFile(path, location == cloAppExe);
            break;
        }
        default:
            break;
        }
        return true;
    } catch (const ESaveConfigException& e) {
        ShowConfigErrorWindow(e);
        return false;
    }
}

void TAppConfigManager::LoadStandardSettings()
{
    ApplyStandardSettings();
}

void TAppConfigManager::DeleteCurrentSettings()
{
    // The save for cloNone returns true at once, so the old place is deleted whenever the default
    // ARemovePrevious allows it.
    FConfigLocManager->SetConfigLocation(cloNone, cltDefault);
}

void TAppConfigManager::DeleteAllSettings()
{
    // Every file place and file type is tried; DeleteSettingsAt returns early for cloAppExe, so
    // the program file itself is never removed.
    for (TConfigLocation location : {cloAppDir, cloAppExe, cloLocalAppData, cloRoamingAppData, cloAllUserAppData})
        for (TInternalConfigLocationType type : {icltFile, icltXml, icltINI})
            FConfigLocManager->DeleteSettingsAt(location, type);
    for (TConfigLocation location : {cloRegistryCurUser, cloRegistryAllUsers})
        FConfigLocManager->DeleteSettingsAt(location, icltRegistry);
    // The location ends at cloNone; by now the old place has already been cleared.
    FConfigLocManager->SetConfigLocation(cloNone, cltDefault);
}
