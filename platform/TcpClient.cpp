#include "TcpClient.h"

#include "BlockingWait.h"
#include "Format.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

TcpClient::TcpClient() = default;
TcpClient::~TcpClient() = default;

void TcpClient::connect()
{
    disconnect();
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(Host, Port);
    if (!m_socket->waitForConnected(ConnectTimeout > 0 ? ConnectTimeout : 30000)) {
        const QString reason = m_socket->errorString();
        m_socket.reset();
        // The host may come from a registration server's list or a settings file.
        throw ETcpClientError(
            QStringLiteral("Could not connect to %1:%2: %3").arg(QuotedExcerpt(Host), QString::number(Port), reason));
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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
