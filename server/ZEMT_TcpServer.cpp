/*
 * Carries client frames between TCP clients and the serial instrument port. Each accepted client
 * gets a thread that feeds received bytes into a TClientFrameStream, takes frames out of it and
 * passes each well-formed one to HandleFrame, which either answers a server command (probe, next
 * entry, port selection) or relays the frame through RelayFrame to the active port and sends back
 * the module's reply. The active port, the connection list and the list position sit behind
 * m_state, held for a whole command or exchange; the client list sits behind m_clientsMutex, the
 * bus ports behind m_busMutex. Scans the operator starts are queued as jobs for one worker thread.
 */
#include "ZEMT_TcpServer.h"

#include "Exceptions.h"
#include "Format.h"
#include "Tovak_DeviceIdentification.h"

#include <QDateTime>
#include <QHostAddress>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// Frame layout: start byte, a bus address for bus frames only, control, its complement, (control &
// 0x7F) + 1 payload bytes, a two-byte checksum low byte first and an end byte. A plain frame with
// control 0x80 has a one-byte payload and is 3 + 1 + 3 = 7 bytes long.
TClientFrame ReadClientFrame(const uint8_t* Data, size_t Size)
{
    TClientFrame f;
    // Incomplete with Consumed 0: the caller waits for more bytes.
    if (Size == 0)
        return f;
    const uint8_t start = Data[0];
    if (start != FrameStartPlain && start != FrameStartBus) {
        f.Status = TClientFrameStatus::Discard;
        f.Consumed = 1;
        return f;
    }
    f.Bus = start == FrameStartBus;
    const size_t headerSize = f.Bus ? 4 : 3;
    // The header is not all there yet: still Incomplete, nothing consumed.
    if (Size < headerSize)
        return f;
    f.BusAddress = f.Bus ? Data[1] : 0;
    f.Control = Data[headerSize - 2];
    // Only the header is consumed, so a start byte inside the rest is found by the next call.
    if (Data[headerSize - 1] != uint8_t(~f.Control)) {
        f.Status = TClientFrameStatus::Discard;
        f.Consumed = headerSize;
        return f;
    }
    f.PayloadOffset = headerSize;
    f.PayloadLength = size_t(f.Control & 0x7F) + 1;
    const size_t total = headerSize + f.PayloadLength + 3;
    // Both checks below need the whole frame, so the frame waits until all its bytes are there.
    if (Size < total)
        return f;
    f.Consumed = total;
    const uint16_t sum = PayloadChecksum(Data + headerSize, f.PayloadLength);
    const size_t trailer = headerSize + f.PayloadLength;
    const uint16_t received = uint16_t(Data[trailer] | (Data[trailer + 1] << 8));
    // A wrong checksum or end byte still consumes the frame's full length.
    f.Status = received == sum && Data[trailer + 2] == FrameEnd ? TClientFrameStatus::Frame : TClientFrameStatus::Discard;
    return f;
}

// Data is the frame's own start, as TClientFrameStream::Next returns it, so PayloadOffset indexes
// from there.
TClientFrameAction ClientFrameAction(const TClientFrame& Frame, const uint8_t* Data)
{
    if (Frame.Status != TClientFrameStatus::Frame)
        return TClientFrameAction::NoReply;
    // Bus frames and frames without the flag are never server commands, whatever their payload.
    if (!Frame.Bus && Frame.flag()) {
        const uint8_t type = Data[Frame.PayloadOffset];
        if ((type == smProbeFirst || type == smNext) && Frame.PayloadLength == 1)
            return TClientFrameAction::ServerCommand;
        if (type == smSelectPort && Frame.PayloadLength == 2)
            return TClientFrameAction::ServerCommand;
    }
    return TClientFrameAction::Relay;
}

