#pragma once
// The regulator dialog (type 8): a component that works as a PID regulator, as an analog voltage output
// or as an analog input, with its sensor (input) characteristic, its output characteristic and its
// regulator constants. Created once at program start and shown modally for each edit; the fields follow
// the controls as the user types (never the texts the dialog shows itself), and only OK writes them into
// the record.
//
// Beside the dialog, what the cycle time chart needs of a regulator: the text of one step value and the
// editing of it. A step value is a signed 32-bit value: in modes 0 and 1 an output voltage in millivolts,
// valid from 0 to 2000; in mode 2 a sampling switch (0 off, anything else on).

#include "EditControl.h"
#include "Localizer.h"
#include "VREG_ConfigurationUnit.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "PID-Regulator", "Analogous Output", "Analogous Input", other codes "invalid" (translated).
QString OperationModeName(uint8_t Code);
// The formula of a transfer function code 0 to 3; "invalid" (translated) for any other.
QString CharacteristicFormulaText(uint8_t Code);

// Lets the user edit one step value of regulator ComponentIndex (modes 0 and 1: as the physical value of
// the input or output characteristic, asked through the prompt service; mode 2: toggles the switch). A
// value whose voltage falls outside 0 to 2000 mV becomes 0 with a message; a value that no voltage gives
// (the characteristic cannot be inverted there) is refused with a message and Value stays as it was.
// Nothing happens for a component that is no regulator.
void EditRegulatorStepValue(int32_t& Value, uint8_t ComponentIndex, PZEMT_Configuration ZEMT);
// The text of one step value of regulator ComponentIndex; empty for a component that is no regulator
// or a mode this system does not know.
QString RegulatorStepValueText(int32_t Value, uint8_t ComponentIndex, PZEMT_Configuration ZEMT);

class TVREG_ConfigurationWindow : public QDialog {
    Q_OBJECT
public:
    explicit TVREG_ConfigurationWindow(QWidget* parent = nullptr);
    ~TVREG_ConfigurationWindow() override;

    // Edits component ComponentIndex of the record in place. A component of another type, an index past
    // the record's components or a missing record shows nothing and changes nothing.
    void VREG_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT);

    // The working copy, decoded at each opening.
    TVREG_Configuration VRegConfig;
    TEditRecent EditRecent;

    QLineEdit* RegulatorNameEdit = nullptr;
    QComboBox* OperationModeComboBox = nullptr;
    QLineEdit* InputValueEdit = nullptr;
    QLineEdit* InputUnitEdit = nullptr;
    QComboBox* InputComboBox = nullptr;
    QLabel* InputCharacteristicLabel = nullptr;
    QLineEdit* InputK0Edit = nullptr;
    QLineEdit* InputK1Edit = nullptr;
    QLineEdit* InputK2Edit = nullptr;
    QLineEdit* InputK3Edit = nullptr;
    QLineEdit* OutputValueEdit = nullptr;
    QLineEdit* OutputUnitEdit = nullptr;
    QComboBox* OutputComboBox = nullptr;
    QLabel* OutputCharacteristicLabel = nullptr;
    QLineEdit* OutputK0Edit = nullptr;
    QLineEdit* OutputK1Edit = nullptr;
    QLineEdit* OutputK2Edit = nullptr;
    QLineEdit* OutputK3Edit = nullptr;
    QComboBox* RegulatorComboBox = nullptr;
    QLineEdit* RegulatorKPEdit = nullptr;
    QLineEdit* RegulatorTIEdit = nullptr;
    QLineEdit* RegulatorTDEdit = nullptr;
    QLineEdit* ResetSetpointEdit = nullptr;
    QCheckBox* LogDataCheckBox = nullptr;
    QLineEdit* ToleranceEdit = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Trans{QStringLiteral("VREG_ConfigurationWindow")};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The coefficient and regulator constant fields: each change the user makes stores the checked value.
    struct DecimalField {
        QLineEdit* Edit;
        float* Value;
    };
    std::array<DecimalField, 11> decimalFields();
    float* decimalFieldOf(const QLineEdit* Edit);
    void startUpChange();
    void toleranceChange();
    void rewriteFromField(QLineEdit* Edit);

    // True while the dialog writes its own texts into the number fields: those texts are views of the
    // stored values (7 significant digits), and their change events store nothing, so that a value the
    // user leaves alone comes back bit for bit.
    bool m_showing = false;
};
