#include "tGRAFIK_V3.h"

#include "ApiKeySetup.h"
#include "Application.h"
#include "TDnsAccessForm.h"
#include "MapUnit.h"
#include "MapView.h"
#include "TConnectionPanel.h"
#include "TModemParameterPanel.h"
#include "ModuleSettingsUnit.h"
#include "InstrumentRoute.h"
#include "ProgramEnd.h"
#include "StartupCleanup.h"
#include "TDiagramForm.h"
#include "TDataAccessForm.h"
#include "TLibraryForm.h"
#include "TTextExportDialog.h"
#include "TCalibrationToolForm.h"
#include "TEfficiencyForm.h"
#include "TGammaCalibrationForm.h"
#include "ZEMT_BasicDataView.h"
#include "TTrackStyleDialog.h"
#include "ZEMT_Errors.h"
#include "ZEMT_GlobalDefinitions.h"
#include "ZEMT_RecentReadings.h"
#include "ZEMT_StartSamplingDialog.h"
#include "ZEMT_TcpIpDialog.h"
#include "ZEMT_ZeitraumAuswahl.h"
#include "TZigBeeControlPanel.h"
#include "styleconfig.h"
#include "tGRAFIK_Config.h"
#include "translations.h"

#include "AdministratorAccess.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

// The map's web engine refuses to start its sandbox for the superuser, and without the sandbox it ends
// the whole program. Run as root (as on a build machine), the engine goes without its sandbox, and so
// that nothing from the network reaches an unsandboxed page, the map draws no tiles then.
void PrepareMapEngine()
{
    if (::geteuid() != 0)
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("ZEMT_MAP_NO_TILES", "1");
}

} // namespace

TVisualisationProgram::TVisualisationProgram(const TVisualisationProgramStart& Start)
{
    WindowPlacement = std::make_unique<TWindowPlacement>();
    StyleConfig = std::make_unique<TDMStyleConfig>();
    DMStyleConfig = StyleConfig.get();
    if (Start.ConfigDirectory.isEmpty())
        StyleConfig->DataModuleCreate(Start.ProgramFile);
    else
        StyleConfig->DataModuleCreate(Start.ConfigDirectory, Start.DefaultsDirectory, Start.ProgramFile);
    // The "lang" file lives in the configuration folder of the application configuration.
    const QString configFolder = AppConfig ? AppConfig->ConfigDirectory() : Start.ConfigDirectory;

    MainWindow = std::make_unique<TZemtDataMainWindow>(TMainWindowStart{Start.Parameters, configFolder});
    TextExportDialog = std::make_unique<TTextExportDialog>();
    // The basic data view opens the gamma detector tools, which are made later: it is given them once
    // they exist.
    BasicDataWindow = std::make_unique<TBasicDataWindow>();
    // The diagram window and the recent readings window are given the track style dialog, the map key
    // setup and the map window when they are made, so these three come before them.
    TrackStyleDialog = std::make_unique<TTrackStyleDialog>();
    FormApiKeySetup = std::make_unique<TFormApiKeySetup>();
    GoogleMapsForm = Start.MapControl ? std::make_unique<TGoogleMapsForm>(Start.MapControl())
                                      : std::make_unique<TGoogleMapsForm>();
    TDiagramLinks links;
    links.StyleConfig = StyleConfig.get();
    links.TrackStyleDialog = TrackStyleDialog.get();
    links.GoogleMapsForm = GoogleMapsForm.get();
    links.FormApiKeySetup = FormApiKeySetup.get();
    links.TextExportDialog = TextExportDialog.get();
    links.BasicDataWindow = BasicDataWindow.get();
    DiagramForm = std::make_unique<TDiagramForm>(nullptr, links);
    RecentResultsWindow = std::make_unique<TRecentResultsWindow>(GoogleMapsForm.get());
    StartSamplingDialog = std::make_unique<TStartSamplingDialog>();
    PeriodSelectionForm = std::make_unique<TPeriodSelectionForm>();
    ZigBeeControlPanel = std::make_unique<TZigBeeControlPanel>();
    // The modem parameter dialog is made just before the connection panel, which edits through it.
    ModemParameterPanel = std::make_unique<TModemParameterPanel>();
    ConnectionPanel = std::make_unique<TConnectionPanel>(nullptr, ModemParameterPanel.get());
    DataAccessForm();
    ModuleSettingsDialog = std::make_unique<TModuleSettingsDialog>();
    ErrorMessageForm();
    // The registration lookup is made just before the TCP/IP dialog, which asks through it.
    DnsAccessForm = std::make_unique<TDnsAccessForm>();
    TcpIpDialogForm = std::make_unique<TTcpIpDialogForm>(nullptr, DnsAccessForm.get());
    CalibrationToolForm = std::make_unique<TCalibrationToolForm>();
    LibraryForm = std::make_unique<TLibraryForm>();
    GammaCalibrationForm = std::make_unique<TGammaCalibrationForm>();
    EfficiencyForm = std::make_unique<TEfficiencyForm>(*LibraryForm);
    GammaCalibrationForm->SetLinks({LibraryForm.get(), CalibrationToolForm.get(), EfficiencyForm.get()});
    BasicDataWindow->SetGammaCalibrationForm(GammaCalibrationForm.get());
    GlobalDefinitions = std::make_unique<TForm_ZEMT_GlobalDefinitions>();
    TL = std::make_unique<TTL>();
    // The diagram's print form joins here once it exists.

    MainWindow->DiagramForm = DiagramForm.get();
    MainWindow->TcpIpDialog = TcpIpDialogForm.get();
    MainWindow->ZigBeePanel = ZigBeeControlPanel.get();
    MainWindow->ModemConnectionPanel = ConnectionPanel.get();
    MainWindow->StartSamplingDialog = StartSamplingDialog.get();
    MainWindow->ModuleSettingsDialog = ModuleSettingsDialog.get();
    MainWindow->RecentResultsWindow = RecentResultsWindow.get();
    MainWindow->PeriodSelectionForm = PeriodSelectionForm.get();
    MainWindow->GammaCalibrationForm = GammaCalibrationForm.get();
    MainWindow->UpdateButtons();
    SetOwners();
}

