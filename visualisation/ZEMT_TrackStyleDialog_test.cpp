/*
 * Checks the track style helpers through their results: the pixels DrawLineStyleSample leaves in a
 * 126 by 40 image for each line style, the entries the list helpers give for in-range and
 * out-of-range values, and how ConfirmTrackStyle orders, widens or replaces the scale bounds and
 * copies smoothing, integral and visibility.
 */
#include "ZEMT_TrackStyleDialog.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The sample box of the dialog is 126 by 40: its middle is (63, 20).
QImage sample(uint8_t lineStyle, uint8_t width)
{
    QImage image(126, 40, QImage::Format_ARGB32);
    // Prefilled with a colour no sample uses, so that any pixel the sample fails to paint shows up
    // in the probes.
    image.fill(QColor(1, 2, 3));
    TTrackStyle style;
    style.LineColor = 0xFF0000; // blue
    style.LineWidth = width;
    style.LineStyle = lineStyle;
    QPainter painter(&image);
    DrawLineStyleSample(painter, image.width(), image.height(), style);
    return image;
}

TEST(LineStyleSample, EachStyleDrawsItsShapes)
{
    // Only pure blue and pure white are expected, because the sample draws with antialiasing off
    // and leaves no blended pixels.
    const QColor blue(0, 0, 255);
    const QColor white(255, 255, 255);
    struct Probe {
        int x, y;
        // A probe expects blue unless it is told otherwise; false marks a pixel that must stay
        // white.
        bool blue = true;
    };
    struct Case {
        const char* name;
        uint8_t lineStyle, width;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // A 3-pixel line at y 20 from x 5 to 121 for every style.
        {"line", 0, 3, {{63, 20}, {63, 19}, {63, 21}, {6, 20}, {120, 20}, {63, 23, false}, {2, 20, false}, {124, 20, false}}},
        // Marking: a filled square of side 9 from (59, 16) to (67, 24).
        {"marking", 1, 3, {{59, 16}, {67, 24}, {60, 23}, {58, 16, false}, {63, 30, false}}},
        // Error bars: also a vertical line at x 63 from y 10 to 30 and ticks from x 59 to 68 at both ends.
        {"error bars", 2, 3, {{63, 11}, {63, 29}, {60, 30}, {68, 10}, {59, 10}, {70, 10, false}, {50, 30, false}}},
        // Min/Max: 1-pixel lines from 5 to 121 at y 30 and 10, no square.
        {"min/max", 3, 3, {{6, 30}, {120, 10}, {63, 10}, {59, 16, false}, {63, 12, false}}},
    };
    for (const Case& c : cases) {
        const QImage image = sample(c.lineStyle, c.width);
        // The corner lies outside every shape, so white there shows that the background fill
        // covered the whole box.
        EXPECT_EQ(image.pixelColor(0, 0), white) << c.name;
        for (const Probe& p : c.probes)
            EXPECT_EQ(image.pixelColor(p.x, p.y), p.blue ? blue : white) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(TrackStyleLists, EntriesForStoredValues)
{
    EXPECT_EQ(LineWidthTexts(), (QStringList{"1 pt", "2 pt", "3 pt", "4 pt", "5 pt"}));
    EXPECT_EQ(LineWidthEntry(0), 0);
    EXPECT_EQ(LineWidthEntry(4), 3);
    EXPECT_EQ(LineWidthEntry(6), 0);
    EXPECT_EQ(LineStyleEntry(3), 3);
    EXPECT_EQ(LineStyleEntry(4), 0);
    const QStringList smoothing{"No Smoothing", "Smoothing over 3 values", "Smoothing over 5 values",
                                "Smoothing over 7 values", "Smoothing over 9 values", "Smoothing over 11 values"};
    for (int range = 0; range < SmoothingEntryCount; ++range)
        EXPECT_EQ(SmoothingText(range), smoothing[range]);
    EXPECT_EQ(SmoothingEntry(-3), 0);
    EXPECT_EQ(SmoothingEntry(0), 0);
    EXPECT_EQ(SmoothingEntry(3), 3);
    EXPECT_EQ(SmoothingEntry(5), 5);
    // Range 6 lies above every entry and gets no entry at all.
    EXPECT_EQ(SmoothingEntry(6), -1);
    EXPECT_EQ(StandardColors().front().Name, std::string("Black"));
    // Index 12 pins the list order: 0xFF0000 is the blue entry in the 0x00BBGGRR layout.
    EXPECT_EQ(StandardColors()[12].Color, 0xFF0000);
}

TEST(ConfirmedStyle, ScaleRulesInOrder)
{
    struct Case {
        const char* name;
        double min, max;
        bool autoScale;
        double totalMin, totalMax;
        double storedMin, storedMax;
    };
    // The last case shows that auto-scale is applied after the widening: equal totals are not
    // pushed apart.
    const Case cases[] = {
        {"10 and 5 exchanged", 10, 5, false, 0, 0, 5, 10},
        {"7 and 7 become 7 and 8", 7, 7, false, 0, 0, 7, 8},
        {"auto-scale takes the totals", 1, 2, true, -4, 9, -4, 9},
        {"auto-scale keeps equal totals", 1, 2, true, 3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        TTrack track;
        // The track is visible while the style starts hidden, so the final check proves that
        // visibility is copied from the track.
        track.Visible = true;
        track.TotalMinimum = c.totalMin;
        track.TotalMaximum = c.totalMax;
        TTrackStyle style;
        style.ScaleMinimum = c.min;
        style.ScaleMaximum = c.max;
        style.AutoScale = c.autoScale;
        style.Visible = false;
        // Every case uses the same smoothing and integral; only the scale rules vary.
        ConfirmTrackStyle(style, track, 4, true);
        EXPECT_EQ(style.ScaleMinimum, c.storedMin) << c.name;
        EXPECT_EQ(style.ScaleMaximum, c.storedMax) << c.name;
        EXPECT_EQ(style.SmoothRange, 4) << c.name;
        EXPECT_TRUE(style.CalculateIntegral) << c.name;
        EXPECT_TRUE(style.Visible) << c.name;
    }
}

} // namespace
