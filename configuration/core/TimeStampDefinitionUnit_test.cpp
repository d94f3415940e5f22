/*
 * Unit tests for the time stamp editor's core. They add steps at typed times and check where each
 * one lands and which states it copies, and they go through the refused times, full cycles,
 * deletes, the list selection, field carries and the texts of times. Each cycle is built with
 * states that differ per step, so a step that is moved or copied can be traced by its mask, value
 * and reserved word.
 */
#include "TimeStampDefinitionUnit.h"

#include <gtest/gtest.h>

namespace {

// Steps at the given times, each with states of its own: mask 1 << s, value 0 = 100 + s, reserved 50 + s.
TZEMT_Cycle cycleAt(std::initializer_list<int32_t> Times, int32_t Interval = 3600)
{
    TZEMT_Cycle c;
    c.CycleInformation.Valid = 1;
    c.CycleInformation.CycleInterval = Interval;
    int s = 0;
    for (int32_t t : Times) {
        TSystemStatus& st = c.ActualSystemStatus[size_t(s)];
        st.TimeStamp = t;
        // Masks of 1 << s stay distinct only for fewer than 32 steps, which every cycle built here
        // has.
        st.SwitchMask = uint32_t(1) << s;
        st.Values[0] = 100 + s;
        st.Reserved = 50 + s;
        ++s;
    }
    c.CycleInformation.NumberOfSteps = uint8_t(s);
    return c;
}

// Reads NumberOfSteps unbounded; the cycles passed here never claim more steps than they hold.
std::vector<int32_t> times(const TZEMT_Cycle& c)
{
    std::vector<int32_t> t;
    for (int s = 0; s < c.CycleInformation.NumberOfSteps; ++s)
        t.push_back(c.ActualSystemStatus[size_t(s)].TimeStamp);
    return t;
}

} // namespace

