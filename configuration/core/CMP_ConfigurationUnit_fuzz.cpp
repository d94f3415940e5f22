// The comparator decoder against arbitrary blocks, and the block that its encoder writes back.
//
// Input: byte 0 the module's byte order, byte 1 its code-page flag, then the 126-byte configuration
// block (a shorter block is padded with 0 bytes).
// The name comes out of at most 17 bytes, the threshold within 16 bits; writing back what was read
// keeps the threshold and the hysteresis bytes, touches no byte behind them, and a block written once
// reads and writes back to itself.
#include "CMP_ConfigurationUnit.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t order = data[0], language = data[1];
    TComponentInformation component;
    const size_t blockBytes = std::min(size - 2, component.ComponentConfiguration.size());
    std::copy_n(data + 2, blockBytes, component.ComponentConfiguration.begin());
    const TComponentConfiguration read = component.ComponentConfiguration;

    TComparatorConfiguration config;
    DecodeComparatorConfiguration(component, config, language, order);
    if (config.Name.size() > 17 || config.ThresholdVoltage < 0 || config.ThresholdVoltage > ComparatorMaximumThreshold)
        std::abort();

    EncodeComparatorConfiguration(config, component, language, order);
    const TComponentConfiguration once = component.ComponentConfiguration;
    if (!std::equal(read.begin() + 17, read.end(), once.begin() + 17))
        std::abort();
    if (std::find(once.begin(), once.begin() + 17, 0) == once.begin() + 17)
        std::abort();

    TComparatorConfiguration again;
    DecodeComparatorConfiguration(component, again, language, order);
    EncodeComparatorConfiguration(again, component, language, order);
    if (component.ComponentConfiguration != once)
        std::abort();
    return 0;
}
