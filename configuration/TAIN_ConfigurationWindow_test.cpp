/*
 * Drives the sensor configuration dialog with keys and mouse clicks, as a user would, and checks
 * the bytes each confirmed or cancelled opening leaves in the module's component blocks. The
 * fixture builds a nine-component module and writes the Radon block from Fields, with junk behind
 * every text. edit() opens the one shared dialog and hands the modal window to a lambda that ends
 * with OK or Cancel; expectBlock then compares the block byte for byte with the expected one. The
 * range tables and free functions are checked directly, without a dialog. The transfer function
 * check box keeps its state between openings, so tests that set it clear it again at the end.
 */
#include "TAIN_ConfigurationWindow.h"

#include "Format.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "ZEMT_Tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Values of ZEMT_ModuleID.ByteOrder as passed to PutSingle. SetUp makes the module Big, which is
// why the expected float bytes in EachEditLandsAtItsOwnBytes list the most significant byte first.
constexpr uint8_t Big = 0, Little = 1;

// The fields of a sensor block as a test writes them.
struct Fields {
    // The defaults describe a 4 ... 20 mA AIN12 input (code 5 of the analog table) with a linear
    // function A1 = 2, A0 = -8. The two-point view therefore shows 2*4 - 8 = 0 and 2*20 - 8 = 32
    // at the ends of the range.
    uint8_t InputConfiguration = 5;
    const char* Name = "Rn probe";
    const char* Value = "Radon";
    const char* Unit = "Bq/m3";
    uint8_t TransferFunction = 0;
    // A[0] is A0 at byte 45 and A[3] is written at byte 57. A2 and A3 are not zero, so a view that
    // hides them must still write them back unchanged.
    float A[4] = {-8.0f, 2.0f, 0.5f, 1000.0f};
    // Lo is the lower alarm level at byte 61 and Hi the upper level at byte 65; both are shown in
    // the alarm edits.
    float Lo = -2.5f;
    float Hi = 150.0f;
    uint8_t IndexLo = 2;   // Valve
    uint8_t IndexHi = 127; // STOP CYCLE
    // Bit 0 shows as a ticked DisableAutoAlertResetCheckBox and bit 1 as
    // AlertConfirmationCheckBox, as the flag cases below bear out.
    uint8_t Flags = 0x01;
};

// Writes the characters and one terminating zero only, so the junk makeBlock put behind the field
// survives. Callers keep each text short enough to end before the next field's offset.
void putText(TComponentConfiguration& b, size_t at, const char* text)
{
    for (size_t i = 0; text[i]; ++i)
        b[at + i] = uint8_t(text[i]);
    b[at + std::strlen(text)] = 0;
}

// A block with junk behind every text's zero byte and in the unused bytes 72..125, which no edit may
// disturb.
TComponentConfiguration makeBlock(const Fields& f, uint8_t order)
{
    TComponentConfiguration b;
    // Each byte gets 0x80 + i, wrapping in uint8_t, so neighbouring bytes differ. A write at a
    // wrong offset, or a rewrite of unused bytes, then shows as a mismatch.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(0x80 + i);
    // The layout the tests rely on: range code at 0, name at 1, value name at 18, unit at 35,
    // function at 44, four floats from 45, the lower and upper levels at 61 and 65, the lower and
    // upper targets at 69 and 70, and the flags at 71.
    b[0] = f.InputConfiguration;
    putText(b, 1, f.Name);
    putText(b, 18, f.Value);
    putText(b, 35, f.Unit);
    b[44] = f.TransferFunction;
    for (uint16_t i = 0; i < 4; ++i)
        PutSingle(b, uint16_t(45 + 4 * i), order, f.A[i]);
    PutSingle(b, 61, order, f.Lo);
    PutSingle(b, 65, order, f.Hi);
    b[69] = f.IndexLo;
    b[70] = f.IndexHi;
    b[71] = f.Flags;
    return b;
}

// Gives every component a block patterned with index*3 + i, so blocks of different components
// differ. Availability decides whether a digital output is offered as an alarm target: in SetUp
// the outputs with 0x09 and 0x08 are listed and Ghost with 0x00 is not.
TComponentInformation component(uint8_t index, uint8_t type, const char* name, uint8_t availability)
{
    TComponentInformation c;
    c.ComponentIndex = index;
    c.ComponentType = type;
    c.ComponentName = QByteArray(name);
    c.ComponentAvailability = availability;
    c.ComponentConfigurationBlockSize = 126;
    for (size_t i = 0; i < c.ComponentConfiguration.size(); ++i)
        c.ComponentConfiguration[i] = uint8_t(index * 3 + i);
    return c;
}

// Indexes of the module the tests edit.
constexpr uint8_t Radon = 0, Pump = 1, Valve = 2, Counter = 3, Internal = 4, Ain8 = 5, Pump2 = 6, Door = 7,
                  Ghost = 8;

// Builds expected byte runs from int literals, so hex values can be listed without a cast on each.
std::vector<uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int x : list)
        out.push_back(uint8_t(x));
    return out;
}

// The expected bytes of a text field: its characters plus the zero the dialog writes after them.
// The bytes beyond stay as they were, and expectBlock checks that too.
std::vector<uint8_t> text(const char* t)
{
    std::vector<uint8_t> out(t, t + std::strlen(t));
    out.push_back(0);
    return out;
}

// One run of expected bytes starting at offset at, laid over the block as it was before the edit.
struct Change {
    uint16_t at;
    std::vector<uint8_t> bytes;
};

