#pragma once
// The switch output dialog (type 7): the output's name, the texts of its two states and its state after
// a reset. Created once at program start and shown modally for each edit; the record is changed only on
// OK, so that Cancel leaves every byte of the block as it was.

#include "Localizer.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TDOUT_ConfigurationWindow : public QDialog {
    Q_OBJECT
public:
    explicit TDOUT_ConfigurationWindow(QWidget* parent = nullptr);
    ~TDOUT_ConfigurationWindow() override;

    // Edits component ComponentIndex of the record in place. A component of another type, an index past
    // the record's components or a missing record shows nothing and changes nothing.
    void DOUT_ConfigurationEdit(uint8_t ComponentIndex, PZEMT_Configuration ZEMT);

    QLineEdit* NameEdit = nullptr;
    QLineEdit* ActiveEdit = nullptr;
    QLineEdit* InactiveEdit = nullptr;
    QComboBox* ResetStatusComboBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Trans{QStringLiteral("DOUT_ConfigurationWindow")};
};
