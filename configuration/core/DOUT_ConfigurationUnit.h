#pragma once
// Switch outputs (type 7): the typed form of their configuration block, which only the configuration
// program reads and writes. The block holds the output's state after a reset and three texts:
//
//   0       ResetStatus   byte (0 inactive, 1 active)
//   1-17    OutputName    module code page; read up to the first 0 byte or 17 bytes,
//   18-34   ActiveText      written as at most 16 bytes and one 0 byte (the rest of the field
//   35-51   InactiveText    stays as it was)
//   52-125  not used, never written

#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <cstdint>

struct TSwitchOutputConfiguration {
    uint8_t ResetStatus = 0; // the output's state after a reset: 0 inactive, 1 active
    QString OutputName;
    QString ActiveText;
    QString InactiveText;
};

namespace SwitchOutputBlock {
constexpr uint8_t TextSize = 17;
constexpr uint16_t ResetStatus = 0;
constexpr uint16_t OutputName = 1;
constexpr uint16_t ActiveText = 18;
constexpr uint16_t InactiveText = 35;
} // namespace SwitchOutputBlock

// ResetStatus is taken as the byte stands; texts in the code page Language.
void DecodeSwitchOutputConfiguration(const TComponentInformation& Component, TSwitchOutputConfiguration& Config,
                                     uint8_t Language);
void EncodeSwitchOutputConfiguration(const TSwitchOutputConfiguration& Config, TComponentInformation& Component,
                                     uint8_t Language);
