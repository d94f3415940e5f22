/*
 * Tests the transmitter decoders and encoder against hand-built configuration blocks and data
 * records whose every byte is known. The tests cover field positions in both byte orders, text
 * fields that end at their field and follow the code page, and the valid range of a decoded mean.
 * They also check reads at the very end of a 16-bit addressed block, the single unlinked value
 * DecodeTransmitterData allocates, and writing a configuration back byte for byte. The helpers
 * write raw bytes, so each expectation can be traced to an offset.
 */
#include "TRMT_Configuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// ByteOrder arguments as the test messages label them: 1 is little-endian, 0 is big-endian.
constexpr uint8_t Little = 1, Big = 0;
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Copies the characters without a terminating 0; the caller's earlier fill supplies the end, or,
// for a text as long as its field, nothing does.
void PutText(TComponentConfiguration& b, uint16_t position, const char* text)
{
    for (size_t i = 0; text[i]; ++i)
        b[position + i] = uint8_t(text[i]);
}

// The data decoder takes its unit factor from the configuration, and that is the only member these
// data tests vary.
TTransmitterConfiguration WithFactor(float factor)
{
    TTransmitterConfiguration c;
    c.UnitFactor = factor;
    return c;
}

// Record layout the data decoder reads: four leading bytes with a fixed pattern, the sum as a
// single at +4, the count as a long word at +8, the lowest at +12 and the highest at +16, 20 bytes
// in all.
void PutTransmitterRecord(std::vector<uint8_t>& block, uint16_t p, uint8_t order, float sum, int32_t n, float lowest,
                          float highest)
{
    PutLongWord(0xDEADBEEF, block, p, order);
    PutSingle(block, uint16_t(p + 4), order, sum);
    PutLongWord(uint32_t(n), block, uint16_t(p + 8), order);
    PutSingle(block, uint16_t(p + 12), order, lowest);
    PutSingle(block, uint16_t(p + 16), order, highest);
}
} // namespace

