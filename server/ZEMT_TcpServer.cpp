#include "ZEMT_TcpServer.h"

TClientFrame ReadClientFrame(const uint8_t* Data, size_t Size)
{
    TClientFrame f;
    if (Size == 0)
        return f;
    const uint8_t start = Data[0];
    if (start != FrameStartPlain && start != FrameStartBus) {
        f.Status = TClientFrameStatus::Discard;
        f.Consumed = 1;
        return f;
    }
    f.Bus = start == FrameStartBus;
    const size_t headerSize = f.Bus ? 4 : 3;
    if (Size < headerSize)
        return f;
    f.BusAddress = f.Bus ? Data[1] : 0;
    f.Control = Data[headerSize - 2];
    if (Data[headerSize - 1] != uint8_t(~f.Control)) {
        f.Status = TClientFrameStatus::Discard;
        f.Consumed = headerSize;
        return f;
    }
    f.PayloadOffset = headerSize;
    f.PayloadLength = size_t(f.Control & 0x7F) + 1;
    const size_t total = headerSize + f.PayloadLength + 3;
    if (Size < total)
        return f;
    f.Consumed = total;
    const uint16_t sum = PayloadChecksum(Data + headerSize, f.PayloadLength);
    const size_t trailer = headerSize + f.PayloadLength;
    const uint16_t received = uint16_t(Data[trailer] | (Data[trailer + 1] << 8));
    f.Status = received == sum && Data[trailer + 2] == FrameEnd ? TClientFrameStatus::Frame : TClientFrameStatus::Discard;
    return f;
}

TClientFrameAction ClientFrameAction(const TClientFrame& Frame, const uint8_t* Data)
{
    if (Frame.Status != TClientFrameStatus::Frame)
        return TClientFrameAction::NoReply;
    if (!Frame.Bus && Frame.flag()) {
        const uint8_t type = Data[Frame.PayloadOffset];
        if ((type == smProbeFirst || type == smNext) && Frame.PayloadLength == 1)
            return TClientFrameAction::ServerCommand;
        if (type == smSelectPort && Frame.PayloadLength == 2)
            return TClientFrameAction::ServerCommand;
    }
    return TClientFrameAction::Relay;
}

size_t BuildServerReply(bool Bus, uint8_t BusAddress, uint8_t Code, const TConnectionEntry* Entry, uint8_t* Buffer)
{
    uint8_t payload[ConnectionEntryPayloadSize] = {};
    size_t length = 1;
    if (Code == smConnectionEntry) {
        if (!Entry)
            return 0;
        const QByteArray p = EncodeConnectionEntry(*Entry);
        length = ConnectionEntryPayloadSize;
        for (size_t i = 0; i < length && i < size_t(p.size()); ++i)
            payload[i] = uint8_t(p[qsizetype(i)]);
    } else if (Code >= smEndOfList && Code <= smNoReply) {
        payload[0] = Code;
    } else {
        return 0;
    }
    size_t n = 0;
    if (Bus) {
        Buffer[n++] = FrameStartBus;
        Buffer[n++] = BusAddress;
    } else {
        Buffer[n++] = FrameStartPlain;
    }
    const uint8_t control = ControlByte(uint8_t(length), 1);
    Buffer[n++] = control;
    Buffer[n++] = uint8_t(~control);
    for (size_t i = 0; i < length; ++i)
        Buffer[n++] = payload[i];
    const uint16_t sum = PayloadChecksum(payload, length);
    Buffer[n++] = uint8_t(sum & 0xFF);
    Buffer[n++] = uint8_t(sum >> 8);
    Buffer[n++] = FrameEnd;
    return n;
}

uint8_t ReceiveModuleReply(const TReplyReader& Read, uint8_t* Reply, size_t& ReplySize)
{
    ReplySize = 0;
    if (Read(Reply, 1) < 1)
        return smNoReply;
    const uint8_t start = Reply[0];
    if (start != FrameStartPlain && start != FrameStartBus)
        return smMalformedReply;
    const size_t headerSize = start == FrameStartBus ? 4 : 3;
    if (Read(Reply + 1, headerSize - 1) < headerSize - 1)
        return smMalformedReply;
    const uint8_t control = Reply[headerSize - 2];
    if (Reply[headerSize - 1] != uint8_t(~control))
        return smMalformedReply;
    const size_t rest = size_t(control & 0x7F) + 1 + 3; // at most 131: fits behind the 4-byte header
    if (Read(Reply + headerSize, rest) < rest)
        return smMalformedReply;
    const size_t total = headerSize + rest;
    if (Reply[total - 1] != FrameEnd)
        return smMalformedReply;
    ReplySize = total;
    return 0;
}

size_t RelayFrame(const TComPort& Port, const uint8_t* Frame, const TClientFrame& Read, uint8_t* Reply)
{
    TComPortLock lock(Port.Handle);
    PurgePort(Port.Handle);
    // A failed write shows as a missing reply.
    WritePort(Port.Handle, Frame, Read.Consumed);
    const TReplyReader read = [&Port](uint8_t* Data, size_t Count) -> size_t {
        const long n = ReadPort(Port.Handle, Data, Count);
        return n > 0 ? size_t(n) : 0;
    };
    size_t size = 0;
    const uint8_t code = ReceiveModuleReply(read, Reply, size);
    if (code == 0)
        return size;
    return BuildServerReply(Read.Bus, Read.BusAddress, code, nullptr, Reply);
}
