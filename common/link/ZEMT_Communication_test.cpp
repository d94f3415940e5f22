#include "ZEMT_Communication.h"

#include "BlockingWait.h"
#include "ModuleLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

TComPort plainPort()
{
    TComPort p;
    p.Handle = 7;
    return p;
}

TComPort busPort(uint8_t address)
{
    TComPort p;
    p.Handle = 7;
    p.Protocol = ProtocolBus;
    p.BusAddress = address;
    return p;
}

Bytes frameBytes(const TFrame& f) { return Bytes(f.Bytes.begin(), f.Bytes.begin() + ptrdiff_t(f.Size)); }

// Feeds a byte stream to ReceiveReply the way a read with time-outs would: each call gets at most what
// is left.
struct StreamResult {
    uint8_t result = 0xFF;
    uint8_t flag = 0xFF;
    uint8_t length = 0;
    TMessageBuffer buffer{};
};
StreamResult receive(const Bytes& stream, const TComPort& port)
{
    StreamResult r;
    size_t at = 0;
    const TReplyReader read = [&](uint8_t* data, size_t count) {
        const size_t n = std::min(count, stream.size() - at);
        std::copy_n(stream.begin() + ptrdiff_t(at), n, data);
        at += n;
        return n;
    };
    r.result = ReceiveReply(read, port, r.flag, r.length, r.buffer);
    return r;
}

Bytes replyFrame(const Bytes& payload, bool flag = true, std::optional<uint8_t> busAddress = std::nullopt)
{
    TComPort p = busAddress ? busPort(*busAddress) : plainPort();
    return frameBytes(BuildFrame(p, flag ? 1 : 0, payload.data(), uint8_t(payload.size())));
}

long long msSince(steady_clock::time_point t) { return duration_cast<milliseconds>(steady_clock::now() - t).count(); }

// The line is first in, first out: once the reply to a later request has come, whatever the module wrote
// before it has reached this end too, and was dropped by that exchange's purge or read by it. An exchange
// spoilt by such bytes is asked again; the next one then starts on a quiet line.
bool settle(ModuleLine& line)
{
    const int32_t saved = line.port.ReadTotalTimeOut;
    line.port.ReadTotalTimeOut = int32_t(ReplyTimeOut.count());
    bool clean = false;
    for (int attempt = 0; attempt < 5 && !clean; ++attempt) {
        TMessageBuffer buffer{};
        buffer[0] = 24;
        uint8_t flag = 1, length = 0;
        clean = SerialTransfer(line.port, flag, 1, length, buffer) == TransferSuccess && length == 22 && buffer[0] == 10;
    }
    line.port.ReadTotalTimeOut = saved;
    return clean;
}

} // namespace

TEST(FrameTest, RequestFrames)
{
    struct Case {
        TComPort port;
        uint8_t flag;
        Bytes payload;
        Bytes frame;
    } cases[] = {
        {plainPort(), 1, {0x0C, 0x03, 0x0C, 0x0A}, {0x42, 0x83, 0x7C, 0x0C, 0x03, 0x0C, 0x0A, 0x25, 0x00, 0x45}},
        {busPort(5), 1, {0x16}, {0x62, 0x05, 0x80, 0x7F, 0x16, 0x16, 0x00, 0x45}},
        {plainPort(), 0, {0x01}, {0x42, 0x00, 0xFF, 0x01, 0x01, 0x00, 0x45}},
        {plainPort(), 2, {0x01}, {0x42, 0x00, 0xFF, 0x01, 0x01, 0x00, 0x45}}, // only 1 asks for the flag
    };
    for (const auto& c : cases)
        EXPECT_EQ(frameBytes(BuildFrame(c.port, c.flag, c.payload.data(), uint8_t(c.payload.size()))), c.frame);
}

TEST(FrameTest, ControlByteAndLengthLimits)
{
    EXPECT_EQ(ControlByte(128, 1), 0xFF);
    EXPECT_EQ(ControlByte(1, 0), 0x00);
    const Bytes full(128, 0xFF);
    const Bytes frame = frameBytes(BuildFrame(plainPort(), 1, full.data(), 128));
    ASSERT_EQ(frame.size(), 134u);
    EXPECT_EQ(frame[1], 0xFF);
    EXPECT_EQ(frame[2], 0x00);
    EXPECT_EQ(frameBytes(BuildFrame(busPort(1), 1, full.data(), 128)).size(), 135u);
    EXPECT_EQ(BuildFrame(plainPort(), 1, full.data(), 0).Size, 0u);
    EXPECT_EQ(PayloadChecksum(full.data(), 128), uint16_t(128 * 255));
    Bytes wrap(128, 0xFF);
    wrap.resize(300, 0xFF);
    EXPECT_EQ(PayloadChecksum(wrap.data(), 300), uint16_t(300 * 255 % 65536));
}

