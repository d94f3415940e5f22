#include "TZEMT_ServerForm.h"

#include "FullDisk.h"
#include "LineServer.h"
#include "PtyPair.h"
#include "RawTcpClient.h"
#include "ScriptedInstrumentServer.h"
#include "ScriptedPrompts.h"
#include "SimulatedModule.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TestFileWriting.h"
#include "ZEMT_Access.h"
#include "ZEMT_ServerRoute.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

// Waits until Condition holds, delivering events meanwhile (the server's threads reach the window through
// queued calls); the test fails where it never does. Qt's own QTRY_ macros report to a QtTest run, of
// which a GoogleTest program has none: a wait of theirs that ran out would pass unnoticed.
#define ASSERT_EVENTUALLY(Condition) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(Condition); }, 30000)) << #Condition

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes frame(std::initializer_list<int> payload, bool flag = true, int bus = -1)
{
    QByteArray p;
    for (int b : payload)
        p.append(char(b));
    const QByteArray f = MakeInstrumentFrame(p, flag, bus);
    return Bytes(f.begin(), f.end());
}

const Bytes EndOfList = {0x42, 0x80, 0x7F, 0xE4, 0xE4, 0x00, 0x45};

// The server's waits for a module. A reply that must come (a relayed frame, the probe of a port whose
// listing a case looks at) is waited long: the wait runs out only when something is wrong, and a loaded
// machine must not make it run out. A wait a case expects to run out (a bus address nobody answers, the
// silent ports of a scan whose listing the case does not look at) is short, to keep the suite quick.
constexpr int ReplyWait = 2000;
constexpr int ShortProbeWait = 100;
constexpr int ShortRelayWait = 300;
// A list request waits for the scan, which waits out each silent port.
constexpr std::chrono::milliseconds ScanReplyWait{3000 + 3 * ReplyWait};
const Bytes PortOpened = {0x42, 0x80, 0x7F, 0xE5, 0xE5, 0x00, 0x45};
const Bytes PortNotOpened = {0x42, 0x80, 0x7F, 0xE6, 0xE6, 0x00, 0x45};

using RawClient = RawTcpClient;

// A simulated module on a pty that a test may take away while the server holds its port.
struct Line {
    std::unique_ptr<PtyPair> pty = std::make_unique<PtyPair>();
    std::unique_ptr<SimulatedModule> module = std::make_unique<SimulatedModule>(pty->primary());
    void remove()
    {
        module.reset();
        pty.reset();
    }
};

// Echoes message 0x70 so every client can recognise its own reply.
void addEcho(SimulatedModule& m)
{
    m.setHandler(0x70, [](const Bytes& r, SimulatedModule::Content&) {
        return std::optional<SimulatedReply>(SimulatedReply{r, true});
    });
}

