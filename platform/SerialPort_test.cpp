#include "SerialPort.h"

#include "BlockingWait.h"
#include "PtyPair.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

long long msSince(steady_clock::time_point t)
{
    return duration_cast<milliseconds>(steady_clock::now() - t).count();
}

struct OpenPort {
    explicit OpenPort(const std::string& path) : handle(OpenSerialDevice(path)) {}
    ~OpenPort()
    {
        if (handle != InvalidPortHandle)
            CloseComPort(handle);
    }
    TPortHandle handle;
};

void setTimeouts(TPortHandle h, uint32_t interval, uint32_t total)
{
    TCommTimeouts t;
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutConstant = total;
    ASSERT_TRUE(SetPortTimeouts(h, t));
}

} // namespace

TEST(SerialPortTest, ComPortNamesMapThroughTheEnvironment)
{
    TestEnvironment env;
    PtyPair pty;
    env.mapComPort(3, QString::fromStdString(pty.secondaryPath()));
    EXPECT_EQ(ComPortDevicePath(3), pty.secondaryPath());
    env.set("ZEMT_COM7", QString());
    EXPECT_EQ(ComPortDevicePath(7), "/dev/ttyS6"); // only the name: a real device is never opened here
    EXPECT_EQ(ComPortDevicePath(0), "");
    EXPECT_EQ(ComPortDevicePath(31), "");
    EXPECT_EQ(OpenComPort(0), InvalidPortHandle);
    EXPECT_EQ(OpenComPort(31), InvalidPortHandle);

    const TPortHandle h = OpenComPort(3);
    ASSERT_NE(h, InvalidPortHandle);
    EXPECT_TRUE(IsOpenPort(h));
    EXPECT_TRUE(CloseComPort(h));
    EXPECT_FALSE(IsOpenPort(h));
    EXPECT_FALSE(CloseComPort(h));
}

TEST(SerialPortTest, MissingOrNonTerminalDeviceFails)
{
    TestEnvironment env;
    EXPECT_EQ(OpenComPort(4), InvalidPortHandle); // mapped to a path that does not exist
    EXPECT_EQ(OpenSerialDevice(""), InvalidPortHandle);
    EXPECT_EQ(OpenSerialDevice(env.path("missing").toStdString()), InvalidPortHandle);
    EXPECT_EQ(OpenSerialDevice(env.root().toStdString()), InvalidPortHandle); // a folder
    const std::string file = env.path("plain-file").toStdString();
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    EXPECT_EQ(OpenSerialDevice(file), InvalidPortHandle); // not a terminal
}

