// Where windows open: the maths on its own, and real windows on the offscreen platform (whose windows have
// a frame of their own), with the program's placement installed.
#include "WindowPlacement.h"

#include "ModalDriver.h"
#include "WindowSystemInput.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>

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

// A dialog made once and shown again, as the programs keep theirs: two fields, OK (the default) and
// Cancel.
class TwoFieldDialog : public QDialog {
public:
    TwoFieldDialog()
    {
        first = new QLineEdit(this);
        second = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setDefault(true);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        auto* layout = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{first, second, ok, cancel})
            layout->addWidget(w);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QLineEdit* first;
    QLineEdit* second;
    QPushButton* ok;
    QPushButton* cancel;
};

// Each showing of a dialog starts with the focus where its first showing had it - its first field, or the
// one its code chose before showing it - wherever the user left the focus when it was closed: Enter then
// confirms and what the user types goes into that field. A dialog whose code puts the focus somewhere
// before showing it again keeps that.
TEST_F(WindowPlacementOnScreen, ADialogShownAgainStartsWithTheFocusOfItsFirstShowing)
{
    using D = TwoFieldDialog;
    using Control = QWidget* (*)(D*);
    const Control none = nullptr;
    const Control first = [](D* d) -> QWidget* { return d->first; };
    const Control second = [](D* d) -> QWidget* { return d->second; };
    const Control ok = [](D* d) -> QWidget* { return d->ok; };
    const Control cancel = [](D* d) -> QWidget* { return d->cancel; };
    struct Case {
        const char* name;
        Control chosenFirst;  // by the code before the first showing
        Control left;         // where the user tabs to before closing the first showing
        int closeKey;         // with which key
        Control chosenAgain;  // by the code before the second showing
        Control startsAgain;  // where the second showing starts, a field
    };
    const Case cases[] = {
        {"left on Cancel, which Enter pressed", none, cancel, Qt::Key_Return, none, first},
        {"left on OK, which Enter pressed", none, ok, Qt::Key_Return, none, first},
        {"left in the second field, closed with Escape", none, second, Qt::Key_Escape, none, first},
        {"the code chose the second field for the first showing", second, cancel, Qt::Key_Return, none, second},
        {"the code chose a field before showing it again", none, cancel, Qt::Key_Return, second, second},
        {"the code chose the field the user left", first, second, Qt::Key_Escape, second, second},
    };
    for (const Case& c : cases) {
        D dialog;
        auto show = [&](const std::function<void()>& act) {
            ModalDriver driver;
            driver.then([&](QWidget*) {
                EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, 30000)) << c.name;
                act();
                while (!WindowSystemQueueEmpty())
                    QApplication::processEvents();
                if (dialog.isVisible()) {
                    ADD_FAILURE() << c.name << ": still open";
                    dialog.reject();
                }
            });
            const int result = dialog.exec();
            EXPECT_EQ(driver.pending(), 0) << c.name;
            return result;
        };

        if (c.chosenFirst)
            c.chosenFirst(&dialog)->setFocus();
        QWidget* startedFirst = nullptr;
        show([&] {
            startedFirst = QApplication::focusWidget();
            for (int presses = 0; presses < 6 && !c.left(&dialog)->hasFocus(); ++presses) {
                QueueWindowSystemKey(&dialog, Qt::Key_Tab);
                while (!WindowSystemQueueEmpty())
                    QApplication::processEvents();
            }
            EXPECT_TRUE(c.left(&dialog)->hasFocus()) << c.name;
            QueueWindowSystemKey(&dialog, c.closeKey);
        });
        EXPECT_EQ(startedFirst, c.chosenFirst ? c.chosenFirst(&dialog) : first(&dialog)) << c.name;

        if (c.chosenAgain)
            c.chosenAgain(&dialog)->setFocus();
        QWidget* startedAgain = nullptr;
        const int result = show([&] {
            startedAgain = QApplication::focusWidget();
            QueueWindowSystemTyping(&dialog, QStringLiteral("typed"));
            QueueWindowSystemKey(&dialog, Qt::Key_Return);
        });
        EXPECT_EQ(startedAgain, c.startsAgain(&dialog)) << c.name;
        EXPECT_EQ(result, QDialog::Accepted) << c.name << ": one Enter confirms";
        EXPECT_EQ(static_cast<QLineEdit*>(c.startsAgain(&dialog))->text(), QStringLiteral("typed")) << c.name;
    }
}

} // namespace
