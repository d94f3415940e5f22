#include "TVREG_ConfigurationWindow.h"

#include "ComponentConfigurations.h"
#include "DialogActions.h"
#include "Format.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <bit>
#include <gtest/gtest.h>

using sim::ActOnModal;
using sim::Choose;
using sim::Type;

namespace {

// The four bytes of a single in a byte order, worked out by hand.
std::vector<uint8_t> Single(uint32_t bits, uint8_t order)
{
    const std::vector<uint8_t> big = {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
    return order == 1 ? std::vector<uint8_t>(big.rbegin(), big.rend()) : big;
}
// 0 = 00000000, 10 = 41200000, 0.5 = 3F000000, -0.5 = BF000000, 2.5 = 40200000, 0.25 = 3E800000,
// 1 = 3F800000, 4.75 = 40980000.
constexpr uint32_t Zero = 0, Ten = 0x41200000, Half = 0x3F000000, MinusHalf = 0xBF000000, TwoAndHalf = 0x40200000,
                   Quarter = 0x3E800000, One = 0x3F800000, FourThreeQuarters = 0x40980000;

// Component 1 is the regulator "Heater" in PID mode: a linear input characteristic 10·x (Temperature in
// degC), a quadratic output characteristic 0.25·x² + 2.5·x - 0.5 (Power in W), a PID regulator with
// KP 10, TI 2.5, TD 0.25, a start-up voltage of 4.75, logging on, tolerance 7 and the out-of-range
// alarm target -1.
class RegulatorDialog : public ::testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override
    {
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        module.add(ctDIN, "Door");
        module.add(ctVREG, "Heater");
        const uint8_t o = order();
        module.put(1, 0, {0});
        module.putText(1, 1, "Heater");
        module.putText(1, 18, "Temperature");
        module.putText(1, 35, "degC");
        module.putText(1, 44, "Power");
        module.putText(1, 61, "W");
        module.put(1, 70, {0});
        module.put(1, 71, Single(Zero, o));
        module.put(1, 75, Single(Ten, o));
        module.put(1, 79, Single(Half, o));
        module.put(1, 83, Single(Zero, o));
        module.put(1, 87, {1});
        module.put(1, 88, Single(MinusHalf, o));
        module.put(1, 92, Single(TwoAndHalf, o));
        module.put(1, 96, Single(Quarter, o));
        module.put(1, 100, Single(One, o));
        module.put(1, 104, {1});
        module.put(1, 105, Single(Ten, o));
        module.put(1, 109, Single(TwoAndHalf, o));
        module.put(1, 113, Single(Quarter, o));
        module.put(1, 117, Single(FourThreeQuarters, o));
        module.put(1, 121, {1, 7, 0xFF});
        read = module.block(1);
    }
    void TearDown() override { FormatSettings() = saved; }
    uint8_t order() const { return GetParam(); }

    bool edit(const std::function<void(TVREG_ConfigurationWindow*)>& action, uint8_t index = 1)
    {
        return ActOnModal<TVREG_ConfigurationWindow>([&] { dialog.VREG_ConfigurationEdit(index, &module.Config); },
                                                     action);
    }

    TFormatSettings saved;
    ScriptedPrompts prompts;
    sim::ModuleConfiguration module{GetParam()};
    TComponentConfiguration read{};
    TVREG_ConfigurationWindow dialog;
};

void Ok(TVREG_ConfigurationWindow* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); }
void Cancel(TVREG_ConfigurationWindow* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }

} // namespace

