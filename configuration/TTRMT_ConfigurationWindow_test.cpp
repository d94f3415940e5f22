/*
 * Runs the transmitter dialog against a simulated module, once per byte order (0 and 1). SetUp
 * builds three outputs and the transmitter, fills its block byte by byte and snapshots it in read.
 * Each test opens the dialog through ActOnModal, acts on its widgets and closes it. It then
 * compares the block against read plus an expected list of offset and byte changes. An empty
 * change list asserts that no byte moved.
 */
#include "TTRMT_ConfigurationWindow.h"

#include "ComponentConfigurations.h"
#include "ComponentDialogTools.h"
#include "DialogActions.h"
#include "Format.h"
#include "Screenshot.h"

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

// Builds the four bytes most significant first and reverses them for order 1. For example,
// 0x3F000000 gives 3F 00 00 00, or 00 00 00 3F in order 1.
std::vector<uint8_t> Single(uint32_t bits, uint8_t order)
{
    const std::vector<uint8_t> big = {uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
    return order == 1 ? std::vector<uint8_t>(big.rbegin(), big.rend()) : big;
}
// Worked out by hand: 0.5 = 3F000000, 900 = 44610000, 1100 = 44898000, 950 = 446D8000, 1050 = 44834000,
// 1 = 3F800000, 2.5 = 40200000, -2.5 = C0200000.
constexpr uint32_t Half = 0x3F000000, F900 = 0x44610000, F1100 = 0x44898000, F950 = 0x446D8000, F1050 = 0x44834000,
                   One = 0x3F800000, TwoAndHalf = 0x40200000, MinusTwoAndHalf = 0xC0200000;

// Component 3 is the transmitter "Baro" (revision 2 unless a test says otherwise). The alert lists offer
// "inactive", Radon (0), Pump (1), Horn (2) and "STOP CYCLE"; the warning lists the same without
// "STOP CYCLE". Alert targets Radon (lower) and Horn (upper), warning targets Pump (lower) and
// "inactive" (upper); alert flags with bit 0 and the unused bits 4 to 7 set.
class TransmitterDialog : public ::testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override
    {
        // Forces '.' as the decimal separator, so the shown "0.500000" and the typed "2.5" do not
        // depend on the machine's locale. TearDown restores the saved settings.
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        const uint8_t o = GetParam();
        module.add(ctAIN12, "Radon");
        module.add(ctDOUT, "Pump");
        module.add(ctDOUT, "Horn");
        // The last argument is the component revision.
        module.add(ctTransmitter, "Baro", false, 2);
        // The tests below show the name at offset 0 and the unit at 34. The value text sits at 17.
        module.putText(3, 0, "Barometer");
        module.putText(3, 17, "Pressure");
        module.putText(3, 34, "hPa");
        module.put(3, 43, Single(Half, o));
        module.put(3, 47, {4});
        module.put(3, 48, Single(F900, o));
        module.put(3, 52, Single(F1100, o));
        module.put(3, 56, {0, 2});
        module.put(3, 58, Single(F950, o));
        module.put(3, 62, Single(F1050, o));
        module.put(3, 66, {1, 0xFF, 0xF1});
        // Every expectation in this suite is a difference from this snapshot.
        read = module.block(3);
    }
    void TearDown() override { FormatSettings() = saved; }
    uint8_t order() const { return GetParam(); }

    // The bool comes from ActOnModal. The other-components test expects false when no dialog is
    // shown.
    bool edit(const std::function<void(TTRMT_ConfigurationWindow*)>& action, uint8_t index = 3)
    {
        return ActOnModal<TTRMT_ConfigurationWindow>([&] { dialog.TRMT_ConfigurationEdit(index, &module.Config); },
                                                     action);
    }
    void setRevision(uint8_t revision) { module.Config.ZEMT_Components[3].ComponentRevision = revision; }

    TFormatSettings saved;
    // The module is built with the byte order under test, which the dialog reads from the module.
    sim::ModuleConfiguration module{GetParam()};
    TComponentConfiguration read{};
    // One dialog serves every edit in a test, so each opening must reset whatever the previous one
    // left.
    TTRMT_ConfigurationWindow dialog;
};

