#include "ZEMT_Diagram.h"

#include "DataFileBuilder.h"
#include "Format.h"
#include "SPEC_Definitions.h"
#include "Screenshot.h"
#include "TextRecorder.h"
#include "TrackListBuilder.h"
#include "ZEMT_AsciiExport.h"
#include "ZEMT_DataManagement.h"
#include "ZEMT_Tools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <utility>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

constexpr double Second = 1.0 / 86400;
constexpr double Minute = 60 * Second;
constexpr double Hour = 3600 * Second;
// 2023-03-15 00:00, any day serves.
constexpr double Day0 = 45000;

const QColor Marker(1, 2, 3);
const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor Blue(0, 0, 255);
constexpr int32_t RedT = 0x0000FF;
constexpr int32_t GreenT = 0x008000;
constexpr int32_t BlueT = 0xFF0000;

// A canvas of 96 dots per inch, filled with a colour nothing paints, so untouched pixels show.
QImage canvasImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Marker);
    return image;
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

int countColor(const QImage& image, const QColor& color, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == color ? 1 : 0;
    return n;
}

class FixedFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
    }
    void TearDown() override { FormatSettings() = saved; }
    TFormatSettings saved;
};

// ---------------------------------------------------------------------------------------------------------
// Scales

struct ValueScaleCase {
    const char* name;
    double lower, upper;
    uint8_t divisions;
    double step, min, max;
    int ticks;
};

TEST(ValueScale, StepsBoundsAndTicks)
{
    // Single-precision tenths: 0.1 lies between 13421772 and 13421773 times 2^-27.
    const double tenthDown = 13421772.0 / 134217728.0;
    const double tenthUp = 13421773.0 / 134217728.0;
    const ValueScaleCase cases[] = {
        {"0 to 73 in 5: step 14.6 rounds to 10", 0, 73, 5, 10, 0, 80, 9},
        {"12 to 347 in 10: step 33.5 rounds to 30", 12, 347, 10, 30, 10, 350, 12},
        // Equal bounds widen to 4 .. 6: step 0.4 in the tenths; the bounds are multiples of the tenth
        // rounded down (40 of them) and up (60 of them) in single precision.
        {"equal bounds 5 and 5", 5, 5, 5, 0.4, 40 * tenthDown, 60 * tenthUp, 6},
        // Downwards the single-precision tenth lies below 0.1, so -1 is 10.0000006 of them and rounds to -11.
        {"equal bounds 0 and 0", 0, 0, 10, 0.2, -11 * tenthDown, 10 * tenthUp, 11},
        // 10^12 over 10^0 no longer fits 32 bits; the result must not wrap.
        {"near 1e12 with a step of 10", 1e12, 1e12 + 50, 5, 10, 1e12, 1e12 + 50, 6},
        {"negative range", -347, -12, 10, 30, -350, -10, 12},
        {"no divisions count as one", 0, 73, 0, 70, 0, 80, 2},
    };
    for (const ValueScaleCase& c : cases) {
        const TValueScale s = CalcValueScale(c.lower, c.upper, c.divisions);
        EXPECT_DOUBLE_EQ(s.Step, c.step) << c.name;
        EXPECT_EQ(s.Min, c.min) << c.name;
        EXPECT_EQ(s.Max, c.max) << c.name;
        EXPECT_EQ(s.FirstTick, s.Min) << c.name;
        EXPECT_TRUE(s.Aligned) << c.name;
        EXPECT_EQ(ScaleTicks(s, c.divisions).size(), c.ticks) << c.name;
    }
}

TEST(ValueScale, StepsBeyondTwentyDecadesTakeTheFixedAxis)
{
    struct Case {
        const char* name;
        double lower, upper;
        bool fallback;
    };
    const Case cases[] = {
        {"step 5e-20 (decade -20)", 0, 2.5e-19, true},
        {"step 2e-19 (decade -19)", 0, 1e-18, false},
        {"step 5e20 (decade 20)", 0, 2.5e21, true},
        {"step 5e18 (decade 18)", 0, 2.5e19, false},
        {"infinite bound", 0, std::numeric_limits<double>::infinity(), true},
        {"bound not a number", std::numeric_limits<double>::quiet_NaN(), 1, true},
    };
    for (const Case& c : cases) {
        const TValueScale s = CalcValueScale(c.lower, c.upper, 5);
        if (c.fallback) {
            EXPECT_EQ(s.Step, 2) << c.name;
            EXPECT_EQ(s.Min, -10) << c.name;
            EXPECT_EQ(s.Max, 10) << c.name;
            EXPECT_EQ(s.FirstTick, -10) << c.name;
        } else {
            EXPECT_NE(s.Min, -10) << c.name;
            EXPECT_NEAR(s.Step / (c.upper / 5), 1.0, 1e-12) << c.name;
        }
    }
}

TEST(ValueScale, ATickStepBelowTheSpacingOfDoublesStillEnds)
{
    // 1e12 + 1.5e-4 is 1e12 plus one spacing of doubles (2^-13); the step of 2e-5 cannot move a tick.
    const TValueScale s = CalcValueScale(1e12, 1e12 + 1.5e-4, 5);
    EXPECT_DOUBLE_EQ(s.Step, 2e-5);
    const QList<double> ticks = ScaleTicks(s, 5);
    EXPECT_EQ(ticks.size(), 2 * 5 + 3);
    EXPECT_EQ(ticks.first(), ticks.last());
}

TEST(ValueScale, DecadeRounding)
{
    struct Case {
        const char* name;
        double x;
        int e;
        double down, up;
    };
    const double tenthDown = 13421772.0 / 134217728.0;
    const double tenthUp = 13421773.0 / 134217728.0;
    const Case cases[] = {
        {"73 to tens", 73, 1, 70, 80},
        {"12 to tens", 12, 1, 10, 20},
        {"-12 to tens", -12, 1, -20, -10},
        {"a multiple stays", 350, 1, 350, 350},
        {"0.35 to single-precision tenths", 0.35, -1, 3 * tenthDown, 4 * tenthUp},
        {"beyond 32 bits", 1e12 + 0.5, 0, 1e12, 1e12 + 1},
        {"beyond 32 bits, negative", -3e9 - 0.5, 0, -3000000001.0, -3e9},
        {"hundreds", 1234, 2, 1200, 1300},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundDownToDecade(c.x, c.e), c.down) << c.name;
        EXPECT_EQ(RoundUpToDecade(c.x, c.e), c.up) << c.name;
    }
}

struct TimeScaleCase {
    const char* name;
    double start, end;
    uint8_t divisions;
    double step, firstTick;
    int ticks;
};

TEST(TimeScale, UnitsStepsAndFirstTicks)
{
    const TimeScaleCase cases[] = {
        // 8640 s per division is above an hour: hours, 2.4 rounded to 2; first tick the next whole hour,
        // one hour after a start that lies on the hour. Ticks 07:00, 09:00 ... 05:00 of the next day.
        {"one day in 10", Day0 + 6 * Hour, Day0 + 1 + 6 * Hour, 10, 2 * Hour, Day0 + 7 * Hour, 12},
        // 720 s per division: minutes, 12 of them; first tick the next whole minute.
        {"two hours in 10", Day0 + 10 * Hour + 30 * Second, Day0 + 12 * Hour + 30 * Second, 10, 12 * Minute,
         Day0 + 10 * Hour + Minute, 10},
        // 259200 s per division: days, 3 of them; first tick the next midnight.
        {"30 days in 10", Day0 + 0.5, Day0 + 30.5, 10, 3, Day0 + 1, 10},
        // 3 s per division: seconds; first tick the start cut to its whole second.
        {"30 seconds in 10", Day0 + 12 * Hour + 0.7 * Second, Day0 + 12 * Hour + 30.7 * Second, 10, 3 * Second,
         Day0 + 12 * Hour, 11},
        // A day in one division: 24 hours.
        {"no divisions count as one", Day0 + 6 * Hour, Day0 + 1 + 6 * Hour, 0, 1, Day0 + 7 * Hour, 1},
    };
    for (const TimeScaleCase& c : cases) {
        const TValueScale s = CalcTimeScale(c.start, c.end, c.divisions);
        EXPECT_NEAR(s.Step, c.step, 1e-12) << c.name;
        EXPECT_NEAR(s.FirstTick, c.firstTick, 1e-9) << c.name;
        EXPECT_EQ(s.Min, c.start) << c.name;
        EXPECT_EQ(s.Max, c.end) << c.name;
        EXPECT_EQ(ScaleTicks(s, c.divisions).size(), c.ticks) << c.name;
    }
}

