#pragma once
// The configuration program as a whole: its forms, created once at start in a fixed order and kept until
// the program ends, and the program entry.

#include "TZMT_ManagerWindow.h"

#include <QString>
#include <QStringList>
#include <memory>

class TAIN_ConfigurationWindow;
class TCMP_ConfigurationWindow;
class TCalibrationDialog;
class TCalibrationToolForm;
class TComponentTable;
class TConnectionPanel;
class TDIN_ConfigurationWindow;
class TDOUT_ConfigurationWindow;
class TDMStyleConfig;
class TWindowPlacement;
class TLibraryForm;
class TModemParameterPanel;
class TModuleConfigurationHandlers;
class TModuleSettingsDialog;
class TSPEC_ConfigurationWindow;
class TTL;
class TTRMT_ConfigurationWindow;
class TVREG_ConfigurationWindow;
class TTcpIpDialogForm;
class TTimeChartWindow;
class TTimeStampDialog;
class TZigBeeControlPanel;

struct TConfigurationProgramStart {
    // The program's own file; its folder holds "lang", "quiet" and the translation catalog.
    QString ProgramFile;
    // The command-line parameters after the program name.
    QStringList Parameters;
    // Where the settings cache is first opened and the defaults come from. Empty: from the application
    // configuration, which runs the setup wizard when no configuration is found.
    QString ConfigDirectory;
    QString DefaultsDirectory;
};

class TConfigurationProgram {
public:
    explicit TConfigurationProgram(const TConfigurationProgramStart& Start);
    ~TConfigurationProgram();
    TConfigurationProgram(const TConfigurationProgram&) = delete;
    TConfigurationProgram& operator=(const TConfigurationProgram&) = delete;

    // Runs the message loop until the main window closes; then closes the route to the module, which an
    // exchange cancelled by the close may still have held. The loop's exit code.
    int Exec();

private:
    void SetOwners();

public:
    // In the order of creation; destroyed in reverse, the settings data module last.
    // Where the program's windows open and what stays above what; from before the first window (the setup
    // wizard) to after the last.
    std::unique_ptr<TWindowPlacement> WindowPlacement;
    std::unique_ptr<TDMStyleConfig> StyleConfig;
    std::unique_ptr<TZMT_ManagerWindow> ManagerWindow;
    std::unique_ptr<TAIN_ConfigurationWindow> AIN_ConfigurationWindow;
    std::unique_ptr<TCalibrationDialog> CalibrationDialog;
    std::unique_ptr<TZigBeeControlPanel> ZigBeeControlPanel;
    std::unique_ptr<TDIN_ConfigurationWindow> DIN_ConfigurationWindow;
    std::unique_ptr<TDOUT_ConfigurationWindow> DOUT_ConfigurationWindow;
    std::unique_ptr<TModemParameterPanel> ModemParameterPanel;
    std::unique_ptr<TConnectionPanel> ConnectionPanel;
    std::unique_ptr<TModuleSettingsDialog> ModuleSettingsDialog;
    std::unique_ptr<TSPEC_ConfigurationWindow> SPEC_ConfigurationWindow;
    std::unique_ptr<TTRMT_ConfigurationWindow> TRMT_ConfigurationWindow;
    std::unique_ptr<TVREG_ConfigurationWindow> VREG_ConfigurationWindow;
    std::unique_ptr<TTimeChartWindow> TimeChartWindow;
    std::unique_ptr<TTimeStampDialog> TimeStampDialog;
    std::unique_ptr<TCMP_ConfigurationWindow> CMP_ConfigurationWindow;
    std::unique_ptr<TTcpIpDialogForm> TcpIpDialogForm;
    std::unique_ptr<TLibraryForm> LibraryForm;
    std::unique_ptr<TTL> TL;
    std::unique_ptr<TCalibrationToolForm> CalibrationTool;

    // The manager window's handlers of its component table and of whole configurations (read, write,
    // reset, files), plugged in once the dialogs they open exist; gone before the window and the dialogs.
    std::unique_ptr<TComponentTable> ComponentTable;
    std::unique_ptr<TModuleConfigurationHandlers> ConfigurationHandlers;
};

// Runs the program until its main window closes; the process's exit code.
int RunConfigurationProgram(int argc, char** argv);
