/*
 * Checks the sensor decoders against blocks built by hand. The configuration block is decoded at
 * its fixed positions in both byte orders and with two code pages. It is encoded with its text
 * limits, and a decoded block is encoded back byte for byte. The tests also cover raw-to-physical
 * scaling and every transfer function, including the undefined ones, and the decoding of data
 * records with its bounds and NonFiniteValueMarker. The helpers write texts, floats and whole
 * records through the same PutSingle, PutLongWord and PutWord calls the decoders read with.
 */
#include "AIN_ConfigurationUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
namespace tf = SensorTransferFunction;
// Byte order codes as the decoders take them.
constexpr uint8_t Little = 1, Big = 0;

// Writes the characters without their terminating zero. A text therefore ends at whatever the
// block already holds, such as the zero from fill(0) or the first byte of the next field.
void PutText(TComponentConfiguration& b, uint16_t position, const char* text)
{
    for (size_t i = 0; text[i]; ++i)
        b[position + i] = uint8_t(text[i]);
}

// An AIN12 block with every field set. Byte 69 is 0xFF so that decoding has to sign-extend it to
// -1, and every byte from 72 on is 0xEE so that a field reading too far would show it.
TComponentInformation SensorComponent(uint8_t order)
{
    TComponentInformation c;
    c.ComponentType = ctAIN12;
    auto& b = c.ComponentConfiguration;
    b.fill(0);
    b[0] = 3;
    PutText(b, 1, "PT100 probe");
    PutText(b, 18, "Temperature");
    PutText(b, 35, "\xB0""C");
    b[44] = tf::Quadratic;
    // A0 to A3 at 45, 49, 53 and 57, then the two alarm levels at 61 and 65.
    PutSingle(b, 45, order, 1.5f);
    PutSingle(b, 49, order, -2.0f);
    PutSingle(b, 53, order, 0.25f);
    PutSingle(b, 57, order, 8.0f);
    PutSingle(b, 61, order, -40.0f);
    PutSingle(b, 65, order, 120.5f);
    b[69] = 0xFF; // inactive
    b[70] = 127;  // stop cycle
    b[71] = 3;
    for (size_t i = 72; i < b.size(); ++i)
        b[i] = 0xEE; // not used; must not leak into a field
    return c;
}

// Only the input configuration and calibration are set; the texts stay empty.
TSensorConfiguration Sensor(uint8_t inputConfiguration, uint8_t transferFunction, float a0, float a1, float a2 = 0,
                            float a3 = 0)
{
    TSensorConfiguration c;
    c.InputConfiguration = inputConfiguration;
    c.SensorCalibration.TransferFunction = transferFunction;
    c.SensorCalibration.A = {a0, a1, a2, a3};
    return c;
}

// One record at the given position: two unused bytes, sum, count, smallest and largest reading.
void PutSensorRecord(std::vector<uint8_t>& block, uint16_t p, uint8_t order, int32_t sum, int32_t n, uint16_t lo,
                     uint16_t hi)
{
    // The record layout: bytes 0 and 1 are filler, the sum is at +2, the count at +6, the smallest
    // reading at +10 and the largest at +12, 14 bytes in all.
    block[p] = 0xAB;
    block[p + 1] = 0xCD;
    PutLongWord(uint32_t(sum), block, uint16_t(p + 2), order);
    PutLongWord(uint32_t(n), block, uint16_t(p + 6), order);
    PutWord(block, uint16_t(p + 10), order, lo);
    PutWord(block, uint16_t(p + 12), order, hi);
}
} // namespace

TEST(SensorConfiguration, EveryFieldAtItsPositionInBothByteOrders)
{
    for (uint8_t order : {Little, Big}) {
        TSensorConfiguration c;
        // Code page 0 turns byte B0 into U+00B0, which is why the unit is compared with the UTF-8
        // form C2 B0.
        DecodeSensorConfiguration(SensorComponent(order), c, 0, order);
        EXPECT_EQ(c.InputConfiguration, 3);
        EXPECT_EQ(c.SensorName, QStringLiteral("PT100 probe"));
        EXPECT_EQ(c.SensorValue, QStringLiteral("Temperature"));
        EXPECT_EQ(c.PhysicalUnit, QString::fromUtf8("\xC2\xB0""C"));
        EXPECT_EQ(c.SensorCalibration.TransferFunction, tf::Quadratic);
        EXPECT_EQ(c.SensorCalibration.A[0], 1.5f);
        EXPECT_EQ(c.SensorCalibration.A[1], -2.0f);
        EXPECT_EQ(c.SensorCalibration.A[2], 0.25f);
        EXPECT_EQ(c.SensorCalibration.A[3], 8.0f);
        EXPECT_EQ(c.AlarmLevelLo, -40.0f);
        EXPECT_EQ(c.AlarmLevelHi, 120.5f);
        EXPECT_EQ(c.AlarmIndexLo, -1);
        EXPECT_EQ(c.AlarmIndexHi, 127);
        EXPECT_EQ(c.AlertFlags, 3);
    }
}