// Holds the module's echo of message 0x70 until released, so that a test knows a relay is still waiting
// for its reply however slow the machine. The module lets go after a long while in any case, so that a
// test that fails does not hang. Released at the latest when the holder goes.
class HeldEcho {
public:
    explicit HeldEcho(SimulatedModule& m)
    {
        m.setHandler(0x70, [state = m_state](const Bytes& r, SimulatedModule::Content&) {
            state->asked = true;
            const auto giveUp = std::chrono::steady_clock::now() + 60s;
            while (!state->released && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(1ms);
            return std::optional<SimulatedReply>(SimulatedReply{r, true});
        });
    }
    ~HeldEcho() { release(); }
    HeldEcho(const HeldEcho&) = delete;
    HeldEcho& operator=(const HeldEcho&) = delete;

    // True once the module has the request in hand.
    bool waitUntilAsked() const
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!m_state->asked && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        return m_state->asked;
    }
    void release() { m_state->released = true; }

private:
    struct State {
        std::atomic<bool> asked{false}, released{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class Server : public ::testing::Test {
protected:
    TestEnvironment env;
    QString oldCurrent = QDir::currentPath();
    std::unique_ptr<TZEMT_ServerForm> form;
    Line com2;  // a plain module
    Line com5;  // a bus module at address 5
    Line com7;  // nothing answers: a bus line without modules
    quint16 port = 0;

    void SetUp() override
    {
        QDir::setCurrent(env.root());
        com2.module->configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
        addEcho(*com2.module);
        com5.module->configure([](SimulatedModule::Content& c) {
            c = SimulatedModule::typicalContent();
            c.Bus = true;
            c.Address = 5;
        });
        addEcho(*com5.module);
        com7.module->setFault(ModuleFault::Silence);
        env.mapComPort(2, QString::fromStdString(com2.pty->secondaryPath()));
        env.mapComPort(5, QString::fromStdString(com5.pty->secondaryPath()));
        env.mapComPort(7, QString::fromStdString(com7.pty->secondaryPath()));
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(oldCurrent);
    }

    void writeSettings(const QByteArray& content)
    {
        QFile f(env.path(QStringLiteral("ZEMT_Server.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The server started as the start timer would, on a free port of its own choice.
    void start()
    {
        form = std::make_unique<TZEMT_ServerForm>();
        form->StartServerTimer->stop();
        form->ProbeTimeOut = ShortProbeWait;
        form->ScanPause = 0;
        form->RelayTimeOut = ReplyWait;
        form->PortEdit->setText(QStringLiteral("0"));
        form->RegistrationCheckBox->setChecked(false);
        form->StartServerTimerTimer();
        ASSERT_TRUE(form->IsListening());
        port = form->ListeningPort();
        ASSERT_NE(port, 0);
    }

    void selectCom2(RawClient& c)
    {
        ASSERT_EQ(c.exchange(frame({0xE2, 2}), 7), PortOpened);
    }

    QStringList logLines()
    {
        QCoreApplication::processEvents();
        return form->Memo->toPlainText().split(QLatin1Char('\n'));
    }
};

TEST_F(Server, ListWithNothingAttached)
{
    env.mapComPort(2, env.path(QStringLiteral("gone")));
    env.mapComPort(5, env.path(QStringLiteral("gone")));
    env.mapComPort(7, env.path(QStringLiteral("gone")));
    start();
    RawClient c(port);
    ASSERT_TRUE(c.connected());
    EXPECT_EQ(c.exchange(frame({0xE0}), 7), EndOfList);
    EXPECT_EQ(c.exchange(frame({0xE1}), 7), EndOfList);
}

TEST_F(Server, ListWalksTheEntriesThenEndsForGood)
{
    writeSettings("0\r\n127.0.0.1\r\n50002\r\nbox\r\n7=Hall/\r\n");
    start();
    form->ProbeTimeOut = ReplyWait; // COM2's module must be found
    RawClient c(port);
    const Bytes first = c.exchange(frame({0xE0}), 45, ScanReplyWait);
    ASSERT_EQ(first.size(), 45u);
    EXPECT_EQ(Bytes(first.begin() + 3, first.begin() + 10), (Bytes{0xE3, 2, 3, 42, 1234 & 0xFF, 1234 >> 8, 5}));
    const Bytes second = c.exchange(frame({0xE1}), 45);
    ASSERT_EQ(second.size(), 45u);
    Bytes hall = {0xE3, 7, 201, 0, 0, 0, 4, 'H', 'a', 'l', 'l'};
    hall.resize(39, 0);
    EXPECT_EQ(Bytes(second.begin() + 3, second.begin() + 42), hall);
    EXPECT_EQ(c.exchange(frame({0xE1}), 7), EndOfList);
    EXPECT_EQ(c.exchange(frame({0xE1}), 7), EndOfList);
    // COM5's bus module answers no plain identification, so it is not listed.

    ASSERT_EVENTUALLY(form->ConnectionsListBox->count() == 2);
    EXPECT_TRUE(form->ConnectionsListBox->item(0)->text().startsWith(QStringLiteral("COM2 - ")));
    EXPECT_TRUE(form->ConnectionsListBox->item(1)->text().startsWith(QStringLiteral("COM7 - ")));
    EXPECT_TRUE(form->ConnectionsListBox->item(1)->text().endsWith(QStringLiteral(" \"Hall\"")));
}

TEST_F(Server, TheRealClientListsSelectsAndTransfers)
{
    start();
    form->ProbeTimeOut = ReplyWait; // COM2's module must be found
    ServerRoute().TransferReadTimeout = 3000 + 2 * ReplyWait; // the scan waits out COM5 and COM7
    ASSERT_TRUE(ConnectServer(QStringLiteral("127.0.0.1"), port));
    TConnectionList list;
    ASSERT_EQ(GetServerConnectionList(list), 0);
    ASSERT_EQ(list.NumberOfConnections, 1);
    EXPECT_EQ(list.Connection[0].Port, 2);
    ASSERT_EQ(SelectServerConnection(2), 0);

    TComPort route;
    route.Bridge = BridgeInstrumentServer;
    TZEMT_ModuleID id;
    uint8_t result = 99;
    CmdGetModuleID(true, route, id, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(id.DeviceNumber, 1234);
    ASSERT_EVENTUALLY(form->ActiveConnectionEdit->text().startsWith(QStringLiteral("COM2 - ")));

    // The active port is held: a new list no longer shows it.
    form->ProbeTimeOut = ShortProbeWait; // nothing left that must answer
    ASSERT_EQ(GetServerConnectionList(list), 0);
    EXPECT_EQ(list.NumberOfConnections, 0);
    DisconnectServer();
}

TEST_F(Server, SelectingAPortThatDoesNotOpen)
{
    start();
    RawClient c(port);
    for (int n : {4, 0, 31, 200, 255})
        EXPECT_EQ(c.exchange(frame({0xE2, n}), 7), PortNotOpened) << n;
    // No port is open now: an instrument frame gets no reply.
    c.send(frame({12, 255, 255, 255}));
    EXPECT_TRUE(c.silent(400ms));
    // Selecting a good port after a bad one works, and a failed select closes the previous port.
    selectCom2(c);
    EXPECT_EQ(c.exchange(frame({0xE2, 4}), 7), PortNotOpened);
    EXPECT_EQ(form->ActiveConnectionCopy().Handle, InvalidPortHandle);
    c.send(frame({0x70, 1}));
    EXPECT_TRUE(c.silent(400ms));
}

TEST_F(Server, RelaysPlainAndBusFramesUnchanged)
{
    start();
    RawClient c(port);
    selectCom2(c);
    const Bytes echo = frame({0x70, 1, 2, 3});
    EXPECT_EQ(c.exchange(echo, echo.size()), echo);
    // Frames that only look like server commands go to the instrument.
    for (const Bytes& f : {frame({0xE0}, false), frame({0xE0, 0x01, 0x02}, false), frame({0xE2, 3, 0}, true)}) {
        com2.module->clearRequests();
        c.send(f);
        const Bytes reply = c.read(8); // the module refuses them: 11, 0
        EXPECT_EQ(reply.size(), 8u) << int(f[3]);
        EXPECT_EQ(com2.module->requests().size(), 1u) << int(f[3]);
        if (com2.module->requests().empty())
            continue;
        EXPECT_EQ(com2.module->requests()[0][0], f[3]);
    }

    EXPECT_EQ(c.exchange(frame({0xE2, 5}), 7), PortOpened);
    const Bytes busList = frame({0xE0}, true, 5);
    com5.module->setHandler(0xE0, [](const Bytes&, SimulatedModule::Content&) {
        return std::optional<SimulatedReply>(SimulatedReply{{0xE0, 0x42}, true});
    });
    EXPECT_EQ(c.exchange(busList, 9), frame({0xE0, 0x42}, true, 5));
    const Bytes busEcho = frame({0x70, 9}, true, 5);
    EXPECT_EQ(c.exchange(busEcho, busEcho.size()), busEcho);
}

TEST_F(Server, NoReplyAndBrokenRepliesOfTheModule)
{
    start();
    form->RelayTimeOut = ShortRelayWait; // taken over when the port is selected
    RawClient c(port);
    EXPECT_EQ(c.exchange(frame({0xE2, 5}), 7), PortOpened);
    // Nobody at address 6 on the bus: after the port's wait, "no reply" as a bus frame.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.exchange(frame({12, 1, 2, 3}, true, 6), 8), (Bytes{0x62, 0x06, 0x80, 0x7F, 0xE8, 0xE8, 0x00, 0x45}));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 250ms);
    // The replies that must come are waited long again.
    form->RelayTimeOut = ReplyWait;
    EXPECT_EQ(c.exchange(frame({0xE2, 5}), 7), PortOpened);
    com5.module->setFault(ModuleFault::WrongEndByte, 1);
    EXPECT_EQ(c.exchange(frame({0x70}, true, 5), 8), (Bytes{0x62, 0x05, 0x80, 0x7F, 0xE7, 0xE7, 0x00, 0x45}));
    const Bytes ok = frame({0x70, 3}, true, 5);
    EXPECT_EQ(c.exchange(ok, ok.size()), ok);
}

TEST_F(Server, AFrameInPiecesAndGarbageBetweenFrames)
{
    start();
    RawClient c(port);
    selectCom2(c);
    const Bytes echo = frame({0x70, 1, 2, 3, 4, 5});
    for (uint8_t b : echo) {
        c.send({b});
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(c.read(echo.size()), echo);

    Bytes wrongSum = frame({0x70, 1});
    wrongSum[5] ^= 1;
    const Bytes garbage[] = {{0, 1, 2, 'E', 'x'}, wrongSum, {'B', 0x80, 0x80}, {'b', 5, 0x81, 0x7F, 0x70}};
    for (const Bytes& g : garbage) {
        c.send(g);
        EXPECT_TRUE(c.silent(300ms));
    }
    // Still usable; a frame right behind garbage in the same write is found.
    Bytes mixed = {0x13, 0x37};
    const Bytes list = frame({0xE0});
    mixed.insert(mixed.end(), list.begin(), list.end());
    EXPECT_EQ(c.exchange(mixed, 7), EndOfList); // COM2 is active, so not listed
    EXPECT_EQ(c.exchange(echo, echo.size()), echo);
}

TEST_F(Server, TwoClientsRelayingAtOnceEachGetTheirOwnReplies)
{
    start();
    RawClient a(port), b(port);
    selectCom2(a);
    std::atomic<int> wrong{0};
    auto run = [&](RawClient& c, uint8_t tag) {
        for (int i = 0; i < 40; ++i) {
            const Bytes request = frame({0x70, tag, i, tag ^ i});
            if (c.exchange(request, request.size()) != request)
                ++wrong;
        }
    };
    std::thread ta([&] { run(a, 0xA1); });
    std::thread tb([&] { run(b, 0xB2); });
    ta.join();
    tb.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(com2.module->requests().size(), 80u);
}

TEST_F(Server, AClientLeavingMidRelayClosesThePortAndTheServerGoesOn)
{
    start();
    form->RelayTimeOut = 60000; // the reply is held until the client has gone
    {
        HeldEcho held(*com2.module);
        RawClient a(port);
        selectCom2(a);
        a.send(frame({0x70, 1}));
        ASSERT_TRUE(held.waitUntilAsked());
        a.close();
    } // gone before the reply
    ASSERT_TRUE(com2.module->waitForReplies(1, 30s));
    ASSERT_EVENTUALLY(logLines().contains(QStringLiteral("Disconnected: 127.0.0.1")));
    EXPECT_EQ(form->ActiveConnectionCopy().Handle, InvalidPortHandle);
    EXPECT_TRUE(form->ActiveConnectionEdit->text().isEmpty());
    EXPECT_TRUE(logLines().contains(QStringLiteral("Connected to 127.0.0.1")));

    RawClient b(port);
    form->ProbeTimeOut = ReplyWait; // COM2's module must be found
    const Bytes first = b.exchange(frame({0xE0}), 45, ScanReplyWait);
    EXPECT_EQ(first.size(), 45u); // COM2 is free and listed again
    selectCom2(b);
    const Bytes echo = frame({0x70, 2});
    EXPECT_EQ(b.exchange(echo, echo.size()), echo);
}

TEST_F(Server, AnyClientsDisconnectClosesTheSharedPort)
{
    start();
    RawClient a(port), b(port);
    selectCom2(a);
    b.close();
    ASSERT_EVENTUALLY(form->ActiveConnectionCopy().Handle == InvalidPortHandle);
    a.send(frame({0x70, 1}));
    EXPECT_TRUE(a.silent(300ms));
}

TEST_F(Server, APortRemovedWhileOpen)
{
    start();
    RawClient c(port);
    selectCom2(c);
    com2.remove();
    EXPECT_EQ(c.exchange(frame({0x70, 1}), 7), (Bytes{0x42, 0x80, 0x7F, 0xE8, 0xE8, 0x00, 0x45}));
    EXPECT_EQ(c.exchange(frame({0xE0}), 7), EndOfList);
    EXPECT_EQ(c.exchange(frame({0xE2, 2}), 7), PortNotOpened);
}

TEST_F(Server, AScanWaitsForARelayInProgress)
{
    start();
    form->RelayTimeOut = 60000; // the reply is held while the scan is asked for
    RawClient a(port), b(port);
    selectCom2(a);
    HeldEcho held(*com2.module);
    const Bytes echo = frame({0x70, 5});
    a.send(echo);
    ASSERT_TRUE(held.waitUntilAsked());
    b.send(frame({0xE0}));
    // No listing while the relay has the line, however long it waits.
    EXPECT_TRUE(b.silent(300ms));
    held.release();
    EXPECT_EQ(a.read(echo.size()), echo);
    EXPECT_EQ(b.read(7), EndOfList);
    EXPECT_EQ(com2.module->requests().size(), 1u); // the scan never probed the active port
}

// The module holds its reply until the operator's actions are done: had the window waited for the relay
// (the server's lock), the reply would have come first. The module lets go after a long while in any
// case, so that a window that does wait fails the test instead of hanging it.
TEST_F(Server, ASlowInstrumentDoesNotHoldUpTheWindow)
{
    start();
    form->RelayTimeOut = 60000;
    RawClient a(port);
    selectCom2(a);
    std::atomic<bool> asked{false}, release{false};
    com2.module->setHandler(0x70, [&](const Bytes& r, SimulatedModule::Content&) {
        asked = true;
        const auto giveUp = std::chrono::steady_clock::now() + 30s;
        while (!release && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
        return std::optional<SimulatedReply>(SimulatedReply{r, true});
    });
    struct Release {
        std::atomic<bool>& release;
        ~Release() { release = true; }
    } releaseAtEnd{release};
    const Bytes echo = frame({0x70, 6});
    a.send(echo);
    for (int i = 0; i < 1000 && !asked; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(asked);

    // The operator changes the bus ports while the relay waits for its reply.
    form->ComPortComboBox->clear();
    form->ComPortComboBox->addItem(QStringLiteral("CLEAR ALL"));
    form->ComPortComboBoxSelect(0);
    form->FillComPortComboBox();
    form->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(a.silent(0ms)) << "the window waited for the relay";
    release = true;
    EXPECT_EQ(a.read(echo.size()), echo);
}

TEST_F(Server, TwentyClientsAtOnce)
{
    start();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 20; ++i)
        clients.push_back(std::make_unique<RawClient>(port));
    selectCom2(*clients[0]);
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int i = 0; i < 20; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 5; ++k) {
                const Bytes request = frame({0x70, i, k});
                if (clients[size_t(i)]->exchange(request, request.size()) == request)
                    ++good;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(good, 100);
    ASSERT_EVENTUALLY(form->ConnectedClients() == 20);
}

TEST_F(Server, StoppingEndsEveryConnection)
{
    start();
    RawClient a(port);
    selectCom2(a);
    form->StopServer();
    EXPECT_FALSE(form->IsListening());
    EXPECT_EQ(a.read(1, 500ms).size(), 0u);
    EXPECT_EQ(form->ConnectedClients(), 0);
    EXPECT_EQ(form->ActiveConnectionCopy().Handle, InvalidPortHandle);
}

TEST_F(Server, ABusyDataPortRaises)
{
    start();
    TZEMT_ServerForm second;
    second.StartServerTimer->stop();
    second.PortEdit->setText(QString::number(port));
    EXPECT_THROW(second.StartServer(), ZemtError);
    EXPECT_FALSE(second.IsListening());
}

TEST_F(Server, ALongLogIsClearedAtADisconnect)
{
    start();
    QStringList many;
    for (int i = 0; i < 10001; ++i)
        many << QStringLiteral("x");
    form->Memo->setPlainText(many.join(QLatin1Char('\n')));
    {
        RawClient a(port);
        EXPECT_EQ(a.exchange(frame({0xE1}), 7), EndOfList);
    }
    ASSERT_EVENTUALLY(form->Memo->document()->blockCount() <= 1);
    RawClient b(port);
    EXPECT_EQ(b.exchange(frame({0xE1}), 7), EndOfList);
    b.close();
    ASSERT_EVENTUALLY(logLines().contains(QStringLiteral("Disconnected: 127.0.0.1")));
}

// ---- The window, the settings file and the registration notice

class Window : public Server {
};

TEST_F(Window, DefaultsWithoutASettingsFileAndTheFileWrittenAtClose)
{
    form = std::make_unique<TZEMT_ServerForm>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tovak instrument server 4.0"));
    EXPECT_EQ(form->PortEdit->text(), QStringLiteral("50000"));
    EXPECT_EQ(form->RegistrationIpEdit->text(), QStringLiteral("localhost"));
    EXPECT_EQ(form->RegistrationPortEdit->text(), QStringLiteral("50002"));
    EXPECT_EQ(form->RegistrationNameEdit->text(), TZEMT_ServerForm::GetLocalComputerName());
    EXPECT_FALSE(form->RegistrationNameEdit->text().isEmpty());
    EXPECT_EQ(form->RS485ComPortLabel->text(), QStringLiteral("No COM port for RS485 BUS selected"));
    EXPECT_EQ(form->RegistrationTimerComboBox->currentIndex(), 1);
    EXPECT_TRUE(form->StartServerTimer->isActive());
    EXPECT_EQ(form->StartServerTimer->interval(), 5000);
    EXPECT_FALSE(form->RegistrationTimer->isActive());
    EXPECT_FALSE(form->IsListening());
    EXPECT_EQ(form->size(), QSize(508, 409));

    form->close();
    QFile f(env.path(QStringLiteral("ZEMT_Server.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray expected = "50000\r\nlocalhost\r\n50002\r\n" + form->RegistrationNameEdit->text().toLocal8Bit() + "\r\n\r\n";
    EXPECT_EQ(f.readAll(), expected);
}

// A folder with no room left when the window closes: the settings file of the last run stays as it was,
// not cut short or empty, and nothing is left beside it.
TEST_F(Window, AFullDiskAtTheCloseKeepsTheSettingsOfTheLastRun)
{
    const QByteArray old = "51000\r\nreg.example\r\n51002\r\nLab\r\n3=Hall/\r\n";
    TFullDisk disk;
    WriteTestFile(disk.filePath(QStringLiteral("ZEMT_Server.ini")), old);
    QDir::setCurrent(disk.path());
    form = std::make_unique<TZEMT_ServerForm>();
    form->StartServerTimer->stop();
    ASSERT_EQ(form->PortEdit->text(), QStringLiteral("51000"));
    form->PortEdit->setText(QStringLiteral("52000"));
    disk.LeaveFree(0);
    form->close();
    disk.Release();
    form.reset();
    QDir::setCurrent(env.root());
    QFile f(disk.filePath(QStringLiteral("ZEMT_Server.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("ZEMT_Server.ini")});
}

TEST_F(Window, SettingsFilesGoodAndBad)
{
    struct Case {
        QByteArray file;
        QString port, host, regPort, name;
        int busPorts;
    } cases[] = {
        {"51000\r\nreg.example\r\n51002\r\nLab\r\n3=Hall/7=Cellar/\r\n", "51000", "reg.example", "51002", "Lab", 2},
        {"abc\r\n\r\nxyz\r\nName\r\n3=Hall/0=x/junk\r\nmore\r\nlines\r\n", "50000", "localhost", "50002", "Name", 1},
        {"70000\nhost\n-5\n", "50000", "host", "50002", TZEMT_ServerForm::GetLocalComputerName(), 0},
        {"", "50000", "localhost", "50002", TZEMT_ServerForm::GetLocalComputerName(), 0},
        {QByteArray(100000, 'x') + "\r\n" + QByteArray("\0\xff\x01", 3) + "\r\n", "50000", QString::fromLocal8Bit(QByteArray("\0\xff\x01", 3)), "50002",
         TZEMT_ServerForm::GetLocalComputerName(), 0},
        {"1\r\n2\r\n3\r\n4\r\n" + QByteArray(20, '/') + "1=a/2=b/3=c/4=d/5=e/6=f/7=g/8=h/9=i/\r\n", "1", "2", "3", "4", 8},
    };
    for (const auto& c : cases) {
        writeSettings(c.file);
        TZEMT_ServerForm f;
        EXPECT_EQ(f.PortEdit->text(), c.port) << c.file.left(40).toStdString();
        EXPECT_EQ(f.RegistrationIpEdit->text(), c.host) << c.file.left(40).toStdString();
        EXPECT_EQ(f.RegistrationPortEdit->text(), c.regPort) << c.file.left(40).toStdString();
        EXPECT_EQ(f.RegistrationNameEdit->text(), c.name) << c.file.left(40).toStdString();
        EXPECT_EQ(f.BusPorts().Count, c.busPorts) << c.file.left(40).toStdString();
    }
}

TEST_F(Window, TheStartTimerStartsTheServer)
{
    writeSettings("0\r\n");
    form = std::make_unique<TZEMT_ServerForm>();
    form->ScanPause = 0;
    form->ProbeTimeOut = ShortProbeWait;
    form->StartServerTimer->setInterval(20);
    ASSERT_EVENTUALLY(form->IsListening());
    EXPECT_FALSE(form->StartServerTimer->isActive());
    EXPECT_TRUE(logLines().contains(QStringLiteral("Server started!")));
    const QStringList lines = logLines();
    const int i = lines.indexOf(QStringLiteral("Server started!"));
    ASSERT_GT(i, 0);
    EXPECT_TRUE(lines[i - 1].endsWith(QLatin1Char(':')));
    EXPECT_TRUE(lines[i - 1].contains(QStringLiteral(", ")));
    // Checked at start: the first notice comes one interval later.
    EXPECT_TRUE(form->RegistrationTimer->isActive());
    EXPECT_EQ(form->RegistrationTimer->interval(), 600000);
}

TEST_F(Window, ShowingTheWindowScansThePorts)
{
    writeSettings("0\r\nlocalhost\r\n50002\r\nbox\r\n7=Hall/\r\n");
    form = std::make_unique<TZEMT_ServerForm>();
    form->StartServerTimer->stop();
    form->ScanPause = 0;
    form->ProbeTimeOut = ReplyWait; // COM2's module must be found
    form->show();
    ASSERT_TRUE(form->WaitForScans(10000));
    ASSERT_EVENTUALLY(form->ConnectionsListBox->count() == 2);
    EXPECT_FALSE(form->ConnectionListProgressBar->isVisible());
    EXPECT_TRUE(form->RS485ComPortChangeButton->isVisible());
    EXPECT_EQ(form->RS485ComPortLabel->text(), QStringLiteral("Selected port(s) for RS485 BUS:\rCOM7"));
    EXPECT_EQ(TZEMT_ServerForm::GetPortConnectionText(form->ConnectionListCopy(), 9), QStringLiteral("Access to COM9 failed"));
    EXPECT_EQ(TZEMT_ServerForm::GetConnectionText(form->ConnectionListCopy(), 2), QStringLiteral("Invalid index"));
    EXPECT_EQ(TZEMT_ServerForm::GetConnectionText(form->ConnectionListCopy(), -1), QStringLiteral("Invalid index"));
}

TEST_F(Window, Screenshot)
{
    writeSettings("0\r\nregistry.example\r\n50002\r\nLab one\r\n7=Hall/\r\n");
    form = std::make_unique<TZEMT_ServerForm>();
    form->StartServerTimer->stop();
    form->ScanPause = 0;
    form->ProbeTimeOut = ReplyWait; // COM2's module must be found
    form->RegistrationCheckBox->setChecked(false);
    form->show();
    ASSERT_TRUE(form->WaitForScans(10000));
    ASSERT_EVENTUALLY(form->ConnectionsListBox->count() == 2);
    form->StartServerTimerTimer();
    {
        RawClient c(form->ListeningPort());
        EXPECT_EQ(c.exchange(frame({0xE2, 2}), 7), PortOpened);
        ASSERT_EVENTUALLY(!form->ActiveConnectionEdit->text().isEmpty());
        EXPECT_FALSE(SaveScreenshot(form.get(), QStringLiteral("TZEMT_ServerForm")).isEmpty());
        // The picture is of a server with the settings file's registration, COM2 and the bus line COM7
        // listed, and a client on COM2.
        EXPECT_TRUE(form->ActiveConnectionEdit->text().startsWith(QStringLiteral("COM2 - ")))
            << form->ActiveConnectionEdit->text().toStdString();
        ASSERT_EQ(form->ConnectionsListBox->count(), 2);
        EXPECT_TRUE(form->ConnectionsListBox->item(0)->text().startsWith(QStringLiteral("COM2 - ")));
        EXPECT_TRUE(form->ConnectionsListBox->item(1)->text().endsWith(QStringLiteral(" \"Hall\"")));
        EXPECT_EQ(form->RegistrationIpEdit->text(), QStringLiteral("registry.example"));
        EXPECT_EQ(form->RegistrationPortEdit->text(), QStringLiteral("50002"));
        EXPECT_EQ(form->RegistrationNameEdit->text(), QStringLiteral("Lab one"));
        EXPECT_FALSE(form->RegistrationCheckBox->isChecked());
    }
}

TEST_F(Window, AddingAndClearingBusPorts)
{
    ScriptedPrompts prompts;
    form = std::make_unique<TZEMT_ServerForm>();
    form->StartServerTimer->stop();
    form->ScanPause = 0;
    form->ProbeTimeOut = ShortProbeWait;
    form->show();
    ASSERT_TRUE(form->WaitForScans(10000)); // the scan holds the ports it probes
    form->RS485ComPortChangeButtonClick();
    EXPECT_EQ(form->RS485ComPortLabel->text(), QStringLiteral("Select port for RS485 BUS from list box"));
    EXPECT_TRUE(form->ComPortComboBox->isVisible());
    EXPECT_FALSE(form->RS485ComPortChangeButton->isVisible());

    form->FillComPortComboBox();
    QStringList items;
    for (int i = 0; i < form->ComPortComboBox->count(); ++i)
        items << form->ComPortComboBox->itemText(i);
    EXPECT_EQ(items, (QStringList{"COM2", "COM5", "COM7", "CLEAR ALL"}));

    auto choose = [&](const QString& text) {
        form->ComPortComboBox->clear();
        form->ComPortComboBox->addItems({text, QStringLiteral("CLEAR ALL")});
        form->ComPortComboBoxSelect(0);
        ASSERT_TRUE(form->WaitForScans(10000));
    };
    prompts.inputAnswers << QStringLiteral("Hall");
    form->ProbeTimeOut = ReplyWait; // COM2's module must be found
    choose(QStringLiteral("COM7"));
    EXPECT_EQ(form->BusPorts().Count, 1);
    EXPECT_EQ(form->BusPorts().List[0].Name, QStringLiteral("Hall"));
    ASSERT_FALSE(prompts.recorded.isEmpty());
    EXPECT_EQ(prompts.recorded.last().caption, QStringLiteral("Enter BUS Name"));
    EXPECT_EQ(prompts.recorded.last().text, QStringLiteral("BUS name:"));
    ASSERT_EVENTUALLY(form->ConnectionsListBox->count() == 2); // COM2's module and the Hall bus
    EXPECT_FALSE(form->ComPortComboBox->isVisible());

    form->ProbeTimeOut = ShortProbeWait; // the listing is not looked at until the bus ports are cleared
    choose(QStringLiteral("COM7")); // already a bus port: nothing changes, nothing asked
    EXPECT_EQ(form->BusPorts().Count, 1);
    const int asked = int(prompts.recorded.size());
    for (int n = 10; n < 17; ++n)
        choose(QStringLiteral("COM%1").arg(n)); // cancelled prompts: empty names
    EXPECT_EQ(form->BusPorts().Count, 8);
    EXPECT_EQ(prompts.recorded.size(), asked + 7);
    choose(QStringLiteral("COM20"));
    EXPECT_EQ(form->BusPorts().Count, 8);
    EXPECT_EQ(prompts.messageTexts().last(), QStringLiteral("Max. 8 RS485 BUS lines possible"));
    EXPECT_EQ(form->RS485ComPortLabel->text(),
              QStringLiteral("Selected port(s) for RS485 BUS:\rCOM7, COM10, COM11, COM12, COM13, COM14, COM15, COM16"));

    form->ProbeTimeOut = ReplyWait; // COM2's module must be found
    form->ComPortComboBoxSelect(1); // CLEAR ALL
    ASSERT_TRUE(form->WaitForScans(10000));
    EXPECT_EQ(form->BusPorts().Count, 0);
    EXPECT_EQ(form->RS485ComPortLabel->text(), QStringLiteral("No COM port for RS485 BUS selected"));
    ASSERT_EVENTUALLY(form->ConnectionsListBox->count() == 1);

    form->close();
    QFile f(env.path(QStringLiteral("ZEMT_Server.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("\r\n\r\n"));
}

TEST_F(Window, RegistrationNotices)
{
    LineServer registry([](const QString&) { return std::optional<QString>(); });
    writeSettings("50123\r\n127.0.0.1\r\n" + QByteArray::number(registry.port()) + "\r\nLab one\r\n");
    form = std::make_unique<TZEMT_ServerForm>();
    form->StartServerTimer->stop();

    // Ticking the box notifies at once.
    form->RegistrationCheckBox->setChecked(false);
    form->RegistrationCheckBox->click();
    ASSERT_TRUE(registry.waitForLines(1, 3000));
    EXPECT_EQ(registry.received().first(), QStringLiteral("50123-Lab one"));
    EXPECT_TRUE(form->RegistrationTimer->isActive());

    // The interval choice changes the running timer.
    struct { int index, interval; } intervals[] = {{0, 60000}, {2, 3600000}, {1, 600000}};
    for (const auto& c : intervals) {
        form->RegistrationTimerComboBox->setCurrentIndex(c.index);
        emit form->RegistrationTimerComboBox->activated(c.index);
        EXPECT_EQ(form->RegistrationTimer->interval(), c.interval);
        EXPECT_TRUE(form->RegistrationTimer->isActive());
    }
    form->RegistrationTimer->setInterval(30);
    ASSERT_EVENTUALLY(registry.received().size() >= 2);
    EXPECT_EQ(registry.received().at(1), QStringLiteral("50123-Lab one"));

    form->RegistrationCheckBox->click();
    EXPECT_FALSE(form->RegistrationTimer->isActive());
}

TEST_F(Window, AnUnreachableRegistrationServerIsLogged)
{
    // A port nobody listens on: taken and given back.
    quint16 closedPort = 0;
    {
        LineServer gone([](const QString&) { return std::optional<QString>(); });
        closedPort = gone.port();
    }
    writeSettings("50123\r\n127.0.0.1\r\n" + QByteArray::number(closedPort) + "\r\nLab\r\n");
    form = std::make_unique<TZEMT_ServerForm>();
    form->StartServerTimer->stop();
    form->NotifyRegistrationServer();
    form->NotifyRegistrationServer();
    const QStringList lines = logLines();
    EXPECT_EQ(lines.filter(QStringLiteral(": Could not notify")).size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^.+, .+: Could not notify$")).match(lines.last()).hasMatch()) << lines.last().toStdString();
}

} // namespace
