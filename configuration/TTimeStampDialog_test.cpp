/*
 * Drives the time stamp dialog through its modal loop with simulated clicks, keys and typing, then
 * checks what the dialog showed and what reached the caller's cycle. The fixture holds a dialog, a
 * cycle with steps at 0 and 600 s in a 3600 s interval, and ScriptedPrompts, whose recorded
 * messages the tests compare. open runs ShowTimeStampDialog through ActOnModal with an action that
 * plays the user while the dialog is up. The last test has no fixture and answers the message box
 * through a ModalDriver of its own.
 */
#include "TTimeStampDialog.h"

#include "DialogActions.h"
#include "KeyboardWalk.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print QString values in failed expectations as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using sim::ActOnModal;
using sim::Type;

namespace {

// Steps at the given times; step s has mask 1 << s.
TZEMT_Cycle cycleAt(std::initializer_list<int32_t> Times, int32_t Interval = 3600)
{
    TZEMT_Cycle c;
    c.CycleInformation.Valid = 1;
    c.CycleInformation.Name = QStringLiteral("Radon");
    c.CycleInformation.CycleInterval = Interval;
    int s = 0;
    for (int32_t t : Times) {
        c.ActualSystemStatus[size_t(s)].TimeStamp = t;
        // Distinct masks per step show which step's states moved where after an add or a delete.
        c.ActualSystemStatus[size_t(s)].SwitchMask = uint32_t(1) << s;
        ++s;
    }
    c.CycleInformation.NumberOfSteps = uint8_t(s);
    return c;
}

std::vector<int32_t> times(const TZEMT_Cycle& c)
{
    std::vector<int32_t> t;
    for (int s = 0; s < c.CycleInformation.NumberOfSteps; ++s)
        t.push_back(c.ActualSystemStatus[size_t(s)].TimeStamp);
    return t;
}

void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

// The user leaves a field with the Tab key.
void Leave(QLineEdit* e) { QTest::keyClick(e, Qt::Key_Tab); }

class TimeStampEditor : public ::testing::Test {
protected:
    // Opens the dialog; the action plays the user. Returns whether the dialog was shown.
    bool open(uint8_t toDo, int32_t selected, const std::function<void(TTimeStampDialog*)>& action)
    {
        // The fixture's cycle is passed by reference, so after open it holds the edited copy only
        // when the dialog ended with mrOk.
        return ActOnModal<TTimeStampDialog>([&] { dialog.ShowTimeStampDialog(toDo, selected, cycle); }, action);
    }

    ScriptedPrompts prompts;
    TTimeStampDialog dialog;
    TZEMT_Cycle cycle = cycleAt({0, 600});
};

} // namespace

TEST_F(TimeStampEditor, AddModeShowsTheClickedTime)
{
    // 3725 s splits into 1 h, 2 min and 5 s.
    EXPECT_TRUE(open(TTimeStampDialog::AddTimeStampMode, 3725, [](TTimeStampDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Time Stamp Definition"));
        EXPECT_EQ(d->HoursEdit->text(), QStringLiteral("1"));
        EXPECT_EQ(d->MinutesEdit->text(), QStringLiteral("02"));
        EXPECT_EQ(d->SecondsEdit->text(), QStringLiteral("05"));
        EXPECT_TRUE(d->AddButton->isEnabled());
        EXPECT_TRUE(d->HoursEdit->isEnabled());
        EXPECT_FALSE(d->DeleteButton->isEnabled());
        EXPECT_FALSE(d->TimeStampComboBox->isEnabled());
        EXPECT_EQ(d->TimeStampComboBox->currentText(), QString());
        EXPECT_EQ(d->TimeStampComboBox->placeholderText(), QStringLiteral("Add/Select Time Stamp"));
        SaveScreenshot(d, QStringLiteral("TTimeStampDialog"));
        Click(d->CancelButton);
    }));
    // Cancel leaves mrCancel and the fixture's steps untouched.
    EXPECT_EQ(dialog.result(), TTimeStampDialog::mrCancel);
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 600}));
}

