#pragma once
// The visualisation program as a whole: its forms, created once at start in a fixed order and kept until
// the program ends, and the program entry.

#include "TZemtDataMainWindow.h"

#include <QString>
#include <cstdio>
#include <QStringList>
#include <functional>
#include <memory>

class MapView;
class TBasicDataWindow;
class TCalibrationToolForm;
class TEfficiencyForm;
class TGammaCalibrationForm;
class TConnectionPanel;
class TDMStyleConfig;
class TWindowPlacement;
class TDiagramForm;
class TDnsAccessForm;
class TFormApiKeySetup;
class TForm_ZEMT_GlobalDefinitions;
class TGoogleMapsForm;
class TLibraryForm;
class TModemParameterPanel;
class TModuleSettingsDialog;
class TPeriodSelectionForm;
class TRecentResultsWindow;
class TStartSamplingDialog;
class TTL;
class TTcpIpDialogForm;
class TTextExportDialog;
class TTrackStyleDialog;
class TZigBeeControlPanel;

struct TVisualisationProgramStart {
    // The program's own file; its folder holds the translation catalog.
    QString ProgramFile;
    // The command-line parameters after the program name.
    QStringList Parameters;
    // Where the settings cache is opened and the defaults come from. Empty: from the application
    // configuration, which runs the setup wizard when no configuration is found.
    QString ConfigDirectory;
    QString DefaultsDirectory;
    // The map control of the map window; empty: the real one.
    std::function<std::unique_ptr<MapView>()> MapControl;
};

class TVisualisationProgram {
public:
    explicit TVisualisationProgram(const TVisualisationProgramStart& Start);
    ~TVisualisationProgram();
    TVisualisationProgram(const TVisualisationProgram&) = delete;
    TVisualisationProgram& operator=(const TVisualisationProgram&) = delete;

    // Runs the message loop until the main window closes; then closes the instrument route that an
    // exchange still held at the close (it was cancelled and has ended). The loop's exit code.
    int Exec();

private:
    void SetOwners();

public:

    // In the order of creation; destroyed in reverse, the settings data module last.
    // Where the program's windows open and what stays above what; from before the first window (the setup
    // wizard) to after the last.
    std::unique_ptr<TWindowPlacement> WindowPlacement;
    std::unique_ptr<TDMStyleConfig> StyleConfig;
    std::unique_ptr<TZemtDataMainWindow> MainWindow;
    std::unique_ptr<TTextExportDialog> TextExportDialog;
    std::unique_ptr<TBasicDataWindow> BasicDataWindow;
    std::unique_ptr<TTrackStyleDialog> TrackStyleDialog;
    std::unique_ptr<TFormApiKeySetup> FormApiKeySetup;
    std::unique_ptr<TGoogleMapsForm> GoogleMapsForm;
    std::unique_ptr<TDiagramForm> DiagramForm;
    std::unique_ptr<TRecentResultsWindow> RecentResultsWindow;
    std::unique_ptr<TStartSamplingDialog> StartSamplingDialog;
    std::unique_ptr<TPeriodSelectionForm> PeriodSelectionForm;
    std::unique_ptr<TZigBeeControlPanel> ZigBeeControlPanel;
    std::unique_ptr<TModemParameterPanel> ModemParameterPanel;
    std::unique_ptr<TConnectionPanel> ConnectionPanel;
    std::unique_ptr<TModuleSettingsDialog> ModuleSettingsDialog;
    std::unique_ptr<TDnsAccessForm> DnsAccessForm;
    std::unique_ptr<TTcpIpDialogForm> TcpIpDialogForm;
    std::unique_ptr<TCalibrationToolForm> CalibrationToolForm;
    std::unique_ptr<TLibraryForm> LibraryForm;
    std::unique_ptr<TGammaCalibrationForm> GammaCalibrationForm;
    std::unique_ptr<TEfficiencyForm> EfficiencyForm;
    std::unique_ptr<TForm_ZEMT_GlobalDefinitions> GlobalDefinitions;
    std::unique_ptr<TTL> TL;
};

// Runs the program until its main window closes; the process's exit code.
// `tGRAFIK_V3 --set-administrator-code` instead reads the administrator code of the gamma detector tools
// from its standard input (one line, not echoed on a terminal) and stores a salted hash of it in the
// all-users setting (AdministratorAccess.h); it opens no window.
int RunVisualisationProgram(int argc, char** argv);

// The option's work: Input's first line is the code (an empty one is refused); exit code 0 when its hash
// was stored in SettingsFile, else 1 with a message on Errors.
int SetAdministratorCode(FILE* Input, FILE* Errors, const QString& SettingsFile);
