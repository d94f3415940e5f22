#include "TwoPointCalibration.h"

#include "FixedFormatSettings.h"
#include "Format.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Numbers are shown with a point as decimal separator.
class TwoPointMaths : public ::testing::Test {
protected:
    const FixedFormatSettings format;
};

} // namespace

TEST_F(TwoPointMaths, TwoPointToCoefficients)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        double signalLo, signalHi, rangeLo, rangeHi;
        float a1, a0;
    };
    const Case cases[] = {
        {"signals 0 and 1, values 0 and 1000", 0, 1, 0, 1000, 1000.0f, 0.0f},
        {"4..20 mA to 0..32", 4, 20, 0, 32, 2.0f, -8.0f},
        // Equal signals give no slope: A1 is 0 and A0 the lower value.
        {"equal signals", 5, 5, 3, 9, 0.0f, 3.0f},
        {"falling line", 0, 10, 10, 0, -1.0f, 10.0f},
        // Rounded to single precision once, from the double-precision line.
        {"a third", 0, 3, 0, 1, float(1.0 / 3), 0.0f},
        {"beyond single precision", 0, 1e-30, 0, 1e30, inf, 0.0f},
        {"beyond single precision, falling", 0, 1e-30, 0, -1e30, -inf, 0.0f},
    };
    for (const Case& c : cases) {
        const TLinearCoefficients line = TwoPointToCoefficients(c.signalLo, c.signalHi, c.rangeLo, c.rangeHi);
        EXPECT_EQ(line.A1, c.a1) << c.what;
        EXPECT_EQ(line.A0, c.a0) << c.what;
    }
}

TEST_F(TwoPointMaths, TwoPointView)
{
    struct Case {
        const char* what;
        const char* lower;
        const char* upper;
        float a0, a1;
        double signalLo, signalHi;
        const char* signalLoText;
        const char* signalHiText;
        const char* rangeLoText;
        const char* rangeHiText;
    };
    const Case cases[] = {
        // A 4..20 mA input with A1 = 2, A0 = -8 shows the points 4 and 20 with 0 and 32.
        {"4..20 mA", "4", "20", -8.0f, 2.0f, 4, 20, "4", "20", "0.00000", "32.00000"},
        {"0..10 V", "0", "10", -25.0f, 6.25f, 0, 10, "0", "10", "-25.00000", "37.50000"},
        {"binary 2^15", "0", "2^15", 0.0f, 0.5f, 0, 32768, "0", "32768", "0.00000", "16384.00000"},
        // A range without limit texts is shown between the signals 0 and 1: offset and slope as they are.
        {"no limit texts", "", "", 1.5f, 2.0f, 0, 1, "0", "1", "1.50000", "3.50000"},
        {"upper limit no number", "0", "many", 0.0f, 1.0f, 0, 1, "0", "1", "0.00000", "1.00000"},
        {"five decimals", "0", "1", 0.0123456789f, 1.0f, 0, 1, "0", "1", "0.01235", "1.01235"},
    };
    for (const Case& c : cases) {
        const TTwoPointView view = TwoPointView(QString::fromLatin1(c.lower), QString::fromLatin1(c.upper), c.a0, c.a1);
        EXPECT_EQ(view.SignalLo, c.signalLo) << c.what;
        EXPECT_EQ(view.SignalHi, c.signalHi) << c.what;
        EXPECT_EQ(view.RangeLo, double(c.a1) * c.signalLo + double(c.a0)) << c.what;
        EXPECT_EQ(view.RangeHi, double(c.a1) * c.signalHi + double(c.a0)) << c.what;
        EXPECT_EQ(view.SignalLoText, QString::fromLatin1(c.signalLoText)) << c.what;
        EXPECT_EQ(view.SignalHiText, QString::fromLatin1(c.signalHiText)) << c.what;
        EXPECT_EQ(view.RangeLoText, QString::fromLatin1(c.rangeLoText)) << c.what;
        EXPECT_EQ(view.RangeHiText, QString::fromLatin1(c.rangeHiText)) << c.what;
    }
}

