/*
 * Converts between the regulator's configuration block and TVREG_Configuration, using the
 * VREGBlock offsets and the given byte order for every single-precision field. It also turns one
 * data record into a TResult through the input characteristic. VREGDataResult reads
 * Config.InputCharacteristic, so the configuration must be decoded before records are.
 * ApplySensorCharacteristic returns NaN where a value cannot be formed, and Finite replaces any
 * value that is not finite with NonFiniteValueMarker, so no NaN or infinity reaches a track.
 * DecodeVREGData hands a new TTrackValue to the caller, who owns it from then on.
 */
#include "VREG_ConfigurationUnit.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {
// A characteristic takes 17 bytes: the transfer function code, then Cal0..Cal3 as singles at +1,
// +5, +9 and +13. This is why the output characteristic at 87 follows the input one at 70
// directly.
TSensorCharacteristic CharacteristicAt(TByteSpan b, uint16_t Position, uint8_t ByteOrder)
{
    TSensorCharacteristic c;
    c.TransferFunction = b[Position];
    c.Cal0 = GetSingle(b, uint16_t(Position + 1), ByteOrder);
    c.Cal1 = GetSingle(b, uint16_t(Position + 5), ByteOrder);
    c.Cal2 = GetSingle(b, uint16_t(Position + 9), ByteOrder);
    c.Cal3 = GetSingle(b, uint16_t(Position + 13), ByteOrder);
    return c;
}

void PutCharacteristic(const TSensorCharacteristic& c, TMutableByteSpan b, uint16_t Position, uint8_t ByteOrder)
{
    b[Position] = c.TransferFunction;
    PutSingle(b, uint16_t(Position + 1), ByteOrder, c.Cal0);
    PutSingle(b, uint16_t(Position + 5), ByteOrder, c.Cal1);
    PutSingle(b, uint16_t(Position + 9), ByteOrder, c.Cal2);
    PutSingle(b, uint16_t(Position + 13), ByteOrder, c.Cal3);
}

// Maps NaN and both infinities to NonFiniteValueMarker and lets every finite value through
// unchanged.
double Finite(double Value) { return std::isfinite(Value) ? Value : NonFiniteValueMarker; }

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

void DecodeVREGConfiguration(const TComponentInformation& Component, TVREG_Configuration& Config,
                             uint8_t CodePage, uint8_t ByteOrder)
{
    using namespace VREGBlock;
    const TByteSpan b(Component.ComponentConfiguration);
    Config.OperationMode = b[OperationMode];
    Config.RegulatorName = BytesToText(CodePage, b, RegulatorName, RegulatorNameSize);
    Config.InputValue = BytesToText(CodePage, b, InputValue, InputValueSize);
    Config.InputUnit = BytesToText(CodePage, b, InputUnit, InputUnitSize);
    Config.OutputValue = BytesToText(CodePage, b, OutputValue, OutputValueSize);
    Config.OutputUnit = BytesToText(CodePage, b, OutputUnit, OutputUnitSize);
    Config.InputCharacteristic = CharacteristicAt(b, InputCharacteristic, ByteOrder);
    Config.OutputCharacteristic = CharacteristicAt(b, OutputCharacteristic, ByteOrder);
    Config.RegulatorCharacteristic.RegulatorType = b[RegulatorType];
    Config.RegulatorCharacteristic.KP = GetSingle(b, KP, ByteOrder);
    Config.RegulatorCharacteristic.TI = GetSingle(b, TI, ByteOrder);
    Config.RegulatorCharacteristic.TD = GetSingle(b, TD, ByteOrder);
    Config.StartUpVoltage = GetSingle(b, StartUpVoltage, ByteOrder);
    Config.LogData = b[LogData];
    // A stored tolerance of 11..255 becomes 0. The encoder writes the member as it stands, so such
    // a block is written back with 0 at this byte.
    Config.Tolerance = b[Tolerance] > VREGMaximumTolerance ? 0 : b[Tolerance];
    Config.OutOfRangeAlarmIndex = b[OutOfRangeAlarmIndex];
}

void EncodeVREGConfiguration(const TVREG_Configuration& Config, TComponentInformation& Component, uint8_t Language,
                             uint8_t ByteOrder)
{
    using namespace VREGBlock;
    const TMutableByteSpan b(Component.ComponentConfiguration);
    b[OperationMode] = Config.OperationMode;
    // Language is passed where the decoder passes its code page, so texts written with the same
    // code page read back the same.
    TextToBytes(Config.RegulatorName, Language, b, RegulatorName, RegulatorName + RegulatorNameSize);
    TextToBytes(Config.InputValue, Language, b, InputValue, InputValue + InputValueSize);
    TextToBytes(Config.InputUnit, Language, b, InputUnit, InputUnit + InputUnitSize);
    TextToBytes(Config.OutputValue, Language, b, OutputValue, OutputValue + OutputValueSize);
    TextToBytes(Config.OutputUnit, Language, b, OutputUnit, OutputUnit + OutputUnitSize);
    PutCharacteristic(Config.InputCharacteristic, b, InputCharacteristic, ByteOrder);
    PutCharacteristic(Config.OutputCharacteristic, b, OutputCharacteristic, ByteOrder);
    b[RegulatorType] = Config.RegulatorCharacteristic.RegulatorType;
    PutSingle(b, KP, ByteOrder, Config.RegulatorCharacteristic.KP);
    PutSingle(b, TI, ByteOrder, Config.RegulatorCharacteristic.TI);
    PutSingle(b, TD, ByteOrder, Config.RegulatorCharacteristic.TD);
    PutSingle(b, StartUpVoltage, ByteOrder, Config.StartUpVoltage);
    b[LogData] = Config.LogData;
    b[Tolerance] = Config.Tolerance;
    b[OutOfRangeAlarmIndex] = Config.OutOfRangeAlarmIndex;
}