TEST(TransmitterConfiguration, EveryFieldAtItsPositionInBothByteOrders)
{
    for (uint8_t order : {Little, Big}) {
        TComponentInformation comp;
        auto& b = comp.ComponentConfiguration;
        b.fill(0);
        // The name takes all 17 bytes with no 0 of its own, so the value's first byte at 17 must
        // not be read into it.
        PutText(b, 0, "ABCDEFGHIJKLMNOPQ"); // all 17 bytes
        PutText(b, 17, "Pressure");
        PutText(b, 34, "hPa");
        PutSingle(b, 43, order, 0.01f);
        b[47] = 4;
        PutSingle(b, 48, order, 900.0f);
        PutSingle(b, 52, order, 1100.0f);
        // 0xFF is expected back as -1 and 0xFE at byte 67 as -2, so the index bytes are read as
        // signed.
        b[56] = 0xFF;
        b[57] = 127;
        PutSingle(b, 58, order, 950.0f);
        PutSingle(b, 62, order, 1050.0f);
        b[66] = 3;
        b[67] = 0xFE;
        b[68] = 1;
        // Filler behind the last field at 68; the expected values show these bytes do not leak
        // into any field.
        for (size_t i = 69; i < b.size(); ++i)
            b[i] = 0xEE;
        TTransmitterConfiguration c;
        DecodeTransmitterConfiguration(comp, c, 0, order);
        EXPECT_EQ(c.SensorName, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        EXPECT_EQ(c.SensorValue, QStringLiteral("Pressure"));
        EXPECT_EQ(c.PhysicalUnit, QStringLiteral("hPa"));
        EXPECT_EQ(c.UnitFactor, 0.01f);
        EXPECT_EQ(c.FormatSpecifier, 4);
        EXPECT_EQ(c.TransmitterLimits.LowerLimit, 900.0f);
        EXPECT_EQ(c.TransmitterLimits.UpperLimit, 1100.0f);
        EXPECT_EQ(c.LowerLimitAlarmIndex, -1);
        EXPECT_EQ(c.UpperLimitAlarmIndex, 127);
        EXPECT_EQ(c.TrmtWarnLimits.LowerLimit, 950.0f);
        EXPECT_EQ(c.TrmtWarnLimits.UpperLimit, 1050.0f);
        EXPECT_EQ(c.LowerLimitWarnIndex, 3);
        EXPECT_EQ(c.UpperLimitWarnIndex, -2);
        EXPECT_EQ(c.AlertFlags, 1);
    }
}

TEST(TransmitterConfiguration, TextsFollowTheCodePageAndEndAtTheirField)
{
    TComponentInformation comp;
    auto& b = comp.ComponentConfiguration;
    b.fill(0);
    // Bytes 34..42 hold the unit with no end byte, and byte 43 is a nonzero 'A', so the unit must
    // stop at its ninth byte.
    PutText(b, 34, "123456789"); // all 9 bytes; byte 43 begins the unit factor
    b[43] = 0x41;
    // Under code page 2 the single byte 0xE0 is expected to read as U+0430.
    b[17] = 0xE0;
    TTransmitterConfiguration c;
    DecodeTransmitterConfiguration(comp, c, 2, Big);
    EXPECT_EQ(c.PhysicalUnit, QStringLiteral("123456789"));
    EXPECT_EQ(c.SensorValue, QString(QChar(0x0430)));
}

TEST(TransmitterData, ValidAndInvalidReadings)
{
    // When the mean is invalid, the minimum and maximum are also expected as M. Worked cases: 300
    // / 3 = 100, times 0.5 gives 50, and the extremes 10 and 400 give 5 and 200. A factor of -2 on
    // 60 gives -120, below the bottom of -100. In the 1e12 case the maximum 2e12 lies above the
    // limit but stays, so only the mean decides validity. An infinite factor times a zero mean is
    // NaN.
    constexpr double M = InvalidTransmitterValue;
    struct Case {
        const char* what;
        float factor, sum;
        int32_t n;
        float lowest, highest;
        double mean, minimum, maximum;
    } cases[] = {
        {"mean times the unit factor", 0.5f, 300, 3, 10, 400, 50, 5, 200},
        {"n = 0 gives the mean 0", 2, 300, 0, 10, 40, 0, 20, 80},
        {"negative n gives the mean 0", 2, 300, -4, 10, 40, 0, 20, 80},
        {"exactly -100 is a valid reading", 1, -200, 2, -150, -50, -100, -150, -50},
        {"-100.5 is invalid", 1, -201, 2, -150, -50, M, M, M},
        {"invalid through the unit factor", -2, 60, 1, 0, 0, M, M, M},
        {"exactly 1e12 is valid", 1e6f, 1e6f, 1, 1, 2e6f, 1e12, 1e6, 2e12},
        {"beyond 1e12 is invalid", 1e6f, 1000001, 1, 1, 1, M, M, M},
        {"an infinite sum is invalid", 1, Inf, 1, 1, 1, M, M, M},
        {"a sum that is not a number is invalid", 1, NaN, 1, 1, 1, M, M, M},
        {"a unit factor that is not a number is invalid", NaN, 5, 1, 1, 1, M, M, M},
        {"an infinite factor on a zero mean is invalid", Inf, 0, 0, 1, 1, M, M, M},
        {"a non-finite extreme of a valid mean is marked", 1, 5, 1, -Inf, NaN, 5, NonFiniteValueMarker,
         NonFiniteValueMarker},
    };
    // Every case runs in both byte orders, so a field read in the wrong order would change the
    // numbers.
    for (uint8_t order : {Little, Big}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (order == Little ? " (little-endian)" : " (big-endian)"));
            // Filler 0x66 around the record at 33..52 would show up in the results if the decoder
            // read outside the record.
            std::vector<uint8_t> block(60, 0x66);
            PutTransmitterRecord(block, 33, order, c.sum, c.n, c.lowest, c.highest);
            const TResult r = TransmitterDataResult(order, WithFactor(c.factor), block, 33);
            EXPECT_DOUBLE_EQ(r.MeanValue, c.mean);
            EXPECT_DOUBLE_EQ(r.Minimum, c.minimum);
            EXPECT_DOUBLE_EQ(r.Maximum, c.maximum);
            EXPECT_EQ(r.Deviation, 0);
            EXPECT_EQ(r.Specifier, 0);
        }
    }
}

