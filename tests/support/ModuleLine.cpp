/*
 * Members come up in declaration order, environment, pty, then module, so the module already has
 * the typical content when COM is mapped to the pty's secondary side and opened with the given
 * read time-out.
 */
#include "ModuleLine.h"

ModuleLine::ModuleLine(std::chrono::milliseconds Timeout, int ComNumber)
{
    module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
    env.mapComPort(ComNumber, QString::fromStdString(pty.secondaryPath()));
    port.Handle = OpenComPort(ComNumber);
    port.ReadTotalTimeOut = int32_t(Timeout.count());
    port.Bridge = BridgeSerial;
    port.BaudRate = 9600;
}

ModuleLine::~ModuleLine()
{
    if (port.Handle != InvalidPortHandle)
        CloseComPort(port.Handle);
}
