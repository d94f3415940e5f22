#include "ZEMT_Access.h"

#include "BlockingWait.h"
#include "TransferProgress.h"
#include "WholeFile.h"
#include "ZEMT_ServerRoute.h"
#include "translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

namespace {

// Error codes of the command set.
constexpr uint8_t ErrUnexpectedReply = 5;
constexpr uint8_t ErrNotAModule = 11;
constexpr uint8_t ErrMemoryCardMissing = 12;
constexpr uint8_t ErrNoSuchCycle = 16;
constexpr uint8_t ErrRefusedBusy = 20;
constexpr uint8_t ErrInvalidCycle = 21;
constexpr uint8_t ErrNoFlag = 22;
constexpr uint8_t ErrRefused = 23;
constexpr uint8_t ErrLaterVersionRequired = 34;


bool isModuleDevice(uint8_t DeviceType) { return DeviceType >= 1 && DeviceType <= 4; }

// One exchange of a command: every request is sent with the flag set. Bytes behind the reply keep no
// trace of the request, so a short reply reads as zeros where it ends.
struct Exchange {
    TMessageBuffer Buffer{};
    uint8_t Flag = 1;
    uint8_t ReplyLength = 0;

    uint8_t run(const TComPort& Port, uint8_t Length)
    {
        Flag = 1;
        const uint8_t result = Transfer(Port, Flag, Length, ReplyLength, Buffer);
        if (result == 0)
            std::fill(Buffer.begin() + ReplyLength, Buffer.end(), uint8_t(0));
        return result;
    }
    uint8_t type() const { return Buffer[0]; }
};

// The module's explicit refusal: reply 11 with the flag, its sub-code in byte 1. Sub-code 1 gives 20,
// every other sub-code 23; 0 when the reply is no refusal. One judgement for every command that takes a
// refusal as the memory card commands do.
uint8_t refusalCode(uint8_t Flag, const TMessageBuffer& Reply)
{
    if (Flag != 1 || Reply[0] != msgRefused)
        return 0;
    return Reply[1] == 1 ? ErrRefusedBusy : ErrRefused;
}

// The replies of the memory card commands: the flag first, then accepted or refused with a sub-code.
uint8_t judgeCardReply(const Exchange& x)
{
    if (x.Flag != 1)
        return ErrNoFlag;
    if (x.type() == msgAccepted)
        return 0;
    if (const uint8_t refused = refusalCode(x.Flag, x.Buffer))
        return refused;
    return ErrUnexpectedReply;
}

// A command whose reply is otherwise not judged (stop, clock, the component writes): modules answer
// these in their own ways, and only the explicit refusal fails it. Refused, when given, tells whether
// the refusal or the exchange made a failure.
uint8_t runJudgingRefusalOnly(Exchange& x, const TComPort& Port, uint8_t Length, bool* Refused = nullptr)
{
    const uint8_t result = x.run(Port, Length);
    const uint8_t refused = result == 0 ? refusalCode(x.Flag, x.Buffer) : 0;
    if (Refused)
        *Refused = refused != 0;
    return result != 0 ? result : refused;
}

void simpleCardCommand(TComPort Port, uint8_t Message, uint8_t& Result)
{
    Exchange x;
    x.Buffer[0] = Message;
    Result = x.run(Port, 1);
    if (Result != 0)
        return;
    Result = judgeCardReply(x);
}

// Readings texts: one character per byte, no code page, ending at the first zero byte.
QString readingText(const TMessageBuffer& b, size_t from, size_t size, bool degreeSign)
{
    QString text;
    for (size_t i = from; i < from + size && i < b.size() && b[i] != 0; ++i) {
        if (degreeSign && b[i] == 248)
            text += QChar(0x00B0);
        else
            text += QChar(b[i]);
    }
    return text;
}

} // namespace

namespace {

// The routes on which an exchange of this thread runs now: the instrument server's, or a serial port's.
struct RouteKey {
    bool InstrumentServer = false;
    TPortHandle Handle = InvalidPortHandle;
    bool operator==(const RouteKey&) const = default;
};

// Holds Port's route for one exchange of the calling thread, unless one already holds it.
class RouteInUse {
public:
    explicit RouteInUse(const TComPort& Port)
        : m_key{(Port.Bridge & BridgeInstrumentServer) != 0, (Port.Bridge & BridgeInstrumentServer) ? InvalidPortHandle : Port.Handle}
    {
        m_taken = std::find(routes().begin(), routes().end(), m_key) == routes().end();
        if (m_taken)
            routes().push_back(m_key);
    }
    ~RouteInUse()
    {
        if (m_taken)
            routes().erase(std::find(routes().begin(), routes().end(), m_key));
    }
    RouteInUse(const RouteInUse&) = delete;
    RouteInUse& operator=(const RouteInUse&) = delete;

