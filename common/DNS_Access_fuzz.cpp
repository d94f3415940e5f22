// The registration server's entry lines and the "DNS.ini" file are outside input: any bytes must parse
// into texts (possibly empty) without a crash or a read outside the line.
#include "DNS_Access.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const TRegistrationEntry e = ParseRegistrationLine(QString::fromUtf8(bytes));
    if (e.Name.size() > bytes.size() + 1 || e.Address.size() > bytes.size() + 1 || e.Port.size() > bytes.size() + 1)
        std::abort();

    static QTemporaryDir folder;
    static const bool entered = QDir::setCurrent(folder.path());
    if (!entered)
        return 0;
    QFile file(QStringLiteral("DNS.ini"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        QString address, port;
        LoadDnsSettings(address, port);
        if (address.isEmpty() || port.isEmpty())
            std::abort(); // a file that opens always yields an address and a port
    }
    return 0;
}
