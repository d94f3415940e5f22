/*
 * Tests the regulator decoders, encoder and characteristics on blocks built byte by byte at the
 * VREGBlock offsets. RegulatorComponent puts a distinct value in every field so that a misplaced
 * or swapped field shows up. The data tests place an 11-byte record inside filler and also cut the
 * block short. The characteristic tests check each transfer function forward and inverted,
 * including every input for which the code returns NaN.
 */
#include "VREG_ConfigurationUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
constexpr uint8_t Little = 1, Big = 0;

void PutText(TComponentConfiguration& b, uint16_t position, const char* text)
{
    for (size_t i = 0; text[i]; ++i)
        b[position + i] = uint8_t(text[i]);
}

// Operation mode 2, input characteristic code 3 and output code 1, with a distinct single in every
// slot. Bytes 124 and 125 are set to 0xEE so tests can see that the encoder leaves them alone.
TComponentInformation RegulatorComponent(uint8_t order, uint8_t tolerance)
{
    TComponentInformation comp;
    auto& b = comp.ComponentConfiguration;
    b.fill(0);
    b[0] = 2;
    PutText(b, 1, "Heater");
    PutText(b, 18, "Temperature");
    PutText(b, 35, "degC");
    PutText(b, 44, "Heating power");
    PutText(b, 61, "W");
    b[70] = 3;
    PutSingle(b, 71, order, 0.5f);
    PutSingle(b, 75, order, 1.5f);
    PutSingle(b, 79, order, 2.5f);
    PutSingle(b, 83, order, 3.5f);
    b[87] = 1;
    PutSingle(b, 88, order, -0.5f);
    PutSingle(b, 92, order, -1.5f);
    PutSingle(b, 96, order, -2.5f);
    PutSingle(b, 100, order, -3.5f);
    b[104] = 1;
    PutSingle(b, 105, order, 10.0f);
    PutSingle(b, 109, order, 20.0f);
    PutSingle(b, 113, order, 30.0f);
    PutSingle(b, 117, order, 4.75f);
    b[121] = 1;
    b[122] = tolerance;
    b[123] = 9;
    b[124] = b[125] = 0xEE;
    return comp;
}

TSensorCharacteristic Characteristic(uint8_t tf, float c0, float c1, float c2 = 0, float c3 = 0)
{
    TSensorCharacteristic c;
    c.TransferFunction = tf;
    c.Cal0 = c0;
    c.Cal1 = c1;
    c.Cal2 = c2;
    c.Cal3 = c3;
    return c;
}

TVREG_Configuration WithInput(const TSensorCharacteristic& c)
{
    TVREG_Configuration config;
    config.InputCharacteristic = c;
    // This output characteristic would change every result if the data decoder used it instead of
    // the input one.
    config.OutputCharacteristic = Characteristic(0, 100, 100); // never used by the data decoder
    return config;
}

void PutRegulatorRecord(std::vector<uint8_t>& block, uint16_t p, uint8_t order, int32_t sum, int32_t n, uint8_t lo,
                        uint8_t hi)
{
    // VREGDataResult never reads byte 0, so this value must not affect any result.
    block[p] = 0x99;
    PutLongWord(uint32_t(sum), block, uint16_t(p + 1), order);
    PutLongWord(uint32_t(n), block, uint16_t(p + 5), order);
    block[p + 9] = lo;
    block[p + 10] = hi;
}
} // namespace

TEST(VREGConfiguration, EveryFieldAtItsPositionInBothByteOrders)
{
    for (uint8_t order : {Little, Big}) {
        TVREG_Configuration c;
        DecodeVREGConfiguration(RegulatorComponent(order, 10), c, 0, order);
        EXPECT_EQ(c.OperationMode, 2);
        EXPECT_EQ(c.RegulatorName, QStringLiteral("Heater"));
        EXPECT_EQ(c.InputValue, QStringLiteral("Temperature"));
        EXPECT_EQ(c.InputUnit, QStringLiteral("degC"));
        EXPECT_EQ(c.OutputValue, QStringLiteral("Heating power"));
        EXPECT_EQ(c.OutputUnit, QStringLiteral("W"));
        EXPECT_EQ(c.InputCharacteristic.TransferFunction, 3);
        EXPECT_EQ(c.InputCharacteristic.Cal0, 0.5f);
        EXPECT_EQ(c.InputCharacteristic.Cal1, 1.5f);
        EXPECT_EQ(c.InputCharacteristic.Cal2, 2.5f);
        EXPECT_EQ(c.InputCharacteristic.Cal3, 3.5f);
        EXPECT_EQ(c.OutputCharacteristic.TransferFunction, 1);
        EXPECT_EQ(c.OutputCharacteristic.Cal0, -0.5f);
        EXPECT_EQ(c.OutputCharacteristic.Cal1, -1.5f);
        EXPECT_EQ(c.OutputCharacteristic.Cal2, -2.5f);
        EXPECT_EQ(c.OutputCharacteristic.Cal3, -3.5f);
        EXPECT_EQ(c.RegulatorCharacteristic.RegulatorType, 1);
        EXPECT_EQ(c.RegulatorCharacteristic.KP, 10.0f);
        EXPECT_EQ(c.RegulatorCharacteristic.TI, 20.0f);
        EXPECT_EQ(c.RegulatorCharacteristic.TD, 30.0f);
        EXPECT_EQ(c.StartUpVoltage, 4.75f);
        EXPECT_EQ(c.LogData, 1);
        EXPECT_EQ(c.Tolerance, 10);
        EXPECT_EQ(c.OutOfRangeAlarmIndex, 9);
    }
}