// A text field with no zero byte is decoded over its whole size (17, 17 and 9) and stops where the
// next field begins.
TEST(SensorConfiguration, FullLengthTextsAndTheCodePage)
{
    TComponentInformation comp;
    auto& b = comp.ComponentConfiguration;
    b.fill(0);
    // 17 characters with no zero byte behind them, then the next field begins at once.
    PutText(b, 1, "ABCDEFGHIJKLMNOPQ");
    PutText(b, 18, "abcdefghijklmnopq");
    PutText(b, 35, "123456789");
    // An unknown transfer function code is kept as it stands by decoding.
    b[44] = 0x77;
    b[18] = 0xC0; // first letter of the Cyrillic range in code page 2
    TSensorConfiguration c;
    DecodeSensorConfiguration(comp, c, 2, Little);
    EXPECT_EQ(c.SensorName, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(c.SensorValue, QString(QChar(0x0410)) + QStringLiteral("bcdefghijklmnopq"));
    EXPECT_EQ(c.PhysicalUnit, QStringLiteral("123456789"));
    EXPECT_EQ(c.SensorCalibration.TransferFunction, 0x77);

    // The same byte C0 under code page 0 decodes to U+00C0 instead of the Cyrillic letter.
    DecodeSensorConfiguration(comp, c, 0, Little);
    EXPECT_EQ(c.SensorValue.at(0), QChar(0xC0));
}

// The bytes a test expects at one position of a block.
struct ExpectedBytes {
    uint16_t at;
    std::vector<uint8_t> bytes;
};

// Every byte of `block` is either listed in `expected` or still `fill`.
void ExpectBlock(const TComponentConfiguration& block, const std::vector<ExpectedBytes>& expected, uint8_t fill,
                 const char* what)
{
    // Every byte is first set to fill and then overwritten by the listed bytes; where two entries
    // overlap, the later one wins.
    std::vector<int> want(block.size(), fill);
    for (const ExpectedBytes& e : expected)
        for (size_t i = 0; i < e.bytes.size(); ++i)
            want[e.at + i] = e.bytes[i];
    for (size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(int(block[i]), want[i]) << what << ": byte " << i;
}

// By default the zero terminator is appended, so an expectation covers the text and the byte that
// ends it.
std::vector<uint8_t> Text(const char* text, bool withZero = true)
{
    std::vector<uint8_t> out(text, text + std::strlen(text));
    if (withZero)
        out.push_back(0);
    return out;
}

TEST(SensorConfigurationEncoder, EveryFieldAtItsPositionAndNothingElse)
{
    TSensorConfiguration c;
    c.InputConfiguration = 5;
    c.SensorName = QStringLiteral("Rn probe");
    c.SensorValue = QStringLiteral("Radon");
    c.PhysicalUnit = QStringLiteral("Bq/m3");
    c.SensorCalibration.TransferFunction = tf::Exponential;
    c.SensorCalibration.A = {-8.0f, 2.0f, 0.5f, 1000.0f};
    c.AlarmLevelLo = -2.5f;
    c.AlarmLevelHi = 150.0f;
    c.AlarmIndexLo = -1;
    c.AlarmIndexHi = 127;
    c.AlertFlags = 3;
    // -8 = C1000000, 2 = 40000000, 0.5 = 3F000000, 1000 = 447A0000, -2.5 = C0200000, 150 = 43160000.
    const std::vector<ExpectedBytes> big = {
        {0, {5}},           {1, Text("Rn probe")},      {18, Text("Radon")},        {35, Text("Bq/m3")},
        {44, {2}},          {45, {0xC1, 0, 0, 0}},      {49, {0x40, 0, 0, 0}},      {53, {0x3F, 0, 0, 0}},
        {57, {0x44, 0x7A, 0, 0}}, {61, {0xC0, 0x20, 0, 0}}, {65, {0x43, 0x16, 0, 0}}, {69, {0xFF, 0x7F, 0x03}},
    };
    // The same values with each 4-byte float reversed.
    const std::vector<ExpectedBytes> little = {
        {0, {5}},           {1, Text("Rn probe")},      {18, Text("Radon")},        {35, Text("Bq/m3")},
        {44, {2}},          {45, {0, 0, 0, 0xC1}},      {49, {0, 0, 0, 0x40}},      {53, {0, 0, 0, 0x3F}},
        {57, {0, 0, 0x7A, 0x44}}, {61, {0, 0, 0x20, 0xC0}}, {65, {0, 0, 0x16, 0x43}}, {69, {0xFF, 0x7F, 0x03}},
    };
    // Because the block starts as 0xEE, ExpectBlock also proves that nothing unlisted is written.
    // For example, "Rn probe" fills bytes 1 to 8 with its zero at 9, and bytes 10 to 17 stay 0xEE.
    for (uint8_t order : {Big, Little}) {
        TComponentInformation comp;
        comp.ComponentConfiguration.fill(0xEE);
        comp.ExtComponentConfiguration.fill(0x55);
        EncodeSensorConfiguration(c, comp, 0, order);
        ExpectBlock(comp.ComponentConfiguration, order == Big ? big : little, 0xEE,
                    order == Big ? "big-endian" : "little-endian");
        // the extended block is not touched
        EXPECT_EQ(std::count(comp.ExtComponentConfiguration.begin(), comp.ExtComponentConfiguration.end(), 0x55),
                  ptrdiff_t(comp.ExtComponentConfiguration.size()))
            << (order == Big ? "big-endian" : "little-endian");
    }
}

// The default configuration is all zero, so 44 to 71 come out as zero. Those are 24 bytes of four
// coefficients and two alarm levels from 45, plus the three bytes at 69.
TEST(SensorConfigurationEncoder, TextsAreCutToTheirFieldsInTheModuleCodePage)
{
    TSensorConfiguration c;
    c.SensorName = QStringLiteral("ABCDEFGHIJKLMNOPQRST"); // 20 characters: the first 16 and a zero
    c.SensorValue = QStringLiteral("abcdefghijklmnopq");   // 17 characters
    c.PhysicalUnit = QStringLiteral("123456789");          // one too many for the 8 the unit keeps
    TComponentInformation comp;
    comp.ComponentConfiguration.fill(0xEE);
    EncodeSensorConfiguration(c, comp, 0, Big);
    const auto& b = comp.ComponentConfiguration;
    ExpectBlock(b,
                {{0, {0}},
                 {1, Text("ABCDEFGHIJKLMNOP")},
                 {18, Text("abcdefghijklmnop")},
                 {35, Text("12345678")},
                 {44, {0}},
                 {45, std::vector<uint8_t>(24, 0)},
                 {69, {0, 0, 0}}},
                0xEE, "long texts");

    // Code page 2 writes Cyrillic letters as single bytes (U+0416 -> C6, U+0434 -> E4); code page 0
    // writes the Latin-1 degree sign as B0.
    c.SensorName = QString(QChar(0x0416)) + QChar(0x0434);
    c.SensorValue = QStringLiteral("x");
    c.PhysicalUnit = QString(QChar(0x00B0)) + QLatin1Char('C');
    EncodeSensorConfiguration(c, comp, 2, Big);
    EXPECT_EQ(b[1], 0xC6);
    EXPECT_EQ(b[2], 0xE4);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4], 'D') << "bytes behind the zero keep what they held";
    EXPECT_EQ(b[19], 0);
    EXPECT_EQ(b[20], 'c');
    EncodeSensorConfiguration(c, comp, 0, Big);
    EXPECT_EQ(b[35], 0xB0);
    EXPECT_EQ(b[36], 'C');
    EXPECT_EQ(b[37], 0);
    EXPECT_EQ(b[38], '4');
}

