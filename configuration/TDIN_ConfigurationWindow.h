#pragma once
// The status input dialog (type 3): the input's texts, three alarm thresholds with their alarm targets
// and two alert flags. Created once at program start and shown modally for each edit; the record is
// changed only on OK.

#include "EditControl.h"
#include "Localizer.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TDIN_ConfigurationWindow : public QDialog {
    Q_OBJECT
public:
    explicit TDIN_ConfigurationWindow(QWidget* parent = nullptr);
    ~TDIN_ConfigurationWindow() override;

    // Edits component ComponentIndex of the record in place. A component of another type, an index past
    // the record's components or a missing record shows nothing and changes nothing.
    void DIN_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT);

    // A threshold text that is no integer is stored as this.
    static constexpr int32_t NoIntegerThreshold = 1000000;

    QLineEdit* NameEdit = nullptr;
    QLineEdit* ActiveEdit = nullptr;
    QLineEdit* InactiveEdit = nullptr;
    QLineEdit* TransitionTextEdit = nullptr;
    QLineEdit* ActiveAlarmEdit = nullptr;
    QLineEdit* InactiveAlarmEdit = nullptr;
    QLineEdit* TransitionAlarmEdit = nullptr;
    QComboBox* ActiveAlarmIndexComboBox = nullptr;
    QComboBox* InactiveAlarmIndexComboBox = nullptr;
    QComboBox* TransitionAlarmIndexComboBox = nullptr;
    QCheckBox* DisableAutoAlertResetCheckBox = nullptr;
    QCheckBox* AlertConfirmationCheckBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The last valid text of each number field; a new one at each opening.
    TEditRecent EditRecent;
    FormTranslator Trans{QStringLiteral("DIN_ConfigurationWindow")};
};
