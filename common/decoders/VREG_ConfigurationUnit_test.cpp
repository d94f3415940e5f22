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
    config.OutputCharacteristic = Characteristic(0, 100, 100); // never used by the data decoder
    return config;
}

void PutRegulatorRecord(std::vector<uint8_t>& block, uint16_t p, uint8_t order, int32_t sum, int32_t n, uint8_t lo,
                        uint8_t hi)
{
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
    PutText(b, 1, "ABCDEFGHIJKLMNOPQ");
    PutText(b, 18, "abcdefghijklmnopq");
    PutText(b, 35, "123456789");
    PutText(b, 44, "QRSTUVWXYZABCDEFG");
    PutText(b, 61, "987654321");
    b[70] = 0xD0;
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
    EXPECT_TRUE(std::isnan(ApplySensorCharacteristic(0, Characteristic(3, 1, 2, 3))));
    EXPECT_TRUE(std::isnan(ApplySensorCharacteristic(-1, Characteristic(3, 1, 2, 3))));
    EXPECT_TRUE(std::isnan(ApplySensorCharacteristic(1, Characteristic(3, 1, 2, 0))));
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
    PutRegulatorRecord(block, 65525, Little, 2560, 10, 128, 255);
    const TVREG_Configuration config = WithInput(Characteristic(0, 0, 1));
    TResult r = VREGDataResult(config, block, 65525, Little);
    EXPECT_DOUBLE_EQ(r.MeanValue, 2.0);
    EXPECT_DOUBLE_EQ(r.Maximum, 255 / 128.0);

    // Cut before the largest reading, then before the count, then a position past the end.
    r = VREGDataResult(config, TByteSpan(block).first(65535), 65525, Little);
    EXPECT_DOUBLE_EQ(r.Minimum, 1);
    EXPECT_EQ(r.Maximum, 0);
    r = VREGDataResult(config, TByteSpan(block).first(65533), 65525, Little);
    EXPECT_EQ(r.MeanValue, 0);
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
