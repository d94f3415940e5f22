#pragma once
// What the component dialogs share: their caption, the reading of an integer field on OK, and the lists
// of alarm and warning targets.
//
// A target is a component index 0 to 61, -1 for "inactive" or 127 for "STOP CYCLE". A list offers
// "inactive", the names of the components whose availability byte has bit 3 set (in component order)
// and, for alarm targets, "STOP CYCLE"; every entry carries its target. A list opens without a
// selection and shows the stored target as text; a list the user leaves without a selection keeps the
// stored target. A stored target that names no component record (an index past the 62 records, or 127
// in a list without "STOP CYCLE") shows no text and is kept as it stands.

#include "Localizer.h"
#include "ZEMT_ConfigurationTransfer.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>

class QComboBox;
class QDialog;
class QLineEdit;

namespace ComponentTarget {
constexpr int8_t Inactive = -1;
constexpr int8_t StopCycle = 127;
} // namespace ComponentTarget

// Component Index of the record (0 .. 61), or nullptr for a missing record or an index past its end.
const TComponentInformation* ComponentAt(const TZEMT_Configuration* ZEMT, int Index);
TComponentInformation* ComponentAt(TZEMT_Configuration* ZEMT, int Index);

// The component's name as text, in the module's code page.
QString ComponentNameText(const TZEMT_Configuration& ZEMT, const TComponentInformation& Component);

// The type's name, ": ", the component's name.
QString ComponentDialogCaption(const TZEMT_Configuration& ZEMT, const TComponentInformation& Component);

// Whether a dialog may open on component Index: only when the program holds its blocks as the module
// (or a file) gave them (Held nullptr: every component's). Otherwise the dialog would offer values the
// module never handed out, and an edit there could never be written; the user is told that the
// component's configuration could not be read, in a text Texts translates.
bool ComponentBlocksHeld(const TComponentBlocksRead* Held, const TZEMT_Configuration& ZEMT, int Index,
                         const FormTranslator& Texts);

// The modal showing of a component dialog in its entry operation: exec(), or QDialog::Accepted at once,
// without showing anything, while the dialog is under a TConfirmedUnseen.
int ExecComponentDialog(QDialog* Dialog);

// While it lives, Dialog's entry operation shows nothing and goes on as if the user had pressed OK at once:
// it writes what an OK without an edit writes. A dialog writes some fields back in the form it shows them
// (flags it has no box for cleared, a text cut to what its field keeps, a code its list does not hold
// replaced), so that an OK without an edit may change a block; this tells such an OK from an edit.
class TConfirmedUnseen {
public:
    explicit TConfirmedUnseen(const QDialog* Dialog);
    ~TConfirmedUnseen();
    TConfirmedUnseen(const TConfirmedUnseen&) = delete;
    TConfirmedUnseen& operator=(const TConfirmedUnseen&) = delete;

private:
    const QDialog* m_dialog;
};

// A text of the integer pattern with at least one digit whose value fits 32 bits; nothing otherwise
// (the empty text, a lone sign).
std::optional<int32_t> IntegerTextValue(const QString& Text);

// Sets a number field's text and raises its change event even when the text stays the same (Qt raises
// none then), so that the field's check and the value it stores follow what it shows at every opening,
// not only when the text differs from the previous one.
void SetFieldText(QLineEdit* Edit, const QString& Text);

// The texts a dialog showed in its number fields when it opened. Such a text is a view of the stored
// value, rounded to the digits it shows: read back, it would change a value the user never touched. A
// dialog therefore reads a field back on OK only when its text is no longer the one it showed there.
class TShownTexts {
public:
    // Shows Text in Edit (as SetFieldText does) and keeps what the field then holds.
    void Show(QLineEdit* Edit, const QString& Text);
    // Whether Edit now holds another text than the one shown; false for a field not shown since Clear.
    bool Changed(const QLineEdit* Edit) const;
    // At every opening, before the fields are shown.
    void Clear() { m_shown.clear(); }

private:
    QHash<const QLineEdit*, QString> m_shown;
};

// Fills List as described above. InactiveText is the dialog's translated "inactive".
void FillTargetList(QComboBox* List, const TZEMT_Configuration& ZEMT, const QString& InactiveText,
                    bool WithStopCycle);
// Leaves List without a selection and shows Target as text.
void ShowTarget(QComboBox* List, int8_t Target, const TZEMT_Configuration& ZEMT, const QString& InactiveText,
                bool WithStopCycle);
// The selected entry's target, or Kept when nothing is selected.
int8_t SelectedTarget(const QComboBox* List, int8_t Kept);
// The text the list shows: its selected entry's, or without a selection the stored target's.
QString ShownTargetText(const QComboBox* List);
