/*
 * Drives each command function against a SimulatedModule on a ModuleLine and checks three things:
 * the result code, the message types the module received in their order, and the request bytes or
 * decoded fields. The module answers from its Content (typical content unless a test configures
 * it). A test can replace the handler for one message type; such handlers stay in place for the
 * rest of that test, so later calls in the same test still see them. A fault armed with setFault
 * spoils the next exchanges it is counted for. Results such as 3 (no reply), 4 (a broken frame)
 * and 5 (an unexpected reply) are read off these cases.
 */
#include "ZEMT_Access.h"

#include "BlockingWait.h"
#include "ModuleLine.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;

namespace {

// Builds a handler that ignores the request and the content and gives the same payload and flag on
// every call. The payload is captured by value, so the handler keeps its own copy after the
// caller's vector is gone. The flag defaults to true, which is the form a judged refusal (11 with
// the flag) needs.
SimulatedModule::Handler answerWith(Bytes payload, bool flag = true)
{
    return [payload, flag](const Bytes&, Content&) { return std::optional<SimulatedReply>(SimulatedReply{payload, flag}); };
}

// gtest makes a new fixture for each test, so every test starts from a fresh ModuleLine whose
// module holds typical content, has no handlers replaced and has received no requests.
class CommandTest : public ::testing::Test {
protected:
    // The message type of each request the module has received, in arrival order. It is compared
    // as a whole, so a request that is missing or extra fails the check, and so does one sent in
    // the wrong order.
    Bytes types() const { return line.module.requestTypes(); }
    // The full i-th request, beginning with its type byte. at() throws when fewer than i+1
    // requests arrived, so a request that never came fails the test instead of reading out of
    // range.
    Bytes request(size_t i) const { return line.module.requests().at(i); }
    void configure(const std::function<void(Content&)>& change) { line.module.configure(change); }

    // Every reply the module gives (or starts to give) is waited long, so that no load can make the wait
    // run out; the few silent cases set the short wait for themselves.
    ModuleLine line{ReplyTimeOut};
    // Shortens only line.port's total read timeout, so that an exchange the module leaves
    // unanswered ends with 3 without waiting out ReplyTimeOut. A copy of the port taken before
    // this call keeps the long wait.
    void expectSilence() { line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count()); }
};

} // namespace

// --- the dispatcher -------------------------------------------------------------------------------

TEST_F(CommandTest, InstrumentServerRouteWithoutAConnectionGives32)
{
    // A copy, so changing the route here leaves line.port on the plain serial route for the second
    // exchange.
    TComPort p = line.port;
    // The serial bit is set as well, yet the instrument-server bit decides the route: the exchange
    // gives TransferServerNotConnected, not a serial result.
    p.Bridge = BridgeInstrumentServer | BridgeSerial;
    TMessageBuffer buffer{};
    buffer[0] = 22;
    uint8_t flag = 1, length = 0;
    EXPECT_EQ(Transfer(p, flag, 1, length, buffer), TransferServerNotConnected);
    // Nothing went over the serial line: an exchange over it now is the first the module sees (the line
    // keeps its order, so a request sent before would have arrived first).
    buffer[0] = 24;
    flag = 1;
    EXPECT_EQ(Transfer(line.port, flag, 1, length, buffer), 0);
    // Only 24 is listed, so the 22 from the server route never reached the line.
    EXPECT_EQ(types(), Bytes{24});
}

TEST_F(CommandTest, SerialRoutesIncludeModemAndZigBee)
{
    // No bridge bits at all, plain serial, serial with ZigBee and serial with modem: each route
    // goes over the serial line. Every one succeeds, and the module counts four stop requests.
    for (uint8_t bridge : {uint8_t(0), BridgeSerial, uint8_t(BridgeSerial | BridgeZigBee), uint8_t(BridgeSerial | BridgeModem)}) {
        TComPort p = line.port;
        p.Bridge = bridge;
        TMessageBuffer buffer{};
        buffer[0] = 22;
        uint8_t flag = 1, length = 0;
        EXPECT_EQ(Transfer(p, flag, 1, length, buffer), 0) << int(bridge);
    }
    EXPECT_EQ(types(), (Bytes{22, 22, 22, 22}));
}

// One exchange at a time on a route. While an exchange awaits its reply, the message loop runs (here a
// wait hook stands for it), and whatever starts another exchange there - a click that got through, a
// timer - is turned away by the route itself: nothing is sent, and the result is the route's busy code,
// which shows no message. Another route is not busy then (the instrument server's, unconnected here,
// gives its own code), and the route takes the next exchange once the first is over. (A nested exchange
// used to go out on the line in the middle of the first one, the two taking each other's replies.)
TEST_F(CommandTest, TheRouteRefusesAnExchangeBegunWhileAnotherAwaitsItsReply)
{
    // The delay and the one-shot LateReply fault hold back the first reply. That leaves time for
    // the wait hook to run while the exchange is still waiting.
    line.module.setLateDelay(300ms);
    line.module.setFault(ModuleFault::LateReply, 1);
    uint8_t nestedOnTheLine = 99, nestedOnTheServer = 99;
    // The hook can be called many times during one wait. tried limits the nested attempts to one
    // round and also shows afterwards that the hook ran at all.
    bool tried = false;
    {
        // The hook object lives only inside these braces, so it is active for the first exchange
        // and not for the one at the end of the test.
        BlockingWait::TWaitHook loop([&] {
            if (tried)
                return;
            tried = true;
            TMessageBuffer buffer{};
            buffer[0] = 25;
            uint8_t flag = 1, length = 0;
            // This is the same route while the 22 exchange awaits its reply. The expected result
            // is TransferRouteBusy, and the list of received types shows that nothing was sent.
            nestedOnTheLine = Transfer(line.port, flag, 1, length, buffer);
            TComPort server = line.port;
            server.Bridge = BridgeInstrumentServer;
            flag = 1;
            // The server route is checked separately from the busy serial route. It gives its own
            // code for a missing connection, not the busy code.
            nestedOnTheServer = Transfer(server, flag, 1, length, buffer);
        });
        TMessageBuffer buffer{};
        buffer[0] = 22;
        uint8_t flag = 1, length = 0;
        EXPECT_EQ(Transfer(line.port, flag, 1, length, buffer), 0);
    }
    EXPECT_TRUE(tried);
    EXPECT_EQ(nestedOnTheLine, TransferRouteBusy);
    EXPECT_EQ(nestedOnTheServer, TransferServerNotConnected);
    // Only the outer 22 arrived, so the nested 25 never went out on the line.
    EXPECT_EQ(types(), Bytes{22});

    TMessageBuffer buffer{};
    buffer[0] = 24;
    uint8_t flag = 1, length = 0;
    EXPECT_EQ(Transfer(line.port, flag, 1, length, buffer), 0);
    // The route accepts the next exchange once the first is over: 24 follows 22.
    EXPECT_EQ(types(), (Bytes{22, 24}));
}

