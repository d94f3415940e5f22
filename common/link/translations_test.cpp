/*
 * Checks the shared texts first as English source texts, then against a small language file. In
 * that file each text also has an entry in a wrong domain that reads FALSCH, so a lookup in the
 * wrong domain shows up as that word.
 */
#include "translations.h"

#include "ComponentTypeNames.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(TTL, CompositeTextsInEnglish)
{
    EXPECT_EQ(TTL::C_TextFile(), QStringLiteral("Text files(*.txt)|*.txt"));
    EXPECT_EQ(TTL::C_KMLFILEFilterDesc(), QStringLiteral("GIS compatible files (*.kml)|*.kml"));
    EXPECT_EQ(TTL::C_AlarmCondition(QStringLiteral("ON")), QStringLiteral("Alarm if ON becomes:"));
    EXPECT_EQ(TTL::C_DataOf(), QStringLiteral("Basic data of: "));
}

TEST(TTL, ComponentTypeDescriptions)
{
    // Each code and its expected English text come from ComponentTypeNameCases; the code is
    // printed on a mismatch.
    for (auto [code, text] : ComponentTypeNameCases)
        EXPECT_EQ(TTL::ComponentTypeDescription(code), QString::fromLatin1(text)) << code;
}

namespace {

class TTLTranslated : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = m_dir.filePath("languages_tGtStQ.i18n");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The header line names the cultures; each further line is a domain, a source, an empty
        // column and the German text, separated by tabs.
        f.write("cultures\ten-US\tde-DE\n"
                "\tAlarm if\t\tAlarm wenn\n"
                "*\tAlarm if\t\tFALSCH\n"
                "*\tbecomes:\t\twird:\n"
                "\tbecomes:\t\tFALSCH\n"
                "*\tText files\t\tTextdateien\n"
                "*\tBasic data of\t\tBasisdaten von\n"
                "*\tSwitch outputs\t\tSchaltausgaenge\n"
                "TL\tSwitch outputs\t\tFALSCH\n");
        f.close();
        ASSERT_TRUE(Localizer::createShared().load(path));
        // Index 1 selects the second listed culture, de-DE.
        Localizer::shared()->setCurrentCultureIndex(1);
    }
    // Removes the shared localizer so that later tests get the English source texts again.
    void TearDown() override { Localizer::destroyShared(); }

    QTemporaryDir m_dir;
};

TEST_F(TTLTranslated, EachPieceUsesItsDomain)
{
    EXPECT_EQ(TTL::C_AlarmCondition(QStringLiteral("ON")), QStringLiteral("Alarm wenn ON wird:"));
    EXPECT_EQ(TTL::C_TextFile(), QStringLiteral("Textdateien(*.txt)|*.txt"));
    EXPECT_EQ(TTL::C_DataOf(), QStringLiteral("Basisdaten von: "));
    EXPECT_EQ(TTL::C_cdDOUT(), QStringLiteral("Schaltausgaenge"));
    EXPECT_EQ(TTL::ComponentTypeDescription(7), QStringLiteral("Schaltausgaenge"));
    EXPECT_EQ(TTL::C_cdUnknown(), QString());
    // Pulse has no entry, so the English source comes back.
    EXPECT_EQ(TTL::C_Pulse(), QStringLiteral("Pulse"));
}

} // namespace
