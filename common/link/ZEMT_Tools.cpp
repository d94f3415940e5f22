/*
 * Reads and writes 16- and 32-bit values and singles in either byte order, and converts between
 * code-page bytes and text. It also builds names and file name texts from raw values. Each buffer
 * access checks the span size first.
 */
#include "ZEMT_Tools.h"

#include "Format.h"

#include <bit>
#include <cstring>

uint16_t GetWord(TByteSpan Buffer, uint16_t Position, uint8_t ByteOrder)
{
    // A word that does not fit wholly in the buffer reads as 0, which a caller cannot tell from a
    // stored zero.
    if (size_t(Position) + 2 > Buffer.size())
        return 0;
    const uint8_t a = Buffer[Position], b = Buffer[Position + 1];
    return ByteOrder == 1 ? uint16_t(a | (b << 8)) : uint16_t((a << 8) | b);
}

void PutWord(TMutableByteSpan Buffer, uint16_t Position, uint8_t ByteOrder, uint16_t Value)
{
    if (size_t(Position) + 2 > Buffer.size())
        return;
    const uint8_t lo = uint8_t(Value & 0xFF), hi = uint8_t(Value >> 8);
    Buffer[Position] = ByteOrder == 1 ? lo : hi;
    Buffer[Position + 1] = ByteOrder == 1 ? hi : lo;
}

uint32_t GetLongWord(TByteSpan Buffer, uint16_t Position, uint8_t ByteOrder)
{
    if (size_t(Position) + 4 > Buffer.size())
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Bytes are shifted in most significant first, taken from the end under flag 1: 01 02 03
        // 04 reads 0x04030201, otherwise 0x01020304.
        const int idx = ByteOrder == 1 ? 3 - i : i;
        v = (v << 8) | Buffer[Position + idx];
    }
    return v;
}

void PutLongWord(uint32_t Value, TMutableByteSpan Buffer, uint16_t Position, uint8_t ByteOrder)
{
    if (size_t(Position) + 4 > Buffer.size())
        return;
    for (int i = 0; i < 4; ++i) {
        const uint8_t byte = uint8_t(Value >> (8 * i)); // i = 0 is the least significant byte
        // Flag 1 puts byte i at Position + i, and every other flag puts it at Position + 3 - i.
        Buffer[Position + (ByteOrder == 1 ? i : 3 - i)] = byte;
    }
}

float GetSingle(TByteSpan Buffer, uint16_t Position, uint8_t ByteOrder)
{
    // The 32-bit pattern is reinterpreted, not converted; an out-of-bounds read gives pattern 0,
    // which is 0.0f.
    return std::bit_cast<float>(GetLongWord(Buffer, Position, ByteOrder));
}

void PutSingle(TMutableByteSpan Buffer, uint16_t Position, uint8_t ByteOrder, float Value)
{
    PutLongWord(std::bit_cast<uint32_t>(Value), Buffer, Position, ByteOrder);
}

TRealTime DecodeInstrumentDateTime(TByteSpan Buffer, uint16_t Position)
{
    TRealTime t;
    if (size_t(Position) + 7 > Buffer.size())
        return t;
    t.Sec = Buffer[Position];
    t.Min = Buffer[Position + 1];
    t.Hour = Buffer[Position + 2];
    t.Day = Buffer[Position + 3];
    t.Month = Buffer[Position + 4];
    // The year is big-endian whatever the module's byte order: 7 and 231 give 7 * 256 + 231 =
    // 2023.
    t.Year = uint16_t(Buffer[Position + 5] * 256 + Buffer[Position + 6]);
    return t;
}

QString CodePageStringToText(uint8_t CodePage, const QByteArray& Text)
{
    const int n = std::min<int>(Text.size(), 254);
    QString out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(Text[i]);
        // Code page 2 shifts bytes 128..255 by 848, so 0xC0 becomes U+0410. Every other byte, and
        // every byte under other code pages, keeps its own code point.
        out.append(QChar(char16_t(CodePage == 2 && b >= 128 ? b + 848 : b)));
    }
    return out;
}

QByteArray TextToCodePageString(uint8_t CodePage, const QString& Text)
{
    const int n = std::min<int>(Text.size(), 254);
    QByteArray out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const unsigned c = Text[i].unicode();
        // Under code page 2, 848 is subtracted before the cast; the cast keeps only the low byte
        // in every case.
        if (c > 127)
            out.append(char(uint8_t(CodePage == 2 ? c - 848 : c)));
        else
            out.append(char(c));
    }
    return out;
}

QString BytesToText(uint8_t CodePage, TByteSpan Buffer, uint16_t Position, uint8_t Count)
{
    QByteArray bytes;
    // Stops at Count bytes, at the buffer end or at a zero byte, whichever comes first.
    for (size_t i = Position; i < size_t(Position) + Count && i < Buffer.size(); ++i) {
        if (Buffer[i] == 0)
            break;
        bytes.append(char(Buffer[i]));
    }
    return CodePageStringToText(CodePage, bytes);
}

void TextToBytes(const QString& Text, uint8_t CodePage, TMutableByteSpan Buffer, uint16_t Position,
                 uint16_t Limit)
{
    const QByteArray bytes = TextToCodePageString(CodePage, Text);
    size_t pos = Position;
    // pos + 1 < Limit saves the last field byte for the terminator: Position 10 and Limit 14 write
    // 10..12 and a zero at 13.
    for (int i = 0; i < bytes.size() && pos + 1 < Limit && pos < Buffer.size(); ++i)
        Buffer[pos++] = uint8_t(bytes[i]);
    if (pos < Buffer.size())
        Buffer[pos] = 0;
}

QString FloatsToName(float A, float B)
{
    const uint32_t a = std::bit_cast<uint32_t>(A), b = std::bit_cast<uint32_t>(B);
    QString out;
    for (uint32_t word : {a, b})
        for (int shift = 24; shift >= 0; shift -= 8) {
            // A zero byte ends the whole name, so a zero in the first float hides all of the
            // second.
            const uint8_t c = uint8_t(word >> shift);
            if (c == 0)
                return out;
            out.append(QChar(char16_t(c)));
        }
    return out;
}

TSplitSingle SplitSingle(float Value)
{
    const uint32_t v = std::bit_cast<uint32_t>(Value);
    // 0xA1B2C3D4 gives Low 0xC3D4, Byte3 0xB2, Byte4 0xA1.
    return {uint16_t(v & 0xFFFF), uint8_t((v >> 16) & 0xFF), uint8_t(v >> 24)};
}

QString PeriodToFileNameText(TDateTime From, TDateTime To)
{
    auto part = [](TDateTime t) {
        int y, mo, d, h, mi, s, ms;
        DecodeDate(t, y, mo, d);
        DecodeTime(t, h, mi, s, ms);
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        // Seconds are dropped, not rounded. Month, day, hour and minute are padded to two digits;
        // the year is not.
        return QString::number(y) + "_" + two(mo) + "_" + two(d) + "__" + two(h) + "-" + two(mi);
    };
    return part(From) + QStringLiteral("__to__") + part(To);
}

void ApplyDecimalSeparator(QString& Text)
{
    const QChar sep = FormatSettings().DecimalSeparator;
    if (sep == QLatin1Char('.'))
        return;
    // Only the first point is replaced, so 1.5.2 becomes 1,5.2 with a comma separator.
    const int i = Text.indexOf(QLatin1Char('.'));
    if (i >= 0)
        Text[i] = sep;
}
