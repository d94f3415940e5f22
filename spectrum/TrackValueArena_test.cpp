#include "TrackValueArena.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

// Nodes come out one after another, each with every field at its default, none overlapping another, over
// as many chunks as it takes; the memory taken stays within one chunk of what the nodes need.
TEST(TrackValueArena, NodesAreFreshDistinctAndCounted)
{
    TTrackValueArena arena;
    constexpr int count = 200000; // 25.6 MB: past the growing chunks into several of the largest
    std::vector<PTrackValue> nodes;
    nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        PTrackValue v = arena.allocate();
        EXPECT_EQ(v->TimeStamp, 0);
        EXPECT_EQ(v->NextValue, nullptr);
        EXPECT_EQ(v->BasicData, nullptr);
        EXPECT_EQ(v->Result.MeanValue, 0);
        EXPECT_EQ(v->GlobalPosition.GPS_Status, 0);
        v->Result.Specifier = i;
        v->TimeStamp = i;
        nodes.push_back(v);
        if (::testing::Test::HasFailure())
            break;
    }
    ASSERT_EQ(nodes.size(), size_t(count));
    std::set<PTrackValue> distinct(nodes.begin(), nodes.end());
    EXPECT_EQ(distinct.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(nodes[size_t(i)]->Result.Specifier, i);
        EXPECT_TRUE(arena.contains(nodes[size_t(i)]));
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_EQ(arena.nodeCount(), size_t(count));
    const size_t needed = size_t(count) * sizeof(TTrackValue);
    EXPECT_GE(arena.reservedBytes(), needed);
    EXPECT_LT(arena.reservedBytes(), needed + TTrackValueArena::LargestChunkBytes);
}

TEST(TrackValueArena, NodesFromElsewhereAreNotItsOwn)
{
    TTrackValueArena arena, other;
    PTrackValue mine = arena.allocate();
    auto foreign = std::make_unique<TTrackValue>();
    TTrackValue onStack;
    EXPECT_TRUE(arena.contains(mine));
    EXPECT_FALSE(arena.contains(foreign.get()));
    EXPECT_FALSE(arena.contains(&onStack));
    EXPECT_FALSE(arena.contains(other.allocate()));
    EXPECT_FALSE(other.contains(mine));
    EXPECT_FALSE(TTrackValueArena().contains(mine));
}

} // namespace
