// The configuration program's top-level windows: which window each one stays above, and where they open.
//
// In this process (offscreen): the transient parent each window has when it opens, as the window system
// is told it. On a private X server of 1280 by 900 with a window manager that frames the windows (a child
// process: this test program again, on the xcb platform, running the disabled test OnScreenChild.Run):
// where the dialogs land, their frames counted, when they are opened again and again, and the
// WM_TRANSIENT_FOR the window manager obeys.

#include "tSETUPS_V3.h"

#include "ComponentConfigurations.h"
#include "ComponentTable.h"
#include "KeyboardWalk.h"
#include "LoopbackListener.h"
#include "ModalDriver.h"
#include "ProgramWindowChecks.h"
#include "Prompt.h"
#include "ReturnInAField.h"
#include "Screenshot.h"
#include "TAIN_ConfigurationWindow.h"
#include "TCMP_ConfigurationWindow.h"
#include "TCalibrationDialog.h"
#include "TCalibrationToolForm.h"
#include "TConnectionPanel.h"
#include "TDIN_ConfigurationWindow.h"
#include "TDOUT_ConfigurationWindow.h"
#include "TDataAccessForm.h"
#include "TLibraryForm.h"
#include "TModemParameterPanel.h"
#include "TSPEC_ConfigurationWindow.h"
#include "TTRMT_ConfigurationWindow.h"
#include "TTimeChartWindow.h"
#include "TTimeStampDialog.h"
#include "TVREG_ConfigurationWindow.h"
#include "TZigBeeControlPanel.h"
#include "TZMT_ManagerWindow.h"
#include "TestEnvironment.h"
#include "WidgetPromptService.h"
#include "XvfbScreen.h"
#include "ZEMT_TcpIpDialog.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <cstdlib>
#include <unistd.h>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

constexpr const char* ChildVariable = "ZEMT_WINDOWS_CHILD";

struct Program {
    Program()
        : program({env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")), QString()})
    {
    }
    // The dialogs the user opens, with what the test calls them.
    // The gamma module's configuration in the manager window, as a read of every block leaves it.
    void holdGammaModule();

    std::vector<std::pair<const char*, QDialog*>> dialogs()
    {
        return {{"analog input dialog", program.AIN_ConfigurationWindow.get()},
                {"status input dialog", program.DIN_ConfigurationWindow.get()},
                {"switch output dialog", program.DOUT_ConfigurationWindow.get()},
                {"regulator dialog", program.VREG_ConfigurationWindow.get()},
                {"transmitter dialog", program.TRMT_ConfigurationWindow.get()},
                {"comparator dialog", program.CMP_ConfigurationWindow.get()},
                {"spectrometer dialog", program.SPEC_ConfigurationWindow.get()},
                {"two-point calibration dialog", program.CalibrationDialog.get()},
                {"time chart", program.TimeChartWindow.get()},
                {"TCP/IP dialog", program.TcpIpDialogForm.get()}};
    }

    TestEnvironment env;
    TConfigurationProgram program;
};

// A module with a pump (0), a gamma spectrometer in the gamma quantifier mode (1, revision 6, with its
// extended block) and a valve (2); the pump and the valve may be alarm outputs. The spectrometer's block
// holds 0xEE where nothing else is written, so that its numbers are long ones.
sim::ModuleConfiguration gammaModule()
{
    sim::ModuleConfiguration m(0, 0);
    m.add(ctDOUT, "Pump");
    TComponentInformation& c = m.add(ctSPEC64, "Gamma", false, 6);
    c.ComponentAvailability |= 0x80;
    c.HardwareCapability = 0x020206;
    c.ExtComponentConfiguration.fill(0);
    m.putText(1, 0, "Gamma");
    m.put(1, 17, {2, 0, 0, 0, 128});
    m.put(1, 34, {8, 3});
    m.add(ctDOUT, "Valve");
    return m;
}

void Program::holdGammaModule()
{
    program.ManagerWindow->ZMTConfiguration = gammaModule().Config;
    program.ManagerWindow->ComponentBlocksRead.set();
    program.ComponentTable->ShowNewConfiguration();
}

// The spectrometer dialog opened for the gamma spectrometer, as the component table opens it; Action plays
// the user while it is open, and closes it.
void withSpectrometerDialog(Program& p, TZEMT_Configuration& Record, const std::function<void(TSPEC_ConfigurationWindow*)>& Action)
{
    ModalDriver modals;
    modals.then([&](QWidget* w) {
        ShowAndActivate(w);
        Action(static_cast<TSPEC_ConfigurationWindow*>(w));
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
    });
    p.program.SPEC_ConfigurationWindow->SPEC_ConfigurationEdit(1, &Record);
    EXPECT_EQ(modals.pending(), 0) << "the spectrometer dialog did not open";
}


} // namespace

// The communication window of a configuration read stays above the manager window; a dialog opened from
// the manager window stays above it, and the same dialog opened from the time chart above the time chart;
// a message box above the dialog it blocks.
TEST(ProgramWindows, ExchangeAndModalWindowsStayAboveTheWindowTheyBelongTo)
{
    Program p;
    QWidget* manager = p.program.ManagerWindow.get();
    ShowAndActivate(manager);

    TDataAccessForm& communication = DataAccessForm();
    communication.BeginTransfer(QStringLiteral("Load module information"));
    EXPECT_EQ(TransientParentOf(&communication), manager->windowHandle());
    communication.EndTransfer();

    for (auto [what, dialog] : p.dialogs()) {
        ShowAndActivate(manager);
        EXPECT_EQ(TransientParentWhileOpen(dialog), manager->windowHandle()) << what;
    }

    // The analog input dialog opened from the time chart (a modal window itself), and a message box
    // opened from the analog input dialog.
    QDialog* chart = p.program.TimeChartWindow.get();
    QDialog* analog = p.program.AIN_ConfigurationWindow.get();
    QWindow* analogParent = nullptr;
    QWindow* boxParent = nullptr;
    ModalDriver modals;
    modals.then([&](QWidget* chartWindow) {
        NextModal onAnalog(chartWindow, [&](QWidget* w) {
            analogParent = TransientParentOf(w);
            NextModal onBox(w, [&](QWidget* box) {
                boxParent = TransientParentOf(box);
                static_cast<QDialog*>(box)->done(QMessageBox::Ok);
            });
            WidgetPrompts().messageBox(QStringLiteral("Check"), QStringLiteral("A value is out of range."),
                                       PromptKind::Warning, pbOk);
            analog->reject();
        });
        analog->exec();
        chart->reject();
    });
    ShowAndActivate(manager);
    chart->exec();
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u',').toStdString();
    EXPECT_EQ(analogParent, chart->windowHandle());
    EXPECT_EQ(boxParent, analog->windowHandle());
}

