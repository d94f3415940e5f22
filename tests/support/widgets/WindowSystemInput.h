#pragma once
// What the window system hands a program, queued the way a platform plugin queues it: a window manager's
// close request (the title bar's close button, Alt+F4) and its placement of a window, mouse clicks and
// typed keys. They wait in Qt's window system queue until the program's message loop takes them, and a loop
// run with QEventLoop::ExcludeUserInputEvents leaves all of them there, the close request included. A
// QCloseEvent posted to the window, or QTest's input sent straight to a widget, would not be held back so.
//
// Called on the user-interface thread; the window must have been shown (it has a platform window).

#include <QPoint>
#include <QRect>
#include <QString>
#include <qnamespace.h>

class QWidget;

// The window manager asks Window's top-level window to close.
void QueueWindowSystemClose(QWidget* Window);

// A left click (press and release) at At in Widget's coordinates.
void QueueWindowSystemClick(QWidget* Widget, const QPoint& At);

// The left button pressed, or released, at At in Widget's coordinates: the two halves of a click, for
// a user who holds the button meanwhile.
void QueueWindowSystemPress(QWidget* Widget, const QPoint& At);
void QueueWindowSystemRelease(QWidget* Widget, const QPoint& At);
// The pointer moved to At in Widget's coordinates with the left button held: a drag between the two.
void QueueWindowSystemDrag(QWidget* Widget, const QPoint& At);

// A key (a Qt::Key) pressed, or released, in the window that has the keyboard focus, Window's top-level
// window; a press with AutoRepeat is the key's automatic repeat while it is held. Modifiers are the keys
// held with it (Shift, Ctrl).
void QueueWindowSystemKeyPress(QWidget* Window, int Key, bool AutoRepeat = false,
                               Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
void QueueWindowSystemKeyRelease(QWidget* Window, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

// Text typed key by key into the window that has the keyboard focus, Window's top-level window.
void QueueWindowSystemTyping(QWidget* Window, const QString& Text);

// One key (a Qt::Key: Escape, Return, Tab, an arrow key) pressed and released in the window that has the
// keyboard focus, Window's top-level window, with the Modifiers held. Shift+Tab is Qt::Key_Backtab with
// Qt::ShiftModifier, as the window system gives it.
void QueueWindowSystemKey(QWidget* Window, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

// The window manager places Window's top-level window: its client area at Client, in screen coordinates
// (a window manager places a new window where it sees fit once it is shown, the client area inside its
// frame).
void QueueWindowSystemPlacement(QWidget* Window, const QRect& Client);

// Whether the program has taken everything queued so far from the window system's queue. Any thread.
bool WindowSystemQueueEmpty();
