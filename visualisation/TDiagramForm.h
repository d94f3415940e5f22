#pragma once
// The diagram window of tGRAFIK_V3: the tracks of a read-out or of an opened data file over time. It
// takes over a module configuration and a track list (both borrowed), lists the tracks with their
// visibility, lets the user choose the shown period (pickers, their popup entries, the part bar of the
// selected track), the cursor track, and the grid and sheet options it keeps per instrument in the
// settings cache. The painting itself is TDiagramState::DrawDiagram (ZEMT_Diagram.h): the window keeps
// one state, forwards its controls into it and paints through it.
//
// The mouse on the painted diagram: a crosshair with a read-out box of time and value follows it, a left
// click marks a time, a right click zooms to the period between the mark and the click, Ctrl with a
// left click shows the cursor track's next value in the basic data window (which is told to let go of
// the list's raw data whenever the diagram lets go of the list), and a click above or below the plot
// edits the title or the subtitle. The output buttons print the diagram on one landscape page
// and export the shown period (text, basic data, KML) or the view settings.
//
// Created once at program start and hidden until the first ShowGraphic.

#include "DayNumber.h"
#include "Localizer.h"
#include "ZEMT_Diagram.h"
#include "ZEMT_GlobalDefinitions.h"
#include "styleconfig.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QMenu;
class QPaintDevice;
class QPushButton;
class QSlider;
class QTimeEdit;
class TBasicDataWindow;
class TFormApiKeySetup;
class TTextExportDialog;
class TGoogleMapsForm;
class TTrackStyleDialog;

// The cursor as the paint box draws it over the picture of the diagram: a crosshair through (X, Y) across
// the plot, whose pixels it inverts, and the read-out box (100 by 65 pixels) with its four lines of text.
struct TDiagramCursor {
    bool Visible = false;
    int X = 0;
    int Y = 0;
    TPixelRect Plot;   // the plot the crosshair spans
    QRect Box;         // the read-out box
    bool Frame = false; // the box is framed (no grid is shown)
    QColor FrameColor;
    QColor TextColor;
    QColor TextBackground;
    int LineHeight = 0; // the font's pixel height: the lines' pitch
    QStringList Lines;  // date, time of day, value, unit
};

// The time at pixel column X of the state's last painted plot: the shown period's start plus the
// column's share of the span, rounded to 6 decimal places of a day (ties to even). The cursor's span is
// the period's length but at least the track-part gap; a click's span is End - Start.
TDateTime DiagramTimeAt(const TDiagramState& State, int X, bool ForCursor);

// The cursor at (X, Y) over the state's last paint (not visible outside the plot, nor without a list to
// read a time of): the read-out box 5 pixels right of the crosshair and 70 above it (5 below near the
// top edge), the date and time of day of X, the cursor track's value at Y (general format, 8 digits)
// and its unit, in its line colour.
TDiagramCursor DiagramCursorAt(const TDiagramState& State, int X, int Y, int LineHeight);

// The paint box of the diagram. It keeps the last painted diagram as a picture and paints it anew only
// when the window asks for it (Invalidate) or its size changes, so that the cursor is drawn over the
// picture without repainting the diagram.
class TDiagramPaintBox : public QWidget {
    Q_OBJECT
public:
    TDiagramPaintBox(TDiagramState& state, QWidget* parent);

    // The diagram is painted anew on the next paint event; the cursor goes with the old picture.
    void Invalidate();
    // The cursor drawn over the picture from the next paint event on; hidden when not Visible.
    void SetCursor(const TDiagramCursor& cursor);
    const TDiagramCursor& Cursor() const { return m_cursor; }
    // The pixel height of the read-out box's lines on this box.
    int CursorLineHeight() const;

    std::function<void(int x, int y)> onMouseMove;
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y)> onMouseDown;
    // The picture of the last paint (device pixels; empty before the first).
    const QImage& Picture() const { return m_picture; }
    // How often the diagram was painted into the picture.
    int PaintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void paintPicture();

    TDiagramState& m_state;
    TDiagramCursor m_cursor;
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
    TTextExportDialog* TextExportDialog = nullptr;
    TBasicDataWindow* BasicDataWindow = nullptr;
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
    // an empty diagram, as before the first list: no period (blank pickers that take no input, a time
    // axis without times, no cursor read-out). Call it before the reader releases the list when no new
    // list follows.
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

    // The mouse on the paint box (paint box pixels).
    void MoveCursor(int x, int y);
    void PlaceCursorMark(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The output buttons. Printing asks for the printer through the prompt service.
    void PrintDiagram();
    // What printing puts on a page (the printer's, or any other device of a page's size): the diagram in
    // the page less 5 % at every side. The mouse keeps working with the screen's layout; returns the plot
    // laid out on the page.
    TPixelRect PrintPage(QPaintDevice& page);
    void TextExportButtonClick();
    void ExportButtonClick();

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
    TTextExportDialog& textExportDialog();
    TBasicDataWindow& basicDataWindow();
    // The basic data window, when there is one, lets go of the raw data of the shown list.
    void basicDataForgetsList();
    TComponentInformation cursorComponent() const;
    void showBasicData(TDateTime t);
    void zoomTo(TDateTime t);
    bool mapFormVisible() const;
    void drawMapData();

    // Removes the entries with their holders and the copy of the cursor track.
    void releaseEntries();
    // The empty diagram's period: none (see ForgetTrackList).
    void showNoPeriod();
    std::array<QDateTimeEdit*, 4> pickers() const;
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
    std::unique_ptr<TTextExportDialog> m_ownExportDialog;
    std::unique_ptr<TBasicDataWindow> m_ownBasicDataWindow;

    int m_periodUpdates = 0;
    bool m_periodPending = false;
    // True while the program changes check marks of the track list: only the user's clicks count.
    bool m_filling = false;
};
