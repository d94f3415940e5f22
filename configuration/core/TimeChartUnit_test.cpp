/*
 * Unit tests for the widget-free core of the time chart. They cover the control table of header
 * and component rows built from a module, the preparation of a cycle for the chart, and the
 * geometry that maps times to pixels, pixels to times and clicks to regions. They also cover step
 * lookup, switch toggles, zoom marks, cycle interval checks and the kept form of cycle names.
 * Painting is checked by drawing into an image and probing single pixels whose colours nothing
 * else covers.
 */
#include "TimeChartUnit.h"

#include "Screenshot.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The availability bit the tests set for a component that takes part; the cases below read it as a
// single bit, so 0x0A and 0x03 take part while 0x08, 0x01 and 0xFD do not.
constexpr uint8_t TakesPart = 0x02;

// A module whose first components get the listed type and availability, in order; ComponentCount
// is set to the number listed, so an empty list gives a module with no components.
TZEMT_Configuration moduleOf(std::initializer_list<std::pair<uint8_t, uint8_t>> TypesAndAvailability)
{
    TZEMT_Configuration m;
    uint8_t i = 0;
    for (const auto& [type, availability] : TypesAndAvailability) {
        m.ZEMT_Components[i].ComponentType = type;
        m.ZEMT_Components[i].ComponentAvailability = availability;
        ++i;
    }
    m.ZEMT_ModuleID.ComponentCount = i;
    return m;
}

// Only the first RowCount rows count; the rest of the fixed array is not compared.
std::vector<int32_t> rows(const TControlTable& t) { return std::vector<int32_t>(t.Rows.begin(), t.Rows.begin() + t.RowCount); }

// A valid cycle whose step i begins at the i-th listed time; NumberOfSteps is the count of times,
// and every other field keeps its default.
TZEMT_Cycle cycleAt(std::initializer_list<int32_t> Times, int32_t Interval = 3600)
{
    TZEMT_Cycle c;
    c.CycleInformation.Valid = 1;
    c.CycleInformation.CycleInterval = Interval;
    int s = 0;
    for (int32_t t : Times)
        c.ActualSystemStatus[size_t(s++)].TimeStamp = t;
    c.CycleInformation.NumberOfSteps = uint8_t(s);
    return c;
}

// A chart 600 pixels wide with a name column of 60 pixels: the axis is 540 pixels long.
TTimeChartGeometry chart600() { return TimeChartGeometry(600, 300, 7, 50); }

} // namespace

TEST(ControlTable, OneHeaderBeforeEachRunOfATypeAndOnlyComponentsThatTakePart)
{
    // Each expected row is a component index, or -1 for the header that opens a run of one type.
    const struct {
        const char* name;
        TZEMT_Configuration module;
        std::vector<int32_t> rows;
    } cases[] = {
        {"types 2, 2, 3, 2", moduleOf({{2, 2}, {2, 2}, {3, 2}, {2, 2}}), {-1, 0, 1, -1, 2, -1, 3}},
        // Component 1 does not take part: 0 and 2 are one run of type 7.
        {"a gap", moduleOf({{7, 0x0A}, {3, 0x08}, {7, 0x03}}), {-1, 0, 2}},
        {"none takes part", moduleOf({{7, 0x01}, {3, 0xFD}}), {}},
        {"no components", moduleOf({}), {}},
    };
    // "types 2, 2, 3, 2" shows that a header is written again whenever the type changes, even back
    // to a type seen before.
    for (const auto& c : cases)
        EXPECT_EQ(rows(BuildControlTable(c.module)), c.rows) << c.name;
}

TEST(ControlTable, AComponentCountBeyondTheRecordsIsHeldToTheRecords)
{
    TZEMT_Configuration m;
    // Types alternate between 3 and 7, so every record starts a run and gets a header of its own.
    for (int i = 0; i < MaxComponents; ++i) {
        m.ZEMT_Components[size_t(i)].ComponentType = uint8_t(i % 2 ? 7 : 3); // every component its own run
        m.ZEMT_Components[size_t(i)].ComponentAvailability = TakesPart;
    }
    // A count of 255 claims more components than there are records; the table must stop at the
    // records.
    m.ZEMT_ModuleID.ComponentCount = 255;
    const TControlTable t = BuildControlTable(m);
    // Each record gives a header and a component row, so 124 rows means 62 records, and the last
    // two rows are the header for component 61 and component 61.
    ASSERT_EQ(t.RowCount, 124);
    EXPECT_EQ(t.Rows[122], -1);
    EXPECT_EQ(t.Rows[123], 61);
}

