// The decoder of the module clock's reply against arbitrary payloads: the date and time shown for any
// reading are always valid.
//
// Input: byte 0 the module's byte order, the rest the reply payload (at most 128 bytes).
#include "ZEMT_ModuleClock.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TMessageBuffer buffer{};
    std::copy_n(data + 1, std::min(size - 1, buffer.size()), buffer.begin());
    TRealTime clock;
    const bool taken = DecodeModuleClockReply(buffer, data[0], clock);
    if (taken != (buffer[0] == 10))
        std::abort();
    if (!ModuleClockDate(clock).isValid() || !ModuleClockTime(clock).isValid())
        std::abort();
    if (taken && ModuleClockInRange(clock) && (clock.Hour > 23 || clock.Month > 12))
        std::abort();
    return 0;
}