TEST(VREGConfiguration, ToleranceAboveTenReadsAsZero)
{
    const struct {
        uint8_t stored, expected;
    } cases[] = {{0, 0}, {1, 1}, {10, 10}, {11, 0}, {200, 0}, {255, 0}};
    for (const auto& c : cases) {
        TVREG_Configuration config;
        DecodeVREGConfiguration(RegulatorComponent(Big, c.stored), config, 0, Big);
        EXPECT_EQ(config.Tolerance, c.expected) << int(c.stored);
    }
}

TEST(VREGConfiguration, FullLengthTextsAndTheCodePage)
{
    TComponentInformation comp;
    auto& b = comp.ComponentConfiguration;
    b.fill(0);
    // Each text fills its whole field with no end byte, so each text must stop where the next
    // field begins.
    PutText(b, 1, "ABCDEFGHIJKLMNOPQ");
    PutText(b, 18, "abcdefghijklmnopq");
    PutText(b, 35, "123456789");
    PutText(b, 44, "QRSTUVWXYZABCDEFG");
    PutText(b, 61, "987654321");
    // A nonzero byte 70 right behind OutputUnit (61..69) shows the unit stops at 9 bytes. The same
    // byte comes back raw as the transfer function code.
    b[70] = 0xD0;
    // Under code page 2 the first OutputValue byte 0xFF is expected to read as U+044F.
    b[44] = 0xFF;
    TVREG_Configuration c;
    DecodeVREGConfiguration(comp, c, 2, Little);
    EXPECT_EQ(c.RegulatorName, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(c.InputValue, QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(c.InputUnit, QStringLiteral("123456789"));
    EXPECT_EQ(c.OutputValue, QString(QChar(0x044F)) + QStringLiteral("RSTUVWXYZABCDEFG"));
    EXPECT_EQ(c.OutputUnit, QStringLiteral("987654321"));
    EXPECT_EQ(c.InputCharacteristic.TransferFunction, 0xD0);
}

TEST(ApplySensorCharacteristic, EveryTransferFunction)
{
    struct Case {
        const char* what;
        TSensorCharacteristic c;
        double x, expected;
    } cases[] = {
        {"linear", Characteristic(0, 1, 2, 99, 99), 2.5, 6},
        {"quadratic", Characteristic(1, 1, 2, 3, 99), 2, 17},
        {"exponential Cal1*exp(Cal2*x)+Cal0", Characteristic(2, 1, 2, 0.5f, 99), 2, 1 + 2 * std::exp(1.0)},
        // The regulator's own form: Cal1 is the factor and Cal2 multiplies x inside the logarithm.
        {"logarithmic Cal1*ln(Cal2*x)+Cal0", Characteristic(3, 1, 2, 3, 99), 4, 1 + 2 * std::log(12.0)},
        {"Cal3 is not used", Characteristic(0, 0, 1, 0, 1e30f), 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(ApplySensorCharacteristic(c.x, c.c), c.expected);
    }
}

TEST(ApplySensorCharacteristic, UndefinedValuesAreNaN)
{
    // The logarithm's argument Cal2 * x is 0 here, -3 in the next line and 0 again with Cal2 = 0
    // after that, so each result is NaN.
    EXPECT_TRUE(std::isnan(ApplySensorCharacteristic(0, Characteristic(3, 1, 2, 3))));
    EXPECT_TRUE(std::isnan(ApplySensorCharacteristic(-1, Characteristic(3, 1, 2, 3))));
    EXPECT_TRUE(std::isnan(ApplySensorCharacteristic(1, Characteristic(3, 1, 2, 0))));
    // Codes above 3 are unknown and give NaN.
    for (uint8_t tf : {4, 5, 255})
        EXPECT_TRUE(std::isnan(ApplySensorCharacteristic(1, Characteristic(tf, 1, 2, 3)))) << int(tf);
}

TEST(VREGData, RecordsInBothByteOrders)
{
    struct Case {
        const char* what;
        TSensorCharacteristic c;
        int32_t sum, n;
        uint8_t lo, hi;
        double mean, minimum, maximum;
    } cases[] = {
        {"sum 2560 of 10 readings", Characteristic(0, 0, 1), 2560, 10, 64, 255, 2.0, 0.5, 255 / 128.0},
        {"input characteristic applied", Characteristic(1, 1, 0, 4), 1280, 10, 128, 0, 5, 5, 1},
        {"no readings: 0 volts", Characteristic(0, 3, 1), 2560, 0, 0, 0, 3, 3, 3},
        {"negative count: 0 volts", Characteristic(0, 3, 1), 2560, -1, 0, 0, 3, 3, 3},
        {"negative sum", Characteristic(0, 0, 1), -1280, 10, 0, 0, -1, 0, 0},
        {"logarithm of 0 volts marked", Characteristic(3, 0, 1, 1), 0, 0, 0, 128, NonFiniteValueMarker,
         NonFiniteValueMarker, 0},
        {"unknown characteristic marked", Characteristic(7, 0, 1, 1), 128, 1, 1, 1, NonFiniteValueMarker,
         NonFiniteValueMarker, NonFiniteValueMarker},
    };
    for (uint8_t order : {Little, Big}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (order == Little ? " (little-endian)" : " (big-endian)"));
            // The record at 27..37 sits in 0x44 filler, so any read outside it would change the
            // results.
            std::vector<uint8_t> block(40, 0x44);
            PutRegulatorRecord(block, 27, order, c.sum, c.n, c.lo, c.hi);
            const TResult r = VREGDataResult(WithInput(c.c), block, 27, order);
            EXPECT_DOUBLE_EQ(r.MeanValue, c.mean);
            EXPECT_DOUBLE_EQ(r.Minimum, c.minimum);
            EXPECT_DOUBLE_EQ(r.Maximum, c.maximum);
            EXPECT_EQ(r.Deviation, 0);
            EXPECT_EQ(r.Specifier, 0);
        }
    }
}

TEST(VREGData, NeverReadsPastTheRecordItIsGiven)
{
    std::vector<uint8_t> block(65536, 0x22);
    // 65525 + 11 = 65536, so the highest reading is the block's last byte.
    PutRegulatorRecord(block, 65525, Little, 2560, 10, 128, 255);
    const TVREG_Configuration config = WithInput(Characteristic(0, 0, 1));
    TResult r = VREGDataResult(config, block, 65525, Little);
    EXPECT_DOUBLE_EQ(r.MeanValue, 2.0);
    EXPECT_DOUBLE_EQ(r.Maximum, 255 / 128.0);

    // Cut before the largest reading, then before the count, then a position past the end.
    r = VREGDataResult(config, TByteSpan(block).first(65535), 65525, Little);
    EXPECT_DOUBLE_EQ(r.Minimum, 1);
    EXPECT_EQ(r.Maximum, 0);
    // A span ending at 65533 cuts off the count's last byte at 65533, so n reads as 0 and the mean
    // is 0 V.
    r = VREGDataResult(config, TByteSpan(block).first(65533), 65525, Little);
    EXPECT_EQ(r.MeanValue, 0);
    // With the position beyond the span, the record is empty and every field is 0.
    r = VREGDataResult(config, TByteSpan(block).first(100), 65525, Little);
    EXPECT_EQ(r.MeanValue, 0);
    EXPECT_EQ(r.Minimum, 0);
}

TEST(VREGData, DecodeAllocatesOneUnlinkedValueAndNamesTheInput)
{
    std::vector<uint8_t> block(11, 0);
    PutRegulatorRecord(block, 0, Big, 2560, 10, 0, 0);
    TVREG_Configuration config = WithInput(Characteristic(0, 0, 1));
    config.InputValue = QStringLiteral("Temperature");
    config.InputUnit = QStringLiteral("degC");
    // An output name is set so that GetVREGTrackNames is seen to ignore it.
    config.OutputValue = QStringLiteral("Power");
    PTrackValue value = nullptr;
    ASSERT_EQ(DecodeVREGData(config, block, 0, value, Big), 1);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->NextValue, nullptr);
    EXPECT_EQ(value->BasicData, nullptr);
    EXPECT_DOUBLE_EQ(value->Result.MeanValue, 2.0);
    delete value;

    QString name, unit;
    GetVREGTrackNames(config, name, unit);
    EXPECT_EQ(name, QStringLiteral("Temperature"));
    EXPECT_EQ(unit, QStringLiteral("degC"));
}