TEST(ChartCycle, ANewCycleGetsTheDefaultsAndAnyCycleAtMostSixtyFourSteps)
{
    // Valid is 0 here, so PrepareChartCycle treats the cycle as new and every earlier value must
    // be replaced.
    TZEMT_Cycle fresh;
    fresh.CycleInformation.Valid = 0;
    fresh.CycleInformation.Name = QStringLiteral("old");
    fresh.CycleInformation.CycleInterval = 17;
    fresh.CycleInformation.NumberOfRepeatations = 4;
    fresh.CycleInformation.NumberOfSteps = 9;
    fresh.ActualSystemStatus[0].SwitchMask = 0xFF;
    fresh.ActualSystemStatus[63].Values[29] = 5;
    fresh.ActualSystemStatus[5].Reserved = 5;
    // The cycle becomes one step at its start with an interval of 3600 s and no repetitions, and
    // every step slot is cleared, even slots past the step count.
    PrepareChartCycle(fresh, QStringLiteral("New Cycle"));
    EXPECT_EQ(fresh.CycleInformation.Name, QStringLiteral("New Cycle"));
    EXPECT_EQ(fresh.CycleInformation.CycleInterval, 3600);
    EXPECT_EQ(fresh.CycleInformation.NumberOfRepeatations, 0);
    EXPECT_EQ(fresh.CycleInformation.NumberOfSteps, 1);
    EXPECT_EQ(fresh.CycleInformation.Valid, 0); // marked valid only when the user writes or saves it
    for (const TSystemStatus& s : fresh.ActualSystemStatus) {
        EXPECT_EQ(s.TimeStamp, 0);
        EXPECT_EQ(s.SwitchMask, 0u);
        EXPECT_EQ(s.Reserved, 0);
        EXPECT_EQ(s.Values, (std::array<int32_t, MaxStepValues>{}));
    }

    // A valid cycle keeps its steps and states; only a claimed step count beyond the 64 slots is
    // cut back to 64.
    TZEMT_Cycle big = cycleAt({0, 10});
    big.CycleInformation.NumberOfSteps = 200;
    big.ActualSystemStatus[1].SwitchMask = 3;
    PrepareChartCycle(big, QStringLiteral("New Cycle"));
    EXPECT_EQ(big.CycleInformation.NumberOfSteps, 64);
    EXPECT_EQ(big.ActualSystemStatus[1].SwitchMask, 3u);
    EXPECT_EQ(big.CycleInformation.CycleInterval, 3600);
}

// The 300 pixels of height lose 20 for the time stamp strip and 24 for the footer; the rest is
// split among the rows in whole pixels.
TEST(ChartGeometry, RowsShareTheHeightLeftByStripAndFooter)
{
    // (300 - 20 - 24) div 7 = 36; 7 * 36 = 252.
    const TTimeChartGeometry g = chart600();
    // OffsetX is the width of the name column, where the time axis starts; OffsetY is the height
    // of the strip above the rows.
    EXPECT_EQ(g.OffsetX, 60);
    EXPECT_EQ(g.OffsetY, 20);
    EXPECT_EQ(g.ComponentSpace, 36);
    EXPECT_EQ(g.TableHeight, 252);

    // With no rows, or with too little height for any row, the row height is 0 and not negative.
    EXPECT_EQ(TimeChartGeometry(600, 300, 0, 50).ComponentSpace, 0);
    EXPECT_EQ(TimeChartGeometry(600, 40, 7, 50).ComponentSpace, 0); // too low for its rows
    EXPECT_EQ(TimeChartGeometry(600, 40, 7, 50).TableHeight, 0);
}

