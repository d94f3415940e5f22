// Reply reception from an arbitrary byte stream: whatever arrives, the result is 0, 3 or 4, no read
// asks for more than the frame allows and nothing is written past the 128-byte buffer.
//
// Input: byte 0 selects the route (bit 0: bus frames; bit 1: wildcard address), byte 1 the bus address,
// the rest is the stream as it arrives at the port.
#include "ZEMT_Communication.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TComPort port;
    port.Handle = 1;
    port.Protocol = (data[0] & 1) ? ProtocolBus : 0;
    port.BusAddress = (data[0] & 2) ? BusAddressAny : data[1];
    const uint8_t* stream = data + 2;
    const size_t streamSize = size - 2;

    size_t at = 0;
    size_t calls = 0;
    const TReplyReader read = [&](uint8_t* out, size_t count) -> size_t {
        if (count > size_t(MaxPayloadSize) || ++calls > 3)
            std::abort();
        const size_t n = std::min(count, streamSize - at);
        std::copy_n(stream + at, n, out);
        at += n;
        return n;
    };

    // Guard bytes around the buffer catch a write past its end.
    struct {
        uint8_t before[16];
        TMessageBuffer buffer;
        uint8_t after[16];
    } guarded;
    std::fill(std::begin(guarded.before), std::end(guarded.before), 0xA5);
    std::fill(std::begin(guarded.after), std::end(guarded.after), 0xA5);
    guarded.buffer.fill(0);

    uint8_t flag = 0xEE, length = 0;
    const uint8_t result = ReceiveReply(read, port, flag, length, guarded.buffer);
    if (result != TransferSuccess && result != TransferNoReply && result != TransferFrameError)
        std::abort();
    if (at > size_t(MaxFrameSize))
        std::abort();
    for (int i = 0; i < 16; ++i)
        if (guarded.before[i] != 0xA5 || guarded.after[i] != 0xA5)
            std::abort();
    if (result == TransferSuccess) {
        if (length < 1 || length > MaxPayloadSize || flag > 1)
            std::abort();
        // A good reply is exactly one frame, built the same way.
        if (port.Protocol != ProtocolBus) {
            const TFrame again = BuildFrame(port, flag, guarded.buffer.data(), length);
            if (!std::equal(again.Bytes.begin(), again.Bytes.begin() + ptrdiff_t(again.Size), stream))
                std::abort();
        }
    }
    return 0;
}