TEST(EncodeVREGConfiguration, EveryFieldAtItsPositionInBothByteOrders)
{
    struct Case {
        const char* name;
        uint8_t order;
        // 1.0f = 3F800000, -0.5f = BF000000, 2.5f = 40200000, 0.25f = 3E800000, 10.0f = 41200000,
        // 4.75f = 40980000: each as its four bytes in the case's order.
        std::vector<uint8_t> one, minusHalf, twoAndHalf, quarter, ten, startUp;
    };
    const Case cases[] = {
        {"big-endian", Big, {0x3F, 0x80, 0, 0}, {0xBF, 0, 0, 0}, {0x40, 0x20, 0, 0}, {0x3E, 0x80, 0, 0},
         {0x41, 0x20, 0, 0}, {0x40, 0x98, 0, 0}},
        {"little-endian", Little, {0, 0, 0x80, 0x3F}, {0, 0, 0, 0xBF}, {0, 0, 0x20, 0x40}, {0, 0, 0x80, 0x3E},
         {0, 0, 0x20, 0x41}, {0, 0, 0x98, 0x40}},
    };
    for (const Case& c : cases) {
        TVREG_Configuration config;
        config.OperationMode = 1;
        config.RegulatorName = QStringLiteral("Heater");
        config.InputValue = QStringLiteral("Temperature in the chamber"); // 26 characters
        config.InputUnit = QStringLiteral("degrees C");                   // 9 characters
        config.OutputValue = QStringLiteral("Power");
        config.OutputUnit = QStringLiteral("W");
        config.InputCharacteristic = Characteristic(2, 1.0f, -0.5f, 2.5f, 0.25f);
        config.OutputCharacteristic = Characteristic(3, 0.25f, 2.5f, -0.5f, 1.0f);
        config.RegulatorCharacteristic = {1, 10.0f, 2.5f, 0.25f};
        config.StartUpVoltage = 4.75f;
        config.LogData = 1;
        config.Tolerance = 7;
        config.OutOfRangeAlarmIndex = 0xFF;
        TComponentInformation comp;
        auto& b = comp.ComponentConfiguration;
        // Filling with 0xEE makes every byte the encoder does not write visible, including the
        // bytes after each text's end byte.
        b.fill(0xEE);
        EncodeVREGConfiguration(config, comp, 0, c.order);

        const auto expect = [&](uint16_t position, const std::vector<uint8_t>& bytes) {
            for (size_t i = 0; i < bytes.size(); ++i)
                EXPECT_EQ(b[position + i], bytes[i]) << c.name << ", byte " << position + i;
        };
        // Byte 0 holds the operation mode 1; "Heater" runs from 1 to 6, its 0 is at 7, and byte 8
        // keeps the fill.
        expect(0, {1, 'H', 'e', 'a', 't', 'e', 'r', 0, 0xEE});
        // Byte 17 is the name field's last byte, untouched because the name ended earlier.
        expect(17, {0xEE});
        // 16 characters and the end in the field's last byte.
        expect(18, {'T', 'e', 'm', 'p', 'e', 'r', 'a', 't', 'u', 'r', 'e', ' ', 'i', 'n', ' ', 't', 0});
        // A unit field of 9 bytes holds 8 characters and the end.
        expect(35, {'d', 'e', 'g', 'r', 'e', 'e', 's', ' ', 0});
        expect(44, {'P', 'o', 'w', 'e', 'r', 0, 0xEE});
        expect(61, {'W', 0, 0xEE});
        expect(70, {2});
        expect(71, c.one);
        expect(75, c.minusHalf);
        expect(79, c.twoAndHalf);
        expect(83, c.quarter);
        expect(87, {3});
        expect(88, c.quarter);
        expect(92, c.twoAndHalf);
        expect(96, c.minusHalf);
        expect(100, c.one);
        expect(104, {1});
        expect(105, c.ten);
        expect(109, c.twoAndHalf);
        expect(113, c.quarter);
        expect(117, c.startUp);
        // LogData 1, tolerance 7 and alarm index 0xFF, then bytes 124 and 125 still at 0xEE.
        expect(121, {1, 7, 0xFF, 0xEE, 0xEE});
    }
}