TEST_P(RegulatorDialog, ShowsTheDecodedBlock)
{
    EXPECT_TRUE(edit([](TVREG_ConfigurationWindow* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("P-Regulator/analogous output: Heater"));
        EXPECT_EQ(d->RegulatorNameEdit->text(), QStringLiteral("Heater"));
        ASSERT_EQ(d->OperationModeComboBox->count(), 3);
        EXPECT_EQ(d->OperationModeComboBox->itemText(0), QStringLiteral("PID-Regulator"));
        EXPECT_EQ(d->OperationModeComboBox->itemText(1), QStringLiteral("Analogous Output"));
        EXPECT_EQ(d->OperationModeComboBox->itemText(2), QStringLiteral("Analogous Input"));
        EXPECT_EQ(d->OperationModeComboBox->currentIndex(), 0);
        EXPECT_EQ(d->InputValueEdit->text(), QStringLiteral("Temperature"));
        EXPECT_EQ(d->InputUnitEdit->text(), QStringLiteral("degC"));
        ASSERT_EQ(d->InputComboBox->count(), 4);
        EXPECT_EQ(d->InputComboBox->itemText(3), QStringLiteral("Logarithmic"));
        EXPECT_EQ(d->InputComboBox->currentText(), QStringLiteral("Linear"));
        EXPECT_EQ(d->InputCharacteristicLabel->text(), QStringLiteral("y = K1*x + K0"));
        EXPECT_EQ(d->InputK0Edit->text(), QStringLiteral("0"));
        EXPECT_EQ(d->InputK1Edit->text(), QStringLiteral("10"));
        EXPECT_EQ(d->InputK2Edit->text(), QStringLiteral("0.5"));
        EXPECT_EQ(d->InputK3Edit->text(), QStringLiteral("0"));
        EXPECT_EQ(d->OutputValueEdit->text(), QStringLiteral("Power"));
        EXPECT_EQ(d->OutputUnitEdit->text(), QStringLiteral("W"));
        EXPECT_EQ(d->OutputComboBox->currentText(), QStringLiteral("Quadratic"));
        EXPECT_EQ(d->OutputCharacteristicLabel->text(), QStringLiteral("y = K2*x\u00b2 + K1*x + K0"));
        EXPECT_EQ(d->OutputK0Edit->text(), QStringLiteral("-0.5"));
        EXPECT_EQ(d->OutputK1Edit->text(), QStringLiteral("2.5"));
        EXPECT_EQ(d->OutputK2Edit->text(), QStringLiteral("0.25"));
        EXPECT_EQ(d->OutputK3Edit->text(), QStringLiteral("1"));
        ASSERT_EQ(d->RegulatorComboBox->count(), 2);
        EXPECT_EQ(d->RegulatorComboBox->itemText(0), QStringLiteral("Pseudo-I-Regulator"));
        EXPECT_EQ(d->RegulatorComboBox->currentText(), QStringLiteral("PID-Regulator"));
        EXPECT_EQ(d->RegulatorKPEdit->text(), QStringLiteral("10"));
        EXPECT_EQ(d->RegulatorTIEdit->text(), QStringLiteral("2.5"));
        EXPECT_EQ(d->RegulatorTDEdit->text(), QStringLiteral("0.25"));
        EXPECT_EQ(d->ResetSetpointEdit->text(), QStringLiteral("4.75"));
        EXPECT_TRUE(d->LogDataCheckBox->isChecked());
        EXPECT_EQ(d->ToleranceEdit->text(), QStringLiteral("7"));
        // Choosing a function shows its formula.
        Choose(d->InputComboBox, 2);
        EXPECT_EQ(d->InputCharacteristicLabel->text(), QStringLiteral("y = K1 * EXP(K2*x) + K0"));
        Choose(d->InputComboBox, 3);
        EXPECT_EQ(d->InputCharacteristicLabel->text(), QStringLiteral("y = K1 * LN(K2*x) + K0"));
        SaveScreenshot(d, QStringLiteral("TVREG_ConfigurationWindow"));
        Cancel(d);
    }));
    sim::ExpectBlock(module.block(1), read, {}, "cancel");
}

