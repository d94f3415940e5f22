#include "ModalDriver.h"

#include "WindowSystemInput.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

ModalDriver::ModalDriver()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

void ModalDriver::poll()
{
    // A window that was closed and is shown again (a dialog made once) is a new showing.
    if (m_last && !m_last->isVisible())
        m_last = nullptr;
    QWidget* window = QApplication::activeModalWidget();
    if (!window || !window->isVisible() || window == m_last.data())
        return;
    // A window the last action left open may be on its way out through what the action queued (a click
    // posted to one of its buttons, keys queued as the window system queues them, which may raise a
    // question first): it is seen again only once all that has been delivered.
    if (window == m_leftOpen.data() && (!m_queuedDelivered || !WindowSystemQueueEmpty()))
        return;
    m_leftOpen = nullptr;
    m_last = window;
    if (m_actions.isEmpty()) {
        unexpected << window->objectName();
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
        m_last = nullptr; // a window that stays open is rejected again
        return;
    }
    handled << window->objectName();
    Action action = m_actions.dequeue();
    const QPointer<QWidget> guard(window);
    action(window);
    // A window the action left open (a failed expectation, say) goes to the next action or is rejected,
    // once what the action queued has been delivered: posted events are delivered in the order they were
    // posted, also in the loop of a question they raise.
    if (guard && guard->isVisible()) {
        m_last = nullptr;
        m_leftOpen = window;
        m_queuedDelivered = false;
        QMetaObject::invokeMethod(this, [this] { m_queuedDelivered = true; }, Qt::QueuedConnection);
    }
}
