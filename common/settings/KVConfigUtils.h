#pragma once
// Where a client program keeps its start-up configuration (an INI file beside the program or in one of the
// application data folders, or a registry key of the user or of the machine), the scan that finds it at
// start, and the manager that loads it, saves it and moves it between places.

#include "KVAccessManager.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

enum TConfigLocation {
    cloNone = 0,
    cloSession = 1,
    cloAppDir = 2,
    cloAppExe = 3,
    cloLocalAppData = 4,
    cloRoamingAppData = 5,
    cloAllUserAppData = 6,
    cloRegistryCurUser = 7,
    cloRegistryAllUsers = 8,
};

enum TConfigLocationType { cltXmlFile = 0, cltINIFile = 1, cltFileStream = 2, cltDefault = 3 };

enum TInternalConfigLocationType { icltNone = 0, icltMem = 1, icltXml = 2, icltINI = 3, icltFile = 4, icltRegistry = 5 };

class TAppConfigManager;

// The window that shows a failed load or save of the settings; returns 6 (repair) or 2 (cancel). It is a
// form: InstallConfigForms of the forms installs it (for every program linking zemt_common). While none is
// installed the failure is only written to the debug trace and counts as cancelled.
using TConfigErrorWindow = std::function<int(const EConfigException& AException)>;
void SetConfigErrorWindow(TConfigErrorWindow AWindow);
int ShowConfigErrorWindow(const EConfigException& AException);

class TConfigLocationManager {
public:
    // Scans the places in their order and takes the first that holds settings.
    explicit TConfigLocationManager(TAppConfigManager* AOwner);

    TConfigLocation Location() const { return FConfigLocation; }
    TConfigLocationType LocationType() const;
    TInternalConfigLocationType InternalLocationType() const { return FConfigLocationType; }

    // Saves the settings at the new place and, when that worked, removes them from the previous one.
    // ARemovePrevious false keeps the previous place's settings (the wizard's cancel: the settings that
    // could not be loaded stay for the user to repair).
    void SetConfigLocation(TConfigLocation ALocation, TConfigLocationType ALocationType, bool ARemovePrevious = true);
    QString AsString(bool AWithLineBreak) const;

    static QString GetSpecialFolderPath(int ACSIDL);
    QString GetLocationPath(TConfigLocation ALocation, TInternalConfigLocationType AType) const;
    QString GetCurrentLocationPath() const;
    static TInternalConfigLocationType GetDefaultLocationType(TConfigLocation ALocation);
    static RegistryRoot GetRegistryRootKey(TConfigLocation ALocation);
    std::vector<TConfigLocation> GetAvailableLocations() const;
    bool SettingsExist(TConfigLocation ALocation, TInternalConfigLocationType AType) const;
    void DeleteSettingsAt(TConfigLocation ALocation, TInternalConfigLocationType AType);

private:
    TConfigLocation FConfigLocation = cloNone;
    TInternalConfigLocationType FConfigLocationType = icltNone;
    TAppConfigManager* FConfigManager;
};

class TAppConfigManager {
public:
    // AProgramFile: the program file whose folder and name the places derive from; empty takes the running
    // program's. The scan, the load and the wizard run in Initialize, which the most derived class calls at
    // the end of its constructor (its overrides are not in force before).
    explicit TAppConfigManager(const QString& AProgramFile = QString());
    virtual ~TAppConfigManager();
    TAppConfigManager(const TAppConfigManager&) = delete;
    TAppConfigManager& operator=(const TAppConfigManager&) = delete;

    virtual QString GetConfigName() const;
    virtual void SaveToIni(IniFile& AIni) = 0;
    virtual void SaveToRegistry(Registry& AReg, const QString& AParentPath) = 0;
    virtual void LoadFromIni(IniFile& AIni) = 0;
    virtual void LoadFromRegistry(Registry& AReg, const QString& AParentPath) = 0;
    virtual int RunSetupWizard() = 0;
    virtual void ApplyStandardSettings() = 0;
    virtual void GetAppIdentity(QString& ACompany, QString& AProduct, QString& AVersion) const = 0;

    TConfigLocationManager& Location() { return *FConfigLocManager; }
    const TConfigLocationManager& Location() const { return *FConfigLocManager; }

    bool LoadCurrentSettings();
    bool SaveCurrentSettings();
    void LoadStandardSettings();
    void DeleteCurrentSettings();
    void DeleteAllSettings();

    const QString& ProgramFile() const { return FProgramFile; }
    QString ProgramFolder() const;

protected:
    void Initialize();

    std::unique_ptr<TCustomAccessManager> FAccessManager;

private:
    std::unique_ptr<TConfigLocationManager> FConfigLocManager;
    QString FProgramFile;
};
