// The texts of the diagram's value axes: which labels are drawn, and where, as a device that records
// every text painted on it sees them.
#include "ZEMT_Diagram.h"

#include "FixedFormatSettings.h"
#include "Format.h"
#include "Screenshot.h"
#include "TextRecorder.h"
#include "TrackListBuilder.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

constexpr double Minute = 1.0 / 1440;
// 2023-03-15 00:00, any day serves.
constexpr double Day0 = 45000;

class AxisTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.SelectedStartTime = Day0;
        state.SelectedEndTime = Day0 + 1;
    }

    PTrack addTrack(const QString& name, double lower, double upper, uint8_t side = 0, int32_t color = 0x0000FF)
    {
        PTrack t = tracks.addTrack(name, QStringLiteral("Bq/m3"), color, side);
        t->Style.ScaleMinimum = lower;
        t->Style.ScaleMaximum = upper;
        for (int m = 0; m <= 1440; m += 60)
            tracks.addValue(t, Day0 + m * Minute, lower + (upper - lower) * (m % 300) / 300.0);
        state.TrackListRoot = tracks.root();
        state.TrackEntries.push_back(std::make_unique<TTrackHolder>(t));
        return t;
    }
    std::vector<DrawnText> paint(int width, int height)
    {
        TextRecorder device(width, height);
        QPainter painter(&device);
        state.DrawDiagram(painter, TPixelRect{0, 0, width, height});
        painter.end();
        return device.texts;
    }

    // A point as decimal separator, dates as dd.MM.yyyy, times as HH:mm:ss.
    const FixedFormatSettings format;
    TrackListBuilder tracks;
    TDiagramState state;
};

} // namespace

// Scales of the kind that put a tick a rounding remainder away from zero: a range around zero in each
// of a few decades, with both value divisions.
struct ScaleCase {
    double lower, upper;
    uint8_t divisions;
};

std::vector<ScaleCase> rangesAroundZero()
{
    std::vector<ScaleCase> out;
    for (double decade : {0.1, 1.0, 10.0, 1e-3, 1e-7})
        for (int k = 1; k <= 9; ++k)
            for (uint8_t divisions : {uint8_t(5), uint8_t(10)})
                out.push_back({-k * decade, (10 - k) * decade, divisions});
    return out;
}

bool remainderNearZero(double v, const TValueScale& scale) { return v != 0 && std::fabs(v) < scale.Step * 1e-6; }

// The decade of a scale's bounds is taken in single precision: a tick meant to be 0 lies a rounding
// remainder away from it. That tick is labelled 0; every other label stays as it was.
TEST(ValueTickLabels, ATickARoundingRemainderAwayFromZeroReadsZero)
{
    const FixedFormatSettings format; // a point, not the machine's decimal separator
    int remainders = 0;
    for (const ScaleCase& c : rangesAroundZero()) {
        const TValueScale scale = CalcValueScale(c.lower, c.upper, c.divisions);
        for (double v : ScaleTicks(scale, c.divisions)) {
            const QString label = ValueTickLabel(v, scale);
            if (std::fabs(v) < scale.Step * 1e-6) {
                remainders += v != 0 ? 1 : 0;
                EXPECT_EQ(label, QStringLiteral("0")) << c.lower << " to " << c.upper << ": " << v;
            } else {
                EXPECT_EQ(label, FloatToStrF(v, TFloatFormat::General, 5, 1)) << c.lower << " to " << c.upper;
            }
        }
    }
    EXPECT_GT(remainders, 0) << "no scale of the table has a tick a remainder away from zero";
    // A tick a whole step away from zero, however small, reads as ever.
    TValueScale scale = CalcValueScale(-40, 60, 5);
    EXPECT_EQ(ValueTickLabel(-20, scale), QStringLiteral("-20"));
    scale.Step = 1e-9;
    EXPECT_EQ(ValueTickLabel(4.7684e-8, scale), QStringLiteral("4.7684E-8"));
    EXPECT_EQ(ValueTickLabel(-1e-9, scale), QStringLiteral("-1E-9"));
}

