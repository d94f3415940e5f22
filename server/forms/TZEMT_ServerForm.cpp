#include "TZEMT_ServerForm.h"

#include "Format.h"
#include "Prompt.h"
#include "TcpClient.h"
#include "Tovak_DeviceIdentification.h"
#include "ZEMT_TcpServer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSysInfo>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <optional>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QString SettingsFileName = QStringLiteral("ZEMT_Server.ini");
constexpr quint16 DefaultDataPort = 50000;
constexpr quint16 DefaultRegistrationPort = 50002;
constexpr int RegistrationIntervalShort = 60000;
constexpr int RegistrationIntervalDefault = 600000;
constexpr int RegistrationIntervalLong = 3600000;
constexpr int StartDelay = 5000;
constexpr int LogLineLimit = 10000;
// Longest settings line kept; anything beyond it on the same line is dropped.
constexpr qint64 SettingsLineLimit = 4096;

// A TCP port number in the text, or nothing: "no number" and numbers no port can have read alike.
std::optional<quint16> portNumber(const QString& Text)
{
    bool ok = false;
    const int n = Text.trimmed().toInt(&ok, 10);
    if (!ok || n < 0 || n > 65535)
        return std::nullopt;
    return quint16(n);
}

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

struct TZEMT_ServerForm::Client {
    int Fd = -1; // guarded by m_clientsMutex once the thread runs
    QString Address;
    std::thread Thread;
    std::atomic<bool> Done{false};
};

