#pragma once
// The exchange dispatcher and the instrument command set. Every command is one or more exchanges
// through Transfer; the first payload byte of a request or reply is its message type. Commands report a
// one-byte result code (0 = success; the codes are those of the error table).

#include "Exceptions.h"
#include "TempDataFile.h"
#include "ZEMT_Communication.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

// Replies of the instrument server standing for a failed exchange with the module behind it.
constexpr uint8_t ServerReplyFrameError = 0xE7;
constexpr uint8_t ServerReplyNoAnswer = 0xE8;

// Routes one exchange: over the instrument server when the port has that flag, else over the serial
// line. One exchange at a time on a route: while one awaits its reply - letting the message loop run,
// in which a click or a timer may try to start another - an exchange begun on the same route by the same
// thread sends nothing and gives TransferRouteBusy.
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
// Bit 7 of a component's availability byte: the component has an extended configuration block.
constexpr uint8_t ExtendedBlockBit = 0x80;
// Whether a module hands out a component's blocks at all: not for a slot named "?" nor for one whose
// name is longer than 8 characters.
bool ComponentBlocksReadable(const TComponentInformation& Component);
// BlocksRead, when given, tells whether the component's configuration block (and, for a component with
// an extended block, that block too) came from the module; otherwise the record's blocks are not the
// module's.
void CmdGetComponentInformation(TComPort Port, uint8_t Index, TComponentInformation& Component, uint8_t& Result,
                                bool* BlocksRead = nullptr);
// The component writes, stop sampling and the clock take any reply but the module's explicit refusal (11
// with the flag), which gives the code of a refused clear: 20 for sub-code 1, else 23. Refused, when
// given, tells whether the module refused the block or the extended block.
void CmdSetComponentConfiguration(TComPort Port, uint8_t Index, const TComponentInformation& Component, uint8_t& Result,
                                  bool* Refused = nullptr);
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

    bool operator==(const TRecentReadings&) const = default;
};
TRecentReadings DecodeRecentReadings(const TMessageBuffer& Buffer);

// ---- The instrument server route: one TCP connection carries the instrument frames unchanged, plus
// a few server messages by which the client lists the server's ports with the instruments found on
// them and chooses one.

// Server messages (first payload byte).
enum : uint8_t {
    smProbeFirst = 0xE0,
    smNext = 0xE1,
    smSelectPort = 0xE2,
    smConnectionEntry = 0xE3,
    smEndOfList = 0xE4,
    smPortOpened = 0xE5,
    smPortNotOpened = 0xE6,
    smMalformedReply = 0xE7,
    smNoReply = 0xE8,
};

constexpr int MaxServerConnections = 30;
constexpr int ConnectionEntryPayloadSize = 39;
constexpr int ConnectionNameSize = 32;

struct TConnectionEntry {
    uint8_t Port = 0;
    uint8_t DeviceType = 0;
    uint8_t SoftwareVersion = 0;
    uint8_t Reserved = 0;
    uint16_t SerialNumber = 0;
    uint8_t DeviceFamily = 0;
    QByteArray Name; // short 8-bit text, at most 32 bytes

    bool operator==(const TConnectionEntry&) const = default;
};

struct TConnectionList {
    int32_t NumberOfConnections = 0;
    std::array<TConnectionEntry, MaxServerConnections> Connection{};

    bool operator==(const TConnectionList&) const = default;
};

// The 39-byte payload of message 0xE3 (the name's bytes, then a zero byte when shorter than 32).
QByteArray EncodeConnectionEntry(const TConnectionEntry& Entry);
// Reads an 0xE3 payload of Length bytes; the name ends at the first zero byte, at 32 bytes or at the
// end of the payload.
TConnectionEntry DecodeConnectionEntry(TByteSpan Payload, int Length);

// Connects the server route's client (ServerRoute()); raises the client's failure when the connection cannot
// be made.
bool ConnectServer(const QString& Host, uint16_t Port);
void DisconnectServer();
bool ServerConnected();

// The TCP route of Transfer, same contract. Not connected or a bad length: 32. A read that times out or
// a connection closed by the server is raised (ETcpClientError); a cancel gives 15, as on a serial line.
uint8_t TcpTransfer(const TComPort& Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength,
                    TMessageBuffer& Buffer);

uint8_t GetServerConnectionList(TConnectionList& List);
uint8_t SelectServerConnection(uint8_t PortNumber);

// ---- The memory card download: the module's identification, component descriptions and configuration
// blocks, then the stored data (all of it or a period), each kept reply written unchanged as one 128-byte
// record of the data file.