    bool Taken() const { return m_taken; }

private:
    static std::vector<RouteKey>& routes()
    {
        thread_local std::vector<RouteKey> inUse;
        return inUse;
    }
    RouteKey m_key;
    bool m_taken = false;
};

uint8_t transferOnRoute(TComPort Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength, TMessageBuffer& Buffer)
{
    if (Port.Bridge & BridgeInstrumentServer) {
        const uint8_t result = TcpTransfer(Port, Flag, Length, ReplyLength, Buffer);
        if (result == TransferSuccess && Flag == 1) {
            if (Buffer[0] == ServerReplyFrameError)
                return TransferFrameError;
            if (Buffer[0] == ServerReplyNoAnswer)
                return TransferNoReply;
        }
        return result;
    }
    return SerialTransfer(Port, Flag, Length, ReplyLength, Buffer);
}

} // namespace

uint8_t Transfer(TComPort Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength, TMessageBuffer& Buffer)
{
    const RouteInUse route(Port);
    if (!route.Taken())
        return TransferRouteBusy;
    return transferOnRoute(Port, Flag, Length, ReplyLength, Buffer);
}

void EncodeModuleSettings(const TModuleSettings& s, uint8_t ByteOrder, TMessageBuffer& b)
{
    b[1] = s.SynchronStartMin;
    b[2] = s.SynchronStartHour;
    b[3] = s.EnableSynchronStart;
    b[4] = s.ClockSwitchOnMin;
    b[5] = s.ClockSwitchOnHour;
    b[6] = s.ClockSwitchOffMin;
    b[7] = s.ClockSwitchOffHour;
    b[8] = s.ClockSwitchMode;
    b[9] = s.DisplayOffTime;
    PutLongWord(uint32_t(s.ClockSwitchDelay), b, 10, ByteOrder);
    PutLongWord(uint32_t(s.ClockSwitchOnTime), b, 14, ByteOrder);
    PutLongWord(uint32_t(s.ClockSwitchOffTime), b, 18, ByteOrder);
}

TModuleSettings DecodeModuleSettings(const TMessageBuffer& b, uint8_t ByteOrder)
{
    TModuleSettings s;
    s.SynchronStartMin = b[1];
    s.SynchronStartHour = b[2];
    s.EnableSynchronStart = b[3];
    s.ClockSwitchOnMin = b[4];
    s.ClockSwitchOnHour = b[5];
    s.ClockSwitchOffMin = b[6];
    s.ClockSwitchOffHour = b[7];
    s.ClockSwitchMode = b[8];
    s.DisplayOffTime = b[9];
    s.ClockSwitchDelay = int32_t(GetLongWord(b, 10, ByteOrder));
    s.ClockSwitchOnTime = int32_t(GetLongWord(b, 14, ByteOrder));
    s.ClockSwitchOffTime = int32_t(GetLongWord(b, 18, ByteOrder));
    return s;
}

TCycleInformation DecodeCycleHeader(const TMessageBuffer& b, uint8_t CodePage, uint8_t ByteOrder)
{
    TCycleInformation c;
    c.Valid = b[1];
    c.Name = BytesToText(CodePage, b, 2, 17);
    c.CycleInterval = int32_t(GetLongWord(b, 19, ByteOrder));
    c.NumberOfSteps = b[23];
    c.NumberOfRepeatations = int32_t(GetLongWord(b, 24, ByteOrder));
    return c;
}

TRecentReadings DecodeRecentReadings(const TMessageBuffer& b)
{
    TRecentReadings r;
    r.ValueCount = b[0];
    r.Text1 = readingText(b, 1, 17, false);
    r.Text2 = readingText(b, 18, 17, false);
    r.Text3 = readingText(b, 35, 17, false);
    r.Text4 = readingText(b, 52, 17, false);
    r.Text5 = readingText(b, 69, 17, false);
    r.GpsText = readingText(b, 86, 41, true);
    return r;
}

void CmdGetModuleID(bool CurrentVersion, TComPort Port, TZEMT_ModuleID& ModuleID, uint8_t& Result)
{
    Exchange x;
    x.Buffer[0] = msgModuleID;
    if (CurrentVersion) {
        x.Buffer[1] = ProtocolVersionMajor;
        x.Buffer[2] = ProtocolVersionMinor;
        x.Buffer[3] = ProtocolVersionRelease;
    } else {
        x.Buffer[1] = x.Buffer[2] = x.Buffer[3] = 255;
    }
    Result = x.run(Port, 4);
    if (Result != 0)
        return;
    if (x.type() == msgAccepted)
        ModuleID = DecodeModuleID(x.Buffer);
    else if (x.type() == msgLaterVersionRequired)
        Result = ErrLaterVersionRequired;
    else
        Result = ErrUnexpectedReply;
}