// --- module identification and information --------------------------------------------------------

TEST_F(CommandTest, ModuleIdentificationAsksWithOrWithoutTheProtocolVersion)
{
    TZEMT_ModuleID id;
    uint8_t result = 0xFF;
    // With the protocol version the request is {12, 3, 12, 10}; without it the bytes after the
    // type are 255. Both requests succeed against typical content.
    CmdGetModuleID(true, line.port, id, result);
    EXPECT_EQ(result, 0);
    CmdGetModuleID(false, line.port, id, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(request(0), (Bytes{12, 3, 12, 10}));
    EXPECT_EQ(request(1), (Bytes{12, 255, 255, 255}));

    const auto expected = SimulatedModule::typicalContent().ModuleID;
    EXPECT_EQ(id.DeviceType, expected.DeviceType);
    EXPECT_EQ(id.DeviceNumber, expected.DeviceNumber);
    EXPECT_EQ(id.SoftwareVersion, expected.SoftwareVersion);
    EXPECT_EQ(id.DateOfManufacturing.Year, 2019);
    EXPECT_EQ(id.DateOfLastFirmwareUpdate.Month, 11);
    EXPECT_EQ(id.ComponentCount, expected.ComponentCount);
    EXPECT_EQ(id.ComponentAvailabilityBitControl, expected.ComponentAvailabilityBitControl);
    EXPECT_EQ(id.CycleCountLimit, expected.CycleCountLimit);
    EXPECT_EQ(id.ModuleAvailability, expected.ModuleAvailability);
    // The typical device type is not 4, so the byte order comes out as 0.
    EXPECT_EQ(id.ByteOrder, 0);
}

TEST_F(CommandTest, ModuleIdentificationByteOrderComesFromTheDeviceType)
{
    configure([](Content& c) {
        // Device type 4 alone makes the byte order 1. The device number 0x1234 has two different
        // bytes, so decoding in the wrong order would give 0x3412 and fail the check.
        c.ModuleID.DeviceType = 4;
        c.ModuleID.DeviceNumber = 0x1234;
        c.IdentificationByteOrderFlag = 1;
    });
    TZEMT_ModuleID id;
    uint8_t result = 0xFF;
    CmdGetModuleID(true, line.port, id, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(id.DeviceNumber, 0x1234);
    EXPECT_EQ(id.ByteOrder, 1);
}

TEST_F(CommandTest, ModuleIdentificationRepliesAndFailures)
{
    // Each case either fixes the reply to message 12 or arms a fault. The codes come from these
    // rows: type 27 gives 34, a refusal or an echo of type 12 gives 5, silence gives 3, and a bad
    // checksum or short payload gives 4.
    struct Case {
        const char* what;
        std::optional<Bytes> reply;
        bool flag;
        ModuleFault fault;
        uint8_t result;
    } cases[] = {
        {"later version required", Bytes{27}, true, ModuleFault::None, 34},
        {"refused", Bytes{11, 1}, true, ModuleFault::None, 5},
        {"wrong type", Bytes{12}, true, ModuleFault::None, 5},
        {"accepted without the flag", std::nullopt, false, ModuleFault::None, 0},
        {"silent", std::nullopt, true, ModuleFault::Silence, 3},
        {"corrupt", std::nullopt, true, ModuleFault::WrongChecksum, 4},
        {"short", std::nullopt, true, ModuleFault::ShortPayload, 4},
    };
    for (const auto& c : cases) {
        line.module.clearRequests();
        // The handler set here is never reset, so the fault rows further down run with the last
        // handler set, the accepted flagless reply.
        if (c.reply)
            line.module.setHandler(12, answerWith(*c.reply, c.flag));
        else if (!c.flag) {
            // A 30-byte reply of type 10 sent without the flag still gives 0, so the flag is not
            // judged for identification.
            Bytes accepted(30, 0);
            accepted[0] = 10;
            accepted[1] = 2;
            line.module.setHandler(12, answerWith(accepted, false));
        }
        line.module.setFault(c.fault, 1);
        // The short wait applies only to the silent row. Every other row waits long, so a slow
        // reply cannot turn into a 3.
        line.port.ReadTotalTimeOut = int32_t((c.fault == ModuleFault::Silence ? SilenceTimeOut : ReplyTimeOut).count());
        TZEMT_ModuleID id;
        // A marker value, so a failed row can show that the command left the identification
        // untouched.
        id.DeviceNumber = 4711;
        uint8_t result = 0xFF;
        CmdGetModuleID(true, line.port, id, result);
        EXPECT_EQ(result, c.result) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(id.DeviceNumber, 4711) << c.what; // unchanged
        }
        // The module has taken this case's request (and used up its fault) before the next case begins.
        EXPECT_TRUE(line.module.waitForRequests(1, 30s)) << c.what;
        // Clears whatever is left of the armed fault; the None rows arm nothing that gets used up.
        line.module.clearFault();
    }

    TComPort none = line.port;
    // With no open port the command gives 1, and the module receives nothing for that call.
    none.Handle = InvalidPortHandle;
    TZEMT_ModuleID id;
    uint8_t result = 0xFF;
    CmdGetModuleID(true, none, id, result);
    EXPECT_EQ(result, 1);
}

TEST_F(CommandTest, ModuleInformation)
{
    configure([](Content& c) {
        // Language 2 together with a Cyrillic name checks that the name is decoded through the
        // code page handed to the command (2 here) rather than read as Latin-1.
        c.ModuleID.Language = 2;
        c.ModuleInfo.ModuleName = QString::fromUtf8("Радон");
    });
    TZEMT_ModuleInfo info;
    uint8_t result = 0xFF;
    CmdGetModuleInformation(line.port, info, 2, result);
    ASSERT_EQ(result, 0);
    // Module information first identifies the module (12), then asks with message 1. That second
    // request is the type byte alone.
    EXPECT_EQ(types(), (Bytes{12, 1}));
    EXPECT_EQ(request(1), (Bytes{1}));
    EXPECT_EQ(info.Address, 1);
    EXPECT_EQ(info.ModuleName, QString::fromUtf8("Радон"));
    EXPECT_EQ(info.ConfigurationName, QStringLiteral("Basement"));
    EXPECT_EQ(info.LastConfigurationChange.Year, 2023);
    EXPECT_EQ(info.LastConfigurationChange.Day, 24);
}

TEST_F(CommandTest, ModuleInformationNeedsAModule)
{
    // Device types 0, 5 and 200 end the command with 11 after the identification alone. A module
    // that needs a later version gives 34. Types 4 and 2 go on to message 1, where a refusal gives
    // 5.
    struct Case {
        uint8_t deviceType;
        bool laterVersion;
        std::optional<Bytes> infoReply;
        uint8_t result;
        Bytes sent;
    } cases[] = {
        {200, false, std::nullopt, 11, {12}},
        {0, false, std::nullopt, 11, {12}},
        {5, false, std::nullopt, 11, {12}},
        {1, true, std::nullopt, 34, {12}},
        {4, false, std::nullopt, 0, {12, 1}},
        {2, false, Bytes{11, 0}, 5, {12, 1}},
    };
    for (const auto& c : cases) {
        line.module.clearRequests();
        configure([&](Content& m) {
            m.ModuleID.DeviceType = c.deviceType;
            m.RequireLaterVersion = c.laterVersion;
        });
        if (c.infoReply)
            line.module.setHandler(1, answerWith(*c.infoReply));
        TZEMT_ModuleInfo info;
        uint8_t result = 0xFF;
        CmdGetModuleInformation(line.port, info, 0, result);
        EXPECT_EQ(result, c.result) << int(c.deviceType);
        EXPECT_EQ(types(), c.sent) << int(c.deviceType);
    }
}

// --- module settings ------------------------------------------------------------------------------

TEST_F(CommandTest, ModuleSettingsInBothByteOrders)
{
    for (uint8_t deviceType : {uint8_t(3), uint8_t(4)}) {
        configure([&](Content& c) { c.ModuleID.DeviceType = deviceType; });
        // Type 4 is read in byte order 1 and type 3 in order 0. Both must decode to the same
        // typical settings, so the module encodes them according to its device type.
        const uint8_t order = deviceType == 4 ? 1 : 0;
        TModuleSettings s;
        uint8_t result = 0xFF;
        CmdGetModuleSettings(line.port, s, result, order);
        EXPECT_EQ(result, 0) << "device type " << int(deviceType);
        EXPECT_EQ(s, SimulatedModule::typicalContent().Settings) << "device type " << int(deviceType);
    }
    // The settings request is the type byte alone; configure sends nothing over the line.
    EXPECT_EQ(request(0), (Bytes{24}));
}

TEST_F(CommandTest, WritingModuleSettings)
{
    TModuleSettings s;
    // Every field gets its own value, and each 32-bit field has four different bytes, so any shift
    // or byte swap shows in the request.
    s.SynchronStartMin = 1;
    s.SynchronStartHour = 2;
    s.EnableSynchronStart = 3;
    s.ClockSwitchOnMin = 4;
    s.ClockSwitchOnHour = 5;
    s.ClockSwitchOffMin = 6;
    s.ClockSwitchOffHour = 7;
    s.ClockSwitchMode = 8;
    s.DisplayOffTime = 9;
    s.ClockSwitchDelay = 0x0A0B0C0D;
    s.ClockSwitchOnTime = 0x11121314;
    s.ClockSwitchOffTime = 0x21222324;
    uint8_t result = 0xFF;
    CmdSetModuleSettings(line.port, s, result, 0);
    EXPECT_EQ(result, 0);
    // In byte order 0 the request is type 25, then the nine one-byte fields in order, then the
    // three 32-bit fields with the high byte first: for example 0x0A0B0C0D goes out as 0A 0B 0C
    // 0D.
    EXPECT_EQ(request(0), (Bytes{25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0A, 0x0B, 0x0C, 0x0D, 0x11, 0x12, 0x13, 0x14, 0x21,
                                 0x22, 0x23, 0x24}));
    EXPECT_EQ(line.module.content().Settings.ClockSwitchOnTime, 0x11121314);

    line.module.clearRequests();
    CmdSetModuleSettings(line.port, s, result, 1);
    const Bytes little = request(0);
    // In order 1 the delay field at bytes 10 to 13 goes out low byte first: 0D 0C 0B 0A.
    EXPECT_EQ(Bytes(little.begin() + 10, little.begin() + 14), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));

    // A refusal of the write, and a reply of type 25 to the read, both give 5.
    line.module.setHandler(25, answerWith({11, 0}));
    CmdSetModuleSettings(line.port, s, result, 0);
    EXPECT_EQ(result, 5);
    line.module.setHandler(24, answerWith({25}));
    CmdGetModuleSettings(line.port, s, result, 0);
    EXPECT_EQ(result, 5);
}

