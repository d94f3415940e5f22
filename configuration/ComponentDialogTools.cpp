/*
 * Helpers shared by the component dialogs. They give bounded access to the configuration's
 * component records, their names and captions, parse integers, and handle line edits and target
 * combo boxes. ExecComponentDialog consults a set of dialogs marked by a TConfirmedUnseen scope
 * and accepts those without showing them. Target lists carry Inactive, each available component's
 * index and, optionally, StopCycle as item data. ShowTarget displays a stored target as a
 * placeholder with no selection, and SelectedTarget returns the kept value until the user picks an
 * item.
 */
#include "ComponentDialogTools.h"

#include "EditControl.h"
#include "Prompt.h"
#include "TypeCodeTables.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPalette>
#include <QSet>

namespace {
// ComponentAvailability bit that lets a component appear in FillTargetList.
constexpr uint8_t TargetAvailabilityBit = 8;

QString StopCycleText() { return QStringLiteral("STOP CYCLE"); }

// The dialogs under a TConfirmedUnseen (the user-interface thread's only).
QSet<const QDialog*>& confirmedUnseen()
{
    // Only the addresses are used as keys; no dialog is dereferenced through this set.
    static QSet<const QDialog*> dialogs;
    return dialogs;
}
} // namespace

int ExecComponentDialog(QDialog* Dialog)
{
    // A dialog in the set skips exec and counts as Accepted.
    return confirmedUnseen().contains(Dialog) ? int(QDialog::Accepted) : Dialog->exec();
}

TConfirmedUnseen::TConfirmedUnseen(const QDialog* Dialog)
    : m_dialog(Dialog)
{
    // The mark lasts for this object's lifetime; the destructor removes it whatever other guard
    // holds the same dialog.
    confirmedUnseen().insert(m_dialog);
}

TConfirmedUnseen::~TConfirmedUnseen() { confirmedUnseen().remove(m_dialog); }

const TComponentInformation* ComponentAt(const TZEMT_Configuration* ZEMT, int Index)
{
    // Null, negative and out-of-range indices give nullptr, so callers test the result.
    if (!ZEMT || Index < 0 || Index >= MaxComponents)
        return nullptr;
    return &ZEMT->ZEMT_Components[size_t(Index)];
}

TComponentInformation* ComponentAt(TZEMT_Configuration* ZEMT, int Index)
{
    // The non-const overload reuses the checked const one.
    return const_cast<TComponentInformation*>(ComponentAt(static_cast<const TZEMT_Configuration*>(ZEMT), Index));
}

QString ComponentNameText(const TZEMT_Configuration& ZEMT, const TComponentInformation& Component)
{
    // Names are decoded with the code page of the module's language.
    return CodePageStringToText(ZEMT.ZEMT_ModuleID.Language, Component.ComponentName);
}

QString ComponentDialogCaption(const TZEMT_Configuration& ZEMT, const TComponentInformation& Component)
{
    return GetComponentTypeName(Component.ComponentType) + QStringLiteral(": ") + ComponentNameText(ZEMT, Component);
}

bool ComponentBlocksHeld(const TComponentBlocksRead* Held, const TZEMT_Configuration& ZEMT, int Index,
                         const FormTranslator& Texts)
{
    const TComponentInformation* k = ComponentAt(&ZEMT, Index);
    if (!k)
        return false;
    // With no table there is nothing to check; otherwise the flag for Index decides, and a false
    // flag shows a message naming the component.
    if (!Held || (*Held)[size_t(Index)])
        return true;
    ShowMessage(Texts.translate(QStringLiteral("The configuration of component %1 could not be read from the module"))
                    .arg(ComponentNameText(ZEMT, *k)));
    return false;
}

std::optional<int32_t> IntegerTextValue(const QString& Text)
{
    const QRegularExpressionMatch m = IntegerPattern().match(Text);
    const QString major = m.captured(QStringLiteral("major"));
    if (!m.hasMatch() || major.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong magnitude = major.toLongLong(&ok);
    // toLongLong fails on digits beyond qlonglong's range, which also gives no value.
    if (!ok)
        return std::nullopt;
    const qlonglong value = m.captured(QStringLiteral("sign")) == QLatin1String("-") ? -magnitude : magnitude;
    // The range is checked after the sign is applied, so "-2147483648" is accepted and
    // "2147483648" is not.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}

void SetFieldText(QLineEdit* Edit, const QString& Text)
{
    // Emitting textChanged for equal text runs the field's handlers whether or not the text
    // differs.
    if (Edit->text() == Text)
        Q_EMIT Edit->textChanged(Text);
    else
        Edit->setText(Text);
}

void TShownTexts::Show(QLineEdit* Edit, const QString& Text)
{
    SetFieldText(Edit, Text);
    // The text is recorded after setting, so whatever the edit ends up holding becomes the
    // baseline.
    m_shown.insert(Edit, Edit->text());
}

bool TShownTexts::Changed(const QLineEdit* Edit) const
{
    const auto shown = m_shown.constFind(Edit);
    // An edit that was never shown counts as unchanged.
    return shown != m_shown.cend() && Edit->text() != *shown;
}

void FillTargetList(QComboBox* List, const TZEMT_Configuration& ZEMT, const QString& InactiveText,
                    bool WithStopCycle)
{
    List->clear();
    List->addItem(InactiveText, int(ComponentTarget::Inactive));
    // The count comes from the module: never past the records the configuration holds.
    const int count = std::min<int>(ZEMT.ZEMT_ModuleID.ComponentCount, MaxComponents);
    for (int i = 0; i < count; ++i) {
        const TComponentInformation& c = ZEMT.ZEMT_Components[size_t(i)];
        // The item data is the component index, which SelectedTarget returns.
        if (c.ComponentAvailability & TargetAvailabilityBit)
            List->addItem(ComponentNameText(ZEMT, c), i);
    }
    if (WithStopCycle)
        List->addItem(StopCycleText(), int(ComponentTarget::StopCycle));
    // The stored target is shown as the list's own text, not as a grey hint.
    QPalette palette = List->palette();
    palette.setBrush(QPalette::PlaceholderText, palette.brush(QPalette::ButtonText));
    List->setPalette(palette);
}

void ShowTarget(QComboBox* List, int8_t Target, const TZEMT_Configuration& ZEMT, const QString& InactiveText,
                bool WithStopCycle)
{
    QString text;
    // StopCycle shows as text only when the list offers it; an out-of-range target gives empty
    // text.
    if (Target == ComponentTarget::Inactive)
        text = InactiveText;
    else if (Target == ComponentTarget::StopCycle && WithStopCycle)
        text = StopCycleText();
    else if (const TComponentInformation* c = ComponentAt(&ZEMT, Target))
        text = ComponentNameText(ZEMT, *c);
    // Index -1 makes the placeholder visible and tells SelectedTarget that nothing was picked.
    List->setCurrentIndex(-1);
    List->setPlaceholderText(text);
}

int8_t SelectedTarget(const QComboBox* List, int8_t Kept)
{
    // With no selection the passed target comes back unchanged, so an untouched list keeps the
    // stored value.
    if (List->currentIndex() < 0)
        return Kept;
    return int8_t(List->currentData().toInt());
}

QString ShownTargetText(const QComboBox* List)
{
    // Returns what the user sees: the placeholder when nothing is selected, otherwise the item
    // text.
    return List->currentIndex() < 0 ? List->placeholderText() : List->currentText();
}
