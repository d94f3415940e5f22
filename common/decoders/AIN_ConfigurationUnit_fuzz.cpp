// Feeds arbitrary configuration blocks and data records to the sensor decoders.
// Input: byte order, code page, component type, record position (2 bytes, most significant first),
// then the 126-byte configuration block, then the data block (whatever is left, possibly short).
// A decoded value must never carry a number that is not finite into a track, and encoding the decoded
// configuration gives the block back: every byte but a text that filled its whole field without a zero.
#include "AIN_ConfigurationUnit.h"

#include "DecoderFuzzInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input = SplitDecoderFuzzInput(data, size, 5);
    if (!input)
        return 0;
    const uint8_t* h = input->Header;
    const uint8_t order = h[0], codePage = h[1], type = h[2];
    const auto position = uint16_t(h[3] << 8 | h[4]);
    const TComponentInformation& component = input->Component;
    const TByteSpan block = input->Block;

    TSensorConfiguration config;
    DecodeSensorConfiguration(component, config, codePage, order);
    if (config.SensorName.size() > 17 || config.SensorValue.size() > 17 || config.PhysicalUnit.size() > 9)
        std::abort();

    TComponentInformation encoded = component;
    EncodeSensorConfiguration(config, encoded, codePage, order);
    const auto& in = component.ComponentConfiguration;
    const auto& out = encoded.ComponentConfiguration;
    for (const auto& [at, size] : {std::pair<size_t, size_t>{SensorBlock::SensorName, SensorBlock::SensorNameSize},
                                   {SensorBlock::SensorValue, SensorBlock::SensorValueSize},
                                   {SensorBlock::PhysicalUnit, SensorBlock::PhysicalUnitSize}}) {
        const bool closed = std::find(in.begin() + at, in.begin() + at + size - 1, 0) != in.begin() + at + size - 1;
        if (closed && !std::equal(in.begin() + at, in.begin() + at + size, out.begin() + at))
            std::abort();
    }
    if (in[0] != out[0] || !std::equal(in.begin() + SensorBlock::TransferFunction, in.end(),
                                       out.begin() + SensorBlock::TransferFunction))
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
