// The visualisation program's top-level windows: which window each one stays above, and where they open.
//
// In this process (offscreen): the transient parent each window has when it opens, as the window system
// is told it, and that the windows keep their looks and places. On a private X server of 1280 by 900 with a
// window manager that frames the windows (a child process: this test program again, on the xcb platform,
// running the disabled test OnScreenChild.Run): where the windows land, their frames counted, when they
// are opened again and again, and the WM_TRANSIENT_FOR the window manager obeys.

#include "tGRAFIK_V3.h"

#include "ApiKeySetup.h"
#include "DesktopFileDialog.h"
#include "GammaProbeFile.h"
#include "KeyboardWalk.h"
#include "LoopbackListener.h"
#include "ReturnInAField.h"
#include "ModalDriver.h"
#include "ProgramWindowChecks.h"
#include "ModuleSettingsUnit.h"
#include "RecordingMapView.h"
#include "Screenshot.h"
#include "TCalibrationToolForm.h"
#include "TConnectionPanel.h"
#include "TDataAccessForm.h"
#include "TDnsAccessForm.h"
#include "TDiagramForm.h"
#include "TEfficiencyForm.h"
#include "TGammaCalibrationForm.h"
#include "TLibraryForm.h"
#include "TModemParameterPanel.h"
#include "TTextExportDialog.h"
#include "TTrackStyleDialog.h"
#include "TZigBeeControlPanel.h"
#include "TestEnvironment.h"
#include "XvfbScreen.h"
#include "ZEMT_BasicDataView.h"
#include "ZEMT_DataManagement.h"
#include "ZEMT_RecentReadings.h"
#include "ZEMT_StartSamplingDialog.h"
#include "ZEMT_TcpIpDialog.h"
#include "ZEMT_ZeitraumAuswahl.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <ostream>
#include <vector>
#include <gtest/gtest.h>
#include <unistd.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

constexpr const char* ChildVariable = "ZEMT_WINDOWS_CHILD";
constexpr const char* DesktopChildVariable = "ZEMT_DESKTOP_DIALOG_CHILD";
const QColor DialogYellow(255, 255, 102);

// The program's forms as the program makes them, in a temporary home.
struct Program {
    Program()
        : program({env.path(QStringLiteral("program/tGRAFIK_V3")), {}, env.path(QStringLiteral("Tovak/conf")),
                   env.path(QStringLiteral("defaults")), [] { return std::make_unique<RecordingMapView>(); }})
    {
    }
    ~Program() { FreeTrackList(tracks); }

    // The gamma probe's data file read as the program reads it; the dose rate track's first value.
    void loadProbe()
    {
        const QString path = env.path(QStringLiteral("probe.tgb"));
        ASSERT_TRUE(gammaprobe::File(gammaprobe::Configuration()).save(path));
        LoadDataFile(QString(), path, nullptr, configuration, tracks);
        for (PTrack t = tracks; t && !doseTrack; t = t->NextTrackPtr)
            if (t->ComponentIndex == gammaprobe::ComponentIndex)
                doseTrack = t;
        ASSERT_NE(doseTrack, nullptr);
        ASSERT_NE(doseTrack->FirstValuePtr, nullptr);
    }
    // The probe's tracks in the diagram, the window the user works in.
    void showProbeDiagram()
    {
        ASSERT_NO_FATAL_FAILURE(loadProbe());
        program.DiagramForm->ShowGraphic(&configuration, tracks);
        ShowAndActivate(program.DiagramForm.get());
    }
    void showProbeValue()
    {
        program.BasicDataWindow->UpdateBasicDataView(configuration.ZEMT_ModuleID,
                                                     configuration.ZEMT_Components[gammaprobe::ComponentIndex],
                                                     *doseTrack, *doseTrack->FirstValuePtr);
    }

    TestEnvironment env;
    TVisualisationProgram program;
    TZEMT_Configuration configuration;
    PTrack tracks = nullptr;
    PTrack doseTrack = nullptr;
};


} // namespace

