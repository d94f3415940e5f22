#pragma once
// Serial ports: a thin POSIX stand-in for the handful of Windows communication functions the frame
// exchange needs (open "COMn", device-control strings, read/write time-outs, purge, read, write).
//
// Port names: "COMn" (n = 1..30) opens /dev/ttyS<n-1>, unless the environment variable ZEMT_COM<n>
// names another device (a USB adapter, or a pseudo-terminal in tests).
//
// Handles: a handle is a native-width unsigned number; all ones is the invalid handle. A handle is an
// id into this unit's registry of open ports, not the file descriptor: ids are never reused, so a stale
// handle kept by a caller after CloseComPort can never reach a port opened later on the same fd.
//
// Exclusive open: a port may be open only once at a time, also for a process running as root (port
// scans rely on an open port failing to open). Four guards together: TIOCEXCL (other processes without
// privileges), a terminal already in exclusive mode counts as busy (root would get past TIOCEXCL), a
// non-blocking flock(LOCK_EX) (any process using the same convention, root included) and an in-process
// table of open device paths by their real path (this process, any thread).
// Opening never blocks: a missing, busy or non-terminal device fails at once.
//
// Read time-outs follow the Windows model: a read returns when its count has arrived, when the total
// time-out (multiplier * count + constant, 0 = none) has passed since it began, or when the gap between
// two received bytes exceeds the interval time-out (0 = none). A thread with wait hooks (BlockingWait.h)
// waits in slices and calls them in between; a cancel ends the read with what it has.
//
// Threads: every call on a handle is serialised by a mutex of the port. A caller that needs a whole
// write-and-read exchange without another thread's bytes in between holds a TComPortLock for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

using TPortHandle = uintptr_t;
constexpr TPortHandle InvalidPortHandle = ~TPortHandle(0);

// The read and write time-outs of a port, in milliseconds.
struct TCommTimeouts {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};

enum class TDtrControl : uint8_t { Off, On, Handshake };
enum class TRtsControl : uint8_t { Off, On, Handshake, Toggle };

// The device-control settings of a port.
struct TDeviceControl {
    uint32_t BaudRate = 9600;
    char Parity = 'N';   // N, E, O, M, S
    uint8_t DataBits = 8; // 5..8
    uint8_t StopBits = 1; // 1 or 2 (1.5 is taken as 2)
    bool OutxCtsFlow = false;
    bool OutxDsrFlow = false;
    bool DsrSensitivity = false;
    bool XonXoff = false;
    TDtrControl Dtr = TDtrControl::On;
    TRtsControl Rts = TRtsControl::On;
};

// Applies a text like "baud=9600 parity=N data=8 stop=1 to=on xon=off odsr=off octs=off dtr=on rts=on
// idsr=off" to Control. Keys not named stay as they were; false on an unknown key or a bad value (then
// Control is unchanged). "to" only concerns the time-outs and is accepted without effect here.
bool BuildDeviceControl(const std::string& Text, TDeviceControl& Control);

// The device path COMn stands for, or an empty text when n is outside 1..30.
std::string ComPortDevicePath(int n);

TPortHandle OpenComPort(int n);
TPortHandle OpenSerialDevice(const std::string& Path);
bool CloseComPort(TPortHandle Handle);
bool IsOpenPort(TPortHandle Handle);

bool GetPortTimeouts(TPortHandle Handle, TCommTimeouts& Timeouts);
bool SetPortTimeouts(TPortHandle Handle, const TCommTimeouts& Timeouts);
bool GetPortDeviceControl(TPortHandle Handle, TDeviceControl& Control);
// Sets speed (any rate, also non-standard ones such as 256000), frame format, flow control and the
// modem lines. A pseudo-terminal ignores the speed and has no modem lines; neither counts as failure.
bool SetPortDeviceControl(TPortHandle Handle, const TDeviceControl& Control);
// Drops everything queued in both directions.
bool PurgePort(TPortHandle Handle);

// Number of bytes read (0 .. Count), or -1 on an invalid handle or a failed device.
long ReadPort(TPortHandle Handle, uint8_t* Data, size_t Count);
// Number of bytes written, or -1.
long WritePort(TPortHandle Handle, const uint8_t* Data, size_t Count);

namespace serialport_detail {
struct Port;
}

// Holds a port's lock (the same lock every call above takes) for a whole exchange. The lock is
// recursive, so the holder goes on using the calls above. An invalid or closed handle gives a lock that
// holds nothing; the calls made under it then fail as usual.
class TComPortLock {
public:
    explicit TComPortLock(TPortHandle Handle);
    ~TComPortLock();
    TComPortLock(const TComPortLock&) = delete;
    TComPortLock& operator=(const TComPortLock&) = delete;

private:
    std::shared_ptr<serialport_detail::Port> m_port;
};
