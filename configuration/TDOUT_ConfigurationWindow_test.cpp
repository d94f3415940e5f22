/*
 * Checks the switch output dialog on a simulated module whose component 1 is a switch output. The
 * tests cover what the dialog shows, which bytes of that block OK writes, that Cancel writes none
 * and that other indices open nothing. Every check compares block 1 with the copy SetUp takes.
 */
#include "TDOUT_ConfigurationWindow.h"

#include "ComponentConfigurations.h"
#include "DialogActions.h"
#include "Screenshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using sim::ActOnModal;
using sim::Choose;
using sim::Type;

namespace {

// Component 1 is the switch output "Pump": reset status 5 (any value but 0 means active), a name of
// all 17 bytes without an end, and two short texts.
class SwitchOutputDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        module.add(ctDIN, "Door");
        module.add(ctDOUT, "Pump");
        // Reset status 5 at byte 0 tests that any nonzero value counts as active.
        module.put(1, 0, {5});
        // The 17 letters fill bytes 1 to 17 with no zero after them; OK is expected to write back
        // 16 letters and a zero at 17.
        module.putText(1, 1, "ABCDEFGHIJKLMNOPQ", false);
        // The active text starts at 18 and the inactive text at 35, again 17 bytes apart.
        module.putText(1, 18, "running");
        module.putText(1, 35, "stopped");
        // Baseline for every comparison in the tests.
        read = module.block(1);
    }

    bool edit(const std::function<void(TDOUT_ConfigurationWindow*)>& action, uint8_t index = 1)
    {
        // Opens the dialog for component index (1 unless given) and runs action inside its modal
        // loop.
        return ActOnModal<TDOUT_ConfigurationWindow>([&] { dialog.DOUT_ConfigurationEdit(index, &module.Config); },
                                                     action);
    }

    sim::ModuleConfiguration module;
    TComponentConfiguration read{};
    TDOUT_ConfigurationWindow dialog;
};

void Ok(TDOUT_ConfigurationWindow* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); }
void Cancel(TDOUT_ConfigurationWindow* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }

} // namespace

TEST_F(SwitchOutputDialog, ShowsTheDecodedBlock)
{
    EXPECT_TRUE(edit([](TDOUT_ConfigurationWindow* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Switch outputs: Pump"));
        // The name of 17 bytes is shown whole.
        EXPECT_EQ(d->NameEdit->text(), QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        EXPECT_EQ(d->ActiveEdit->text(), QStringLiteral("running"));
        EXPECT_EQ(d->InactiveEdit->text(), QStringLiteral("stopped"));
        ASSERT_EQ(d->ResetStatusComboBox->count(), 2);
        EXPECT_EQ(d->ResetStatusComboBox->itemText(0), QStringLiteral("INACTIVE"));
        EXPECT_EQ(d->ResetStatusComboBox->itemText(1), QStringLiteral("ACTIVE"));
        // The stored 5 selects ACTIVE.
        EXPECT_EQ(d->ResetStatusComboBox->currentText(), QStringLiteral("ACTIVE"));
        SaveScreenshot(d, QStringLiteral("TDOUT_ConfigurationWindow"));
        Cancel(d);
    }));
}

TEST_F(SwitchOutputDialog, OkWritesTheEditedFieldsAtTheirPositions)
{
    struct Case {
        const char* name;
        std::function<void(TDOUT_ConfigurationWindow*)> action;
        sim::BlockChanges changes;
    };
    const Case cases[] = {
        // Reset status 5 goes back as 1; the name of 17 bytes as its first 16 and an end.
        {"untouched", [](TDOUT_ConfigurationWindow*) {}, {{0, {1}}, {17, {0}}}},
        {"reset inactive", [](TDOUT_ConfigurationWindow* d) { Choose(d->ResetStatusComboBox, 0); },
         {{0, {0}}, {17, {0}}}},
        {"typed texts",
         [](TDOUT_ConfigurationWindow* d) {
             Type(d->NameEdit, QStringLiteral("Pump 2"));
             Type(d->ActiveEdit, QStringLiteral("on"));
             // Twenty-five characters are typed; bytes 35 to 50 are expected to keep the first 16,
             // with the zero at 51.
             Type(d->InactiveEdit, QStringLiteral("switched off by the cycle"));
         },
         {{0, {1}},
          {1, {'P', 'u', 'm', 'p', ' ', '2', 0}},
          {18, {'o', 'n', 0}},
          {35, {'s', 'w', 'i', 't', 'c', 'h', 'e', 'd', ' ', 'o', 'f', 'f', ' ', 'b', 'y', ' ', 0}}}},
    };
    for (const Case& c : cases) {
        // Each case starts from the baseline, not from the previous case's result.
        module.block(1) = read;
        EXPECT_TRUE(edit([&](TDOUT_ConfigurationWindow* d) {
            c.action(d);
            Ok(d);
        })) << c.name;
        sim::ExpectBlock(module.block(1), read, c.changes, c.name);
    }
}

// Cancel writes nothing back: neither the reset status 5 nor the name of 17 bytes change.
TEST_F(SwitchOutputDialog, CancelChangesNoByte)
{
    const struct {
        const char* name;
        std::function<void(TDOUT_ConfigurationWindow*)> action;
    } cases[] = {
        {"untouched", [](TDOUT_ConfigurationWindow*) {}},
        {"after edits",
         [](TDOUT_ConfigurationWindow* d) {
             Type(d->NameEdit, QStringLiteral("Other"));
             Choose(d->ResetStatusComboBox, 0);
         }},
    };
    // Neither an untouched nor an edited dialog may change a byte on Cancel, not even the 5 or the
    // name without its zero.
    for (const auto& c : cases) {
        module.block(1) = read;
        EXPECT_TRUE(edit([&](TDOUT_ConfigurationWindow* d) {
            c.action(d);
            Cancel(d);
        })) << c.name;
        sim::ExpectBlock(module.block(1), read, {}, c.name);
    }
}

TEST_F(SwitchOutputDialog, OtherComponentsShowNothing)
{
    // Index 0 is the status input and 2 lies past the two components; 62 and 255 lie past the
    // records. None may open, and component 0's block must stay as it was.
    for (int index : {0, 2, 62, 255}) {
        const TComponentConfiguration before = module.block(0);
        EXPECT_FALSE(edit([](TDOUT_ConfigurationWindow* d) { Ok(d); }, uint8_t(index))) << index;
        EXPECT_EQ(module.block(0), before) << index;
    }
    // Component 1 stays untouched as well.
    sim::ExpectBlock(module.block(1), read, {}, "the switch output");
}
