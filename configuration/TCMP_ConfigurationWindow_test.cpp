/*
 * Drives the comparator dialog through its modal loop and checks the component block byte by byte,
 * once for each byte order. The fixture builds three components with the comparator at index 2,
 * whose name starts at offset 0, threshold word at 17 and hysteresis steps at 19 and 20, and keeps
 * a copy in read. Each check compares the block with read through sim::ExpectBlock, listing only
 * the offsets an action should change. The single dialog member is reused across the loops.
 */
#include "TCMP_ConfigurationWindow.h"

#include "ComponentConfigurations.h"
#include "DialogActions.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using sim::ActOnModal;
using sim::Choose;
using sim::Type;

namespace {

// Component 2 is the comparator "Level": threshold 1500 mV, hysteresis steps 2 (10 mV) and 7 (no step
// of the list).
class ComparatorDialog : public ::testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override
    {
        module.add(ctAIN12, "Radon");
        module.add(ctDOUT, "Pump");
        module.add(ctCMP12, "Level");
        module.putText(2, 0, "Water level");
        module.put(2, 17, Word16(1500));
        // Positive step 2 is in the list; negative step 7 lies beyond the four entries, which
        // checks how an unlisted step is shown and written back.
        module.put(2, 19, {2, 7});
        // Baseline every ExpectBlock compares against.
        read = module.block(2);
    }

    std::vector<uint8_t> Word16(uint16_t v) const
    {
        // Parameter 1 puts the low byte first: 1500, 0x05DC, becomes {0xDC, 0x05}, while parameter
        // 0 gives {0x05, 0xDC}.
        return GetParam() == 1 ? std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}
                               : std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)};
    }

    bool edit(const std::function<void(TCMP_ConfigurationWindow*)>& action, uint8_t index = 2)
    {
        // Runs the edit call and the action on the dialog it shows; the tests expect true when the
        // dialog opened and false when the call returned without showing it.
        return ActOnModal<TCMP_ConfigurationWindow>([&] { dialog.CMP_ConfigurationEdit(index, &module.Config); },
                                                    action);
    }

    sim::ModuleConfiguration module{GetParam()};
    TComponentConfiguration read{};
    // One dialog for every loop iteration, so state left from one edit must not carry into the
    // next.
    TCMP_ConfigurationWindow dialog;
};

void Ok(TCMP_ConfigurationWindow* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); }
void Cancel(TCMP_ConfigurationWindow* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }

} // namespace

TEST_P(ComparatorDialog, ShowsTheDecodedBlock)
{
    EXPECT_TRUE(edit([](TCMP_ConfigurationWindow* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Voltage comparator input: Level"));
        EXPECT_EQ(d->NameEdit->text(), QStringLiteral("Water level"));
        EXPECT_EQ(d->ThresholdEdit->text(), QStringLiteral("1500"));
        for (QComboBox* list : {d->PosHystComboBox, d->NegHystComboBox}) {
            EXPECT_EQ(list->count(), 4) << list->objectName().toStdString();
            EXPECT_EQ(list->itemText(0), QStringLiteral("0mV"));
            EXPECT_EQ(list->itemText(1), QStringLiteral("5mV"));
            EXPECT_EQ(list->itemText(2), QStringLiteral("10mV"));
            EXPECT_EQ(list->itemText(3), QStringLiteral("15mV"));
        }
        EXPECT_EQ(d->PosHystComboBox->currentText(), QStringLiteral("10mV"));
        // Step 7 is none of the list: the first entry is shown.
        EXPECT_EQ(d->NegHystComboBox->currentText(), QStringLiteral("0mV"));
        SaveScreenshot(d, QStringLiteral("TCMP_ConfigurationWindow"));
        Cancel(d);
    }));
    // Cancel keeps step 7.
    sim::ExpectBlock(module.block(2), read, {}, "cancel");
}

TEST_P(ComparatorDialog, OkWritesTheEditedFieldsAtTheirPositions)
{
    struct Case {
        const char* name;
        std::function<void(TCMP_ConfigurationWindow*)> action;
        uint16_t threshold;
        sim::BlockChanges changes; // besides the threshold at 17
    };
    const Case cases[] = {
        // Step 7 was shown as the first entry, and the shown entry is what OK writes.
        {"untouched", [](TCMP_ConfigurationWindow*) {}, 1500, {{20, {0}}}},
        {"typed name, threshold and steps",
         [](TCMP_ConfigurationWindow* d) {
             // The expected bytes below show the name cut to its first 16 characters with a 0 at
             // offset 16, just before the threshold word at 17.
             Type(d->NameEdit, QStringLiteral("Overflow detector 2"));
             Type(d->ThresholdEdit, QStringLiteral("2500"));
             Choose(d->PosHystComboBox, 3);
             Choose(d->NegHystComboBox, 1);
         },
         2500,
         {{0, {'O', 'v', 'e', 'r', 'f', 'l', 'o', 'w', ' ', 'd', 'e', 't', 'e', 'c', 't', 'o', 0}}, {19, {3, 1}}}},
        {"the highest threshold the block holds", [](TCMP_ConfigurationWindow* d) { Type(d->ThresholdEdit, QStringLiteral("65535")); },
         65535, {{20, {0}}}},
        {"threshold 0", [](TCMP_ConfigurationWindow* d) { Type(d->ThresholdEdit, QStringLiteral("0")); }, 0,
         {{20, {0}}}},
        // A text without a number is no threshold: 1000 mV.
        {"an emptied threshold", [](TCMP_ConfigurationWindow* d) { Type(d->ThresholdEdit, QString()); }, 1000,
         {{20, {0}}}},
        {"a lone sign", [](TCMP_ConfigurationWindow* d) { Type(d->ThresholdEdit, QStringLiteral("+")); }, 1000,
         {{20, {0}}}},
        // A letter is refused while typing: 15x0 leaves 150.
        {"a letter refused", [](TCMP_ConfigurationWindow* d) { Type(d->ThresholdEdit, QStringLiteral("15x0")); }, 150,
         {{20, {0}}}},
    };
    for (const Case& c : cases) {
        // Restores the block before each case because the previous OK wrote into it.
        module.block(2) = read;
        EXPECT_TRUE(edit([&](TCMP_ConfigurationWindow* d) {
            c.action(d);
            Ok(d);
        })) << c.name;
        sim::BlockChanges changes = c.changes;
        // The threshold word is always expected, even when it equals the stored 1500, written in
        // this instance's byte order.
        changes[17] = Word16(c.threshold);
        sim::ExpectBlock(module.block(2), read, changes, c.name);
    }
}

