#pragma once
// Checks of the client programs' top-level windows, for the windows' tests of both programs (header only,
// as it uses GoogleTest): which window a window stays above (its transient parent, as Qt and the window
// manager know it; a file dialog's owner), and where it opens on a private X server with a window manager that frames it (a child
// process of the test program, run on that screen).

#include "ModalDriver.h"
#include "Screenshot.h"
#include "XvfbScreen.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

// Shows a window and makes it the one the user works in.
inline void ShowAndActivate(QWidget* w)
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

inline QWindow* TransientParentOf(const QWidget* w)
{
    return w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
}

// The transient parent a modal dialog has while it is open (opened by exec(), as the programs open it).
inline QWindow* TransientParentWhileOpen(QDialog* Dialog)
{
    QWindow* parent = nullptr;
    ModalDriver modals;
    modals.then([&](QWidget* w) {
        parent = TransientParentOf(w);
        static_cast<QDialog*>(w)->reject();
    });
    Dialog->exec();
    return parent;
}

// Open opens a file dialog, after the modal windows Before (each played by its action): the dialog is
// owned by Owner, the window it blocks. Its parent is Owner (the one thing the desktop's own file dialog
// learns of its owner), and so is its transient parent. The user cancels it.
inline void ExpectFileDialogOwnedBy(QWidget* Owner, const std::function<void()>& Open,
                                    const std::vector<ModalDriver::Action>& Before = {})
{
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
    bool seen = false;
    ModalDriver modals;
    for (const ModalDriver::Action& a : Before)
        modals.then(a);
    modals.then([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
        seen = true;
        parent = dialog->parentWidget();
        transientParent = TransientParentOf(dialog);
        dialog->reject();
    });
    Open();
    EXPECT_TRUE(seen) << "no file dialog";
    EXPECT_EQ(modals.pending(), 0);
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u',').toStdString();
    EXPECT_EQ(parent, Owner);
    EXPECT_EQ(transientParent, Owner->windowHandle());
}

// A road to a file dialog: in Owner, the window the user works in, the user does Open; the modal windows
// Before come first.
struct FileDialogRoad {
    const char* name;
    QWidget* owner;
    std::function<void()> open;
    std::vector<ModalDriver::Action> before = {};
};

// Each road's file dialog is owned by the window the user opened it from (ExpectFileDialogOwnedBy); the
// window is activated first and hidden again after.
inline void ExpectFileDialogsOwnedByTheWindowsTheyBlock(const std::vector<FileDialogRoad>& Roads)
{
    for (const FileDialogRoad& r : Roads) {
        SCOPED_TRACE(r.name);
        ShowAndActivate(r.owner);
        ExpectFileDialogOwnedBy(r.owner, r.open, r.before);
        r.owner->hide();
    }
}

// ---- On a private X server with a window manager

// The window's frame as the window system has it now (the widget's copy of the frame can lag behind).
inline QRect FrameOf(const QWidget* w)
{
    return w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry();
}

// Waits (bounded, long: the server and the window manager may be slow on a loaded machine) until the
// window is framed by the window manager and has stopped moving.
inline bool Settled(QWidget* w)
{
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        QTest::qWait(20);
        if (w->windowHandle() && w->windowHandle()->isExposed() && FrameOf(w) != w->geometry())
            break;
    }
    QRect last = FrameOf(w);
    int same = 0;
    while (!deadline.hasExpired() && same < 10) {
        QTest::qWait(30);
        same = FrameOf(w) == last ? same + 1 : 0;
        last = FrameOf(w);
    }
    return !deadline.hasExpired();
}

// What the X server shows now, as the picture Xvfb_<Name>.png in the screenshots folder.
inline void SaveScreen(const QString& Name)
{
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"),
                       QDir(ScreenshotFolder()).filePath(QStringLiteral("Xvfb_") + Name + QStringLiteral(".png"))});
}

// The window id the window manager names in WM_TRANSIENT_FOR, as xprop writes it.
inline QString WindowIdText(const QWidget* w) { return QStringLiteral("0x") + QString::number(quint64(w->winId()), 16); }

// A dialog opened (exec) five times from From, as the user opens it again and again: its client area opens
// where it opened the first time (the dialog may fit its size to what it shows), its frame inside Screen
// each time. The screen as the last opening left it goes to Xvfb_<Prefix><What>.png.
inline void ExpectOpensWhereItFirstOpened(const char* What, QDialog* Dialog, QWidget* From, const QRect& Screen,
                                          const QString& Prefix)
{
    std::vector<QPoint> places;
    std::vector<QRect> frames;
    for (int i = 0; i < 5; ++i) {
        ModalDriver modals;
        modals.then([&](QWidget* w) {
            EXPECT_TRUE(Settled(w)) << What;
            places.push_back(w->geometry().topLeft());
            frames.push_back(FrameOf(w));
            if (i == 4)
                SaveScreen(Prefix + QString::fromLatin1(What).replace(QRegularExpression(QStringLiteral("[ /]")),
                                                                      QStringLiteral("_")));
            static_cast<QDialog*>(w)->reject();
        });
        From->activateWindow();
        Dialog->exec();
        QTest::qWait(50);
    }
    ASSERT_EQ(places.size(), 5u) << What;
    for (size_t i = 1; i < places.size(); ++i) {
        EXPECT_EQ(places[i], places[0]) << What << ", opening " << i + 1;
        EXPECT_TRUE(Screen.contains(frames[i])) << What << ", opening " << i + 1;
    }
}