// ---- Without a mouse

// Tab and Shift+Tab, typed as the window system hands them, move from every grid of the program (and from a
// cell being edited) to the window's next and previous control; the arrow keys still move inside.
TEST(Keyboard, TabMovesOnFromEveryGrid)
{
    Program p;
    TZMT_ManagerWindow* manager = p.program.ManagerWindow.get();
    p.holdGammaModule();
    ShowAndActivate(manager);

    struct Case {
        const char* what;
        QTableWidget* grid;
        int row, column; // the cell the keyboard is on
        bool editing; // its editor open, a digit typed
        const char* next;
        const char* previous;
    };
    const auto check = [](QWidget* window, const Case& c) {
        for (const bool forward : {true, false}) {
            c.grid->setFocus(Qt::TabFocusReason);
            c.grid->setCurrentCell(c.row, c.column);
            if (c.editing) {
                TypeKey(window, Qt::Key_F2);
                ASSERT_NE(c.grid->indexWidget(c.grid->currentIndex()), nullptr) << c.what;
                TypeKey(window, Qt::Key_End);
                TypeKey(window, Qt::Key_1);
            }
            if (forward)
                TypeKey(window, Qt::Key_Tab);
            else
                TypeBacktab(window);
            EXPECT_EQ(FocusName(), QString::fromLatin1(forward ? c.next : c.previous)) << c.what;
            EXPECT_EQ(c.grid->indexWidget(c.grid->currentIndex()), nullptr) << c.what << ": still editing";
        }
        // The arrows move inside.
        c.grid->setFocus(Qt::TabFocusReason);
        c.grid->setCurrentCell(c.row, c.column);
        TypeKey(window, Qt::Key_Left);
        EXPECT_EQ(FocusName(), c.grid->objectName()) << c.what;
        EXPECT_EQ(c.grid->currentColumn(), c.column - 1) << c.what;
    };

    manager->ComponentTable->setObjectName(QStringLiteral("ComponentTable"));
    check(manager, {"the component table", manager->ComponentTable, 1, 1, false, "CultureBox1", "ComponentSelectionComboBox"});

    TZEMT_Configuration& record = manager->ZMTConfiguration;
    withSpectrometerDialog(p, record, [&](TSPEC_ConfigurationWindow* d) {
        const Case cases[] = {
            {"the energy coefficients", d->EcalTable, 1, 3, false, "Button1", "DetectorTypeComboBox"},
            {"an energy coefficient being edited", d->EcalTable, 1, 3, true, "Button1", "DetectorTypeComboBox"},
            {"the calibration constants", d->CalibrationTable, 0, 2, false, "DoseRateCalEdit", "BetaThresholdEdit"},
            {"a calibration constant being edited", d->CalibrationTable, 0, 2, true, "DoseRateCalEdit",
             "BetaThresholdEdit"},
        };
        for (const Case& c : cases)
            check(d, c);
    });

    TCalibrationToolForm* tool = p.program.CalibrationTool.get();
    tool->CalPointsStringGrid->setRowCount(2);
    ShowAndActivate(tool);
    check(tool, {"the calibration points", tool->CalPointsStringGrid, 1, 1, false, "LibListBox", "ClearCalPointsButton"});
    tool->hide();
}

