#pragma once
// Comparators (type 5): the typed form of their configuration block, which only the configuration
// program reads and writes:
//
//   0-16    Name              module code page; read up to the first 0 byte or 17 bytes, written as at
//                             most 16 bytes and one 0 byte (the rest of the field stays as it was)
//   17-18   ThresholdVoltage  unsigned 16-bit in the module's byte order, millivolts
//   19      PosHysteresis     step code 0..3 for 0, 5, 10, 15 mV
//   20      NegHysteresis     the same
//   21-125  not used, never written

#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <cstdint>

struct TComparatorConfiguration {
    QString Name;
    // Millivolts. The block holds 16 bits: whoever fills this keeps it within 0..ComparatorMaximumThreshold.
    int32_t ThresholdVoltage = 0;
    uint8_t PosHysteresis = 0;
    uint8_t NegHysteresis = 0;
};

constexpr int32_t ComparatorMaximumThreshold = 65535;

namespace ComparatorBlock {
constexpr uint16_t Name = 0;
constexpr uint8_t NameSize = 17;
constexpr uint16_t ThresholdVoltage = 17;
constexpr uint16_t PosHysteresis = 19;
constexpr uint16_t NegHysteresis = 20;
} // namespace ComparatorBlock

// Texts in the code page Language, the threshold in ByteOrder.
void DecodeComparatorConfiguration(const TComponentInformation& Component, TComparatorConfiguration& Config,
                                   uint8_t Language, uint8_t ByteOrder);
// The threshold goes in as its low 16 bits.
void EncodeComparatorConfiguration(const TComparatorConfiguration& Config, TComponentInformation& Component,
                                   uint8_t Language, uint8_t ByteOrder);

// Step code -> millivolts: code × 5.
int HysteresisToMillivolts(uint8_t Code);
