/*
 * Checks the bit patterns produced by both packings, and checks that each round-trips with its
 * inverse (FloatsToName and SplitSingle).
 */
#include "FloatPacking.h"

#include "ZEMT_Tools.h"

#include <bit>
#include <gtest/gtest.h>

TEST(FloatPacking, NameToFloatsPacksEightCharactersMostSignificantFirst)
{
    struct Case {
        QString name;
        uint32_t first, second;
    };
    const Case cases[] = {
        {QStringLiteral("Rn"), 0x526E0000, 0},
        {QString(), 0, 0},
        {QStringLiteral("Po-218"), 0x506F2D32, 0x31380000},
        {QStringLiteral("ABCDEFGH"), 0x41424344, 0x45464748},
        {QStringLiteral("ABCDEFGHIJ"), 0x41424344, 0x45464748}, // the first 8 only
        {QString(QChar(0x00C4)) + QChar(0x0416), 0xC4160000, 0}, // low 8 bits of each code
    };
    for (const Case& c : cases) {
        // Both outputs start at -1, so cases that expect 0 prove that both floats were
        // overwritten.
        float a = -1, b = -1;
        NameToFloats(c.name, a, b);
        EXPECT_EQ(std::bit_cast<uint32_t>(a), c.first) << c.name.toStdString();
        EXPECT_EQ(std::bit_cast<uint32_t>(b), c.second) << c.name.toStdString();
    }
}

TEST(FloatPacking, NamesOfUpToEightLatinCharactersComeBackUnchanged)
{
    for (const QString& name : {QStringLiteral("Rn"), QStringLiteral("Po-218"), QStringLiteral("ABCDEFGH"),
                                QString(QChar(0xFF)) + QChar(0x01) + QStringLiteral("x")}) {
        float a = 0, b = 0;
        NameToFloats(name, a, b);
        EXPECT_EQ(FloatsToName(a, b), name) << name.toStdString();
    }
}

TEST(FloatPacking, JoinSingleIsTheInverseOfSplitSingle)
{
    // The bit pattern 0x3F800000 is 1.0f, and 0xC0000000 below is -2.0f.
    EXPECT_EQ(JoinSingle(0x0000, 0x80, 0x3F), 1.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(JoinSingle(0x1234, 0x56, 0x78)), 0x78561234u);
    EXPECT_EQ(JoinSingle(0x0000, 0x00, 0xC0), -2.0f);
    for (float v : {0.0f, 3.5f, -1e-20f, 186.0f}) {
        const TSplitSingle s = SplitSingle(v);
        EXPECT_EQ(JoinSingle(s.Low, s.Byte3, s.Byte4), v) << v;
    }
}