// Tab, from the component table, visits every control of the manager window that takes the keyboard, the
// language list and the port group among them, and comes back; Shift+Tab the same backwards.
// In the spectrometer dialog Tab goes down its left column and then its right one, its thresholds, alarms,
// check boxes, OK and Cancel among them.
TEST(Keyboard, TabReachesEveryControl)
{
    Program p;
    TZMT_ManagerWindow* manager = p.program.ManagerWindow.get();
    p.holdGammaModule();
    ShowAndActivate(manager);

    manager->ComponentTable->setFocus(Qt::TabFocusReason);
    const QStringList managerControls{
        QStringLiteral("CultureBox1"), QStringLiteral("ComPortComboBox"), QStringLiteral("RS485CheckBox"),
        QStringLiteral("ConnectButton"), QStringLiteral("DeviceMemo"), QStringLiteral("FileOpenButton"),
        QStringLiteral("CyclesListBox"), QStringLiteral("TypeEdit"), QStringLiteral("SerialNumberEdit"),
        QStringLiteral("SoftwareVersionEdit"), QStringLiteral("LastSoftwareUpdateEdit"),
        QStringLiteral("LastConfigurationChangeEdit"), QStringLiteral("ComponentSelectionComboBox")};
    EXPECT_EQ(FocusWalk(manager, Qt::Key_Tab), managerControls);
    QStringList backwards = managerControls;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(FocusWalk(manager, Qt::Key_Backtab, Qt::ShiftModifier), backwards);

    TZEMT_Configuration& record = manager->ZMTConfiguration;
    withSpectrometerDialog(p, record, [&](TSPEC_ConfigurationWindow* d) {
        d->CancelButton->setFocus(Qt::TabFocusReason);
        const QStringList controls{
            QStringLiteral("SpectrometerNameEdit"), QStringLiteral("ADCResolutionComboBox"),
            QStringLiteral("TimeToPeakEdit"), QStringLiteral("WindowOffsetEdit"),
            QStringLiteral("CalculationModeComboBox"), QStringLiteral("RadUnitComboBox"),
            QStringLiteral("DetectorTypeComboBox"), QStringLiteral("EcalTable"), QStringLiteral("Button1"),
            QStringLiteral("PeakThresholdEdit"), QStringLiteral("BetaThresholdEdit"),
            QStringLiteral("CalibrationTable"), QStringLiteral("DoseRateCalEdit"),
            QStringLiteral("PeakListModeComboBox"), QStringLiteral("PeakListButton"),
            QStringLiteral("Alert1SourceCheckListBox"), QStringLiteral("Alert2SourceCheckListBox"),
            QStringLiteral("Alert1LevelEdit"), QStringLiteral("Alert2LevelEdit"),
            QStringLiteral("AlarmOutputIndexComboBox"), QStringLiteral("DisableAutoAlertResetCheckBox"),
            QStringLiteral("AlertConfirmationCheckBox"), QStringLiteral("OKButton")};
        EXPECT_EQ(FocusWalk(d, Qt::Key_Tab), controls);
        // And from a calibration constant being edited, on through the rest.
        d->CalibrationTable->setFocus(Qt::TabFocusReason);
        d->CalibrationTable->setCurrentCell(0, 2);
        TypeKey(d, Qt::Key_F2);
        const QStringList rest = controls.mid(controls.indexOf(QStringLiteral("DoseRateCalEdit")));
        EXPECT_EQ(FocusWalk(d, Qt::Key_Tab).mid(0, rest.size()), rest);
    });
}

