#include "ExchangeBusy.h"

#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>

TEST(ExchangeBusy, OnlyTheFirstHolderAcquiresAndClears)
{
    EXPECT_FALSE(TExchangeBusy::Busy());
    {
        TExchangeBusy first;
        EXPECT_TRUE(first.Acquired());
        EXPECT_TRUE(TExchangeBusy::Busy());
        {
            TExchangeBusy second;
            EXPECT_FALSE(second.Acquired());
        }
        // The second holder going does not clear the first one's flag.
        EXPECT_TRUE(TExchangeBusy::Busy());
    }
    EXPECT_FALSE(TExchangeBusy::Busy());
    TExchangeBusy again;
    EXPECT_TRUE(again.Acquired());
}

// A cancel concerns the exchange that holds the flag: it ends with that exchange (a holder that did not
// set the flag withdraws nothing). Once the program is ending, it outlasts the exchange: nothing started
// after the close may send anything, until the program has ended.
TEST(ExchangeBusy, ACancelEndsWithTheExchangeUnlessTheProgramIsEnding)
{
    {
        TExchangeBusy exchange;
        {
            TExchangeBusy nested;
            BlockingWait::RequestCancel();
        }
        EXPECT_TRUE(BlockingWait::CancelRequested());
    }
    EXPECT_FALSE(BlockingWait::CancelRequested());

    {
        TExchangeBusy exchange;
        ProgramEnd::Request();
        EXPECT_TRUE(BlockingWait::CancelRequested());
    }
    EXPECT_TRUE(BlockingWait::CancelRequested());
    {
        TExchangeBusy next;
    }
    EXPECT_TRUE(BlockingWait::CancelRequested());
    ProgramEnd::Reset();
    EXPECT_FALSE(BlockingWait::CancelRequested());
    EXPECT_FALSE(ProgramEnd::Requested());
}

// While a TExchangeWaits lives, the reply waits of an exchange that holds the flag let the message loop
// run; the waits of anything else do not.
TEST(ExchangeBusy, RepliesOfExchangesAreWaitedWithTheMessageLoopRunning)
{
    int ran = 0;
    QMetaObject::invokeMethod(qApp, [&] { ++ran; }, Qt::QueuedConnection);
    BlockingWait::CallHooks();
    EXPECT_EQ(ran, 0);
    {
        TExchangeWaits waits;
        BlockingWait::CallHooks();
        EXPECT_EQ(ran, 0);
        {
            TExchangeBusy exchange;
            BlockingWait::CallHooks();
            EXPECT_EQ(ran, 1);
        }
    }
    EXPECT_FALSE(BlockingWait::HasHooks());
}

namespace {

// Counts the events that reach it, by type.
class EventCounter : public QObject {
public:
    using QObject::QObject;
    std::map<QEvent::Type, int> seen;

protected:
    bool event(QEvent* e) override
    {
        ++seen[e->type()];
        return QObject::event(e);
    }
};

const QEvent::Type UserInput[] = {QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::Wheel, QEvent::ShortcutOverride, QEvent::Drop};

void postUserInput(QObject* Target)
{
    for (QEvent::Type type : UserInput)
        QCoreApplication::postEvent(Target, new QEvent(type));
}

} // namespace

// While the loop runs in a reply wait, the user's input is refused, all but a request to close: the close
// is seen, a key or a click is dropped (not delivered later either), and everything else (timers, queued
// calls) runs. Input to the running exchange's own controls (and to their children, and to their window
// in the window system) reaches them. Outside the wait, input is delivered as usual.
TEST(ExchangeBusy, WhileAWaitRunsTheLoopOnlyACloseAndTheExchangesOwnControlsGetInput)
{
    EventCounter target;
    EventCounter stopWindow;
    EventCounter stopBox(&stopWindow);
    EventCounter stopWindowHandle;
    TExchangeWaits waits;
    int ran = 0;
    {
        TExchangeBusy exchange;
        const TExchangeControls controls(&stopWindow, &stopWindowHandle);
        for (QObject* o : std::initializer_list<QObject*>{&target, &stopBox, &stopWindowHandle})
            postUserInput(o);
        QCoreApplication::postEvent(&target, new QEvent(QEvent::Close));
        QMetaObject::invokeMethod(&target, [&] { ++ran; }, Qt::QueuedConnection);
        BlockingWait::CallHooks();
    }
    EXPECT_EQ(target.seen[QEvent::Close], 1);
    EXPECT_EQ(ran, 1);
    for (QEvent::Type type : UserInput) {
        EXPECT_EQ(stopBox.seen[type], 1) << type;
        EXPECT_EQ(stopWindowHandle.seen[type], 1) << type;
    }
    QCoreApplication::processEvents();
    for (QEvent::Type type : UserInput)
        EXPECT_EQ(target.seen[type], 0) << type;

    // The controls no longer belong to an exchange once it is over.
    EXPECT_FALSE(TExchangeControls::Accepts(&stopBox));
    postUserInput(&target);
    QCoreApplication::processEvents();
    for (QEvent::Type type : UserInput)
        EXPECT_EQ(target.seen[type], 1) << type;
}

