#pragma once
// A simulated ZigBee coordinator on COM7 through a pty, and the port settings the ZigBee calls are given:
// a serial bridge at 9600 baud with a short exchange time-out.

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
        port.ReadTotalTimeOut = 200;
        port.Bridge = BridgeSerial;
        port.BaudRate = 9600;
    }
    ~CoordinatorLine() { CloseComPort(port.Handle); }
};