TEST_P(RegulatorDialog, OkWritesTheEditedFieldsAtTheirPositions)
{
    const uint8_t o = order();
    struct Case {
        const char* name;
        std::function<void(TVREG_ConfigurationWindow*)> action;
        sim::BlockChanges changes;
    };
    const Case cases[] = {
        {"untouched", [](TVREG_ConfigurationWindow*) {}, {}},
        {"texts",
         [](TVREG_ConfigurationWindow* d) {
             Type(d->RegulatorNameEdit, QStringLiteral("Oven"));
             Type(d->InputUnitEdit, QStringLiteral("degrees C"));
         },
         {{1, {'O', 'v', 'e', 'n', 0}}, {35, {'d', 'e', 'g', 'r', 'e', 'e', 's', ' ', 0}}}},
        {"mode and functions",
         [](TVREG_ConfigurationWindow* d) {
             Choose(d->OperationModeComboBox, 1);
             Choose(d->InputComboBox, 3);
             Choose(d->OutputComboBox, 0);
             Choose(d->RegulatorComboBox, 0);
         },
         {{0, {1}}, {70, {3}}, {87, {0}}, {104, {0}}}},
        {"coefficients and constants",
         [](TVREG_ConfigurationWindow* d) {
             Type(d->InputK1Edit, QStringLiteral("2.5"));
             Type(d->OutputK3Edit, QStringLiteral("0,25"));
             Type(d->RegulatorKPEdit, QStringLiteral("-0.5"));
             // A letter is refused as it is typed: 1x0 leaves 10.
             Type(d->RegulatorTDEdit, QStringLiteral("1x0"));
         },
         {{75, Single(TwoAndHalf, o)}, {100, Single(Quarter, o)}, {105, Single(MinusHalf, o)}, {113, Single(Ten, o)}}},
        // 9223372036854775807 times the single-precision 1e20 is about 9.2e38, beyond single precision:
        // an infinity (7F800000).
        {"a coefficient beyond single precision",
         [](TVREG_ConfigurationWindow* d) { Type(d->InputK2Edit, QStringLiteral("9223372036854775807e20")); },
         {{79, Single(0x7F800000, o)}}},
        {"start-up voltage and logging",
         [](TVREG_ConfigurationWindow* d) {
             Type(d->ResetSetpointEdit, QStringLiteral("2.50"));
             // On the box itself: the check box reaches across the dialog's right half.
             QTest::mouseClick(d->LogDataCheckBox, Qt::LeftButton, {}, QPoint(8, d->LogDataCheckBox->height() / 2));
         },
         {{117, Single(TwoAndHalf, o)}, {121, {0}}}},
        // The start-up field has no check: what is no number counts 1 volt.
        {"start-up voltage no number", [](TVREG_ConfigurationWindow* d) { Type(d->ResetSetpointEdit, QStringLiteral("abc")); },
         {{117, Single(One, o)}}},
    };
    for (const Case& c : cases) {
        module.block(1) = read;
        EXPECT_TRUE(edit([&](TVREG_ConfigurationWindow* d) {
            c.action(d);
            Ok(d);
        })) << c.name;
        sim::ExpectBlock(module.block(1), read, c.changes, c.name);
    }
}

// OK without an edit keeps every coefficient, constant and the start-up voltage bit for bit, although
// the fields show 7 significant digits; passing through the fields (which empties a 0 and rewrites each
// field on leaving) is no edit either. What the user types is stored, the rest stays.
TEST_P(RegulatorDialog, OkKeepsTheValuesOfFieldsTheUserLeftAlone)
{
    const uint8_t o = order();
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const float values[] = {0.0123456789f, 1.1920928955078125e-7f, 1e30f, -0.0f,        -3.3333333f, 12345.678f,
                            2.5e-7f,       0.1f,                   1e-30f, 98765.4321f, 7.777777e-3f};
    const uint16_t positions[] = {71, 75, 79, 83, 88, 92, 96, 100, 105, 109, 113};
    for (size_t i = 0; i < std::size(values); ++i)
        module.put(1, positions[i], Single(bits(values[i]), o));
    module.put(1, 117, Single(bits(4.123456789f), o));
    read = module.block(1);

    struct Case {
        const char* name;
        std::function<void(TVREG_ConfigurationWindow*)> action;
        sim::BlockChanges changes;
    };
    const Case cases[] = {
        {"untouched", [](TVREG_ConfigurationWindow*) {}, {}},
        {"passed through every field",
         [](TVREG_ConfigurationWindow* d) {
             for (QLineEdit* e : {d->InputK0Edit, d->InputK1Edit, d->InputK2Edit, d->InputK3Edit, d->OutputK0Edit,
                                  d->OutputK1Edit, d->OutputK2Edit, d->OutputK3Edit, d->RegulatorKPEdit,
                                  d->RegulatorTIEdit, d->RegulatorTDEdit, d->ResetSetpointEdit, d->ToleranceEdit})
                 e->setFocus();
             d->RegulatorNameEdit->setFocus();
         },
         {}},
        {"one coefficient typed, the start-up voltage passed by",
         [](TVREG_ConfigurationWindow* d) {
             Type(d->OutputK1Edit, QStringLiteral("2.5"));
             d->ResetSetpointEdit->setFocus();
             d->RegulatorNameEdit->setFocus();
         },
         {{92, Single(TwoAndHalf, o)}}},
    };
    for (const Case& c : cases) {
        module.block(1) = read;
        EXPECT_TRUE(edit([&](TVREG_ConfigurationWindow* d) {
            EXPECT_EQ(d->InputK0Edit->text(), QStringLiteral("0.01234568")) << c.name;
            EXPECT_EQ(d->ResetSetpointEdit->text(), QStringLiteral("4.123457")) << c.name;
            c.action(d);
            Ok(d);
        })) << c.name;
        sim::ExpectBlock(module.block(1), read, c.changes, c.name);
    }
}

