// The dialogs that take a decimal field over read it as the field's check accepted it, as the user typed
// it: "." and "," alike, whatever the format settings say, and an exponent begun but not finished
// counting as none. Each field is typed into key by key in the real dialog, OK is pressed, and the bytes
// the dialog wrote are compared; under a point and under a comma as the format's separator.

#include "ComponentConfigurations.h"
#include "DialogActions.h"
#include "FixedFormatSettings.h"
#include "Format.h"
#include "RealEditControl.h"
#include "ScriptedPrompts.h"
#include "TAIN_ConfigurationWindow.h"
#include "TCMP_ConfigurationWindow.h"
#include "TCalibrationDialog.h"
#include "TDIN_ConfigurationWindow.h"
#include "TSPEC_ConfigurationWindow.h"
#include "TTRMT_ConfigurationWindow.h"
#include "TTimeStampDialog.h"
#include "TVREG_ConfigurationWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <array>
#include <bit>
#include <functional>
#include <gtest/gtest.h>

using sim::ActOnModal;
using sim::Type;

namespace {

using TBytes = std::array<uint8_t, 4>;

// The module's byte order is big-endian (0).
TBytes SingleBytes(float Value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(Value);
    return {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
}
TBytes BytesAt(const TComponentConfiguration& Block, int Position)
{
    return {Block[size_t(Position)], Block[size_t(Position + 1)], Block[size_t(Position + 2)],
            Block[size_t(Position + 3)]};
}

void Press(QPushButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }

// The user types Text into a cell of a grid and leaves it with Return.
void TypeCell(QTableWidget* Grid, int Row, int Column, const QString& Text)
{
    Grid->setFocus();
    Grid->setCurrentCell(Row, Column);
    Grid->editItem(Grid->item(Row, Column));
    QLineEdit* editor = GetGridInplaceEditor(Grid);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, Text);
    EXPECT_EQ(editor->text(), Text) << "the check took the text as typed";
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Types Text into Edit; the check keeps every key of it.
void TypeChecked(QLineEdit* Edit, const QString& Text)
{
    Type(Edit, Text);
    EXPECT_EQ(Edit->text(), Text) << "the check took the text as typed";
}

// One decimal field of a dialog: Enter opens the dialog on a fresh module, types the text into the
// field (nothing typed for a null text), presses OK and returns the four bytes that hold the field's
// value afterwards; Shown are those bytes as the module gave them.
struct TDecimalField {
    const char* name;
    std::function<TBytes(const QString& Text)> Enter;
    TBytes Shown;
};

class DecimalFields : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override { FormatSettings().DecimalSeparator = QLatin1Char(GetParam()); }

    // Opens Dialog on a module of one component of Type, acts, and returns that component's block.
    template <typename D>
    TComponentConfiguration edit(D& Dialog, uint8_t Type, uint8_t Revision,
                                 const std::function<void(sim::ModuleConfiguration&)>& Prepare,
                                 const std::function<void(D*)>& Action)
    {
        sim::ModuleConfiguration module(0);
        module.add(Type, "Probe", false, Revision);
        Prepare(module);
        EXPECT_TRUE(ActOnModal<D>([&] { openOn(Dialog, module); }, Action));
        return module.block(0);
    }

    std::vector<TDecimalField> fields();

    const FixedFormatSettings format;
    ScriptedPrompts prompts;
    TTRMT_ConfigurationWindow transmitter;
    TVREG_ConfigurationWindow regulator;
    TAIN_ConfigurationWindow analogInput;
    TSPEC_ConfigurationWindow spectrometer;
    TCalibrationDialog twoPoint;

private:
    static void openOn(TTRMT_ConfigurationWindow& D, sim::ModuleConfiguration& M) { D.TRMT_ConfigurationEdit(0, &M.Config); }
    static void openOn(TVREG_ConfigurationWindow& D, sim::ModuleConfiguration& M) { D.VREG_ConfigurationEdit(0, &M.Config); }
    static void openOn(TAIN_ConfigurationWindow& D, sim::ModuleConfiguration& M) { D.AIN_ConfigurationEdit(0, &M.Config); }
    static void openOn(TSPEC_ConfigurationWindow& D, sim::ModuleConfiguration& M) { D.SPEC_ConfigurationEdit(0, &M.Config); }
};

// The values every field holds before it is typed into.
constexpr float Held = 0.5f; // 3F000000

// A spectrometer in the alpha mode 0 of revision 7 (ADC channel code 6, 256 channels, 2000 mV).
void AlphaSpectrometer(sim::ModuleConfiguration& M)
{
    TComponentInformation& c = M.Config.ZEMT_Components[0];
    c.HardwareCapability = 0x020206;
    c.ComponentConfiguration.fill(0);
    c.ExtComponentConfiguration.fill(0);
    for (int p : {22, 30, 103})
        M.put(0, uint16_t(p), {0x3F, 0, 0, 0});
}

std::vector<TDecimalField> DecimalFields::fields()
{
    const auto put = [](int Position) {
        return [Position](sim::ModuleConfiguration& M) { M.put(0, uint16_t(Position), {0x3F, 0, 0, 0}); };
    };
    // A field of a dialog on one component, at Position of its block.
    const auto field = [&]<typename D>(const char* Name, D& Dialog, uint8_t Type, uint8_t Revision,
                                       std::function<void(sim::ModuleConfiguration&)> Prepare,
                                       std::function<void(D*, const QString&)> Typing, int Position) {
        return TDecimalField{
            Name,
            [this, &Dialog, Type, Revision, Prepare, Typing, Position](const QString& Text) {
                const TComponentConfiguration block = edit<D>(Dialog, Type, Revision, Prepare, [&](D* d) {
                    if (!Text.isNull())
                        Typing(d, Text);
                    Press(d->OKButton);
                });
                return BytesAt(block, Position);
            },
            SingleBytes(Held)};
    };
    std::vector<TDecimalField> out = {
        field.operator()<TTRMT_ConfigurationWindow>(
            "transmitter Unit Correction", transmitter, ctTransmitter, 2, put(43),
            [](TTRMT_ConfigurationWindow* d, const QString& t) { TypeChecked(d->UnitFactorEdit, t); }, 43),
        field.operator()<TTRMT_ConfigurationWindow>(
            "transmitter lower alert limit", transmitter, ctTransmitter, 2, put(48),
            [](TTRMT_ConfigurationWindow* d, const QString& t) { TypeChecked(d->LowerAlertLimitEdit, t); }, 48),
        field.operator()<TTRMT_ConfigurationWindow>(
            "transmitter upper warn limit", transmitter, ctTransmitter, 2, put(62),
            [](TTRMT_ConfigurationWindow* d, const QString& t) { TypeChecked(d->UpperWarnLimitEdit, t); }, 62),
        field.operator()<TVREG_ConfigurationWindow>(
            "regulator Start Up", regulator, ctVREG, 1, put(117),
            [](TVREG_ConfigurationWindow* d, const QString& t) { TypeChecked(d->ResetSetpointEdit, t); }, 117),
        field.operator()<TVREG_ConfigurationWindow>(
            "regulator KP", regulator, ctVREG, 1, put(105),
            [](TVREG_ConfigurationWindow* d, const QString& t) { TypeChecked(d->RegulatorKPEdit, t); }, 105),
        field.operator()<TAIN_ConfigurationWindow>(
            "analog input lower than", analogInput, ctAIN12, 1, put(61),
            [](TAIN_ConfigurationWindow* d, const QString& t) { TypeChecked(d->CmpWindowLoEdit, t); }, 61),
        field.operator()<TSPEC_ConfigurationWindow>(
            "spectrometer peak threshold", spectrometer, ctSPEC64, 7, AlphaSpectrometer,
            [](TSPEC_ConfigurationWindow* d, const QString& t) { TypeChecked(d->PeakThresholdEdit, t); }, 30),
        field.operator()<TSPEC_ConfigurationWindow>(
            "spectrometer alarm 1 threshold", spectrometer, ctSPEC64, 7, AlphaSpectrometer,
            [](TSPEC_ConfigurationWindow* d, const QString& t) { TypeChecked(d->Alert1LevelEdit, t); }, 103),
        field.operator()<TSPEC_ConfigurationWindow>(
            "spectrometer energy gain cell", spectrometer, ctSPEC64, 7, AlphaSpectrometer,
            [](TSPEC_ConfigurationWindow* d, const QString& t) { TypeCell(d->EcalTable, 1, 2, t); }, 22),
    };
    // The two-point calibration returns its gain: the points (0, 0) and (1, y) give y, as a single.
    out.push_back(TDecimalField{
        "two-point calibration Y2",
        [this](const QString& Text) {
            float gain = Held, offset = 0;
            EXPECT_TRUE(ActOnModal<TCalibrationDialog>(
                [&] {
                    twoPoint.GetCalibration(QStringLiteral("V = Gain * E + Offset"), QStringLiteral("Energy"),
                                            QStringLiteral("Voltage"), QStringLiteral("keV"), QStringLiteral("mV"), 0,
                                            1, 0, 1, gain, offset);
                },
                [&](TCalibrationDialog* d) {
                    if (!Text.isNull()) {
                        TypeChecked(d->X1Edit, QStringLiteral("0"));
                        TypeChecked(d->Y1Edit, QStringLiteral("0"));
                        TypeChecked(d->X2Edit, QStringLiteral("1"));
                        TypeChecked(d->Y2Edit, Text);
                        Press(d->CalibrationButton);
                    }
                    Press(d->OKButton);
                }));
            return SingleBytes(gain);
        },
        SingleBytes(Held)});
    return out;
}

} // namespace

