/*
 * Checks FloatToGeneralText against fixed texts, first at its default of 15 digits and then with a
 * precision and separator chosen by the caller. Each test copies the shared format settings,
 * changes the decimal separator and assigns the copy back at its end.
 */
#include "FloatText.h"

#include "Format.h"

#include <gtest/gtest.h>
#include <limits>

TEST(FloatText, GeneralFormatWithFifteenDigits)
{
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    struct Case {
        double value;
        const char* text;
    };
    // 123456789012345 has exponent 14, which is below 15, and stays fixed-point. 1e15 and
    // 1234567890123456 have exponent 15 and turn scientific. The 16-digit value is rounded at its
    // fifteenth digit to "1.23456789012346".
    const Case cases[] = {
        {2, "2"},
        {100, "100"},
        {-0.5, "-0.5"},
        {0, "0"},
        {-0.0, "0"},
        {1.500000007450580596923828125, "1.50000000745058"},
        {1.4999999888241291046142578125, "1.49999998882413"},
        {12.500000007450580596923828125, "12.5000000074506"},
        {0.00200000009499490261077880859375, "0.0020000000949949"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {0.0000015, "1.5E-6"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456, "1.23456789012346E15"},
        {-2e20, "-2E20"},
        {0.999999999999999999, "1"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToGeneralText(c.value), QString::fromLatin1(c.text)) << c.text;
    FormatSettings() = saved;
}

TEST(FloatText, PrecisionAndDecimalSeparatorFollowTheCaller)
{
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToGeneralText(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(FloatToGeneralText(0.0000015), QStringLiteral("1,5E-6"));
    // At 7 digits this value prints as "1.000000e-01", and its trailing zeros leave "0,1".
    EXPECT_EQ(FloatToGeneralText(0.100000001490116119384765625, 7), QStringLiteral("0,1"));
    EXPECT_EQ(FloatToGeneralText(1234567.8, 7), QStringLiteral("1234568"));
    EXPECT_EQ(FloatToGeneralText(12345678, 7), QStringLiteral("1,234568E7"));
    FormatSettings() = saved;
}
