#pragma once
// Transmitters (type 12): the typed form of their configuration block, the decoding of their record
// inside a data block into one track value, and the name of that track.
//
// Block is the assembled data block or any prefix of it; a record that Block cuts short is never read
// past its end, the missing bytes count as 0. The caller bounds Block to the end of the component's
// record so that a short record cannot borrow the bytes of the next component.

#include "AIN_ConfigurationUnit.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <cstdint>

// Track value marker of an invalid transmitter reading (mean, minimum and maximum alike).
constexpr double InvalidTransmitterValue = -100.0;
// A mean above this is invalid, as is one below InvalidTransmitterValue.
constexpr double TransmitterValueLimit = 1e12;

struct TTransmitterLimits {
    float LowerLimit = 0;
    float UpperLimit = 0;

    bool operator==(const TTransmitterLimits&) const = default;
};

struct TTransmitterConfiguration {
    QString SensorName;
    QString SensorValue;
    QString PhysicalUnit;
    float UnitFactor = 0; // multiplies every transmitted value
    uint8_t FormatSpecifier = 0;
    TTransmitterLimits TransmitterLimits; // alarm limits
    int8_t LowerLimitAlarmIndex = 0;
    int8_t UpperLimitAlarmIndex = 0;
    TTransmitterLimits TrmtWarnLimits;
    int8_t LowerLimitWarnIndex = 0;
    int8_t UpperLimitWarnIndex = 0;
    uint8_t AlertFlags = 0;

    bool operator==(const TTransmitterConfiguration&) const = default;
};

constexpr uint16_t TransmitterDataRecordSize = 20;

// Field positions of the configuration block.
namespace TransmitterBlock {
constexpr uint16_t SensorName = 0;
constexpr uint8_t SensorNameSize = 17;
constexpr uint16_t SensorValue = 17;
constexpr uint8_t SensorValueSize = 17;
constexpr uint16_t PhysicalUnit = 34;
constexpr uint8_t PhysicalUnitSize = 9;
constexpr uint16_t UnitFactor = 43;
constexpr uint16_t FormatSpecifier = 47;
constexpr uint16_t AlarmLowerLimit = 48;
constexpr uint16_t AlarmUpperLimit = 52;
constexpr uint16_t LowerLimitAlarmIndex = 56;
constexpr uint16_t UpperLimitAlarmIndex = 57;
constexpr uint16_t WarnLowerLimit = 58;
constexpr uint16_t WarnUpperLimit = 62;
constexpr uint16_t LowerLimitWarnIndex = 66;
constexpr uint16_t UpperLimitWarnIndex = 67;
constexpr uint16_t AlertFlags = 68;
} // namespace TransmitterBlock

void DecodeTransmitterConfiguration(const TComponentInformation& Component, TTransmitterConfiguration& Config,
                                    uint8_t CodePage, uint8_t ByteOrder);
// Writes Config into the component's block: texts in the code page Language, each followed by one 0
// byte within its field (the bytes behind the 0 stay as they were), singles in ByteOrder, every byte
// field as it stands. Bytes 69 to 125 are not touched.
void EncodeTransmitterConfiguration(const TTransmitterConfiguration& Config, TComponentInformation& Component,
                                    uint8_t Language, uint8_t ByteOrder);

// The value of the record at Position. A mean (times UnitFactor) above TransmitterValueLimit, below
// InvalidTransmitterValue or not a number at all marks the whole value invalid.
TResult TransmitterDataResult(uint8_t ByteOrder, const TTransmitterConfiguration& Config, TByteSpan Block,
                              uint16_t Position);

// Allocates one value with new (NextValue and BasicData nil; time stamp and position left to the
// caller); the owner of the chain releases it. Returns 1.
int DecodeTransmitterData(uint8_t ByteOrder, const TTransmitterConfiguration& Config, TByteSpan Block,
                          uint16_t Position, PTrackValue& Value);

// The component's only track: Name = SensorValue, Unit = PhysicalUnit.
void GetTransmitterTrackNames(const TTransmitterConfiguration& Config, QString& Name, QString& Unit);
