#pragma once
// The cycle time chart: the graphical editor of a measurement cycle. One row per component of the module
// that takes part in cycles, grouped under a header per component type; a time axis from the cycle start
// to the cycle interval; a vertical line per step; for every component and step a black bar (on, or a
// value other than 0) or a thin line (off, or 0). A click into the time stamp strip adds a step (with
// Shift: deletes one) through the time stamp editor; a click on a row's name opens the component's
// dialog; a click into a row toggles the component for the step under the pointer (a regulator's value
// is edited instead); two clicks into the axis labels zoom, a click into the red box zooms out. The
// window ends with UPLOLAD (write to the module), SAVE (to a file) or CANCEL.
//
// The chart edits copies: of the module configuration (the component dialogs change the copy) and, for
// a single cycle, of the cycle; the caller's records change only on UPLOLAD or SAVE. In list mode the
// window also shows a check list of all cycle slots of the module and edits the caller's cycles in place.
// A chart that holds edits (of the cycle, of the list's cycles, or of the module through a component
// dialog) asks before Escape, the window's close button or CANCEL drop them; one without closes at once.
// OK in a component dialog without an edit is no edit.
// The name field takes only what a module keeps of a name (16 characters of its code page). The controls
// above the chart are sized from their own fonts, and the window is never narrower than they need.
//
// The picture of the chart is kept and painted again only when something it shows changes; the time
// under the pointer and the value hint are drawn over it.

#include "Localizer.h"
#include "TimeChartUnit.h"
#include "ZEMT_ConfigurationTransfer.h"
#include "ZEMT_Cycle.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QDialog>
#include <QMap>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TAIN_ConfigurationWindow;
class TSPEC_ConfigurationWindow;
class TDIN_ConfigurationWindow;
class TDOUT_ConfigurationWindow;
class TTRMT_ConfigurationWindow;
class TTimeChartWindow;
class TTimeStampDialog;
class TVREG_ConfigurationWindow;

// Component index -> the user's name for the component.
using TDisplayNames = QMap<int, QString>;

// One road of a cycle, or of a list of cycles, through the chart. A caller whose save or write of what the
// chart handed back did not go through (it failed, or the user said No or cancelled on the way) opens the
// chart again with the same road: the window shows what the user left there (a list with its ticks, on the
// cycle it showed) and counts as edits what differs from what the road began with, so that leaving it asks
// before edits go and only then. Filled by the window when it closes, read when it opens.
struct TChartRoad {
    // Set by the caller: the save or write of what the window holds did not go through and nothing else
    // holds it as edited; the window holds edits from the start, and its question says so.
    bool KeptNowhereElse = false;
    // Whether the window held edits when it closed last.
    bool HeldEdits = false;
    // List mode: every cycle as the user left it, ticked or not, and the keys left unticked.
    TCycleDictionary Cycles;
    std::set<int> Unticked;
    // The key of the cycle the chart showed, which it shows again.
    std::optional<int> ShownKey;
    // What the road began with: the module, the cycle (single mode), each cycle of a list as handed in and
    // as the window loads it.
    bool Begun = false;
    TZEMT_Configuration BeganWithModule;
    TZEMT_Cycle BeganWithCycle;
    std::map<int, std::pair<TZEMT_Cycle, TZEMT_Cycle>> BeganWithCycles;
};

// The paint box of the chart; it hands its paints and mouse events to the window.
class TTimeChartPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TTimeChartPaintBox(TTimeChartWindow* Owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TTimeChartWindow* m_owner;
    bool m_pressed = false;
};

class TTimeChartWindow : public QDialog {
    Q_OBJECT
public:
    // Modal results of the three buttons.
    static constexpr int mrUpload = 100;
    static constexpr int mrSave = 101;
    static constexpr int mrCancel = 2;
    // What the caller is to do with the cycle.
    enum Action : uint8_t { NoAction = 0, SaveAction = 1, UploadAction = 2 };

    explicit TTimeChartWindow(QWidget* parent = nullptr);
    ~TTimeChartWindow() override;