TEST(ChartGeometry, TimeToXRoundsHalvesToEven)
{
    const TTimeChartGeometry g = chart600();
    // 540 pixels for 3600 s: 0.15 pixels per second.
    const struct {
        // Each case maps a time in a window of seconds to the x of the axis, which runs from 60 to
        // 600.
        TTimeWindow window;
        double time;
        int x;
    } cases[] = {
        {{0, 3600}, 0, 60},        {{0, 3600}, 3600, 600},   {{0, 3600}, 600, 150},
        {{0, 3600}, 10, 62},       // 1.5 -> 2
        {{0, 3600}, 30, 64},       // 4.5 -> 4
        {{0, 3600}, 50, 68},       // 7.5 -> 8
        {{300, 600}, 450, 330},    // 1.8 pixels per second
        {{0, 3600}, -100, 58},     // held 2 pixels before the axis
        {{0, 3600}, 1e12, 602},    // and 2 beyond the edge
        {{0, 0}, 10, 602},         // no width: one second wide
        {{0, -5}, 0, 60},
    };
    // Halves round to even: 10 s is 1.5 pixels and becomes 2, but 30 s is 4.5 pixels and becomes
    // 4. Results are held between 58 and 602, and a window of zero or negative width counts as one
    // second wide.
    for (const auto& c : cases)
        EXPECT_EQ(TimeToX(g, c.window, c.time), c.x) << c.window.Left << ".." << c.window.Right << " t " << c.time;
}

TEST(ChartGeometry, XToTimeRoundsHalvesToEven)
{
    const TTimeChartGeometry g = chart600();
    // XToTime is the inverse of TimeToX; pixels left of the axis give negative times.
    const struct {
        TTimeWindow window;
        int x;
        int32_t time;
    } cases[] = {
        {{0, 3600}, 60, 0},   {{0, 3600}, 600, 3600}, {{0, 3600}, 150, 600}, {{0, 3600}, 61, 7}, // 6.67
        {{0, 270}, 61, 0},    // 0.5 -> 0
        {{0, 270}, 63, 2},    // 1.5 -> 2
        {{0, 270}, 65, 2},    // 2.5 -> 2
        {{300, 600}, 330, 450}, {{0, 3600}, 30, -200}, // in the name column: -30 * 3600 / 540
    };
    // In the window 0..270 each pixel is half a second, so x 61, 63 and 65 give 0.5, 1.5 and 2.5
    // s, which round to 0, 2 and 2.
    for (const auto& c : cases)
        EXPECT_EQ(XToTime(g, c.window, c.x), c.time) << c.window.Left << ".." << c.window.Right << " x " << c.x;
    // A name column as wide as the chart leaves no axis: the left border.
    EXPECT_EQ(XToTime(TimeChartGeometry(100, 300, 7, 95), {10, 20}, 300), 10);
}

TEST(ChartGeometry, ClickRegions)
{
    const TTimeChartGeometry g = chart600(); // OX 60, OY 20, rows end at 272
    // Each case pairs a click with its region and with the row that RowAt reports for its y alone
    // (-1 outside the rows).
    const struct {
        int x, y;
        TChartRegion region;
        int row;
    } cases[] = {
        {100, 5, TChartRegion::TimeStampStrip, -1}, {60, 19, TChartRegion::TimeStampStrip, -1},
        {30, 5, TChartRegion::None, -1},            {30, 20, TChartRegion::NameColumn, 0},
        {59, 55, TChartRegion::NameColumn, 0},      {59, 56, TChartRegion::NameColumn, 1},
        {60, 271, TChartRegion::Chart, 6},          {599, 20, TChartRegion::Chart, 0},
        {60, 272, TChartRegion::None, -1},          {30, 273, TChartRegion::ZoomReset, -1},
        {59, 296, TChartRegion::ZoomReset, -1},     {60, 273, TChartRegion::AxisLabels, -1},
        {599, 299, TChartRegion::AxisLabels, -1},
    };
    // Rows cover y 20..271 in steps of 36 (row 0 is 20..55), y 272 belongs to nothing, and from
    // 273 down the name column side is the zoom reset and the axis side the axis labels.
    for (const auto& c : cases) {
        EXPECT_EQ(ChartRegionAt(g, c.x, c.y), c.region) << c.x << "," << c.y;
        // RowAt looks only at y, so the name column and the chart give the same row at the same
        // height.
        EXPECT_EQ(RowAt(g, c.y), c.row) << c.x << "," << c.y;
    }
}