// Clicking the buttons goes through their clicked connections to accept and reject.
void Ok(TTRMT_ConfigurationWindow* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); }
void Cancel(TTRMT_ConfigurationWindow* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }

QStringList Entries(const QComboBox* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

std::vector<QWidget*> WarningControls(TTRMT_ConfigurationWindow* d)
{
    return {d->LowerWarnLimitEdit, d->UpperWarnLimitEdit,  d->WarnIndexLoComboBox, d->WarnIndexHiComboBox,
            d->LowerWarnLimitLabel, d->UpperWarnLimitLabel, d->WarnOutputsLabel};
}

} // namespace

TEST_P(TransmitterDialog, ShowsTheDecodedBlockWithWarningsFromRevisionTwo)
{
    EXPECT_TRUE(edit([](TTRMT_ConfigurationWindow* d) {
        // The title comes from ComponentDialogCaption.
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Transmitter: Baro"));
        EXPECT_EQ(d->TransmitterNameEdit->text(), QStringLiteral("Barometer"));
        EXPECT_EQ(d->TransmitterValueEdit->text(), QStringLiteral("Pressure"));
        EXPECT_EQ(d->TransmitterUnitEdit->text(), QStringLiteral("hPa"));
        EXPECT_EQ(d->UnitFactorEdit->text(), QStringLiteral("0.500000"));
        EXPECT_EQ(d->LowerAlertLimitEdit->text(), QStringLiteral("900.000000"));
        EXPECT_EQ(d->UpperAlertLimitEdit->text(), QStringLiteral("1100.000000"));
        EXPECT_EQ(d->LowerWarnLimitEdit->text(), QStringLiteral("950.000000"));
        EXPECT_EQ(d->UpperWarnLimitEdit->text(), QStringLiteral("1050.000000"));
        const QStringList alerts = {QStringLiteral("inactive"), QStringLiteral("Radon"), QStringLiteral("Pump"),
                                    QStringLiteral("Horn"), QStringLiteral("STOP CYCLE")};
        EXPECT_EQ(Entries(d->AlertIndexLoComboBox), alerts);
        EXPECT_EQ(Entries(d->AlertIndexHiComboBox), alerts);
        // The warning lists offer no "STOP CYCLE".
        EXPECT_EQ(Entries(d->WarnIndexLoComboBox), alerts.mid(0, 4));
        EXPECT_EQ(Entries(d->WarnIndexHiComboBox), alerts.mid(0, 4));
        EXPECT_EQ(ShownTargetText(d->AlertIndexLoComboBox), QStringLiteral("Radon"));
        EXPECT_EQ(ShownTargetText(d->AlertIndexHiComboBox), QStringLiteral("Horn"));
        EXPECT_EQ(ShownTargetText(d->WarnIndexLoComboBox), QStringLiteral("Pump"));
        EXPECT_EQ(ShownTargetText(d->WarnIndexHiComboBox), QStringLiteral("inactive"));
        for (QWidget* w : WarningControls(d))
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(d->DisableAutoAlertResetCheckBox->isChecked());
        EXPECT_FALSE(d->AlertConfirmationCheckBox->isChecked());
        SaveScreenshot(d, QStringLiteral("TTRMT_ConfigurationWindow"));
        Cancel(d);
    }));
    // Cancel must leave every byte as it was read.
    sim::ExpectBlock(module.block(3), read, {}, "cancel");
}

