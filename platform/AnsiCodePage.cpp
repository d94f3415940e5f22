#include "AnsiCodePage.h"

#include <QList>

namespace {

// Characters of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char toByte(char32_t c)
{
    // Control characters 0x80 to 0x9F keep their byte as well: texts built byte by byte as Latin-1
    // (names packed into calibration constants, say) are written back with the bytes they came from.
    if (c <= 0xFF)
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (High[i] == c)
            return char(0x80 + i);
    return '?';
}

} // namespace

QByteArray ToAnsi(const QString& Text)
{
    QByteArray out;
    out.reserve(Text.size());
    for (char32_t c : Text.toUcs4())
        out += toByte(c);
    return out;
}

QString FromAnsi(const char* Bytes, qsizetype Count)
{
    QString out;
    out.reserve(Count);
    for (qsizetype i = 0; i < Count; ++i) {
        const auto b = uint8_t(Bytes[i]);
        out += (b >= 0x80 && b < 0xA0) ? QChar(High[b - 0x80]) : QChar(b);
    }
    return out;
}

QString FromAnsi(const QByteArray& Bytes) { return FromAnsi(Bytes.constData(), Bytes.size()); }
