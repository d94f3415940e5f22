/*
 * Reads the module's real-time clock for the question shown to the user, and sets the clock from
 * the computer's time. ReadModuleClockForQuestion first identifies the module to learn its byte
 * order. It then calls CmdGetModuleClock, which sends message 32, decodes the reply with
 * DecodeModuleClockReply and range-checks the fields. Afterwards it derives the date and time to
 * show, with fixed fallbacks for values that form none. SetModuleClockToComputerTime takes the
 * byte order that this read reported, so the year goes out in the connected module's order.
 */
#include "ZEMT_ModuleClock.h"

#include "ZEMT_Access.h"

#include <algorithm>

namespace {

constexpr uint8_t ErrUnexpectedReply = 5;

} // namespace

bool DecodeModuleClockReply(const TMessageBuffer& Buffer, uint8_t ByteOrder, TRealTime& Clock)
{
    if (Buffer[0] != msgAccepted)
        return false;
    Clock.Sec = Buffer[1];
    Clock.Min = Buffer[2];
    Clock.Hour = Buffer[3];
    Clock.Day = Buffer[4];
    Clock.Month = Buffer[5];
    // The year is the two-byte word at offsets 6 and 7. For example, E8 07 read little-endian
    // gives 2024, while read big-endian it gives 0xE807.
    Clock.Year = GetWord(Buffer, 6, ByteOrder);
    return true;
}

bool ModuleClockInRange(const TRealTime& Clock)
{
    return Clock.Sec <= 59 && Clock.Min <= 59 && Clock.Hour <= 23 && Clock.Day <= 31 && Clock.Month <= 12;
}

uint8_t CmdGetModuleClock(TComPort Port, uint8_t ByteOrder, uint16_t& Second, uint16_t& Minute, uint16_t& Hour,
                          uint16_t& Day, uint16_t& Month, uint16_t& Year)
{
    TMessageBuffer buffer{};
    buffer[0] = msgReadModuleClock;
    uint8_t flag = 1, length = 0;
    const uint8_t result = Transfer(Port, flag, 1, length, buffer);
    if (result != 0)
        return result;
    // Transfer leaves the reply's length in length. Zeroing the bytes past it makes a short reply,
    // such as the two-byte refusal {11, 1}, decode as zeros instead of as whatever the buffer held
    // before.
    std::fill(buffer.begin() + length, buffer.end(), uint8_t(0));
    TRealTime clock;
    if (!DecodeModuleClockReply(buffer, ByteOrder, clock))
        return ErrUnexpectedReply;
    Second = clock.Sec;
    Minute = clock.Min;
    Hour = clock.Hour;
    Day = clock.Day;
    Month = clock.Month;
    Year = clock.Year;
    return ModuleClockInRange(clock) ? 0 : ErrClockOutOfRange;
}

QDate ModuleClockDate(const TRealTime& Clock)
{
    const QDate date(Clock.Year, Clock.Month, Clock.Day);
    // For example, day 31 with month 2 forms no QDate, so the question shows 1 January 2021.
    return date.isValid() ? date : QDate(2021, 1, 1);
}

QTime ModuleClockTime(const TRealTime& Clock)
{
    const QTime time(Clock.Hour, Clock.Min, Clock.Sec);
    return time.isValid() ? time : QTime(0, 0, 0);
}

TModuleClockQuestion ReadModuleClockForQuestion(TComPort Port)
{
    TModuleClockQuestion q;
    // The byte order of the module behind the port: the window's record may hold none yet (before any
    // read) or another module's.
    TZEMT_ModuleID id;
    CmdGetModuleID(true, Port, id, q.Result);
    if (q.Result != 0)
        return q;
    q.Identified = true;
    q.ByteOrder = id.ByteOrder;
    // Overwrites the identification's result of 0. From here on, Result speaks only of the clock
    // reading.
    q.Result = CmdGetModuleClock(Port, q.ByteOrder, q.Clock.Sec, q.Clock.Min, q.Clock.Hour, q.Clock.Day,
                                 q.Clock.Month, q.Clock.Year);
    // The shown date and time are derived even when the reading failed, so they always hold a
    // valid value.
    q.ShownDate = ModuleClockDate(q.Clock);
    q.ShownTime = ModuleClockTime(q.Clock);
    return q;
}

TModuleClockSetting SetModuleClockToComputerTime(TComPort Port, uint8_t ByteOrder, const QDateTime& Now)
{
    TModuleClockSetting s;
    const QDate d = Now.date();
    const QTime t = Now.time();
    // Dropping the milliseconds makes SetTo equal to what is sent: 12:15:30.700 becomes 12:15:30.
    s.SetTo = QDateTime(d, QTime(t.hour(), t.minute(), t.second()));
    s.Result = CmdSetRealTimeClock(Port, ByteOrder, uint8_t(t.second()), uint8_t(t.minute()), uint8_t(t.hour()),
                                   uint8_t(d.day()), uint8_t(d.month()), uint16_t(d.year()));
    return s;
}
