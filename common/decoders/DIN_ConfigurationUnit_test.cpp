/*
 * Tests the status input decoders and encoder. The decoder tests fill blocks by hand with PutText
 * and PutLongWord, so the expected values do not depend on the encoder. They cover field positions
 * in both byte orders, texts read through a code page, the three values per data record, short
 * blocks, and track names with their translation. The encoder tests compare exact bytes against a
 * 0xEE sentinel and then check the round trip through the decoder. Chains returned by
 * DecodeStatusInputData are released with FreeChain.
 */
#include "DIN_ConfigurationUnit.h"

#include "Localizer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// 1 selects little-endian and 0 big-endian, as the expected byte sequences in the encoder cases
// show.
constexpr uint8_t Little = 1, Big = 0;

// Writes no terminating 0, so a text ends only where the block already holds 0; a 17-character
// text fills its whole field.
void PutText(TComponentConfiguration& b, uint16_t position, const char* text)
{
    for (size_t i = 0; text[i]; ++i)
        b[position + i] = uint8_t(text[i]);
}

TStatusInputConfiguration Named(const char* input, const char* active, const char* inactive, const char* transition)
{
    TStatusInputConfiguration c;
    c.InputName = QString::fromLatin1(input);
    c.ActiveText = QString::fromLatin1(active);
    c.InactiveText = QString::fromLatin1(inactive);
    c.TransitionText = QString::fromLatin1(transition);
    return c;
}

// Walks NextValue and deletes each node, the release DecodeStatusInputData leaves to its caller.
void FreeChain(PTrackValue v)
{
    while (v) {
        const PTrackValue next = v->NextValue;
        delete v;
        v = next;
    }
}
} // namespace

TEST(StatusInputConfiguration, EveryFieldAtItsPositionInBothByteOrders)
{
    for (uint8_t order : {Little, Big}) {
        TComponentInformation comp;
        auto& b = comp.ComponentConfiguration;
        // Zeroing the block first gives the short texts their terminating 0 bytes.
        b.fill(0);
        PutText(b, 0, "Door");
        PutText(b, 17, "open");
        PutText(b, 34, "closed");
        // With no 0 in all 17 bytes, decoding must stop at the field's end instead of running on
        // into the bytes at 68.
        PutText(b, 51, "ABCDEFGHIJKLMNOPQ"); // all 17 bytes, no zero
        PutLongWord(1000, b, 68, order);
        // uint32_t(-2) is 0xFFFFFFFE, which must come back as the signed -2.
        PutLongWord(uint32_t(-2), b, 72, order);
        // Four distinct bytes, so reading in the wrong byte order would give a different value.
        PutLongWord(0x01020304, b, 76, order);
        b[80] = 5;
        // 0xFF must be read as the signed index -1.
        b[81] = 0xFF;
        b[82] = 127;
        b[83] = 2;
        // The 0xEE bytes from 84 onward must not show up in any decoded field.
        for (size_t i = 84; i < b.size(); ++i)
            b[i] = 0xEE;
        TStatusInputConfiguration c;
        DecodeStatusInputConfiguration(comp, c, 0, order);
        EXPECT_EQ(c.InputName, QStringLiteral("Door"));
        EXPECT_EQ(c.ActiveText, QStringLiteral("open"));
        EXPECT_EQ(c.InactiveText, QStringLiteral("closed"));
        EXPECT_EQ(c.TransitionText, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        EXPECT_EQ(c.ActiveAlarm, 1000);
        EXPECT_EQ(c.InactiveAlarm, -2);
        EXPECT_EQ(c.TransitionAlarm, 0x01020304);
        EXPECT_EQ(c.ActiveAlarmIndex, 5);
        EXPECT_EQ(c.InactiveAlarmIndex, -1);
        EXPECT_EQ(c.TransitionAlarmIndex, 127);
        EXPECT_EQ(c.AlertFlags, 2);
    }
}

TEST(StatusInputConfiguration, TextsFollowTheCodePage)
{
    TComponentInformation comp;
    comp.ComponentConfiguration.fill(0);
    // One byte with the rest 0: code page 2 must give U+0411 and code page 1 U+00C1, so the code
    // page alone decides the text.
    comp.ComponentConfiguration[0] = 0xC1;
    TStatusInputConfiguration c;
    DecodeStatusInputConfiguration(comp, c, 2, Little);
    EXPECT_EQ(c.InputName, QString(QChar(0x0411)));
    DecodeStatusInputConfiguration(comp, c, 1, Little);
    EXPECT_EQ(c.InputName, QString(QChar(0xC1)));
}

TEST(StatusInputData, ThreeEqualValuesPerQuantity)
{
    // The cases include zero and the int32 extremes; -2147483647 - 1 spells INT32_MIN without
    // overflowing a literal.
    struct Case {
        int32_t active, inactive, transitions;
    } cases[] = {{100, 500, 7}, {0, 0, 0}, {-1, 2147483647, -2147483647 - 1}};
    for (uint8_t order : {Little, Big}) {
        for (const auto& c : cases) {
            // The 0x33 filler around the record would surface if the decoder read at the wrong
            // offsets.
            std::vector<uint8_t> block(50, 0x33);
            PutLongWord(uint32_t(c.active), block, 30, order);
            PutLongWord(uint32_t(c.inactive), block, 34, order);
            PutLongWord(uint32_t(c.transitions), block, 38, order);
            // The record starts at 30, so its three values lie at 30, 34 and 38.
            const auto r = StatusInputDataResults(block, 30, order);
            const double expected[] = {double(c.active), double(c.inactive), double(c.transitions)};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(r[i].MeanValue, expected[i]);
                EXPECT_EQ(r[i].Minimum, expected[i]);
                EXPECT_EQ(r[i].Maximum, expected[i]);
                EXPECT_EQ(r[i].Deviation, 0);
                // Each quantity is one reading, so mean, minimum and maximum agree, and deviation
                // and specifier are 0.
                EXPECT_EQ(r[i].Specifier, 0);
            }
        }
    }
}

