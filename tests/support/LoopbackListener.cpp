#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

int ListenOnLoopback(quint16& Port, int Backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets bind choose a free port; getsockname then reads the chosen one back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, Backlog) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    Port = ntohs(addr.sin_port);
    return fd;
}

int AcceptWithin(int ListenFd, int Ms)
{
    pollfd p{ListenFd, POLLIN, 0};
    // A time-out and a poll error both give -1 without calling accept.
    if (::poll(&p, 1, Ms) <= 0)
        return -1;
    return ::accept(ListenFd, nullptr, nullptr);
}

// Backlog 0 asks for the smallest queue the kernel allows, so the filler connection alone can fill
// it.
HandshakeDroppingListener::HandshakeDroppingListener()
    : m_fd(ListenOnLoopback(m_port, 0))
{
    if (m_fd < 0)
        return;
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(m_port);
    // Bounded: a kernel that kept no connection in a queue of that size would drop this handshake too.
    const timeval bound{10, 0};
    // A filler that cannot be created, bounded or connected leaves m_full false, and full()
    // reports that to the test.
    if (m_filler < 0 || ::setsockopt(m_filler, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound) != 0
        || ::connect(m_filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return;
    // A listening socket reads as readable once a connection waits in its queue.
    pollfd p{m_fd, POLLIN, 0};
    // A listening socket turns readable only once a connection waits in its queue, so full() is
    // true only after the filler is seen there within ten seconds.
    m_full = ::poll(&p, 1, 10000) == 1;
}

HandshakeDroppingListener::~HandshakeDroppingListener()
{
    for (int fd : m_accepted)
        ::close(fd);
    for (int fd : {m_filler, m_fd})
        if (fd >= 0)
            ::close(fd);
}

void HandshakeDroppingListener::makeRoom()
{
    // Accepting the filler frees its slot in the queue; the descriptor is kept in m_accepted and
    // closed only by the destructor.
    const int fd = AcceptWithin(m_fd, 10000);
    if (fd >= 0)
        m_accepted.push_back(fd);
}
