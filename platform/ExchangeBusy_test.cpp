#include "ExchangeBusy.h"

#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <map>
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