// The user picks entry `index` of a list with the keyboard.
void choose(QComboBox* box, int index)
{
    // Pressing Up as many times as the list has entries reaches the first entry from any position.
    // If no entry is current after that, as for a stored target shown only as text, one Down
    // selects entry 0.
    if (box->isEditable()) {
        for (int i = 0; i < box->count(); ++i)
            QTest::keyClick(box, Qt::Key_Up);
        if (box->currentIndex() < 0)
            QTest::keyClick(box, Qt::Key_Down);
    } else {
        // A list that is not editable jumps to its first entry with Home.
        QTest::keyClick(box, Qt::Key_Home);
    }
    // From entry 0, each Down moves one entry on, so index presses reach entry index.
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

// The user replaces the whole text of a field by typing (an empty text deletes it).
void type(QLineEdit* edit, const QString& t)
{
    edit->setFocus();
    // Selecting all first makes the typing replace the whole text. An empty text is deleted with
    // Delete, because keyClicks with no characters would leave the old text standing.
    edit->selectAll();
    if (t.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, t);
}

// Types into the list's own line edit, so the text becomes the list's current text without
// choosing an entry.
void typeInto(QComboBox* box, const QString& t) { type(box->lineEdit(), t); }

// Clicks near the left edge at mid-height, so the toggle comes from a real mouse click on the box
// and reaches the dialog like a user's.
void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

// The entry texts in list order, for comparing with a QStringList.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class AinDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format settings are global. Forcing '.' keeps shown numbers such as "0.00000"
        // independent of the locale, and TearDown restores the saved settings. Typed commas are
        // still accepted, as the "-0,5" and "2,5" cases show.
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        auto& id = zemt.ZEMT_ModuleID;
        // Nine components, indexes 0 to 8; index 20 and above lie beyond them.
        id.ComponentCount = 9;
        id.Language = 0;
        id.ByteOrder = Big;
        auto& c = zemt.ZEMT_Components;
        // Pump and Pump2 share the name "Pump", for the cases that resolve a typed name to the
        // last component bearing it.
        c[Radon] = component(Radon, ctAIN12, "Radon A", 0x01);
        c[Pump] = component(Pump, ctDOUT, "Pump", 0x09);
        c[Valve] = component(Valve, ctDOUT, "Valve", 0x08);
        c[Counter] = component(Counter, ctCNT16, "Counter", 0x01);
        c[Internal] = component(Internal, ctBinary16, "Intern", 0x01);
        c[Ain8] = component(Ain8, ctAIN08, "AIN8", 0x01);
        c[Pump2] = component(Pump2, ctDOUT, "Pump", 0x08);
        c[Door] = component(Door, ctDIN, "Door", 0x01);
        c[Ghost] = component(Ghost, ctDOUT, "Ghost", 0x00); // present, but no alarm target
        // Only Radon gets a Fields block here. The other components keep component()'s pattern
        // until a test calls setBlock for them.
        setBlock(Radon, Fields{});
    }
    void TearDown() override { FormatSettings() = saved; }

    void setBlock(uint8_t index, const Fields& f)
    {
        // Uses the module's current byte order, so a test that changes ByteOrder first gets its
        // block written in that order.
        zemt.ZEMT_Components[index].ComponentConfiguration = makeBlock(f, zemt.ZEMT_ModuleID.ByteOrder);
    }
    const TComponentConfiguration& block(uint8_t index) const
    {
        return zemt.ZEMT_Components[index].ComponentConfiguration;
    }

    // Opens the dialog for a component; `action` plays the user and ends with a button. Each opening gets a
    // driver of its own.
    void edit(uint8_t index, const std::function<void(TAIN_ConfigurationWindow*)>& action)
    {
        // The handler is registered before the dialog is opened. It runs while
        // AIN_ConfigurationEdit shows the window, and the lambda's button closes it. ASSERT_NE
        // inside the handler leaves only the handler, not the test.
        ModalDriver modals;
        modals.then([action](QWidget* window) {
            auto* d = qobject_cast<TAIN_ConfigurationWindow*>(window);
            ASSERT_NE(d, nullptr);
            action(d);
        });
        dialog.AIN_ConfigurationEdit(index, &zemt);
        // After the opening, no registered handler may be left unused, and no other window, such
        // as a message box, may have appeared.
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_TRUE(modals.unexpected.isEmpty());
    }
    // Mouse clicks on the dialog's buttons, so the buttons' own handling decides what is written
    // back.
    static void ok(TAIN_ConfigurationWindow* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); }
    static void cancel(TAIN_ConfigurationWindow* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }

    // The block `before` with `changes` applied must be what component `index` now holds.
    void expectBlock(uint8_t index, const TComponentConfiguration& before, const std::vector<Change>& changes,
                     const std::string& what)
    {
        // Every byte is compared and failures name the offset. A stray write anywhere, including
        // the junk behind texts and the unused bytes, fails the check.
        TComponentConfiguration want = before;
        for (const Change& c : changes)
            for (size_t i = 0; i < c.bytes.size(); ++i)
                want[c.at + i] = c.bytes[i];
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(int(block(index)[i]), int(want[i])) << what << ": byte " << i;
    }

    TFormatSettings saved;
    TZEMT_Configuration zemt;
    // One dialog serves every opening of a test. Widget state that outlives an opening, such as
    // the transfer function check box, reaches later openings.
    TAIN_ConfigurationWindow dialog;
};

TEST(SensorRangeTables, EveryCodeOfEveryTable)
{
    struct Row {
        const char* table;
        uint8_t code;
        const char *lower, *upper, *type, *unit, *list;
    };
    // Analog codes 6 and 255 fall back to the 0 ... 1 Volt texts. Counter code 255 gives "Pulse
    // counts" in the list. Binary codes beyond 1 leave every text empty, so their list text is
    // just the separator between two empty limits.
    const Row rows[] = {
        {"analog", 0, "0", "1", "V", "Volt", "0 ... 1Volt"},
        {"analog", 1, "0", "2", "V", "Volt", "0 ... 2Volt"},
        {"analog", 2, "0", "5", "V", "Volt", "0 ... 5Volt"},
        {"analog", 3, "0", "10", "V", "Volt", "0 ... 10Volt"},
        {"analog", 4, "0", "20", "I", "mA", "0 ... 20mA"},
        {"analog", 5, "4", "20", "I", "mA", "4 ... 20mA"},
        {"analog", 6, "0", "1", "V", "Volt", "0 ... 1Volt"},
        {"analog", 255, "0", "1", "V", "Volt", "0 ... 1Volt"},
        {"counter", 0, "0", "1", "counter", "cts", "counter"},
        {"counter", 1, "0", "1", "frequency", "Hz", "frequency"},
        {"counter", 2, "0", "1", "count rate", "cps", "count rate"},
        {"counter", 3, "0", "1", "counts", "cts", "counts"},
        {"counter", 255, "0", "1", "counts", "cts", "Pulse counts"},
        {"binary", 0, "0", "65535", "INTEGER", "LSB", "0 ... 65535LSB"},
        {"binary", 1, "0", "2^15", "LONGINT", "LSB", "0 ... 2^15LSB"},
        {"binary", 2, "", "", "", "", " ... "},
        {"binary", 255, "", "", "", "", " ... "},
    };
    for (const Row& r : rows) {
        TRangeSettings s;
        // A preset text proves the table functions overwrite the field even for codes that have no
        // texts.
        s.LowerLimitText = QStringLiteral("stale");
        const std::string table = r.table;
        if (table == "analog")
            GetAnalogRangeSettings(r.code, s);
        else if (table == "counter")
            GetCounterRangeSettings(r.code, s);
        else
            GetBinaryRangeSettings(r.code, s);
        const std::string what = table + " " + std::to_string(r.code);
        EXPECT_EQ(s.LowerLimitText, QString::fromUtf8(r.lower)) << what;
        EXPECT_EQ(s.UpperLimitText, QString::fromUtf8(r.upper)) << what;
        EXPECT_EQ(s.InputTypeText, QString::fromUtf8(r.type)) << what;
        EXPECT_EQ(s.InputUnitText, QString::fromUtf8(r.unit)) << what;
        EXPECT_EQ(s.InputRangeText, QString::fromUtf8(r.list)) << what;
    }

    // Entry 5 is empty: code 5 has no function name, and neither has 255 below.
    const char* functions[] = {"linear", "quadratic", "exponential", "logarithmic", "c/(bx + a)", ""};
    for (uint8_t code = 0; code < 6; ++code)
        EXPECT_EQ(GetTransferFunctionText(code), QString::fromUtf8(functions[code])) << int(code);
    EXPECT_EQ(GetTransferFunctionText(255), QString());

    struct Limit {
        const char* text;
        bool ok;
        double value;
    };
    // "2^15" reads as 32768. An empty text, a bare "2^" and letters fail, and v keeps the -1 it
    // started with.
    const Limit limits[] = {{"0", true, 0}, {"20", true, 20}, {"65535", true, 65535}, {"2^15", true, 32768},
                            {"", false, -1}, {"2^", false, -1}, {"abc", false, -1}};
    for (const Limit& l : limits) {
        double v = -1;
        EXPECT_EQ(RangeLimitValue(QString::fromUtf8(l.text), v), l.ok) << l.text;
        EXPECT_EQ(v, l.value) << l.text;
    }
}

