#pragma once
// What the time stamp editor does to a cycle, free of widgets: adding a step at a time typed as hours,
// minutes and seconds, deleting a step, the carries of the three number fields when the user leaves one,
// and the H:MM:SS texts of time stamps. The dialog (TTimeStampDialog) calls into these.
//
// The steps of a cycle are kept sorted by time stamp; step 0 is the cycle start at 0 s.

#include "ZEMT_Cycle.h"

#include <QString>
#include <cstdint>

// Hours without a leading zero, minutes and seconds in two digits: 3700 -> "1:01:40". A negative time
// (a module may hold one) is written as "-" and the text of its amount.
QString TimeStampText(int64_t Seconds);

enum class TAddTimeStampOutcome {
    Added,
    InvalidFormat,     // minutes or seconds 60 or more, or a negative field
    NotWithinInterval, // below 1 s, or not below the cycle interval
    TooMany,           // the cycle holds 64 steps (or more) already
    AlreadyDefined,    // a step begins at that time already: the cycle is unchanged
};

// Adds a step at Hours:Minutes:Seconds. The new step takes the place of the first step that begins
// later, which moves up with the steps behind it; the new step starts with that step's states (switch
// mask, values, reserved word). Appended behind the last step, it starts with the states of the last
// step, so that adding a time stamp alone never changes what the module does.
TAddTimeStampOutcome AddTimeStamp(TZEMT_Cycle& Cycle, int64_t Hours, int64_t Minutes, int64_t Seconds);

// Removes step Index (the steps behind it move down). False, and the cycle unchanged, for the cycle
// start (Index 0), no selection (below 0) or an index past the steps.
bool DeleteTimeStamp(TZEMT_Cycle& Cycle, int Index);

// The step the delete list selects for a time: the last step (of the first NumberOfSteps, at most 64)
// that begins no later than TimeStamp; -1 when none does.
int TimeStampListSelection(const TZEMT_Cycle& Cycle, int64_t TimeStamp);

// The three number fields of the editor.
struct TClockFields {
    int64_t Hours = 0;
    int64_t Minutes = 0;
    int64_t Seconds = 0;
    bool operator==(const TClockFields&) const = default;
};

enum class TClockField { Hours, Minutes, Seconds };

// The fields after the user left one of them: leaving the hours reduces them modulo 24; leaving the
// minutes carries whole hours into the hours; leaving the seconds carries whole minutes into the minutes
// and from there whole hours into the hours. Remainders keep the sign of what was typed (-5 hours stay
// -5), so that the check on ADD still sees a negative field.
TClockFields CarryClockFields(TClockFields Fields, TClockField Left);

// The text a field gets when a carry rewrites it: one character gets a leading "0" ("5" -> "05").
QString TwoDigitText(int64_t Value);