// Each change of the tolerance takes the size of the number, its low byte, and above 10 the remainder
// by 10; the field shows the result at once with the caret after its first character, so every
// keystroke works on what the field shows.
TEST_P(RegulatorDialog, ToleranceKeepsTheSizeOfItsLowByteAndNoMoreThanTen)
{
    const struct {
        const char* name;
        const char* text;
        bool pasted; // one change for the whole text instead of one per keystroke
        const char* shown;
        uint8_t stored;
    } cases[] = {
        // "1" shows 1; "15" is above 10: 5.
        {"typing 15", "15", false, "5", 5},
        // "-" is 0 and shows "0"; "07" is 7.
        {"typing -7", "-7", false, "7", 7},
        {"typing 10", "10", false, "10", 10},
        // "2"; "26" gives 6; "66" gives 6.
        {"typing 266", "266", false, "6", 6},
        // 300 = 0x12C: low byte 44, above 10, so 4.
        {"pasting 300", "300", true, "4", 4},
        // 266 = 0x10A: low byte 10.
        {"pasting 266", "266", true, "10", 10},
        {"pasting -11", "-11", true, "1", 1},
        // The size of the lowest 32-bit number is 2^31, whose low byte is 0.
        {"pasting the lowest 32-bit number", "-2147483648", true, "0", 0},
    };
    for (const auto& c : cases) {
        module.block(1) = read;
        EXPECT_TRUE(edit([&](TVREG_ConfigurationWindow* d) {
            d->ToleranceEdit->setFocus();
            d->ToleranceEdit->selectAll();
            QTest::keyClick(d->ToleranceEdit, Qt::Key_Delete);
            // An emptied field is 0 and shows it.
            EXPECT_EQ(d->ToleranceEdit->text(), QStringLiteral("0")) << c.name;
            d->ToleranceEdit->selectAll();
            if (c.pasted)
                d->ToleranceEdit->insert(QString::fromLatin1(c.text));
            else
                QTest::keyClicks(d->ToleranceEdit, QString::fromLatin1(c.text));
            EXPECT_EQ(d->ToleranceEdit->text(), QString::fromLatin1(c.shown)) << c.name;
            d->RegulatorNameEdit->setFocus();
            EXPECT_EQ(d->ToleranceEdit->text(), QString::fromLatin1(c.shown)) << c.name;
            Ok(d);
        })) << c.name;
        sim::ExpectBlock(module.block(1), read, {{122, {c.stored}}}, c.name);
    }
}

