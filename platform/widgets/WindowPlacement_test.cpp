// Where windows open: the maths on its own, and real windows on the offscreen platform (whose windows have
// a frame of their own), with the program's placement installed.
#include "WindowPlacement.h"

#include "WindowSystemInput.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

const QMargins TitleBar(1, 20, 1, 1); // borders of 1 pixel and a title bar of 20
const QRect Screen1280x900(0, 0, 1280, 900);

struct FitCase {
    const char* what;
    QRect client;
    QMargins frame;
    QRect area;
    QSize minimum;
    QRect expected;
};

const FitCase FitCases[] = {
    {"inside stays where it is", {100, 100, 400, 300}, TitleBar, Screen1280x900, {}, {100, 100, 400, 300}},
    // The basic data view at y 315, 600 high, on a screen 900 high: its bottom edge was cut off.
    {"below the bottom moves up, frame and all", {140, 315, 1000, 600}, TitleBar, Screen1280x900, {},
     {140, 900 - 1 - 600, 1000, 600}},
    {"beyond the right edge moves left", {1000, 100, 400, 300}, TitleBar, Screen1280x900, {}, {1280 - 1 - 400, 100, 400, 300}},
    {"above the top moves down below the title bar", {-50, -10, 400, 300}, TitleBar, Screen1280x900, {},
     {1, 20, 400, 300}},
    {"a task bar's area counts", {100, 700, 400, 300}, TitleBar, {0, 0, 1280, 860}, {}, {100, 860 - 1 - 300, 400, 300}},
    {"a second screen to the right", {1200, 100, 400, 300}, TitleBar, {1280, 0, 1024, 768}, {},
     {1281, 100, 400, 300}},
    {"larger than the screen is made smaller", {0, 0, 1400, 1000}, TitleBar, Screen1280x900, {},
     {1, 20, 1278, 879}},
    {"never below its minimum; the title bar stays on the screen", {300, 300, 1400, 1000}, TitleBar, Screen1280x900,
     {1300, 950}, {1, 20, 1300, 950}},
    {"without a frame", {900, 700, 400, 300}, {}, Screen1280x900, {}, {880, 600, 400, 300}},
};

TEST(WindowPlacement, FitIntoAreaKeepsTheWholeFrameInside)
{
    for (const FitCase& c : FitCases)
        EXPECT_EQ(FitIntoArea(c.client, c.frame, c.area, c.minimum), c.expected) << c.what;
}

TEST(WindowPlacement, CentredOverCentresTheFrame)
{
    // Frame 402 by 321: its left at (1280 - 402) / 2, its top at (900 - 321) / 2.
    EXPECT_EQ(CentredOver({400, 300}, TitleBar, Screen1280x900), QRect(439 + 1, 289 + 20, 400, 300));
    EXPECT_EQ(CentredOver({100, 50}, {}, {200, 100, 300, 150}), QRect(300, 150, 100, 50));
}

// The offscreen platform frames its windows too (a margin on every side): what a window system reports
// as the frame is counted in.
class WindowPlacementOnScreen : public ::testing::Test {
protected:
    QRect area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static bool inside(const QWidget& w, const QRect& area) { return area.contains(w.frameGeometry()); }
    TWindowPlacement placement;
};

TEST_F(WindowPlacementOnScreen, ADialogOpenedAgainOpensWhereItWas)
{
    QDialog dialog;
    dialog.resize(300, 200);
    QRect first;
    for (int i = 0; i < 5; ++i) {
        dialog.show();
        QCoreApplication::processEvents();
        if (i == 0)
            first = dialog.geometry();
        EXPECT_EQ(dialog.geometry(), first) << "opening " << i + 1;
        EXPECT_TRUE(inside(dialog, area())) << "opening " << i + 1;
        dialog.hide();
        QCoreApplication::processEvents();
    }
    // Centred on the screen, the frame counted in.
    EXPECT_EQ(dialog.frameGeometry().center(), area().center());
}