TEST(SerialPortTest, OpenIsExclusiveAlsoForRootAndAcrossProcesses)
{
    TestEnvironment env;
    PtyPair pty;
    const std::string link = env.path("link-to-pty").toStdString();
    ASSERT_EQ(::symlink(pty.secondaryPath().c_str(), link.c_str()), 0);

    TPortHandle first = OpenSerialDevice(pty.secondaryPath());
    ASSERT_NE(first, InvalidPortHandle);
    EXPECT_EQ(OpenSerialDevice(pty.secondaryPath()), InvalidPortHandle);
    EXPECT_EQ(OpenSerialDevice(link), InvalidPortHandle); // the same device under another name

    // Another process (with the same privileges, root in CI) must not get the port either.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const TPortHandle h = OpenSerialDevice(pty.secondaryPath());
        ::_exit(h == InvalidPortHandle ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_TRUE(CloseComPort(first));
    TPortHandle again = OpenSerialDevice(link);
    ASSERT_NE(again, InvalidPortHandle);
    EXPECT_NE(again, first); // a stale handle never reaches the new port
    uint8_t b = 0;
    EXPECT_EQ(ReadPort(first, &b, 1), -1);
    EXPECT_EQ(WritePort(first, &b, 1), -1);
    EXPECT_TRUE(CloseComPort(again));
}

TEST(SerialPortTest, TerminalHeldExclusivelyByAnotherProgramIsBusy)
{
    PtyPair pty;
    const int other = ::open(pty.secondaryPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
    EXPECT_EQ(OpenSerialDevice(pty.secondaryPath()), InvalidPortHandle);
    ASSERT_EQ(::ioctl(other, TIOCNXCL), 0);
    ::close(other);
    const TPortHandle h = OpenSerialDevice(pty.secondaryPath());
    EXPECT_NE(h, InvalidPortHandle);
    CloseComPort(h);
}

TEST(SerialPortTest, InvalidHandleFailsEveryCall)
{
    TCommTimeouts t;
    TDeviceControl c;
    uint8_t b = 0;
    EXPECT_FALSE(GetPortTimeouts(InvalidPortHandle, t));
    EXPECT_FALSE(SetPortTimeouts(InvalidPortHandle, t));
    EXPECT_FALSE(GetPortDeviceControl(InvalidPortHandle, c));
    EXPECT_FALSE(SetPortDeviceControl(InvalidPortHandle, c));
    EXPECT_FALSE(PurgePort(InvalidPortHandle));
    EXPECT_EQ(ReadPort(InvalidPortHandle, &b, 1), -1);
    EXPECT_EQ(WritePort(InvalidPortHandle, &b, 1), -1);
    EXPECT_FALSE(CloseComPort(InvalidPortHandle));
    TComPortLock holdsNothing(InvalidPortHandle);
}

TEST(SerialPortTest, DeviceControlStrings)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t baud;
        char parity;
        uint8_t data;
        uint8_t stop;
    } cases[] = {
        {"baud=9600 parity=N data=8 stop=1 to=on xon=off odsr=off octs=off dtr=on rts=on idsr=off", true, 9600, 'N', 8, 1},
        {"baud=256000 parity=N data=8 stop=1 to=on xon=off odsr=off octs=off dtr=on rts=on idsr=off", true, 256000, 'N', 8, 1},
        {"BAUD=19200 PARITY=e DATA=7 STOP=2", true, 19200, 'E', 7, 2},
        {"parity=O stop=1.5", true, 9600, 'O', 8, 2},
        {"baud=fast", false, 9600, 'N', 8, 1},
        {"data=9", false, 9600, 'N', 8, 1},
        {"parity=X", false, 9600, 'N', 8, 1},
        {"speed=9600", false, 9600, 'N', 8, 1},
        {"baud", false, 9600, 'N', 8, 1},
        {"xon=maybe", false, 9600, 'N', 8, 1},
    };
    for (const auto& c : cases) {
        TDeviceControl dc;
        dc.XonXoff = true;
        EXPECT_EQ(BuildDeviceControl(c.text, dc), c.ok) << c.text;
        EXPECT_EQ(dc.BaudRate, c.baud) << c.text;
        EXPECT_EQ(dc.Parity, c.parity) << c.text;
        EXPECT_EQ(dc.DataBits, c.data) << c.text;
        EXPECT_EQ(dc.StopBits, c.stop) << c.text;
    }
    TDeviceControl dc;
    ASSERT_TRUE(BuildDeviceControl("xon=on octs=on odsr=on idsr=on dtr=off rts=hs", dc));
    EXPECT_TRUE(dc.XonXoff && dc.OutxCtsFlow && dc.OutxDsrFlow && dc.DsrSensitivity);
    EXPECT_EQ(dc.Dtr, TDtrControl::Off);
    EXPECT_EQ(dc.Rts, TRtsControl::Handshake);
}

