/*
 * Holds the time chart's logic and its painting. It builds the row table from a module's
 * components and prepares a cycle for editing. It converts between seconds and pixels, sorts a
 * click into a region and row, runs the two-click zoom, and checks or cuts the cycle interval. The
 * TTimeChartGeometry that TimeChartGeometry returns is the common input of the conversions, the
 * hit tests and the drawing, so it must be rebuilt whenever the size or the row count changes.
 * Every step loop is bounded by ClampStepCount, not by the raw stored NumberOfSteps. DrawTimeChart
 * paints in layers: strip, rows, footer, step lines and times, states, then the fixed labels on
 * top.
 */
#include "TimeChartUnit.h"

#include "ZEMT_Tools.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// BuildControlTable leaves out any component whose availability byte lacks this bit.
constexpr uint8_t CycleTakesPartBit = 0x02;
// One hour, the interval PrepareChartCycle gives a cycle it treats as new.
constexpr int32_t NewCycleInterval = 3600;
constexpr int TextInset = 3;     // row texts from the row's top left corner
constexpr int LabelGap = 3;      // step labels below the rows
constexpr int BarTop = 5;        // an "on" bar from 5 pixels below the row's top ...
constexpr int BarBottom = 3;     // ... to 3 pixels above the next row
constexpr int OffLineBottom = 4; // an "off" line 4 pixels above the next row
constexpr int HintPadding = 5;

// Splits 0xRRGGBB into channels, e.g. 0xC0C0C0 gives (192, 192, 192); bits above the lowest 24 are
// dropped.
QColor rgb(unsigned Colour) { return QColor(int(Colour >> 16) & 0xFF, int(Colour >> 8) & 0xFF, int(Colour) & 0xFF); }

int stepCount(const TZEMT_Cycle& Cycle) { return ClampStepCount(Cycle.CycleInformation.NumberOfSteps); }

double windowSpan(TTimeWindow Window)
{
    // Widened to double before subtracting, so a window spanning the whole int32 range cannot
    // overflow.
    const double span = double(Window.Right) - double(Window.Left);
    // An empty or reversed window counts as one second, so TimeToX never divides by zero.
    return span > 0 ? span : 1.0;
}

// The box of a time text: text width + 4 by text height + 2, from 2 pixels left of the text.
QRect boxOfText(const QFontMetrics& Metrics, int TextLeft, int Top, const QString& Text)
{
    // Example: a text 40 pixels wide at TextLeft 100 gets the box x 98, width 44.
    return QRect(TextLeft - 2, Top, Metrics.horizontalAdvance(Text) + 4, Metrics.height() + 2);
}

// A time text in a box: white, outlined, text 2 pixels inside on the left, 1 at the top. Measured with
// the painter's font on the painter's device, so that a box fits its text on any device.
void drawBoxedText(QPainter& Painter, int TextLeft, int Top, const QString& Text, const QColor& Outline)
{
    const QFontMetrics fm(Painter.font(), Painter.device());
    const int tw = fm.horizontalAdvance(Text);
    const QRect box = boxOfText(fm, TextLeft, Top, Text);
    Painter.setPen(QPen(Outline, 1));
    Painter.setBrush(Qt::white);
    // Shrunk by one pixel so the 1-pixel outline stays inside the box that the overlap tests
    // measured.
    Painter.drawRect(box.adjusted(0, 0, -1, -1));
    Painter.setPen(Qt::black);
    Painter.drawText(QRect(TextLeft, Top + 1, tw + 2, fm.height()), Qt::AlignLeft | Qt::AlignTop, Text);
}

int textWidth(const QFont& Font, const QString& Text) { return QFontMetrics(Font).horizontalAdvance(Text); }

} // namespace

bool TakesPartInCycles(const TComponentInformation& Component)
{
    return (Component.ComponentAvailability & CycleTakesPartBit) != 0;
}

TControlTable BuildControlTable(const TZEMT_Configuration& Module)
{
    TControlTable table;
    // Capped at MaxComponents, whatever ComponentCount says.
    const int count = std::min<int>(Module.ZEMT_ModuleID.ComponentCount, MaxComponents);
    bool first = true;
    uint8_t previousType = 0;
    for (int c = 0; c < count; ++c) {
        const TComponentInformation& component = Module.ZEMT_Components[size_t(c)];
        if (!TakesPartInCycles(component))
            continue;
        // A header opens each run of one type. With types A, A, B, A this gives header, 0, 1,
        // header, 2, header, 3. A skipped component does not change previousType, so A, then a
        // skipped B, then A stays one group.
        if (first || component.ComponentType != previousType)
            table.Rows[table.RowCount++] = HeaderRow;
        table.Rows[table.RowCount++] = c;
        previousType = component.ComponentType;
        first = false;
    }
    return table;
}