void CmdGetModuleInformation(TComPort Port, TZEMT_ModuleInfo& ModuleInfo, uint8_t CodePage, uint8_t& Result)
{
    TZEMT_ModuleID id;
    CmdGetModuleID(true, Port, id, Result);
    if (Result != 0)
        return;
    if (!isModuleDevice(id.DeviceType)) {
        Result = ErrNotAModule;
        return;
    }
    Exchange x;
    x.Buffer[0] = msgModuleInformation;
    Result = x.run(Port, 1);
    if (Result != 0)
        return;
    if (x.type() == msgAccepted)
        ModuleInfo = DecodeModuleInfo(x.Buffer, CodePage, id.ByteOrder);
    else
        Result = ErrUnexpectedReply;
}

void CmdGetModuleSettings(TComPort Port, TModuleSettings& Settings, uint8_t& Result, uint8_t ByteOrder)
{
    Exchange x;
    x.Buffer[0] = msgGetModuleSettings;
    Result = x.run(Port, 1);
    if (Result != 0)
        return;
    if (x.type() == msgAccepted)
        Settings = DecodeModuleSettings(x.Buffer, ByteOrder);
    else
        Result = ErrUnexpectedReply;
}

void CmdSetModuleSettings(TComPort Port, const TModuleSettings& Settings, uint8_t& Result, uint8_t ByteOrder)
{
    Exchange x;
    x.Buffer[0] = msgSetModuleSettings;
    EncodeModuleSettings(Settings, ByteOrder, x.Buffer);
    Result = x.run(Port, 22);
    if (Result != 0)
        return;
    if (x.type() != msgAccepted)
        Result = ErrUnexpectedReply;
}

bool ComponentBlocksReadable(const TComponentInformation& Component)
{
    return Component.ComponentName != QByteArrayLiteral("?") && Component.ComponentName.size() <= 8;
}

void CmdGetComponentInformation(TComPort Port, uint8_t Index, TComponentInformation& Component, uint8_t& Result,
                                bool* BlocksRead)
{
    bool blockRead = false, extRead = false;
    const auto report = [&] {
        if (BlocksRead)
            *BlocksRead = blockRead && (extRead || !(Component.ComponentAvailability & ExtendedBlockBit));
    };
    report();
    TZEMT_ModuleID id;
    CmdGetModuleID(true, Port, id, Result);
    if (Result != 0 || !isModuleDevice(id.DeviceType))
        return;

    Exchange info;
    info.Buffer[0] = msgComponentInformation;
    info.Buffer[1] = Index;
    Result = info.run(Port, 2);
    if (Result != 0)
        return;
    if (info.type() != msgAccepted) {
        Result = ErrUnexpectedReply;
        return;
    }
    Component = DecodeComponentInformation(info.Buffer, id.ByteOrder);
    Component.ComponentIndex = Index;

    if (!ComponentBlocksReadable(Component))
        return;

    Exchange block;
    block.Buffer[0] = msgComponentConfiguration;
    block.Buffer[1] = Index;
    Result = block.run(Port, 2);
    if (Result == 0 && block.type() == msgAccepted && Component.ComponentType != ctNone) {
        // The module's block size is outside input: the block holds 126 bytes at most.
        const size_t size = std::min<size_t>(Component.ComponentConfigurationBlockSize, ComponentBlockSize);
        std::copy_n(block.Buffer.begin() + 1, size, Component.ComponentConfiguration.begin());
        blockRead = true;
    }

    if (Result == 0 && (Component.ComponentAvailability & ExtendedBlockBit)) {
        Exchange ext;
        ext.Buffer[0] = msgExtComponentConfiguration;
        ext.Buffer[1] = Index;
        Result = ext.run(Port, 2);
        if (Result == 0 && ext.type() == msgAccepted && Component.ComponentType != ctNone) {
            std::copy_n(ext.Buffer.begin() + 1, ComponentBlockSize, Component.ExtComponentConfiguration.begin());
            extRead = true;
        }
    }
    report();
}

