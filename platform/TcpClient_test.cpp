// The blocking TCP client's failure to connect, on the loopback address.
#include "TcpClient.h"

#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>

// The message names the host and port it could not reach. A host may come from a registration server's
// list or a settings file: a long one is quoted shortened to its first 40 characters and "…" (a name
// that long is no host name, and no name server is asked for it).
TEST(TcpClient, AConnectionThatCannotBeMadeSaysWhere)
{
    // A port of the loopback address that nobody listens on any more.
    quint16 closed = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        closed = server.serverPort();
    }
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
