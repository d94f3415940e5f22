/*
 * Google Test cases drive the TCP route of the instrument link against a ScriptedInstrumentServer
 * on localhost, whose callback picks the bytes sent back for each recorded request and whether the
 * connection then closes. The fixture shortens the transfer read timeout for each test, then
 * disconnects and restores 32000 ms afterwards, so every test starts unconnected. The tests check
 * TcpTransfer and Transfer result codes: 0 for success, 32 when unconnected or given a bad length,
 * 4 for faulty frames, and TransferCancelled. They also check the ETcpClientError raised on a
 * failed connect, silence or a dropped link, and the connection-list, select and command calls
 * that travel over the same link.
 */
#include "BlockingWait.h"
#include "ScriptedInstrumentServer.h"
#include "ZEMT_ServerRoute.h"
#include "ZEMT_Communication.h"
#include "ZEMT_Access.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each int is cut to a char, so values from 0 to 255 land as raw bytes, e.g. {0xE2, 7} gives two
// bytes.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

// A bus of -1 gives a frame without a bus address, the form the server records for plain requests
// (see 256). The false second member leaves the connection open, unlike the closing case at 166.
ServerAction reply(const QByteArray& payload, bool flag = true, int bus = -1)
{
    return {MakeInstrumentFrame(payload, flag, bus), false};
}

// Fixed field values let ConnectionListOfEntries assert DeviceType 4, SoftwareVersion 9,
// DeviceFamily 2 and, by default, serial 12345 for every entry.
QByteArray entryPayload(uint8_t port, const QByteArray& name, uint16_t serial = 12345)
{
    TConnectionEntry e;
    e.Port = port;
    e.DeviceType = 4;
    e.SoftwareVersion = 9;
    e.SerialNumber = serial;
    e.DeviceFamily = 2;
    e.Name = name;
    return EncodeConnectionEntry(e);
}

class TcpRoute : public ::testing::Test {
protected:
    // 1500 ms keeps the silent-server case short; TearDown puts back the 32000 ms value.
    void SetUp() override { ServerRoute().TransferReadTimeout = 1500; }
    void TearDown() override
    {
        DisconnectServer();
        ServerRoute().TransferReadTimeout = 32000;
    }
    void connectTo(const ScriptedInstrumentServer& server)
    {
        ASSERT_TRUE(ConnectServer(QStringLiteral("127.0.0.1"), server.port()));
    }
    // Every route here uses Bridge 2; route(1, 5) makes requests carry bus address 5, as 116
    // checks.
    static TComPort route(uint8_t protocol = 0, uint8_t bus = 0)
    {
        TComPort p;
        p.Bridge = 2;
        p.Protocol = protocol;
        p.BusAddress = bus;
        return p;
    }
};

} // namespace

// The first call runs before any connect; the length checks that follow (0 and 129) must fail
// before a single byte reaches the server.
TEST_F(TcpRoute, NotConnectedOrBadLengthGives32AndSendsNothing)
{
    TMessageBuffer b{};
    uint8_t flag = 1, len = 0;
    EXPECT_EQ(TcpTransfer(route(), flag, 1, len, b), 32);

    ScriptedInstrumentServer server([](const auto&) { return reply(bytes({10})); });
    connectTo(server);
    EXPECT_EQ(TcpTransfer(route(), flag, 0, len, b), 32);
    EXPECT_EQ(TcpTransfer(route(), flag, 129, len, b), 32);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TcpRoute, ConnectToAClosedPortRaises)
{
    // The server goes out of scope at the brace, so nothing listens on its port any more.
    quint16 closedPort;
    {
        ScriptedInstrumentServer s([](const auto&) { return ServerAction{}; });
        closedPort = s.port();
    }
    // A failed connect raises instead of returning false, and leaves the link unconnected.
    EXPECT_THROW(ConnectServer(QStringLiteral("127.0.0.1"), closedPort), ETcpClientError);
    EXPECT_FALSE(ServerConnected());
}