void CmdSetComponentConfiguration(TComPort Port, uint8_t Index, const TComponentInformation& Component, uint8_t& Result,
                                  bool* Refused)
{
    bool refused = false;
    // Two header bytes and the block must stay within the 128-byte payload.
    constexpr uint8_t MaxWrittenBlock = MessageBufferSize - 3;
    const uint8_t size = std::min(Component.ComponentConfigurationBlockSize, MaxWrittenBlock);
    Exchange x;
    x.Buffer[0] = msgSetComponentConfiguration;
    x.Buffer[1] = Index;
    std::copy_n(Component.ComponentConfiguration.begin(), size, x.Buffer.begin() + 2);
    Result = runJudgingRefusalOnly(x, Port, uint8_t(size + 2), &refused);
    if (Result == 0 && (Component.ComponentAvailability & ExtendedBlockBit)) {
        // The whole extended block fits behind the two header bytes.
        Exchange e;
        e.Buffer[0] = msgSetExtComponentConfiguration;
        e.Buffer[1] = Index;
        std::copy_n(Component.ExtComponentConfiguration.begin(), ComponentBlockSize, e.Buffer.begin() + 2);
        Result = runJudgingRefusalOnly(e, Port, MessageBufferSize, &refused);
    }
    if (Refused)
        *Refused = refused;
}

void CmdGetCycleInformationList(TComPort Port, TZEMT_CycleInformationList& List, uint8_t& Result)
{
    TZEMT_ModuleID id;
    CmdGetModuleID(true, Port, id, Result);
    List.NumberOfItems = 0;
    // A module may report more cycle slots than the list has room for; the rest are not asked for.
    const int slotCount = std::min<int>(id.CycleCountLimit, MaxCycleHeaders);
    for (int i = 0; i < slotCount && Result == 0; ++i) {
        Exchange x;
        x.Buffer[0] = msgCycleHeader;
        x.Buffer[1] = uint8_t(i);
        Result = x.run(Port, 2);
        if (Result != 0)
            break;
        if (x.type() == msgAccepted) {
            List.List[size_t(i)] = DecodeCycleHeader(x.Buffer, id.Language, id.ByteOrder);
            ++List.NumberOfItems;
        } else if (x.type() == msgNoSuchCycle) {
            Result = ErrNoSuchCycle;
        }
    }
}

void CmdResetMemoryCard(TComPort Port, uint8_t& Result)
{
    simpleCardCommand(Port, msgResetMemoryCard, Result);
}

void CmdClearData(TComPort Port, uint8_t& Result)
{
    simpleCardCommand(Port, msgClearData, Result);
}

uint8_t CmdSetRealTimeClock(TComPort Port, uint8_t ByteOrder, uint8_t Second, uint8_t Minute, uint8_t Hour, uint8_t Day,
                            uint8_t Month, uint16_t Year)
{
    Exchange x;
    x.Buffer[0] = msgSetRealTimeClock;
    x.Buffer[1] = Second;
    x.Buffer[2] = Minute;
    x.Buffer[3] = Hour;
    x.Buffer[4] = Day;
    x.Buffer[5] = Month;
    PutWord(x.Buffer, 6, ByteOrder, Year);
    return runJudgingRefusalOnly(x, Port, 8);
}

void CmdStartSampling(TComPort Port, uint8_t CycleIndex, uint8_t& Result)
{
    Exchange x;
    x.Buffer[0] = msgStartSampling;
    x.Buffer[1] = CycleIndex;
    Result = x.run(Port, 2);
    if (Result != 0)
        return;
    if (x.Flag != 1) {
        Result = ErrNoFlag;
        return;
    }
    if (x.type() == msgAccepted)
        return;
    if (x.type() != msgRefused) {
        Result = ErrUnexpectedReply;
        return;
    }
    switch (x.Buffer[1]) {
    case 1: Result = ErrRefusedBusy; break;
    case 5: Result = ErrMemoryCardMissing; break;
    case 6: Result = ErrNoSuchCycle; break;
    case 7: Result = ErrInvalidCycle; break;
    default: Result = ErrRefused; break;
    }
}

void CmdStopSampling(TComPort Port, uint8_t& Result)
{
    Exchange x;
    x.Buffer[0] = msgStopSampling;
    Result = runJudgingRefusalOnly(x, Port, 1);
}

void CmdGetRecentReadings(TComPort Port, uint8_t ComponentIndex, uint8_t ResultIndex, uint8_t ResultItem, QString& Text1,
                          QString& Text2, QString& Text3, QString& Text4, QString& Text5, QString& GpsText,
                          uint8_t& ValueCount, uint8_t& Result)
{
    Exchange x;
    x.Buffer[0] = msgRecentReadings;
    x.Buffer[1] = ComponentIndex;
    x.Buffer[2] = ResultIndex;
    x.Buffer[3] = ResultItem;
    Result = x.run(Port, 4);
    if (Result != 0)
        return;
    const TRecentReadings r = DecodeRecentReadings(x.Buffer);
    ValueCount = r.ValueCount;
    Text1 = r.Text1;
    Text2 = r.Text2;
    Text3 = r.Text3;
    Text4 = r.Text4;
    Text5 = r.Text5;
    GpsText = r.GpsText;
}