    // Single mode (the cycle list hidden): shows the chart modally; Action 2 for UPLOLAD, 1 for SAVE, 0
    // otherwise; on 1 and 2 the module configuration and the cycle (marked valid) are written back. In
    // list mode it only loads the cycle and writes it back (marked valid) at once. DisplayNames may be
    // nullptr. Road, when given, is read when the window opens and filled when it closes (see TChartRoad).
    void ShowTimeChart(TZEMT_Configuration& ActualModuleConfiguration, TZEMT_Cycle& ActualCycle, uint8_t& Action,
                       const TDisplayNames* DisplayNames, TChartRoad* Road = nullptr);
    // List mode: edits the caller's cycles in place; on UPLOLAD (Action 2) or SAVE (Action 1) the
    // dictionary is replaced by the ticked cycles and the module configuration written back, else Action
    // 0. An edited cycle left unticked is left out only after the window's question. An empty dictionary shows nothing (Action 0). Road as above.
    void ShowTimeChartList(TZEMT_Configuration& ActualModuleConfiguration, TCycleDictionary& ActualCycles,
                           uint8_t& Action, const TDisplayNames* DisplayNames, TChartRoad* Road = nullptr);
    // Whether leaving the window now without UPLOLAD or SAVE would drop edits: the cycle differs from the
    // one loaded (in list mode: a cycle of the list from the one handed in, or a cycle made here), the
    // module configuration from the one handed in (on a road opened again: from what the road began with),
    // or the window was opened with edits kept nowhere else.
    bool HoldsEdits() const;
    // Refills the cycle check list.
    void ReloadList();

    // Handlers.
    void ResizeView();
    void useNamesClick();
    void ShowGraphic(QPainter& Painter);
    void TimeChartMouseDown(int X, int Y, Qt::KeyboardModifiers Keys, Qt::MouseButton Button);
    void TimeChartMouseMove(int X, int Y);
    void TimeChartClick();
    void CycleListClick(int Entry);
    void CycleNameEditChange();
    void RepeatationsEditChange();
    void DefineIntervalButtonClick();

    // The chart's geometry at its present size; also brings ComponentSpace and the offsets up to date.
    TTimeChartGeometry ChartGeometry();
    // The picture has to be painted again (the cycle, the rows, the zoom or the size changed).
    void InvalidateChart();

    // The working copies.
    TZEMT_Cycle Cycle;
    TZEMT_Configuration ModuleConfiguration;
    TControlTable ControlTable;
    int ComponentSpace = 0;
    int ControlTableOffsetX = 0;
    int ControlTableOffsetY = TimeStampStripHeight;
    int ControlTableHeight = 0;
    // The shown window (LeftBorderTime, RightBorderTime) and the zoom marks.
    TZoom Zoom;
    int32_t TimeStampSelection = 0;
    int PointerPosX = 0;
    int PointerPosY = 0;
    Qt::KeyboardModifiers KeyWhenMouseDown;
    Qt::MouseButton ButtonWhenMouseDown = Qt::NoButton;
    // The caller's cycles in list mode, changed in place; nullptr otherwise.
    TCycleDictionary* Cycles = nullptr;
    TDisplayNames DisplayNames;
    // The widest display name and component name seen so far.
    int NameWidth = 0;
    int TypeWidth = 0;

    QLabel* CycleNameLabel = nullptr;
    QLineEdit* CycleNameEdit = nullptr;
    QLabel* RepeatationsLabel = nullptr;
    QLineEdit* RepeatationsEdit = nullptr;
    QLabel* DurationLabel = nullptr;
    QLineEdit* DurationEdit = nullptr;
    QPushButton* DefineIntervalButton = nullptr;
    QCheckBox* useNames = nullptr;
    QPushButton* UploadButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QFrame* TimeChartPanel = nullptr;
    TTimeChartPaintBox* TimeChart = nullptr;
    QLabel* CycleIDLabel = nullptr;
    QLineEdit* CycleID = nullptr;
    QListWidget* CycleList = nullptr;
    FormTranslator Trans{QStringLiteral("TimeChartWindow")};

