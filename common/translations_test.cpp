/*
 * Checks the English texts from TTL: composite filter and label strings, and the component type
 * descriptions for codes 0 to 13, where codes 0 and 13 give empty text.
 */
#include "translations.h"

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
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {1, "8 bit analogous inputs"},
        {2, "12 bit configurable analogous inputs"},
        {3, "Digital status inputs"},
        {4, "16 bit counters"},
        {5, "Voltage comparator input"},
        {6, "Spectrometer"},
        {7, "Switch outputs"},
        {8, "P-Regulator/analogous output"},
        {9, "Analogous voltage output"},
        {10, "Internal sensors"},
        {11, "256 channel spectrometer module"},
        {12, "Transmitter"},
        {13, ""},
    };
    // On failure the code is streamed so the broken case can be seen.
    for (auto [code, text] : cases)
        EXPECT_EQ(TTL::ComponentTypeDescription(code), QString::fromLatin1(text)) << code;
}
