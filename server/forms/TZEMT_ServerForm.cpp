/*
 * Builds and runs the instrument server's window around one TZEMT_TcpServer member. The
 * constructor lays out fixed-position controls, wires the server's signals to window slots, then
 * loads the settings file and fills any blank fields with defaults. A repeating start timer starts
 * the server once and arms the registration timer. Showing the window and each bus-port change
 * start a port scan, whose progress the server reports back through scanStarted, scanProgress and
 * scanFinished. Closing the window writes the settings file.
 */
#include "TZEMT_ServerForm.h"

#include "Format.h"
#include "Prompt.h"
#include "TcpClient.h"
#include "WholeFile.h"
#include "ZEMT_ServerSettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTextBlock>
#include <QTimer>

namespace {

// Registration notice intervals in milliseconds for the three combo box choices (60s, 10min, 1h).
// The index of each choice picks its value in RegistrationTimerComboBoxSelect.
constexpr int RegistrationIntervalShort = 60000;
constexpr int RegistrationIntervalDefault = 600000;
constexpr int RegistrationIntervalLong = 3600000;
constexpr int StartDelay = 5000;
// Number of log blocks above which clientDisconnected empties the log.
constexpr int LogLineLimit = 10000;

} // namespace

void TDropDownComboBox::showPopup()
{
    // Runs before the base popup opens, so the owner can refill the list just before the operator
    // sees it.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

TZEMT_ServerForm::TZEMT_ServerForm(QWidget* parent)
    : QWidget(parent), ProbeTimeOut(Server.ProbeTimeOut), ScanPause(Server.ScanPause), RelayTimeOut(Server.RelayTimeOut)
{
    // Controls must exist before connectServer, which connects straight to
    // ActiveConnectionEdit::setText. The ProbeTimeOut, ScanPause and RelayTimeOut references above
    // bind to the Server member, which is declared before them and so is already built.
    createControls();
    connectServer();
    FormCreate();
}

TZEMT_ServerForm::~TZEMT_ServerForm()
{
    // The server stops after the window's own part is gone: nothing it reports may reach the window now.
    QObject::disconnect(&Server, nullptr, nullptr, nullptr);
}

void TZEMT_ServerForm::connectServer()
{
    connect(&Server, &TZEMT_TcpServer::logLines, this, &TZEMT_ServerForm::addLogLines);
    connect(&Server, &TZEMT_TcpServer::clientDisconnected, this, &TZEMT_ServerForm::clientDisconnected);
    // The server's text goes straight into the read-only edit with no slot in between.
    connect(&Server, &TZEMT_TcpServer::activeConnectionChanged, ActiveConnectionEdit, &QLineEdit::setText);
    connect(&Server, &TZEMT_TcpServer::scanStarted, this, &TZEMT_ServerForm::scanStarted);
    connect(&Server, &TZEMT_TcpServer::scanProgress, this, &TZEMT_ServerForm::scanProgress);
    connect(&Server, &TZEMT_TcpServer::scanFinished, this, &TZEMT_ServerForm::scanFinished);
    // Each change in the server's list replaces the whole list box content.
    connect(&Server, &TZEMT_TcpServer::connectionListChanged, this, &TZEMT_ServerForm::FillConnectionsListBox);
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
    // The button, the COM combo box and the progress bar share one rectangle. The code keeps only
    // one of them visible at a time.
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
    // Fills the list on each drop-down, so ports opened or closed since the last look are up to
    // date.
    ComPortComboBox->OnDropDown = [this] { ComPortComboBoxDropDown(); };
}

void TZEMT_ServerForm::FormCreate()
{
    // Replaces the title set in createControls.
    setWindowTitle(QStringLiteral("Tovak instrument server 4.0"));
    // The texts createControls put in these edits are dropped here. Only the settings file, and
    // then the defaults below, decide what shows.
    PortEdit->clear();
    RegistrationIpEdit->clear();
    RegistrationPortEdit->clear();
    RegistrationNameEdit->clear();
    // Starts from no bus selection on each window creation.
    RS485NetworkPort = 0;

    ReadSettingsFile();

    // Fields the file left blank, or all of them when there is no file, get defaults. For example,
    // a file holding only "0\r\n" keeps port 0 and gets the default host, port and this computer's
    // name.
    if (PortEdit->text().isEmpty())
        PortEdit->setText(QString::number(DefaultDataPort));
    if (RegistrationIpEdit->text().isEmpty())
        RegistrationIpEdit->setText(QStringLiteral("localhost"));
    if (RegistrationPortEdit->text().isEmpty())
        RegistrationPortEdit->setText(QString::number(DefaultRegistrationPort));
    if (RegistrationNameEdit->text().isEmpty())
        RegistrationNameEdit->setText(GetLocalComputerName());

    // The timer is a repeating one. StartServerTimerTimer stops it first, so the server starts
    // only once.
    StartServerTimer->setSingleShot(false);
    StartServerTimer->setInterval(StartDelay);
    StartServerTimer->start();
    RegistrationTimer->stop();
    RegistrationTimer->setInterval(RegistrationIntervalDefault);
    // Index 1 matches the RegistrationIntervalDefault set just above.
    RegistrationTimerComboBox->setCurrentIndex(1);

    ShowBusPortSelection();
    // The bus area starts with only the change button visible.
    ComPortComboBox->hide();
    ConnectionListProgressBar->hide();
    RS485ComPortChangeButton->show();
}

void TZEMT_ServerForm::ReadSettingsFile()
{
    QFile file(ServerSettingsFileName);
    // A missing or unreadable file leaves the edits empty, and FormCreate then fills them with
    // defaults.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const TServerSettings settings = ReadServerSettings(file);
    PortEdit->setText(settings.DataPort);
    RegistrationIpEdit->setText(settings.RegistrationHost);
    RegistrationPortEdit->setText(settings.RegistrationPort);
    RegistrationNameEdit->setText(settings.RegistrationName);
    // Bus ports live in the server, not in the window. Reads and writes go through BusPorts and
    // SetBusPorts.
    Server.SetBusPorts(settings.BusPorts);
}

QString TZEMT_ServerForm::GetLocalComputerName()
{
    // Room for 15 characters and the end, as the computer names the registration server knows.
    QString name = QSysInfo::machineHostName();
    const int dot = name.indexOf(QLatin1Char('.'));
    // Only the part before the first dot is kept, so "lab.example" becomes "lab". A name that
    // starts with a dot is kept whole.
    if (dot > 0)
        name = name.left(dot);
    return name.left(15);
}

void TZEMT_ServerForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only
    // shows the program asks for start a scan.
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
    // Whole or not at all: a full disk leaves the settings of the last run rather than a cut-short file.
    WriteWholeFile(ServerSettingsFileName,
                   ServerSettingsText({PortEdit->text(), RegistrationIpEdit->text(), RegistrationPortEdit->text(),
                                       RegistrationNameEdit->text(), BusPortListToText(BusPorts())}));
}

