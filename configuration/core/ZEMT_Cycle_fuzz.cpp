// The decoders of whole-cycle replies against arbitrary payloads: a header never yields more than 64
// steps or a name longer than 17 characters; a step reply is taken only when it holds its fields; a
// step frame never exceeds a frame's 128 bytes.
//
// Input: byte 0 the module's component count, byte 1 the code page, byte 2 the reply length, the rest
// the reply payload (at most 128 bytes; behind a shorter payload the buffer is zero, as the commands
// leave it).
#include "ZEMT_Cycle.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int n = ValueComponentCount(data[0]);
    const uint8_t codePage = data[1];
    const uint8_t replyLength = data[2];
    TMessageBuffer buffer{};
    std::copy_n(data + 3, std::min(size - 3, buffer.size()), buffer.begin());

    const TCycleInformation header = DecodeCycleHeaderReply(buffer, codePage);
    if (header.NumberOfSteps > MaxCycleSteps || header.Name.size() > 17)
        std::abort();

    TSystemStatus step;
    step.Reserved = 12345;
    const bool taken = DecodeStepReply(buffer, replyLength, n, step);
    if (taken != (replyLength >= StepReplyLength(n)) || step.Reserved != 12345)
        std::abort();

    TMessageBuffer frame{};
    const uint8_t length = EncodeStepFrame(step, n, frame);
    if (length < 9 || length > MaxPayloadSize)
        std::abort();
    TSystemStatus back;
    if (!DecodeStepReply(frame, length, n, back) || back.TimeStamp != step.TimeStamp || back.SwitchMask != step.SwitchMask)
        std::abort();

    TMessageBuffer headerWrite{};
    EncodeCycleHeaderWrite(header, data[0], codePage, headerWrite);
    if (headerWrite[23] > MaxCycleSteps || headerWrite[18] != 0)
        std::abort();
    return 0;
}