TEST_P(RegulatorDialog, EnteringAndLeavingNumberFields)
{
    EXPECT_TRUE(edit([](TVREG_ConfigurationWindow* d) {
        // A field holding 0 is emptied for a fresh number; left empty it shows 0 again.
        d->InputK0Edit->setFocus();
        EXPECT_EQ(d->InputK0Edit->text(), QString());
        d->InputK1Edit->setFocus();
        EXPECT_EQ(d->InputK0Edit->text(), QStringLiteral("0"));
        // Leaving a field rewrites it with 7 significant digits.
        QTest::keyClicks(d->InputK1Edit, QStringLiteral(".123456789"));
        EXPECT_EQ(d->InputK1Edit->text(), QStringLiteral("10.123456789"));
        d->InputK2Edit->setFocus();
        EXPECT_EQ(d->InputK1Edit->text(), QStringLiteral("10.12346"));
        // Leaving the start-up field rewrites that field only.
        Type(d->ResetSetpointEdit, QStringLiteral("3.500"));
        Type(d->RegulatorKPEdit, QStringLiteral("12.50"));
        d->ResetSetpointEdit->setFocus();
        d->ToleranceEdit->setFocus();
        EXPECT_EQ(d->ResetSetpointEdit->text(), QStringLiteral("3.5"));
        EXPECT_EQ(d->RegulatorKPEdit->text(), QStringLiteral("12.5"));
        // A start-up voltage of 0 passed by stays 0: emptying the field on the way is no edit.
        Type(d->ResetSetpointEdit, QStringLiteral("0"));
        d->ToleranceEdit->setFocus();
        d->ResetSetpointEdit->setFocus();
        EXPECT_EQ(d->ResetSetpointEdit->text(), QString());
        d->ToleranceEdit->setFocus();
        EXPECT_EQ(d->ResetSetpointEdit->text(), QStringLiteral("0"));
        Ok(d);
    }));
    TVREG_Configuration written;
    DecodeVREGConfiguration(module.Config.ZEMT_Components[1], written, 0, order());
    EXPECT_EQ(written.StartUpVoltage, 0.0f);
    EXPECT_EQ(written.InputCharacteristic.Cal0, 0.0f);
    EXPECT_FLOAT_EQ(written.InputCharacteristic.Cal1, 10.12346f);
    EXPECT_EQ(written.RegulatorCharacteristic.KP, 12.5f);
}

TEST_P(RegulatorDialog, EnterMovesTheFocus)
{
    EXPECT_TRUE(edit([](TVREG_ConfigurationWindow* d) {
        d->RegulatorNameEdit->setFocus();
        QTest::keyClick(d->RegulatorNameEdit, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d->OperationModeComboBox);
        QTest::keyClick(d->OperationModeComboBox, Qt::Key_Enter);
        EXPECT_EQ(QApplication::focusWidget(), d->InputValueEdit);
        QTest::keyClick(d->InputValueEdit, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), d->OperationModeComboBox);
        // Enter never closes the dialog.
        EXPECT_TRUE(d->isVisible());
        Cancel(d);
    }));
}

TEST_P(RegulatorDialog, ModesOutsideTheListAndCancel)
{
    // A stored mode 5 shows "Analogous Input" and goes back as 2; transfer functions and regulator types
    // outside their lists show the first entry and go back as 0.
    module.put(1, 0, {5});
    module.put(1, 70, {9});
    module.put(1, 104, {4});
    read = module.block(1);
    EXPECT_TRUE(edit([](TVREG_ConfigurationWindow* d) {
        EXPECT_EQ(d->OperationModeComboBox->currentText(), QStringLiteral("Analogous Input"));
        EXPECT_EQ(d->InputComboBox->currentText(), QStringLiteral("Linear"));
        EXPECT_EQ(d->InputCharacteristicLabel->text(), QStringLiteral("y = K1*x + K0"));
        EXPECT_EQ(d->RegulatorComboBox->currentText(), QStringLiteral("Pseudo-I-Regulator"));
        Ok(d);
    }));
    sim::ExpectBlock(module.block(1), read, {{0, {2}}, {70, {0}}, {104, {0}}}, "OK");

    module.block(1) = read;
    EXPECT_TRUE(edit([](TVREG_ConfigurationWindow* d) {
        Type(d->RegulatorNameEdit, QStringLiteral("Other"));
        Type(d->InputK0Edit, QStringLiteral("5"));
        Type(d->ToleranceEdit, QStringLiteral("3"));
        Cancel(d);
    }));
    sim::ExpectBlock(module.block(1), read, {}, "cancel");

    for (int index : {0, 62, 255})
        EXPECT_FALSE(edit([](TVREG_ConfigurationWindow* d) { Ok(d); }, uint8_t(index))) << index;
    sim::ExpectBlock(module.block(1), read, {}, "other components");
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RegulatorDialog, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const auto& info) { return info.param == 1 ? "LittleEndian" : "BigEndian"; });

// Keeps the text each input query starts with.
class QueryPrompts : public ScriptedPrompts {
public:
    QStringList initialTexts;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        initialTexts << value;
        return ScriptedPrompts::inputQuery(caption, prompt, value);
    }
};

