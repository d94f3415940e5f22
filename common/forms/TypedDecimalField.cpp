#include "TypedDecimalField.h"

#include "Application.h"
#include "Exceptions.h"
#include "Format.h"
#include "NumericPatterns.h"

#include <QApplication>
#include <QLineEdit>

TypedDecimalField::TypedDecimalField(QLineEdit* Edit)
    : QObject(Edit), m_edit(Edit)
{
    // Reported once the focus has moved on: a message box opened while the focus is handed over would
    // come between a click and the control it goes to.
    const auto takenLater = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_edit->isVisible())
                    Taken();
            },
            Qt::QueuedConnection);
    };
    connect(qApp, &QApplication::focusChanged, this, [this, takenLater](QWidget* Old, QWidget* Now) {
        // Only a move to another control of the field's window leaves it: not the window losing the
        // focus to another one (a message box, another program), nor the window going away.
        if (Old == m_edit && Now && Now->window() == m_edit->window())
            takenLater();
    });
    connect(m_edit, &QLineEdit::returnPressed, this, takenLater);
    // Every other text is a new one to report, also one the window set while it kept its own change
    // handler quiet.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& Text) {
        if (m_reported && *m_reported != Text)
            m_reported.reset();
        // A text the window sets (the user's edits mark the field modified).
        if (!m_edit->isModified())
            m_given = DecimalNumber(Text);
    });
}

std::optional<double> TypedDecimalField::Changed()
{
    const QString text = m_edit->text();
    // Digits grouped ("1,000" where the format writes 1,000.5): the number is none the user meant. Yet
    // one more digit makes it a decimal ("1,0005"): reported when taken, and meanwhile the field stands
    // for the number the window gave it, not for the one its first digits made ("1,00").
    if (GroupedDecimalText(text))
        return m_given;
    if (const std::optional<double> number = DecimalNumber(text))
        return number;
    if (!DecimalPattern().match(text).hasMatch())
        report(text);
    return std::nullopt;
}

void TypedDecimalField::Taken()
{
    // Only what the user typed is taken: a field he merely passed through holds the text the window set
    // (the empty field of a form not filled yet, say), which was never his to be told about.
    if (!m_edit->isModified())
        return;
    const QString text = m_edit->text();
    if (!DecimalNumber(text) || GroupedDecimalText(text))
        report(text);
}

void TypedDecimalField::Show(const QString& Text, double Number)
{
    m_edit->setText(Text);
    m_given = Number;
}

void TypedDecimalField::report(const QString& Text)
{
    if (m_reported == Text)
        return;
    m_reported = Text;
    ShowException(ZemtError(QStringLiteral("'%1' is not a valid floating point value").arg(Text)));
}