TEST(TransmitterData, NeverReadsPastTheRecordItIsGiven)
{
    std::vector<uint8_t> block(65536, 0);
    // Distinct values at the block's start would change the results if an offset from near 65535
    // wrapped round to 0.
    PutTransmitterRecord(block, 0, Big, 77, 1, 77, 77); // what a wrapped offset would find
    // 65516 + 20 = 65536, so the highest value fills the block's last four bytes. Sum 30 / 3 = 10,
    // and with factor 2 this gives mean 20, minimum 10 and maximum 30.
    PutTransmitterRecord(block, 65516, Big, 30, 3, 5, 15); // ends with the block
    const TTransmitterConfiguration config = WithFactor(2);
    TResult r = TransmitterDataResult(Big, config, block, 65516);
    EXPECT_EQ(r.MeanValue, 20);
    EXPECT_EQ(r.Minimum, 10);
    EXPECT_EQ(r.Maximum, 30);

    // Four bytes further on the largest value would lie past the end: it counts as 0, not as the
    // block's first bytes.
    r = TransmitterDataResult(Big, config, block, 65520);
    // At 65520 the highest would start at 65536, one past the end, so it reads as 0 and not as
    // byte 0. The lowest then falls on the bytes that held 15, giving 15 * 2 = 30.
    EXPECT_EQ(r.Maximum, 0);
    EXPECT_EQ(r.Minimum, 30);

    // The span ends at 65532, where the highest value starts, so only the maximum drops to 0.
    r = TransmitterDataResult(Big, config, TByteSpan(block).first(65536 - 4), 65516);
    EXPECT_EQ(r.MeanValue, 20);
    EXPECT_EQ(r.Minimum, 10);
    EXPECT_EQ(r.Maximum, 0);

    // The span ends at 65524, right after the sum, so the count reads as 0 and the mean is 0.
    r = TransmitterDataResult(Big, config, TByteSpan(block).first(65516 + 8), 65516);
    EXPECT_EQ(r.MeanValue, 0);
}

TEST(TransmitterData, DecodeAllocatesOneUnlinkedValueAndNamesTheQuantity)
{
    std::vector<uint8_t> block(20, 0);
    // -201 / 2 = -100.5 lies below -100, so the mean and the minimum are expected as the invalid
    // marker.
    PutTransmitterRecord(block, 0, Little, -201, 2, 0, 0);
    TTransmitterConfiguration config = WithFactor(1);
    config.SensorName = QStringLiteral("Barometer");
    config.SensorValue = QStringLiteral("Pressure");
    config.PhysicalUnit = QStringLiteral("hPa");
    PTrackValue value = nullptr;
    ASSERT_EQ(DecodeTransmitterData(Little, config, block, 0, value), 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->NextValue, nullptr);
    EXPECT_EQ(value->BasicData, nullptr);
    EXPECT_EQ(value->Result.MeanValue, InvalidTransmitterValue);
    EXPECT_EQ(value->Result.Minimum, InvalidTransmitterValue);
    delete value;

    QString name, unit;
    GetTransmitterTrackNames(config, name, unit);
    // The track name comes from SensorValue and not from SensorName ("Barometer").
    EXPECT_EQ(name, QStringLiteral("Pressure"));
    EXPECT_EQ(unit, QStringLiteral("hPa"));
}

