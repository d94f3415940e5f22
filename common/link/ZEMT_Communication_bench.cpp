// Frame building and checking on their own, and whole module-identification exchanges over a pty pair
// against the simulated module, next to the bare pty round trip they cannot beat.
#include "ZEMT_Access.h"
#include "ZEMT_Communication.h"

#include "ModuleLine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

// Times building one frame and parsing it back from memory through ReceiveReply. The argument is
// the payload length, so 4, 30 and 128 give frames of 10, 36 and 134 bytes on this plain route.
static void BM_FrameBuildAndCheck(benchmark::State& state)
{
    TComPort port;
    port.Handle = 1;
    TMessageBuffer payload{};
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = uint8_t(i * 7);
    const uint8_t length = uint8_t(state.range(0));
    TMessageBuffer buffer{};
    for (auto _ : state) {
        const TFrame frame = BuildFrame(port, 1, payload.data(), length);
        size_t at = 0;
        // The reader serves the frame in order, so the three reads of ReceiveReply take the
        // header, the payload and the trailer in turn.
        const TReplyReader read = [&](uint8_t* out, size_t count) {
            const size_t n = std::min(count, frame.Size - at);
            std::copy_n(frame.Bytes.begin() + ptrdiff_t(at), n, out);
            at += n;
            return n;
        };
        uint8_t flag = 0, replyLength = 0;
        benchmark::DoNotOptimize(ReceiveReply(read, port, flag, replyLength, buffer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameBuildAndCheck)->Arg(4)->Arg(30)->Arg(128);

static void BM_ModuleIdentificationExchange(benchmark::State& state)
{
    ModuleLine line(1000ms);
    TZEMT_ModuleID id;
    uint8_t result = 0;
    for (auto _ : state) {
        CmdGetModuleID(true, line.port, id, result);
        // A failed exchange ends the run with an error instead of being timed as if it succeeded.
        if (result != 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModuleIdentificationExchange)->UseRealTime();

// The floor: the same request and reply sizes (10 and 36 bytes) through a bare pty, answered by a
// thread that only reads and writes.
static void BM_PtyRoundTrip(benchmark::State& state)
{
    PtyPair pty;
    const int secondary = ::open(pty.secondaryPath().c_str(), O_RDWR | O_NOCTTY);
    std::atomic<bool> stop = false;
    // The far side answers each complete 10-byte request with 36 zero bytes and keeps checking
    // stop between its short reads.
    std::thread far([&] {
        uint8_t reply[36] = {};
        while (!stop) {
            if (pty.read(10, 20ms).size() == 10)
                pty.write(std::vector<uint8_t>(reply, reply + 36));
        }
    });
    uint8_t request[10] = {};
    uint8_t in[36];
    for (auto _ : state) {
        ::write(secondary, request, sizeof request);
        size_t got = 0;
        // The 36-byte reply is gathered over as many reads as it takes; a read returning zero or
        // less ends the iteration early.
        while (got < sizeof in) {
            pollfd p{secondary, POLLIN, 0};
            ::poll(&p, 1, 1000);
            const ssize_t n = ::read(secondary, in + got, sizeof in - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    }
    stop = true;
    far.join();
    ::close(secondary);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PtyRoundTrip)->UseRealTime();



// Times only the port setup that each SerialTransfer repeats, apart from the exchange itself.
static void BM_ConfigurePortOnly(benchmark::State& state)
{
    ModuleLine line(1000ms);
    for (auto _ : state)
        ConfigurePort(line.port);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConfigurePortOnly)->UseRealTime();
BENCHMARK_MAIN();
