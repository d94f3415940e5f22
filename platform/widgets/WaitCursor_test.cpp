#include "WaitCursor.h"

#include "ModalDriver.h"
#include "WindowSystemInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <utility>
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

// An exchange: the user lets go (Release) while it waits for its reply; InTheWait sees what the wait left,
// then the exchange's handler shows its result in a message box over Window, or, without one, returns.
void LetGoDuringAnExchange(QWidget* Window, const std::function<void()>& Release,
                           const std::function<void()>& InTheWait, bool ThenABox = true)
{
    const TExchangeBusy exchange;
    Release();
    while (!WindowSystemQueueEmpty())
        BlockingWait::CallHooks();
    BlockingWait::CallHooks();
    InTheWait();
    if (!ThenABox)
        return;
    QMessageBox box(QMessageBox::Information, QString(), QStringLiteral("Cycle stopped"), QMessageBox::Ok, Window);
    box.exec();
}

// The user's answer to that box, once Released() holds (at most 5 s later); UnderTheBox sees what the
// release did meanwhile.
ModalDriver::Action OkOnceReleased(const std::string& What, std::function<bool()> Released,
                                   std::function<void()> UnderTheBox)
{
    return [=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr) << What;
        if (QTest::qWaitFor(Released, 5000))
            UnderTheBox();
        box->button(QMessageBox::Ok)->click();
    };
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
        modals.then(OkOnceReleased(c.name, [&] { return !c.held(); }, [&] { releasedUnderTheBox = true; }));
        LetGoDuringAnExchange(&window, c.release, [&] { heldInTheWait = c.held(); });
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

namespace {

// A press that reached a control and what the control set off (clicks, toggles, values taken, as a count)
// from the moment its release reached it.
class PressAndRelease : public QObject {
public:
    PressAndRelease(QWidget* Control, std::function<int()> Count)
        : m_count(std::move(Count))
    {
        Control->installEventFilter(this);
    }
    // The press has reached the control, its release not yet.
    bool held() const { return m_held; }
    bool released() const { return m_atRelease >= 0; }
    int setOffByTheRelease() const { return released() ? m_count() - m_atRelease : 0; }

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            m_held = true;
            m_atRelease = -1;
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
            if (m_held) {
                m_held = false;
                m_atRelease = m_count();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<int()> m_count;
    bool m_held = false;
    int m_atRelease = -1;
};

// A window that acts on a click of its own background (one on no control of it), as a main window showing
// the program's version does.
class Background : public QWidget {
public:
    int clicks = 0;

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override
    {
        QWidget::mouseReleaseEvent(Event);
        const QPoint at = Event->position().toPoint();
        if (Event->button() == Qt::LeftButton && rect().contains(at) && !childAt(at))
            ++clicks;
    }
};

} // namespace

// A control the user holds when an exchange begins to wait and lets go during the wait is released once
// the wait is over. Where that is under a message box the exchange's handler shows right after the wait,
// the release ends the press without acting on it: what a release over the control sets off (a click, a
// toggle, a dragged value taken) would run inside the box's loop, before the handler has finished, and
// could start a second exchange under the box. Nor does a release the control leaves act on the window it
// lies in: the window's background takes no click under the box. Where no other window is modal, the
// release acts as the user's release would. An arrow of a scroll bar acts on its press only, under a box
// or not.
TEST(ExchangeWaitsWindows, AControlLetGoUnderTheHandlersMessageIsReleasedWithoutActing)
{
    const TExchangeWaits waits;
    Background window;
    auto* push = new QPushButton(QStringLiteral("Read"), &window);
    auto* tool = new QToolButton(&window);
    tool->setText(QStringLiteral("Cycles"));
    auto* check = new QCheckBox(QStringLiteral("Auto"), &window);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setRange(0, 100);
    slider->setTracking(false);
    slider->setMinimumWidth(200);
    auto* bar = new ScrollBar(Qt::Vertical, &window);
    bar->setRange(0, 100);
    bar->setMinimumHeight(120);
    auto* keyed = new QPushButton(QStringLiteral("Keyed"), &window);
    auto* list = new QListWidget(&window);
    list->addItems({QStringLiteral("Radon 1h"), QStringLiteral("Spare")});
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{push, tool, check, slider, bar, keyed, list})
        layout->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    int clicks = 0, toolClicks = 0, toggles = 0, valuesTaken = 0, steps = 0, keyedClicks = 0, rowClicks = 0;
    QObject::connect(push, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(tool, &QToolButton::clicked, [&] { ++toolClicks; });
    QObject::connect(check, &QCheckBox::toggled, [&] { ++toggles; });
    QObject::connect(slider, &QSlider::valueChanged, [&] { ++valuesTaken; });
    QObject::connect(bar, &QScrollBar::valueChanged, [&] { ++steps; });
    QObject::connect(keyed, &QPushButton::clicked, [&] { ++keyedClicks; });
    QObject::connect(list, &QListWidget::itemClicked, [&] { ++rowClicks; });
    using Input = std::function<void()>;
    const auto press = [](QWidget* w, std::function<QPoint()> at) -> Input {
        return [w, at] { QueueWindowSystemPress(w, at()); };
    };
    const auto release = [](QWidget* w, std::function<QPoint()> at) -> Input {
        return [w, at] { QueueWindowSystemRelease(w, at()); };
    };
    const auto centre = [](QWidget* w) -> std::function<QPoint()> { return [w] { return w->rect().center(); }; };
    const auto onIndicator = [&] {
        QStyleOptionButton o;
        o.initFrom(check);
        return check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, check).center();
    };
    const auto onArrow = [&] { return bar->centreOf(QStyle::SC_ScrollBarAddLine); };
    const auto onRow = [&] { return list->visualItemRect(list->item(0)).center(); };
    const auto onBackground = [&] { return window.rect().topLeft() + QPoint(1, 1); };
    ASSERT_EQ(window.childAt(onBackground()), nullptr);