// Codes 0xE4 to 0xE8 carry only themselves as payload; 0xE3 carries the encoded entry.
size_t BuildServerReply(bool Bus, uint8_t BusAddress, uint8_t Code, const TConnectionEntry* Entry, uint8_t* Buffer)
{
    // Zero-filled, so an encoded entry shorter than ConnectionEntryPayloadSize is padded with
    // zeros, and a longer one is cut.
    uint8_t payload[ConnectionEntryPayloadSize] = {};
    size_t length = 1;
    if (Code == smConnectionEntry) {
        if (!Entry)
            return 0;
        const QByteArray p = EncodeConnectionEntry(*Entry);
        length = ConnectionEntryPayloadSize;
        for (size_t i = 0; i < length && i < size_t(p.size()); ++i)
            payload[i] = uint8_t(p[qsizetype(i)]);
    } else if (Code >= smEndOfList && Code <= smNoReply) {
        payload[0] = Code;
    } else {
        return 0;
    }
    size_t n = 0;
    if (Bus) {
        Buffer[n++] = FrameStartBus;
        Buffer[n++] = BusAddress;
    } else {
        Buffer[n++] = FrameStartPlain;
    }
    // The control byte and its complement form the header check ReadClientFrame applies on the
    // other side.
    const uint8_t control = ControlByte(uint8_t(length), 1);
    Buffer[n++] = control;
    Buffer[n++] = uint8_t(~control);
    for (size_t i = 0; i < length; ++i)
        Buffer[n++] = payload[i];
    const uint16_t sum = PayloadChecksum(payload, length);
    // Checksum low byte first, the order ReadClientFrame expects.
    Buffer[n++] = uint8_t(sum & 0xFF);
    Buffer[n++] = uint8_t(sum >> 8);
    Buffer[n++] = FrameEnd;
    return n;
}

// Read returns the byte count it got; fewer than asked for means the port's read timeout ended the
// wait.
uint8_t ReceiveModuleReply(const TReplyReader& Read, uint8_t* Reply, size_t& ReplySize)
{
    ReplySize = 0;
    if (Read(Reply, 1) < 1)
        return smNoReply;
    const uint8_t start = Reply[0];
    if (start != FrameStartPlain && start != FrameStartBus)
        return smMalformedReply;
    const size_t headerSize = start == FrameStartBus ? 4 : 3;
    // A missing byte after the start is treated as a broken frame, not as no reply.
    if (Read(Reply + 1, headerSize - 1) < headerSize - 1)
        return smMalformedReply;
    const uint8_t control = Reply[headerSize - 2];
    if (Reply[headerSize - 1] != uint8_t(~control))
        return smMalformedReply;
    const size_t rest = size_t(control & 0x7F) + 1 + 3; // at most 131: fits behind the 4-byte header
    if (Read(Reply + headerSize, rest) < rest)
        return smMalformedReply;
    const size_t total = headerSize + rest;
    if (Reply[total - 1] != FrameEnd)
        return smMalformedReply;
    ReplySize = total;
    return 0;
}

// Read.Consumed is the whole client frame, header and trailer included, so the frame goes out as
// the client sent it.
size_t RelayFrame(const TComPort& Port, const uint8_t* Frame, const TClientFrame& Read, uint8_t* Reply)
{
    TComPortLock lock(Port.Handle);
    PurgePort(Port.Handle);
    // A failed write shows as a missing reply.
    WritePort(Port.Handle, Frame, Read.Consumed);
    const TReplyReader read = [&Port](uint8_t* Data, size_t Count) -> size_t {
        const long n = ReadPort(Port.Handle, Data, Count);
        return n > 0 ? size_t(n) : 0;
    };
    size_t size = 0;
    const uint8_t code = ReceiveModuleReply(read, Reply, size);
    if (code == 0)
        return size;
    // The server's error reply takes the request's form: a bus request gets a bus frame to its
    // address.
    return BuildServerReply(Read.Bus, Read.BusAddress, code, nullptr, Reply);
}

// ---- The stream of one client

void TClientFrameStream::Append(const uint8_t* Data, size_t Size)
{
    // Everything was read: the buffer starts over without moving anything.
    if (m_read == m_bytes.size()) {
        m_bytes.clear();
        m_read = 0;
    } else if (m_read > 0 && m_read >= m_bytes.size() - m_read) {
        // What is left is no longer than what was read before it: moving it costs no more than reading
        // it did.
        m_moved += m_bytes.size() - m_read;
        // Example: with 100 bytes read and 30 left, the 30 move to the front; with 10 read and 90
        // left, nothing moves and the buffer grows.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + ptrdiff_t(m_read));
        m_read = 0;
    }
    m_bytes.insert(m_bytes.end(), Data, Data + Size);
}