// Each text passes the check key by key; the number it stands for is the same single whether the check
// computes it or the dialog reads it when it takes the field over.
TEST_P(DecimalFields, OkStoresWhatTheCheckAcceptedWithEitherSeparator)
{
    const struct {
        const char* text;
        float number;
    } typed[] = {
        {"1.5", 1.5f},       {"1,5", 1.5f},         {"-0.75", -0.75f},   {"-0,75", -0.75f},
        {"350.5e", 350.5f},  {"350,5e-", 350.5f},   {"2.5e3", 2500.0f},  {"2,5E-1", 0.25f},
    };
    for (const TDecimalField& f : fields())
        for (const auto& t : typed)
            EXPECT_EQ(f.Enter(QString::fromLatin1(t.text)), SingleBytes(t.number)) << f.name << ": " << t.text;
    EXPECT_EQ(prompts.messageTexts(), QStringList());
}

// OK on a dialog whose field was left alone writes the value as the module gave it.
TEST_P(DecimalFields, OkWithoutTypingKeepsTheValue)
{
    for (const TDecimalField& f : fields())
        EXPECT_EQ(f.Enter(QString()), f.Shown) << f.name;
}

INSTANTIATE_TEST_SUITE_P(FormatSeparators, DecimalFields, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == ',' ? "Comma" : "Point"; });

