/*
 * Edits a cycle's step list the way the time stamp dialog needs: it adds a step at a typed clock
 * time, deletes a step and finds the step a time falls in. It also carries the hour, minute and
 * second fields into each other and formats times as text. Every loop uses the step count held to
 * the 64 slots, and the steps are kept sorted so each search can stop at the first later step.
 */
#include "TimeStampDefinitionUnit.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t SecondsPerHour = 3600;
constexpr int64_t SecondsPerMinute = 60;
constexpr int64_t HoursPerDay = 24;

// NumberOfSteps held by ClampStepCount, so a record that claims 200 steps is treated as full at 64
// and no loop reads past the slots.
int stepCount(const TZEMT_Cycle& Cycle) { return ClampStepCount(Cycle.CycleInformation.NumberOfSteps); }

} // namespace

QString TimeStampText(int64_t Seconds)
{
    const bool negative = Seconds < 0;
    // The amount of the smallest 64-bit number does not fit; no time stamp comes near it.
    const uint64_t amount = negative ? uint64_t(0) - uint64_t(Seconds) : uint64_t(Seconds);
    // 3700 s gives 1 hour and a rest of 100 s, which is written as 01:40.
    const uint64_t hours = amount / SecondsPerHour;
    const uint64_t rest = amount % SecondsPerHour;
    return (negative ? QStringLiteral("-") : QString()) + QString::number(hours) + QLatin1Char(':')
        + QStringLiteral("%1").arg(rest / SecondsPerMinute, 2, 10, QLatin1Char('0')) + QLatin1Char(':')
        + QStringLiteral("%1").arg(rest % SecondsPerMinute, 2, 10, QLatin1Char('0'));
}

TAddTimeStampOutcome AddTimeStamp(TZEMT_Cycle& Cycle, int64_t Hours, int64_t Minutes, int64_t Seconds)
{
    // The fields are checked before they are summed, so a negative field can never add up to a
    // time that looks valid.
    if (Seconds >= SecondsPerMinute || Minutes >= SecondsPerMinute || Seconds < 0 || Minutes < 0 || Hours < 0)
        return TAddTimeStampOutcome::InvalidFormat;
    // Hours come from a 32-bit field: the sum stays far inside 64 bits.
    const int64_t t = SecondsPerHour * Hours + SecondsPerMinute * Minutes + Seconds;
    // Below 1 s is refused because step 0 holds the cycle start at 0 s; a time at or beyond the
    // interval would never be reached.
    if (t < 1 || t >= Cycle.CycleInformation.CycleInterval)
        return TAddTimeStampOutcome::NotWithinInterval;
    const int n = stepCount(Cycle);
    // A new step needs slot n to be free, which holds only while n is below 64.
    if (n >= MaxCycleSteps)
        return TAddTimeStampOutcome::TooMany;

    auto& steps = Cycle.ActualSystemStatus;
    int p = 0;
    // p becomes the first step that does not begin earlier than t, or n when all begin earlier;
    // the sort order is what makes the first hit the insertion point.
    while (p < n && steps[size_t(p)].TimeStamp < t)
        ++p;
    if (p < n && steps[size_t(p)].TimeStamp == t)
        return TAddTimeStampOutcome::AlreadyDefined;

    // copy_backward, because the source and the destination overlap and the destination lies
    // later; a forward copy would write each step over the one it has yet to move.
    if (p < n) {
        // Slot p keeps the states of the step that now follows the new one.
        std::copy_backward(steps.begin() + p, steps.begin() + n, steps.begin() + n + 1);
    } else if (p > 0) {
        // With n = 0 neither branch runs, and slot 0 keeps whatever it held.
        steps[size_t(p)] = steps[size_t(p - 1)];
    }
    // t is below CycleInterval, a 32-bit field, so the cast keeps its value.
    steps[size_t(p)].TimeStamp = int32_t(t);
    Cycle.CycleInformation.NumberOfSteps = uint8_t(n + 1);
    return TAddTimeStampOutcome::Added;
}

bool DeleteTimeStamp(TZEMT_Cycle& Cycle, int Index)
{
    const int n = stepCount(Cycle);
    // Index 0 is the cycle start and is never deleted; a negative index means no selection.
    if (Index < 1 || Index >= n)
        return false;
    auto& steps = Cycle.ActualSystemStatus;
    // Slot n - 1 keeps a stale copy of the last step, which lies beyond the new count and is never
    // read.
    std::copy(steps.begin() + Index + 1, steps.begin() + n, steps.begin() + Index);
    Cycle.CycleInformation.NumberOfSteps = uint8_t(n - 1);
    return true;
}

int TimeStampListSelection(const TZEMT_Cycle& Cycle, int64_t TimeStamp)
{
    int selected = -1;
    // The loop does not stop at the first match, so the last step beginning no later than
    // TimeStamp wins; a time before step 0 gives -1.
    for (int s = 0; s < stepCount(Cycle); ++s)
        if (Cycle.ActualSystemStatus[size_t(s)].TimeStamp <= TimeStamp)
            selected = s;
    return selected;
}

TClockFields CarryClockFields(TClockFields Fields, TClockField Left)
{
    // C++ division and remainder truncate toward zero, which is why the remainders keep the sign
    // that was typed.
    switch (Left) {
    case TClockField::Hours:
        Fields.Hours %= HoursPerDay;
        break;
    case TClockField::Minutes:
        // 23 hours and 75 minutes: 75 / 60 carries 1, so the hours become 24 % 24 = 0 and the
        // minutes 15.
        Fields.Hours = (Fields.Hours + Fields.Minutes / SecondsPerMinute) % HoursPerDay;
        Fields.Minutes %= SecondsPerMinute;
        break;
    case TClockField::Seconds: {
        // The minutes plus the carried seconds are summed before either is reduced, so one pass
        // carries seconds through the minutes into the hours.
        const int64_t minutes = Fields.Minutes + Fields.Seconds / SecondsPerMinute;
        Fields.Seconds %= SecondsPerMinute;
        Fields.Minutes = minutes % SecondsPerMinute;
        Fields.Hours = (Fields.Hours + minutes / SecondsPerMinute) % HoursPerDay;
        break;
    }
    }
    return Fields;
}

QString TwoDigitText(int64_t Value)
{
    const QString text = QString::number(Value);
    // Only the length is checked, so "-5" already has two characters and gets no zero.
    return text.size() == 1 ? QLatin1Char('0') + text : text;
}
