/*
 * ModuleRelay opens the pty's secondary side in raw mode and trades whole frames with the
 * simulated module on the primary side. ModuleInstrumentServer answers listing and port-opening
 * requests itself and passes every other request through that relay. exchange holds a mutex, so
 * concurrent callers cannot interleave their frames on the line.
 */
#include "ModuleRelay.h"

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

ModuleRelay::ModuleRelay()
{
    module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
    m_fd = ::open(pty.secondaryPath().c_str(), O_RDWR | O_NOCTTY);
    if (m_fd < 0)
        throw std::runtime_error("cannot open the module's line");
    // Raw mode keeps the line discipline from echoing or translating bytes of the binary frames;
    // if the attributes cannot be read, the line stays as opened.
    termios t{};
    if (::tcgetattr(m_fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_fd, TCSANOW, &t);
    }
}

ModuleRelay::~ModuleRelay() { ::close(m_fd); }

QByteArray ModuleRelay::exchange(const QByteArray& Frame, std::chrono::milliseconds Timeout)
{
    // Unread input is flushed before writing, so a late reply to an earlier exchange is not taken
    // for this one's.
    std::lock_guard lock(m_mutex);
    ::tcflush(m_fd, TCIFLUSH);
    // write may take only part of the frame; the loop goes on from where it stopped, and any
    // failure gives an empty reply.
    for (qsizetype done = 0; done < Frame.size();) {
        const ssize_t n = ::write(m_fd, Frame.constData() + done, size_t(Frame.size() - done));
        if (n <= 0)
            return {};
        done += n;
    }
    QByteArray reply;
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    for (;;) {
        // A whole frame: start, (address,) control, complement, payload, two checksum bytes, end.
        while (!reply.isEmpty() && reply[0] != 'B' && reply[0] != 'b')
            reply.remove(0, 1);
        if (!reply.isEmpty()) {
            // An addressed frame 'b' carries one extra header byte.
            const int head = reply[0] == 'b' ? 4 : 3;
            if (reply.size() >= head) {
                // The low 7 bits of the byte two before the end of the header give the payload
                // length: for 'b' with reply[2] = 0x85 the total is 4 + 5 + 1 + 3 = 13 bytes.
                const int total = head + (uint8_t(reply[head - 2]) & 0x7F) + 1 + 3;
                if (reply.size() >= total)
                    return reply.left(total);
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // The deadline is checked on every pass, so a module that keeps sending bytes without
        // completing a frame still ends the wait on time.
        if (left <= 0)
            return {};
        pollfd p{m_fd, POLLIN, 0};
        // A poll that times out or fails loops back to the deadline check, which then returns
        // empty.
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0)
            reply.append(chunk, int(n));
    }
}

ModuleInstrumentServer::ModuleInstrumentServer(std::vector<Entry> Entries)
    : m_entries(std::move(Entries))
{
    m_server = std::make_unique<ScriptedInstrumentServer>([this](const auto& r) { return answer(r); });
}

QByteArray ModuleInstrumentServer::entryPayload(const Entry& E)
{
    // Byte 0 is 0xE3, the serial number is written low byte first, and the name is cut to its
    // first 32 bytes, leaving the rest zero.
    QByteArray p(39, '\0');
    p[0] = char(0xE3);
    p[1] = char(E.Port);
    p[2] = char(E.DeviceType);
    p[3] = char(E.SoftwareVersion);
    p[4] = char(E.SerialNumber & 0xFF);
    p[5] = char(E.SerialNumber >> 8);
    p[6] = char(E.DeviceFamily);
    for (int i = 0; i < E.Name.size() && i < 32; ++i)
        p[7 + i] = E.Name[i];
    return p;
}

ServerAction ModuleInstrumentServer::answer(const ScriptedInstrumentServer::Request& R)
{
    const uint8_t type = uint8_t(R.payload.isEmpty() ? 0 : R.payload[0]);
    auto serverReply = [](QByteArray payload) { return ServerAction{MakeInstrumentFrame(payload, true), false}; };
    // Only requests without a bus address are for the server itself; a bus frame of the same type
    // goes on to the module.
    if (R.busAddress < 0 && (type == 0xE0 || type == 0xE1)) {
        // 0xE0 restarts the list so a client can walk it again; once the entries run out, every
        // 0xE1 gets 0xE4.
        if (type == 0xE0)
            m_next = 0;
        if (m_next < m_entries.size())
            return serverReply(entryPayload(m_entries[m_next++]));
        return serverReply(QByteArray(1, char(0xE4)));
    }
    if (R.busAddress < 0 && type == 0xE2) {
        // A 0xE2 without a port byte asks for port 0, which succeeds only if an entry lists port
        // 0.
        const uint8_t port = R.payload.size() > 1 ? uint8_t(R.payload[1]) : 0;
        for (const Entry& e : m_entries)
            if (e.Port == port)
                return serverReply(QByteArray(1, char(0xE5)));
        return serverReply(QByteArray(1, char(0xE6)));
    }
    // The request is rebuilt as a frame with its own flag and bus address, and the module's reply
    // is returned exactly as it arrived.
    const QByteArray reply = relay.exchange(MakeInstrumentFrame(R.payload, R.flag, R.busAddress));
    if (reply.isEmpty())
        return serverReply(QByteArray(1, char(0xE8)));
    return ServerAction{reply, false};
}
