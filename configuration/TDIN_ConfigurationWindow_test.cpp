/*
 * Drives the digital status input dialog through a simulated module record and checks, for both
 * byte orders, what it shows and which bytes of component 1's block it writes. The fixture fills
 * the block at fixed offsets and copies it to read as the baseline. Each test opens the modal
 * dialog through edit, acts on its widgets from inside the modal loop, then compares the block
 * with read against a list of expected changes. Tests that loop over cases reset the block to read
 * first, so every case starts from the same bytes.
 */
#include "TDIN_ConfigurationWindow.h"

#include "ComponentConfigurations.h"
#include "ComponentDialogTools.h"
#include "DialogActions.h"
#include "Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using sim::ActOnModal;
using sim::Choose;
using sim::Type;

namespace {

// A module whose component 1 is the status input "Door". The alarm target lists offer "inactive",
// Radon (0), Pump (2), Valve (4) and "STOP CYCLE": Temp (3) and the input itself may not be targets.
class StatusInputDialog : public ::testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override
    {
        // Components are added in order, so Radon is index 0, Door 1, Pump 2, Temp 3 and Valve 4,
        // the indices the target lists are checked against.
        module.add(ctAIN12, "Radon");
        module.add(ctDIN, "Door", false);
        module.add(ctDOUT, "Pump");
        module.add(ctAIN08, "Temp", false);
        module.add(ctDOUT, "Valve");
        // The four texts sit 17 bytes apart: name at 0, active text at 17, inactive text at 34,
        // transition text at 51.
        module.putText(1, 0, "Door");
        module.putText(1, 17, "open");
        module.putText(1, 34, "closed");
        module.putText(1, 51, "moves");
        // Thresholds 60, 120 and 5 in the module's byte order.
        module.put(1, 68, Word32(60));
        module.put(1, 72, Word32(120));
        module.put(1, 76, Word32(5));
        // Targets Valve, inactive, STOP CYCLE; alert flags with bit 0 and the unused bits 2 to 7 set.
        module.put(1, 80, {4, 0xFF, 127, 0xFD});
        // read keeps the block as set up; every expectation lists only the offsets that differ
        // from it.
        read = module.block(1);
    }

    std::vector<uint8_t> Word32(uint32_t v) const
    {
        // The bytes come most significant first; for example 60 gives {0, 0, 0, 0x3C}.
        const std::vector<uint8_t> big = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        // Order 1 reverses them, so 60 becomes {0x3C, 0, 0, 0}, matching the record built with the
        // same parameter.
        return order() == 1 ? std::vector<uint8_t>(big.rbegin(), big.rend()) : big;
    }
    // The test parameter serves both as the byte order Word32 uses and as the value the module is
    // constructed with.
    uint8_t order() const { return GetParam(); }

    bool edit(const std::function<void(TDIN_ConfigurationWindow*)>& action, uint8_t index = 1)
    {
        // Opens the dialog for component index (1 unless given) of the fixture's record and runs
        // action while it is modal; the tests expect true where the dialog shows and false where a
        // component shows nothing.
        return ActOnModal<TDIN_ConfigurationWindow>([&] { dialog.DIN_ConfigurationEdit(index, &module.Config); },
                                                    action);
    }

    // Built with the test parameter, so its byte order is the one Word32 writes in.
    sim::ModuleConfiguration module{GetParam()};
    TComponentConfiguration read{};
    // One dialog object serves every case of a test, so each opening has to refill it from the
    // record.
    TDIN_ConfigurationWindow dialog;
};

// Ok and Cancel click the buttons as a user would, which ends the modal loop that edit started.
void Ok(TDIN_ConfigurationWindow* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); }
void Cancel(TDIN_ConfigurationWindow* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }

} // namespace

