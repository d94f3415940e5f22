#include "ZEMT_Diagram.h"

#include "Format.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QLine>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcDiagram, "zemt.diagram")

namespace {

enum class Rounding { Down, Up };

// 10^k, exact in a double for k up to 22 (infinite from 309 on).
double powerOfTen(int k)
{
    double p = 1;
    for (int i = 0; i < k && !std::isinf(p); ++i)
        p *= 10;
    return p;
}

// 10^e as a single-precision number rounded in the given direction. The exact power is compared with the
// nearest float through an exact product, so no rounding mode of the processor is touched.
float decadeInSingle(int e, Rounding direction)
{
    const double t = powerOfTen(std::abs(e));
    float f = 0;
    double sign = 0; // sign of f - 10^e
    if (e >= 0) {
        f = static_cast<float>(t);
        sign = double(f) - t;
    } else {
        f = static_cast<float>(1.0 / t);
        sign = std::fma(double(f), t, -1.0);
    }
    if (direction == Rounding::Down && sign > 0)
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    else if (direction == Rounding::Up && sign < 0)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

// x / p and n * p rounded in the given direction (p > 0); the exact remainder and the exact error of the
// product come from fused multiply-adds.
double divide(double x, double p, Rounding direction)
{
    double q = x / p;
    if (!std::isfinite(q))
        return q;
    const double remainder = std::fma(-q, p, x); // x - q * p
    if (direction == Rounding::Down && remainder < 0)
        q = std::nextafter(q, -std::numeric_limits<double>::infinity());
    else if (direction == Rounding::Up && remainder > 0)
        q = std::nextafter(q, std::numeric_limits<double>::infinity());
    return q;
}

double multiply(double n, double p, Rounding direction)
{
    double product = n * p;
    if (!std::isfinite(product))
        return product;
    const double error = std::fma(n, p, -product); // exact n * p - product
    if (direction == Rounding::Down && error < 0)
        product = std::nextafter(product, -std::numeric_limits<double>::infinity());
    else if (direction == Rounding::Up && error > 0)
        product = std::nextafter(product, std::numeric_limits<double>::infinity());
    return product;
}

// Round for counts that may come from far-off dates: halves to even, held inside 64 bits.
int64_t roundToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double limit = 4.0e18;
    return static_cast<int64_t>(std::nearbyint(std::clamp(v, -limit, limit)));
}

// Points to pixels for a resolution: a * b / c with halves away from zero.
int mulDiv(int a, int b, int c) { return c == 0 ? 0 : static_cast<int>(std::lround(double(a) * b / c)); }

QPen linePen(const QColor& color, int width)
{
    return QPen(color, std::max(width, 0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Text placed by its cell's top-left corner, the point every text position of the diagram gives.
void drawTextAt(QPainter& canvas, int x, int y, const QString& text)
{
    canvas.drawText(x, y + canvas.fontMetrics().ascent(), text);
}

// Text turned by 90 degrees so that it runs from bottom to top. (x, y) is where the cell's top-left
// corner lies after the turn: the cell spans x to x + text height and y - text width to y.
void drawRotatedText(QPainter& canvas, int x, int y, const QString& text)
{
    canvas.save();
    canvas.translate(x, y);
    canvas.rotate(-90);
    canvas.drawText(0, canvas.fontMetrics().ascent(), text);
    canvas.restore();
}

// A date-time rounded to its millisecond as a whole, so that a tick a rounding error short of midnight
// shows the new day at 00:00:00 rather than the old one at 23:59:59.
TDateTime toWholeMillisecond(TDateTime t)
{
    if (!(std::fabs(t) < 2958466.0))
        return t;
    return std::nearbyint(t * MSecsPerDay) / MSecsPerDay;
}

PTrack trackAt(PTrack root, int index)
{
    PTrack t = root;
    for (int i = 0; t && i < index; ++i)
        t = t->NextTrackPtr;
    return t;
}

// The pixels of a value, with the context's scales worked out once per track.
inline TCoordinates pointOf(TDrawTrackContext& context, double xScale, double yScale, const TTrackValue& value,
                            TDateTime spacing)
{
    const TPixelRect& plot = context.DiagramSpace;
    const TResult& r = value.Result;
    TCoordinates p;
    p.x = plot.Left + RoundPixel((value.TimeStamp - context.StartTime) * xScale);
    p.y = r.Deviation == -1 ? plot.Bottom : plot.Bottom - RoundPixel((r.MeanValue - context.LowerScale) * yScale);
    p.max = plot.Bottom - RoundPixel((r.Maximum - context.LowerScale) * yScale);
    p.min = plot.Bottom - RoundPixel((r.Minimum - context.LowerScale) * yScale);
    if (r.Deviation > 0) {
        context.absdeviation = r.MeanValue * r.Deviation;
        p.deviation = RoundPixel(context.absdeviation * yScale) / 100;
    } else {
        p.deviation = 0;
    }
    p.distance = RoundPixel(spacing * xScale);
    return p;
}

// A smoothing window longer than any track could hold is of no use; the bound keeps the window's
// allocation and sums small whatever a settings file holds.
constexpr int32_t MaxSmoothRange = 32767;

// Collects what one track draws and draws it in few calls. Of each connected line a pixel column keeps
// only its first, lowest, highest and last point: the column's other points lie on the vertical run
// between those, so the lines cover the same pixels. Error bars are grey and are collected too (one
// draw call each would take a second for a million values); `flush` draws them first and the coloured
// line over them, so that the line is never hidden under a later value's bar. Drawn value by value,
// each bar would lie under its own value's segment but over the segments before it: the pictures differ
// only where a bar reaches back over an earlier segment.
class TrackPainter {
public:
    TrackPainter(QPainter& canvas, const TTrackStyle& style)
        : m_canvas(canvas),
          m_color(ColorFromTColor(style.LineColor)),
          m_width(style.LineWidth),
          m_lineStyle(style.LineStyle)
    {
    }
    ~TrackPainter() { flush(); }
    TrackPainter(const TrackPainter&) = delete;
    TrackPainter& operator=(const TrackPainter&) = delete;

    void DrawPointSegment(const TCoordinates& point, bool first, bool last, const TCoordinates& previous)
    {
        if (first || last || m_lineStyle == 1)
            addSquare(point.x, point.y);
        if (!first && previous.x > 0)
            m_line.lineTo(QPoint(point.x, point.y));
        else
            m_line.moveTo(QPoint(point.x, point.y));
    }

    void DrawErrorBar(const TCoordinates& point)
    {
        if (point.deviation < 1)
            return;
        const int half = std::min(std::abs(point.distance) / 2, 5 * m_width);
        if (!m_barRuns.empty() && (point.x != m_barX || half != m_barHalf))
            closeBarColumn();
        m_barX = point.x;
        m_barHalf = half;
        const BarRun run{point.y - point.deviation, point.y + point.deviation};
        if (half > 0) {
            m_capRows.push_back(run.top);
            m_capRows.push_back(run.bottom);
        }
        // Values side by side mostly overlap the bar before them.
        if (!m_barRuns.empty() && run.top <= m_barRuns.back().bottom && run.bottom >= m_barRuns.back().top) {
            m_barRuns.back().top = std::min(m_barRuns.back().top, run.top);
            m_barRuns.back().bottom = std::max(m_barRuns.back().bottom, run.bottom);
        } else {
            m_barRuns.push_back(run);
        }
    }

    void DrawMinMaxLines(const TCoordinates& point, const TCoordinates& previous)
    {
        if (previous.x > 0) {
            m_min.lineTo(QPoint(point.x, point.min));
            m_max.lineTo(QPoint(point.x, point.max));
        } else {
            m_min.moveTo(QPoint(point.x, point.min));
            m_max.moveTo(QPoint(point.x, point.max));
        }
    }

    void flush()
    {
        closeBarColumn();
        if (!m_bars.empty()) {
            m_canvas.setPen(linePen(QColor(128, 128, 128), m_width / 2));
            drawSegments(m_bars);
            m_bars.clear();
        }
        closeSquareColumn();
        m_line.finish();
        m_min.finish();
        m_max.finish();
        if (!m_line.lines.empty() || !m_squares.empty()) {
            m_canvas.setPen(linePen(m_color, m_width));
            drawSegments(m_line.lines);
            if (!m_squares.empty()) {
                m_canvas.setBrush(m_color);
                m_canvas.setPen(QPen(m_color, m_width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                m_canvas.drawRects(m_squares.data(), int(m_squares.size()));
            }
        }
        if (!m_min.lines.empty() || !m_max.lines.empty()) {
            m_canvas.setPen(linePen(m_color, std::max(m_width / 2, 1)));
            drawSegments(m_min.lines);
            drawSegments(m_max.lines);
        }
        m_line.lines.clear();
        m_min.lines.clear();
        m_max.lines.clear();
        m_squares.clear();
    }

private:
    // The bars of one pixel column are gathered like the squares: vertical lines that share rows cover the
    // same pixels as one line from the first row to the last (their round ends too), and a cap drawn twice
    // is drawn once. Caps cut to a point (values closer than two pixels) lie on the
    // bar's own end and are left out.
    void closeBarColumn()
    {
        if (m_barRuns.empty())
            return;
        if (m_barRuns.size() > 1) {
            std::sort(m_barRuns.begin(), m_barRuns.end(),
                      [](const BarRun& a, const BarRun& b) { return a.top < b.top; });
            size_t merged = 0;
            for (size_t i = 1; i < m_barRuns.size(); ++i) {
                if (m_barRuns[i].top <= m_barRuns[merged].bottom)
                    m_barRuns[merged].bottom = std::max(m_barRuns[merged].bottom, m_barRuns[i].bottom);
                else
                    m_barRuns[++merged] = m_barRuns[i];
            }
            m_barRuns.resize(merged + 1);
        }
        for (const BarRun& run : m_barRuns)
            m_bars.push_back(QLine(m_barX, run.bottom, m_barX, run.top));
        if (!m_capRows.empty()) {
            std::sort(m_capRows.begin(), m_capRows.end());
            m_capRows.erase(std::unique(m_capRows.begin(), m_capRows.end()), m_capRows.end());
            for (const int row : m_capRows)
                m_bars.push_back(QLine(m_barX + m_barHalf, row, m_barX - m_barHalf, row));
        }
        m_barRuns.clear();
        m_capRows.clear();
    }

    // Squares of one pixel column are gathered: filled squares whose rows overlap or touch cover the same
    // pixels as one rectangle from the first to the last.
    void addSquare(int x, int y)
    {
        if (!m_squareYs.empty() && x != m_squareX)
            closeSquareColumn();
        m_squareX = x;
        m_squareYs.push_back(y);
    }
    void closeSquareColumn()
    {
        if (m_squareYs.empty())
            return;
        const int half = (3 * m_width) / 2;
        std::sort(m_squareYs.begin(), m_squareYs.end());
        size_t first = 0;
        for (size_t i = 1; i <= m_squareYs.size(); ++i) {
            if (i < m_squareYs.size() && m_squareYs[i] - m_squareYs[i - 1] <= 2 * half)
                continue;
            const int top = m_squareYs[first];
            const int bottom = m_squareYs[i - 1];
            m_squares.push_back(QRect(m_squareX - half, top - half, 2 * half, 2 * half + (bottom - top)));
            first = i;
        }
        m_squareYs.clear();
    }

    // Every segment on its own, in one call: a polyline would join its segments differently and so
    // change pixels at the corners.
    void drawSegments(const std::vector<QLine>& lines)
    {
        if (!lines.empty())
            m_canvas.drawLines(lines.data(), int(lines.size()));
    }

    // One connected line, turned into segments as its points come. `finish` closes what is pending and
    // keeps the last point as the start of whatever follows.
    struct Chain {
        std::vector<QLine> lines;
        bool hasPoint = false;      // `last` is the end of the line so far
        QPoint last;
        bool hasSegment = false;    // a segment was asked for since the last finish
        bool emittedSegment = false; // and one was written
        bool columnOpen = false;
        int columnX = 0, columnFirst = 0, columnMin = 0, columnMax = 0, columnLast = 0;

        void emitPoint(int x, int y)
        {
            const QPoint p(x, y);
            if (hasPoint && p != last) {
                lines.push_back(QLine(p, last));
                emittedSegment = true;
            }
            last = p;
            hasPoint = true;
        }
        void closeColumn()
        {
            if (!columnOpen)
                return;
            emitPoint(columnX, columnFirst);
            emitPoint(columnX, columnMin);
            emitPoint(columnX, columnMax);
            emitPoint(columnX, columnLast);
            columnOpen = false;
        }
        void add(const QPoint& p)
        {
            if (columnOpen && p.x() == columnX) {
                columnMin = std::min(columnMin, p.y());
                columnMax = std::max(columnMax, p.y());
                columnLast = p.y();
                return;
            }
            closeColumn();
            columnOpen = true;
            columnX = p.x();
            columnFirst = columnMin = columnMax = columnLast = p.y();
        }
        void lineTo(const QPoint& p)
        {
            add(p);
            hasSegment = true;
        }
        void moveTo(const QPoint& p)
        {
            finish();
            hasPoint = false;
            columnOpen = false;
            add(p);
        }
        void finish()
        {
            closeColumn();
            if (!hasPoint)
                return;
            if (hasSegment && !emittedSegment)
                lines.push_back(QLine(last, last)); // a line that never left its point still marks it
            hasSegment = false;
            emittedSegment = false;
            columnOpen = true;
            columnX = last.x();
            columnFirst = columnMin = columnMax = columnLast = last.y();
        }
    };

    QPainter& m_canvas;
    QColor m_color;
    int m_width;
    uint8_t m_lineStyle;
    Chain m_line, m_min, m_max;
    std::vector<QLine> m_bars; // ready to draw
    struct BarRun {
        int top, bottom;
    };
    std::vector<BarRun> m_barRuns; // of the open column
    std::vector<int> m_capRows;
    int m_barX = 0, m_barHalf = 0;
    std::vector<QRect> m_squares;
    int m_squareX = 0;
    std::vector<int> m_squareYs;
};

// Confines the painting to the plot for as long as it lives.
class ClipToPlot {
public:
    ClipToPlot(QPainter& canvas, const TPixelRect& plot)
        : m_canvas(canvas)
    {
        m_canvas.save();
        m_canvas.setClipRect(QRect(QPoint(plot.Left, plot.Top), QPoint(plot.Right, plot.Bottom)), Qt::IntersectClip);
    }
    ~ClipToPlot() { m_canvas.restore(); }
    ClipToPlot(const ClipToPlot&) = delete;
    ClipToPlot& operator=(const ClipToPlot&) = delete;

private:
    QPainter& m_canvas;
};

} // namespace

double RoundDownToDecade(double x, int e)
{
    const double p = decadeInSingle(e, Rounding::Down);
    return multiply(std::floor(divide(x, p, Rounding::Down)), p, Rounding::Down);
}

double RoundUpToDecade(double x, int e)
{
    const double p = decadeInSingle(e, Rounding::Up);
    return multiply(std::ceil(divide(x, p, Rounding::Up)), p, Rounding::Up);
}

TValueScale CalcValueScale(double lower, double upper, uint8_t divisions, bool aligned)
{
    if (divisions == 0)
        divisions = 1;
    if (lower == upper) {
        lower -= 1;
        upper += 1;
    }
    const double raw = std::fabs(upper - lower) / divisions;
    int e = 0;
    double w = raw;
    if (raw > 1) {
        e = -1;
        while (w > 1 && e <= 20) {
            ++e;
            w /= 10;
        }
    } else {
        while (w < 1 && e >= -20) {
            --e;
            w *= 10;
        }
    }
    TValueScale scale;
    scale.Aligned = aligned;
    // Bounds that are not numbers (a damaged settings row) get the fixed axis like out-of-range ones.
    if (e <= -20 || e >= 20 || std::isnan(raw)) {
        scale.Step = 2;
        scale.Min = -10;
        scale.Max = 10;
        scale.FirstTick = -10;
        return scale;
    }
    const double p = e >= 0 ? powerOfTen(e) : 1.0 / powerOfTen(-e);
    scale.Step = std::nearbyint(raw / p) * p;
    scale.Min = RoundDownToDecade(lower, e);
    scale.Max = RoundUpToDecade(upper, e);
    scale.FirstTick = scale.Min;
    return scale;
}

TValueScale CalcTimeScale(TDateTime start, TDateTime end, uint8_t divisions, bool aligned)
{
    if (divisions == 0)
        divisions = 1;
    if (end == start) {
        end = end + TrackPartGap;
        start = end - TrackPartGap;
    }
    const int64_t seconds = roundToInt64((end - start) * SecsPerDay);
    const int64_t perDivision = roundToInt64(double(seconds) / divisions);
    enum { Seconds, Minutes, Hours, Days } unit = Seconds;
    int64_t step = 0;
    if (perDivision > 86400) {
        unit = Days;
        step = roundToInt64(perDivision / 86400.0) * 86400;
    } else if (perDivision > 3600) {
        unit = Hours;
        step = roundToInt64(perDivision / 3600.0) * 3600;
    } else if (perDivision > 60) {
        unit = Minutes;
        step = roundToInt64(perDivision / 60.0) * 60;
    } else {
        step = perDivision == 0 ? 1 : perDivision;
    }

    TValueScale scale;
    scale.Step = double(step) / SecsPerDay;
    int hour = 0, minute = 0, second = 0, msec = 0;
    const TDateTime wholeStart = toWholeMillisecond(start);
    DecodeTime(wholeStart, hour, minute, second, msec);
    const double datePart = std::trunc(wholeStart);
    switch (unit) {
    case Seconds:
        scale.FirstTick = datePart + (hour * 3600.0 + minute * 60.0 + second) / SecsPerDay;
        break;
    case Minutes:
        scale.FirstTick = datePart + (hour * 60.0 + minute + 1) / 1440.0;
        break;
    case Hours:
        scale.FirstTick = datePart + (hour + 1) / 24.0;
        break;
    case Days:
        scale.FirstTick = datePart + 1;
        break;
    }
    scale.Min = start;
    scale.Max = end;
    scale.Aligned = aligned;
    return scale;
}

QList<double> ScaleTicks(const TValueScale& scale, uint8_t divisions)
{
    const qsizetype limit = 2 * qsizetype(std::max<int>(divisions, 1)) + 3;
    QList<double> ticks;
    for (double v = scale.FirstTick; v <= scale.Max && ticks.size() < limit; v += scale.Step)
        ticks.append(v);
    return ticks;
}

QString ValueTickLabel(double v, const TValueScale& scale)
{
    if (std::fabs(v) < std::fabs(scale.Step) * 1e-6)
        v = 0;
    return FloatToStrF(v, TFloatFormat::General, 5, 1);
}

uint8_t ValueDivisions(int plotHeight) { return plotHeight >= 500 ? 10 : 5; }

uint8_t TimeDivisions(int plotWidth, int h)
{
    return static_cast<uint8_t>(roundToInt64(double(plotWidth) / (4.0 * h)));
}

QColor ColorFromTColor(int32_t color)
{
    const auto c = static_cast<uint32_t>(color);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int32_t TColorFromColor(const QColor& color)
{
    return int32_t(color.red()) | (int32_t(color.green()) << 8) | (int32_t(color.blue()) << 16);
}

QFont DiagramFont(int points, int dpiY)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, mulDiv(points, dpiY, 72)));
    return font;
}

QString DiagramDateText(TDateTime t)
{
    // Beyond the calendar's last day there is no date to show.
    if (!(std::fabs(t) < 2958466.0))
        return QString();
    return DayNumberToQDate(toWholeMillisecond(t)).toString(FormatSettings().ShortDateFormat);
}

QString DiagramTimeText(TDateTime t)
{
    if (!(std::fabs(t) < 2958466.0))
        return QString();
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(toWholeMillisecond(t), hour, minute, second, msec);
    return TimeOfDayToStr(QTime(hour, minute, second, msec));
}

TCoordinates TDrawTrackContext::ValueToPoint(const TTrackValue& value, TDateTime spacing)
{
    return pointOf(*this, DiagramSpace.Width() / (EndTime - StartTime),
                   DiagramSpace.Height() / std::fabs(UpperScale - LowerScale), value, spacing);
}

void DrawTrack(QPainter& canvas, const TPixelRect& plot, TDateTime startTime, TDateTime endTime, double lower,
               double upper, TTrackHolder& holder)
{
    const PTrack track = holder.Track;
    if (!track || !track->Style.Visible)
        return;
    const TTrackStyle& style = track->Style;
    const int n = 2 * std::clamp<int32_t>(style.SmoothRange, 0, MaxSmoothRange) + 1;
    holder.current_integral = 0;

    TDrawTrackContext context;
    context.StartTime = startTime;
    context.EndTime = endTime;
    context.LowerScale = lower;
    context.UpperScale = upper;
    context.DiagramSpace = plot;

    const double xScale = plot.Width() / (endTime - startTime);
    const double yScale = plot.Height() / std::fabs(upper - lower);

    // A track whose values lie beyond its fixed scale, or the marks and thick lines at the plot's edges,
    // would run over the axes, their labels and the titles, and on paper beyond the page's frame. The
    // plot's edge rows and columns belong to it: a value without deviation lies on its bottom edge.
    // Declared before the painter, so that what the painter still holds is drawn before the clip goes.
    const ClipToPlot clip(canvas, plot);
    TrackPainter painter(canvas, style);
    // The last n values of the part for the moving average; `newest` is where the last one went. A value
    // outside the period is turned into pixels only when a value inside it needs the window, so a
    // narrow period costs little more than a look at each time stamp.
    struct Slot {
        TCoordinates point;
        PTrackValue value = nullptr;
        bool computed = false;
    };
    std::vector<Slot> window(static_cast<size_t>(n));
    for (const RTimeRange& part : *holder.getTrackParts()) {
        if (!part.reachesInto(startTime, endTime))
            continue;
        TCoordinates previous = TCoordinates::CreateNew();
        PTrackValue previousValue = nullptr;
        int64_t sumY = 0, sumMax = 0, sumMin = 0; // of the computed points in the window
        qsizetype count = 0;
        int newest = n - 1;
        int pending = 0; // values in the window not yet computed
        const qsizetype total = part.values.size();
        for (const PTrackValue value : part.values) {
            if (++newest == n)
                newest = 0;
            Slot& slot = window[size_t(newest)];
            if (count >= n) {
                if (slot.computed) {
                    sumY -= slot.point.y;
                    sumMax -= slot.point.max;
                    sumMin -= slot.point.min;
                } else {
                    --pending;
                }
            }
            slot.value = value;
            slot.computed = false;
            ++pending;
            ++count;
            if (!InShownPeriod(value->TimeStamp, startTime, endTime))
                continue;

            // Values outside the period still feed the window.
            const int inWindow = int(std::min<qsizetype>(count, n));
            for (int k = 0, i = newest; k < inWindow && pending > 0; ++k) {
                Slot& s = window[size_t(i)];
                if (!s.computed) {
                    s.point = pointOf(context, xScale, yScale, *s.value, part.Steps);
                    s.computed = true;
                    sumY += s.point.y;
                    sumMax += s.point.max;
                    sumMin += s.point.min;
                    --pending;
                }
                if (--i < 0)
                    i = n - 1;
            }

            if (count >= n) {
                int middle = newest - n / 2;
                if (middle < 0)
                    middle += n;
                TCoordinates smoothed = window[size_t(middle)].point;
                smoothed.y = int(sumY / n);
                smoothed.max = int(sumMax / n);
                smoothed.min = int(sumMin / n);
                if (style.LineStyle == 2)
                    painter.DrawErrorBar(slot.point);
                painter.DrawPointSegment(smoothed, count == n, count == total, previous);
                if (style.LineStyle == 3)
                    painter.DrawMinMaxLines(smoothed, previous);
                previous = smoothed;
            }
            if (style.CalculateIntegral && previousValue)
                holder.current_integral += (value->TimeStamp - previousValue->TimeStamp) * 24
                    * (previousValue->Result.MeanValue + value->Result.MeanValue) / 2;
            previousValue = value;
        }
        // The parts are drawn one after the other: the bars of the next lie over this one's line.
        painter.flush();
    }
}

void UpdateValueRange(const TTrackValue& value, double& min, double& max, uint8_t lineStyle)
{
    const TResult& r = value.Result;
    if (r.Deviation == -1)
        return;
    auto include = [&](double v) {
        min = std::min(min, v);
        max = std::max(max, v);
    };
    switch (lineStyle) {
    case 0:
    case 1:
        include(r.MeanValue);
        break;
    case 2: {
        const double below = r.MeanValue - r.MeanValue * r.Deviation / 100;
        const double above = r.MeanValue + r.MeanValue * r.Deviation / 100;
        if (below < min)
            min = below;
        if (above > max)
            max = above;
        break;
    }
    case 3:
        include(r.Maximum);
        include(r.MeanValue);
        include(r.Minimum);
        break;
    default:
        break;
    }
}

void AutoScaleTracks(PTrack trackListRoot, TDateTime startTime, TDateTime endTime)
{
    for (PTrack track = trackListRoot; track; track = track->NextTrackPtr) {
        TTrackStyle& style = track->Style;
        if (!style.AutoScale || !style.Visible)
            continue;
        double min = style.ScaleMinimum;
        double max = style.ScaleMaximum;
        bool first = true;
        for (PTrackValue v = track->FirstValuePtr; v; v = v->NextValue) {
            if (!InShownPeriod(v->TimeStamp, startTime, endTime))
                continue;
            if (first) {
                first = false;
                if (style.LineStyle <= 1) {
                    min = max = v->Result.MeanValue;
                } else if (style.LineStyle <= 3) {
                    min = std::min(v->Result.Minimum, v->Result.Maximum);
                    max = std::max(v->Result.Minimum, v->Result.Maximum);
                }
            }
            UpdateValueRange(*v, min, max, style.LineStyle);
        }
        style.ScaleMinimum = min;
        style.ScaleMaximum = max;
        qCDebug(lcDiagram).noquote() << QStringLiteral("Min/Max: %1 / %2 ")
                                            .arg(FloatToStrF(min, TFloatFormat::Fixed, 15, 2),
                                                 FloatToStrF(max, TFloatFormat::Fixed, 15, 2));
    }
}

void TDiagramState::AutoScaleTracks() { ::AutoScaleTracks(TrackListRoot, SelectedStartTime, SelectedEndTime); }

QList<TTrackHolder*> TDiagramState::trackHolders() const
{
    QList<TTrackHolder*> holders;
    for (const auto& entry : TrackEntries)
        holders.append(entry.get());
    return holders;
}

void TDiagramState::DrawDiagram(QPainter& canvas, const TPixelRect& rect)
{
    if (!(SelectedStartTime < SelectedEndTime))
        std::swap(SelectedStartTime, SelectedEndTime);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    // Texts stand on boxes of the sheet's colour.
    canvas.setBackgroundMode(Qt::OpaqueMode);
    canvas.setBackground(BackgroundColor);

    // The sheet.
    canvas.setPen(linePen(Qt::black, 1));
    canvas.setBrush(BackgroundColor);
    canvas.drawRect(QRect(rect.Left + 1, rect.Top + 1, rect.Width() - 2, rect.Height() - 2));

    const int height = rect.Height();
    const int topMargin = std::max(60, RoundPixel(0.08 * height));
    const int bottomMargin = std::max(100, RoundPixel(0.15 * height));
    const int plotHeight = height - topMargin - bottomMargin;
    const int plotTop = rect.Top + topMargin;
    const int plotBottom = plotTop + plotHeight;

    const int dpi = canvas.device() ? canvas.device()->logicalDpiY() : 96;
    const QFont axisFont = DiagramFont(8, dpi);
    const int h = axisFont.pixelSize();
    const int column = h + 21;
    canvas.setFont(axisFont);
    const int textHeight = canvas.fontMetrics().height();
    auto textWidth = [&](const QString& text) { return canvas.fontMetrics().horizontalAdvance(text); };

    // Value axes, the first track of a side outermost.
    int plotLeft = rect.Left + column + 15;
    int plotRight = rect.Right - 15;
    int nextLeft = rect.Left + column;
    int nextRight = rect.Right - column;
    const uint8_t divisions = ValueDivisions(plotHeight);
    auto valueY = [&](double v, const TValueScale& scale) {
        return plotBottom - RoundPixel((v - scale.Min) * plotHeight / std::fabs(scale.Max - scale.Min));
    };
    for (PTrack track = TrackListRoot; track; track = track->NextTrackPtr) {
        if (!track->Visible)
            continue;
        const QColor color = ColorFromTColor(track->Style.LineColor);
        const bool left = track->Style.YAxisPosition == 0;
        int x = 0;
        if (left) {
            x = nextLeft;
            plotLeft = x + 15;
            nextLeft += column;
        } else {
            x = nextRight;
            plotRight = x - 15;
            nextRight -= column;
        }
        canvas.setPen(linePen(color, 3));
        canvas.drawLine(x, plotTop, x, plotBottom);

        const int labelX = left ? x - h - 10 : x + 5;
        const QString unit = QLatin1Char('[') + track->TrackUnit + QLatin1Char(']');
        drawRotatedText(canvas, labelX, rect.Top + textWidth(unit) + 5, unit);

        const TValueScale scale = CalcValueScale(track->Style.ScaleMinimum, track->Style.ScaleMaximum, divisions);
        const QList<double> ticks = ScaleTicks(scale, divisions);
        // The name runs up from the bottom of the sheet in the same column as the tick labels: a long
        // one is shortened in its middle so that it ends 5 pixels below the lowest label.
        int nameEnd = plotBottom;
        for (double v : ticks)
            nameEnd = std::max(nameEnd, valueY(v, scale) + textWidth(ValueTickLabel(v, scale)) / 2);
        const int nameRoom = std::max(0, rect.Bottom - 5 - (nameEnd + 5));
        const QString name = canvas.fontMetrics().elidedText(track->TrackValue, Qt::ElideMiddle, nameRoom);
        if (textWidth(name) <= nameRoom)
            drawRotatedText(canvas, labelX, rect.Bottom - 5, name);

        canvas.setPen(linePen(color, 1));
        for (double v : ticks) {
            const int y = valueY(v, scale);
            canvas.drawLine(x, y, left ? x + 15 : x - 15, y);
            const QString label = ValueTickLabel(v, scale);
            drawRotatedText(canvas, labelX, y + textWidth(label) / 2, label);
        }
    }

    const QColor gridColor = BlackBackground ? QColor(128, 128, 128) : QColor(192, 192, 192);
    if (const PTrack cursorTrack = trackAt(TrackListRoot, CursorTrackIndex)) {
        const TValueScale scale =
            CalcValueScale(cursorTrack->Style.ScaleMinimum, cursorTrack->Style.ScaleMaximum, divisions);
        ActualYScaleMax = scale.Max;
        ActualYScaleMin = scale.Min;
        if (ActualYScaleMax == ActualYScaleMin)
            ActualYScaleMax += 1;
        if (ValueGrid) {
            canvas.setPen(linePen(gridColor, 1));
            for (double v : ScaleTicks(scale, divisions)) {
                const int y = valueY(v, scale);
                canvas.drawLine(plotLeft, y, plotRight, y);
            }
        }
    }

    // Time axis and its ticks.
    canvas.setPen(linePen(LabelColor, 3));
    canvas.drawLine(plotLeft, plotBottom, plotRight, plotBottom);
    const int plotWidth = plotRight - plotLeft;
    const uint8_t timeDivisions = TimeDivisions(plotWidth, h);
    const TValueScale timeScale = CalcTimeScale(SelectedStartTime, SelectedEndTime, timeDivisions);
    // An empty diagram has no period: its axis names no times, neither of a list it showed before nor
    // of the calendar's origin.
    const QList<double> timeTicks = TrackListRoot ? ScaleTicks(timeScale, timeDivisions) : QList<double>();
    for (double t : timeTicks) {
        const int x = plotLeft + RoundPixel((t - timeScale.Min) * plotWidth / (timeScale.Max - timeScale.Min));
        canvas.setPen(linePen(gridColor, 1));
        canvas.drawLine(x, plotBottom + 15, x, TimeGrid ? plotTop : plotBottom);
        canvas.setPen(LabelColor);
        const QString date = DiagramDateText(t);
        const QString time = DiagramTimeText(t);
        drawRotatedText(canvas, x - textHeight, plotBottom + textWidth(date) + 5, date);
        drawRotatedText(canvas, x, plotBottom + textWidth(time) + 5, time);
    }

    DiagramRect = TPixelRect{plotLeft, plotTop, plotRight, plotBottom};

    for (const auto& entry : TrackEntries) {
        TTrackHolder* holder = entry.get();
        if (!holder || !holder->Track)
            continue;
        const TValueScale scale =
            CalcValueScale(holder->Track->Style.ScaleMinimum, holder->Track->Style.ScaleMaximum, divisions);
        DrawTrack(canvas, DiagramRect, timeScale.Min, timeScale.Max, scale.Min, scale.Max, *holder);
    }

    // Title and integral on one line in the top margin, the subtitle at the bottom.
    canvas.setBackground(BackgroundColor);
    canvas.setFont(DiagramFont(12, dpi));
    canvas.setPen(LabelColor);
    const int titleY = rect.Top + topMargin / 2 - canvas.fontMetrics().height() / 2;
    drawTextAt(canvas, plotLeft + plotWidth / 2 - textWidth(DiagramTitle) / 2, titleY, DiagramTitle);

    if (SelectedEntry >= 0 && size_t(SelectedEntry) < TrackEntries.size()) {
        const TTrackHolder* holder = TrackEntries[size_t(SelectedEntry)].get();
        if (holder && holder->Track && holder->Track->Style.CalculateIntegral) {
            const QString text = QStringLiteral("Integral: %1 (%2) * %3")
                                     .arg(FloatToStrF(holder->current_integral, TFloatFormat::Fixed, 15, 2),
                                          holder->Track->TrackUnit, QStringLiteral("h"));
            canvas.setPen(ColorFromTColor(holder->Track->Style.LineColor));
            drawTextAt(canvas, plotRight - 5 - textWidth(text), titleY, text);
            canvas.setPen(LabelColor);
        }
    }

    canvas.setFont(axisFont);
    drawTextAt(canvas, plotLeft + plotWidth / 2 - textWidth(DiagramSubTitle) / 2, rect.Bottom - 5 - textHeight,
               DiagramSubTitle);

    canvas.restore();
    DiagramRefreshed = true;
}
