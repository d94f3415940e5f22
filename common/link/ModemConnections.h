#pragma once
// The phone book of modem connections. The dialog that dials one of them through the modem on the
// program's serial port, and hangs up again when the route is closed, is TConnectionPanel.
//
// File "Connections" in the program folder: a sequence of 512-byte records, each two 256-byte short
// texts (length byte, up to 255 bytes, zeros behind): the location name, then the dial number. A rest
// shorter than a record at the end of the file is ignored.

#include "Modems.h"

#include <vector>

constexpr int PhoneBookRecordSize = 512;
// More entries than anyone dials by hand; a larger file is read up to here.
constexpr size_t MaxPhoneBookEntries = 65536;

struct TPhoneBookEntry {
    QByteArray Location;
    QByteArray DialNumber;

    bool operator==(const TPhoneBookEntry&) const = default;
};

// In file order.
using TPhoneBook = std::vector<TPhoneBookEntry>;

QByteArray EncodePhoneBook(const TPhoneBook& Book);
// Every whole record of Bytes, at most MaxPhoneBookEntries.
TPhoneBook DecodePhoneBook(TByteSpan Bytes);

// "Connections" in Folder; an empty book when there is no such file.
TPhoneBook LoadConnections(const QString& Folder);
// Makes Folder current, rewrites "Connections" with every entry (whole or not at all) and empties Book.
void SaveConnections(const QString& Folder, TPhoneBook& Book);

// The retries of the dial command for a modem's time-out in seconds (one retry waits about a second).
int DialRetries(int32_t ConnectionTimeOut);