TEST_F(AinDialog, OtherComponentsShowNothingAndChangeNothing)
{
    const TZEMT_Configuration before = zemt;
    // A digital input, a digital output, an index beyond the nine components, and indexes at and
    // beyond the 62-component limit.
    for (uint8_t index : {Door, Pump, uint8_t(20), uint8_t(62), uint8_t(255)}) {
        ModalDriver modals;
        // The driver has no handler here, so any window that appeared would count as unexpected.
        // processEvents gives such a window the chance to show.
        dialog.AIN_ConfigurationEdit(index, &zemt);
        QApplication::processEvents();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << int(index);
        EXPECT_FALSE(dialog.isVisible()) << int(index);
    }
    // A null record must also show nothing. The loop then checks that no block of the module
    // moved.
    dialog.AIN_ConfigurationEdit(Radon, nullptr);
    for (int i = 0; i < MaxComponents; ++i)
        EXPECT_EQ(zemt.ZEMT_Components[size_t(i)].ComponentConfiguration,
                  before.ZEMT_Components[size_t(i)].ComponentConfiguration)
            << i;
}

TEST_F(AinDialog, ShowsTheBlockAsTwoPoints)
{
    const TComponentConfiguration before = block(Radon);
    edit(Radon, [](TAIN_ConfigurationWindow* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("12 bit configurable analogous inputs: Radon A"));
        EXPECT_EQ(d->SensorEdit->text(), QStringLiteral("Rn probe"));
        EXPECT_EQ(d->ValueEdit->text(), QStringLiteral("Radon"));
        EXPECT_EQ(d->UnitEdit->text(), QStringLiteral("Bq/m3"));
        EXPECT_EQ(items(d->InputSignalComboBox),
                  QStringList({"0 ... 1Volt", "0 ... 2Volt", "0 ... 5Volt", "0 ... 10Volt", "0 ... 20mA", "4 ... 20mA"}));
        // Code 5 is the sixth entry of the analog list.
        EXPECT_EQ(d->InputSignalComboBox->currentIndex(), 5);
        EXPECT_EQ(items(d->TransferFunctionComboBox),
                  QStringList({"linear", "quadratic", "exponential", "logarithmic", "c/(bx + a)"}));
        EXPECT_FALSE(d->TransferFunctionCheckBox->isChecked());
        // A1 = 2, A0 = -8 over 4 ... 20 mA: 2*4 - 8 = 0 and 2*20 - 8 = 32.
        EXPECT_TRUE(d->TwoPointCalibrationPanel->isVisible());
        EXPECT_FALSE(d->TransferFunctionPanel->isVisible());
        EXPECT_FALSE(d->TransferFunctionComboBox->isVisible());
        EXPECT_EQ(d->SignalLoEdit->text(), QStringLiteral("4"));
        EXPECT_EQ(d->SignalHiEdit->text(), QStringLiteral("20"));
        // The range ends are shown with five decimals; the signal ends come from the range table
        // texts.
        EXPECT_EQ(d->RangeLoEdit->text(), QStringLiteral("0.00000"));
        EXPECT_EQ(d->RangeHiEdit->text(), QStringLiteral("32.00000"));
        EXPECT_EQ(d->InputTypeLoLabel->text(), QStringLiteral("mA"));
        EXPECT_EQ(d->InputTypeHiLabel->text(), QStringLiteral("mA"));
        EXPECT_EQ(d->RangeLoLabel->text(), QStringLiteral("Bq/m3"));
        EXPECT_EQ(d->RangeHiLabel->text(), QStringLiteral("Bq/m3"));
        EXPECT_EQ(d->AlarmLevelLabel->text(), QStringLiteral("Alarm if \"Radon\" becomes:"));
        EXPECT_EQ(d->HigherThanUnitLabel->text(), QStringLiteral("Bq/m3"));
        EXPECT_EQ(d->LowerThanUnitLabel->text(), QStringLiteral("Bq/m3"));
        // The alarm levels are shown without fixed decimals: 150 and -2.5.
        EXPECT_EQ(d->CmpWindowHiEdit->text(), QStringLiteral("150"));
        EXPECT_EQ(d->CmpWindowLoEdit->text(), QStringLiteral("-2.5"));
        // Pump, Valve and the second Pump may be switched; the door input and the ghost may not.
        const QStringList targets = {"inactive", "Pump", "Valve", "Pump", "STOP CYCLE"};
        EXPECT_EQ(items(d->AlarmIndexHiComboBox), targets);
        EXPECT_EQ(items(d->AlarmIndexLoComboBox), targets);
        // Neither list has a current entry. The stored targets appear only as the lists' texts, so
        // OK without touching them keeps bytes 69 and 70 through chosenAlarmTarget's Kept.
        EXPECT_EQ(d->AlarmIndexHiComboBox->currentIndex(), -1);
        EXPECT_EQ(d->AlarmIndexLoComboBox->currentIndex(), -1);
        EXPECT_EQ(d->AlarmIndexHiComboBox->currentText(), QStringLiteral("STOP CYCLE"));
        EXPECT_EQ(d->AlarmIndexLoComboBox->currentText(), QStringLiteral("Valve"));
        EXPECT_TRUE(d->DisableAutoAlertResetCheckBox->isChecked());
        EXPECT_FALSE(d->AlertConfirmationCheckBox->isChecked());
        const QRect panel = d->TwoPointCalibrationPanel->geometry();
        // The dialog is sized to the panel's right edge plus a 20-pixel margin.
        EXPECT_EQ(d->width(), panel.right() + 1 + 20);
        SaveScreenshot(d, QStringLiteral("AIN_ConfigurationWindow_AIN12"));
        // The coefficients take the place of the two points.
        tick(d->TransferFunctionCheckBox);
        QApplication::processEvents();
        // The coefficient panel takes exactly the place of the two-point panel.
        EXPECT_EQ(d->TransferFunctionPanel->geometry(), panel);
        EXPECT_FALSE(d->TwoPointCalibrationPanel->isVisible());
        // Ticking again goes back to the two-point view, so the confirmed block must equal the one
        // read.
        tick(d->TransferFunctionCheckBox);
        ok(d);
    });
    expectBlock(Radon, before, {}, "confirmed untouched");
}

