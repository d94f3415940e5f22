#include "DNS_Access.h"

#include "WholeFile.h"

#include <QFile>
#include <QTextStream>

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
    // Written whole like every other settings file: a failure halfway leaves the previous file as it was.
    WriteWholeFile(DnsFileName, Address.toUtf8() + "\r\n" + Port.toUtf8() + "\r\n");
}

bool QueryRegistrationServer(TcpClient& Client, const QString& Host, quint16 Port, int LineReadTimeout,
                             int MaxEntries, QStringList& Entries)
{
    Entries.clear();
    Client.Host = Host;
    Client.Port = Port;
    Client.ConnectTimeout = 0;
    try {
        Client.connect();
    } catch (const ETcpClientError&) {
        return false;
    }
    Client.ReadTimeout = LineReadTimeout;
    // Entries without end, or a line without end, would grow the list or the buffer while the window
    // waits: the lookup fails then, as when the server cannot be reached.
    bool flooded = false;
    try {
        QString request = QStringLiteral("FirstItem");
        while (Client.connected()) {
            Client.writeLine(request);
            const QString line = Client.readLine();
            if (!line.startsWith(QLatin1String("> ")))
                break;
            if (Entries.size() >= MaxEntries) {
                flooded = true;
                break;
            }
            Entries << line;
            request = QStringLiteral("NextItem");
        }
    } catch (const ETcpLineTooLong&) {
        flooded = true;
    } catch (const ETcpClientError&) {
        // A silent or vanished server ends the list with what has arrived.
    }
    Client.disconnect();
    if (flooded) {
        Entries.clear();
        return false;
    }
    return true;
}
