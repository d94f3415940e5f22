#pragma once
// A serial line with a simulated module at its far end, ready for exchanges: a pty pair, the module on
// its primary side, COM<n> mapped to its secondary side and opened as the route's port.

#include "PtyPair.h"
#include "SimulatedModule.h"
#include "TestEnvironment.h"
#include "ZEMT_Communication.h"

#include <chrono>

// How long a test's port waits for the module. A reply that must come is waited long: the wait runs out
// only when something is wrong, and a loaded machine (sanitizers, two busy cores) must not make it run
// out. A case that expects the wait to run out (a silent module, a frame refused without a reply) sets
// the short one for itself, so that the suite stays quick.
inline constexpr std::chrono::milliseconds ReplyTimeOut{2000};
inline constexpr std::chrono::milliseconds SilenceTimeOut{150};

class ModuleLine {
public:
    explicit ModuleLine(std::chrono::milliseconds Timeout = std::chrono::milliseconds(150), int ComNumber = 5);
    ~ModuleLine();

    TestEnvironment env;
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    TComPort port; // serial route, 9600 baud, plain frames
};
