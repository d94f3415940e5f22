// Feeds arbitrary configuration blocks and data records to the transmitter decoders, and writes the
// decoded block back with the encoder.
// Input: byte order, code page, record position (2 bytes, most significant first), then the 126-byte
// configuration block, then the data block (whatever is left, possibly short).
// A decoded mean is a valid reading or the invalid-reading marker, never a number that is not finite.
#include "TRMT_Configuration.h"

#include "DecoderFuzzInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input = SplitDecoderFuzzInput(data, size, 4);
    if (!input)
        return 0;
    const uint8_t* h = input->Header;
    const uint8_t order = h[0], codePage = h[1];
    const auto position = uint16_t(h[2] << 8 | h[3]);
    const TComponentInformation& component = input->Component;
    const TByteSpan block = input->Block;

    TTransmitterConfiguration config;
    DecodeTransmitterConfiguration(component, config, codePage, order);
    if (config.SensorName.size() > 17 || config.SensorValue.size() > 17 || config.PhysicalUnit.size() > 9)
        std::abort();

    // What was read, written back, leaves every byte behind the fields alone, and a block written once
    // reads and writes back to itself.
    {
        TComponentInformation written = component;
        EncodeTransmitterConfiguration(config, written, codePage, order);
        if (!std::equal(component.ComponentConfiguration.begin() + 69, component.ComponentConfiguration.end(),
                        written.ComponentConfiguration.begin() + 69))
            std::abort();
        TTransmitterConfiguration again;
        DecodeTransmitterConfiguration(written, again, codePage, order);
        TComponentInformation twice = written;
        EncodeTransmitterConfiguration(again, twice, codePage, order);
        if (twice.ComponentConfiguration != written.ComponentConfiguration)
            std::abort();
    }

    PTrackValue value = nullptr;
    if (DecodeTransmitterData(order, config, block, position, value) != 1 || !value || value->NextValue)
        std::abort();
    const TResult& r = value->Result;
    if (!(r.MeanValue >= InvalidTransmitterValue && r.MeanValue <= TransmitterValueLimit) ||
        !std::isfinite(r.Minimum) || !std::isfinite(r.Maximum))
        std::abort();
    delete value;

    QString name, unit;
    GetTransmitterTrackNames(config, name, unit);
    return 0;
}