TEST_P(StatusInputDialog, ShowsTheDecodedBlock)
{
    EXPECT_TRUE(edit([](TDIN_ConfigurationWindow* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Digital status inputs: Door"));
        EXPECT_EQ(d->NameEdit->text(), QStringLiteral("Door"));
        EXPECT_EQ(d->ActiveEdit->text(), QStringLiteral("open"));
        EXPECT_EQ(d->InactiveEdit->text(), QStringLiteral("closed"));
        EXPECT_EQ(d->TransitionTextEdit->text(), QStringLiteral("moves"));
        EXPECT_EQ(d->ActiveAlarmEdit->text(), QStringLiteral("60"));
        EXPECT_EQ(d->InactiveAlarmEdit->text(), QStringLiteral("120"));
        EXPECT_EQ(d->TransitionAlarmEdit->text(), QStringLiteral("5"));
        // All three target lists are expected to hold the same five entries and to have no current
        // index, while ShownTargetText still reports each stored target.
        for (QComboBox* list : {d->ActiveAlarmIndexComboBox, d->InactiveAlarmIndexComboBox,
                                d->TransitionAlarmIndexComboBox}) {
            EXPECT_EQ(list->currentIndex(), -1) << list->objectName().toStdString();
            EXPECT_EQ(list->count(), 5) << list->objectName().toStdString();
            EXPECT_EQ(list->itemText(0), QStringLiteral("inactive"));
            EXPECT_EQ(list->itemText(1), QStringLiteral("Radon"));
            EXPECT_EQ(list->itemText(2), QStringLiteral("Pump"));
            EXPECT_EQ(list->itemText(3), QStringLiteral("Valve"));
            EXPECT_EQ(list->itemText(4), QStringLiteral("STOP CYCLE"));
        }
        EXPECT_EQ(ShownTargetText(d->ActiveAlarmIndexComboBox), QStringLiteral("Valve"));
        EXPECT_EQ(ShownTargetText(d->InactiveAlarmIndexComboBox), QStringLiteral("inactive"));
        EXPECT_EQ(ShownTargetText(d->TransitionAlarmIndexComboBox), QStringLiteral("STOP CYCLE"));
        // The stored flag byte 0xFD has bit 0 set, which ticks Disable Auto Alert Reset, and bit 1
        // clear, which leaves Alert Confirmation off.
        EXPECT_TRUE(d->DisableAutoAlertResetCheckBox->isChecked());
        EXPECT_FALSE(d->AlertConfirmationCheckBox->isChecked());
        // A letter typed into a threshold is refused as the user types it.
        d->ActiveAlarmEdit->setFocus();
        // end(false) moves the caret behind "60" without selecting, so an accepted x would have
        // been appended.
        d->ActiveAlarmEdit->end(false);
        QTest::keyClicks(d->ActiveAlarmEdit, QStringLiteral("x"));
        EXPECT_EQ(d->ActiveAlarmEdit->text(), QStringLiteral("60"));
        SaveScreenshot(d, QStringLiteral("TDIN_ConfigurationWindow"));
        Cancel(d);
    }));
}