// Closing the window an exchange runs under cancels the exchange, for as long as it runs under it: the
// window's own code learns of it, and the cancel ends with the exchange - unless the program is ending,
// when it holds on.
TEST(ExchangeBusy, ClosingTheWindowAnExchangeRunsUnderCancelsIt)
{
    EventCounter dialog;
    EventCounter other;
    int told = 0;
    {
        TExchangeWindow under(&dialog, [&] { ++told; });
        QEvent otherClose(QEvent::Close);
        QCoreApplication::sendEvent(&other, &otherClose);
        EXPECT_FALSE(BlockingWait::CancelRequested());
        EXPECT_FALSE(under.Closed());
        QEvent close(QEvent::Close);
        QCoreApplication::sendEvent(&dialog, &close);
        EXPECT_TRUE(BlockingWait::CancelRequested());
        EXPECT_TRUE(under.Closed());
        EXPECT_EQ(told, 1);
        EXPECT_EQ(dialog.seen[QEvent::Close], 1) << "the window still closes";
    }
    EXPECT_FALSE(BlockingWait::CancelRequested());
    // Once the exchange is over, a close of the window is a close and nothing more.
    QEvent later(QEvent::Close);
    QCoreApplication::sendEvent(&dialog, &later);
    EXPECT_FALSE(BlockingWait::CancelRequested());
    EXPECT_EQ(told, 1);

    {
        TExchangeWindow under(&dialog);
        QEvent close(QEvent::Close);
        QCoreApplication::sendEvent(&dialog, &close);
        ProgramEnd::Request();
    }
    EXPECT_TRUE(BlockingWait::CancelRequested());
    ProgramEnd::Reset();
    EXPECT_FALSE(BlockingWait::CancelRequested());
}

namespace {

// A button or key of the user, pressed or released; "Key" says which, as the windows' layer would.
class ButtonOrKey : public QEvent {
public:
    ButtonOrKey(QEvent::Type Type, quint64 Key, bool AutoRepeat = false)
        : QEvent(Type), key(Key), autoRepeat(AutoRepeat)
    {
    }
    ButtonOrKey* clone() const override { return new ButtonOrKey(*this); }

    quint64 key;
    bool autoRepeat;
};

// The windows' side of the waits as a test sees it: what the sign showed, and the keys of ButtonOrKey.
class RecordingWindowSide : public TWaitWindowSide {
public:
    RecordingWindowSide() { SetWaitWindowSide(this); }
    ~RecordingWindowSide() override { SetWaitWindowSide(nullptr); }

    void ShowWaiting(bool Waiting) override
    {
        waiting = Waiting;
        ++changes;
    }
    quint64 InputKey(const QEvent& Event, bool& AutoRepeat) const override
    {
        const auto* input = dynamic_cast<const ButtonOrKey*>(&Event);
        AutoRepeat = input && input->autoRepeat;
        return input ? input->key : 0;
    }

    bool waiting = false;
    int changes = 0;
};

} // namespace

