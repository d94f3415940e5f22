#pragma once
// Return typed into a field of a dialog shown modally, as the window system hands the keys over, for the
// tests that Return in a field never cancels a dialog's edits nor opens another window. Header only; call
// it from the step of a ModalDriver that plays the user on the dialog, so that a window Return opens is
// recorded in the driver's `unexpected` and shut.

#include "WindowSystemInput.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QString>

// What the dialog was left as: open or closed with its result, and the field's text.
struct TReturnOutcome {
    bool open = false;
    int result = QDialog::Rejected;
    QString text;
};

// The user puts the focus into Field of Dialog, types Text over the field's whole text and presses Return;
// on return the program has taken every key.
inline TReturnOutcome TypeAndReturn(QDialog* Dialog, QLineEdit* Field, const QString& Text)
{
    QApplication::setActiveWindow(Dialog);
    Field->setFocus(Qt::TabFocusReason);
    Field->selectAll();
    QueueWindowSystemTyping(Dialog, Text);
    QueueWindowSystemKey(Dialog, Qt::Key_Return);
    while (!WindowSystemQueueEmpty())
        QApplication::processEvents();
    QApplication::processEvents();
    return {Dialog->isVisible(), Dialog->result(), Field->text()};
}
