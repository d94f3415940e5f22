#pragma once
// The long waits of the line stand-ins - a read of a serial port (SerialPort.h) and a read of the TCP
// client (TcpClient.h) - made so that a program can keep its windows alive during them and break them
// off. The client programs talk to their instruments on the user-interface thread, and a reply may be
// waited for 20 s and more; without this nothing else of the program would run meanwhile.
//
// - Wait hooks: while a wait of a thread lasts, the hooks that thread set are called about every
//   HookIntervalMs, in the order they were set. A client program lets its message loop run there while
//   an exchange holds the line (so that its windows repaint and a close of its main window is seen);
//   the communication window paints its progress there. A wait that a hook itself runs into (one
//   started from within the message loop) calls no hooks.
// - Cancel: once a cancel is requested, every wait of a thread with hooks ends within one slice with
//   what it has, and every wait that begins before the cancel is withdrawn does not wait at all. The
//   waits' callers tell a cancelled wait from a time-out by CancelRequested().
//
// A thread without hooks waits as it always did, in one piece for the whole time (the instrument
// server's threads, which never cancel).

#include <functional>

namespace BlockingWait {

constexpr int HookIntervalMs = 20;

// Sets Hook for the calling thread as long as the object lives. Made and destroyed on that thread.
class TWaitHook {
public:
    explicit TWaitHook(std::function<void()> Hook);
    ~TWaitHook();
    TWaitHook(const TWaitHook&) = delete;
    TWaitHook& operator=(const TWaitHook&) = delete;

    void operator()() const { m_hook(); }

private:
    std::function<void()> m_hook;
};

// Whether the calling thread has hooks its waits must call (none while they are being called).
bool HasHooks();
// Calls the calling thread's hooks once. A hook removed by an earlier one is not called.
void CallHooks();

// How long the next slice of a wait may last with RemainingMs left of it (negative: without limit):
// all of it for a thread without hooks, at most HookIntervalMs for one with hooks.
int SliceMs(int RemainingMs);

// A pause of Ms milliseconds between the steps of an exchange (a modem's guard time, say), made like a
// wait: in slices with the hooks called between them, and ended at once by a cancel.
void Pause(unsigned Ms);

// Any thread may request and withdraw a cancel.
void RequestCancel();
void WithdrawCancel();
bool CancelRequested();

} // namespace BlockingWait