// A threshold the block cannot hold is refused with a message when the user confirms: the dialog stays
// open with the typed text and nothing is stored, never 1000 mV nor the low 16 bits (70000 would become
// 4464). Corrected, it is stored; cancelled, nothing is.
TEST_P(ComparatorDialog, OutOfRangeThresholdsAreRefused)
{
    // 70000 and 65536 exceed 16 bits, -5 is below 0, and -0065536 carries a sign and leading zeros
    // and is still refused.
    const char* refused[] = {"70000", "65536", "-5", "-0065536"};
    for (const char* text : refused) {
        for (bool corrected : {true, false}) {
            const std::string what = std::string(text) + (corrected ? ", corrected" : ", cancelled");
            module.block(2) = read;
            // Records the prompts raised while it exists, so the test can count the messages.
            ScriptedPrompts prompts;
            EXPECT_TRUE(edit([&](TCMP_ConfigurationWindow* d) {
                Type(d->NameEdit, QStringLiteral("Overflow"));
                Type(d->ThresholdEdit, QString::fromLatin1(text));
                Ok(d);
                // One warning per refused confirmation; ASSERT ends the action here if the count
                // differs, before recorded[0] is read.
                ASSERT_EQ(prompts.recorded.size(), 1) << what;
                EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("message")) << what;
                EXPECT_EQ(prompts.recorded[0].kind, PromptKind::Warning) << what;
                EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("The threshold voltage must lie from 0 to 65535 mV."))
                    << what;
                EXPECT_TRUE(d->isVisible()) << what;
                EXPECT_EQ(d->ThresholdEdit->text(), QString::fromLatin1(text)) << what;
                EXPECT_TRUE(d->ThresholdEdit->hasFocus()) << what;
                // Nothing is written while the dialog stays open after a refusal.
                sim::ExpectBlock(module.block(2), read, {}, what + ", while open");
                if (!corrected) {
                    Cancel(d);
                    return;
                }
                // Enter confirms as the OK button does, and is refused the same way.
                QTest::keyClick(d->ThresholdEdit, Qt::Key_Return);
                EXPECT_EQ(prompts.recorded.size(), 2) << what;
                EXPECT_TRUE(d->isVisible()) << what;
                // 4464 is the low 16 bits of 70000, so finding it stored shows the value arrives
                // only when typed, never by truncation.
                Type(d->ThresholdEdit, QStringLiteral("4464"));
                Ok(d);
                // The corrected value passes without another prompt.
                EXPECT_EQ(prompts.recorded.size(), 2) << what;
            })) << what;
            if (corrected)
                sim::ExpectBlock(module.block(2), read,
                                 {{0, {'O', 'v', 'e', 'r', 'f', 'l', 'o', 'w', 0}}, {17, Word16(4464)}, {20, {0}}}, what);
            else
                sim::ExpectBlock(module.block(2), read, {}, what);
        }
    }
    // The largest 16-bit value and 0 pass, one more fails, and a lone sign or an empty text count
    // as no threshold and pass.
    EXPECT_FALSE(TCMP_ConfigurationWindow::ThresholdInRange(QStringLiteral("65536")));
    EXPECT_TRUE(TCMP_ConfigurationWindow::ThresholdInRange(QStringLiteral("65535")));
    EXPECT_TRUE(TCMP_ConfigurationWindow::ThresholdInRange(QStringLiteral("0")));
    EXPECT_TRUE(TCMP_ConfigurationWindow::ThresholdInRange(QStringLiteral("-")));
    EXPECT_TRUE(TCMP_ConfigurationWindow::ThresholdInRange(QString()));
}

TEST_P(ComparatorDialog, CancelChangesNoByte)
{
    EXPECT_TRUE(edit([](TCMP_ConfigurationWindow* d) {
        Type(d->NameEdit, QStringLiteral("Other"));
        // Cancel writes nothing even with a threshold that OK would refuse.
        Type(d->ThresholdEdit, QStringLiteral("70000"));
        Choose(d->PosHystComboBox, 0);
        Cancel(d);
    }));
    sim::ExpectBlock(module.block(2), read, {}, "cancel");
}

TEST_P(ComparatorDialog, OtherComponentsShowNothing)
{
    // 0 and 1 are other component types, 3 is one past the three components, and 62 and 255 lie
    // far beyond; none shows a dialog, so edit reports false and the block stays as read.
    for (int index : {0, 1, 3, 62, 255}) {
        EXPECT_FALSE(edit([](TCMP_ConfigurationWindow* d) { Ok(d); }, uint8_t(index))) << index;
        sim::ExpectBlock(module.block(2), read, {}, "component " + std::to_string(index));
    }
}

// Instances are named by the parameter: 1 little-endian, 0 big-endian.
INSTANTIATE_TEST_SUITE_P(ByteOrders, ComparatorDialog, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const auto& info) { return info.param == 1 ? "LittleEndian" : "BigEndian"; });
