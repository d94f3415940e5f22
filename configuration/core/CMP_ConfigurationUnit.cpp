/*
 * Turns a comparator's configuration block into its typed form and back, field by field at the
 * ComparatorBlock positions. Decoding reads the name through the code page, the threshold as one
 * 16-bit word in the given byte order, and the two hysteresis bytes as raw codes. Encoding writes
 * those same positions again and leaves every other byte alone.
 */
#include "CMP_ConfigurationUnit.h"

void DecodeComparatorConfiguration(const TComponentInformation& Component, TComparatorConfiguration& Config,
                                   uint8_t Language, uint8_t ByteOrder)
{
    using namespace ComparatorBlock;
    const TByteSpan b(Component.ComponentConfiguration);
    Config.Name = BytesToText(Language, b, Name, NameSize);
    Config.ThresholdVoltage = GetWord(b, ThresholdVoltage, ByteOrder);
    Config.PosHysteresis = b[PosHysteresis];
    Config.NegHysteresis = b[NegHysteresis];
}

void EncodeComparatorConfiguration(const TComparatorConfiguration& Config, TComponentInformation& Component,
                                   uint8_t Language, uint8_t ByteOrder)
{
    using namespace ComparatorBlock;
    const TMutableByteSpan b(Component.ComponentConfiguration);
    TextToBytes(Config.Name, Language, b, Name, Name + NameSize);
    // Only the low 16 bits are stored, so a threshold of 70000 is written as 4464 and reads back
    // as that.
    PutWord(b, ThresholdVoltage, ByteOrder, uint16_t(Config.ThresholdVoltage & 0xFFFF));
    b[PosHysteresis] = Config.PosHysteresis;
    b[NegHysteresis] = Config.NegHysteresis;
}

// No range check: code 255 gives 1275 even though the block defines only codes 0..3.
int HysteresisToMillivolts(uint8_t Code) { return Code * 5; }
