/*
 * Reads and writes the instrument server's five-line settings file. ReadServerSettings takes the
 * lines one by one from a device, cuts each at the line limit, drops its line end and stores it in
 * the field for its position; the port lines pass through PortNumber and fall back to the
 * defaults. ServerSettingsText does the reverse for the lines a caller gives.
 */
#include "ZEMT_ServerSettings.h"

#include <QIODevice>

std::optional<quint16> PortNumber(const QString& Text)
{
    bool ok = false;
    // Surrounding blanks are allowed, as in " 65535 "; an empty text, a sign-only text or trailing
    // junk such as "5x" fails the conversion.
    const int n = Text.trimmed().toInt(&ok, 10);
    if (!ok || n < 0 || n > 65535)
        return std::nullopt;
    return quint16(n);
}

TServerSettings ReadServerSettings(QIODevice& In)
{
    TServerSettings settings;
    // Reading stops at the device's end, so fields of lines the file does not have stay empty.
    for (int line = 1; line <= 5 && !In.atEnd(); ++line) {
        QByteArray bytes = In.readLine(ServerSettingsLineLimit + 1);
        // A chunk without a newline is either a cut line or the last line without an end; for the
        // latter the device is already at its end and nothing more is skipped.
        if (!bytes.endsWith('\n')) // an overlong line: drop the rest of it
            while (!In.atEnd() && !In.readLine(ServerSettingsLineLimit + 1).endsWith('\n')) {
            }
        // Takes off CR LF and LF alike, and any CRs left in front of them.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString text = QString::fromLocal8Bit(bytes);
        switch (line) {
        case 1:
            // The number is stored in its plain form: " 50123 " becomes "50123", and "70000",
            // "abc" or an empty line becomes "50000".
            settings.DataPort = QString::number(PortNumber(text).value_or(DefaultDataPort));
            break;
        case 2:
            settings.RegistrationHost = text;
            break;
        case 3:
            settings.RegistrationPort = QString::number(PortNumber(text).value_or(DefaultRegistrationPort));
            break;
        case 4:
            settings.RegistrationName = text;
            break;
        case 5:
            TextToBusPortList(text, settings.BusPorts);
            break;
        }
    }
    return settings;
}

// Every given line, including an empty last one, gets its own CR LF; an empty list gives an empty
// text.
QByteArray ServerSettingsText(const QStringList& Lines)
{
    QByteArray text;
    for (const QString& line : Lines)
        text += line.toLocal8Bit() + "\r\n";
    return text;
}