TEST_F(AinDialog, CoefficientViewShowsTheFunctionAndItsUnits)
{
    struct Case {
        uint8_t function;
        const char *formula, *a0, *a1, *a2;
        bool a2Row;
    };
    // The formula starts with the value name cut to 12 characters, "Radioactivit". The coefficient
    // units follow the function: linear and quadratic divide by the input unit, exponential and
    // logarithmic give A1 the inverse input unit, and the reciprocal inverts the ratio.
    const Case cases[] = {
        {0, "Radioactivit = A1*IN + A0", "Bq/m3", "Bq/m3/mA", "", false},
        {1, "Radioactivit = A2*IN\u00B2 + A1*IN + A0", "Bq/m3", "Bq/m3/mA", "Bq/m3/mA\u00B2", true},
        {2, "Radioactivit = A2 * EXP[A1*IN] + A0", "Bq/m3", "1/mA", "Bq/m3", true},
        {3, "Radioactivit = A2 * LN[A1*IN] + A0", "Bq/m3", "1/mA", "Bq/m3", true},
        {4, "Radioactivit = A2 / (A1 * IN + A0)", "Bq/m3", "mA/Bq/m3", "Bq/m3", true},
    };
    for (const Case& c : cases) {
        Fields f;
        f.Value = "Radioactivity";
        f.TransferFunction = c.function;
        setBlock(Radon, f);
        const TComponentConfiguration before = block(Radon);
        // The box is set before opening because it persists. It is ticked for linear so the
        // coefficients show; the other functions show them even when it is unticked.
        dialog.TransferFunctionCheckBox->setChecked(c.function == 0);
        edit(Radon, [&c](TAIN_ConfigurationWindow* d) {
            const std::string what = "function " + std::to_string(c.function);
            EXPECT_FALSE(d->TwoPointCalibrationPanel->isVisible()) << what;
            EXPECT_TRUE(d->TransferFunctionPanel->isVisible()) << what;
            EXPECT_TRUE(d->TransferFunctionComboBox->isVisible()) << what;
            EXPECT_EQ(d->TransferFunctionComboBox->currentIndex(), c.function) << what;
            EXPECT_EQ(d->FunctionResultLabel->text(), QString::fromUtf8(c.formula)) << what;
            EXPECT_EQ(d->a0Label->text(), QString::fromUtf8(c.a0)) << what;
            EXPECT_EQ(d->a1Label->text(), QString::fromUtf8(c.a1)) << what;
            if (c.a2Row) {
                EXPECT_EQ(d->a2Label->text(), QString::fromUtf8(c.a2)) << what;
            }
            EXPECT_EQ(d->a2Edit->isVisible(), c.a2Row) << what;
            EXPECT_EQ(d->a2Label->isVisible(), c.a2Row) << what;
            EXPECT_EQ(d->Operator2Label->isVisible(), c.a2Row) << what;
            EXPECT_FALSE(d->a3Edit->isVisible()) << what;
            EXPECT_FALSE(d->Operator3Label->isVisible()) << what;
            // Coefficients are shown with six decimals, and the hidden A2 and A3 edits still hold
            // their values.
            EXPECT_EQ(d->a0Edit->text(), QStringLiteral("-8.000000")) << what;
            EXPECT_EQ(d->a1Edit->text(), QStringLiteral("2.000000")) << what;
            EXPECT_EQ(d->a2Edit->text(), QStringLiteral("0.500000")) << what;
            EXPECT_EQ(d->a3Edit->text(), QStringLiteral("1000.000000")) << what;
            ok(d);
        });
        expectBlock(Radon, before, {}, "function " + std::to_string(c.function));
    }
    // Clears the box so later tests open in the two-point view.
    dialog.TransferFunctionCheckBox->setChecked(false);
}

TEST_F(AinDialog, ChoosingAFunctionOtherThanLinearLeavesTheTwoPointView)
{
    const TComponentConfiguration before = block(Radon);
    edit(Radon, [](TAIN_ConfigurationWindow* d) {
        tick(d->TransferFunctionCheckBox);
        ASSERT_TRUE(d->TransferFunctionCheckBox->isChecked());
        EXPECT_TRUE(d->TransferFunctionPanel->isVisible());
        EXPECT_FALSE(d->a2Edit->isVisible());
        choose(d->TransferFunctionComboBox, 2);
        EXPECT_TRUE(d->a2Edit->isVisible());
        // Unticking with an exponential chosen leaves the coefficient panel in place.
        tick(d->TransferFunctionCheckBox); // unticked: an exponential has no two-point view
        EXPECT_FALSE(d->TransferFunctionCheckBox->isChecked());
        EXPECT_TRUE(d->TransferFunctionPanel->isVisible());
        EXPECT_FALSE(d->TwoPointCalibrationPanel->isVisible());
        EXPECT_EQ(d->a1Label->text(), QStringLiteral("1/mA"));
        ok(d);
    });
    // Only the function byte changes, from 0 to 2. The coefficients are not read back from their
    // six-decimal texts.
    expectBlock(Radon, before, {{44, {2}}}, "exponential");
}

