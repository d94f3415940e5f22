#pragma once
// The cycle group of the manager window: the list of the module's cycles, reading a listed cycle into the
// time chart and writing it back, a new cycle, clearing all cycles, deleting one, and keeping cycles in
// files (one cycle in a ".cyc" file, several in a ".cyl" archive).
//
// The handlers plug into the window's cycle buttons and its cycle list. They work on the window's record
// ZMTConfiguration (language, cycle count limit, the names proposed for files) and hand it, with the
// window's display names, to the time chart, which changes it only when the user writes or saves.
//
// Each entry of the list carries its cycle index, whether the module holds a cycle there and the cycle's
// name, so that nothing depends on reading them back out of the shown text. The list holds the cycles of
// one module only: when the window turns to another module (or to none) it is emptied, since a command
// acting on an entry by its index would reach the other module's cycle of that index.

#include "ZEMT_Cycle.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

class TTimeChartWindow;
class TZMT_ManagerWindow;
struct TChartRoad;

class TCycleListHandlers : public QObject {
    Q_OBJECT
public:
    // Roles of the list entries' data.
    static constexpr int IndexRole = Qt::UserRole;
    static constexpr int AssignedRole = Qt::UserRole + 1;
    static constexpr int NameRole = Qt::UserRole + 2;

    // Plugs into the window's buttons and list; owned by the window.
    TCycleListHandlers(TZMT_ManagerWindow& Window, TTimeChartWindow& Chart);

    // Button "Read cycle from module": the cycle headers of the connected module into the list.
    void LoadCycles();
    // A click on the list: read the cycle (or start a new one at an unassigned index) and edit it.
    void EditCycle();
    // Button "Create a new cycle": edit an empty cycle; the list is not reloaded.
    void EditNewCycle();
    // Button "Open cycle file": a ".cyc" file or a ".cyl" archive into the chart.
    void OpenCycle();
    // Button "Clear all cycles stored in the module".
    void ClearAllCycles();
    // Button "Save Cycle List": every cycle the list shows, read from the module into a ".cyl" archive.
    void SaveCycleList();
    // The delete button: the module has no command to delete one cycle, so the others (those the module
    // lists when the user deletes, whatever the list shows) are read and kept, all are cleared and the kept
    // ones are written back.
    void DeleteSingleCycleButtonClick();

    // After the user's confirmation and the index question, and where the slot holds a cycle on the module,
    // the question whether to replace it; 0 also when the user declines. Declined (when given) tells whether
    // the user said No or cancelled on the way (to the write, in the index box, to replacing): the cycle
    // the chart edited was then written nowhere. A write the program's close stops (TransferCancelled)
    // offers the cycle for a cycle list file first.
    uint8_t WriteCycleToModule(uint8_t CycleCountLimit, const TZEMT_Cycle& Cycle, bool* Declined = nullptr);
    // After the user's confirmation, and where slots hold cycles on the module, the question whether to
    // replace them; the first failure stops the writing. Declined as above. A write the program's close
    // stops offers the cycles not written for a cycle list file first.
    uint8_t WriteCyclesToModule(const TCycleDictionary& Cycles, bool* Declined = nullptr);
    // Save dialogs and files; a file that cannot be written is reported (Failed).
    enum class TSaveOutcome { Saved, Cancelled, Failed };
    TSaveOutcome SaveCycleFile(const TZEMT_Cycle& Cycle, uint8_t Language);
    TSaveOutcome SaveCycleListFile(const TCycleDictionary& Cycles, uint8_t Language);
    // Open dialog and the file's cycles into Cycles (a new set). 0 read, 1 dialog cancelled, 2 neither
    // ".cyc" nor ".cyl", 3 a ".cyc" file that cannot be opened, 4 one that cannot be read whole. Entries
    // of an archive that are refused are reported; the others are read.
    uint8_t OpenCycleFiles(TCycleDictionary& Cycles, uint8_t Language);

    // The text of the list entry of cycle index Index: "( 3) name", "(12) name", or the translated "not
    // assigned" after the prefix.
    QString EntryText(int Index, const TCycleInformation& Header) const;

private:
    QString translated(const char* Text) const;
    // Puts the index into the chart's "Cycle ID" field, edits the cycle and does what the user chose;
    // the field is hidden again afterwards.
    void editListedCycle(int Index, TZEMT_Cycle& Cycle);
    // Edits one cycle in the chart and writes it to the module (then reloads the list) or saves it. A
    // write or a save that fails, and a No or a cancel on the way to one, open the chart again with the
    // cycle as the user left it: its edits go only through the chart's own question. The window's record
    // takes what the chart changed of the module once the cycle went where the user sent it.
    void editSingleCycle(TZEMT_Cycle& Cycle, bool ReloadAfterWrite);
    // The same for several cycles in the chart's list.
    void editCycleList(TCycleDictionary& Cycles);
    // How a save or a write of the chart's cycles went: done, failed, or declined on the way (a No, a
    // cancel).
    enum class TDelivery { Done, Failed, Declined };
    static TDelivery deliveryOf(TSaveOutcome Outcome);
    // Readies the road for the chart opened again after a save or a write that did not go through.
    static void chartAgain(TChartRoad& Road, TDelivery Delivery);
    // The writing of a set, telling which cycles are not on the module when it fails (and the user which
    // were written and which not). AskBeforeReplacing: slots that hold a cycle are replaced only when the
    // user says so. False when the user declined.
    bool writeCycles(const TCycleDictionary& Cycles, uint8_t& Result, TCycleDictionary& NotWritten,
                     bool AskBeforeReplacing = false, bool* Declined = nullptr);
    // The slots that hold a cycle on the module now, with the cycles' names, as the module lists them.
    uint8_t cyclesOnModule(std::map<int, QString>& Held) const;
    // Before cycles are written to Indexes: when the module holds a cycle in any of them, asks once whether
    // to replace those, naming them (No is the default). False when nothing is to be written: the user
    // declined (Result 0) or the module could not tell (Result its code, the error shown).
    bool mayReplace(const std::vector<int>& Indexes, uint8_t& Result);
    // After a deletion that failed once the module's cycles were cleared (ClearedForSure) or may have been:
    // the cycles read before are offered to be written again and, failing that, to be saved in a cycle
    // list file.
    void rescueKeptCycles(TCycleDictionary Pending, bool ClearedForSure);
    // Cycles that may exist nowhere but here now (the module lost them, or may have) are offered for a
    // cycle list file, also by a program that is being closed: the user is told which cycles are at stake,
    // a cancel is confirmed before they are dropped, and a file that cannot be written is reported and the
    // dialog offered again. The deletion's cycles not written back:
    void offerForFile(const TCycleDictionary& Cycles, bool ClearedForSure);
    // The chart's cycles an upload did not write, as the program's close stopped it:
    void offerUploadForFile(const TCycleDictionary& Cycles);
    void offerCyclesForFile(const TCycleDictionary& Cycles, const QString& Caption, const QString& What,
                            const QString& SaveCaption);
    // The list no longer stands for the module the commands reach: it is emptied, and what acts on its
    // entries is disabled until the list is read again.
    void forgetCycles();
    // The indexes the list shows as holding a cycle.
    std::vector<int> assignedIndexes() const;
    int selectedIndex() const;
    bool selectedAssigned() const;

    TZMT_ManagerWindow& m_window;
    TTimeChartWindow& m_chart;
};
