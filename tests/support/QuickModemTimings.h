#pragma once
// Short waits of the modem dialogue for tests, so that a silent modem costs little time.

#include "Modems.h"

inline TModemTimings QuickModemTimings()
{
    TModemTimings t;
    t.ReadIntervalTimeout = 60;
    t.ReadTotalTimeoutConstant = 250;
    t.NoAnswerPause = 20;
    t.StepPause = 5;
    t.GuardTime = 20;
    return t;
}