// Untouched, a block comes back byte for byte, whatever its type, range, function and byte order, and
// whatever digits its values have: nothing is read back from the rounded texts the dialog shows.
TEST_F(AinDialog, ConfirmedUntouchedEveryBlockComesBackTheSame)
{
    struct Case {
        const char* what;
        uint8_t index;
        uint8_t input;
        uint8_t function;
        bool ticked;
        uint8_t order;
    };
    const Case cases[] = {
        {"AIN12 4-20 mA, two points", Radon, 5, 0, false, Big},
        {"AIN12 4-20 mA, coefficients", Radon, 5, 0, true, Little},
        {"AIN12 range beyond the list", Radon, 9, 1, false, Big},
        {"AIN12 unknown function", Radon, 0, 9, false, Little},
        {"CNT16 count rate, exponential", Counter, 2, 2, false, Big},
        {"CNT16 pulse mode, two points", Counter, 255, 0, false, Little},
        {"Binary16 2^15, two points", Internal, 1, 0, false, Big},
        {"Binary16 range without texts", Internal, 7, 0, false, Little},
        {"AIN08, logarithmic", Ain8, 1, 3, false, Big},
        {"AIN08, reciprocal", Ain8, 0, 4, true, Little},
    };
    for (const Case& c : cases) {
        // The byte order is set before setBlock, so the block is written in the order the dialog
        // will read it.
        zemt.ZEMT_ModuleID.ByteOrder = c.order;
        Fields f;
        f.InputConfiguration = c.input;
        f.TransferFunction = c.function;
        // Values no 5- or 6-decimal text holds, and targets shown by a name two components share (1) or
        // by no name at all (62).
        f.A[0] = 0.0123456789f;
        f.A[1] = 1.1920928955078125e-7f;
        f.A[2] = -3.3333333f;
        f.A[3] = 12345.678f;
        f.Lo = 0.1f;
        // 1e30 has no short fixed-decimal text. A value read back from the shown text would change
        // the bytes.
        f.Hi = 1e30f;
        // Target 1 is Pump, a name that Pump2 shares, so a lookup by the shown name would give 6
        // instead. Target 62 has no name at all.
        f.IndexLo = 1;
        f.IndexHi = 62;
        f.Flags = 0x02;
        setBlock(c.index, f);
        const TComponentConfiguration before = block(c.index);
        // Each case sets the box before opening, because the previous case may have left it
        // ticked.
        dialog.TransferFunctionCheckBox->setChecked(c.ticked);
        edit(c.index, [](TAIN_ConfigurationWindow* d) { ok(d); });
        expectBlock(c.index, before, {}, c.what);
    }
    dialog.TransferFunctionCheckBox->setChecked(false);
}

// What the user changes lands at its own bytes of the block (big-endian module) and nowhere else.
TEST_F(AinDialog, EachEditLandsAtItsOwnBytes)
{
    struct Case {
        const char* what;
        std::function<void(TAIN_ConfigurationWindow*)> action;
        std::vector<Change> changes;
    };
    // A 20-character name keeps 16 characters and its zero, so the zero lands at byte 17, just
    // before the value name.
    const std::vector<Case> cases = {
        {"sensor name of 20 characters keeps 16",
         [](auto* d) { type(d->SensorEdit, QStringLiteral("ABCDEFGHIJKLMNOPQRST")); },
         {{1, text("ABCDEFGHIJKLMNOP")}}},
        {"measured value", [](auto* d) { type(d->ValueEdit, QStringLiteral("Thoron")); }, {{18, text("Thoron")}}},
        {"unit, bytes behind its zero kept", [](auto* d) { type(d->UnitEdit, QStringLiteral("mBq")); },
         {{35, text("mBq")}}},
        {"range chosen", [](auto* d) { choose(d->InputSignalComboBox, 4); }, {{0, {4}}}},
        {"range typed that the list lacks", [](auto* d) { typeInto(d->InputSignalComboBox, QStringLiteral("0 ... 3V")); },
         {{0, {255}}}},
        {"quadratic with A2 = 0.25",
         [](auto* d) {
             // The coefficient edits only show once the box is ticked; A2 then appears for the
             // quadratic, and 0.25 lands at byte 53.
             tick(d->TransferFunctionCheckBox);
             choose(d->TransferFunctionComboBox, 1);
             type(d->a2Edit, QStringLiteral("0.25"));
         },
         {{44, {1}}, {53, bytes({0x3E, 0x80, 0, 0})}}},
        {"A0 and A1 typed as coefficients",
         [](auto* d) {
             tick(d->TransferFunctionCheckBox);
             type(d->a0Edit, QStringLiteral("-50"));
             // An exponent form is accepted: "1e1" stores 10.
             type(d->a1Edit, QStringLiteral("1e1"));
         },
         {{45, bytes({0xC2, 0x48, 0, 0})}, {49, bytes({0x41, 0x20, 0, 0})}}},
        // 150.5 = 43168000, -0.5 = BF000000
        {"alarm levels",
         [](auto* d) {
             type(d->CmpWindowHiEdit, QStringLiteral("150.5"));
             // The comma is accepted as decimal separator even though '.' is the configured one.
             type(d->CmpWindowLoEdit, QStringLiteral("-0,5"));
         },
         {{61, bytes({0xBF, 0, 0, 0})}, {65, bytes({0x43, 0x16, 0x80, 0})}}},
        {"first listed component and the second of two of one name",
         [](auto* d) {
             // Entry 1 of the list is Pump (index 1) and entry 3 is the second Pump (index 6).
             // Byte 70 holds the upper target and byte 69 the lower.
             choose(d->AlarmIndexHiComboBox, 1);
             choose(d->AlarmIndexLoComboBox, 3);
         },
         {{69, {Pump2}}, {70, {Pump}}}},
        {"STOP CYCLE and inactive chosen",
         [](auto* d) {
             // Entry 4 is STOP CYCLE, stored as 127 (0x7F), and entry 0 is inactive, stored as
             // 0xFF.
             choose(d->AlarmIndexLoComboBox, 4);
             choose(d->AlarmIndexHiComboBox, 0);
         },
         {{69, {0x7F}}, {70, {0xFF}}}},
        {"targets typed: a name two components share gives the last",
         [](auto* d) {
             typeInto(d->AlarmIndexHiComboBox, QStringLiteral("Valve"));
             typeInto(d->AlarmIndexLoComboBox, QStringLiteral("Pump"));
             // Tab leaves the lower list after typing. Its text must still resolve by name, to the
             // last component called Pump.
             QTest::keyClick(d->AlarmIndexLoComboBox->lineEdit(), Qt::Key_Tab);
         },
         {{69, {Pump2}}, {70, {Valve}}}},
        {"targets typed that name components the lists do not offer",
         [](auto* d) {
             // Typed names resolve among all components, including ones the list does not offer.
             typeInto(d->AlarmIndexHiComboBox, QStringLiteral("Door"));
             typeInto(d->AlarmIndexLoComboBox, QStringLiteral("Ghost"));
         },
         {{69, {Ghost}}, {70, {Door}}}},
        {"targets typed that name nothing, or emptied",
         [](auto* d) {
             typeInto(d->AlarmIndexHiComboBox, QStringLiteral("nobody"));
             // A name that matches nothing, and an emptied list, both store 0xFF, the same value
             // inactive gives.
             typeInto(d->AlarmIndexLoComboBox, QString());
         },
         {{69, {0xFF}}, {70, {0xFF}}}},
        {"chosen, then typed over",
         [](auto* d) {
             choose(d->AlarmIndexHiComboBox, 2);
             // The text typed last wins over the entry chosen before it: "Pump" gives index 6.
             typeInto(d->AlarmIndexHiComboBox, QStringLiteral("Pump"));
         },
         {{70, {Pump2}}}},
        {"STOP CYCLE typed", [](auto* d) { typeInto(d->AlarmIndexLoComboBox, QStringLiteral("STOP CYCLE")); },
         {{69, {0x7F}}}},
        {"alert confirmation ticked", [](auto* d) { tick(d->AlertConfirmationCheckBox); }, {{71, {0x03}}}},
        {"automatic reset allowed again", [](auto* d) { tick(d->DisableAutoAlertResetCheckBox); }, {{71, {0x00}}}},
    };
    // Each case starts from a fresh block with the box unticked. Valve's own block is checked as
    // well, because choosing it as a target must not write into it.
    for (const Case& c : cases) {
        setBlock(Radon, Fields{});
        const TComponentConfiguration before = block(Radon);
        const TComponentConfiguration valve = block(Valve);
        dialog.TransferFunctionCheckBox->setChecked(false);
        edit(Radon, [&c](TAIN_ConfigurationWindow* d) {
            c.action(d);
            ok(d);
        });
        expectBlock(Radon, before, c.changes, c.what);
        EXPECT_EQ(block(Valve), valve) << c.what;
    }
    dialog.TransferFunctionCheckBox->setChecked(false);
}

