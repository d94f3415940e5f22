#pragma once
// The TCP/IP connection dialog: the user types (or looks up) an instrument server, connects, sees its
// ports with the instruments found on them and picks one. The connection made here stays open as the
// route of every later exchange until the main window closes it.

#include "EditControl.h"
#include "Localizer.h"
#include "ZEMT_Access.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDnsAccessForm;

class TTcpIpDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TTcpIpDialogForm(QWidget* parent = nullptr, TDnsAccessForm* dnsAccess = nullptr);

    QLineEdit* IpAddressEdit = nullptr;
    QLineEdit* PortEdit = nullptr;
    QPushButton* ConnectButton = nullptr;
    QComboBox* ConnectionsComboBox = nullptr;
    QLineEdit* RegistrationNameEdit = nullptr;
    QPushButton* GetIpButton = nullptr;
    FormTranslator Trans{QStringLiteral("TcpIpDialogForm")};

    TConnectionList Connections;
    bool RS485BusConnection = false;
    TEditRecent EditRecent;

    // True when a server port was chosen; IsBusConnected tells whether it is an RS485 bus port.
    bool OpenTcpIpConnection(bool& IsBusConnected);
    void CloseTcpIpConnection();

    // Raises the TCP client's failure when the server cannot be reached. A click while an earlier one still
    // connects or lists (its waits let the message loop run) is ignored.
    void ConnectButtonClick();
    void PortEditChange();
    void ConnectionsComboBoxSelect(int index);
    void GetIpButtonClick();

private:
    TDnsAccessForm* m_dnsAccess = nullptr;
    bool m_connecting = false;
};