// The junk bytes sit just past each text's zero: "PT100 probe" ends at 12, "Temperature" at 29 and
// the degree sign with C at 37. The odd float bit patterns at A2, A3 and AlarmLevelLo must survive
// because floats are copied bit for bit.
TEST(SensorConfigurationEncoder, ADecodedBlockComesBackByteForByte)
{
    for (uint8_t order : {Big, Little}) {
        TComponentInformation comp = SensorComponent(order);
        auto& b = comp.ComponentConfiguration;
        // Junk behind the texts' zero bytes, a signalling NaN, a denormal and a negative zero.
        b[13] = 0x99;
        b[30] = 0x98;
        b[38] = 0x97;
        PutLongWord(0x7FA00001u, b, 53, order);
        PutLongWord(0x00000001u, b, 57, order);
        PutLongWord(0x80000000u, b, 61, order);
        const TComponentConfiguration before = b;
        TSensorConfiguration c;
        DecodeSensorConfiguration(comp, c, 0, order);
        EncodeSensorConfiguration(c, comp, 0, order);
        for (size_t i = 0; i < b.size(); ++i)
            EXPECT_EQ(b[i], before[i]) << "byte order " << int(order) << ", byte " << i;
    }
}

// A raw 2048 is 1 before the range factor, so for AIN12 the expected column is the factor itself:
// 0.5, 1, 2.5, 5, 10 and 1 for codes 0 to 5. 1024 under code 4 gives 0.5 * 10 = 5. For AIN08, 256
// / 128 = 2.
TEST(SensorRawToPhysical, ScalingByComponentTypeAndRange)
{
    struct Case {
        uint8_t type, inputConfiguration;
        double raw, expected;
    } cases[] = {
        // AIN12: Raw / 2048 times the range factor (linear, A1 = 1, A0 = 0 shows the scaled input)
        {ctAIN12, 0, 2048, 0.5},
        {ctAIN12, 1, 2048, 1},
        {ctAIN12, 2, 2048, 2.5},
        {ctAIN12, 3, 2048, 5},
        {ctAIN12, 4, 2048, 10},
        {ctAIN12, 5, 2048, 1},
        {ctAIN12, 4, 1024, 5},
        // AIN08: Raw / 128, whatever the input configuration
        {ctAIN08, 0, 256, 2},
        {ctAIN08, 4, 64, 0.5},
        // counters and internal sensors: the raw value itself
        {ctCNT16, 0, 1234, 1234},
        {ctCNT16, 3, 65535, 65535},
        {ctBinary16, 7, 321.5, 321.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " range " << int(c.inputConfiguration)
                                        << " raw " << c.raw);
        EXPECT_DOUBLE_EQ(SensorRawToPhysical(c.type, c.raw, Sensor(c.inputConfiguration, tf::Linear, 0, 1)),
                         c.expected);
    }
    // A range this system does not know gives no value.
    for (uint8_t range : {6, 9, 255})
        EXPECT_TRUE(std::isnan(SensorRawToPhysical(ctAIN12, 1024, Sensor(range, tf::Linear, 0, 1))));
}

