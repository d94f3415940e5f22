#pragma once
// The cycle time chart without its window: which rows it shows, where things lie (time <-> x, the click
// regions, the row and step under a point), the zoom window, the cycle interval, the new-cycle defaults,
// and the painting of the chart into any QPainter. The window (TTimeChartWindow) calls into these, so
// the same code paints the widget and an image in tests.
//
// The chart, inside its panel: a time stamp strip of 20 pixels at the top, then one row per entry of the
// control table (ComponentSpace pixels each), then a footer of 24 pixels with the step times. A name
// column of OffsetX pixels runs down the left; the time axis runs from OffsetX to the right edge.

#include "TimeStampDefinitionUnit.h"
#include "ZEMT_Cycle.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QPainter;

// The rows of the chart: a component index 0..61, or HeaderRow for the header above a group of
// components of one type. 62 components and as many headers need 124 entries.
constexpr int ControlTableSize = 125;
constexpr int32_t HeaderRow = -1;

struct TControlTable {
    uint8_t RowCount = 0;
    std::array<int32_t, ControlTableSize> Rows{};
    bool Space = false;
};

// A component takes part in cycles when bit 1 of its availability byte is set.
bool TakesPartInCycles(const TComponentInformation& Component);

// Components 0 .. ComponentCount-1 (at most 62) that take part, in index order, each group of equal type
// under a header row; a type whose components are not adjacent gets a header before each run.
TControlTable BuildControlTable(const TZEMT_Configuration& Module);

// H:MM:SS, as the time stamp editor writes it.
QString SecondsToTimeText(int64_t Seconds);

// The cycle as the chart edits it: a cycle whose Valid is not 1 is new and gets the defaults (Name,
// 3600 s, no repetitions, one step at 0 s, every step cleared); a step count above 64 is cut to 64.
void PrepareChartCycle(TZEMT_Cycle& Cycle, const QString& NewCycleName);

// Whether a module (and a cycle file) keeps a cycle name as it stands: at most 16 bytes in the module's
// code page (its Language), each character one that the code page holds, so that it reads back the same.
bool CycleNameFits(const QString& Name, uint8_t Language);
// The name as a module or a cycle file keeps it: its first 16 bytes in the code page, read back.
QString StoredCycleName(const QString& Name, uint8_t Language);

// ---- Geometry

constexpr int TimeStampStripHeight = 20;
constexpr int FooterHeight = 24;
constexpr int NameColumnMargin = 10;

struct TTimeChartGeometry {
    int Width = 0;          // W: the chart's width
    int Height = 0;
    int OffsetX = 0;        // OX: where the time axis starts
    int OffsetY = TimeStampStripHeight; // OY
    int ComponentSpace = 0; // row height
    int TableHeight = 0;    // H: RowCount * ComponentSpace
    int RowCount = 0;
};

// NameColumnWidth: the widest name the column shows (display names or component names); the column is
// 10 pixels wider. A chart too low for its rows gets rows of 0 pixels, i.e. none to click.
TTimeChartGeometry TimeChartGeometry(int Width, int Height, int RowCount, int NameColumnWidth);

// The shown part of the cycle, in seconds.
struct TTimeWindow {
    int32_t Left = 0;
    int32_t Right = 0;
};

// x of a time: Round((t - Left) * (W - OX) / (Right - Left)) + OX, halves to even. A window without
// width (a cycle interval of 0 or less from a module) is taken as one second wide. Far outside the
// chart the x is held at a few pixels beyond its edges.
int TimeToX(const TTimeChartGeometry& G, TTimeWindow Window, double Time);
// The time under x: Left + Round((Right - Left) * (X - OX) / (W - OX)), halves to even.
int32_t XToTime(const TTimeChartGeometry& G, TTimeWindow Window, int X);

enum class TChartRegion {
    None,
    TimeStampStrip, // above the rows, right of the name column
    NameColumn,     // a row's name
    Chart,          // a row's states
    ZoomReset,      // below the rows, left of the axis labels (the red box)
    AxisLabels,     // below the rows, right of the name column
};