    struct Kind {
        const char* name;
        QWidget* control; // where the press and the release arrive
        Input press, release;
        std::function<bool()> down; // the control's own sign that it is held, where it has one
        std::function<int()> setOff;
        std::function<int()> shown; // what the control shows: a release under the box changes nothing
        int whenNothingIsModal;     // what the release sets off then
    };
    const Kind kinds[] = {
        {"a push button", push, press(push, centre(push)), release(push, centre(push)),
         [&] { return push->isDown(); }, [&] { return clicks; }, [] { return 0; }, 1},
        {"a tool button", tool, press(tool, centre(tool)), release(tool, centre(tool)),
         [&] { return tool->isDown(); }, [&] { return toolClicks; }, [] { return 0; }, 1},
        {"a check box", check, press(check, onIndicator), release(check, onIndicator),
         [&] { return check->isDown(); }, [&] { return toggles; }, [&] { return int(check->isChecked()); }, 1},
        {"a slider let go after a drag", slider,
         [&] {
             QueueWindowSystemPress(slider, handleOf(slider));
             QueueWindowSystemDrag(slider, handleOf(slider) + QPoint(slider->width() / 2, 0));
         },
         [&] { QueueWindowSystemRelease(slider, handleOf(slider)); }, [&] { return slider->isSliderDown(); },
         [&] { return valuesTaken; }, [&] { return slider->value(); }, 1},
        {"a scroll bar's arrow", bar, press(bar, onArrow), release(bar, onArrow), [&] { return bar->held(); },
         [&] { return steps; }, [&] { return bar->value(); }, 0},
        {"the space bar on a button", keyed,
         [&] {
             keyed->setFocus();
             QueueWindowSystemKeyPress(&window, Qt::Key_Space);
         },
         [&] { QueueWindowSystemKeyRelease(&window, Qt::Key_Space); }, [&] { return keyed->isDown(); },
         [&] { return keyedClicks; }, [] { return 0; }, 1},
        {"a list's row", list->viewport(), press(list->viewport(), onRow), release(list->viewport(), onRow), nullptr,
         [&] { return rowClicks; }, [&] { return list->currentRow(); }, 1},
        {"the window's background", &window, press(&window, onBackground), release(&window, onBackground), nullptr,
         [&] { return window.clicks; }, [] { return 0; }, 1},
    };

    // Round by round, so that no control is pressed twice in a row (which could make a double click).
    for (const bool underABox : {true, false}) {
        for (const Kind& k : kinds) {
            const std::string what = std::string(k.name) + (underABox ? ", under a box" : ", nothing modal");
            slider->setValue(10);
            bar->setValue(2);
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << what;
            PressAndRelease input(k.control, k.setOff);
            const auto held = [&] { return input.held() || (k.down && k.down()); };
            k.press();
            ASSERT_TRUE(QTest::qWaitFor([&] { return WindowSystemQueueEmpty() && input.held(); })) << what;
            ASSERT_TRUE(!k.down || k.down()) << what;

            const int backgroundClicks = window.clicks;
            int setOffUnderTheBox = -1;
            bool heldInTheWait = false;
            int shownBefore = 0;
            ModalDriver modals;
            if (underABox)
                modals.then(OkOnceReleased(what, [&] { return !held(); },
                                           [&] { setOffUnderTheBox = input.setOffByTheRelease(); }));
            LetGoDuringAnExchange(
                &window, k.release,
                [&] {
                    heldInTheWait = held();
                    shownBefore = k.shown();
                },
                underABox);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !held(); }, 5000)) << what << " stays held";
            QCoreApplication::processEvents();
            EXPECT_TRUE(heldInTheWait) << what << ": released in the middle of the exchange";
            EXPECT_TRUE(modals.unexpected.isEmpty()) << what;
            EXPECT_EQ(modals.pending(), 0) << what;
            EXPECT_EQ(slider->sliderPosition(), slider->value()) << what << ": the slider shows another value";
            if (underABox) {
                EXPECT_EQ(setOffUnderTheBox, 0) << what << " acted under the box";
                EXPECT_EQ(input.setOffByTheRelease(), 0) << what << " acted once the box was closed";
                EXPECT_EQ(k.shown(), shownBefore) << what;
                EXPECT_EQ(window.clicks, backgroundClicks) << what << ": the window's background took a click";
            } else {
                EXPECT_EQ(input.setOffByTheRelease(), k.whenNothingIsModal) << what;
            }
        }
    }
}