TEST_F(AinDialog, OnlyTheTwoLowAlertFlagBitsSurvive)
{
    Fields f;
    // 0xFD has bit 0 set and bit 1 clear. Only these two bits are shown and written back, so the
    // byte returns as 0x01.
    f.Flags = 0xFD;
    setBlock(Radon, f);
    const TComponentConfiguration before = block(Radon);
    edit(Radon, [](TAIN_ConfigurationWindow* d) {
        EXPECT_TRUE(d->DisableAutoAlertResetCheckBox->isChecked());
        EXPECT_FALSE(d->AlertConfirmationCheckBox->isChecked());
        ok(d);
    });
    expectBlock(Radon, before, {{71, {0x01}}}, "flags FD");
}

// A1 = (RH - RL) / (SH - SL), or 0 for equal signals; A0 = RL - A1 * SL.
TEST_F(AinDialog, TwoPointsMakeTheLine)
{
    struct Case {
        const char *signalLo, *signalHi, *rangeLo, *rangeHi;
        std::vector<uint8_t> a0, a1;
    };
    // Worked by the formula above. For 0..1 to 0..1000, A1 = 1000 and A0 = 0. For equal signals 5
    // and 5, A1 = 0 and A0 = 3. Empty signals count as equal, so A0 = 7. For 2..4 to 1.5..2.5, A1
    // = 1/2 = 0.5 and A0 = 1.5 - 0.5*2 = 0.5.
    const Case cases[] = {
        {"0", "1", "0", "1000", bytes({0, 0, 0, 0}), bytes({0x44, 0x7A, 0, 0})},          // A0 0, A1 1000
        {"4", "20", "0", "32", bytes({0xC1, 0, 0, 0}), bytes({0x40, 0, 0, 0})},           // A0 -8, A1 2
        {"0", "10", "-50", "50", bytes({0xC2, 0x48, 0, 0}), bytes({0x41, 0x20, 0, 0})},   // A0 -50, A1 10
        {"5", "5", "3", "9", bytes({0x40, 0x40, 0, 0}), bytes({0, 0, 0, 0})},             // A0 3, A1 0
        {"", "", "7", "9", bytes({0x40, 0xE0, 0, 0}), bytes({0, 0, 0, 0})},               // A0 7, A1 0
        {"2", "4", "1.5", "2,5", bytes({0x3F, 0, 0, 0}), bytes({0x3F, 0, 0, 0})},         // A0 0.5, A1 0.5
    };
    for (const Case& c : cases) {
        setBlock(Radon, Fields{});
        const TComponentConfiguration before = block(Radon);
        // Each case types all four texts and confirms. Only A0 at 45 and A1 at 49 may change.
        edit(Radon, [&c](TAIN_ConfigurationWindow* d) {
            type(d->SignalLoEdit, QString::fromUtf8(c.signalLo));
            type(d->SignalHiEdit, QString::fromUtf8(c.signalHi));
            type(d->RangeLoEdit, QString::fromUtf8(c.rangeLo));
            type(d->RangeHiEdit, QString::fromUtf8(c.rangeHi));
            ok(d);
        });
        expectBlock(Radon, before, {{45, c.a0}, {49, c.a1}},
                    std::string(c.signalLo) + ".." + c.signalHi + " -> " + c.rangeLo + ".." + c.rangeHi);
    }
}

TEST_F(AinDialog, TwoPointViewOfTheBinaryRanges)
{
    struct Case {
        const char* what;
        uint8_t index;
        uint8_t input;
        const char *signalLo, *signalHi, *rangeLo, *rangeHi, *unit;
    };
    // A0 = -8, A1 = 2.
    const Case cases[] = {
        {"Binary16 0 ... 65535", Internal, 0, "0", "65535", "-8.00000", "131062.00000", "LSB"},
        {"Binary16 0 ... 2^15", Internal, 1, "0", "32768", "-8.00000", "65528.00000", "LSB"},
        {"Binary16 without limits", Internal, 3, "0", "1", "-8.00000", "-6.00000", ""},
        {"AIN08 shows the analog 0 ... 2 V", Ain8, 1, "0", "2", "-8.00000", "-4.00000", "Volt"},
        {"CNT16 frequency", Counter, 1, "0", "1", "-8.00000", "-6.00000", "Hz"},
    };
    for (const Case& c : cases) {
        Fields f;
        f.InputConfiguration = c.input;
        setBlock(c.index, f);
        edit(c.index, [&c](TAIN_ConfigurationWindow* d) {
            EXPECT_TRUE(d->TwoPointCalibrationPanel->isVisible()) << c.what;
            EXPECT_EQ(d->SignalLoEdit->text(), QString::fromUtf8(c.signalLo)) << c.what;
            EXPECT_EQ(d->SignalHiEdit->text(), QString::fromUtf8(c.signalHi)) << c.what;
            EXPECT_EQ(d->RangeLoEdit->text(), QString::fromUtf8(c.rangeLo)) << c.what;
            EXPECT_EQ(d->RangeHiEdit->text(), QString::fromUtf8(c.rangeHi)) << c.what;
            EXPECT_EQ(d->InputTypeHiLabel->text(), QString::fromUtf8(c.unit)) << c.what;
            // Cancel leaves the block as written for the next case.
            cancel(d);
        });
    }
    // The list of AIN08 and Binary16 offers the binary ranges, that of CNT16 the counter modes.
    edit(Ain8, [](TAIN_ConfigurationWindow* d) {
        EXPECT_EQ(items(d->InputSignalComboBox), QStringList({"0 ... 65535LSB", "0 ... 2^15LSB"}));
        cancel(d);
    });
    edit(Counter, [](TAIN_ConfigurationWindow* d) {
        EXPECT_EQ(items(d->InputSignalComboBox), QStringList({"counter", "frequency", "count rate"}));
        cancel(d);
    });
}

