#include "ExchangeBusy.h"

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
