#include "TcpClient.h"

#include "BlockingWait.h"
#include "Format.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpClient::TcpClient() = default;
TcpClient::~TcpClient() = default;

namespace {

// The addresses a connect tries in turn: the host itself when it is an address, else what the name
// lookup gives (a lookup waits in one piece, as the socket's own connect waits for it).
QList<QHostAddress> addressesOf(const QString& Host)
{
    QHostAddress literal;
    if (literal.setAddress(Host))
        return {literal};
    return QHostInfo::fromName(Host).addresses();
}

// Why a connect failed, in the socket's own words for the failures a connect meets.
QString connectFailure(int Error)
{
    const auto engine = [](const char* Text) { return QCoreApplication::translate("QNativeSocketEngine", Text); };
    switch (Error) {
    case ECONNREFUSED:
    case EINVAL:
        return engine("Connection refused");
    case ETIMEDOUT:
        return engine("Connection timed out");
    case EHOSTUNREACH:
        return engine("Host unreachable");
    case ENETUNREACH:
        return engine("Network unreachable");
    case EADDRINUSE:
        return engine("The bound address is already in use");
    case EACCES:
    case EPERM:
        return engine("Permission denied");
    default:
        return qt_error_string(Error);
    }
}

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

SocketAddress socketAddress(const QHostAddress& Address, quint16 Port)
{
    SocketAddress a;
    if (Address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(Port);
        const Q_IPV6ADDR bytes = Address.toIPv6Address();
        std::memcpy(in6->sin6_addr.s6_addr, bytes.c, sizeof bytes.c);
        const QString scope = Address.scopeId();
        if (!scope.isEmpty()) {
            bool numeric = false;
            const uint index = scope.toUInt(&numeric);
            in6->sin6_scope_id = numeric ? index : ::if_nametoindex(scope.toLatin1().constData());
        }
        a.length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&a.storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(Port);
        in4->sin_addr.s_addr = htonl(Address.toIPv4Address());
        a.length = sizeof(sockaddr_in);
    }
    return a;
}

} // namespace

void TcpClient::connect()
{
    disconnect();
    // A connect is a wait like a read: it does not begin while a cancel stands.
    if (BlockingWait::CancelRequested())
        throw ETcpReadCancelled(QStringLiteral("Connect cancelled."));
    const int timeout = ConnectTimeout > 0 ? ConnectTimeout : 30000;
    QString reason;
    const bool made = BlockingWait::HasHooks() ? connectInSlices(timeout, reason) : connectInOnePiece(timeout, reason);
    if (!made) {
        // The host may come from a registration server's list or a settings file.
        throw ETcpClientError(
            QStringLiteral("Could not connect to %1:%2: %3").arg(QuotedExcerpt(Host), QString::number(Port), reason));
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

bool TcpClient::connectInOnePiece(int TimeoutMs, QString& Reason)
{
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(Host, Port);
    if (m_socket->waitForConnected(TimeoutMs))
        return true;
    Reason = m_socket->errorString();
    m_socket.reset();
    return false;
}

// The socket's own connect waits in one piece and gives the attempt up when a shorter wait runs out, and
// it tells nothing of its descriptor before the connection is made: the connection is made here on a
// descriptor of its own, waited for in slices, and handed to the socket once it stands. The addresses
// of a name are tried in turn within the one time-out, and the failures say what the socket's own
// connect says of them.
bool TcpClient::connectInSlices(int TimeoutMs, QString& Reason)
{
    const QDeadlineTimer deadline(TimeoutMs);
    const QList<QHostAddress> addresses = addressesOf(Host);
    Reason = QAbstractSocket::tr("Host not found");
    for (const QHostAddress& address : addresses) {
        const SocketAddress to = socketAddress(address, Port);
        const int fd = ::socket(to.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            Reason = connectFailure(errno);
            continue;
        }
        struct Descriptor {
            int fd;
            ~Descriptor()
            {
                if (fd >= 0)
                    ::close(fd);
            }
        } descriptor{fd};
        int error = ::connect(fd, reinterpret_cast<const sockaddr*>(&to.storage), to.length) == 0 ? 0 : errno;
        while (error == EINPROGRESS || error == EINTR) {
            if (BlockingWait::CancelRequested())
                throw ETcpReadCancelled(QStringLiteral("Connect cancelled."));
            const int remaining = int(deadline.remainingTime());
            if (remaining <= 0) {
                Reason = QAbstractSocket::tr("Socket operation timed out");
                return false;
            }
            const int slice = BlockingWait::SliceMs(remaining);
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, slice);
            if (ready > 0) {
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
                break;
            }
            if (ready < 0 && errno != EINTR) {
                error = errno;
                break;
            }
            // A slice of a longer wait: the thread's hooks run.
            if (ready == 0 && slice < remaining)
                BlockingWait::CallHooks();
        }
        if (error != 0) {
            Reason = connectFailure(error);
            if (deadline.hasExpired())
                return false;
            continue;
        }
        auto socket = std::make_unique<QTcpSocket>();
        if (!socket->setSocketDescriptor(fd)) {
            Reason = socket->errorString();
            return false;
        }
        descriptor.fd = -1; // the socket's now
        m_socket = std::move(socket);
        return true;
    }
    return false;
}

void TcpClient::disconnect()
{
    if (!m_socket)
        return;
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(1000);
    }
    m_socket.reset();
}

