/*
 * Converts a sensor component's configuration block to and from TSensorConfiguration at the
 * SensorBlock offsets, and turns a raw data record into physical mean, minimum and maximum. Raw
 * values are first scaled by the component type's input range, then put through the configured
 * transfer function. DecodeSensorData wraps that result in a newly allocated track value whose
 * ownership passes to the caller. Non-finite results are stored as NonFiniteValueMarker.
 */
#include "AIN_ConfigurationUnit.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {
// Returned for an unknown range or transfer function and for a non-positive logarithm argument;
// Finite turns it into the marker.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// AIN08 readings are 128ths of the input's full unit; the module reports no range for this type, so
// the reading stays in that unit.
constexpr double AIN08Factor = 1.0;

// The view of one record: offsets inside it are small, so they can never wrap past the 16-bit
// position of a record near the end of a long block.
TByteSpan RecordAt(TByteSpan Block, uint16_t Position)
{
    // A Position at or past the block's end gives an empty view instead of a span outside the
    // block.
    return Position < Block.size() ? Block.subspan(Position) : TByteSpan{};
}

double Finite(double Value) { return std::isfinite(Value) ? Value : NonFiniteValueMarker; }
} // namespace

void DecodeSensorConfiguration(const TComponentInformation& Component, TSensorConfiguration& Config,
                               uint8_t CodePage, uint8_t ByteOrder)
{
    using namespace SensorBlock;
    const TByteSpan b(Component.ComponentConfiguration);
    Config.InputConfiguration = b[InputConfiguration];
    Config.SensorName = BytesToText(CodePage, b, SensorName, SensorNameSize);
    Config.SensorValue = BytesToText(CodePage, b, SensorValue, SensorValueSize);
    Config.PhysicalUnit = BytesToText(CodePage, b, PhysicalUnit, PhysicalUnitSize);
    Config.SensorCalibration.TransferFunction = b[TransferFunction];
    // The four coefficients lie 4 bytes apart: A0, A0+4, A0+8 and A0+12.
    for (uint16_t i = 0; i < 4; ++i)
        Config.SensorCalibration.A[i] = GetSingle(b, uint16_t(A0 + 4 * i), ByteOrder);
    Config.AlarmLevelLo = GetSingle(b, AlarmLevelLo, ByteOrder);
    Config.AlarmLevelHi = GetSingle(b, AlarmLevelHi, ByteOrder);
    // The alarm indices are stored as signed bytes.
    Config.AlarmIndexLo = int8_t(b[AlarmIndexLo]);
    Config.AlarmIndexHi = int8_t(b[AlarmIndexHi]);
    Config.AlertFlags = b[AlertFlags];
}

void EncodeSensorConfiguration(const TSensorConfiguration& Config, TComponentInformation& Component,
                               uint8_t CodePage, uint8_t ByteOrder)
{
    using namespace SensorBlock;
    const TMutableByteSpan b(Component.ComponentConfiguration);
    b[InputConfiguration] = Config.InputConfiguration;
    // TextToBytes takes the field's end offset, so the start plus the size is passed.
    TextToBytes(Config.SensorName, CodePage, b, SensorName, uint16_t(SensorName + SensorNameSize));
    TextToBytes(Config.SensorValue, CodePage, b, SensorValue, uint16_t(SensorValue + SensorValueSize));
    TextToBytes(Config.PhysicalUnit, CodePage, b, PhysicalUnit, uint16_t(PhysicalUnit + PhysicalUnitSize));
    b[TransferFunction] = Config.SensorCalibration.TransferFunction;
    for (uint16_t i = 0; i < 4; ++i)
        PutSingle(b, uint16_t(A0 + 4 * i), ByteOrder, Config.SensorCalibration.A[i]);
    PutSingle(b, AlarmLevelLo, ByteOrder, Config.AlarmLevelLo);
    PutSingle(b, AlarmLevelHi, ByteOrder, Config.AlarmLevelHi);
    b[AlarmIndexLo] = uint8_t(Config.AlarmIndexLo);
    b[AlarmIndexHi] = uint8_t(Config.AlarmIndexHi);
    b[AlertFlags] = Config.AlertFlags;
}

double AIN12RangeFactor(uint8_t InputConfiguration)
{
    // Input configurations 0 to 5 pick a factor (3 gives 5); any higher value gives NaN, which
    // carries through the calibration.
    static constexpr double Factors[] = {0.5, 1, 2.5, 5, 10, 1};
    return InputConfiguration < std::size(Factors) ? Factors[InputConfiguration] : NaN;
}

