/*
 * Tests cover the step and header encoders and decoders of whole cycles, and the read, write,
 * clear, delete and multi-write commands run against a simulated module on a ModuleLine. Every
 * command test runs twice, once for device type 3 and once for device type 4 with the byte-order
 * flag set, and checks that both produce the same little-endian cycle bytes. The fixture gives the
 * module 40 components and 8 cycle slots, and installs the SimulatedSetupCommands store that
 * answers the cycle messages. Assertions look at the recorded requests, their first bytes and
 * their flags, and at the cycles the store holds afterwards.
 */
#include "ZEMT_Cycle.h"

#include "ModuleLine.h"
#include "SimulatedSetupCommands.h"
#include "ZEMT_Errors.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;
using Store = SimulatedSetupCommands;

namespace {

// Copies the first length bytes of a buffer so a whole frame can be compared at once; length must
// not exceed the buffer's size.
Bytes payload(const TMessageBuffer& b, size_t length) { return Bytes(b.begin(), b.begin() + ptrdiff_t(length)); }

// A step whose fields are easy to find in bytes.
TSystemStatus sampleStep()
{
    // Starts from a default step, so every value not set below is zero and shows up as zero bytes
    // in the expected frames.
    TSystemStatus s;
    s.TimeStamp = 600;       // 58 02 00 00
    s.Reserved = 0x11111111; // never sent
    s.SwitchMask = 5;        // 05 00 00 00
    s.Values[0] = 1;
    s.Values[1] = -1;
    s.Values[2] = 256;
    s.Values[3] = 0x01020304;
    s.Values[7] = 7;
    s.Values[8] = 99; // beyond n = 8
    // The top byte 0x7F is the last byte on the wire, so a 128-byte frame can be shown to end
    // exactly with value 29.
    s.Values[29] = 0x7F000001;
    return s;
}

} // namespace

// --- records and wire forms -----------------------------------------------------------------------

TEST(CycleRecord, StepRecordIsLittleEndianAtItsOffsets)
{
    // The record holds TimeStamp at 0, Reserved at 4, SwitchMask at 8 and value j at 12 + 4j, each
    // little-endian, so 600 = 0x0258 becomes 58 02 00 00.
    TSystemStatus s = sampleStep();
    std::array<uint8_t, SystemStatusSize> bytes{};
    EncodeSystemStatus(s, bytes);
    // Value 1 = -1 becomes FF FF FF FF, and value 3 = 0x01020304 becomes 04 03 02 01.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 28),
              (Bytes{0x58, 0x02, 0, 0, 0x11, 0x11, 0x11, 0x11, 5, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0,
                     4, 3, 2, 1}));
    // The record is 132 bytes long, so these last four bytes are value 29 at offset 128.
    EXPECT_EQ(Bytes(bytes.begin() + 128, bytes.end()), (Bytes{1, 0, 0, 0x7F})); // value 29 at 12 + 4 * 29
    // Unlike a step frame, the full record round-trips Reserved as well.
    const TSystemStatus back = DecodeSystemStatus(bytes);
    EXPECT_EQ(back.TimeStamp, 600);
    EXPECT_EQ(back.Reserved, 0x11111111);
    EXPECT_EQ(back.SwitchMask, 5u);
    EXPECT_EQ(back.Values, s.Values);
}

