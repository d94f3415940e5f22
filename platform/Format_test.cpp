#include "Format.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

struct FloatCase {
    const char* name;
    double value;
    TFloatFormat format;
    int precision;
    int digits;
    const char* expected;
};

class FloatToStrFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
    }
    void TearDown() override { FormatSettings() = saved; }
    TFormatSettings saved;
};

} // namespace

TEST_F(FloatToStrFTest, GeneralAndFixedTexts)
{
    const FloatCase cases[] = {
        // General, 5 significant digits: the axis labels.
        {"zero", 0, TFloatFormat::General, 5, 1, "0"},
        {"whole number", 10, TFloatFormat::General, 5, 1, "10"},
        {"trailing zeros removed", 12.5, TFloatFormat::General, 5, 1, "12.5"},
        {"negative", -3.25, TFloatFormat::General, 5, 1, "-3.25"},
        {"rounded to five digits", 1234.5678, TFloatFormat::General, 5, 1, "1234.6"},
        {"five integer digits stay fixed", 99999, TFloatFormat::General, 5, 1, "99999"},
        {"six integer digits go scientific", 123456, TFloatFormat::General, 5, 1, "1.2346E5"},
        {"rounding carries into a sixth digit", 99999.5, TFloatFormat::General, 5, 1, "1E5"},
        {"a ten-thousandth stays fixed", 0.0001, TFloatFormat::General, 5, 1, "0.0001"},
        {"below a ten-thousandth", 0.00001, TFloatFormat::General, 5, 1, "1E-5"},
        {"large", 1e20, TFloatFormat::General, 5, 1, "1E20"},
        {"exponent digits", 1e20, TFloatFormat::General, 5, 3, "1E020"},
        {"single-precision tick", 0.30000000447034836, TFloatFormat::General, 5, 1, "0.3"},
        {"half to even", 12344.5, TFloatFormat::General, 5, 1, "12344"},
        // Fixed, 5 significant digits and 5 decimals: the style dialog's scale fields.
        {"fixed whole number", 100, TFloatFormat::Fixed, 5, 5, "100.00000"},
        {"fixed significant digits first", 123.456789, TFloatFormat::Fixed, 5, 5, "123.46000"},
        {"fixed small number", 0.000001234, TFloatFormat::Fixed, 5, 5, "0.00000"},
        {"fixed small negative has no sign", -0.000001, TFloatFormat::Fixed, 5, 5, "0.00000"},
        {"fixed decimals round", 0.000006, TFloatFormat::Fixed, 5, 5, "0.00001"},
        {"fixed negative", -12.5, TFloatFormat::Fixed, 5, 5, "-12.50000"},
        {"fixed too many integer digits", 1234567, TFloatFormat::Fixed, 5, 5, "1.2346E6"},
        {"fixed zero", 0, TFloatFormat::Fixed, 5, 5, "0.00000"},
        // Fixed with two decimals: the integral read-out.
        {"two decimals", 60, TFloatFormat::Fixed, 15, 2, "60.00"},
        {"two decimals round up", 59.999999999, TFloatFormat::Fixed, 15, 2, "60.00"},
        {"no decimals", 2.5, TFloatFormat::Fixed, 15, 0, "2"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), QString::fromLatin1(c.expected)) << c.name;
}

TEST_F(FloatToStrFTest, UsesTheDecimalSeparatorOfTheFormatRecord)
{
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToStrF(12.5, TFloatFormat::General, 5, 1), QStringLiteral("12,5"));
    EXPECT_EQ(FloatToStrF(-1.25, TFloatFormat::Fixed, 5, 5), QStringLiteral("-1,25000"));
    EXPECT_EQ(FloatToStrF(123456, TFloatFormat::General, 5, 1), QStringLiteral("1,2346E5"));
}

TEST_F(FloatToStrFTest, NotANumberAndInfinities)
{
    EXPECT_EQ(FloatToStrF(std::numeric_limits<double>::quiet_NaN(), TFloatFormat::General, 5, 1), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStrF(std::numeric_limits<double>::infinity(), TFloatFormat::Fixed, 5, 5), QStringLiteral("INF"));
    EXPECT_EQ(FloatToStrF(-std::numeric_limits<double>::infinity(), TFloatFormat::General, 5, 1), QStringLiteral("-INF"));
}
