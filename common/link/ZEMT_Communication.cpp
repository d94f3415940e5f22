/*
 * Builds and checks the instrument frames and runs one request-and-reply exchange on a serial
 * port. SerialTransfer locks the port, configures it, writes the frame from BuildFrame and hands
 * ReceiveReply a reader over ReadPort. ReceiveReply then reads the header, payload and trailer in
 * three reads and checks them with CheckReplyHeader and CheckReplyTrailer. The current route is a
 * single mutex-guarded value that GetComPort and SetComPort copy whole.
 */
#include "ZEMT_Communication.h"

#include "BlockingWait.h"

#include <mutex>

namespace {

std::mutex currentPortMutex;
// tGRAFIK_V3 starts with no port, a short time-out and the slow speed.
TComPort currentPort = [] {
    TComPort p;
    p.ReadTotalTimeOut = 800;
    p.BaudRate = 9600;
    return p;
}();

bool isBus(const TComPort& Port) { return Port.Protocol == ProtocolBus; }

// ConfigurePort picks one of these two settings strings by the route's BaudRate.
const char* const DeviceControl9600 =
    "baud=9600 parity=N data=8 stop=1 to=on xon=off odsr=off octs=off dtr=on rts=on idsr=off";
const char* const DeviceControl256000 =
    "baud=256000 parity=N data=8 stop=1 to=on xon=off odsr=off octs=off dtr=on rts=on idsr=off";

} // namespace

TComPort GetComPort()
{
    std::lock_guard lock(currentPortMutex);
    // The copy is taken under the lock, so a caller never sees a route that SetComPort has only
    // half written.
    return currentPort;
}

void SetComPort(const TComPort& Port)
{
    std::lock_guard lock(currentPortMutex);
    currentPort = Port;
}

uint16_t PayloadChecksum(const uint8_t* Payload, size_t Length)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < Length; ++i)
        sum = uint16_t(sum + Payload[i]);
    return sum;
}

uint8_t ControlByte(uint8_t Length, uint8_t Flag)
{
    // Length 1..128 becomes 0..127 in bits 0..6, so Length 30 with Flag 1 gives 29 | 0x80 = 0x9D.
    // Any flag other than 1 leaves bit 7 clear. Length 0 would wrap to 0x7F, which is why
    // BuildFrame rejects it first.
    return uint8_t(((Length - 1) & 0x7F) | (Flag == 1 ? 0x80 : 0x00));
}

TFrame BuildFrame(const TComPort& Port, uint8_t Flag, const uint8_t* Payload, uint8_t Length)
{
    TFrame f;
    // An out-of-range length returns a frame of Size 0.
    if (Length == 0 || Length > MaxPayloadSize)
        return f;
    auto& b = f.Bytes;
    size_t n = 0;
    if (isBus(Port)) {
        b[n++] = FrameStartBus;
        b[n++] = Port.BusAddress;
    } else {
        b[n++] = FrameStartPlain;
    }
    const uint8_t control = ControlByte(Length, Flag);
    b[n++] = control;
    // The inverted copy lets the receiver detect a corrupted control byte without reading the
    // payload.
    b[n++] = uint8_t(~control);
    for (size_t i = 0; i < Length; ++i)
        b[n++] = Payload[i];
    const uint16_t sum = PayloadChecksum(Payload, Length);
    b[n++] = uint8_t(sum & 0xFF);
    b[n++] = uint8_t(sum >> 8);
    b[n++] = FrameEnd;
    // A 30-byte payload gives 36 bytes on a plain route and 37 on a bus route.
    f.Size = n;
    return f;
}

bool CheckReplyHeader(const uint8_t* Header, size_t Got, const TComPort& Port, bool AnyAddress)
{
    const bool bus = isBus(Port);
    const size_t asked = bus ? 4 : 3;
    // A short header fails, but the later checks still run on the zero-filled positions; only the
    // combined bool is returned.
    bool ok = Got >= asked;
    // Every check is made on the bytes as they are; bytes not received count as zero.
    auto at = [&](size_t i) -> uint8_t { return i < Got ? Header[i] : 0; };
    if (at(0) != (bus ? FrameStartBus : FrameStartPlain))
        ok = false;
    // On a bus route the reply's address must equal the port's. When AnyAddress is set and the
    // port's address is 251, any reply address passes.
    if (bus && at(1) != Port.BusAddress && !(AnyAddress && Port.BusAddress == BusAddressAny))
        ok = false;
    // The control byte sits at index 1 on a plain route and index 2 on a bus route, with its
    // complement right after it.
    const uint8_t control = at(asked - 2);
    if (at(asked - 1) != uint8_t(~control))
        ok = false;
    return ok;
}