// The communication window, the recent readings window and the dialogs the main window opens stay above
// the main window: a click on the main window (or anything the window manager raises with it) no longer
// buries the progress and "Stop after next value" of a running read-out.
TEST(ProgramWindows, ExchangeWindowsStayAboveTheMainWindow)
{
    Program p;
    QWidget* main = p.program.MainWindow.get();
    ShowAndActivate(main);
    ASSERT_NE(main->windowHandle(), nullptr);

    TDataAccessForm& communication = DataAccessForm();
    communication.BeginTransfer(QStringLiteral("Load module information"));
    EXPECT_EQ(TransientParentOf(&communication), main->windowHandle());
    // Its looks and place are its own: light yellow, its frame centred on the desktop.
    EXPECT_EQ(communication.palette().color(QPalette::Window), DialogYellow);
    const QRect area = communication.screen()->availableGeometry();
    EXPECT_LE((communication.frameGeometry().center() - area.center()).manhattanLength(), 1);
    SaveScreenshot(&communication, QStringLiteral("tGRAFIK_V3_windows_communication"));
    communication.EndTransfer();

    TRecentResultsWindow* readings = p.program.RecentResultsWindow.get();
    ShowAndActivate(main);
    readings->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(TransientParentOf(readings), main->windowHandle());
    EXPECT_EQ(readings->palette().color(QPalette::Window), DialogYellow);
    EXPECT_TRUE(readings->windowFlags() & Qt::WindowMinimizeButtonHint);
    SaveScreenshot(readings, QStringLiteral("tGRAFIK_V3_windows_recent_readings"));
    readings->hide();

    const std::pair<const char*, QDialog*> dialogs[] = {
        {"TCP/IP dialog", p.program.TcpIpDialogForm.get()},
        {"ZigBee panel", p.program.ZigBeeControlPanel.get()},
        {"module settings", p.program.ModuleSettingsDialog.get()},
        {"start sampling", p.program.StartSamplingDialog.get()},
        {"period", p.program.PeriodSelectionForm.get()},
    };
    for (auto [what, dialog] : dialogs) {
        ShowAndActivate(main);
        EXPECT_EQ(TransientParentWhileOpen(dialog), main->windowHandle()) << what;
    }
}

// The gamma detector tools stay above the basic data view they were opened from, and their message box
// above them: a click on the basic data view no longer raises it over the modal tools and their warning.
TEST(ProgramWindows, GammaToolsStayAboveTheBasicDataViewAndTheirMessageAboveThem)
{
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.loadProbe());
    TBasicDataWindow* basic = p.program.BasicDataWindow.get();
    TGammaCalibrationForm* tools = p.program.GammaCalibrationForm.get();
    ShowAndActivate(p.program.MainWindow.get());
    ShowAndActivate(basic);
    p.showProbeValue();

    QWindow* toolsParent = nullptr;
    QWindow* boxParent = nullptr;
    QString boxText;
    ModalDriver modals;
    modals.then([&](QWidget* w) {
        toolsParent = TransientParentOf(w);
        NextModal onBox(w, [&](QWidget* b) {
            boxParent = TransientParentOf(b);
            if (auto* box = qobject_cast<QMessageBox*>(b)) {
                boxText = box->text();
                SaveScreenshot(box, QStringLiteral("tGRAFIK_V3_windows_gamma_tools_message"));
                box->done(QMessageBox::Ok);
            }
        });
        // No instrument connected: the tools say so in a message box (Qt's, as the program shows it).
        tools->TransferButton->click();
        tools->reject();
    });
    basic->CalibrateButtonClick();
    EXPECT_TRUE(modals.unexpected.isEmpty());
    EXPECT_EQ(toolsParent, basic->windowHandle());
    EXPECT_EQ(boxParent, tools->windowHandle());
    EXPECT_EQ(boxText, QStringLiteral("Connection to instrument not established. Use the connect button in the main window!"));
    // The basic data view keeps its white.
    EXPECT_EQ(basic->palette().color(QPalette::Window), QColor(Qt::white));
}

// ---- Without a mouse

