#pragma once
// The program-wide busy flag of instrument exchanges. An exchange that lets the message loop run (a
// modem probe, a component scan, the memory card download) would otherwise let a second click start
// another exchange on the same line in the middle of it, and the two would take each other's replies.
// A handler that starts an exchange holds a TExchangeBusy for its whole run and starts nothing while the
// flag is already set; clicks that arrive meanwhile are ignored.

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