TEST(ChartSteps, AClickEditsTheLastStepThatBeganBeforeIt)
{
    // Steps begin at 0, 300 and 600 s.
    const TZEMT_Cycle c = cycleAt({0, 300, 600});
    const struct {
        int64_t time;
        int step;
    } cases[] = {{0, 0}, {1, 0}, {300, 0}, {301, 1}, {600, 1}, {601, 2}, {5000, 2}, {-7, 0}};
    // A step owns the times after its start, so 300 s still belongs to step 0 and 301 s to step 1;
    // times before the cycle start give step 0.
    for (const auto& k : cases)
        EXPECT_EQ(StepBefore(c, k.time), k.step) << k.time;
    // Only the cycle's steps count, and at most 64 of them.
    TZEMT_Cycle claimed = cycleAt({0, 300, 600});
    // NumberOfSteps claims 200; StepBefore must read only the first 64 slots, whose times 603..663
    // all lie below 100000.
    claimed.CycleInformation.NumberOfSteps = 200;
    for (int s = 3; s < 64; ++s)
        claimed.ActualSystemStatus[size_t(s)].TimeStamp = 600 + s;
    EXPECT_EQ(StepBefore(claimed, 100000), 63);
}

TEST(ChartSteps, OnAndOffStatesAndToggles)
{
    TSystemStatus s;
    // Bits 0 and 31 are set, so components 0 and 31 are on.
    s.SwitchMask = 0x80000001u;
    s.Values[0] = 0;
    s.Values[29] = -3;
    const struct {
        int component;
        bool on;
    } cases[] = {{0, true}, {1, false}, {31, true}, {32, false}, {61, true}, {62, false}, {-1, false}};
    // Components 0..31 are bits of SwitchMask; component 32 + k reads Values[k], so 32 (value 0)
    // is off and 61 (value -3) is on. Component 62 and negative components read as off.
    for (const auto& c : cases)
        EXPECT_EQ(ComponentIsOn(s, c.component), c.on) << c.component;

    // Toggling 1 sets bit 1 and toggling 31 clears bit 31, which leaves 0x3.
    ToggleSwitch(s, 1);
    ToggleSwitch(s, 31);
    EXPECT_EQ(s.SwitchMask, 3u);
    // Toggling a value component or a negative component leaves the mask and the values as they
    // were.
    ToggleSwitch(s, 32); // a value component has no bit
    ToggleSwitch(s, -1);
    EXPECT_EQ(s.SwitchMask, 3u);
    EXPECT_EQ(s.Values[0], 0);
}

TEST(ChartZoom, TwoMarksSetTheWindowBetweenThem)
{
    TZoom z;
    // ResetZoom opens the window on the whole interval, from 0 to the given time.
    ResetZoom(z, 3600);
    ZoomMark(z, 600);
    EXPECT_EQ(z.ZoomClickStatus, 1);
    EXPECT_EQ(z.CapturedTimeStamp, 600);
    EXPECT_EQ(z.RightBorderTime, 3600);
    // The first mark only captures its time and sets the click status to 1; the second sets the
    // window to both marks in order, whichever came first.
    ZoomMark(z, 300);
    EXPECT_EQ(z.ZoomClickStatus, 0);
    EXPECT_EQ(z.LeftBorderTime, 300);
    EXPECT_EQ(z.RightBorderTime, 600);

    // Two marks at the same time would give an empty window, so it stays 300..600 while the click
    // status still returns to 0.
    ZoomMark(z, 500);
    ZoomMark(z, 500); // equal marks: unchanged
    EXPECT_EQ(z.ZoomClickStatus, 0);
    EXPECT_EQ(z.LeftBorderTime, 300);
    EXPECT_EQ(z.RightBorderTime, 600);

    ResetZoom(z, 3600);
    EXPECT_EQ(z.LeftBorderTime, 0);
    EXPECT_EQ(z.RightBorderTime, 3600);
}