double ApplySensorCharacteristic(double X, const TSensorCharacteristic& Characteristic)
{
    const double c0 = Characteristic.Cal0, c1 = Characteristic.Cal1, c2 = Characteristic.Cal2;
    switch (Characteristic.TransferFunction) {
    case 0:
        return c1 * X + c0;
    // Quadratic case, example: c0 = 1, c1 = 2, c2 = 3 and X = 2 give 12 + 4 + 1 = 17.
    case 1:
        return c2 * X * X + c1 * X + c0;
    case 2:
        // Exponential case; a large c2 * X overflows to infinity, which Finite marks in data
        // results.
        return c1 * std::exp(c2 * X) + c0;
    case 3: {
        const double argument = c2 * X;
        // The negated test also catches a NaN argument, so std::log only ever sees a positive
        // number. With c2 = 3, X = 0 or -1 gives NaN.
        if (!(argument > 0))
            return std::numeric_limits<double>::quiet_NaN();
        return c1 * std::log(argument) + c0;
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

double ApplyInverseSensorCharacteristic(double Y, const TSensorCharacteristic& Characteristic)
{
    const double k0 = Characteristic.Cal0, k1 = Characteristic.Cal1, k2 = Characteristic.Cal2;
    double x = NotANumber;
    switch (Characteristic.TransferFunction) {
    case 0:
        if (k1 != 0)
            x = (Y - k0) / k1;
        break;
    case 1: {
        if (k2 == 0)
            break;
        // Solves k2 x² + k1 x + (k0 - Y) = 0 as x = -q/2 + sqrt(q²/4 - (k0 - Y)/k2), with q =
        // k1/k2. Example: k0 = 1, k1 = 2, k2 = 3 and Y = 17 give q = 2/3, a radicand of 49/9, and
        // x = -1/3 + 7/3 = 2.
        const double q = k1 / k2;
        const double radicand = q * q / 4 - (k0 - Y) / k2;
        if (radicand >= 0)
            x = -q / 2 + std::sqrt(radicand);
        break;
    }
    case 2: {
        if (k1 == 0 || k2 == 0)
            break;
        // Inverts Y = k1 e^(k2 x) + k0. An argument of 0 (Y at the asymptote k0) or below has no
        // logarithm and leaves x as NaN.
        const double argument = (Y - k0) / k1;
        if (argument > 0)
            x = std::log(argument) / k2;
        break;
    }
    case 3:
        if (k1 != 0 && k2 != 0)
            x = std::exp((Y - k0) / k1) / k2;
        break;
    default:
        break;
    }
    // Every step above is defined now; an overflow on the way still shows as a value that is not finite.
    return std::isfinite(x) ? x : NotANumber;
}

TResult VREGDataResult(const TVREG_Configuration& Config, TByteSpan Block, uint16_t Position, uint8_t ByteOrder)
{
    // Offsets stay inside the record's own view, so they cannot wrap past a 16-bit position.
    const TByteSpan record = Position < Block.size() ? Block.subspan(Position) : TByteSpan{};
    // Record layout: byte 0 is not read, sum and count are long words at 1 and 5, and the lowest
    // and highest raw readings are single bytes at 9 and 10, 11 bytes in all. Both long words are
    // taken as signed.
    const auto sum = int32_t(GetLongWord(record, 1, ByteOrder));
    const auto n = int32_t(GetLongWord(record, 5, ByteOrder));
    const uint8_t lo = record.size() > 9 ? record[9] : 0;
    const uint8_t hi = record.size() > 10 ? record[10] : 0;

    const TSensorCharacteristic& c = Config.InputCharacteristic;
    TResult r;
    // Example: sum 2560 and n 10 give 256 / 128 = 2.0 V before the characteristic. When n is 0 or
    // negative the voltage is 0, and the characteristic still applies, so a linear Cal0 of 3
    // yields 3.
    r.MeanValue = Finite(ApplySensorCharacteristic((n > 0 ? double(sum) / n : 0.0) / 128.0, c));
    // The extremes are bytes, so they span 0 to 255/128 V.
    r.Minimum = Finite(ApplySensorCharacteristic(lo / 128.0, c));
    r.Maximum = Finite(ApplySensorCharacteristic(hi / 128.0, c));
    r.Deviation = 0;
    return r;
}

int DecodeVREGData(const TVREG_Configuration& Config, TByteSpan Block, uint16_t Position, PTrackValue& Value,
                   uint8_t ByteOrder)
{
    // The unique_ptr keeps ownership until the result has been computed, and release hands it to
    // the caller. Any value Value pointed to before is overwritten, not freed.
    auto v = std::make_unique<TTrackValue>();
    v->Result = VREGDataResult(Config, Block, Position, ByteOrder);
    Value = v.release();
    return 1;
}

void GetVREGTrackNames(const TVREG_Configuration& Config, QString& Name, QString& Unit)
{
    // Only the input side names the track; the output texts are not used.
    Name = Config.InputValue;
    Unit = Config.InputUnit;
}