void TDropDownComboBox::showPopup()
{
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

TZEMT_ServerForm::TZEMT_ServerForm(QWidget* parent)
    : QWidget(parent)
{
    m_worker = std::thread([this] { runJobs(); });
    createControls();
    FormCreate();
}

TZEMT_ServerForm::~TZEMT_ServerForm()
{
    m_stopping = true;
    StopServer();
    {
        std::lock_guard lock(m_jobsMutex);
        m_jobsStop = true;
    }
    m_jobsChanged.notify_all();
    m_worker.join();
    std::lock_guard lock(m_state);
    CloseComPort(ActiveConnection);
}

void TZEMT_ServerForm::createControls()
{
    setWindowTitle(QStringLiteral("Tovak Instrument Server"));
    setFixedSize(508, 409);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    auto label = [this](QLabel*& l, const char* name, const QString& text, int x, int y, int w) {
        l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, y, w, 16);
    };
    auto edit = [this](QLineEdit*& e, const char* name, const QString& text, int x, int y, int w) {
        e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, w, 22);
    };

    label(PortLabel, "PortLabel", QStringLiteral("Instrument server data port"), 8, 8, 180);
    edit(PortEdit, "PortEdit", QStringLiteral("50000"), 8, 26, 120);
    label(ConnectionLabel, "ConnectionLabel", QStringLiteral("Active Connection"), 200, 8, 300);
    edit(ActiveConnectionEdit, "ActiveConnectionEdit", QString(), 200, 26, 300);
    ActiveConnectionEdit->setReadOnly(true);

    label(Label1, "Label1", QStringLiteral("List of connected instruments"), 8, 54, 250);
    ConnectionsListBox = new QListWidget(this);
    ConnectionsListBox->setObjectName(QStringLiteral("ConnectionsListBox"));
    ConnectionsListBox->setGeometry(8, 72, 492, 80);

    RS485ComPortLabel = new QLabel(this);
    RS485ComPortLabel->setObjectName(QStringLiteral("RS485ComPortLabel"));
    RS485ComPortLabel->setGeometry(8, 156, 380, 34);
    RS485ComPortLabel->setWordWrap(true);
    RS485ComPortChangeButton = new QPushButton(QStringLiteral("ADD/CLEAR"), this);
    RS485ComPortChangeButton->setObjectName(QStringLiteral("RS485ComPortChangeButton"));
    RS485ComPortChangeButton->setGeometry(400, 160, 100, 24);
    ComPortComboBox = new TDropDownComboBox(this);
    ComPortComboBox->setObjectName(QStringLiteral("ComPortComboBox"));
    ComPortComboBox->setGeometry(400, 160, 100, 24);
    ComPortComboBox->setPlaceholderText(QStringLiteral("Select COM"));
    ConnectionListProgressBar = new QProgressBar(this);
    ConnectionListProgressBar->setObjectName(QStringLiteral("ConnectionListProgressBar"));
    ConnectionListProgressBar->setGeometry(400, 160, 100, 24);

    label(Label2, "Label2", QStringLiteral("Server event log"), 8, 194, 250);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setGeometry(8, 212, 492, 92);
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    label(Label6, "Label6", QStringLiteral("Registration at registration server"), 8, 310, 300);
    QFont bold = Label6->font();
    bold.setBold(true);
    Label6->setFont(bold);
    label(Label5, "Label5", QStringLiteral("Registration name"), 8, 330, 120);
    edit(RegistrationNameEdit, "RegistrationNameEdit", QStringLiteral("Registration Name"), 8, 346, 150);
    label(Label7, "Label7", QStringLiteral("Notify interval"), 170, 330, 100);
    RegistrationTimerComboBox = new QComboBox(this);
    RegistrationTimerComboBox->setObjectName(QStringLiteral("RegistrationTimerComboBox"));
    RegistrationTimerComboBox->setGeometry(170, 346, 80, 22);
    RegistrationTimerComboBox->addItems({QStringLiteral("60s"), QStringLiteral("10min"), QStringLiteral("1h")});
    RegistrationCheckBox = new QCheckBox(QStringLiteral("Notify to registration server"), this);
    RegistrationCheckBox->setObjectName(QStringLiteral("RegistrationCheckBox"));
    RegistrationCheckBox->setGeometry(270, 346, 230, 22);
    RegistrationCheckBox->setChecked(true);
    label(Label3, "Label3", QStringLiteral("Registration server IP address"), 8, 372, 200);
    edit(RegistrationIpEdit, "RegistrationIpEdit", QString(), 8, 386, 200);
    label(Label4, "Label4", QStringLiteral("Registration server port"), 270, 372, 200);
    edit(RegistrationPortEdit, "RegistrationPortEdit", QStringLiteral("50002"), 270, 386, 100);

    StartServerTimer = new QTimer(this);
    StartServerTimer->setObjectName(QStringLiteral("StartServerTimer"));
    RegistrationTimer = new QTimer(this);
    RegistrationTimer->setObjectName(QStringLiteral("RegistrationTimer"));

    connect(StartServerTimer, &QTimer::timeout, this, &TZEMT_ServerForm::StartServerTimerTimer);
    connect(RegistrationTimer, &QTimer::timeout, this, &TZEMT_ServerForm::RegistrationTimerTimer);
    connect(RegistrationCheckBox, &QCheckBox::clicked, this, &TZEMT_ServerForm::RegistrationCheckBoxClick);
    connect(RegistrationTimerComboBox, &QComboBox::activated, this, &TZEMT_ServerForm::RegistrationTimerComboBoxSelect);
    connect(RS485ComPortChangeButton, &QPushButton::clicked, this, &TZEMT_ServerForm::RS485ComPortChangeButtonClick);
    connect(ComPortComboBox, &QComboBox::activated, this, &TZEMT_ServerForm::ComPortComboBoxSelect);
    ComPortComboBox->OnDropDown = [this] { ComPortComboBoxDropDown(); };
}