    // The dialogs the chart opens; created at program start and handed over by the program. A dialog
    // not handed over is not opened.
    TTimeStampDialog* TimeStampDialog = nullptr;
    TAIN_ConfigurationWindow* AIN_ConfigurationWindow = nullptr;
    TDIN_ConfigurationWindow* DIN_ConfigurationWindow = nullptr;
    TDOUT_ConfigurationWindow* DOUT_ConfigurationWindow = nullptr;
    TVREG_ConfigurationWindow* VREG_ConfigurationWindow = nullptr;
    TTRMT_ConfigurationWindow* TRMT_ConfigurationWindow = nullptr;
    TSPEC_ConfigurationWindow* SPEC_ConfigurationWindow = nullptr;

    // The components whose blocks the program holds (the manager window's, handed over by the program);
    // the name of any other opens no dialog but says why. nullptr: every component's.
    const TComponentBlocksRead* BlocksRead = nullptr;

    // The dialog of component Component by its type: 2 and 4 the analog input dialog, 3 the status input
    // dialog, 6 the spectrometer dialog, 7 the switch output dialog, 8 the regulator dialog, 12 the
    // transmitter dialog; other types open nothing. An OK without an edit leaves the working copy as it was.
    void OpenComponentDialog(int Component);

    // The overlays over the picture (for the chart's tests): the pointer's time over the strip and the
    // value hint.
    bool PointerTimeShown() const { return m_pointerShown; }
    QString PointerTimeText() const { return m_pointerText; }
    QRect ValueHintBox() const { return m_hintShown ? m_hintBox : QRect(); }
    QString ValueHintText() const { return m_hintShown ? m_hintText : QString(); }

    // Escape, the window's close button and CANCEL end here too: with edits held, only after the user
    // agreed to discard them.
    void done(int Result) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The label of the Cycle ID field comes and goes with the field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool listMode() const;
    void loadModule(const TZEMT_Configuration& Module, const TDisplayNames* Names);
    // The cycle as the window edits it: the new-cycle defaults, and the name as the module keeps it.
    TZEMT_Cycle chartCycleOf(const TZEMT_Cycle& Source) const;
    // The cycle as the window hands it back: marked valid. A cycle shown again after it was handed back
    // (its save or write did not go through) is the same cycle.
    static TZEMT_Cycle handedBack(const TZEMT_Cycle& Shown);
    // ShowTimeChart's loading of a cycle: the new-cycle defaults, the fields, the whole cycle shown.
    void loadCycle(const TZEMT_Cycle& Source);
    // The list's cycles as the window would hand them back now, the one on screen as it is.
    TCycleDictionary listAsNow() const;
    // The keys of those that hold edits.
    std::vector<int> editedListKeys() const;
    // The question before edits are dropped; true when the user agrees.
    bool discardConfirmed();
    // List mode, on UPLOLAD or SAVE: the question before edited cycles left unticked are left out; true
    // when there are none or the user agrees.
    bool leavingOutConfirmed();
    void showInterval();
    int cycleIdValue() const;
    void storeShownCycle();
    QString entryText(int Key, const QString& Name) const;
    int entryOfKey(int Key) const;
    // The width the cycle list needs to show its entries whole.
    int cycleListWidth() const;
    QString translated(const char* Text) const { return Trans.translate(QLatin1String(Text)); }

    QPixmap m_picture;
    bool m_pictureValid = false;
    bool m_pointerShown = false;
    int m_pointerX = 0;
    QString m_pointerText;
    bool m_hintShown = false;
    QRect m_hintBox;
    QString m_hintText;
    // True while the window writes the fields itself.
    bool m_loading = false;
    // What the window was opened with, to tell edits from what was handed in: the module, the cycle (single
    // mode) and, in list mode, each cycle handed in as it came and as the window loads it.
    TZEMT_Configuration m_loadedModule;
    TZEMT_Cycle m_loadedCycle;
    std::map<int, std::pair<TZEMT_Cycle, TZEMT_Cycle>> m_loadedCycles;
    bool m_keptNowhereElse = false;
    // Whether the window held edits when it was last closed.
    bool m_closedHoldingEdits = false;
    // What a component dialog writes on an OK without an edit, to tell such an OK from an edit.
    TZEMT_Configuration m_uneditedOk;
};
