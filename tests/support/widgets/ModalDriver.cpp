#include "ModalDriver.h"

#include "WindowSystemInput.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace {

// How long a window of another class than the next step's may stay up before it counts as unexpected: the
// window the step is for may still be on its way. Only a script that meets the wrong window waits it out.
constexpr qint64 WindowOnItsWay = 3000; // ms

// The drivers alive, in the order they were made: the last one acts.
QList<ModalDriver*>& livingDrivers()
{
    static QList<ModalDriver*> drivers;
    return drivers;
}

} // namespace

ModalDriver::ModalDriver()
{
    m_timer.setInterval(5);
    // Each driver's timer looks through all the living drivers, in the order they were made: which timer
    // fires first decides nothing, the rule does (the earliest would take every window without it).
    connect(&m_timer, &QTimer::timeout, this, [] {
        const QList<ModalDriver*> drivers = livingDrivers();
        for (ModalDriver* driver : drivers)
            if (livingDrivers().contains(driver))
                driver->poll();
    });
    m_timer.start();
    livingDrivers().append(this);
}

ModalDriver::~ModalDriver() { livingDrivers().removeOne(this); }

void ModalDriver::poll()
{
    // A window that was closed and is shown again (a dialog made once) is a new showing.
    if (m_last && !m_last->isVisible())
        m_last = nullptr;
    // A driver's own step may run a loop of its own (a dialog it opens with exec): the windows of that
    // loop are a driver's made inside the step, never its own.
    if (m_acting)
        return;
    // Only the driver made last acts.
    if (livingDrivers().last() != this) {
        // Once the drivers made after it are gone, a window of another class is waited for anew.
        m_waitingOn = nullptr;
        return;
    }
    QWidget* window = QApplication::activeModalWidget();
    if (!window || !window->isVisible() || window == m_last.data())
        return;
    // A window the last action left open may be on its way out through what the action queued (a click
    // posted to one of its buttons, keys queued as the window system queues them, which may raise a
    // question first): it is seen again only once all that has been delivered.
    if (window == m_leftOpen.data() && (!m_queuedDelivered || !WindowSystemQueueEmpty()))
        return;
    // A step for a window of one class meets the window everything queued before it left up; so does the
    // end of a script of such steps.
    const bool typed = m_actions.isEmpty() ? m_typedScript : m_actions.head().kind != nullptr;
    if (typed && (!m_postedDelivered || !WindowSystemQueueEmpty()))
        return;
    if (typed && (m_actions.isEmpty() || !window->inherits(m_actions.head().kind))) {
        if (!stillOnItsWay(window))
            refuse(window);
        return;
    }
    m_waitingOn = nullptr;
    m_leftOpen = nullptr;
    m_last = window;
    // To the steps for a window of one class, a dialog that closes and is shown again before the next look
    // (by a command that runs no loop in between) is a new showing all the same.
    disconnect(m_lastFinished);
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && typed)
        m_lastFinished = connect(dialog, &QDialog::finished, this, [this, dialog] {
            if (m_last.data() == dialog)
                m_last = nullptr;
        });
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
    const Step step = m_actions.dequeue();
    ++m_given;
    const QPointer<QWidget> guard(window);
    // The user's keys go to the active window.
    if (step.kind)
        QApplication::setActiveWindow(window);
    m_acting = true;
    step.act(window);
    m_acting = false;
    // Looked at by the steps for a window of one class only.
    m_postedDelivered = false;
    QMetaObject::invokeMethod(this, [this] { m_postedDelivered = true; }, Qt::QueuedConnection);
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

bool ModalDriver::stillOnItsWay(QWidget* window)
{
    // The waiting starts anew for each window and after each step given.
    if (m_waitingOn != window || m_waitingAt != m_given) {
        m_waitingOn = window;
        m_waitingAt = m_given;
        m_waiting.start();
        return true;
    }
    return m_waiting.elapsed() < WindowOnItsWay;
}

void ModalDriver::refuse(QWidget* window)
{
    unexpected << QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" where ")
                      + (m_actions.isEmpty() ? QStringLiteral("none") : QString::fromLatin1(m_actions.head().kind))
                      + QStringLiteral(" was to come (step %1)").arg(m_given + 1);
    m_actions.clear();
    m_waitingOn = nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(window))
        box->reject();
    else if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->QDialog::done(QDialog::Rejected); // past any question of its own
    else
        window->close();
}