void TZEMT_ServerForm::FormCreate()
{
    setWindowTitle(QStringLiteral("Tovak instrument server 4.0"));
    PortEdit->clear();
    RegistrationIpEdit->clear();
    RegistrationPortEdit->clear();
    RegistrationNameEdit->clear();
    RS485NetworkPort = 0;

    ReadSettingsFile();

    if (PortEdit->text().isEmpty())
        PortEdit->setText(QString::number(DefaultDataPort));
    if (RegistrationIpEdit->text().isEmpty())
        RegistrationIpEdit->setText(QStringLiteral("localhost"));
    if (RegistrationPortEdit->text().isEmpty())
        RegistrationPortEdit->setText(QString::number(DefaultRegistrationPort));
    if (RegistrationNameEdit->text().isEmpty())
        RegistrationNameEdit->setText(GetLocalComputerName());

    StartServerTimer->setSingleShot(false);
    StartServerTimer->setInterval(StartDelay);
    StartServerTimer->start();
    RegistrationTimer->stop();
    RegistrationTimer->setInterval(RegistrationIntervalDefault);
    RegistrationTimerComboBox->setCurrentIndex(1);

    ShowBusPortSelection();
    ComPortComboBox->hide();
    ConnectionListProgressBar->hide();
    RS485ComPortChangeButton->show();
}

void TZEMT_ServerForm::ReadSettingsFile()
{
    QFile file(SettingsFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    TRS485BusPortList busPorts;
    for (int line = 1; line <= 5 && !file.atEnd(); ++line) {
        QByteArray bytes = file.readLine(SettingsLineLimit + 1);
        if (!bytes.endsWith('\n')) // an overlong line: drop the rest of it
            while (!file.atEnd() && !file.readLine(SettingsLineLimit + 1).endsWith('\n')) {
            }
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString text = QString::fromLocal8Bit(bytes);
        switch (line) {
        case 1:
            PortEdit->setText(QString::number(portNumber(text).value_or(DefaultDataPort)));
            break;
        case 2:
            RegistrationIpEdit->setText(text);
            break;
        case 3:
            RegistrationPortEdit->setText(QString::number(portNumber(text).value_or(DefaultRegistrationPort)));
            break;
        case 4:
            RegistrationNameEdit->setText(text);
            break;
        case 5:
            TextToBusPortList(text, busPorts);
            break;
        }
    }
    std::lock_guard lock(m_busMutex);
    RS485NetworkPorts = busPorts;
}

QString TZEMT_ServerForm::GetLocalComputerName()
{
    // Room for 15 characters and the end, as the computer names the registration server knows.
    QString name = QSysInfo::machineHostName();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0)
        name = name.left(dot);
    return name.left(15);
}

void TZEMT_ServerForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TZEMT_ServerForm::FormShow() { StartConnectionListUpdate(); }

void TZEMT_ServerForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TZEMT_ServerForm::FormClose()
{
    QSaveFile file(SettingsFileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QStringList lines{PortEdit->text(), RegistrationIpEdit->text(), RegistrationPortEdit->text(),
                            RegistrationNameEdit->text(), BusPortListToText(BusPorts())};
    for (const QString& line : lines)
        file.write(line.toLocal8Bit() + "\r\n");
    file.commit();
}

// ---- Log and window updates from other threads

QString TZEMT_ServerForm::dateLine()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.date().toString(FormatSettings().ShortDateFormat) + QStringLiteral(", ")
           + now.time().toString(FormatSettings().LongTimeFormat) + QLatin1Char(':');
}

void TZEMT_ServerForm::addLogLines(const QStringList& Lines)
{
    for (const QString& line : Lines)
        Memo->appendPlainText(line);
}

void TZEMT_ServerForm::post(std::function<void()> Work)
{
    if (QThread::currentThread() == thread())
        Work();
    else
        QMetaObject::invokeMethod(this, std::move(Work), Qt::QueuedConnection);
}

// ---- Start, listener and clients

void TZEMT_ServerForm::StartServerTimerTimer()
{
    StartServerTimer->stop();
    StartServer();
    addLogLines({dateLine(), QStringLiteral("Server started!")});
    if (RegistrationCheckBox->isChecked()) {
        RegistrationTimer->setInterval(RegistrationIntervalDefault);
        RegistrationTimer->start();
    }
}

void TZEMT_ServerForm::StartButtonClick() { StartServer(); }