void TVisualisationProgram::SetOwners()
{
    // The windows that show a running exchange, and the dialogs the main window opens, stay above it.
    QWidget* main = MainWindow.get();
    SetWindowOwner(&DataAccessForm(), main);
    SetWindowOwner(RecentResultsWindow.get(), main);
    SetWindowOwner(TcpIpDialogForm.get(), main);
    SetWindowOwner(ZigBeeControlPanel.get(), main);
    SetWindowOwner(ConnectionPanel.get(), main);
    SetWindowOwner(ModuleSettingsDialog.get(), main);
    SetWindowOwner(StartSamplingDialog.get(), main);
    SetWindowOwner(PeriodSelectionForm.get(), main);
    // The registration lookup is asked through the TCP/IP dialog, and opens centred on the main window.
    SetWindowOwner(DnsAccessForm.get(), TcpIpDialogForm.get());
    SetFirstPlaceCentredOver(DnsAccessForm.get(), main);
    SetWindowOwner(ModemParameterPanel.get(), ConnectionPanel.get());
    // The diagram's dialogs.
    SetWindowOwner(TextExportDialog.get(), DiagramForm.get());
    SetWindowOwner(TrackStyleDialog.get(), DiagramForm.get());
    SetWindowOwner(FormApiKeySetup.get(), DiagramForm.get());
    // The gamma detector tools belong to the basic data view, their own tools to them.
    SetWindowOwner(GammaCalibrationForm.get(), BasicDataWindow.get());
    SetWindowOwner(LibraryForm.get(), GammaCalibrationForm.get());
    SetWindowOwner(CalibrationToolForm.get(), GammaCalibrationForm.get());
    SetWindowOwner(EfficiencyForm.get(), GammaCalibrationForm.get());
}

