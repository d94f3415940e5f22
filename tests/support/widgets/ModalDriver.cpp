#include "ModalDriver.h"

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
    // A window the action left open (a failed expectation, say) goes to the next action or is rejected.
    if (guard && guard->isVisible())
        m_last = nullptr;
}