bool TcpClient::connected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

void TcpClient::write(const QByteArray& bytes)
{
    if (!connected())
        throw ETcpClientError(QStringLiteral("Not connected."));
    m_socket->write(bytes);
    while (m_socket->bytesToWrite() > 0)
        if (!m_socket->waitForBytesWritten(ReadTimeout > 0 ? ReadTimeout : -1))
            throw ETcpClientError(QStringLiteral("Write failed: %1").arg(m_socket->errorString()));
}

void TcpClient::writeLine(const QString& line) { write(line.toUtf8() + "\r\n"); }

void TcpClient::waitForMore()
{
    const QDeadlineTimer deadline(ReadTimeout > 0 ? qint64(ReadTimeout) : qint64(-1));
    const auto closed = [this] {
        return m_socket->state() != QAbstractSocket::ConnectedState
               || m_socket->error() == QAbstractSocket::RemoteHostClosedError;
    };
    for (;;) {
        if (BlockingWait::CancelRequested())
            throw ETcpReadCancelled(QStringLiteral("Read cancelled."));
        if (!m_socket)
            throw ETcpClientError(QStringLiteral("Not connected."));
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            throw ETcpClientError(QStringLiteral("Connection closed by the peer."));
        const qint64 before = m_socket->bytesAvailable();
        const int remaining = deadline.isForever() ? -1 : int(deadline.remainingTime());
        const int slice = BlockingWait::SliceMs(remaining);
        if (m_socket->waitForReadyRead(slice))
            return;
        if (closed())
            throw ETcpClientError(QStringLiteral("Connection closed by the peer."));
        if (slice == remaining || deadline.hasExpired())
            throw ETcpClientError(QStringLiteral("Read timed out."));
        // A slice of a longer wait: the thread's hooks run, and what their message loop has taken in for
        // the socket counts as arrived.
        BlockingWait::CallHooks();
        if (m_socket && m_socket->bytesAvailable() > before)
            return;
    }
}

QByteArray TcpClient::readBytes(int count)
{
    if (!m_socket)
        throw ETcpClientError(QStringLiteral("Not connected."));
    while (m_socket->bytesAvailable() < count)
        waitForMore();
    return m_socket->read(count);
}

QString TcpClient::readLine()
{
    if (!m_socket)
        throw ETcpClientError(QStringLiteral("Not connected."));
    const qint64 limit = qint64(MaxLineLength) + 2; // the line and its CR LF
    while (!m_socket->canReadLine()) {
        if (m_socket->bytesAvailable() > limit)
            throw ETcpLineTooLong(QStringLiteral("Line longer than %1 bytes.").arg(MaxLineLength));
        waitForMore();
    }
    QByteArray line = m_socket->readLine(limit + 1);
    if (line.size() > limit || !line.endsWith('\n'))
        throw ETcpLineTooLong(QStringLiteral("Line longer than %1 bytes.").arg(MaxLineLength));
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

void TcpClient::discardInput()
{
    if (m_socket)
        m_socket->readAll();
}