// Messages of the download.
enum : uint8_t {
    msgCardLoadAllData = 14,
    msgCardNextData = 15,
    msgCardModuleID = 17,
    msgCardComponentConfiguration = 18,
    msgCardComponentInformation = 19,
    msgCardDataInfo = 20,
    msgCardDataComplete = 25,
    msgCardModuleInformation = 27,
    msgCardLoadPeriod = 28,
    msgCardExtComponentConfiguration = 31,
};

// Record types of a data file; a record's type is the type of the reply it holds. Module information and
// component information records share one type and are told apart by their place in the file.
enum : uint8_t {
    recModuleID = 0x33,
    recModuleInformation = 0xCC,
    recComponentInformation = 0xCC,
    recDataInfo = 0xC3,
    recConfigurationBlock = 0x5A,
    recExtConfigurationBlock = 0x3C,
    recDataHeader = 0xA5,
    recDataBlockStart = 0x55,
    recDataBlockContinuation = 0xAA,
};

// One record of a data file: the transfer buffer after one reply. Bytes behind the reply payload are
// what earlier exchanges left in the buffer.
constexpr int DataFileRecordSize = MessageBufferSize;
using TDataFileRecord = TMessageBuffer;

// The read time-out (ms) of every exchange of a period download, from the period request on; the route's
// own time-out applies to a download of all data.
constexpr int32_t DownloadPeriodReadTimeOut = 5111;

// Downloads into the temporary data file in Folder, which becomes the current folder: TempDataFileName,
// unless another running program holds that name (TTempDataFile). Mode 1: the period From
// to To, every exchange from the period request on waiting PeriodReadTimeOut per read of a serial
// route; any other Mode: all stored data. Returns 1 when at least one record of the data phase was
// written, else 0; ErrorCode gets the error code (0 = success). 19 when the file cannot be created
// (nothing is sent then). Raises EInOutError when Folder cannot be made current or a record cannot be
// written, and lets the TCP client's failures through. A cancelled exchange (the program is ending) ends
// the download at once with ErrorCode 15. The progress shows on the registered transfer progress (the
// communication window), hidden again in every case.
// The records go to a new file beside the temporary data file, which takes its place when the download
// ends, however it ends (with the records received so far), but for two cases where the temporary data
// file stays byte for byte as it was and no new file is left: ErrorCode 19, and EInOutError raised (a
// record the disk did not take).
uint8_t CmdLoadDataFromCard(const QString& Folder, TComPort Port, uint8_t Mode, const TRealTime& From,
                            const TRealTime& To, uint8_t& ErrorCode,
                            int32_t PeriodReadTimeOut = DownloadPeriodReadTimeOut);
// The same download into the temporary data file Target takes for the running program in Folder
// (TTempDataFile): the one it holds there already, or the first no other running program holds. The new
// file is held from the moment it takes the old one's place; an empty file made only to hold the name
// goes again when the download puts no file in its place. (The form above takes the file for the one
// download.) ErrorCode 19 also when every name is held by others; with 19, Target's Failure says why.
uint8_t CmdLoadDataFromCard(TTempDataFile& Target, const QString& Folder, TComPort Port, uint8_t Mode,
                            const TRealTime& From, const TRealTime& To, uint8_t& ErrorCode,
                            int32_t PeriodReadTimeOut = DownloadPeriodReadTimeOut);

// The download's steps, apart from the progress and the file: what the download shows, where its records
// go and whether the user asked it to stop.
class TCardDownloadSink {
public:
    virtual ~TCardDownloadSink() = default;
    // Raises EInOutError when the record cannot be written.
    virtual void WriteRecord(const TDataFileRecord& Record) = 0;
    // The window's own translation of a text already passed through the global translate function.
    virtual QString TranslateStep(const QString& Text) { return Text; }
    virtual void ShowStep(const QString& Text) { (void)Text; }
    virtual void SetProgressRange(int Maximum) { (void)Maximum; }
    virtual void ShowProgress(int Position) { (void)Position; }
    // After each data block start: the window is repainted at once.
    virtual void Repaint() {}
    virtual bool StopRequested() { return false; }
    virtual void LetMessagesRun() {}
};

using TExchange = std::function<uint8_t(TComPort Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength,
                                        TMessageBuffer& Buffer)>;

// Every exchange through Exchange, every kept reply to Sink; same result and ErrorCode as the command.
uint8_t LoadDataFromCard(const TExchange& Exchange, TCardDownloadSink& Sink, TComPort Port, uint8_t Mode,
                         const TRealTime& From, const TRealTime& To, uint8_t& ErrorCode,
                         int32_t PeriodReadTimeOut = DownloadPeriodReadTimeOut);

