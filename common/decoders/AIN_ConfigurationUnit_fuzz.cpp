// Feeds arbitrary configuration blocks and data records to the sensor decoders.
// Input: byte order, code page, component type, record position (2 bytes, most significant first),
// then the 126-byte configuration block, then the data block (whatever is left, possibly short).
// A decoded value must never carry a number that is not finite into a track.
#include "AIN_ConfigurationUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t Header = 5;
    if (size < Header)
        return 0;
    const uint8_t order = data[0], codePage = data[1], type = data[2];
    const auto position = uint16_t(data[3] << 8 | data[4]);
    TComponentInformation component;
    const size_t blockBytes = std::min(size - Header, component.ComponentConfiguration.size());
    std::copy_n(data + Header, blockBytes, component.ComponentConfiguration.begin());
    const TByteSpan block(data + Header + blockBytes, size - Header - blockBytes);

    TSensorConfiguration config;
    DecodeSensorConfiguration(component, config, codePage, order);
    if (config.SensorName.size() > 17 || config.SensorValue.size() > 17 || config.PhysicalUnit.size() > 9)
        std::abort();

    PTrackValue value = nullptr;
    if (DecodeSensorData(type, config, block, position, value, order) != 1 || !value || value->NextValue)
        std::abort();
    const TResult& r = value->Result;
    if (!std::isfinite(r.MeanValue) || !std::isfinite(r.Minimum) || !std::isfinite(r.Maximum) ||
        !std::isfinite(r.Deviation))
        std::abort();
    delete value;

    QString name, unit;
    GetSensorTrackNames(config, name, unit);
    return 0;
}
