/*
 * Checks ToAnsi and FromAnsi against each other: listed texts map to the listed bytes both ways,
 * all 256 bytes survive a read and a write, and characters outside the code page become question
 * marks.
 */
#include "AnsiCodePage.h"

#include <gtest/gtest.h>

namespace {

TEST(AnsiCodePage, UnitsAndSignsKeepTheirBytes)
{
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"Time to peak [µs]", "Time to peak [\xB5s]"},
        {"keV/mV²", "keV/mV\xB2"},
        {"Bq/m³", "Bq/m\xB3"},
        {"€ ‰ – — ™ Ÿ", "\x80 \x89 \x96 \x97 \x99 \x9F"},
        {"Ä ö ß é", "\xC4 \xF6 \xDF \xE9"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(ToAnsi(text), QByteArray(c.bytes)) << c.utf8;
        EXPECT_EQ(FromAnsi(QByteArray(c.bytes)), text) << c.utf8;
    }
}

TEST(AnsiCodePage, EveryByteReadsBackAsItself)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    // Reading every byte and writing it back shows the mapping is one-to-one over the whole byte
    // range, unassigned bytes included.
    EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
    // The unassigned bytes read as the control characters of the same number.
    EXPECT_EQ(FromAnsi(QByteArray("\x81\x8D\x8F\x90\x9D")), QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D"));
    // Texts built byte by byte as Latin-1 keep their bytes.
    EXPECT_EQ(ToAnsi(QString::fromUtf16(u"\u0080\u0099\u009F")), QByteArray("\x80\x99\x9F"));
}

TEST(AnsiCodePage, CharactersTheCodePageLacksBecomeQuestionMarks)
{
    // toUcs4 joins a surrogate pair into one code point, so the emoji yields one question mark.
    EXPECT_EQ(ToAnsi(QString::fromUtf8("Жк ā 😀 x")), QByteArray("?? ? ? x"));
    EXPECT_EQ(ToAnsi(QString()), QByteArray());
}

} // namespace
