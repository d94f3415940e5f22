/*
 * Opens a loopback listener in the constructor and serves it from one background thread until
 * destruction. The thread accepts one client at a time, splits its bytes into lines, records each
 * line under the mutex and sends the handler's answer back ending in CR LF. received and
 * waitForLines read that record from the test's thread, so the mutex and the stop flag are all the
 * two threads share.
 */
#include "LineServer.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LineServer::LineServer(Handler handler)
    : m_handler(std::move(handler))
{
    // The port is filled in before the thread starts, so port() is usable as soon as the
    // constructor returns.
    m_listenFd = ListenOnLoopback(m_port, 8);
    m_thread = std::thread([this] { run(); });
}

LineServer::~LineServer()
{
    // run checks the flag at least every 20 ms, the time-out of both its polls, so join returns
    // soon even while a client stays connected.
    m_stop = true;
    m_thread.join();
    ::close(m_listenFd);
}

QStringList LineServer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool LineServer::waitForLines(int count, int ms) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (received().size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look after the deadline, so a line that arrived during the final sleep still
    // counts.
    return received().size() >= count;
}

LineServer::Handler LineServer::registrationList(const QStringList& entries)
{
    // Shared by every copy of the returned handler, so the list position survives the
    // std::function being copied; with entries {a, b}: FirstItem gives a, NextItem b, NextItem
    // EndOfList, and any other line gives Error without moving.
    auto next = std::make_shared<int>(0);
    return [entries, next](const QString& line) -> std::optional<QString> {
        if (line == QLatin1String("FirstItem"))
            *next = 0;
        else if (line != QLatin1String("NextItem"))
            return QStringLiteral("Error");
        if (*next < entries.size())
            return entries[(*next)++];
        return QStringLiteral("EndOfList");
    };
}

void LineServer::run()
{
    while (!m_stop) {
        const int fd = AcceptWithin(m_listenFd, 20);
        if (fd < 0)
            continue;
        QByteArray pending;
        while (!m_stop) {
            pollfd c{fd, POLLIN, 0};
            if (::poll(&c, 1, 20) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            // A read may end mid-line; the rest stays in pending until its newline arrives, so
            // "ab\r\ncd" yields the line ab and keeps cd.
            pending.append(chunk, int(n));
            int eol;
            while ((eol = pending.indexOf('\n')) >= 0) {
                QByteArray raw = pending.left(eol);
                pending.remove(0, eol + 1);
                if (raw.endsWith('\r'))
                    raw.chop(1);
                const QString line = QString::fromUtf8(raw);
                {
                    std::lock_guard lock(m_mutex);
                    m_received << line;
                }
                if (auto answer = m_handler(line)) {
                    const QByteArray out = answer->toUtf8() + "\r\n";
                    ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
                }
            }
        }
        ::close(fd);
    }
}
