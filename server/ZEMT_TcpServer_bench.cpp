// Exchanges per second with a simulated module on a pty: relayed through the server by TCP clients
// (one, and twenty at once sharing the one port), against the same exchange made directly on a line
// of its own: through the serial frame exchange of the client programs, and as the bare serial work
// of a relay. And how fast a client's stream of garbage is dropped.
#include "ZEMT_TcpServer.h"

#include "PtyPair.h"
#include "SimulatedModule.h"
#include "TestEnvironment.h"
#include "ZEMT_Communication.h"

#include <QCoreApplication>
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
    std::unique_ptr<TZEMT_TcpServer> server;
    std::vector<int> clients;
    TComPort direct;

    Rig()
    {
        addEcho(relayedModule);
        addEcho(directModule);
        env.mapComPort(2, QString::fromStdString(relayedLine.secondaryPath()));
        env.mapComPort(3, QString::fromStdString(directLine.secondaryPath()));
        server = std::make_unique<TZEMT_TcpServer>();
        server->StartServer(0);
        for (int i = 0; i < 20; ++i)
            clients.push_back(connectTo(server->ListeningPort()));
        const uint8_t select[] = {0x42, 0x81, 0x7E, 0xE2, 0x02, 0xE4, 0x00, 0x45};
        ::send(clients[0], select, sizeof select, MSG_NOSIGNAL);
        uint8_t reply[7];
        ::recv(clients[0], reply, sizeof reply, MSG_WAITALL);

        OpenComPort(3, direct); // as the server opens its ports
    }
    quint16 listeningPort() const { return server->ListeningPort(); }
};

// Lives to the end of the process: the server must not outlive the application object.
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

// A client's stream of garbage, received in chunks of 4096 bytes and dropped byte by byte: the time per
// byte stays the same however long the stream.
void BM_GarbageStream(benchmark::State& state)
{
    const Bytes chunk(4096, 0x13);
    const size_t chunks = size_t(state.range(0)) / chunk.size();
    for (auto _ : state) {
        TClientFrameStream stream;
        TClientFrame f;
        for (size_t i = 0; i < chunks; ++i) {
            stream.Append(chunk.data(), chunk.size());
            while (stream.Next(f)) {
            }
        }
        benchmark::DoNotOptimize(stream.Buffered());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunks * chunk.size()));
}
BENCHMARK(BM_GarbageStream)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 24);

// The same through the server: a client sends that much garbage, then a server command, and waits for its
// reply.
void BM_GarbageThroughServer(benchmark::State& state)
{
    Rig& r = rig();
    const int fd = connectTo(r.listeningPort());
    const Bytes garbage(size_t(state.range(0)), 0x13);
    const Bytes next = {0x42, 0x80, 0x7F, 0xE1, 0xE1, 0x00, 0x45};
    for (auto _ : state) {
        size_t sent = 0;
        while (sent < garbage.size()) {
            const ssize_t n = ::send(fd, garbage.data() + sent, garbage.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        uint8_t reply[7];
        if (::send(fd, next.data(), next.size(), MSG_NOSIGNAL) != ssize_t(next.size())
            || ::recv(fd, reply, sizeof reply, MSG_WAITALL) != ssize_t(sizeof reply)) {
            state.SkipWithError("no reply after the garbage");
            break;
        }
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GarbageThroughServer)->Arg(1 << 16)->Arg(1 << 20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
