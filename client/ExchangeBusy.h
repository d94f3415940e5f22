#pragma once
// The program-wide busy flag of instrument exchanges. An exchange that lets the message loop run (a
// modem probe, a component scan, the memory card download, and every exchange while it waits for a
// reply under TExchangeWaits) would otherwise let a second click start another exchange on the same line
// in the middle of it, and the two would take each other's replies. A handler that starts an exchange
// holds a TExchangeBusy for its whole run and starts nothing while the flag is already set; clicks that
// arrive meanwhile are ignored.

#include "BlockingWait.h"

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

    // Cancels the exchange that holds the flag (the program is ending): from now on until it lets the
    // flag go it sends nothing more, and a reply wait of it ends at once (BlockingWait.h); the cancelled
    // exchanges give 15, which passes silently. Does nothing while no exchange holds the flag.
    static void CancelRunning();

private:
    bool m_acquired = false;
};

// For as long as it lives, an exchange that holds the flag lets the message loop run while it waits for
// a reply (a wait hook, BlockingWait.h): the program's windows repaint, and a close of its main window is
// seen at once, not after a silent line's time-out. The flag keeps a second exchange from starting
// meanwhile. Made and destroyed on the user-interface thread.
//
// What the user does meanwhile (clicks, keys, the wheel, drag and drop) either reaches the windows as
// usual, or - for a program whose windows change the record an exchange is filling - is refused while
// the loop runs there: dropped, not kept for later, all but a request to close a window. (Holding input
// back with QEventLoop::ExcludeUserInputEvents would hold that close request back too: Qt counts it as
// user input.)
class TExchangeWaits {
public:
    enum class TUserInput { Delivered, RefusedButClose };

    explicit TExchangeWaits(TUserInput Input = TUserInput::Delivered);
    ~TExchangeWaits();
    TExchangeWaits(const TExchangeWaits&) = delete;
    TExchangeWaits& operator=(const TExchangeWaits&) = delete;

private:
    class TInputRefusal;
    std::unique_ptr<TInputRefusal> m_refusal;
    BlockingWait::TWaitHook m_hook;
};
