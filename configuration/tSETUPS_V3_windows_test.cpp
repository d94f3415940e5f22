// The configuration program's top-level windows: which window each one stays above, and where they open.
//
// In this process (offscreen): the transient parent each window has when it opens, as the window system
// is told it. On a private X server of 1280 by 900 with a window manager that frames the windows (a child
// process: this test program again, on the xcb platform, running the disabled test OnScreenChild.Run):
// where the dialogs land, their frames counted, when they are opened again and again, and the
// WM_TRANSIENT_FOR the window manager obeys.

#include "tSETUPS_V3.h"

#include "ModalDriver.h"
#include "Prompt.h"
#include "Screenshot.h"
#include "TAIN_ConfigurationWindow.h"
#include "TCMP_ConfigurationWindow.h"
#include "TCalibrationDialog.h"
#include "TDIN_ConfigurationWindow.h"
#include "TDOUT_ConfigurationWindow.h"
#include "TDataAccessForm.h"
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
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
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

void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QCoreApplication::processEvents();
}

// Plays the user once on the next modal window other than Under that comes up, from a timer of its own:
// an action of a ModalDriver that opens a modal window itself runs inside the driver's timer, which does
// not fire again before the action returns.
class NextModal {
public:
    NextModal(const QWidget* Under, std::function<void(QWidget*)> Act)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, Under, Act = std::move(Act)] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == Under || !w->isVisible())
                return;
            m_timer.stop();
            Act(w);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

QWindow* transientParentOf(const QWidget* w) { return w->windowHandle() ? w->windowHandle()->transientParent() : nullptr; }

} // namespace

// The communication window of a configuration read stays above the manager window; a dialog opened from
// the manager window stays above it, and the same dialog opened from the time chart above the time chart;
// a message box above the dialog it blocks.
TEST(ProgramWindows, ExchangeAndModalWindowsStayAboveTheWindowTheyBelongTo)
{
    Program p;
    QWidget* manager = p.program.ManagerWindow.get();
    activate(manager);

    TDataAccessForm& communication = DataAccessForm();
    communication.BeginTransfer(QStringLiteral("Load module information"));
    EXPECT_EQ(transientParentOf(&communication), manager->windowHandle());
    communication.EndTransfer();

    for (auto [what, dialog] : p.dialogs()) {
        activate(manager);
        QWindow* parent = nullptr;
        ModalDriver modals;
        modals.then([&](QWidget* w) {
            parent = transientParentOf(w);
            static_cast<QDialog*>(w)->reject();
        });
        dialog->exec();
        EXPECT_EQ(parent, manager->windowHandle()) << what;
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
            analogParent = transientParentOf(w);
            NextModal onBox(w, [&](QWidget* box) {
                boxParent = transientParentOf(box);
                static_cast<QDialog*>(box)->done(QMessageBox::Ok);
            });
            WidgetPrompts().messageBox(QStringLiteral("Check"), QStringLiteral("A value is out of range."),
                                       PromptKind::Warning, pbOk);
            analog->reject();
        });
        analog->exec();
        chart->reject();
    });
    activate(manager);
    chart->exec();
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u',').toStdString();
    EXPECT_EQ(analogParent, chart->windowHandle());
    EXPECT_EQ(boxParent, analog->windowHandle());
}

// ---- On a private X server with a window manager

namespace {

// The window's frame as the window system has it now (the widget's copy of the frame can lag behind).
QRect frameOf(const QWidget* w) { return w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry(); }

// Waits (bounded, long: the server and the window manager may be slow on a loaded machine) until the
// window is framed by the window manager and has stopped moving.
bool Settled(QWidget* w)
{
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        QTest::qWait(20);
        if (w->windowHandle() && w->windowHandle()->isExposed() && frameOf(w) != w->geometry())
            break;
    }
    QRect last = frameOf(w);
    int same = 0;
    while (!deadline.hasExpired() && same < 10) {
        QTest::qWait(30);
        same = frameOf(w) == last ? same + 1 : 0;
        last = frameOf(w);
    }
    return !deadline.hasExpired();
}

void SaveScreen(const QString& Name)
{
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       QDir(ScreenshotFolder()).filePath(QStringLiteral("Xvfb_") + Name + QStringLiteral(".png"))});
}

QString windowIdText(const QWidget* w) { return QStringLiteral("0x") + QString::number(quint64(w->winId()), 16); }

} // namespace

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
    const QRect frame = frameOf(manager);
    const QPoint off = frame.center() - screen.center();
    EXPECT_TRUE(screen.contains(frame));
    EXPECT_LE(std::abs(off.x()), frame.width() - manager->width()) << frame.x() << "," << frame.y();
    EXPECT_LE(std::abs(off.y()), frame.height() - manager->height()) << frame.x() << "," << frame.y();

    TDataAccessForm& communication = DataAccessForm();
    communication.BeginTransfer(QStringLiteral("Load module information"));
    ASSERT_TRUE(Settled(&communication));
    const QString transientFor = XvfbScreen::windowProperty(communication.winId(), QStringLiteral("WM_TRANSIENT_FOR"));
    EXPECT_TRUE(transientFor.endsWith(windowIdText(manager))) << transientFor.toStdString();
    SaveScreen(QStringLiteral("tSETUPS_V3_communication"));
    communication.EndTransfer();

    for (auto [what, dialog] : p.dialogs()) {
        // Where the client area opens (the dialog may fit its size to what it shows), and the frame.
        std::vector<QPoint> places;
        std::vector<QRect> frames;
        for (int i = 0; i < 5; ++i) {
            ModalDriver modals;
            modals.then([&](QWidget* w) {
                EXPECT_TRUE(Settled(w)) << what;
                places.push_back(w->geometry().topLeft());
                frames.push_back(frameOf(w));
                if (i == 4)
                    SaveScreen(QStringLiteral("tSETUPS_V3_") + QString::fromLatin1(what).replace(QRegularExpression(QStringLiteral("[ /]")), QStringLiteral("_")));
                static_cast<QDialog*>(w)->reject();
            });
            manager->activateWindow();
            dialog->exec();
            QTest::qWait(50);
        }
        ASSERT_EQ(places.size(), 5u) << what;
        for (size_t i = 1; i < places.size(); ++i) {
            EXPECT_EQ(places[i], places[0]) << what << ", opening " << i + 1;
            EXPECT_TRUE(screen.contains(frames[i])) << what << ", opening " << i + 1;
        }
    }
}

TEST(OnScreen, DialogsOpenWhereTheyFirstOpened)
{
    if (!XvfbScreen::installed() || !XvfbScreen::windowManagerInstalled()) {
        if (XvfbScreen::required())
            FAIL() << "Xvfb or openbox is not installed, and the screen tests are required";
        GTEST_SKIP() << "Screen test not run: Xvfb is not installed (Debian: xvfb, openbox, x11-utils, imagemagick)";
    }
    XvfbScreen screen(QSize(1280, 900));
    ASSERT_TRUE(screen.started()) << screen.error().toStdString();
    ASSERT_TRUE(screen.startWindowManager()) << screen.error().toStdString();

    QProcess child;
    QProcessEnvironment e = screen.environment();
    e.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OnScreenChild.DISABLED_Run"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(120000));
    const bool finished = child.waitForFinished(600000);
    const QString said = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << said.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("[  PASSED  ] 1 test"))) << said.toStdString();
}