void TZEMT_ServerForm::StartServer()
{
    stopListening();
    const quint16 port = portNumber(PortEdit->text()).value_or(DefaultDataPort);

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
        a.sin6_port = htons(port);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            err = errno;
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0 && err != EADDRINUSE && err != EACCES) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            a.sin_port = htons(port);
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
    if (fd < 0)
        throw ZemtError(QStringLiteral("Could not bind socket. Port %1: %2").arg(port).arg(QString::fromLocal8Bit(std::strerror(err))));

    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    m_listeningPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                  : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    m_listenFd = fd;
    m_acceptThread = std::thread([this, fd] { acceptClients(fd); });
}

void TZEMT_ServerForm::acceptClients(int ListenFd)
{
    for (;;) {
        const int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE || errno == ENOBUFS
                || errno == ENOMEM) {
                if (errno != EINTR && errno != ECONNABORTED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return; // the listening socket was shut down
        }
        acceptClient(fd);
    }
}

void TZEMT_ServerForm::stopListening()
{
    if (m_listenFd >= 0)
        ::shutdown(m_listenFd, SHUT_RDWR); // ends the blocked accept
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    m_listeningPort = 0;
}

bool TZEMT_ServerForm::IsListening() const { return m_listenFd >= 0; }

quint16 TZEMT_ServerForm::ListeningPort() const { return m_listeningPort; }

int TZEMT_ServerForm::ConnectedClients() const
{
    std::lock_guard lock(m_clientsMutex);
    int n = 0;
    for (const auto& c : m_clients)
        n += c->Done ? 0 : 1;
    return n;
}

void TZEMT_ServerForm::StopServer()
{
    stopListening();
    {
        std::lock_guard lock(m_clientsMutex);
        for (const auto& c : m_clients)
            if (c->Fd >= 0)
                ::shutdown(c->Fd, SHUT_RDWR); // wakes the blocked read; the thread closes the socket
    }
    reapClients(true);
}

void TZEMT_ServerForm::reapClients(bool All)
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

