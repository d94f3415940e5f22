#include "TTrackStyleDialog.h"

#include "Format.h"
#include "ModalDriver.h"
#include "Prompt.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TrackListBuilder.h"
#include "TypedNumbers.h"
#include "ZEMT_TrackStyleDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The user picks entry `index` of a list with the keyboard.
void choose(QComboBox* box, int index)
{
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// The user replaces the whole text of a field by typing.
void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

class StyleDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        cache.BusyTimeoutMs = 200;
        cache.SetConfigPath(env.path(QStringLiteral("conf")));
        ASSERT_FALSE(cache.GetConfigPath().isEmpty());
        device.DeviceType = 7;
        device.DeviceNumber = 1234;
        track = tracks.addTrack(QStringLiteral("Radon"), QStringLiteral("Bq/m³"), 0x0000FF);
        track->ComponentIndex = 3;
        track->ComponentSubIndex = 1;
        track->TrackOrigin = QStringLiteral("Radon monitor, analog input 3");
        for (double v : {20.0, 35.0, 27.0})
            tracks.addValue(track, 45000 + v / 1440, v);
        before = track->Style;
    }
    void TearDown() override { FormatSettings() = saved; }

    // Opens the dialog for the track; `action` plays the user and ends with a button. The dialog is the
    // same window every time, so each opening gets a driver of its own.
    int edit(const std::function<void(TTrackStyleDialog*)>& action)
    {
        ModalDriver modals;
        modals.then([action](QWidget* window) {
            auto* d = qobject_cast<TTrackStyleDialog*>(window);
            ASSERT_NE(d, nullptr);
            action(d);
        });
        const int result = dialog.EditTrackStyle(device, track);
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_TRUE(modals.unexpected.isEmpty());
        return result;
    }
    static void ok(TTrackStyleDialog* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); }
    static void cancel(TTrackStyleDialog* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }
    TTrackStyle stored(uint8_t component = 3, uint8_t sub = 1)
    {
        return cache.getStyle(device.DeviceType, device.DeviceNumber, component, sub, false);
    }

    TFormatSettings saved;
    TestEnvironment env;
    TDMStyleConfig cache;
    ScriptedPrompts prompts;
    TrackListBuilder tracks;
    PTrack track = nullptr;
    TTrackStyle before;
    TZEMT_ModuleID device;
    TTrackStyleDialog dialog{nullptr, &cache};
};

TEST_F(StyleDialog, ShowsTheTrackAndItsStyle)
{
    track->Style.LineColor = 0x008000;
    track->Style.LineWidth = 3;
    track->Style.LineStyle = 2;
    track->Style.YAxisPosition = 1;
    track->Style.ScaleMinimum = -12.5;
    track->Style.ScaleMaximum = 123.456789;
    track->Style.SmoothRange = 3;
    track->Style.CalculateIntegral = true;
    const int result = edit([](TTrackStyleDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Radon"));
        EXPECT_EQ(d->TrackOriginMemo->toPlainText(), QStringLiteral("Radon monitor, analog input 3"));
        EXPECT_TRUE(d->TrackOriginMemo->isReadOnly());
        EXPECT_EQ(d->ScaleMaxUnitLabel->text(), QStringLiteral("Bq/m³"));
        EXPECT_EQ(d->ScaleMinUnitLabel->text(), QStringLiteral("Bq/m³"));
        EXPECT_EQ(d->LineColorBox->currentText(), QStringLiteral("Green"));
        EXPECT_EQ(d->LineWidthComboBox->count(), 5);
        EXPECT_EQ(d->LineWidthComboBox->currentText(), QStringLiteral("3 pt"));
        EXPECT_EQ(d->LineStyleComboBox->currentText(), QStringLiteral("Error bars"));
        EXPECT_TRUE(d->AxisRightButton->isChecked());
        EXPECT_EQ(d->ScaleMaxEdit->text(), QStringLiteral("123.46000"));
        EXPECT_EQ(d->ScaleMinEdit->text(), QStringLiteral("-12.50000"));
        EXPECT_TRUE(d->ScaleMaxEdit->isEnabled());
        EXPECT_EQ(d->SmoothingRangeEdit->count(), 6);
        EXPECT_EQ(d->SmoothingRangeEdit->currentText(), QStringLiteral("Smoothing over 7 values"));
        EXPECT_EQ(d->CalculateIntegralBox->currentText(), QStringLiteral("Calculate Integral"));
        // Auto-scale disables both fields.
        QTest::keyClick(d->AutoScaleCheckBox, Qt::Key_Space);
        EXPECT_FALSE(d->ScaleMaxEdit->isEnabled());
        EXPECT_FALSE(d->ScaleMinEdit->isEnabled());
        cancel(d);
    });
    EXPECT_EQ(result, TTrackStyleDialog::ResultCancel);
}