TEST_F(WindowPlacementOnScreen, AWindowLeftBelowTheScreenOpensInsideIt)
{
    QWidget window(nullptr, Qt::Window);
    window.resize(400, area().height() / 2);
    window.show();
    QCoreApplication::processEvents();
    // The user leaves it with its lower half below the screen, and closes it.
    window.move(50, area().bottom() - window.height() / 2);
    QCoreApplication::processEvents();
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(inside(window, area())) << window.frameGeometry().y() << " " << window.frameGeometry().height();
    EXPECT_EQ(window.frameGeometry().bottom(), area().bottom());
    EXPECT_EQ(window.x(), 50);
}

// A window the program leaves to the window system (the basic data view, say) that the window manager puts
// partly below the screen when it opens (at y 315, 600 high, on a screen 900 high) is moved inside the
// screen, frame and all. Where the user moves it once it is up stands.
TEST_F(WindowPlacementOnScreen, AWindowTheWindowSystemPutsPartlyBelowTheScreenOpensInsideIt)
{
    QWidget window(nullptr, Qt::Window);
    window.resize(400, area().height() * 2 / 3);
    window.show();
    const QRect below(QPoint(50, area().bottom() - window.height() / 3), window.size());
    QueueWindowSystemPlacement(&window, below);
    ASSERT_TRUE(QTest::qWaitFor([] { return WindowSystemQueueEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inside(window, area())) << window.frameGeometry().y() << " " << window.frameGeometry().height();
    EXPECT_EQ(window.frameGeometry().bottom(), area().bottom());
    EXPECT_EQ(window.geometry().x(), 50);
    EXPECT_EQ(window.size(), below.size());

    QueueWindowSystemPlacement(&window, below);
    ASSERT_TRUE(QTest::qWaitFor([] { return WindowSystemQueueEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), below) << "the user's own move";
}

TEST_F(WindowPlacementOnScreen, AWindowLargerThanTheScreenIsMadeSmaller)
{
    QWidget window(nullptr, Qt::Window);
    window.resize(area().width() + 200, area().height() + 100);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(inside(window, area()));
    EXPECT_EQ(window.frameGeometry().size(), area().size());
}

TEST_F(WindowPlacementOnScreen, ACodePlacedWindowKeepsItsPlaceInsideTheScreen)
{
    QDialog dialog;
    dialog.resize(300, 200);
    dialog.setGeometry(QRect(QPoint(100, area().bottom() - 50), dialog.size()));
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(inside(dialog, area()));
    EXPECT_EQ(dialog.geometry().x(), 100);
}

// An owned window stays above its owner; a modal one above the window it blocks.
TEST_F(WindowPlacementOnScreen, OwnedAndModalWindowsAreTransientForTheWindowTheyBelongTo)
{
    QWidget main(nullptr, Qt::Window);
    main.resize(200, 300);
    main.show();
    QWidget readings(nullptr, Qt::Window);
    SetWindowOwner(&readings, &main);
    readings.resize(200, 100);
    readings.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(readings.windowHandle());
    EXPECT_EQ(readings.windowHandle()->transientParent(), main.windowHandle());
    // A dialog to the window system, with the buttons of a window.
    EXPECT_EQ(readings.windowType(), Qt::Dialog);
    EXPECT_TRUE(readings.windowFlags() & Qt::WindowMinimizeButtonHint);

    QDialog tool;
    tool.resize(150, 100);
    QWindow* toolParent = nullptr;
    QWindow* boxParent = nullptr;
    QTimer::singleShot(0, [&] {
        toolParent = tool.windowHandle()->transientParent();
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                boxParent = box->windowHandle()->transientParent(), box->done(0);
            tool.done(0);
        });
        QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"));
        box.exec();
    });
    readings.activateWindow();
    QApplication::setActiveWindow(&readings);
    tool.exec();
    EXPECT_EQ(toolParent, readings.windowHandle());
    EXPECT_EQ(boxParent, tool.windowHandle());
}

} // namespace