TEST_F(TcpRoute, RequestFramesAndRepliesAsOnTheSerialLine)
{
    ScriptedInstrumentServer server([](const ScriptedInstrumentServer::Request& r) {
        if (r.busAddress >= 0)
            return reply(bytes({10, 1, 2}), true, r.busAddress);
        return reply(bytes({10, 7, 8, 9, 10, 11}), false);
    });
    connectTo(server);

    TMessageBuffer b{};
    b[0] = 0x0C;
    b[1] = 0x03;
    b[2] = 0x0C;
    b[3] = 0x0A;
    uint8_t flag = 1, len = 0;
    // The 4-byte request gets an unflagged 6-byte reply: len becomes 6, flag is cleared to 0 and
    // b[5] holds the last payload byte, 11.
    ASSERT_EQ(TcpTransfer(route(), flag, 4, len, b), 0);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(b[5], 11);
    ASSERT_EQ(server.requests().size(), 1u);
    // The recorded payload, framed again with the flag set, must equal these exact bytes, which
    // pins the request framing byte for byte.
    EXPECT_EQ(MakeInstrumentFrame(server.requests()[0].payload, true), bytes({0x42, 0x83, 0x7C, 0x0C, 0x03, 0x0C, 0x0A, 0x25, 0x00, 0x45}));

    b[0] = 0x16;
    flag = 1;
    // With protocol 1 and bus 5 the server answers on bus 5, so the reply keeps flag 1 and its
    // 3-byte payload.
    ASSERT_EQ(TcpTransfer(route(1, 5), flag, 1, len, b), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(server.requests()[1].busAddress, 5);
}

TEST_F(TcpRoute, FaultyRepliesGiveFrameErrors)
{
    struct Case {
        const char* what;
        QByteArray replyBytes;
        TComPort port;
    };
    // Each bad frame starts from a valid one and changes a single byte, so the case's label names
    // the check that must reject it.
    QByteArray badSum = MakeInstrumentFrame(bytes({10, 1}), true);
    badSum[5] = char(badSum[5] ^ 0x01);
    QByteArray badEnd = MakeInstrumentFrame(bytes({10, 1}), true);
    badEnd[badEnd.size() - 1] = 'X';
    QByteArray badComplement = MakeInstrumentFrame(bytes({10, 1}), true);
    badComplement[2] = 0;
    const Case cases[] = {
        {"wrong start", bytes({'X', 0x80, 0x7F, 10, 10, 0, 'E'}), route()},
        {"bad complement", badComplement, route()},
        {"bad checksum", badSum, route()},
        {"bad end byte", badEnd, route()},
        {"other bus address", MakeInstrumentFrame(bytes({10}), true, 9), route(1, 5)},
        {"no wildcard on this route", MakeInstrumentFrame(bytes({10}), true, 5), route(1, 251)},
        {"plain reply to a bus request", MakeInstrumentFrame(bytes({10, 0, 0}), true), route(1, 5)},
    };
    // Each case gets its own server and ends with a disconnect, so the next connectTo starts from
    // an unconnected link.
    for (const Case& c : cases) {
        const QByteArray r = c.replyBytes;
        ScriptedInstrumentServer server([r](const auto&) { return ServerAction{r, false}; });
        connectTo(server);
        TMessageBuffer b{};
        b[0] = 12;
        uint8_t flag = 1, len = 0;
        // All seven faults, including a bus mismatch and a plain reply on a bus route, must give
        // 4.
        EXPECT_EQ(TcpTransfer(c.port, flag, 1, len, b), 4) << c.what;
        DisconnectServer();
    }
}

TEST_F(TcpRoute, SilenceAndAClosedConnectionAreRaised)
{
    {
        ScriptedInstrumentServer silent([](const auto&) { return ServerAction{}; });
        connectTo(silent);
        TMessageBuffer b{};
        uint8_t flag = 1, len = 0;
        // With no reply, the call raises once the 1500 ms read timeout from SetUp runs out.
        EXPECT_THROW(TcpTransfer(route(), flag, 1, len, b), ETcpClientError);
        DisconnectServer();
    }
    {
        ScriptedInstrumentServer closing([](const auto&) {
            // Five bytes of a frame followed by a close: the reply stays incomplete, which must
            // raise rather than return a code.
            QByteArray half = MakeInstrumentFrame(bytes({10, 1, 2, 3}), true).left(5);
            return ServerAction{half, true};
        });
        connectTo(closing);
        TMessageBuffer b{};
        uint8_t flag = 1, len = 0;
        EXPECT_THROW(TcpTransfer(route(), flag, 1, len, b), ETcpClientError);
    }
}

// The reply wait of the TCP route lets the thread's wait hooks run: a reply taken in by the message loop
// they let run is the exchange's reply; a cancel one of them requests ends a wait that would last a
// minute at that turn with 15, raising nothing; while it stands nothing is sent.
TEST_F(TcpRoute, AReplyWaitLetsTheWaitHooksRunAndACancelEndsIt)
{
    // A 60 s timeout means the wait can end only through the reply or a cancel, never by timing
    // out.
    ServerRoute().TransferReadTimeout = 60000;
    std::atomic<bool> answer = false;
    ScriptedInstrumentServer server([&](const auto&) {
        if (!answer)
            return ServerAction{};
        // The 200 ms delay makes the wait loop turn at least once before the reply arrives, so
        // turns ends above zero.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return reply(bytes({10, 4, 5}));
    });
    connectTo(server);
    TMessageBuffer b{};
    uint8_t flag = 1, len = 0;

    answer = true;
    {
        int turns = 0;
        BlockingWait::TWaitHook hook([&] {
            ++turns;
            QCoreApplication::processEvents();
        });
        b[0] = 12;
        EXPECT_EQ(TcpTransfer(route(), flag, 1, len, b), 0);
        EXPECT_EQ(len, 3);
        EXPECT_EQ(b[2], 5);
        EXPECT_GT(turns, 0);
    }

    answer = false;
    int turns = 0;
    {
        // The cancel is requested on the third turn, and the wait must stop right there, leaving
        // turns at exactly 3.
        BlockingWait::TWaitHook hook([&] {
            if (++turns == 3)
                BlockingWait::RequestCancel();
        });
        b[0] = 12;
        EXPECT_EQ(TcpTransfer(route(), flag, 1, len, b), TransferCancelled);
    }
    EXPECT_EQ(turns, 3);
    // While the cancel stands, Transfer returns TransferCancelled without sending, so the server
    // has seen only the two earlier requests.
    EXPECT_EQ(Transfer(route(), flag, 1, len, b), TransferCancelled);
    EXPECT_EQ(server.requests().size(), 2u);
    // Withdrawing the cancel keeps it from reaching later tests.
    BlockingWait::WithdrawCancel();
}

TEST_F(TcpRoute, ConnectionListOfEntries)
{
    const QByteArray name32(32, 'N');
    int served = 0;
    ScriptedInstrumentServer server([&](const ScriptedInstrumentServer::Request& r) {
        const uint8_t type = uint8_t(r.payload[0]);
        // The list starts with a 0xE0 request and goes on with 0xE1 requests; resetting the
        // counter on 0xE0 serves three entries and then the 0xE4 end reply.
        if (type == 0xE0)
            served = 0;
        ++served;
        if (served == 1)
            return reply(entryPayload(3, name32));
        if (served == 2)
            return reply(entryPayload(7, "Bus-A"));
        if (served == 3)
            return reply(entryPayload(12, ""));
        return reply(bytes({0xE4}));
    });
    connectTo(server);
    TConnectionList list;
    ASSERT_EQ(GetServerConnectionList(list), 0);
    ASSERT_EQ(list.NumberOfConnections, 3);
    EXPECT_EQ(list.Connection[0].Port, 3);
    EXPECT_EQ(list.Connection[0].SerialNumber, 12345);
    EXPECT_EQ(list.Connection[0].DeviceType, 4);
    EXPECT_EQ(list.Connection[0].SoftwareVersion, 9);
    EXPECT_EQ(list.Connection[0].DeviceFamily, 2);
    // A 32-byte name comes back whole, and the third entry's empty name stays empty.
    EXPECT_EQ(list.Connection[0].Name, name32);
    EXPECT_EQ(list.Connection[1].Name, QByteArray("Bus-A"));
    EXPECT_TRUE(list.Connection[2].Name.isEmpty());
    const auto req = server.requests();
    ASSERT_EQ(req.size(), 4u);
    EXPECT_EQ(req[0].payload, bytes({0xE0}));
    EXPECT_EQ(req[1].payload, bytes({0xE1}));
    EXPECT_TRUE(req[0].flag);
    EXPECT_EQ(req[0].busAddress, -1);
}

TEST_F(TcpRoute, ConnectionListEdges)
{
    {
        ScriptedInstrumentServer empty([](const auto&) { return reply(bytes({0xE4})); });
        connectTo(empty);
        TConnectionList list;
        // A stale count of 9 must be reset to 0 by an immediate end reply.
        list.NumberOfConnections = 9;
        EXPECT_EQ(GetServerConnectionList(list), 0);
        EXPECT_EQ(list.NumberOfConnections, 0);
        DisconnectServer();
    }
    {
        // A server that never ends its list: 30 entries are kept and no more are asked for.
        ScriptedInstrumentServer endless([](const auto&) { return reply(entryPayload(1, "x")); });
        connectTo(endless);
        TConnectionList list;
        EXPECT_EQ(GetServerConnectionList(list), 0);
        EXPECT_EQ(list.NumberOfConnections, 30);
        // 30 entries are kept after 31 requests.
        EXPECT_EQ(endless.requests().size(), 31u);
        DisconnectServer();
    }
    {
        // A short entry and a name without its zero: nothing is read past the payload.
        ScriptedInstrumentServer odd([](const ScriptedInstrumentServer::Request& r) {
            if (uint8_t(r.payload[0]) == 0xE0)
                return reply(bytes({0xE3, 4, 1, 2, 0x39, 0x30, 1, 'A', 'B'}));
            return reply(bytes({0xE6}));
        });
        connectTo(odd);
        TConnectionList list;
        // The following 0xE6 reply gives 5, yet the entry read before it is kept.
        EXPECT_EQ(GetServerConnectionList(list), 5);
        ASSERT_EQ(list.NumberOfConnections, 1);
        EXPECT_EQ(list.Connection[0].SerialNumber, 12345);
        EXPECT_EQ(list.Connection[0].Name, QByteArray("AB"));
        DisconnectServer();
    }
    {
        // The server's own failure replies count as unexpected here, unmapped.
        ScriptedInstrumentServer failing([](const auto&) { return reply(bytes({0xE8})); });
        connectTo(failing);
        TConnectionList list;
        EXPECT_EQ(GetServerConnectionList(list), 5);
        EXPECT_EQ(list.NumberOfConnections, 0);
        DisconnectServer();
    }
    {
        // A truncated frame gives the frame error 4; TearDown closes this last connection.
        ScriptedInstrumentServer broken([](const auto&) { return ServerAction{bytes({'B', 0, 0}), false}; });
        connectTo(broken);
        TConnectionList list;
        EXPECT_EQ(GetServerConnectionList(list), 4);
        EXPECT_EQ(list.NumberOfConnections, 0);
    }
}

TEST_F(TcpRoute, SelectServerConnection)
{
    uint8_t answer = 0xE5;
    ScriptedInstrumentServer server([&](const auto&) { return reply(QByteArray(1, char(answer))); });
    connectTo(server);
    // Selecting port 7 sends 0xE2 followed by the port; a 0xE5 reply gives 0, 0xE6 gives 5, and an
    // unconnected link gives 32 without raising.
    EXPECT_EQ(SelectServerConnection(7), 0);
    EXPECT_EQ(server.requests()[0].payload, bytes({0xE2, 7}));
    answer = 0xE6;
    EXPECT_EQ(SelectServerConnection(7), 5);
    DisconnectServer();
    EXPECT_EQ(SelectServerConnection(7), 32);
}

TEST_F(TcpRoute, TransferMapsTheServersFailureRepliesOnlyWithTheFlag)
{
    struct Case {
        uint8_t type;
        bool flag;
        uint8_t result;
    } cases[] = {{0xE7, true, 4}, {0xE8, true, 3}, {0xE8, false, 0}, {0xE7, false, 0}, {10, true, 0}};
    for (const Case& c : cases) {
        ScriptedInstrumentServer server([c](const auto&) { return reply(QByteArray(1, char(c.type)), c.flag); });
        connectTo(server);
        TMessageBuffer b{};
        b[0] = 12;
        uint8_t flag = 1, len = 0;
        EXPECT_EQ(Transfer(route(), flag, 1, len, b), c.result) << int(c.type) << " " << c.flag;
        if (c.result == 0) {
            EXPECT_EQ(b[0], c.type);
        }
        DisconnectServer();
    }
    TMessageBuffer b{};
    uint8_t flag = 1, len = 0;
    EXPECT_EQ(Transfer(route(), flag, 1, len, b), 32);
}

TEST_F(TcpRoute, CommandsTravelThroughTheServer)
{
    ScriptedInstrumentServer server([](const ScriptedInstrumentServer::Request& r) {
        if (uint8_t(r.payload[0]) == 12) {
            // In the 30-byte module ID reply, byte 1 is the device type 4 and bytes 3 and 4 give
            // 12345 low byte first.
            QByteArray id(30, '\0');
            id[0] = 10;
            id[1] = 4;
            id[3] = char(0x39);
            id[4] = char(0x30);
            id[29] = 1;
            return reply(id);
        }
        return reply(bytes({0xE8}));
    });
    connectTo(server);
    TZEMT_ModuleID id;
    uint8_t result = 99;
    CmdGetModuleID(true, route(), id, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(id.DeviceType, 4);
    EXPECT_EQ(id.DeviceNumber, 12345);
    EXPECT_EQ(server.requests()[0].payload, bytes({12, 3, 12, 10}));
    // Any command other than 12 gets a flagged 0xE8 reply, which through the mapping checked above
    // gives result 3.
    CmdStopSampling(route(), result);
    EXPECT_EQ(result, 3);
}
