#include "DecimalValue.h"

#include "Format.h"

#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

// Expected values worked by hand from the single-precision powers of ten:
//   float(0.1)   = 0.100000001490116119384765625
//   float(0.01)  = 0.00999999977648258209228515625
//   float(0.001) = 0.001000000047497451305389404296875
// Every sum and product below is exact in double precision.
TEST(DecimalValue, ValuesOfDecimalTexts)
{
    struct Case {
        const char* text;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"", 0},
        {"2", 2},
        {"+7", 7},
        {"0.1", 0.100000001490116119384765625},
        {"1.5", 1.500000007450580596923828125},
        {"1,5", 1.500000007450580596923828125},
        {"12.5", 12.500000007450580596923828125},
        {"1.50", 1.4999999888241291046142578125},
        {".5", 0.500000007450580596923828125},
        {"5.", 5},
        {".", 0},
        {"e", 0},
        {"2e3", 2000},
        {"2E3", 2000},
        {"2e+3", 2000},
        {"2e-3", 0.00200000009499490261077880859375},
        {"2e", 2},
        {"2e0", 2},
        {"-1.5e2", -150.0000007450580596923828125},
        {"007", 7},
        {"99999999999999999999", 0},         // whole digits beyond 64 bits count 0
        {"1.99999999999999999999", 1},       // so do fraction digits
        {"1e39", inf},                       // beyond single precision
        {"-1e39", -inf},
        {"0e99", 0},                         // zero stays zero
        {"1e99999999999999999999", 1},       // an exponent beyond 64 bits counts 0
        // The exponent letter is optional like every other part, so a second sign starts the exponent.
        {"5-3", 0.005000000237487256526947021484375},
        {"--1", 0},
        {"++", 0},
    };
    for (const Case& c : cases) {
        const auto v = DecimalTextValue(QString::fromLatin1(c.text));
        EXPECT_TRUE(v.has_value()) << c.text;
        if (v) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(DecimalValue, TheSignAloneIsANegativeZero)
{
    const auto v = DecimalTextValue(QStringLiteral("-"));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, 0.0);
    EXPECT_TRUE(std::signbit(*v));
    EXPECT_FALSE(std::isnan(*DecimalTextValue(QStringLiteral("-0e99"))));
}

TEST(DecimalValue, TextsThatAreNoDecimalNumber)
{
    for (const char* text : {"abc", "1.2.3", "1e5e", "---1", " 1", "1 ", "0x10", "1,5,", "1.5a", "+-+", "e5.1"})
        EXPECT_FALSE(DecimalTextValue(QString::fromLatin1(text)).has_value()) << text;
    // Every part is optional, also the exponent's digits after its sign.
    EXPECT_EQ(DecimalTextValue(QStringLiteral("1e-")), 1.0);
}

// Check and reading agree: a text the check accepts with a digit before the exponent is read (unless it
// is beyond a double), and read as the check's value up to the single-precision powers of ten the check
// computes with.
TEST(DecimalNumber, AgreesWithTheCheckOnEveryShortText)
{
    const QString alphabet = QStringLiteral("05.,e-");
    std::vector<QString> texts = {QString()};
    for (int length = 1; length <= 5; ++length) {
        std::vector<QString> longer;
        for (const QString& t : texts)
            if (t.size() == length - 1)
                for (const QChar c : alphabet)
                    longer.push_back(t + c);
        texts.insert(texts.end(), longer.begin(), longer.end());
    }
    int read = 0;
    for (const QString& t : texts) {
        const auto checked = DecimalTextValue(t);
        const auto number = DecimalNumber(t);
        const bool hasDigit = t.contains(QRegularExpression(QStringLiteral("^[+-]?[0-9]|^[+-]?[.,][0-9]")));
        if (!checked) {
            EXPECT_FALSE(number.has_value()) << t.toStdString();
            continue;
        }
        if (!hasDigit)
            EXPECT_FALSE(number.has_value()) << t.toStdString();
        if (!number) {
            // With a digit, only a number beyond a double is none; the check's value is infinite then.
            EXPECT_FALSE(hasDigit && std::isfinite(*checked)) << t.toStdString();
            continue;
        }
        ++read;
        // Where the check's single-precision powers of ten still hold the exponent.
        if (std::fabs(*number) < 1e30 && (*number == 0 || std::fabs(*number) > 1e-30)) {
            EXPECT_NEAR(*number, *checked, 1e-7 * std::fabs(*number)) << t.toStdString();
        }
    }
    EXPECT_GT(read, 100);
}