// Discarded runs are returned too, with their Status, so the caller steps past them; the pointer
// is into m_bytes, which Append may move.
const uint8_t* TClientFrameStream::Next(TClientFrame& Frame)
{
    const uint8_t* at = m_bytes.data() + m_read;
    Frame = ReadClientFrame(at, m_bytes.size() - m_read);
    if (Frame.Status == TClientFrameStatus::Incomplete)
        return nullptr;
    m_read += Frame.Consumed;
    return at;
}

// ---- The server

namespace {

constexpr int AcceptRetryPauseMs = 50;

// The socket is dual-stack, so IPv4 clients show as IPv4-mapped IPv6 addresses; these are written
// in their dotted IPv4 form.
QString peerAddress(int fd)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return QString();
    QHostAddress a(reinterpret_cast<sockaddr*>(&addr));
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4).toString() : a.toString();
}

// send may take part of the data; the loop sends the rest. MSG_NOSIGNAL keeps a client that has
// gone from raising SIGPIPE, giving an error return instead.
bool sendAll(int fd, const uint8_t* Data, size_t Size)
{
    while (Size > 0) {
        const ssize_t n = ::send(fd, Data, Size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Data += n;
        Size -= size_t(n);
    }
    return true;
}

} // namespace

struct TZEMT_TcpServer::Client {
    // StopServer reads Fd under the lock and serveClient clears it under the lock, so a closed
    // socket is never shut down.
    int Fd = -1; // guarded by m_clientsMutex once the thread runs
    QString Address;
    std::thread Thread;
    // Set last by the client's thread; reapClients joins only threads that have set it, or all
    // when stopping.
    std::atomic<bool> Done{false};
};

TZEMT_TcpServer::TZEMT_TcpServer(QObject* parent)
    : QObject(parent)
{
    // The worker runs from construction on; the destructor ends it.
    m_worker = std::thread([this] { runJobs(); });
}

TZEMT_TcpServer::~TZEMT_TcpServer()
{
    // Set first so the clients ended below emit no log lines while the object is being destroyed.
    m_stopping = true;
    StopServer();
    {
        std::lock_guard lock(m_jobsMutex);
        m_jobsStop = true;
    }
    m_jobsChanged.notify_all();
    // Queued jobs are dropped; a running scan is waited for.
    m_worker.join();
    std::lock_guard lock(m_state);
    CloseComPort(ActiveConnection);
}

QString TZEMT_TcpServer::DateLine()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.date().toString(FormatSettings().ShortDateFormat) + QStringLiteral(", ")
           + now.time().toString(FormatSettings().LongTimeFormat) + QLatin1Char(':');
}

void TZEMT_TcpServer::StartServer(quint16 Port)
{
    stopListening();

    // All local addresses, IPv6 and IPv4 on one socket where the system has IPv6.
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int err = 0;
    if (fd >= 0) {
        const int off = 0, on = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(Port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            err = errno;
            ::close(fd);
            fd = -1;
        }
    }
    // An address in use or a refused port would fail for IPv4 just as well, so only other
    // failures, such as a system without IPv6, try IPv4.
    if (fd < 0 && err != EADDRINUSE && err != EACCES) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            a.sin_port = htons(Port);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                err = errno;
                ::close(fd);
                fd = -1;
            }
        } else {
            err = errno;
        }
    }
    if (fd >= 0 && ::listen(fd, SOMAXCONN) != 0) {
        err = errno;
        ::close(fd);
        fd = -1;
    }
    // When the IPv6 socket could not be made, err is still 0 and the IPv4 attempt supplies the
    // reason.
    if (fd < 0)
        throw ZemtError(QStringLiteral("Could not bind socket. Port %1: %2").arg(Port).arg(QString::fromLocal8Bit(std::strerror(err))));

    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    // The port actually bound, which differs from Port when Port is 0.
    m_listeningPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                  : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    m_listenFd = fd;
    m_acceptThread = std::thread([this, fd] { acceptClients(fd); });
}

void TZEMT_TcpServer::acceptClients(int ListenFd)
{
    for (;;) {
        const int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Resource shortages are retried after a pause so the loop does not spin; an
            // interrupted or aborted accept is retried at once.
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE || errno == ENOBUFS
                || errno == ENOMEM) {
                if (errno != EINTR && errno != ECONNABORTED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(AcceptRetryPauseMs));
                continue;
            }
            return; // the listening socket was shut down
        }
        acceptClient(fd);
    }
}