// ---- The log and what the server reports

void TZEMT_ServerForm::addLogLines(const QStringList& Lines)
{
    // Each string becomes its own block in the log.
    for (const QString& line : Lines)
        Memo->appendPlainText(line);
}

void TZEMT_ServerForm::clientDisconnected()
{
    ActiveConnectionEdit->clear();
    // Checked only when a client leaves. With 10001 blocks the log is emptied; with exactly 10000
    // it is kept.
    if (Memo->document()->blockCount() > LogLineLimit)
        Memo->clear();
}

void TZEMT_ServerForm::scanStarted()
{
    RS485ComPortChangeButton->hide();
    ComPortComboBox->hide();
    // The bar's range ends at the last COM port. scanProgress then sets the port number itself as
    // the value.
    ConnectionListProgressBar->setRange(0, LastServerComPort);
    ConnectionListProgressBar->setValue(0);
    ConnectionListProgressBar->show();
    // Holds the bus-port text so scanFinished can put it back after the temporary "Update
    // connections".
    m_savedBusLabel = RS485ComPortLabel->text();
    RS485ComPortLabel->setText(QStringLiteral("Update connections"));
}

void TZEMT_ServerForm::scanProgress(int Port) { ConnectionListProgressBar->setValue(Port); }

void TZEMT_ServerForm::scanFinished()
{
    // The button comes back, but the combo box does not. A selection that was under way when the
    // scan started must be started again with the button.
    ConnectionListProgressBar->hide();
    RS485ComPortLabel->setText(m_savedBusLabel);
    RS485ComPortChangeButton->show();
}