TEST_F(TwoPointMaths, RangeLimitValue)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {{"20", true, 20},   {"0.5", true, 0.5}, {"2^15", true, 32768},
                          {"10^2", true, 100}, {"", false, -1},   {"2^", false, -1},
                          {"x", false, -1},   {"999^999", false, -1}};
    for (const Case& c : cases) {
        double value = -1;
        EXPECT_EQ(RangeLimitValue(QString::fromLatin1(c.text), value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(TwoPointMaths, Calibrate)
{
    const QString notANumber = QStringLiteral("'%1' is not a valid floating point value");
    struct Case {
        const char* what;
        const char* x1;
        const char* y1;
        const char* x2;
        const char* y2;
        QString failure;
        TwoPointCalibration::TPoints points; // after the call
        double gain, offset;                 // after the call; 1.5 and -2 before
    };
    const double gain = 300.0 / 1685;
    const Case cases[] = {
        // The energies and pulse heights of Po-218 and Po-214.
        {"two Po peaks", "6002", "1200", "7687", "1500", QString(), {6002, 1200, 7687, 1500}, gain, 1500 - 7687 * gain},
        {"channels to energies", "100", "250", "200", "450", QString(), {100, 250, 200, 450}, 2, 50},
        // The points read before a failure stay; gain and offset keep their values.
        {"an empty Y1", "100", "", "200", "450", notANumber.arg(QString()), {100, 0, 0, 0}, 1.5, -2},
        {"a lone sign as X2", "100", "250", "-", "450", notANumber.arg(QStringLiteral("-")), {100, 250, 0, 0}, 1.5, -2},
        {"an exponent letter as Y2", "100", "250", "200", "e", notANumber.arg(QStringLiteral("e")),
         {100, 250, 200, 0}, 1.5, -2},
        // The points are read as their fields' check accepts them: either separator, whatever the format
        // settings say, and an exponent begun but not finished counts as none.
        {"a comma and an unfinished exponent", "100", "2,5e2", "200", "450e", QString(), {100, 250, 200, 450}, 2, 50},
        {"equal X", "100", "250", "100", "450", QStringLiteral("Floating point division by zero"), {100, 250, 100, 450},
         1.5, -2},
        {"a gain beyond single precision", "0", "0", "1e-30", "1e30", QStringLiteral("Floating point overflow"),
         {0, 0, 1e-30, 1e30}, 1.5, -2},
    };
    for (const Case& c : cases) {
        TwoPointCalibration::TPoints points;
        double g = 1.5, o = -2;
        const QString failure = TwoPointCalibration::Calibrate(QString::fromLatin1(c.x1), QString::fromLatin1(c.y1),
                                                               QString::fromLatin1(c.x2), QString::fromLatin1(c.y2),
                                                               points, g, o);
        EXPECT_EQ(failure, c.failure) << c.what;
        EXPECT_EQ(points.X1, c.points.X1) << c.what;
        EXPECT_EQ(points.Y1, c.points.Y1) << c.what;
        EXPECT_EQ(points.X2, c.points.X2) << c.what;
        EXPECT_EQ(points.Y2, c.points.Y2) << c.what;
        EXPECT_EQ(g, c.gain) << c.what;
        EXPECT_EQ(o, c.offset) << c.what;
    }
    EXPECT_EQ(TwoPointCalibration::ResultText(gain), QStringLiteral("0.1780415"));
    EXPECT_EQ(TwoPointCalibration::ResultText(1500 - 7687 * gain), QStringLiteral("131.3947"));
}

// What the dialog shows when it opens, and that OK without a calculation gives back the gain and the
// offset passed in, bit for bit, whatever digits they have.
TEST_F(TwoPointMaths, GetCalibration)
{
    struct Case {
        const char* what;
        double x1, x2, y1, y2;
        float gain, offset;
        const char* texts[6]; // X1, X2, Y1, Y2, gain, offset
    };
    const Case cases[] = {
        {"revision above 5: energy to voltage", 6002, 7687, 1200, 1500, 0.2f, 0.0f,
         {"6002", "7687", "1200", "1500", "0.2", "0"}},
        {"eight significant digits", 100, 200, 1000.0 / 3, 2000, 1.5f, -2.0f,
         {"100", "200", "333.33333", "2000", "1.5", "-2"}},
        {"values no text holds", 0, 1, 0, 1, 1.1920928955078125e-7f, 0.0123456789f,
         {"0", "1", "0", "1", "1.1920929E-7", "0.012345679"}},
        {"a large offset", 0, 1, 0, 1, 3.0f, 1e30f, {"0", "1", "0", "1", "3", "1E30"}},
    };
    for (const Case& c : cases) {
        const TwoPointCalibration::TOpening o = TwoPointCalibration::GetCalibration(
            QStringLiteral("Energy"), QStringLiteral("Voltage"), QStringLiteral("keV"), QStringLiteral("mV"), c.x1, c.x2,
            c.y1, c.y2, c.gain, c.offset);
        EXPECT_EQ(o.X1Label, QStringLiteral("Energy [keV] P1")) << c.what;
        EXPECT_EQ(o.X2Label, QStringLiteral("Energy [keV] P2")) << c.what;
        EXPECT_EQ(o.Y1Label, QStringLiteral("Voltage [mV] P1")) << c.what;
        EXPECT_EQ(o.Y2Label, QStringLiteral("Voltage [mV] P2")) << c.what;
        const QString shown[] = {o.X1Text, o.X2Text, o.Y1Text, o.Y2Text, o.GainText, o.OffsetText};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(shown[i], QString::fromLatin1(c.texts[i])) << c.what << ", text " << i;
        EXPECT_EQ(float(o.Gain), c.gain) << c.what;
        EXPECT_EQ(float(o.Offset), c.offset) << c.what;
    }
}
