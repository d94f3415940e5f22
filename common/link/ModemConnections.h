#pragma once
// The phone book of modem connections and the dialog that dials one of them through the modem on the
// program's serial port, and hangs up again when the route is closed.
//
// File "Connections" in the program folder: a sequence of 512-byte records, each two 256-byte short
// texts (length byte, up to 255 bytes, zeros behind): the location name, then the dial number. A rest
// shorter than a record at the end of the file is ignored.

#include "Modems.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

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

class TModemParameterPanel;

class TConnectionPanel : public QDialog {
    Q_OBJECT
public:
    // The dialog's result when dialling did not connect.
    static constexpr int ModalAbort = 3;

    // Parameters: the program's modem parameter dialog; a private one is made when none is given.
    explicit TConnectionPanel(QWidget* parent = nullptr, TModemParameterPanel* Parameters = nullptr);

    QComboBox* SelectionBox = nullptr;
    QLineEdit* DialNumberEdit = nullptr;
    QLineEdit* CommandEdit = nullptr;
    QLineEdit* ResponseEdit = nullptr;
    QCheckBox* TestModeCheckBox = nullptr;
    QPushButton* NewButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QPushButton* ModemButton = nullptr;
    QPushButton* DialButton = nullptr;
    FormTranslator Translator1{QStringLiteral("ConnectionPanel")};

    QString ApplicationDirectory;
    TPortHandle ComPort = InvalidPortHandle;
    TModemTimings Timings;

    TModem Modem;
    TPhoneBook Connections;
    int CurrentConnection = -1; // index into Connections, -1: none chosen
    bool PhoneBookChanged = false;

    void NewButtonClick();
    void RemoveButtonClick();
    void SelectionBoxSelect(int Index);
    void ModemButtonClick();
    void DialButtonClick();
    // Hangs up the modem line: the escape guard time, then the hang-up sequence.
    void DisconnectModem();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillSelectionBox();
    void showCaption();
    void sendShown(const QString& Command, int Retries, QString& Answer);

    TModemParameterPanel* m_parameters = nullptr;
    bool m_busy = false;
};