// Tab and Shift+Tab, typed as the window system hands them, move from every grid of the program (and from a
// cell being edited) to the window's next and previous control; the arrow keys still move inside.
TEST(Keyboard, TabMovesOnFromEveryGrid)
{
    Program p;
    struct Case {
        const char* what;
        QWidget* window;
        QTableWidget* grid;
        int row, column; // the cell the keyboard is on
        bool editing;    // its editor open, a digit typed
        const char* next;
        const char* previous;
    };
    TEfficiencyForm* efficiency = p.program.EfficiencyForm.get();
    TCalibrationToolForm* tool = p.program.CalibrationToolForm.get();
    for (QTableWidget* grid : {efficiency->CalPointStringGrid, tool->CalPointsStringGrid}) {
        grid->setRowCount(2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("1")));
    }
    const Case cases[] = {
        {"the efficiency points", efficiency, efficiency->CalPointStringGrid, 1, 3, false, "A1Edit", "CursorInfoEdit"},
        {"an efficiency point being edited", efficiency, efficiency->CalPointStringGrid, 1, 3, true, "A1Edit",
         "CursorInfoEdit"},
        {"the calibration points", tool, tool->CalPointsStringGrid, 1, 1, false, "LibListBox", "ClearCalPointsButton"},
    };
    for (const Case& c : cases) {
        ShowAndActivate(c.window);
        for (const bool forward : {true, false}) {
            c.grid->setFocus(Qt::TabFocusReason);
            c.grid->setCurrentCell(c.row, c.column);
            if (c.editing) {
                TypeKey(c.window, Qt::Key_F2);
                ASSERT_NE(c.grid->indexWidget(c.grid->currentIndex()), nullptr) << c.what;
                TypeKey(c.window, Qt::Key_End);
                TypeKey(c.window, Qt::Key_1);
            }
            if (forward)
                TypeKey(c.window, Qt::Key_Tab);
            else
                TypeBacktab(c.window);
            EXPECT_EQ(FocusName(), QString::fromLatin1(forward ? c.next : c.previous)) << c.what;
            EXPECT_EQ(c.grid->indexWidget(c.grid->currentIndex()), nullptr) << c.what << ": still editing";
        }
        c.grid->setFocus(Qt::TabFocusReason);
        c.grid->setCurrentCell(c.row, c.column);
        TypeKey(c.window, Qt::Key_Up);
        EXPECT_EQ(FocusName(), c.grid->objectName()) << c.what;
        EXPECT_EQ(c.grid->currentRow(), c.row - 1) << c.what;
        c.window->hide();
    }
}

// Return typed into any field of the program's dialogs neither cancels the dialog nor opens another
// window: the dialog confirms where its OK is the default button, and otherwise stays open. (In the module
// settings, Return after a number closed the dialog as CANCEL; in the efficiency calibration, it opened the
// file dialog of "Open...".)
TEST(Keyboard, ReturnInAFieldNeverCancelsADialogNorOpensAnotherWindow)
{
    Program p;
    TVisualisationProgram& g = p.program;
    // Where a Return taken for CONNECT would go: a port on this machine nothing listens on.
    quint16 closedPort = 0;
    ::close(ListenOnLoopback(closedPort));
    g.TcpIpDialogForm->IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
    g.TcpIpDialogForm->PortEdit->setText(QString::number(closedPort));
    const std::vector<QDialog*> dialogs = {
        g.TextExportDialog.get(),     g.TrackStyleDialog.get(),     g.FormApiKeySetup.get(),
        g.StartSamplingDialog.get(),  g.PeriodSelectionForm.get(),  g.ZigBeeControlPanel.get(),
        g.ModemParameterPanel.get(),  g.ConnectionPanel.get(),      g.ModuleSettingsDialog.get(),
        g.DnsAccessForm.get(),        g.TcpIpDialogForm.get(),      g.CalibrationToolForm.get(),
        g.LibraryForm.get(),          g.GammaCalibrationForm.get(), g.EfficiencyForm.get(),
    };
    EXPECT_GE(ExpectReturnInEveryFieldKeepsItsDialog(dialogs), 25);
}

