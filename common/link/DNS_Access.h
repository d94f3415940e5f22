#pragma once
// The registration-server lookup: a registration server (outside this system) lists the instrument
// servers that announced themselves, one text line per entry. The lookup window (TDnsAccessForm) finds
// a server by its registration name, or lets the user pick one from the list. The registration server's
// address and port are kept in "DNS.ini" in the current folder.

#include "TcpClient.h"

#include <QStringList>

struct TRegistrationEntry {
    QString Name;
    QString Address;
    QString Port;

    bool operator==(const TRegistrationEntry&) const = default;
};

// Fields 2, 3 and 4 of an entry line "> x > name > address > port".
TRegistrationEntry ParseRegistrationLine(const QString& Line);

// "DNS.ini": line 1 the address, line 2 the port. Both empty when the file does not open; otherwise an
// empty address becomes the loopback address and a missing or non-numeric port "50001".
void LoadDnsSettings(QString& Address, QString& Port);
// Replaces "DNS.ini" whole (through a temporary file, CR LF line ends); nothing changes when it cannot
// be written.
void SaveDnsSettings(const QString& Address, const QString& Port);

// Asks the registration server at Host and Port for its list through Client: "FirstItem", then
// "NextItem" for as long as entries (lines beginning with "> ") come; each line is waited for at most
// LineReadTimeout ms. Entries gets the entry lines; a silent or vanished server ends the list with what
// has arrived. False (and Entries empty) when the server cannot be reached, or sends more than
// MaxEntries entries or a line longer than the client takes.
bool QueryRegistrationServer(TcpClient& Client, const QString& Host, quint16 Port, int LineReadTimeout,
                             int MaxEntries, QStringList& Entries);