// Every case presses OK, and every case expects byte 83 rewritten, because OK rebuilds the flag
// byte from the two check boxes alone.
TEST_P(StatusInputDialog, OkWritesTheEditedFieldsAtTheirPositions)
{
    struct Case {
        const char* name;
        std::function<void(TDIN_ConfigurationWindow*)> action;
        sim::BlockChanges changes;
    };
    const Case cases[] = {
        // Only the alert flags change: the bits that are neither flag are cleared.
        {"untouched", [](TDIN_ConfigurationWindow*) {}, {{83, {0x01}}}},
        {"typed texts, threshold, target and flag",
         [](TDIN_ConfigurationWindow* d) {
             Type(d->NameEdit, QStringLiteral("Front door"));
             // Nineteen letters are typed; the expected bytes 51 to 67 keep the first 16 and a
             // zero.
             Type(d->TransitionTextEdit, QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
             Type(d->ActiveAlarmEdit, QStringLiteral("90"));
             Choose(d->ActiveAlarmIndexComboBox, 2); // Pump, component 2
             // Clicking both boxes swaps them: confirmation on, auto reset off, so byte 83 becomes
             // 0x02.
             QTest::mouseClick(d->AlertConfirmationCheckBox, Qt::LeftButton);
             QTest::mouseClick(d->DisableAutoAlertResetCheckBox, Qt::LeftButton);
         },
         {{0, {'F', 'r', 'o', 'n', 't', ' ', 'd', 'o', 'o', 'r', 0}},
          {51, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0}},
          {68, {}},
          {80, {2}},
          {83, {0x02}}}},
        // The list position of Valve is 3; what is stored is its component index 4.
        {"a target stores the component's index", [](TDIN_ConfigurationWindow* d) { Choose(d->InactiveAlarmIndexComboBox, 3); },
         {{81, {4}}, {83, {0x01}}}},
        {"inactive and STOP CYCLE",
         [](TDIN_ConfigurationWindow* d) {
             // List position 0 is "inactive", stored as 0xFF at 80; position 4, STOP CYCLE, is
             // stored as 0x7F at 81.
             Choose(d->ActiveAlarmIndexComboBox, 0);
             Choose(d->InactiveAlarmIndexComboBox, 4);
         },
         {{80, {0xFF, 0x7F}}, {83, {0x01}}}},
        // 1000000 = 0x000F4240.
        {"an emptied threshold", [](TDIN_ConfigurationWindow* d) { Type(d->TransitionAlarmEdit, QString()); },
         {{76, {}}, {83, {0x01}}}},
        {"a lone sign", [](TDIN_ConfigurationWindow* d) { Type(d->InactiveAlarmEdit, QStringLiteral("-")); },
         {{72, {}}, {83, {0x01}}}},
        {"a negative threshold", [](TDIN_ConfigurationWindow* d) { Type(d->ActiveAlarmEdit, QStringLiteral("-2")); },
         {{68, {}}, {83, {0x01}}}},
    };
    // The threshold bytes of the cases above, in the module's byte order.
    const std::map<std::string, std::pair<uint16_t, std::vector<uint8_t>>> thresholds = {
        {"typed texts, threshold, target and flag", {68, Word32(90)}},
        {"an emptied threshold", {76, Word32(1000000)}},
        {"a lone sign", {72, Word32(1000000)}},
        {"a negative threshold", {68, Word32(0xFFFFFFFE)}},
    };
    for (const Case& c : cases) {
        // The block goes back to the baseline, so no case sees the bytes the previous one wrote.
        module.block(1) = read;
        EXPECT_TRUE(edit([&](TDIN_ConfigurationWindow* d) {
            c.action(d);
            Ok(d);
        })) << c.name;
        sim::BlockChanges changes = c.changes;
        // The threshold bytes depend on the byte order, so the map's Word32 bytes replace whatever
        // the case lists at that offset; for example -2 is {0xFF, 0xFF, 0xFF, 0xFE} big-endian.
        if (auto t = thresholds.find(c.name); t != thresholds.end())
            changes[t->second.first] = t->second.second;
        // Any byte outside the listed offsets must equal the baseline.
        sim::ExpectBlock(module.block(1), read, changes, c.name);
    }
}

// The threshold 10 selected and "x-5" typed: the refused x leaves the field as it was, the selection
// included, so that "-5" replaces the 10 as the user meant it to; OK stores -5.
TEST_P(StatusInputDialog, ARefusedKeyKeepsTheSelection)
{
    // The threshold 10 is written before read is retaken, so the baseline already holds it.
    module.put(1, 76, Word32(10));
    read = module.block(1);
    EXPECT_TRUE(edit([](TDIN_ConfigurationWindow* d) {
        QLineEdit* field = d->TransitionAlarmEdit;
        ASSERT_EQ(field->text(), QStringLiteral("10"));
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, 'x');
        EXPECT_EQ(field->text(), QStringLiteral("10"));
        EXPECT_EQ(field->selectedText(), QStringLiteral("10"));
        // After selectAll the caret sits at the end of "10", position 2, and the refused x must
        // not move it.
        EXPECT_EQ(field->cursorPosition(), 2);
        QTest::keyClicks(field, QStringLiteral("-5"));
        EXPECT_EQ(field->text(), QStringLiteral("-5"));
        Ok(d);
    }));
    // uint32_t(-5) is 0xFFFFFFFB, stored in the module's byte order; byte 83 changes as after
    // every OK.
    sim::ExpectBlock(module.block(1), read, {{76, Word32(uint32_t(-5))}, {83, {0x01}}}, "x-5 over 10");
}

