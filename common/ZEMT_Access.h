#pragma once
// The exchange dispatcher and the instrument command set. Every command is one or more exchanges
// through Transfer; the first payload byte of a request or reply is its message type. Commands report a
// one-byte result code (0 = success; the codes are those of the error table).

#include "ZEMT_Communication.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <cstdint>
#include <functional>

// The exchange through the instrument server; the TCP client installs it. Same contract as Transfer.
using TTcpTransferRoute =
    std::function<uint8_t(TComPort Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength, TMessageBuffer& Buffer)>;
// Installs (or, with an empty function, removes) the route used for ports with the instrument server flag.
void SetTcpTransferRoute(TTcpTransferRoute Route);

// Replies of the instrument server standing for a failed exchange with the module behind it.
constexpr uint8_t ServerReplyFrameError = 0xE7;
constexpr uint8_t ServerReplyNoAnswer = 0xE8;

// Routes one exchange: over the instrument server when the port has that flag (32 while no route is
// installed), else over the serial line.
uint8_t Transfer(TComPort Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength, TMessageBuffer& Buffer);

// Message types.
enum : uint8_t {
    msgModuleInformation = 1,
    msgComponentInformation = 3,
    msgComponentConfiguration = 4,
    msgSetComponentConfiguration = 5,
    msgCycleHeader = 6,
    msgAccepted = 10,
    msgRefused = 11,
    msgModuleID = 12,
    msgClearData = 13,
    msgSetRealTimeClock = 16,
    msgStartSampling = 21,
    msgStopSampling = 22,
    msgResetMemoryCard = 23,
    msgGetModuleSettings = 24,
    msgNoSuchCycle = 24,
    msgSetModuleSettings = 25,
    msgRecentReadings = 26,
    msgLaterVersionRequired = 27,
    msgExtComponentConfiguration = 29,
    msgSetExtComponentConfiguration = 30,
};

void CmdGetModuleID(bool CurrentVersion, TComPort Port, TZEMT_ModuleID& ModuleID, uint8_t& Result);
void CmdGetModuleInformation(TComPort Port, TZEMT_ModuleInfo& ModuleInfo, uint8_t CodePage, uint8_t& Result);
void CmdGetModuleSettings(TComPort Port, TModuleSettings& Settings, uint8_t& Result, uint8_t ByteOrder);
void CmdSetModuleSettings(TComPort Port, const TModuleSettings& Settings, uint8_t& Result, uint8_t ByteOrder);
void CmdGetComponentInformation(TComPort Port, uint8_t Index, TComponentInformation& Component, uint8_t& Result);
void CmdSetComponentConfiguration(TComPort Port, uint8_t Index, const TComponentInformation& Component, uint8_t& Result);
void CmdGetCycleInformationList(TComPort Port, TZEMT_CycleInformationList& List, uint8_t& Result);
void CmdResetMemoryCard(TComPort Port, uint8_t& Result);
void CmdClearData(TComPort Port, uint8_t& Result);
void CmdStopSampling(TComPort Port, uint8_t& Result);
uint8_t CmdSetRealTimeClock(TComPort Port, uint8_t ByteOrder, uint8_t Second, uint8_t Minute, uint8_t Hour, uint8_t Day,
                            uint8_t Month, uint16_t Year);
void CmdStartSampling(TComPort Port, uint8_t CycleIndex, uint8_t& Result);
void CmdGetRecentReadings(TComPort Port, uint8_t ComponentIndex, uint8_t ResultIndex, uint8_t ResultItem, QString& Text1,
                          QString& Text2, QString& Text3, QString& Text4, QString& Text5, QString& GpsText,
                          uint8_t& ValueCount, uint8_t& Result);

// Wire forms of the record payloads used by the commands above.
void EncodeModuleSettings(const TModuleSettings& Settings, uint8_t ByteOrder, TMessageBuffer& Buffer);
TModuleSettings DecodeModuleSettings(const TMessageBuffer& Buffer, uint8_t ByteOrder);
TCycleInformation DecodeCycleHeader(const TMessageBuffer& Buffer, uint8_t CodePage, uint8_t ByteOrder);

struct TRecentReadings {
    uint8_t ValueCount = 0;
    QString Text1, Text2, Text3, Text4, Text5, GpsText;
};
TRecentReadings DecodeRecentReadings(const TMessageBuffer& Buffer);
