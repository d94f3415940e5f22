#pragma once
// The windows' side of the waits for an instrument (ExchangeBusy.h): while an exchange waits and the
// program refuses the user's input, the busy cursor shows over its windows; and the waits learn which
// mouse button or key a press or a release concerns, so that a release whose press was taken is owed, and
// how the control that holds the press lets go of it without acting - nor the window it lies in - where
// another window is modal by the time the release arrives.
//
// Installed once, with the application (Application.h), for the program's life.

#include "ExchangeBusy.h"

class TWaitCursor : public TWaitWindowSide {
public:
    void ShowWaiting(bool Waiting) override;
    quint64 InputKey(const QEvent& Event, bool& AutoRepeat) const override;
    bool HandsOnInput(const QObject& Target) const override;
    void DeliverOwedRelease(QObject& Target, QEvent& Release) override;
};

// Makes the program's waits show the busy cursor.
void InstallWaitCursor();
