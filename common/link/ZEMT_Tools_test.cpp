/*
 * Pins the tools' byte order flags, their bounds handling, the code page mapping, the text limits
 * and the name and file name formats, using small hand-made buffers.
 */
#include "ZEMT_Tools.h"

#include "Format.h"

#include <gtest/gtest.h>
#include <array>
#include <bit>

TEST(ByteOrder, WordsAndLongWordsFollowTheFlag)
{
    const std::array<uint8_t, 4> b{0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(GetWord(b, 0, 1), 0x3412);
    // Any flag other than 1, here 0, 2 and 255, is big-endian.
    for (uint8_t flag : {0, 2, 255})
        EXPECT_EQ(GetWord(b, 0, flag), 0x1234) << int(flag);

    const std::array<uint8_t, 4> c{1, 2, 3, 4};
    EXPECT_EQ(GetLongWord(c, 0, 1), 0x04030201u);
    EXPECT_EQ(GetLongWord(c, 0, 0), 0x01020304u);
    for (uint8_t flag : {0, 1}) {
        std::array<uint8_t, 6> out{};
        // Writing back what was read, with the same flag, restores the bytes at another offset.
        PutLongWord(GetLongWord(c, 0, flag), out, 2, flag);
        EXPECT_EQ(out[2], 1);
        EXPECT_EQ(out[5], 4);
        std::array<uint8_t, 2> w{};
        PutWord(w, 0, flag, GetWord(b, 0, flag));
        EXPECT_EQ(w[0], 0x12);
        EXPECT_EQ(w[1], 0x34);
    }
}

TEST(ByteOrder, SinglesMoveTheirBitPattern)
{
    const std::array<uint8_t, 4> be{0x3F, 0x80, 0x00, 0x00};
    const std::array<uint8_t, 4> le{0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(GetSingle(be, 0, 0), 1.0f);
    EXPECT_EQ(GetSingle(le, 0, 1), 1.0f);
    std::array<uint8_t, 4> out{};
    PutSingle(out, 0, 1, -2.5f);
    EXPECT_EQ(GetSingle(out, 0, 1), -2.5f);
    // -2.5f is 0xC0200000, written little-endian as 00 00 20 C0; read big-endian it becomes
    // 0x000020C0, so only the bit pattern moves.
    EXPECT_EQ(std::bit_cast<uint32_t>(GetSingle(out, 0, 0)), 0x000020C0u);
}

TEST(ByteOrder, PositionsPastTheBufferReadZeroAndWriteNothing)
{
    std::array<uint8_t, 4> b{9, 9, 9, 9};
    // A word at 3 needs bytes 3..4 and a long word at 1 needs 1..4, both past a 4-byte buffer. The
    // reads give 0 and the writes leave the 9s.
    EXPECT_EQ(GetWord(b, 3, 0), 0);
    EXPECT_EQ(GetLongWord(b, 1, 0), 0u);
    PutLongWord(0, b, 1, 0);
    PutWord(b, 3, 0, 0);
    EXPECT_EQ(b, (std::array<uint8_t, 4>{9, 9, 9, 9}));
}

TEST(InstrumentDateTime, PlainNumbersAndBigEndianYear)
{
    const std::array<uint8_t, 9> b{0xAA, 0xBB, 30, 15, 12, 24, 12, 7, 231};
    // Position 2 skips the two filler bytes.
    const TRealTime t = DecodeInstrumentDateTime(b, 2);
    EXPECT_EQ(t.Sec, 30);
    EXPECT_EQ(t.Min, 15);
    EXPECT_EQ(t.Hour, 12);
    EXPECT_EQ(t.Day, 24);
    EXPECT_EQ(t.Month, 12);
    EXPECT_EQ(t.Year, 2023);
}

TEST(CodePage, CyrillicMappingBothWays)
{
    struct Case {
        uint8_t flag;
        uint8_t byte;
        char16_t ch;
    } cases[] = {{2, 0xC0, 0x0410}, {2, 0xFF, 0x044F}, {2, 0x80, 0x03D0}, {2, 0x7F, 0x007F},
                 {1, 0xE9, 0x00E9}, {0, 0xC0, 0x00C0}};
    for (const auto& c : cases) {
        const QString text = CodePageStringToText(c.flag, QByteArray(1, char(c.byte)));
        EXPECT_EQ(text.size(), 1) << int(c.flag) << " " << int(c.byte);
        // Skips indexing once the size check has failed.
        if (text.size() != 1)
            continue;
        EXPECT_EQ(text[0].unicode(), c.ch) << int(c.flag) << " " << int(c.byte);
        EXPECT_EQ(uint8_t(TextToCodePageString(c.flag, QString(QChar(c.ch)))[0]), c.byte);
    }
}

TEST(CodePage, TextsAreLimitedTo254)
{
    EXPECT_EQ(CodePageStringToText(0, QByteArray(300, 'a')).size(), 254);
    EXPECT_EQ(TextToCodePageString(0, QString(300, QLatin1Char('a'))).size(), 254);
}

TEST(CodePage, BytesToTextStopsAtZeroAndCount)
{
    const std::array<uint8_t, 8> b{'x', 'A', 'B', 0, 'C', 'D', 'E', 'F'};
    // Reading from 1 skips the x. The zero at 3 ends the first text, Count 2 ends the second, and
    // the buffer end ends the third.
    EXPECT_EQ(BytesToText(0, b, 1, 10), QStringLiteral("AB"));
    EXPECT_EQ(BytesToText(0, b, 4, 2), QStringLiteral("CD"));
    EXPECT_EQ(BytesToText(0, b, 4, 255), QStringLiteral("CDEF")); // the buffer's end bounds it
}

TEST(CodePage, TextToBytesKeepsTheFieldAndItsTerminator)
{
    std::array<uint8_t, 16> b;
    b.fill(0xEE);
    // Limit 14 is absolute, so three letters and the terminator fill 10..13 while bytes 9 and 14
    // keep 0xEE.
    TextToBytes(QStringLiteral("ABCDEF"), 0, b, 10, 14);
    EXPECT_EQ(b[10], 'A');
    EXPECT_EQ(b[11], 'B');
    EXPECT_EQ(b[12], 'C');
    EXPECT_EQ(b[13], 0);
    EXPECT_EQ(b[14], 0xEE);
    EXPECT_EQ(b[9], 0xEE);
}

TEST(Names, FloatsToNameCutsAtTheFirstZero)
{
    auto fl = [](uint32_t v) { return std::bit_cast<float>(v); };
    // 0x41420043 yields A, B and then a zero that ends the name before the C and the second float;
    // a zero first byte yields an empty text.
    EXPECT_EQ(FloatsToName(fl(0x41420043), fl(0)), QStringLiteral("AB"));
    EXPECT_EQ(FloatsToName(fl(0x41424344), fl(0x45464748)), QStringLiteral("ABCDEFGH"));
    EXPECT_EQ(FloatsToName(fl(0), fl(0x41414141)), QString());
}

TEST(Names, SplitSingle)
{
    const float v = std::bit_cast<float>(0xA1B2C3D4u);
    const TSplitSingle s = SplitSingle(v);
    EXPECT_EQ(s.Low, 0xC3D4);
    EXPECT_EQ(s.Byte3, 0xB2);
    EXPECT_EQ(s.Byte4, 0xA1);
}

TEST(Texts, PeriodToFileNameText)
{
    // The 59 seconds are dropped, so the minute stays 05.
    const TDateTime from = EncodeDate(2023, 6, 4) + EncodeTime(7, 5, 59);
    const TDateTime to = EncodeDate(2023, 6, 16) + EncodeTime(18, 30, 0);
    EXPECT_EQ(PeriodToFileNameText(from, to), QStringLiteral("2023_06_04__07-05__to__2023_06_16__18-30"));
}

TEST(Texts, ApplyDecimalSeparatorReplacesOnlyTheFirstPoint)
{
    // The separator lives in the shared format record, so the test saves it and restores it at the
    // end for the tests that follow.
    const QChar saved = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    QString t = QStringLiteral("1.5.2");
    ApplyDecimalSeparator(t);
    EXPECT_EQ(t, QStringLiteral("1,5.2"));
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    t = QStringLiteral("1.5.2");
    ApplyDecimalSeparator(t);
    EXPECT_EQ(t, QStringLiteral("1.5.2"));
    FormatSettings().DecimalSeparator = saved;
}