TEST(TimeScale, APeriodOfNoLengthIsWidenedToFiveSeconds)
{
    const TValueScale s = CalcTimeScale(Day0 + 0.5, Day0 + 0.5, 10);
    EXPECT_NEAR(s.Max - s.Min, 5 * Second, 1e-9);
    EXPECT_NEAR(s.Min, Day0 + 0.5, 1e-9);
    // 5 s in 10 divisions rounds to 0 s per division, which becomes 1 s.
    EXPECT_DOUBLE_EQ(s.Step, Second);
    EXPECT_NEAR(s.FirstTick, Day0 + 0.5, 1e-9);
}

TEST(Divisions, ValueAndTimeCounts)
{
    EXPECT_EQ(ValueDivisions(499), 5);
    EXPECT_EQ(ValueDivisions(500), 10);
    EXPECT_EQ(TimeDivisions(440, 11), 10);
    // 1474 / 44 is exactly 33.5: the half goes to the even 34.
    EXPECT_EQ(TimeDivisions(1474, 11), 34);
    EXPECT_EQ(TimeDivisions(0, 11), 0);
}

TEST_F(FixedFormats, TimeAxisTextsOfATickJustShortOfMidnight)
{
    // Ticks are summed up step by step and may fall a rounding error short of midnight.
    EXPECT_EQ(DiagramDateText(Day0 + 1 - 1e-11), QStringLiteral("16.03.2023"));
    EXPECT_EQ(DiagramTimeText(Day0 + 1 - 1e-11), QStringLiteral("00:00:00"));
    EXPECT_EQ(DiagramDateText(Day0 + 0.75), QStringLiteral("15.03.2023"));
    EXPECT_EQ(DiagramTimeText(Day0 + 0.75), QStringLiteral("18:00:00"));
}

TEST(Colors, StylesHoldBlueGreenRed)
{
    EXPECT_EQ(ColorFromTColor(0x0000FF), Red);
    EXPECT_EQ(ColorFromTColor(0x804020), QColor(0x20, 0x40, 0x80));
    EXPECT_EQ(TColorFromColor(QColor(0x20, 0x40, 0x80)), 0x804020);
}

// ---------------------------------------------------------------------------------------------------------
// Value to pixel

TEST(ValueToPoint, RoundsHalvesToEvenAndPlacesBarsAndEnvelopes)
{
    // 512 pixels for one day and 256 pixels for 256 units: time stamps in 512ths of a day and values are
    // pixels exactly.
    TDrawTrackContext context;
    context.StartTime = 0;
    context.EndTime = 1;
    context.LowerScale = 0;
    context.UpperScale = 256;
    context.DiagramSpace = TPixelRect{10, 0, 522, 256};

    TTrackValue v;
    v.TimeStamp = 2.5 / 512;
    v.Result.MeanValue = 1.5;
    v.Result.Deviation = 20; // 20 % of 1.5 is 0.3 pixels: no bar
    v.Result.Minimum = 0.5;
    v.Result.Maximum = 100;
    TCoordinates p = context.ValueToPoint(v, 10.0 / 512);
    EXPECT_EQ(p.x, 12);  // 2.5 -> 2
    EXPECT_EQ(p.y, 254); // 1.5 -> 2
    EXPECT_EQ(p.min, 256);
    EXPECT_EQ(p.max, 156);
    EXPECT_EQ(p.deviation, 0);
    EXPECT_EQ(p.distance, 10);

    v.TimeStamp = 3.5 / 512;
    v.Result.MeanValue = 100;
    v.Result.Deviation = 5; // 5 % of 100 units = 5 pixels
    p = context.ValueToPoint(v, 0);
    EXPECT_EQ(p.x, 14); // 3.5 -> 4
    EXPECT_EQ(p.y, 156);
    EXPECT_EQ(p.deviation, 5);
    EXPECT_EQ(context.absdeviation, 500);

    v.Result.Deviation = -1; // no deviation: the value sits on the bottom edge
    p = context.ValueToPoint(v, 0);
    EXPECT_EQ(p.y, 256);
    EXPECT_EQ(p.deviation, 0);
}

TEST(ValueToPoint, FarValuesStayInsideIntegers)
{
    TDrawTrackContext context;
    context.StartTime = 0;
    context.EndTime = 5 * Second;
    context.LowerScale = 0;
    context.UpperScale = 1e-300;
    context.DiagramSpace = TPixelRect{0, 0, 1600, 900};
    TTrackValue v;
    v.TimeStamp = 3000000; // the last calendar day, seen through a 5-second window
    v.Result.MeanValue = 1e300;
    v.Result.Deviation = 1e300;
    const TCoordinates p = context.ValueToPoint(v, 1e6);
    EXPECT_EQ(p.x, 4194304);
    EXPECT_EQ(p.y, 900 - 4194304);
    EXPECT_EQ(p.deviation, 41943);
}

// ---------------------------------------------------------------------------------------------------------
// Drawing one track. The plot (10, 10)-(410, 210) shows 400 seconds and the values 0 to 200, so a value at
// second s with mean m lands on pixel (10 + s, 210 - m).

constexpr TPixelRect Plot{10, 10, 410, 210};
// The pixels a track may cover: the plot with its edge rows and columns.
QRect plotPixels() { return QRect(QPoint(Plot.Left, Plot.Top), QPoint(Plot.Right, Plot.Bottom)); }

class TrackDrawing : public ::testing::Test {
protected:
    PTrack track(int smoothRange = 0, uint8_t lineStyle = 0, uint8_t width = 1)
    {
        PTrack t = tracks.addTrack(QStringLiteral("Radon"), QStringLiteral("Bq/m3"), RedT);
        t->Style.SmoothRange = smoothRange;
        t->Style.LineStyle = lineStyle;
        t->Style.LineWidth = width;
        return t;
    }
    void value(PTrack t, double second, double mean, double deviation = 0, double minimum = 0, double maximum = 0)
    {
        tracks.addValue(t, Day0 + second * Second, mean, deviation, minimum, maximum);
    }
    QImage draw(PTrack t, double fromSecond = 0, double toSecond = 400)
    {
        QImage image = canvasImage(420, 220);
        TTrackHolder holder(t);
        holder.current_integral = lastIntegral;
        {
            QPainter painter(&image);
            DrawTrack(painter, Plot, Day0 + fromSecond * Second, Day0 + toSecond * Second, 0, 200, holder);
        }
        lastIntegral = holder.current_integral;
        return image;
    }
    TrackListBuilder tracks;
    double lastIntegral = 0;
};

TEST_F(TrackDrawing, WithoutSmoothingEveryValueIsDrawnAtItsPlace)
{
    PTrack t = track();
    for (int i = 0; i < 10; ++i)
        value(t, 10 * i, 10 * i);
    const QImage image = draw(t);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(at(image, 10 + 10 * i, 210 - 10 * i), Red) << "value " << i;
    // Squares of half-size 1 at the first and the last value only; the first, in the plot's corner, is
    // cut at its edges.
    EXPECT_EQ(at(image, 11, 210), Red);
    EXPECT_EQ(at(image, 10, 209), Red);
    EXPECT_EQ(at(image, 9, 211), Marker);
    EXPECT_EQ(at(image, 9, 210), Marker);
    EXPECT_EQ(at(image, 10, 211), Marker);
    EXPECT_EQ(at(image, 101, 119), Red);
    EXPECT_EQ(at(image, 51, 171), Marker); // no square at a middle point
}