void TZEMT_ServerForm::acceptClient(int fd)
{
    reapClients(false);
    if (m_stopping) {
        ::close(fd);
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // one small frame at a time, both ways
    auto c = std::make_unique<Client>();
    c->Fd = fd;
    c->Address = peerAddress(fd);
    Client* raw = c.get();
    std::lock_guard lock(m_clientsMutex);
    m_clients.push_back(std::move(c));
    raw->Thread = std::thread([this, raw] { serveClient(raw); });
}

void TZEMT_ServerForm::serveClient(Client* C)
{
    int fd;
    {
        std::lock_guard lock(m_clientsMutex);
        fd = C->Fd;
    }
    TCPServerConnect(C->Address);

    // Bytes received and not yet handled. Every call of the reader takes at least one byte once a
    // whole frame's worth is there, so this never holds more than one frame and one read.
    std::vector<uint8_t> rx;
    uint8_t chunk[4096];
    uint8_t reply[ServerFrameBufferSize];
    for (;;) {
        for (;;) {
            const TClientFrame frame = ReadClientFrame(rx.data(), rx.size());
            if (frame.Status == TClientFrameStatus::Incomplete)
                break;
            if (frame.Status == TClientFrameStatus::Frame) {
                const size_t n = handleFrame(rx.data(), frame, reply);
                if (n > 0)
                    sendAll(fd, reply, n); // a client gone meanwhile shows at the next read
            }
            rx.erase(rx.begin(), rx.begin() + ptrdiff_t(frame.Consumed));
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        rx.insert(rx.end(), chunk, chunk + n);
    }

    TCPServerDisconnect(C->Address);
    std::lock_guard lock(m_clientsMutex);
    ::close(C->Fd);
    C->Fd = -1;
    C->Done = true;
}

void TZEMT_ServerForm::TCPServerConnect(const QString& Address)
{
    if (m_stopping)
        return;
    post([this, Address] { addLogLines({dateLine(), QStringLiteral("Connected to ") + Address}); });
}

void TZEMT_ServerForm::TCPServerDisconnect(const QString& Address)
{
    {
        // Whichever client opened the port: the port is the server's, and the client that goes may
        // have been the one using it.
        std::lock_guard lock(m_state);
        CloseComPort(ActiveConnection);
    }
    if (m_stopping)
        return;
    post([this, Address] {
        addLogLines({dateLine(), QStringLiteral("Disconnected: ") + Address});
        ActiveConnectionEdit->clear();
        if (Memo->document()->blockCount() > LogLineLimit)
            Memo->clear();
    });
}

size_t TZEMT_ServerForm::handleFrame(const uint8_t* Data, const TClientFrame& Frame, uint8_t* Reply)
{
    switch (ClientFrameAction(Frame, Data)) {
    case TClientFrameAction::ServerCommand: {
        std::lock_guard lock(m_state);
        return HandleServerCommand(Data[Frame.PayloadOffset], Data + Frame.PayloadOffset, Frame.PayloadLength, Reply);
    }
    case TClientFrameAction::Relay: {
        std::lock_guard lock(m_state);
        if (ActiveConnection.Handle == InvalidPortHandle)
            return 0;
        return RelayFrame(ActiveConnection, Data, Frame, Reply);
    }
    case TClientFrameAction::NoReply:
        break;
    }
    return 0;
}

size_t TZEMT_ServerForm::HandleServerCommand(uint8_t MessageType, const uint8_t* Payload, size_t PayloadLength,
                                             uint8_t* Reply)
{
    auto entryReply = [&](int32_t index) -> size_t {
        if (index >= 0 && index < ConnectionList.NumberOfConnections && index < MaxServerConnections)
            return BuildServerReply(false, 0, smConnectionEntry, &ConnectionList.Connection[size_t(index)], Reply);
        return BuildServerReply(false, 0, smEndOfList, nullptr, Reply);
    };
    switch (MessageType) {
    case smProbeFirst:
        scanPorts();
        FillConnectionsListBox();
        ConnectionIndex = 0;
        return entryReply(0);
    case smNext:
        if (ConnectionIndex < MaxServerConnections)
            ++ConnectionIndex;
        return entryReply(ConnectionIndex);
    case smSelectPort: {
        if (PayloadLength < 2)
            return 0;
        const int port = Payload[1];
        CloseComPort(ActiveConnection);
        if (!OpenComPort(port, ActiveConnection)) {
            ActiveConnection.Handle = InvalidPortHandle;
            return BuildServerReply(false, 0, smPortNotOpened, nullptr, Reply);
        }
        if (RelayTimeOut != ActiveConnection.ReadTotalTimeOut) {
            ActiveConnection.ReadTotalTimeOut = RelayTimeOut;
            ConfigurePort(ActiveConnection);
        }
        const TConnectionList list = ConnectionList;
        post([this, list, port] { ActiveConnectionEdit->setText(GetPortConnectionText(list, port)); });
        return BuildServerReply(false, 0, smPortOpened, nullptr, Reply);
    }
    default:
        return 0;
    }
}

// ---- Connection list

void TZEMT_ServerForm::UpdateConnectionList()
{
    std::lock_guard lock(m_state);
    scanPorts();
}

void TZEMT_ServerForm::scanPorts()
{
    post([this] {
        RS485ComPortChangeButton->hide();
        ComPortComboBox->hide();
        ConnectionListProgressBar->setRange(0, LastServerComPort);
        ConnectionListProgressBar->setValue(0);
        ConnectionListProgressBar->show();
        m_savedBusLabel = RS485ComPortLabel->text();
        RS485ComPortLabel->setText(QStringLiteral("Update connections"));
    });
    const TRS485BusPortList busPorts = BusPorts();
    ConnectionList.NumberOfConnections = 0;
    for (int port = FirstServerComPort; port <= LastServerComPort; ++port) {
        ProbeComPort(port, busPorts, ConnectionList, ProbeTimeOut);
        post([this, port] { ConnectionListProgressBar->setValue(port); });
        std::this_thread::sleep_for(std::chrono::milliseconds(ScanPause.load()));
    }
    post([this] {
        ConnectionListProgressBar->hide();
        RS485ComPortLabel->setText(m_savedBusLabel);
        RS485ComPortChangeButton->show();
    });
}

void TZEMT_ServerForm::FillConnectionsListBox()
{
    const TConnectionList list = ConnectionList;
    post([this, list] {
        ConnectionsListBox->clear();
        for (int i = 0; i < list.NumberOfConnections && i < MaxServerConnections; ++i)
            ConnectionsListBox->addItem(GetConnectionText(list, i));
    });
}

void TZEMT_ServerForm::StartConnectionListUpdate()
{
    addJob([this] {
        std::lock_guard lock(m_state);
        scanPorts();
        FillConnectionsListBox();
    });
}

void TZEMT_ServerForm::addJob(std::function<void()> Job)
{
    {
        std::lock_guard lock(m_jobsMutex);
        m_jobs.push_back(std::move(Job));
    }
    m_jobsChanged.notify_all();
}

void TZEMT_ServerForm::runJobs()
{
    std::unique_lock lock(m_jobsMutex);
    for (;;) {
        m_jobsChanged.wait(lock, [this] { return m_jobsStop || !m_jobs.empty(); });
        if (m_jobsStop)
            return; // jobs still queued are scans nobody will see any more
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_jobRunning = true;
        lock.unlock();
        job();
        lock.lock();
        m_jobRunning = false;
        m_jobsChanged.notify_all();
    }
}

bool TZEMT_ServerForm::WaitForScans(int Ms)
{
    bool done = false;
    {
        std::unique_lock lock(m_jobsMutex);
        done = m_jobsChanged.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return m_jobs.empty() && !m_jobRunning; });
    }
    QCoreApplication::processEvents();
    return done;
}

