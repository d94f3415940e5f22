// The configuration program's top-level windows: which window each one stays above, and where they open.
//
// In this process (offscreen): the transient parent each window has when it opens, as the window system
// is told it. On a private X server of 1280 by 900 with a window manager that frames the windows (a child
// process: this test program again, on the xcb platform, running the disabled test OnScreenChild.Run):
// where the dialogs land, their frames counted, when they are opened again and again, and the
// WM_TRANSIENT_FOR the window manager obeys.

#include "tSETUPS_V3.h"

#include "ModalDriver.h"
#include "ProgramWindowChecks.h"
#include "Prompt.h"
#include "Screenshot.h"
#include "TAIN_ConfigurationWindow.h"
#include "TCMP_ConfigurationWindow.h"
#include "TCalibrationDialog.h"
#include "TCalibrationToolForm.h"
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
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* ChildVariable = "ZEMT_WINDOWS_CHILD";

struct Program {
    Program()
        : program({env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")), QString()})
    {
    }
    // The dialogs the user opens, with what the test calls them.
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