void TZEMT_TcpServer::stopListening()
{
    // Shut down before the join so the accept thread can return; closed only after the join so the
    // descriptor is not reused while that thread still uses it.
    if (m_listenFd >= 0)
        ::shutdown(m_listenFd, SHUT_RDWR); // ends the blocked accept
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    m_listeningPort = 0;
}

bool TZEMT_TcpServer::IsListening() const { return m_listenFd >= 0; }

quint16 TZEMT_TcpServer::ListeningPort() const { return m_listeningPort; }

// Counts only clients whose threads have not ended; finished ones stay in the list until reaped.
int TZEMT_TcpServer::activeClients() const
{
    int n = 0;
    for (const auto& c : m_clients)
        n += c->Done ? 0 : 1;
    return n;
}

int TZEMT_TcpServer::ConnectedClients() const
{
    std::lock_guard lock(m_clientsMutex);
    return activeClients();
}

void TZEMT_TcpServer::StopServer()
{
    stopListening();
    {
        std::lock_guard lock(m_clientsMutex);
        // Each client thread then leaves its read loop, reports the disconnect and closes its own
        // socket.
        for (const auto& c : m_clients)
            if (c->Fd >= 0)
                ::shutdown(c->Fd, SHUT_RDWR); // wakes the blocked read; the thread closes the socket
    }
    reapClients(true);
}