TEST_F(TrackDrawing, SmoothingStartsAtTheMiddleOfTheFirstWindow)
{
    // SmoothRange 2: windows of 5. The first point is value 3 at the mean of values 1 to 5, the last is
    // value 8 at the mean of values 6 to 10; values 9 and 10 get no point of their own.
    PTrack t = track(2);
    for (int i = 0; i < 10; ++i)
        value(t, 10 * i, 10 * i);
    const QImage image = draw(t);
    EXPECT_EQ(at(image, 30, 190), Red); // second 20, mean of 0..40 = 20
    EXPECT_EQ(at(image, 29, 189), Red); // its square
    EXPECT_EQ(at(image, 80, 140), Red); // second 70, mean of 50..90 = 70
    EXPECT_EQ(at(image, 81, 139), Red); // the part's last square
    EXPECT_EQ(at(image, 20, 200), Marker);
    EXPECT_EQ(at(image, 10, 210), Marker);
    EXPECT_EQ(at(image, 90, 130), Marker);
    EXPECT_EQ(at(image, 100, 120), Marker);
}

TEST_F(TrackDrawing, APartShorterThanTheWindowIsNotDrawn)
{
    PTrack t = track(5); // windows of 11
    for (int i = 0; i < 10; ++i)
        value(t, 10 * i, 100);
    const QImage image = draw(t);
    EXPECT_EQ(countColor(image, Red, image.rect()), 0);
}

TEST_F(TrackDrawing, AValueWithoutDeviationSitsOnTheBottomEdge)
{
    PTrack t = track();
    value(t, 0, 100);
    value(t, 10, 100, -1);
    value(t, 20, 100);
    const QImage image = draw(t);
    EXPECT_EQ(at(image, 20, 210), Red);
    EXPECT_EQ(at(image, 20, 110), Marker);
}

TEST_F(TrackDrawing, TwoPartsAreNeverJoined)
{
    PTrack t = track();
    for (int s = 0; s <= 50; s += 10)
        value(t, s, 100);
    for (int s = 200; s <= 250; s += 10) // a gap of 150 s against a spacing of 10 s: a new part
        value(t, s, 100);
    const QImage image = draw(t);
    EXPECT_EQ(at(image, 30, 110), Red);
    EXPECT_EQ(at(image, 230, 110), Red);
    EXPECT_EQ(at(image, 130, 110), Marker);
    // Each part has its first and last squares.
    EXPECT_EQ(at(image, 61, 111), Red);
    EXPECT_EQ(at(image, 209, 109), Red);
}

TEST_F(TrackDrawing, ErrorBarsStandAtTheRawNewestValue)
{
    // SmoothRange 1: the first point is value 2 (second 10), drawn when value 3 (second 20) arrives, whose
    // bar is drawn then. 20 % of 100 units is a bar of 20 pixels each way; caps 5 pixels each way (half
    // the 10-pixel spacing).
    PTrack t = track(1, 2);
    for (int s = 0; s <= 60; s += 10)
        value(t, s, 100, 20);
    const QImage image = draw(t);
    const QColor grey(128, 128, 128);
    EXPECT_EQ(at(image, 10, 95), Marker); // first value: window not yet full
    EXPECT_EQ(at(image, 20, 95), Marker); // second value: neither
    EXPECT_EQ(at(image, 30, 95), grey);
    EXPECT_EQ(at(image, 25, 90), grey);
    EXPECT_EQ(at(image, 35, 130), grey);
    EXPECT_EQ(at(image, 70, 95), grey);
    // The line follows the smoothed points (seconds 10 to 50) and covers the bars it crosses; the last
    // bar (second 60) is drawn after the last segment and stays grey where the line does not reach.
    EXPECT_EQ(at(image, 40, 110), Red);
    EXPECT_EQ(at(image, 70, 110), grey);
}

TEST_F(TrackDrawing, MinimumAndMaximumLinesAndMarks)
{
    PTrack minmax = track(0, 3);
    for (int s = 0; s <= 100; s += 20)
        value(minmax, s, 100, 0, 50, 150);
    QImage image = draw(minmax);
    EXPECT_EQ(at(image, 50, 160), Red);
    EXPECT_EQ(at(image, 50, 60), Red);
    EXPECT_EQ(at(image, 50, 110), Red);

    // Marking draws a square of half-size 3 around every point of a 2-pixel line.
    PTrack marking = track(0, 1, 2);
    PTrack line = track(0, 0, 2);
    for (PTrack t : {marking, line})
        for (int s = 0; s <= 100; s += 20)
            value(t, s, 100);
    EXPECT_EQ(at(draw(marking), 52, 112), Red);
    EXPECT_EQ(at(draw(line), 52, 112), Marker);
}

TEST_F(TrackDrawing, IntegralIsTheTrapezoidSumInHours)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> values; // minute, mean
        double from, to;                               // minutes
        double integral;
    };
    std::vector<std::pair<double, double>> sixHours, twoParts, ramp;
    for (int m = 0; m <= 360; m += 10)
        sixHours.push_back({m, 10});
    for (int m = 0; m <= 60; m += 10)
        twoParts.push_back({m, 10});
    for (int m = 120; m <= 180; m += 10) // an hour of gap: a part of its own
        twoParts.push_back({m, 10});
    for (int m = 0; m <= 60; m += 10)
        ramp.push_back({m, m}); // 0 to 60 in an hour: 30 units * 1 h
    const Case cases[] = {
        {"constant 10 over 6 hours", sixHours, 0, 360, 60},
        {"the span between parts is not counted", twoParts, 0, 180, 20},
        {"only values in the period", sixHours, 0, 30, 5},
        {"a rising mean", ramp, 0, 60, 30},
    };
    for (const Case& c : cases) {
        TrackListBuilder own;
        PTrack t = own.addTrack(QStringLiteral("Radon"), QStringLiteral("Bq/m3"), RedT);
        t->Style.CalculateIntegral = true;
        for (const auto& [minute, mean] : c.values)
            own.addValue(t, Day0 + minute * Minute, mean);
        TTrackHolder holder(t);
        QImage image = canvasImage(420, 220);
        QPainter painter(&image);
        DrawTrack(painter, Plot, Day0 + c.from * Minute, Day0 + c.to * Minute, 0, 200, holder);
        EXPECT_NEAR(holder.current_integral, c.integral, 1e-6) << c.name;
    }
}

TEST_F(TrackDrawing, AnInvisibleTrackKeepsItsIntegralAndDrawsNothing)
{
    PTrack t = track();
    t->Style.CalculateIntegral = true;
    for (int s = 0; s <= 60; s += 10)
        value(t, s, 10);
    t->Style.Visible = false;
    lastIntegral = 7;
    const QImage image = draw(t);
    EXPECT_EQ(lastIntegral, 7);
    EXPECT_EQ(countColor(image, Red, image.rect()), 0);
}

