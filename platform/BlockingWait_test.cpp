#include "BlockingWait.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using BlockingWait::TWaitHook;

// A thread's hooks run in the order they were set while they live, on that thread only; one removed by
// an earlier hook in the same turn is not called; a wait run into from within a hook calls none.
TEST(BlockingWaitTest, HooksRunInTheirThreadsWaitsWhileTheyLive)
{
    EXPECT_FALSE(BlockingWait::HasHooks());
    std::string calls;
    bool nestedSawHooks = true;
    {
        std::unique_ptr<TWaitHook> third;
        TWaitHook first([&] {
            calls += 'a';
            nestedSawHooks = BlockingWait::HasHooks();
            BlockingWait::CallHooks(); // as a wait inside the hook would
        });
        TWaitHook second([&] {
            calls += 'b';
            if (calls.size() > 3)
                third.reset();
        });
        third = std::make_unique<TWaitHook>([&] { calls += 'c'; });
        EXPECT_TRUE(BlockingWait::HasHooks());
        // Another thread has none of them.
        bool otherHas = true;
        std::thread([&] {
            otherHas = BlockingWait::HasHooks();
            BlockingWait::CallHooks();
        }).join();
        EXPECT_FALSE(otherHas);
        EXPECT_EQ(calls, "");

        BlockingWait::CallHooks();
        EXPECT_EQ(calls, "abc");
        EXPECT_FALSE(nestedSawHooks);
        BlockingWait::CallHooks();
        EXPECT_EQ(calls, "abcab");
        BlockingWait::CallHooks();
        EXPECT_EQ(calls, "abcabab");
    }
    EXPECT_FALSE(BlockingWait::HasHooks());
    BlockingWait::CallHooks();
    EXPECT_EQ(calls, "abcabab");
}

// A thread without hooks waits in one piece; one with hooks in slices of at most the hook interval.
TEST(BlockingWaitTest, SlicesOfAWait)
{
    const struct {
        int remaining, without, with;
    } cases[] = {{-1, -1, 20}, {0, 0, 0}, {5, 5, 5}, {20, 20, 20}, {60000, 60000, 20}};
    for (const auto& c : cases) {
        EXPECT_EQ(BlockingWait::SliceMs(c.remaining), c.without) << c.remaining;
        TWaitHook hook([] {});
        EXPECT_EQ(BlockingWait::SliceMs(c.remaining), c.with) << c.remaining;
    }
}

TEST(BlockingWaitTest, ACancelHoldsForEveryThreadUntilWithdrawn)
{
    EXPECT_FALSE(BlockingWait::CancelRequested());
    std::thread([] { BlockingWait::RequestCancel(); }).join();
    EXPECT_TRUE(BlockingWait::CancelRequested());
    BlockingWait::WithdrawCancel();
    EXPECT_FALSE(BlockingWait::CancelRequested());
}

// A pause between the steps of an exchange is a wait like a read: the hooks run while it lasts, and a
// cancel ends it at once (here the third slice's hook cancels a minute's pause). Without hooks it is one
// sleep, and a pause of 0 does not wait at all.
TEST(BlockingWaitTest, APauseLetsTheHooksRunAndACancelEndsIt)
{
    int calls = 0;
    {
        TWaitHook hook([&calls] {
            if (++calls == 3)
                BlockingWait::RequestCancel();
        });
        BlockingWait::Pause(60000);
        EXPECT_EQ(calls, 3);
        BlockingWait::Pause(60000);
        EXPECT_EQ(calls, 3) << "a cancelled exchange pauses no more";
        BlockingWait::WithdrawCancel();
        BlockingWait::Pause(0);
        EXPECT_EQ(calls, 3);
    }
    BlockingWait::Pause(30);
    EXPECT_EQ(calls, 3);
}
