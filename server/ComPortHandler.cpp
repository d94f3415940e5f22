/*
 * Opens serial ports with the server's settings, probes one port for an instrument, and keeps the
 * operator's RS485 bus-port list with its text form. ProbeComPort ties these together: it opens
 * through OpenComPort, lists a bus port by the lookups without sending anything, otherwise turns
 * the module's identification into a list entry, and closes the port again. Every loop over a
 * bus-port list clamps Count to the array's eight slots.
 */
#include "ComPortHandler.h"

#include <algorithm>

bool OpenComPort(int Port, TComPort& ComPort)
{
    ComPort.Handle = OpenComPort(Port); // numbers outside 1..30 never open
    if (ComPort.Handle == InvalidPortHandle)
        return false;
    // Only these settings change; Protocol and BusAddress stay as the caller set them.
    ComPort.ReadTotalTimeOut = ServerPortReadTimeOut;
    ComPort.Bridge = BridgeSerial;
    ComPort.BaudRate = 9600;
    ConfigurePort(ComPort);
    return true;
}

void CloseComPort(TComPort& ComPort)
{
    if (ComPort.Handle != InvalidPortHandle)
        CloseComPort(ComPort.Handle);
    // Resetting the handle makes a second close do nothing.
    ComPort.Handle = InvalidPortHandle;
}

bool IsBusPort(int Port, const TRS485BusPortList& BusPorts)
{
    const int count = std::min<int>(BusPorts.Count, MaxBusPorts);
    for (int i = 0; i < count; ++i)
        if (BusPorts.List[size_t(i)].Port == Port)
            return true;
    return false;
}

QString GetBusPortName(int Port, const TRS485BusPortList& BusPorts)
{
    QString name;
    const int count = std::min<int>(BusPorts.Count, MaxBusPorts);
    // The scan does not stop at a match, so the last entry for Port names it: 3=Hall, 7=Cellar,
    // 3=Annex gives Annex for port 3.
    for (int i = 0; i < count; ++i)
        if (BusPorts.List[size_t(i)].Port == Port)
            name = BusPorts.List[size_t(i)].Name;
    return name;
}

TConnectionEntry ModuleConnectionEntry(int Port, const TZEMT_ModuleID& ModuleID)
{
    TConnectionEntry e;
    e.Port = uint8_t(Port);
    e.DeviceType = ModuleID.DeviceType;
    e.SoftwareVersion = ModuleID.SoftwareVersion;
    if (ModuleID.ComponentCount != 0)
        e.DeviceFamily = 5;
    else
        e.DeviceFamily = ModuleID.DeviceType == 200 ? 4 : 2;
    // Example: type 200, no components, number 0x1234 gives family 4 and serial 0x3412; with
    // components the family is 5 and 0x1234 stays as it is.
    e.SerialNumber = ModuleID.DeviceNumber;
    // Modules of these families report their number with its bytes the other way round.
    if (e.DeviceFamily == 4 || e.DeviceFamily == 2)
        e.SerialNumber = uint16_t((e.SerialNumber >> 8) | (e.SerialNumber << 8));
    return e;
}

TConnectionEntry BusPortConnectionEntry(int Port, const QString& Name)
{
    TConnectionEntry e;
    e.Port = uint8_t(Port);
    e.DeviceType = BusPortDeviceType;
    e.SoftwareVersion = 0;
    e.SerialNumber = 0;
    e.DeviceFamily = BusPortDeviceFamily;
    // The name is cut to ConnectionNameSize characters before the conversion; the tests expect 40
    // characters to become 32.
    e.Name = Name.left(ConnectionNameSize).toLatin1();
    return e;
}

void ProbeComPort(int Port, const TRS485BusPortList& BusPorts, TConnectionList& List, int32_t ProbeTimeOut)
{
    TComPort port;
    if (!OpenComPort(Port, port))
        return;
    // The open set the server's long read wait; the probe replaces it so that a silent port is
    // given up sooner.
    port.ReadTotalTimeOut = ProbeTimeOut;
    const int index = List.NumberOfConnections;
    // The list has room for one entry per port; a caller that did not empty it first gets no more.
    const bool room = index >= 0 && index < MaxServerConnections;
    // The slot's old name is cleared even when nothing ends up listed in it.
    if (room)
        List.Connection[size_t(index)].Name.clear();
    if (IsBusPort(Port, BusPorts)) {
        if (room) {
            List.Connection[size_t(index)] = BusPortConnectionEntry(Port, GetBusPortName(Port, BusPorts));
            ++List.NumberOfConnections;
        }
    } else {
        TZEMT_ModuleID id;
        uint8_t result = 0;
        // Only a result of 0 lists the module; any other result leaves the list as it was.
        CmdGetModuleID(false, port, id, result);
        if (result == 0 && room) {
            List.Connection[size_t(index)] = ModuleConnectionEntry(Port, id);
            ++List.NumberOfConnections;
        }
    }
    // Reached on every path after a successful open, so the port is free again for the next open.
    CloseComPort(port);
}

QString BusPortListToText(const TRS485BusPortList& BusPorts)
{
    QString text;
    const int count = std::min<int>(BusPorts.Count, MaxBusPorts);
    // Each item is written as port=name followed by a slash, the last one too; an empty list gives
    // an empty string.
    for (int i = 0; i < count; ++i)
        text += QString::number(BusPorts.List[size_t(i)].Port) + QLatin1Char('=') + BusPorts.List[size_t(i)].Name
                + QLatin1Char('/');
    return text;
}

void TextToBusPortList(const QString& Text, TRS485BusPortList& BusPorts)
{
    BusPorts.Count = 0;
    QString rest = Text;
    // Only text followed by a slash is an item: the trailing "x" in "3=Hall/7=Cel=lar/x" is
    // dropped, and "4=NoSlash" gives nothing.
    for (int slash = rest.indexOf(QLatin1Char('/')); slash >= 0; slash = rest.indexOf(QLatin1Char('/'))) {
        const QString item = rest.left(slash);
        rest = rest.mid(slash + 1);
        // Once eight entries are kept, the loop still runs to the end but stores nothing more.
        if (BusPorts.Count >= MaxBusPorts)
            continue;
        const int eq = item.indexOf(QLatin1Char('='));
        int port = 0;
        if (eq >= 0) {
            bool ok = false;
            // An item without '=', with an empty or non-numeric number, or with one too large for
            // int reads as port 0, which the range check below skips.
            port = item.left(eq).toInt(&ok, 10);
            if (!ok)
                port = 0;
        }
        if (port < FirstServerComPort || port > LastServerComPort)
            continue;
        TRS485BusPort& entry = BusPorts.List[BusPorts.Count];
        entry.Port = uint8_t(port);
        // The name is everything after the first '=', so "7=Cel=lar" names port 7 "Cel=lar".
        entry.Name = item.mid(eq + 1);
        ++BusPorts.Count;
    }
}