TEST_F(AinDialog, ChangingTheRangeKeepsTheLineAndShowsItsNewEnds)
{
    const TComponentConfiguration before = block(Radon);
    edit(Radon, [](TAIN_ConfigurationWindow* d) {
        // A new range keeps A0 and A1. Only the shown ends move, to 2*0 - 8 = -8 and 2*10 - 8 =
        // 12.
        choose(d->InputSignalComboBox, 3); // 0 ... 10 V
        EXPECT_EQ(d->SignalLoEdit->text(), QStringLiteral("0"));
        EXPECT_EQ(d->SignalHiEdit->text(), QStringLiteral("10"));
        EXPECT_EQ(d->RangeLoEdit->text(), QStringLiteral("-8.00000"));
        EXPECT_EQ(d->RangeHiEdit->text(), QStringLiteral("12.00000"));
        EXPECT_EQ(d->InputTypeLoLabel->text(), QStringLiteral("Volt"));
        type(d->UnitEdit, QStringLiteral("kBq"));
        // The unit and value name typed in the dialog reach the labels that repeat them at once,
        // before OK.
        EXPECT_EQ(d->RangeHiLabel->text(), QStringLiteral("kBq"));
        EXPECT_EQ(d->HigherThanUnitLabel->text(), QStringLiteral("kBq"));
        type(d->ValueEdit, QStringLiteral("Rn-222"));
        EXPECT_EQ(d->AlarmLevelLabel->text(), QStringLiteral("Alarm if \"Rn-222\" becomes:"));
        ok(d);
    });
    // Besides the typed texts, only the range code changes to 3; the coefficients are not
    // rewritten from the shown ends.
    expectBlock(Radon, before, {{0, {3}}, {18, text("Rn-222")}, {35, text("kBq")}}, "range 3");
}