// The unit comes from the data file: what looks like markup is shown as it stands.
TEST_F(StyleDialog, TheUnitIsShownAsWritten)
{
    track->TrackUnit = QStringLiteral("<b>x</b>");
    edit([](TTrackStyleDialog* d) {
        for (QLabel* unit : {d->ScaleMaxUnitLabel, d->ScaleMinUnitLabel}) {
            EXPECT_EQ(unit->text(), QStringLiteral("<b>x</b>")) << unit->objectName().toStdString();
            EXPECT_EQ(unit->textFormat(), Qt::PlainText) << unit->objectName().toStdString();
        }
        cancel(d);
    });
}

TEST_F(StyleDialog, ScaleBoundsOnOk)
{
    struct Case {
        const char* name;
        const char* min;
        const char* max;
        double storedMin, storedMax;
    };
    const Case cases[] = {
        {"minimum above maximum are exchanged", "10", "5", 5, 10},
        {"equal bounds get a maximum one higher", "7", "7", 7, 8},
        {"bounds in order stay", "1.5", "2.25", 1.5, 2.25},
    };
    for (const Case& c : cases) {
        const int result = edit([&](TTrackStyleDialog* d) {
            type(d->ScaleMinEdit, QString::fromLatin1(c.min));
            type(d->ScaleMaxEdit, QString::fromLatin1(c.max));
            ok(d);
        });
        EXPECT_EQ(result, TTrackStyleDialog::ResultOK) << c.name;
        EXPECT_EQ(track->Style.ScaleMinimum, c.storedMin) << c.name;
        EXPECT_EQ(track->Style.ScaleMaximum, c.storedMax) << c.name;
        const TTrackStyle row = stored();
        EXPECT_TRUE(row.Valid) << c.name;
        EXPECT_EQ(row.ScaleMinimum, c.storedMin) << c.name;
        EXPECT_EQ(row.ScaleMaximum, c.storedMax) << c.name;
    }
    EXPECT_TRUE(prompts.recorded.isEmpty());
}

TEST_F(StyleDialog, AutoScaleStoresTheTrackTotalsEvenWhenEqual)
{
    struct Case {
        const char* name;
        double totalMin, totalMax;
    };
    for (const Case& c : {Case{"totals 20 to 35", 20, 35}, Case{"equal totals", 3, 3}}) {
        track->TotalMinimum = c.totalMin;
        track->TotalMaximum = c.totalMax;
        track->Style.AutoScale = false;
        const int result = edit([](TTrackStyleDialog* d) {
            type(d->ScaleMinEdit, QStringLiteral("1"));
            type(d->ScaleMaxEdit, QStringLiteral("2"));
            QTest::keyClick(d->AutoScaleCheckBox, Qt::Key_Space);
            ok(d);
        });
        EXPECT_EQ(result, TTrackStyleDialog::ResultOK) << c.name;
        EXPECT_TRUE(track->Style.AutoScale) << c.name;
        EXPECT_EQ(track->Style.ScaleMinimum, c.totalMin) << c.name;
        EXPECT_EQ(track->Style.ScaleMaximum, c.totalMax) << c.name;
        EXPECT_EQ(stored().ScaleMaximum, c.totalMax) << c.name;
    }
}

