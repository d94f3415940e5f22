#include "InstrumentRoute.h"

#include "BlockingWait.h"
#include "TConnectionPanel.h"
#include "ProgramEnd.h"
#include "Prompt.h"
#include "SerialPort.h"
#include "ZEMT_Access.h"
#include "ZEMT_Errors.h"
#include "ZEMT_TcpIpDialog.h"
#include "TZigBeeControlPanel.h"

#include <QDialog>

#include <algorithm>

void TInstrumentRoute::memo(const QString& Line) const
{
    if (AddMemoLine)
        AddMemoLine(Line);
}

uint8_t TInstrumentRoute::SelectBusAddress(bool UseBus, TComPort& Port) const
{
    if (!UseBus) {
        Port.Protocol = 0;
        Port.BusAddress = 0;
        return 0;
    }
    QString answer;
    if (!Prompts().inputQuery(Texts.BusCaption, Texts.BusPrompt, answer))
        return 0;
    bool ok = false;
    int address = answer.trimmed().toInt(&ok);
    if (!ok)
        address = 0;
    if (address < 1 || address > BusAddressAny)
        return RouteInvalidBusAddress;
    Port.BusAddress = uint8_t(address);
    Port.Protocol = ProtocolBus;
    if (address == BusAddressAny)
        ShowMessage(Texts.UniversalKeyWarning);
    return 0;
}

uint8_t TInstrumentRoute::Open(const TRouteEntry& Entry, bool UseBus, TComPort& Port, TZEMT_ModuleID& Identified)
{
    uint8_t code = 0;
    try {
        code = openRoute(Entry, UseBus, Port, Identified);
    } catch (...) {
        // A lost instrument server ends the attempt; the route must not stay half open.
        Close(Port);
        throw;
    }
    if (code != 0) {
        Close(Port);
        ShowErrorMessage(code, QString());
    }
    return code;
}

uint8_t TInstrumentRoute::openRoute(const TRouteEntry& Entry, bool UseBus, TComPort& Port, TZEMT_ModuleID& Identified)
{
    uint8_t code = 0;
    bool coordinator = false;
    TZEMT_ModuleID id;

    Close(Port);
    if (ClearMemo)
        ClearMemo();
    if (ForgetBusFirst) {
        Port.Protocol = 0;
        Port.BusAddress = 0;
    }

    if (Entry.InstrumentServer) {
        bool bus = false;
        if (!TcpIpDialog || !TcpIpDialog->OpenTcpIpConnection(bus))
            return RouteServerNotConnected;
        Port.Bridge |= BridgeInstrumentServer;
        memo(Texts.TcpIpLine);
        code = SelectBusAddress(bus, Port);
        if (code != 0)
            return code;
        CmdGetModuleID(true, Port, id, code);
        coordinator = code == 0 && id.DeviceType == DeviceTypeZigBeeCoordinator;
    } else {
        code = SelectBusAddress(UseBus, Port);
        if (code != 0)
            return code;
        Port.Handle = OpenComPort(Entry.ComNumber);
        // A port that does not open leaves the route without a handle; the information request below
        // then reports it.
        if (Port.Handle != InvalidPortHandle) {
            memo(Entry.PortLine);
            CmdGetModuleID(true, Port, id, code);
            if (code == 0) {
                if (id.DeviceType == DeviceTypeZigBeeCoordinator)
                    coordinator = true;
                else
                    Port.Bridge |= BridgeSerial;
            } else if (code == TransferCancelled) {
                // The program is ending: no modem is probed on a line the identification gave up on.
                return code;
            } else {
                const uint8_t identification = code;
                QString answer;
                code = DetectModem(Port.Handle, answer, ModemTimings);
                // The program is ending: the probe was cancelled, and its silence says nothing about a
                // modem.
                if (BlockingWait::CancelRequested())
                    return TransferCancelled;
                if (code != 0)
                    return code;
                if (answer != QLatin1String("Modem")) {
                    // Something answered the probe, but no modem: the module was not identified, and the
                    // attempt fails with the identification's own code (else the information request
                    // would go out on a route that is no route, and a module answering it would show in
                    // the memo of a window that counts itself not connected).
                    return identification;
                }
                memo(Texts.ModemLine);
                Port.Bridge |= BridgeModem;
                Port.ReadTotalTimeOut = ReadTimeOut;
                // Not to a program that was closed meanwhile.
                if (!ProgramEnd::MayAskUser())
                    return TransferCancelled;
                int result = QDialog::Rejected;
                if (ModemPanel) {
                    ModemPanel->ApplicationDirectory = ProgramDirectory;
                    ModemPanel->ComPort = Port.Handle;
                    result = ModemPanel->exec();
                }
                if (Repaint)
                    Repaint();
                if (result != QDialog::Accepted)
                    return RouteModemNotConnected;
                BlockingWait::Pause(ModemSettleTime);
                CmdGetModuleID(true, Port, id, code);
                coordinator = code == 0 && id.DeviceType == DeviceTypeZigBeeCoordinator;
            }
        }
    }

    if (code == 0 && coordinator) {
        memo(Texts.ZigBeeLine);
        Port.ReadTotalTimeOut = ReadTimeOut;
        Port.Bridge |= BridgeZigBee;
        TZigBeeChannelInfo channel;
        code = ZigBeePanel ? ZigBeePanel->ZigBeeSelectChannel(Port, channel) : ErrZigBeeAccess;
        if (code == 0)
            CmdGetModuleID(true, Port, id, code);
    }

    if (code == 0) {
        TZEMT_ModuleInfo info;
        CmdGetModuleInformation(Port, info, id.Language, code);
        if (code == 0) {
            memo(info.ModuleName);
            memo(info.ConfigurationName);
            memo(GetModuleVersionText(id.DeviceType));
            memo(Texts.SerialNumberPrefix + QString::number(id.DeviceNumber));
            Identified = id;
        }
    }
    return code;
}

TComPort RouteAtProgramEnd(TComPort Port)
{
    Port.ReadTotalTimeOut = std::min(Port.ReadTotalTimeOut, ProgramEndReplyWait);
    return Port;
}

void TInstrumentRoute::Close(TComPort& Port)
{
    if ((Port.Bridge & BridgeModem) && ModemPanel) {
        ModemPanel->ComPort = Port.Handle;
        ModemPanel->DisconnectModem();
    }
    if ((Port.Bridge & BridgeZigBee) && ZigBeePanel)
        ZigBeePanel->ZigBeeCloseChannel(Port);
    if ((Port.Bridge & BridgeInstrumentServer) && TcpIpDialog)
        TcpIpDialog->CloseTcpIpConnection();
    if (Port.Handle != InvalidPortHandle)
        CloseComPort(Port.Handle);
    Port.Handle = InvalidPortHandle;
    Port.ReadTotalTimeOut = ReadTimeOut;
    Port.Bridge = 0;
    if (ClearMemo)
        ClearMemo();
    memo(Texts.NoConnection);
}
