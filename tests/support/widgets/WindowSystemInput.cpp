/*
 * Turns test actions into the events a platform plugin hands Qt, each posted to Qt's window system
 * queue with asynchronous delivery, so nothing reaches a widget until the event loop takes it.
 * Every function first finds the top-level QWindow of the widget given, since the window system
 * addresses windows and not widgets. Mouse positions are mapped from the widget to its top-level
 * window and to the screen. Clicks and keys are a press queued before a release, so the loop takes
 * them in that order.
 */
#include "WindowSystemInput.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

// A widget that was never shown has no platform window, which the assertion catches in debug
// builds.
QWindow* platformWindow(QWidget* Widget)
{
    QWidget* top = Widget->window();
    Q_ASSERT(top->windowHandle());
    return top->windowHandle();
}

// The text a keyboard gives with a key that is no letter or sign.
QString keyText(int Key)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        return QStringLiteral("\r");
    if (Key == Qt::Key_Tab || Key == Qt::Key_Backtab)
        return QStringLiteral("\t");
    if (Key == Qt::Key_Space)
        return QStringLiteral(" ");
    if (Key == Qt::Key_Escape)
        return QString(QChar(0x1b));
    // Keys without text, such as the arrow keys, carry an empty text.
    return QString();
}

} // namespace

void QueueWindowSystemClose(QWidget* Window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(platformWindow(Window));
}

void QueueWindowSystemPress(QWidget* Widget, const QPoint& At)
{
    // The window system speaks in the top-level window's coordinates: a widget at (10, 20) in its
    // window, clicked at (5, 5), gives (15, 25).
    const QPointF local = Widget->mapTo(Widget->window(), QPointF(At));
    const QPointF global = Widget->mapToGlobal(QPointF(At));
    // After the press the left button is held, and it is the button that changed.
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        platformWindow(Widget), local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
}

void QueueWindowSystemRelease(QWidget* Widget, const QPoint& At)
{
    const QPointF local = Widget->mapTo(Widget->window(), QPointF(At));
    const QPointF global = Widget->mapToGlobal(QPointF(At));
    // After the release no button is held, and the left button is the one that changed.
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        platformWindow(Widget), local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

void QueueWindowSystemDrag(QWidget* Widget, const QPoint& At)
{
    const QPointF local = Widget->mapTo(Widget->window(), QPointF(At));
    const QPointF global = Widget->mapToGlobal(QPointF(At));
    // A move has the left button held and no button changed, which is a drag.
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        platformWindow(Widget), local, global, Qt::LeftButton, Qt::NoButton, QEvent::MouseMove);
}

void QueueWindowSystemClick(QWidget* Widget, const QPoint& At)
{
    QueueWindowSystemPress(Widget, At);
    QueueWindowSystemRelease(Widget, At);
}

void QueueWindowSystemKeyPress(QWidget* Window, int Key, bool AutoRepeat, Qt::KeyboardModifiers Modifiers)
{
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        platformWindow(Window), QEvent::KeyPress, Key, Modifiers, keyText(Key), AutoRepeat);
}

void QueueWindowSystemKeyRelease(QWidget* Window, int Key, Qt::KeyboardModifiers Modifiers)
{
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        platformWindow(Window), QEvent::KeyRelease, Key, Modifiers, keyText(Key));
}

void QueueWindowSystemTyping(QWidget* Window, const QString& Text)
{
    QWindow* window = platformWindow(Window);
    for (const QChar c : Text) {
        const QString text(c);
        // The key code of a letter is its upper case; text carries the character itself.
        const int key = c.toUpper().unicode();
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyPress, key, Qt::NoModifier, text);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyRelease, key, Qt::NoModifier, text);
    }
}

void QueueWindowSystemKey(QWidget* Window, int Key, Qt::KeyboardModifiers Modifiers)
{
    QueueWindowSystemKeyPress(Window, Key, false, Modifiers);
    QueueWindowSystemKeyRelease(Window, Key, Modifiers);
}

void QueueWindowSystemPlacement(QWidget* Window, const QRect& Client)
{
    // Queued, as the window system's events are unless a program asks otherwise.
    QWindowSystemInterface::handleGeometryChange(platformWindow(Window), Client);
}

// True once the loop has taken every event queued by the functions above.
bool WindowSystemQueueEmpty() { return QWindowSystemInterface::windowSystemEventsQueued() == 0; }
