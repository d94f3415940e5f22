/*
 * Builds the configuration program's windows, wires them together, runs the message loop and tears
 * them down. The constructor creates things in this order: the window placement, the style data
 * module, the manager window, then the dialogs. It then hands each window raw pointers to the
 * dialogs it opens. Last, it creates the component table and the handlers that need those dialogs.
 * SetOwners then fixes which window stays above which. The destructor resets the members
 * explicitly, the handlers first and the manager window and style data module last.
 * RunConfigurationProgram creates the application and builds the program inside a try. Any
 * std::exception is shown to the user and gives exit code 1.
 */
#include "tSETUPS_V3.h"

#include "Application.h"
#include "ComponentTable.h"
#include "CycleListHandlers.h"
#include "ModuleClockHandler.h"
#include "ModuleConfigurationHandlers.h"
#include "ModuleSettingsUnit.h"
#include "InstrumentRoute.h"
#include "ProgramEnd.h"
#include "TConnectionPanel.h"
#include "TModemParameterPanel.h"
#include "StartupCleanup.h"
#include "TAIN_ConfigurationWindow.h"
#include "TCMP_ConfigurationWindow.h"
#include "TCalibrationDialog.h"
#include "TCalibrationToolForm.h"
#include "TDIN_ConfigurationWindow.h"
#include "TDOUT_ConfigurationWindow.h"
#include "TDataAccessForm.h"
#include "TLibraryForm.h"
#include "TSPEC_ConfigurationWindow.h"
#include "TTRMT_ConfigurationWindow.h"
#include "TTimeChartWindow.h"
#include "TTimeStampDialog.h"
#include "TVREG_ConfigurationWindow.h"
#include "ZEMT_Errors.h"
#include "ZEMT_TcpIpDialog.h"
#include "TZigBeeControlPanel.h"
#include "styleconfig.h"
#include "translations.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QFileInfo>

