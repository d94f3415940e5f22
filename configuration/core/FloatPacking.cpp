/*
 * Packs text bytes and integer parts into the bit patterns of floats through std::bit_cast.
 * Characters past the end of the text count as 0, so "Rn" gives 0x526E0000.
 */
#include "FloatPacking.h"

#include <bit>

namespace {

uint32_t charBits(const QString& text, int i) { return i < text.size() ? uint32_t(text.at(i).unicode() & 0xFF) : 0; }

uint32_t fourChars(const QString& text, int from)
{
    return charBits(text, from) << 24 | charBits(text, from + 1) << 16 | charBits(text, from + 2) << 8
        | charBits(text, from + 3);
}

} // namespace

void NameToFloats(const QString& Name, float& First, float& Second)
{
    First = std::bit_cast<float>(fourChars(Name, 0));
    Second = std::bit_cast<float>(fourChars(Name, 4));
}

float JoinSingle(uint16_t Low, uint8_t Byte3, uint8_t Byte4)
{
    return std::bit_cast<float>(uint32_t(Low) | uint32_t(Byte3) << 16 | uint32_t(Byte4) << 24);
}
