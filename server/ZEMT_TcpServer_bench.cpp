// Exchanges per second with a simulated module on a pty: relayed through the server by TCP clients
// (one, and twenty at once sharing the one port), against the same exchange made directly on a line
// of its own: through the serial frame exchange of the client programs, and as the bare serial work
// of a relay.
#include "TZEMT_ServerForm.h"

#include "PtyPair.h"
#include "SimulatedModule.h"
#include "TestEnvironment.h"
#include "ZEMT_Communication.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int PayloadSize = 16;

Bytes echoFrame()
{
    Bytes p(PayloadSize);
    p[0] = 0x70;
    for (int i = 1; i < PayloadSize; ++i)
        p[size_t(i)] = uint8_t(i);
    TComPort plain;
    const TFrame f = BuildFrame(plain, 1, p.data(), uint8_t(p.size()));
    return Bytes(f.Bytes.begin(), f.Bytes.begin() + ptrdiff_t(f.Size));
}

void addEcho(SimulatedModule& m)
{
    m.setHandler(0x70, [](const Bytes& r, SimulatedModule::Content&) {
        return std::optional<SimulatedReply>(SimulatedReply{r, true});
    });
}

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool exchange(int fd, const Bytes& request)
{
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return false;
    uint8_t reply[ServerFrameBufferSize];
    size_t got = 0;
    while (got < request.size()) {
        const ssize_t n = ::recv(fd, reply + got, request.size() - got, 0);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

struct Rig {
    TestEnvironment env;
    PtyPair relayedLine, directLine;
    SimulatedModule relayedModule{relayedLine.primary()}, directModule{directLine.primary()};
    std::unique_ptr<TZEMT_ServerForm> form;
    std::vector<int> clients;
    TComPort direct;

    Rig()
    {
        addEcho(relayedModule);
        addEcho(directModule);
        env.mapComPort(2, QString::fromStdString(relayedLine.secondaryPath()));
        env.mapComPort(3, QString::fromStdString(directLine.secondaryPath()));
        form = std::make_unique<TZEMT_ServerForm>();
        form->StartServerTimer->stop();
        form->PortEdit->setText(QStringLiteral("0"));
        form->StartServer();
        for (int i = 0; i < 20; ++i)
            clients.push_back(connectTo(form->ListeningPort()));
        const uint8_t select[] = {0x42, 0x81, 0x7E, 0xE2, 0x02, 0xE4, 0x00, 0x45};
        ::send(clients[0], select, sizeof select, MSG_NOSIGNAL);
        uint8_t reply[7];
        ::recv(clients[0], reply, sizeof reply, MSG_WAITALL);

        OpenComPort(3, direct); // as the server opens its ports
    }
};

// Lives to the end of the process: the server's window must not outlive the application object.
Rig& rig()
{
    static Rig* r = new Rig;
    return *r;
}

void BM_DirectExchange(benchmark::State& state)
{
    Rig& r = rig();
    for (auto _ : state) {
        TMessageBuffer buffer{};
        buffer[0] = 0x70;
        for (int i = 1; i < PayloadSize; ++i)
            buffer[size_t(i)] = uint8_t(i);
        uint8_t flag = 1, replyLength = 0;
        if (SerialTransfer(r.direct, flag, PayloadSize, replyLength, buffer) != 0) {
            state.SkipWithError("direct exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectExchange)->UseRealTime();

// The serial work of one relayed exchange (purge, write, read the reply) without the TCP hop.
void BM_DirectFrameExchange(benchmark::State& state)
{
    Rig& r = rig();
    const Bytes request = echoFrame();
    const TClientFrame read = ReadClientFrame(request.data(), request.size());
    uint8_t reply[ServerFrameBufferSize];
    for (auto _ : state) {
        if (RelayFrame(r.direct, request.data(), read, reply) != request.size()) {
            state.SkipWithError("direct exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectFrameExchange)->UseRealTime();

void BM_RelayedExchange(benchmark::State& state)
{
    Rig& r = rig();
    const int fd = r.clients[size_t(state.thread_index())];
    const Bytes request = echoFrame();
    for (auto _ : state) {
        if (!exchange(fd, request)) {
            state.SkipWithError("relayed exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RelayedExchange)->UseRealTime()->Threads(1)->Threads(20);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
