// The command set against arbitrary replies: a stand-in route answers every exchange from the fuzz
// input, and every command runs against it. No reply may crash a command, bound a copy or a loop, or
// make it ask for more than it should.
//
// Input: a sequence of replies, each [result][flag][length][payload of length bytes]; when the input
// runs out every further exchange gets result 3.
#include "ZEMT_Access.h"

#include <cstdlib>

namespace {

struct ReplySource {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int exchanges = 0;

    uint8_t next(uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength, TMessageBuffer& Buffer)
    {
        if (Length < 1 || Length > MaxPayloadSize)
            std::abort(); // every command sends a valid length
        ++exchanges;
        if (at + 3 > size)
            return TransferNoReply;
        const uint8_t result = data[at] % 5;
        Flag = data[at + 1] & 1;
        const size_t length = size_t(data[at + 2] % MaxPayloadSize) + 1;
        at += 3;
        const size_t n = std::min(length, size - at);
        std::copy_n(data + at, n, Buffer.begin());
        at += n;
        ReplyLength = uint8_t(length);
        return result;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReplySource source{data, size};
    SetTcpTransferRoute([&](TComPort, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength, TMessageBuffer& Buffer) {
        return source.next(Flag, Length, ReplyLength, Buffer);
    });
    TComPort port;
    port.Bridge = BridgeInstrumentServer;

    uint8_t result = 0;
    TZEMT_ModuleID id;
    CmdGetModuleID(true, port, id, result);
    TZEMT_ModuleInfo info;
    CmdGetModuleInformation(port, info, size ? data[0] : 0, result);
    TModuleSettings settings;
    CmdGetModuleSettings(port, settings, result, 0);
    CmdSetModuleSettings(port, settings, result, 1);
    TComponentInformation component;
    CmdGetComponentInformation(port, 5, component, result);
    if (component.ComponentName.size() > 9)
        std::abort();
    CmdSetComponentConfiguration(port, 5, component, result);
    TZEMT_CycleInformationList list;
    const int before = source.exchanges;
    CmdGetCycleInformationList(port, list, result);
    if (list.NumberOfItems > MaxCycleHeaders || source.exchanges - before > 1 + MaxCycleHeaders)
        std::abort();
    CmdResetMemoryCard(port, result);
    CmdClearData(port, result);
    CmdSetRealTimeClock(port, 0, 1, 2, 3, 4, 5, 2024);
    CmdStartSampling(port, 1, result);
    CmdStopSampling(port, result);
    QString t1, t2, t3, t4, t5, gps;
    uint8_t count = 0;
    CmdGetRecentReadings(port, 1, 0, 0, t1, t2, t3, t4, t5, gps, count, result);
    if (t1.size() > 17 || t5.size() > 17 || gps.size() > 41)
        std::abort();
    SetTcpTransferRoute({});
    return 0;
}
