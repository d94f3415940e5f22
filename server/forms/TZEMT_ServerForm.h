#pragma once
// The instrument server's window: the data port, the active connection, the instruments found on the
// serial ports, the event log, the RS485 bus ports and the notice to a registration server. The server
// itself (listener, client threads, shared state, port scans) is TZEMT_TcpServer; the window starts it,
// hands it the operator's bus ports and shows what it reports. The window never waits for the server's
// lock: scans the operator starts run on the server's worker thread, and what the server reports from
// other threads reaches the window through queued signals.

#include "ComPortHandler.h"
#include "ZEMT_TcpServer.h"

#include <QComboBox>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>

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

    TZEMT_TcpServer Server;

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

    // The server's waits of the serial side (TZEMT_TcpServer), under the window's names.
    std::atomic<int>& ProbeTimeOut;
    std::atomic<int>& ScanPause;
    std::atomic<int>& RelayTimeOut;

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

    // Listens on the port in PortEdit (50000 when it holds none) on all addresses; raises when the port
    // cannot be opened for listening.
    void StartServer();
    // Stops listening, ends every client's connection and waits for their threads.
    void StopServer();
    bool IsListening() const;
    quint16 ListeningPort() const;

    void NotifyRegistrationServer();
    void FillComPortComboBox();
    void ShowBusPortSelection();
    static QString GetLocalComputerName();

    // Probes COM1 to COM30 into the connection list on the calling thread, with the progress shown.
    void UpdateConnectionList();
    // Runs the scan and fills the list box on the server's worker thread.
    void StartConnectionListUpdate();
    // Waits for the scans started by the window to end and lets their window updates arrive.
    bool WaitForScans(int Ms);

    static QString GetConnectionText(const TConnectionList& List, int Index);
    static QString GetPortConnectionText(const TConnectionList& List, int Port);

    // Copies of the server's shared state.
    TConnectionList ConnectionListCopy() const;
    TComPort ActiveConnectionCopy() const;
    TRS485BusPortList BusPorts() const;
    int ConnectedClients() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void ReadSettingsFile();
    void createControls();
    void connectServer();
    void addLogLines(const QStringList& Lines);

    // What the server reports.
    void clientDisconnected();
    void scanStarted();
    void scanProgress(int Port);
    void scanFinished();
    void FillConnectionsListBox(const QStringList& Texts);

    int RS485NetworkPort = 0;
    QString m_savedBusLabel;
};
