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

    // The file is read from the current folder; the fuzzer's own paths may be relative, so the folder
    // is entered only around the read.
    static QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("DNS.ini")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        const QString previous = QDir::currentPath();
        if (!QDir::setCurrent(folder.path()))
            return 0;
        QString address, port;
        LoadDnsSettings(address, port);
        QDir::setCurrent(previous);
        if (address.isEmpty() || port.isEmpty())
            std::abort(); // a file that opens always yields an address and a port
    }
    return 0;
}