TEST(EncodeVREGConfiguration, RoundTripsThroughTheDecoder)
{
    for (uint8_t order : {Little, Big}) {
        // 0 and 10 are both ends of the range kept by the decoder, so these blocks must come back
        // unchanged.
        for (uint8_t tolerance : {0, 10}) {
            const TComponentInformation original = RegulatorComponent(order, tolerance);
            TVREG_Configuration config;
            DecodeVREGConfiguration(original, config, 0, order);
            TComponentInformation written = original;
            EncodeVREGConfiguration(config, written, 0, order);
            EXPECT_EQ(written.ComponentConfiguration, original.ComponentConfiguration)
                << "order " << int(order) << ", tolerance " << int(tolerance);
        }
    }
    // A stored tolerance above 10 is read as 0 and so written back as 0; nothing else moves.
    const TComponentInformation original = RegulatorComponent(Big, 11);
    TVREG_Configuration config;
    DecodeVREGConfiguration(original, config, 0, Big);
    TComponentInformation written = original;
    EncodeVREGConfiguration(config, written, 0, Big);
    for (size_t i = 0; i < written.ComponentConfiguration.size(); ++i)
        EXPECT_EQ(written.ComponentConfiguration[i], i == 122 ? 0 : original.ComponentConfiguration[i]) << i;
}

