#pragma once
// The dialog that dials a connection of the phone book through the modem on the program's serial port,
// and hangs up again when the route is closed.

#include "Localizer.h"
#include "ModemConnections.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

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
