#pragma once
// The instrument server's window: the data port, the active connection, the instruments found on the
// serial ports, the event log, the RS485 bus ports and the notice to a registration server. It also
// holds the server itself: the listener on the data port (on a thread of its own, so clients are
// accepted whatever the window is doing) and one thread per client.
//
// Threads: every client is served on its own thread with blocking reads. The state all clients share
// (the active port, the connection list and the list position) is guarded by one lock, held for a
// whole server command or relayed exchange, so a relay's write and its reply never interleave with
// another client's relay, a port scan or a port change. The window never waits for that lock: scans
// the operator starts run on a worker thread, and every change of the window made from another thread
// is posted to the user-interface thread.

#include "ComPortHandler.h"
#include "ZEMT_TcpServer.h"

#include <QComboBox>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// A combo box that tells before its list drops down.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TZEMT_ServerForm : public QWidget {
    Q_OBJECT
public:
    explicit TZEMT_ServerForm(QWidget* parent = nullptr);
    ~TZEMT_ServerForm() override;

    QLabel* PortLabel = nullptr;
    QLineEdit* PortEdit = nullptr;
    QLabel* ConnectionLabel = nullptr;
    QLineEdit* ActiveConnectionEdit = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* ConnectionsListBox = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QLabel* RS485ComPortLabel = nullptr;
    QPushButton* RS485ComPortChangeButton = nullptr;
    TDropDownComboBox* ComPortComboBox = nullptr;
    QProgressBar* ConnectionListProgressBar = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* RegistrationNameEdit = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* RegistrationTimerComboBox = nullptr;
    QCheckBox* RegistrationCheckBox = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* RegistrationIpEdit = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* RegistrationPortEdit = nullptr;
    QTimer* StartServerTimer = nullptr;
    QTimer* RegistrationTimer = nullptr;

    // Waits of the serial side, in milliseconds: each read of a probe, the pause after each probed
    // port, each read of a relayed exchange. Tests shorten them.
    std::atomic<int> ProbeTimeOut{ProbeReadTimeOut};
    std::atomic<int> ScanPause{50};
    std::atomic<int> RelayTimeOut{ServerPortReadTimeOut};

    // Handlers.
    void FormShow();
    void FormClose();
    void StartServerTimerTimer();
    void StartButtonClick();
    void RegistrationCheckBoxClick();
    void RegistrationTimerComboBoxSelect(int Index);
    void RegistrationTimerTimer();
    void ComPortComboBoxDropDown();
    void ComPortComboBoxSelect(int Index);
    void RS485ComPortChangeButtonClick();

    // Stops any listener and listens on the port in PortEdit (50000 when it holds none) on all
    // addresses; raises when the port cannot be opened for listening.
    void StartServer();
    // Stops listening, ends every client's connection and waits for their threads.
    void StopServer();
    bool IsListening() const;
    quint16 ListeningPort() const;

    void NotifyRegistrationServer();
    void FillComPortComboBox();
    void ShowBusPortSelection();
    static QString GetLocalComputerName();

    // Probes COM1 to COM30 into the connection list on the calling thread, with the progress shown in
    // the window. Takes the shared state's lock for the whole scan.
    void UpdateConnectionList();
    // Runs UpdateConnectionList and FillConnectionsListBox on the worker thread.
    void StartConnectionListUpdate();
    // Waits for the scans started by the window to end and lets their window updates arrive.
    bool WaitForScans(int Ms);

    static QString GetConnectionText(const TConnectionList& List, int Index);
    static QString GetPortConnectionText(const TConnectionList& List, int Port);

    // Copies of the shared state.
    TConnectionList ConnectionListCopy() const;
    TComPort ActiveConnectionCopy() const;
    TRS485BusPortList BusPorts() const;
    int ConnectedClients() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Client;

    void FormCreate();
    void ReadSettingsFile();
    void createControls();
    void addLogLines(const QStringList& Lines);
    static QString dateLine();
    // Posts Work to the user-interface thread.
    void post(std::function<void()> Work);

    // Connection events and frame handling, on the client's thread.
    void acceptClients(int ListenFd);
    void acceptClient(int Fd);
    void stopListening();
    void serveClient(Client* C);
    void TCPServerConnect(const QString& Address);
    void TCPServerDisconnect(const QString& Address);
    // Handles one well-formed frame; returns the length of the reply in Reply (0: none).
    size_t handleFrame(const uint8_t* Data, const TClientFrame& Frame, uint8_t* Reply);
    // The server commands 0xE0, 0xE1, 0xE2; the caller holds the state lock.
    size_t HandleServerCommand(uint8_t MessageType, const uint8_t* Payload, size_t PayloadLength, uint8_t* Reply);
    // The scan and the list box update; the caller holds the state lock.
    void scanPorts();
    void FillConnectionsListBox();
    void reapClients(bool All);
    void addJob(std::function<void()> Job);
    void runJobs();

    // Guarded by m_state.
    mutable std::mutex m_state;
    TComPort ActiveConnection;
    TConnectionList ConnectionList;
    int32_t ConnectionIndex = 0;

    // The bus ports: changed on the user-interface thread only, read by scans on any thread.
    mutable std::mutex m_busMutex;
    TRS485BusPortList RS485NetworkPorts;
    int RS485NetworkPort = 0;

    QString m_savedBusLabel;
    int m_listenFd = -1;
    quint16 m_listeningPort = 0;
    std::thread m_acceptThread;
    // The window's worker: the scans the operator starts, one after the other.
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