// Return typed into any field of the program's dialogs neither cancels the dialog nor opens another
// window: the component dialogs confirm with their OK, the others stay open (the TCP/IP dialog does not
// connect, the time chart's cycle is not dropped).
TEST(Keyboard, ReturnInAFieldNeverCancelsADialogNorOpensAnotherWindow)
{
    Program p;
    // Where a Return taken for CONNECT would go: a port on this machine nothing listens on.
    quint16 closedPort = 0;
    ::close(ListenOnLoopback(closedPort));
    p.program.TcpIpDialogForm->IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
    p.program.TcpIpDialogForm->PortEdit->setText(QString::number(closedPort));
    std::vector<QDialog*> dialogs;
    for (const auto& [what, dialog] : p.dialogs())
        dialogs.push_back(dialog);
    for (QDialog* more : std::initializer_list<QDialog*>{p.program.TimeStampDialog.get(),
                                                         p.program.ModemParameterPanel.get(),
                                                         p.program.ConnectionPanel.get(), p.program.LibraryForm.get(),
                                                         p.program.CalibrationTool.get(), p.program.ZigBeeControlPanel.get()})
        dialogs.push_back(more);
    EXPECT_GE(ExpectReturnInEveryFieldKeepsItsDialog(dialogs), 25);
}

// The file dialogs the program opens from its windows stay above the window they block: each is owned by
// that window (its parent, the one thing the desktop's own file dialog learns of it). The saves of the
// manager window and the time chart are looked at where they are used (the saves' own tests).
TEST(ProgramWindows, FileDialogsAreOwnedByTheWindowTheyBlock)
{
    Program p;
    TZMT_ManagerWindow* manager = p.program.ManagerWindow.get();
    const auto click = [manager](QToolButton* Button) {
        manager->SetButtonEnabled(Button, true);
        Button->click();
    };
    TCalibrationToolForm* tool = p.program.CalibrationTool.get();
    TLibraryForm* library = p.program.LibraryForm.get();
    TModemParameterPanel* modem = p.program.ModemParameterPanel.get();
    ExpectFileDialogsOwnedByTheWindowsTheyBlock({
        {"open a configuration file", manager, [&] { click(manager->FileOpenButton); }},
        {"save the configuration", manager, [&] { click(manager->FileSaveButton); }},
        {"open a cycle file", manager, [&] { click(manager->OpenCycleButton); }},
        {"open a spectrum in the calibration tool", tool, [&] { tool->OpenSpectrumButtonClick(); }},
        {"open a modem file", modem, [&] { modem->OpenButtonClick(); }},
        {"save a modem file", modem, [&] { modem->SaveButtonClick(); }},
        {"open a peak list", library, [&] { library->OpenButtonClick(); }},
        {"save a peak list", library, [&] { library->SaveButtonClick(); }},
    });
}

// ---- On a private X server with a window manager

TEST(OnScreenChild, DISABLED_Run)
{
    if (!qEnvironmentVariableIsSet(ChildVariable))
        GTEST_SKIP() << "runs only as the child of OnScreen.DialogsOpenWhereTheyFirstOpened";
    Program p;
    QWidget* manager = p.program.ManagerWindow.get();
    manager->show();
    ASSERT_TRUE(Settled(manager));
    const QRect screen = manager->screen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 1280, 900));
    // Centred on the screen. The window manager frames the program's first window only once it is shown:
    // its frame is centred as well as the frame can be foreseen, within the frame's own size.
    const QRect frame = FrameOf(manager);
    const QPoint off = frame.center() - screen.center();
    EXPECT_TRUE(screen.contains(frame));
    EXPECT_LE(std::abs(off.x()), frame.width() - manager->width()) << frame.x() << "," << frame.y();
    EXPECT_LE(std::abs(off.y()), frame.height() - manager->height()) << frame.x() << "," << frame.y();

    TDataAccessForm& communication = DataAccessForm();
    communication.BeginTransfer(QStringLiteral("Load module information"));
    ASSERT_TRUE(Settled(&communication));
    const QString transientFor = XvfbScreen::windowProperty(communication.winId(), QStringLiteral("WM_TRANSIENT_FOR"));
    EXPECT_TRUE(transientFor.endsWith(WindowIdText(manager))) << transientFor.toStdString();
    SaveScreen(QStringLiteral("tSETUPS_V3_communication"));
    communication.EndTransfer();

    for (auto [what, dialog] : p.dialogs())
        ExpectOpensWhereItFirstOpened(what, dialog, manager, screen, QStringLiteral("tSETUPS_V3_"));
}