// 2147483647 s is 596523 hours (2147482800 s) and 847 s more, which is 14:07; a negative time puts
// "-" before the text of its amount.
TEST(TimeStampText, HoursWithoutLeadingZeroMinutesAndSecondsInTwoDigits)
{
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{0, "0:00:00"},       {59, "0:00:59"},    {90, "0:01:30"},     {3599, "0:59:59"},
                 {3700, "1:01:40"},    {86400, "24:00:00"}, {360061, "100:01:01"}, {-90, "-0:01:30"},
                 {2147483647, "596523:14:07"}};
    for (const auto& c : cases)
        EXPECT_EQ(TimeStampText(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST(AddTimeStamp, ANewStepTakesTheStatesOfTheStepThatNowFollowsIt)
{
    TZEMT_Cycle c = cycleAt({0, 600});
    // 0:05:00 is 300 s, which lands between 0 and 600, so the new step takes slot 1 and the step
    // at 600 s moves to slot 2.
    ASSERT_EQ(AddTimeStamp(c, 0, 5, 0), TAddTimeStampOutcome::Added);
    EXPECT_EQ(times(c), (std::vector<int32_t>{0, 300, 600}));
    const TSystemStatus& added = c.ActualSystemStatus[1];
    EXPECT_EQ(added.SwitchMask, 2u); // the states of the step at 600 s
    EXPECT_EQ(added.Values[0], 101);
    EXPECT_EQ(added.Reserved, 51);
    EXPECT_EQ(c.ActualSystemStatus[2].SwitchMask, 2u);
    EXPECT_EQ(c.ActualSystemStatus[0].SwitchMask, 1u);
}

TEST(AddTimeStamp, AStepAppendedBehindTheLastKeepsItsStates)
{
    TZEMT_Cycle c = cycleAt({0, 600});
    c.ActualSystemStatus[2].SwitchMask = 0xFFFF; // whatever a free slot holds stays unseen
    // 0:59:59 is 3599 s, behind the last step, so slot 2 is overwritten with a copy of step 1 and
    // its mask of 0xFFFF is gone.
    ASSERT_EQ(AddTimeStamp(c, 0, 59, 59), TAddTimeStampOutcome::Added);
    EXPECT_EQ(times(c), (std::vector<int32_t>{0, 600, 3599}));
    EXPECT_EQ(c.ActualSystemStatus[2].SwitchMask, 2u);
    EXPECT_EQ(c.ActualSystemStatus[2].Values[0], 101);
}

TEST(AddTimeStamp, RefusedTimes)
{
    const struct {
        const char* name;
        int64_t h, m, s;
        TAddTimeStampOutcome outcome;
    } cases[] = {
        {"seconds 60", 0, 1, 60, TAddTimeStampOutcome::InvalidFormat},
        {"minutes 60", 0, 60, 0, TAddTimeStampOutcome::InvalidFormat},
        {"negative hours", -1, 0, 0, TAddTimeStampOutcome::InvalidFormat},
        {"negative minutes", 1, -1, 0, TAddTimeStampOutcome::InvalidFormat},
        {"negative seconds", 0, 1, -1, TAddTimeStampOutcome::InvalidFormat},
        {"the cycle start", 0, 0, 0, TAddTimeStampOutcome::NotWithinInterval},
        {"the interval itself", 1, 0, 0, TAddTimeStampOutcome::NotWithinInterval},
        {"beyond the interval", 100, 0, 0, TAddTimeStampOutcome::NotWithinInterval},
        {"hours beyond 32 bits of seconds", 2147483647, 0, 0, TAddTimeStampOutcome::NotWithinInterval},
        {"an existing step", 0, 10, 0, TAddTimeStampOutcome::AlreadyDefined},
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh cycle with steps at 0 and 600 s and an interval of 3600
        // s.
        TZEMT_Cycle cycle = cycleAt({0, 600});
        const TZEMT_Cycle before = cycle;
        // "the interval itself" is 1 hour, equal to 3600 s; 2147483647 hours are computed in 64
        // bits and are refused as far beyond the interval, not as a format error.
        EXPECT_EQ(AddTimeStamp(cycle, c.h, c.m, c.s), c.outcome) << c.name;
        EXPECT_EQ(times(cycle), times(before)) << c.name;
        // The state of the step at 600 s is checked as well, so a refused add cannot have shifted
        // or copied states.
        EXPECT_EQ(cycle.ActualSystemStatus[1].SwitchMask, 2u) << c.name;
    }
}

// A full cycle, and one whose record claims more steps than it holds room for, take no further step.
TEST(AddTimeStamp, AtLeastSixtyFourStepsTakeNoMore)
{
    // A cycle that claims 64, 65 or 200 steps counts as full; neither the count nor any slot
    // changes.
    for (int claimed : {64, 65, 200}) {
        TZEMT_Cycle c;
        c.CycleInformation.CycleInterval = 100000;
        for (int s = 0; s < MaxCycleSteps; ++s)
            c.ActualSystemStatus[size_t(s)].TimeStamp = 10 * s;
        c.CycleInformation.NumberOfSteps = uint8_t(claimed);
        EXPECT_EQ(AddTimeStamp(c, 0, 0, 5), TAddTimeStampOutcome::TooMany) << claimed;
        EXPECT_EQ(c.CycleInformation.NumberOfSteps, claimed) << claimed;
        EXPECT_EQ(c.ActualSystemStatus[1].TimeStamp, 10) << claimed;
    }
    TZEMT_Cycle c;
    c.CycleInformation.CycleInterval = 100000;
    c.CycleInformation.NumberOfSteps = 63;
    for (int s = 0; s < 63; ++s)
        c.ActualSystemStatus[size_t(s)].TimeStamp = 10 * s;
    // 5 s lands at index 1, and the 62 steps behind it move up, so the step at 620 s ends in slot
    // 63.
    EXPECT_EQ(AddTimeStamp(c, 0, 0, 5), TAddTimeStampOutcome::Added);
    EXPECT_EQ(c.CycleInformation.NumberOfSteps, 64);
    EXPECT_EQ(c.ActualSystemStatus[63].TimeStamp, 620);
}

TEST(DeleteTimeStamp, RemovesAStepButNeverTheCycleStart)
{
    TZEMT_Cycle c = cycleAt({0, 300, 600});
    EXPECT_TRUE(DeleteTimeStamp(c, 2));
    EXPECT_EQ(times(c), (std::vector<int32_t>{0, 300}));

    c = cycleAt({0, 300, 600});
    EXPECT_TRUE(DeleteTimeStamp(c, 1));
    EXPECT_EQ(times(c), (std::vector<int32_t>{0, 600}));
    // The step at 600 s keeps its mask of 4 (1 << 2) from its old slot 2.
    EXPECT_EQ(c.ActualSystemStatus[1].SwitchMask, 4u); // the step at 600 s moved down whole

    // The cycle start, no selection, the step count itself and a slot index beyond it are all
    // refused.
    for (int index : {0, -1, 3, 64}) {
        c = cycleAt({0, 300, 600});
        EXPECT_FALSE(DeleteTimeStamp(c, index)) << index;
        EXPECT_EQ(times(c), (std::vector<int32_t>{0, 300, 600})) << index;
    }
}

TEST(TimeStampListSelection, TheLastStepNotLaterThanTheTime)
{
    // The interval of 7200 s is only what the helper needs; the selection does not look at the
    // interval.
    const TZEMT_Cycle c = cycleAt({0, 90, 3700}, 7200);
    const struct {
        int64_t time;
        int step;
    } cases[] = {{0, 0}, {89, 0}, {90, 1}, {100, 1}, {3700, 2}, {7000, 2}, {-1, -1}};
    for (const auto& k : cases)
        EXPECT_EQ(TimeStampListSelection(c, k.time), k.step) << k.time;
}

TEST(CarryClockFields, LeavingAFieldCarriesIntoTheFieldsAboveIt)
{
    const struct {
        const char* name;
        TClockFields typed;
        TClockField left;
        TClockFields shown;
    } cases[] = {
        {"25 hours", {25, 7, 8}, TClockField::Hours, {1, 7, 8}},
        {"24 hours", {24, 0, 0}, TClockField::Hours, {0, 0, 0}},
        {"negative hours stay", {-5, 0, 0}, TClockField::Hours, {-5, 0, 0}},
        {"75 minutes", {23, 75, 9}, TClockField::Minutes, {0, 15, 9}},
        {"90 seconds", {0, 0, 90}, TClockField::Seconds, {0, 1, 30}},
        {"seconds carry through the minutes", {23, 59, 3661}, TClockField::Seconds, {1, 0, 1}},
        {"32-bit fields", {0, 2147483647, 2147483647}, TClockField::Seconds, {5, 21, 7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CarryClockFields(c.typed, c.left), c.shown) << c.name;
}

TEST(CarryClockFields, RewrittenFieldsHaveTwoDigits)
{
    EXPECT_EQ(TwoDigitText(0), QStringLiteral("00"));
    EXPECT_EQ(TwoDigitText(7), QStringLiteral("07"));
    EXPECT_EQ(TwoDigitText(12), QStringLiteral("12"));
    EXPECT_EQ(TwoDigitText(123), QStringLiteral("123"));
    // Negative numbers are not padded, because "-5" already has two characters.
    EXPECT_EQ(TwoDigitText(-5), QStringLiteral("-5"));
}
