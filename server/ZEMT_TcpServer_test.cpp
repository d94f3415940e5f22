/*
 * Tests the relay server's parts one at a time and then the running server. The frame reader is
 * checked on whole frames, on every prefix, on malformed input with the exact count of bytes it
 * drops, and on which frames it treats as server commands. The reply builder and module-reply
 * reader are checked on exact bytes. The relay runs against a simulated module on a pty. The
 * client stream is checked on framing and on the cost of garbage. Live server tests use raw TCP
 * clients and observe the server's signals through ServerReports.
 */
#include "ZEMT_TcpServer.h"

#include "ComPortHandler.h"
#include "PtyPair.h"
#include "RawTcpClient.h"
#include "ScriptedInstrumentServer.h"
#include "SimulatedModule.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>

namespace {

using Bytes = std::vector<uint8_t>;

// With the default bus of -1 the frame is plain ('B', three header bytes); any other value makes a
// bus frame carrying that address, as the reader tests show.
Bytes frame(const QByteArray& payload, bool flag, int bus = -1)
{
    const QByteArray f = MakeInstrumentFrame(payload, flag, bus);
    return Bytes(f.begin(), f.end());
}

// Each int is appended as one char, so byte literals such as 0xE0 keep their value in the
// QByteArray.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int x : b)
        a.append(char(x));
    return a;
}

// Size is header + payload + two checksum bytes + end byte: a one-byte plain payload gives 3 + 1 +
// 3 = 7 with the payload at 3, and 128 bus bytes give 4 + 128 + 3 = 135 with the payload at 4.
TEST(ClientFrameReader, WellFormedFrames)
{
    const Bytes plain = frame(bytes({0xE0}), true);
    TClientFrame f = ReadClientFrame(plain.data(), plain.size());
    EXPECT_EQ(f.Status, TClientFrameStatus::Frame);
    EXPECT_EQ(f.Consumed, 7u);
    EXPECT_FALSE(f.Bus);
    EXPECT_TRUE(f.flag());
    EXPECT_EQ(f.PayloadOffset, 3u);
    EXPECT_EQ(f.PayloadLength, 1u);

    const Bytes bus = frame(QByteArray(128, 'x'), false, 7);
    f = ReadClientFrame(bus.data(), bus.size());
    EXPECT_EQ(f.Status, TClientFrameStatus::Frame);
    EXPECT_EQ(f.Consumed, 135u);
    EXPECT_TRUE(f.Bus);
    EXPECT_EQ(f.BusAddress, 7);
    EXPECT_FALSE(f.flag());
    EXPECT_EQ(f.PayloadOffset, 4u);
    EXPECT_EQ(f.PayloadLength, 128u);

    // Only the first of two frames is taken.
    Bytes two = plain;
    two.insert(two.end(), bus.begin(), bus.end());
    f = ReadClientFrame(two.data(), two.size());
    // Consumed stops at the first frame's 7 bytes; the bus frame after it is left for the next
    // call.
    EXPECT_EQ(f.Consumed, 7u);
}

// Prefix lengths from 0 up to one short of the frame must all be Incomplete, including the empty
// prefix and a cut inside the bus address byte.
TEST(ClientFrameReader, EveryPrefixOfAFrameAsksForMore)
{
    for (const Bytes& whole : {frame(bytes({12, 1, 2, 3}), true), frame(bytes({12}), true, 250)}) {
        for (size_t n = 0; n < whole.size(); ++n)
            EXPECT_EQ(ReadClientFrame(whole.data(), n).Status, TClientFrameStatus::Incomplete) << n;
    }
}

