#pragma once
// The programs' QApplication. Failures raised by an operation (ZemtError and any std::exception) end
// that operation and are shown by one application-wide handler in a message box, as the toolkit's
// default handler would; they never leave the event loop. Creating it makes the prompt service ask the
// user in Qt's windows, the waits for an instrument show the busy cursor (WaitCursor.h), Tab leaves
// tables and lists (ItemViewKeys.h), and Return in a dialog's field presses its default button only
// (DialogKeys.h).

#include <QApplication>
#include <exception>

class ZemtApplication : public QApplication {
public:
    ZemtApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows a failure in the error message box (used by the handler and by code that runs outside the
// event loop, such as start-up). A TCP connect or read cancelled because the program is ending shows
// nothing.
void ShowException(const std::exception& e);
