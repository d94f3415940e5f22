#pragma once
// The diagram window of tGRAFIK_V3: the tracks of a read-out or of an opened data file over time. It
// takes over a module configuration and a track list (both borrowed), lists the tracks with their
// visibility, lets the user choose the shown period (pickers, their popup entries, the part bar of the
// selected track), the cursor track, and the grid and sheet options it keeps per instrument in the
// settings cache. The painting itself is TDiagramState::DrawDiagram (ZEMT_Diagram.h): the window keeps
// one state, forwards its controls into it and paints through it.
//
// Created once at program start and hidden until the first ShowGraphic. The print, text export and
// export buttons and the mouse on the painted diagram are placed here but not yet connected.

#include "DayNumber.h"
#include "Localizer.h"
#include "ZEMT_Diagram.h"
#include "ZEMT_GlobalDefinitions.h"
#include "styleconfig.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
class QTimeEdit;
class TFormApiKeySetup;
class TGoogleMapsForm;
class TTrackStyleDialog;

// The paint box of the diagram. It keeps the last painted diagram as a picture and paints it anew only
// when the window asks for it (Invalidate) or its size changes, so that a later overlay (the cursor) can
// be drawn over the picture without repainting the diagram.
class TDiagramPaintBox : public QWidget {
    Q_OBJECT
public:
    TDiagramPaintBox(TDiagramState& state, QWidget* parent);

    // The diagram is painted anew on the next paint event.
    void Invalidate();
    // The picture of the last paint (device pixels; empty before the first).
    const QImage& Picture() const { return m_picture; }
    // How often the diagram was painted into the picture.
    int PaintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintPicture();

    TDiagramState& m_state;
    QImage m_picture;
    bool m_dirty = true;
    int m_paintCount = 0;
};

// What the save dialog of the view settings export is preset with (file name, filter, extension).
struct TFileSavePreset {
    QString FileName;
    QString Filter;
    QString DefaultExt = QStringLiteral(".tgs");
};

// The windows and the cache the diagram works with, all borrowed. A missing cache means the program's
// settings cache (DMStyleConfig); a missing window is made by the diagram on first use.
struct TDiagramLinks {
    TDMStyleConfig* StyleConfig = nullptr;
    TTrackStyleDialog* TrackStyleDialog = nullptr;
    TGoogleMapsForm* GoogleMapsForm = nullptr;
    TFormApiKeySetup* FormApiKeySetup = nullptr;
};

class TDiagramForm : public QWidget {
    Q_OBJECT
public:
    using TLinks = TDiagramLinks;

    explicit TDiagramForm(QWidget* parent = nullptr, const TLinks& links = TLinks());
    ~TDiagramForm() override;

    // Shows the module configuration and the track list (both borrowed, the list from the data file
    // reader) and brings the window up. Forgets whatever list was shown before without touching it, so
    // the reader may release the old list once this returns. A null list is the same as ForgetTrackList.
    void ShowGraphic(PZEMT_Configuration ThisModuleConfig, PTrack ThisTrackList);
    // Drops every pointer into the shown list (entries, their parts, the cursor track's copy) and shows
    // an empty diagram: call it before the reader releases the list when no new list follows.
    void ForgetTrackList();

    // Period routines.
    void SetSelectedStartTime(TDateTime t);
    void SetSelectedEndTime(TDateTime t);
    void ShowAllData();
    void SetStartToMinDate();
    void SetEndToMaxDate();
    // The shown period from the four pickers (start and end swapped when the start is later), the
    // tracks scaled to it, and a repaint.
    void ReadPeriodPickers();
    void FillTrackList();

    // Handlers.
    void InitDiagramForm();
    void ActivateDiagramForm();
    void ResizeDiagram();
    void SelectCursor(Qt::MouseButton button);
    void ChangeVisibility(int entry);
    void ShowAllButtonClick();
    void HideAllButtonClick();
    void OpenTrackStyleDialog();
    void SetGlobalStartTime();
    void SetGlobalEndTime();
    void TimeSelectBarChange(int position);
    void ChangeStartDate();
    void ChangeStartTime();
    void ChangeEndDate();
    void ChangeEndTime();
    void ToggleTimeGrid();
    void ToggleValueGrid();
    void ChangeBackgroundColor();
    // Opens or closes the map. Failures of the key setup untick the box before they go on to the
    // program's error handler.
    void MapViewCheckBoxClick();

    // The diagram is painted anew (once, however often this is asked before the next paint).
    void Repaint();

    // The window's diagram: shown list, period, options, and what the last paint laid out.
    TDiagramState State;
    TFileSavePreset FileSaveDialog;

    QWidget* pnlMenu = nullptr;
    QListWidget* TrackSelectionCheckListBox = nullptr;
    QPushButton* ShowAllButton = nullptr;
    QPushButton* HideAllButton = nullptr;
    QLabel* DataFromLabel = nullptr;
    QDateEdit* DateFromPicker = nullptr;
    QTimeEdit* TimeFromPicker = nullptr;
    QLabel* DataToLabel = nullptr;
    QDateEdit* DateToPicker = nullptr;
    QTimeEdit* TimeToPicker = nullptr;
    QCheckBox* TimeGridCheckBox = nullptr;
    QCheckBox* ValueGridCheckBox = nullptr;
    QCheckBox* BlackBackgroundCheckBox = nullptr;
    QCheckBox* MapViewCheckBox = nullptr;
    QPushButton* PrintGraphicButton = nullptr;
    QPushButton* TextExportButton = nullptr;
    QPushButton* ExportButton = nullptr;
    QPushButton* btnSettings = nullptr;
    QWidget* pnlDraw = nullptr;
    TDiagramPaintBox* DiagramPaintBox = nullptr;
    QSlider* TimeSelectBar = nullptr;
    // Popup menus of the start and the end pickers: entry 0 sets that end of the period, entry 1 is a
    // separator, entry 2 shows all data.
    QMenu* PopupMinDate = nullptr;
    QMenu* PopupMaxDate = nullptr;
    FormTranslator Trans{QStringLiteral("DiagramForm")};

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // While one lives, period changes are only noted; the last one to end reads the pickers once. The
    // program sets the pickers several times in a row for one change of the period.
    class PeriodUpdate;
    friend class PeriodUpdate;

    TDMStyleConfig* cache() const;
    TZEMT_ModuleID moduleID() const;
    TTrackStyleDialog& trackStyleDialog();
    TGoogleMapsForm& googleMapsForm();
    TFormApiKeySetup& formApiKeySetup();
    bool mapFormVisible() const;
    void drawMapData();

    // Removes the entries with their holders and the copy of the cursor track.
    void releaseEntries();
    PTrack trackAt(int entry) const;
    int selectedEntry() const;
    void setEntryChecked(int entry, bool checked);
    void applySheetColors();
    void setPickerRange(TDateTime first, TDateTime last);
    static void setPickers(QDateEdit* date, QTimeEdit* time, TDateTime t);
    static TDateTime pickerTime(const QDateEdit* date, const QTimeEdit* time);
    void fillPopupMenus();

    TLinks m_links;
    std::unique_ptr<TTrackStyleDialog> m_ownStyleDialog;
    std::unique_ptr<TGoogleMapsForm> m_ownMapForm;
    std::unique_ptr<TFormApiKeySetup> m_ownKeySetup;

    int m_periodUpdates = 0;
    bool m_periodPending = false;
    // True while the program changes check marks of the track list: only the user's clicks count.
    bool m_filling = false;
};
