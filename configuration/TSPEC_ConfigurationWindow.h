#pragma once
// The spectrometer dialog (types 6 and 11): general settings, the energy calibration, a table whose
// layout follows the calculation mode (calibration constants, or the six NaI peak definitions), alarm
// sources, thresholds and output, and the gamma settings (activity unit, detector type, dose-rate
// calibration, peak list and its evaluation method). Created once at program start and shown modally for
// each edit.
//
// The dialog works on a copy of the decoded configuration: the list handlers, the peak list editor and
// the two-point calibration change only the copy, and the component's blocks receive it on OK alone;
// Cancel leaves the record as it was. Lists are read by their positions, never by their (translated)
// texts, so that every language stores what the user chose. Number fields and table cells show their
// values rounded; OK reads only those the user changed, so an untouched value comes back bit for bit.

#include "ComponentDialogTools.h"
#include "EditControl.h"
#include "Localizer.h"
#include "RealEditControl.h"
#include "SPEC_Definitions.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>
#include <QSet>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TCalibrationDialog;
class TCalibrationToolForm;
class TLibraryForm;

class TSPEC_ConfigurationWindow : public QDialog {
    Q_OBJECT
public:
    explicit TSPEC_ConfigurationWindow(QWidget* parent = nullptr);
    ~TSPEC_ConfigurationWindow() override;

    // Edits component SelectedComponent of ZEMT. A component of another type, an index past the record's
    // components or a missing record shows nothing and changes nothing.
    void SPEC_ConfigurationEdit(uint8_t SelectedComponent, PZEMT_Configuration ZEMT);

    // What an empty or unreadable beta threshold stands for, on OK and in its voltage label alike.
    static constexpr uint16_t DefaultBetaThreshold = 1000;

    // The dialogs this one opens (made at program start; without them their buttons do nothing).
    TLibraryForm* LibraryForm = nullptr;
    TCalibrationDialog* CalibrationDialog = nullptr;
    TCalibrationToolForm* CalibrationTool = nullptr;

    uint8_t ComponentIndex = 0;
    PZEMT_Configuration Module = nullptr;
    // The working copy.
    TSpectrometerConfiguration SpectrometerConfiguration;
    TGridSnapshot CalibrationRecent;
    TGridSnapshot ECalRecent;
    TEditRecent EditRecent;

    QLineEdit* SpectrometerNameEdit = nullptr;
    QComboBox* ADCResolutionComboBox = nullptr;
    QLineEdit* TimeToPeakEdit = nullptr;
    QLineEdit* WindowOffsetEdit = nullptr;
    QComboBox* CalculationModeComboBox = nullptr;
    QLabel* UnitSelectionLabel = nullptr;
    QComboBox* UnitSelectionComboBox = nullptr;
    QLabel* RadUnitLabel = nullptr;
    QComboBox* RadUnitComboBox = nullptr;
    QLabel* DetectorTypeLabel = nullptr;
    QComboBox* DetectorTypeComboBox = nullptr;
    QLabel* CalibrationTableLabel = nullptr;
    QTableWidget* EcalTable = nullptr;
    QPushButton* Button1 = nullptr; // the energy calibration
    QGroupBox* CalibrationGroupBox = nullptr;
    QTableWidget* CalibrationTable = nullptr;
    QLabel* EfficiencyLabel = nullptr;
    QLineEdit* EfficiencyEdit = nullptr;
    QLabel* DoseRateCalLabel = nullptr;
    QLineEdit* DoseRateCalEdit = nullptr;
    QPushButton* PeakListButton = nullptr;
    QLabel* PeakListModeLabel = nullptr;
    QComboBox* PeakListModeComboBox = nullptr;
    QLineEdit* PeakThresholdEdit = nullptr;
    QLabel* PeakThresholdVoltageLabel = nullptr;
    QLineEdit* BetaThresholdEdit = nullptr;
    QLabel* BetaThresholdVoltageLabel = nullptr;
    QListWidget* Alert1SourceCheckListBox = nullptr;
    QListWidget* Alert2SourceCheckListBox = nullptr;
    QLineEdit* Alert1LevelEdit = nullptr;
    QLineEdit* Alert2LevelEdit = nullptr;
    QComboBox* AlarmOutputIndexComboBox = nullptr;
    QCheckBox* DisableAutoAlertResetCheckBox = nullptr;
    QCheckBox* AlertConfirmationCheckBox = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    FormTranslator Trans{QStringLiteral("SPEC_ConfigurationWindow")};

    // Lays the calibration table out for the working copy's mode and shows the controls the mode uses.
    void ShowPeakTable();
    // Refreshes the two threshold voltage labels from what the edits and the energy table hold.
    void UpdateThresholdVoltages();
    // Click of Button1.
    void EnergyCalibration();
    // Writes an energy calibration from the calibration tool: the pulse height as a polynomial of the
    // energy into the energy table, the peak width as one of the energy into the first three rows of the
    // calibration table (not in the NaI modes, whose table holds peak definitions there).
    void ApplyToolCalibration(const std::array<double, 5>& VvsE, const std::array<double, 5>& SvsE);
    // Click of PeakListButton.
    void EditPeakList();

private:
    const TComponentInformation* component() const;
    uint8_t revision() const;
    void fillTableValues();
    // Reads the calibration table's cells into the working copy, by the layout of Mode: every row, or only
    // the rows the user has edited since the table was filled (the others hold what the copy holds, in
    // a view that need not keep every bit, such as a packed name).
    void readTableValues(uint8_t Mode, bool EditedOnly);
    // Keeps what the user typed, lays the table out for the copy's (new) mode and settings, refills it.
    void relayTable();
    void fillAlertSources();
    void readControls();
    void calculationModeChosen(int Position);
    void ecalCellChanged(int Row, int Column);
    void calibrationCellChanged(int Row, int Column);
    // Whether the calibration table's Row holds a decimal (tag "Float"), checked as it is typed; the other
    // rows take any text.
    bool checkedCalibrationRow(int Row) const;
    void alertSourceChanged(QListWidget* List, uint8_t& Bits);
    QString cell(const QTableWidget* Grid, int Row, int Column) const;
    void setCell(QTableWidget* Grid, int Row, int Column, const QString& Text, bool Editable);

    // Widens the grid's columns (and the grid) so that every cell shows its whole text, never less than
    // the layout's own column width.
    void fitColumnsToTexts(QTableWidget* Grid);
    // Shows Text in the energy table's value row and keeps it as the text the copy's value stands for.
    void showEcalCell(int Column, const QString& Text);
    // The energy table's coefficients into Config: a cell the user changed is read, the others keep
    // Config's values (the texts round them).
    void readEnergyCalibration(TSpectrometerConfiguration& Config) const;

    // The texts shown in the number fields and in the energy table's value row for the working copy's
    // values.
    TShownTexts m_shown;
    std::array<QString, 4> m_ecalShown;
    // The least widths of the energy table's columns and of the calibration table's (by its layout).
    int m_ecalColumnWidth = 0;
    int m_calibrationColumnWidth = 0;
    // True while the dialog fills its own controls: their change events then change nothing.
    bool m_filling = false;
    // Rows of the calibration table the user has edited since it was filled.
    QSet<int> m_editedRows;
};
