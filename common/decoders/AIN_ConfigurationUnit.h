#pragma once
// Analog and counter inputs (AIN08, AIN12, CNT16) and internal sensors (Binary16): the typed form of
// their 126-byte configuration block, the conversion of a raw reading into the physical value, and the
// decoding of their record inside a data block into one track value.
//
// The data decoders are called for every value of every track a data file holds, so they are pure
// functions of (configuration, record, byte order) and allocate nothing but the value they return.
//
// Records: Block is the assembled data block, or any prefix of it. A record that Block cuts short is
// never read past its end; the missing bytes count as 0. The caller bounds Block to the end of the
// component's record (Position + its record size) so that a short record cannot borrow the bytes of the
// next component.
//
// The logarithmic transfer function of sensor inputs is A2 * ln(A1 * x) + A0; regulators have their own
// form (VREG_ConfigurationUnit.h), and each holds for its own component types.
//
// Values that cannot be formed (a logarithm of a number that is not positive, an exponential that
// overflows, an input range or transfer function this system does not know) come out of the conversion
// as NaN and are stored in the track value as NonFiniteValueMarker, the same marker the data file reader
// gives any value that is not a finite number.

#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <array>
#include <cstdint>

// Track value marker for a mean, minimum or maximum that is not a finite number.
constexpr double NonFiniteValueMarker = -5.0;

// Transfer function codes of sensor inputs.
namespace SensorTransferFunction {
constexpr uint8_t Linear = 0;
constexpr uint8_t Quadratic = 1;
constexpr uint8_t Exponential = 2;
constexpr uint8_t Logarithmic = 3; // A2 * ln(A1 * x) + A0
constexpr uint8_t Reciprocal = 4;
} // namespace SensorTransferFunction

struct TSensorCalibration {
    uint8_t TransferFunction = SensorTransferFunction::Linear;
    std::array<float, 4> A{}; // A0 .. A3

    bool operator==(const TSensorCalibration&) const = default;
};

struct TSensorConfiguration {
    uint8_t InputConfiguration = 0; // input range or mode
    QString SensorName;
    QString SensorValue;  // the measured quantity
    QString PhysicalUnit;
    TSensorCalibration SensorCalibration;
    float AlarmLevelLo = 0;
    float AlarmLevelHi = 0;
    int8_t AlarmIndexLo = 0;
    int8_t AlarmIndexHi = 0;
    uint8_t AlertFlags = 0;

    bool operator==(const TSensorConfiguration&) const = default;
};

// Size in bytes of the record of one of these components inside a data block.
constexpr uint16_t SensorDataRecordSize = 14;

// Field positions of the configuration block.
namespace SensorBlock {
constexpr uint16_t InputConfiguration = 0;
constexpr uint16_t SensorName = 1;
constexpr uint8_t SensorNameSize = 17;
constexpr uint16_t SensorValue = 18;
constexpr uint8_t SensorValueSize = 17;
constexpr uint16_t PhysicalUnit = 35;
constexpr uint8_t PhysicalUnitSize = 9;
constexpr uint16_t TransferFunction = 44;
constexpr uint16_t A0 = 45; // A1 .. A3 follow, 4 bytes each
constexpr uint16_t AlarmLevelLo = 61;
constexpr uint16_t AlarmLevelHi = 65;
constexpr uint16_t AlarmIndexLo = 69;
constexpr uint16_t AlarmIndexHi = 70;
constexpr uint16_t AlertFlags = 71;
} // namespace SensorBlock

// Texts in the code page CodePage (the module's Language), floats in ByteOrder.
void DecodeSensorConfiguration(const TComponentInformation& Component, TSensorConfiguration& Config,
                               uint8_t CodePage, uint8_t ByteOrder);

// The configuration program's way back: writes Config into the component's configuration block at the
// positions above. Texts go in the code page CodePage (the module's Language) as at most 16, 16 and 8
// bytes and one zero byte; the bytes behind that zero, and bytes 72 to 125, keep what they held. Floats
// are written in ByteOrder bit for bit, so a block decoded and encoded unchanged comes back the same
// (a text that filled its whole field without a zero byte is the exception: it loses its last byte).
void EncodeSensorConfiguration(const TSensorConfiguration& Config, TComponentInformation& Component,
                               uint8_t CodePage, uint8_t ByteOrder);

// The range factor of an AIN12 input by its InputConfiguration; NaN for a code above 5.
double AIN12RangeFactor(uint8_t InputConfiguration);

// Raw reading -> physical value: scaled by the component type (AIN08: Raw / 128 volts; AIN12:
// Raw / 2048 times the range factor; counters and internal sensors: Raw), then the transfer function.
// NaN where the value is not defined (see above).
double SensorRawToPhysical(uint8_t ComponentType, double Raw, const TSensorConfiguration& Config);

// The value of the component's record at Position.
TResult SensorDataResult(uint8_t ComponentType, const TSensorConfiguration& Config, TByteSpan Block,
                         uint16_t Position, uint8_t ByteOrder);

// Allocates one value (NextValue and BasicData nil; time stamp and position left to the caller) with
// new; the owner of the value chain releases it. Returns the number of values: 1.
int DecodeSensorData(uint8_t ComponentType, const TSensorConfiguration& Config, TByteSpan Block,
                     uint16_t Position, PTrackValue& Value, uint8_t ByteOrder);

// The component's only track: Name = SensorValue, Unit = PhysicalUnit.
void GetSensorTrackNames(const TSensorConfiguration& Config, QString& Name, QString& Unit);
