#pragma once
// A simulated ZigBee coordinator on COM7 through a pty, and the port settings the ZigBee calls are given:
// a serial bridge at 9600 baud. Replies that must come are waited long, so that no load on the machine
// can make the wait run out; the few silent cases wait it out in full.

#include "PtyPair.h"
#include "SimulatedZigBeeCoordinator.h"
#include "TestEnvironment.h"
#include "ZEMT_Communication.h"

struct CoordinatorLine {
    TestEnvironment env;
    PtyPair pty;
    SimulatedZigBeeCoordinator coordinator{pty.primary()};
    TComPort port;

    CoordinatorLine()
    {
        env.mapComPort(7, QString::fromStdString(pty.secondaryPath()));
        port.Handle = OpenComPort(7);
        port.ReadTotalTimeOut = 2000;
        port.Bridge = BridgeSerial;
        port.BaudRate = 9600;
    }
    ~CoordinatorLine() { CloseComPort(port.Handle); }
};
