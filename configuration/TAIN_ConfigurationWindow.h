#pragma once
// The dialog that edits one analog or counter input (AIN08, AIN12, CNT16) or internal sensor (Binary16):
// names, input range, characteristic (two points or the coefficients of a transfer function), two alarm
// levels with their targets, and the alert flags. It works on a copy of the decoded block and writes the
// block back into the caller's module configuration only when the user leaves with OK; nothing is sent
// to the module here. Created once at program start and shown again for every edit.
//
// The input range tables below are also the texts the component table shows for these components.
//
// What is shown never changes what is stored: the dialog's own texts (the rounded coefficients and
// points, the rewritten alarm levels, a field emptied on entry) are not read back into the record, only
// what the user types or chooses is. A block opened and confirmed untouched therefore comes back byte
// for byte, however many digits its values have (the alert flags' unused bits excepted, which are
// cleared).

#include "EditControl.h"
#include "Localizer.h"
#include "AIN_ConfigurationUnit.h"
#include "TwoPointCalibration.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The description of one input range code: the signal at both ends of the range, the input's type and
// unit, and the text the range list offers.
struct TRangeSettings {
    QString LowerLimitText;
    QString UpperLimitText;
    QString InputTypeText;
    QString InputRangeText;
    QString InputUnitText;
};

// Voltage and current ranges (AIN12; AIN08 in the two-point view).
void GetAnalogRangeSettings(uint8_t Code, TRangeSettings& Settings);
// Counter modes (CNT16).
void GetCounterRangeSettings(uint8_t Code, TRangeSettings& Settings);
// Binary ranges (the range list of AIN08 and Binary16; Binary16 in the two-point view). Codes other than
// 0 and 1 have no texts.
void GetBinaryRangeSettings(uint8_t Code, TRangeSettings& Settings);
// The translated name of a transfer function code 0 to 4; the empty text for other codes.
QString GetTransferFunctionText(uint8_t Code);

class TAIN_ConfigurationWindow : public QDialog {
    Q_OBJECT
public:
    explicit TAIN_ConfigurationWindow(QWidget* parent = nullptr);
    ~TAIN_ConfigurationWindow() override;

    // Edits component ComponentIndex of ZEMT. A component of another type, an index beyond the 62
    // components or no record shows nothing. On OK the edited block replaces the component's
    // configuration block in ZEMT; on Cancel ZEMT is left as it was.
    void AIN_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT);

    // The component being edited and the working copy the controls edit.
    uint8_t ComponentType = 0;
    TSensorConfiguration AInConfig;
    // The module's components when the dialog opened: alarm targets are found among them by name.
    TZEMT_Components components{};
    // The module's code page, for the component names.
    uint8_t Language = 0;
    // Last valid texts of the decimal edits; a new one at every opening.
    TEditRecent EditRecent;

    QLabel* SensorLabel = nullptr;
    QLineEdit* SensorEdit = nullptr;
    QLabel* ValueLabel = nullptr;
    QLineEdit* ValueEdit = nullptr;
    QLabel* UnitLabel = nullptr;
    QLineEdit* UnitEdit = nullptr;
    QLabel* InputSignalLabel = nullptr;
    QComboBox* InputSignalComboBox = nullptr;
    QCheckBox* TransferFunctionCheckBox = nullptr;
    QComboBox* TransferFunctionComboBox = nullptr;

    QFrame* TwoPointCalibrationPanel = nullptr;
    QLabel* SignalCaptionLabel = nullptr;
    QLabel* RangeCaptionLabel = nullptr;
    QLineEdit* SignalLoEdit = nullptr;
    QLineEdit* SignalHiEdit = nullptr;
    QLabel* InputTypeLoLabel = nullptr;
    QLabel* InputTypeHiLabel = nullptr;
    QLineEdit* RangeLoEdit = nullptr;
    QLineEdit* RangeHiEdit = nullptr;
    QLabel* RangeLoLabel = nullptr;
    QLabel* RangeHiLabel = nullptr;

    QFrame* TransferFunctionPanel = nullptr;
    QLabel* FunctionResultLabel = nullptr;
    QLabel* Operator0Label = nullptr;
    QLabel* Operator1Label = nullptr;
    QLabel* Operator2Label = nullptr;
    QLabel* Operator3Label = nullptr;
    QLineEdit* a0Edit = nullptr;
    QLineEdit* a1Edit = nullptr;
    QLineEdit* a2Edit = nullptr;
    QLineEdit* a3Edit = nullptr;
    QLabel* a0Label = nullptr;
    QLabel* a1Label = nullptr;
    QLabel* a2Label = nullptr;
    QLabel* a3Label = nullptr;

    QFrame* AlarmPanel = nullptr;
    QLabel* AlarmLevelLabel = nullptr;
    QLabel* HigherThanLabel = nullptr;
    QLineEdit* CmpWindowHiEdit = nullptr;
    QLabel* HigherThanUnitLabel = nullptr;
    QLabel* LowerThanLabel = nullptr;
    QLineEdit* CmpWindowLoEdit = nullptr;
    QLabel* LowerThanUnitLabel = nullptr;
    QLabel* AlarmIndexHiLabel = nullptr;
    QComboBox* AlarmIndexHiComboBox = nullptr;
    QLabel* AlarmIndexLoLabel = nullptr;
    QComboBox* AlarmIndexLoComboBox = nullptr;
    QCheckBox* DisableAutoAlertResetCheckBox = nullptr;
    QCheckBox* AlertConfirmationCheckBox = nullptr;

    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Trans{QStringLiteral("AIN_ConfigurationWindow")};

    // Brings labels, panels and the shown points or coefficients in line with the working copy.
    void UpdateAinView();
    // The target a typed alarm-list text names: 127 for "STOP CYCLE", else the last component of that
    // name, else -1.
    int8_t AlarmTargetByText(const QString& Text) const;
    // The text an alarm target is shown as.
    QString AlarmTargetText(int8_t Target) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void fillAlarmTargetList(QComboBox* List, int8_t Target, const TZEMT_ModuleID& Module);
    // The target of a list on OK: the chosen entry's, or Kept when no entry is chosen.
    int8_t chosenAlarmTarget(const QComboBox* List, int8_t Kept) const;
    TRangeSettings viewRangeSettings() const;
    // Writes a text of the dialog's own into a decimal edit: checked like any change (so it becomes the
    // edit's last valid text), stored nowhere.
    void showText(QLineEdit* Edit, const QString& Text);
    void decimalEditChanged(QLineEdit* Edit);

    QList<QLineEdit*> m_decimalEdits;
    // True while the dialog writes its own texts and lists.
    bool m_showing = false;
};
