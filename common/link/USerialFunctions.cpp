/*
 * Probes COM1 to COM30 by opening and at once closing each, lists those that opened, and then
 * appends the TCP-IP pseudo port.
 */
#include "USerialFunctions.h"

#include "SerialPort.h"

ComPortList CommonSerialFunctions::GetAvailableComPorts()
{
    ComPortList list;
    for (int n = 1; n <= 30; ++n) {
        const TPortHandle handle = OpenComPort(n);
        if (handle == InvalidPortHandle)
            continue;
        // Closed at once, so the probe leaves no port held.
        CloseComPort(handle);
        list << ComPortElement(QStringLiteral("\\\\.\\COM%1").arg(n), ET_COM, QStringLiteral("COM%1").arg(n));
    }
    list << ComPortElement(QStringLiteral("TCP-IP"), ET_TCPIP, QStringLiteral("TCP-IP"));
    return list;
}
