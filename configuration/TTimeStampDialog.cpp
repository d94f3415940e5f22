/*
 * Edits a copy of a cycle in a modal dialog. In add mode, three number fields give a time that
 * AddTimeStamp inserts; in delete mode, a list of the cycle's time stamps picks the step
 * DeleteTimeStamp removes. ShowTimeStampDialog sets the widgets for the mode, runs exec and copies
 * Cycle back to the caller only when ADD or DELETE end it with mrOk. An event filter on the fields
 * empties a zero value on entry and carries values upward on leaving, and Enter in a field applies
 * that leave rule before the default button acts.
 */
#include "TTimeStampDialog.h"

#include "ComponentDialogTools.h"
#include "NamedWidget.h"
#include "Prompt.h"
#include "TimeStampDefinitionUnit.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A field as the carries and ADD read it: empty, a lone sign or anything else that is no number counts
// as 0.
int64_t fieldValue(const QLineEdit* Edit) { return IntegerTextValue(Edit->text()).value_or(0); }

} // namespace

// Builds widgets, layout and connections only; all cycle state is set per showing by
// ShowTimeStampDialog.
TTimeStampDialog::TTimeStampDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TimeStampDialog"));
    const auto tr = [this](const char* text) { return Trans.translate(QLatin1String(text)); };
    setWindowTitle(tr("Time Stamp Definition"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    HoursEdit = named(new QLineEdit(this), "HoursEdit");
    MinutesEdit = named(new QLineEdit(this), "MinutesEdit");
    SecondsEdit = named(new QLineEdit(this), "SecondsEdit");
    TimeStampComboBox = named(new QComboBox(this), "TimeStampComboBox");
    TimeStampComboBox->setPlaceholderText(tr("Add/Select Time Stamp"));
    AddButton = named(new QPushButton(tr("ADD"), this), "AddButton");
    DeleteButton = named(new QPushButton(tr("DELETE"), this), "DeleteButton");
    CancelButton = named(new QPushButton(tr("Cancel"), this), "CancelButton");
    // Enter does what the mode's button does (ADD, or DELETE; see ShowTimeStampDialog), also from a field,
    // and Cancel's when Cancel has the focus. No other button takes Enter over when it gets the focus.
    for (QPushButton* b : {AddButton, DeleteButton})
        b->setAutoDefault(false);
    CancelButton->setAutoDefault(true);

    auto* time = new QHBoxLayout;
    for (QLineEdit* e : {HoursEdit, MinutesEdit, SecondsEdit}) {
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(48);
        e->installEventFilter(this);
        if (e != HoursEdit)
            time->addWidget(new QLabel(QStringLiteral(":"), this));
        time->addWidget(e);
    }
    time->addStretch();
    time->addWidget(AddButton);
    auto* list = new QHBoxLayout;
    list->addWidget(TimeStampComboBox, 1);
    list->addWidget(DeleteButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelButton);
    auto* all = new QVBoxLayout(this);
    all->addWidget(new QLabel(tr("Time stamp (h:mm:ss)"), this));
    all->addLayout(time);
    all->addSpacing(6);
    all->addLayout(list);
    all->addSpacing(6);
    all->addLayout(buttons);
    setMinimumWidth(300);

    for (QLineEdit* e : {HoursEdit, MinutesEdit, SecondsEdit}) {
        KeepRefusedIntegersOut(e);
        // The three fields pass the same EditRecent to IntegerEditChange, and ShowTimeStampDialog
        // clears it before each showing.
        connect(e, &QLineEdit::textChanged, this, [this, e] { IntegerEditChange(e, EditRecent); });
    }
    connect(AddButton, &QPushButton::clicked, this, &TTimeStampDialog::AddButtonClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TTimeStampDialog::DeleteButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TTimeStampDialog::~TTimeStampDialog() = default;

void TTimeStampDialog::ShowTimeStampDialog(uint8_t ToDo, int32_t SelectedTimeStamp, TZEMT_Cycle& CycleToEdit)
{
    // The per-showing state is reset here, since the same dialog object may still hold a previous
    // showing's history, time and copy.
    EditRecent.clear();
    TimeStamp = SelectedTimeStamp;
    Cycle = CycleToEdit;
    // Only the copy's count is clamped; the caller's cycle keeps its own count unless the dialog
    // ends with mrOk.
    Cycle.CycleInformation.NumberOfSteps = ClampStepCount(Cycle.CycleInformation.NumberOfSteps);

    const bool adding = ToDo == AddTimeStampMode;
    TimeStampComboBox->clear();
    TimeStampComboBox->setEnabled(!adding);
    DeleteButton->setEnabled(!adding);
    AddButton->setEnabled(adding);
    // Exactly one of ADD and DELETE is the default, the one for the mode, so Enter outside a
    // focused Cancel presses it.
    AddButton->setDefault(adding);
    DeleteButton->setDefault(!adding);
    for (QLineEdit* e : {HoursEdit, MinutesEdit, SecondsEdit})
        e->setEnabled(adding);

    const int64_t t = SelectedTimeStamp;
    // Example: 3725 gives 3725/3600 = 1 hour, 125/60 = 2 minutes, 3725 % 60 = 5 seconds, shown as
    // 1, 02, 05; hours stay unpadded.
    showFields(t / 3600, (t % 3600) / 60, t % 60, false, true, true);
    if (!adding) {
        for (int s = 0; s < Cycle.CycleInformation.NumberOfSteps; ++s)
            TimeStampComboBox->addItem(TimeStampText(Cycle.ActualSystemStatus[size_t(s)].TimeStamp));
        // Example: with steps at 0, 90 and 3700 and a time of 100, the selection is index 1, the
        // step at 90.
        TimeStampComboBox->setCurrentIndex(TimeStampListSelection(Cycle, SelectedTimeStamp));
    }
    (adding ? AddButton : DeleteButton)->setFocus();

    // A close or Cancel ends exec with something other than mrOk, so the caller's cycle stays as
    // it was.
    if (exec() == mrOk)
        CycleToEdit = Cycle;
}

void TTimeStampDialog::AddButtonClick()
{
    const auto tr = [this](const char* text) { return Trans.translate(QLatin1String(text)); };
    // An empty minutes field is no minute: it counts as 0 like the other two.
    switch (AddTimeStamp(Cycle, fieldValue(HoursEdit), fieldValue(MinutesEdit), fieldValue(SecondsEdit))) {
    // Format, interval and count failures return without done, so the dialog stays open for
    // another try.
    case TAddTimeStampOutcome::InvalidFormat:
        ShowMessage(tr("Invalid time stamp format"));
        return;
    case TAddTimeStampOutcome::NotWithinInterval:
        ShowMessage(tr("Time stamp not within cycle interval"));
        return;
    case TAddTimeStampOutcome::TooMany:
        ShowMessage(tr("A maximum of ") + QString::number(MaxCycleSteps) + QLatin1Char(' ')
                    + tr("time stamps can be defined"));
        return;
    case TAddTimeStampOutcome::AlreadyDefined:
        ShowMessage(tr("Time stamp already defined"));
        // An existing time is reported but falls through to done(mrOk), so the dialog closes as a
        // success with no step added.
        break;
    case TAddTimeStampOutcome::Added:
        break;
    }
    done(mrOk);
}

void TTimeStampDialog::DeleteButtonClick()
{
    // The list index is used as the step index because the list was filled in step order; a false
    // result, as for the cycle start at index 0, keeps the dialog open.
    if (!DeleteTimeStamp(Cycle, TimeStampComboBox->currentIndex())) {
        ShowMessage(Trans.translate(QStringLiteral("Cycle start can not be removed")));
        return;
    }
    done(mrOk);
}

void TTimeStampDialog::IntegerEnter(QLineEdit* Edit)
{
    // A zero value, or text that is no number, empties the field on entry so typing replaces it:
    // 00 becomes empty, 30 stays.
    if (!IntegerTextValue(Edit->text()).value_or(0))
        Edit->clear();
}

void TTimeStampDialog::HoursExit()
{
    // Hours carry alone: 25 comes back as 01, and 24 as 00.
    const TClockFields f = CarryClockFields({fieldValue(HoursEdit), 0, 0}, TClockField::Hours);
    HoursEdit->setText(TwoDigitText(f.Hours));
}

void TTimeStampDialog::MinutesExit()
{
    // Minutes carry into hours: hours 01 with 75 minutes become 02 and 15.
    const TClockFields f = CarryClockFields({fieldValue(HoursEdit), fieldValue(MinutesEdit), 0}, TClockField::Minutes);
    MinutesEdit->setText(TwoDigitText(f.Minutes));
    HoursEdit->setText(TwoDigitText(f.Hours));
}

void TTimeStampDialog::SecondsExit()
{
    // Seconds carry through minutes into hours: 0, 00, 90 become 00, 01, 30, with all three fields
    // rewritten as two digits.
    const TClockFields f = CarryClockFields({fieldValue(HoursEdit), fieldValue(MinutesEdit), fieldValue(SecondsEdit)},
                                            TClockField::Seconds);
    SecondsEdit->setText(TwoDigitText(f.Seconds));
    MinutesEdit->setText(TwoDigitText(f.Minutes));
    HoursEdit->setText(TwoDigitText(f.Hours));
}

void TTimeStampDialog::fieldExit(QLineEdit* Edit)
{
    if (Edit == HoursEdit)
        HoursExit();
    else if (Edit == MinutesEdit)
        MinutesExit();
    else if (Edit == SecondsEdit)
        SecondsExit();
}

bool TTimeStampDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Disabled fields (delete mode) get no rules, and events of other watched objects pass
    // straight on.
    if (edit && (edit == HoursEdit || edit == MinutesEdit || edit == SecondsEdit) && edit->isEnabled()) {
        // The lambda is only evaluated after the type test has found FocusIn or FocusOut, so the
        // cast to QFocusEvent holds.
        const auto fieldOnly = [event] {
            // The field, not the window: a message box over the dialog, and the window's coming back after
            // it, are no exit and no entry.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        };
        if (event->type() == QEvent::FocusIn && fieldOnly()) {
            IntegerEnter(edit);
        } else if (event->type() == QEvent::FocusOut && fieldOnly()) {
            fieldExit(edit);
        } else if (event->type() == QEvent::KeyPress) {
            // Enter in a field: what was typed is taken as leaving the field takes it, then the dialog's
            // button does its part, as a click on it would after the field was left.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                fieldExit(edit);
        }
    }
    // No event is consumed, so Enter goes on past the carry to the dialog's default button.
    return QDialog::eventFilter(watched, event);
}

void TTimeStampDialog::showFields(int64_t Hours, int64_t Minutes, int64_t Seconds, bool HoursTwoDigits,
                                  bool MinutesTwoDigits, bool SecondsTwoDigits)
{
    const auto text = [](int64_t v, bool two) {
        // Padding only fills up to two digits: 5 becomes 05, while 25 and 125 stay as they are.
        return two ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')) : QString::number(v);
    };
    HoursEdit->setText(text(Hours, HoursTwoDigits));
    MinutesEdit->setText(text(Minutes, MinutesTwoDigits));
    SecondsEdit->setText(text(Seconds, SecondsTwoDigits));
}