TEST(StatusInputData, DecodeChainsThreeValuesInOrder)
{
    std::vector<uint8_t> block(12, 0);
    PutLongWord(100, block, 0, Big);
    PutLongWord(500, block, 4, Big);
    PutLongWord(7, block, 8, Big);
    PTrackValue first = nullptr;
    ASSERT_EQ(DecodeStatusInputData(block, 0, first, Big), 3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->NextValue, nullptr);
    ASSERT_NE(first->NextValue->NextValue, nullptr);
    // Exactly three nodes: the third one's NextValue ends the chain.
    EXPECT_EQ(first->NextValue->NextValue->NextValue, nullptr);
    EXPECT_EQ(first->Result.MeanValue, 100);
    EXPECT_EQ(first->NextValue->Result.MeanValue, 500);
    EXPECT_EQ(first->NextValue->NextValue->Result.MeanValue, 7);
    for (PTrackValue v = first; v; v = v->NextValue)
        EXPECT_EQ(v->BasicData, nullptr);
    FreeChain(first);
}

TEST(StatusInputData, NeverReadsPastTheRecordItIsGiven)
{
    // 65528 is the last 4-byte-aligned position below the 16-bit limit. 65528 + 8 computed as
    // uint16_t wraps to 0, where the 0x11 bytes must not be read.
    std::vector<uint8_t> block(65536, 0x11);
    PutLongWord(100, block, 65528, Little);
    PutLongWord(500, block, 65532, Little);
    // The transitions would lie past the end: they count as 0, not as the block's first bytes.
    auto r = StatusInputDataResults(block, 65528, Little);
    // The first two values fit inside the block and are read normally.
    EXPECT_EQ(r[0].MeanValue, 100);
    EXPECT_EQ(r[1].MeanValue, 500);
    EXPECT_EQ(r[2].MeanValue, 0);

    // Cutting the block at 65534 leaves only 2 of the inactive time's 4 bytes, so it reads as 0
    // while the active time stays whole.
    r = StatusInputDataResults(TByteSpan(block).first(65534), 65528, Little);
    EXPECT_EQ(r[0].MeanValue, 100);
    EXPECT_EQ(r[1].MeanValue, 0);

    // A Position equal to the block size leaves no record at all, so the values read as 0.
    r = StatusInputDataResults(TByteSpan(block).first(10), 10, Little);
    EXPECT_EQ(r[0].MeanValue, 0);
}

