#include "ExchangeBusy.h"

#include <QCoreApplication>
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
