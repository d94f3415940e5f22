#pragma once
// The serial side of the instrument server: opening and closing a port for the server, the probe of
// one port for an instrument, and the operator's list of RS485 bus ports with its one-line text form.
//
// A bus port stands for a whole bus: it is listed without probing, and the clients address the modules
// on it with bus frames.

#include "ZEMT_Access.h"
#include "ZEMT_Communication.h"

#include <QString>
#include <array>
#include <cstdint>

constexpr int FirstServerComPort = 1;
constexpr int LastServerComPort = 30;
constexpr int MaxBusPorts = 8;

// How long each read of a relayed exchange waits on a port the server opened, and each read of a probe.
constexpr int32_t ServerPortReadTimeOut = 5111;
constexpr int32_t ProbeReadTimeOut = 500;

// Device type and family by which a bus port is listed.
constexpr uint8_t BusPortDeviceType = 201;
constexpr uint8_t BusPortDeviceFamily = 4;

struct TRS485BusPort {
    uint8_t Port = 0;
    QString Name;

    bool operator==(const TRS485BusPort&) const = default;
};

struct TRS485BusPortList {
    uint8_t Count = 0; // 0..8
    std::array<TRS485BusPort, MaxBusPorts> List{};

    bool operator==(const TRS485BusPortList&) const = default;
};

// Opens COM<Port> exclusively into ComPort (its Handle is set also when the open fails) and configures
// it for the server: 9600 baud, serial route, ServerPortReadTimeOut. Protocol and BusAddress are kept.
bool OpenComPort(int Port, TComPort& ComPort);
// Closes the route's port; the route then holds no open port.
void CloseComPort(TComPort& ComPort);

bool IsBusPort(int Port, const TRS485BusPortList& BusPorts);
// The name of the last entry for Port; empty when there is none.
QString GetBusPortName(int Port, const TRS485BusPortList& BusPorts);

// Probes COM<Port> and appends what it found to List: the bus-port entry for a bus port, the module's
// entry when the module identification succeeds, nothing otherwise. The port is closed again.
// ProbeTimeOut is the wait of each read of the identification.
void ProbeComPort(int Port, const TRS485BusPortList& BusPorts, TConnectionList& List,
                  int32_t ProbeTimeOut = ProbeReadTimeOut);

// The list entries for a module that answered the identification and for a bus port.
TConnectionEntry ModuleConnectionEntry(int Port, const TZEMT_ModuleID& ModuleID);
TConnectionEntry BusPortConnectionEntry(int Port, const QString& Name);

// "3=Hall/7=Cellar/" and back. Reading skips items whose port is not 1..30 and keeps at most 8.
QString BusPortListToText(const TRS485BusPortList& BusPorts);
void TextToBusPortList(const QString& Text, TRS485BusPortList& BusPorts);
