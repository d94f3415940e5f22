#pragma once
// Digital status inputs (type 3): the typed form of their configuration block, the decoding of their
// record inside a data block into three track values (active time, inactive time, transitions), and
// the names of those three tracks.
//
// Block is the assembled data block or any prefix of it; a record that Block cuts short is never read
// past its end, the missing bytes count as 0. The caller bounds Block to the end of the component's
// record so that a short record cannot borrow the bytes of the next component.

#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <array>
#include <cstdint>

struct TStatusInputConfiguration {
    QString InputName;
    QString ActiveText;
    QString InactiveText;
    QString TransitionText;
    int32_t ActiveAlarm = 0;
    int32_t InactiveAlarm = 0;
    int32_t TransitionAlarm = 0;
    int8_t ActiveAlarmIndex = 0;
    int8_t InactiveAlarmIndex = 0;
    int8_t TransitionAlarmIndex = 0;
    uint8_t AlertFlags = 0;

    bool operator==(const TStatusInputConfiguration&) const = default;
};

constexpr uint16_t StatusInputDataRecordSize = 12;
constexpr int StatusInputTrackCount = 3;

// Field positions of the configuration block.
namespace StatusInputBlock {
constexpr uint8_t TextSize = 17;
constexpr uint16_t InputName = 0;
constexpr uint16_t ActiveText = 17;
constexpr uint16_t InactiveText = 34;
constexpr uint16_t TransitionText = 51;
constexpr uint16_t ActiveAlarm = 68;
constexpr uint16_t InactiveAlarm = 72;
constexpr uint16_t TransitionAlarm = 76;
constexpr uint16_t ActiveAlarmIndex = 80;
constexpr uint16_t InactiveAlarmIndex = 81;
constexpr uint16_t TransitionAlarmIndex = 82;
constexpr uint16_t AlertFlags = 83;
} // namespace StatusInputBlock

void DecodeStatusInputConfiguration(const TComponentInformation& Component, TStatusInputConfiguration& Config,
                                    uint8_t CodePage, uint8_t ByteOrder);
// Writes Config into the component's block: each text as at most 16 bytes in the code page Language and
// one 0 byte (the rest of its 17-byte field stays as it was), the thresholds in ByteOrder, the three
// targets and AlertFlags as they stand. Bytes 84 to 125 are not touched.
void EncodeStatusInputConfiguration(const TStatusInputConfiguration& Config, TComponentInformation& Component,
                                    uint8_t Language, uint8_t ByteOrder);

// Active time (s), inactive time (s) and number of transitions of the record at Position.
std::array<TResult, StatusInputTrackCount> StatusInputDataResults(TByteSpan Block, uint16_t Position,
                                                                  uint8_t ByteOrder);

// Allocates a chain of three values with new (BasicData nil; time stamp and position left to the
// caller); the owner of the chain releases it. Returns 3.
int DecodeStatusInputData(TByteSpan Block, uint16_t Position, PTrackValue& First, uint8_t ByteOrder);

// Sub-track 0 active time, 1 inactive time, 2 transitions; any other index is "unknown".
void GetStatusInputTrackNames(int SubIndex, const TStatusInputConfiguration& Config, QString& Name,
                              QString& Unit);
