#pragma once
// The module settings dialog: reads a module's switching and display settings (automatic start at a set
// time, the clock switch in one of three modes, the display-off time), shows them for editing and
// transfers the edited settings back. The dialog stays open after a transfer, so settings can be changed
// and sent again; CANCEL closes it.
//
// Self-contained: the configuration program builds this unit in as well, so it needs nothing of the
// visualisation program but the instrument link.

#include "EditControl.h"
#include "Localizer.h"
#include "ZEMT_Access.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>

class QComboBox;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// Defaults of fields that hold no number.
constexpr int32_t DefaultClockSwitchDelay = 0;
constexpr int32_t DefaultClockSwitchPeriod = 60; // on and off periods
constexpr uint8_t DefaultDisplayOffTime = 60;

// The settings as read, with every hour above 23 and every minute of 60 or more set to 0.
TModuleSettings WithTimesInRange(TModuleSettings Settings);

// What the dialog's controls hold, as the transfer reads them.
struct TModuleSettingsEntries {
    QTime SynchronStart;
    QTime ClockSwitchOn;
    QTime ClockSwitchOff;
    QString ClockSwitchDelay;
    QString ClockSwitchOnTime;
    QString ClockSwitchOffTime;
    QString DisplayOff;
    int ClockSwitchMode = 0; // index of the selected mode entry
    bool AutoStart = false;
};

// The record a transfer sends: hours and minutes of the pickers (seconds dropped; an invalid time counts
// as 00:00), the periods as integers (delay 0, on and off 60 when not a number), the display-off time
// (60 when not a number or outside 0..255), the mode index (0..2; any other index sends 0, deactivated).
TModuleSettings ModuleSettingsFromEntries(const TModuleSettingsEntries& Entries);

// How the clock switch group looks for a mode: the list entry selected, which controls show and the
// captions of rows 1 to 3 (in English; the dialog translates them).
struct TClockSwitchModeView {
    int ListIndex = 0;
    bool ShowTimePickers = false;
    bool ShowPeriodFields = false;
    QStringList RowCaptions; // three texts, empty where a row has none
};
TClockSwitchModeView ClockSwitchModeView(int Mode);

class TModuleSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TModuleSettingsDialog(QWidget* parent = nullptr);

    // Reads the settings (showing the read's result), and when that succeeded shows them modally until
    // CANCEL or the close box. Every message is shown here.
    void ChangeModuleSettings(TComPort ComPort, uint8_t ModuleByteOrder);

    // Handlers
    void IntegerChange(QLineEdit* Edit);
    void ClockSwitchModeComboBoxSelect(int Index);
    void UploadButtonClick();

    TComPort SelectedComPort;
    TModuleSettings Settings; // as read last (times brought into range)
    TEditRecent EditRecent;
    uint8_t ByteOrder = 0;

    QFrame* AutoStartGroup = nullptr;
    QCheckBox* AutoStartCheckBox = nullptr;
    QLabel* SynchronStartLabel = nullptr;
    QTimeEdit* SynchronStartTimePicker = nullptr;

    QFrame* ClockSwitchGroup = nullptr;
    QLabel* ClockSwitchModeLabel = nullptr;
    QComboBox* ClockSwitchModeComboBox = nullptr;
    QLabel* ClockSwitchLabel1 = nullptr;
    QLabel* ClockSwitchLabel2 = nullptr;
    QLabel* ClockSwitchLabel3 = nullptr;
    QTimeEdit* ClockSwitchOnTimePicker = nullptr;
    QTimeEdit* ClockSwitchOffTimePicker = nullptr;
    QLineEdit* ClockSwitchDelayEdit = nullptr;
    QLineEdit* ClockSwitchOnTimeEdit = nullptr;
    QLineEdit* ClockSwitchOffTimeEdit = nullptr;

    QFrame* DisplayGroup = nullptr;
    QLabel* DisplayOffLabel = nullptr;
    QLineEdit* DisplayOffEdit = nullptr;

    QPushButton* CancelButton = nullptr;
    QPushButton* UploadButton = nullptr;
    FormTranslator Trans{QStringLiteral("ModuleSettingsDialog")};

private:
    void FormCreate();
    void showClockSwitchMode(int Mode);
    TModuleSettingsEntries entries() const;
};
