#pragma once
// The road from a main window's port list to an identified module, and back: both client programs
// connect the same way (a serial line, optionally addressed on an RS485 bus; an instrument server through
// the TCP/IP dialog; a ZigBee coordinator on either, whose channel panel chooses the instrument; a modem
// on a serial line whose identification failed, dialled through the connection panel) and close a route
// the same way. Where the two programs differ (the wait of each read, whether a connect first drops the
// bus settings, the texts of their memo lines and bus question) the window says so in the route's fields.
//
// The road writes only the port record it is given; the window stores it as the program's route.

#include "Modems.h"
#include "ZEMT_Communication.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <cstdint>
#include <functional>

class TConnectionPanel;
class TTcpIpDialogForm;
class TZigBeeControlPanel;

// Result codes of the road besides those of the requests.
constexpr uint8_t RouteModemNotConnected = 31;  // the modem panel ended without a connection
constexpr uint8_t RouteServerNotConnected = 32; // the TCP/IP dialog was cancelled or connected nothing
constexpr uint8_t RouteInvalidBusAddress = 35;

// What the chosen list entry stands for.
struct TRouteEntry {
    bool InstrumentServer = false; // the "TCP-IP" entry
    int ComNumber = 0;             // a serial route: COMn (0 or out of range: a port that does not open)
    QString PortLine;              // the memo line once the serial port is open
};

// The window's texts, already in the window's language where it translates them.
struct TRouteTexts {
    QString TcpIpLine;
    QString ModemLine;
    QString ZigBeeLine;
    QString NoConnection;
    QString SerialNumberPrefix = QStringLiteral("SN: ");
    QString BusCaption = QStringLiteral("RS485 Network");
    QString BusPrompt = QStringLiteral("Enter bus address");
    QString UniversalKeyWarning = QStringLiteral(
        "This address is used as universal key. Make sure that just the desired instrument is connected to the "
        "bus. Otherwise, bus conflicts will apear.");
};

// The route as it is closed once the program is over: what closing it sends (a ZigBee channel given back)
// is waited for at most ProgramEndReplyWait ms. A coordinator that answers does so at once; one that does
// not must not keep the ended program, and its port, for a route's whole wait.
constexpr int32_t ProgramEndReplyWait = 1000;
TComPort RouteAtProgramEnd(TComPort Port);

class TInstrumentRoute {
public:
    // The dialogs of the routes (not owned); a route whose dialog is missing fails as if cancelled.
    TTcpIpDialogForm* TcpIpDialog = nullptr;
    TZigBeeControlPanel* ZigBeePanel = nullptr;
    TConnectionPanel* ModemPanel = nullptr;

    // The wait of each read (ms) after every close and on ZigBee and modem routes.
    int32_t ReadTimeOut = 20000;
    // Protocol and BusAddress go to 0 before the road starts (otherwise a cancelled bus question keeps
    // the bus settings the record had).
    bool ForgetBusFirst = false;
    // The modem panel's application folder (where its phone book lives).
    QString ProgramDirectory;
    // After the modem reported the connection (ms), and the waits of the modem probe.
    unsigned ModemSettleTime = 3000;
    TModemTimings ModemTimings;

    TRouteTexts Texts;
    // The window's memo; and a repaint of the window after the modal modem panel.
    std::function<void(const QString&)> AddMemoLine;
    std::function<void()> ClearMemo;
    std::function<void()> Repaint;

    // Without a bus: Protocol and BusAddress 0, result 0. With one: asks for the address; cancelled:
    // result 0 and nothing changes; 1 to 251 sets BusAddress and Protocol 1 (251 with the universal-key
    // warning); anything else (text that is no number counts as 0) gives 35 and changes nothing.
    uint8_t SelectBusAddress(bool UseBus, TComPort& Port) const;

    // Closes whatever Port holds, opens the route Entry names, identifies the module and shows it in
    // the memo (name, configuration, version text, the serial number after its prefix). On failure the route
    // is closed again and the code's message shown. Returns the code; on 0 Identified is the module's
    // identification (the instrument behind a coordinator, not the coordinator). UseBus: the window's
    // RS485 box, for serial routes. A failure of the instrument server's connection (ETcpClientError) is
    // raised after the route has been closed.
    uint8_t Open(const TRouteEntry& Entry, bool UseBus, TComPort& Port, TZEMT_ModuleID& Identified);

    // Modem hang-up, ZigBee channel, instrument server, handle, in this order, as Bridge names them; then
    // the closed state (no handle, ReadTimeOut, no route flags) and the memo's "No connection".
    void Close(TComPort& Port);

private:
    uint8_t openRoute(const TRouteEntry& Entry, bool UseBus, TComPort& Port, TZEMT_ModuleID& Identified);
    void memo(const QString& Line) const;
};
