#pragma once
// The registration-server lookup: a registration server (outside this system) lists the instrument
// servers that announced themselves, one text line per entry. The lookup finds a server by its
// registration name, or lets the user pick one from the list. The registration server's address and
// port are kept in "DNS.ini" in the current folder.

#include "Localizer.h"
#include "TcpClient.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

struct TRegistrationEntry {
    QString Name;
    QString Address;
    QString Port;
};

// Fields 2, 3 and 4 of an entry line "> x > name > address > port".
TRegistrationEntry ParseRegistrationLine(const QString& Line);

// "DNS.ini": line 1 the address, line 2 the port. Both empty when the file does not open; otherwise an
// empty address becomes the loopback address and a missing or non-numeric port "50001".
void LoadDnsSettings(QString& Address, QString& Port);
// Rewrites "DNS.ini"; nothing is written when it cannot be created.
void SaveDnsSettings(const QString& Address, const QString& Port);

class TDnsAccessForm : public QDialog {
    Q_OBJECT
public:
    explicit TDnsAccessForm(QWidget* parent = nullptr);

    QLineEdit* AllocationServerIpEdit = nullptr;
    QLineEdit* AllocationServerPortEdit = nullptr;
    QListWidget* AllocationListBox = nullptr;
    TcpClient AllocationClient;
    QString SelectedAllocationString;
    FormTranslator Trans{QStringLiteral("DnsAccessForm")};
    // How long the lookup waits for each line of the registration server.
    int LineReadTimeout = 5111;

    // Finds the instrument server named ProbehostName (ignoring case); shows the list when it is not
    // found. The three texts change only when a server was found or chosen.
    void GetIpAndPortFor(QString& ProbehostName, QString& IpAddress, QString& Port);

    // Fills the list from the registration server; false when it could not be reached.
    bool QueryRegistrationServer();

private:
    void AllocationListBoxDblClick(QListWidgetItem* item);
};