QString SecondsToTimeText(int64_t Seconds) { return TimeStampText(Seconds); }

void PrepareChartCycle(TZEMT_Cycle& Cycle, const QString& NewCycleName)
{
    TCycleInformation& h = Cycle.CycleInformation;
    // Any Valid other than 1 means a new cycle: the defaults are written and every step is reset
    // to a default TSystemStatus.
    if (h.Valid != 1) {
        h.Name = NewCycleName;
        h.CycleInterval = NewCycleInterval;
        h.NumberOfRepeatations = 0;
        h.NumberOfSteps = 1;
        Cycle.ActualSystemStatus.fill(TSystemStatus{});
    }
    // A valid cycle is clamped too, so a count read from a module never reaches past the step
    // array.
    h.NumberOfSteps = ClampStepCount(h.NumberOfSteps);
}

bool CycleNameFits(const QString& Name, uint8_t Language)
{
    const QByteArray bytes = TextToCodePageString(Language, Name);
    // The size check asks for one byte per UTF-16 unit and for the length limit. The round trip
    // fails for characters the code page cannot hold.
    return bytes.size() == Name.size() && bytes.size() <= MaxWrittenCycleNameLength
        && CodePageStringToText(Language, bytes) == Name;
}

QString StoredCycleName(const QString& Name, uint8_t Language)
{
    // Cut at the byte limit, not the character limit, then decoded, so the result is what reads
    // back after storing.
    return CodePageStringToText(Language, TextToCodePageString(Language, Name).left(MaxWrittenCycleNameLength));
}

TTimeChartGeometry TimeChartGeometry(int Width, int Height, int RowCount, int NameColumnWidth)
{
    TTimeChartGeometry g;
    g.Width = Width;
    g.Height = Height;
    g.RowCount = RowCount;
    g.OffsetY = TimeStampStripHeight;
    g.OffsetX = NameColumnWidth + NameColumnMargin;
    // Example: Height 480 with 10 rows gives (480 - 20 - 24) / 10 = 43 pixels a row. A negative
    // share becomes 0.
    g.ComponentSpace = RowCount > 0 ? std::max(0, (Height - g.OffsetY - FooterHeight) / RowCount) : 0;
    g.TableHeight = RowCount * g.ComponentSpace;
    return g;
}

int TimeToX(const TTimeChartGeometry& G, TTimeWindow Window, double Time)
{
    const double scale = (G.Width - G.OffsetX) / windowSpan(Window);
    // Example: W 640, OX 70, window 0..3600: the scale is 570/3600, and t = 1800 gives 285 + 70 =
    // 355.
    const double x = std::nearbyint((Time - Window.Left) * scale) + G.OffsetX;
    const double lowest = G.OffsetX - 2.0;
    const double highest = std::max(G.Width, G.OffsetX) + 2.0;
    // Written as !(x >= lowest) so that a NaN x also falls to the lowest value.
    if (!(x >= lowest))
        return int(lowest);
    return int(std::min(x, highest));
}

