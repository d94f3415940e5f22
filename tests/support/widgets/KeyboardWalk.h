#pragma once
// Keys typed as the window system hands them to a program (WindowSystemInput.h), each delivered before the
// next, and where they leave the keyboard focus: for the tests that a window can be used without a mouse.
// Header only; the window must have been shown and activated (ShowAndActivate of ProgramWindowChecks.h).

#include "WindowSystemInput.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <vector>

// A key pressed and released in the window that has the keyboard focus, Window's top-level window, and
// delivered: on return the program has taken it.
inline void TypeKey(QWidget* Window, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QueueWindowSystemKey(Window, Key, Modifiers);
    while (!WindowSystemQueueEmpty())
        QApplication::processEvents();
    QApplication::processEvents();
}

// Shift+Tab as the window system gives it.
inline void TypeBacktab(QWidget* Window) { TypeKey(Window, Qt::Key_Backtab, Qt::ShiftModifier); }

// The focus widget's objectName, or its class where it has none; "none" without a focus.
inline QString FocusName()
{
    const QWidget* w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("none");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The controls the focus visits, by FocusName, as the user presses Key (with Modifiers) again and again in
// Window, from where the focus is now until it is back there (or after Limit presses, when it never comes
// back); the control it started on is not listed.
inline QStringList FocusWalk(QWidget* Window, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier, int Limit = 80)
{
    const QWidget* start = QApplication::focusWidget();
    QStringList visited;
    for (int i = 0; i < Limit; ++i) {
        TypeKey(Window, Key, Modifiers);
        if (QApplication::focusWidget() == start)
            break;
        visited << FocusName();
    }
    return visited;
}
