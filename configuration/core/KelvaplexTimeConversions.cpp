#include "KelvaplexTimeConversions.h"

#include "Format.h"

#include <QDate>

namespace {

// February 29 exists only in Gregorian leap years. Counting every fourth year would keep 29 February
// 2100 (a date that does not exist) and the date text could not be formed.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int lastDayOfMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return isLeapYear(year) ? 29 : 28;
    default: return 31;
    }
}

} // namespace

void NormalizeDateTimeRecord(TRealTime& Time)
{
    if (Time.Year < 2000 || Time.Year > 9999)
        Time.Year = 2000;
    if (Time.Month == 0 || Time.Month > 12)
        Time.Month = 1;
    if (Time.Day == 0 || Time.Day > lastDayOfMonth(Time.Year, Time.Month))
        Time.Day = 1;
    if (Time.Hour > 23)
        Time.Hour = 0;
    if (Time.Min > 59)
        Time.Min = 0;
    if (Time.Sec > 59)
        Time.Sec = 0;
}

QString DateTimeRecordToText(const TRealTime& Time)
{
    TRealTime t = Time;
    NormalizeDateTimeRecord(t);
    return QDate(t.Year, t.Month, t.Day).toString(FormatSettings().ShortDateFormat);
}
