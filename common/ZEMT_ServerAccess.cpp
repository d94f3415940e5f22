/*
 * Encodes and decodes the server's connection-entry payloads and carries frames over the
 * communication window's TCP client. TcpTransfer writes one frame from BuildFrame and reads the
 * reply header, payload, checksum and end mark; serverCommand sends server messages through it
 * with a fixed port setting, and the list and select commands build on serverCommand. The only
 * shared state is that client, so every call uses the connection and timeouts of the last
 * ConnectServer and TcpTransfer.
 */
#include "ZEMT_ServerAccess.h"

#include "TDataAccessForm.h"
#include "ZEMT_Communication.h"

namespace {

// Result codes of the route.
constexpr uint8_t rcSuccess = 0;
constexpr uint8_t rcFrameError = 4;
constexpr uint8_t rcUnexpectedReply = 5;
constexpr uint8_t rcTcpNotConnected = 32;

constexpr int ServerConnectTimeout = 20000;
constexpr int ServerReadTimeout = 20000;

// Server messages go with bridge 2 and protocol 0, so the reply is read with the three-byte 'B'
// header; the flag sent is 1 and the reply's flag is discarded.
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
    // The payload starts zero-filled, so a name shorter than 32 bytes is followed by a zero byte;
    // a 32-byte name fills bytes 7 to 38 with no terminator. Reserved is not written.
    QByteArray p(ConnectionEntryPayloadSize, '\0');
    p[0] = char(smConnectionEntry);
    p[1] = char(Entry.Port);
    p[2] = char(Entry.DeviceType);
    p[3] = char(Entry.SoftwareVersion);
    // The serial number is sent low byte first: 0x1234 gives 0x34 then 0x12.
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
    // A negative Length counts as 0 and Length is capped at the payload size; at() yields 0 past
    // that, so a short payload decodes the missing fields as zero. Byte 0, the message type, is
    // not checked.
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
    TcpClient& client = DataAccessForm().ZemtIdTCPClient;
    client.Host = Host;
    client.Port = Port;
    client.ConnectTimeout = ServerConnectTimeout;
    client.connect(); // raises when no connection can be made
    // The connected state is checked even though connect() raises on failure.
    if (!client.connected())
        return false;
    client.ReadTimeout = ServerReadTimeout;
    return true;
}

void DisconnectServer() { DataAccessForm().ZemtIdTCPClient.disconnect(); }

bool ServerConnected() { return DataAccessForm().ZemtIdTCPClient.connected(); }

uint8_t TcpTransfer(const TComPort& Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength,
                    TMessageBuffer& Buffer)
{
    TcpClient& client = DataAccessForm().ZemtIdTCPClient;
    // Each transfer resets the read timeout to the form's transfer timeout, overriding the one
    // ConnectServer set.
    client.ReadTimeout = DataAccessForm().TransferReadTimeout;
    if (!client.connected() || Length == 0 || Length > MessageBufferSize)
        return rcTcpNotConnected;

    // Anything still unread belongs to an exchange that was abandoned.
    client.discardInput();
    const TFrame frame = BuildFrame(Port, Flag, Buffer.data(), Length);
    client.write(QByteArray(reinterpret_cast<const char*>(frame.Bytes.data()), int(frame.Size)));

    // A bus reply header is 'b', the bus address, control and its complement; a plain one is 'B',
    // control and complement.
    const bool bus = Port.Protocol == 1;
    const QByteArray header = client.readBytes(bus ? 4 : 3);
    const auto h = [&](int i) { return uint8_t(header[i]); };
    const uint8_t control = bus ? h(2) : h(1);
    const uint8_t complement = bus ? h(3) : h(2);
    // The complement check: control 0x85 must be followed by 0x7A.
    bool ok = uint8_t(~control) == complement;
    if (bus)
        ok = ok && h(0) == 'b' && h(1) == Port.BusAddress;
    else
        ok = ok && h(0) == 'B';
    if (!ok)
        return rcFrameError;

    Flag = (control & 0x80) ? 1 : 0;
    // The top bit of control is the flag and the low seven bits are the length minus one: 0x85
    // gives flag 1 and 6 payload bytes, so lengths run from 1 to 128.
    ReplyLength = uint8_t((control & 0x7F) + 1);
    // Reads the payload, the two checksum bytes (low first) and the 'E' end mark.
    const QByteArray rest = client.readBytes(ReplyLength + 3);
    uint16_t sum = 0;
    for (int i = 0; i < ReplyLength; ++i) {
        Buffer[i] = uint8_t(rest[i]);
        // The sum is of the payload bytes only and wraps at 16 bits.
        sum = uint16_t(sum + Buffer[i]);
    }
    const uint16_t checksum = uint16_t(uint8_t(rest[ReplyLength]) | (uint8_t(rest[ReplyLength + 1]) << 8));
    if (checksum != sum || rest[ReplyLength + 2] != 'E')
        return rcFrameError;
    return rcSuccess;
}

uint8_t GetServerConnectionList(TConnectionList& List)
{
    int i = 0;
    uint8_t result = rcSuccess;
    uint8_t replyType = 0;
    for (;;) {
        TMessageBuffer buffer{};
        // The first request starts the probe; every later one asks for the next entry.
        buffer[0] = i == 0 ? smProbeFirst : smNext;
        uint8_t replyLength = 0;
        result = serverCommand(buffer, 1, replyLength);
        if (result != rcSuccess)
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
    // The count is stored even when an exchange fails, so entries read before the error stay in
    // the list.
    List.NumberOfConnections = i;
    if (result != rcSuccess)
        return result;
    // A reply that is neither an entry nor the end of the list gives result 5.
    return replyType == smEndOfList ? rcSuccess : rcUnexpectedReply;
}

uint8_t SelectServerConnection(uint8_t PortNumber)
{
    TMessageBuffer buffer{};
    buffer[0] = smSelectPort;
    buffer[1] = PortNumber;
    uint8_t replyLength = 0;
    const uint8_t result = serverCommand(buffer, 2, replyLength);
    if (result != rcSuccess)
        return result;
    // smPortNotOpened or any other reply gives result 5.
    return buffer[0] == smPortOpened ? rcSuccess : rcUnexpectedReply;
}
