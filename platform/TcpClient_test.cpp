// The blocking TCP client's connect, on the loopback address: its failures, and its wait for a peer that
// does not complete the handshake.
#include "TcpClient.h"

#include "BlockingWait.h"
#include "LoopbackListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

namespace {

quint16 closedPort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return server.serverPort();
}

} // namespace

// The message names the host and port it could not reach. A host may come from a registration server's
// list or a settings file: a long one is quoted shortened to its first 40 characters and "…" (a name
// that long is no host name, and no name server is asked for it).
TEST(TcpClient, AConnectionThatCannotBeMadeSaysWhere)
{
    // A port of the loopback address that nobody listens on any more.
    const quint16 closed = closedPort();
    const QString huge(1536 * 1024, QLatin1Char('x'));
    const struct {
        const char* name;
        QString host;
        QString begins;
    } cases[] = {
        {"refused", QStringLiteral("127.0.0.1"), QStringLiteral("Could not connect to 127.0.0.1:%1: ").arg(closed)},
        {"a host name of 1.5 MB", huge,
         QStringLiteral("Could not connect to ") + huge.left(40) + QChar(0x2026) + QStringLiteral(":%1: ").arg(closed)},
    };
    for (const auto& c : cases) {
        TcpClient client;
        client.Host = c.host;
        client.Port = closed;
        client.ConnectTimeout = 20000;
        QString message;
        try {
            client.connect();
        } catch (const ETcpClientError& e) {
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith(c.begins)) << c.name << ": " << message.left(200).toStdString();
        EXPECT_LT(message.size(), c.begins.size() + 200) << c.name;
        EXPECT_FALSE(client.connected()) << c.name;
    }
}

// A connect fails with the same message whether the thread has wait hooks (and waits in slices) or not:
// a refusal at once, a peer that never answers the handshake when the connect's time runs out.
TEST(TcpClient, AFailedConnectSaysTheSameWithAndWithoutWaitHooks)
{
    HandshakeDroppingListener hanging;
    ASSERT_TRUE(hanging.full());
    const quint16 closed = closedPort();
    const struct {
        const char* name;
        quint16 port;
        QString reason;
    } cases[] = {
        {"refused", closed, QStringLiteral("Connection refused")},
        {"no answer to the handshake", hanging.port(), QStringLiteral("Socket operation timed out")},
    };
    for (const auto& c : cases) {
        for (const bool hooks : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (hooks ? ", with hooks" : ", without hooks"));
            int turns = 0;
            std::optional<BlockingWait::TWaitHook> hook;
            if (hooks)
                hook.emplace([&] { ++turns; });
            TcpClient client;
            client.Host = QStringLiteral("127.0.0.1");
            client.Port = c.port;
            client.ConnectTimeout = 300;
            QString message;
            bool cancelled = false;
            try {
                client.connect();
            } catch (const ETcpReadCancelled&) {
                cancelled = true;
            } catch (const ETcpClientError& e) {
                message = e.message();
            }
            EXPECT_FALSE(cancelled);
            EXPECT_EQ(message, QStringLiteral("Could not connect to 127.0.0.1:%1: %2").arg(c.port).arg(c.reason));
            EXPECT_FALSE(client.connected());
            if (hooks && c.port == hanging.port()) {
                EXPECT_GT(turns, 0);
            }
        }
    }
}

// A connect on a thread with wait hooks waits in slices and calls them in between: a handshake answered
// while they run makes the connection, and a cancel one of them requests ends a connect that would
// otherwise wait a minute at that turn, raising the cancelled kind. While the cancel stands a connect
// does not begin: the peer sees no connection.
TEST(TcpClient, AConnectLetsTheWaitHooksRunAndACancelEndsIt)
{
    // Withdrawn however the test ends: a cancel left standing would end every later wait.
    const struct Withdrawal {
        ~Withdrawal() { BlockingWait::WithdrawCancel(); }
    } withdrawal;
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "answered");
        HandshakeDroppingListener hanging;
        ASSERT_TRUE(hanging.full());
        TcpClient client;
        client.Host = QStringLiteral("127.0.0.1");
        client.Port = hanging.port();
        client.ConnectTimeout = 60000;
        int turns = 0;
        BlockingWait::TWaitHook hook([&] {
            if (++turns != 3)
                return;
            if (cancel)
                BlockingWait::RequestCancel();
            else
                hanging.makeRoom();
        });
        if (cancel) {
            EXPECT_THROW(client.connect(), ETcpReadCancelled);
            EXPECT_EQ(turns, 3);
            EXPECT_FALSE(client.connected());
        } else {
            EXPECT_NO_THROW(client.connect());
            EXPECT_TRUE(client.connected());
            EXPECT_GT(turns, 3);
        }
    }

    quint16 port = 0;
    const int listening = ListenOnLoopback(port);
    ASSERT_GE(listening, 0);
    TcpClient client;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = port;
    EXPECT_THROW(client.connect(), ETcpReadCancelled);
    EXPECT_FALSE(client.connected());
    const int none = AcceptWithin(listening, 200);
    EXPECT_LT(none, 0);
    BlockingWait::WithdrawCancel();
    EXPECT_NO_THROW(client.connect());
    EXPECT_TRUE(client.connected());
    const int accepted = AcceptWithin(listening, 10000);
    EXPECT_GE(accepted, 0);
    for (int fd : {none, accepted, listening})
        if (fd >= 0)
            ::close(fd);
}
