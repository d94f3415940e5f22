/*
 * Reads and writes the status input configuration block at the StatusInputBlock positions and
 * turns its data record into track values. The record is read as consecutive signed 4-byte values,
 * one per track. Each value becomes a TResult whose mean, minimum and maximum are all that value,
 * with zero deviation. DecodeStatusInputData builds those results into a new chain linked through
 * NextValue, and GetStatusInputTrackNames names the track of each SubIndex from the configured
 * texts.
 */
#include "DIN_ConfigurationUnit.h"

#include "Localizer.h"

#include <memory>

void DecodeStatusInputConfiguration(const TComponentInformation& Component, TStatusInputConfiguration& Config,
                                    uint8_t CodePage, uint8_t ByteOrder)
{
    using namespace StatusInputBlock;
    const TByteSpan b(Component.ComponentConfiguration);
    // All four texts are read with the same TextSize, each from its own position.
    Config.InputName = BytesToText(CodePage, b, InputName, TextSize);
    Config.ActiveText = BytesToText(CodePage, b, ActiveText, TextSize);
    Config.InactiveText = BytesToText(CodePage, b, InactiveText, TextSize);
    Config.TransitionText = BytesToText(CodePage, b, TransitionText, TextSize);
    // The stored unsigned long words are reinterpreted as signed alarm values.
    Config.ActiveAlarm = int32_t(GetLongWord(b, ActiveAlarm, ByteOrder));
    Config.InactiveAlarm = int32_t(GetLongWord(b, InactiveAlarm, ByteOrder));
    Config.TransitionAlarm = int32_t(GetLongWord(b, TransitionAlarm, ByteOrder));
    // int8_t turns a stored 0xFF into -1.
    Config.ActiveAlarmIndex = int8_t(b[ActiveAlarmIndex]);
    Config.InactiveAlarmIndex = int8_t(b[InactiveAlarmIndex]);
    Config.TransitionAlarmIndex = int8_t(b[TransitionAlarmIndex]);
    Config.AlertFlags = b[AlertFlags];
}

void EncodeStatusInputConfiguration(const TStatusInputConfiguration& Config, TComponentInformation& Component,
                                    uint8_t Language, uint8_t ByteOrder)
{
    using namespace StatusInputBlock;
    const TMutableByteSpan b(Component.ComponentConfiguration);
    // Each text is bounded to its own field [position, position + TextSize), so a long text cannot
    // run into the next field.
    TextToBytes(Config.InputName, Language, b, InputName, InputName + TextSize);
    TextToBytes(Config.ActiveText, Language, b, ActiveText, ActiveText + TextSize);
    TextToBytes(Config.InactiveText, Language, b, InactiveText, InactiveText + TextSize);
    TextToBytes(Config.TransitionText, Language, b, TransitionText, TransitionText + TextSize);
    // Converting to uint32_t keeps the two's-complement bits, so -1 is written as FFFFFFFF and
    // decodes back to -1.
    PutLongWord(uint32_t(Config.ActiveAlarm), b, ActiveAlarm, ByteOrder);
    PutLongWord(uint32_t(Config.InactiveAlarm), b, InactiveAlarm, ByteOrder);
    PutLongWord(uint32_t(Config.TransitionAlarm), b, TransitionAlarm, ByteOrder);
    b[ActiveAlarmIndex] = uint8_t(Config.ActiveAlarmIndex);
    b[InactiveAlarmIndex] = uint8_t(Config.InactiveAlarmIndex);
    b[TransitionAlarmIndex] = uint8_t(Config.TransitionAlarmIndex);
    b[AlertFlags] = Config.AlertFlags;
}

std::array<TResult, StatusInputTrackCount> StatusInputDataResults(TByteSpan Block, uint16_t Position,
                                                                  uint8_t ByteOrder)
{
    // Offsets stay inside the record's own view, so they cannot wrap past a 16-bit position.
    const TByteSpan record = Position < Block.size() ? Block.subspan(Position) : TByteSpan{};
    std::array<TResult, StatusInputTrackCount> results;
    for (int i = 0; i < StatusInputTrackCount; ++i) {
        // Value i lies at offset 4 * i within the record.
        const double v = int32_t(GetLongWord(record, uint16_t(4 * i), ByteOrder));
        // A status value has no spread, so all three statistics are the single value.
        results[i].MeanValue = results[i].Minimum = results[i].Maximum = v;
        results[i].Deviation = 0;
    }
    return results;
}

int DecodeStatusInputData(TByteSpan Block, uint16_t Position, PTrackValue& First, uint8_t ByteOrder)
{
    const auto results = StatusInputDataResults(Block, Position, ByteOrder);
    // If a later make_unique throws, the values already made are freed and First is left
    // unchanged.
    std::unique_ptr<TTrackValue> values[StatusInputTrackCount];
    for (int i = 0; i < StatusInputTrackCount; ++i) {
        values[i] = std::make_unique<TTrackValue>();
        values[i]->Result = results[i];
    }
    // Nothing can fail from here on: hand the chain over.
    for (int i = StatusInputTrackCount - 1; i >= 0; --i) {
        // Each value points to the next, and the last ends the chain with nullptr.
        values[i]->NextValue = i + 1 < StatusInputTrackCount ? values[i + 1].get() : nullptr;
    }
    // First takes the head before the release; once released, the chain belongs to the caller.
    First = values[0].get();
    for (auto& v : values)
        v.release();
    return StatusInputTrackCount;
}

void GetStatusInputTrackNames(int SubIndex, const TStatusInputConfiguration& Config, QString& Name,
                              QString& Unit)
{
    // Tracks 0 and 1 have the unit "s" and track 2 has "0->1"; their names join the input name
    // with the matching text. Any other SubIndex gets the same translated text as both name and
    // unit.
    switch (SubIndex) {
    case 0:
        Name = Config.InputName + QLatin1Char('-') + Config.ActiveText;
        Unit = QStringLiteral("s");
        break;
    case 1:
        Name = Config.InputName + QLatin1Char('-') + Config.InactiveText;
        Unit = QStringLiteral("s");
        break;
    case 2:
        Name = Config.InputName + QLatin1Char('-') + Config.TransitionText;
        Unit = QStringLiteral("0->1");
        break;
    default:
        Name = Unit = Translate(QStringLiteral("unknown"), QStringLiteral("*"));
        break;
    }
}
