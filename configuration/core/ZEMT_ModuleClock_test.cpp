/*
 * Tests the module clock functions against a simulated module on a line. The module's device type
 * decides the byte order it reports when identified. A handler replaces its answer to message 32,
 * and its recorded requests show what the functions sent. The fixture installs the simulated setup
 * commands on the module, so identification and message 16 are answered and the clock that was set
 * can be read back. Within one test, cases share a single fixture and reconfigure it between
 * reads.
 */
#include "ZEMT_ModuleClock.h"

#include "ModuleLine.h"
#include "SimulatedSetupCommands.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;
using Store = SimulatedSetupCommands;

namespace {

// Builds a handler that ignores the request and always answers with payload.
SimulatedModule::Handler answerWith(Bytes payload)
{
    return [payload](const Bytes&, Content&) { return std::optional<SimulatedReply>(SimulatedReply{payload, true}); };
}

class ModuleClockTest : public ::testing::Test {
protected:
    ModuleClockTest() { store.install(line.module); }
    void deviceType(uint8_t type)
    {
        line.module.configure([&](Content& c) {
            c.ModuleID.DeviceType = type;
            // Device type 4 is the only one flagged for the other byte order. The tests expect
            // ByteOrder 1 for it and 0 for types 2 and 3.
            c.IdentificationByteOrderFlag = type == 4 ? 1 : 0;
        });
    }

    ModuleLine line{ReplyTimeOut};
    Store store;
};

} // namespace

TEST_F(ModuleClockTest, TheYearIsReadInTheConnectedModulesByteOrder)
{
    struct Case {
        const char* what;
        uint8_t deviceType;
        Bytes yearBytes;
        uint8_t byteOrder;
        uint16_t year;
    } cases[] = {
        {"little-endian module, E8 07", 4, {0xE8, 0x07}, 1, 2024},
        {"big-endian module, 07 E8", 3, {0x07, 0xE8}, 0, 2024},
        {"big-endian module, E8 07", 2, {0xE8, 0x07}, 0, 0xE807},
    };
    for (const auto& c : cases) {
        deviceType(c.deviceType);
        // Cleared so that requests() holds only this read's messages.
        line.module.clearRequests();
        line.module.setHandler(32, answerWith({10, 30, 15, 12, 24, 12, c.yearBytes[0], c.yearBytes[1]}));
        const TModuleClockQuestion q = ReadModuleClockForQuestion(line.port);
        EXPECT_TRUE(q.Identified) << c.what;
        EXPECT_EQ(q.ByteOrder, c.byteOrder) << c.what;
        EXPECT_EQ(q.Result, 0) << c.what;
        EXPECT_EQ(q.Clock.Year, c.year) << c.what;
        EXPECT_EQ(q.Clock.Month, 12) << c.what;
        EXPECT_EQ(q.Clock.Day, 24) << c.what;
        EXPECT_EQ(q.Clock.Hour, 12) << c.what;
        EXPECT_EQ(q.Clock.Min, 15) << c.what;
        EXPECT_EQ(q.Clock.Sec, 30) << c.what;
        // Every read sends the identification request {12, 3, 12, 10} before the clock request
        // {32}.
        EXPECT_EQ(line.module.requests(), (std::vector<Bytes>{{12, 3, 12, 10}, {32}})) << c.what;
    }
}

// Runs with device type 3, so the year bytes 07 E7 read as 2023 and 07 E8 as 2024. "hour 24" gives
// result 8 with a valid date 2024-01-01 but time 00:00:00. "day 32" gives result 8 with the
// fallback date and a valid time 01:00. Day 0 and 31 February pass the range check but still show
// the fallback date.
TEST_F(ModuleClockTest, RangeChecksAndTheShownDateAndTime)
{
    struct Case {
        const char* what;
        Bytes reply;
        uint8_t result;
        QDate date;
        QTime time;
    } cases[] = {
        {"a good clock", {10, 30, 15, 12, 24, 12, 0x07, 0xE7}, 0, QDate(2023, 12, 24), QTime(12, 15, 30)},
        {"day 0 passes but forms no date", {10, 0, 0, 8, 0, 5, 0x07, 0xE8}, 0, QDate(2021, 1, 1), QTime(8, 0, 0)},
        {"31 February", {10, 0, 0, 8, 31, 2, 0x07, 0xE8}, 0, QDate(2021, 1, 1), QTime(8, 0, 0)},
        {"hour 24", {10, 0, 0, 24, 1, 1, 0x07, 0xE8}, 8, QDate(2024, 1, 1), QTime(0, 0, 0)},
        {"minute 60", {10, 0, 60, 1, 1, 1, 0x07, 0xE8}, 8, QDate(2024, 1, 1), QTime(0, 0, 0)},
        {"second 60", {10, 60, 0, 1, 1, 1, 0x07, 0xE8}, 8, QDate(2024, 1, 1), QTime(0, 0, 0)},
        {"day 32", {10, 0, 0, 1, 32, 1, 0x07, 0xE8}, 8, QDate(2021, 1, 1), QTime(1, 0, 0)},
        {"month 13", {10, 0, 0, 1, 1, 13, 0x07, 0xE8}, 8, QDate(2021, 1, 1), QTime(1, 0, 0)},
        {"refused", {11, 1}, 5, QDate(2021, 1, 1), QTime(0, 0, 0)},
        {"another type", {32, 0, 0, 1, 1, 1, 0x07, 0xE8}, 5, QDate(2021, 1, 1), QTime(0, 0, 0)},
    };
    deviceType(3);
    for (const auto& c : cases) {
        line.module.setHandler(32, answerWith(c.reply));
        const TModuleClockQuestion q = ReadModuleClockForQuestion(line.port);
        EXPECT_EQ(q.Result, c.result) << c.what;
        EXPECT_EQ(q.ShownDate, c.date) << c.what;
        EXPECT_EQ(q.ShownTime, c.time) << c.what;
    }

    // Out of range, the values come back all the same.
    line.module.setHandler(32, answerWith({10, 61, 62, 25, 33, 14, 0x07, 0xE8}));
    uint16_t s = 0, m = 0, h = 0, d = 0, mo = 0, y = 0;
    // Byte order 0 is passed directly, without identification, and the year 07 E8 decodes as 2024.
    EXPECT_EQ(CmdGetModuleClock(line.port, 0, s, m, h, d, mo, y), 8);
    EXPECT_EQ(std::vector<uint16_t>({s, m, h, d, mo, y}), std::vector<uint16_t>({61, 62, 25, 33, 14, 2024}));
}