// The unit and the value's name come from the block: the labels that repeat them show what looks like
// markup as it stands, in the two-point view and in the coefficient view.
TEST_F(AinDialog, UnitAndNameAreShownAsWritten)
{
    edit(Radon, [](TAIN_ConfigurationWindow* d) {
        type(d->UnitEdit, QStringLiteral("<b>u"));
        type(d->ValueEdit, QStringLiteral("<i>v"));
        const auto check = [](QLabel* label, const QString& text) {
            EXPECT_EQ(label->text(), text) << label->objectName().toStdString();
            // Each label that repeats a block text must be plain text, so the text appears exactly
            // as typed.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        };
        check(d->AlarmLevelLabel, QStringLiteral("Alarm if \"<i>v\" becomes:"));
        check(d->LowerThanUnitLabel, QStringLiteral("<b>u"));
        check(d->HigherThanUnitLabel, QStringLiteral("<b>u"));
        check(d->RangeLoLabel, QStringLiteral("<b>u"));
        check(d->RangeHiLabel, QStringLiteral("<b>u"));
        tick(d->TransferFunctionCheckBox);
        check(d->FunctionResultLabel, QStringLiteral("<i>v = A1*IN + A0"));
        check(d->a0Label, QStringLiteral("<b>u"));
        check(d->a1Label, QStringLiteral("<b>u/mA"));
        cancel(d);
    });
}

// The output reference shows only what a valid value names; every untouched value is kept as it was read.
TEST_F(AinDialog, AlarmTargetsAsShownAndKept)
{
    struct Case {
        uint8_t stored;
        const char* shown;
    };
    // Valid targets are shown by name, even when the list does not offer them (Radon A, Ghost).
    // Pump2 appears as "Pump". 62, 200 and 0xFB have no name and show an empty text.
    const Case cases[] = {{0xFF, "inactive"}, {127, "STOP CYCLE"}, {62, ""},       {200, ""}, {0xFB, ""},
                          {Pump, "Pump"},     {Pump2, "Pump"},     {Radon, "Radon A"}, {Ghost, "Ghost"}};
    for (const Case& c : cases) {
        Fields f;
        f.IndexHi = c.stored;
        f.IndexLo = c.stored;
        setBlock(Radon, f);
        const TComponentConfiguration before = block(Radon);
        edit(Radon, [&c](TAIN_ConfigurationWindow* d) {
            EXPECT_EQ(d->AlarmIndexHiComboBox->currentText(), QString::fromUtf8(c.shown)) << int(c.stored);
            EXPECT_EQ(d->AlarmIndexLoComboBox->currentText(), QString::fromUtf8(c.shown)) << int(c.stored);
            // Tabbing through one list and confirming with Return in the other chooses nothing.
            d->activateWindow();
            d->AlarmIndexHiComboBox->setFocus();
            // Tab leaves the upper list, and Return in the lower list confirms the dialog. Neither
            // key may choose an entry, so the block must come back unchanged.
            QTest::keyClick(d->AlarmIndexHiComboBox->lineEdit(), Qt::Key_Tab);
            d->AlarmIndexLoComboBox->setFocus();
            QTest::keyClick(d->AlarmIndexLoComboBox->lineEdit(), Qt::Key_Return);
            EXPECT_FALSE(d->isVisible()) << "Return confirms the dialog";
            // Confirms anyway if Return did not close the dialog, so the edit still ends and the
            // failure stays reported.
            if (d->isVisible())
                ok(d);
        });
        expectBlock(Radon, before, {}, "target " + std::to_string(c.stored));
    }
}

TEST_F(AinDialog, CancelChangesNoByte)
{
    // The whole module is compared after the cancelled opening, names included, not just the Radon
    // block.
    const TZEMT_Configuration before = zemt;
    edit(Radon, [](TAIN_ConfigurationWindow* d) {
        type(d->SensorEdit, QStringLiteral("other"));
        type(d->ValueEdit, QStringLiteral("Thoron"));
        type(d->UnitEdit, QStringLiteral("x"));
        choose(d->InputSignalComboBox, 1);
        type(d->SignalHiEdit, QStringLiteral("3"));
        type(d->RangeHiEdit, QStringLiteral("77"));
        tick(d->TransferFunctionCheckBox);
        choose(d->TransferFunctionComboBox, 3);
        type(d->a2Edit, QStringLiteral("9"));
        type(d->CmpWindowHiEdit, QStringLiteral("1"));
        type(d->CmpWindowLoEdit, QStringLiteral("0.5"));
        // Every kind of control is changed, so that Cancel must discard all of them.
        choose(d->AlarmIndexHiComboBox, 2);
        typeInto(d->AlarmIndexLoComboBox, QStringLiteral("Pump"));
        tick(d->DisableAutoAlertResetCheckBox);
        tick(d->AlertConfirmationCheckBox);
        cancel(d);
    });
    for (int i = 0; i < MaxComponents; ++i) {
        EXPECT_EQ(zemt.ZEMT_Components[size_t(i)].ComponentConfiguration,
                  before.ZEMT_Components[size_t(i)].ComponentConfiguration)
            << i;
        EXPECT_EQ(zemt.ZEMT_Components[size_t(i)].ComponentName, before.ZEMT_Components[size_t(i)].ComponentName) << i;
    }
    // The next opening starts from the block, not from what was cancelled; only the box keeps its state.
    edit(Radon, [](TAIN_ConfigurationWindow* d) {
        // The box keeps the tick from the cancelled opening. Every field, though, is filled from
        // the block again: the linear function, A1 = 2 and the Valve target.
        EXPECT_TRUE(d->TransferFunctionCheckBox->isChecked());
        EXPECT_TRUE(d->TransferFunctionPanel->isVisible());
        EXPECT_EQ(d->SensorEdit->text(), QStringLiteral("Rn probe"));
        EXPECT_EQ(d->TransferFunctionComboBox->currentIndex(), 0);
        EXPECT_EQ(d->a1Edit->text(), QStringLiteral("2.000000"));
        EXPECT_EQ(d->AlarmIndexLoComboBox->currentText(), QStringLiteral("Valve"));
        cancel(d);
    });
    dialog.TransferFunctionCheckBox->setChecked(false);
}

TEST_F(AinDialog, EnteringEmptiesAZeroAndLeavingRewritesTheStoredValue)
{
    Fields f;
    // A0 of 0 shows the zero-emptying on entry; A1 shows a non-zero value whose six-decimal text
    // reads as zero.
    f.A[1] = 1.1920928955078125e-7f; // 2^-23: "0.000000" with 6 decimals
    f.A[0] = 0;
    f.TransferFunction = 1;
    setBlock(Radon, f);
    const TComponentConfiguration before = block(Radon);
    edit(Radon, [](TAIN_ConfigurationWindow* d) {
        d->activateWindow();
        // Focus changes only reach the edits while the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        EXPECT_EQ(d->a1Edit->text(), QStringLiteral("0.000000"));
        d->a1Edit->setFocus();
        EXPECT_EQ(d->a1Edit->text(), QString()) << "a zero is emptied on entry";
        d->a0Edit->setFocus();
        // Leaving writes the stored float with 15 significant digits, not the rounded text it
        // showed before.
        EXPECT_EQ(d->a1Edit->text(), QStringLiteral("1.19209289550781E-7")) << "the stored value, 15 digits";
        EXPECT_EQ(d->a0Edit->text(), QString());
        d->a2Edit->setFocus();
        EXPECT_EQ(d->a2Edit->text(), QStringLiteral("0.500000")) << "a value other than 0 stays";
        // A0, emptied when it had the focus, shows its stored 0 as "0" once left.
        EXPECT_EQ(d->a0Edit->text(), QStringLiteral("0"));

        type(d->CmpWindowHiEdit, QStringLiteral("100.123456789"));
        d->CmpWindowLoEdit->setFocus();
        // A typed level is shown rounded to 7 significant digits once left, while the typed value
        // is what gets stored.
        EXPECT_EQ(d->CmpWindowHiEdit->text(), QStringLiteral("100.1235")) << "7 digits";
        EXPECT_EQ(d->CmpWindowLoEdit->text(), QStringLiteral("-2.5"));
        // A letter is refused: the text goes back to the last valid one.
        QTest::keyClick(d->CmpWindowLoEdit, Qt::Key_End);
        // A letter makes the text invalid, so the edit goes back to its last valid text.
        QTest::keyClick(d->CmpWindowLoEdit, Qt::Key_A);
        EXPECT_EQ(d->CmpWindowLoEdit->text(), QStringLiteral("-2.5"));
        ok(d);
    });
    // Only the level the user typed changed: 100.123456789 rounds to the single 42C83F36.
    expectBlock(Radon, before, {{65, bytes({0x42, 0xC8, 0x3F, 0x36})}}, "entered and left");
}

// Counter code 2 is the count rate, whose input unit is cps.
TEST_F(AinDialog, ScreenshotOfACounterWithAQuadraticFunction)
{
    Fields f;
    f.InputConfiguration = 2;
    f.Name = "GM tube";
    f.Value = "Gamma dose rate";
    // The unit is written as the single code page byte 0xB5. With code page 0 it is shown as the
    // micro sign, UTF-8 C2 B5.
    f.Unit = "\xB5Sv/h";
    f.TransferFunction = 1;
    f.A[0] = 0.05f;
    f.A[1] = 0.0123f;
    f.A[2] = 0.0001f;
    f.Lo = 0;
    f.Hi = 2.5f;
    f.IndexLo = 0xFF;
    f.IndexHi = Pump;
    f.Flags = 0x03;
    setBlock(Counter, f);
    edit(Counter, [](TAIN_ConfigurationWindow* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("16 bit counters: Counter"));
        EXPECT_EQ(d->UnitEdit->text(), QString::fromUtf8("\xC2\xB5Sv/h"));
        // The value name is cut to its first 12 characters, "Gamma dose r".
        EXPECT_EQ(d->FunctionResultLabel->text(), QString::fromUtf8("Gamma dose r = A2*IN\xC2\xB2 + A1*IN + A0"));
        EXPECT_EQ(d->a1Label->text(), QString::fromUtf8("\xC2\xB5Sv/h/cps"));
        EXPECT_EQ(d->a1Edit->text(), QStringLiteral("0.012300"));
        EXPECT_EQ(d->InputSignalComboBox->currentText(), QStringLiteral("count rate"));
        SaveScreenshot(d, QStringLiteral("AIN_ConfigurationWindow_CNT16"));
        // Cancel keeps the Counter block as setBlock wrote it; only the screenshot and the shown
        // texts are checked.
        cancel(d);
    });
}

} // namespace