QString TZEMT_ServerForm::GetConnectionText(const TConnectionList& List, int Index)
{
    if (Index < 0 || Index >= List.NumberOfConnections || Index >= MaxServerConnections)
        return QStringLiteral("Invalid index");
    const TConnectionEntry& e = List.Connection[size_t(Index)];
    QString text = QStringLiteral("COM") + QString::number(e.Port) + QStringLiteral(" - ")
                   + GetDeviceDescription(e.DeviceFamily, e.DeviceType, e.SerialNumber, e.SoftwareVersion);
    if (e.DeviceType == BusPortDeviceType && e.DeviceFamily == BusPortDeviceFamily)
        text += QStringLiteral(" \"") + QString::fromLatin1(e.Name) + QLatin1Char('"');
    return text;
}

QString TZEMT_ServerForm::GetPortConnectionText(const TConnectionList& List, int Port)
{
    for (int i = 0; i < List.NumberOfConnections && i < MaxServerConnections; ++i)
        if (List.Connection[size_t(i)].Port == Port)
            return GetConnectionText(List, i);
    return QStringLiteral("Access to COM") + QString::number(Port) + QStringLiteral(" failed");
}

TConnectionList TZEMT_ServerForm::ConnectionListCopy() const
{
    std::lock_guard lock(m_state);
    return ConnectionList;
}

TComPort TZEMT_ServerForm::ActiveConnectionCopy() const
{
    std::lock_guard lock(m_state);
    return ActiveConnection;
}

TRS485BusPortList TZEMT_ServerForm::BusPorts() const
{
    std::lock_guard lock(m_busMutex);
    return RS485NetworkPorts;
}

// ---- Bus ports

void TZEMT_ServerForm::RS485ComPortChangeButtonClick()
{
    RS485ComPortChangeButton->hide();
    RS485ComPortLabel->setText(QStringLiteral("Select port for RS485 BUS from list box"));
    ComPortComboBox->show();
}

