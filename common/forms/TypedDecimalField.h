#pragma once
// A decimal field read as the user types it: its number follows its text at every change, "." and ","
// alike whatever the format record says (DecimalNumber of Format.h). For the fields that are not checked
// key by key (EditControl.h) but convert their whole text at every change, where a text that is no
// number is a conversion error ("'…' is not a valid floating point value").
//
// A text on its way to a number (the empty field, a lone sign, a trailing separator, "1e-": what the
// decimal pattern lets through without a number in it yet) is no error while the user types it: a
// message box at the "-" of "-0,75" would take the keys that follow. It is reported when the value is
// taken: when the user leaves the field for another control of its window or presses Return in it, and
// when the window is confirmed (Taken), if the user typed into it since the window last set its text. A
// text that no further key can make a number ("12x") is reported
// at its change, as ever. A text is reported once, however often it is taken; the number read last
// stays the field's value meanwhile.
//
// A text with its digits grouped by the format's thousands separator ("1,000" or "10,000" where the
// format writes 1,000.5: GroupedDecimalText of Format.h) is no number either, never 1 or 10: it is
// reported when taken, and the field stands for the number of the text the window gave it meanwhile.

#include <QObject>
#include <QString>
#include <optional>

class QLineEdit;

class TypedDecimalField : public QObject {
public:
    // Watches Edit, which owns the watcher.
    explicit TypedDecimalField(QLineEdit* Edit);

    // From the field's change event: the number its text now stands for, nothing while it stands for
    // none (a text no key can make a number is reported then). A text with grouped digits stands for the
    // number of the text the window gave the field (nothing when that was none).
    std::optional<double> Changed();
    // The value is taken: a text that stands for no number is reported, unless it has been already.
    void Taken();
    // The window shows Number as Text (rounded, say): a text with grouped digits the user types then
    // stands for Number itself, not for what Text reads as.
    void Show(const QString& Text, double Number);

private:
    void report(const QString& Text);

    QLineEdit* m_edit;
    std::optional<QString> m_reported;
    std::optional<double> m_given; // the number of the text the window set last
};