// The sign that the program refuses the user's input shows from the first turn of the loop in a wait, and
// goes as soon as the loop runs anywhere else: in a dialog that the exchange's handler opens (the user
// answers it as usual), in the program's own loop once the handler has returned, or at once when the
// exchange is over - however it ended. A wait of no exchange shows nothing.
TEST(ExchangeBusy, TheSignOfTheWaitShowsWhileTheLoopRunsInAWait)
{
    RecordingWindowSide side;
    TExchangeWaits waits;
    BlockingWait::CallHooks();
    EXPECT_EQ(side.changes, 0) << "no exchange, no wait";

    {
        TExchangeBusy exchange;
        BlockingWait::CallHooks();
        EXPECT_TRUE(side.waiting);
        // More turns of the same wait, and the frames between: the sign stays, without flickering.
        for (int turn = 0; turn < 5; ++turn)
            BlockingWait::CallHooks();
        EXPECT_TRUE(side.waiting);
        EXPECT_EQ(side.changes, 1);

        // A dialog of the handler.
        bool waitingInTheDialog = true;
        QEventLoop dialog;
        QMetaObject::invokeMethod(&dialog, [&] {
            // The dialog's first turn finds the wait over; the sign is gone by the dialog's next one.
            QMetaObject::invokeMethod(&dialog, [&] {
                waitingInTheDialog = side.waiting;
                dialog.quit();
            }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
        dialog.exec();
        EXPECT_FALSE(waitingInTheDialog);

        BlockingWait::CallHooks();
        EXPECT_TRUE(side.waiting) << "the next wait shows it again";
    }
    EXPECT_FALSE(side.waiting) << "the exchange is over";

    // An exchange that ends in an exception, a cancel or the end of the program.
    for (const char* end : {"exception", "cancel", "program end"}) {
        try {
            TExchangeBusy exchange;
            BlockingWait::CallHooks();
            ASSERT_TRUE(side.waiting) << end;
            if (std::string(end) == "exception")
                throw std::runtime_error("lost connection");
            if (std::string(end) == "cancel")
                BlockingWait::RequestCancel();
            else
                ProgramEnd::Request();
            BlockingWait::CallHooks();
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(side.waiting) << end;
        ProgramEnd::Reset();
    }
    // Nothing left to come back later.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(side.waiting);
}

// A release whose press was taken before the wait began is not dropped with the rest of the user's input:
// it arrives once the wait is over (not in the wait, where it would act in the middle of the exchange),
// so that nothing stays held. A press refused in the wait has its release refused too, and a key's
// automatic repeat is refused, press and release, without costing the held key its release.
TEST(ExchangeBusy, AReleaseWhosePressWasTakenArrivesOnceTheWaitIsOver)
{
    RecordingWindowSide side;
    TExchangeWaits waits;
    EventCounter window;
    auto ending = std::make_unique<EventCounter>();
    enum : quint64 { LeftButton = 1, KeyA = 2, KeyB = 3, RightButton = 4 };
    auto post = [](QObject* Target, QEvent::Type Type, quint64 Key, bool AutoRepeat = false) {
        QCoreApplication::postEvent(Target, new ButtonOrKey(Type, Key, AutoRepeat));
    };

    // Held when the wait begins: the left button, key A, and the right button over a window that goes
    // before the wait is over.
    post(&window, QEvent::MouseButtonPress, LeftButton);
    post(&window, QEvent::KeyPress, KeyA);
    post(ending.get(), QEvent::MouseButtonPress, RightButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.seen[QEvent::MouseButtonPress], 1);
    ASSERT_EQ(window.seen[QEvent::KeyPress], 1);

    {
        TExchangeBusy exchange;
        post(&window, QEvent::KeyRelease, KeyA, true); // the repeat of the held key: refused
        post(&window, QEvent::KeyPress, KeyA, true);
        post(&window, QEvent::MouseButtonRelease, LeftButton);
        post(&window, QEvent::KeyRelease, KeyA);
        post(ending.get(), QEvent::MouseButtonRelease, RightButton);
        post(&window, QEvent::KeyPress, KeyB); // pressed and released in the wait: refused
        post(&window, QEvent::KeyRelease, KeyB);
        BlockingWait::CallHooks();
        ending.reset();
        BlockingWait::CallHooks();
        EXPECT_EQ(window.seen[QEvent::MouseButtonRelease], 0) << "not in the wait";
        EXPECT_EQ(window.seen[QEvent::KeyRelease], 0);
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.seen[QEvent::MouseButtonRelease], 1);
    EXPECT_EQ(window.seen[QEvent::KeyRelease], 1);
    EXPECT_EQ(window.seen[QEvent::KeyPress], 1) << "nothing refused comes later";

    // A press refused in a wait owes nothing, though the same button's press before was taken.
    {
        TExchangeBusy exchange;
        post(&window, QEvent::MouseButtonPress, LeftButton);
        BlockingWait::CallHooks();
    }
    QCoreApplication::processEvents();
    {
        TExchangeBusy exchange;
        post(&window, QEvent::MouseButtonRelease, LeftButton);
        BlockingWait::CallHooks();
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.seen[QEvent::MouseButtonPress], 1);
    EXPECT_EQ(window.seen[QEvent::MouseButtonRelease], 1);
}
