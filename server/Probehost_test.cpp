// The program itself, started as the operator starts it, headless.
#include "PtyPair.h"
#include "ScriptedInstrumentServer.h"
#include "SimulatedModule.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The listener closes when it goes out of scope, leaving the system-chosen number for the program
// to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Reads until replySize bytes have come or five seconds pass with nothing new, so a short reply
// comes back short and the callers check its size.
QByteArray exchange(QTcpSocket& s, const QByteArray& request, int replySize)
{
    s.write(request);
    s.waitForBytesWritten(2000);
    QByteArray reply;
    while (reply.size() < replySize && s.waitForReadyRead(5000))
        reply += s.readAll();
    return reply;
}

TEST(Probehost, ServesAModuleOnAMappedPort)
{
    TestEnvironment env;
    PtyPair pty;
    SimulatedModule module(pty.primary());
    module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
    env.mapComPort(3, QString::fromStdString(pty.secondaryPath()));

    const quint16 port = freePort();
    // The settings file is read from the program's current folder, so it goes into the folder the
    // program is started in: data port, registration host, port and name, and an empty bus port
    // line.
    QFile settings(env.path(QStringLiteral("ZEMT_Server.ini")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QByteArray::number(port) + "\r\n127.0.0.1\r\n1\r\nbench\r\n\r\n");
    settings.close();

    QProcess program;
    program.setWorkingDirectory(env.root());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform lets the windowed program run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/Probehost"), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // It listens five seconds after its start.
    QTcpSocket client;
    // Each try waits up to 500 ms plus a 200 ms pause, so the sixty seconds allow many tries
    // beyond the program's start-up delay.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool connected = false;
    while (!connected && std::chrono::steady_clock::now() < deadline) {
        client.connectToHost(QHostAddress::LocalHost, port);
        connected = client.waitForConnected(500);
        if (!connected) {
            client.abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    ASSERT_TRUE(connected);

    // A plain frame with the flag set and 0xE0 alone is a server command; its entry reply is 3
    // header bytes, the entry payload and 3 trailer bytes, so 45 bytes means a 39-byte payload.
    // The test expects 3 in the byte after 0xE3, the number COM port 3 was mapped under.
    const QByteArray entry = exchange(client, MakeInstrumentFrame(QByteArray(1, char(0xE0)), true), 45);
    ASSERT_EQ(entry.size(), 45);
    EXPECT_EQ(uint8_t(entry[3]), 0xE3);
    EXPECT_EQ(uint8_t(entry[4]), 3);
    // Selecting port 3 answers with a 7-byte server frame: header, complement, a one-byte payload,
    // two checksum bytes and the end byte.
    EXPECT_EQ(exchange(client, MakeInstrumentFrame(QByteArray("\xE2\x03", 2), true), 7),
              QByteArray("\x42\x80\x7F\xE5\xE5\x00\x45", 7));
    // No server command has this payload, so it is relayed to the simulated module on the open
    // port.
    const QByteArray id = exchange(client, MakeInstrumentFrame(QByteArray("\x0C\xFF\xFF\xFF", 4), true), 6);
    ASSERT_GE(id.size(), 6);
    EXPECT_EQ(uint8_t(id[3]), 10); // accepted, with the identification behind

    client.disconnectFromHost();
    // The program is killed rather than asked to quit.
    program.kill();
    program.waitForFinished(5000);
}

} // namespace
