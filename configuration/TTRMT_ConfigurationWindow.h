#pragma once
// The transmitter dialog (type 12): the transmitter's texts, the unit factor, two alert limits with their
// alert targets, from component revision 2 on two warning limits with their warning targets, and two
// alert flags. Created once at program start and shown modally for each edit; the record is changed
// only on OK, and a factor or limit only when the user changed its field.

#include "ComponentDialogTools.h"
#include "EditControl.h"
#include "Localizer.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TTRMT_ConfigurationWindow : public QDialog {
    Q_OBJECT
public:
    explicit TTRMT_ConfigurationWindow(QWidget* parent = nullptr);
    ~TTRMT_ConfigurationWindow() override;

    // Edits component ComponentIndex of the record in place. A component of another type, an index past
    // the record's components or a missing record shows nothing and changes nothing.
    void TRMT_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT);

    // Warning limits and targets exist from this component revision on.
    static constexpr uint8_t WarningRevision = 2;
    // The value stored for a factor or limit text that is no number a single-precision field can hold.
    static constexpr float NoNumber = 1.0f;

    QLineEdit* TransmitterNameEdit = nullptr;
    QLineEdit* TransmitterValueEdit = nullptr;
    QLineEdit* TransmitterUnitEdit = nullptr;
    QLineEdit* UnitFactorEdit = nullptr;
    QLineEdit* LowerAlertLimitEdit = nullptr;
    QLineEdit* UpperAlertLimitEdit = nullptr;
    QComboBox* AlertIndexLoComboBox = nullptr;
    QComboBox* AlertIndexHiComboBox = nullptr;
    QLineEdit* LowerWarnLimitEdit = nullptr;
    QLineEdit* UpperWarnLimitEdit = nullptr;
    QComboBox* WarnIndexLoComboBox = nullptr;
    QComboBox* WarnIndexHiComboBox = nullptr;
    QLabel* LowerWarnLimitLabel = nullptr;
    QLabel* UpperWarnLimitLabel = nullptr;
    QLabel* WarnOutputsLabel = nullptr;
    QCheckBox* DisableAutoAlertResetCheckBox = nullptr;
    QCheckBox* AlertConfirmationCheckBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    TEditRecent EditRecent;
    // The factor and limit texts shown at the opening.
    TShownTexts Shown;
    FormTranslator Trans{QStringLiteral("TRMT_ConfigurationWindow")};
};
