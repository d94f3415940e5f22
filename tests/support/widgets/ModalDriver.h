#pragma once
// Drives modal windows that a call under test opens with exec(): while an instance lives, each newly shown
// modal window is handed to the next queued action. While several instances live, only the one made last
// acts: a driver made for a later showing takes it even while an earlier one (its actions used up, or
// not) still lives, and a driver made inside another's action takes the windows of that action; once it
// is gone, the one made before it acts again. A modal window that appears when no action is left is
// recorded in `unexpected` and rejected, so that a test never hangs. A window shown again after it was
// closed (a dialog the program made once) is a new showing and takes the next action. A window an action
// leaves open goes to the next action only once what that action queued (a click posted to a button, keys
// queued as the window system queues them) has been delivered: the window may be on its way out.
//
// A step for a window of one class (then<W>) plays the user on that kind of window only, as a user meets
// the windows of a command one after the other:
// - it acts only once the program has taken everything queued before it (keys, clicks and close requests
//   from the window system, events posted by the actions before), so that it meets the window those left
//   up, and on the window made the active one, where the user's keys go;
// - a dialog it closed that is shown again is the next step's, also when the program shows it again
//   before the driver looks (a command that runs no loop in between, as with scripted prompts);
// - a window of another class waits a while, since the one the step is for may still be on its way (a
//   question may let the message loop run before it shows); if it stays, it is recorded in `unexpected` as
//   "<class> where <class of the step> was to come (step <n>)", shut without a question of its own, and the
//   remaining steps are dropped (they would meet the wrong windows). Once a driver has had such steps, a
//   window that comes when none is left is met so too ("<class> where none was to come (step <n>)").

#include <QElapsedTimer>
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
    ~ModalDriver() override;

    void then(Action action) { m_actions.enqueue({nullptr, std::move(action)}); }
    // A step for a window of class W (or one derived from it); see above.
    template <class W> void then(std::function<void(W*)> step)
    {
        m_typedScript = true;
        m_actions.enqueue({W::staticMetaObject.className(), [step](QWidget* w) { step(static_cast<W*>(w)); }});
    }
    int pending() const { return int(m_actions.size()); }

    QStringList handled;    // objectNames of the windows the actions were given
    QStringList unexpected; // objectNames of windows rejected for want of an action; windows a step was not for

private:
    struct Step {
        const char* kind; // the class of window the step is for; nullptr: any
        Action act;
    };
    void poll();
    // A window of another class than the step's has stayed up: recorded, shut, and the steps dropped.
    bool stillOnItsWay(QWidget* window);
    void refuse(QWidget* window);

    QTimer m_timer;
    QQueue<Step> m_actions;
    QPointer<QWidget> m_last;
    QMetaObject::Connection m_lastFinished;
    QPointer<QWidget> m_leftOpen;
    bool m_queuedDelivered = true;
    // Whether what the last action posted has been delivered (looked at by the steps for one class).
    bool m_postedDelivered = true;
    // Whether the driver has had steps for a window of one class.
    bool m_typedScript = false;
    int m_given = 0;
    // Whether one of its steps is running.
    bool m_acting = false;
    QPointer<QWidget> m_waitingOn;
    int m_waitingAt = -1;
    QElapsedTimer m_waiting;
};
