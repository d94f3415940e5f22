/*
 * Tests for the switch output block codec: decoding across code pages and full-length texts, and
 * encoding into a block filled with 0xEE so that untouched bytes stay visible. A round trip shows
 * that only a 17-byte text without an end changes, and that it loses only its last byte.
 */
#include "DOUT_ConfigurationUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Copies the text bytes without a 0 byte after them; each test supplies the end itself.
void PutText(TComponentConfiguration& b, uint16_t position, const char* text)
{
    for (size_t i = 0; text[i]; ++i)
        b[position + i] = uint8_t(text[i]);
}

// Checks the run of bytes starting at position and reports failures by absolute byte index.
void ExpectBytes(const TComponentConfiguration& b, uint16_t position, const std::vector<uint8_t>& expected,
                 const std::string& what)
{
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(b[position + i], expected[i]) << what << ", byte " << position + i;
}
} // namespace

TEST(DecodeSwitchOutputConfiguration, FieldsTextsAndCodePages)
{
    struct Case {
        const char* name;
        uint8_t language;
        uint8_t resetStatus;
        QString outputName, activeText, inactiveText;
    };
    // The plain case uses language 0, because under that flag 0xC0 would decode to U+00C0 and the
    // name would no longer be "Pump".
    const Case cases[] = {
        {"plain texts", 0, 1, QStringLiteral("Pump"), QStringLiteral("on"), QStringLiteral("off")},
        // A reset status other than 0 and 1 is read as it stands.
        {"reset status 5", 0, 5, QStringLiteral("Pump"), QStringLiteral("on"), QStringLiteral("off")},
        // 0xC0 is U+0410 under the Cyrillic flag, U+00C0 under any other.
        {"Cyrillic", 2, 0, QStringLiteral("\u0410Pump"), QStringLiteral("on"), QStringLiteral("off")},
        {"Latin-1", 1, 0, QStringLiteral("\u00c0Pump"), QStringLiteral("on"), QStringLiteral("off")},
    };
    for (const Case& c : cases) {
        TComponentInformation comp;
        auto& b = comp.ComponentConfiguration;
        b.fill(0);
        b[0] = c.resetStatus;
        PutText(b, 1, c.language == 0 ? "Pump" : "\xC0Pump");
        PutText(b, 18, "on");
        PutText(b, 35, "off");
        // "off" occupies 35 to 37 and the fill puts 0 at 38, so the 'x' at 39 would appear only if
        // decoding ran past the end.
        b[39] = 'x'; // behind the end of "off": not part of the text
        TSwitchOutputConfiguration config;
        DecodeSwitchOutputConfiguration(comp, config, c.language);
        EXPECT_EQ(config.ResetStatus, c.resetStatus) << c.name;
        EXPECT_EQ(config.OutputName, c.outputName) << c.name;
        EXPECT_EQ(config.ActiveText, c.activeText) << c.name;
        EXPECT_EQ(config.InactiveText, c.inactiveText) << c.name;
    }
}

TEST(DecodeSwitchOutputConfiguration, TextsOfAllSeventeenBytesEndAtTheirField)
{
    TComponentInformation comp;
    auto& b = comp.ComponentConfiguration;
    // The 'z' fill leaves no 0 byte anywhere. Each text fills all 17 bytes and the next field
    // begins right after, so decoding must stop at the field size.
    b.fill('z');
    PutText(b, 1, "ABCDEFGHIJKLMNOPQ");
    PutText(b, 18, "abcdefghijklmnopq");
    PutText(b, 35, "0123456789ABCDEFG");
    TSwitchOutputConfiguration config;
    DecodeSwitchOutputConfiguration(comp, config, 0);
    EXPECT_EQ(config.OutputName, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(config.ActiveText, QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(config.InactiveText, QStringLiteral("0123456789ABCDEFG"));
}

TEST(EncodeSwitchOutputConfiguration, EveryFieldAtItsPosition)
{
    TSwitchOutputConfiguration config;
    config.ResetStatus = 1;
    // 19 characters are cut to "Sampling pump No" (16 bytes), and a 0 goes at byte 17.
    config.OutputName = QStringLiteral("Sampling pump No. 2"); // 19 characters
    config.ActiveText = QStringLiteral("running");
    config.InactiveText = QString(QChar(0x0444)); // U+0444 is byte 0xF4 under the Cyrillic flag
    TComponentInformation comp;
    auto& b = comp.ComponentConfiguration;
    b.fill(0xEE);
    EncodeSwitchOutputConfiguration(config, comp, 2);
    ExpectBytes(b, 0, {1}, "reset status");
    ExpectBytes(b, 1, {'S', 'a', 'm', 'p', 'l', 'i', 'n', 'g', ' ', 'p', 'u', 'm', 'p', ' ', 'N', 'o', 0}, "name");
    // "running" takes bytes 18 to 24 and its 0 goes at 25. Byte 26 still holds 0xEE, so the rest
    // of the field is not cleared.
    ExpectBytes(b, 18, {'r', 'u', 'n', 'n', 'i', 'n', 'g', 0, 0xEE}, "active text");
    // Under flag 2, U+0444 is written as the single byte 0xF4, followed by its 0.
    ExpectBytes(b, 35, {0xF4, 0, 0xEE}, "inactive text");
    for (size_t i = 52; i < b.size(); ++i)
        EXPECT_EQ(b[i], 0xEE) << "unused byte " << i;
}

TEST(EncodeSwitchOutputConfiguration, ABlockReadAndWrittenBack)
{
    struct Case {
        const char* name;
        const char* outputName;
        std::vector<size_t> changed; // bytes that become 0
    };
    const Case cases[] = {
        {"short texts come back byte for byte", "Pump", {}},
        // 17 bytes without an end come back as their first 16 and a 0 byte.
        {"a name of 17 bytes loses its last", "ABCDEFGHIJKLMNOPQ", {17}},
    };
    for (const Case& c : cases) {
        for (uint8_t language : {0, 2}) {
            TComponentInformation comp;
            auto& b = comp.ComponentConfiguration;
            // Distinct bytes 0x80 + i make any rewritten or shifted byte visible in the
            // comparison.
            for (size_t i = 0; i < b.size(); ++i)
                b[i] = uint8_t(0x80 + i);
            // A reset status outside 0 and 1 must also come back unchanged.
            b[0] = 5;
            PutText(b, 1, c.outputName);
            // A shorter name gets a 0 right after it. A 17-byte name gets none, so the encoder's 0
            // at byte 17 is the only change.
            if (std::string(c.outputName).size() < 17)
                b[1 + std::string(c.outputName).size()] = 0;
            // These end the active text after 7 bytes (18 to 24) and the inactive text after 5
            // bytes (35 to 39).
            b[25] = 0;
            b[40] = 0;
            const TComponentConfiguration read = b;
            TSwitchOutputConfiguration config;
            DecodeSwitchOutputConfiguration(comp, config, language);
            EncodeSwitchOutputConfiguration(config, comp, language);
            for (size_t i = 0; i < b.size(); ++i) {
                const bool zeroed = std::find(c.changed.begin(), c.changed.end(), i) != c.changed.end();
                EXPECT_EQ(b[i], zeroed ? 0 : read[i]) << c.name << ", code page " << int(language) << ", byte " << i;
            }
        }
    }
}
