#include "DIN_ConfigurationUnit.h"

#include "Localizer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr uint8_t Little = 1, Big = 0;

void PutText(TComponentConfiguration& b, uint16_t position, const char* text)
{
    for (size_t i = 0; text[i]; ++i)
        b[position + i] = uint8_t(text[i]);
}

TStatusInputConfiguration Named(const char* input, const char* active, const char* inactive, const char* transition)
{
    TStatusInputConfiguration c;
    c.InputName = QString::fromLatin1(input);
    c.ActiveText = QString::fromLatin1(active);
    c.InactiveText = QString::fromLatin1(inactive);
    c.TransitionText = QString::fromLatin1(transition);
    return c;
}

void FreeChain(PTrackValue v)
{
    while (v) {
        const PTrackValue next = v->NextValue;
        delete v;
        v = next;
    }
}
} // namespace

TEST(StatusInputConfiguration, EveryFieldAtItsPositionInBothByteOrders)
{
    for (uint8_t order : {Little, Big}) {
        TComponentInformation comp;
        auto& b = comp.ComponentConfiguration;
        b.fill(0);
        PutText(b, 0, "Door");
        PutText(b, 17, "open");
        PutText(b, 34, "closed");
        PutText(b, 51, "ABCDEFGHIJKLMNOPQ"); // all 17 bytes, no zero
        PutLongWord(1000, b, 68, order);
        PutLongWord(uint32_t(-2), b, 72, order);
        PutLongWord(0x01020304, b, 76, order);
        b[80] = 5;
        b[81] = 0xFF;
        b[82] = 127;
        b[83] = 2;
        for (size_t i = 84; i < b.size(); ++i)
            b[i] = 0xEE;
        TStatusInputConfiguration c;
        DecodeStatusInputConfiguration(comp, c, 0, order);
        EXPECT_EQ(c.InputName, QStringLiteral("Door"));
        EXPECT_EQ(c.ActiveText, QStringLiteral("open"));
        EXPECT_EQ(c.InactiveText, QStringLiteral("closed"));
        EXPECT_EQ(c.TransitionText, QStringLiteral("ABCDEFGHIJKLMNOPQ"));
        EXPECT_EQ(c.ActiveAlarm, 1000);
        EXPECT_EQ(c.InactiveAlarm, -2);
        EXPECT_EQ(c.TransitionAlarm, 0x01020304);
        EXPECT_EQ(c.ActiveAlarmIndex, 5);
        EXPECT_EQ(c.InactiveAlarmIndex, -1);
        EXPECT_EQ(c.TransitionAlarmIndex, 127);
        EXPECT_EQ(c.AlertFlags, 2);
    }
}

TEST(StatusInputConfiguration, TextsFollowTheCodePage)
{
    TComponentInformation comp;
    comp.ComponentConfiguration.fill(0);
    comp.ComponentConfiguration[0] = 0xC1;
    TStatusInputConfiguration c;
    DecodeStatusInputConfiguration(comp, c, 2, Little);
    EXPECT_EQ(c.InputName, QString(QChar(0x0411)));
    DecodeStatusInputConfiguration(comp, c, 1, Little);
    EXPECT_EQ(c.InputName, QString(QChar(0xC1)));
}

TEST(StatusInputData, ThreeEqualValuesPerQuantity)
{
    struct Case {
        int32_t active, inactive, transitions;
    } cases[] = {{100, 500, 7}, {0, 0, 0}, {-1, 2147483647, -2147483647 - 1}};
    for (uint8_t order : {Little, Big}) {
        for (const auto& c : cases) {
            std::vector<uint8_t> block(50, 0x33);
            PutLongWord(uint32_t(c.active), block, 30, order);
            PutLongWord(uint32_t(c.inactive), block, 34, order);
            PutLongWord(uint32_t(c.transitions), block, 38, order);
            const auto r = StatusInputDataResults(block, 30, order);
            const double expected[] = {double(c.active), double(c.inactive), double(c.transitions)};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(r[i].MeanValue, expected[i]);
                EXPECT_EQ(r[i].Minimum, expected[i]);
                EXPECT_EQ(r[i].Maximum, expected[i]);
                EXPECT_EQ(r[i].Deviation, 0);
                EXPECT_EQ(r[i].Specifier, 0);
            }
        }
    }
}

