#include "ExchangeBusy.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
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

// A close of the main window cancels the exchange that holds the flag; the cancel ends with that
// exchange (a holder that did not set the flag withdraws nothing), and without one there is nothing to
// cancel.
TEST(ExchangeBusy, ACancelConcernsTheExchangeThatHoldsTheFlag)
{
    TExchangeBusy::CancelRunning();
    EXPECT_FALSE(BlockingWait::CancelRequested());
    {
        TExchangeBusy exchange;
        {
            TExchangeBusy nested;
            TExchangeBusy::CancelRunning();
        }
        EXPECT_TRUE(BlockingWait::CancelRequested());
    }
    EXPECT_FALSE(BlockingWait::CancelRequested());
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
    std::map<QEvent::Type, int> seen;

protected:
    bool event(QEvent* e) override
    {
        ++seen[e->type()];
        return QObject::event(e);
    }
};

} // namespace

// A program whose windows must not change what an exchange is filling refuses the user's input while the
// loop runs in a reply wait, all but a request to close: the close is seen, a key or a click is dropped
// (not delivered later either), and everything else (timers, queued calls) runs. Outside the wait, input
// is delivered as usual.
TEST(ExchangeBusy, WhileAWaitRunsTheLoopOnlyACloseOfTheUsersInputGetsThrough)
{
    EventCounter target;
    TExchangeWaits waits(TExchangeWaits::TUserInput::RefusedButClose);
    int ran = 0;
    {
        TExchangeBusy exchange;
        QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        QCoreApplication::postEvent(&target, new QMouseEvent(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1),
                                                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&target, new QWheelEvent(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120),
                                                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
        QCoreApplication::postEvent(&target, new QCloseEvent);
        QMetaObject::invokeMethod(&target, [&] { ++ran; }, Qt::QueuedConnection);
        BlockingWait::CallHooks();
    }
    EXPECT_EQ(target.seen[QEvent::Close], 1);
    EXPECT_EQ(ran, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.seen[QEvent::KeyPress], 0);
    EXPECT_EQ(target.seen[QEvent::MouseButtonPress], 0);
    EXPECT_EQ(target.seen[QEvent::Wheel], 0);

    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    QCoreApplication::processEvents();
    EXPECT_EQ(target.seen[QEvent::KeyPress], 1);
}