// The worked values are these. Linear gives 1 + 2 * 2.5 = 6, with A2 and A3 unused. Quadratic
// gives 1 + 2 * 2 + 3 * 4 = 17, and reciprocal gives 6 / (2 * 1 + 1) = 2. When A1 * x + A0 is 0
// (-2 + 1 * 2), the expected value is A2 / 1e12.
TEST(SensorRawToPhysical, EveryTransferFunction)
{
    struct Case {
        const char* what;
        uint8_t tf;
        float a0, a1, a2, a3;
        double x, expected; // x is the counter's raw value, so the scaled input equals it
    } cases[] = {
        {"linear", tf::Linear, 1, 2, 99, 99, 2.5, 6},
        {"quadratic", tf::Quadratic, 1, 2, 3, 99, 2, 17},
        {"exponential A1*exp(A2*x)+A0", tf::Exponential, 1, 2, 0.5f, 99, 2, 1 + 2 * std::exp(1.0)},
        {"logarithmic A2*ln(A1*x)+A0", tf::Logarithmic, 1, 2, 3, 99, 4, 1 + 3 * std::log(8.0)},
        {"reciprocal A2/(A1*x+A0)", tf::Reciprocal, 1, 2, 6, 99, 1, 2},
        {"reciprocal, zero denominator", tf::Reciprocal, -2, 1, 5, 99, 2, 5 / 1e12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(SensorRawToPhysical(ctCNT16, c.x, Sensor(1, c.tf, c.a0, c.a1, c.a2, c.a3)), c.expected);
    }
}

// The negative coefficient case gives ln(-2 * 4), whose argument is not positive.
TEST(SensorRawToPhysical, UndefinedValuesAreNaNNeverATrap)
{
    struct Case {
        const char* what;
        uint8_t tf;
        float a0, a1, a2;
        double x;
    } cases[] = {
        {"logarithm of zero", tf::Logarithmic, 0, 2, 3, 0},
        {"logarithm of a negative input", tf::Logarithmic, 0, 2, 3, -1},
        {"logarithm with a negative coefficient", tf::Logarithmic, 0, -2, 3, 4},
        {"unknown transfer function", 5, 1, 1, 1, 1},
        {"unknown transfer function 255", 255, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(std::isnan(SensorRawToPhysical(ctCNT16, c.x, Sensor(0, c.tf, c.a0, c.a1, c.a2))));
    }
    // The conversion itself returns infinity for exp(1e4). The record decoder then marks that
    // value, as the overflowing case below shows.
    EXPECT_TRUE(std::isinf(SensorRawToPhysical(ctCNT16, 1e4, Sensor(0, tf::Exponential, 0, 1, 1))));
}

// Each record sits at the odd position 27 in a block filled with 0x5A. AIN12 range 3: 10240 / 10 =
// 1024 raw, which is 2.5 after scaling and 1 + 2 * 2.5 = 6. A counter in mode 0 ignores its
// readings; its expected band fits sqrt(sum) / n around the mean (sqrt(400) / 4 = 5, so 95 to
// 105), with a deviation of 100 / sqrt(sum). In mode 1 a counter uses its readings instead (7 * 2
// = 14).
TEST(SensorData, RecordsInBothByteOrders)
{
    struct Case {
        const char* what;
        uint8_t type;
        TSensorConfiguration config;
        int32_t sum, n;
        uint16_t lo, hi;
        TResult expected;
    } cases[] = {
        {"AIN12 range 3, raw mean 1024", ctAIN12, Sensor(3, tf::Linear, 1, 2), 10240, 10, 512, 2048, {6.0, 0, 3.5, 11.0, 0}},
        {"AIN08 raw mean 64", ctAIN08, Sensor(0, tf::Linear, 0, 1), 640, 10, 0, 128, {0.5, 0, 0, 1, 0}},
        {"counter sum 400 in one reading", ctCNT16, Sensor(0, tf::Linear, 0, 1), 400, 1, 7, 9, {400, 5, 380, 420, 0}},
        {"counter sum 400 in four readings", ctCNT16, Sensor(0, tf::Linear, 0, 1), 400, 4, 7, 9, {100, 5, 95, 105, 0}},
        {"counter converts its band", ctCNT16, Sensor(0, tf::Linear, 1, 0.5f), 100, 2, 0, 0, {26, 10, 23.5, 28.5, 0}},
        {"counter without counts", ctCNT16, Sensor(0, tf::Linear, 0, 1), 0, 5, 7, 9, {0, 0, 0, 0, 0}},
        {"counter with a negative sum", ctCNT16, Sensor(0, tf::Linear, 0, 1), -9, 1, 7, 9, {-9, 0, -9, -9, 0}},
        {"counter without readings", ctCNT16, Sensor(0, tf::Linear, 3, 1), 400, 0, 7, 9, {3, 5, 3, 3, 0}},
        {"counter in another mode", ctCNT16, Sensor(1, tf::Linear, 0, 2), 400, 4, 7, 9, {200, 0, 14, 18, 0}},
        {"internal sensor, 16-bit readings", ctBinary16, Sensor(0, tf::Linear, 0, 1), 300000, 5, 40000, 65535,
         {60000, 0, 40000, 65535, 0}},
        {"no readings: the converted 0", ctAIN12, Sensor(1, tf::Linear, 7, 1), 5000, 0, 0, 0, {7, 0, 7, 7, 0}},
        {"negative count: the converted 0", ctAIN12, Sensor(1, tf::Linear, 7, 1), 5000, -3, 0, 0, {7, 0, 7, 7, 0}},
        {"logarithm of 0 marks the value", ctAIN12, Sensor(1, tf::Logarithmic, 0, 1, 1), 0, 0, 0, 2048,
         {NonFiniteValueMarker, 0, NonFiniteValueMarker, 0, 0}},
        {"unknown range marks all three", ctAIN12, Sensor(8, tf::Linear, 0, 1), 10, 1, 1, 2,
         {NonFiniteValueMarker, 0, NonFiniteValueMarker, NonFiniteValueMarker, 0}},
        {"overflowing exponential", ctCNT16, Sensor(1, tf::Exponential, 0, 1, 1), 2000, 1, 1, 2000,
         {NonFiniteValueMarker, 0, std::exp(1.0), NonFiniteValueMarker, 0}},
        {"reciprocal with zero denominator", ctCNT16, Sensor(1, tf::Reciprocal, 0, 1, 5), 0, 1, 0, 5,
         {5 / 1e12, 0, 5 / 1e12, 1, 0}},
    };
    // Every case runs in both byte orders, and the results must match.
    for (uint8_t order : {Little, Big}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (order == Little ? " (little-endian)" : " (big-endian)"));
            std::vector<uint8_t> block(60, 0x5A);
            PutSensorRecord(block, 27, order, c.sum, c.n, c.lo, c.hi);
            const TResult r = SensorDataResult(c.type, c.config, block, 27, order);
            EXPECT_DOUBLE_EQ(r.MeanValue, c.expected.MeanValue);
            EXPECT_DOUBLE_EQ(r.Deviation, c.expected.Deviation);
            EXPECT_DOUBLE_EQ(r.Minimum, c.expected.Minimum);
            EXPECT_DOUBLE_EQ(r.Maximum, c.expected.Maximum);
            EXPECT_EQ(r.Specifier, 0);
        }
    }
}