// Steps at 0 and 600 s: 0:05:00 goes between them with the states of the step at 600 s.
TEST_F(TimeStampEditor, AddingATypedTime)
{
    EXPECT_TRUE(open(TTimeStampDialog::AddTimeStampMode, 0, [](TTimeStampDialog* d) {
        Type(d->HoursEdit, QStringLiteral("0"));
        Type(d->MinutesEdit, QStringLiteral("5"));
        Type(d->SecondsEdit, QStringLiteral("0"));
        Click(d->AddButton);
    }));
    EXPECT_EQ(dialog.result(), TTimeStampDialog::mrOk);
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 300, 600}));
    // Mask 2 is the mask cycleAt gave the step at 600 s; no message was raised.
    EXPECT_EQ(cycle.ActualSystemStatus[1].SwitchMask, 2u);
    EXPECT_TRUE(prompts.recorded.isEmpty());
}

// Entering a field that holds 0 empties it; leaving a field carries into the fields above it.
TEST_F(TimeStampEditor, LeavingAFieldNormalisesIt)
{
    EXPECT_TRUE(open(TTimeStampDialog::AddTimeStampMode, 0, [](TTimeStampDialog* d) {
        d->SecondsEdit->setFocus();
        EXPECT_EQ(d->SecondsEdit->text(), QString()) << "00 is emptied on entry";
        QTest::keyClicks(d->SecondsEdit, QStringLiteral("90"));
        Leave(d->SecondsEdit);
        // 90 s carries to 1 min 30 s, and the leave rule writes all three fields as two digits, so
        // hours read 00.
        EXPECT_EQ(d->SecondsEdit->text(), QStringLiteral("30"));
        EXPECT_EQ(d->MinutesEdit->text(), QStringLiteral("01"));
        EXPECT_EQ(d->HoursEdit->text(), QStringLiteral("00"));

        Type(d->HoursEdit, QStringLiteral("25"));
        Leave(d->HoursEdit);
        // Hours 25 come back as 01 while the minutes stay 01, since leaving hours carries nothing
        // downward.
        EXPECT_EQ(d->HoursEdit->text(), QStringLiteral("01"));
        EXPECT_EQ(d->MinutesEdit->text(), QStringLiteral("01"));

        Type(d->MinutesEdit, QStringLiteral("75"));
        Leave(d->MinutesEdit);
        // 75 min with hours 01 become 2 h 15 min.
        EXPECT_EQ(d->MinutesEdit->text(), QStringLiteral("15"));
        EXPECT_EQ(d->HoursEdit->text(), QStringLiteral("02"));

        // Letters never stay in a field.
        d->SecondsEdit->setFocus();
        QTest::keyClicks(d->SecondsEdit, QStringLiteral("x"));
        // Entry keeps 30 because it is not zero, and the refused x leaves it in place.
        EXPECT_EQ(d->SecondsEdit->text(), QStringLiteral("30"));
        Click(d->CancelButton);
    }));
    // Fields were only left, never added, so the cycle is unchanged.
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 600}));
}

// A field left empty counts as 0, the minutes too (not as one minute).
TEST_F(TimeStampEditor, EmptyFieldsCountAsZero)
{
    EXPECT_TRUE(open(TTimeStampDialog::AddTimeStampMode, 0, [](TTimeStampDialog* d) {
        d->HoursEdit->clear();
        d->MinutesEdit->clear();
        d->SecondsEdit->setText(QStringLiteral("45"));
        // Calling the slot directly skips the leave rule, so the empty fields are read as they
        // stand: 0 h, 0 min and 45 s give 45.
        d->AddButtonClick(); // as the Enter key would, without leaving a field
    }));
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 45, 600}));
}

