#include "ZEMT_ZigBeeAccess.h"

#include "ZEMT_Access.h"
#include "ZEMT_GlobalDefinitions.h"

#include <algorithm>

namespace {

uint8_t byteAt(TByteSpan b, size_t i) { return i < b.size() ? b[i] : 0; }

// One request to the coordinator. Bytes behind a reply are cleared so a short reply reads as zeros.
struct CoordinatorExchange {
    TMessageBuffer Buffer{};
    uint8_t ReplyLength = 0;

    uint8_t run(const TComPort& Port, uint8_t Length)
    {
        uint8_t flag = 1;
        const uint8_t result = Transfer(Port, flag, Length, ReplyLength, Buffer);
        if (result == 0)
            std::fill(Buffer.begin() + ReplyLength, Buffer.end(), uint8_t(0));
        return result;
    }
    TByteSpan reply() const { return TByteSpan(Buffer.data(), ReplyLength); }
};

} // namespace

TZigBeeChannelInfo DecodeZigBeeChannelInfo(TByteSpan Payload)
{
    TZigBeeChannelInfo info;
    info.ShortAddress = uint16_t(byteAt(Payload, 1) | (byteAt(Payload, 2) << 8));
    info.DeviceType = byteAt(Payload, 3);
    info.SoftwareVersion = byteAt(Payload, 4);
    info.SerialNumber = uint16_t((byteAt(Payload, 5) << 8) | byteAt(Payload, 6));
    info.DeviceFamily = byteAt(Payload, 7);
    info.RequestedSoftwareVersion =
        int32_t((uint32_t(byteAt(Payload, 8)) << 16) | (uint32_t(byteAt(Payload, 9)) << 8) | byteAt(Payload, 10));
    return info;
}

uint8_t ZigBeeGetChannelList(TComPort Port, TZigBeeChannelList& List)
{
    int n = 0;
    int unexpected = 0;
    bool failed = false;
    // The list has room for 256 entries: a coordinator offering more is simply not asked further.
    while (n < MaxZigBeeChannels) {
        CoordinatorExchange x;
        x.Buffer[0] = n == 0 ? zbListFirst : zbListNext;
        const uint8_t result = x.run(Port, 1);
        // The program is ending: the list is not finished, and a cancelled wait is no failure of the
        // coordinator to report.
        if (result == TransferCancelled) {
            List.Count = n;
            return TransferCancelled;
        }
        if (result != 0) {
            failed = true;
            break;
        }
        const uint8_t type = x.Buffer[0];
        if (type == zbEndOfList)
            break;
        if (type == zbListEntry) {
            List.Channel[size_t(n)] = DecodeZigBeeChannelInfo(x.reply());
            ++n;
            continue;
        }
        if (++unexpected > MaxUnexpectedZigBeeReplies) {
            failed = true;
            break;
        }
    }
    List.Count = n;
    if (n == 0)
        return ErrZigBeeNoInstruments;
    return failed ? ErrZigBeeAccess : 0;
}

uint8_t ZigBeeSetChannel(TComPort Port, uint16_t ShortAddress)
{
    CoordinatorExchange x;
    x.Buffer[0] = zbSelectChannel;
    x.Buffer[1] = uint8_t(ShortAddress & 0xFF);
    x.Buffer[2] = uint8_t(ShortAddress >> 8);
    const uint8_t result = x.run(Port, 3);
    if (result == TransferCancelled)
        return TransferCancelled; // the program is ending: nothing to report
    if (result != 0)
        return ErrZigBeeAccess;
    return x.Buffer[0] == zbChannelSelected ? 0 : ErrZigBeeSelection;
}
