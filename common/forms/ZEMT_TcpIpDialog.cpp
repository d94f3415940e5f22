/*
 * Builds the TCP/IP connection dialog and runs it. CONNECT reads the port, connects to the server,
 * fetches its connection list into Connections and fills the combo box with one line per entry.
 * Choosing an entry selects that server port and accepts the dialog. OpenTcpIpConnection clears
 * the state of the previous run, runs the dialog modally and disconnects on any ending other than
 * acceptance, so only an accepted dialog leaves the connection open. SEARCH rewrites the address
 * and port fields through the optional DNS access form.
 */
#include "ZEMT_TcpIpDialog.h"

#include "ExchangeBusy.h"
#include "Prompt.h"
#include "TDnsAccessForm.h"
#include "Tovak_DeviceIdentification.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// An entry counts as a bus adapter when its device family is 4 and its type is 201. Only these
// entries get their name added to their list line, and only they set RS485BusConnection when
// chosen.
bool isBusAdapter(const TConnectionEntry& e) { return e.DeviceFamily == 4 && e.DeviceType == 201; }
} // namespace

TTcpIpDialogForm::TTcpIpDialogForm(QWidget* parent, TDnsAccessForm* dnsAccess)
    : QDialog(parent), m_dnsAccess(dnsAccess)
{
    setObjectName(QStringLiteral("TcpIpDialogForm"));
    setWindowTitle(Trans.translate(QStringLiteral("Connection via TCP/IP ")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    auto* server = new QGroupBox(Trans.translate(QStringLiteral("Instrument Server")), this);
    auto* serverForm = new QFormLayout(server);
    IpAddressEdit = new QLineEdit(QHostInfo::localHostName(), server);
    IpAddressEdit->setObjectName(QStringLiteral("IpAddressEdit"));
    PortEdit = new QLineEdit(QStringLiteral("50000"), server);
    PortEdit->setObjectName(QStringLiteral("PortEdit"));
    KeepRefusedIntegersOut(PortEdit);
    ConnectButton = new QPushButton(Trans.translate(QStringLiteral("CONNECT")), server);
    ConnectButton->setObjectName(QStringLiteral("ConnectButton"));
    ConnectionsComboBox = new QComboBox(server);
    ConnectionsComboBox->setObjectName(QStringLiteral("ConnectionsComboBox"));
    serverForm->addRow(Trans.translate(QStringLiteral("IP Address / Server name")), IpAddressEdit);
    serverForm->addRow(Trans.translate(QStringLiteral("Data Port")), PortEdit);
    serverForm->addRow(QString(), ConnectButton);
    serverForm->addRow(Trans.translate(QStringLiteral("List of connected instruments")), ConnectionsComboBox);
    layout->addWidget(server);

    auto* allocation = new QGroupBox(Trans.translate(QStringLiteral("Allocation at registration server")), this);
    auto* allocationForm = new QFormLayout(allocation);
    RegistrationNameEdit = new QLineEdit(allocation);
    RegistrationNameEdit->setObjectName(QStringLiteral("RegistrationNameEdit"));
    GetIpButton = new QPushButton(Trans.translate(QStringLiteral("SEARCH")), allocation);
    GetIpButton->setObjectName(QStringLiteral("GetIpButton"));
    allocationForm->addRow(Trans.translate(QStringLiteral("Name of installation site")), RegistrationNameEdit);
    allocationForm->addRow(QString(), GetIpButton);
    layout->addWidget(allocation);

    connect(ConnectButton, &QPushButton::clicked, this, &TTcpIpDialogForm::ConnectButtonClick);
    connect(PortEdit, &QLineEdit::textChanged, this, &TTcpIpDialogForm::PortEditChange);
    connect(ConnectionsComboBox, &QComboBox::activated, this, &TTcpIpDialogForm::ConnectionsComboBoxSelect);
    connect(GetIpButton, &QPushButton::clicked, this, &TTcpIpDialogForm::GetIpButtonClick);
}

bool TTcpIpDialogForm::OpenTcpIpConnection(bool& IsBusConnected)
{
    // Each run starts with an empty list and a cleared bus flag, so a choice from an earlier run
    // cannot reach IsBusConnected. IsBusConnected is written only on acceptance, so a cancelled
    // run leaves the caller's value as it was.
    EditRecent.clear();
    ConnectionsComboBox->clear();
    ConnectionsComboBox->setEditable(false);
    RS485BusConnection = false;
    if (exec() == QDialog::Accepted) {
        IsBusConnected = RS485BusConnection;
        return true;
    }
    // Any rejection, such as Cancel or the close button, drops the server connection that CONNECT
    // made.
    DisconnectServer();
    return false;
}

void TTcpIpDialogForm::CloseTcpIpConnection() { DisconnectServer(); }

void TTcpIpDialogForm::ConnectButtonClick()
{
    // A second connect would drop the connection the first one waits for, and wait for its own without
    // letting the loop run.
    if (m_connecting)
        return;
    // The guard object below clears the flag on every exit: the early returns, and an exception
    // thrown while connecting or listing.
    m_connecting = true;
    const struct Done {
        bool& connecting;
        ~Done() { connecting = false; }
    } done{m_connecting};
    // Closing the dialog while it connects or lists gives the connection up where it waits.
    const TExchangeWindow under(this);
    bool ok = false;
    // An empty or non-numeric port, or one outside 0..65535, falls back to 10000 rather than the
    // field's initial 50000. For example, "abc" connects to port 10000.
    int port = PortEdit->text().trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        port = 10000;
    if (!ConnectServer(IpAddressEdit->text(), uint16_t(port))) {
        ShowMessage(Trans.translate(QStringLiteral("No server connection")));
        return;
    }
    // A result of 0 means the list arrived. TransferCancelled ends the click silently, and any
    // other value is reported as no server response.
    const uint8_t listed = GetServerConnectionList(Connections);
    // A list given up because the program is ending failed nothing the user should be told of.
    if (listed == TransferCancelled)
        return;
    if (listed != 0) {
        ShowMessage(Trans.translate(QStringLiteral("No server response")));
        return;
    }
    ConnectionsComboBox->clear();
    // The loop is bounded by both the reported count and MaxServerConnections, so a count larger
    // than the array never reads past its end.
    for (int i = 0; i < Connections.NumberOfConnections && i < MaxServerConnections; ++i) {
        const TConnectionEntry& e = Connections.Connection[i];
        QString line = QStringLiteral("COM%1: ").arg(e.Port)
            + GetDeviceDescription(e.DeviceFamily, e.DeviceType, e.SerialNumber, e.SoftwareVersion);
        if (isBusAdapter(e))
            line += QStringLiteral(" \"") + QString::fromLatin1(e.Name) + QLatin1Char('"');
        ConnectionsComboBox->addItem(line);
    }
    // An empty list makes the box editable only so that the message can show as its edit text; the
    // box holds no item.
    if (ConnectionsComboBox->count() == 0) {
        ConnectionsComboBox->setEditable(true);
        ConnectionsComboBox->setEditText(Trans.translate(QStringLiteral("No instrument connected")));
    } else {
        ConnectionsComboBox->setEditable(false);
        ConnectionsComboBox->setCurrentIndex(0);
    }
}

void TTcpIpDialogForm::PortEditChange()
{
    // A value inside 0..65535 is left as typed. Any other value is replaced by its magnitude
    // capped at 65535: -80 becomes 80 and 70000 becomes 65535. The setText call raises textChanged
    // again, which re-enters this handler with an in-range value, and that second call returns at
    // once.
    const int32_t port = IntegerEditChange(PortEdit, EditRecent);
    if (port >= 0 && port <= 65535)
        return;
    // IntegerEditChange only returns values that fit 32 bits, so the absolute value cannot overflow
    // except for the one most negative number, which is capped like every other large value.
    const int64_t magnitude = port < 0 ? -int64_t(port) : int64_t(port);
    PortEdit->setText(QString::number(std::min<int64_t>(magnitude, 65535)));
}

void TTcpIpDialogForm::ConnectionsComboBoxSelect(int index)
{
    // The index is checked against both the list count and the array size. An item the user might
    // add by typing into the box of an empty list falls outside both and is ignored.
    if (index < 0 || index >= Connections.NumberOfConnections || index >= MaxServerConnections)
        return;
    const TConnectionEntry& e = Connections.Connection[index];
    // A non-zero answer means the server refused the port. The dialog stays open with the failure
    // as the box's edit text, so the user can pick another entry.
    if (SelectServerConnection(e.Port) != 0) {
        ConnectionsComboBox->setEditable(true);
        ConnectionsComboBox->setEditText(Trans.translate(QStringLiteral("Access to COM")) + QString::number(e.Port)
                                         + QLatin1Char(' ') + Trans.translate(QStringLiteral("failed")));
        return;
    }
    // Calling accept ends exec in OpenTcpIpConnection with Accepted, which hands this flag to the
    // caller.
    RS485BusConnection = isBusAdapter(e);
    accept();
}

void TTcpIpDialogForm::GetIpButtonClick()
{
    // Without a DNS access form, SEARCH does nothing.
    if (!m_dnsAccess)
        return;
    QString name = RegistrationNameEdit->text();
    QString address = IpAddressEdit->text();
    QString port = PortEdit->text();
    // All three fields go in by reference and are written back whatever the lookup did. Writing
    // PortEdit raises textChanged, so a port from the lookup is capped the same way as a typed
    // one.
    m_dnsAccess->GetIpAndPortFor(name, address, port);
    RegistrationNameEdit->setText(name);
    IpAddressEdit->setText(address);
    PortEdit->setText(port);
}