// ---- The instrument server route

namespace {

constexpr int ServerConnectTimeout = 20000;
constexpr int ServerReadTimeout = 20000;

uint8_t serverCommand(TMessageBuffer& Buffer, uint8_t Length, uint8_t& ReplyLength)
{
    TComPort plain;
    plain.Bridge = 2;
    plain.Protocol = 0;
    uint8_t flag = 1;
    return TcpTransfer(plain, flag, Length, ReplyLength, Buffer);
}

} // namespace

QByteArray EncodeConnectionEntry(const TConnectionEntry& Entry)
{
    QByteArray p(ConnectionEntryPayloadSize, '\0');
    p[0] = char(smConnectionEntry);
    p[1] = char(Entry.Port);
    p[2] = char(Entry.DeviceType);
    p[3] = char(Entry.SoftwareVersion);
    p[4] = char(Entry.SerialNumber & 0xFF);
    p[5] = char(Entry.SerialNumber >> 8);
    p[6] = char(Entry.DeviceFamily);
    const int n = std::min<int>(Entry.Name.size(), ConnectionNameSize);
    for (int i = 0; i < n; ++i)
        p[7 + i] = Entry.Name[i];
    return p;
}

TConnectionEntry DecodeConnectionEntry(TByteSpan Payload, int Length)
{
    TConnectionEntry e;
    const size_t len = std::min<size_t>(Length < 0 ? 0 : size_t(Length), Payload.size());
    auto at = [&](size_t i) -> uint8_t { return i < len ? Payload[i] : 0; };
    e.Port = at(1);
    e.DeviceType = at(2);
    e.SoftwareVersion = at(3);
    e.SerialNumber = uint16_t(at(4) | (at(5) << 8));
    e.DeviceFamily = at(6);
    for (size_t i = 7; i < 7 + ConnectionNameSize && i < len && Payload[i] != 0; ++i)
        e.Name.append(char(Payload[i]));
    return e;
}

bool ConnectServer(const QString& Host, uint16_t Port)
{
    TcpClient& client = ServerRoute().ZemtIdTCPClient;
    client.Host = Host;
    client.Port = Port;
    client.ConnectTimeout = ServerConnectTimeout;
    client.connect(); // raises when no connection can be made
    if (!client.connected())
        return false;
    client.ReadTimeout = ServerReadTimeout;
    return true;
}

void DisconnectServer() { ServerRoute().ZemtIdTCPClient.disconnect(); }

bool ServerConnected() { return ServerRoute().ZemtIdTCPClient.connected(); }

uint8_t TcpTransfer(const TComPort& Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength,
                    TMessageBuffer& Buffer)
{
    if (BlockingWait::CancelRequested())
        return TransferCancelled;
    TServerRoute& route = ServerRoute();
    TcpClient& client = route.ZemtIdTCPClient;
    client.ReadTimeout = route.TransferReadTimeout;
    if (!client.connected() || Length == 0 || Length > MessageBufferSize)
        return TransferServerNotConnected;

    // Anything still unread belongs to an exchange that was abandoned.
    client.discardInput();
    const TFrame frame = BuildFrame(Port, Flag, Buffer.data(), Length);
    client.write(QByteArray(reinterpret_cast<const char*>(frame.Bytes.data()), int(frame.Size)));

    // Each read waits until all its bytes have arrived; a time-out or a closed connection is raised.
    const TReplyReader read = [&client](uint8_t* Data, size_t Count) {
        const QByteArray bytes = client.readBytes(int(Count));
        std::copy(bytes.begin(), bytes.end(), Data);
        return size_t(bytes.size());
    };
    try {
        return ReceiveReply(read, Port, Flag, ReplyLength, Buffer, false);
    } catch (const ETcpReadCancelled&) {
        return TransferCancelled;
    }
}

uint8_t GetServerConnectionList(TConnectionList& List)
{
    int i = 0;
    uint8_t result = TransferSuccess;
    uint8_t replyType = 0;
    for (;;) {
        TMessageBuffer buffer{};
        buffer[0] = i == 0 ? smProbeFirst : smNext;
        uint8_t replyLength = 0;
        result = serverCommand(buffer, 1, replyLength);
        if (result != TransferSuccess)
            break;
        replyType = buffer[0];
        if (replyType != smConnectionEntry)
            break;
        // The server probes at most 30 ports; entries beyond the list's room are not stored, and the
        // list is not asked for more.
        if (i >= MaxServerConnections) {
            replyType = smEndOfList;
            break;
        }
        List.Connection[i] = DecodeConnectionEntry(buffer, replyLength);
        ++i;
    }
    List.NumberOfConnections = i;
    if (result != TransferSuccess)
        return result;
    return replyType == smEndOfList ? TransferSuccess : ErrUnexpectedReply;
}