TEST_F(StyleDialog, CancelLeavesTrackAndCacheUntouched)
{
    const int result = edit([](TTrackStyleDialog* d) {
        choose(d->LineColorBox, 12);
        choose(d->LineWidthComboBox, 4);
        choose(d->LineStyleComboBox, 3);
        type(d->ScaleMaxEdit, QStringLiteral("55"));
        QTest::keyClick(d->AxisRightButton, Qt::Key_Space);
        choose(d->SmoothingRangeEdit, 5);
        cancel(d);
    });
    EXPECT_EQ(result, TTrackStyleDialog::ResultCancel);
    EXPECT_EQ(track->Style.LineColor, before.LineColor);
    EXPECT_EQ(track->Style.LineWidth, before.LineWidth);
    EXPECT_EQ(track->Style.ScaleMaximum, before.ScaleMaximum);
    EXPECT_EQ(track->Style.YAxisPosition, before.YAxisPosition);
    EXPECT_FALSE(stored().Valid);

    // Closing the window any other way is a cancel too.
    const int closed = edit([](TTrackStyleDialog* d) {
        choose(d->LineWidthComboBox, 4);
        d->reject();
    });
    EXPECT_EQ(closed, TTrackStyleDialog::ResultCancel);
    EXPECT_EQ(track->Style.LineWidth, before.LineWidth);
    EXPECT_FALSE(stored().Valid);
}

TEST_F(StyleDialog, EveryControlReachesTheStoredRowUnderTheInstrumentAndTrack)
{
    track->Visible = false; // the stored row carries the track's visibility, not the style's
    const int result = edit([](TTrackStyleDialog* d) {
        choose(d->LineColorBox, 12); // Blue
        choose(d->LineWidthComboBox, 2);
        choose(d->LineStyleComboBox, 1);
        QTest::keyClick(d->AxisRightButton, Qt::Key_Space);
        choose(d->SmoothingRangeEdit, 2);
        choose(d->CalculateIntegralBox, 1);
        ok(d);
    });
    ASSERT_EQ(result, TTrackStyleDialog::ResultOK);
    for (const TTrackStyle& s : {track->Style, stored()}) {
        EXPECT_EQ(s.LineColor, 0xFF0000);
        EXPECT_EQ(s.LineWidth, 3);
        EXPECT_EQ(s.LineStyle, 1);
        EXPECT_EQ(s.YAxisPosition, 1);
        EXPECT_EQ(s.SmoothRange, 2);
        EXPECT_TRUE(s.CalculateIntegral);
        EXPECT_FALSE(s.Visible);
        EXPECT_EQ(s.ScaleMinimum, -100);
        EXPECT_EQ(s.ScaleMaximum, 100);
    }
    // Keyed by device type and number, component and sub-component: no other row.
    EXPECT_FALSE(stored(3, 0).Valid);
    EXPECT_FALSE(stored(2, 1).Valid);
    EXPECT_FALSE(cache.getStyle(device.DeviceType, 1235, 3, 1, false).Valid);
    EXPECT_FALSE(cache.getStyle(8, device.DeviceNumber, 3, 1, false).Valid);
}

TEST_F(StyleDialog, StoredValuesOutsideTheListsAreShownAndStoredAsTheirFirstEntries)
{
    struct Case {
        const char* name;
        uint8_t width, lineStyle;
        int32_t smooth;
        const char* widthText;
        const char* styleText;
        int smoothEntry;
        uint8_t storedWidth, storedStyle;
        int32_t storedSmooth;
    };
    const Case cases[] = {
        {"width 0, style 4, smoothing 0", 0, 4, 0, "1 pt", "Line", 0, 1, 0, 0},
        {"width 6, smoothing below 0", 6, 3, -2, "1 pt", "Min/Max", 0, 1, 3, 0},
        {"smoothing 3: 7 values", 2, 1, 3, "2 pt", "Marking", 3, 2, 1, 3},
        {"smoothing above 5: no entry, the widest kept", 5, 0, 9, "5 pt", "Line", -1, 5, 0, 5},
    };
    for (const Case& c : cases) {
        track->Style.LineWidth = c.width;
        track->Style.LineStyle = c.lineStyle;
        track->Style.SmoothRange = c.smooth;
        const int result = edit([&](TTrackStyleDialog* d) {
            EXPECT_EQ(d->LineWidthComboBox->currentText(), QString::fromLatin1(c.widthText)) << c.name;
            EXPECT_EQ(d->LineStyleComboBox->currentText(), QString::fromLatin1(c.styleText)) << c.name;
            EXPECT_EQ(d->SmoothingRangeEdit->currentIndex(), c.smoothEntry) << c.name;
            ok(d);
        });
        EXPECT_EQ(result, TTrackStyleDialog::ResultOK) << c.name;
        EXPECT_EQ(stored().LineWidth, c.storedWidth) << c.name;
        EXPECT_EQ(stored().LineStyle, c.storedStyle) << c.name;
        EXPECT_EQ(stored().SmoothRange, c.storedSmooth) << c.name;
    }
}