// Every file dialog of the program stays above the window it blocks: it is owned by that window (its parent,
// the one thing the desktop's own file dialog learns of it). Also the text export's, which opens once the
// export's choice has closed, when no window is active until the window system has activated the diagram
// again. (That one had no owner: the desktop's dialog slid behind the diagram at a click on it, and the
// diagram, blocked, ignored every click.)
TEST(ProgramWindows, EveryFileDialogIsOwnedByTheWindowItBlocks)
{
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.showProbeDiagram());
    TZemtDataMainWindow* main = p.program.MainWindow.get();
    TDiagramForm* diagram = p.program.DiagramForm.get();
    const ModalDriver::Action exportChoice = [](QWidget* w) {
        auto* choice = qobject_cast<TTextExportDialog*>(w);
        ASSERT_NE(choice, nullptr) << w->metaObject()->className();
        choice->OKButton->click();
    };
    TCalibrationToolForm* tool = p.program.CalibrationToolForm.get();
    TEfficiencyForm* efficiency = p.program.EfficiencyForm.get();
    TLibraryForm* library = p.program.LibraryForm.get();
    TModemParameterPanel* modem = p.program.ModemParameterPanel.get();
    ExpectFileDialogsOwnedByTheWindowsTheyBlock({
        {"open a data file", main, [&] { main->OpenDataFile(); }},
        {"save the data file", main, [&] { main->SaveDataFile(); }},
        {"the diagram's text export", diagram, [&] { diagram->TextExportButton->click(); }, {exportChoice}},
        {"the diagram's view settings export", diagram, [&] { diagram->ExportButtonClick(); }},
        {"open a spectrum in the calibration tool", tool, [&] { tool->OpenSpectrumButtonClick(); }},
        {"open a nuclide library in the calibration tool", tool, [&] { tool->OpenLibButtonClick(); }},
        {"open an efficiency calibration", efficiency, [&] { efficiency->OpenButtonClick(); }},
        {"save an efficiency calibration", efficiency, [&] { efficiency->SaveButtonClick(); }},
        {"open a nuclide library in the peak list editor", library, [&] { library->OpenLibButtonClick(); }},
        {"open a peak list", library, [&] { library->OpenButtonClick(); }},
        {"save a peak list", library, [&] { library->SaveButtonClick(); }},
        {"open a modem file", modem, [&] { modem->OpenButtonClick(); }},
        {"save a modem file", modem, [&] { modem->SaveButtonClick(); }},
    });
}

// ---- On a private X server with a window manager

// The child: the program's windows on the X server, opened as the program opens them.
TEST(OnScreenChild, DISABLED_Run)
{
    if (!qEnvironmentVariableIsSet(ChildVariable))
        GTEST_SKIP() << "runs only as the child of OnScreen.WindowsOpenInsideTheScreenWhereTheyWere";
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.loadProbe());
    QWidget* main = p.program.MainWindow.get();
    main->show();
    ASSERT_TRUE(Settled(main));
    const QRect screen = main->screen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 1280, 900));

    // The basic data view, left by the user at y 315, 600 high: opened again, it is wholly on the screen.
    TBasicDataWindow* basic = p.program.BasicDataWindow.get();
    basic->show();
    ASSERT_TRUE(Settled(basic));
    basic->setGeometry(140, 315, 1000, 600);
    ASSERT_TRUE(Settled(basic));
    basic->hide();
    QTest::qWait(50);
    basic->show();
    p.showProbeValue();
    ASSERT_TRUE(Settled(basic));
    EXPECT_TRUE(screen.contains(FrameOf(basic))) << "basic data view framed at y " << FrameOf(basic).y()
                                                         << ", " << FrameOf(basic).height() << " high";
    EXPECT_EQ(basic->size(), QSize(1000, 600));
    EXPECT_EQ(FrameOf(basic).bottom(), screen.bottom());
    SaveScreen(QStringLiteral("tGRAFIK_V3_basic_data_view"));

    // Its gamma detector tools stay above it, their message above them.
    QString toolsTransientFor;
    QString boxTransientFor;
    QString toolsId; // while they are open
    TGammaCalibrationForm* tools = p.program.GammaCalibrationForm.get();
    {
        ModalDriver modals;
        modals.then([&](QWidget* w) {
            Settled(w);
            toolsTransientFor = XvfbScreen::windowProperty(w->winId(), QStringLiteral("WM_TRANSIENT_FOR"));
            toolsId = WindowIdText(w);
            NextModal onBox(w, [&](QWidget* b) {
                Settled(b);
                boxTransientFor = XvfbScreen::windowProperty(b->winId(), QStringLiteral("WM_TRANSIENT_FOR"));
                SaveScreen(QStringLiteral("tGRAFIK_V3_gamma_tools_message"));
                static_cast<QDialog*>(b)->done(QMessageBox::Ok);
            });
            tools->TransferButton->click();
            tools->reject();
        });
        basic->activateWindow();
        QTest::qWait(50);
        basic->CalibrateButtonClick();
    }
    EXPECT_TRUE(toolsTransientFor.endsWith(WindowIdText(basic))) << toolsTransientFor.toStdString();
    EXPECT_TRUE(!toolsId.isEmpty() && boxTransientFor.endsWith(toolsId))
        << boxTransientFor.toStdString() << "; the tools were " << toolsId.toStdString();
    basic->hide();

    // The communication window of a read-out stays above the main window.
    TDataAccessForm& communication = DataAccessForm();
    main->activateWindow();
    communication.BeginTransfer(QStringLiteral("Load module information"));
    ASSERT_TRUE(Settled(&communication));
    const QString communicationTransientFor =
        XvfbScreen::windowProperty(communication.winId(), QStringLiteral("WM_TRANSIENT_FOR"));
    EXPECT_TRUE(communicationTransientFor.endsWith(WindowIdText(main))) << communicationTransientFor.toStdString();
    EXPECT_TRUE(screen.contains(FrameOf(&communication)));
    SaveScreen(QStringLiteral("tGRAFIK_V3_communication"));
    communication.EndTransfer();

    // The dialogs open where they first opened, however often they are opened again.
    const std::pair<const char*, QDialog*> dialogs[] = {
        {"track style dialog", p.program.TrackStyleDialog.get()},
        {"text export dialog", p.program.TextExportDialog.get()},
        {"module settings dialog", p.program.ModuleSettingsDialog.get()},
        {"period dialog", p.program.PeriodSelectionForm.get()},
        {"TCP/IP dialog", p.program.TcpIpDialogForm.get()},
    };
    for (auto [what, dialog] : dialogs)
        ExpectOpensWhereItFirstOpened(what, dialog, main, screen, QStringLiteral("tGRAFIK_V3_"));
}