int32_t XToTime(const TTimeChartGeometry& G, TTimeWindow Window, int X)
{
    const int width = G.Width - G.OffsetX;
    if (width <= 0)
        return Window.Left;
    // The inverse of TimeToX: with the same numbers, X 355 gives 0 + round(3600 * 285 / 570) =
    // 1800.
    const double t = Window.Left + std::nearbyint((double(Window.Right) - Window.Left) * (X - G.OffsetX) / width);
    // Clamped because a wide window and an X far off the chart can leave the int32 range.
    return int32_t(std::clamp(t, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

TChartRegion ChartRegionAt(const TTimeChartGeometry& G, int X, int Y)
{
    const int rowsEnd = G.OffsetY + G.TableHeight;
    if (Y < G.OffsetY)
        return X >= G.OffsetX ? TChartRegion::TimeStampStrip : TChartRegion::None;
    if (Y < rowsEnd)
        return X < G.OffsetX ? TChartRegion::NameColumn : TChartRegion::Chart;
    // The one-pixel line at exactly rowsEnd belongs to no region.
    if (Y > rowsEnd)
        return X < G.OffsetX ? TChartRegion::ZoomReset : TChartRegion::AxisLabels;
    return TChartRegion::None;
}

int RowAt(const TTimeChartGeometry& G, int Y)
{
    // With rows of 0 pixels (too low a chart), no Y hits a row.
    if (G.ComponentSpace <= 0 || Y < G.OffsetY || Y >= G.OffsetY + G.TableHeight)
        return -1;
    return (Y - G.OffsetY) / G.ComponentSpace;
}

int StepBefore(const TZEMT_Cycle& Cycle, int64_t Time)
{
    int step = 0;
    // Does not stop early: the last matching index wins. With steps at 0, 600 and 1200, Time 600
    // gives step 0 and Time 601 gives step 1.
    for (int s = 0; s < stepCount(Cycle); ++s)
        if (Cycle.ActualSystemStatus[size_t(s)].TimeStamp < Time)
            step = s;
    return step;
}

bool ComponentIsOn(const TSystemStatus& Step, int Component)
{
    // The range check comes before the shift, so the shift never exceeds the mask's width.
    if (Component >= 0 && Component < FirstValueComponent)
        return (Step.SwitchMask >> Component) & 1u;
    if (Component >= FirstValueComponent && Component < FirstValueComponent + MaxStepValues)
        return Step.Values[size_t(Component - FirstValueComponent)] != 0;
    return false;
}

void ToggleSwitch(TSystemStatus& Step, int Component)
{
    if (Component >= 0 && Component < FirstValueComponent)
        Step.SwitchMask ^= uint32_t(1) << Component;
}

void ResetZoom(TZoom& Zoom, int32_t CycleInterval)
{
    Zoom.LeftBorderTime = 0;
    Zoom.RightBorderTime = CycleInterval;
    Zoom.ZoomClickStatus = 0;
}

void ZoomMark(TZoom& Zoom, int32_t Time)
{
    // First click: the time is only remembered and the window stays as it is.
    if (Zoom.ZoomClickStatus == 0) {
        Zoom.ZoomClickStatus = 1;
        Zoom.CapturedTimeStamp = Time;
        return;
    }
    Zoom.ZoomClickStatus = 0;
    // Both paths clear the mark, so the next click starts a new pair.
    if (Time == Zoom.CapturedTimeStamp)
        return;
    Zoom.LeftBorderTime = std::min(Time, Zoom.CapturedTimeStamp);
    Zoom.RightBorderTime = std::max(Time, Zoom.CapturedTimeStamp);
}

int64_t IntervalTextValue(const QString& Text)
{
    bool ok = false;
    // Example: " 90 " gives 90, while "1.5" or "abc" gives -1. A typed "-1" also gives -1, which
    // CheckCycleInterval rejects anyway.
    const qlonglong v = Text.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return -1;
    return v;
}

TIntervalCheck CheckCycleInterval(const TZEMT_Cycle& Cycle, int64_t Interval)
{
    if (Interval < 1)
        return TIntervalCheck::Invalid;
    for (int s = 0; s < stepCount(Cycle); ++s)
        if (Cycle.ActualSystemStatus[size_t(s)].TimeStamp >= Interval)
            return TIntervalCheck::CutsSteps;
    return TIntervalCheck::Fits;
}

void CutCycleAtInterval(TZEMT_Cycle& Cycle, int32_t Interval)
{
    int kept = 0;
    // Keeps only the leading run below Interval; the first step at or past it ends the count even
    // if later steps are smaller.
    while (kept < stepCount(Cycle) && Cycle.ActualSystemStatus[size_t(kept)].TimeStamp < Interval)
        ++kept;
    // kept is at most the clamped count of 64, so the cast to uint8_t cannot wrap.
    Cycle.CycleInformation.NumberOfSteps = uint8_t(kept);
    Cycle.CycleInformation.CycleInterval = Interval;
}

void DrawTimeChart(QPainter& Painter, const TTimeChartPicture& Picture)
{
    const TTimeChartGeometry& g = Picture.Geometry;
    if (Picture.Rows.empty() || !Picture.Cycle)
        return;
    const TZEMT_Cycle& cycle = *Picture.Cycle;
    const int W = g.Width, OX = g.OffsetX, OY = g.OffsetY, CS = g.ComponentSpace, H = g.TableHeight;
    // The smaller of the two, so the painting stays within both the rows given and the rows the
    // geometry made room for.
    const int rows = std::min<int>(int(Picture.Rows.size()), g.RowCount);
    const TTimeWindow window{Picture.Zoom.LeftBorderTime, Picture.Zoom.RightBorderTime};

    Painter.save();
    Painter.setFont(Picture.Font);
    QFont bold = Picture.Font;
    bold.setBold(true);

    Painter.fillRect(QRect(0, 0, W, OY), rgb(StripColour));

    for (int i = 0; i < rows; ++i) {
        const int top = OY + i * CS;
        // Rows alternate colours, row 0 taking EvenRowColour.
        Painter.fillRect(QRect(0, top, W, CS), rgb(i % 2 ? OddRowColour : EvenRowColour));
        const TTimeChartRow& row = Picture.Rows[size_t(i)];
        Painter.setFont(row.Header ? bold : Picture.Font);
        Painter.setPen(Qt::black);
        // The width and height are held at 1 or more so the rectangle stays valid when CS is 0;
        // TextDontClip lets the name run past it.
        Painter.drawText(QRect(TextInset, top + TextInset, std::max(W, 1), std::max(CS, 1)),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, row.Text);
    }
    Painter.setFont(Picture.Font);

    Painter.fillRect(QRect(OX, OY + H, W - OX, FooterHeight), rgb(FooterColour));
    // This red box spans 0..OX, the same area ChartRegionAt reports as ZoomReset.
    Painter.fillRect(QRect(0, OY + H, OX, FooterHeight), rgb(ZoomResetColour));

    const QFontMetrics fm(Picture.Font, Painter.device());
    const int labelTop = OY + H + LabelGap;
    const int steps = stepCount(cycle);
    // Example: a line at x 355 and a text 40 pixels wide give a text left of 335.
    const auto centredLeft = [&](int X, const QString& Text) { return X - fm.horizontalAdvance(Text) / 2; };
    // The labels of the window's borders and of a zoom mark always show (drawn last, over the states); a
    // step's time shows where its box overlaps none of them nor the last step time shown before it. Times
    // run together where steps lie closer than their labels are wide (a day's cycle with hourly steps):
    // unreadable, so they are left out while every step keeps its line.
    struct FixedLabel {
        QString text;
        int left;
        QColor outline;
    };
    std::vector<FixedLabel> fixed;
    if (Picture.Zoom.ZoomClickStatus == 1) {
        const QString text = SecondsToTimeText(Picture.Zoom.CapturedTimeStamp);
        fixed.push_back({text, centredLeft(TimeToX(g, window, Picture.Zoom.CapturedTimeStamp), text), Qt::black});
    }
    // The left border is labelled only when zoomed away from 0; the right border always gets a
    // label.
    if (window.Left > 0) {
        const QString text = SecondsToTimeText(window.Left);
        fixed.push_back({text, centredLeft(OX, text), Qt::red});
    }
    const QString right = SecondsToTimeText(window.Right);
    const bool zoomed = window.Right < cycle.CycleInformation.CycleInterval;
    // Its box (from W - 4 - tw, width tw + 4) ends exactly at W. The outline turns red when the
    // window ends before the cycle does.
    fixed.push_back({right, W - 2 - fm.horizontalAdvance(right), zoomed ? Qt::red : Qt::black});
    const auto overlapsFixed = [&](const QRect& Box) {
        return std::any_of(fixed.begin(), fixed.end(),
                           [&](const FixedLabel& l) { return boxOfText(fm, l.left, labelTop, l.text).intersects(Box); });
    };

    // Step lines and their times; a step outside the shown window has neither.
    std::optional<QRect> lastShown;
    for (int s = 0; s < steps; ++s) {
        const int32_t t = cycle.ActualSystemStatus[size_t(s)].TimeStamp;
        if (t < window.Left || t > window.Right)
            continue;
        const int x = TimeToX(g, window, t);
        Painter.setPen(QPen(rgb(StepLineColour), 1));
        Painter.drawLine(x, OY, x, OY + H);
        const QString text = SecondsToTimeText(t);
        const QRect box = boxOfText(fm, centredLeft(x, text), labelTop, text);
        // The line is already drawn. lastShown changes only when a time is written, so the next
        // time is tested against the last one actually shown.
        if ((lastShown && lastShown->intersects(box)) || overlapsFixed(box))
            continue;
        // box.left() + 2 gives back the text left that boxOfText was given.
        drawBoxedText(Painter, box.left() + 2, labelTop, text, Qt::black);
        lastShown = box;
    }

    // States: a black bar while on, a line while off.
    for (int s = 0; s < steps; ++s) {
        const TSystemStatus& step = cycle.ActualSystemStatus[size_t(s)];
        // A step lasts until the next step's time; the last one lasts until the cycle interval.
        const double end = s + 1 < steps ? double(cycle.ActualSystemStatus[size_t(s + 1)].TimeStamp)
                                         : double(cycle.CycleInformation.CycleInterval);
        // Held at OX, so a step that starts before the window is drawn from the axis start.
        const int x1 = std::max(TimeToX(g, window, step.TimeStamp), OX);
        const int x2 = std::max(TimeToX(g, window, end), OX);
        for (int j = 0; j < rows; ++j) {
            const int c = Picture.Rows[size_t(j)].Component;
            if (Picture.Rows[size_t(j)].Header || c < 0)
                continue;
            if (ComponentIsOn(step, c)) {
                const int top = OY + j * CS + BarTop;
                const int bottom = OY + (j + 1) * CS - BarBottom;
                // Example: CS 20 gives a 12-pixel bar from 5 to 17; rows under 9 pixels get no
                // bar.
                if (x2 > x1 && bottom > top)
                    Painter.fillRect(QRect(x1 + 1, top, x2 - x1, bottom - top), Qt::black);
            } else {
                const int y = OY + (j + 1) * CS - OffLineBottom;
                Painter.setPen(QPen(Qt::black, 2));
                Painter.drawLine(x1, y, x2, y);
            }
        }
    }

    // The pending zoom mark is shown as a red line through the footer.
    if (Picture.Zoom.ZoomClickStatus == 1) {
        const int x = TimeToX(g, window, Picture.Zoom.CapturedTimeStamp);
        Painter.setPen(QPen(Qt::red, 1));
        Painter.drawLine(x, OY + H, x, OY + H + FooterHeight);
    }
    // Drawn last, so these times cover the states and any step times beneath them.
    for (const FixedLabel& l : fixed)
        drawBoxedText(Painter, l.left, labelTop, l.text, l.outline);

    Painter.restore();
}

void DrawPointerTime(QPainter& Painter, const TTimeChartGeometry& G, const QFont& Font, int X, const QString& Text)
{
    Painter.save();
    Painter.fillRect(QRect(0, 0, G.Width, G.OffsetY), rgb(StripColour));
    Painter.setFont(Font);
    Painter.setPen(Qt::black);
    const int tw = textWidth(Font, Text);
    // The text rectangle ends at X - 1, so the text ends two pixels left of the line at X.
    Painter.drawText(QRect(X - 2 - tw, 1, tw + 1, G.OffsetY), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, Text);
    Painter.drawLine(X, 0, X, G.OffsetY);
    Painter.restore();
}

QRect ValueHintRect(int X, int Y, const QFont& Font, const QString& Text)
{
    const QFontMetrics fm(Font);
    const int w = fm.horizontalAdvance(Text) + 2 * HintPadding;
    const int h = fm.height() + 2 * HintPadding;
    int top = Y - HintPadding - h;
    // Example: Y 10 with a box 25 high gives top -20, so the hint moves to 15, below the pointer.
    if (top < 0)
        top = Y + HintPadding;
    return QRect(X + HintPadding, top, w, h);
}

void DrawValueHint(QPainter& Painter, const QRect& Box, const QFont& Font, const QString& Text)
{
    Painter.save();
    Painter.setPen(QPen(Qt::black, 1));
    Painter.setBrush(Qt::white);
    Painter.drawRect(Box.adjusted(0, 0, -1, -1));
    Painter.setFont(Font);
    // The text sits inside the padding on the left and at the top; TextDontClip lets it run on to
    // the right.
    Painter.drawText(Box.adjusted(HintPadding, HintPadding, -HintPadding + 1, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     Text);
    Painter.restore();
}
