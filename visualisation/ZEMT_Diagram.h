#pragma once
// The time-series diagram of tGRAFIK_V3 as a painter: the diagram's state (what the diagram window shows
// and what the last paint laid out) and the routines that paint it into any QPainter - the window's paint
// box, a QImage, a printer page. Every size comes from the rectangle, the fonts of the paint device and
// fixed pixel counts, so the same routine serves the screen and the page.
//
// Also the scale maths of the axes and the automatic scaling of tracks to the shown period. Nothing here
// knows a widget: the diagram window owns one TDiagramState, forwards its controls' states into it and
// calls DrawDiagram from its paint event.

#include "DayNumber.h"
#include "ZEMT_GlobalDefinitions.h"
#include "styleconfig.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcDiagram)

class QPainter;
class QPaintDevice;

// A rectangle by its edges, in pixels of the canvas; width and height are Right - Left and Bottom - Top.
struct TPixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // The cursor and the clicks count only points strictly inside.
    bool ContainsStrictly(int x, int y) const { return x > Left && x < Right && y > Top && y < Bottom; }
    bool operator==(const TPixelRect&) const = default;
};

// An axis scale. For a value axis the numbers are track values; for the time axis Min, Max and FirstTick
// are date-times and Step is a span in days.
struct TValueScale {
    double Step = 0;
    double Min = 0;
    double Max = 0;
    double FirstTick = 0;
    bool Aligned = false;
};

// x rounded to a multiple of 10^e, up or down. The power of ten is taken in single precision, rounded
// the same way as the result (up for RoundUpToDecade, down for RoundDownToDecade), and so are the
// division and the product.
double RoundUpToDecade(double x, int e);
double RoundDownToDecade(double x, int e);

// Round tick steps and aligned first ticks. Divisions of 0 count as 1.
TValueScale CalcValueScale(double lower, double upper, uint8_t divisions, bool aligned = true);
TValueScale CalcTimeScale(TDateTime start, TDateTime end, uint8_t divisions, bool aligned = true);

// The ticks of a scale: FirstTick, then in steps of Step while not above Max. A step too small to move a
// tick (below the spacing of doubles there) must not hang the paint, so the walk stops after
// 2 * divisions + 3 ticks, more than a scale of that many divisions ever has.
QList<double> ScaleTicks(const TValueScale& scale, uint8_t divisions);

// The label of a value axis tick: v in the general format with precision 5 and 1 digit. The decade of
// a scale's bounds is taken in single precision, so a tick meant to be 0 may lie a rounding remainder
// away from it ("4.7684E-8"): a tick within a millionth of the step from zero reads 0.
QString ValueTickLabel(double v, const TValueScale& scale);

// Value divisions of every axis for a plot of this height (10 from 500 pixels on, else 5).
uint8_t ValueDivisions(int plotHeight);
// Time divisions for a plot of this width with axis text of pixel height h: Round(width / (4 h)) as an
// 8-bit count.
uint8_t TimeDivisions(int plotWidth, int h);

// Rounds to the nearest pixel (halves to even). Coordinates far outside any canvas are held at
// +-4194304, so that no conversion overflows and the painter still clips them; not-a-number gives 0.
inline int RoundPixel(double v)
{
    constexpr double limit = 4194304.0;
    if (!(v >= -limit))
        return v != v ? 0 : -int(limit);
    if (v > limit)
        return int(limit);
    // Adding and taking away 1.5 * 2^52 leaves the integer the default rounding (halves to even) gives.
    constexpr double shift = 6755399441055744.0;
    return int((v + shift) - shift);
}

// Colours of styles and records are 0x00BBGGRR.
QColor ColorFromTColor(int32_t color);
int32_t TColorFromColor(const QColor& color);

// The diagram's fonts: "Arial" (Liberation Sans) at `points` points for a device of this vertical
// resolution; the pixel size is points * dpi / 72 rounded, the font's "absolute height".
QFont DiagramFont(int points, int dpiY);

// Texts of the time axis: the date and the time of day of a date-time in the format record's formats.
QString DiagramDateText(TDateTime t);
QString DiagramTimeText(TDateTime t);