// The texts and the editing of a regulator's step values, as the cycle time chart uses them.
class RegulatorStepValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        module.add(ctDOUT, "Pump");
        module.add(ctVREG, "Heater");
        setRegulator(0, {0, 0, 10, 0, 0});
    }
    void TearDown() override { FormatSettings() = saved; }

    // Mode, and one characteristic used for both sides (input in mode 0, output in mode 1).
    void setRegulator(uint8_t mode, const TSensorCharacteristic& c)
    {
        TVREG_Configuration config;
        config.OperationMode = mode;
        config.RegulatorName = QStringLiteral("Heater");
        config.InputValue = QStringLiteral("Temperature");
        config.InputUnit = QStringLiteral("degC");
        config.OutputValue = QStringLiteral("Power");
        config.OutputUnit = QStringLiteral("W");
        config.InputCharacteristic = c;
        config.OutputCharacteristic = c;
        EncodeVREGConfiguration(config, module.Config.ZEMT_Components[1], 0, 0);
    }

    TFormatSettings saved;
    QueryPrompts prompts;
    sim::ModuleConfiguration module;
};

TEST_F(RegulatorStepValues, Texts)
{
    const struct {
        const char* name;
        uint8_t mode;
        TSensorCharacteristic c;
        int32_t value;
        QString text;
    } cases[] = {
        // 10 · 1.5 V = 15.
        {"setpoint", 0, {0, 0, 10, 0, 0}, 1500, QStringLiteral("PID-Reg. setpoint: 15degC (1.5V)")},
        {"output", 1, {0, 0, 10, 0, 0}, 1500, QStringLiteral("Output signal: 15W (1.5V)")},
        {"the lowest value", 0, {0, 1, 10, 0, 0}, 0, QStringLiteral("PID-Reg. setpoint: 1degC (0V)")},
        // 2 V: 10 · 2 = 20; four significant digits of the voltage.
        {"the highest value", 0, {0, 0, 10, 0, 0}, 2000, QStringLiteral("PID-Reg. setpoint: 20degC (2V)")},
        // 1.234 V of float(1/3) · x = 0.41133333559...: 7 digits.
        {"digits", 0, {0, 0, 1.0f / 3, 0, 0}, 1234, QStringLiteral("PID-Reg. setpoint: 0.4113333degC (1.234V)")},
        {"above 2000 mV", 0, {0, 0, 10, 0, 0}, 2001, QStringLiteral("Value out of range!")},
        {"below 0 mV", 1, {0, 0, 10, 0, 0}, -1, QStringLiteral("Value out of range!")},
        {"sampling on", 2, {0, 0, 10, 0, 0}, 7, QStringLiteral("AIN sampling on")},
        {"sampling off", 2, {0, 0, 10, 0, 0}, 0, QStringLiteral("AIN sampling off")},
        {"an unknown mode", 5, {0, 0, 10, 0, 0}, 1000, QString()},
    };
    for (const auto& c : cases) {
        setRegulator(c.mode, c.c);
        EXPECT_EQ(RegulatorStepValueText(c.value, 1, &module.Config), c.text) << c.name;
    }
    EXPECT_EQ(RegulatorStepValueText(1500, 0, &module.Config), QString()) << "a switch output";
    EXPECT_EQ(RegulatorStepValueText(1500, 62, &module.Config), QString()) << "past the records";
}

