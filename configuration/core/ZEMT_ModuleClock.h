#pragma once
// The module's real-time clock: reading it (message 32, a command only the configuration program sends)
// and setting it to the computer's time (message 16 of the command set), both in the byte order of the
// module actually connected. The question to the user and the texts shown stay with the window; the
// functions here give it what it shows.
//
// The window's use:
//   q = ReadModuleClockForQuestion(port)
//   q.Identified false: show the result's message, nothing is set.
//   q.Result 0: ask with q.ShownDate and q.ShownTime; anything but Yes ends here.
//   s = SetModuleClockToComputerTime(port, q.ByteOrder, now); show "Clock set to: " with s.SetTo
//   (alone on failure) through the error message routine with s.Result.

#include "ZEMT_Communication.h"
#include "ZEMT_Tools.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>

constexpr uint8_t msgReadModuleClock = 32;
// The clock answered with a second, minute, hour, day or month out of range.
constexpr uint8_t ErrClockOutOfRange = 8;

// The reply to message 32 (type 10): second, minute, hour, day, month, then the year in ByteOrder.
// False when the reply is not of type 10.
bool DecodeModuleClockReply(const TMessageBuffer& Buffer, uint8_t ByteOrder, TRealTime& Clock);
// Whether every field lies in its range (second and minute up to 59, hour up to 23, day up to 31, month
// up to 12); day and month 0 pass.
bool ModuleClockInRange(const TRealTime& Clock);

// Sends message 32 and reads the reply with ByteOrder. 5 for a reply of another type; 8 when a field is
// out of range (the values are returned all the same).
uint8_t CmdGetModuleClock(TComPort Port, uint8_t ByteOrder, uint16_t& Second, uint16_t& Minute, uint16_t& Hour,
                          uint16_t& Day, uint16_t& Month, uint16_t& Year);

// The date and time the question shows for a clock reading: the module's date, or 1 January 2021 when
// it forms no valid date; its time, or 00:00:00 when it forms no valid time.
QDate ModuleClockDate(const TRealTime& Clock);
QTime ModuleClockTime(const TRealTime& Clock);

struct TModuleClockQuestion {
    // False when the connected module could not be identified: Result is that failure, and the clock
    // is neither read nor set (its byte order is unknown).
    bool Identified = false;
    uint8_t ByteOrder = 0; // of the connected module
    // The clock reading's result: 0 ask the user; any other code (8 included) sets the clock without
    // asking.
    uint8_t Result = 0;
    TRealTime Clock;
    QDate ShownDate;
    QTime ShownTime;
};

// Identifies the connected module for its byte order, then reads its clock.
TModuleClockQuestion ReadModuleClockForQuestion(TComPort Port);

struct TModuleClockSetting {
    uint8_t Result = 0;
    QDateTime SetTo; // the computer's time sent, to the second
};

// Sends the computer's local date and time Now (seconds cut) with ByteOrder.
TModuleClockSetting SetModuleClockToComputerTime(TComPort Port, uint8_t ByteOrder, const QDateTime& Now);