TEST(FrameTest, ReplyHeaderChecks)
{
    struct Case {
        const char* what;
        TComPort port;
        Bytes header;
        bool ok;
    } cases[] = {
        {"plain", plainPort(), {0x42, 0x05, 0xFA}, true},
        {"plain with the flag", plainPort(), {0x42, 0x85, 0x7A}, true},
        {"two of three bytes", plainPort(), {0x42, 0x05}, false},
        {"bus start on a plain line", plainPort(), {0x62, 0x05, 0xFA}, false},
        {"bad complement", plainPort(), {0x42, 0x05, 0xFB}, false},
        {"bus", busPort(5), {0x62, 0x05, 0x05, 0xFA}, true},
        {"bus reply from another address", busPort(5), {0x62, 0x09, 0x05, 0xFA}, false},
        {"any address accepted by 251", busPort(251), {0x62, 0x09, 0x05, 0xFA}, true},
        {"plain start on a bus", busPort(5), {0x42, 0x05, 0x05, 0xFA}, false},
        {"bus header cut short", busPort(5), {0x62, 0x05, 0x05}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckReplyHeader(c.header.data(), c.header.size(), c.port), c.ok) << c.what;
}

TEST(FrameTest, ReceivedReplies)
{
    Bytes sum1234(19, 0xFF);
    sum1234.push_back(0x47); // 19 * 0xFF + 0x47 = 0x1234
    Bytes goodSum = replyFrame(sum1234);
    ASSERT_EQ(goodSum[goodSum.size() - 3], 0x34);
    Bytes swappedSum = goodSum;
    std::swap(swappedSum[swappedSum.size() - 3], swappedSum[swappedSum.size() - 2]);
    Bytes badEnd = replyFrame({10, 1});
    badEnd.back() = 0x46;
    Bytes noEnd = replyFrame({10, 1});
    noEnd.pop_back();
    Bytes cutPayload = replyFrame({10, 1, 2, 3});
    cutPayload.resize(5);

    struct Case {
        const char* what;
        Bytes stream;
        uint8_t result;
        uint8_t length;
        uint8_t flag;
    } cases[] = {
        {"nothing", {}, 3, 0, 0xFF},
        {"two header bytes", {0x42, 0x85}, 4, 0, 0xFF},
        {"control 0x85: six bytes with the flag", replyFrame({10, 1, 2, 3, 4, 5}, true), 0, 6, 1},
        {"control 0x05: six bytes without it", replyFrame({10, 1, 2, 3, 4, 5}, false), 0, 6, 0},
        {"checksum low byte first", goodSum, 0, 20, 1},
        {"checksum high byte first", swappedSum, 4, 20, 1},
        {"wrong end byte", badEnd, 4, 2, 1},
        {"no end byte", noEnd, 4, 2, 1},
        {"payload cut short", cutPayload, 4, 4, 1},
        {"128 bytes", replyFrame(Bytes(128, 7)), 0, 128, 1},
    };
    for (const auto& c : cases) {
        const auto r = receive(c.stream, plainPort());
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.length, c.length) << c.what;
        EXPECT_EQ(r.flag, c.flag) << c.what;
    }
    const auto r = receive(replyFrame({10, 1, 2, 3, 4, 5}), plainPort());
    EXPECT_EQ(Bytes(r.buffer.begin(), r.buffer.begin() + 6), (Bytes{10, 1, 2, 3, 4, 5}));

    // A bus reply is checked against the route's address.
    EXPECT_EQ(receive(replyFrame({10}, true, 9), busPort(5)).result, 4);
    EXPECT_EQ(receive(replyFrame({10}, true, 9), busPort(251)).result, 0);
    EXPECT_EQ(receive(replyFrame({10}, true, 5), busPort(5)).result, 0);
    EXPECT_EQ(receive(replyFrame({10}, true), busPort(5)).result, 4); // a plain reply on a bus
}

// --- the exchange on a real pseudo-terminal line --------------------------------------------------

class RawLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.mapComPort(2, QString::fromStdString(pty.secondaryPath()));
        port.Handle = OpenComPort(2);
        ASSERT_NE(port.Handle, InvalidPortHandle);
        // A reply that must come is waited long (a case that expects silence sets the short wait).
        port.ReadTotalTimeOut = int32_t(ReplyTimeOut.count());
        port.BaudRate = 9600;
        port.Bridge = BridgeSerial;
    }
    void TearDown() override { CloseComPort(port.Handle); }

    uint8_t exchange(const Bytes& request, uint8_t& flag, uint8_t& length, TMessageBuffer& buffer)
    {
        std::copy(request.begin(), request.end(), buffer.begin());
        return SerialTransfer(port, flag, uint8_t(request.size()), length, buffer);
    }

    TestEnvironment env;
    PtyPair pty;
    TComPort port;
};

TEST_F(RawLine, NoPortAndBadLengthsSendNothing)
{
    TMessageBuffer buffer{};
    uint8_t flag = 1, length = 0;
    TComPort none = port;
    none.Handle = InvalidPortHandle;
    EXPECT_EQ(SerialTransfer(none, flag, 1, length, buffer), TransferNoPort);
    EXPECT_EQ(SerialTransfer(port, flag, 0, length, buffer), TransferBadLength);
    EXPECT_EQ(SerialTransfer(port, flag, 129, length, buffer), TransferBadLength);
    EXPECT_TRUE(pty.drain(30ms).empty());
}

TEST_F(RawLine, SendsTheFrameAndReadsTheReply)
{
    std::thread far([&] {
        const Bytes request = pty.read(10, 30s);
        EXPECT_EQ(request, (Bytes{0x42, 0x83, 0x7C, 0x0C, 0x03, 0x0C, 0x0A, 0x25, 0x00, 0x45}));
        pty.write(replyFrame({10, 3, 42}));
    });
    TMessageBuffer buffer{};
    uint8_t flag = 1, length = 0;
    EXPECT_EQ(exchange({0x0C, 0x03, 0x0C, 0x0A}, flag, length, buffer), TransferSuccess);
    far.join();
    EXPECT_EQ(length, 3);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), (Bytes{10, 3, 42}));
}

TEST_F(RawLine, ConfiguresSpeedAndTimeOutsBeforeEveryExchange)
{
    for (auto [baud, expected] : {std::pair{9600, 9600u}, {19200, 256000u}, {256000, 256000u}, {0, 256000u}}) {
        port.BaudRate = baud;
        port.ReadTotalTimeOut = 120;
        ConfigurePort(port);
        TDeviceControl dc;
        SCOPED_TRACE(baud);
        EXPECT_TRUE(GetPortDeviceControl(port.Handle, dc));
        EXPECT_EQ(dc.BaudRate, expected);
        EXPECT_EQ(dc.Parity, 'N');
        EXPECT_EQ(dc.DataBits, 8);
        EXPECT_EQ(dc.StopBits, 1);
        TCommTimeouts t;
        EXPECT_TRUE(GetPortTimeouts(port.Handle, t));
        EXPECT_EQ(t.ReadIntervalTimeout, 120u);
        EXPECT_EQ(t.ReadTotalTimeoutConstant, 120u);
        EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
        EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
    }
}

TEST_F(RawLine, SilentLineGivesNoReplyAfterTheTimeOut)
{
    port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    TMessageBuffer buffer{};
    uint8_t flag = 1, length = 0;
    const auto start = steady_clock::now();
    EXPECT_EQ(exchange({22}, flag, length, buffer), TransferNoReply);
    EXPECT_GE(msSince(start), SilenceTimeOut.count() - 10);
}

// The two bytes must come before the wait runs out: it is the long one.
TEST_F(RawLine, PartialHeaderIsAFrameErrorNotSilence)
{
    std::thread far([&] {
        pty.read(7, 30s);
        pty.write({0x42, 0x80});
    });
    TMessageBuffer buffer{};
    uint8_t flag = 1, length = 0;
    EXPECT_EQ(exchange({22}, flag, length, buffer), TransferFrameError);
    far.join();
}

