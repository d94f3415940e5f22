#pragma once
// "ZEMT_Server.ini", the instrument server's settings file in the current folder: five lines, the data
// port, the registration server's host and port, the registration name and the RS485 bus ports in their
// text form ("3=Hall/7=Cellar/"). Line ends CR LF; lines after the fifth are ignored.

#include "ComPortHandler.h"

#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;

inline const QString ServerSettingsFileName = QStringLiteral("ZEMT_Server.ini");
constexpr quint16 DefaultDataPort = 50000;
constexpr quint16 DefaultRegistrationPort = 50002;
// Longest settings line kept; anything beyond it on the same line is dropped.
constexpr qint64 ServerSettingsLineLimit = 4096;

// What a settings file holds, as the window shows it. Empty texts stand for lines the file does not
// have; the window puts its defaults there.
struct TServerSettings {
    QString DataPort;
    QString RegistrationHost;
    QString RegistrationPort;
    QString RegistrationName;
    TRS485BusPortList BusPorts;
};

// A TCP port number in the text, or nothing: "no number" and numbers no port can have read alike.
std::optional<quint16> PortNumber(const QString& Text);

// Reads the settings from In: the lines as they stand (in the system's 8-bit encoding), except that a
// port line that holds no port number reads as the default port; an overlong line is cut at
// ServerSettingsLineLimit bytes.
TServerSettings ReadServerSettings(QIODevice& In);

// The five lines of the file, each ended by CR LF, in the system's 8-bit encoding.
QByteArray ServerSettingsText(const QStringList& Lines);
