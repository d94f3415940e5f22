/*
 * Tests the calibration dialog by driving it modally through ActOnModal. Each test opens
 * GetCalibration with the presets (100, 1000/3) and (200, 2000) and the given gain 1.5 and offset
 * -2. It then types points, clicks buttons, and checks the fields, the dialog's Gain and Offset,
 * the caller's floats and the messages ScriptedPrompts recorded. SetUp forces '.' as the decimal
 * separator and TearDown restores the saved settings, so no test passes its format on to the next.
 */
#include "TCalibrationDialog.h"

#include "DialogActions.h"
#include "Format.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "ShownTexts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using sim::ActOnModal;
using sim::Type;

namespace {

class TwoPointDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are saved before they are changed, so TearDown can restore them exactly.
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
    }
    void TearDown() override { FormatSettings() = saved; }

    // Channels to energies, with the gain 1.5 and the offset -2 given.
    bool calibrate(const std::function<void(TCalibrationDialog*)>& action)
    {
        // The first lambda opens the dialog and the second acts on it while it is shown; every
        // test expects true here.
        return ActOnModal<TCalibrationDialog>(
            [&] {
                // The arguments run PresetX1 = 100, PresetX2 = 200, PresetY1 = 1000/3, PresetY2 =
                // 2000, so the Y1 field shows 333.33333.
                dialog.GetCalibration(QStringLiteral("Energy calibration"), QStringLiteral("Channel"),
                                      QStringLiteral("Energy"), QStringLiteral("ch"), QStringLiteral("keV"), 100,
                                      200, 1000.0 / 3, 2000, gain, offset);
            },
            action);
    }

    TFormatSettings saved;
    // CalculationsRefused expects exactly one recorded message for each refused calculation, with
    // its text.
    ScriptedPrompts prompts;
    TCalibrationDialog dialog;
    // The dialog writes its results into these two members; tests with several cases reset them
    // before each case.
    float gain = 1.5f;
    float offset = -2.0f;
};

void Ok(TCalibrationDialog* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); }
void Cancel(TCalibrationDialog* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }
void Calibrate(TCalibrationDialog* d) { QTest::mouseClick(d->CalibrationButton, Qt::LeftButton); }

// The texts are typed in field order X1, Y1, X2, Y2, which differs from the preset order of
// GetCalibration.
void Points(TCalibrationDialog* d, const char* x1, const char* y1, const char* x2, const char* y2)
{
    Type(d->X1Edit, QString::fromLatin1(x1));
    Type(d->Y1Edit, QString::fromLatin1(y1));
    Type(d->X2Edit, QString::fromLatin1(x2));
    Type(d->Y2Edit, QString::fromLatin1(y2));
}

} // namespace

TEST_F(TwoPointDialog, ShowsThePointsAndTheGivenCalibration)
{
    EXPECT_TRUE(calibrate([](TCalibrationDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Energy calibration"));
        // Each caption is the value name, the unit in brackets and the point number.
        EXPECT_EQ(d->X1Label->text(), QStringLiteral("Channel [ch] P1"));
        EXPECT_EQ(d->X2Label->text(), QStringLiteral("Channel [ch] P2"));
        EXPECT_EQ(d->Y1Label->text(), QStringLiteral("Energy [keV] P1"));
        EXPECT_EQ(d->Y2Label->text(), QStringLiteral("Energy [keV] P2"));
        EXPECT_EQ(d->X1Edit->text(), QStringLiteral("100"));
        EXPECT_EQ(d->X2Edit->text(), QStringLiteral("200"));
        // Eight significant digits.
        EXPECT_EQ(d->Y1Edit->text(), QStringLiteral("333.33333"));
        EXPECT_EQ(d->Y2Edit->text(), QStringLiteral("2000"));
        EXPECT_EQ(d->GainEdit->text(), QStringLiteral("1.5"));
        EXPECT_EQ(d->OffsetEdit->text(), QStringLiteral("-2"));
        EXPECT_TRUE(d->GainEdit->isReadOnly());
        EXPECT_TRUE(d->OffsetEdit->isReadOnly());
        SaveScreenshot(d, QStringLiteral("TCalibrationDialog"));
        Cancel(d);
    }));
    // Cancel leaves the caller's values exactly as given.
    EXPECT_EQ(gain, 1.5f);
    EXPECT_EQ(offset, -2.0f);
}

// The units come from the component's block: what looks like markup is shown as it stands.
TEST_F(TwoPointDialog, UnitsAreShownAsWritten)
{
    EXPECT_TRUE(ActOnModal<TCalibrationDialog>(
        [&] {
            dialog.GetCalibration(QStringLiteral("Sensor"), QStringLiteral("Input"), QStringLiteral("Value"),
                                  QStringLiteral("<b>mV</b>"), QStringLiteral("<i>%</i>"), 0, 1000, 0, 100, gain, offset);
        },
        [](TCalibrationDialog* d) {
            // These checks pass only because the constructor sets the captions to plain text.
            ExpectShownAsPlainText({
                {d->X1Label, QStringLiteral("Input [<b>mV</b>] P1")},
                {d->X2Label, QStringLiteral("Input [<b>mV</b>] P2")},
                {d->Y1Label, QStringLiteral("Value [<i>%</i>] P1")},
                {d->Y2Label, QStringLiteral("Value [<i>%</i>] P2")},
            });
            Cancel(d);
        }));
}