// A bad header drops only the header bytes read so far, while a bad checksum or end byte drops the
// whole frame. A stray byte before a start byte drops just that one byte, so the reader
// resynchronises at the next byte.
TEST(ClientFrameReader, MalformedFramesAreDroppedAsTheServerReadsThem)
{
    const Bytes good = frame(bytes({12, 1}), true);
    struct Case {
        const char* what;
        Bytes data;
        size_t dropped;
    };
    std::vector<Case> cases;
    cases.push_back({"no start byte", {0x00, 'B'}, 1});
    cases.push_back({"E alone", {'E'}, 1});
    Bytes complement = good;
    // Byte 2 of a plain frame is the complement of the length byte, so flipping one bit breaks the
    // header and drops 3 bytes.
    complement[2] ^= 1;
    cases.push_back({"complement", complement, 3});
    Bytes busComplement = frame(bytes({12}), true, 5);
    // In a bus frame the complement moves to byte 3, behind the address, so 4 bytes are dropped.
    busComplement[3] ^= 0x10;
    cases.push_back({"bus complement", busComplement, 4});
    Bytes sum = good;
    // The good frame has 2 payload bytes at 3 and 4, so the checksum sits at 5 (low) and 6 (high)
    // and the end byte at 7.
    sum[5] ^= 1;
    cases.push_back({"checksum low", sum, good.size()});
    Bytes sumHigh = good;
    sumHigh[6] ^= 1;
    cases.push_back({"checksum high", sumHigh, good.size()});
    Bytes end = good;
    end.back() = 'X';
    cases.push_back({"end byte", end, good.size()});
    for (const auto& c : cases) {
        const TClientFrame f = ReadClientFrame(c.data.data(), c.data.size());
        EXPECT_EQ(f.Status, TClientFrameStatus::Discard) << c.what;
        EXPECT_EQ(f.Consumed, c.dropped) << c.what;
        EXPECT_EQ(ClientFrameAction(f, c.data.data()), TClientFrameAction::NoReply) << c.what;
    }
}

// Only plain, flagged frames whose payload is exactly E0 or E1, or E2 followed by one port byte,
// become server commands. A missing flag, an extra or missing byte, another code or a bus header
// sends the frame on to the module.
TEST(ClientFrameReader, OnlyTheClientsOwnCommandFramesAreServerCommands)
{
    struct Case {
        const char* what;
        Bytes data;
        TClientFrameAction action;
    } cases[] = {
        {"list", frame(bytes({0xE0}), true), TClientFrameAction::ServerCommand},
        {"next", frame(bytes({0xE1}), true), TClientFrameAction::ServerCommand},
        {"select", frame(bytes({0xE2, 3}), true), TClientFrameAction::ServerCommand},
        {"list without flag", frame(bytes({0xE0}), false), TClientFrameAction::Relay},
        {"select without flag", frame(bytes({0xE2, 3}), false), TClientFrameAction::Relay},
        {"cycle step beginning with E0", frame(bytes({0xE0, 0x01, 0x02, 0x03}), false), TClientFrameAction::Relay},
        {"list with more bytes", frame(bytes({0xE0, 0}), true), TClientFrameAction::Relay},
        {"select without a port", frame(bytes({0xE2}), true), TClientFrameAction::Relay},
        {"select with more bytes", frame(bytes({0xE2, 3, 0}), true), TClientFrameAction::Relay},
        {"close port message", frame(bytes({0xE9}), true), TClientFrameAction::Relay},
        {"bus list", frame(bytes({0xE0}), true, 5), TClientFrameAction::Relay},
        {"instrument command", frame(bytes({12, 255, 255, 255}), true), TClientFrameAction::Relay},
    };
    for (const auto& c : cases) {
        const TClientFrame f = ReadClientFrame(c.data.data(), c.data.size());
        EXPECT_EQ(f.Status, TClientFrameStatus::Frame) << c.what;
        if (f.Status != TClientFrameStatus::Frame)
            continue;
        EXPECT_EQ(ClientFrameAction(f, c.data.data()), c.action) << c.what;
    }
    // A default-constructed frame with no data must give NoReply.
    EXPECT_EQ(ClientFrameAction(TClientFrame{}, nullptr), TClientFrameAction::NoReply);
}