TChartRegion ChartRegionAt(const TTimeChartGeometry& G, int X, int Y);
// The row under Y, -1 outside the rows.
int RowAt(const TTimeChartGeometry& G, int Y);

// The step that holds a time: the last of the cycle's steps (at most 64) that begins before Time; step 0
// when none does. A click exactly on a step's line therefore edits the step before it.
int StepBefore(const TZEMT_Cycle& Cycle, int64_t Time);

// Whether component c is on in a step: bit c of the mask for 0..31, a value other than 0 from 32 on.
bool ComponentIsOn(const TSystemStatus& Step, int Component);
// Inverts bit c of the step's mask (components 0..31; others are left alone).
void ToggleSwitch(TSystemStatus& Step, int Component);

// ---- Zoom

struct TZoom {
    int32_t LeftBorderTime = 0;
    int32_t RightBorderTime = 0;
    int32_t CapturedTimeStamp = 0;
    int ZoomClickStatus = 0; // 1: one mark set
};

// The whole cycle, no mark.
void ResetZoom(TZoom& Zoom, int32_t CycleInterval);
// A click into the axis labels: the first marks, the second sets the window between the two marks
// (equal marks leave it as it was).
void ZoomMark(TZoom& Zoom, int32_t Time);

// ---- Cycle interval

// The typed interval: a whole number, -1 for anything else (also a number beyond 32 bits).
int64_t IntervalTextValue(const QString& Text);

enum class TIntervalCheck {
    Invalid,   // below 1
    Fits,      // every step begins before it
    CutsSteps, // one or more steps begin at or after it: they must go
};

// A step beginning exactly at the new interval would last no time and could never be added again (the
// time stamp editor takes only times below the interval), so it counts as cut off too.
TIntervalCheck CheckCycleInterval(const TZEMT_Cycle& Cycle, int64_t Interval);
// Keeps the leading steps that begin before Interval and sets the interval.
void CutCycleAtInterval(TZEMT_Cycle& Cycle, int32_t Interval);

// ---- Painting

struct TTimeChartRow {
    QString Text;
    bool Header = false;
    int Component = HeaderRow; // for component rows
};

struct TTimeChartPicture {
    TTimeChartGeometry Geometry;
    std::vector<TTimeChartRow> Rows;
    const TZEMT_Cycle* Cycle = nullptr;
    TZoom Zoom;
    QFont Font;
};

// Chart colours, as 0xRRGGBB.
constexpr unsigned StripColour = 0xC0C0C0;
constexpr unsigned OddRowColour = 0xF0F0F0;
constexpr unsigned EvenRowColour = 0xFFFFFF;
constexpr unsigned FooterColour = 0x808080;
constexpr unsigned ZoomResetColour = 0xFF0000;
constexpr unsigned StepLineColour = 0x808080;

// Paints the chart (nothing when it has no rows) with its top left corner at the painter's origin.
// Below the rows every step's time is written in a box centred on its line, except where that box would
// overlap the time shown before it or a border's or a zoom mark's time: then only the line shows. Text
// sizes are those of the font on the painter's device, so a page is laid out as the screen is.
void DrawTimeChart(QPainter& Painter, const TTimeChartPicture& Picture);

// The pointer's time over the strip: the strip repainted, the time text ending 2 pixels left of X at
// the top, a black line at X from the top to the rows.
void DrawPointerTime(QPainter& Painter, const TTimeChartGeometry& G, const QFont& Font, int X, const QString& Text);

// Where the value hint for a pointer at (X, Y) lies: text size + 10 each way, 5 pixels right of the
// pointer and 5 above it, or 5 below it when it would reach above the top.
QRect ValueHintRect(int X, int Y, const QFont& Font, const QString& Text);
void DrawValueHint(QPainter& Painter, const QRect& Box, const QFont& Font, const QString& Text);