TEST_F(TimeStampEditor, RejectedTimesKeepTheDialogOpen)
{
    const struct {
        const char* name;
        const char* h;
        const char* m;
        const char* s;
        QString message;
    } cases[] = {
        {"the interval itself", "1", "00", "00", QStringLiteral("Time stamp not within cycle interval")},
        {"the cycle start", "0", "00", "00", QStringLiteral("Time stamp not within cycle interval")},
        {"negative hours", "-1", "00", "00", QStringLiteral("Invalid time stamp format")},
        {"negative seconds", "0", "10", "-5", QStringLiteral("Invalid time stamp format")},
    };
    // Each case opens the dialog afresh on the unchanged fixture cycle with cleared prompts. 3600
    // s equals the interval and 0 is the cycle start, so both are outside the interval, not
    // already defined; negative fields are a format error.
    for (const auto& c : cases) {
        prompts.recorded.clear();
        bool stayed = false;
        EXPECT_TRUE(open(TTimeStampDialog::AddTimeStampMode, 0, [&](TTimeStampDialog* d) {
            Type(d->HoursEdit, QLatin1String(c.h));
            Type(d->MinutesEdit, QLatin1String(c.m));
            Type(d->SecondsEdit, QLatin1String(c.s));
            Click(d->AddButton);
            // Visibility is read between ADD and Cancel: a refused time must leave the dialog up.
            stayed = d->isVisible();
            Click(d->CancelButton);
        })) << c.name;
        EXPECT_TRUE(stayed) << c.name;
        EXPECT_EQ(prompts.messageTexts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 600})) << c.name;
    }

    // 0:59:59 lies inside an interval of 3600 s.
    EXPECT_TRUE(open(TTimeStampDialog::AddTimeStampMode, 3599, [](TTimeStampDialog* d) { Click(d->AddButton); }));
    // ADD takes the fields as ShowTimeStampDialog filled them for 3599, and the new step sorts
    // after 600.
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 600, 3599}));
}

TEST_F(TimeStampEditor, AFullCycleTakesNoFurtherStep)
{
    // The large interval keeps 5 s valid, so only the step count can refuse it; otherwise 5 s
    // would fit between the steps at 0 and 10.
    cycle.CycleInformation.CycleInterval = 100000;
    for (int s = 0; s < MaxCycleSteps; ++s)
        cycle.ActualSystemStatus[size_t(s)].TimeStamp = 10 * s;
    // A claimed count above the limit gets the same limit message.
    for (int claimed : {64, 70}) {
        cycle.CycleInformation.NumberOfSteps = uint8_t(claimed);
        prompts.recorded.clear();
        EXPECT_TRUE(open(TTimeStampDialog::AddTimeStampMode, 5, [](TTimeStampDialog* d) {
            Click(d->AddButton);
            Click(d->CancelButton);
        })) << claimed;
        EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("A maximum of 64 time stamps can be defined")})
            << claimed;
        // Cancel leaves the caller's count as claimed, even 70, because the clamp touched only the
        // dialog's copy.
        EXPECT_EQ(cycle.CycleInformation.NumberOfSteps, claimed) << claimed;
        // Step 1 still at 10 shows nothing was inserted at 5.
        EXPECT_EQ(cycle.ActualSystemStatus[1].TimeStamp, 10) << claimed;
    }
}

TEST_F(TimeStampEditor, AnExistingTimeClosesTheDialogWithoutAChange)
{
    EXPECT_TRUE(open(TTimeStampDialog::AddTimeStampMode, 600, [](TTimeStampDialog* d) { Click(d->AddButton); }));
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Time stamp already defined")});
    // An already defined time closes with mrOk although no step was added.
    EXPECT_EQ(dialog.result(), TTimeStampDialog::mrOk);
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 600}));
}