// Threads are joined outside the lock: a client thread takes m_clientsMutex at its end, so joining
// while holding it would deadlock.
void TZEMT_TcpServer::reapClients(bool All)
{
    std::list<std::unique_ptr<Client>> finished;
    {
        std::lock_guard lock(m_clientsMutex);
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            if (All || (*it)->Done) {
                finished.push_back(std::move(*it));
                it = m_clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : finished)
        if (c->Thread.joinable())
            c->Thread.join();
}

void TZEMT_TcpServer::acceptClient(int fd)
{
    // Reaping first frees finished clients so they do not count against MaxClients.
    reapClients(false);
    if (m_stopping) {
        ::close(fd);
        return;
    }
    const QString address = peerAddress(fd);
    QString refusal;
    {
        std::lock_guard lock(m_clientsMutex);
        const int limit = MaxClients;
        // A client beyond the limit is closed at once and only logged.
        if (activeClients() >= limit) {
            ::close(fd);
            refusal = QStringLiteral("Connection refused: %1 (%2 clients served)").arg(address).arg(limit);
        } else {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // one small frame at a time, both ways
            auto c = std::make_unique<Client>();
            c->Fd = fd;
            c->Address = address;
            // The raw pointer stays valid for the thread's life: the list owns the Client until
            // reapClients joins the thread.
            Client* raw = c.get();
            m_clients.push_back(std::move(c));
            try {
                raw->Thread = StartClientThread([this, raw] { serveClient(raw); });
            } catch (const std::exception& e) {
                // This client cannot be served; the others are, and later clients may be.
                m_clients.pop_back();
                ::close(fd);
                refusal = QStringLiteral("Could not serve %1: %2").arg(address, QString::fromLocal8Bit(e.what()));
            }
        }
    }
    // Emitted after the lock is released.
    if (!refusal.isEmpty())
        emit logLines({DateLine(), refusal});
}

void TZEMT_TcpServer::serveClient(Client* C)
{
    int fd;
    {
        std::lock_guard lock(m_clientsMutex);
        fd = C->Fd;
    }
    TCPServerConnect(C->Address);

    TClientFrameStream received;
    uint8_t chunk[4096];
    uint8_t reply[ServerFrameBufferSize];
    for (;;) {
        TClientFrame frame;
        // All complete frames already buffered are handled before waiting for more bytes.
        while (const uint8_t* data = received.Next(frame)) {
            if (frame.Status != TClientFrameStatus::Frame)
                continue;
            const size_t n = HandleFrame(data, frame, reply);
            if (n > 0)
                sendAll(fd, reply, n); // a client gone meanwhile shows at the next read
        }
        // Blocks until data, the client's end, or StopServer's shutdown.
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received.Append(chunk, size_t(n));
    }

    // The client's end closes the active port, which also ends that port for the other clients.
    TCPServerDisconnect(C->Address);
    std::lock_guard lock(m_clientsMutex);
    ::close(C->Fd);
    // Done is set only after the socket is closed, so a reaped client has nothing left open.
    C->Fd = -1;
    C->Done = true;
}

void TZEMT_TcpServer::TCPServerConnect(const QString& Address)
{
    if (m_stopping)
        return;
    emit logLines({DateLine(), QStringLiteral("Connected to ") + Address});
}

void TZEMT_TcpServer::TCPServerDisconnect(const QString& Address)
{
    {
        // Whichever client opened the port: the port is the server's, and the client that goes may
        // have been the one using it.
        std::lock_guard lock(m_state);
        CloseComPort(ActiveConnection);
    }
    if (m_stopping)
        return;
    emit logLines({DateLine(), QStringLiteral("Disconnected: ") + Address});
    emit clientDisconnected();
}

size_t TZEMT_TcpServer::HandleFrame(const uint8_t* Data, const TClientFrame& Frame, uint8_t* Reply)
{
    switch (ClientFrameAction(Frame, Data)) {
    case TClientFrameAction::ServerCommand: {
        std::lock_guard lock(m_state);
        // The lock is held for the whole command, including a probe's full scan.
        return HandleServerCommand(Data[Frame.PayloadOffset], Data + Frame.PayloadOffset, Frame.PayloadLength, Reply);
    }
    case TClientFrameAction::Relay: {
        std::lock_guard lock(m_state);
        // With no port selected, a relayed frame gets no reply at all.
        if (ActiveConnection.Handle == InvalidPortHandle)
            return 0;
        return RelayFrame(ActiveConnection, Data, Frame, Reply);
    }
    case TClientFrameAction::NoReply:
        break;
    }
    return 0;
}

size_t TZEMT_TcpServer::HandleServerCommand(uint8_t MessageType, const uint8_t* Payload, size_t PayloadLength,
                                            uint8_t* Reply)
{
    // An index inside the list gives that entry; any other index gives end-of-list.
    auto entryReply = [&](int32_t index) -> size_t {
        if (index >= 0 && index < ConnectionList.NumberOfConnections && index < MaxServerConnections)
            return BuildServerReply(false, 0, smConnectionEntry, &ConnectionList.Connection[size_t(index)], Reply);
        return BuildServerReply(false, 0, smEndOfList, nullptr, Reply);
    };
    switch (MessageType) {
    case smProbeFirst:
        // A probe rescans every port on the client's thread, under the caller's lock, before
        // answering with the first entry.
        scanPorts();
        reportConnectionList();
        ConnectionIndex = 0;
        return entryReply(0);
    case smNext:
        // The index stops at MaxServerConnections, so asking again after the end keeps giving
        // end-of-list. With two entries: probe gives entry 0, next gives entry 1, next gives
        // end-of-list.
        if (ConnectionIndex < MaxServerConnections)
            ++ConnectionIndex;
        return entryReply(ConnectionIndex);
    case smSelectPort: {
        if (PayloadLength < 2)
            return 0;
        const int port = Payload[1];
        // The previous port is closed before another is opened, even the same one.
        CloseComPort(ActiveConnection);
        if (!OpenComPort(port, ActiveConnection)) {
            // A failed open leaves no active port, so later relays get no reply.
            ActiveConnection.Handle = InvalidPortHandle;
            return BuildServerReply(false, 0, smPortNotOpened, nullptr, Reply);
        }
        // The port is reconfigured only when its read timeout differs from RelayTimeOut.
        if (RelayTimeOut != ActiveConnection.ReadTotalTimeOut) {
            ActiveConnection.ReadTotalTimeOut = RelayTimeOut;
            ConfigurePort(ActiveConnection);
        }
        emit activeConnectionChanged(GetPortConnectionText(ConnectionList, port));
        return BuildServerReply(false, 0, smPortOpened, nullptr, Reply);
    }
    default:
        return 0;
    }
}

// ---- Connection list

void TZEMT_TcpServer::UpdateConnectionList()
{
    // Holds the state lock for all 30 ports, so clients' commands and relays wait for the scan.
    std::lock_guard lock(m_state);
    scanPorts();
}

void TZEMT_TcpServer::scanPorts()
{
    emit scanStarted();
    // The bus ports are copied once, so SetBusPorts during a scan takes effect at the next scan.
    const TRS485BusPortList busPorts = BusPorts();
    ConnectionList.NumberOfConnections = 0;
    for (int port = FirstServerComPort; port <= LastServerComPort; ++port) {
        ProbeComPort(port, busPorts, ConnectionList, ProbeTimeOut);
        emit scanProgress(port);
        // ScanPause is read anew for each port; at 50 ms, thirty ports add 1.5 s of pauses to the
        // probes.
        std::this_thread::sleep_for(std::chrono::milliseconds(ScanPause.load()));
    }
    emit scanFinished();
}

void TZEMT_TcpServer::reportConnectionList()
{
    QStringList texts;
    // Entries in the list order, the same order 0xE1 steps through.
    for (int i = 0; i < ConnectionList.NumberOfConnections && i < MaxServerConnections; ++i)
        texts << GetConnectionText(ConnectionList, i);
    emit connectionListChanged(texts);
}

void TZEMT_TcpServer::StartConnectionListUpdate()
{
    // The scan and the report run together on the worker, under the state lock.
    addJob([this] {
        std::lock_guard lock(m_state);
        scanPorts();
        reportConnectionList();
    });
}

void TZEMT_TcpServer::addJob(std::function<void()> Job)
{
    {
        std::lock_guard lock(m_jobsMutex);
        m_jobs.push_back(std::move(Job));
    }
    // Notified after the lock is released, so the woken worker does not block on it at once.
    m_jobsChanged.notify_all();
}

void TZEMT_TcpServer::runJobs()
{
    std::unique_lock lock(m_jobsMutex);
    for (;;) {
        m_jobsChanged.wait(lock, [this] { return m_jobsStop || !m_jobs.empty(); });
        if (m_jobsStop)
            return; // jobs still queued are scans nobody will see any more
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_jobRunning = true;
        // Unlocked while the job runs, so addJob and WaitForScans are not held up by a scan.
        lock.unlock();
        job();
        lock.lock();
        // m_jobRunning covers the job taken off the queue, so WaitForScans also waits for the
        // running scan.
        m_jobRunning = false;
        m_jobsChanged.notify_all();
    }
}

bool TZEMT_TcpServer::WaitForScans(int Ms)
{
    std::unique_lock lock(m_jobsMutex);
    // True at once when no job is queued or running; false when Ms passes first.
    return m_jobsChanged.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return m_jobs.empty() && !m_jobRunning; });
}

