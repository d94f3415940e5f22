/*
 * Tests for the comparator block codec. Decode cases place each field at a known position and
 * check it in both byte orders and two code pages. Encode cases start from a block filled with
 * 0xEE, so any byte the encoder writes stands out. A read-and-write round trip and the step-code
 * conversion are checked as well.
 */
#include "CMP_ConfigurationUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The flag 7 case below shows that any value other than 1 reads big-endian.
constexpr uint8_t Little = 1, Big = 0;

// No 0 byte is written after the text, so each test ends the text itself or relies on its fill.
void PutText(TComponentConfiguration& b, uint16_t position, const char* text)
{
    for (size_t i = 0; text[i]; ++i)
        b[position + i] = uint8_t(text[i]);
}
} // namespace

TEST(DecodeComparatorConfiguration, FieldsInBothByteOrders)
{
    struct Case {
        const char* name;
        uint8_t order;
        uint8_t hi, lo; // bytes 17 and 18
        int32_t threshold;
    };
    const Case cases[] = {
        {"big-endian 1000 mV", Big, 0x03, 0xE8, 1000},
        {"little-endian 1000 mV", Little, 0xE8, 0x03, 1000},
        // The field is unsigned: 0xFFFF is 65535 mV, not -1.
        {"big-endian 65535 mV", Big, 0xFF, 0xFF, 65535},
        {"little-endian 0x1234 read low byte first", Little, 0x34, 0x12, 0x1234},
        {"any flag but 1 is big-endian", 7, 0x12, 0x34, 0x1234},
    };
    for (const Case& c : cases) {
        TComponentInformation comp;
        auto& b = comp.ComponentConfiguration;
        // With 0xEE everywhere, only the 0 placed at byte 5 can end "Level", so the name cannot
        // run on into the fill.
        b.fill(0xEE);
        PutText(b, 0, "Level");
        b[5] = 0;
        b[17] = c.hi;
        b[18] = c.lo;
        b[19] = 2;
        // A code outside 0..3 still comes back as it stands, because the decoder copies the byte.
        b[20] = 7;
        TComparatorConfiguration config;
        DecodeComparatorConfiguration(comp, config, 0, c.order);
        EXPECT_EQ(config.Name, QStringLiteral("Level")) << c.name;
        EXPECT_EQ(config.ThresholdVoltage, c.threshold) << c.name;
        EXPECT_EQ(config.PosHysteresis, 2) << c.name;
        EXPECT_EQ(config.NegHysteresis, 7) << c.name;
    }
}

TEST(DecodeComparatorConfiguration, NameOfSeventeenBytesAndTheCodePage)
{
    TComponentInformation comp;
    auto& b = comp.ComponentConfiguration;
    b.fill(0);
    PutText(b, 0, "\xC0" "BCDEFGHIJKLMNOPQ");
    // The name fills bytes 0 to 16 with no 0 byte, so an 'A' after "Q" would show that decoding
    // read past 17 bytes.
    b[17] = 0x41; // the threshold follows at once; it is not part of the name
    TComparatorConfiguration config;
    // Language 2 maps 0xC0 to U+0410, while language 0 maps the same byte to U+00C0.
    DecodeComparatorConfiguration(comp, config, 2, Big);
    EXPECT_EQ(config.Name, QStringLiteral("\u0410BCDEFGHIJKLMNOPQ"));
    DecodeComparatorConfiguration(comp, config, 0, Big);
    EXPECT_EQ(config.Name, QStringLiteral("\u00c0BCDEFGHIJKLMNOPQ"));
}

TEST(EncodeComparatorConfiguration, EveryFieldAtItsPosition)
{
    struct Case {
        const char* name;
        uint8_t order;
        int32_t threshold;
        uint8_t at17, at18;
    };
    const Case cases[] = {
        {"big-endian 2500 mV", Big, 2500, 0x09, 0xC4},
        {"little-endian 2500 mV", Little, 2500, 0xC4, 0x09},
        {"big-endian 65535 mV", Big, 65535, 0xFF, 0xFF},
        {"little-endian 0 mV", Little, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TComparatorConfiguration config;
        // The name has 17 characters, but the field holds 16 and a 0, so "Overflow detecto" is
        // expected, with 0 at byte 16.
        config.Name = QStringLiteral("Overflow detector"); // 17 characters
        config.ThresholdVoltage = c.threshold;
        config.PosHysteresis = 3;
        config.NegHysteresis = 255;
        TComponentInformation comp;
        auto& b = comp.ComponentConfiguration;
        b.fill(0xEE);
        EncodeComparatorConfiguration(config, comp, 0, c.order);
        const std::string name = "Overflow detecto";
        for (size_t i = 0; i < name.size(); ++i)
            EXPECT_EQ(b[i], uint8_t(name[i])) << c.name << ", byte " << i;
        EXPECT_EQ(b[16], 0) << c.name;
        EXPECT_EQ(b[17], c.at17) << c.name;
        EXPECT_EQ(b[18], c.at18) << c.name;
        EXPECT_EQ(b[19], 3) << c.name;
        EXPECT_EQ(b[20], 255) << c.name;
        // Bytes 21 and up keep the 0xEE fill, because the encoder never writes past NegHysteresis.
        for (size_t i = 21; i < b.size(); ++i)
            EXPECT_EQ(b[i], 0xEE) << c.name << ", unused byte " << i;
    }
}

TEST(EncodeComparatorConfiguration, ABlockReadAndWrittenBackStaysByteForByte)
{
    for (uint8_t order : {Little, Big}) {
        for (uint8_t language : {0, 2}) {
            TComponentInformation comp;
            auto& b = comp.ComponentConfiguration;
            // Each byte gets a distinct value (0x90 + i), so a byte that is moved or rewritten to
            // a different value fails the comparison.
            for (size_t i = 0; i < b.size(); ++i)
                b[i] = uint8_t(0x90 + i);
            // Bytes 10 to 16 keep 0x9A..0xA0. This round trip passes only if encoding writes the 9
            // name bytes and one 0, and nothing more of the field.
            b[9] = 0; // the name ends early; bytes 10 to 16 stay behind its end
            const TComponentConfiguration read = b;
            TComparatorConfiguration config;
            DecodeComparatorConfiguration(comp, config, language, order);
            EncodeComparatorConfiguration(config, comp, language, order);
            EXPECT_EQ(b, read) << "order " << int(order) << ", code page " << int(language);
        }
    }
}

TEST(HysteresisToMillivolts, FiveMillivoltsAStep)
{
    const struct {
        uint8_t code;
        int millivolts;
    } cases[] = {{0, 0}, {1, 5}, {2, 10}, {3, 15}, {7, 35}, {255, 1275}};
    for (const auto& c : cases)
        EXPECT_EQ(HysteresisToMillivolts(c.code), c.millivolts) << int(c.code);
}
