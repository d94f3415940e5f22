#pragma once
// What the computer's clock may have read between two moments, for tests of code that reads it: each
// local wall-clock second from the one of Before to the one of After, as "yyyy-MM-dd HH:mm:ss". A test
// takes the time before and after the code ran and finds the time it sent among these, so that it holds
// on any date (a run across midnight or New Year included), in any time zone and across a change of
// daylight saving time, without reading the year or the day apart from the rest.

#include <QDateTime>
#include <QString>
#include <QStringList>

inline QString LocalClockText(int year, int month, int day, int hour, int minute, int second)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

inline QStringList LocalClockSecondsBetween(const QDateTime& Before, const QDateTime& After)
{
    QStringList seconds;
    for (qint64 t = Before.toSecsSinceEpoch(); t <= After.toSecsSinceEpoch(); ++t)
        seconds << QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return seconds;
}
