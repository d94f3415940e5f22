#pragma once
// The lower panel of the manager window: a list of the component types a module carries and a table
// with one row per component of the chosen type, its columns the decoded configuration of that type. A
// double click on a row opens the component's dialog, which edits the window's record in place; the
// table is then drawn again from the record.
//
// The same decoding gives every component a display name (its measured value, input, output or
// regulator name, ...). The window keeps them in DisplayNames for the cycle time chart; anyone else may
// build them from a record with ComponentDisplayNames.
//
// The table is a grid of plain cells: row 0 holds the column headers, column 0 ("Channel") the
// components' own names, both drawn like fixed cells. A type without a table (the voltage output, the
// 256-channel spectrometer) leaves what the table showed before.

#include "Localizer.h"
#include "ZEMT_ConfigurationTransfer.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

class TAIN_ConfigurationWindow;
class TCMP_ConfigurationWindow;
class TDIN_ConfigurationWindow;
class TDOUT_ConfigurationWindow;
class TSPEC_ConfigurationWindow;
class TTRMT_ConfigurationWindow;
class TVREG_ConfigurationWindow;
class TZMT_ManagerWindow;

// Component index -> display name, for all 62 records: the sensor inputs' SensorValue, the status
// inputs' InputName, the comparators' Name, the spectrometers' SpectrometerName, the switch outputs'
// OutputName, the regulators' RegulatorName, the transmitters' SensorName. Records of any other type get
// no entry. Records from ComponentCount on are named all the same.
QMap<int, QString> ComponentDisplayNames(const TZEMT_Configuration& Configuration);

// The types the type list offers, in its order 2, 1, 4, 3, 7, 6, 9, 8, 5, 10, 12: those of which at
// least one of the records 0 .. ComponentCount - 1 is. The 256-channel spectrometer is never offered.
QList<uint8_t> ComponentSelectionTypes(const TZEMT_Configuration& Configuration);

// The records 0 .. ComponentCount - 1 (at most the 62 there are) of type ComponentType, in index order.
QList<int> ComponentsOfType(const TZEMT_Configuration& Configuration, uint8_t ComponentType);

// What an alarm or output target of a row reads as: the name of component Target, "-" for -1, the
// translated "STOP CYCLE" for 127, and the empty text for any other value, which names no component.
QString OutputReferenceText(const TZEMT_Configuration& Configuration, int Target);

struct TComponentTableContents {
    // False for a type without a table: the table stays as it was.
    bool HasTable = false;
    // Row 0: "Channel" and the headers of the type's columns.
    QStringList Headers;
    // One row per component of the type: its name, then its cells.
    QList<QStringList> Rows;
    // The component index of each row.
    QList<int> Components;
};

// The table of ComponentType for Configuration. Texts the grid translates go through Texts. A component
// whose blocks the program does not hold (Held, nullptr: every component's) shows its name and empty
// cells: its blocks hold zeros, which would read as settings the module never had.
TComponentTableContents ComponentTableContents(const TZEMT_Configuration& Configuration, uint8_t ComponentType,
                                               const FormTranslator& Texts,
                                               const TComponentBlocksRead* Held = nullptr);

class QTableWidget;

// The columns of the component table, whenever its width or its texts change. Every column is at
// least as wide as its texts need to show whole; the columns whose texts leave room share one width, as
// wide as the table allows beside the others: (table width - columns × grid line width - 3) / columns
// when every text fits in that. Texts that together need more than the table has make it scroll.
void FitComponentTableColumns(QTableWidget* Table);

// The handlers of the lower panel, working on the window's ComponentSelectionComboBox, ComponentTable,
// ZMTConfiguration and DisplayNames.
class TComponentTable : public QObject {
    Q_OBJECT
public:
    explicit TComponentTable(TZMT_ManagerWindow& Window);

    // The dialogs a row opens (not owned). A type whose dialog is missing opens nothing.
    TAIN_ConfigurationWindow* AIN_ConfigurationWindow = nullptr;
    TDIN_ConfigurationWindow* DIN_ConfigurationWindow = nullptr;
    TDOUT_ConfigurationWindow* DOUT_ConfigurationWindow = nullptr;
    TVREG_ConfigurationWindow* VREG_ConfigurationWindow = nullptr;
    TCMP_ConfigurationWindow* CMP_ConfigurationWindow = nullptr;
    TTRMT_ConfigurationWindow* TRMT_ConfigurationWindow = nullptr;
    TSPEC_ConfigurationWindow* SPEC_ConfigurationWindow = nullptr;

    // Refills the type list.
    void UpdateComponentSelectionList();
    // The user chose a list entry: the table of its type.
    void ComponentSelectionComboBoxSelect();
    // Rebuilds the table for SelectedType; a type without a table changes nothing.
    void ShowComponentTable(uint8_t SelectedType);
    // Rebuilds the window's DisplayNames; a component whose blocks the window does not hold gets none.
    void UpdateDisplayNames();
    // The table's hint becomes the text of the current cell, so that a long text can be read whole.
    void ComponentTableClick();
    // Opens the dialog of the component in the current row, from any of its cells (the name too); the
    // current cell stays where it was once the table is drawn again. A double click and Return run it.
    void ComponentTableDblClick();

    // After a read or a file load: the type list and the display names anew, the first type's table.
    void ShowNewConfiguration();

    // The type of the chosen list entry, 0 when none is chosen.
    uint8_t SelectedType() const;

private:
    TZMT_ManagerWindow& m_window;
};
