#include "WindowSystemInput.h"

#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {

QWindow* platformWindow(QWidget* Widget)
{
    QWidget* top = Widget->window();
    Q_ASSERT(top->windowHandle());
    return top->windowHandle();
}

} // namespace

void QueueWindowSystemClose(QWidget* Window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(platformWindow(Window));
}

void QueueWindowSystemClick(QWidget* Widget, const QPoint& At)
{
    QWindow* window = platformWindow(Widget);
    const QPointF local = Widget->mapTo(Widget->window(), QPointF(At));
    const QPointF global = Widget->mapToGlobal(QPointF(At));
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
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

void QueueWindowSystemKey(QWidget* Window, int Key)
{
    QWindow* window = platformWindow(Window);
    // The text a keyboard gives with the key; none for the keys without one.
    QString text;
    if (Key == Qt::Key_Escape)
        text = QStringLiteral("\x1b");
    else if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        text = QStringLiteral("\r");
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, QEvent::KeyPress, Key, Qt::NoModifier, text);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, QEvent::KeyRelease, Key, Qt::NoModifier, text);
}

bool WindowSystemQueueEmpty() { return QWindowSystemInterface::windowSystemEventsQueued() == 0; }