// Codes E4 to E8 give a one-byte payload. Length byte 0x80 has low seven bits 0, meaning one
// payload byte, 0x7F is its complement, and the checksum equals the code with a high byte of 0.
// The bus form starts with 'b' and the address.
TEST(ServerReplies, ExactFrames)
{
    struct Case {
        bool bus;
        uint8_t address, code;
        Bytes expected;
    } cases[] = {
        {false, 0, 0xE4, {0x42, 0x80, 0x7F, 0xE4, 0xE4, 0x00, 0x45}},
        {false, 0, 0xE5, {0x42, 0x80, 0x7F, 0xE5, 0xE5, 0x00, 0x45}},
        {false, 0, 0xE6, {0x42, 0x80, 0x7F, 0xE6, 0xE6, 0x00, 0x45}},
        {false, 0, 0xE7, {0x42, 0x80, 0x7F, 0xE7, 0xE7, 0x00, 0x45}},
        {false, 0, 0xE8, {0x42, 0x80, 0x7F, 0xE8, 0xE8, 0x00, 0x45}},
        {true, 5, 0xE8, {0x62, 0x05, 0x80, 0x7F, 0xE8, 0xE8, 0x00, 0x45}},
        {true, 250, 0xE7, {0x62, 0xFA, 0x80, 0x7F, 0xE7, 0xE7, 0x00, 0x45}},
    };
    for (const auto& c : cases) {
        uint8_t buffer[ServerFrameBufferSize];
        const size_t n = BuildServerReply(c.bus, c.address, c.code, nullptr, buffer);
        EXPECT_EQ(Bytes(buffer, buffer + n), c.expected) << int(c.code);
    }
    uint8_t buffer[ServerFrameBufferSize];
    // E3 without a connection entry, E0 and an ordinary code all yield no reply (0 bytes).
    EXPECT_EQ(BuildServerReply(false, 0, 0xE3, nullptr, buffer), 0u);
    EXPECT_EQ(BuildServerReply(false, 0, 0xE0, nullptr, buffer), 0u);
    EXPECT_EQ(BuildServerReply(false, 0, 0x12, nullptr, buffer), 0u);
}

// A 39-byte payload gives 3 + 39 + 3 = 45 bytes. The length byte 0xA6 has low bits 38 (39 bytes),
// and 0x59 is its complement. After the code and port, the name is written as its length (4) and
// its characters, zero-padded to 39.
TEST(ServerReplies, ConnectionEntryOfABusPort)
{
    const TConnectionEntry e = BusPortConnectionEntry(3, QStringLiteral("Hall"));
    uint8_t buffer[ServerFrameBufferSize];
    const size_t n = BuildServerReply(false, 0, 0xE3, &e, buffer);
    ASSERT_EQ(n, 45u);
    Bytes payload = {0xE3, 3, 201, 0, 0, 0, 4, 'H', 'a', 'l', 'l'};
    payload.resize(39, 0);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{0x42, 0xA6, 0x59}));
    EXPECT_EQ(Bytes(buffer + 3, buffer + 42), payload);
    // The checksum is the 16-bit sum of the payload bytes, stored low byte first.
    uint16_t sum = 0;
    for (uint8_t b : payload)
        sum = uint16_t(sum + b);
    EXPECT_EQ(buffer[42], sum & 0xFF);
    EXPECT_EQ(buffer[43], sum >> 8);
    EXPECT_EQ(buffer[44], 0x45);
}

// Replies arriving as the serial reads would return them: each call takes what is queued, up to Count.
struct ScriptedReads {
    std::deque<uint8_t> bytes;
    // Records the Count of every call, so a test can bound how many reads a reply took.
    std::vector<size_t> asked;
    TReplyReader reader()
    {
        return [this](uint8_t* Data, size_t Count) -> size_t {
            asked.push_back(Count);
            size_t n = 0;
            while (n < Count && !bytes.empty()) {
                Data[n++] = bytes.front();
                bytes.pop_front();
            }
            return n;
        };
    }
};

// A reply with a sound structure is passed on byte for byte even if its checksum is wrong. An
// empty line is smNoReply, and a wrong start, complement, length or end byte is smMalformedReply
// with the size cleared. Each case must finish within three reads.
TEST(ModuleReplies, PassedOnUnchangedOrJudged)
{
    Bytes badSum = frame(bytes({10, 1, 2}), true);
    // Payload {10, 1, 2} occupies bytes 3 to 5, so byte 6 is the checksum's low byte.
    badSum[6] ^= 0xFF;
    struct Case {
        const char* what;
        Bytes line;
        uint8_t code;
    } cases[] = {
        {"plain reply", frame(bytes({10, 1, 2}), true), 0},
        {"bus reply", frame(QByteArray(128, 'z'), true, 9), 0},
        {"checksum not judged", badSum, 0},
        {"silence", {}, smNoReply},
        {"no start byte", {'x', 0x80, 0x7F, 10, 10, 0, 'E'}, smMalformedReply},
        {"short header", {'B', 0x80}, smMalformedReply},
        {"complement", {'B', 0x80, 0x7E, 10, 10, 0, 'E'}, smMalformedReply},
        {"short payload", {'B', 0x83, 0x7C, 10, 1}, smMalformedReply},
        {"end byte", {'B', 0x80, 0x7F, 10, 10, 0, 'F'}, smMalformedReply},
    };
    for (const auto& c : cases) {
        ScriptedReads reads;
        reads.bytes.assign(c.line.begin(), c.line.end());
        uint8_t reply[ServerFrameBufferSize];
        // Preset to a non-zero value so that a failure path which leaves the size untouched is
        // caught.
        size_t size = 99;
        EXPECT_EQ(ReceiveModuleReply(reads.reader(), reply, size), c.code) << c.what;
        if (c.code == 0)
            EXPECT_EQ(Bytes(reply, reply + size), c.line) << c.what;
        else
            EXPECT_EQ(size, 0u) << c.what;
        EXPECT_LE(reads.asked.size(), 3u) << c.what;
    }
}

