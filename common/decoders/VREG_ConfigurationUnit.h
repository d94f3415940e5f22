#pragma once
// Regulators with an analog output (type 8): the typed form of their configuration block, the voltage
// characteristic that turns an input voltage into the physical input value, the decoding of their record
// inside a data block into one track value, and the name of that track.
//
// Block is the assembled data block or any prefix of it; a record that Block cuts short is never read
// past its end, the missing bytes count as 0. The caller bounds Block to the end of the component's
// record so that a short record cannot borrow the bytes of the next component.
//
// The logarithmic characteristic of these blocks is Cal1 * ln(Cal2 * x) + Cal0, the form the regulator
// dialog shows and inverts; it differs from the logarithmic transfer function of sensor inputs.
// A value that cannot be formed (a logarithm of a number that is not positive, an overflow, a
// characteristic code this system does not know) comes out of ApplySensorCharacteristic as NaN and is
// stored in the track value as NonFiniteValueMarker.

#include "AIN_ConfigurationUnit.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <cstdint>

struct TSensorCharacteristic {
    uint8_t TransferFunction = 0; // 0 linear, 1 quadratic, 2 exponential, 3 logarithmic
    float Cal0 = 0;
    float Cal1 = 0;
    float Cal2 = 0;
    float Cal3 = 0;

    bool operator==(const TSensorCharacteristic&) const = default;
};

struct TRegulatorCharacteristic {
    uint8_t RegulatorType = 0; // 0 pseudo-integral, 1 PID
    float KP = 0;
    float TI = 0;
    float TD = 0;

    bool operator==(const TRegulatorCharacteristic&) const = default;
};

struct TVREG_Configuration {
    uint8_t OperationMode = 0; // 0 PID regulator, 1 analog output, 2 analog input
    QString RegulatorName;
    QString InputValue;
    QString InputUnit;
    QString OutputValue;
    QString OutputUnit;
    TSensorCharacteristic InputCharacteristic;
    TSensorCharacteristic OutputCharacteristic;
    TRegulatorCharacteristic RegulatorCharacteristic;
    float StartUpVoltage = 0;
    uint8_t LogData = 0;
    uint8_t Tolerance = 0;
    uint8_t OutOfRangeAlarmIndex = 0;

    bool operator==(const TVREG_Configuration&) const = default;
};

constexpr uint16_t VREGDataRecordSize = 11;
// A stored tolerance above this is read as 0.
constexpr uint8_t VREGMaximumTolerance = 10;

// Field positions of the configuration block.
namespace VREGBlock {
constexpr uint16_t OperationMode = 0;
constexpr uint16_t RegulatorName = 1;
constexpr uint8_t RegulatorNameSize = 17;
constexpr uint16_t InputValue = 18;
constexpr uint8_t InputValueSize = 17;
constexpr uint16_t InputUnit = 35;
constexpr uint8_t InputUnitSize = 9;
constexpr uint16_t OutputValue = 44;
constexpr uint8_t OutputValueSize = 17;
constexpr uint16_t OutputUnit = 61;
constexpr uint8_t OutputUnitSize = 9;
constexpr uint16_t InputCharacteristic = 70;  // transfer function, then Cal0 .. Cal3
constexpr uint16_t OutputCharacteristic = 87; // the same
constexpr uint16_t RegulatorType = 104;
constexpr uint16_t KP = 105;
constexpr uint16_t TI = 109;
constexpr uint16_t TD = 113;
constexpr uint16_t StartUpVoltage = 117;
constexpr uint16_t LogData = 121;
constexpr uint16_t Tolerance = 122;
constexpr uint16_t OutOfRangeAlarmIndex = 123;
} // namespace VREGBlock

void DecodeVREGConfiguration(const TComponentInformation& Component, TVREG_Configuration& Config,
                             uint8_t CodePage, uint8_t ByteOrder);

// Writes Config into the component's block: texts in the code page Language, each followed by one 0
// byte within its field (the bytes behind the 0 stay as they were), singles in ByteOrder, every byte
// field as it stands. Bytes 124 and 125 are not touched.
void EncodeVREGConfiguration(const TVREG_Configuration& Config, TComponentInformation& Component, uint8_t Language,
                             uint8_t ByteOrder);

// Voltage X -> physical value; NaN where the value is not defined. Cal3 is not used.
double ApplySensorCharacteristic(double X, const TSensorCharacteristic& Characteristic);

// Physical value Y -> the voltage whose characteristic value it is (for the quadratic, the root with the
// plus sign before the square root). NaN where no such voltage can be formed: a coefficient the
// inversion divides by is 0, a square root or logarithm leaves its domain, the result overflows, or the
// characteristic code is one this system does not know. Cal3 is not used.
double ApplyInverseSensorCharacteristic(double Y, const TSensorCharacteristic& Characteristic);

// The value of the record at Position: the raw readings are 128ths of a volt.
TResult VREGDataResult(const TVREG_Configuration& Config, TByteSpan Block, uint16_t Position,
                       uint8_t ByteOrder);

// Allocates one value with new (NextValue and BasicData nil; time stamp and position left to the
// caller); the owner of the chain releases it. Returns 1.
int DecodeVREGData(const TVREG_Configuration& Config, TByteSpan Block, uint16_t Position, PTrackValue& Value,
                   uint8_t ByteOrder);

// The component's only track: Name = InputValue, Unit = InputUnit.
void GetVREGTrackNames(const TVREG_Configuration& Config, QString& Name, QString& Unit);