TEST(ApplyInverseSensorCharacteristic, EveryTransferFunction)
{
    struct Case {
        const char* what;
        TSensorCharacteristic c;
        double y, expected;
    } cases[] = {
        {"linear (6 - 1) / 2", Characteristic(0, 1, 2, 99, 99), 6, 2.5},
        {"linear K1 = 10: 5 is half a volt", Characteristic(0, 0, 10), 5, 0.5},
        // q = 2/3; q^2/4 - (1 - 17)/3 = 1/9 + 48/9 = 49/9; -1/3 + 7/3 = 2.
        {"quadratic, the root with the plus sign", Characteristic(1, 1, 2, 3), 17, 2},
        // (1 + 2e - 1) / 2 = e; ln e / 0.5 = 2.
        {"exponential", Characteristic(2, 1, 2, 0.5f), 1 + 2 * std::exp(1.0), 2},
        // exp((1 + 2 ln 12 - 1) / 2) / 3 = 12 / 3.
        {"logarithmic", Characteristic(3, 1, 2, 3), 1 + 2 * std::log(12.0), 4},
        {"Cal3 is not used", Characteristic(0, 0, 1, 0, 1e30f), 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double x = ApplyInverseSensorCharacteristic(c.y, c.c);
        // EXPECT_NEAR rather than exact equality because the exponential and logarithmic paths
        // round.
        EXPECT_NEAR(x, c.expected, 1e-12);
        // And the characteristic takes the voltage back to the value.
        EXPECT_NEAR(ApplySensorCharacteristic(x, c.c), c.y, 1e-12);
    }
}

TEST(ApplyInverseSensorCharacteristic, NoVoltageIsNaN)
{
    struct Case {
        const char* what;
        TSensorCharacteristic c;
        double y;
    } cases[] = {
        {"linear with K1 = 0", Characteristic(0, 1, 0), 1},
        {"quadratic with K2 = 0", Characteristic(1, 1, 2, 0), 5},
        // 0 - (1 - 0) / 1 = -1 under the square root.
        {"quadratic below its vertex", Characteristic(1, 1, 0, 1), 0},
        {"exponential with K1 = 0", Characteristic(2, 1, 0, 1), 5},
        {"exponential with K2 = 0", Characteristic(2, 1, 2, 0), 5},
        {"exponential at its asymptote", Characteristic(2, 1, 1, 1), 1},
        {"exponential beyond its asymptote", Characteristic(2, 0, 1, 1), -1},
        {"logarithmic with K1 = 0", Characteristic(3, 1, 0, 1), 5},
        {"logarithmic with K2 = 0", Characteristic(3, 1, 1, 0), 5},
        {"logarithmic that overflows", Characteristic(3, 0, 1, 1), 1000},
        {"unknown code 4", Characteristic(4, 1, 2, 3), 1},
        {"unknown code 255", Characteristic(255, 1, 2, 3), 1},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(std::isnan(ApplyInverseSensorCharacteristic(c.y, c.c))) << c.what;
}
