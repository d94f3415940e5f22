#pragma once
// The serial ports of this computer that can be opened now, followed by the pseudo port "TCP-IP".

#include "UTypes.h"

class CommonSerialFunctions {
public:
    // COM1 to COM30, each offered when it opens exclusively at this moment (a port another program holds
    // is not offered), then "TCP-IP".
    static ComPortList GetAvailableComPorts();
};
