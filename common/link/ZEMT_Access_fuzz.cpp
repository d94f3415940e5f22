// The decoders of the command replies against arbitrary reply payloads: no payload may crash them or
// yield a text longer than its field.
//
// Input: byte 0 is the module byte order, byte 1 the code page, the rest the reply payload (at most
// 128 bytes; the buffer behind a shorter payload is zero, as the commands leave it).
#include "ZEMT_Access.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t byteOrder = data[0];
    const uint8_t codePage = data[1];
    TMessageBuffer buffer{};
    std::copy_n(data + 2, std::min(size - 2, buffer.size()), buffer.begin());

    const TModuleSettings settings = DecodeModuleSettings(buffer, byteOrder);
    TMessageBuffer encoded{};
    EncodeModuleSettings(settings, byteOrder, encoded);
    if (!std::equal(encoded.begin() + 1, encoded.begin() + 22, buffer.begin() + 1))
        std::abort(); // the wire form goes back and forth unchanged

    const TCycleInformation cycle = DecodeCycleHeader(buffer, codePage, byteOrder);
    if (cycle.Name.size() > 17)
        std::abort();

    const TRecentReadings readings = DecodeRecentReadings(buffer);
    for (const QString* t : {&readings.Text1, &readings.Text2, &readings.Text3, &readings.Text4, &readings.Text5})
        if (t->size() > 17)
            std::abort();
    if (readings.GpsText.size() > 41 || readings.ValueCount != buffer[0])
        std::abort();

    const TZEMT_ModuleID id = DecodeModuleID(buffer);
    if (id.ByteOrder != (id.DeviceType == 4 ? 1 : 0))
        std::abort();
    const TComponentInformation component = DecodeComponentInformation(buffer, byteOrder);
    if (component.ComponentName.size() > 9)
        std::abort();
    return 0;
}