bool CheckReplyTrailer(const uint8_t* Trailer, size_t Got, uint16_t Sum)
{
    if (Got < 3)
        return false;
    // The checksum arrives low byte first.
    const uint16_t received = uint16_t(Trailer[0] | (Trailer[1] << 8));
    return received == Sum && Trailer[2] == FrameEnd;
}

uint8_t ReceiveReply(const TReplyReader& Read, const TComPort& Port, uint8_t& Flag, uint8_t& ReplyLength,
                     TMessageBuffer& Buffer, bool AnyAddress)
{
    const size_t headerSize = isBus(Port) ? 4 : 3;
    uint8_t header[4] = {};
    size_t got = Read(header, headerSize);
    if (got == 0)
        return TransferNoReply;
    // A reader that reports more bytes than asked is clamped, so the header check never indexes
    // past the 4-byte array.
    if (got > headerSize)
        got = headerSize;
    if (!CheckReplyHeader(header, got, Port, AnyAddress))
        return TransferFrameError;

    const uint8_t control = header[headerSize - 2];
    ReplyLength = uint8_t((control & 0x7F) + 1); // 1..128: the buffer always has room
    // Flag and ReplyLength are written before the payload is read, so after a later frame error
    // they still hold the header's values.
    Flag = (control & 0x80) ? 1 : 0;

    got = Read(Buffer.data(), ReplyLength);
    // A short payload fails at once, and the trailer is then never read.
    if (got < ReplyLength)
        return TransferFrameError;
    const uint16_t sum = PayloadChecksum(Buffer.data(), ReplyLength);

    uint8_t trailer[3] = {};
    got = Read(trailer, sizeof trailer);
    if (!CheckReplyTrailer(trailer, got, sum))
        return TransferFrameError;
    return TransferSuccess;
}

void ConfigurePort(const TComPort& Port)
{
    // The results of the port calls are deliberately not checked: a failed step shows up as a failed
    // exchange right after.
    TCommTimeouts timeouts;
    GetPortTimeouts(Port.Handle, timeouts);
    // ReadTotalTimeOut is used both as the allowed gap between bytes and as the fixed total of
    // each read, with no per-byte multiplier.
    const uint32_t wait = uint32_t(Port.ReadTotalTimeOut);
    timeouts.ReadIntervalTimeout = wait;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = wait;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;

    TDeviceControl control;
    GetPortDeviceControl(Port.Handle, control);
    // Only exactly 9600 selects the slow settings; any other value, including the 0 of a default
    // TComPort, selects 256000.
    BuildDeviceControl(Port.BaudRate == 9600 ? DeviceControl9600 : DeviceControl256000, control);
    SetPortDeviceControl(Port.Handle, control);
    GetPortDeviceControl(Port.Handle, control);

    SetPortTimeouts(Port.Handle, timeouts);
    PurgePort(Port.Handle);
    GetPortTimeouts(Port.Handle, timeouts);
    PurgePort(Port.Handle);
}

uint8_t SerialTransfer(TComPort Port, uint8_t& Flag, uint8_t Length, uint8_t& ReplyLength, TMessageBuffer& Buffer)
{
    if (BlockingWait::CancelRequested())
        return TransferCancelled;
    if (Port.Handle == InvalidPortHandle)
        return TransferNoPort;
    // The lock lives until the function returns, so it covers configuring, writing and the whole
    // reply wait.
    TComPortLock lock(Port.Handle);
    ConfigurePort(Port);
    // The length is checked only after ConfigurePort, so a bad length still reconfigures and
    // purges the port.
    if (Length == 0 || Length > MaxPayloadSize)
        return TransferBadLength;

    const TFrame frame = BuildFrame(Port, Flag, Buffer.data(), Length);
    WritePort(Port.Handle, frame.Bytes.data(), frame.Size);

    const TReplyReader read = [&Port](uint8_t* Data, size_t Count) -> size_t {
        const long n = ReadPort(Port.Handle, Data, Count);
        // Errors and empty reads count as zero bytes, which ReceiveReply reports as 3 for the
        // header and 4 for anything later.
        return n > 0 ? size_t(n) : 0;
    };
    const uint8_t result = ReceiveReply(read, Port, Flag, ReplyLength, Buffer);
    // A reply wait broken off by a cancel only looks like a missing or torn reply.
    if (result != TransferSuccess && BlockingWait::CancelRequested())
        return TransferCancelled;
    return result;
}
