/*
 * Opens a raw pseudo-terminal pair and carries bytes through its primary side. write loops until
 * the kernel has taken every byte, read and drain poll the primary descriptor and collect what
 * arrives, and waitForQueued asks the kernel how many bytes wait unread on the secondary side.
 * Both descriptors are opened by the constructor and closed only by the destructor, so every
 * method works on the same pair.
 */
#include "PtyPair.h"

#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <thread>
#include <termios.h>
#include <unistd.h>

namespace {
// Switches a terminal descriptor to raw mode: no echo, no line editing, no byte translation. When
// its attributes cannot be read, the descriptor is silently left as it is.
void makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
}
} // namespace

PtyPair::PtyPair()
{
    // openpty writes the secondary side's path into this buffer. If the pair cannot be opened, the
    // constructor throws and no object is built.
    char name[256] = {};
    if (::openpty(&m_primary, &m_secondary, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_path = name;
    makeRaw(m_primary);
    makeRaw(m_secondary);
}

PtyPair::~PtyPair()
{
    ::close(m_primary);
    ::close(m_secondary);
}

void PtyPair::write(const std::vector<uint8_t>& bytes)
{
    // A partial write continues from where it stopped. EINTR and EAGAIN retry at once; any other
    // error throws.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_primary, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw std::runtime_error("pty write failed");
        }
        done += size_t(n);
    }
}

std::vector<uint8_t> PtyPair::read(size_t count, std::chrono::milliseconds timeout)
{
    std::vector<uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out.size() < count) {
        // The wait for each poll is recomputed from one deadline, so the time-out bounds the whole
        // read, not each chunk. Example: with 100 ms and a first chunk after 40 ms, the next poll
        // waits at most about 60 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{m_primary, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0 || !(p.revents & POLLIN))
            break;
        uint8_t buf[256];
        // Asks for no more than is still wanted, so the result never holds more than Count bytes.
        const ssize_t n = ::read(m_primary, buf, std::min(sizeof buf, count - out.size()));
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

std::vector<uint8_t> PtyPair::drain(std::chrono::milliseconds quiet)
{
    std::vector<uint8_t> out;
    for (;;) {
        pollfd p{m_primary, POLLIN, 0};
        // Unlike read, the quiet time starts again after every chunk. drain ends only after Quiet
        // passes with nothing arriving, so a steady stream keeps it going.
        if (::poll(&p, 1, int(quiet.count())) <= 0 || !(p.revents & POLLIN))
            break;
        uint8_t buf[256];
        const ssize_t n = ::read(m_primary, buf, sizeof buf);
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

bool PtyPair::waitForQueued(size_t count, std::chrono::milliseconds limit) const
{
    // The pair's own descriptor of the secondary side shares its input queue with the port the code
    // under test opened, so the count is what that port would read.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int queued = 0;
        // FIONREAD on the pair's own secondary descriptor counts the queued bytes. A failed ioctl
        // counts as not yet.
        if (::ioctl(m_secondary, FIONREAD, &queued) == 0 && size_t(queued) >= count)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