TEST(SerialPortTest, NonStandardSpeedIsAcceptedAndReadBack)
{
    PtyPair pty;
    OpenPort port(pty.secondaryPath());
    ASSERT_NE(port.handle, InvalidPortHandle);
    for (uint32_t baud : {9600u, 256000u}) {
        TDeviceControl dc;
        dc.BaudRate = baud;
        EXPECT_TRUE(SetPortDeviceControl(port.handle, dc));
        TDeviceControl back;
        EXPECT_TRUE(GetPortDeviceControl(port.handle, back)) << baud;
        EXPECT_EQ(back.BaudRate, baud);
    }
    // The line stays raw: bytes pass unchanged in both directions.
    pty.write({0x0D, 0x0A, 0x03, 0x11, 0x13, 0xFF});
    setTimeouts(port.handle, 10000, 10000); // the bytes come: waited long
    uint8_t in[6] = {};
    ASSERT_EQ(ReadPort(port.handle, in, 6), 6);
    EXPECT_EQ(std::vector<uint8_t>(in, in + 6), (std::vector<uint8_t>{0x0D, 0x0A, 0x03, 0x11, 0x13, 0xFF}));
    const uint8_t out[] = {0x0A, 0x0D, 0x04};
    ASSERT_EQ(WritePort(port.handle, out, 3), 3);
    EXPECT_EQ(pty.read(3, 10s), (std::vector<uint8_t>{0x0A, 0x0D, 0x04}));
}

TEST(SerialPortTest, ReadReturnsWhenItsCountHasArrived)
{
    PtyPair pty;
    OpenPort port(pty.secondaryPath());
    // No time-outs at all: only its count can end this read (a read that went on waiting would never
    // return, and CTest's limit would end the test).
    setTimeouts(port.handle, 0, 0);
    std::thread writer([&] {
        pty.write({1, 2});
        std::this_thread::sleep_for(20ms);
        pty.write({3, 4, 5, 6});
    });
    uint8_t buf[4] = {};
    EXPECT_EQ(ReadPort(port.handle, buf, 4), 4);
    writer.join();
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // The rest stays queued for the next read.
    setTimeouts(port.handle, 50, 50);
    EXPECT_EQ(ReadPort(port.handle, buf, 4), 2);
}

TEST(SerialPortTest, ReadEndsAfterTheTotalTimeOut)
{
    PtyPair pty;
    OpenPort port(pty.secondaryPath());
    setTimeouts(port.handle, 150, 150);
    uint8_t buf[3];
    auto start = steady_clock::now();
    EXPECT_EQ(ReadPort(port.handle, buf, 3), 0);
    EXPECT_GE(msSince(start), 140);

    // Bytes trickling in do not extend the total. The gap allowed between bytes is ten times the total, so
    // that only a writer stalled for seconds could end the read at a gap instead; the first byte is queued
    // before the read starts, so that a slow start of the writer cannot leave the read empty.
    setTimeouts(port.handle, 2000, 200);
    pty.write({7});
    ASSERT_TRUE(pty.waitForQueued(1));
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        while (!stop) {
            pty.write({7});
            std::this_thread::sleep_for(30ms);
        }
    });
    // The bytes keep coming until the read returns: a total extended by every byte would only end with
    // the count (50 minutes of bytes), however slow or fast the machine.
    std::vector<uint8_t> many(100000);
    start = steady_clock::now();
    const long n = ReadPort(port.handle, many.data(), many.size());
    const auto took = msSince(start);
    stop = true;
    writer.join();
    EXPECT_GT(n, 0);
    EXPECT_LT(n, long(many.size()));
    EXPECT_GE(took, 190);
}