// A cancel (the program is ending) ends an exchange at once and passes silently (15): one requested
// while the reply is awaited - on a line whose wait would last a minute, and after half a header, which
// is no frame error then - ends that wait at the turn of the thread's wait hooks that requested it; while
// it stands nothing is sent; once it is withdrawn exchanges run as before.
TEST_F(RawLine, ACancelEndsTheExchangeAndSendsNothingMore)
{
    port.ReadTotalTimeOut = 60000;
    TMessageBuffer buffer{};
    uint8_t flag = 1, length = 0;
    for (const Bytes& before : {Bytes{}, Bytes{0x42, 0x80}}) {
        SCOPED_TRACE(before.size());
        // The turns are counted once the far end has done its part.
        std::atomic<bool> farDone = false;
        int turns = 0;
        {
            BlockingWait::TWaitHook hook([&] {
                if (farDone && ++turns == 3)
                    BlockingWait::RequestCancel();
            });
            std::thread far([&] {
                pty.read(7, 30s);
                if (!before.empty())
                    pty.write(before);
                farDone = true;
            });
            EXPECT_EQ(exchange({22}, flag, length, buffer), TransferCancelled);
            far.join();
        }
        EXPECT_EQ(turns, 3);
        EXPECT_EQ(exchange({22}, flag, length, buffer), TransferCancelled);
        EXPECT_TRUE(pty.drain(30ms).empty());
        BlockingWait::WithdrawCancel();
    }

    std::thread far([&] {
        pty.read(7, 30s);
        pty.write(replyFrame({10}));
    });
    port.ReadTotalTimeOut = int32_t(ReplyTimeOut.count());
    EXPECT_EQ(exchange({22}, flag, length, buffer), TransferSuccess);
    far.join();
}

TEST_F(RawLine, BusReplyAddressIsChecked)
{
    port.Protocol = ProtocolBus;
    for (auto [address, expected] : {std::pair<uint8_t, uint8_t>{5, 4}, {251, 0}, {9, 0}}) {
        port.BusAddress = address;
        std::thread far([&] {
            pty.read(8, 30s);
            pty.write(replyFrame({10}, true, 9));
        });
        TMessageBuffer buffer{};
        uint8_t flag = 1, length = 0;
        EXPECT_EQ(exchange({22}, flag, length, buffer), expected) << int(address);
        far.join();
    }
}

TEST_F(RawLine, EndlessStreamIsNeverReadBeyondOneFrame)
{
    // A far end that answers with a maximal frame followed by an endless flood.
    std::atomic<bool> stop = false;
    std::thread far([&] {
        pty.read(7, 30s);
        Bytes flood = replyFrame(Bytes(128, 0x42));
        flood.resize(flood.size() + 2000, 0x42);
        pty.write(flood);
        while (!stop) {
            pty.write(Bytes(64, 0x42));
            std::this_thread::sleep_for(5ms);
        }
    });
    TMessageBuffer buffer{};
    uint8_t flag = 1, length = 0;
    // The exchange ends with the frame although the flood goes on.
    EXPECT_EQ(exchange({22}, flag, length, buffer), TransferSuccess);
    EXPECT_EQ(length, 128);
    stop = true;
    far.join();
}

// --- against the simulated module -----------------------------------------------------------------

TEST(SimulatedModuleExchange, FaultsGiveTheirResultCodes)
{
    struct Case {
        ModuleFault fault;
        bool bus;
        milliseconds pause;
        uint8_t result;
    } cases[] = {
        {ModuleFault::None, false, 0ms, 0},
        {ModuleFault::None, true, 0ms, 0},
        {ModuleFault::Silence, false, 0ms, 3},
        {ModuleFault::TruncatedHeader, false, 0ms, 4},
        {ModuleFault::TruncatedHeader, true, 0ms, 4},
        {ModuleFault::ShortPayload, false, 0ms, 4},
        {ModuleFault::WrongChecksum, false, 0ms, 4},
        {ModuleFault::WrongEndByte, true, 0ms, 4},
        {ModuleFault::WrongBusAddress, true, 0ms, 4},
        {ModuleFault::TrailingGarbage, false, 0ms, 0},
        {ModuleFault::SplitReply, false, 10ms, 0},
        {ModuleFault::SplitReply, true, 10ms, 0},
        {ModuleFault::SplitReply, false, 600ms, 4}, // a gap longer than the time-out ends the read
        {ModuleFault::LateReply, false, 0ms, 3},
    };
    ModuleLine line(ReplyTimeOut);
    line.module.setLateDelay(600ms);
    for (const auto& c : cases) {
        // The short wait where nothing is to come in time (silence) and where the late and split replies
        // are measured against it; whatever does come, a whole frame or the start of a cut one, is waited
        // long.
        const bool unfinished = c.fault == ModuleFault::Silence || c.fault == ModuleFault::LateReply || c.pause >= 600ms;
        line.port.ReadTotalTimeOut = unfinished ? 250 : int32_t(ReplyTimeOut.count());
        line.module.configure([&](SimulatedModule::Content& m) {
            m.Bus = c.bus;
            m.Address = 17;
        });
        line.port.Protocol = c.bus ? ProtocolBus : 0;
        line.port.BusAddress = 17;
        line.module.setSplitPause(c.pause);
        line.module.setFault(c.fault, 1);
        const int before = line.module.repliesWritten();
        TMessageBuffer buffer{};
        buffer[0] = 24;
        uint8_t flag = 1, length = 0;
        // A reply later than the time-out (600 ms against 250) is no reply: each read waits no longer.
        EXPECT_EQ(SerialTransfer(line.port, flag, 1, length, buffer), c.result) << int(c.fault) << " bus " << c.bus;
        if (c.result == 0) {
            EXPECT_EQ(length, 22);
            EXPECT_EQ(buffer[0], 10);
        }
        // A late or stray reply must not answer the next case.
        if (c.fault != ModuleFault::Silence) {
            EXPECT_TRUE(line.module.waitForReplies(before + 1, 30s)) << int(c.fault);
        }
        ASSERT_TRUE(settle(line)) << int(c.fault) << " bus " << c.bus;
    }
}

