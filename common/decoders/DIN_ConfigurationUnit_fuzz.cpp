// Feeds arbitrary configuration blocks and data records to the status input decoders, and writes the
// decoded block back with the encoder.
// Input: byte order, code page, sub-track index, record position (2 bytes, most significant first),
// then the 126-byte configuration block, then the data block (whatever is left, possibly short).
#include "DIN_ConfigurationUnit.h"

#include "DecoderFuzzInput.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input = SplitDecoderFuzzInput(data, size, 5);
    if (!input)
        return 0;
    const uint8_t* h = input->Header;
    const uint8_t order = h[0], codePage = h[1];
    const int subIndex = int8_t(h[2]);
    const auto position = uint16_t(h[3] << 8 | h[4]);
    const TComponentInformation& component = input->Component;
    const TByteSpan block = input->Block;

    TStatusInputConfiguration config;
    DecodeStatusInputConfiguration(component, config, codePage, order);
    if (config.InputName.size() > 17 || config.ActiveText.size() > 17 || config.InactiveText.size() > 17 ||
        config.TransitionText.size() > 17)
        std::abort();

    // What was read, written back, leaves every byte behind the fields alone, and a block written once
    // reads and writes back to itself.
    {
        TComponentInformation written = component;
        EncodeStatusInputConfiguration(config, written, codePage, order);
        if (!std::equal(component.ComponentConfiguration.begin() + 84, component.ComponentConfiguration.end(),
                        written.ComponentConfiguration.begin() + 84))
            std::abort();
        TStatusInputConfiguration again;
        DecodeStatusInputConfiguration(written, again, codePage, order);
        TComponentInformation twice = written;
        EncodeStatusInputConfiguration(again, twice, codePage, order);
        if (twice.ComponentConfiguration != written.ComponentConfiguration)
            std::abort();
    }

    PTrackValue first = nullptr;
    if (DecodeStatusInputData(block, position, first, order) != 3)
        std::abort();
    int count = 0;
    while (first) {
        const TResult& r = first->Result;
        if (r.MeanValue != r.Minimum || r.MeanValue != r.Maximum || r.Deviation != 0)
            std::abort();
        const PTrackValue next = first->NextValue;
        delete first;
        first = next;
        ++count;
    }
    if (count != 3)
        std::abort();

    QString name, unit;
    GetStatusInputTrackNames(subIndex, config, name, unit);
    return 0;
}
