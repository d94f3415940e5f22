/*
 * Runs a Hayes-style modem on a pseudo-terminal line, driven by a thread the constructor starts.
 * The thread polls the primary descriptor every 5 ms and passes each chunk, under the mutex, to
 * take(). take() either stores data-mode bytes and watches for "+++", or collects characters into
 * command lines and hands each one to commandLine(). Echo, results and any due Pending result are
 * gathered into one string and written after the lock is released; silent mode discards that
 * string. Test-thread setters and getters use the same mutex, and m_changed wakes
 * waitForCommands() whenever a command or escape is recorded.
 */
#include "SimulatedModem.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace {

// Numeric forms used by result() when verbose is off, e.g. rcBusy gives "7\r".
enum ResultCode { rcOK = 0, rcConnect = 1, rcNoCarrier = 3, rcError = 4, rcBusy = 7 };

std::string upper(std::string s)
{
    // The cast to unsigned char keeps bytes above 127 out of the negative range, where
    // std::toupper is undefined.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

SimulatedModem::SimulatedModem(int PrimaryFd)
    : m_fd(PrimaryFd)
{
    // Started in the body, after every member has its default, since run() reads them at once.
    m_thread = std::thread([this] { run(); });
}

SimulatedModem::~SimulatedModem()
{
    m_stop = true;
    // run() checks the atomic m_stop once per pass, so the join waits at most about one 5 ms poll
    // plus any write in progress.
    m_thread.join();
}

void SimulatedModem::setSilent(bool Silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = Silent;
}

void SimulatedModem::setEchoOnly(bool EchoOnly)
{
    std::lock_guard lock(m_mutex);
    m_echoOnly = EchoOnly;
}

void SimulatedModem::setEcho(bool Echo)
{
    std::lock_guard lock(m_mutex);
    m_echo = Echo;
}

void SimulatedModem::setDialOutcome(DialOutcome Outcome, std::chrono::milliseconds Delay, std::string ConnectText)
{
    std::lock_guard lock(m_mutex);
    m_outcome = Outcome;
    m_dialDelay = Delay;
    m_connectText = std::move(ConnectText);
}

void SimulatedModem::setEscapeDelay(std::chrono::milliseconds Delay)
{
    std::lock_guard lock(m_mutex);
    m_escapeDelay = Delay;
}

void SimulatedModem::setRemoteLine(int Fd)
{
    std::lock_guard lock(m_mutex);
    m_remote = Fd;
}

std::vector<std::string> SimulatedModem::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

bool SimulatedModem::waitForCommands(size_t Count, std::chrono::milliseconds Timeout) const
{
    std::unique_lock lock(m_mutex);
    // Returns false when fewer than Count lines have been recorded by the timeout; take() and
    // commandLine() notify on every new entry.
    return m_changed.wait_for(lock, Timeout, [&] { return m_commands.size() >= Count; });
}

std::string SimulatedModem::dialledNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_dialled;
}

bool SimulatedModem::online() const
{
    std::lock_guard lock(m_mutex);
    return m_online;
}

bool SimulatedModem::dataMode() const
{
    std::lock_guard lock(m_mutex);
    return m_dataMode;
}

std::string SimulatedModem::data() const
{
    std::lock_guard lock(m_mutex);
    return m_data;
}

bool SimulatedModem::echo() const
{
    std::lock_guard lock(m_mutex);
    return m_echo;
}

void SimulatedModem::run()
{
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // The short timeout lets pending results fall due and m_stop be seen even when nothing
        // arrives.
        const int ready = ::poll(&p, 1, 5);
        std::string out;
        if (ready > 0 && (p.revents & POLLIN)) {
            uint8_t buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(m_mutex);
                take(buffer, size_t(n), out);
            }
        }
        {
            std::lock_guard lock(m_mutex);
            // A dial result is held until its time; a Connect result switches to online and data
            // mode only when its text leaves, so bytes sent before that are still read as
            // commands.
            if (m_pending && std::chrono::steady_clock::now() >= m_pending->When) {
                out += m_pending->Bytes;
                if (m_pending->Connect) {
                    m_online = true;
                    m_dataMode = true;
                }
                m_pending.reset();
            }
            // Silent mode drops only the output: commands are still recorded and pending state
            // still changes.
            if (m_silent)
                out.clear();
        }
        // Written outside the lock so a blocked write never holds up the test thread's setters.
        if (!out.empty())
            writeAll(out);
        passFromRemote();
    }
}

void SimulatedModem::passFromRemote()
{
    int remote = -1;
    {
        std::lock_guard lock(m_mutex);
        // The far line is read only in data mode; its descriptor is copied under the lock and
        // polled without it.
        if (!m_dataMode || m_silent)
            return;
        remote = m_remote;
    }
    if (remote < 0)
        return;
    pollfd p{remote, POLLIN, 0};
    // A zero timeout keeps this check from slowing the main loop.
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
        return;
    char buffer[256];
    const ssize_t n = ::read(remote, buffer, sizeof buffer);
    if (n > 0)
        writeAll(std::string(buffer, size_t(n)));
}

std::string SimulatedModem::result(int Code, const std::string& Text) const
{
    // Echo-only and quiet both suppress results, while take() still echoes characters.
    if (m_quiet || m_echoOnly)
        return {};
    // E.g. ATV0 then a failed dial gives "3\r".
    if (!m_verbose)
        return std::to_string(Code) + "\r";
    return "\r\n" + Text + "\r\n";
}

