#pragma once
// Return in the programs' dialogs.
//
// Qt lets every push button of a dialog take Return over: the one with the focus is pressed by it, and
// the button that had the focus last stays the dialog's default afterwards, as does, when a dialog names
// no default, the first button after the control the dialog shows with the focus. Return typed into a
// field then pressed CANCEL, or an "Open..." beside it, dropping what was typed or opening something
// unrelated.
//
// In the programs, Return (and Enter) in a field of a dialog presses the button the dialog names its
// default (its OK, where it has one) and otherwise does nothing; a button with the focus still takes
// Return as it takes Space, as a press on that very button. Buttons the dialog set not to take Return
// keep their setting.
//
// Installed once, with the application (Application.h), for the program's life.

// Makes Return in the program's dialogs press their default button only.
void InstallDialogKeys();