// A simulated module on its own pty, reached as COM port 2 and opened as the server opens its
// ports. Requests with code 0x70 are echoed back unchanged.
class RelayLine : public ::testing::Test {
protected:
    TestEnvironment env;
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    TComPort port;
    void SetUp() override
    {
        module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
        module.setHandler(0x70, [](const Bytes& r, SimulatedModule::Content&) {
            return std::optional<SimulatedReply>(SimulatedReply{r, true});
        });
        env.mapComPort(2, QString::fromStdString(pty.secondaryPath()));
        ASSERT_TRUE(OpenComPort(2, port));
        // A reply that must come is waited long, so that a loaded machine cannot make the wait run out;
        // a case that expects silence sets the short wait for itself.
        setReplyWait(2000);
    }
    void setReplyWait(int32_t ms)
    {
        port.ReadTotalTimeOut = ms;
        ConfigurePort(port);
    }
    void TearDown() override { CloseComPort(port); }

    // Returns whatever RelayFrame produced: the module's reply, or the server's own E7/E8 frame
    // when there is no usable reply.
    Bytes relay(const Bytes& request)
    {
        const TClientFrame f = ReadClientFrame(request.data(), request.size());
        EXPECT_EQ(f.Status, TClientFrameStatus::Frame);
        uint8_t reply[ServerFrameBufferSize];
        const size_t n = RelayFrame(port, request.data(), f, reply);
        return Bytes(reply, reply + n);
    }
};

TEST_F(RelayLine, TheModulesReplyComesBackUnchanged)
{
    const Bytes request = frame(bytes({0x70, 1, 2, 3}), true);
    EXPECT_EQ(relay(request), request);
    ASSERT_EQ(module.requests().size(), 1u);
    // The module records only the payload, not the frame around it.
    EXPECT_EQ(module.requests()[0], (Bytes{0x70, 1, 2, 3}));
}

TEST_F(RelayLine, StaleBytesOnTheLineNeverAnswerTheNextRequest)
{
    // A late reply to an earlier request is waiting in the port's input.
    const Bytes late = frame(bytes({0x70, 9, 9}), true);
    pty.write(late);
    // Waits until the late bytes are really queued on the line; otherwise the test could pass with
    // nothing stale to purge.
    ASSERT_TRUE(pty.waitForQueued(late.size()));
    const Bytes request = frame(bytes({0x70, 4, 5}), true);
    EXPECT_EQ(relay(request), request);
}

TEST_F(RelayLine, SilenceAndBrokenRepliesInTheFormOfTheRequest)
{
    setReplyWait(200);
    module.setFault(ModuleFault::Silence, 1);
    // Silence is answered with E8 and a broken reply with E7, each in the form of the request.
    EXPECT_EQ(relay(frame(bytes({0x70}), true)), (Bytes{0x42, 0x80, 0x7F, 0xE8, 0xE8, 0x00, 0x45}));
    // What does come, the start of a cut frame or a whole frame with the wrong end, is waited long.
    setReplyWait(2000);
    module.setFault(ModuleFault::TruncatedHeader, 1);
    EXPECT_EQ(relay(frame(bytes({0x70}), true)), (Bytes{0x42, 0x80, 0x7F, 0xE7, 0xE7, 0x00, 0x45}));
    module.setFault(ModuleFault::WrongEndByte, 1);
    EXPECT_EQ(relay(frame(bytes({0x70}), true)), (Bytes{0x42, 0x80, 0x7F, 0xE7, 0xE7, 0x00, 0x45}));
    // A plain module ignores bus frames: the bus request gets the bus form of "no reply".
    setReplyWait(200);
    // The address 5 of the request is carried into the E8 reply.
    EXPECT_EQ(relay(frame(bytes({0x70}), true, 5)), (Bytes{0x62, 0x05, 0x80, 0x7F, 0xE8, 0xE8, 0x00, 0x45}));
    // And the line works again.
    setReplyWait(2000);
    const Bytes request = frame(bytes({0x70, 7}), true);
    EXPECT_EQ(relay(request), request);
}