// The record at 20 has its sum at 22 to 25 and its count at 26 to 29. first(30) ends right after
// the count, giving 1000 / 10 = 100 with both readings 0, not 0x7F7F.
TEST(SensorData, NeverReadsPastTheRecordItIsGiven)
{
    std::vector<uint8_t> block(40, 0x7F);
    PutSensorRecord(block, 20, Little, 1000, 10, 300, 400);
    const TSensorConfiguration config = Sensor(0, tf::Linear, 0, 1);

    // The record cut after its count: smallest and largest reading count as 0, not as the bytes behind.
    TResult r = SensorDataResult(ctBinary16, config, TByteSpan(block).first(30), 20, Little);
    EXPECT_EQ(r.MeanValue, 100);
    EXPECT_EQ(r.Minimum, 0);
    EXPECT_EQ(r.Maximum, 0);

    // Cut inside the sum: nothing of the record is read.
    r = SensorDataResult(ctBinary16, config, TByteSpan(block).first(24), 20, Little);
    EXPECT_EQ(r.MeanValue, 0);
    EXPECT_EQ(r.Maximum, 0);

    // A position at or beyond the end.
    for (uint16_t p : {40, 41, 65535}) {
        r = SensorDataResult(ctBinary16, config, block, p, Little);
        EXPECT_EQ(r.MeanValue, 0);
        EXPECT_EQ(r.Minimum, 0);
    }
}

