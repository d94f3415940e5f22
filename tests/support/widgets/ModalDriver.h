#pragma once
// Drives modal windows that a call under test opens with exec(): while an instance lives, each newly shown
// modal window is handed to the next queued action. A modal window that appears when no action is left is
// recorded in `unexpected` and rejected, so that a test never hangs. A window shown again after it was
// closed (a dialog the program made once) is a new showing and takes the next action. A window an action
// leaves open goes to the next action only once what that action queued (a click posted to a button, keys
// queued as the window system queues them) has been delivered: the window may be on its way out.

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

class ModalDriver : public QObject {
public:
    using Action = std::function<void(QWidget*)>;

    ModalDriver();

    void then(Action action) { m_actions.enqueue(std::move(action)); }
    int pending() const { return int(m_actions.size()); }

    QStringList handled;    // objectNames of the windows the actions were given
    QStringList unexpected; // objectNames of windows rejected for want of an action

private:
    void poll();

    QTimer m_timer;
    QQueue<Action> m_actions;
    QPointer<QWidget> m_last;
    QPointer<QWidget> m_leftOpen;
    bool m_queuedDelivered = true;
};