void TZEMT_ServerForm::ComPortComboBoxDropDown() { FillComPortComboBox(); }

void TZEMT_ServerForm::FillComPortComboBox()
{
    ComPortComboBox->clear();
    for (int port = FirstServerComPort; port <= LastServerComPort; ++port) {
        TComPort probe;
        if (OpenComPort(port, probe)) {
            ComPortComboBox->addItem(QStringLiteral("COM") + QString::number(port));
            CloseComPort(probe);
        }
    }
    ComPortComboBox->addItem(QStringLiteral("CLEAR ALL"));
}

void TZEMT_ServerForm::ComPortComboBoxSelect(int Index)
{
    const QString chosen = ComPortComboBox->itemText(Index);
    bool ok = false;
    int port = chosen.mid(3, 3).toInt(&ok, 10);
    if (!ok)
        port = 0;
    RS485NetworkPort = port;

    TRS485BusPortList busPorts = BusPorts();
    if (port == 0) {
        busPorts.Count = 0;
    } else if (!IsBusPort(port, busPorts)) {
        if (busPorts.Count >= MaxBusPorts) {
            ShowMessage(QStringLiteral("Max. 8 RS485 BUS lines possible"));
        } else {
            QString name;
            if (!Prompts().inputQuery(QStringLiteral("Enter BUS Name"), QStringLiteral("BUS name:"), name))
                name.clear();
            TRS485BusPort& entry = busPorts.List[busPorts.Count];
            entry.Port = uint8_t(port);
            entry.Name = name;
            ++busPorts.Count;
        }
    }
    {
        std::lock_guard lock(m_busMutex);
        RS485NetworkPorts = busPorts;
    }
    ShowBusPortSelection();
    ComPortComboBox->hide();
    StartConnectionListUpdate();
}

void TZEMT_ServerForm::ShowBusPortSelection()
{
    const TRS485BusPortList busPorts = BusPorts();
    if (busPorts.Count == 0) {
        RS485ComPortLabel->setText(QStringLiteral("No COM port for RS485 BUS selected"));
        return;
    }
    QStringList ports;
    for (int i = 0; i < busPorts.Count && i < MaxBusPorts; ++i)
        ports << QStringLiteral("COM") + QString::number(busPorts.List[size_t(i)].Port);
    RS485ComPortLabel->setText(QStringLiteral("Selected port(s) for RS485 BUS:\r") + ports.join(QStringLiteral(", ")));
}

// ---- Registration notice

void TZEMT_ServerForm::RegistrationCheckBoxClick()
{
    if (RegistrationCheckBox->isChecked()) {
        RegistrationTimer->start();
        NotifyRegistrationServer();
    } else {
        RegistrationTimer->stop();
    }
}

void TZEMT_ServerForm::RegistrationTimerComboBoxSelect(int Index)
{
    RegistrationTimer->setInterval(Index == 0   ? RegistrationIntervalShort
                                   : Index == 1 ? RegistrationIntervalDefault
                                                : RegistrationIntervalLong);
}

void TZEMT_ServerForm::RegistrationTimerTimer() { NotifyRegistrationServer(); }

void TZEMT_ServerForm::NotifyRegistrationServer()
{
    TcpClient client;
    client.Host = RegistrationIpEdit->text();
    client.Port = portNumber(RegistrationPortEdit->text()).value_or(DefaultRegistrationPort);
    try {
        client.connect();
    } catch (const ETcpClientError&) {
        const QDateTime now = QDateTime::currentDateTime();
        addLogLines({now.date().toString(FormatSettings().ShortDateFormat) + QStringLiteral(", ")
                     + now.time().toString(FormatSettings().LongTimeFormat) + QStringLiteral(": Could not notify")});
        return;
    }
    try {
        client.writeLine(PortEdit->text() + QLatin1Char('-') + RegistrationNameEdit->text());
    } catch (const ETcpClientError&) {
        // The peer went away right after accepting: as good as not notified, and retried on the timer.
    }
    client.disconnect();
}
