/*
 * Tests the type tables with the shared list of codes and expected names, adding codes outside
 * 1..12, and checks that a name lookup accepts only exact texts. It then loads a two-culture
 * catalogue and switches to the second culture, checking that names follow the language and that a
 * shared text goes to the code compared later.
 */
#include "TypeCodeTables.h"

#include "ComponentTypeNames.h"
#include "Localizer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

TEST(TypeCodeTables, NamesOfTheTwelveTypesAndNothingElse)
{
    std::vector<std::pair<int, const char*>> cases(std::begin(ComponentTypeNameCases), std::end(ComponentTypeNameCases));
    // Codes outside 1..12 must give the empty text and count as invalid.
    cases.insert(cases.end(), {{200, ""}, {255, ""}});
    for (auto [code, name] : cases) {
        EXPECT_EQ(GetComponentTypeName(uint8_t(code)), QString::fromLatin1(name)) << code;
        // Validity is checked for every case, while the reverse lookup is checked only for real
        // codes, whose names are unique in the source language.
        EXPECT_EQ(IsValidComponentType(uint8_t(code)), code >= 1 && code <= 12) << code;
        if (code >= 1 && code <= 12) {
            EXPECT_EQ(GetComponentTypeFromName(QString::fromLatin1(name)), code) << code;
        }
    }
}

TEST(TypeCodeTables, OnlyAnExactTextNamesAType)
{
    for (const char* text : {"", "spectrometer", "Spectrometer ", "Spectro", "Unknown", "12"})
        EXPECT_EQ(GetComponentTypeFromName(QString::fromLatin1(text)), 0) << text;
}

// In a language where two types share one text, the code compared later wins: 6 is compared before 11,
// 1 before 3. The texts follow the language at each call.
TEST(TypeCodeTables, TheLanguageDecidesAndTheLaterCodeWinsATie)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalog.i18n"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In the second culture two types share "Spektrometer" and two share "Eingaenge", which
        // builds the tie cases.
        f.write("cultures\ten-US\tde-DE\n"
                "*\tSpectrometer\t\tSpektrometer\n"
                "*\t256 channel spectrometer module\t\tSpektrometer\n"
                "*\t8 bit analogous inputs\t\tEingaenge\n"
                "*\tDigital status inputs\t\tEingaenge\n"
                "*\tTransmitter\t\tSender\n");
    }
    Localizer& localizer = Localizer::createShared();
    ASSERT_TRUE(localizer.load(path));

    // Before the switch the source text still names its type.
    EXPECT_EQ(GetComponentTypeFromName(QStringLiteral("Spectrometer")), 6);
    localizer.setCurrentCultureIndex(1);
    EXPECT_EQ(GetComponentTypeName(6), QStringLiteral("Spektrometer"));
    EXPECT_EQ(GetComponentTypeName(11), QStringLiteral("Spektrometer"));
    EXPECT_EQ(GetComponentTypeFromName(QStringLiteral("Spektrometer")), 11);
    EXPECT_EQ(GetComponentTypeFromName(QStringLiteral("Eingaenge")), 3);
    EXPECT_EQ(GetComponentTypeFromName(QStringLiteral("Sender")), 12);
    // Once translated, the source text no longer names any type.
    EXPECT_EQ(GetComponentTypeFromName(QStringLiteral("Spectrometer")), 0);
    EXPECT_EQ(GetComponentTypeFromName(QStringLiteral("16 bit counters")), 4); // untranslated text
    Localizer::destroyShared();
}