TEST_P(StatusInputDialog, CancelChangesNoByte)
{
    EXPECT_TRUE(edit([](TDIN_ConfigurationWindow* d) {
        // Text, threshold, target and flag edits are all made, and Cancel must discard each of
        // them.
        Type(d->NameEdit, QStringLiteral("Something else"));
        Type(d->ActiveAlarmEdit, QString());
        Choose(d->TransitionAlarmIndexComboBox, 1);
        QTest::mouseClick(d->AlertConfirmationCheckBox, Qt::LeftButton);
        Cancel(d);
    }));
    sim::ExpectBlock(module.block(1), read, {}, "cancel");
}

// Targets that name no component record show no text and stay as they were; a component list longer
// than the record never reaches past its 62 components.
TEST_P(StatusInputDialog, TargetsBeyondTheRecordsShowNothingAndStay)
{
    module.put(1, 80, {100, 0x80, 62});
    read = module.block(1);
    // The ID claims 200 components, more than the record's 62; the list is expected to stop at
    // component 61, named Last here.
    module.Config.ZEMT_ModuleID.ComponentCount = 200;
    module.Config.ZEMT_Components[61].ComponentAvailability = 0x08;
    module.Config.ZEMT_Components[61].ComponentName = "Last";
    EXPECT_TRUE(edit([](TDIN_ConfigurationWindow* d) {
        EXPECT_EQ(ShownTargetText(d->ActiveAlarmIndexComboBox), QString());
        EXPECT_EQ(ShownTargetText(d->InactiveAlarmIndexComboBox), QString());
        EXPECT_EQ(ShownTargetText(d->TransitionAlarmIndexComboBox), QString());
        // inactive, Radon, Pump, Valve, Last, STOP CYCLE.
        EXPECT_EQ(d->ActiveAlarmIndexComboBox->count(), 6);
        EXPECT_EQ(d->ActiveAlarmIndexComboBox->itemText(4), QStringLiteral("Last"));
        Ok(d);
    }));
    // Only the flag byte changes, so the three targets that match no list entry are written back
    // unchanged.
    sim::ExpectBlock(module.block(1), read, {{83, {0x01}}}, "targets beyond the records");
}

TEST_P(StatusInputDialog, OtherComponentsShowNothing)
{
    const struct {
        const char* name;
        int index;
    } cases[] = {{"a switch output", 2}, {"an analog input", 0}, {"past the 62 records", 62}, {"index 255", 255}};
    // Index 2 is a switch output, 0 the analog input, 62 and 255 lie past the records; none may
    // change any component's configuration.
    for (const auto& c : cases) {
        const TZEMT_Configuration before = module.Config;
        EXPECT_FALSE(edit([](TDIN_ConfigurationWindow* d) { Ok(d); }, uint8_t(c.index))) << c.name;
        for (int i = 0; i < MaxComponents; ++i)
            EXPECT_EQ(module.Config.ZEMT_Components[size_t(i)].ComponentConfiguration,
                      before.ZEMT_Components[size_t(i)].ComponentConfiguration)
                << c.name << ", component " << i;
    }
    // A null record shows nothing either.
    EXPECT_FALSE(ActOnModal<TDIN_ConfigurationWindow>([&] { dialog.DIN_ConfigurationEdit(1, nullptr); },
                                                      [](TDIN_ConfigurationWindow* d) { Ok(d); }));
}

// Runs every test twice: parameter 0 is reported as BigEndian and 1 as LittleEndian.
INSTANTIATE_TEST_SUITE_P(ByteOrders, StatusInputDialog, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const auto& info) { return info.param == 1 ? "LittleEndian" : "BigEndian"; });
