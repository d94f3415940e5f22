#include "tSETUPS_V3.h"

#include "Application.h"
#include "ModemConnections.h"
#include "ModuleSettingsUnit.h"
#include "Modems.h"
#include "StartupCleanup.h"
#include "TDataAccessForm.h"
#include "ZEMT_Errors.h"
#include "ZEMT_TcpIpDialog.h"
#include "ZEMT_ZigBeeAccess.h"
#include "styleconfig.h"
#include "translations.h"

#include <QCoreApplication>
#include <QFileInfo>

TConfigurationProgram::TConfigurationProgram(const TConfigurationProgramStart& Start)
{
    StyleConfig = std::make_unique<TDMStyleConfig>();
    DMStyleConfig = StyleConfig.get();
    if (Start.ConfigDirectory.isEmpty())
        StyleConfig->DataModuleCreate(Start.ProgramFile);
    else
        StyleConfig->DataModuleCreate(Start.ConfigDirectory, Start.DefaultsDirectory, Start.ProgramFile);

    ManagerWindow = std::make_unique<TZMT_ManagerWindow>(
        TManagerWindowStart{QFileInfo(Start.ProgramFile).absolutePath(), Start.Parameters});
    ErrorMessageForm();
    // The analog input dialog and the two-point calibration dialog join here once they exist.
    DataAccessForm();
    ZigBeeControlPanel = std::make_unique<TZigBeeControlPanel>();
    // The status input and switch output dialogs join here once they exist.
    // The modem parameter dialog is made just before the connection panel, which edits through it.
    ModemParameterPanel = std::make_unique<TModemParameterPanel>();
    ConnectionPanel = std::make_unique<TConnectionPanel>(nullptr, ModemParameterPanel.get());
    // The module settings dialog of the visualisation program: created, never shown by this program.
    ModuleSettingsDialog = std::make_unique<TModuleSettingsDialog>();
    // The spectrometer, transmitter, regulator, time chart, time stamp and comparator dialogs join here
    // once they exist.
    TcpIpDialogForm = std::make_unique<TTcpIpDialogForm>();
    // The peak list editor joins here once it exists.
    TL = std::make_unique<TTL>();
    // The calibration tool joins here once it exists. The setup wizard and the settings error window are
    // made by the application configuration when it needs them.

    ManagerWindow->TcpIpDialog = TcpIpDialogForm.get();
    ManagerWindow->ZigBeePanel = ZigBeeControlPanel.get();
    ManagerWindow->ModemConnectionPanel = ConnectionPanel.get();
}

TConfigurationProgram::~TConfigurationProgram()
{
    TL.reset();
    TcpIpDialogForm.reset();
    ModuleSettingsDialog.reset();
    ConnectionPanel.reset();
    ModemParameterPanel.reset();
    ZigBeeControlPanel.reset();
    ManagerWindow.reset();
    if (DMStyleConfig == StyleConfig.get())
        DMStyleConfig = nullptr;
    StyleConfig.reset();
}

int RunConfigurationProgram(int argc, char** argv)
{
    ZemtApplication app(argc, argv);
    const QStringList parameters = QCoreApplication::arguments().mid(1);
    DeleteBackupExecutable(parameters, QCoreApplication::applicationFilePath());
    app.setApplicationName(QStringLiteral("tSETUPS V3"));

    int exitCode = 0;
    try {
        TConfigurationProgram program({QCoreApplication::applicationFilePath(), parameters, QString(), QString()});
        program.ManagerWindow->show();
        exitCode = app.exec();
    } catch (const std::exception& e) {
        ShowException(e);
        exitCode = 1;
    }
    return exitCode;
}