TEST_F(RegulatorStepValues, Editing)
{
    const TSensorCharacteristic linear{0, 0, 10, 0, 0};
    const struct {
        const char* name;
        uint8_t mode;
        TSensorCharacteristic c;
        int32_t value;
        const char* answer; // nullptr: the query is cancelled
        QString initial;
        int32_t result;
        QString message;
    } cases[] = {
        {"5 degC is 0.5 V", 0, linear, 1500, "5", QStringLiteral("15"), 500, QString()},
        {"output 12.5 W is 1.25 V", 1, linear, 0, "12.5", QStringLiteral("0"), 1250, QString()},
        // 25 degC would be 2.5 V.
        {"a voltage above 2 V", 0, linear, 1500, "25", QStringLiteral("15"), 0,
         QStringLiteral("Value out of range, auto-set to zero!")},
        {"a negative voltage", 0, linear, 1500, "-1", QStringLiteral("15"), 0,
         QStringLiteral("Value out of range, auto-set to zero!")},
        {"an unreadable answer counts 0", 0, linear, 1500, "warm", QStringLiteral("15"), 0, QString()},
        // The answer is read as the decimal fields are: either separator, whatever the format settings
        // say, and an exponent begun but not finished counts as none.
        {"a comma", 1, linear, 0, "12,5", QStringLiteral("0"), 1250, QString()},
        {"an unfinished exponent", 0, linear, 0, "7.5e", QStringLiteral("0"), 750, QString()},
        // A stored value outside 0 to 2000 is set to 0 before the query, even when it is cancelled.
        {"an old value out of range", 0, linear, 3000, nullptr, QStringLiteral("0"), 0, QString()},
        {"cancelled", 0, linear, 1500, nullptr, QStringLiteral("15"), 1500, QString()},
        // No voltage gives the value: refused, the old value stays.
        {"K1 = 0", 0, {0, 1, 0, 0, 0}, 700, "3", QStringLiteral("1"), 700, QStringLiteral("Value out of range!")},
        {"no voltage gives it", 0, {1, 1, 0, 1, 0}, 700, "0", QStringLiteral("1.49"), 700,
         QStringLiteral("Value out of range!")},
        {"an unknown function", 0, {7, 1, 1, 1, 0}, 700, "3", QStringLiteral("NAN"), 700,
         QStringLiteral("Value out of range!")},
        // ln(1.5) = 0.405465108108164: the logarithmic characteristic 1·ln(1·x) + 0 takes it to 1.5 V.
        {"the inverse of the logarithm", 0, {3, 0, 1, 1, 0}, 1000, "0.405465108108164", QStringLiteral("0"), 1500,
         QString()},
        {"sampling switched on", 2, linear, 0, nullptr, QString(), 1, QString()},
        {"sampling switched off", 2, linear, 5, nullptr, QString(), 0, QString()},
        {"an unknown mode", 4, linear, 5, nullptr, QString(), 5, QString()},
    };
    for (const auto& c : cases) {
        setRegulator(c.mode, c.c);
        prompts.recorded.clear();
        prompts.initialTexts.clear();
        prompts.inputAnswers.clear();
        if (c.answer)
            prompts.inputAnswers.enqueue(QString::fromLatin1(c.answer));
        int32_t value = c.value;
        EditRegulatorStepValue(value, 1, &module.Config);
        EXPECT_EQ(value, c.result) << c.name;
        const bool asked = c.mode < 2;
        const qsizetype prompted = (asked ? 1 : 0) + (c.message.isEmpty() ? 0 : 1);
        EXPECT_EQ(prompts.recorded.size(), prompted) << c.name;
        if (prompts.recorded.size() != prompted)
            continue;
        if (asked) {
            EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("input")) << c.name;
            EXPECT_EQ(prompts.recorded[0].caption, QStringLiteral("Heater")) << c.name;
            EXPECT_EQ(prompts.initialTexts.value(0), c.initial) << c.name;
            EXPECT_EQ(prompts.recorded[0].text, c.mode == 0 ? QStringLiteral("PID-Reg. setpoint: Temperature[degC]")
                                                            : QStringLiteral("Output signal: Power[W]"))
                << c.name;
        }
        if (!c.message.isEmpty()) {
            EXPECT_EQ(prompts.recorded.last().text, c.message) << c.name;
        }
    }
}

// The initial text of the query: the characteristic's value at the stored voltage, 15 digits.
TEST_F(RegulatorStepValues, TheQueryStartsFromTheStoredValue)
{
    setRegulator(0, {0, 0, 1.0f / 3, 0, 0});
    int32_t value = 1000;
    EditRegulatorStepValue(value, 1, &module.Config);
    ASSERT_EQ(prompts.initialTexts.size(), 1);
    // float(1/3) = 0.33333334326744079...: 15 significant digits.
    EXPECT_EQ(prompts.initialTexts[0], QStringLiteral("0.333333343267441"));
    EXPECT_EQ(value, 1000);
}

TEST_F(RegulatorStepValues, OtherComponentsAreLeftAlone)
{
    for (int index : {0, 62, 255}) {
        int32_t value = 1500;
        EditRegulatorStepValue(value, uint8_t(index), &module.Config);
        EXPECT_EQ(value, 1500) << index;
    }
    int32_t value = 1500;
    EditRegulatorStepValue(value, 1, nullptr);
    EXPECT_EQ(value, 1500);
    EXPECT_TRUE(prompts.recorded.isEmpty());
}