TEST(SerialPortTest, ReadEndsWhenTheGapBetweenBytesExceedsTheIntervalTimeOut)
{
    PtyPair pty;
    OpenPort port(pty.secondaryPath());
    // A gap of 60 ms against a total time-out of a minute. The third byte comes once the read has
    // returned, or after a long while when it does not: a read that did not end at the gap takes it.
    setTimeouts(port.handle, 60, 60000);
    std::atomic<bool> returned = false;
    std::thread writer([&] {
        pty.write({1, 2});
        const auto giveUp = steady_clock::now() + 20s;
        while (!returned && steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        pty.write({3});
    });
    uint8_t buf[5];
    // Two bytes, not three: the read ended at the gap.
    EXPECT_EQ(ReadPort(port.handle, buf, 5), 2);
    returned = true;
    writer.join();
}

// A read on a thread with wait hooks waits in slices and calls them in between: bytes that come while
// they run are read, and a cancel one of them requests ends the read at that turn with what it has - a
// read that would otherwise wait a minute for the rest. While the cancel stands a read takes nothing.
TEST(SerialPortTest, AReadLetsTheWaitHooksRunAndACancelEndsIt)
{
    PtyPair pty;
    OpenPort port(pty.secondaryPath());
    setTimeouts(port.handle, 60000, 60000);
    uint8_t buf[3] = {};
    {
        int turns = 0;
        BlockingWait::TWaitHook hook([&] {
            if (++turns == 3)
                pty.write({1, 2, 3});
        });
        EXPECT_EQ(ReadPort(port.handle, buf, 3), 3);
        EXPECT_GE(turns, 3);
    }
    pty.write({4});
    ASSERT_TRUE(pty.waitForQueued(1));
    {
        int turns = 0;
        BlockingWait::TWaitHook hook([&] {
            if (++turns == 2)
                BlockingWait::RequestCancel();
        });
        EXPECT_EQ(ReadPort(port.handle, buf, 3), 1);
        EXPECT_EQ(turns, 2);
        EXPECT_EQ(buf[0], 4);
    }
    pty.write({5});
    ASSERT_TRUE(pty.waitForQueued(1));
    EXPECT_EQ(ReadPort(port.handle, buf, 1), 0);
    BlockingWait::WithdrawCancel();
    EXPECT_EQ(ReadPort(port.handle, buf, 1), 1);
    EXPECT_EQ(buf[0], 5);
}

TEST(SerialPortTest, PurgeDropsPendingInput)
{
    PtyPair pty;
    OpenPort port(pty.secondaryPath());
    setTimeouts(port.handle, 100, 100);
    pty.write({9, 9, 9});
    ASSERT_TRUE(pty.waitForQueued(3));
    EXPECT_TRUE(PurgePort(port.handle));
    uint8_t buf[3];
    EXPECT_EQ(ReadPort(port.handle, buf, 3), 0);
    // What comes after the purge is read (and waited for long).
    setTimeouts(port.handle, 10000, 10000);
    pty.write({4});
    EXPECT_EQ(ReadPort(port.handle, buf, 1), 1);
    EXPECT_EQ(buf[0], 4);
}

TEST(SerialPortTest, LockedExchangesFromSeveralThreadsDoNotInterleave)
{
    PtyPair pty;
    OpenPort port(pty.secondaryPath());
    // Every echo comes: it is waited long.
    setTimeouts(port.handle, 10000, 10000);

    // The far end echoes every 4-byte message after a short delay.
    std::atomic<bool> stop = false;
    std::thread echo([&] {
        while (!stop) {
            auto msg = pty.read(4, 50ms);
            if (msg.size() == 4) {
                std::this_thread::sleep_for(1ms);
                pty.write(msg);
            }
        }
    });
    constexpr int threads = 4, rounds = 25;
    std::atomic<int> good = 0;
    std::vector<std::thread> clients;
    for (int t = 0; t < threads; ++t) {
        clients.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r) {
                const uint8_t msg[4] = {uint8_t(t), uint8_t(r), uint8_t(t ^ 0x5A), uint8_t(r ^ 0xA5)};
                uint8_t reply[4] = {};
                TComPortLock lock(port.handle);
                WritePort(port.handle, msg, 2);
                WritePort(port.handle, msg + 2, 2);
                if (ReadPort(port.handle, reply, 4) == 4 && std::equal(msg, msg + 4, reply))
                    ++good;
            }
        });
    }
    for (auto& c : clients)
        c.join();
    stop = true;
    echo.join();
    EXPECT_EQ(good, threads * rounds);
}