TEST_F(TrackDrawing, ManyValuesPerColumnGiveTheSamePixelsAsOneLinePerValue)
{
    // Eight values per second, so eight per pixel column, wandering over the plot; the picture must equal
    // drawing a line from every value to the one before it (and a square at every marked one) inside the
    // plot, for every line width.
    std::vector<QPoint> points;
    uint32_t seed = 12345;
    int mean = 100;
    for (int i = 0; i < 8 * 390; ++i) {
        seed = seed * 1103515245u + 12345u;
        mean = std::clamp(mean + int((seed >> 16) % 31) - 15, 5, 195);
        points.push_back(QPoint(10 + i / 8, 210 - mean));
    }
    for (uint8_t lineStyle : {0, 1}) {
        for (uint8_t width = 1; width <= 5; ++width) {
            PTrack t = track(0, lineStyle, width);
            for (size_t i = 0; i < points.size(); ++i)
                value(t, int(i) / 8, 210 - points[i].y());
            const QImage drawn = draw(t);

            QImage expected = canvasImage(420, 220);
            {
                QPainter painter(&expected);
                painter.setClipRect(plotPixels());
                painter.setPen(QPen(Red, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                for (size_t i = 1; i < points.size(); ++i)
                    painter.drawLine(points[i], points[i - 1]);
                // Squares of half-size 3 * width div 2 at the first and last point, with marks at all.
                painter.setBrush(Red);
                painter.setPen(QPen(Red, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                const int half = 3 * width / 2;
                for (size_t i = 0; i < points.size(); ++i)
                    if (lineStyle == 1 || i == 0 || i + 1 == points.size())
                        painter.drawRect(QRect(points[i].x() - half, points[i].y() - half, 2 * half, 2 * half));
            }
            int differing = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    differing += drawn.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0) << "line style " << int(lineStyle) << ", width " << int(width);
        }
    }
}

// The error bars of a track as DrawTrack places them (SmoothRange 0), drawn by hand: value by value (its
// bar, then its square and its segment, in the order of the drawing steps) or every bar of a part first
// and the line over them; inside the plot.
QImage handDrawnErrorBars(PTrack t, bool valueByValue)
{
    QImage image = canvasImage(420, 220);
    TDrawTrackContext context;
    context.StartTime = Day0;
    context.EndTime = Day0 + 400 * Second;
    context.LowerScale = 0;
    context.UpperScale = 200;
    context.DiagramSpace = Plot;
    const int width = t->Style.LineWidth;
    const QPen grey(QColor(128, 128, 128), width / 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen line(Red, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen square(Red, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    QPainter painter(&image);
    painter.setClipRect(plotPixels());
    painter.setBrush(Red);
    TTrackHolder holder(t);
    for (const RTimeRange& part : *holder.getTrackParts()) {
        std::vector<TCoordinates> points;
        for (const PTrackValue v : part.values)
            points.push_back(context.ValueToPoint(*v, part.Steps));
        const auto bar = [&](const TCoordinates& p) {
            if (p.deviation < 1)
                return;
            const int half = std::min(std::abs(p.distance) / 2, 5 * width);
            painter.setPen(grey);
            painter.drawLine(p.x, p.y + p.deviation, p.x, p.y - p.deviation);
            painter.drawLine(p.x + half, p.y + p.deviation, p.x - half, p.y + p.deviation);
            painter.drawLine(p.x + half, p.y - p.deviation, p.x - half, p.y - p.deviation);
        };
        const auto segment = [&](size_t i) {
            const TCoordinates& p = points[i];
            if (i == 0 || i + 1 == points.size()) {
                const int half = 3 * width / 2;
                painter.setPen(square);
                painter.drawRect(QRect(p.x - half, p.y - half, 2 * half, 2 * half));
            }
            if (i > 0) {
                painter.setPen(line);
                painter.drawLine(p.x, p.y, points[i - 1].x, points[i - 1].y);
            }
        };
        for (size_t i = 0; i < points.size(); ++i) {
            if (valueByValue)
                bar(points[i]);
            else if (i == 0)
                for (const TCoordinates& p : points)
                    bar(p);
            segment(i);
        }
    }
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return differing;
}

TEST_F(TrackDrawing, ErrorBarsLieUnderTheLine)
{
    using Fill = std::function<void(PTrack)>;
    const struct {
        const char* name;
        Fill fill;
        bool valueByValue; // no bar reaches back over an earlier segment or square
    } cases[] = {
        // 30 seconds apart (caps of 5 to 15 pixels each way) in two parts.
        {"sparse",
         [this](PTrack t) {
             for (int s = 0; s <= 120; s += 30)
                 value(t, s, 100 + (s % 60), 10 + s / 10);
             for (int s = 280; s <= 380; s += 30) // a gap of 160 s: a part of its own
                 value(t, s, 60, 25);
         },
         true},
        // Eight values per pixel column wandering over the plot: the bars of a column overlap.
        {"dense",
         [this](PTrack t) {
             uint32_t seed = 777;
             int mean = 100;
             for (int i = 0; i < 8 * 390; ++i) {
                 seed = seed * 1103515245u + 12345u;
                 mean = std::clamp(mean + int((seed >> 16) % 31) - 15, 40, 160);
                 value(t, i / 8, mean, 10 + int((seed >> 8) % 20));
             }
         },
         false},
        // Short bars far apart in each column, some of them touching.
        {"apart in a column",
         [this](PTrack t) {
             for (int i = 0; i < 6 * 390; ++i) {
                 const int k = i % 6;
                 value(t, i / 6, k < 3 ? 50 + 4 * k + (i / 6) % 3 : 150 - 4 * (k - 3), 5);
             }
         },
         false},
        // Values 4 seconds apart (caps of 2 pixels each way), two or three of them at each time.
        {"caps in a column",
         [this](PTrack t) {
             value(t, 0, 100, 10);
             for (int s = 4; s <= 380; s += 4) {
                 value(t, s, 90 + s % 20, 10);
                 value(t, s, 100, 8);
                 if (s % 8 == 0)
                     value(t, s, 140, 3);
             }
         },
         false},
    };
    for (const auto& c : cases) {
        for (uint8_t width = 1; width <= 5; ++width) {
            PTrack t = track(0, 2, width);
            c.fill(t);
            const QImage drawn = draw(t);
            EXPECT_EQ(differingPixels(drawn, handDrawnErrorBars(t, c.valueByValue)), 0)
                << c.name << ", width " << int(width);
            EXPECT_GT(countColor(drawn, QColor(128, 128, 128), drawn.rect()), 100)
                << c.name << ", width " << int(width);
        }
    }
}

// A canvas that counts the line calls made with the grey pen of the error bars.
class LineCountingEngine : public QPaintEngine {
public:
    LineCountingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    int greyCalls = 0;
    int greyLines = 0;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
    }
    void drawLines(const QLine* lines, int count) override
    {
        Q_UNUSED(lines);
        count_(count);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        Q_UNUSED(lines);
        count_(count);
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    Type type() const override { return User; }

private:
    void count_(int count)
    {
        if (m_pen.color() == QColor(128, 128, 128)) {
            ++greyCalls;
            greyLines += count;
        }
    }
    QPen m_pen;
};

class LineCountingCanvas : public QPaintDevice {
public:
    LineCountingEngine engine;
    QPaintEngine* paintEngine() const override { return const_cast<LineCountingEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 420;
        case PdmHeight: return 220;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1000;
        }
    }
};

TEST_F(TrackDrawing, TheErrorBarsOfAPartAreDrawnInOneCall)
{
    // 26 values 4 seconds apart, a gap, 26 more: two parts, 52 bars of three lines (caps of 2 pixels
    // each way).
    PTrack t = track(0, 2);
    for (int s = 0; s <= 100; s += 4)
        value(t, s, 100, 10);
    for (int s = 250; s <= 350; s += 4)
        value(t, s, 100, 10);
    TTrackHolder holder(t);
    ASSERT_EQ(holder.getTrackParts()->size(), qsizetype(2));
    LineCountingCanvas canvas;
    {
        QPainter painter(&canvas);
        DrawTrack(painter, Plot, Day0, Day0 + 400 * Second, 0, 200, holder);
    }
    EXPECT_EQ(canvas.engine.greyLines, 3 * 52);
    EXPECT_EQ(canvas.engine.greyCalls, 2);
}

// ---------------------------------------------------------------------------------------------------------
// Automatic scaling

TEST(AutoScale, FitsTheValuesInThePeriod)
{
    struct Value {
        double minute, mean, deviation, minimum, maximum;
    };
    struct Case {
        const char* name;
        uint8_t lineStyle;
        std::vector<Value> values;
        double min, max;
    };
    const Case cases[] = {
        {"line: means", 0, {{0, 3, 0, 0, 0}, {10, 9, 0, 0, 0}, {20, -2, 0, 0, 0}}, -2, 9},
        {"values outside the period are left out", 0, {{0, 3, 0, 0, 0}, {10, 9, 0, 0, 0}, {90, 100, 0, 0, 0}}, 3, 9},
        {"a value without deviation is left out", 1, {{0, 3, 0, 0, 0}, {10, 50, -1, 0, 0}, {20, 9, 0, 0, 0}}, 3, 9},
        {"error bars: mean +- deviation %", 2, {{0, 10, 20, 10, 10}, {10, 20, 10, 20, 20}}, 8, 22},
        {"min/max: envelopes", 3, {{0, 10, 0, 5, 15}, {10, 12, 0, 11, 30}}, 5, 30},
        {"no value in the period keeps the scale", 0, {{90, 3, 0, 0, 0}}, -100, 100},
    };
    for (const Case& c : cases) {
        TrackListBuilder tracks;
        PTrack t = tracks.addTrack(QStringLiteral("Radon"), QStringLiteral("Bq/m3"), RedT);
        t->Style.AutoScale = true;
        t->Style.LineStyle = c.lineStyle;
        for (const Value& v : c.values)
            tracks.addValue(t, Day0 + v.minute * Minute, v.mean, v.deviation, v.minimum, v.maximum);
        AutoScaleTracks(tracks.root(), Day0, Day0 + 60 * Minute);
        EXPECT_DOUBLE_EQ(t->Style.ScaleMinimum, c.min) << c.name;
        EXPECT_DOUBLE_EQ(t->Style.ScaleMaximum, c.max) << c.name;
    }
}

TEST(AutoScale, OnlyVisibleAutoScaledTracks)
{
    TrackListBuilder tracks;
    PTrack fixed = tracks.addTrack(QStringLiteral("a"), QString(), RedT);
    PTrack hidden = tracks.addTrack(QStringLiteral("b"), QString(), RedT);
    PTrack scaled = tracks.addTrack(QStringLiteral("c"), QString(), RedT);
    hidden->Style.AutoScale = true;
    hidden->Style.Visible = false;
    scaled->Style.AutoScale = true;
    for (PTrack t : {fixed, hidden, scaled})
        tracks.addValue(t, Day0, 42);
    AutoScaleTracks(tracks.root(), Day0, Day0 + 1);
    EXPECT_EQ(fixed->Style.ScaleMaximum, 100);
    EXPECT_EQ(hidden->Style.ScaleMaximum, 100);
    EXPECT_EQ(scaled->Style.ScaleMinimum, 42);
    EXPECT_EQ(scaled->Style.ScaleMaximum, 42);
}

// ---------------------------------------------------------------------------------------------------------
// The whole diagram in a 1600 x 900 picture at 96 dots per inch. The axis font is 8 points = 10.67, so
// 11 pixels high; an axis column is 11 + 21 = 32 pixels. Margins: top 8 % of 900 = 72, bottom 15 % = 135;
// the plot runs from y 72 to 765 (693 high, so 10 value divisions). Three left tracks put their axes at
// x 32, 64 and 96 and the plot at 96 + 15 = 111 to 1600 - 15 = 1585.

class WholeDiagram : public FixedFormats {
protected:
    void SetUp() override
    {
        FixedFormats::SetUp();
        a = tracks.addTrack(QStringLiteral("Radon"), QStringLiteral("Bq/m3"), RedT);
        b = tracks.addTrack(QStringLiteral("Thoron"), QStringLiteral("Bq/m3"), GreenT);
        c = tracks.addTrack(QStringLiteral("Dose rate"), QStringLiteral("nSv/h"), BlueT);
        // a: 50 all day long; b: four values, fewer than its smoothing window; c: 10 for six hours.
        for (int m = 0; m <= 24 * 60; m += 10)
            tracks.addValue(a, Day0 + 6 * Hour + m * Minute, 50);
        b->Style.SmoothRange = 2;
        for (int m = 0; m < 40; m += 10)
            tracks.addValue(b, Day0 + 12 * Hour + m * Minute, 80);
        c->Style.CalculateIntegral = true;
        for (int m = 0; m <= 6 * 60; m += 10)
            tracks.addValue(c, Day0 + 6 * Hour + m * Minute, 10);

        state.TrackListRoot = tracks.root();
        for (PTrack t = tracks.root(); t; t = t->NextTrackPtr)
            state.TrackEntries.push_back(std::make_unique<TTrackHolder>(t));
        state.SelectedStartTime = Day0 + 6 * Hour;
        state.SelectedEndTime = Day0 + 1 + 6 * Hour;
        state.TimeGrid = true;
        state.ValueGrid = true;
        state.SelectedEntry = 2;
        state.DiagramTitle = QStringLiteral("Cellar");
    }
    QImage paint()
    {
        QImage image = canvasImage(1600, 900);
        QPainter painter(&image);
        state.DrawDiagram(painter, TPixelRect{0, 0, 1600, 900});
        return image;
    }
    TrackListBuilder tracks;
    PTrack a = nullptr, b = nullptr, c = nullptr;
    TDiagramState state;
};

TEST_F(WholeDiagram, SheetFrameAxesAndPlotArea)
{
    const QImage image = paint();
    EXPECT_EQ(at(image, 0, 0), Marker);
    EXPECT_EQ(at(image, 1, 1), Qt::black);
    EXPECT_EQ(at(image, 1599, 899), Qt::black);
    EXPECT_EQ(at(image, 1000, 600), Qt::white);

    EXPECT_EQ(state.DiagramRect, (TPixelRect{111, 72, 1585, 765}));
    struct Axis {
        int x;
        QColor color;
    };
    for (const Axis& axis : {Axis{32, Red}, Axis{64, Green}, Axis{96, Blue}}) {
        // 3 pixels wide from the plot top to its bottom.
        for (int x = axis.x - 1; x <= axis.x + 1; ++x)
            EXPECT_EQ(at(image, x, 400), axis.color) << "axis " << axis.x;
        EXPECT_EQ(at(image, axis.x, 72), axis.color) << "axis " << axis.x;
        EXPECT_EQ(at(image, axis.x, 765), axis.color) << "axis " << axis.x;
        EXPECT_EQ(at(image, axis.x + 3, 400), Qt::white) << "axis " << axis.x;
        // The tick of 0 on the scale -100 to 100: 765 - Round(100 * 693 / 200 = 346.5) = 765 - 346.
        EXPECT_EQ(at(image, axis.x + 10, 419), axis.color) << "axis " << axis.x;
    }
    EXPECT_EQ(state.ActualYScaleMin, -100);
    EXPECT_EQ(state.ActualYScaleMax, 100);
    EXPECT_TRUE(state.DiagramRefreshed);
}

TEST_F(WholeDiagram, TrackLinesAndAPartShorterThanItsWindow)
{
    const QImage image = paint();
    // a at 50: 765 - Round(150 * 3.465 = 519.75) = 245, across the whole plot, with its first square.
    EXPECT_EQ(at(image, 800, 245), Red);
    EXPECT_EQ(at(image, 1500, 245), Red);
    // Its first square (rows 244 to 246) is cut at the plot's left edge, x 111.
    EXPECT_EQ(at(image, 112, 244), Red);
    EXPECT_EQ(at(image, 111, 244), Red);
    EXPECT_EQ(at(image, 110, 244), Qt::white);
    // c at 10: 765 - Round(110 * 3.465 = 381.15) = 384, from 06:00 to 12:00 (x 111 + Round(368.5) = 479).
    EXPECT_EQ(at(image, 300, 384), Blue);
    EXPECT_EQ(at(image, 600, 384), Qt::white);
    // b: four values against a window of five: nothing of it inside the plot.
    EXPECT_EQ(countColor(image, Green, QRect(112, 73, 1472, 691)), 0);
}

TEST_F(WholeDiagram, IntegralReadOutOfTheSelectedEntry)
{
    QImage image = paint();
    EXPECT_NEAR(state.TrackEntries[2]->current_integral, 60, 1e-6);
    const QRect readOut(1585 - 5 - 300, 10, 300, 50);
    EXPECT_GT(countColor(image, Blue, readOut), 0);

    state.SelectedEntry = -1;
    image = paint();
    EXPECT_EQ(countColor(image, Blue, readOut), 0);

    state.SelectedEntry = 0; // a does not calculate its integral
    image = paint();
    EXPECT_EQ(countColor(image, Red, readOut), 0);
}

TEST_F(WholeDiagram, GridColoursOnBothSheets)
{
    struct Sheet {
        const char* name;
        bool black;
        QColor background, label, grid;
    };
    const Sheet sheets[] = {
        {"white sheet", false, Qt::white, Qt::black, QColor(192, 192, 192)},
        {"black sheet", true, Qt::black, Qt::white, QColor(128, 128, 128)},
    };
    for (const Sheet& s : sheets) {
        state.BlackBackground = s.black;
        state.BackgroundColor = s.background;
        state.LabelColor = s.label;
        const QImage image = paint();
        EXPECT_EQ(at(image, 1000, 600), s.background) << s.name;
        // Value grid at the cursor track's tick of 0.
        EXPECT_EQ(at(image, 800, 419), s.grid) << s.name;
        // 1474 pixels / 44 gives 34 time divisions: 2541 s each, minutes, 42 of them. The first tick is
        // 06:01, the second 06:43: 111 + Round(2580 / 86400 * 1474 = 44.02) = 155.
        EXPECT_EQ(at(image, 155, 200), s.grid) << s.name;
        EXPECT_EQ(at(image, 155, 768), s.grid) << s.name; // below the axis, above its label
        // The time axis, 3 pixels wide, in the label colour.
        EXPECT_EQ(at(image, 130, 764), s.label) << s.name;
        EXPECT_EQ(at(image, 130, 766), s.label) << s.name;
    }

    state.TimeGrid = false;
    state.ValueGrid = false;
    const QImage image = paint();
    EXPECT_EQ(at(image, 800, 419), Qt::black) << "no value grid";
    EXPECT_EQ(at(image, 155, 200), Qt::black) << "no time grid";
    EXPECT_EQ(at(image, 155, 768), QColor(128, 128, 128)) << "tick below the axis";
}

TEST_F(WholeDiagram, ASwappedPeriodIsPutInOrder)
{
    std::swap(state.SelectedStartTime, state.SelectedEndTime);
    const QImage image = paint();
    EXPECT_EQ(state.SelectedStartTime, Day0 + 6 * Hour);
    EXPECT_EQ(at(image, 800, 245), Red);
}

// A track whose values lie far beyond its fixed scale draws nothing outside the plot: outside it, the
// picture is the one painted without the track's values (its axis, labels and ticks are drawn the
// same), for every line style, thick lines with marks at the plot's edges, either axis side.
TEST_F(FixedFormats, TracksStayInsideThePlot)
{
    const QColor color(10, 200, 30); // nothing else paints in it
    constexpr int32_t colorT = 0x1EC80A;
    struct Case {
        const char* name;
        uint8_t lineStyle;
        uint8_t width;
        uint8_t side;
    };
    const Case cases[] = {
        {"line", 0, 5, 0},
        {"marking", 1, 5, 0},
        {"error bars", 2, 4, 1},
        {"minimum and maximum", 3, 5, 1},
    };
    const TDateTime start = Day0 + 6 * Hour;
    const TDateTime end = start + 6 * Hour;
    for (const Case& c : cases) {
        TrackListBuilder withValues, withoutValues;
        TDiagramState states[2];
        for (int k = 0; k < 2; ++k) {
            TrackListBuilder& tracks = k == 0 ? withValues : withoutValues;
            PTrack t = tracks.addTrack(QStringLiteral("Temperature"), QStringLiteral("°C"), colorT, c.side);
            t->Style.LineStyle = c.lineStyle;
            t->Style.LineWidth = c.width;
            t->Style.ScaleMinimum = -0.3;
            t->Style.ScaleMaximum = 0.3;
            if (k == 0) {
                // From the period's first to its last instant, swinging from -20 to 7 and back; a few
                // inside the scale, one without deviation (on the bottom edge).
                for (int m = 0; m <= 6 * 60; m += 10) {
                    const double mean = m % 60 == 30 ? 0.1 : (m / 10 % 2 ? 7 : -20);
                    tracks.addValue(t, start + m * Minute, mean, m == 120 ? -1 : 40, mean - 30, mean + 30);
                }
            }
            TDiagramState& state = states[k];
            state.TrackListRoot = tracks.root();
            state.TrackEntries.push_back(std::make_unique<TTrackHolder>(t));
            state.SelectedStartTime = start;
            state.SelectedEndTime = end;
            state.DiagramTitle = QStringLiteral("Cellar");
            state.DiagramSubTitle = QStringLiteral("Fixed scale");
        }
        QImage images[2];
        for (int k = 0; k < 2; ++k) {
            images[k] = canvasImage(1000, 600);
            QPainter painter(&images[k]);
            states[k].DrawDiagram(painter, TPixelRect{0, 0, 1000, 600});
        }
        const TPixelRect plot = states[0].DiagramRect;
        ASSERT_EQ(states[1].DiagramRect, plot) << c.name;
        const QRect inside(QPoint(plot.Left, plot.Top), QPoint(plot.Right, plot.Bottom));
        int outside = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 1000; ++x)
                if (!inside.contains(x, y) && images[0].pixel(x, y) != images[1].pixel(x, y))
                    ++outside;
        EXPECT_EQ(outside, 0) << c.name << ": pixels drawn outside the plot";
        // The track is drawn, on the plot's edges too.
        EXPECT_GT(countColor(images[0], color, inside), 1000) << c.name;
        EXPECT_EQ(countColor(images[1], color, inside.adjusted(1, 1, -1, -1)), 0) << c.name;
        EXPECT_GT(countColor(images[0], color, QRect(plot.Left, plot.Top, plot.Width() + 1, 1)), 0) << c.name;
        EXPECT_GT(countColor(images[0], color, QRect(plot.Left, plot.Bottom, plot.Width() + 1, 1)), 0) << c.name;
        if (c.lineStyle == 1)
            images[0].save(QDir(ScreenshotFolder()).filePath(QStringLiteral("DiagramNarrowFixedScale.png")));
    }
}

// A window that paints the diagram, for the screenshot.
class DiagramView : public QWidget {
public:
    explicit DiagramView(TDiagramState& state)
        : m_state(state)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_state.DrawDiagram(painter, TPixelRect{0, 0, width(), height()});
    }

private:
    TDiagramState& m_state;
};

TEST_F(WholeDiagram, Screenshot)
{
    c->Style.YAxisPosition = 1;
    b->Style.SmoothRange = 0;
    b->Style.LineStyle = 1;
    // Let the tracks wander a little.
    int i = 0;
    for (PTrackValue v = a->FirstValuePtr; v; v = v->NextValue, ++i)
        v->Result.MeanValue = 50 + 30 * std::sin(i / 12.0);
    i = 0;
    for (PTrackValue v = c->FirstValuePtr; v; v = v->NextValue, ++i)
        v->Result.MeanValue = 10 + 20 * std::cos(i / 5.0);
    a->Style.AutoScale = true;
    state.AutoScaleTracks();
    state.DiagramSubTitle = QStringLiteral("Measured with three tracks");
    DiagramView view(state);
    view.resize(1000, 600);
    EXPECT_FALSE(SaveScreenshot(&view, QStringLiteral("DiagramThreeTracks")).isEmpty());
    EXPECT_TRUE(state.DiagramRefreshed);
    // The picture is of the radon track scaled to its own day: from its lowest value, at the 133rd
    // (50 + 30 sin 11), to its highest, at the 20th (50 + 30 sin (19/12)).
    EXPECT_DOUBLE_EQ(a->Style.ScaleMinimum, 50 + 30 * std::sin(11.0));
    EXPECT_DOUBLE_EQ(a->Style.ScaleMaximum, 50 + 30 * std::sin(19 / 12.0));
    EXPECT_EQ(state.DiagramTitle, QStringLiteral("Cellar"));
    EXPECT_EQ(state.TrackEntries.size(), 3u);
}

// ---------------------------------------------------------------------------------------------------------
// The period's values in the diagram and in its exports

// A module on summer time stamps the hour before the clock goes back twice. Its data are written every ten
// minutes from 01:00 to 03:30 on 29 October 2023, the hour from 02:00 stamped twice when repeated: the
// value at index k of the file is stamped Stamps[k] (hour, minute). Read from a data file, the stamps are
// the module's own, whatever the machine's time zone.
struct ModuleStamps {
    std::vector<std::pair<int, int>> Stamps;
};

ModuleStamps everyTenMinutes(bool repeated)
{
    ModuleStamps d;
    for (int m = 60; m < 180; m += 10)
        d.Stamps.push_back({m / 60, m % 60});
    if (repeated)
        for (int m = 120; m < 180; m += 10)
            d.Stamps.push_back({m / 60, m % 60});
    for (int m = 180; m <= 210; m += 10)
        d.Stamps.push_back({m / 60, m % 60});
    return d;
}

const ModuleStamps& summerTimeEnds()
{
    static const ModuleStamps d = everyTenMinutes(true);
    return d;
}

const ModuleStamps& inTimeOrder()
{
    static const ModuleStamps d = everyTenMinutes(false);
    return d;
}

const TDateTime SummerTimeEndDay = EncodeDate(2023, 10, 29);

TDateTime stampOf(std::pair<int, int> t)
{
    return SummerTimeEndDay + EncodeTime(uint16_t(t.first), uint16_t(t.second), 0);
}

TRealTime moduleTime(std::pair<int, int> t)
{
    TRealTime r;
    r.Year = 2023;
    r.Month = 10;
    r.Day = 29;
    r.Hour = uint16_t(t.first);
    r.Min = uint16_t(t.second);
    return r;
}

// A period of the diagram and the values the diagram draws of it.
struct PeriodCase {
    const char* what;
    const ModuleStamps* data;
    std::pair<int, int> start, end;
    std::vector<int> indexes; // of the values in the period, in file order
};

const std::vector<PeriodCase>& periodsAroundTheRepeatedHour()
{
    static const std::vector<PeriodCase> cases = {
        {"inside the repeated hour", &summerTimeEnds(), {2, 0}, {2, 30}, {6, 7, 8, 9, 12, 13, 14, 15}},
        {"reaching out of the repeated hour", &summerTimeEnds(), {2, 30}, {3, 30}, {9, 10, 11, 15, 16, 17, 18, 19, 20, 21}},
        {"reaching into the repeated hour", &summerTimeEnds(), {1, 30}, {2, 10}, {3, 4, 5, 6, 7, 12, 13}},
        {"before the repeated hour", &summerTimeEnds(), {1, 0}, {1, 40}, {0, 1, 2, 3, 4}},
        {"data in time order", &inTimeOrder(), {1, 30}, {2, 30}, {3, 4, 5, 6, 7, 8, 9}},
    };
    return cases;
}

// The track list the data file reader makes of the builder's file, written into Folder.
PTrack readBack(const DataFileBuilder& b, const QTemporaryDir& folder, TZEMT_Configuration& configuration)
{
    const QString file = folder.filePath(QStringLiteral("read.tgb"));
    EXPECT_TRUE(b.save(file));
    PTrack root = nullptr;
    LoadDataFile(QString(), file, nullptr, configuration, root);
    return root;
}

std::vector<PTrackValue> valuesOf(PTrack track)
{
    std::vector<PTrackValue> values;
    for (PTrackValue v = track->FirstValuePtr; v; v = v->NextValue)
        values.push_back(v);
    return values;
}

// A visible track drawn as a plain line of its raw values.
void showPlainly(PTrack track)
{
    track->Visible = true;
    track->Style.Visible = true;
    track->Style.LineStyle = 0;
    track->Style.LineWidth = 1;
    track->Style.SmoothRange = 0;
}

const TPixelRect PeriodPlot{20, 20, 620, 420};

// What the diagram draws of a plainly shown track for a period: each part's values in the period joined by
// lines. The end points of those lines, each value's point once.
std::set<std::pair<int, int>> drawnPoints(PTrack track, TDateTime start, TDateTime end)
{
    TextRecorder page(640, 440);
    {
        QPainter painter(&page);
        TTrackHolder holder(track);
        DrawTrack(painter, PeriodPlot, start, end, 0, 300, holder);
    }
    std::set<std::pair<int, int>> drawn;
    for (const QLineF& l : page.lines) {
        drawn.insert({qRound(l.x1()), qRound(l.y1())});
        drawn.insert({qRound(l.x2()), qRound(l.y2())});
    }
    return drawn;
}

// The points of the values at the given indexes of a track, as the diagram places them for the period.
std::set<std::pair<int, int>> pointsOf(const std::vector<PTrackValue>& values, const std::vector<int>& indexes,
                                       TDateTime start, TDateTime end)
{
    TDrawTrackContext context;
    context.StartTime = start;
    context.EndTime = end;
    context.LowerScale = 0;
    context.UpperScale = 300;
    context.DiagramSpace = PeriodPlot;
    std::set<std::pair<int, int>> points;
    for (int k : indexes) {
        const TCoordinates p = context.ValueToPoint(*values[size_t(k)], 0);
        points.insert({p.x, p.y});
    }
    EXPECT_EQ(points.size(), indexes.size()) << "each value a point of its own";
    return points;
}

// The diagram draws of a period every value stamped in it, from both passes of the hour; the text table
// and the KML file of that period hold exactly those values, in the order of the file. For data in time
// order this is the period's run of values. (The exports used to walk each track from its first value at
// the start until the first value after the end: inside the repeated hour they lost the second pass, and a
// period reaching out of it gained the second pass's values from before its start.)
TEST_F(FixedFormats, TheExportsOfAPeriodHoldTheValuesTheDiagramDrawsOfIt)
{
    for (const PeriodCase& c : periodsAroundTheRepeatedHour()) {
        SCOPED_TRACE(c.what);
        // Two counters of one module with positions: radon 100 + k, thoron 200 + k at index k.
        DataFileBuilder b;
        b.ModuleID.DeviceType = 3;
        b.ModuleID.DeviceNumber = 4714;
        b.ModuleInfo.ModuleName = QStringLiteral("Radon monitor");
        b.component(0, ctCNT16, 14, "RN").ComponentConfiguration =
            SensorBlock(0, QStringLiteral("Radon"), QStringLiteral("Bq/m3"), 0, 1, 0);
        b.component(1, ctCNT16, 14, "TN").ComponentConfiguration =
            SensorBlock(0, QStringLiteral("Thoron"), QStringLiteral("Bq/m3"), 0, 1, 0);
        b.writeHeaderRecords();
        b.dataHeader(0x3, 0);
        for (size_t k = 0; k < c.data->Stamps.size(); ++k)
            b.block(moduleTime(c.data->Stamps[k]),
                    {SensorRecord(int32_t(100 + k), 1, 0, 0, 0), SensorRecord(int32_t(200 + k), 1, 0, 0, 0)}, {1});
        QTemporaryDir dir;
        TZEMT_Configuration configuration{};
        PTrack root = readBack(b, dir, configuration);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->NextTrackPtr, nullptr);
        const PTrack radon = root;
        const PTrack thoron = root->NextTrackPtr;
        showPlainly(radon);
        showPlainly(thoron);
        const std::vector<PTrackValue> radonValues = valuesOf(radon);
        ASSERT_EQ(radonValues.size(), c.data->Stamps.size());
        const TDateTime start = stampOf(c.start);
        const TDateTime end = stampOf(c.end);

        // What the diagram draws of the radon track: the points of the period's values, none more.
        EXPECT_EQ(drawnPoints(radon, start, end), pointsOf(radonValues, c.indexes, start, end));

        // The text table: a row of both tracks per value, in file order.
        QStringList rows;
        for (int k : c.indexes)
            rows << DateTimeToStr(stampOf(c.data->Stamps[size_t(k)])) + QStringLiteral("\t0.000000\t0.000000\t")
                        + QString::number(100 + k) + QLatin1Char('\t') + QString::number(200 + k);
        const QStringList lines = TracksTextLines(root, start, end, true, SummerTimeEndDay);
        EXPECT_EQ(lines.mid(7), rows);

        // The KML file: a placemark per value, named by the selected radon track's value, in file order.
        QStringList names;
        for (int k : c.indexes)
            names << QString::number(100 + k) + QStringLiteral(" Bq/m3");
        QStringList placemarks;
        const QRegularExpression name(QStringLiteral("^<Placemark>.*<name>(.*)</name>"));
        for (const QString& line : KmlLines(root, radon, start, end))
            if (const QRegularExpressionMatch m = name.match(line); m.hasMatch())
                placemarks << m.captured(1);
        EXPECT_EQ(placemarks, names);

        FreeTrackList(root);
    }
}

// The basic data export of a period writes the spectra of the values the diagram draws of it, in the
// order of the file, from both passes of the repeated hour and none from before the start. Where the
// period ends between two values, the spectrum measured over the end (the value after it) closes the
// run, as it always has for data in time order: in the repeated hour that is the value next to the last
// one before the end in either pass. (The export used to walk the chain from the first value at the start
// to the first value at or after the end, as the other exports did.)
TEST_F(FixedFormats, TheBasicDataOfAPeriodAreTheSpectraOfTheValuesTheDiagramDrawsOfIt)
{
    struct Case {
        PeriodCase period;
        std::vector<int> written; // indexes of the spectra written, in file order
    };
    std::vector<Case> cases;
    for (const PeriodCase& p : periodsAroundTheRepeatedHour())
        cases.push_back({p, p.indexes});
    cases.push_back({{"inside the repeated hour, ending between two values", &summerTimeEnds(), {2, 0}, {2, 25},
                      {6, 7, 8, 12, 13, 14}},
                     {6, 7, 8, 9, 12, 13, 14, 15}});
    cases.push_back({{"reaching out of the repeated hour, ending between two values", &summerTimeEnds(), {2, 30},
                      {3, 25}, {9, 10, 11, 15, 16, 17, 18, 19, 20}},
                     {9, 10, 11, 15, 16, 17, 18, 19, 20, 21}});
    cases.push_back({{"data in time order, ending between two values", &inTimeOrder(), {1, 30}, {2, 25},
                      {3, 4, 5, 6, 7, 8}},
                     {3, 4, 5, 6, 7, 8, 9}});

    constexpr int Channels = 64;
    constexpr int32_t SampleTime = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period.what);
        // A spectrometer of 64 channels counting in ten-minute samples. Its first track (calculation mode
        // 3) is the high-energy counts of a sample times the first constant per second of sample time,
        // 100 + k at index k; the spectrum at index k holds 200 + k low-energy counts and 1000 k + i
        // counts in channel i.
        DataFileBuilder b;
        b.ModuleID.DeviceType = 2;
        b.ModuleID.DeviceNumber = 4715;
        b.ModuleID.SoftwareVersion = 7;
        b.ModuleInfo.ModuleName = QStringLiteral("Spectrometer");
        TComponentInformation& component =
            b.component(0, ctSPEC64, int16_t(SpectrumRecordSize(Channels)), "SPEC A");
        component.ComponentRevision = 5;
        component.HardwareCapability = 0x030000; // 64 ADC and spectrum channels
        TSpectrometerConfiguration cfg;
        cfg.SpectrometerName = QStringLiteral("Alpha");
        cfg.CalculationMode = 3;
        cfg.CalibrationConstants[0] = float(SampleTime);
        EncodeSpectrometerConfiguration(cfg, component, 0, 0);
        b.writeHeaderRecords();
        b.dataHeader(0x1, 0);
        const std::vector<std::pair<int, int>>& stamps = c.period.data->Stamps;
        for (size_t k = 0; k < stamps.size(); ++k) {
            std::vector<uint8_t> record(size_t(SpectrumRecordSize(Channels)), 0);
            PutLongWord(uint32_t(SampleTime), record, 0, 0);
            PutLongWord(uint32_t(100 + k), record, 8, 0);
            PutLongWord(uint32_t(200 + k), record, 12, 0);
            for (int i = 0; i < Channels; ++i)
                PutLongWord(uint32_t(1000 * k + size_t(i)), record, uint16_t(16 + 4 * i), 0);
            b.block(moduleTime(stamps[k]), {record});
        }
        QTemporaryDir dir;
        TZEMT_Configuration configuration{};
        PTrack root = readBack(b, dir, configuration);
        ASSERT_NE(root, nullptr);
        const PTrack rate = root;
        ASSERT_TRUE(rate->BasicData);
        showPlainly(rate);
        const std::vector<PTrackValue> values = valuesOf(rate);
        ASSERT_EQ(values.size(), stamps.size());
        ASSERT_EQ(values.back()->Result.MeanValue, 100.0 + double(stamps.size() - 1));
        const TDateTime start = stampOf(c.period.start);
        const TDateTime end = stampOf(c.period.end);

        // What the diagram draws of the track: the points of the period's values, none more.
        EXPECT_EQ(drawnPoints(rate, start, end), pointsOf(values, c.period.indexes, start, end));

        // The export of the basic data of that track, as the export dialog calls it for the period.
        const QString file = dir.filePath(QStringLiteral("basic data.txt"));
        uint8_t code = 0;
        ExportBasicDataText(configuration.ZEMT_ModuleID, configuration.ZEMT_Components[0], rate, start, end, file,
                            code);
        EXPECT_EQ(code, 0);
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Each data row by its time stamp and the index its low-energy counts give, and whether the
        // spectrum is the one measured at that index.
        const auto spectrumAt = [](int k) {
            QStringList counts;
            for (int i = 0; i < Channels; ++i)
                counts << QString::number(1000 * k + i);
            return counts;
        };
        QStringList rows;
        for (const QString& line : QString::fromLatin1(written.readAll()).split(QStringLiteral("\r\n"))) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() <= Channels + 5 || !cells[0].startsWith(QStringLiteral("29.10.2023")))
                continue;
            const int k = cells[4].toInt() - 200;
            const bool itsOwn = cells.mid(cells.size() - Channels) == spectrumAt(k);
            rows << cells[0] + QStringLiteral(" #") + QString::number(k)
                    + (itsOwn ? QString() : QStringLiteral(", another spectrum"));
        }
        QStringList expected;
        for (int k : c.written)
            expected << DateTimeToStr(stampOf(stamps[size_t(k)])) + QStringLiteral(" #") + QString::number(k);
        EXPECT_EQ(rows, expected);

        FreeTrackList(root);
    }
}

} // namespace
