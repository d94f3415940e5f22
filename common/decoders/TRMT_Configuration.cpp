/*
 * Converts transmitter configuration blocks to and from TTransmitterConfiguration, and turns one
 * data record into a track value. Decoding and encoding walk the same TransmitterBlock offsets, so
 * a field moved in one must move in the other. TransmitterDataResult derives mean, minimum and
 * maximum from the record's sum, count and extremes, each scaled by UnitFactor.
 * DecodeTransmitterData wraps that result in a newly allocated TTrackValue for the caller's chain.
 */
#include "TRMT_Configuration.h"

#include <cmath>
#include <memory>

void DecodeTransmitterConfiguration(const TComponentInformation& Component, TTransmitterConfiguration& Config,
                                    uint8_t CodePage, uint8_t ByteOrder)
{
    using namespace TransmitterBlock;
    const TByteSpan b(Component.ComponentConfiguration);
    Config.SensorName = BytesToText(CodePage, b, SensorName, SensorNameSize);
    Config.SensorValue = BytesToText(CodePage, b, SensorValue, SensorValueSize);
    Config.PhysicalUnit = BytesToText(CodePage, b, PhysicalUnit, PhysicalUnitSize);
    Config.UnitFactor = GetSingle(b, UnitFactor, ByteOrder);
    Config.FormatSpecifier = b[FormatSpecifier];
    Config.TransmitterLimits.LowerLimit = GetSingle(b, AlarmLowerLimit, ByteOrder);
    Config.TransmitterLimits.UpperLimit = GetSingle(b, AlarmUpperLimit, ByteOrder);
    // The index bytes are read as signed, so 0xFF becomes -1. The encoder's uint8_t cast turns -1
    // back into the same byte.
    Config.LowerLimitAlarmIndex = int8_t(b[LowerLimitAlarmIndex]);
    Config.UpperLimitAlarmIndex = int8_t(b[UpperLimitAlarmIndex]);
    Config.TrmtWarnLimits.LowerLimit = GetSingle(b, WarnLowerLimit, ByteOrder);
    Config.TrmtWarnLimits.UpperLimit = GetSingle(b, WarnUpperLimit, ByteOrder);
    Config.LowerLimitWarnIndex = int8_t(b[LowerLimitWarnIndex]);
    Config.UpperLimitWarnIndex = int8_t(b[UpperLimitWarnIndex]);
    Config.AlertFlags = b[AlertFlags];
}

void EncodeTransmitterConfiguration(const TTransmitterConfiguration& Config, TComponentInformation& Component,
                                    uint8_t Language, uint8_t ByteOrder)
{
    using namespace TransmitterBlock;
    const TMutableByteSpan b(Component.ComponentConfiguration);
    // TextToBytes takes the field's end position (offset plus size), whereas BytesToText takes its
    // size.
    TextToBytes(Config.SensorName, Language, b, SensorName, SensorName + SensorNameSize);
    TextToBytes(Config.SensorValue, Language, b, SensorValue, SensorValue + SensorValueSize);
    TextToBytes(Config.PhysicalUnit, Language, b, PhysicalUnit, PhysicalUnit + PhysicalUnitSize);
    PutSingle(b, UnitFactor, ByteOrder, Config.UnitFactor);
    b[FormatSpecifier] = Config.FormatSpecifier;
    PutSingle(b, AlarmLowerLimit, ByteOrder, Config.TransmitterLimits.LowerLimit);
    PutSingle(b, AlarmUpperLimit, ByteOrder, Config.TransmitterLimits.UpperLimit);
    b[LowerLimitAlarmIndex] = uint8_t(Config.LowerLimitAlarmIndex);
    b[UpperLimitAlarmIndex] = uint8_t(Config.UpperLimitAlarmIndex);
    PutSingle(b, WarnLowerLimit, ByteOrder, Config.TrmtWarnLimits.LowerLimit);
    PutSingle(b, WarnUpperLimit, ByteOrder, Config.TrmtWarnLimits.UpperLimit);
    b[LowerLimitWarnIndex] = uint8_t(Config.LowerLimitWarnIndex);
    b[UpperLimitWarnIndex] = uint8_t(Config.UpperLimitWarnIndex);
    b[AlertFlags] = Config.AlertFlags;
}

TResult TransmitterDataResult(uint8_t ByteOrder, const TTransmitterConfiguration& Config, TByteSpan Block,
                              uint16_t Position)
{
    // Offsets stay inside the record's own view, so they cannot wrap past a 16-bit position.
    const TByteSpan record = Position < Block.size() ? Block.subspan(Position) : TByteSpan{};
    // A Position at or past the end of Block gives an empty view, so every field reads as 0 and
    // the mean comes out 0.
    const double sum = GetSingle(record, 4, ByteOrder);
    const auto n = int32_t(GetLongWord(record, 8, ByteOrder));
    const double lowest = GetSingle(record, 12, ByteOrder);
    const double highest = GetSingle(record, 16, ByteOrder);
    const double factor = Config.UnitFactor;

    TResult r;
    r.Deviation = 0;
    // A count of 0 or below gives 0 instead of dividing. For example, sum 50, n 4 and factor 0.1
    // give 12.5 × 0.1 = 1.25.
    const double g = (n > 0 ? sum / n : 0.0) * factor;
    // Written so that a mean that is not a number falls on the invalid side too.
    if (!(g >= InvalidTransmitterValue && g <= TransmitterValueLimit)) {
        r.MeanValue = r.Minimum = r.Maximum = InvalidTransmitterValue;
        return r;
    }
    r.MeanValue = g;
    // Minimum and maximum are not range-checked like the mean; only infinities and NaN are
    // replaced by NonFiniteValueMarker.
    const double minimum = lowest * factor, maximum = highest * factor;
    r.Minimum = std::isfinite(minimum) ? minimum : NonFiniteValueMarker;
    r.Maximum = std::isfinite(maximum) ? maximum : NonFiniteValueMarker;
    return r;
}

int DecodeTransmitterData(uint8_t ByteOrder, const TTransmitterConfiguration& Config, TByteSpan Block,
                          uint16_t Position, PTrackValue& Value)
{
    // The unique_ptr owns the value until release hands it to the caller, so it is freed if
    // computing the result throws.
    auto v = std::make_unique<TTrackValue>();
    v->Result = TransmitterDataResult(ByteOrder, Config, Block, Position);
    Value = v.release();
    return 1;
}

void GetTransmitterTrackNames(const TTransmitterConfiguration& Config, QString& Name, QString& Unit)
{
    Name = Config.SensorValue;
    Unit = Config.PhysicalUnit;
}