double SensorRawToPhysical(uint8_t ComponentType, double Raw, const TSensorConfiguration& Config)
{
    double x = Raw;
    // AIN08 raw 256 gives 2; AIN12 raw 1024 with configuration 2 (factor 2.5) gives 1.25; other
    // types pass the raw value unchanged.
    if (ComponentType == ctAIN08)
        x = Raw / 128.0 * AIN08Factor;
    else if (ComponentType == ctAIN12)
        x = Raw / 2048.0 * AIN12RangeFactor(Config.InputConfiguration);

    const auto& a = Config.SensorCalibration.A;
    const double a0 = a[0], a1 = a[1], a2 = a[2];
    switch (Config.SensorCalibration.TransferFunction) {
    case SensorTransferFunction::Linear:
        return a1 * x + a0;
    case SensorTransferFunction::Quadratic:
        return a2 * x * x + a1 * x + a0;
    case SensorTransferFunction::Exponential:
        return a1 * std::exp(a2 * x) + a0;
    case SensorTransferFunction::Logarithmic: {
        const double argument = a1 * x;
        // The negated test also catches a NaN argument.
        if (!(argument > 0))
            return NaN;
        return a2 * std::log(argument) + a0;
    }
    case SensorTransferFunction::Reciprocal: {
        double denominator = a1 * x + a0;
        // A zero denominator is replaced by 1e12, so the result is near zero instead of infinite.
        if (denominator == 0)
            denominator = 1e12;
        return a2 / denominator;
    }
    default:
        return NaN;
    }
}

TResult SensorDataResult(uint8_t ComponentType, const TSensorConfiguration& Config, TByteSpan Block,
                         uint16_t Position, uint8_t ByteOrder)
{
    const TByteSpan record = RecordAt(Block, Position);
    // The record holds the sum as a signed 32-bit value at offset 2, the count at 6, and the
    // lowest and highest raw values at 10 and 12.
    const auto sum = int32_t(GetLongWord(record, 2, ByteOrder));
    const auto n = int32_t(GetLongWord(record, 6, ByteOrder));
    const uint16_t lo = GetWord(record, 10, ByteOrder);
    const uint16_t hi = GetWord(record, 12, ByteOrder);

    TResult r;
    // A count of zero or less gives the calibrated value of a raw 0.
    const double mean = SensorRawToPhysical(ComponentType, n > 0 ? double(sum) / n : 0.0, Config);
    r.MeanValue = Finite(mean);
    if (ComponentType == ctCNT16 && Config.InputConfiguration == 0) {
        // Poisson counts: the band is one standard deviation of the mean, sqrt(sum) / n, around it.
        r.Minimum = r.Maximum = r.MeanValue;
        if (sum > 0) {
            const double root = std::sqrt(double(sum));
            // The deviation is relative, in percent: a sum of 100 gives root 10 and 10 percent,
            // and the band runs from raw (100 - 10) / n to (100 + 10) / n.
            r.Deviation = 100.0 * root / sum;
            if (n > 0) {
                r.Minimum = Finite(SensorRawToPhysical(ComponentType, (sum - root) / n, Config));
                r.Maximum = Finite(SensorRawToPhysical(ComponentType, (sum + root) / n, Config));
            }
        }
    } else {
        r.Minimum = Finite(SensorRawToPhysical(ComponentType, lo, Config));
        r.Maximum = Finite(SensorRawToPhysical(ComponentType, hi, Config));
        // Other types report no deviation; their band is the recorded lowest and highest reading.
        r.Deviation = 0;
    }
    return r;
}

int DecodeSensorData(uint8_t ComponentType, const TSensorConfiguration& Config, TByteSpan Block,
                     uint16_t Position, PTrackValue& Value, uint8_t ByteOrder)
{
    auto v = std::make_unique<TTrackValue>();
    v->Result = SensorDataResult(ComponentType, Config, Block, Position, ByteOrder);
    // Ownership of the new value passes to the caller through Value; the function always returns
    // 1.
    Value = v.release();
    return 1;
}

void GetSensorTrackNames(const TSensorConfiguration& Config, QString& Name, QString& Unit)
{
    // The track is named after the sensor's value text, not the sensor name.
    Name = Config.SensorValue;
    Unit = Config.PhysicalUnit;
}
