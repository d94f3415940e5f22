/*
 * Implements the serial-port calls over Linux terminals, using termios2 ioctls so that any baud
 * rate can be set. Every open port lives in a registry keyed by a handle that only grows, and each
 * call looks its port up under the registry mutex, then works under the port's own recursive
 * mutex. Opening reserves the device's real path before touching it, and closing frees the path
 * last. Reads poll against the Windows-style deadlines and wait in BlockingWait slices so that
 * hooks and cancels take effect.
 */
#include "SerialPort.h"

#include "BlockingWait.h"

// termios2 and BOTHER come from the kernel headers, which clash with <termios.h>; this file therefore
// uses only the kernel's definitions and the ioctl calls behind tcgetattr/tcsetattr/tcflush.
#include <asm/ioctls.h>
#include <asm/termios.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

// Declared here because only the kernel headers are included, and they do not declare the libc
// function.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace serialport_detail {
// fd becomes -1 once the port is closed; realPath is this port's key in openPaths; control is the
// last set that was applied, and timeouts are only stored for the reads.
struct Port {
    int fd = -1;
    std::string realPath;
    std::recursive_mutex mutex;
    TCommTimeouts timeouts;
    TDeviceControl control;
};
} // namespace serialport_detail

using serialport_detail::Port;

namespace {

// registryMutex guards registry, openPaths and nextHandle; nextHandle starts at 1 and only
// increments, so a handle is never handed out twice.
std::mutex registryMutex;
std::map<TPortHandle, std::shared_ptr<Port>> registry;
std::set<std::string> openPaths;
TPortHandle nextHandle = 1;

// Returns a shared_ptr, so the Port stays alive for the caller even if CloseComPort erases it
// meanwhile.
std::shared_ptr<Port> find(TPortHandle handle)
{
    std::lock_guard lock(registryMutex);
    auto it = registry.find(handle);
    return it == registry.end() ? nullptr : it->second;
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

bool parseOnOff(const std::string& v, bool& out)
{
    if (v == "on") { out = true; return true; }
    if (v == "off") { out = false; return true; }
    return false;
}

// At most nine digits, so std::stoul cannot throw and the result fits in 32 bits (999999999 is
// below 2^32); signs, spaces and an empty text are refused.
bool parseNumber(const std::string& v, unsigned long& out)
{
    if (v.empty() || v.size() > 9)
        return false;
    for (char c : v)
        if (c < '0' || c > '9')
            return false;
    out = std::stoul(v);
    return true;
}

// Turns off input translation, software flow, output processing, echo, canonical mode and signals;
// VMIN 1 with VTIME 0 makes a read return once any byte is there.
void toRaw(termios2& t)
{
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

using Clock = std::chrono::steady_clock;

// Gives poll the milliseconds left, at least 0 so a passed deadline polls without waiting, and at
// most INT_MAX.
int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return left > INT_MAX ? INT_MAX : int(left);
}

} // namespace

bool BuildDeviceControl(const std::string& Text, TDeviceControl& Control)
{
    // Works on a copy, so Control is untouched when any item fails; an empty text succeeds with
    // nothing changed.
    TDeviceControl c = Control;
    std::istringstream in(Text);
    std::string item;
    while (in >> item) {
        const auto eq = item.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = lower(item.substr(0, eq));
        // Keys and values are lowercased, so "PARITY=e" and "parity=E" both give 'E'.
        const std::string value = lower(item.substr(eq + 1));
        unsigned long n = 0;
        bool b = false;
        if (key == "baud") {
            if (!parseNumber(value, n) || n == 0)
                return false;
            c.BaudRate = uint32_t(n);
        } else if (key == "parity") {
            if (value.size() != 1 || std::string("neoms").find(value[0]) == std::string::npos)
                return false;
            c.Parity = char(value[0] - 'a' + 'A');
        } else if (key == "data") {
            if (!parseNumber(value, n) || n < 5 || n > 8)
                return false;
            c.DataBits = uint8_t(n);
        } else if (key == "stop") {
            if (value == "1")
                c.StopBits = 1;
            else if (value == "1.5" || value == "2")
                c.StopBits = 2;
            else
                return false;
        } else if (key == "to") {
            // The value must be on or off but is not stored anywhere.
            if (!parseOnOff(value, b))
                return false;
        } else if (key == "xon") {
            if (!parseOnOff(value, b))
                return false;
            c.XonXoff = b;
        } else if (key == "odsr") {
            if (!parseOnOff(value, b))
                return false;
            c.OutxDsrFlow = b;
        } else if (key == "octs") {
            if (!parseOnOff(value, b))
                return false;
            c.OutxCtsFlow = b;
        } else if (key == "idsr") {
            if (!parseOnOff(value, b))
                return false;
            c.DsrSensitivity = b;
        } else if (key == "dtr") {
            if (value == "hs")
                c.Dtr = TDtrControl::Handshake;
            else if (parseOnOff(value, b))
                c.Dtr = b ? TDtrControl::On : TDtrControl::Off;
            else
                return false;
        } else if (key == "rts") {
            if (value == "hs")
                c.Rts = TRtsControl::Handshake;
            else if (value == "tg")
                c.Rts = TRtsControl::Toggle;
            else if (parseOnOff(value, b))
                c.Rts = b ? TRtsControl::On : TRtsControl::Off;
            else
                return false;
        } else {
            // An unknown key fails the whole text.
            return false;
        }
    }
    Control = c;
    return true;
}

std::string ComPortDevicePath(int n)
{
    if (n < 1 || n > 30)
        return {};
    const std::string name = "ZEMT_COM" + std::to_string(n);
    // An unset or empty variable falls back to the ttyS device: n = 3 gives "/dev/ttyS2".
    const char* mapped = std::getenv(name.c_str());
    if (mapped && *mapped)
        return mapped;
    return "/dev/ttyS" + std::to_string(n - 1);
}

TPortHandle OpenComPort(int n)
{
    const std::string path = ComPortDevicePath(n);
    return path.empty() ? InvalidPortHandle : OpenSerialDevice(path);
}

TPortHandle OpenSerialDevice(const std::string& Path)
{
    char resolved[PATH_MAX];
    // realpath fails for a missing path and resolves links, so two names for one device meet as
    // the same entry in openPaths.
    if (Path.empty() || !::realpath(Path.c_str(), resolved))
        return InvalidPortHandle;
    const std::string real = resolved;

    // Reserve the path first so that two threads cannot both get past the in-process check.
    {
        std::lock_guard lock(registryMutex);
        if (!openPaths.insert(real).second)
            return InvalidPortHandle;
    }
    // Undoes the reservation on every failure path below.
    auto release = [&real] {
        std::lock_guard lock(registryMutex);
        openPaths.erase(real);
    };

    // O_NONBLOCK keeps open from waiting for the line, and O_NOCTTY keeps the device from becoming
    // the controlling terminal.
    const int fd = ::open(real.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        release();
        return InvalidPortHandle;
    }
    termios2 t{};
    // A terminal another program holds in exclusive mode is busy, also for root (who may open it anyway).
    int exclusive = 0;
    // TCGETS2 fails on anything that is not a terminal. Exclusive mode is tested before it is set,
    // so a terminal another program holds that way is refused. Closing the descriptor on failure
    // also drops the flock.
    if (::ioctl(fd, TCGETS2, &t) != 0 || ::ioctl(fd, TIOCGEXCL, &exclusive) != 0 || exclusive != 0
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        release();
        return InvalidPortHandle;
    }
    // Back to blocking I/O; ReadPort only reads after poll has reported data.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    auto port = std::make_shared<Port>();
    port->fd = fd;
    port->realPath = real;
    // The path stays reserved in openPaths until CloseComPort.
    std::lock_guard lock(registryMutex);
    const TPortHandle handle = nextHandle++;
    registry[handle] = port;
    return handle;
}

bool CloseComPort(TPortHandle Handle)
{
    std::shared_ptr<Port> port;
    {
        // Removing the handle first makes every new call on it fail while the close waits for the
        // port mutex.
        std::lock_guard lock(registryMutex);
        auto it = registry.find(Handle);
        if (it == registry.end())
            return false;
        port = it->second;
        registry.erase(it);
    }
    std::lock_guard portLock(port->mutex); // waits for a call in progress on another thread
    // The exclusive mode stays on the terminal while any other descriptor keeps it open; clear it.
    ::ioctl(port->fd, TIOCNXCL);
    ::flock(port->fd, LOCK_UN);
    ::close(port->fd);
    // A call on this same thread still holding the Port, such as a read whose hook closed it, sees
    // the port closed.
    port->fd = -1;
    std::lock_guard lock(registryMutex);
    // The path is freed only after the descriptor is closed, so a new open cannot collide with the
    // old one.
    openPaths.erase(port->realPath);
    return true;
}

bool IsOpenPort(TPortHandle Handle)
{
    return find(Handle) != nullptr;
}

bool GetPortTimeouts(TPortHandle Handle, TCommTimeouts& Timeouts)
{
    auto port = find(Handle);
    if (!port)
        return false;
    std::lock_guard lock(port->mutex);
    Timeouts = port->timeouts;
    return port->fd >= 0;
}

bool SetPortTimeouts(TPortHandle Handle, const TCommTimeouts& Timeouts)
{
    auto port = find(Handle);
    if (!port)
        return false;
    std::lock_guard lock(port->mutex);
    port->timeouts = Timeouts;
    return port->fd >= 0;
}

bool GetPortDeviceControl(TPortHandle Handle, TDeviceControl& Control)
{
    auto port = find(Handle);
    if (!port)
        return false;
    std::lock_guard lock(port->mutex);
    Control = port->control;
    return port->fd >= 0;
}

bool SetPortDeviceControl(TPortHandle Handle, const TDeviceControl& Control)
{
    auto port = find(Handle);
    if (!port)
        return false;
    std::lock_guard lock(port->mutex);
    if (port->fd < 0)
        return false;
    termios2 t{};
    if (::ioctl(port->fd, TCGETS2, &t) != 0)
        return false;
    toRaw(t);
    // Clears the output and input speed fields (the input one shifted by IBSHIFT) and the frame
    // bits; BOTHER makes c_ispeed and c_ospeed carry the rate as a plain number.
    t.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT) | CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = t.c_ospeed = Control.BaudRate;
    switch (Control.DataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    // Any DataBits outside 5..7 gives 8.
    default: t.c_cflag |= CS8; break;
    }
    if (Control.StopBits >= 2)
        t.c_cflag |= CSTOPB;
    // Mark is odd parity with CMSPAR, space is even with CMSPAR; any other letter means no parity.
    switch (Control.Parity) {
    case 'E': t.c_cflag |= PARENB; break;
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (Control.OutxCtsFlow || Control.Rts == TRtsControl::Handshake)
        t.c_cflag |= CRTSCTS;
    if (Control.XonXoff)
        t.c_iflag |= IXON | IXOFF;
    if (::ioctl(port->fd, TCSETS2, &t) != 0)
        return false;
    // Stored only after TCSETS2 succeeds, so GetPortDeviceControl returns what was last applied.
    port->control = Control;

    // Modem lines: a pseudo-terminal has none, so their failure is not the port's failure.
    int set = 0, clear = 0;
    (Control.Dtr == TDtrControl::Off ? clear : set) |= TIOCM_DTR;
    // Handshake and Toggle leave RTS to the hardware flow set above.
    if (Control.Rts == TRtsControl::On)
        set |= TIOCM_RTS;
    else if (Control.Rts == TRtsControl::Off)
        clear |= TIOCM_RTS;
    // Results are ignored: a pseudo-terminal has no modem lines.
    if (set)
        ::ioctl(port->fd, TIOCMBIS, &set);
    if (clear)
        ::ioctl(port->fd, TIOCMBIC, &clear);
    return true;
}

bool PurgePort(TPortHandle Handle)
{
    auto port = find(Handle);
    if (!port)
        return false;
    std::lock_guard lock(port->mutex);
    return port->fd >= 0 && ::ioctl(port->fd, TCFLSH, TCIOFLUSH) == 0;
}

long ReadPort(TPortHandle Handle, uint8_t* Data, size_t Count)
{
    auto port = find(Handle);
    if (!port)
        return -1;
    std::lock_guard lock(port->mutex);
    if (port->fd < 0)
        return -1;
    const TCommTimeouts to = port->timeouts;
    // In 64 bits, so it cannot overflow: multiplier 10, count 3 and constant 100 give 130 ms.
    const uint64_t total = uint64_t(to.ReadTotalTimeoutMultiplier) * Count + to.ReadTotalTimeoutConstant;
    const auto start = Clock::now();
    const bool hasTotal = total != 0;
    // Fixed at the start, so later bytes never extend the total.
    const auto totalDeadline = start + std::chrono::milliseconds(hasTotal ? total : 0);
    // The Windows convention: interval "infinite" with no total time-out returns what is queued at once.
    const bool immediate = to.ReadIntervalTimeout == UINT32_MAX && !hasTotal;

    size_t got = 0;
    Clock::time_point lastByte{};
    // The cancel is tested before each wait, so while it stands a read returns 0 without waiting.
    while (got < Count && !BlockingWait::CancelRequested()) {
        // -1 makes poll wait without limit when no time-out applies.
        int wait = -1;
        if (immediate)
            wait = 0;
        if (hasTotal)
            wait = msUntil(totalDeadline);
        // The interval counts only from the first byte on; the nearer of the two deadlines wins.
        if (got > 0 && to.ReadIntervalTimeout != 0 && !immediate) {
            const int gap = msUntil(lastByte + std::chrono::milliseconds(to.ReadIntervalTimeout));
            wait = wait < 0 ? gap : std::min(wait, gap);
        }
        // The slice may be shorter than wait; only a slice equal to wait stands for the whole
        // remaining time, so its expiry is a time-out.
        const int slice = BlockingWait::SliceMs(wait);
        pollfd p{port->fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, slice);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return got > 0 ? long(got) : -1;
        }
        if (ready == 0) {
            if (slice == wait)
                break; // a time-out
            // A slice of a longer wait: the thread's hooks run, then the wait goes on where it was.
            BlockingWait::CallHooks();
            if (port->fd < 0)
                break; // closed meanwhile
            continue;
        }
        if (!(p.revents & POLLIN))
            break; // hang-up or error without data: nothing more will come
        // Reads what is there, up to the rest of the count.
        const ssize_t n = ::read(port->fd, Data + got, Count - got);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            break;
        }
        if (n == 0)
            break;
        got += size_t(n);
        // Each byte restarts the interval gap.
        lastByte = Clock::now();
    }
    return long(got);
}

long WritePort(TPortHandle Handle, const uint8_t* Data, size_t Count)
{
    auto port = find(Handle);
    if (!port)
        return -1;
    std::lock_guard lock(port->mutex);
    if (port->fd < 0)
        return -1;
    size_t done = 0;
    // Loops until everything is written, returning the part already written if an error comes
    // after it.
    while (done < Count) {
        const ssize_t n = ::write(port->fd, Data + done, Count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? long(done) : -1;
        }
        done += size_t(n);
    }
    return long(done);
}

// Keeps the Port alive and its mutex locked for the lock's lifetime, even if the handle is closed
// meanwhile; the destructor unlocks the same mutex.
TComPortLock::TComPortLock(TPortHandle Handle)
    : m_port(find(Handle))
{
    if (m_port)
        m_port->mutex.lock();
}

TComPortLock::~TComPortLock()
{
    if (m_port)
        m_port->mutex.unlock();
}
