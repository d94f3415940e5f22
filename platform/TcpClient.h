#pragma once
// A blocking TCP client: connect with a time-out, write bytes and lines,
// read an exact number of bytes or one line with a read time-out. It blocks the calling thread (the
// client programs talk to their instruments from the user-interface thread); a connect and a read wait in
// slices and call the thread's wait hooks in between, and give up when a cancel is requested
// (BlockingWait.h). Failures (no connection, time-out, connection closed by the peer, a cancelled connect
// or read) are raised as ETcpClientError, never returned.

#include "Exceptions.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QTcpSocket;

class ETcpClientError : public ZemtError {
public:
    using ZemtError::ZemtError;
};

// A read or a connect given up because a cancel was requested (BlockingWait.h): the program is ending,
// and nothing of it is a failure to show.
class ETcpReadCancelled : public ETcpClientError {
public:
    using ETcpClientError::ETcpClientError;
};

// A peer's line longer than the client takes (TcpClient::MaxLineLength).
class ETcpLineTooLong : public ETcpClientError {
public:
    using ETcpClientError::ETcpClientError;
};

class TcpClient {
public:
    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    QString Host = QStringLiteral("localhost");
    quint16 Port = 0;
    int ConnectTimeout = 0; // ms; 0 = the socket's own limit
    int ReadTimeout = 0;    // ms a read waits for more data; 0 or less = wait without limit
    // Bytes a line may hold without its end; a peer sending more raises ETcpLineTooLong instead of
    // growing the buffer without limit.
    int MaxLineLength = 4096;

    // Raises when the connection cannot be made in time. The name lookup of a host waits in one piece.
    void connect();
    void disconnect();
    bool connected() const;

    void write(const QByteArray& bytes);
    void writeLine(const QString& line); // with CR LF

    // Exactly Count bytes; raises on a time-out or when the peer closes first.
    QByteArray readBytes(int count);
    // One line without its end (LF, an optional CR before it is dropped); raises like readBytes, and
    // ETcpLineTooLong for a line longer than MaxLineLength.
    QString readLine();

    // Discards what has arrived and not been read.
    void discardInput();

private:
    bool connectInOnePiece(int TimeoutMs, QString& Reason);
    bool connectInSlices(int TimeoutMs, QString& Reason);
    void waitForMore();
    std::unique_ptr<QTcpSocket> m_socket;
};