void TZEMT_ServerForm::FillConnectionsListBox(const QStringList& Texts)
{
    ConnectionsListBox->clear();
    ConnectionsListBox->addItems(Texts);
}

// ---- Start

void TZEMT_ServerForm::StartServerTimerTimer()
{
    // Stopped before StartServer, so a start that raises does not make the timer fire again.
    StartServerTimer->stop();
    StartServer();
    addLogLines({TZEMT_TcpServer::DateLine(), QStringLiteral("Server started!")});
    if (RegistrationCheckBox->isChecked()) {
        // Started without an immediate notice, so the first notice comes one full interval after
        // the start.
        RegistrationTimer->setInterval(RegistrationIntervalDefault);
        RegistrationTimer->start();
    }
}

void TZEMT_ServerForm::StartButtonClick() { StartServer(); }

// Text that PortNumber yields no value for falls back to DefaultDataPort. Port 0 passes through,
// and the server then picks a free port itself.
void TZEMT_ServerForm::StartServer() { Server.StartServer(PortNumber(PortEdit->text()).value_or(DefaultDataPort)); }

void TZEMT_ServerForm::StopServer() { Server.StopServer(); }

bool TZEMT_ServerForm::IsListening() const { return Server.IsListening(); }

quint16 TZEMT_ServerForm::ListeningPort() const { return Server.ListeningPort(); }

int TZEMT_ServerForm::ConnectedClients() const { return Server.ConnectedClients(); }

// ---- Connection list

void TZEMT_ServerForm::UpdateConnectionList() { Server.UpdateConnectionList(); }

void TZEMT_ServerForm::StartConnectionListUpdate() { Server.StartConnectionListUpdate(); }

bool TZEMT_ServerForm::WaitForScans(int Ms)
{
    const bool done = Server.WaitForScans(Ms);
    // Scans report to the window through queued signals. Delivering events here makes their list
    // and label updates visible as soon as this returns.
    QCoreApplication::processEvents();
    return done;
}

QString TZEMT_ServerForm::GetConnectionText(const TConnectionList& List, int Index)
{
    // The window only forwards to the server's static text builders.
    return TZEMT_TcpServer::GetConnectionText(List, Index);
}

QString TZEMT_ServerForm::GetPortConnectionText(const TConnectionList& List, int Port)
{
    return TZEMT_TcpServer::GetPortConnectionText(List, Port);
}

TConnectionList TZEMT_ServerForm::ConnectionListCopy() const { return Server.ConnectionListCopy(); }

TComPort TZEMT_ServerForm::ActiveConnectionCopy() const { return Server.ActiveConnectionCopy(); }

TRS485BusPortList TZEMT_ServerForm::BusPorts() const { return Server.BusPorts(); }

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
    // Each port is opened and closed again as a probe. Ports that do not open, including ones held
    // by the server or another program, are left off the list.
    for (int port = FirstServerComPort; port <= LastServerComPort; ++port) {
        TComPort probe;
        if (OpenComPort(port, probe)) {
            ComPortComboBox->addItem(QStringLiteral("COM") + QString::number(port));
            CloseComPort(probe);
        }
    }
    // Always the last entry, even when no port opened.
    ComPortComboBox->addItem(QStringLiteral("CLEAR ALL"));
}