// At 65530 the sum fills the block's last four bytes and the count would start at 65536. In 16
// bits that offset would be 0, where the record of 99s lies.
TEST(SensorData, ARecordAtTheEndOfTheLongestBlockDoesNotWrapToItsStart)
{
    std::vector<uint8_t> block(65536, 0);
    PutSensorRecord(block, 0, Big, 99, 1, 99, 99); // what a wrapped 16-bit offset would find
    PutLongWord(4000, block, 65532, Big);          // sum; the count would lie past the end
    const TResult r = SensorDataResult(ctBinary16, Sensor(0, tf::Linear, 0, 1), block, 65530, Big);
    EXPECT_EQ(r.MeanValue, 0);
    EXPECT_EQ(r.Minimum, 0);
    EXPECT_EQ(r.Maximum, 0);
}

// A counter in mode 0 with sum 400 in one reading gives the same mean of 400 and deviation of 5 as
// in the record table.
TEST(SensorData, DecodeAllocatesOneUnlinkedValue)
{
    std::vector<uint8_t> block(14, 0);
    PutSensorRecord(block, 0, Little, 400, 1, 0, 0);
    PTrackValue value = nullptr;
    ASSERT_EQ(DecodeSensorData(ctCNT16, Sensor(0, tf::Linear, 0, 1), block, 0, value, Little), 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->NextValue, nullptr);
    EXPECT_EQ(value->BasicData, nullptr);
    EXPECT_EQ(value->Result.MeanValue, 400);
    EXPECT_EQ(value->Result.Deviation, 5);
    delete value;
}

// SensorName is not part of the track name.
TEST(SensorData, TrackNameIsTheQuantityAndItsUnit)
{
    TSensorConfiguration c;
    c.SensorName = QStringLiteral("probe");
    c.SensorValue = QStringLiteral("Temperature");
    c.PhysicalUnit = QStringLiteral("K");
    QString name, unit;
    GetSensorTrackNames(c, name, unit);
    EXPECT_EQ(name, QStringLiteral("Temperature"));
    EXPECT_EQ(unit, QStringLiteral("K"));
}
