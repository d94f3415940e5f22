#pragma once
// Packings by which the spectrometer dialog puts texts and small integers into the single-precision
// constants of a configuration block. The floats are bit patterns, not numbers.

#include <QString>
#include <cstdint>

// The first 8 characters (filled up with character 0), low 8 bits of each: characters 0..3 make the bits
// of First, most significant first, characters 4..7 those of Second.
void NameToFloats(const QString& Name, float& First, float& Second);

// The float whose bits are Low in 0..15, Byte3 in 16..23 and Byte4 in 24..31.
float JoinSingle(uint16_t Low, uint8_t Byte3, uint8_t Byte4);