TEST_F(AxisTexts, TheTickOfZeroIsLabelledZero)
{
    // The first scale of the table with a remainder at zero, at the 10 divisions of this sheet's plot.
    ASSERT_EQ(ValueDivisions(900 - 72 - 135), 10);
    std::optional<ScaleCase> chosen;
    double remainder = 0;
    for (const ScaleCase& c : rangesAroundZero()) {
        const TValueScale scale = CalcValueScale(c.lower, c.upper, 10);
        for (double v : ScaleTicks(scale, 10))
            if (remainderNearZero(v, scale) && !chosen) {
                chosen = c;
                remainder = v;
            }
    }
    ASSERT_TRUE(chosen.has_value());
    addTrack(QStringLiteral("Radon"), chosen->lower, chosen->upper);
    QStringList labels;
    for (const DrawnText& t : paint(1600, 900))
        labels << t.text;
    const QString all = labels.join(QLatin1Char('|'));
    EXPECT_TRUE(labels.contains(QStringLiteral("0"))) << all.toStdString();
    EXPECT_FALSE(labels.contains(FloatToStrF(remainder, TFloatFormat::General, 5, 1))) << all.toStdString();
}

// A track's name runs up from the bottom of the sheet in its axis column, where the lowest tick labels
// stand too: a long name is shortened in its middle so that it ends below them, on every sheet size; a
// short one is drawn whole.
TEST_F(AxisTexts, ALongTrackNameEndsBelowTheLowestTickLabel)
{
    const QString longName = QStringLiteral("Po218 (6002keV)-1.1");
    const QString shortName = QStringLiteral("Rn");
    addTrack(longName, -100, 100, 0, 0x0000FF);
    addTrack(shortName, -100, 100, 0, 0x008000);
    addTrack(QStringLiteral("Po214 (7687keV)-1.2"), 0.5, 7.3, 1, 0xFF0000);
    const int heights[] = {450, 600, 650, 900, 1400};
    for (int height : heights) {
        const std::vector<DrawnText> texts = paint(1000, height);
        // The names: the texts that run up from 5 pixels above the sheet's bottom.
        std::vector<const DrawnText*> names;
        for (const DrawnText& d : texts)
            if (std::fabs(d.box.bottom() - (height - 5)) < 0.5)
                names.push_back(&d);
        ASSERT_EQ(names.size(), 3u) << height;
        QStringList shown;
        for (const DrawnText* name : names) {
            shown << name->text;
            // Its axis column: the unit and the tick labels drawn at the same x.
            std::vector<const DrawnText*> column;
            for (const DrawnText& d : texts)
                if (&d != name && d.box.left() == name->box.left())
                    column.push_back(&d);
            EXPECT_GE(column.size(), 3u) << height;
            for (const DrawnText* d : column)
                EXPECT_FALSE(name->box.intersects(d->box))
                    << height << ": \"" << name->text.toStdString() << "\" over \"" << d->text.toStdString() << "\"";
        }
        EXPECT_TRUE(shown.contains(shortName)) << height;
        for (PTrack t = tracks.root(); t; t = t->NextTrackPtr) {
            if (t->TrackValue == shortName || shown.contains(t->TrackValue))
                continue;
            // Shortened in its middle: both ends stay.
            const bool found = std::any_of(shown.begin(), shown.end(), [&](const QString& n) {
                return n.startsWith(t->TrackValue.left(4)) && n.endsWith(t->TrackValue.right(3));
            });
            EXPECT_TRUE(found) << height << " " << t->TrackValue.toStdString() << " in "
                               << shown.join(QLatin1Char('|')).toStdString();
        }
    }
    QImage shot(1000, 600, QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    state.DrawDiagram(painter, TPixelRect{0, 0, shot.width(), shot.height()});
    painter.end();
    EXPECT_TRUE(shot.save(QDir(ScreenshotFolder()).filePath(QStringLiteral("DiagramLongTrackNames.png"))));
}
