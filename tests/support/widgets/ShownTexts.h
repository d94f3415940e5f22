#pragma once
// Checks of what labels show, for the window tests.

#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>

struct TShownLabel {
    const QLabel* Label;
    QString Text;
};

// Every label shows its text as it stands and as plain text: a name or unit that came from a module or
// a file and looks like markup ("<b>x</b>") is shown with its brackets, not obeyed.
inline void ExpectShownAsPlainText(std::initializer_list<TShownLabel> Labels)
{
    for (const TShownLabel& l : Labels) {
        EXPECT_EQ(l.Label->text(), l.Text) << l.Label->objectName().toStdString();
        EXPECT_EQ(l.Label->textFormat(), Qt::PlainText) << l.Label->objectName().toStdString();
    }
}