namespace {

// The user's first keys in Field of a dialog of type D that Open shows: a letter after the field's text,
// then a letter over the whole text selected. Returns the field's text before them, after the first and
// after the second with what was selected then, as "text" lines ("text [selected]" for the last).
template <typename D> QStringList FirstKeys(const std::function<void()>& Open, QLineEdit* D::*Field)
{
    QStringList seen;
    EXPECT_TRUE(ActOnModal<D>(Open, [&](D* d) {
        QLineEdit* field = d->*Field;
        EXPECT_TRUE(field->isVisible() && field->isEnabled()) << field->objectName().toStdString();
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_End);
        seen << field->text();
        QTest::keyClick(field, 'a');
        seen << field->text();
        field->selectAll();
        QTest::keyClick(field, 'x');
        seen << field->text() + QStringLiteral(" [") + field->selectedText() + QLatin1Char(']');
        d->reject();
    }));
    return seen;
}

} // namespace

// Every checked number field of the configuration program's dialogs keeps a key its check refuses out
// from the first key typed after the dialog shows, before anything else has changed the field: a letter
// after the text, and one over the selected text, leave the field as it was, its selection included.
TEST(CheckedFields, KeepARefusedKeyOutFromTheFirstKey)
{
    const FixedFormatSettings format;
    ScriptedPrompts prompts;
    TTRMT_ConfigurationWindow transmitter;
    TVREG_ConfigurationWindow regulator;
    TAIN_ConfigurationWindow analogInput;
    TSPEC_ConfigurationWindow spectrometer;
    TDIN_ConfigurationWindow digitalInput;
    TCMP_ConfigurationWindow comparator;
    TTimeStampDialog timeStamp;
    TCalibrationDialog twoPoint;

    // A module of the given components (type, revision).
    const auto module = [](std::initializer_list<std::pair<uint8_t, uint8_t>> Components) {
        auto m = std::make_shared<sim::ModuleConfiguration>(0);
        for (auto [type, revision] : Components)
            m->add(type, "Probe", false, revision);
        return m;
    };
    // Opens a dialog on the last of the module's Count components.
    const auto onModule = [](auto Edit, std::shared_ptr<sim::ModuleConfiguration> M, int Count = 1) {
        return [Edit, M, Count] { Edit(uint8_t(Count - 1), &M->Config); };
    };
    const auto spectrometerModule = [&] {
        auto m = module({{ctSPEC64, 7}});
        AlphaSpectrometer(*m);
        return m;
    };
    TZEMT_Cycle cycle;
    cycle.CycleInformation.Valid = 1;
    cycle.CycleInformation.CycleInterval = 3600;
    const auto calibration = [&] {
        float gain = 1, offset = 0;
        twoPoint.GetCalibration(QStringLiteral("V = Gain * E + Offset"), QStringLiteral("Energy"),
                                QStringLiteral("Voltage"), QStringLiteral("keV"), QStringLiteral("mV"), 0, 1, 0, 1,
                                gain, offset);
    };

    const struct {
        const char* name;
        std::function<QStringList()> keys;
    } fields[] = {
        {"transmitter unit correction",
         [&] {
             return FirstKeys(onModule([&](uint8_t i, PZEMT_Configuration c) { transmitter.TRMT_ConfigurationEdit(i, c); },
                                       module({{ctTransmitter, 2}})),
                              &TTRMT_ConfigurationWindow::UnitFactorEdit);
         }},
        {"regulator KP",
         [&] {
             return FirstKeys(onModule([&](uint8_t i, PZEMT_Configuration c) { regulator.VREG_ConfigurationEdit(i, c); },
                                       module({{ctVREG, 1}})),
                              &TVREG_ConfigurationWindow::RegulatorKPEdit);
         }},
        {"regulator tolerance",
         [&] {
             return FirstKeys(onModule([&](uint8_t i, PZEMT_Configuration c) { regulator.VREG_ConfigurationEdit(i, c); },
                                       module({{ctVREG, 1}})),
                              &TVREG_ConfigurationWindow::ToleranceEdit);
         }},
        {"analog input lower than",
         [&] {
             return FirstKeys(onModule([&](uint8_t i, PZEMT_Configuration c) { analogInput.AIN_ConfigurationEdit(i, c); },
                                       module({{ctAIN12, 1}})),
                              &TAIN_ConfigurationWindow::CmpWindowLoEdit);
         }},
        {"spectrometer peak threshold",
         [&] {
             return FirstKeys(onModule([&](uint8_t i, PZEMT_Configuration c) { spectrometer.SPEC_ConfigurationEdit(i, c); },
                                       spectrometerModule()),
                              &TSPEC_ConfigurationWindow::PeakThresholdEdit);
         }},
        {"spectrometer alarm 1 threshold",
         [&] {
             return FirstKeys(onModule([&](uint8_t i, PZEMT_Configuration c) { spectrometer.SPEC_ConfigurationEdit(i, c); },
                                       spectrometerModule()),
                              &TSPEC_ConfigurationWindow::Alert1LevelEdit);
         }},
        {"digital input active alarm",
         [&] {
             return FirstKeys(onModule([&](uint8_t i, PZEMT_Configuration c) { digitalInput.DIN_ConfigurationEdit(i, c); },
                                       module({{ctAIN12, 1}, {ctDOUT, 1}, {ctDIN, 1}}), 3),
                              &TDIN_ConfigurationWindow::ActiveAlarmEdit);
         }},
        {"comparator threshold",
         [&] {
             return FirstKeys(onModule([&](uint8_t i, PZEMT_Configuration c) { comparator.CMP_ConfigurationEdit(i, c); },
                                       module({{ctAIN12, 1}, {ctDOUT, 1}, {ctCMP12, 1}}), 3),
                              &TCMP_ConfigurationWindow::ThresholdEdit);
         }},
        {"time stamp minutes",
         [&] {
             return FirstKeys(
                 [&] { timeStamp.ShowTimeStampDialog(TTimeStampDialog::AddTimeStampMode, 0, cycle); },
                 &TTimeStampDialog::MinutesEdit);
         }},
        {"two-point calibration Y2", [&] { return FirstKeys(calibration, &TCalibrationDialog::Y2Edit); }},
    };
    for (const auto& f : fields) {
        const QStringList seen = f.keys();
        ASSERT_EQ(seen.size(), 3) << f.name;
        EXPECT_EQ(seen.value(1), seen.value(0)) << f.name << ": a letter after the text";
        EXPECT_EQ(seen.value(2), seen.value(0) + QStringLiteral(" [") + seen.value(0) + QLatin1Char(']'))
            << f.name << ": a letter over the selected text";
    }
}
