#pragma once
// The program-wide busy flag of instrument exchanges, and what the program's windows do while an exchange
// waits for its instrument.
//
// An exchange that lets the message loop run (a modem probe, a component scan, the memory card download,
// and every exchange while it waits for a reply under TExchangeWaits) would otherwise let a second click
// start another exchange on the same line in the middle of it, and the two would take each other's
// replies. A handler that starts an exchange holds a TExchangeBusy for its whole run and starts nothing
// while the flag is already set. (The route itself refuses an exchange begun while another on it awaits
// its reply, whatever got through: ZEMT_Access.h.)

#include "BlockingWait.h"

#include <QEvent>
#include <QObject>
#include <QtGlobal>
#include <QPointer>
#include <functional>
#include <memory>

class TExchangeBusy {
public:
    // Sets the flag when it was clear; Acquired() tells whether this holder set it (and clears it again
    // when it goes).
    TExchangeBusy();
    ~TExchangeBusy();
    TExchangeBusy(const TExchangeBusy&) = delete;
    TExchangeBusy& operator=(const TExchangeBusy&) = delete;

    bool Acquired() const { return m_acquired; }

    // Whether an exchange holds the flag now.
    static bool Busy();

private:
    bool m_acquired = false;
};

// For as long as it lives, an exchange that holds the flag lets the message loop run while it waits for
// a reply (a wait hook, BlockingWait.h), and between the frames of a long transfer: the program's windows
// repaint, and a close of its main window is seen at once, not after a silent line's time-out (ProgramEnd.h).
// Made and destroyed on the user-interface thread; the program's main window holds one.
//
// What the user does meanwhile (clicks, keys, the wheel, drag and drop) is refused while the loop runs
// there: dropped, not kept for later (it would start a second exchange, or change the record the exchange
// is filling, once the first is over). Two things get through: a request to close a window, and input to
// the controls of the running exchange itself (TExchangeControls). (Holding input back with
// QEventLoop::ExcludeUserInputEvents would hold that close request back too: Qt counts it as user input.)
// A dialog that the exchange's handler opens itself (the ZigBee panel, say) takes the user's input as
// usual: it runs its own loop, not the wait's.
//
// The wait is over once the loop runs anywhere but in a wait: in such a dialog's loop, or in the
// program's own loop when the handler has returned - however the exchange ended (a reply, a close, a
// cancel, an error, an exception). Two things follow the wait:
// - The sign that input is refused (the busy cursor, TWaitWindowSide) shows from the first turn of the
//   loop in a wait until the wait is over, and so never over a dialog the handler opens.
// - A release whose press was taken before the wait (a button, key, slider or drag the user held when
//   the wait began) is not dropped: it arrives once the wait is over, so that nothing stays held - at
//   the object that holds the press, whatever window is modal by then (a message box of the handler).
//   The press of a release refused so must have been taken, and a key's automatic repeat is refused.
//   Where another window is modal by then, the release ends the press without acting on it, at the
//   control or anywhere else (TWaitWindowSide::DeliverOwedRelease): a click would run its handler inside that window's loop, before the
//   exchange's handler has finished, and could start a second exchange under its box.
class TExchangeWaits {
public:
    TExchangeWaits();
    ~TExchangeWaits();
    TExchangeWaits(const TExchangeWaits&) = delete;
    TExchangeWaits& operator=(const TExchangeWaits&) = delete;

private:
    BlockingWait::TWaitHook m_hook;
};

// The windows' side of the waits, set once by the layer that has windows (platform/widgets' WaitCursor.h):
// without it, nothing shows that input is refused, and every release in a wait is refused with the rest.
class TWaitWindowSide {
public:
    virtual ~TWaitWindowSide() = default;
    // Shows the sign that the program refuses the user's input (Waiting), or takes it away.
    virtual void ShowWaiting(bool Waiting) = 0;
    // The mouse button or key that an event of a press, a double click or a release concerns (one number
    // for each, never 0), 0 for any other event. AutoRepeat tells a key's automatic repeat.
    virtual quint64 InputKey(const QEvent& Event, bool& AutoRepeat) const = 0;
    // Whether Target is a window system's window that hands the user's input on to the widgets it shows:
    // a release owed is then owed to the widget it hands it to, not to the window.
    virtual bool HandsOnInput(const QObject& Target) const
    {
        (void)Target;
        return false;
    }
    // Delivers a release owed after a wait to Target, in the loop that runs now; Release is the event as the
    // user's release came. Where a modal window other than Target's own is up by then, the release is to end
    // the press without setting off anything: neither what a release over the control sets off (a button's
    // click, a check box's toggle, a list row's click, a slider taking the value it was dragged to) nor what
    // the widgets the control lies in do with a release the control leaves to them (a click on the window's
    // background). By default it is delivered as it came.
    virtual void DeliverOwedRelease(QObject& Target, QEvent& Release);
};
void SetWaitWindowSide(TWaitWindowSide* Side);

// The controls of the running exchange, such as the communication window's "Stop after next value" or the
// recent readings' "Auto": for as long as the object lives, the user's input to them reaches them while the
// exchange waits.
class TExchangeControls {
public:
    // Window and its children; WindowHandle is the window system's window of a shown top-level widget
    // (QWidget::windowHandle()), which the window system's input reaches first.
    TExchangeControls(QObject* Window, QObject* WindowHandle);
    // Whatever Accepts says it takes (the window's layer knows which objects belong to a control: a list's
    // pop-up, say).
    explicit TExchangeControls(std::function<bool(const QObject*)> Accepts);
    ~TExchangeControls();
    TExchangeControls(const TExchangeControls&) = delete;
    TExchangeControls& operator=(const TExchangeControls&) = delete;

    // Whether input to Target reaches it while an exchange waits.
    static bool Accepts(const QObject* Target);

private:
    bool takes(const QObject* Target) const;

    QPointer<QObject> m_window;
    QPointer<QObject> m_handle;
    std::function<bool(const QObject*)> m_accepts;
};

// An exchange that runs under a window (a dialog's command, the communication window's transfer): for as
// long as the object lives, closing that window stops the exchange where it stands - a reply wait ends at
// once, nothing more is sent (BlockingWait.h's cancel) - as the user has closed what the exchange ran
// for; OnClose tells the window's own code. The cancel ends with the object, unless the program is ending.
class TExchangeWindow : public QObject {
public:
    explicit TExchangeWindow(QObject* Window, std::function<void()> OnClose = {});
    ~TExchangeWindow() override;

    // Stops the exchange as a close of the window would (the window's own code has done what OnClose
    // does): the user switched off what the exchange ran for.
    void Stop();

    // Whether the window was closed (or the exchange stopped) while the object lived.
    bool Closed() const { return m_closed; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QObject> m_window;
    std::function<void()> m_onClose;
    bool m_closed = false;
};