TEST(ChartInterval, TypedValuesAndTheStepsTheyCut)
{
    // -1 is the result for any text that is not a whole number within 32 bits; spaces around the
    // number are ignored, and a sign is read.
    const struct {
        const char* text;
        int64_t value;
    } texts[] = {{"1800", 1800},       {" 120 ", 120},  {"abc", -1}, {"", -1}, {"0", 0},
                 {"-5", -5},           {"12.5", -1},    {"2147483647", 2147483647}, {"2147483648", -1}};
    for (const auto& t : texts)
        EXPECT_EQ(IntervalTextValue(QLatin1String(t.text)), t.value) << t.text;

    // The last step begins at 600 s.
    const TZEMT_Cycle c = cycleAt({0, 300, 600});
    const struct {
        int64_t value;
        TIntervalCheck check;
    } checks[] = {{601, TIntervalCheck::Fits},     {100000, TIntervalCheck::Fits}, {600, TIntervalCheck::CutsSteps},
                  {450, TIntervalCheck::CutsSteps}, {1, TIntervalCheck::CutsSteps}, {0, TIntervalCheck::Invalid},
                  {-1, TIntervalCheck::Invalid}};
    // An interval fits only when it lies past the start of the last step; 600 and anything below
    // it cut steps, and 0 or less is invalid.
    for (const auto& k : checks)
        EXPECT_EQ(CheckCycleInterval(c, k.value), k.check) << k.value;

    // Cutting at 450 drops the step at 600 and stores the new interval.
    TZEMT_Cycle cut = c;
    CutCycleAtInterval(cut, 450);
    EXPECT_EQ(cut.CycleInformation.NumberOfSteps, 2);
    EXPECT_EQ(cut.CycleInformation.CycleInterval, 450);
    cut = c;
    // A step that begins exactly at the interval is dropped as well.
    CutCycleAtInterval(cut, 600);
    EXPECT_EQ(cut.CycleInformation.NumberOfSteps, 2);
}

// The colours the chart is known by, probed where nothing else is drawn.
TEST(ChartPainting, StripRowsFooterBarsAndBorders)
{
    // Rows: header, component 0, component 1, component 32. Steps at 0 and 1800 s of 3600: component 0
    // on in step 0 only, component 1 off throughout, component 32 on in step 1 only.
    TZEMT_Cycle cycle = cycleAt({0, 1800});
    // Component 0 is on in step 0 only, and component 32 reads Values[0], which is set in step 1
    // only.
    cycle.ActualSystemStatus[0].SwitchMask = 1;
    cycle.ActualSystemStatus[1].Values[0] = 500;
    TTimeChartPicture picture;
    // The strip and the footer take 44 of the 300 pixels, leaving 256 for four rows of 64.
    picture.Geometry = TimeChartGeometry(600, 300, 4, 50); // CS (300 - 44) div 4 = 64, H 256
    picture.Rows = {{QStringLiteral("Switch outputs"), true, HeaderRow},
                    {QStringLiteral("Pump"), false, 0},
                    {QStringLiteral("Valve"), false, 1},
                    {QStringLiteral("Heater"), false, 32}};
    picture.Cycle = &cycle;
    ResetZoom(picture.Zoom, 3600);
    picture.Font = QFont(QStringLiteral("Liberation Sans"), 9);

    QImage image(600, 300, QImage::Format_RGB32);
    // Magenta marks pixels the drawing leaves untouched.
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        DrawTimeChart(p, picture);
    }
    // The image is saved to the folder ScreenshotFolder returns.
    image.save(QDir(ScreenshotFolder()).filePath(QStringLiteral("TimeChartPicture.png")));
    // Only the colour bits are compared; the alpha byte of the pixel is masked off.
    const auto colour = [&](int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
    // x of 1800 s: 270 + 60 = 330. Rows from 20: 20..83, 84..147, 148..211, 212..275; footer 276..299.
    const struct {
        const char* what;
        int x, y;
        unsigned rgb;
    } probes[] = {
        {"strip", 590, 10, 0xC0C0C0},
        {"row 0 (even) is white", 590, 25, 0xFFFFFF},
        {"row 1 (odd)", 590, 90, 0xF0F0F0},
        {"row 2 (even)", 590, 150, 0xFFFFFF},
        {"row 3 (odd)", 200, 215, 0xF0F0F0},
        {"component 0 on in step 0", 200, 120, 0x000000},
        {"component 0 off in step 1: the band", 450, 120, 0xF0F0F0},
        {"component 0 off in step 1: the line 4 above the next row", 450, 147 - 3, 0x000000},
        {"component 1 off: the band", 200, 180, 0xFFFFFF},
        {"component 32 on in step 1", 450, 250, 0x000000},
        {"component 32 off in step 0", 200, 250, 0xF0F0F0},
        {"step line at 1800 s, in the header row", 330, 50, 0x808080},
        {"footer", 200, 298, 0x808080},
        {"zoom reset box", 20, 290, 0xFF0000},
    };
    for (const auto& p : probes)
        EXPECT_EQ(colour(p.x, p.y), p.rgb) << p.what;

    // Zoomed: the right border's box is outlined red, and the step lines outside the window are gone.
    picture.Zoom.LeftBorderTime = 600;
    picture.Zoom.RightBorderTime = 1200;
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        DrawTimeChart(p, picture);
    }
    image.save(QDir(ScreenshotFolder()).filePath(QStringLiteral("TimeChartPictureZoomed.png")));
    // The labels start 3 pixels below the rows, which end at 20 + 256.
    const int labelTop = 20 + 256 + 3;
    EXPECT_EQ(colour(599, labelTop + 5), 0xFF0000u) << "the right border box's outline";
    // The header row shows its white band where the line at 1800 s was.
    EXPECT_EQ(colour(330, 50), 0xFFFFFFu) << "no step line for 1800 s";
    // At 600 s step 0 still holds, because the step at 1800 s has not begun, so component 0 fills
    // the whole zoomed row.
    EXPECT_EQ(colour(200, 120), 0x000000u) << "component 0 on throughout 600..1200 s";
}