// --- components -----------------------------------------------------------------------------------

TEST_F(CommandTest, ComponentWithBlockAndExtendedBlock)
{
    TComponentInformation k;
    uint8_t result = 0xFF;
    CmdGetComponentInformation(line.port, 0, k, result);
    ASSERT_EQ(result, 0);
    // Each of the three component requests carries the component index after its type byte: 3 for
    // the component, 4 for its block, 29 for its extended block.
    EXPECT_EQ(types(), (Bytes{12, 3, 4, 29}));
    EXPECT_EQ(request(1), (Bytes{3, 0}));
    EXPECT_EQ(request(2), (Bytes{4, 0}));
    EXPECT_EQ(request(3), (Bytes{29, 0}));
    const auto e = SimulatedModule::typicalContent().Components[0];
    EXPECT_EQ(k.ComponentIndex, 0);
    EXPECT_EQ(k.ComponentType, ctSPEC64);
    EXPECT_EQ(k.ComponentRevision, e.ComponentRevision);
    EXPECT_EQ(k.ComponentAvailability, e.ComponentAvailability);
    EXPECT_EQ(k.ComponentName, QByteArray("Spectro"));
    EXPECT_EQ(k.ComponentDataRecordSize, e.ComponentDataRecordSize);
    EXPECT_EQ(k.HardwareCapability, e.HardwareCapability);
    EXPECT_EQ(k.ComponentConfigurationBlockSize, 100);
    // ComponentConfigurationBlockSize is 100, so only 100 bytes are taken from the module. The
    // rest of the array stays zero.
    EXPECT_TRUE(std::equal(k.ComponentConfiguration.begin(), k.ComponentConfiguration.begin() + 100,
                           e.ComponentConfiguration.begin()));
    EXPECT_TRUE(std::all_of(k.ComponentConfiguration.begin() + 100, k.ComponentConfiguration.end(),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(k.ExtComponentConfiguration, e.ExtComponentConfiguration);
}

TEST_F(CommandTest, WhichBlocksAreAskedFor)
{
    // The 0x80 bit in the availability adds the extended block request (0x88 asks for it, 0x08
    // does not). A component named "?" or with a nine-character name gets no block request at all;
    // eight characters still do.
    struct Case {
        const char* what;
        uint8_t index;
        QByteArray name;
        uint8_t type;
        uint8_t availability;
        Bytes sent;
    } cases[] = {
        {"plain block", 1, "Temp", ctAIN12, 0x08, {12, 3, 4}},
        {"with extended block", 1, "Temp", ctAIN12, 0x88, {12, 3, 4, 29}},
        {"named ?", 3, "?", ctDIN, 0x88, {12, 3}},
        {"nine-character name", 1, "Abcdefghi", ctAIN12, 0x88, {12, 3}},
        {"eight-character name", 1, "Abcdefgh", ctAIN12, 0x08, {12, 3, 4}},
        {"empty slot", 2, "", ctNone, 0x00, {12, 3, 4}},
    };
    for (const auto& c : cases) {
        line.module.clearRequests();
        configure([&](Content& m) {
            m.Components[c.index].ComponentName = c.name;
            m.Components[c.index].ComponentType = c.type;
            m.Components[c.index].ComponentAvailability = c.availability;
            // A block of 20 bytes filled with 0x33, so byte 0 shows whether the module's block was
            // copied.
            m.Components[c.index].ComponentConfigurationBlockSize = 20;
            m.Components[c.index].ComponentConfiguration.fill(0x33);
        });
        TComponentInformation k;
        uint8_t result = 0xFF;
        CmdGetComponentInformation(line.port, c.index, k, result);
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(types(), c.sent) << c.what;
        EXPECT_EQ(k.ComponentName, c.name) << c.what;
        // A slot without a type keeps its block even when the module sends one.
        EXPECT_EQ(k.ComponentConfiguration[0], c.type == ctNone || c.sent.size() < 3 ? 0 : 0x33) << c.what;
    }
}

TEST_F(CommandTest, ComponentRepliesAndFailures)
{
    TComponentInformation k;
    uint8_t result = 0xFF;

    // An unexpected reply to the block request leaves the block as decoded and succeeds.
    line.module.setHandler(4, answerWith({11, 3}));
    // The handler for 4 stays in place for the next call, so component 0 below also ends up with a
    // zeroed block.
    CmdGetComponentInformation(line.port, 1, k, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(k.ComponentType, ctAIN12);
    EXPECT_TRUE(std::all_of(k.ComponentConfiguration.begin(), k.ComponentConfiguration.end(), [](uint8_t b) { return b == 0; }));

    // Same for the extended block.
    line.module.setHandler(29, answerWith({12}));
    CmdGetComponentInformation(line.port, 0, k, result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::all_of(k.ExtComponentConfiguration.begin(), k.ExtComponentConfiguration.end(), [](uint8_t b) { return b == 0; }));

    // An unexpected reply to the component request.
    line.module.setHandler(3, answerWith({11, 0}));
    line.module.clearRequests();
    CmdGetComponentInformation(line.port, 1, k, result);
    EXPECT_EQ(result, 5);
    // After the failed component exchange nothing more is sent: neither block is asked for.
    EXPECT_EQ(types(), (Bytes{12, 3}));

    // A coordinator instead of a module: nothing more is asked and the component stays as it was.
    line.module.clearRequests();
    // Device type 200 means no module. The identification alone is sent, the result is 0, and the
    // caller's component is left as it was.
    configure([](Content& c) { c.ModuleID.DeviceType = 200; });
    k.ComponentName = "Kept";
    CmdGetComponentInformation(line.port, 1, k, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(types(), (Bytes{12}));
    EXPECT_EQ(k.ComponentName, QByteArray("Kept"));

    // The device type is still 200 here, yet a module that needs a later version gives 34; the
    // identification reply decides this before the device type does.
    configure([](Content& c) { c.RequireLaterVersion = true; });
    CmdGetComponentInformation(line.port, 1, k, result);
    EXPECT_EQ(result, 34);
}

TEST_F(CommandTest, FailedBlockExchangeEndsTheCommandWithItsResult)
{
    // The identification's and the block's replies must come first: the silence is waited out long.
    line.module.setHandler(4, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
    TComponentInformation k;
    uint8_t result = 0xFF;
    CmdGetComponentInformation(line.port, 0, k, result);
    // The block request goes unanswered. The port keeps the long wait, so the result is 3 only
    // after ReplyTimeOut.
    EXPECT_EQ(result, 3);
    // The unanswered request may still be on its way to the module when the command gives up.
    EXPECT_TRUE(line.module.waitForRequests(3, 30s));
    EXPECT_EQ(types(), (Bytes{12, 3, 4})); // no extended block after a failure
}

TEST_F(CommandTest, OversizedBlockFromAModuleStaysWithinTheBlock)
{
    configure([](Content& c) {
        // The declared size of 255 is larger than the block array. The pattern i ^ 0x5A gives each
        // byte its own value, so a copy that is shifted or cut short shows up.
        c.Components[1].ComponentConfigurationBlockSize = 255;
        for (size_t i = 0; i < ComponentBlockSize; ++i)
            c.Components[1].ComponentConfiguration[i] = uint8_t(i ^ 0x5A);
    });
    TComponentInformation k;
    uint8_t result = 0xFF;
    CmdGetComponentInformation(line.port, 1, k, result);
    ASSERT_EQ(result, 0);
    // The declared size is kept as the module sent it. The copy itself stays within the array and
    // matches the module's block byte for byte.
    EXPECT_EQ(k.ComponentConfigurationBlockSize, 255);
    EXPECT_EQ(k.ComponentConfiguration, line.module.content().Components[1].ComponentConfiguration);
}

TEST_F(CommandTest, WritingComponentConfiguration)
{
    TComponentInformation k;
    k.ComponentConfigurationBlockSize = 40;
    // Without the 0x80 bit only message 5 goes out: the type, the index (2) and the first 40 bytes
    // of the block.
    k.ComponentAvailability = 0x08;
    for (size_t i = 0; i < ComponentBlockSize; ++i) {
        k.ComponentConfiguration[i] = uint8_t(i + 100);
        k.ExtComponentConfiguration[i] = uint8_t(i);
    }
    uint8_t result = 0xFF;
    CmdSetComponentConfiguration(line.port, 2, k, result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(types(), (Bytes{5}));
    Bytes expected = {5, 2};
    expected.insert(expected.end(), k.ComponentConfiguration.begin(), k.ComponentConfiguration.begin() + 40);
    EXPECT_EQ(request(0), expected);

    // With an extended block: the second message carries the whole block in a 128-byte payload.
    line.module.clearRequests();
    // With 0x88 a second message, 30, carries the extended block after the type and index bytes.
    // The module then stores it for component 2.
    k.ComponentAvailability = 0x88;
    CmdSetComponentConfiguration(line.port, 2, k, result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(types(), (Bytes{5, 30}));
    ASSERT_EQ(request(1).size(), 128u);
    EXPECT_EQ(request(1)[1], 2);
    EXPECT_TRUE(std::equal(k.ExtComponentConfiguration.begin(), k.ExtComponentConfiguration.end(), request(1).begin() + 2));
    EXPECT_EQ(line.module.content().Components[2].ExtComponentConfiguration, k.ExtComponentConfiguration);

    // A reply other than the module's refusal is not judged.
    line.module.setHandler(5, answerWith({12, 9}));
    line.module.setHandler(30, answerWith({99}, false));
    CmdSetComponentConfiguration(line.port, 2, k, result);
    EXPECT_EQ(result, 0);

    // A failed first exchange sends no extended block.
    line.module.clearRequests();
    line.module.setFault(ModuleFault::Silence, 1);
    expectSilence();
    CmdSetComponentConfiguration(line.port, 2, k, result);
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(line.module.waitForRequests(1, 30s)); // the unanswered request reaches the module
    EXPECT_EQ(types(), (Bytes{5}));
}

TEST_F(CommandTest, OversizedBlockIsWrittenWithinOnePayload)
{
    // Sizes at, just above and far above what one payload can take. Each write is a single message
    // of 127 bytes, type and index included, so at most 125 block bytes go out (2 + 125 = 127).
    for (uint8_t size : {uint8_t(125), uint8_t(126), uint8_t(200), uint8_t(255)}) {
        line.module.clearRequests();
        TComponentInformation k;
        k.ComponentConfigurationBlockSize = size;
        k.ComponentConfiguration.fill(0x77);
        uint8_t result = 0xFF;
        CmdSetComponentConfiguration(line.port, 1, k, result);
        EXPECT_EQ(result, 0) << int(size);
        EXPECT_EQ(types(), (Bytes{5})) << int(size);
        // request(0) would throw when nothing arrived; the type check above has already reported
        // that case.
        if (types().empty())
            continue;
        EXPECT_EQ(request(0).size(), 127u) << int(size);
    }
}

// --- cycle headers --------------------------------------------------------------------------------

TEST_F(CommandTest, CycleHeadersUntilTheModuleHasNoMore)
{
    TZEMT_CycleInformationList list;
    // The preset count is overwritten by the number of headers read.
    list.NumberOfItems = 9;
    uint8_t result = 0xFF;
    CmdGetCycleInformationList(line.port, list, result);
    // Slots 0, 1 and 2 are asked for with message 6. Slot 2 is missing, which gives 16 and leaves
    // two items.
    EXPECT_EQ(result, 16); // slot 2 does not exist
    EXPECT_EQ(types(), (Bytes{12, 6, 6, 6}));
    EXPECT_EQ(request(3), (Bytes{6, 2}));
    EXPECT_EQ(list.NumberOfItems, 2);
    EXPECT_EQ(list.List[0].Valid, 1);
    EXPECT_EQ(list.List[0].Name, QStringLiteral("Radon 1h"));
    EXPECT_EQ(list.List[0].CycleInterval, 3600);
    EXPECT_EQ(list.List[0].NumberOfRepeatations, 24);
    EXPECT_EQ(list.List[0].NumberOfSteps, 3);
    EXPECT_EQ(list.List[1].Name, QStringLiteral("Spare"));
    // NumberOfRepeatations is signed, so the spare cycle's value reads as -1.
    EXPECT_EQ(list.List[1].NumberOfRepeatations, -1);
}

TEST_F(CommandTest, CycleHeadersOfALittleEndianCyrillicModule)
{
    configure([](Content& c) {
        // Device type 4 reads in byte order 1. Language 2 decodes the Cyrillic name, and a limit
        // of 1 means one request. The interval 0x01020304 has four different bytes, so a swapped
        // order would show.
        c.ModuleID.DeviceType = 4;
        c.ModuleID.Language = 2;
        c.ModuleID.CycleCountLimit = 1;
        c.Cycles[0].Name = QString::fromUtf8("Цикл");
        c.Cycles[0].CycleInterval = 0x01020304;
    });
    TZEMT_CycleInformationList list;
    uint8_t result = 0xFF;
    CmdGetCycleInformationList(line.port, list, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(list.NumberOfItems, 1);
    EXPECT_EQ(list.List[0].Name, QString::fromUtf8("Цикл"));
    EXPECT_EQ(list.List[0].CycleInterval, 0x01020304);
}

TEST_F(CommandTest, CycleHeaderSlotsAreKeptAtTheirNumbers)
{
    configure([](Content& c) {
        c.ModuleID.CycleCountLimit = 3;
        c.Cycles.push_back(c.Cycles[0]);
        c.Cycles[2].Name = QStringLiteral("Third");
    });
    // The handler refuses slot 1 and builds a 28-byte reply for every other slot: type 10, 1 in
    // byte 1, and the Latin-1 name from byte 2 on.
    line.module.setHandler(6, [](const Bytes& r, Content& c) -> std::optional<SimulatedReply> {
        if (r[1] == 1)
            return SimulatedReply{{11, 0}, true}; // this slot is skipped
        std::vector<uint8_t> b(28, 0);
        b[0] = 10;
        b[1] = 1;
        const QByteArray name = c.Cycles[r[1]].Name.toLatin1();
        std::copy(name.begin(), name.end(), b.begin() + 2);
        return SimulatedReply{b, true};
    });
    TZEMT_CycleInformationList list;
    uint8_t result = 0xFF;
    CmdGetCycleInformationList(line.port, list, result);
    EXPECT_EQ(result, 0);
    // NumberOfItems counts the headers that were read, here 2. Slot 2 still lands at List[2], and
    // the skipped slot 1 stays empty.
    EXPECT_EQ(list.NumberOfItems, 2);
    EXPECT_EQ(list.List[0].Name, QStringLiteral("Radon 1h"));
    EXPECT_EQ(list.List[1].Name, QString());
    EXPECT_EQ(list.List[2].Name, QStringLiteral("Third"));
}

TEST_F(CommandTest, CycleSlotLimits)
{
    // A limit of 0 sends the identification alone. Limits above the list's 17 entries are cut to
    // 17, giving 17 header requests plus the identification, 18 in all.
    struct Case {
        uint8_t limit;
        size_t cycles;
        uint8_t result;
        uint16_t items;
        size_t requests;
    } cases[] = {
        {0, 2, 0, 0, 1},
        {2, 2, 0, 2, 3},
        {17, 30, 0, 17, 18},
        {40, 30, 0, 17, 18},   // more slots than the list holds: only 17 are asked for
        {255, 30, 0, 17, 18},
    };
    for (const auto& c : cases) {
        line.module.clearRequests();
        configure([&](Content& m) {
            m.ModuleID.CycleCountLimit = c.limit;
            m.Cycles.resize(c.cycles, m.Cycles[0]);
        });
        TZEMT_CycleInformationList list;
        uint8_t result = 0xFF;
        CmdGetCycleInformationList(line.port, list, result);
        EXPECT_EQ(result, c.result) << int(c.limit);
        EXPECT_EQ(list.NumberOfItems, c.items) << int(c.limit);
        EXPECT_EQ(types().size(), c.requests) << int(c.limit);
    }

    // A failed exchange ends the list with its result.
    line.module.clearRequests();
    // Slot 1 goes unanswered, which ends the list with 3 after the long wait. Slot 0's minimal
    // reply, type 10, flag byte and name 'A', still counts as one item.
    line.module.setHandler(6, [](const Bytes& r, Content&) -> std::optional<SimulatedReply> {
        if (r[1] == 1)
            return std::nullopt;
        return SimulatedReply{{10, 1, 'A'}, true};
    });
    TZEMT_CycleInformationList list;
    uint8_t result = 0xFF;
    CmdGetCycleInformationList(line.port, list, result);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(list.NumberOfItems, 1);
    EXPECT_EQ(types(), (Bytes{12, 6, 6}));
}

// --- memory card, clock, sampling -----------------------------------------------------------------

TEST_F(CommandTest, ResetMemoryCardAndClearDataReplies)
{
    // Reset card (23) and clear data (13) judge replies the same way. Type 10 with the flag gives
    // 0. Any reply without the flag gives 22, even 11/1. A refusal with code 1 gives 20, other
    // refusal codes give 23, and any other type gives 5.
    struct Case {
        Bytes reply;
        bool flag;
        uint8_t result;
    } cases[] = {
        {{10}, true, 0},     {{10}, false, 22},    {{11, 1}, true, 20}, {{11, 5}, true, 23},
        {{11, 6}, true, 23}, {{11, 7}, true, 23},  {{11, 0}, true, 23}, {{11, 1}, false, 22},
        {{24}, true, 5},
    };
    for (uint8_t message : {uint8_t(23), uint8_t(13)}) {
        for (const auto& c : cases) {
            line.module.clearRequests();
            line.module.setHandler(message, answerWith(c.reply, c.flag));
            uint8_t result = 0xFF;
            if (message == 23)
                CmdResetMemoryCard(line.port, result);
            else
                CmdClearData(line.port, result);
            EXPECT_EQ(result, c.result) << int(message) << " reply " << int(c.reply[0]) << " flag " << c.flag;
            // Each call sends exactly one request of its own type.
            EXPECT_EQ(types(), (Bytes{message}));
        }
    }
}

TEST_F(CommandTest, ResetMemoryCardReachesTheModule)
{
    uint8_t result = 0xFF;
    CmdResetMemoryCard(line.port, result);
    EXPECT_EQ(result, 0);
    CmdClearData(line.port, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(line.module.content().CardResets, 1);
    EXPECT_EQ(line.module.content().DataClears, 1);
    // Refusals maps a message type to the refusal code the module answers with. Here card reset is
    // answered 11/1, which gives 20.
    configure([](Content& c) { c.Refusals[23] = 1; });
    CmdResetMemoryCard(line.port, result);
    EXPECT_EQ(result, 20);
}

TEST_F(CommandTest, RealTimeClockBytes)
{
    EXPECT_EQ(CmdSetRealTimeClock(line.port, 0, 30, 15, 12, 24, 12, 2023), 0);
    // 2023 is 7 × 256 + 231. Byte order 0 sends it high byte first (7, 231); byte order 1 below
    // sends 231, 7. The six values before it are sent in the order they are passed.
    EXPECT_EQ(request(0), (Bytes{16, 30, 15, 12, 24, 12, 7, 231}));
    EXPECT_EQ(CmdSetRealTimeClock(line.port, 1, 30, 15, 12, 24, 12, 2023), 0);
    EXPECT_EQ(request(1), (Bytes{16, 30, 15, 12, 24, 12, 231, 7}));
    // The module keeps the seven bytes of the last accepted write, here the order-1 request.
    EXPECT_EQ(line.module.content().Clock, (Bytes{30, 15, 12, 24, 12, 231, 7}));

    line.module.setHandler(16, answerWith({11, 1}, false)); // not judged
    EXPECT_EQ(CmdSetRealTimeClock(line.port, 0, 0, 0, 0, 1, 1, 2024), 0);
    line.module.setFault(ModuleFault::Silence, 1);
    expectSilence();
    // Only the failed exchange comes back as a result: silence gives 3.
    EXPECT_EQ(CmdSetRealTimeClock(line.port, 0, 0, 0, 0, 1, 1, 2024), 3);
}

TEST_F(CommandTest, StartSamplingReplies)
{
    // Start sampling maps refusal codes 5, 6 and 7 to 12, 16 and 21, and code 1 to 20; other codes
    // give 23. Without the flag any reply gives 22, and a reply of another type gives 5.
    struct Case {
        Bytes reply;
        bool flag;
        uint8_t result;
    } cases[] = {
        {{10}, true, 0},      {{10}, false, 22},    {{11, 1}, true, 20},  {{11, 5}, true, 12},
        {{11, 6}, true, 16},  {{11, 7}, true, 21},  {{11, 9}, true, 23},  {{11, 0}, true, 23},
        {{11, 6}, false, 22}, {{12}, true, 5},
    };
    for (const auto& c : cases) {
        line.module.clearRequests();
        line.module.setHandler(21, answerWith(c.reply, c.flag));
        uint8_t result = 0xFF;
        CmdStartSampling(line.port, 3, result);
        EXPECT_EQ(result, c.result) << int(c.reply[0]) << "/" << (c.reply.size() > 1 ? int(c.reply[1]) : -1) << " flag " << c.flag;
        EXPECT_EQ(request(0), (Bytes{21, 3}));
    }
}

TEST_F(CommandTest, StartAndStopSampling)
{
    uint8_t result = 0xFF;
    CmdStartSampling(line.port, 1, result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(line.module.content().Sampling);
    // The module records the cycle number sent after type 21.
    EXPECT_EQ(line.module.content().StartedCycle, 1);
    configure([](Content& c) { c.Refusals[21] = 6; });
    CmdStartSampling(line.port, 9, result);
    EXPECT_EQ(result, 16);

    CmdStopSampling(line.port, result);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(line.module.content().Sampling);
    // Requests 0 and 1 are the two starts; the refused one was sent too. The stop is the third
    // request and is the type byte alone.
    EXPECT_EQ(request(2), (Bytes{22}));
    line.module.setHandler(22, answerWith({11, 1}, false)); // not judged
    CmdStopSampling(line.port, result);
    EXPECT_EQ(result, 0);
    // A truncated header in the reply gives 4 even though stop does not judge the reply's content.
    line.module.setFault(ModuleFault::TruncatedHeader, 1);
    CmdStopSampling(line.port, result);
    EXPECT_EQ(result, 4);
}

// Stop sampling, the clock and the component writes take whatever a module answers, but for its explicit
// refusal (11 with the flag), which they judge as a refused clear is judged: the same code for the same
// reply. A component write tells that the module refused it; the refused block ends the write (no
// extended block after a refused block).
TEST_F(CommandTest, StopClockAndComponentWritesFailOnTheRefusalAlone)
{
    // Only type 11 with the flag is judged: code 1 gives 20, and every other code gives 23, a
    // missing code included. Every other reply gives 0.
    struct Reply {
        Bytes payload;
        bool flag;
        uint8_t result;
    } replies[] = {
        {{11, 1}, true, 20},  {{11, 5}, true, 23},  {{11, 7}, true, 23}, {{11, 0}, true, 23}, {{11}, true, 23},
        {{10}, true, 0},      {{10}, false, 0},     {{11, 1}, false, 0}, {{24}, true, 0},     {{22, 11}, true, 0},
        {{99, 1}, true, 0},
    };
    TComponentInformation k;
    k.ComponentConfigurationBlockSize = 40;
    k.ComponentAvailability = 0x88; // with an extended block
    // The module's own handler for 5. It is put back before every round so that, in the
    // extended-block rows, the block write is accepted and the reply under test reaches message
    // 30.
    const SimulatedModule::Handler block = line.module.handler(5);
    const struct {
        const char* name;
        uint8_t message;       // answered with the reply
        Bytes sent;            // the messages that go out
        bool refusalEndsIt; // a refused block sends no extended block
        std::function<uint8_t(bool&)> run;
    } commands[] = {
        {"stop", 22, {22}, false,
         [&](bool&) {
             uint8_t result = 0xFF;
             CmdStopSampling(line.port, result);
             return result;
         }},
        {"clock", 16, {16}, false, [&](bool&) { return CmdSetRealTimeClock(line.port, 0, 0, 0, 12, 1, 1, 2024); }},
        {"block", 5, {5, 30}, true,
         [&](bool& refused) {
             uint8_t result = 0xFF;
             CmdSetComponentConfiguration(line.port, 2, k, result, &refused);
             return result;
         }},
        {"extended block", 30, {5, 30}, false,
         [&](bool& refused) {
             uint8_t result = 0xFF;
             CmdSetComponentConfiguration(line.port, 2, k, result, &refused);
             return result;
         }},
    };
    for (const auto& command : commands) {
        for (const Reply& r : replies) {
            const std::string what = std::string(command.name) + ", reply " + std::to_string(r.payload[0]) + "/"
                + (r.payload.size() > 1 ? std::to_string(r.payload[1]) : "-") + " flag " + std::to_string(r.flag);
            // What a clear answered alike gives.
            line.module.setHandler(13, answerWith(r.payload, r.flag));
            uint8_t clear = 0xFF;
            CmdClearData(line.port, clear);
            if (r.result != 0) {
                EXPECT_EQ(clear, r.result) << what;
            }

            line.module.setHandler(5, block);
            line.module.setHandler(command.message, answerWith(r.payload, r.flag));
            line.module.clearRequests();
            // refused starts as the opposite of what is expected, so the check below shows that
            // the command sets it in every row.
            bool refused = r.result == 0;
            EXPECT_EQ(command.run(refused), r.result) << what;
            if (command.message == 5 || command.message == 30) {
                EXPECT_EQ(refused, r.result != 0) << what;
            }
            // Only the block command stops after a refusal. When the extended block is refused,
            // both messages have already been sent.
            const Bytes sent = command.refusalEndsIt && r.result != 0 ? Bytes{5} : command.sent;
            EXPECT_EQ(types(), sent) << what;
        }
    }
    // A failed exchange is no refusal.
    line.module.setFault(ModuleFault::WrongChecksum, 1);
    // Preset to true, so the check shows that a broken frame (4) sets it back to false.
    bool refused = true;
    uint8_t result = 0xFF;
    CmdSetComponentConfiguration(line.port, 2, k, result, &refused);
    EXPECT_EQ(result, 4);
    EXPECT_FALSE(refused);
}

// The simulated module refuses stop, clock and the component writes as a module does.
TEST_F(CommandTest, TheModulesRefusalOfStopClockAndComponentWrites)
{
    configure([](Content& c) {
        c.Sampling = true;
        // The message-to-code map gives these results: stop refused with 1 gives 20, the clock
        // with 3 gives 23, the block with 1 gives 20, and later the extended block with 6 gives
        // 23.
        c.Refusals = {{22, 1}, {16, 3}, {5, 1}, {30, 6}};
    });
    uint8_t result = 0xFF;
    CmdStopSampling(line.port, result);
    EXPECT_EQ(result, 20);
    EXPECT_EQ(CmdSetRealTimeClock(line.port, 0, 0, 0, 12, 1, 1, 2024), 23);
    TComponentInformation k = line.module.content().Components[1];
    k.ComponentConfiguration.fill(0x42);
    CmdSetComponentConfiguration(line.port, 1, k, result);
    EXPECT_EQ(result, 20);
    configure([](Content& c) { c.Refusals.erase(5); });
    k.ComponentAvailability |= ExtendedBlockBit;
    CmdSetComponentConfiguration(line.port, 1, k, result);
    EXPECT_EQ(result, 23);
    const Content after = line.module.content();
    EXPECT_TRUE(after.Sampling);
    // The refused stop and clock left the module as it was: it is still sampling and holds no
    // clock.
    EXPECT_TRUE(after.Clock.empty());
    // The first component write ends at its refused block. The second sends 5 and then 30 once the
    // block is accepted.
    EXPECT_EQ(types(), (Bytes{22, 16, 5, 5, 30}));
}

// --- recent readings ------------------------------------------------------------------------------

TEST_F(CommandTest, RecentReadings)
{
    QString t1, t2, t3, t4, t5, gps;
    uint8_t count = 0, result = 0xFF;
    CmdGetRecentReadings(line.port, 2, 1, 0, t1, t2, t3, t4, t5, gps, count, result);
    ASSERT_EQ(result, 0);
    // The request is type 26 followed by the three arguments in order. The count comes from the
    // reply.
    EXPECT_EQ(request(0), (Bytes{26, 2, 1, 0}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(t1, QStringLiteral("Radon"));
    EXPECT_EQ(t2, QStringLiteral("123.4"));
    EXPECT_EQ(t3, QStringLiteral("Bq/m3"));
    EXPECT_EQ(t4, QStringLiteral("12:15:30"));
    EXPECT_EQ(t5, QStringLiteral("24.12.2023"));
    EXPECT_EQ(gps, QString::fromUtf8("50°12.3'N"));

    // Full-length texts without a terminating zero; 248 only becomes the degree sign in the position.
    configure([](Content& c) {
        // Texts of 17 bytes fill their field with no zero after them. The position uses 1 + 1 + 39
        // = 41 bytes. Byte 248 stays QChar(248) in a text, while in the position it becomes the
        // degree sign.
        c.ReadingsValueCount = 0;
        c.ReadingsTexts[0] = QByteArray(17, 'x');
        c.ReadingsTexts[1] = QByteArray(1, char(248));
        c.ReadingsTexts[4] = QByteArray(17, char(0xE9));
        c.ReadingsPosition = QByteArray(1, char(248)) + "C" + QByteArray(39, 'p');
    });
    CmdGetRecentReadings(line.port, 0, 0, 0, t1, t2, t3, t4, t5, gps, count, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t1, QString(17, QChar('x')));
    EXPECT_EQ(t2, QString(QChar(248)));
    EXPECT_EQ(t5, QString(17, QChar(0xE9)));
    EXPECT_EQ(gps, QString::fromUtf8("°C") + QString(39, QChar('p')));
}

TEST_F(CommandTest, RecentReadingsReplyIsNotJudgedButAFailedExchangeIs)
{
    // A flagless reply is decoded anyway: its first byte, 11, becomes the count and 'A','B' become
    // the first text. The position decodes from the zeroed remainder to an empty string.
    line.module.setHandler(26, answerWith({11, 'A', 'B'}, false));
    QString t1 = "old", t2, t3, t4, t5, gps;
    uint8_t count = 9, result = 0xFF;
    CmdGetRecentReadings(line.port, 0, 0, 0, t1, t2, t3, t4, t5, gps, count, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, 11);
    EXPECT_EQ(t1, QStringLiteral("AB"));
    EXPECT_EQ(gps, QString());

    t1 = "old";
    // A broken frame gives 4 and leaves the output strings untouched.
    line.module.setFault(ModuleFault::WrongChecksum, 1);
    CmdGetRecentReadings(line.port, 0, 0, 0, t1, t2, t3, t4, t5, gps, count, result);
    EXPECT_EQ(result, 4);
    EXPECT_EQ(t1, QStringLiteral("old"));
}

// --- a module on the bus --------------------------------------------------------------------------

TEST_F(CommandTest, CommandsReachAModuleAtItsBusAddress)
{
    // A module on the bus answers its own address, 42. The request goes out in the bus protocol
    // because the port's protocol is changed too.
    configure([](Content& c) {
        c.Bus = true;
        c.Address = 42;
    });
    line.port.Protocol = ProtocolBus;
    // Address 251 is answered as well. Address 41 gets no reply and ends with 3, after the long
    // wait.
    for (auto [address, expected] : {std::pair<uint8_t, uint8_t>{42, 0}, {251, 0}, {41, 3}}) {
        line.port.BusAddress = address;
        TComponentInformation k;
        uint8_t result = 0xFF;
        CmdGetComponentInformation(line.port, 1, k, result);
        EXPECT_EQ(result, expected) << int(address);
        if (expected == 0) {
            EXPECT_EQ(k.ComponentName, QByteArray("Temp"));
        }
    }
    // A reply from another address is a frame error.
    line.port.BusAddress = 42;
    // The module answers from an address other than 42. That is a frame error, 4, and not a
    // silence.
    line.module.setFault(ModuleFault::WrongBusAddress, 1);
    TZEMT_ModuleID id;
    uint8_t result = 0xFF;
    CmdGetModuleID(true, line.port, id, result);
    EXPECT_EQ(result, 4);
}
