// The coordinator's list entry decoder over arbitrary reply payloads.
#include "ZEMT_ZigBeeAccess.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const TZigBeeChannelInfo info = DecodeZigBeeChannelInfo(TByteSpan(Data, Size));
    if (info.RequestedSoftwareVersion < 0 || info.RequestedSoftwareVersion > 0xFFFFFF)
        __builtin_trap();
    return 0;
}