TEST(StatusInputTrackNames, BySubIndex)
{
    // A name joins InputName and the quantity text with '-'. The unit is "s" for both times and
    // "0->1" for transitions.
    const TStatusInputConfiguration c = Named("Door", "open", "closed", "opened");
    struct Case {
        int subIndex;
        const char *name, *unit;
    } cases[] = {
        {0, "Door-open", "s"},
        {1, "Door-closed", "s"},
        {2, "Door-opened", "0->1"},
        {3, "unknown", "unknown"},
        {-1, "unknown", "unknown"},
    };
    for (const auto& k : cases) {
        QString name, unit;
        GetStatusInputTrackNames(k.subIndex, c, name, unit);
        EXPECT_EQ(name, QString::fromLatin1(k.name)) << k.subIndex;
        EXPECT_EQ(unit, QString::fromLatin1(k.unit)) << k.subIndex;
    }
}

TEST(StatusInputTrackNames, UnknownIsTranslatedAsASharedText)
{
    QTemporaryDir dir;
    // The test writes its own language file into a temporary directory, so it does not depend on
    // any installed translation.
    const QString path = dir.filePath(QStringLiteral("languages_tGtStQ.i18n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Two entries for unknown carry different German texts, and the expected unbekannt shows that
    // the line marked * is used. The * entry for s would turn the time unit into FALSCH, so the
    // unchanged s at sub-track 0 shows that the unit is not translated.
    f.write("cultures\ten-US\tde-DE\n"
            "\tunknown\t\tFALSCH\n"
            "*\tunknown\t\tunbekannt\n"
            "*\ts\t\tFALSCH\n");
    f.close();
    ASSERT_TRUE(Localizer::createShared().load(path));
    // Index 1 is de-DE, the second culture on the header line.
    Localizer::shared()->setCurrentCultureIndex(1);
    QString name, unit;
    GetStatusInputTrackNames(5, Named("Door", "open", "closed", "opened"), name, unit);
    EXPECT_EQ(name, QStringLiteral("unbekannt"));
    EXPECT_EQ(unit, QStringLiteral("unbekannt"));
    GetStatusInputTrackNames(0, Named("Door", "open", "closed", "opened"), name, unit);
    EXPECT_EQ(unit, QStringLiteral("s"));
    Localizer::destroyShared();
}

namespace {
// A block whose every byte is 0xEE, so that a byte the encoder leaves alone shows.
TComponentInformation Sentinel()
{
    TComponentInformation comp;
    comp.ComponentConfiguration.fill(0xEE);
    return comp;
}

// Bytes at [position, position + expected.size()) equal expected, named by the case.
void ExpectBytes(const TComponentConfiguration& b, uint16_t position, const std::vector<uint8_t>& expected,
                 const std::string& what)
{
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(b[position + i], expected[i]) << what << ", byte " << position + i;
}
} // namespace

TEST(EncodeStatusInputConfiguration, EveryFieldAtItsPositionInBothByteOrders)
{
    struct Case {
        const char* name;
        uint8_t order;
        std::vector<uint8_t> active, inactive, transitions;
    };
    const Case cases[] = {
        // 1000 = 0x3E8; -2 = 0xFFFFFFFE; 16909060 = 0x01020304.
        {"big-endian", Big, {0x00, 0x00, 0x03, 0xE8}, {0xFF, 0xFF, 0xFF, 0xFE}, {0x01, 0x02, 0x03, 0x04}},
        {"little-endian", Little, {0xE8, 0x03, 0x00, 0x00}, {0xFE, 0xFF, 0xFF, 0xFF}, {0x04, 0x03, 0x02, 0x01}},
    };
    for (const Case& c : cases) {
        // The 20-character transition text is longer than the field can take.
        TStatusInputConfiguration config = Named("Door", "open", "closed", "ABCDEFGHIJKLMNOPQRST");
        config.ActiveAlarm = 1000;
        config.InactiveAlarm = -2;
        config.TransitionAlarm = 16909060;
        config.ActiveAlarmIndex = 5;
        config.InactiveAlarmIndex = -1;
        config.TransitionAlarmIndex = 127;
        config.AlertFlags = 2;
        TComponentInformation comp = Sentinel();
        EncodeStatusInputConfiguration(config, comp, 0, c.order);
        const auto& b = comp.ComponentConfiguration;
        // After "Door" and its 0 comes the sentinel, and byte 16, the field's last, also stays
        // 0xEE: the encoder touches no byte past the terminator.
        ExpectBytes(b, 0, {'D', 'o', 'o', 'r', 0, 0xEE}, c.name);
        ExpectBytes(b, 16, {0xEE}, c.name);
        ExpectBytes(b, 17, {'o', 'p', 'e', 'n', 0, 0xEE}, c.name);
        ExpectBytes(b, 34, {'c', 'l', 'o', 's', 'e', 'd', 0, 0xEE}, c.name);
        // A text of 20 characters keeps its first 16 and the field's last byte becomes its end.
        ExpectBytes(b, 51, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0},
                    c.name);
        ExpectBytes(b, 68, c.active, c.name);
        ExpectBytes(b, 72, c.inactive, c.name);
        ExpectBytes(b, 76, c.transitions, c.name);
        ExpectBytes(b, 80, {5, 0xFF, 127, 2}, c.name);
        // Every byte from 84 to the end must still hold the sentinel.
        for (size_t i = 84; i < b.size(); ++i)
            EXPECT_EQ(b[i], 0xEE) << c.name << ", unused byte " << i;
    }
}

TEST(EncodeStatusInputConfiguration, RoundTripsThroughTheDecoder)
{
    struct Case {
        const char* name;
        uint8_t order, codePage;
        QString input;
    };
    // The cases cover both byte orders, a non-ASCII character in code page 0, a non-Latin text in
    // code page 2, and a 16-character text, the longest that fits before the field's 0.
    const Case cases[] = {
        {"big-endian, Latin-1", Big, 0, QStringLiteral("T\u00fcr")},
        {"little-endian, Latin-1", Little, 0, QStringLiteral("Pumpe")},
        {"Cyrillic code page", Big, 2, QStringLiteral("\u0414\u0432\u0435\u0440\u044c")},
        {"sixteen characters", Little, 0, QStringLiteral("0123456789abcdef")},
    };
    for (const Case& c : cases) {
        TStatusInputConfiguration config = Named("", "an", "aus", "Wechsel");
        config.InputName = c.input;
        // Extreme thresholds check sign and byte order together; index -1 must come back as -1
        // through its unsigned byte.
        config.ActiveAlarm = INT32_MIN;
        config.InactiveAlarm = INT32_MAX;
        config.TransitionAlarm = 1000000;
        config.ActiveAlarmIndex = 61;
        config.InactiveAlarmIndex = 0;
        config.TransitionAlarmIndex = -1;
        config.AlertFlags = 3;
        TComponentInformation comp = Sentinel();
        EncodeStatusInputConfiguration(config, comp, c.codePage, c.order);
        TStatusInputConfiguration back;
        DecodeStatusInputConfiguration(comp, back, c.codePage, c.order);
        EXPECT_EQ(back.InputName, c.input) << c.name;
        EXPECT_EQ(back.ActiveText, config.ActiveText) << c.name;
        EXPECT_EQ(back.InactiveText, config.InactiveText) << c.name;
        EXPECT_EQ(back.TransitionText, config.TransitionText) << c.name;
        EXPECT_EQ(back.ActiveAlarm, INT32_MIN) << c.name;
        EXPECT_EQ(back.InactiveAlarm, INT32_MAX) << c.name;
        EXPECT_EQ(back.TransitionAlarm, 1000000) << c.name;
        EXPECT_EQ(back.ActiveAlarmIndex, 61) << c.name;
        EXPECT_EQ(back.InactiveAlarmIndex, 0) << c.name;
        EXPECT_EQ(back.TransitionAlarmIndex, -1) << c.name;
        EXPECT_EQ(back.AlertFlags, 3) << c.name;
    }
}

TEST(EncodeStatusInputConfiguration, ABlockReadAndWrittenBackChangesOnlyFullLengthTexts)
{
    TComponentInformation comp;
    auto& b = comp.ComponentConfiguration;
    // 0x20 + i % 90 yields non-zero bytes, so a text ends only where a 0 is placed.
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(0x20 + i % 90);
    // Every text ends early except the transition text, which fills its 17 bytes.
    b[3] = 0;
    // Together with byte 3, these zeros end the input name, active and inactive texts inside their
    // fields.
    b[20] = 0;
    b[40] = 0;
    TStatusInputConfiguration config;
    DecodeStatusInputConfiguration(comp, config, 0, Big);
    const TComponentConfiguration read = b;
    EncodeStatusInputConfiguration(config, comp, 0, Big);
    // Re-encoding writes each short text back with its own 0 and leaves the rest of its field
    // alone. Only the full 17-byte transition text comes back as 16 bytes plus a 0 at byte 67, its
    // field's last, so that byte alone changes.
    for (size_t i = 0; i < b.size(); ++i)
        EXPECT_EQ(b[i], i == 67 ? 0 : read[i]) << "byte " << i;
}
