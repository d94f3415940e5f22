/*
 * Checks integer text fields on each change and puts back the last accepted text when a change
 * breaks the integer pattern or does not fit 32 bits. Accepted texts live in a per-dialog
 * dictionary keyed by the field's object name. A QValidator wrapper lets a field refuse keys
 * before they land; IntegerEditChange installs it on its first call, or a dialog does so earlier.
 * Small helpers read and set a widget's right and bottom edges.
 */
#include "EditControl.h"

#include <QLineEdit>
#include <QValidator>
#include <QWidget>

namespace {

// What the field's check accepts, asked before a key changes the field.
class CheckedTexts : public QValidator {
public:
    CheckedTexts(std::function<bool(const QString&)> Accepts, QObject* Parent)
        : QValidator(Parent), m_accepts(std::move(Accepts))
    {
    }
    // Never returns Intermediate, so the line edit drops any key, paste or drop whose resulting
    // text the predicate refuses.
    State validate(QString& Input, int&) const override { return m_accepts(Input) ? Acceptable : Invalid; }

private:
    std::function<bool(const QString&)> m_accepts;
};

// The value of a matching text, or nothing when it does not fit 32 bits.
std::optional<int32_t> integerValue(const QRegularExpressionMatch& m)
{
    const QString major = m.captured(QStringLiteral("major"));
    const bool negative = m.captured(QStringLiteral("sign")) == QLatin1String("-");
    // A match without digits, such as "+" or "-", counts as 0, so a lone sign stays in the field.
    if (major.isEmpty())
        return 0;
    bool ok = false;
    // A run of digits too long for 64 bits makes toLongLong fail, as twenty 9s do.
    const qlonglong v = major.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const qlonglong signedValue = negative ? -v : v;
    // The sign is applied first: "-2147483648" gives INT32_MIN and passes, while "2147483648" is
    // one past INT32_MAX and is refused.
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return std::nullopt;
    return int32_t(signedValue);
}

bool isIntegerText(const QString& Text)
{
    const QRegularExpressionMatch m = IntegerPattern().match(Text);
    return m.hasMatch() && integerValue(m).has_value();
}

} // namespace

void KeepRefusedTextsOut(QLineEdit* Edit, std::function<bool(const QString&)> Accepts)
{
    // The new validator is parented to Edit and is deleted with it.
    if (Edit && !Edit->validator())
        Edit->setValidator(new CheckedTexts(std::move(Accepts), Edit));
}

void KeepRefusedIntegersOut(QLineEdit* Edit) { KeepRefusedTextsOut(Edit, isIntegerText); }

int32_t IntegerEditChange(QLineEdit* Edit, TEditRecent& Dictionary)
{
    // This call's change has already landed and is handled below; the validator only stops the
    // keys that follow.
    KeepRefusedIntegersOut(Edit);
    const QString name = Edit->objectName();
    // The first call for a name takes the field's current text as the text to restore to.
    if (!Dictionary.contains(name))
        Dictionary.insert(name, Edit->text());
    if (Edit->text().isEmpty()) {
        Dictionary.insert(name, QString());
        return 0;
    }
    QRegularExpressionMatch m = IntegerPattern().match(Edit->text());
    if (!m.hasMatch() || !integerValue(m)) {
        const int p = Edit->cursorPosition();
        // Blocks textChanged while restoring, so no connected handler sees the refused text's
        // replacement as a new change.
        const QSignalBlocker block(Edit);
        Edit->setText(Dictionary.value(name));
        // Puts the caret before the refused character: "12a3" with the caret at 3 becomes "123"
        // with the caret at 2, never below 0.
        Edit->setCursorPosition(std::max(0, p - 1));
        // The value below comes from the restored text, which may itself be empty.
        m = IntegerPattern().match(Edit->text());
    }
    if (Edit->text().isEmpty())
        return 0;
    Dictionary.insert(name, Edit->text());
    const auto value = m.hasMatch() ? integerValue(m) : std::nullopt;
    return value.value_or(0);
}

// Edges are in parent coordinates: x 10 and width 30 give a right edge of 40, and SetRight(100)
// moves x to 70 without resizing.
int GetRight(const QWidget* Control) { return Control->x() + Control->width(); }
void SetRight(QWidget* Control, int Value) { Control->move(Value - Control->width(), Control->y()); }
int GetBottom(const QWidget* Control) { return Control->y() + Control->height(); }
void SetBottom(QWidget* Control, int Value) { Control->move(Control->x(), Value - Control->height()); }