TEST(OnScreen, WindowsOpenInsideTheScreenWhereTheyWere)
{
    RunOnAFramedScreen("OnScreenChild.DISABLED_Run", ChildVariable);
}

// The child on a laptop's screen, a high-resolution one and the laptop's with a larger font: the basic data
// view and the program's larger windows, opened as the program opens them, lie inside the screen's available
// area, frame and all; the basic data view also when the user left it partly below the screen.
TEST(SmallScreenChild, DISABLED_Run)
{
    if (!qEnvironmentVariableIsSet(ChildVariable))
        GTEST_SKIP() << "runs only as the child of OnSmallScreens.WindowsOpenInsideTheScreen";
    const FramedScreen framed = SmallScreenOfChild(ChildVariable);
    ASSERT_TRUE(framed.what) << "no such screen: " << qEnvironmentVariable(ChildVariable).toStdString();
    const QString prefix = QStringLiteral("tGRAFIK_V3_") + FramedScreenPrefix(framed);
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.loadProbe());
    QWidget* main = p.program.MainWindow.get();
    main->show();
    ASSERT_TRUE(Settled(main));
    const QRect screen = main->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), framed.forProgram);
    EXPECT_TRUE(screen.contains(FrameOf(main)));

    // The basic data view as the diagram opens it: shown, then given its value.
    TBasicDataWindow* basic = p.program.BasicDataWindow.get();
    basic->show();
    p.showProbeValue();
    ASSERT_TRUE(Settled(basic));
    EXPECT_TRUE(screen.contains(FrameOf(basic))) << "the basic data view framed at " << FrameOf(basic).y() << ", "
                                                 << FrameOf(basic).height() << " high, on " << screen.height();
    SaveScreen(prefix + QStringLiteral("basic_data_view"));
    basic->setGeometry(40, screen.bottom() - 300, 1000, 600);
    ASSERT_TRUE(Settled(basic));
    basic->hide();
    QTest::qWait(50);
    basic->show();
    ASSERT_TRUE(Settled(basic));
    EXPECT_TRUE(screen.contains(FrameOf(basic))) << "opened again, the basic data view framed at " << FrameOf(basic).y()
                                                 << ", " << FrameOf(basic).height() << " high";
    basic->hide();

    // The program's larger windows; the small dialogs fit any of these screens many times over.
    const std::pair<const char*, QWidget*> windows[] = {
        {"recent readings", p.program.RecentResultsWindow.get()},
        {"track style dialog", p.program.TrackStyleDialog.get()},
        {"module settings dialog", p.program.ModuleSettingsDialog.get()},
        {"gamma detector tools", p.program.GammaCalibrationForm.get()},
        {"efficiency calibration", p.program.EfficiencyForm.get()},
        {"calibration tool", p.program.CalibrationToolForm.get()},
    };
    for (auto [what, window] : windows) {
        main->activateWindow();
        ExpectOpensInsideTheScreen(what, window, screen, prefix);
    }
}