TEST(EncodeTransmitterConfiguration, EveryFieldAtItsPositionInBothByteOrders)
{
    struct Case {
        const char* name;
        uint8_t order;
        // 0.5f = 3F000000, 900.0f = 44610000, 1100.0f = 44898000, -2.0f = C0000000, 1.0f = 3F800000.
        std::vector<uint8_t> half, low, high, minusTwo, one;
    };
    const Case cases[] = {
        {"big-endian", Big, {0x3F, 0, 0, 0}, {0x44, 0x61, 0, 0}, {0x44, 0x89, 0x80, 0}, {0xC0, 0, 0, 0},
         {0x3F, 0x80, 0, 0}},
        {"little-endian", Little, {0, 0, 0, 0x3F}, {0, 0, 0x61, 0x44}, {0, 0x80, 0x89, 0x44}, {0, 0, 0, 0xC0},
         {0, 0, 0x80, 0x3F}},
    };
    for (const Case& c : cases) {
        TTransmitterConfiguration config;
        // Longer than the 17-byte field: 16 characters and a 0 are expected at bytes 0..16.
        config.SensorName = QStringLiteral("Barometer in the hall"); // 21 characters
        config.SensorValue = QStringLiteral("Pressure");
        // The 9-byte unit field keeps 8 characters and puts the 0 at byte 42.
        config.PhysicalUnit = QStringLiteral("hectopascal"); // 11 characters
        config.UnitFactor = 0.5f;
        config.FormatSpecifier = 4;
        config.TransmitterLimits = {900.0f, 1100.0f};
        config.LowerLimitAlarmIndex = -1;
        config.UpperLimitAlarmIndex = 127;
        config.TrmtWarnLimits = {-2.0f, 1.0f};
        config.LowerLimitWarnIndex = 3;
        config.UpperLimitWarnIndex = 61;
        config.AlertFlags = 2;
        TComponentInformation comp;
        auto& b = comp.ComponentConfiguration;
        // Filling with 0xEE makes every byte the encoder leaves alone visible.
        b.fill(0xEE);
        EncodeTransmitterConfiguration(config, comp, 0, c.order);

        const auto expect = [&](uint16_t position, const std::vector<uint8_t>& bytes) {
            for (size_t i = 0; i < bytes.size(); ++i)
                EXPECT_EQ(b[position + i], bytes[i]) << c.name << ", byte " << position + i;
        };
        expect(0, {'B', 'a', 'r', 'o', 'm', 'e', 't', 'e', 'r', ' ', 'i', 'n', ' ', 't', 'h', 'e', 0});
        // After "Pressure" and its 0, byte 26 stays 0xEE: the encoder writes one end byte and does
        // not clear the rest of the field.
        expect(17, {'P', 'r', 'e', 's', 's', 'u', 'r', 'e', 0, 0xEE});
        expect(34, {'h', 'e', 'c', 't', 'o', 'p', 'a', 's', 0});
        expect(43, c.half);
        expect(47, {4});
        expect(48, c.low);
        expect(52, c.high);
        expect(56, {0xFF, 127});
        expect(58, c.minusTwo);
        expect(62, c.one);
        expect(66, {3, 61, 2});
        // Bytes from 69 on lie behind the last field and must keep the fill.
        for (size_t i = 69; i < b.size(); ++i)
            EXPECT_EQ(b[i], 0xEE) << c.name << ", unused byte " << i;
    }
}

TEST(EncodeTransmitterConfiguration, RoundTripsThroughTheDecoder)
{
    for (uint8_t order : {Little, Big}) {
        for (uint8_t codePage : {0, 2}) {
            TComponentInformation comp;
            auto& b = comp.ComponentConfiguration;
            // Values 0x80..0xFD put high bytes into every text, so the code page mapping must take
            // them back to the same bytes under both code pages.
            for (size_t i = 0; i < b.size(); ++i)
                b[i] = uint8_t(0x80 + i);
            // A 0 at byte 5 ends the name there and a 0 at byte 20 ends the value; the unit at
            // 34..42 holds no 0.
            b[5] = 0;  // the name ends early
            b[20] = 0; // so does the value; the unit fills its 9 bytes
            // This copy keeps the bytes from before decoding, to compare with what the encoder
            // writes.
            const TComponentInformation original = comp;
            TTransmitterConfiguration config;
            DecodeTransmitterConfiguration(comp, config, codePage, order);
            EncodeTransmitterConfiguration(config, comp, codePage, order);
            // Only the full-length unit changes: its last byte becomes its end.
            for (size_t i = 0; i < b.size(); ++i)
                EXPECT_EQ(b[i], i == 42 ? 0 : original.ComponentConfiguration[i])
                    << "order " << int(order) << ", code page " << int(codePage) << ", byte " << i;
        }
    }
}