TEST(StatusInputData, DecodeChainsThreeValuesInOrder)
{
    std::vector<uint8_t> block(12, 0);
    PutLongWord(100, block, 0, Big);
    PutLongWord(500, block, 4, Big);
    PutLongWord(7, block, 8, Big);
    PTrackValue first = nullptr;
    ASSERT_EQ(DecodeStatusInputData(block, 0, first, Big), 3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->NextValue, nullptr);
    ASSERT_NE(first->NextValue->NextValue, nullptr);
    EXPECT_EQ(first->NextValue->NextValue->NextValue, nullptr);
    EXPECT_EQ(first->Result.MeanValue, 100);
    EXPECT_EQ(first->NextValue->Result.MeanValue, 500);
    EXPECT_EQ(first->NextValue->NextValue->Result.MeanValue, 7);
    for (PTrackValue v = first; v; v = v->NextValue)
        EXPECT_EQ(v->BasicData, nullptr);
    FreeChain(first);
}

TEST(StatusInputData, NeverReadsPastTheRecordItIsGiven)
{
    std::vector<uint8_t> block(65536, 0x11);
    PutLongWord(100, block, 65528, Little);
    PutLongWord(500, block, 65532, Little);
    // The transitions would lie past the end: they count as 0, not as the block's first bytes.
    auto r = StatusInputDataResults(block, 65528, Little);
    EXPECT_EQ(r[0].MeanValue, 100);
    EXPECT_EQ(r[1].MeanValue, 500);
    EXPECT_EQ(r[2].MeanValue, 0);

    r = StatusInputDataResults(TByteSpan(block).first(65534), 65528, Little);
    EXPECT_EQ(r[0].MeanValue, 100);
    EXPECT_EQ(r[1].MeanValue, 0);

    r = StatusInputDataResults(TByteSpan(block).first(10), 10, Little);
    EXPECT_EQ(r[0].MeanValue, 0);
}

TEST(StatusInputTrackNames, BySubIndex)
{
    const TStatusInputConfiguration c = Named("Door", "open", "closed", "opened");
    struct Case {
        int subIndex;
        const char *name, *unit;
    } cases[] = {
        {0, "Door-open", "s"},
        {1, "Door-closed", "s"},
        {2, "Door-opened", "0->1"},
        {3, "unknown", "unknown"},
        {-1, "unknown", "unknown"},
    };
    for (const auto& k : cases) {
        QString name, unit;
        GetStatusInputTrackNames(k.subIndex, c, name, unit);
        EXPECT_EQ(name, QString::fromLatin1(k.name)) << k.subIndex;
        EXPECT_EQ(unit, QString::fromLatin1(k.unit)) << k.subIndex;
    }
}

TEST(StatusInputTrackNames, UnknownIsTranslatedAsASharedText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("languages_tGtStQ.i18n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("cultures\ten-US\tde-DE\n"
            "\tunknown\t\tFALSCH\n"
            "*\tunknown\t\tunbekannt\n"
            "*\ts\t\tFALSCH\n");
    f.close();
    ASSERT_TRUE(Localizer::createShared().load(path));
    Localizer::shared()->setCurrentCultureIndex(1);
    QString name, unit;
    GetStatusInputTrackNames(5, Named("Door", "open", "closed", "opened"), name, unit);
    EXPECT_EQ(name, QStringLiteral("unbekannt"));
    EXPECT_EQ(unit, QStringLiteral("unbekannt"));
    GetStatusInputTrackNames(0, Named("Door", "open", "closed", "opened"), name, unit);
    EXPECT_EQ(unit, QStringLiteral("s"));
    Localizer::destroyShared();
}
