// Feeds arbitrary configuration blocks and data records to the regulator decoders, writes the decoded
// block back with the encoder and inverts the characteristics.
// Input: byte order, code page, record position (2 bytes, most significant first), then the 126-byte
// configuration block, then the data block (whatever is left, possibly short).
// A decoded value must never carry a number that is not finite into a track.
#include "VREG_ConfigurationUnit.h"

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

    TVREG_Configuration config;
    DecodeVREGConfiguration(component, config, codePage, order);
    if (config.Tolerance > VREGMaximumTolerance || config.RegulatorName.size() > 17 || config.InputUnit.size() > 9 ||
        config.OutputValue.size() > 17 || config.OutputUnit.size() > 9)
        std::abort();

    // What was read, written back, leaves every byte behind the fields alone, and a block written once
    // reads and writes back to itself.
    {
        TComponentInformation written = component;
        EncodeVREGConfiguration(config, written, codePage, order);
        if (!std::equal(component.ComponentConfiguration.begin() + 124, component.ComponentConfiguration.end(),
                        written.ComponentConfiguration.begin() + 124))
            std::abort();
        TVREG_Configuration again;
        DecodeVREGConfiguration(written, again, codePage, order);
        TComponentInformation twice = written;
        EncodeVREGConfiguration(again, twice, codePage, order);
        if (twice.ComponentConfiguration != written.ComponentConfiguration)
            std::abort();
    }

    PTrackValue value = nullptr;
    if (DecodeVREGData(config, block, position, value, order) != 1 || !value || value->NextValue)
        std::abort();
    const TResult& r = value->Result;
    if (!std::isfinite(r.MeanValue) || !std::isfinite(r.Minimum) || !std::isfinite(r.Maximum))
        std::abort();
    delete value;

    // The inverse of either characteristic is a finite voltage or NaN, never an infinity.
    for (const TSensorCharacteristic* c : {&config.InputCharacteristic, &config.OutputCharacteristic}) {
        const double x = ApplyInverseSensorCharacteristic(config.StartUpVoltage, *c);
        if (std::isinf(x))
            std::abort();
    }

    QString name, unit;
    GetVREGTrackNames(config, name, unit);
    return 0;
}
