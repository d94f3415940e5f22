#pragma once
// Byte order, code page and date tools shared by every decoder and encoder of instrument replies,
// configuration blocks and data file records.
//
// Byte-order flag: exactly 1 is little-endian, every other value big-endian.
// Code-page flag: exactly 2 maps bytes 128..255 to U+03D0..U+044F (byte + 848); otherwise a byte is the
// character of the same code.
//
// Buffers are spans: a read beyond the end yields 0 and a write beyond the end writes nothing, so a
// position taken from outside input can never reach past the buffer.

#include "DayNumber.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

using TByteSpan = std::span<const uint8_t>;
using TMutableByteSpan = std::span<uint8_t>;

struct TRealTime {
    uint16_t Sec = 0;
    uint16_t Min = 0;
    uint16_t Hour = 0;
    uint16_t Day = 0;
    uint16_t Month = 0;
    uint16_t Year = 0;

    bool operator==(const TRealTime&) const = default;
};

uint16_t GetWord(TByteSpan Buffer, uint16_t Position, uint8_t ByteOrder);
void PutWord(TMutableByteSpan Buffer, uint16_t Position, uint8_t ByteOrder, uint16_t Value);
uint32_t GetLongWord(TByteSpan Buffer, uint16_t Position, uint8_t ByteOrder);
void PutLongWord(uint32_t Value, TMutableByteSpan Buffer, uint16_t Position, uint8_t ByteOrder);
float GetSingle(TByteSpan Buffer, uint16_t Position, uint8_t ByteOrder);
void PutSingle(TMutableByteSpan Buffer, uint16_t Position, uint8_t ByteOrder, float Value);

// 7 bytes: sec, min, hour, day, month, year (16-bit, always big-endian).
TRealTime DecodeInstrumentDateTime(TByteSpan Buffer, uint16_t Position);

// At most Count (<= 255) bytes from Position, stopping before the first zero byte.
QString BytesToText(uint8_t CodePage, TByteSpan Buffer, uint16_t Position, uint8_t Count);
// Writes the text's bytes while the write position stays below Limit - 1 (an absolute position, the end
// of the field), then one zero byte.
void TextToBytes(const QString& Text, uint8_t CodePage, TMutableByteSpan Buffer, uint16_t Position,
                 uint16_t Limit);
// At most 254 characters.
QByteArray TextToCodePageString(uint8_t CodePage, const QString& Text);
QString CodePageStringToText(uint8_t CodePage, const QByteArray& Text);

// The 8 bytes of A then B, each most significant first, as text cut before the first zero.
QString FloatsToName(float A, float B);

struct TSplitSingle {
    uint16_t Low = 0;  // bits 0..15
    uint8_t Byte3 = 0; // bits 16..23
    uint8_t Byte4 = 0; // bits 24..31
};
TSplitSingle SplitSingle(float Value);

// "2023_06_04__07-05__to__2023_06_16__18-30"
QString PeriodToFileNameText(TDateTime From, TDateTime To);

// Replaces the first "." by the format record's decimal separator when that is not ".".
void ApplyDecimalSeparator(QString& Text);