TEST(OnSmallScreens, WindowsOpenInsideTheScreen)
{
    for (const FramedScreen& screen : SmallAndHighResolutionScreens())
        RunOnAFramedScreen("SmallScreenChild.DISABLED_Run", ChildVariable, screen);
}

// ---- On a private X server with a window manager, in a GNOME desktop's environment

// The child: the desktop's own (GTK's) file dialog, owned by the window the user opened it from, and a
// click on another window of the program, which the dialog blocks too: the main window's save with a click
// on the diagram, the text export's save with a click on the main window. The window manager raises the
// clicked window; the dialog comes back above it, where the user can go on (the clicked window ignores
// every click while the dialog is open).
TEST(OnTheDesktopChild, DISABLED_FileDialogsStayAboveEveryWindowTheyBlock)
{
    if (!qEnvironmentVariableIsSet(DesktopChildVariable))
        GTEST_SKIP() << "runs only as the child of OnTheDesktop.FileDialogsStayAboveEveryWindowTheyBlock";
    Program p;
    ASSERT_NO_FATAL_FAILURE(p.loadProbe());
    TZemtDataMainWindow* main = p.program.MainWindow.get();
    TDiagramForm* diagram = p.program.DiagramForm.get();
    main->show();
    ASSERT_TRUE(Settled(main));
    diagram->ShowGraphic(&p.configuration, p.tracks);
    diagram->setGeometry(20, 60, 1000, 700);
    ASSERT_TRUE(Settled(diagram));
    // The main window beside the diagram, where the user can click on it.
    main->move(1120, 40);
    ASSERT_TRUE(Settled(main));

    const ModalDriver::Action exportChoice = [](QWidget* w) {
        auto* choice = qobject_cast<TTextExportDialog*>(w);
        ASSERT_NE(choice, nullptr) << w->metaObject()->className();
        QTest::mouseClick(choice->OKButton, Qt::LeftButton);
    };
    // (The main window's save is run as its button runs it: the button waits for a read-out.)
    struct Road {
        const char* name;
        const char* picture;
        QWidget* owner;
        QWidget* clicked;
        std::function<void()> open;
        std::vector<ModalDriver::Action> before = {};
    };
    const Road roads[] = {
        {"the main window's save, the diagram clicked", "main_save", main, diagram, [&] { main->SaveDataFile(); }},
        {"the text export's save, the main window clicked", "export_save", diagram, main,
         [&] { QTest::mouseClick(diagram->TextExportButton, Qt::LeftButton); }, {exportChoice}},
    };
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        r.owner->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(r.owner));

        QString transientFor;
        QList<quint64> stackingAfterClick;
        quint64 dialogWindow = 0;
        ModalDriver modals;
        for (const ModalDriver::Action& a : r.before)
            modals.then(a);
        modals.then([&](QWidget* w) {
            DesktopFileDialog desktop(qobject_cast<QFileDialog*>(w));
            if (!desktop.shown())
                return;
            dialogWindow = desktop.window();
            transientFor = desktop.transientFor();
            // The user clicks on the other window, beside the dialog and its owner.
            stackingAfterClick = desktop.stackingAfterAClickOn(r.clicked, r.owner);
            QTest::qWait(200); // the dialog painted again, for the picture only
            SaveScreen(QStringLiteral("tGRAFIK_V3_desktop_dialog_above_") + QString::fromLatin1(r.picture));
            desktop.cancel();
        });
        r.open();
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u',').toStdString();
        EXPECT_TRUE(transientFor.endsWith(WindowIdText(r.owner))) << transientFor.toStdString();
        const qsizetype dialogAt = stackingAfterClick.indexOf(dialogWindow);
        const qsizetype clickedAt = stackingAfterClick.indexOf(quint64(r.clicked->winId()));
        EXPECT_GE(clickedAt, 0);
        EXPECT_GT(dialogAt, clickedAt) << "the clicked window came over the dialog";
    }
}

TEST(OnTheDesktop, FileDialogsStayAboveEveryWindowTheyBlock)
{
    RunWithTheDesktopsFileDialogs("OnTheDesktopChild.DISABLED_FileDialogsStayAboveEveryWindowTheyBlock",
                                  DesktopChildVariable);
}
