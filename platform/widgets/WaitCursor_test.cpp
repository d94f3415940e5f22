#include "WaitCursor.h"

#include "ModalDriver.h"
#include "WindowSystemInput.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A scroll bar that tells where its parts are and whether the user holds an arrow down.
class ScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    QPoint centreOf(QStyle::SubControl Part) const
    {
        QStyleOptionSlider o;
        initStyleOption(&o);
        return style()->subControlRect(QStyle::CC_ScrollBar, &o, Part, this).center();
    }
    // An arrow held steps again and again.
    bool held() const { return repeatAction() != SliderNoAction; }
};

QPoint handleOf(const QSlider* Slider)
{
    QStyleOptionSlider handle;
    handle.initFrom(Slider);
    handle.orientation = Slider->orientation();
    handle.minimum = Slider->minimum();
    handle.maximum = Slider->maximum();
    handle.sliderPosition = Slider->sliderPosition();
    return Slider->style()->subControlRect(QStyle::CC_Slider, &handle, QStyle::SC_SliderHandle, Slider).center();
}

} // namespace

// A scroll bar's arrow, a slider or a key the user holds when an exchange begins to wait and lets go
// during the wait is released once the wait is over, also where the exchange's handler shows its result
// in a message box right after the wait (as "Cycle stopped" or "Settings have been read!"): the release
// reaches what holds the press while the box is up, and nothing goes on scrolling after it is closed.
TEST(ExchangeWaitsWindows, WhatTheUserHeldIsReleasedUnderTheMessageTheHandlerShowsAfterTheWait)
{
    const TExchangeWaits waits;
    QWidget window;
    auto* bar = new ScrollBar(Qt::Vertical, &window);
    bar->setRange(0, 100);
    bar->setMinimumHeight(120);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    auto* keyed = new QPushButton(QStringLiteral("Keyed"), &window);
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{bar, slider, keyed})
        layout->addWidget(w);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        const char* name;
        std::function<void()> press;
        std::function<void()> release;
        std::function<bool()> held;
    };
    const Case cases[] = {
        {"a scroll bar's arrow", [&] { QueueWindowSystemPress(bar, bar->centreOf(QStyle::SC_ScrollBarAddLine)); },
         [&] { QueueWindowSystemRelease(bar, bar->centreOf(QStyle::SC_ScrollBarAddLine)); },
         [&] { return bar->held(); }},
        {"a slider", [&] { QueueWindowSystemPress(slider, handleOf(slider)); },
         [&] { QueueWindowSystemRelease(slider, handleOf(slider)); }, [&] { return slider->isSliderDown(); }},
        {"a key", [&] {
             keyed->setFocus();
             QueueWindowSystemKeyPress(&window, Qt::Key_Space);
         },
         [&] { QueueWindowSystemKeyRelease(&window, Qt::Key_Space); }, [&] { return keyed->isDown(); }},
    };
    for (const Case& c : cases) {
        bar->setValue(2);
        c.press();
        ASSERT_TRUE(QTest::qWaitFor([&] { return WindowSystemQueueEmpty() && c.held(); })) << c.name;

        bool heldInTheWait = false;
        bool releasedUnderTheBox = false;
        ModalDriver modals;
        modals.then([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << c.name;
            releasedUnderTheBox = QTest::qWaitFor([&] { return !c.held(); }, 5000);
            box->button(QMessageBox::Ok)->click();
        });
        {
            // The exchange: the user lets go while it waits for its reply, then its handler shows the
            // result.
            const TExchangeBusy exchange;
            c.release();
            while (!WindowSystemQueueEmpty())
                BlockingWait::CallHooks();
            BlockingWait::CallHooks();
            heldInTheWait = c.held();
            QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Cycle stopped"), QMessageBox::Ok,
                            &window);
            box.exec();
        }
        EXPECT_TRUE(modals.unexpected.isEmpty()) << c.name;
        EXPECT_EQ(modals.pending(), 0) << c.name;
        EXPECT_TRUE(heldInTheWait) << c.name << ": released in the middle of the exchange";
        EXPECT_TRUE(releasedUnderTheBox) << c.name << " stays held under the box";
        EXPECT_FALSE(c.held()) << c.name << " stays held";

        // Nothing goes on once the box is closed (a held arrow steps again and again, from half a second
        // after its press on).
        const int value = bar->value();
        QTest::qWait(800);
        EXPECT_EQ(bar->value(), value) << c.name;
    }
}