TEST_F(TimeStampEditor, DeleteModeListsTheStepsAndSelectsTheOneAtOrBeforeTheTime)
{
    // 100 s falls after 90 and before 3700, so the step at 90 is the one at or before it.
    cycle = cycleAt({0, 90, 3700}, 7200);
    EXPECT_TRUE(open(TTimeStampDialog::DeleteTimeStampMode, 100, [](TTimeStampDialog* d) {
        QStringList entries;
        for (int i = 0; i < d->TimeStampComboBox->count(); ++i)
            entries << d->TimeStampComboBox->itemText(i);
        // 3700 s reads 1:01:40; list entries have unpadded hours too.
        EXPECT_EQ(entries, (QStringList{QStringLiteral("0:00:00"), QStringLiteral("0:01:30"), QStringLiteral("1:01:40")}));
        EXPECT_EQ(d->TimeStampComboBox->currentText(), QStringLiteral("0:01:30"));
        EXPECT_TRUE(d->DeleteButton->isEnabled());
        EXPECT_TRUE(d->TimeStampComboBox->isEnabled());
        EXPECT_FALSE(d->AddButton->isEnabled());
        EXPECT_FALSE(d->SecondsEdit->isEnabled());
        SaveScreenshot(d, QStringLiteral("TTimeStampDialog_Delete"));
        Click(d->DeleteButton);
    }));
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 3700}));
    // The step from 3700 moves to index 1 with its mask 4.
    EXPECT_EQ(cycle.ActualSystemStatus[1].SwitchMask, 4u);
}

TEST_F(TimeStampEditor, TheCycleStartStays)
{
    cycle = cycleAt({0, 300, 600});
    EXPECT_TRUE(open(TTimeStampDialog::DeleteTimeStampMode, 200, [](TTimeStampDialog* d) {
        // 200 s falls between 0 and 300, so the cycle start is selected.
        EXPECT_EQ(d->TimeStampComboBox->currentIndex(), 0);
        Click(d->DeleteButton);
        EXPECT_TRUE(d->isVisible());
        // Another choice from the list is deleted.
        sim::Choose(d->TimeStampComboBox, 2);
        Click(d->DeleteButton);
    }));
    // Only the refused delete raised a message; the second delete closed the dialog with the step
    // at 600 gone.
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Cycle start can not be removed")});
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 300}));
}

TEST_F(TimeStampEditor, ClosingTheWindowChangesNothing)
{
    // close ends exec without mrOk, so the caller's cycle is not replaced.
    EXPECT_TRUE(open(TTimeStampDialog::AddTimeStampMode, 300, [](TTimeStampDialog* d) { d->close(); }));
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 600}));
}

// Enter, typed as the window system hands it, does what the dialog's button does: ADD in add mode, from the
// button and from a field (whose text is first taken as leaving the field takes it), DELETE in delete mode;
// on a focused Cancel it cancels. Steps at 0 and 600 s, interval 3600 s.
TEST_F(TimeStampEditor, EnterAddsOrDeletesAsTheDialogsButtonDoes)
{
    const struct {
        const char* name;
        uint8_t mode;
        int32_t selected;
        const char* h; // in the fields (nullptr: as the dialog shows them)
        const char* m;
        const char* s;
        // Pointers to members let the table name which field or button of the running dialog takes
        // the focus.
        QLineEdit* TTimeStampDialog::*field; // Enter pressed there (nullptr: where the dialog put the focus)
        QPushButton* TTimeStampDialog::*button; // or on that button
        int result;
        std::vector<int32_t> steps;
    } cases[] = {
        {"Enter on ADD", TTimeStampDialog::AddTimeStampMode, 300, nullptr, nullptr, nullptr, nullptr, nullptr,
         TTimeStampDialog::mrOk, {0, 300, 600}},
        {"Enter in the seconds field, 90 carried into the minutes", TTimeStampDialog::AddTimeStampMode, 0, "0", "4",
         "90", &TTimeStampDialog::SecondsEdit, nullptr, TTimeStampDialog::mrOk, {0, 330, 600}},
        {"Enter in the hours field, 24 carried away", TTimeStampDialog::AddTimeStampMode, 0, "24", "15", "00",
         &TTimeStampDialog::HoursEdit, nullptr, TTimeStampDialog::mrOk, {0, 600, 900}},
        {"Enter in the minutes field", TTimeStampDialog::AddTimeStampMode, 0, "0", "12", "00",
         &TTimeStampDialog::MinutesEdit, nullptr, TTimeStampDialog::mrOk, {0, 600, 720}},
        {"Enter on Cancel", TTimeStampDialog::AddTimeStampMode, 300, nullptr, nullptr, nullptr, nullptr,
         &TTimeStampDialog::CancelButton, TTimeStampDialog::mrCancel, {0, 600}},
        {"Enter on DELETE", TTimeStampDialog::DeleteTimeStampMode, 600, nullptr, nullptr, nullptr, nullptr, nullptr,
         TTimeStampDialog::mrOk, {0}},
    };
    // Each case starts from steps at 0 and 600. Traced: 0:4:90 carries to 0:05:30 = 330, 24:15:00
    // drops the 24 hours to 900, 0:12:00 is 720, and delete mode at 600 selects and removes the
    // step at 600.
    for (const auto& c : cases) {
        cycle = cycleAt({0, 600});
        bool closed = false;
        EXPECT_TRUE(open(c.mode, c.selected, [&](TTimeStampDialog* d) {
            if (c.h) {
                d->HoursEdit->setText(QLatin1String(c.h));
                d->MinutesEdit->setText(QLatin1String(c.m));
                d->SecondsEdit->setText(QLatin1String(c.s));
            }
            if (c.field)
                (d->*c.field)->setFocus(Qt::OtherFocusReason);
            if (c.button)
                (d->*c.button)->setFocus(Qt::TabFocusReason);
            TypeKey(d, Qt::Key_Return);
            closed = !d->isVisible();
            // A dialog that Enter did not close is rejected so the modal loop ends and the case
            // fails on closed.
            if (!closed)
                d->reject();
        })) << c.name;
        EXPECT_TRUE(closed) << c.name;
        EXPECT_EQ(dialog.result(), c.result) << c.name;
        EXPECT_EQ(times(cycle), c.steps) << c.name;
        EXPECT_TRUE(prompts.recorded.isEmpty()) << c.name;
    }
}