QString TZEMT_TcpServer::GetConnectionText(const TConnectionList& List, int Index)
{
    // An index outside the list gives the text "Invalid index" rather than an entry.
    if (Index < 0 || Index >= List.NumberOfConnections || Index >= MaxServerConnections)
        return QStringLiteral("Invalid index");
    const TConnectionEntry& e = List.Connection[size_t(Index)];
    QString text = QStringLiteral("COM") + QString::number(e.Port) + QStringLiteral(" - ")
                   + GetDeviceDescription(e.DeviceFamily, e.DeviceType, e.SerialNumber, e.SoftwareVersion);
    // Only bus port entries get their name in quotes.
    if (e.DeviceType == BusPortDeviceType && e.DeviceFamily == BusPortDeviceFamily)
        text += QStringLiteral(" \"") + QString::fromLatin1(e.Name) + QLatin1Char('"');
    return text;
}

QString TZEMT_TcpServer::GetPortConnectionText(const TConnectionList& List, int Port)
{
    // The first entry for the port is used; a port with no entry gives the failure text.
    for (int i = 0; i < List.NumberOfConnections && i < MaxServerConnections; ++i)
        if (List.Connection[size_t(i)].Port == Port)
            return GetConnectionText(List, i);
    return QStringLiteral("Access to COM") + QString::number(Port) + QStringLiteral(" failed");
}

TConnectionList TZEMT_TcpServer::ConnectionListCopy() const
{
    std::lock_guard lock(m_state);
    return ConnectionList;
}

TComPort TZEMT_TcpServer::ActiveConnectionCopy() const
{
    std::lock_guard lock(m_state);
    return ActiveConnection;
}

TRS485BusPortList TZEMT_TcpServer::BusPorts() const
{
    // A separate lock, so reading or setting the bus ports does not wait for a scan that holds
    // m_state.
    std::lock_guard lock(m_busMutex);
    return RS485NetworkPorts;
}

void TZEMT_TcpServer::SetBusPorts(const TRS485BusPortList& BusPorts)
{
    std::lock_guard lock(m_busMutex);
    RS485NetworkPorts = BusPorts;
}
