#pragma once
// The dialog that edits a modem's parameters, keeps them in "*.mod" files and can send the setup
// sequence to the modem.

#include "Localizer.h"
#include "Modems.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TModemParameterPanel : public QDialog {
    Q_OBJECT
public:
    explicit TModemParameterPanel(QWidget* parent = nullptr);

    QLineEdit* NameEdit = nullptr;
    QLineEdit* SetupEdit = nullptr;
    QLineEdit* DialInEdit = nullptr;
    QLineEdit* HangUpEdit = nullptr;
    QLineEdit* TimeOutEdit = nullptr;
    QLineEdit* ResponseEdit = nullptr;
    QPushButton* Setup = nullptr;
    QPushButton* OpenButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* OKButton = nullptr;
    FormTranslator Translator1{QStringLiteral("ModemParameterPanel")};

    TPortHandle ModemPort = InvalidPortHandle;
    TModemTimings Timings;
    bool ParametersChanged = false;
    QString OpenFileName; // the open dialog's file name

    static inline const QString ModemFilter = QStringLiteral("Modem configuration files (*.mod)|*.mod");

    // Shows the parameters modally; OK writes the edited values back.
    void EditModemParameters(TModem& Parameters, TPortHandle ComPort);

    // CONFIG: sends the setup sequence command by command.
    void TransferModemSetup();
    void SaveButtonClick();
    void OpenButtonClick();

    // The record the edits stand for (texts cut to 255 bytes, the time-out rules applied).
    TModem ModemFromEdits() const;
    void ShowModem(const TModem& Modem);

    void done(int r) override;

private:
    void markChanged();
    QString messageCaption() const;
    bool m_busy = false;
};