void TZEMT_ServerForm::ComPortComboBoxSelect(int Index)
{
    const QString chosen = ComPortComboBox->itemText(Index);
    bool ok = false;
    // Takes up to three characters after "COM": "COM12" gives 12 and "COM7" gives 7. "CLEAR ALL"
    // gives "AR ", which does not parse, so port is 0 and means clear.
    int port = chosen.mid(3, 3).toInt(&ok, 10);
    if (!ok)
        port = 0;
    RS485NetworkPort = port;

    // Works on a copy and writes the whole list back with SetBusPorts below.
    TRS485BusPortList busPorts = BusPorts();
    if (port == 0) {
        busPorts.Count = 0;
    } else if (!IsBusPort(port, busPorts)) {
        if (busPorts.Count >= MaxBusPorts) {
            // With MaxBusPorts entries already present, a ninth port is refused with a message and
            // the list stays as it was.
            ShowMessage(QStringLiteral("Max. 8 RS485 BUS lines possible"));
        } else {
            QString name;
            // A cancelled prompt still adds the port, with an empty name.
            if (!Prompts().inputQuery(QStringLiteral("Enter BUS Name"), QStringLiteral("BUS name:"), name))
                name.clear();
            TRS485BusPort& entry = busPorts.List[busPorts.Count];
            entry.Port = uint8_t(port);
            entry.Name = name;
            ++busPorts.Count;
        }
    }
    Server.SetBusPorts(busPorts);
    ShowBusPortSelection();
    ComPortComboBox->hide();
    // Every selection, including a refused or repeated one, starts a new scan so the list box
    // matches the bus ports.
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
    // The MaxBusPorts bound keeps the loop inside List whatever Count says.
    for (int i = 0; i < busPorts.Count && i < MaxBusPorts; ++i)
        ports << QStringLiteral("COM") + QString::number(busPorts.List[size_t(i)].Port);
    RS485ComPortLabel->setText(QStringLiteral("Selected port(s) for RS485 BUS:\r") + ports.join(QStringLiteral(", ")));
}

// ---- Registration notice

void TZEMT_ServerForm::RegistrationCheckBoxClick()
{
    if (RegistrationCheckBox->isChecked()) {
        // Restarts with the interval currently set, and notifies at once rather than waiting for
        // the first tick.
        RegistrationTimer->start();
        NotifyRegistrationServer();
    } else {
        RegistrationTimer->stop();
    }
}

void TZEMT_ServerForm::RegistrationTimerComboBoxSelect(int Index)
{
    // Only the interval changes. A stopped timer stays stopped, and a running one stays running.
    RegistrationTimer->setInterval(Index == 0   ? RegistrationIntervalShort
                                   : Index == 1 ? RegistrationIntervalDefault
                                                : RegistrationIntervalLong);
}

void TZEMT_ServerForm::RegistrationTimerTimer() { NotifyRegistrationServer(); }

void TZEMT_ServerForm::NotifyRegistrationServer()
{
    TcpClient client;
    client.Host = RegistrationIpEdit->text();
    // A port the edit does not give falls back to DefaultRegistrationPort.
    client.Port = PortNumber(RegistrationPortEdit->text()).value_or(DefaultRegistrationPort);
    try {
        client.connect();
    } catch (const ETcpClientError&) {
        const QDateTime now = QDateTime::currentDateTime();
        // Stamped with the short date and long time from FormatSettings, for example "<date>,
        // <time>: Could not notify". No retry happens before the next tick.
        addLogLines({now.date().toString(FormatSettings().ShortDateFormat) + QStringLiteral(", ")
                     + now.time().toString(FormatSettings().LongTimeFormat) + QStringLiteral(": Could not notify")});
        return;
    }
    try {
        // The notice is a single line of the data port text and the registration name, such as
        // "50123-Lab one".
        client.writeLine(PortEdit->text() + QLatin1Char('-') + RegistrationNameEdit->text());
    } catch (const ETcpClientError&) {
        // The peer went away right after accepting: as good as not notified, and retried on the timer.
    }
    // Reached after any successful connect, whether or not the write succeeded.
    client.disconnect();
}