TEST_P(TransmitterDialog, OkWritesTheEditedFieldsAtTheirPositions)
{
    const uint8_t o = order();
    struct Case {
        const char* name;
        std::function<void(TTRMT_ConfigurationWindow*)> action;
        sim::BlockChanges changes;
    };
    const Case cases[] = {
        // The flag bits that are neither flag are cleared.
        {"untouched", [](TTRMT_ConfigurationWindow*) {}, {{68, {0x01}}}},
        {"alert confirmation ticked",
         [](TTRMT_ConfigurationWindow* d) { QTest::mouseClick(d->AlertConfirmationCheckBox, Qt::LeftButton); },
         {{68, {0x03}}}},
        {"texts",
         [](TTRMT_ConfigurationWindow* d) {
             // The expected bytes keep only the first 16 characters, "Barometer in the", followed
             // by a 0.
             Type(d->TransmitterNameEdit, QStringLiteral("Barometer in the hall"));
             Type(d->TransmitterUnitEdit, QStringLiteral("mbar"));
         },
         {{0, {'B', 'a', 'r', 'o', 'm', 'e', 't', 'e', 'r', ' ', 'i', 'n', ' ', 't', 'h', 'e', 0}},
          {34, {'m', 'b', 'a', 'r', 0}},
          {68, {0x01}}}},
        {"factor and limits",
         [](TTRMT_ConfigurationWindow* d) {
             // Offsets 43, 52 and 58 are the factor, the upper alert limit and the lower warning
             // limit.
             Type(d->UnitFactorEdit, QStringLiteral("2.5"));
             Type(d->UpperAlertLimitEdit, QStringLiteral("1"));
             Type(d->LowerWarnLimitEdit, QStringLiteral("-2.5"));
         },
         {{43, Single(TwoAndHalf, o)}, {52, Single(One, o)}, {58, Single(MinusTwoAndHalf, o)}, {68, {0x01}}}},
        // What is no number, and a number no single-precision field holds, become 1.
        {"unreadable factor and limits",
         [](TTRMT_ConfigurationWindow* d) {
             Type(d->UnitFactorEdit, QString());
             Type(d->LowerAlertLimitEdit, QStringLiteral("-"));
             Type(d->UpperWarnLimitEdit, QStringLiteral("1e39"));
         },
         {{43, Single(One, o)}, {48, Single(One, o)}, {62, Single(One, o)}, {68, {0x01}}}},
        {"STOP CYCLE as the upper alert target", [](TTRMT_ConfigurationWindow* d) { Choose(d->AlertIndexHiComboBox, 4); },
         {{57, {0x7F}}, {68, {0x01}}}},
        // Positions 3 and 1 are the components Horn (2) and Radon (0).
        {"warning targets store component indexes",
         [](TTRMT_ConfigurationWindow* d) {
             Choose(d->WarnIndexLoComboBox, 3);
             Choose(d->WarnIndexHiComboBox, 1);
             // Position 0, "inactive", is stored as 0xFF at offset 56.
             Choose(d->AlertIndexLoComboBox, 0);
         },
         {{56, {0xFF}}, {66, {2, 0}}, {68, {0x01}}}},
    };
    for (const Case& c : cases) {
        // Each case starts from the snapshot, so its changes do not add to those of the previous
        // case.
        module.block(3) = read;
        EXPECT_TRUE(edit([&](TTRMT_ConfigurationWindow* d) {
            c.action(d);
            Ok(d);
        })) << c.name;
        sim::ExpectBlock(module.block(3), read, c.changes, c.name);
    }
}

// OK without an edit keeps factor and limits bit for bit, although their 6-decimal texts hold fewer
// digits (2.5e-7 shows as 0.000000, 0.00123456789 as 0.001235); an edited field is read, the others
// stay.
TEST_P(TransmitterDialog, OkKeepsTheValuesOfFieldsTheUserLeftAlone)
{
    const uint8_t o = order();
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    struct Case {
        const char* name;
        std::function<void(TTRMT_ConfigurationWindow*)> action;
        sim::BlockChanges changes;
    };
    const Case cases[] = {
        {"untouched", [](TTRMT_ConfigurationWindow*) {}, {{68, {0x01}}}},
        {"passed through without typing",
         [](TTRMT_ConfigurationWindow* d) {
             // Moving the focus through the fields without typing leaves their texts equal to the
             // opening texts, so nothing is parsed.
             for (QLineEdit* e : {d->UnitFactorEdit, d->LowerAlertLimitEdit, d->UpperAlertLimitEdit,
                                  d->LowerWarnLimitEdit, d->UpperWarnLimitEdit})
                 e->setFocus();
             d->TransmitterNameEdit->setFocus();
         },
         {{68, {0x01}}}},
        // A letter is refused as it is typed: the field shows what it showed.
        {"a refused letter", [](TTRMT_ConfigurationWindow* d) { QTest::keyClicks(d->UpperAlertLimitEdit, QStringLiteral("x")); },
         {{68, {0x01}}}},
        {"the upper alert limit typed", [](TTRMT_ConfigurationWindow* d) { Type(d->UpperAlertLimitEdit, QStringLiteral("2.5")); },
         {{52, Single(TwoAndHalf, o)}, {68, {0x01}}}},
    };
    // None of these five values survives a round trip through its six-decimal text. Any field that
    // was read back would therefore change bytes.
    module.put(3, 43, Single(bits(2.5e-7f), o));
    module.put(3, 48, Single(bits(0.00123456789f), o));
    module.put(3, 52, Single(bits(1e30f), o));
    module.put(3, 58, Single(bits(-1.1920928955078125e-7f), o));
    module.put(3, 62, Single(bits(12345.6789f), o));
    read = module.block(3);
    for (const Case& c : cases) {
        module.block(3) = read;
        EXPECT_TRUE(edit([&](TTRMT_ConfigurationWindow* d) {
            // These checks run before each action, confirming that the texts really lost digits.
            EXPECT_EQ(d->UnitFactorEdit->text(), QStringLiteral("0.000000")) << c.name;
            EXPECT_EQ(d->LowerAlertLimitEdit->text(), QStringLiteral("0.001235")) << c.name;
            c.action(d);
            Ok(d);
        })) << c.name;
        sim::ExpectBlock(module.block(3), read, c.changes, c.name);
    }
}

