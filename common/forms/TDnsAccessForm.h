#pragma once
// The registration lookup window: finds an instrument server by its registration name at the
// registration server named in "DNS.ini", or shows the list for the user to pick one.

#include "DNS_Access.h"
#include "Localizer.h"
#include "TcpClient.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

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
    // A registration server that sends more entries than this has failed the lookup.
    int MaxEntries = 4096;

    // Finds the instrument server named ProbehostName (ignoring case); shows the list when it is not
    // found. The three texts change only when a server was found or chosen.
    void GetIpAndPortFor(QString& ProbehostName, QString& IpAddress, QString& Port);

    // Fills the list from the registration server; false (and the list empty) when it could not be reached
    // or sent more than MaxEntries entries or a line longer than the client takes.
    bool QueryRegistrationServer();

private:
    void AllocationListBoxDblClick(QListWidgetItem* item);
};