TEST(CycleRecord, ValueComponentsAndStepCounts)
{
    // Counts up to 32 give no values, 33 to 62 give count - 32 (40 gives 8, 62 gives 30), and 63
    // or more give 0 again.
    const struct {
        uint8_t count;
        int n;
    } counts[] = {{0, 0}, {4, 0}, {31, 0}, {32, 0}, {33, 1}, {40, 8}, {61, 29}, {62, 30}, {63, 0}, {255, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(ValueComponentCount(c.count), c.n) << int(c.count);
    // Step counts are capped at 64, and counts at or below the cap pass through unchanged.
    EXPECT_EQ(ClampStepCount(0), 0);
    EXPECT_EQ(ClampStepCount(64), 64);
    EXPECT_EQ(ClampStepCount(65), 64);
    EXPECT_EQ(ClampStepCount(200), 64);
}

// A step frame holds TimeStamp, then SwitchMask (Reserved is dropped), then n values, then a zero
// byte.
TEST(CycleRecord, StepFramesCarryTheModulesValuesAndFitAFrame)
{
    const TSystemStatus s = sampleStep();
    struct Case {
        int n;
        uint8_t length;
    } cases[] = {{0, 9}, {8, 41}, {29, 125}, {30, 128}};
    for (const auto& c : cases) {
        TMessageBuffer b;
        // Pre-filling with 0xAA shows that the trailing zero is written by the encoder rather than
        // left over from the buffer.
        b.fill(0xAA);
        EXPECT_EQ(EncodeStepFrame(s, c.n, b), c.length) << c.n;
        EXPECT_EQ(payload(b, 8), (Bytes{0x58, 0x02, 0, 0, 5, 0, 0, 0})) << c.n;
        if (c.n < 30) {
            EXPECT_EQ(b[size_t(c.length - 1)], 0) << c.n; // the byte behind the fields
        } else {
            EXPECT_EQ(payload(b, 128).back(), 0x7F) << c.n; // the frame ends with value 29
        }
    }
    TMessageBuffer b{};
    ASSERT_EQ(EncodeStepFrame(s, 8, b), 41);
    // Values 4 to 6 are zero, value 7 is 07 00 00 00, and value 8 (99) is absent because n is 8.
    EXPECT_EQ(payload(b, 41), (Bytes{0x58, 0x02, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 4, 3, 2, 1,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}));
}

// Expected layout: the type 8, Valid, a 16-byte name, a zero at 18, the interval at 19 to 22, the
// step count at 23, the repetitions at 24 to 27 and the slot at 28.
TEST(CycleRecord, HeaderWriteCutsTheNameAndClampsTheSteps)
{
    TCycleInformation h;
    h.Valid = 1;
    h.Name = QStringLiteral("Radon-Messzyklus17"); // 18 characters: 16 are sent
    h.CycleInterval = 3600;
    h.NumberOfRepeatations = -1;
    h.NumberOfSteps = 3;
    TMessageBuffer b;
    b.fill(0xAA);
    // Slot 2 and code page 0; 3600 = 0x0E10 becomes 10 0E 00 00, and -1 repetitions become FF FF
    // FF FF.
    EncodeCycleHeaderWrite(h, 2, 0, b);
    EXPECT_EQ(payload(b, CycleHeaderWriteLength),
              (Bytes{8, 1, 'R', 'a', 'd', 'o', 'n', '-', 'M', 'e', 's', 's', 'z', 'y', 'k', 'l', 'u', 's', 0, 0x10, 0x0E,
                     0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 2}));

    // Through code page 2 each character becomes one byte and the rest of the name is zero. Byte
    // 18 stays zero, 200 steps go out as 64, and the slot 7 lands at byte 28.
    h.Name = QString::fromUtf8("Рн");
    h.NumberOfSteps = 200;
    EncodeCycleHeaderWrite(h, 7, 2, b);
    EXPECT_EQ(payload(b, 5), (Bytes{8, 1, 0xD0, 0xED, 0}));
    EXPECT_EQ(b[18], 0);
    EXPECT_EQ(b[23], 64);
    EXPECT_EQ(b[28], 7);
}

// A header reply has a 17-byte name at bytes 2 to 18, one byte more than a write sends. The
// interval, step count and repetitions follow at the same offsets as in a write, and 18 00 00 00
// gives 24 repetitions.
TEST(CycleRecord, HeaderReplyIsLittleEndianWithSeventeenNameBytes)
{
    TMessageBuffer b{};
    const Bytes reply{10, 1, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q',
                      0x10, 0x0E, 0, 0, 200, 0x18, 0, 0, 0};
    std::copy(reply.begin(), reply.end(), b.begin());
    const TCycleInformation h = DecodeCycleHeaderReply(b, 0);
    EXPECT_EQ(h.Valid, 1);
    EXPECT_EQ(h.Name, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(h.CycleInterval, 3600);
    EXPECT_EQ(h.NumberOfSteps, 64); // 200 claimed
    EXPECT_EQ(h.NumberOfRepeatations, 24);
}

// A step reply needs 8 + 4n bytes: with n = 1 that is 12. Eleven bytes are refused and leave the
// record as it was, so TimeStamp stays at its default 0.
TEST(CycleRecord, StepReplyNeedsItsFieldsAndKeepsTheRest)
{
    TMessageBuffer b{};
    const Bytes reply{0x58, 0x02, 0, 0, 5, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    std::copy(reply.begin(), reply.end(), b.begin());
    TSystemStatus s;
    s.Reserved = 77;
    s.Values[1] = 55;
    EXPECT_FALSE(DecodeStepReply(b, 11, 1, s));
    EXPECT_EQ(s.TimeStamp, 0);
    ASSERT_TRUE(DecodeStepReply(b, 12, 1, s));
    EXPECT_EQ(s.TimeStamp, 600);
    EXPECT_EQ(s.SwitchMask, 5u);
    // FE FF FF FF decodes as -2. Reserved and values beyond n keep the 77 and 55 set above,
    // because the reply carries neither.
    EXPECT_EQ(s.Values[0], -2);
    EXPECT_EQ(s.Values[1], 55);
    EXPECT_EQ(s.Reserved, 77);
}

// --- commands against the simulated module, big-endian and little-endian ---------------------------

class CycleCommandTest : public ::testing::TestWithParam<uint8_t> {
protected:
    // Device type 4 sets the byte-order flag and type 3 does not. Forty components give n = 8, and
    // a limit of 8 cycle slots makes slot 9 out of range.
    CycleCommandTest()
    {
        line.module.configure([&](Content& c) {
            c.ModuleID.DeviceType = GetParam();
            c.IdentificationByteOrderFlag = GetParam() == 4 ? 1 : 0;
            c.ModuleID.ComponentCount = 40; // n = 8
            c.ModuleID.CycleCountLimit = 8;
            c.ModuleID.Language = 0;
        });
        // The store has to be installed before any command runs, since it answers the header,
        // step, end and clear messages.
        store.install(line.module);
    }
    // Takes effect on the next command, which starts again with an identification request.
    void components(uint8_t count)
    {
        line.module.configure([&](Content& c) { c.ModuleID.ComponentCount = count; });
    }
    Bytes types() const { return line.module.requestTypes(); }
    std::vector<std::vector<uint8_t>> requests() const { return line.module.requests(); }
    // How many requests of this type carried the flag (step frames carry none and have no type).
    long flagged(uint8_t type) const
    {
        const auto r = requests();
        const auto flags = line.module.requestFlags();
        long n = 0;
        for (size_t i = 0; i < r.size() && i < flags.size(); ++i)
            n += flags[i] && r[i][0] == type;
        return n;
    }

    // Created with ReplyTimeOut so that an unanswered request ends the command with a timeout
    // instead of blocking it.
    ModuleLine line{ReplyTimeOut};
    Store store;
};

// Fills all 64 steps whatever the count, so a test can see which steps are sent. Step s gets time
// 60s, mask bit s % 32 and value j = 100s + j; step 1's value 29, for example, is 129.
TZEMT_Cycle cycleWithSteps(int steps)
{
    TZEMT_Cycle c;
    c.CycleInformation.Valid = 1;
    c.CycleInformation.Name = QStringLiteral("Radon 1h");
    c.CycleInformation.CycleInterval = 3600;
    c.CycleInformation.NumberOfRepeatations = 24;
    c.CycleInformation.NumberOfSteps = uint8_t(steps);
    for (int s = 0; s < 64; ++s) {
        TSystemStatus& st = c.ActualSystemStatus[size_t(s)];
        st.TimeStamp = 60 * s;
        st.SwitchMask = uint32_t(1) << (s % 32);
        for (int j = 0; j < MaxStepValues; ++j)
            st.Values[size_t(j)] = 100 * s + j;
    }
    return c;
}

TEST_P(CycleCommandTest, ReadsACycleLittleEndianWhateverTheByteOrder)
{
    // Going by the assertions below, the stored step s has time 600s, and the stored cycle has 5
    // repetitions.
    Store::Cycle stored = Store::sampleCycle("Radon 1h", 3);
    stored.Interval = 3600;
    store.configure([&](Store::State& s) { s.Cycles[2] = stored; });

    TZEMT_Cycle cycle;
    // These three markers check that a read overwrites only the fields and steps the module
    // reports.
    cycle.ActualSystemStatus[0].Reserved = 4711;
    cycle.ActualSystemStatus[0].Values[8] = 4712; // beyond n: kept
    cycle.ActualSystemStatus[5].TimeStamp = 4713; // beyond the steps: kept
    uint8_t result = 0xFF;
    CmdReadCycle(line.port, 2, cycle, result);
    ASSERT_EQ(result, 0);

    // One identification request, one header read naming slot 2, then one bare step request of
    // type 7 for each of the three stored steps; every one of them is flagged.
    EXPECT_EQ(types(), (Bytes{12, 6, 7, 7, 7}));
    EXPECT_EQ(requests()[1], (Bytes{6, 2}));
    EXPECT_EQ(requests()[2], (Bytes{7}));
    for (bool flag : line.module.requestFlags())
        EXPECT_TRUE(flag);

    const TCycleInformation& h = cycle.CycleInformation;
    EXPECT_EQ(h.Valid, 1);
    EXPECT_EQ(h.Name, QStringLiteral("Radon 1h"));
    EXPECT_EQ(h.CycleInterval, 3600);
    EXPECT_EQ(h.NumberOfRepeatations, 5);
    EXPECT_EQ(h.NumberOfSteps, 3);
    for (int s = 0; s < 3; ++s) {
        const TSystemStatus& st = cycle.ActualSystemStatus[size_t(s)];
        EXPECT_EQ(st.TimeStamp, 600 * s) << s;
        EXPECT_EQ(st.SwitchMask, stored.Steps[size_t(s)].SwitchMask) << s;
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(st.Values[size_t(j)], stored.Steps[size_t(s)].Values[size_t(j)]) << s << "/" << j;
    }
    EXPECT_EQ(cycle.ActualSystemStatus[1].Values[1], -1001); // sampleCycle's odd values are negative
    EXPECT_EQ(cycle.ActualSystemStatus[0].Reserved, 4711);
    EXPECT_EQ(cycle.ActualSystemStatus[0].Values[8], 4712);
    EXPECT_EQ(cycle.ActualSystemStatus[5].TimeStamp, 4713);
}

TEST_P(CycleCommandTest, WritesHeaderStepsAndEndByteForByte)
{
    // Step 0 comes from cycleWithSteps and step 1 from sampleStep, so both the generated and the
    // hand-checked frame are compared.
    TZEMT_Cycle cycle = cycleWithSteps(2);
    cycle.ActualSystemStatus[1] = sampleStep();
    uint8_t result = 0xFF;
    CmdWriteCycle(line.port, 5, cycle, result);
    ASSERT_EQ(result, 0);

    EXPECT_EQ(types()[0], 12);
    const auto r = requests();
    ASSERT_EQ(r.size(), 5u);
    // The header is little-endian on both kinds of module.
    EXPECT_EQ(r[1], (Bytes{8, 1, 'R', 'a', 'd', 'o', 'n', ' ', '1', 'h', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x0E, 0, 0, 2,
                           24, 0, 0, 0, 5}));
    // Step 0: time 0, mask 1, values 0..7 = 0..7, the byte behind them.
    Bytes step0{0, 0, 0, 0, 1, 0, 0, 0};
    // Each value j of step 0 equals j, in four little-endian bytes.
    for (uint8_t j = 0; j < 8; ++j)
        step0.insert(step0.end(), {j, 0, 0, 0});
    // The trailing zero makes 8 + 32 + 1 = 41 bytes.
    step0.push_back(0);
    EXPECT_EQ(r[2], step0);
    EXPECT_EQ(r[3], (Bytes{0x58, 0x02, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 4, 3, 2, 1, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}));
    // The end message names the slot that was written.
    EXPECT_EQ(r[4], (Bytes{9, 5}));
    // Step frames go out without the flag, while identification, header and end messages carry it.
    EXPECT_EQ(line.module.requestFlags(), (std::vector<bool>{true, true, false, false, true}));

    // The store commits the cycle once the end message arrives, so these checks show the complete
    // write took effect.
    const auto stored = store.state().Cycles.at(5);
    EXPECT_EQ(stored.Name, QByteArray("Radon 1h"));
    EXPECT_EQ(stored.Interval, 3600);
    EXPECT_EQ(stored.Repetitions, 24);
    ASSERT_EQ(stored.Steps.size(), 2u);
    EXPECT_EQ(stored.Steps[1].Values[3], 0x01020304);
}

TEST_P(CycleCommandTest, WrittenCycleReadsBack)
{
    TZEMT_Cycle written = cycleWithSteps(4);
    // The read-back name has 16 characters because the header write cuts the name to 16.
    written.CycleInformation.Name = QStringLiteral("ABCDEFGHIJKLMNOPQ"); // 17: the module gets 16
    uint8_t result = 0xFF;
    CmdWriteCycle(line.port, 3, written, result);
    ASSERT_EQ(result, 0);
    TZEMT_Cycle read;
    CmdReadCycle(line.port, 3, read, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(read.CycleInformation.Name, QStringLiteral("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(read.CycleInformation.NumberOfSteps, 4);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(read.ActualSystemStatus[size_t(s)].TimeStamp, 60 * s);
        EXPECT_EQ(read.ActualSystemStatus[size_t(s)].Values[7], 100 * s + 7);
        // Value 8 was never sent for n = 8, so the fresh record keeps its zero.
        EXPECT_EQ(read.ActualSystemStatus[size_t(s)].Values[8], 0); // not carried for 40 components
    }
}

TEST_P(CycleCommandTest, StepFramesFitForEveryComponentCount)
{
    const struct {
        uint8_t components;
        size_t frame;
    } cases[] = {{4, 9}, {32, 9}, {61, 125}, {62, 128}};
    for (const auto& c : cases) {
        components(c.components);
        // Clearing per case keeps r[2] and r[3] pointing at this write's two step frames.
        line.module.clearRequests();
        TZEMT_Cycle written = cycleWithSteps(2);
        uint8_t result = 0xFF;
        CmdWriteCycle(line.port, 1, written, result);
        EXPECT_EQ(result, 0) << int(c.components);
        const auto r = requests();
        EXPECT_EQ(r.size(), 5u) << int(c.components);
        if (r.size() == 5) {
            EXPECT_EQ(r[2].size(), c.frame) << int(c.components);
            EXPECT_EQ(r[3].size(), c.frame) << int(c.components);
        }

        TZEMT_Cycle read;
        CmdReadCycle(line.port, 1, read, result);
        EXPECT_EQ(result, 0) << int(c.components);
        const int n = ValueComponentCount(c.components);
        EXPECT_EQ(read.ActualSystemStatus[1].TimeStamp, 60) << int(c.components);
        if (n > 0) {
            EXPECT_EQ(read.ActualSystemStatus[1].Values[size_t(n - 1)], 100 + n - 1) << int(c.components);
        }
        // For n below 30 index n lies beyond the values sent and reads 0. For n = 30 index 29 is
        // step 1's value 100 + 29 = 129, which only fits because the 128-byte frame drops its
        // trailing zero.
        EXPECT_EQ(read.ActualSystemStatus[1].Values[size_t(std::min(n, 29))], n == 30 ? 129 : 0) << int(c.components);
    }
}

TEST_P(CycleCommandTest, HeaderClaimingTwoHundredStepsIsClampedToSixtyFour)
{
    Store::Cycle stored = Store::sampleCycle("Long", 64);
    // The header claims 200 steps although only 64 are stored; the read asks for 64 and writes
    // back 64.
    stored.NumberOfSteps = 200;
    store.configure([&](Store::State& s) { s.Cycles[0] = stored; });
    TZEMT_Cycle cycle;
    uint8_t result = 0xFF;
    CmdReadCycle(line.port, 0, cycle, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(cycle.CycleInformation.NumberOfSteps, 64);
    EXPECT_EQ(flagged(7), 64);
    EXPECT_EQ(cycle.ActualSystemStatus[63].TimeStamp, 600 * 63);

    line.module.clearRequests();
    CmdWriteCycle(line.port, 1, cycle, result);
    ASSERT_EQ(result, 0);
    const auto r = requests();
    EXPECT_EQ(r[1][23], 64);
    // Identification, header, 64 step frames and the end message.
    EXPECT_EQ(r.size(), size_t(1 + 1 + 64 + 1));

    // A record holding a larger count from elsewhere is written with 64 steps too.
    TZEMT_Cycle big = cycleWithSteps(0);
    big.CycleInformation.NumberOfSteps = 200;
    line.module.clearRequests();
    CmdWriteCycle(line.port, 2, big, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(requests()[1][23], 64);
    EXPECT_EQ(requests().size(), size_t(1 + 1 + 64 + 1));
}

TEST_P(CycleCommandTest, RefusedStepIsReportedAndNoEndMessageFollows)
{
    store.configure([](Store::State& s) {
        s.Cycles[4] = Store::sampleCycle("Old", 1);
        s.RefusedStep = 1;
    });
    TZEMT_Cycle cycle = cycleWithSteps(3);
    uint8_t result = 0xFF;
    CmdWriteCycle(line.port, 4, cycle, result);
    EXPECT_EQ(result, 5);
    // The step frames' first bytes are their timestamps' low bytes: 0 for step 0 and 60 for step
    // 1.
    EXPECT_EQ(types(), (Bytes{12, 8, 0, 60})); // header, step 0, step 1 (their first bytes), nothing else
    const auto stored = store.state();
    EXPECT_EQ(stored.Cycles.at(4).Name, QByteArray("Old")); // the slot keeps what it held
    // No end message was sent, so no write was committed and slot 4 still holds "Old".
    EXPECT_EQ(stored.CompletedWrites, 0);
    // The user reads the refusal, not a silent code nor a success.
    EXPECT_EQ(ErrorMessageText(result, QStringLiteral("written")), QStringLiteral("Unexpected response!"));

    // The same on a module of 62 components, whose step frames are the longest: the first step goes
    // through whole (128 bytes), the second is refused, and nothing follows.
    components(62);
    line.module.clearRequests();
    store.configure([](Store::State& s) { s.RefusedStep = 1; });
    CmdWriteCycle(line.port, 4, cycle, result);
    EXPECT_EQ(result, 5);
    const auto r = requests();
    ASSERT_EQ(r.size(), 4u); // identification, header, step 0, step 1
    EXPECT_EQ(r[2].size(), 128u);
    EXPECT_EQ(r[3].size(), 128u);
    EXPECT_EQ(store.state().CompletedWrites, 0);
    EXPECT_EQ(ErrorMessageText(result, QStringLiteral("written")), QStringLiteral("Unexpected response!"));
}

TEST_P(CycleCommandTest, FailuresOfTheCommands)
{
    // In each case the command's result and the list of request types it sent are compared, so a
    // failure is tied to the stage it happened in.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool write;
        uint8_t index;
        uint8_t result;
        Bytes types;
    };
    const Case cases[] = {
        {"header of a slot beyond the limit", [] {}, false, 9, 5, {12, 6}},
        {"header refused", [&] { line.module.configure([](Content& c) { c.Refusals[6] = 1; }); }, false, 1, 5, {12, 6}},
        {"identification silent",
         [&] {
             // Sets the read timeout to SilenceTimeOut for the silent case only; the loop puts
             // ReplyTimeOut back before each case.
             line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
             line.module.setFault(ModuleFault::Silence, 1);
         },
         false, 1, 3, {12}},
        {"write header refused", [&] { line.module.configure([](Content& c) { c.Refusals[8] = 1; }); }, true, 6, 5,
         {12, 8}},
        {"end refused", [&] { line.module.configure([](Content& c) { c.Refusals[9] = 1; }); }, true, 6, 5,
         {12, 8, 0, 60, 9}},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so timeout, refusals, fault and request log are reset
        // before each case.
        line.port.ReadTotalTimeOut = int32_t(ReplyTimeOut.count());
        line.module.configure([](Content& k) { k.Refusals.clear(); });
        line.module.clearFault();
        line.module.clearRequests();
        c.arrange();
        TZEMT_Cycle cycle = cycleWithSteps(2);
        uint8_t result = 0xFF;
        if (c.write)
            CmdWriteCycle(line.port, c.index, cycle, result);
        else
            CmdReadCycle(line.port, c.index, cycle, result);
        EXPECT_EQ(result, c.result) << c.what;
        // A request left unanswered may still be on its way to the module when the command gives up.
        EXPECT_TRUE(line.module.waitForRequests(c.types.size(), 30s)) << c.what;
        EXPECT_EQ(types(), c.types) << c.what;
    }
}

TEST_P(CycleCommandTest, StepReadFailures)
{
    store.configure([](Store::State& s) { s.Cycles[1] = Store::sampleCycle("Two", 2); });
    // A module that lists more steps than it answers: the refusal (flag set) is no step.
    store.configure([](Store::State& s) { s.Cycles[1].NumberOfSteps = 3; });
    TZEMT_Cycle cycle;
    uint8_t result = 0xFF;
    CmdReadCycle(line.port, 1, cycle, result);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(types(), (Bytes{12, 6, 7, 7, 7}));
    EXPECT_EQ(cycle.ActualSystemStatus[1].TimeStamp, 600); // read before the failure

    // A silent module is reported as such.
    line.module.clearRequests();
    // A handler that returns no reply leaves the module silent, and the command times out with
    // result 3.
    line.module.setHandler(7, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
    CmdReadCycle(line.port, 1, cycle, result);
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(line.module.waitForRequests(3, 30s)); // the unanswered request reaches the module
    EXPECT_EQ(types(), (Bytes{12, 6, 7}));

    // A step reply shorter than its fields.
    line.module.clearRequests();
    line.module.setHandler(7, [](const Bytes&, Content&) {
        // Thirty-nine bytes of 1 with the flag clear is one byte short of a valid step, and the
        // reply is refused with result 5.
        return std::optional<SimulatedReply>(SimulatedReply{Bytes(39, 1), false}); // 8 + 4 * 8 = 40 needed
    });
    CmdReadCycle(line.port, 1, cycle, result);
    EXPECT_EQ(result, 5);
}

TEST_P(CycleCommandTest, ClearDeletesEveryCycle)
{
    store.configure([](Store::State& s) {
        s.Cycles[0] = Store::sampleCycle("A", 1);
        s.Cycles[3] = Store::sampleCycle("B", 1);
    });
    uint8_t result = 0xFF;
    CmdClearCycles(line.port, result);
    EXPECT_EQ(result, 0);
    // Clearing takes one flagged request of type 10 and no slot.
    EXPECT_EQ(line.module.requests(), (std::vector<Bytes>{{10}}));
    EXPECT_TRUE(store.state().Cycles.empty());
}

TEST_P(CycleCommandTest, DeletingOneCycleWritesTheOthersBack)
{
    store.configure([](Store::State& s) {
        for (int slot : {0, 1, 2, 5})
            s.Cycles[slot] = Store::sampleCycle(QByteArray("C") + QByteArray::number(slot), slot + 1);
    });
    // Deleting slot 2 reads the other listed slots, clears every cycle with one request, then
    // writes 0, 1 and 5 back to their own slots.
    const TCycleDeletion d = DeleteCycle(line.port, {0, 1, 2, 5}, 2);
    EXPECT_EQ(d.FailedStage, TCycleDeletion::Done);
    EXPECT_EQ(d.Result, 0);
    const auto stored = store.state().Cycles;
    ASSERT_EQ(stored.size(), 3u);
    for (int slot : {0, 1, 5}) {
        EXPECT_EQ(stored.at(slot).Name, QByteArray("C") + QByteArray::number(slot)) << slot;
        EXPECT_EQ(stored.at(slot).Steps.size(), size_t(slot + 1)) << slot;
    }
    // Reading 0, 1, 5 (message 6 names the slot), clearing, writing 0, 1, 5.
    Bytes sixes, eights;
    for (const auto& r : requests()) {
        if (r[0] == 6)
            sixes.push_back(r[1]);
        // Header writes are told apart from step frames by their 29-byte length, because a step
        // frame's first byte is a timestamp byte and could also be 8.
        if (r[0] == 8 && r.size() == 29)
            eights.push_back(r[28]);
    }
    EXPECT_EQ(sixes, (Bytes{0, 1, 5}));
    EXPECT_EQ(eights, (Bytes{0, 1, 5}));
    EXPECT_EQ(flagged(10), 1);
}

TEST_P(CycleCommandTest, DeletionStopsAtTheFirstFailureAndKeepsWhatItRead)
{
    auto fill = [&] {
        store.configure([](Store::State& s) {
            s.Cycles.clear();
            for (int slot : {0, 1, 2, 5})
                s.Cycles[slot] = Store::sampleCycle(QByteArray("C") + QByteArray::number(slot), 2);
        });
    };

    // A refused write in the middle: 0 is back on the module, 1 refused, 5 not tried.
    fill();
    store.configure([](Store::State& s) { s.RefusedSlots = {1}; });
    TCycleDeletion d = DeleteCycle(line.port, {0, 1, 2, 5}, 2);
    // The clear went through and slot 0 was written again, but the write of slot 1 was refused, so
    // the store holds only slot 0 and slot 5 was never tried.
    EXPECT_EQ(d.FailedStage, TCycleDeletion::Writing);
    EXPECT_EQ(d.Result, 5);
    EXPECT_EQ(d.FailedIndex, 1);
    EXPECT_EQ(store.state().Cycles.size(), 1u);
    EXPECT_EQ(store.state().Cycles.count(0), 1u);
    // Kept holds all three cycles that were read, including those never written back, so they can
    // be passed to WriteCycles.
    ASSERT_EQ(d.Kept.size(), 3u);
    EXPECT_EQ(d.Kept.at(5).CycleInformation.Name, QStringLiteral("C5"));
    // What was kept can be written again once the module takes it.
    store.configure([](Store::State& s) { s.RefusedSlots.clear(); });
    EXPECT_EQ(WriteCycles(line.port, d.Kept).Result, 0);
    EXPECT_EQ(store.state().Cycles.size(), 3u);

    // A failed read: nothing is cleared.
    fill();
    line.module.clearRequests();
    // The read fails on slot 9, so the clear never runs and all four stored cycles survive.
    d = DeleteCycle(line.port, {0, 1, 9}, 0); // 9 lies beyond the module's 8 slots
    EXPECT_EQ(d.FailedStage, TCycleDeletion::Reading);
    EXPECT_EQ(d.FailedIndex, 9);
    EXPECT_EQ(flagged(10), 0);
    EXPECT_EQ(store.state().Cycles.size(), 4u);

    // A failed clear: nothing is written.
    fill();
    line.module.clearRequests();
    // A silent clear ends with result 3; no header is written, yet the three cycles already read
    // are kept.
    line.module.setHandler(10, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
    d = DeleteCycle(line.port, {0, 1, 2, 5}, 2);
    EXPECT_EQ(d.FailedStage, TCycleDeletion::Clearing);
    EXPECT_EQ(d.Result, 3);
    EXPECT_EQ(flagged(8), 0);
    EXPECT_EQ(d.Kept.size(), 3u);
}

TEST_P(CycleCommandTest, KeysThatAreNoCycleIndexAreNeverWritten)
{
    TCycleDictionary cycles;
    cycles[-1] = cycleWithSteps(1);
    cycles[3] = cycleWithSteps(1);
    std::vector<int> noticed;
    // Key -1 is no cycle index: it is reported to the callback, and the call fails with result 5
    // before any request is sent, so slot 3 is not written either.
    const TCycleSequenceResult r = WriteCycles(line.port, cycles, [&](int key) { noticed.push_back(key); });
    EXPECT_EQ(r.Result, 5);
    EXPECT_EQ(r.FailedIndex, -1);
    EXPECT_EQ(noticed, (std::vector<int>{-1}));
    EXPECT_TRUE(requests().empty());
}

// Runs every fixture test once per byte order; the parameter is the device type, and 4 marks the
// little-endian module.
INSTANTIATE_TEST_SUITE_P(ByteOrders, CycleCommandTest, ::testing::Values(uint8_t(3), uint8_t(4)),
                         [](const auto& info) { return info.param == 4 ? "LittleEndian" : "BigEndian"; });
