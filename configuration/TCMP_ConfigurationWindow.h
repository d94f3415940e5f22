#pragma once
// The comparator dialog (type 5): a name, a threshold voltage and two hysteresis steps. Created once at
// program start and shown modally for each edit; the record is changed only on OK.

#include "CMP_ConfigurationUnit.h"
#include "EditControl.h"
#include "Localizer.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TCMP_ConfigurationWindow : public QDialog {
    Q_OBJECT
public:
    explicit TCMP_ConfigurationWindow(QWidget* parent = nullptr);
    ~TCMP_ConfigurationWindow() override;

    // Edits component ComponentIndex of the record in place. A component of another type, an index past
    // the record's components or a missing record shows nothing and changes nothing.
    void CMP_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT);

    // The threshold stored for a text that is no integer the block's 16 bits can hold.
    static constexpr int32_t NoThreshold = 1000;

    QLineEdit* NameEdit = nullptr;
    QLineEdit* ThresholdEdit = nullptr;
    QComboBox* PosHystComboBox = nullptr;
    QComboBox* NegHystComboBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

    TComparatorConfiguration ComparatorConfiguration;
    TEditRecent EditRecent;
    FormTranslator Trans{QStringLiteral("CMP_ConfigurationWindow")};
};
