/*
 * Resolves and stores the program's working folders. ReadDirectories and WriteDirectories move
 * eight values of the section "Directories" through the access manager, and all four Load and Save
 * overrides route to them whichever store is used. The folder getters build full paths on each
 * call by joining the base source, the base folder and each folder with CombinePath.
 * ApplyStandardSettings fills empty values and creates the folders. RunSetupWizard hands the
 * object to the wizard set by SetSetupWizard, or, while none is set, switches to a session
 * location with standard settings.
 */
#include "tGRAFIK_Config.h"

#include "Format.h"
#include "SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

// Warnings from RunSetupWizard's fallback go to this category.
Q_LOGGING_CATEGORY(lcAppConfig, "zemt.appconfig")

const QString section = QStringLiteral("Directories");

// A function-local static is built on first use, so SetSetupWizard can be called from static
// initialisers in other units before main.
TSetupWizard& setupWizard()
{
    static TSetupWizard wizard;
    return wizard;
}

} // namespace

// Setting an empty function makes RunSetupWizard take its fallback again.
void SetSetupWizard(TSetupWizard AWizard) { setupWizard() = std::move(AWizard); }

// The single %s slot follows the section; ValueMessage below has two slots, section first, then
// value.
const QString TAppConfig::SectionMessage = QStringLiteral(
    "Es ist ein Fehler beim Laden der Einstellungen aufgetreten!\r\n\r\n"
    "In der Konfigurationsdatei konnte die Sektion\r\n\r\n%s\r\n\r\nnicht geöffnet werden!");

const QString TAppConfig::ValueMessage = QStringLiteral(
    "Es ist ein Fehler beim Laden der Einstellungen aufgetreten!\r\n\r\n"
    "In der Konfigurationsdatei konnte in der Sektion\r\n\r\n%s\r\n\r\nder Wert\r\n\r\n%s\r\n\r\nnicht gefunden werden!");

const QString TAppConfig::BaseSourceMessage = QStringLiteral(
    "Es ist ein Fehler beim Laden der Einstellungen aufgetreten!\r\n\r\n"
    "Die Umgebungsvariable\r\n\r\n%s\r\n\r\naus dem Wert BaseDirectorySource ist nicht gesetzt "
    "oder nennt keinen vollständigen Pfad!");

// Example: "/a" and "c\d" give "/a/c/d", because StoredPathToNative reads the backslash as "/".
QString CombinePath(const QString& APath1, const QString& APath2)
{
    // A NUL is rejected on the raw inputs, before any conversion.
    if (APath1.contains(QChar(0)) || APath2.contains(QChar(0)))
        throw ZemtError(QStringLiteral("Illegal characters in path."));
    const QString first = StoredPathToNative(APath1);
    const QString second = StoredPathToNative(APath2);
    // An empty second part keeps the first, so an empty stored ExportDirectory resolves to the
    // base folder itself.
    if (second.isEmpty())
        return first;
    // A second part starting with "/" is absolute and drops the first, so a stored absolute folder
    // ignores the base.
    if (first.isEmpty() || second.startsWith(QLatin1Char('/')))
        return second;
    // Only one separator is inserted: "/a/b/" + "c" and "/a/b" + "c" both give "/a/b/c".
    return first.endsWith(QLatin1Char('/')) ? first + second : first + QLatin1Char('/') + second;
}

TAppConfig::TAppConfig(const QString& AProgramFile)
    : TAppConfigManager(AProgramFile)
{
    // Loading and, when needed, the wizard start here, so the folder getters can be used once
    // construction returns.
    Initialize();
}

QString TAppConfig::BaseDirectorySource() const
{
    // The marker "-" takes the base from the program folder. Any other text names an environment
    // variable whose value is the base, so an unset variable yields an empty source.
    if (FBaseDirectorySource == QLatin1String("-"))
        return QFileInfo(ProgramFolder()).absolutePath();
    return GetEnvironmentVariable(FBaseDirectorySource);
}

QString TAppConfig::BaseDirectory() const
{
    // Resolved on every call, so a changed source or variable takes effect at once; source "/opt"
    // and base "Tovak" give "/opt/Tovak".
    return CombinePath(BaseDirectorySource(), FBaseDirectory);
}

QString TAppConfig::ConfigDirectory() const
{
    return CombinePath(BaseDirectory(), FConfigDirectory);
}

QString TAppConfig::DataDirectory() const
{
    return CombinePath(BaseDirectory(), FDataDirectory);
}

QString TAppConfig::DefaultsDirectory() const
{
    return CombinePath(BaseDirectory(), FDefaultsDirectory);
}

QString TAppConfig::ExportDirectory() const
{
    return CombinePath(BaseDirectory(), FExportDirectory);
}

void TAppConfig::ReadDirectories()
{
    // InitReadLocation opens the section or reports with SectionMessage; each read passes
    // ValueMessage for a missing value.
    TCustomAccessManager& access = *FAccessManager;
    access.InitReadLocation(section, SectionMessage);
    FBaseDirectorySource = access.ReadString(QStringLiteral("BaseDirectorySource"), ValueMessage);
    FBaseDirectory = access.ReadString(QStringLiteral("BaseDirectory"), ValueMessage);
    FConfigDirectory = access.ReadString(QStringLiteral("ConfigDirectory"), ValueMessage);
    FDataDirectory = access.ReadString(QStringLiteral("DataDirectory"), ValueMessage);
    FDefaultsDirectory = access.ReadString(QStringLiteral("DefaultsDirectory"), ValueMessage);
    FExportDirectory = access.ReadString(QStringLiteral("ExportDirectory"), ValueMessage);
    // A non-numeric text reads as 0, as the tests show.
    FDirectoryAutoUpdate = access.ReadInteger(QStringLiteral("DirectoryAutoUpdate"), ValueMessage);
    FDirectoryHistory = access.ReadInteger(QStringLiteral("DirectoryHistory"), ValueMessage);
    // A base that is no full path would put every folder below whatever the current folder is at the
    // moment (the download, the reader and the modem code change it). Such settings have not loaded: the
    // user is told which variable is missing, and the wizard sets the folders up.
    if (FBaseDirectorySource != QLatin1String("-")) {
        // Only a variable source is checked; the "-" source always comes from the program folder.
        const QString base = BaseDirectorySource();
        // Throwing makes the load count as failed; the message quotes the variable name as stored,
        // shortened by QuotedExcerpt.
        if (base.isEmpty() || !QFileInfo(base).isAbsolute())
            throw ELoadConfigException(FormatConfigMessage(BaseSourceMessage, {QuotedExcerpt(FBaseDirectorySource)}));
    }
}

