#pragma once
// The instrument server's TCP side: reading a client's frame out of the bytes received so far, telling
// the server's own commands from frames for the instrument, the server's reply frames, the relay of one
// frame to the active serial port, and the server itself (TZEMT_TcpServer): the listener on the data port,
// one thread per client, the state all clients share and the port scan. No widgets: the server window
// shows what the server reports.
//
// The frame functions work on caller-supplied buffers and never read or write outside them; the longest
// frame in either direction is ServerFrameBufferSize bytes.

#include "ComPortHandler.h"
#include "ZEMT_Access.h"
#include "ZEMT_Communication.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

constexpr size_t ServerFrameBufferSize = 135; // "b", address, control, complement, 128 bytes, sum, "E"

enum class TClientFrameStatus {
    Incomplete, // more bytes are needed before anything can be decided
    Discard,    // the first Consumed bytes are no valid frame (or no frame start); they get no reply
    Frame,      // the first Consumed bytes are one well-formed frame
};

struct TClientFrame {
    TClientFrameStatus Status = TClientFrameStatus::Incomplete;
    size_t Consumed = 0; // Discard and Frame: bytes taken from the start of the data
    bool Bus = false;
    uint8_t BusAddress = 0;
    uint8_t Control = 0;
    size_t PayloadOffset = 0; // Frame: the payload's position in the data
    size_t PayloadLength = 0; // Frame: 1..128
    bool flag() const { return (Control & 0x80) != 0; }
};

// Looks at the bytes received from a client, Data[0 .. Size-1], as the server reads a stream: a byte
// that is no start byte is dropped on its own; a header whose complement does not match is dropped as a
// header (its payload is then looked at for start bytes); a frame whose checksum or end byte is wrong is
// dropped whole.
TClientFrame ReadClientFrame(const uint8_t* Data, size_t Size);

enum class TClientFrameAction { NoReply, ServerCommand, Relay };

// What the server does with a read frame: a server command is a plain frame with its flag set whose
// payload is 0xE0 or 0xE1 alone, or 0xE2 and a port number, exactly as the clients send them. Every
// other well-formed frame is relayed (frames of the configuration program may begin with these bytes);
// a discarded or incomplete one gets no reply.
TClientFrameAction ClientFrameAction(const TClientFrame& Frame, const uint8_t* Data);

// A reply frame of the server into Buffer (at least ServerFrameBufferSize bytes): 0xE3 with Entry (plain
// only), 0xE4 to 0xE8 with their one-byte payload, as a bus frame to BusAddress when Bus is set. Returns
// the frame length, 0 for an unknown code or an 0xE3 without an entry.
size_t BuildServerReply(bool Bus, uint8_t BusAddress, uint8_t Code, const TConnectionEntry* Entry, uint8_t* Buffer);

// Reads one module reply through Read (one call for the start byte, one for the rest of the header, one
// for payload, checksum and end byte) into Reply (at least ServerFrameBufferSize bytes). Returns 0 with
// ReplySize set for a reply to pass on unchanged (its checksum is not judged), smNoReply when not a byte
// came, smMalformedReply for a broken or incomplete frame.
uint8_t ReceiveModuleReply(const TReplyReader& Read, uint8_t* Reply, size_t& ReplySize);

// One relayed exchange on an open port: what is still waiting in its input is dropped (it can only be
// a late reply to an earlier request), the client's frame is written whole and the module's reply read.
// Reply receives what goes back to the client: the module's frame, or the server's 0xE7 or 0xE8 in the
// form of the request. Returns the reply's length (never 0). The port's lock is held throughout.
size_t RelayFrame(const TComPort& Port, const uint8_t* Frame, const TClientFrame& Read, uint8_t* Reply);

// The bytes received from one client and not yet handled, read frame by frame from a read position.
// What has been read is released only when the buffer is compacted at the next Append, and only once it
// is at least as long as what is left, so that a long stream of garbage costs time in proportion to its
// length.
class TClientFrameStream {
public:
    void Append(const uint8_t* Data, size_t Size);
    // The next frame or dropped run at the read position, which moves past it; the bytes stay valid until
    // the next Append. Null when more bytes are needed (Frame.Status Incomplete).
    const uint8_t* Next(TClientFrame& Frame);
    size_t Buffered() const { return m_bytes.size() - m_read; }
    // Bytes moved to the front by compactions so far.
    uint64_t BytesMoved() const { return m_moved; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_read = 0;
    uint64_t m_moved = 0;
};

// The server: listens on the data port and serves every client on a thread of its own. The state all
// clients share (the active port, the connection list and the list position) is guarded by one lock, held
// for a whole server command or relayed exchange, so a relay's write and its reply never interleave with
// another client's relay, a port scan or a port change. Scans the operator starts run on a worker thread
// of the server, one after the other.
//
// What the server has to show it reports through its signals, from whatever thread it runs on; a window
// connected to them gets them on its own thread (Qt's queued connections).
class TZEMT_TcpServer : public QObject {
    Q_OBJECT
public:
    // A generous bound on the clients served at once; more are refused, so that a flood of connections
    // cannot exhaust the machine.
    static constexpr int DefaultMaxClients = 64;

