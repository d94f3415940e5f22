/*
 * Builds instrument frames and runs a loopback server that parses them. The constructor listens
 * and starts a thread whose run loop accepts one client at a time and hands it to serve. serve
 * cuts frames out of the incoming bytes, records each request under the mutex and sends whatever
 * the test's handler returns. The stop flag is checked between AcceptWithin calls and between 20
 * ms polls, which lets the destructor end the thread before it closes the listening socket.
 */
#include "ScriptedInstrumentServer.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

QByteArray MakeInstrumentFrame(const QByteArray& payload, bool flag, int busAddress)
{
    QByteArray f;
    // The low seven bits hold the payload length minus one and the top bit holds the flag, so only
    // lengths 1 to 128 fit. Example: a 3-byte payload with the flag gives 0x82.
    const uint8_t control = uint8_t(((payload.size() - 1) & 0x7F) | (flag ? 0x80 : 0));
    if (busAddress >= 0) {
        f.append('b');
        f.append(char(busAddress));
    } else {
        f.append('B');
    }
    f.append(char(control));
    // The control byte's complement follows it; serve skips this byte without checking it.
    f.append(char(~control));
    // The 16-bit sum of the payload bytes is sent low byte first. Example: bytes 0x80 and 0x90 sum
    // to 0x0110, sent as 0x10 then 0x01.
    uint16_t sum = 0;
    for (char c : payload)
        sum = uint16_t(sum + uint8_t(c));
    f.append(payload);
    f.append(char(sum & 0xFF));
    f.append(char(sum >> 8));
    f.append('E');
    return f;
}

ScriptedInstrumentServer::ScriptedInstrumentServer(Handler handler)
    : m_handler(std::move(handler))
{
    // The listening socket must exist before the thread starts, because run uses it at once.
    m_listenFd = ListenOnLoopback(m_port, 4);
    m_thread = std::thread([this] { run(); });
}

ScriptedInstrumentServer::~ScriptedInstrumentServer()
{
    // Setting the flag makes both loops in the thread return. join then waits for a connection in
    // progress to end before the socket is closed.
    m_stop = true;
    m_thread.join();
    ::close(m_listenFd);
}

std::vector<ScriptedInstrumentServer::Request> ScriptedInstrumentServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void ScriptedInstrumentServer::run()
{
    while (!m_stop) {
        // A negative descriptor means no client arrived this round, and the loop goes back to
        // check the stop flag.
        const int fd = AcceptWithin(m_listenFd, 20);
        if (fd < 0)
            continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // serve keeps the connection until the client closes it, the handler asks to close, or the
        // server stops. Only then is the next client accepted.
        serve(fd);
        ::close(fd);
    }
}

void ScriptedInstrumentServer::serve(int fd)
{
    QByteArray pending;
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        // Frames already pending are parsed even when this poll brings nothing new.
        if (::poll(&p, 1, 20) > 0) {
            char chunk[512];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                return;
            pending.append(chunk, int(n));
        }
        // Take every complete frame; drop bytes that cannot start one.
        for (;;) {
            // Stray bytes before a 'B' or 'b' are discarded instead of ending the connection.
            while (!pending.isEmpty() && pending[0] != 'B' && pending[0] != 'b')
                pending.remove(0, 1);
            if (pending.isEmpty())
                break;
            const bool bus = pending[0] == 'b';
            // The head is 'B', control, complement (3 bytes) or 'b', address, control, complement
            // (4 bytes). Payload, two sum bytes and 'E' follow. Example: a 'B' frame with a 2-byte
            // payload needs 3 + 2 + 3 = 8 bytes.
            const int head = bus ? 4 : 3;
            if (pending.size() < head)
                break;
            const uint8_t control = uint8_t(pending[head - 2]);
            const int length = (control & 0x7F) + 1;
            if (pending.size() < head + length + 3)
                break;
            Request r;
            // The sum bytes and the closing byte are dropped without being checked.
            r.payload = pending.mid(head, length);
            r.flag = (control & 0x80) != 0;
            r.busAddress = bus ? uint8_t(pending[1]) : -1;
            pending.remove(0, head + length + 3);
            {
                // The request is recorded before the handler runs, so requests() lists it even
                // when the handler closes the connection.
                std::lock_guard lock(m_mutex);
                m_requests.push_back(r);
            }
            const ServerAction action = m_handler(r);
            if (!action.bytes.isEmpty())
                ::send(fd, action.bytes.constData(), size_t(action.bytes.size()), MSG_NOSIGNAL);
            // Shutting down both directions lets the client see the end at once; run then closes
            // the descriptor.
            if (action.closeAfter) {
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
        }
    }
}
