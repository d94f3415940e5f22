#pragma once
// A TCP client on a plain socket to a server on 127.0.0.1, so that a test controls every byte and every
// pause. Header only: it checks with GoogleTest, which only test programs link.

#include <QtGlobal>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

class RawTcpClient {
public:
    using Bytes = std::vector<uint8_t>;

    explicit RawTcpClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawTcpClient() { close(); }
    bool connected() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    void send(const Bytes& b) { ASSERT_EQ(::send(m_fd, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
    // Up to Count bytes, waiting at most Timeout for each.
    Bytes read(size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        Bytes out;
        while (out.size() < count) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(timeout.count())) <= 0)
                break;
            uint8_t buf[256];
            const ssize_t n = ::recv(m_fd, buf, std::min(sizeof buf, count - out.size()), 0);
            if (n <= 0)
                break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    Bytes exchange(const Bytes& request, size_t replySize,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        send(request);
        return read(replySize, timeout);
    }
    // True when the server ends the connection within Timeout without sending anything first.
    bool endedByPeer(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(timeout.count())) <= 0)
            return false;
        uint8_t byte;
        return ::recv(m_fd, &byte, 1, 0) == 0;
    }
    // True when nothing arrives within Quiet and the connection is still open.
    bool silent(std::chrono::milliseconds quiet)
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, int(quiet.count())) == 0;
    }

private:
    int m_fd = -1;
};