TConfigurationProgram::TConfigurationProgram(const TConfigurationProgramStart& Start)
{
    WindowPlacement = std::make_unique<TWindowPlacement>();
    StyleConfig = std::make_unique<TDMStyleConfig>();
    // DMStyleConfig is a pointer outside this object. The destructor clears it only while it still
    // points at this object's data module.
    DMStyleConfig = StyleConfig.get();
    // An empty ConfigDirectory selects the single-argument DataModuleCreate, which is given only
    // the program file.
    if (Start.ConfigDirectory.isEmpty())
        StyleConfig->DataModuleCreate(Start.ProgramFile);
    else
        StyleConfig->DataModuleCreate(Start.ConfigDirectory, Start.DefaultsDirectory, Start.ProgramFile);

    // Created right after the style data module. It receives the folder of the program file and
    // the command-line parameters.
    ManagerWindow = std::make_unique<TZMT_ManagerWindow>(
        TManagerWindowStart{QFileInfo(Start.ProgramFile).absolutePath(), Start.Parameters});
    // Called for its effect at this point in the creation order; the result is not kept.
    ErrorMessageForm();
    AIN_ConfigurationWindow = std::make_unique<TAIN_ConfigurationWindow>();
    CalibrationDialog = std::make_unique<TCalibrationDialog>();
    // Called for its effect at this point in the creation order; the result is not kept. SetOwners
    // reaches this form again through the same call.
    DataAccessForm();
    ZigBeeControlPanel = std::make_unique<TZigBeeControlPanel>();
    DIN_ConfigurationWindow = std::make_unique<TDIN_ConfigurationWindow>();
    DOUT_ConfigurationWindow = std::make_unique<TDOUT_ConfigurationWindow>();
    // The modem parameter dialog is made just before the connection panel, which edits through it.
    ModemParameterPanel = std::make_unique<TModemParameterPanel>();
    ConnectionPanel = std::make_unique<TConnectionPanel>(nullptr, ModemParameterPanel.get());
    // The module settings dialog of the visualisation program: created, never shown by this program.
    ModuleSettingsDialog = std::make_unique<TModuleSettingsDialog>();
    SPEC_ConfigurationWindow = std::make_unique<TSPEC_ConfigurationWindow>();
    TRMT_ConfigurationWindow = std::make_unique<TTRMT_ConfigurationWindow>();
    VREG_ConfigurationWindow = std::make_unique<TVREG_ConfigurationWindow>();
    TimeChartWindow = std::make_unique<TTimeChartWindow>();
    TimeStampDialog = std::make_unique<TTimeStampDialog>();
    CMP_ConfigurationWindow = std::make_unique<TCMP_ConfigurationWindow>();
    TcpIpDialogForm = std::make_unique<TTcpIpDialogForm>();
    LibraryForm = std::make_unique<TLibraryForm>();
    TL = std::make_unique<TTL>();
    CalibrationTool = std::make_unique<TCalibrationToolForm>();
    // The setup wizard and the settings error window are made by the application configuration when it
    // needs them.

    ManagerWindow->TcpIpDialog = TcpIpDialogForm.get();
    // These pointers stay valid only while the owning members live. The destructor resets the
    // manager window after the dialogs, so these pointers are not used by this class during
    // teardown.
    ManagerWindow->ZigBeePanel = ZigBeeControlPanel.get();
    ManagerWindow->ModemConnectionPanel = ConnectionPanel.get();
    // The spectrum window opens the library form, the calibration dialog and the calibration tool.
    // SetOwners also places those three above it.
    SPEC_ConfigurationWindow->LibraryForm = LibraryForm.get();
    SPEC_ConfigurationWindow->CalibrationDialog = CalibrationDialog.get();
    SPEC_ConfigurationWindow->CalibrationTool = CalibrationTool.get();
    ManagerWindow->TimeChartWindow = TimeChartWindow.get();
    // The dialogs the time chart opens.
    TimeChartWindow->TimeStampDialog = TimeStampDialog.get();
    TimeChartWindow->AIN_ConfigurationWindow = AIN_ConfigurationWindow.get();
    TimeChartWindow->DIN_ConfigurationWindow = DIN_ConfigurationWindow.get();
    TimeChartWindow->DOUT_ConfigurationWindow = DOUT_ConfigurationWindow.get();
    TimeChartWindow->VREG_ConfigurationWindow = VREG_ConfigurationWindow.get();
    TimeChartWindow->TRMT_ConfigurationWindow = TRMT_ConfigurationWindow.get();
    TimeChartWindow->SPEC_ConfigurationWindow = SPEC_ConfigurationWindow.get();
    // The chart edits a copy of the window's record, whose blocks are held as the window holds them.
    TimeChartWindow->BlocksRead = &ManagerWindow->ComponentBlocksRead;

    // The component table needs the manager window and all seven component dialogs, so it is built
    // only after they exist.
    ComponentTable = std::make_unique<TComponentTable>(*ManagerWindow);
    ComponentTable->AIN_ConfigurationWindow = AIN_ConfigurationWindow.get();
    ComponentTable->DIN_ConfigurationWindow = DIN_ConfigurationWindow.get();
    ComponentTable->DOUT_ConfigurationWindow = DOUT_ConfigurationWindow.get();
    ComponentTable->VREG_ConfigurationWindow = VREG_ConfigurationWindow.get();
    ComponentTable->CMP_ConfigurationWindow = CMP_ConfigurationWindow.get();
    ComponentTable->TRMT_ConfigurationWindow = TRMT_ConfigurationWindow.get();
    ComponentTable->SPEC_ConfigurationWindow = SPEC_ConfigurationWindow.get();
    // The handlers take references to the window and to the table, so they must come after both.
    ConfigurationHandlers = std::make_unique<TModuleConfigurationHandlers>(*ManagerWindow, *ComponentTable);
    // The cycle group and the clock button; owned by the manager window.
    new TCycleListHandlers(*ManagerWindow, *TimeChartWindow);
    new TModuleClockHandler(*ManagerWindow);
    // Called last, once every window that gets an owner or serves as one has been created.
    SetOwners();
}

