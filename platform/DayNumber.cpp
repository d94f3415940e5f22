/*
 * Converts between day numbers (a double counting days since 1899-12-30, with the fraction as the
 * time of day) and calendar fields or Qt dates. It goes through Qt's Julian day numbers, shifted
 * by a fixed origin. Encoders check the fields first: the Try forms report failure through their
 * result, and the plain forms throw ZemtError. Decoders split a value into its day part, truncated
 * toward zero, and the absolute fraction as milliseconds, so a negative value reads its time the
 * same way a positive one does.
 */
#include "DayNumber.h"

#include "Exceptions.h"

#include <cmath>

namespace {
// Julian day of 1899-12-30, the origin of the day numbers.
constexpr qint64 OriginJulianDay = 2415019;

qint64 dayPart(TDateTime value) { return static_cast<qint64>(std::trunc(value)); }

// Rounds the absolute fraction to whole milliseconds. A fraction within half a millisecond of 1
// would round to 86400000, so it is clamped to 86399999 (23:59:59.999) rather than reaching the
// next day, which dayPart does not count.
qint64 msecOfDay(TDateTime value)
{
    double frac = std::fabs(value - std::trunc(value));
    auto ms = static_cast<qint64>(std::llround(frac * MSecsPerDay));
    if (ms >= static_cast<qint64>(MSecsPerDay))
        ms = static_cast<qint64>(MSecsPerDay) - 1;
    return ms;
}
} // namespace

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

bool IsValidTime(int hour, int minute, int second, int msec)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0
        && msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (!IsValidDate(year, month, day))
        return false;
    // Example: 1899-12-31 has Julian day 2415020, which gives 1.0.
    result = static_cast<double>(QDate(year, month, day).toJulianDay() - OriginJulianDay);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result)
{
    if (!IsValidTime(hour, minute, second, msec))
        return false;
    result = ((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& result)
{
    TDateTime d = 0, t = 0;
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, minute, second, msec, t))
        return false;
    // For a negative day the time is subtracted, so the fraction's absolute value is still the
    // time: day -1 at 06:00 gives -1.25. dayPart truncates that back to -1, and msecOfDay reads
    // 0.25.
    result = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r))
        throw ZemtError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime r = 0;
    if (!TryEncodeTime(hour, minute, second, msec, r))
        throw ZemtError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

QDate DayNumberToQDate(TDateTime value) { return QDate::fromJulianDay(dayPart(value) + OriginJulianDay); }

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    QDate d = DayNumberToQDate(value);
    d.getDate(&year, &month, &day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    qint64 ms = msecOfDay(value);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

QDateTime DayNumberToQDateTime(TDateTime value)
{
    return QDateTime(DayNumberToQDate(value), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecOfDay(value))),
                     Qt::LocalTime);
}

TDateTime QDateToDayNumber(const QDate& date) { return static_cast<double>(date.toJulianDay() - OriginJulianDay); }

TDateTime QDateTimeToDayNumber(const QDateTime& value)
{
    QDateTime local = value.toLocalTime();
    double d = QDateToDayNumber(local.date());
    double t = local.time().msecsSinceStartOfDay() / MSecsPerDay;
    return d >= 0 ? d + t : d - t;
}

TDateTime Now() { return QDateTimeToDayNumber(QDateTime::currentDateTime()); }

TDateTime Today() { return QDateToDayNumber(QDate::currentDate()); }

TDateTime IncSecond(TDateTime value, qint64 seconds)
{
    double r = value + static_cast<double>(seconds) / SecsPerDay;
    // Rounding at millisecond scale stops the binary error of seconds/SecsPerDay from piling up
    // over repeated calls.
    return std::round(r * MSecsPerDay) / MSecsPerDay;
}