TEST(OnScreen, DialogsOpenWhereTheyFirstOpened)
{
    RunOnAFramedScreen("OnScreenChild.DISABLED_Run", ChildVariable);
}

// The child on a laptop's screen, a high-resolution one and the laptop's with a larger font: the manager
// window and every dialog lie inside the screen's available area, frame and all; in the spectrometer dialog,
// opened as the component table opens it, every control Tab reaches is in view when it has the focus.
TEST(SmallScreenChild, DISABLED_Run)
{
    if (!qEnvironmentVariableIsSet(ChildVariable))
        GTEST_SKIP() << "runs only as the child of OnSmallScreens.DialogsOpenInsideTheScreen";
    const FramedScreen framed = SmallScreenOfChild(ChildVariable);
    ASSERT_TRUE(framed.what) << "no such screen: " << qEnvironmentVariable(ChildVariable).toStdString();
    const QString prefix = QStringLiteral("tSETUPS_V3_") + FramedScreenPrefix(framed);
    Program p;
    TZMT_ManagerWindow* manager = p.program.ManagerWindow.get();
    p.holdGammaModule();
    manager->show();
    ASSERT_TRUE(Settled(manager));
    const QRect screen = manager->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), framed.forProgram);
    EXPECT_TRUE(screen.contains(FrameOf(manager)));

    // Each dialog as it opens with all its controls (the spectrometer dialog's modes each hide some).
    std::vector<std::pair<const char*, QDialog*>> dialogs = p.dialogs();
    dialogs.insert(dialogs.end(), {{"time stamp editor", p.program.TimeStampDialog.get()},
                                   {"calibration tool", p.program.CalibrationTool.get()},
                                   {"peak list editor", p.program.LibraryForm.get()}});
    for (auto [what, dialog] : dialogs) {
        manager->activateWindow();
        ExpectOpensInsideTheScreen(what, dialog, screen, prefix);
    }

    // The spectrometer dialog as the component table opens it.
    withSpectrometerDialog(p, manager->ZMTConfiguration, [&](TSPEC_ConfigurationWindow* d) {
        ASSERT_TRUE(Settled(d));
        const QRect frame = FrameOf(d);
        EXPECT_TRUE(screen.contains(frame)) << "the spectrometer dialog framed at " << frame.x() << "," << frame.y()
                                            << ", " << frame.width() << " x " << frame.height();
        SaveScreen(prefix + QStringLiteral("spectrometer_dialog"));
        // Tab from the first control to the last: each in view when it has the focus.
        d->SpectrometerNameEdit->setFocus(Qt::TabFocusReason);
        QStringList hidden;
        for (int i = 0; i < 40 && !d->CancelButton->hasFocus(); ++i) {
            TypeKey(d, Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            const QRect shown = QRect(f->mapTo(d, QPoint(0, 0)), f->size());
            if (!d->rect().contains(shown.topLeft()) || !d->rect().contains(shown.bottomLeft())
                || f->visibleRegion().isEmpty())
                hidden << QStringLiteral("%1 at %2,%3, %4 x %5, in a window of %6 x %7")
                              .arg(FocusName())
                              .arg(shown.x())
                              .arg(shown.y())
                              .arg(shown.width())
                              .arg(shown.height())
                              .arg(d->width())
                              .arg(d->height());
        }
        EXPECT_TRUE(d->CancelButton->hasFocus());
        EXPECT_EQ(hidden, QStringList());
        SaveScreen(prefix + QStringLiteral("spectrometer_dialog_at_Cancel"));
    });
}

TEST(OnSmallScreens, DialogsOpenInsideTheScreen)
{
    for (const FramedScreen& screen : SmallAndHighResolutionScreens())
        RunOnAFramedScreen("SmallScreenChild.DISABLED_Run", ChildVariable, screen);
}