TEST_F(StyleDialog, UntouchedScaleFieldsKeepTheStoredPrecision)
{
    // The fields show five decimals; a scale of 0 to 0.000004 shown as 0.00000 twice must not come back
    // as 0 to 1 when the user only changes the colour.
    track->Style.ScaleMinimum = 0;
    track->Style.ScaleMaximum = 0.000004;
    const int result = edit([](TTrackStyleDialog* d) {
        EXPECT_EQ(d->ScaleMaxEdit->text(), QStringLiteral("0.00000"));
        choose(d->LineColorBox, 12); // Blue
        ok(d);
    });
    EXPECT_EQ(result, TTrackStyleDialog::ResultOK);
    EXPECT_EQ(track->Style.ScaleMinimum, 0);
    EXPECT_EQ(track->Style.ScaleMaximum, 0.000004);
    EXPECT_EQ(track->Style.LineColor, 0xFF0000);
}

TEST_F(StyleDialog, TextThatIsNoNumberIsReportedAndTheLastNumberKept)
{
    const int result = edit([](TTrackStyleDialog* d) {
        type(d->ScaleMaxEdit, QStringLiteral("12"));
        QTest::keyClicks(d->ScaleMaxEdit, QStringLiteral("x"));
        type(d->ScaleMinEdit, QStringLiteral("3"));
        ok(d);
    });
    EXPECT_EQ(result, TTrackStyleDialog::ResultOK);
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("'12x' is not a valid floating point value"));
    EXPECT_EQ(track->Style.ScaleMaximum, 12);
    EXPECT_EQ(track->Style.ScaleMinimum, 3);
}

// Negative and decimal numbers typed key by key into Max. and Min. under either format record: no message
// comes while they are typed (Qt's own message boxes here: one that came would take the keys that
// follow), and OK stores the number typed. A text left without a number is reported as the user leaves
// the field and as he confirms, once each; OK then keeps the bound as it was.
TEST_F(StyleDialog, NumbersTypedKeyByKey)
{
    SetPromptService(nullptr); // the windows' own message boxes, not the fixture's scripted ones
    for (const char separator : {'.', ','})
        for (const bool maximum : {true, false}) {
            const std::string field = std::string(maximum ? "Max." : "Min.") + " under '" + separator + "'";
            FormatSettings().DecimalSeparator = QLatin1Char(separator);
            double TTrackStyle::*const bound = maximum ? &TTrackStyle::ScaleMaximum : &TTrackStyle::ScaleMinimum;
            auto fieldOf = [maximum](TTrackStyleDialog* d) { return maximum ? d->ScaleMaxEdit : d->ScaleMinEdit; };
            for (const TTypedNumber& t : TypedNumbers()) {
                const std::string what = field + ", " + t.keys;
                // The other bound out of the way: the typed one is stored as it stands.
                track->Style.ScaleMinimum = -1000;
                track->Style.ScaleMaximum = 1000;
                QStringList shown;
                EXPECT_EQ(edit([&](TTrackStyleDialog* d) {
                              shown = ModalsDuring([&] { TypeKeys(fieldOf(d), t.keys); });
                              ok(d);
                          }),
                          TTrackStyleDialog::ResultOK)
                    << what;
                EXPECT_EQ(shown, QStringList()) << what;
                EXPECT_EQ(track->Style.*bound, t.number) << what;
                EXPECT_EQ(stored().*bound, t.number) << what;
            }
            const double before = track->Style.*bound;
            QStringList left, confirmed;
            EXPECT_EQ(edit([&](TTrackStyleDialog* d) {
                          left = ModalsDuring([&] {
                              TypeKeys(fieldOf(d), "-");
                              QTest::keyClick(fieldOf(d), Qt::Key_Tab);
                          });
                          EXPECT_NE(QApplication::focusWidget(), fieldOf(d)) << field;
                          confirmed = ModalsDuring([&] {
                              TypeKeys(fieldOf(d), "<");
                              ok(d);
                          });
                      }),
                      TTrackStyleDialog::ResultOK)
                << field;
            EXPECT_EQ(left, QStringList{"'-' is not a valid floating point value"}) << field;
            EXPECT_EQ(confirmed, QStringList{"'' is not a valid floating point value"}) << field;
            EXPECT_EQ(track->Style.*bound, before) << field;
        }
}

