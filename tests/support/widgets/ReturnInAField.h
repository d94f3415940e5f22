#pragma once
// Return typed into a field of a dialog, as the window system hands the keys over, for the tests that
// Return in a field never cancels a dialog's edits nor opens another window. Header only.

#include "KeyboardWalk.h"
#include "ModalDriver.h"
#include "ProgramWindowChecks.h"
#include "WindowSystemInput.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// What the dialog was left as: open or closed with its result, and the field's text.
struct TReturnOutcome {
    bool open = false;
    int result = QDialog::Rejected;
    QString text;
};

// The user puts the focus into Field of Dialog, types Text over the field's whole text and presses Return;
// on return the program has taken every key. Called from the step of a ModalDriver that plays the user on
// the dialog shown modally, so that a window Return opens is recorded in the driver's `unexpected`.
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

// Return typed after a digit into every field of every dialog of a program, each dialog shown as the user
// meets it (the focus having gone over its buttons first): the dialog either confirms (its OK is the
// default button) or stays open; it is never cancelled, and no other window comes up. Returns the number
// of fields typed into.
inline int ExpectReturnInEveryFieldKeepsItsDialog(const std::vector<QDialog*>& Dialogs)
{
    int fields = 0;
    for (QDialog* dialog : Dialogs) {
        ShowAndActivate(dialog);
        QList<QLineEdit*> edits;
        for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && e->focusPolicy() != Qt::NoFocus)
                edits << e;
        dialog->hide();
        for (QLineEdit* e : edits) {
            const std::string what = std::string(dialog->metaObject()->className()) + '.'
                + (e->objectName().isEmpty() ? std::string("(field)") : e->objectName().toStdString());
            ModalDriver others; // records a window Return opens, and shuts it
            ShowAndActivate(dialog);
            dialog->setResult(-1);
            // Over every control once, as a keyboard user goes, then into the field.
            for (int i = 0; i < 40 && QApplication::activeModalWidget() == nullptr; ++i)
                TypeKey(dialog, Qt::Key_Tab);
            e->setFocus(Qt::TabFocusReason);
            TypeKey(dialog, Qt::Key_End);
            QueueWindowSystemTyping(dialog, QStringLiteral("7"));
            TypeKey(dialog, Qt::Key_Return);
            if (!dialog->isVisible()) {
                EXPECT_EQ(dialog->result(), int(QDialog::Accepted)) << what << ": closed without its OK";
            }
            EXPECT_EQ(others.unexpected, QStringList()) << what;
            dialog->hide();
            ++fields;
        }
    }
    return fields;
}