    explicit TZEMT_TcpServer(QObject* parent = nullptr);
    ~TZEMT_TcpServer() override;

    // Waits of the serial side, in milliseconds: each read of a probe, the pause after each probed port,
    // each read of a relayed exchange. Tests shorten them.
    std::atomic<int> ProbeTimeOut{ProbeReadTimeOut};
    std::atomic<int> ScanPause{50};
    std::atomic<int> RelayTimeOut{ServerPortReadTimeOut};
    std::atomic<int> MaxClients{DefaultMaxClients};
    // Starts the thread that serves one client; raises (std::system_error) when no thread can be made.
    // Tests replace it to see that failure handled.
    std::function<std::thread(std::function<void()>)> StartClientThread = [](std::function<void()> Work) {
        return std::thread(std::move(Work));
    };

    // Stops any listener and listens on Port (0: a free port of the system's choice) on all addresses;
    // raises ZemtError when the port cannot be opened for listening.
    void StartServer(quint16 Port);
    // Stops listening, ends every client's connection and waits for their threads.
    void StopServer();
    bool IsListening() const;
    quint16 ListeningPort() const;
    int ConnectedClients() const;

    // Probes COM1 to COM30 into the connection list on the calling thread. Takes the shared state's lock
    // for the whole scan.
    void UpdateConnectionList();
    // Runs UpdateConnectionList and reports the new list, on the worker thread.
    void StartConnectionListUpdate();
    // Waits up to Ms for the scans started so far to end; true when they have.
    bool WaitForScans(int Ms);

    // The bus ports, read by every scan.
    TRS485BusPortList BusPorts() const;
    void SetBusPorts(const TRS485BusPortList& BusPorts);

    // Copies of the shared state.
    TConnectionList ConnectionListCopy() const;
    TComPort ActiveConnectionCopy() const;

    // Handles one well-formed frame of a client; returns the length of the reply in Reply (0: none).
    size_t HandleFrame(const uint8_t* Data, const TClientFrame& Frame, uint8_t* Reply);
    // The server commands 0xE0, 0xE1, 0xE2; the caller holds the state lock (HandleFrame takes it).
    size_t HandleServerCommand(uint8_t MessageType, const uint8_t* Payload, size_t PayloadLength, uint8_t* Reply);

    static QString GetConnectionText(const TConnectionList& List, int Index);
    static QString GetPortConnectionText(const TConnectionList& List, int Port);
    // The date and time line in front of each group of log lines.
    static QString DateLine();

signals:
    // Lines for the event log.
    void logLines(const QStringList& Lines);
    // A client's connection ended (after its log lines): the shared port is closed.
    void clientDisconnected();
    // A client selected a port: the text of the port's entry.
    void activeConnectionChanged(const QString& Text);
    // The port scan: its start, each port probed (1 to 30), its end.
    void scanStarted();
    void scanProgress(int Port);
    void scanFinished();
    // The texts of the connection list's entries after a scan.
    void connectionListChanged(const QStringList& Texts);

private:
    struct Client;

    void acceptClients(int ListenFd);
    void acceptClient(int Fd);
    void stopListening();
    void serveClient(Client* C);
    void TCPServerConnect(const QString& Address);
    void TCPServerDisconnect(const QString& Address);
    // The scan and the list report; the caller holds the state lock.
    void scanPorts();
    void reportConnectionList();
    void reapClients(bool All);
    int activeClients() const; // m_clientsMutex held
    void addJob(std::function<void()> Job);
    void runJobs();

    // Guarded by m_state.
    mutable std::mutex m_state;
    TComPort ActiveConnection;
    TConnectionList ConnectionList;
    int32_t ConnectionIndex = 0;

    mutable std::mutex m_busMutex;
    TRS485BusPortList RS485NetworkPorts;

    int m_listenFd = -1;
    quint16 m_listeningPort = 0;
    std::thread m_acceptThread;
    // The worker: the scans the operator starts, one after the other.
    std::mutex m_jobsMutex;
    std::condition_variable m_jobsChanged;
    std::deque<std::function<void()>> m_jobs;
    bool m_jobRunning = false;
    bool m_jobsStop = false;
    std::thread m_worker;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_clientsMutex;
    std::list<std::unique_ptr<Client>> m_clients;
};