// A time Enter in a field cannot add is reported, and the dialog stays open with the time as typed and
// carried (coming back from the message is no entry into the field, which would empty it), for Escape to
// cancel.
TEST(TimeStampEditorInQtsWindows, EnterWithATimeOutsideTheCycleKeepsTheDialogAndTheTime)
{
    // Without the fixture there are no scripted prompts; the action waits for the message as a
    // QMessageBox.
    TTimeStampDialog dialog;
    TZEMT_Cycle cycle = cycleAt({0, 600});
    QString message;
    QString seconds;
    bool stayed = false;
    EXPECT_TRUE(ActOnModal<TTimeStampDialog>(
        [&] { dialog.ShowTimeStampDialog(TTimeStampDialog::AddTimeStampMode, 0, cycle); },
        [&](TTimeStampDialog* d) {
            // 1:00:00 is 3600 s, equal to the interval, so ADD refuses it.
            Type(d->HoursEdit, QStringLiteral("1"));
            Type(d->MinutesEdit, QStringLiteral("0"));
            Type(d->SecondsEdit, QStringLiteral("0"));
            // Focusing the seconds field empties its 0; Enter's leave rule then writes it back as
            // 00.
            d->SecondsEdit->setFocus(Qt::OtherFocusReason);
            // The message is a modal window of its own, opened from within this action: a driver of its own,
            // for that message only (the editor it comes back to is this action's, not a window it leaves).
            ModalDriver boxes;
            boxes.then<QMessageBox>([&](QMessageBox* box) {
                message = box->text();
                TypeKey(box, Qt::Key_Return);
            });
            TypeKey(d, Qt::Key_Return);
            // Reactivating the dialog refocuses the field with ActiveWindowFocusReason, which the
            // filter does not count as entry, so 00 is not emptied again.
            QApplication::setActiveWindow(d);
            QApplication::processEvents();
            stayed = d->isVisible();
            seconds = d->SecondsEdit->text();
            // Escape should reject the still-open dialog; reject is the fallback if it is still
            // visible.
            TypeKey(d, Qt::Key_Escape);
            if (d->isVisible())
                d->reject();
        }));
    EXPECT_EQ(message, QStringLiteral("Time stamp not within cycle interval"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(seconds, QStringLiteral("00"));
    // Neither the refused Enter nor Escape may end the dialog with mrOk, so the cycle keeps its
    // two steps.
    EXPECT_NE(dialog.result(), TTimeStampDialog::mrOk);
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 600}));
}