uint8_t SelectServerConnection(uint8_t PortNumber)
{
    TMessageBuffer buffer{};
    buffer[0] = smSelectPort;
    buffer[1] = PortNumber;
    uint8_t replyLength = 0;
    const uint8_t result = serverCommand(buffer, 2, replyLength);
    if (result != TransferSuccess)
        return result;
    return buffer[0] == smPortOpened ? TransferSuccess : ErrUnexpectedReply;
}

// ---- The memory card download

namespace {

constexpr uint8_t ErrUnableToSave = 19;
constexpr uint8_t ErrNoData = 24;
constexpr uint8_t CardModePeriod = 1;
constexpr int ConsecutiveMissingRepliesLimit = 3;

// Bit Index of a module's availability words, which have bits for its 62 components only.
bool componentAvailable(uint32_t Low, uint32_t High, int Index)
{
    if (Index < 32)
        return (Low >> Index) & 1u;
    if (Index < MaxComponents)
        return (High >> (Index - 32)) & 1u;
    return false;
}

// A reply of the download other than the one expected: a refusal of the memory card, else unexpected.
uint8_t refusedCardReply(uint8_t Flag, const TMessageBuffer& Buffer)
{
    if (const uint8_t refused = refusalCode(Flag, Buffer))
        return refused;
    return ErrUnexpectedReply;
}

int progressValue(uint64_t Value) { return int(std::min<uint64_t>(Value, uint64_t(std::numeric_limits<int>::max()))); }

// The translated progress texts are outside input: a placeholder that does not fit stays as written.
QString FormatIndexed(const QString& Pattern, std::initializer_list<qint64> Arguments)
{
    const std::vector<qint64> args(Arguments);
    QString out;
    size_t next = 0;
    const qsizetype size = Pattern.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = Pattern[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < size && Pattern[i + 1] == QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        size_t index = next;
        qsizetype digitsEnd = j;
        while (digitsEnd < size && Pattern[digitsEnd].isDigit() && digitsEnd - j < 4)
            ++digitsEnd;
        if (digitsEnd > j && digitsEnd < size && Pattern[digitsEnd] == QLatin1Char(':')) {
            index = size_t(Pattern.mid(j, digitsEnd - j).toInt());
            j = digitsEnd + 1;
        }
        if (j < size && Pattern[j].toLower() == QLatin1Char('d') && index < args.size()) {
            out += QString::number(args[index]);
            next = index + 1;
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

// The data file of a download and the program's transfer progress (none: nothing is shown). Records go
// to the new file as they arrive.
class FileDownloadSink : public TCardDownloadSink {
public:
    FileDownloadSink(TWholeFileWriter& File, const QString& FileName, TTransferProgress* Progress)
        : m_file(File), m_fileName(FileName), m_progress(Progress)
    {
    }

    void WriteRecord(const TDataFileRecord& Record) override
    {
        if (!m_file.Write(reinterpret_cast<const char*>(Record.data()), DataFileRecordSize))
            throw EInOutError(QStringLiteral("I/O error writing %1: %2").arg(m_fileName, m_file.Reason()));
    }
    QString TranslateStep(const QString& Text) override { return m_progress ? m_progress->TranslateStep(Text) : Text; }
    void ShowStep(const QString& Text) override
    {
        if (m_progress)
            m_progress->ShowStep(Text);
    }
    void SetProgressRange(int Maximum) override
    {
        if (m_progress)
            m_progress->SetProgressRange(Maximum);
    }
    void ShowProgress(int Position) override
    {
        if (m_progress)
            m_progress->ShowProgress(Position);
    }
    void Repaint() override
    {
        if (m_progress)
            m_progress->Repaint();
    }
    bool StopRequested() override { return m_progress && m_progress->StopRequested(); }
    // Under the program's rules for a running exchange (ExchangeBusy.h): windows repaint, a close is seen.
    void LetMessagesRun() override { BlockingWait::CallHooks(); }

private:
    TWholeFileWriter& m_file;
    QString m_fileName;
    TTransferProgress* m_progress;
};

} // namespace

uint8_t LoadDataFromCard(const TExchange& Exchange, TCardDownloadSink& Sink, TComPort Port, uint8_t Mode,
                         const TRealTime& From, const TRealTime& To, uint8_t& ErrorCode, int32_t PeriodReadTimeOut)
{
    uint8_t result = 0;
    ErrorCode = 0;
    // One buffer for the whole download: a record keeps behind its reply what earlier exchanges left.
    TMessageBuffer buffer{};
    uint8_t flag = 1;
    uint8_t replyLength = 0;

    auto send = [&](std::initializer_list<uint8_t> Request) {
        std::copy(Request.begin(), Request.end(), buffer.begin());
        flag = 1;
        return Exchange(Port, flag, uint8_t(Request.size()), replyLength, buffer);
    };
    // Up to the data phase only the expected reply with the flag clear is kept.
    auto keep = [&](uint8_t Expected) {
        if (ErrorCode != 0)
            return false;
        if (flag != 0 || buffer[0] != Expected) {
            ErrorCode = refusedCardReply(flag, buffer);
            return false;
        }
        Sink.WriteRecord(buffer);
        return true;
    };
    auto stepText = [&](const QString& GloballyTranslated) { return Sink.TranslateStep(GloballyTranslated); };

    TZEMT_ModuleID id;
    ErrorCode = send({msgCardModuleID});
    if (keep(recModuleID))
        id = DecodeModuleID(buffer);

    if (ErrorCode == 0) {
        ErrorCode = send({msgCardModuleInformation});
        keep(recModuleInformation);
    }

    TDataInfo info;
    if (ErrorCode == 0) {
        ErrorCode = send({msgCardDataInfo});
        if (keep(recDataInfo)) {
            info = DecodeDataInfo(buffer);
            if (info.StoredValues == 0)
                ErrorCode = ErrNoData;
        }
    }

    // The module's own count bounds the loops; only the 62 components it can have are ever asked for.
    std::array<uint8_t, MaxComponents> availability{};
    auto available = [&](int i) { return componentAvailable(info.Availability0to31, info.Availability32to61, i); };
    if (ErrorCode == 0) {
        Sink.ShowProgress(0);
        Sink.SetProgressRange(id.ComponentCount);
        for (int i = 0; i < id.ComponentCount && ErrorCode == 0; ++i) {
            Sink.ShowProgress(i + 1);
            if (available(i)) {
                ErrorCode = send({msgCardComponentInformation, uint8_t(i)});
                if (keep(recComponentInformation))
                    availability[size_t(i)] = DecodeComponentInformation(buffer, id.ByteOrder).ComponentAvailability;
            }
            Sink.LetMessagesRun();
        }
    }

    if (ErrorCode == 0) {
        Sink.ShowProgress(0);
        Sink.SetProgressRange(id.ComponentCount);
        Sink.ShowStep(stepText(TTL::C_LoadCConf()));
        for (int i = 0; i < id.ComponentCount && ErrorCode == 0; ++i) {
            Sink.ShowProgress(i + 1);
            if (available(i)) {
                ErrorCode = send({msgCardComponentConfiguration, uint8_t(i)});
                if (keep(recConfigurationBlock) && (availability[size_t(i)] & 0x80)) {
                    ErrorCode = send({msgCardExtComponentConfiguration, uint8_t(i)});
                    keep(recExtConfigurationBlock);
                }
            }
            Sink.LetMessagesRun();
        }
    }

    if (ErrorCode != 0)
        return result;

    const QString dataText = stepText(Translate(QStringLiteral("Load data %1:d/%0:d"), QStringLiteral("*")));
    const qint64 storedValues = info.StoredValues;
    Sink.ShowStep(FormatIndexed(dataText, {storedValues, 0}));
    Sink.SetProgressRange(progressValue(info.StoredValues));
    Sink.ShowProgress(0);

    if (Mode == CardModePeriod) {
        // Selecting a period takes the module a while, and the request itself is the first exchange to
        // wait for it; the caller's route keeps its own time-out.
        Port.ReadTotalTimeOut = PeriodReadTimeOut;
        ErrorCode = send({msgCardLoadPeriod, uint8_t(From.Sec), uint8_t(From.Min), uint8_t(From.Hour),
                          uint8_t(From.Day), uint8_t(From.Month), uint8_t(From.Year >> 8), uint8_t(From.Year),
                          uint8_t(To.Sec), uint8_t(To.Min), uint8_t(To.Hour), uint8_t(To.Day), uint8_t(To.Month),
                          uint8_t(To.Year >> 8), uint8_t(To.Year)});
    } else {
        ErrorCode = send({msgCardLoadAllData});
    }
    if (!keep(recDataHeader))
        return result;

    uint64_t blocks = 0;
    int missing = 0;
    do {
        const uint8_t exchanged = send({msgCardNextData});
        if (exchanged == TransferNoReply) {
            ++missing;
            flag = 0;
            ErrorCode = missing < ConsecutiveMissingRepliesLimit ? 0 : TransferNoReply;
        } else if (exchanged == TransferCancelled && Sink.StopRequested()) {
            // The user closed the communication window while the module was awaited: the read-out stops
            // where it stands, as it stops after a value when "Stop after next value" is ticked, and keeps
            // what it read. Nothing read, nothing to show.
            if (result == 0)
                ErrorCode = TransferCancelled;
            break;
        } else if (exchanged != TransferSuccess) {
            ErrorCode = exchanged;
        } else if (flag == 0
                   && (buffer[0] == recDataBlockStart || buffer[0] == recDataHeader
                       || buffer[0] == recDataBlockContinuation)) {
            Sink.WriteRecord(buffer);
            result = 1;
            missing = 0;
            if (buffer[0] == recDataBlockStart) {
                ++blocks;
                Sink.ShowProgress(progressValue(blocks));
                Sink.ShowStep(FormatIndexed(dataText, {storedValues, qint64(blocks)}));
                Sink.Repaint();
                if (Sink.StopRequested())
                    break;
            }
        } else if (flag == 1) {
            missing = 0;
            if (buffer[0] != msgCardDataComplete)
                ErrorCode = refusedCardReply(flag, buffer);
        } else {
            ErrorCode = ErrUnexpectedReply;
        }
        Sink.LetMessagesRun();
    } while (flag == 0 && ErrorCode == 0);
    return result;
}

uint8_t CmdLoadDataFromCard(const QString& Folder, TComPort Port, uint8_t Mode, const TRealTime& From,
                            const TRealTime& To, uint8_t& ErrorCode, int32_t PeriodReadTimeOut)
{
    TTempDataFile target;
    return CmdLoadDataFromCard(target, Folder, Port, Mode, From, To, ErrorCode, PeriodReadTimeOut);
}

uint8_t CmdLoadDataFromCard(TTempDataFile& Target, const QString& Folder, TComPort Port, uint8_t Mode,
                            const TRealTime& From, const TRealTime& To, uint8_t& ErrorCode, int32_t PeriodReadTimeOut)
{
    ErrorCode = 0;
    if (!QDir::setCurrent(Folder))
        throw EInOutError(QStringLiteral("I/O error: cannot change to folder %1").arg(Folder));

    Target.SetFailure(QString());
    const QString path = Target.Take(QDir::currentPath());
    if (path.isEmpty()) {
        Target.SetFailure(QStringLiteral("Every name is held by another running program"));
        ErrorCode = ErrUnableToSave;
        return 0;
    }
    const QString name = QFileInfo(path).fileName();
    THeldFile& hold = Target.Hold();
    // Written record by record as the replies arrive, so nothing of a long card is held in memory, into a
    // new file beside the data file: the data file of the last read-out (perhaps not saved yet) is
    // replaced only by a download whose every kept reply is on the disk.
    TWholeFileWriter file(path);
    if (!file.Open()) {
        Target.SetFailure(file.Reason());
        hold.DropIfMadeEmpty();
        // Nothing was downloaded: the caller must not show its success text.
        ErrorCode = ErrUnableToSave;
        return 0;
    }
    // The new file is locked before it takes the name, so that no other program finds the name free
    // in between.
    auto putInPlace = [&] {
        const bool locked = hold.LockSuccessor(file.Handle());
        const bool committed = file.Commit();
        if (locked)
            hold.SuccessorDone(committed);
        return committed;
    };

    TTransferProgress* progress = TransferProgress();
    if (progress)
        progress->BeginTransfer(progress->TranslateStep(TTL::C_LoadMInfo()));
    // Failures raised on the way (a record that cannot be written, the TCP client's) end the download
    // the same way as a returned error: progress hidden.
    struct EndProgress {
        TTransferProgress* progress;
        ~EndProgress()
        {
            if (progress)
                progress->EndTransfer();
        }
    } end{progress};

    FileDownloadSink sink(file, name, progress);
    uint8_t result = 0;
    try {
        result = LoadDataFromCard(Transfer, sink, Port, Mode, From, To, ErrorCode, PeriodReadTimeOut);
    } catch (...) {
        // A record the disk did not take: the writer, left uncommitted, takes its file with it and the
        // data file stays as it was. A lost instrument server ends the download as an error the module
        // reports does, with what was received so far in the data file.
        if (file.Failed() || !putInPlace())
            hold.DropIfMadeEmpty();
        throw;
    }
    if (!putInPlace()) {
        hold.DropIfMadeEmpty();
        throw EInOutError(QStringLiteral("I/O error writing %1: %2").arg(name, file.Reason()));
    }
    return result;
}
