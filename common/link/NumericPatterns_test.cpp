// The number a form reads from a decimal field: the texts of the decimal pattern, either separator.
#include "NumericPatterns.h"

#include "Format.h"

#include <cmath>
#include <gtest/gtest.h>

// What a dialog reads from a decimal field: every text the check accepts with a digit before the
// exponent, with either separator, as the number written; an exponent begun but not finished counts as
// none, as in the check's value.
TEST(DecimalNumber, TheNumberOfEveryTextTheCheckAccepts)
{
    struct Case {
        const char* text;
        double number;
    };
    const Case cases[] = {
        {"2", 2},
        {"+7", 7},
        {"-0", -0.0},
        {"1.5", 1.5},
        {"1,5", 1.5},
        {"-0,75", -0.75},
        {"0.1", 0.1},
        {".5", 0.5},
        {"5.", 5},
        {"2.5", 2.5},
        {"350.5e", 350.5},
        {"350,5E", 350.5},
        {"350.5e-", 350.5},
        {"350.5e3", 350500},
        {"2,5e-3", 0.0025},
        {"1E+2", 100},
        {"5-3", 0.005}, // the exponent letter is optional, so a second sign starts the exponent
        {"007", 7},
        {"99999999999999999999", 1e20},
        {"1e308", 1e308},
        {"1e-400", 0},  // below the smallest double
        {"-1e-400", -0.0},
        {"0e999999999999999999999", 0},
        {"1e-99999999999999999999", 0},
        {" 1.5 ", 1.5}, // blanks around, as an unchecked grid cell may hold them
    };
    for (const Case& c : cases) {
        const auto n = DecimalNumber(QString::fromLatin1(c.text));
        ASSERT_TRUE(n.has_value()) << c.text;
        EXPECT_EQ(*n, c.number) << c.text;
        EXPECT_EQ(std::signbit(*n), std::signbit(c.number)) << c.text;
    }
}

// The format settings' separator plays no part: the check does not ask for it either.
TEST(DecimalNumber, TextsWithoutANumber)
{
    for (const char* text : {"", "-", "+", ".", ",", "e", "-e5", ".e", "--1", "abc", "1.2.3", "1,5,", "1.5a", "1e5e",
                             "0x10", "1e309", "-1e99999999999999999999"})
        EXPECT_FALSE(DecimalNumber(QString::fromLatin1(text)).has_value()) << text;
}

// Under either format record a number reads the same with either separator.
TEST(DecimalNumber, TheFormatRecordPlaysNoPart)
{
    const TFormatSettings saved = FormatSettings();
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        FormatSettings().DecimalSeparator = separator;
        for (const char* text : {"661.7", "661,7", " 661,7", "6617e-1", "6,617E2"}) {
            const auto n = DecimalNumber(QString::fromLatin1(text));
            ASSERT_TRUE(n.has_value()) << text << " under " << char(separator.unicode());
            EXPECT_DOUBLE_EQ(*n, 661.7) << text << " under " << char(separator.unicode());
        }
        EXPECT_FALSE(DecimalNumber(QStringLiteral("661.7 keV")).has_value());
    }
    FormatSettings() = saved;
}