void TAppConfig::WriteDirectories()
{
    TCustomAccessManager& access = *FAccessManager;
    // The same eight keys are written in the same order as ReadDirectories reads them, so a saved
    // section loads back.
    access.InitWriteLocation(section, SectionMessage);
    access.WriteString(QStringLiteral("BaseDirectorySource"), FBaseDirectorySource);
    access.WriteString(QStringLiteral("BaseDirectory"), FBaseDirectory);
    access.WriteString(QStringLiteral("ConfigDirectory"), FConfigDirectory);
    access.WriteString(QStringLiteral("DataDirectory"), FDataDirectory);
    access.WriteString(QStringLiteral("DefaultsDirectory"), FDefaultsDirectory);
    access.WriteString(QStringLiteral("ExportDirectory"), FExportDirectory);
    access.WriteInteger(QStringLiteral("DirectoryAutoUpdate"), FDirectoryAutoUpdate);
    access.WriteInteger(QStringLiteral("DirectoryHistory"), FDirectoryHistory);
}

// The passed IniFile or Registry is not used here; access goes through FAccessManager for both
// stores.
void TAppConfig::SaveToIni(IniFile&) { WriteDirectories(); }
void TAppConfig::SaveToRegistry(Registry&, const QString&) { WriteDirectories(); }
void TAppConfig::LoadFromIni(IniFile&) { ReadDirectories(); }
void TAppConfig::LoadFromRegistry(Registry&, const QString&) { ReadDirectories(); }

int TAppConfig::RunSetupWizard()
{
    // An installed wizard decides, and its result is returned as is.
    if (setupWizard())
        return setupWizard()(*this);
    // The wizard's cancel: the settings of the previous place stay where they are, as they may only
    // have failed to load.
    try {
        Location().SetConfigLocation(cloSession, cltDefault, false);
        LoadStandardSettings();
    } catch (const ZemtError& e) {
        qCWarning(lcAppConfig).noquote() << e.message();
    }
    return 0;
}

void TAppConfig::ApplyStandardSettings()
{
    // A source that reads as no full path is as good as none (see ReadDirectories).
    const auto noFullPath = [](const QString& base) { return base.isEmpty() || !QFileInfo(base).isAbsolute(); };
    // A source that gives a full path is kept untouched.
    if (noFullPath(BaseDirectorySource())) {
        // The first variable whose value is an existing absolute folder wins; e.g. TGRAFIKBASE
        // unset and APPDATA naming an existing full path gives the source "APPDATA".
        for (const char* variable : {"TGRAFIKBASE", "APPDATA", "HOME"}) {
            const QString value = GetEnvironmentVariable(QString::fromLatin1(variable));
            // A relative value would put the folders below whatever the current folder is.
            if (!value.isEmpty() && QFileInfo(value).isAbsolute() && QFileInfo(value).isDir()) {
                FBaseDirectorySource = QString::fromLatin1(variable);
                break;
            }
        }
        // If no variable qualified, "-" falls back to the program folder.
        if (noFullPath(BaseDirectorySource()))
            FBaseDirectorySource = QStringLiteral("-");
    }
    // Only empty values are filled, so stored texts survive.
    if (FBaseDirectory.isEmpty())
        FBaseDirectory = StandardBaseDirectory;
    if (FConfigDirectory.isEmpty())
        FConfigDirectory = StandardConfigDirectory;
    if (FDataDirectory.isEmpty())
        FDataDirectory = StandardDataDirectory;
    // Defaults and export derive from the config and data texts, which may have just been filled,
    // so this order matters; "conf" gives "conf/defaults".
    if (FDefaultsDirectory.isEmpty())
        FDefaultsDirectory = CombinePath(FConfigDirectory, QStringLiteral("defaults"));
    if (FExportDirectory.isEmpty())
        FExportDirectory = CombinePath(FDataDirectory, QStringLiteral("export"));

    // mkpath creates missing parents and succeeds on existing folders; a failure throws before the
    // two options below are set.
    for (const QString& folder : {ConfigDirectory(), DataDirectory(), DefaultsDirectory(), ExportDirectory()})
        if (!QDir().mkpath(folder))
            throw ZemtError(QStringLiteral("Unable to create directory %1").arg(folder));

    // Unlike the folders, these two options are reset every time.
    FDirectoryAutoUpdate = 1;
    FDirectoryHistory = 10;
}

void TAppConfig::GetAppIdentity(QString& ACompany, QString& AProduct, QString& AVersion) const
{
    ACompany = QStringLiteral("Tovak");
    // The product is the program file's name without its suffixes, so a renamed binary reports
    // another product.
    AProduct = QFileInfo(ProgramFile()).completeBaseName();
    AVersion = QStringLiteral("%1.%2.%3").arg(3).arg(12).arg(10);
}