TEST(SimulatedModuleExchange, LateBytesAreDiscardedByTheNextExchange)
{
    ModuleLine line(100ms);
    line.module.setLateDelay(400ms);
    line.module.setFault(ModuleFault::LateReply, 1);
    line.module.setHandler(0x70, [](const Bytes& r, SimulatedModule::Content&) {
        return std::optional<SimulatedReply>(SimulatedReply{r, true});
    });
    TMessageBuffer buffer{};
    buffer[0] = 0x70;
    buffer[1] = 1;
    uint8_t flag = 1, length = 0;
    EXPECT_EQ(SerialTransfer(line.port, flag, 2, length, buffer), TransferNoReply);
    ASSERT_TRUE(line.module.waitForReplies(1, 30s));
    // The late frame is queued at our end before the next exchange begins.
    ASSERT_TRUE(line.pty.waitForQueued(replyFrame({0x70, 1}).size()));

    buffer[0] = 0x70;
    buffer[1] = 2;
    flag = 1;
    line.port.ReadTotalTimeOut = int32_t(ReplyTimeOut.count()); // this answer must come
    EXPECT_EQ(SerialTransfer(line.port, flag, 2, length, buffer), TransferSuccess);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(buffer[1], 2); // the answer to this request, not the late one
}

TEST(SimulatedModuleExchange, ThreadsSharingOnePortTakeTurns)
{
    ModuleLine line(ReplyTimeOut);
    line.module.setHandler(0x70, [](const Bytes& r, SimulatedModule::Content&) {
        return std::optional<SimulatedReply>(SimulatedReply{r, true});
    });
    constexpr int threads = 4, rounds = 20;
    std::atomic<int> good = 0;
    std::vector<std::thread> clients;
    for (int t = 0; t < threads; ++t) {
        clients.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                TMessageBuffer buffer{};
                const Bytes request = {0x70, uint8_t(t), uint8_t(r), 0x42, 0x45};
                std::copy(request.begin(), request.end(), buffer.begin());
                uint8_t flag = 1, length = 0;
                if (SerialTransfer(line.port, flag, uint8_t(request.size()), length, buffer) == 0
                    && Bytes(buffer.begin(), buffer.begin() + length) == request)
                    ++good;
            }
        });
    }
    for (auto& c : clients)
        c.join();
    EXPECT_EQ(good, threads * rounds);
}

TEST(CurrentPortTest, StartsWithoutAPortAndKeepsWhatTheMainWindowSets)
{
    const TComPort initial = GetComPort();
    EXPECT_EQ(initial.Handle, InvalidPortHandle);
    EXPECT_EQ(initial.ReadTotalTimeOut, 800);
    EXPECT_EQ(initial.BaudRate, 9600);
    EXPECT_EQ(initial.Bridge, 0);
    EXPECT_EQ(initial.Protocol, 0);
    EXPECT_EQ(initial.BusAddress, 0);

    TComPort p = initial;
    p.Bridge = BridgeSerial | BridgeModem;
    p.BusAddress = 12;
    SetComPort(p);
    EXPECT_EQ(GetComPort().Bridge, BridgeSerial | BridgeModem);
    EXPECT_EQ(GetComPort().BusAddress, 12);
    SetComPort(initial);
}