TEST(ChartPainting, AChartWithoutRowsPaintsNothing)
{
    TZEMT_Cycle cycle = cycleAt({0});
    TTimeChartPicture picture;
    // No rows at all: the picture must leave every pixel as it was, even the strip and the footer.
    picture.Geometry = TimeChartGeometry(200, 100, 0, 10);
    picture.Cycle = &cycle;
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        DrawTimeChart(p, picture);
    }
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0xFF00FFu);
}

TEST(ChartOverlays, TheValueHintSitsAboveRightOfThePointerOrBelowAtTheTop)
{
    const QFont font(QStringLiteral("Liberation Sans"), 9);
    const QFontMetrics fm(font);
    const QString text = QStringLiteral("AIN sampling on");
    // The hint box is the text with 10 pixels added to its width and height.
    const int w = fm.horizontalAdvance(text) + 10, h = fm.height() + 10;
    // Normally the box starts 5 pixels right of the pointer and ends 5 pixels above it.
    EXPECT_EQ(ValueHintRect(100, 200, font, text), QRect(105, 200 - 5 - h, w, h));
    // At y 10 there is no room above, so the box starts 5 pixels below the pointer.
    EXPECT_EQ(ValueHintRect(100, 10, font, text), QRect(105, 15, w, h));
}

// A module (and a cycle file) keeps 16 characters of a name, each one its code page holds; the name as kept
// reads back the same only then.
TEST(CycleName, AModuleKeepsSixteenCharactersOfItsCodePage)
{
    // The language byte selects the code page; stored is the name as it reads back after the
    // module keeps it.
    const struct {
        QString name;
        uint8_t language;
        bool fits;
        QString stored;
    } cases[] = {
        {QStringLiteral("Radon 1h"), 0, true, QStringLiteral("Radon 1h")},
        {QStringLiteral("Gamma survey lon"), 0, true, QStringLiteral("Gamma survey lon")},
        {QStringLiteral("Gamma survey long"), 0, false, QStringLiteral("Gamma survey lon")},
        {QStringLiteral("Grün"), 0, true, QStringLiteral("Grün")},
        {QStringLiteral("Grün"), 2, false, QStringLiteral(u"Gr\u03FCn")},
        {QStringLiteral("Радон"), 2, true, QStringLiteral("Радон")},
        {QStringLiteral("Радон"), 0, false, QStringLiteral(" 04>=")},
        {QStringLiteral(u"Rn \U0001F600"), 0, false, QStringLiteral("Rn =") + QChar(0)},
        {QString(), 0, true, QString()},
    };
    // A name fits only when its first 16 characters all lie in the code page and nothing lies
    // beyond them. A 17-character name keeps 16, a character the code page lacks reads back
    // differently, and the empty name fits and stays empty.
    for (const auto& c : cases) {
        const std::string what = c.name.toStdString() + " in code page " + std::to_string(c.language);
        EXPECT_EQ(CycleNameFits(c.name, c.language), c.fits) << what;
        EXPECT_EQ(StoredCycleName(c.name, c.language), c.stored) << what;
    }
}