void TConfigurationProgram::SetOwners()
{
    // The windows that show a running exchange, and the dialogs the manager window opens, stay above it.
    QWidget* main = ManagerWindow.get();
    SetWindowOwner(&DataAccessForm(), main);
    SetWindowOwner(TcpIpDialogForm.get(), main);
    SetWindowOwner(ZigBeeControlPanel.get(), main);
    SetWindowOwner(ConnectionPanel.get(), main);
    // The modem parameter dialog is opened from the connection panel, so it is placed above that
    // panel rather than above the main window.
    SetWindowOwner(ModemParameterPanel.get(), ConnectionPanel.get());
    SetWindowOwner(ModuleSettingsDialog.get(), main);
    SetWindowOwner(TimeChartWindow.get(), main);
    SetWindowOwner(TimeStampDialog.get(), TimeChartWindow.get());
    // The component dialogs are opened from the component table and from the time chart; a modal
    // window stays above the window it blocks, whichever that is.
    for (QWidget* dialog : std::initializer_list<QWidget*>{
             AIN_ConfigurationWindow.get(), DIN_ConfigurationWindow.get(), DOUT_ConfigurationWindow.get(),
             VREG_ConfigurationWindow.get(), TRMT_ConfigurationWindow.get(), CMP_ConfigurationWindow.get(),
             SPEC_ConfigurationWindow.get()})
        SetWindowOwner(dialog, main);
    // These three are placed above the spectrum window, which holds pointers to them and opens
    // them.
    SetWindowOwner(CalibrationDialog.get(), SPEC_ConfigurationWindow.get());
    SetWindowOwner(CalibrationTool.get(), SPEC_ConfigurationWindow.get());
    SetWindowOwner(LibraryForm.get(), SPEC_ConfigurationWindow.get());
}

TConfigurationProgram::~TConfigurationProgram()
{
    // The handlers and the component table hold references to the manager window and the dialogs,
    // so they are destroyed before any of them.
    ConfigurationHandlers.reset();
    ComponentTable.reset();
    CalibrationTool.reset();
    TL.reset();
    LibraryForm.reset();
    TcpIpDialogForm.reset();
    CMP_ConfigurationWindow.reset();
    TimeStampDialog.reset();
    TimeChartWindow.reset();
    VREG_ConfigurationWindow.reset();
    TRMT_ConfigurationWindow.reset();
    SPEC_ConfigurationWindow.reset();
    ModuleSettingsDialog.reset();
    ConnectionPanel.reset();
    ModemParameterPanel.reset();
    DOUT_ConfigurationWindow.reset();
    DIN_ConfigurationWindow.reset();
    ZigBeeControlPanel.reset();
    CalibrationDialog.reset();
    AIN_ConfigurationWindow.reset();
    // The manager window goes after the dialogs it was given pointers to.
    ManagerWindow.reset();
    if (DMStyleConfig == StyleConfig.get())
        DMStyleConfig = nullptr;
    // The style data module goes last, after every window that could still use it.
    StyleConfig.reset();
}

int TConfigurationProgram::Exec()
{
    // Returns once the main window has closed; this is the exit code RunConfigurationProgram
    // returns.
    const int exitCode = ProgramEnd::RunLoop();
    // What the close cancelled is over; the route is closed as any disconnect closes it, but without
    // waiting long for a coordinator that does not answer.
    ProgramEnd::Reset();
    // Only a route still open is closed: a nonzero bridge or a valid port handle. The
    // ManagerWindow check guards DisconnectInstrument.
    if (ManagerWindow && (GetComPort().Bridge != 0 || GetComPort().Handle != InvalidPortHandle)) {
        // The port is replaced by RouteAtProgramEnd's version of it before the disconnect uses it.
        SetComPort(RouteAtProgramEnd(GetComPort()));
        ManagerWindow->DisconnectInstrument();
    }
    return exitCode;
}

int RunConfigurationProgram(int argc, char** argv)
{
    ZemtApplication app(argc, argv);
    // mid(1) drops the program's own name, leaving only the parameters.
    const QStringList parameters = QCoreApplication::arguments().mid(1);
    DeleteBackupExecutable(parameters, QCoreApplication::applicationFilePath());
    app.setApplicationName(QStringLiteral("tSETUPS V3"));

    int exitCode = 0;
    try {
        // The two empty directories leave the settings cache and defaults to the application
        // configuration.
        TConfigurationProgram program({QCoreApplication::applicationFilePath(), parameters, QString(), QString()});
        program.ManagerWindow->show();
        exitCode = program.Exec();
    } catch (const std::exception& e) {
        ShowException(e);
        exitCode = 1;
    }
    return exitCode;
}
