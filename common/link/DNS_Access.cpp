#include "DNS_Access.h"

#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextStream>
#include <QVBoxLayout>

namespace {
const QString DnsFileName = QStringLiteral("DNS.ini");
const QString DefaultRegistrationPort = QStringLiteral("50001");
const QString LoopbackAddress = QStringLiteral("127.0.0.1");
} // namespace

TRegistrationEntry ParseRegistrationLine(const QString& Line)
{
    QString rest = Line;
    QStringList fields;
    for (int i = 0; i < 4; ++i) {
        const int gt = rest.indexOf(QLatin1Char('>'));
        rest = gt < 0 ? QString() : rest.mid(gt + 2); // the ">" and the blank after it
        const int next = rest.indexOf(QLatin1Char('>'));
        fields << (next < 0 ? rest : rest.left(std::max(0, next - 1)));
    }
    return {fields[1], fields[2], fields[3]};
}

void LoadDnsSettings(QString& Address, QString& Port)
{
    Address.clear();
    Port.clear();
    QFile file(DnsFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    if (!in.atEnd())
        Address = in.readLine();
    if (!in.atEnd()) {
        bool ok = false;
        const int port = in.readLine().trimmed().toInt(&ok);
        Port = ok ? QString::number(port) : DefaultRegistrationPort;
    }
    if (Address.isEmpty())
        Address = LoopbackAddress;
    if (Port.isEmpty())
        Port = DefaultRegistrationPort;
}

void SaveDnsSettings(const QString& Address, const QString& Port)
{
    QFile file(DnsFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << Address << '\n' << Port << '\n';
}

TDnsAccessForm::TDnsAccessForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DnsAccessForm"));
    setWindowTitle(Trans.translate(QStringLiteral("Registration Server Access")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Trans.translate(QStringLiteral("Registration Server")), this));
    auto* form = new QFormLayout;
    AllocationServerIpEdit = new QLineEdit(this);
    AllocationServerIpEdit->setObjectName(QStringLiteral("AllocationServerIpEdit"));
    AllocationServerPortEdit = new QLineEdit(QStringLiteral("50001"), this);
    AllocationServerPortEdit->setObjectName(QStringLiteral("AllocationServerPortEdit"));
    form->addRow(Trans.translate(QStringLiteral("IP Address")), AllocationServerIpEdit);
    form->addRow(Trans.translate(QStringLiteral("Port")), AllocationServerPortEdit);
    layout->addLayout(form);
    layout->addWidget(new QLabel(Trans.translate(QStringLiteral("List of connected Instrument Servers")), this));
    AllocationListBox = new QListWidget(this);
    AllocationListBox->setObjectName(QStringLiteral("AllocationListBox"));
    layout->addWidget(AllocationListBox);
    connect(AllocationListBox, &QListWidget::itemDoubleClicked, this, &TDnsAccessForm::AllocationListBoxDblClick);
}

bool TDnsAccessForm::QueryRegistrationServer()
{
    bool ok = false;
    int port = AllocationServerPortEdit->text().trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        port = 50001;
    AllocationListBox->clear();
    AllocationClient.Host = AllocationServerIpEdit->text();
    AllocationClient.Port = quint16(port);
    AllocationClient.ConnectTimeout = 0;
    try {
        AllocationClient.connect();
    } catch (const ETcpClientError&) {
        return false;
    }
    AllocationClient.ReadTimeout = LineReadTimeout;
    try {
        QString request = QStringLiteral("FirstItem");
        while (AllocationClient.connected()) {
            AllocationClient.writeLine(request);
            const QString line = AllocationClient.readLine();
            if (!line.startsWith(QLatin1String("> ")))
                break;
            AllocationListBox->addItem(line);
            request = QStringLiteral("NextItem");
        }
    } catch (const ETcpClientError&) {
        // A silent or vanished server ends the list with what has arrived.
    }
    AllocationClient.disconnect();
    return true;
}

void TDnsAccessForm::GetIpAndPortFor(QString& ProbehostName, QString& IpAddress, QString& Port)
{
    QString address, port;
    LoadDnsSettings(address, port);
    AllocationServerIpEdit->setText(address);
    AllocationServerPortEdit->setText(port);

    if (QueryRegistrationServer()) {
        for (int i = 0; i < AllocationListBox->count(); ++i) {
            const TRegistrationEntry e = ParseRegistrationLine(AllocationListBox->item(i)->text());
            if (e.Name.compare(ProbehostName, Qt::CaseInsensitive) == 0) {
                IpAddress = e.Address;
                Port = e.Port;
                return;
            }
        }
    }

    SelectedAllocationString.clear();
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    if (exec() == QDialog::Accepted) {
        const TRegistrationEntry e = ParseRegistrationLine(SelectedAllocationString);
        ProbehostName = e.Name;
        IpAddress = e.Address;
        Port = e.Port;
    } else {
        SaveDnsSettings(AllocationServerIpEdit->text(), AllocationServerPortEdit->text());
    }
}

void TDnsAccessForm::AllocationListBoxDblClick(QListWidgetItem* item)
{
    if (!item)
        return;
    SelectedAllocationString = item->text();
    accept();
}