// What one DrawTrack call draws with: the time and value ranges and the plot rectangle.
struct TDrawTrackContext {
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;
    double LowerScale = 0;
    double UpperScale = 0;
    TPixelRect DiagramSpace;
    double absdeviation = 0; // the last absolute deviation computed

    // The pixels of one value; `spacing` is the part's value spacing (a date-time span).
    TCoordinates ValueToPoint(const TTrackValue& value, TDateTime spacing);
};

// Draws one track into the plot rectangle: every value of every part that touches the period, smoothed
// over 2 * SmoothRange + 1 values, as the style's line, marks, error bars or minimum and maximum lines,
// and sums the track's integral (in value * hours) into the holder. A track whose style is not visible
// is not drawn and keeps its last integral. Nothing is drawn outside the rectangle (its edge rows and
// columns belong to it): values beyond the scale, and marks and thick lines at an edge, are cut there.
void DrawTrack(QPainter& canvas, const TPixelRect& plot, TDateTime startTime, TDateTime endTime, double lower,
               double upper, TTrackHolder& holder);

// Widens min and max to include what the line style shows of a value. A value without deviation (-1)
// is left out.
void UpdateValueRange(const TTrackValue& value, double& min, double& max, uint8_t lineStyle);

// Fits ScaleMinimum and ScaleMaximum of every visible auto-scaled track to its values inside the period.
// A track without values there keeps its scale.
void AutoScaleTracks(PTrack trackListRoot, TDateTime startTime, TDateTime endTime);

// The state of the diagram: what the diagram window holds besides its controls. The window keeps the
// fields that mirror controls (grids, black sheet, the selected list entry) up to date; DrawDiagram reads
// the inputs and writes what it laid out.
struct TDiagramState {
    // The shown tracks and the instrument they came from (both borrowed).
    PZEMT_Configuration ModuleConfiguration = nullptr;
    PTrack TrackListRoot = nullptr;
    // One entry per track of the list, in list order, as the window's track list shows them; entry i
    // holds the holder of the i-th track. The state owns the holders.
    std::vector<std::unique_ptr<TTrackHolder>> TrackEntries;
    // The entry selected in the window's track list, -1 for none.
    int SelectedEntry = -1;

    QString DiagramTitle;
    QString DiagramSubTitle;
    // The span of all values of the shown tracks, the shown period, the earliest and latest time stamp.
    TDateTime GlobalStartTime = 0;
    TDateTime GlobalEndTime = 0;
    TDateTime SelectedStartTime = 0;
    TDateTime SelectedEndTime = 0;
    TDateTime MinDate = 0;
    TDateTime MaxDate = 0;
    bool TimeGrid = false;
    bool ValueGrid = false;
    bool BlackBackground = false; // "Black sheet" ticked: grid lines mid grey instead of light grey
    QColor BackgroundColor = Qt::white;
    QColor LabelColor = Qt::black;
    // Position in the list of the track whose scale the cursor read-out uses, and a copy of its record.
    uint16_t CursorTrackIndex = 0;
    TTrack SelectedTrackHeader;
    int32_t lastSelected = -1;

    // The cursor: last position and read-out box corner, the last marked time.
    uint16_t CursorOldX = 0;
    uint16_t CursorOldY = 0;
    uint16_t CursorRectOldX = 0;
    uint16_t CursorRectOldY = 0;
    TDateTime CursorTimeStamp = 0;

    // Written by every paint: the plot area, the cursor track's value scale (at least 1 wide), and that a
    // paint happened.
    TPixelRect DiagramRect;
    double ActualYScaleMin = 0;
    double ActualYScaleMax = 0;
    bool DiagramRefreshed = false;

    // Paints the whole diagram into the rectangle of the canvas. Without a list the time axis has no
    // ticks: an empty diagram shows no period.
    void DrawDiagram(QPainter& canvas, const TPixelRect& rect);
    // AutoScaleTracks over the shown list and period.
    void AutoScaleTracks();
    // The holders of the entries in entry order (for the export of view settings).
    QList<TTrackHolder*> trackHolders() const;
};
