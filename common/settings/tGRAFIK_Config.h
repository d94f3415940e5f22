#pragma once
// The start-up configuration of both client programs: where their working folders lie and two folder
// history options, kept in the section "Directories" of the place the configuration manager found. The
// constructor scans the places, loads the settings and runs the setup wizard when nothing was found or
// loading failed; afterwards the folders are valid.
//
// The wizard and the settings error window are forms: InstallConfigForms (tGRAFIK_ConfigWizard.h)
// installs them; a program linking zemt_common has that done before main runs.

#include "KVConfigUtils.h"

#include <QString>
#include <functional>

// Standard folder names below the base folder. The configuration folder is spelt "conf" everywhere,
// also where other units build %APPDATA%/Tovak/conf themselves, so that all of them meet in one folder
// on a file system that tells case apart.
inline const QString StandardBaseDirectory = QStringLiteral("Tovak");
inline const QString StandardConfigDirectory = QStringLiteral("conf");
inline const QString StandardDataDirectory = QStringLiteral("data");

class TAppConfig final : public TAppConfigManager {
public:
    // AProgramFile: the program file (its folder is the "program folder" of the places and of the portable
    // base folder, its name the product); empty takes QCoreApplication::applicationFilePath().
    explicit TAppConfig(const QString& AProgramFile = QString());

    // Folders resolved to full paths; the setters store the text as given.
    QString BaseDirectorySource() const;
    QString BaseDirectory() const;
    QString ConfigDirectory() const;
    QString DataDirectory() const;
    QString DefaultsDirectory() const;
    QString ExportDirectory() const;
    qint32 DirectoryAutoUpdate() const { return FDirectoryAutoUpdate; }
    qint32 DirectoryHistory() const { return FDirectoryHistory; }

    void setBaseDirectorySource(const QString& value) { FBaseDirectorySource = value; }
    void setBaseDirectory(const QString& value) { FBaseDirectory = value; }
    void setConfigDirectory(const QString& value) { FConfigDirectory = value; }
    void setDataDirectory(const QString& value) { FDataDirectory = value; }
    void setDefaultsDirectory(const QString& value) { FDefaultsDirectory = value; }
    void setExportDirectory(const QString& value) { FExportDirectory = value; }
    void setDirectoryAutoUpdate(qint32 value) { FDirectoryAutoUpdate = value; }
    void setDirectoryHistory(qint32 value) { FDirectoryHistory = value; }

    // The stored texts as they are.
    QString StoredBaseDirectorySource() const { return FBaseDirectorySource; }
    QString StoredBaseDirectory() const { return FBaseDirectory; }
    QString StoredConfigDirectory() const { return FConfigDirectory; }
    QString StoredDataDirectory() const { return FDataDirectory; }
    QString StoredDefaultsDirectory() const { return FDefaultsDirectory; }
    QString StoredExportDirectory() const { return FExportDirectory; }

    void SaveToIni(IniFile& AIni) override;
    void SaveToRegistry(Registry& AReg, const QString& AParentPath) override;
    void LoadFromIni(IniFile& AIni) override;
    void LoadFromRegistry(Registry& AReg, const QString& AParentPath) override;
    int RunSetupWizard() override;
    void ApplyStandardSettings() override;
    void GetAppIdentity(QString& ACompany, QString& AProduct, QString& AVersion) const override;

    static const QString SectionMessage;
    static const QString ValueMessage;
    // Loaded settings whose base folder comes from a variable that is not set or holds no full path.
    static const QString BaseSourceMessage;

private:
    void ReadDirectories();
    void WriteDirectories();

    QString FBaseDirectorySource;
    QString FBaseDirectory;
    QString FConfigDirectory;
    QString FDataDirectory;
    QString FDefaultsDirectory;
    QString FExportDirectory;
    qint32 FDirectoryAutoUpdate = 0;
    qint32 FDirectoryHistory = 0;
};

// The setup wizard: shows itself modally for AConfig and returns its modal result. While none is
// installed nobody can be asked, and what the wizard's cancel does is done: standard folders for this run
// only, stored nowhere.
using TSetupWizard = std::function<int(TAppConfig& AConfig)>;
void SetSetupWizard(TSetupWizard AWizard);

// Path combination: the second part alone when it is absolute or the first is empty; "\" is read as "/";
// a NUL character raises ZemtError.
QString CombinePath(const QString& APath1, const QString& APath2);