// (6002, 1200) and (7687, 1500): gain 300/1685 = 0.17804154302670623, offset 1500 - 7687 * 300/1685 =
// 1500 - 1368.6053412462908 = 131.39465875370920.
TEST_F(TwoPointDialog, CalibrateAndOk)
{
    EXPECT_TRUE(calibrate([](TCalibrationDialog* d) {
        Points(d, "6002", "1200", "7687", "1500");
        Calibrate(d);
        // Results show seven significant digits, while the point fields show eight.
        EXPECT_EQ(d->GainEdit->text(), QStringLiteral("0.1780415"));
        EXPECT_EQ(d->OffsetEdit->text(), QStringLiteral("131.3947"));
        EXPECT_DOUBLE_EQ(d->Gain, 0.17804154302670623);
        EXPECT_DOUBLE_EQ(d->Offset, 131.39465875370920);
        Ok(d);
    }));
    // The caller receives the double results narrowed to float.
    EXPECT_EQ(gain, float(0.17804154302670623));
    EXPECT_EQ(offset, float(131.39465875370920));
    // A successful calculation records no message.
    EXPECT_TRUE(prompts.recorded.isEmpty());
}

TEST_F(TwoPointDialog, WhatOkAndCancelReturn)
{
    const struct {
        const char* name;
        bool calculate, ok;
        float gain, offset;
    } cases[] = {
        {"OK without a calculation returns what was given", false, true, 1.5f, -2.0f},
        {"Cancel after a calculation returns what was given", true, false, 1.5f, -2.0f},
        // (10, 20) and (20, 50): gain 3, offset 50 - 60 = -10.
        {"OK after a calculation returns it", true, true, 3.0f, -10.0f},
    };
    for (const auto& c : cases) {
        // Each case writes into the same members, so the given values are restored first.
        gain = 1.5f;
        offset = -2.0f;
        EXPECT_TRUE(calibrate([&](TCalibrationDialog* d) {
            if (c.calculate) {
                Points(d, "10", "20", "20", "50");
                Calibrate(d);
            }
            c.ok ? Ok(d) : Cancel(d);
        })) << c.name;
        EXPECT_EQ(gain, c.gain) << c.name;
        EXPECT_EQ(offset, c.offset) << c.name;
    }
}

// A calculation that cannot be made is reported and changes neither the shown nor the returned gain
// and offset; the points read before the failure stay stored.
TEST_F(TwoPointDialog, CalculationsRefused)
{
    const struct {
        const char* name;
        const char *x1, *y1, *x2, *y2;
        QString message;
        double storedX1;
    } cases[] = {
        {"two points with one X", "10", "20", "10", "50", QStringLiteral("Floating point division by zero"), 10},
        {"an empty point", "10", "", "20", "50", QStringLiteral("'' is not a valid floating point value"), 10},
        {"a lone sign", "-", "20", "30", "50", QStringLiteral("'-' is not a valid floating point value"), 0},
        {"a lone exponent letter", "7", "20", "e", "50", QStringLiteral("'e' is not a valid floating point value"), 7},
        // A gain of 1e60 does not fit the single-precision result.
        {"a gain beyond single precision", "0", "0", "1e-30", "1e30", QStringLiteral("Floating point overflow"), 0},
    };
    for (const auto& c : cases) {
        // Prompts from earlier cases are cleared so the count below covers this case alone.
        prompts.recorded.clear();
        gain = 1.5f;
        offset = -2.0f;
        EXPECT_TRUE(calibrate([&](TCalibrationDialog* d) {
            // The dialog persists between cases, so X1 is zeroed; otherwise a 10 or a 7 from an
            // earlier case would hide whether X1 was read in this one.
            d->X1 = 0;
            Points(d, c.x1, c.y1, c.x2, c.y2);
            Calibrate(d);
            EXPECT_EQ(d->GainEdit->text(), QStringLiteral("1.5")) << c.name;
            EXPECT_EQ(d->OffsetEdit->text(), QStringLiteral("-2")) << c.name;
            EXPECT_EQ(d->X1, c.storedX1) << c.name;
            // OK after a refused calculation must still return the given gain and offset.
            Ok(d);
        })) << c.name;
        EXPECT_EQ(prompts.recorded.size(), 1) << c.name;
        if (!prompts.recorded.isEmpty()) {
            EXPECT_EQ(prompts.recorded[0].text, c.message) << c.name;
        }
        EXPECT_EQ(gain, 1.5f) << c.name;
        EXPECT_EQ(offset, -2.0f) << c.name;
    }
}

TEST_F(TwoPointDialog, PointsFollowTheFormatSettings)
{
    // TearDown restores the separator after this test.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_TRUE(calibrate([](TCalibrationDialog* d) {
        // The presets are written with the comma, too.
        EXPECT_EQ(d->Y1Edit->text(), QStringLiteral("333,33333"));
        // (0.5, 1) and (2.5, 5): gain 2, offset 5 - 5 = 0.
        Points(d, "0,5", "1", "2,5", "5");
        Calibrate(d);
        EXPECT_EQ(d->GainEdit->text(), QStringLiteral("2"));
        EXPECT_EQ(d->OffsetEdit->text(), QStringLiteral("0"));
        Ok(d);
    }));
    EXPECT_EQ(gain, 2.0f);
    EXPECT_EQ(offset, 0.0f);
}