// A window opened as the program opens it: a dialog with exec() (Window a QDialog and Modal), any other
// window with show(). Once the window manager has framed it, the window's frame must lie inside Screen (the
// available area), and the window is closed again; where it does not, the screen as it then was goes to
// Xvfb_<Prefix><What>.png. Returns the frame.
inline QRect ExpectOpensInsideTheScreen(const char* What, QWidget* Window, const QRect& Screen, const QString& Prefix,
                                        bool Modal = true)
{
    QRect frame;
    const auto look = [&](QWidget* w) {
        EXPECT_TRUE(Settled(w)) << What;
        frame = FrameOf(w);
        if (!Screen.contains(frame))
            SaveScreen(Prefix + QString::fromLatin1(What).replace(QRegularExpression(QStringLiteral("[ /]")), QStringLiteral("_")));
    };
    auto* dialog = qobject_cast<QDialog*>(Window);
    if (dialog && Modal) {
        ModalDriver modals;
        modals.then([&](QWidget* w) {
            look(w);
            static_cast<QDialog*>(w)->reject();
        });
        dialog->exec();
        EXPECT_EQ(modals.pending(), 0) << What << " did not open";
    } else {
        Window->show();
        look(Window);
        Window->hide();
    }
    QTest::qWait(50);
    EXPECT_TRUE(Screen.contains(frame)) << What << ": framed at " << frame.x() << "," << frame.y() << ", "
                                        << frame.width() << " x " << frame.height() << ", the screen's available area "
                                        << Screen.width() << " x " << Screen.height();
    return frame;
}

// A screen a child test runs on: the X server's size in its pixels, what the child's environment adds
// (QT_SCALE_FACTOR for a high-resolution screen, a larger font), the size of the screen's available area
// for the program, and the panels a desktop has along the screen's top and bottom edges (a top bar, a task
// bar: their heights in the server's pixels, 0 for none), which the available area leaves out.
struct FramedScreen {
    const char* what;
    QSize pixels;
    QStringList environment; // NAME=VALUE
    QSize forProgram;
    int topPanel = 0;
    int bottomPanel = 0;
};

// The usual screen of the windows' tests.
inline FramedScreen UsualScreen() { return {"1280x900", QSize(1280, 900), {}, QSize(1280, 900)}; }

// The screens of a laptop (1366 by 768) and of a high-resolution monitor (2560 by 1600 at scale 2, 1280 by 800
// for the program), each with a desktop's top bar and task bar, and of the laptop with a larger font (144 dpi,
// the toolkit's scaling off) and no panel, where the available area reaches the screen's edges.
inline std::vector<FramedScreen> SmallAndHighResolutionScreens()
{
    return {{"1366x768 with panels", QSize(1366, 768), {}, QSize(1366, 768 - 32 - 40), 32, 40},
            {"2560x1600 at scale 2 with panels", QSize(2560, 1600), {QStringLiteral("QT_SCALE_FACTOR=2")},
             QSize(1280, 800 - 32 - 40), 64, 80},
            {"1366x768 with a 144 dpi font", QSize(1366, 768),
             {QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0"), QStringLiteral("QT_FONT_DPI=144")}, QSize(1366, 768)}};
}

// Runs the test program again as a child on a private X server of the given screen (by default 1280 by
// 900) with a window manager and the screen's panels, where it runs (only) the disabled test Test, with the
// environment variable ChildVariable set to the screen's name (and what Desktop adds to its environment);
// the child must pass.
// Skipped where Xvfb or the window manager is not installed, unless the screen tests are required.
inline void RunOnAFramedScreen(const char* Test, const char* ChildVariable, const FramedScreen& Screen = UsualScreen(),
                               const std::function<void(QProcessEnvironment&)>& Desktop = {})
{
    if (!XvfbScreen::installed() || !XvfbScreen::windowManagerInstalled()) {
        if (XvfbScreen::required())
            FAIL() << "Xvfb or openbox is not installed, and the screen tests are required";
        GTEST_SKIP() << "Screen test not run: Xvfb is not installed (Debian: xvfb, openbox, x11-utils, imagemagick)";
    }
    XvfbScreen screen(Screen.pixels);
    ASSERT_TRUE(screen.started()) << screen.error().toStdString();
    ASSERT_TRUE(screen.startWindowManager()) << screen.error().toStdString();
    if (Screen.topPanel > 0 || Screen.bottomPanel > 0) {
        ASSERT_TRUE(screen.startPanels(Screen.topPanel, Screen.bottomPanel)) << screen.error().toStdString();
    }

    QProcess child;
    QProcessEnvironment e = screen.environment();
    // The screen's own scale and fonts only.
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        e.remove(QString::fromLatin1(name));
    for (const QString& setting : Screen.environment)
        e.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    e.insert(QString::fromLatin1(ChildVariable), QString::fromLatin1(Screen.what));
    if (Desktop)
        Desktop(e);
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(Test),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(120000)) << Screen.what;
    const bool finished = child.waitForFinished(600000);
    const QString said = QString::fromLocal8Bit(child.readAll());
    ASSERT_TRUE(finished) << Screen.what << ": " << said.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << Screen.what << ": " << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("[  PASSED  ] 1 test"))) << Screen.what << ": " << said.toStdString();
}

// In the child of one of SmallAndHighResolutionScreens(): that screen, as the parent named it.
inline FramedScreen SmallScreenOfChild(const char* ChildVariable)
{
    const QString name = qEnvironmentVariable(ChildVariable);
    for (const FramedScreen& screen : SmallAndHighResolutionScreens())
        if (name == QLatin1String(screen.what))
            return screen;
    return {};
}

// The picture name prefix for a screen.
inline QString FramedScreenPrefix(const FramedScreen& Screen)
{
    return QString::fromLatin1(Screen.what).replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z]+")), QStringLiteral("_"))
           + QLatin1Char('_');
}
