// The switch output decoder against arbitrary blocks, and the block that its encoder writes back.
//
// Input: byte 0 the module's code-page flag, then the 126-byte configuration block (a shorter block is
// padded with 0 bytes).
// Every text comes out of at most 17 bytes; writing back what was read touches no byte behind the
// texts, and a block written once reads and writes back to itself.
#include "DOUT_ConfigurationUnit.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t language = data[0];
    TComponentInformation component;
    const size_t blockBytes = std::min(size - 1, component.ComponentConfiguration.size());
    std::copy_n(data + 1, blockBytes, component.ComponentConfiguration.begin());
    const TComponentConfiguration read = component.ComponentConfiguration;

    TSwitchOutputConfiguration config;
    DecodeSwitchOutputConfiguration(component, config, language);
    if (config.OutputName.size() > 17 || config.ActiveText.size() > 17 || config.InactiveText.size() > 17)
        std::abort();
    if (config.ResetStatus != read[0])
        std::abort();

    EncodeSwitchOutputConfiguration(config, component, language);
    const TComponentConfiguration once = component.ComponentConfiguration;
    if (!std::equal(read.begin() + 52, read.end(), once.begin() + 52))
        std::abort();
    for (size_t field : {1u, 18u, 35u})
        if (std::find(once.begin() + field, once.begin() + field + 17, 0) == once.begin() + field + 17)
            std::abort();

    TSwitchOutputConfiguration again;
    DecodeSwitchOutputConfiguration(component, again, language);
    EncodeSwitchOutputConfiguration(again, component, language);
    if (component.ComponentConfiguration != once)
        std::abort();
    return 0;
}