TVisualisationProgram::~TVisualisationProgram()
{
    if (MainWindow) {
        MainWindow->DiagramForm = nullptr;
        MainWindow->RecentResultsWindow = nullptr;
        MainWindow->StartSamplingDialog = nullptr;
        MainWindow->ModuleSettingsDialog = nullptr;
        MainWindow->PeriodSelectionForm = nullptr;
        MainWindow->GammaCalibrationForm = nullptr;
    }
    TL.reset();
    GlobalDefinitions.reset();
    if (BasicDataWindow)
        BasicDataWindow->SetGammaCalibrationForm(nullptr);
    EfficiencyForm.reset();
    GammaCalibrationForm.reset();
    LibraryForm.reset();
    CalibrationToolForm.reset();
    TcpIpDialogForm.reset();
    DnsAccessForm.reset();
    ModuleSettingsDialog.reset();
    ConnectionPanel.reset();
    ModemParameterPanel.reset();
    ZigBeeControlPanel.reset();
    PeriodSelectionForm.reset();
    StartSamplingDialog.reset();
    RecentResultsWindow.reset();
    DiagramForm.reset();
    GoogleMapsForm.reset();
    FormApiKeySetup.reset();
    TrackStyleDialog.reset();
    BasicDataWindow.reset();
    TextExportDialog.reset();
    MainWindow.reset();
    if (DMStyleConfig == StyleConfig.get())
        DMStyleConfig = nullptr;
    StyleConfig.reset();
}

int TVisualisationProgram::Exec()
{
    const int exitCode = ProgramEnd::RunLoop();
    // The route is closed now that every exchange is over, as any disconnect closes it, but without
    // waiting long for a coordinator that does not answer.
    ProgramEnd::Reset();
    if (MainWindow && MainWindow->Connected()) {
        SetComPort(RouteAtProgramEnd(GetComPort()));
        MainWindow->DisconnectInstrument();
    }
    return exitCode;
}

int SetAdministratorCode(FILE* Input, FILE* Errors, const QString& SettingsFile)
{
    // On a terminal the code is not shown while it is typed.
    const int fd = ::fileno(Input);
    termios saved{};
    const bool terminal = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSANOW, &quiet);
        std::fputs("Administrator code: ", Errors);
    }
    QByteArray line;
    for (int c = std::fgetc(Input); c != EOF && c != '\n'; c = std::fgetc(Input))
        line.append(char(c));
    if (terminal) {
        ::tcsetattr(fd, TCSANOW, &saved);
        std::fputs("\n", Errors);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    const QString code = QString::fromUtf8(line);
    if (code.isEmpty()) {
        std::fputs("No administrator code given; nothing stored.\n", Errors);
        return 1;
    }
    if (!StoreAdministratorCodeHash(SettingsFile, HashAdministratorCode(code))) {
        std::fprintf(Errors, "Cannot write %s\n", qPrintable(SettingsFile));
        return 1;
    }
    return 0;
}

int RunVisualisationProgram(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--set-administrator-code") == 0) {
        QCoreApplication app(argc, argv);
        return SetAdministratorCode(stdin, stderr, DefaultAdministratorAccessFile());
    }
    // The map's web engine shares OpenGL contexts between its views; that must be set before the
    // application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PrepareMapEngine();
    ZemtApplication app(argc, argv);
    const QStringList parameters = QCoreApplication::arguments().mid(1);
    DeleteBackupExecutable(parameters, QCoreApplication::applicationFilePath());
    app.setApplicationName(QStringLiteral("tGRAFIK_V3"));

    int exitCode = 0;
    try {
        TVisualisationProgram program({QCoreApplication::applicationFilePath(), parameters, QString(), QString(), {}});
        program.MainWindow->show();
        exitCode = program.Exec();
    } catch (const std::exception& e) {
        ShowException(e);
        exitCode = 1;
    }
    return exitCode;
}
