// Feeds arbitrary client bytes to the frame reader as a connection's thread would: frame after frame
// until the bytes run out, directly and through a client's stream in chunks. Checks that the reader never
// steps outside the bytes it was given, always makes progress once a whole frame's worth is there, takes
// only well-formed frames, and that nothing it drops is answered. The same bytes are then a module's reply
// to a relayed frame, read as the relay reads it: passed on unchanged when whole, else judged.
#include "ZEMT_TcpServer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool wellFormed(const uint8_t* d, size_t size)
{
    if (size < 7)
        return false;
    const bool bus = d[0] == 'b';
    if (d[0] != 'B' && !bus)
        return false;
    const size_t h = bus ? 4 : 3;
    if (d[h - 1] != uint8_t(~d[h - 2]))
        return false;
    const size_t n = size_t(d[h - 2] & 0x7F) + 1;
    if (size != h + n + 3)
        return false;
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += d[h + i];
    return d[h + n] == (sum & 0xFF) && d[h + n + 1] == ((sum >> 8) & 0xFF) && d[h + n + 2] == 'E';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // An exact-size copy, so any read past the end is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[Size ? Size : 1]);
    if (Size)
        std::memcpy(bytes.get(), Data, Size);

    std::vector<std::pair<TClientFrameStatus, size_t>> direct;
    size_t at = 0;
    while (at < Size) {
        const uint8_t* p = bytes.get() + at;
        const size_t left = Size - at;
        const TClientFrame f = ReadClientFrame(p, left);
        if (f.Status == TClientFrameStatus::Incomplete) {
            check(left < ServerFrameBufferSize);
            break;
        }
        check(f.Consumed >= 1 && f.Consumed <= left && f.Consumed <= ServerFrameBufferSize);
        const TClientFrameAction action = ClientFrameAction(f, p);
        if (f.Status == TClientFrameStatus::Frame) {
            check(wellFormed(p, f.Consumed));
            check(f.PayloadOffset + f.PayloadLength + 3 == f.Consumed);
            check(action != TClientFrameAction::NoReply);
            if (action == TClientFrameAction::ServerCommand) {
                check(!f.Bus && f.flag() && f.PayloadLength <= 2);
                uint8_t reply[ServerFrameBufferSize];
                const size_t n = BuildServerReply(false, 0, uint8_t(p[f.PayloadOffset] + 4), nullptr, reply);
                check(n == 7);
            }
        } else {
            check(!wellFormed(p, f.Consumed));
            check(action == TClientFrameAction::NoReply);
        }
        direct.emplace_back(f.Status, f.Consumed);
        at += f.Consumed;
    }

    // The same bytes arriving in chunks: the stream decides exactly as the reader on the whole.
    TClientFrameStream stream;
    std::vector<std::pair<TClientFrameStatus, size_t>> streamed;
    const size_t chunk = Size ? 1 + Data[0] % 17 : 1;
    for (size_t from = 0; from < Size; from += chunk) {
        stream.Append(bytes.get() + from, std::min(chunk, Size - from));
        TClientFrame f;
        while (stream.Next(f))
            streamed.emplace_back(f.Status, f.Consumed);
    }
    check(streamed == direct);
    check(stream.Buffered() == Size - at);
    check(stream.BytesMoved() <= Size);

    // The bytes as a module's reply: three reads, each served from what is left.
    size_t offset = 0;
    const TReplyReader read = [&](uint8_t* Out, size_t Count) -> size_t {
        const size_t n = std::min(Count, Size - offset);
        if (n)
            std::memcpy(Out, bytes.get() + offset, n);
        offset += n;
        return n;
    };
    uint8_t reply[ServerFrameBufferSize];
    size_t replySize = 0;
    const uint8_t code = ReceiveModuleReply(read, reply, replySize);
    if (code == 0) {
        check(replySize >= 7 && replySize <= ServerFrameBufferSize && replySize <= Size);
        check(std::memcmp(reply, bytes.get(), replySize) == 0 && reply[replySize - 1] == 'E');
    } else {
        check((code == smNoReply && Size == 0) || code == smMalformedReply);
        check(replySize == 0);
    }
    return 0;
}
