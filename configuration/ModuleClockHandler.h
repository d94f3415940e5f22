#pragma once
// The clock button of the manager window: reads the connected module's clock, shows it and, when the
// user agrees, sets it to the computer's date and time. Both exchanges use the byte order of the module
// actually connected (its identification is read first), never that of the window's record, which may
// hold no module yet or another one.

#include <QObject>

class TZMT_ManagerWindow;

class TModuleClockHandler : public QObject {
    Q_OBJECT
public:
    // Plugs into the window's clock button; owned by the window.
    explicit TModuleClockHandler(TZMT_ManagerWindow& Window);

    // Button "Set modul  real time clock". A clock that cannot be read (or reads out of range) is set
    // without a question; a module that cannot be identified is neither read nor set, and the failure
    // is shown.
    void SetModuleClock();

private:
    TZMT_ManagerWindow& m_window;
};
