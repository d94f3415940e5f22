#pragma once
// The comparator dialog (type 5): a name, a threshold voltage and two hysteresis steps. Created once at
// program start and shown modally for each edit; the record is changed only on OK, which takes no
// threshold the block cannot hold.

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

    // The threshold stored for a text that holds no integer.
    static constexpr int32_t NoThreshold = 1000;
    // Whether a threshold text may be stored: an integer from 0 to the block's 65535 mV, or a text
    // without one.
    static bool ThresholdInRange(const QString& Text);
    // Click of OKButton: a threshold out of range is refused with a message and the dialog stays open
    // with the user's text.
    void OKButtonClick();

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
