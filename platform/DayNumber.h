#pragma once
// Date-times as the instruments and our files count them: days since 1899-12-30 as a double, the
// fraction being the time of day. Every stamp comparison, second arithmetic and rounding works on these
// numbers; this unit is the only place that converts them to and from QDateTime (local time).
//
// Negative numbers follow the same convention as the positive ones' origin: the integral part counts
// days, the absolute value of the fraction is the time of day.

#include <QDate>
#include <QDateTime>
#include <QTime>

using TDateTime = double;

constexpr double SecsPerDay = 86400.0;
constexpr double MSecsPerDay = 86400000.0;

// Calendar checks: false for a day, month or year (1..9999) that does not exist.
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec = 0);

// False (and Result untouched) when the date or time is impossible.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime& result);

// Throws ZemtError for an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

QDate DayNumberToQDate(TDateTime value);
QDateTime DayNumberToQDateTime(TDateTime value); // local time
TDateTime QDateToDayNumber(const QDate& date);
TDateTime QDateTimeToDayNumber(const QDateTime& value); // taken as local time

TDateTime Now();   // local time
TDateTime Today(); // local date, time 0

// Whole seconds added to a stamp, rounded to the nearest millisecond so that repeated additions do not
// drift.
TDateTime IncSecond(TDateTime value, qint64 seconds);