// Digits grouped by the format's thousands separator ("1,000" or "10,000" where the format writes
// 1,000.5, "1.000" where it writes 1.000,5) are no number for Max. and Min.: nothing is said while they
// are typed (one more digit makes a decimal), OK reports the text, and the bound stays the one the track
// had, to the last digit the field does not show; never 1 or 10. The decimal separator of either kind
// before any number of digits stays a decimal.
TEST_F(StyleDialog, DigitsGroupedAreRefused)
{
    SetPromptService(nullptr); // the windows' own message boxes, not the fixture's scripted ones
    const struct {
        char decimal, thousands; // the format record's
        const char* keys;
        std::optional<double> number; // none: refused
    } cases[] = {
        {'.', ',', "1,000", {}},         {'.', ',', "10,000", {}},      {'.', ',', "-10,000e2", {}},
        {',', '.', "1.000", {}},         {',', '.', "10.000", {}},      {'.', ',', "1.000", 1},
        {',', '.', "1,000", 1},          {'.', ',', "1,5", 1.5},        {'.', ',', "1.5", 1.5},
        {',', '.', "1,5", 1.5},          {',', '.', "1.5", 1.5},        {'.', ',', "1,0005", 1.0005},
        {'.', ',', "1,50", 1.5},         {'.', ',', ",500", 0.5},
    };
    for (const auto& c : cases)
        for (const bool maximum : {true, false}) {
            const std::string what = std::string(maximum ? "Max." : "Min.") + " under '" + c.decimal + "', " + c.keys;
            FormatSettings().DecimalSeparator = QLatin1Char(c.decimal);
            FormatSettings().ThousandSeparator = QLatin1Char(c.thousands);
            double TTrackStyle::*const bound = maximum ? &TTrackStyle::ScaleMaximum : &TTrackStyle::ScaleMinimum;
            // Bounds of more digits than the fields show, out of the way of the typed one.
            track->Style.ScaleMinimum = -1000.000004;
            track->Style.ScaleMaximum = 1000.000004;
            const double was = track->Style.*bound;
            QStringList typed, confirmed;
            EXPECT_EQ(edit([&](TTrackStyleDialog* d) {
                          QLineEdit* field = maximum ? d->ScaleMaxEdit : d->ScaleMinEdit;
                          typed = ModalsDuring([&] { TypeKeys(field, c.keys); });
                          confirmed = ModalsDuring([&] { ok(d); });
                      }),
                      TTrackStyleDialog::ResultOK)
                << what;
            EXPECT_EQ(typed, QStringList()) << what;
            if (c.number) {
                EXPECT_EQ(confirmed, QStringList()) << what;
                EXPECT_EQ(track->Style.*bound, *c.number) << what;
            } else {
                EXPECT_EQ(confirmed, QStringList{QStringLiteral("'%1' is not a valid floating point value")
                                                     .arg(QString::fromLatin1(c.keys))})
                    << what;
                EXPECT_EQ(track->Style.*bound, was) << what;
            }
        }
}

TEST_F(StyleDialog, Screenshot)
{
    track->Style.LineStyle = 2;
    track->Style.LineWidth = 2;
    const int result = edit([](TTrackStyleDialog* d) {
        EXPECT_FALSE(SaveScreenshot(d, QStringLiteral("TrackStyleDialog")).isEmpty());
        EXPECT_EQ(d->size(), QSize(400, 320));
        // The picture is of the radon track drawn as error bars 2 points wide.
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Radon"));
        EXPECT_EQ(d->TrackOriginMemo->toPlainText(), QStringLiteral("Radon monitor, analog input 3"));
        EXPECT_EQ(d->LineWidthComboBox->currentText(), QStringLiteral("2 pt"));
        EXPECT_EQ(d->LineStyleComboBox->currentText(), QStringLiteral("Error bars"));
        cancel(d);
    });
    EXPECT_EQ(result, TTrackStyleDialog::ResultCancel);
}

TEST(TrackStyleDialogWithoutTrack, IsCancelled)
{
    TTrackStyleDialog dialog;
    EXPECT_EQ(dialog.EditTrackStyle(TZEMT_ModuleID{}, nullptr), TTrackStyleDialog::ResultCancel);
}

} // namespace