TEST_F(ModuleClockTest, SettingSendsTheComputersTimeInTheModulesByteOrder)
{
    // The 700 milliseconds check that seconds are cut before sending.
    const QDateTime now(QDate(2023, 12, 24), QTime(12, 15, 30, 700));
    // sent is message 16, then second, minute, hour, day, month and the year 2023 (0x07E7). That
    // is 7, 231 for the big-endian type 3 and 231, 7 for type 4. clock is the same seven bytes as
    // the module stores them.
    struct Case {
        uint8_t deviceType;
        Bytes sent;
        std::vector<uint8_t> clock;
    } cases[] = {
        {3, {16, 30, 15, 12, 24, 12, 7, 231}, {30, 15, 12, 24, 12, 7, 231}},
        {4, {16, 30, 15, 12, 24, 12, 231, 7}, {30, 15, 12, 24, 12, 231, 7}},
    };
    for (const auto& c : cases) {
        deviceType(c.deviceType);
        line.module.clearRequests();
        const TModuleClockQuestion q = ReadModuleClockForQuestion(line.port);
        EXPECT_TRUE(q.Identified) << int(c.deviceType);
        const TModuleClockSetting set = SetModuleClockToComputerTime(line.port, q.ByteOrder, now);
        EXPECT_EQ(set.Result, 0) << int(c.deviceType);
        EXPECT_EQ(set.SetTo, QDateTime(QDate(2023, 12, 24), QTime(12, 15, 30))) << int(c.deviceType);
        EXPECT_EQ(line.module.requests().back(), c.sent) << int(c.deviceType);
        EXPECT_EQ(line.module.content().Clock, c.clock) << int(c.deviceType);

        // The clock that was set reads back unchanged.
        const TModuleClockQuestion again = ReadModuleClockForQuestion(line.port);
        EXPECT_EQ(again.Result, 0) << int(c.deviceType);
        EXPECT_EQ(QDateTime(again.ShownDate, again.ShownTime), set.SetTo) << int(c.deviceType);
        // The store reads the year 2023 for both device types, so each order it was sent in
        // matched the module's.
        EXPECT_EQ(store.state().ModuleClock.Year, 2023) << int(c.deviceType);
    }
}

TEST_F(ModuleClockTest, AModuleThatCannotBeIdentifiedIsNeitherReadNorSet)
{
    // This makes identification fail with 34, and the clock request is then never sent.
    line.module.configure([](Content& c) { c.RequireLaterVersion = true; });
    const TModuleClockQuestion q = ReadModuleClockForQuestion(line.port);
    EXPECT_FALSE(q.Identified);
    EXPECT_EQ(q.Result, 34);
    EXPECT_EQ(line.module.requestTypes(), Bytes{12});

    line.module.configure([](Content& c) { c.RequireLaterVersion = false; });
    line.module.clearRequests();
    // The read timeout is shortened to SilenceTimeOut so that the unanswered identification gives
    // result 3 within that time.
    line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    line.module.setFault(ModuleFault::Silence, 1);
    EXPECT_EQ(ReadModuleClockForQuestion(line.port).Result, 3);
    EXPECT_TRUE(line.module.waitForRequests(1, std::chrono::seconds(30))); // the unanswered request arrives
    EXPECT_EQ(line.module.requestTypes(), Bytes{12});
}

TEST_F(ModuleClockTest, AClockThatCannotBeReadIsStillSet)
{
    // Step by step as the window goes: a failed reading asks nothing and sets the clock.
    deviceType(4);
    // The empty optional means the module sends no reply to message 32, so the reading fails with
    // 3 after identification succeeded.
    line.module.setHandler(32, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
    const TModuleClockQuestion q = ReadModuleClockForQuestion(line.port);
    EXPECT_TRUE(q.Identified);
    EXPECT_EQ(q.Result, 3);
    EXPECT_EQ(q.ByteOrder, 1);
    const TModuleClockSetting set =
        SetModuleClockToComputerTime(line.port, q.ByteOrder, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    EXPECT_EQ(set.Result, 0);
    // The leap day 29 February 2024 is sent as is, and the year 2024 goes out as E8 07 in byte
    // order 1.
    EXPECT_EQ(line.module.content().Clock, (std::vector<uint8_t>{59, 59, 23, 29, 2, 0xE8, 0x07}));
}