// The handle is closed through a copy and the fixture's port marked invalid, so the relay meets a
// port it cannot use and answers E8.
TEST_F(RelayLine, AClosedPortGivesNoReply)
{
    TComPort closed = port;
    CloseComPort(closed);
    port.Handle = InvalidPortHandle;
    EXPECT_EQ(relay(frame(bytes({0x70}), true)), (Bytes{0x42, 0x80, 0x7F, 0xE8, 0xE8, 0x00, 0x45}));
}

} // namespace

// ---- The stream of one client

namespace {

TEST(ClientFrameStream, FramesInPiecesAndGarbageBetweenThem)
{
    const Bytes a = frame(bytes({0x70, 1, 2}), true), b = frame(bytes({0xE0}), true, 5);
    Bytes all = {0x00, 'x'};
    all.insert(all.end(), a.begin(), a.end());
    // The stream is fed one byte at a time, so every frame arrives in pieces. Next returns the
    // frame's bytes, or null when more are needed. The expected drops are 2 stray bytes plus the 3
    // bytes of the bad header.
    all.insert(all.end(), {'B', 0x80, 0x80}); // a header whose complement is wrong
    all.insert(all.end(), b.begin(), b.end());
    TClientFrameStream stream;
    std::vector<Bytes> frames;
    size_t dropped = 0;
    for (uint8_t byte : all) {
        stream.Append(&byte, 1);
        TClientFrame f;
        while (const uint8_t* data = stream.Next(f)) {
            if (f.Status == TClientFrameStatus::Frame)
                frames.emplace_back(data, data + f.Consumed);
            else
                dropped += f.Consumed;
        }
    }
    EXPECT_EQ(frames, (std::vector<Bytes>{a, b}));
    EXPECT_EQ(dropped, 2u + 3u);
    EXPECT_EQ(stream.Buffered(), 0u);
}

// A long stream of garbage is dropped byte by byte; what the stream moves to keep its buffer small must
// stay in proportion to what it received (dropping by erasing the front would move about n*n/2 bytes for
// each chunk of n).
TEST(ClientFrameStream, GarbageCostsInProportionToItsLength)
{
    // 256 chunks of 4096 bytes is 1 MiB of 0x13, which is never a start byte, so every Next drops
    // a single byte. Bytes moved by compaction must not exceed the 1 MiB received.
    TClientFrameStream stream;
    const Bytes chunk(4096, 0x13);
    const size_t chunks = 256;
    size_t frames = 0;
    for (size_t i = 0; i < chunks; ++i) {
        stream.Append(chunk.data(), chunk.size());
        TClientFrame f;
        // Half a chunk read before the next arrives, so that the buffer has to be compacted.
        for (size_t k = 0; k < chunk.size() / 2 && stream.Next(f); ++k) {
        }
    }
    TClientFrame f;
    while (stream.Next(f))
        frames += f.Status == TClientFrameStatus::Frame ? 1 : 0;
    // After all the garbage, a well-formed "next" command must still be recognised as a frame.
    const Bytes end = frame(bytes({0xE1}), true);
    stream.Append(end.data(), end.size());
    ASSERT_NE(stream.Next(f), nullptr);
    EXPECT_EQ(f.Status, TClientFrameStatus::Frame);
    EXPECT_EQ(frames, 0u);
    EXPECT_LE(stream.BytesMoved(), uint64_t(chunks) * chunk.size());
}

// ---- The server

// What the server reported, from whichever thread. The record is shared with the connections, so that
// what the server reports while it stops, after the test's own objects are gone, still has a place.
class ServerReports {
public:
    // Direct connections run the handlers on the emitting thread, so every access to the record
    // takes its mutex. Each lambda holds its own copy of the shared pointer.
    explicit ServerReports(TZEMT_TcpServer& server)
    {
        auto r = m_record;
        QObject::connect(&server, &TZEMT_TcpServer::logLines, &server, [r](const QStringList& l) {
            std::lock_guard lock(r->m);
            r->lines << l;
        }, Qt::DirectConnection);
        QObject::connect(&server, &TZEMT_TcpServer::clientDisconnected, &server, [r] {
            std::lock_guard lock(r->m);
            ++r->disconnects;
        }, Qt::DirectConnection);
    }
    QStringList logged() const
    {
        std::lock_guard lock(m_record->m);
        return m_record->lines;
    }
    int disconnects() const
    {
        std::lock_guard lock(m_record->m);
        return m_record->disconnects;
    }
    // Polls every 10 ms, 600 times, so it gives up after about six seconds.
    bool waitFor(const QString& prefix) const
    {
        for (int i = 0; i < 600; ++i) {
            for (const QString& l : logged())
                if (l.startsWith(prefix))
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    struct Record {
        std::mutex m;
        QStringList lines;
        int disconnects = 0;
    };
    std::shared_ptr<Record> m_record = std::make_shared<Record>();
};

const Bytes EndOfList = {0x42, 0x80, 0x7F, 0xE4, 0xE4, 0x00, 0x45};

// A client counts as served when a "next" command (E1) brings back the 7-byte E4 frame.
bool served(RawTcpClient& c) { return c.exchange(frame(bytes({0xE1}), true), 7) == EndOfList; }

TEST(Server, AClientThreadThatCannotBeStartedIsLoggedAndTheServerGoesOn)
{
    TestEnvironment env;
    TZEMT_TcpServer server;
    ServerReports reports(server);
    auto starts = std::make_shared<std::atomic<int>>(0);
    // The first start throws as thread creation would on exhausted resources, and later starts go
    // to the server's own starter. The counter is shared so that copies of the lambda count
    // together.
    server.StartClientThread = [standard = server.StartClientThread, starts](std::function<void()> work) {
        if ((*starts)++ == 0)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return standard(std::move(work));
    };
    server.StartServer(0);
    ASSERT_TRUE(server.IsListening());

    RawTcpClient first(server.ListeningPort());
    // The first client's connection is closed by the server instead of being served, and the
    // server keeps listening.
    EXPECT_TRUE(first.endedByPeer());
    EXPECT_TRUE(reports.waitFor(QStringLiteral("Could not serve 127.0.0.1")));

    RawTcpClient second(server.ListeningPort());
    EXPECT_TRUE(served(second));
    EXPECT_TRUE(server.IsListening());
    EXPECT_EQ(server.ConnectedClients(), 1);
}

TEST(Server, ClientsBeyondTheBoundAreRefusedUntilOneLeaves)
{
    TestEnvironment env;
    TZEMT_TcpServer server;
    // The bound is 64 by default; lowering it to 2 lets a third client reach it.
    EXPECT_EQ(server.MaxClients, 64);
    server.MaxClients = 2;
    ServerReports reports(server);
    server.StartServer(0);
    const quint16 port = server.ListeningPort();

    auto a = std::make_unique<RawTcpClient>(port);
    RawTcpClient b(port);
    EXPECT_TRUE(served(*a));
    EXPECT_TRUE(served(b));
    RawTcpClient c(port);
    EXPECT_TRUE(c.endedByPeer());
    EXPECT_TRUE(reports.waitFor(QStringLiteral("Connection refused: 127.0.0.1 (2 clients served)")));

    a.reset();
    // Waits up to about six seconds for the server to notice that the first client has gone before
    // connecting another.
    for (int i = 0; i < 600 && server.ConnectedClients() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    RawTcpClient d(port);
    EXPECT_TRUE(served(d));
    EXPECT_TRUE(served(b));
}

TEST(Server, ReportsClientsComingAndGoing)
{
    TestEnvironment env;
    TZEMT_TcpServer server;
    ServerReports reports(server);
    server.StartServer(0);
    {
        RawTcpClient a(server.ListeningPort());
        EXPECT_TRUE(served(a));
    }
    EXPECT_TRUE(reports.waitFor(QStringLiteral("Disconnected: 127.0.0.1")));
    const QStringList lines = reports.logged();
    const int connected = int(lines.indexOf(QStringLiteral("Connected to 127.0.0.1")));
    // The Connected line must not be the first one, so that the line in front of it exists to be
    // checked.
    ASSERT_GT(connected, 0);
    EXPECT_TRUE(lines[connected - 1].endsWith(QLatin1Char(':'))); // the date line in front
    // Exactly one clientDisconnected signal, for the one client that left.
    EXPECT_EQ(reports.disconnects(), 1);
}

} // namespace
