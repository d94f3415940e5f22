#pragma once
// A serial line with a simulated module at its far end, ready for exchanges: a pty pair, the module on
// its primary side, COM<n> mapped to its secondary side and opened as the route's port.

#include "PtyPair.h"
#include "SimulatedModule.h"
#include "TestEnvironment.h"
#include "ZEMT_Communication.h"

#include <chrono>

class ModuleLine {
public:
    explicit ModuleLine(std::chrono::milliseconds Timeout = std::chrono::milliseconds(150), int ComNumber = 5);
    ~ModuleLine();

    TestEnvironment env;
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    TComPort port; // serial route, 9600 baud, plain frames
};
