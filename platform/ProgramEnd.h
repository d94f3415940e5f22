#pragma once
// The end of a client program. The user closing the program's main window ends everything, an exchange
// with the instrument included, within seconds - but not from under the handler that runs that exchange:
//
// - Request() marks the program as ending and cancels the exchange that runs (BlockingWait.h), so that a
//   reply wait ends at once and nothing more is sent; the cancel holds until the program's loop has
//   ended, so that nothing started after the close sends anything either.
// - The program's message loop (RunLoop) ends once the handler that runs at the close has returned to
//   it; only that loop ends. A dialog the handler opens after the cancel runs its own loop as usual: the
//   program does not quit from under it.
// - From the close on, nothing more is shown (Prompts() answers as closed, Prompt.h), but for what keeps
//   the user's data: a handler that offers, say, cycles the module lost for a file does so within a
//   TKeepingData, and the user answers the real dialog before the program ends.
//
// One program at a time; all of it on the user-interface thread.

namespace ProgramEnd {

void Request();
bool Requested();
// A program starts un-ended, and one that has ended leaves nothing behind (the cancel withdrawn): the
// program's main window resets when it is made, and RunLoop when the loop has ended.
void Reset();

// The program's message loop, until the program ends (or the application exits). Ends at once when the
// program was asked to end before the loop began.
int RunLoop();

// Whether the user may still be asked something now, by a prompt or by a window of the program that an
// exchange's handler opens after a step of its exchange (a dialog that shows what was read, say). The
// thread's wait hooks run once first, as the step's wait would have run them: a close of the program
// that came meanwhile is seen now, rather than being dropped behind the modal window (a window blocked by
// a modal one takes no close). False once the program is ending, unless what is asked keeps the user's
// data.
bool MayAskUser();

// While one lives, a program that is ending still asks the user (Prompt.h): what it asks keeps the
// user's data.
class TKeepingData {
public:
    TKeepingData();
    ~TKeepingData();
    TKeepingData(const TKeepingData&) = delete;
    TKeepingData& operator=(const TKeepingData&) = delete;
};
bool KeepingData();

} // namespace ProgramEnd
