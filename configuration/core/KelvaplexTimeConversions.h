#pragma once
// Module dates as the configuration program shows them. A module's dates come from the module itself,
// so any field may be out of range; these functions never fail on them.

#include "ZEMT_Tools.h" // TRealTime

#include <QString>

// Brings every field into range, rule by rule: a year outside 2000..9999 becomes 2000; a month 0 or above
// 12 becomes 1; a day 0 or past the month's last day becomes 1; an hour above 23, a minute or second above
// 59 becomes 0.
void NormalizeDateTimeRecord(TRealTime& Time);

// The date of a normalised copy in the short date format of the program's format settings (no time).
QString DateTimeRecordToText(const TRealTime& Time);