void SimulatedModem::take(const uint8_t* Data, size_t Size, std::string& Out)
{
    for (size_t i = 0; i < Size; ++i) {
        const char c = char(Data[i]);
        if (m_dataMode) {
            m_data.push_back(c);
            // A far end that is gone loses the byte; it is kept as data all the same.
            if (m_remote >= 0 && ::write(m_remote, &c, 1) < 0)
                m_remote = -1;
            // Any byte other than '+' resets the count, so "++a+" does not escape; the three '+'
            // stay in m_data. No guard time is checked.
            m_plusCount = c == '+' ? m_plusCount + 1 : 0;
            if (m_plusCount == 3) {
                m_plusCount = 0;
                m_dataMode = false;
                m_commands.push_back("+++");
                m_changed.notify_all();
                // Connect is false so m_online stays true: online command mode, from which ATO
                // resumes data.
                m_pending = Pending{std::chrono::steady_clock::now() + m_escapeDelay, result(rcOK, "OK"), false};
            }
            // Bytes after the escape in the same chunk are then handled as command characters.
            continue;
        }
        // Echo goes into Out before the line is handled, so it precedes the line's result in the
        // same write.
        if (m_echo)
            Out.push_back(c);
        // A bare line feed is dropped, so "AT\r\n" behaves like "AT\r".
        if (c == '\r') {
            const std::string line = m_line;
            m_line.clear();
            commandLine(line, Out);
        } else if (c != '\n') {
            m_line.push_back(c);
        }
    }
}

void SimulatedModem::commandLine(const std::string& Line, std::string& Out)
{
    // Case-insensitive search, so "at" works and noise before it is skipped; a line without AT
    // gets no result at all.
    const size_t at = upper(Line).find("AT");
    if (at == std::string::npos)
        return;
    m_commands.push_back(Line.substr(at));
    m_changed.notify_all();
    // E.g. "xxate0v1" is recorded as "ate0v1" and parsed as "E0V1".
    const std::string body = upper(Line.substr(at + 2));

    // Reads decimal digits from i and advances past them; with no digits it yields 0, so "ATE"
    // means E0.
    auto number = [&](size_t& i) {
        int value = 0;
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i])))
            value = value * 10 + (body[i++] - '0');
        return value;
    };
    size_t i = 0;
    while (i < body.size()) {
        const char c = body[i++];
        if (c == ' ')
            continue;
        if (c == 'D') {
            // Everything after D is the number, so no command can follow a dial on the same line;
            // "ATDT0123" stores "0123".
            std::string dial = body.substr(i);
            if (!dial.empty() && (dial[0] == 'T' || dial[0] == 'P'))
                dial.erase(0, 1);
            m_dialled = dial;
            const auto when = std::chrono::steady_clock::now() + m_dialDelay;
            switch (m_outcome) {
            case DialOutcome::Connect: m_pending = Pending{when, result(rcConnect, m_connectText), true}; break;
            case DialOutcome::NoCarrier: m_pending = Pending{when, result(rcNoCarrier, "NO CARRIER"), false}; break;
            case DialOutcome::Busy: m_pending = Pending{when, result(rcBusy, "BUSY"), false}; break;
            // A silent outcome queues nothing, so the line gets neither OK nor a dial result.
            case DialOutcome::Silent: break;
            }
            return; // the echo goes now, the result later
        }
        if (c == '&') {
            // Only &F restores the defaults; other & commands such as &C1 are skipped with their
            // digit.
            if (i < body.size() && body[i] == 'F') {
                m_echo = true;
                m_quiet = false;
                m_verbose = true;
            }
            if (i < body.size())
                ++i;
            number(i);
            continue;
        }
        // S registers are parsed and skipped; "ATS0?" gets only OK, with no value.
        if (c == 'S') {
            number(i);
            if (i < body.size() && (body[i] == '=' || body[i] == '?')) {
                ++i;
                number(i);
            }
            continue;
        }
        // Changes made earlier in the line stay applied, e.g. "ATE0#" turns echo off and answers
        // ERROR.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            Out += result(rcError, "ERROR");
            return;
        }
        // Any other letter takes its number and is accepted without effect.
        const int value = number(i);
        switch (c) {
        case 'E': m_echo = value != 0; break;
        case 'Q': m_quiet = value != 0; break;
        case 'V': m_verbose = value != 0; break;
        case 'Z':
            m_echo = true;
            m_quiet = false;
            m_verbose = true;
            break;
        case 'H':
            m_online = false;
            m_dataMode = false;
            break;
        case 'O':
            // After H or before any connect, ATO answers NO CARRIER; either way the rest of the
            // line is ignored.
            if (m_online) {
                m_dataMode = true;
                Out += result(rcConnect, m_connectText);
                return;
            }
            Out += result(rcNoCarrier, "NO CARRIER");
            return;
        default: break;
        }
    }
    // The result uses this line's settings: "ATV0" answers "0\r" and "ATQ1" answers nothing.
    Out += result(rcOK, "OK");
}

void SimulatedModem::writeAll(const std::string& Bytes)
{
    size_t done = 0;
    while (done < Bytes.size()) {
        // Loops over partial writes; EINTR and EAGAIN retry at once, and other errors drop the
        // rest of the bytes.
        const ssize_t n = ::write(m_fd, Bytes.data() + done, Bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        done += size_t(n);
    }
}