// Below revision 2 the warning controls are hidden, and the decoded warning limits and targets go back
// as they were read.
TEST_P(TransmitterDialog, RevisionOneHidesAndKeepsTheWarnings)
{
    setRevision(1);
    EXPECT_TRUE(edit([](TTRMT_ConfigurationWindow* d) {
        for (QWidget* w : WarningControls(d))
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        SaveScreenshot(d, QStringLiteral("TTRMT_ConfigurationWindow_Revision1"));
        Type(d->UpperAlertLimitEdit, QStringLiteral("1"));
        // Position 2 in the list is Pump, component 1, which is why offset 56 becomes 1.
        Choose(d->AlertIndexLoComboBox, 2);
        Ok(d);
    }));
    sim::ExpectBlock(module.block(3), read, {{52, Single(One, order())}, {56, {1}}, {68, {0x01}}}, "revision 1");

    // The same dialog shows the warnings again for a component of revision 2.
    setRevision(2);
    module.block(3) = read;
    EXPECT_TRUE(edit([](TTRMT_ConfigurationWindow* d) {
        for (QWidget* w : WarningControls(d))
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        Cancel(d);
    }));
}

// A warning target of 127 names no component (the warning lists have no "STOP CYCLE"), an alert
// target of 90 neither: they show no text and stay.
TEST_P(TransmitterDialog, TargetsThatNameNoComponentShowNothingAndStay)
{
    module.put(3, 57, {90});
    module.put(3, 67, {127});
    read = module.block(3);
    EXPECT_TRUE(edit([](TTRMT_ConfigurationWindow* d) {
        // The list selects no entry, so its shown text is empty.
        EXPECT_EQ(ShownTargetText(d->AlertIndexHiComboBox), QString());
        EXPECT_EQ(ShownTargetText(d->WarnIndexHiComboBox), QString());
        Ok(d);
    }));
    sim::ExpectBlock(module.block(3), read, {{68, {0x01}}}, "kept targets");
}

TEST_P(TransmitterDialog, CancelAndOtherComponentsChangeNoByte)
{
    EXPECT_TRUE(edit([](TTRMT_ConfigurationWindow* d) {
        Type(d->TransmitterNameEdit, QStringLiteral("Other"));
        Type(d->UnitFactorEdit, QStringLiteral("3"));
        Choose(d->WarnIndexLoComboBox, 0);
        QTest::mouseClick(d->AlertConfirmationCheckBox, Qt::LeftButton);
        Cancel(d);
    }));
    // Components 0 and 1 are of other types, and 62 and 255 name no transmitter. Each one must
    // return without showing a dialog.
    for (int index : {0, 1, 62, 255})
        EXPECT_FALSE(edit([](TTRMT_ConfigurationWindow* d) { Ok(d); }, uint8_t(index))) << index;
    sim::ExpectBlock(module.block(3), read, {}, "cancel and other components");
}

// Names each instance by its byte order; order 1 is little-endian.
INSTANTIATE_TEST_SUITE_P(ByteOrders, TransmitterDialog, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const auto& info) { return info.param == 1 ? "LittleEndian" : "BigEndian"; });
