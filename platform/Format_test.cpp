// The float, date and number texts that files and windows are written with.
#include "Format.h"

#include <QLocale>
#include <QTime>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Fixes the format record for one test and gives the previous one back afterwards.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
    }
    void TearDown() override { FormatSettings() = m_saved; }

private:
    TFormatSettings m_saved;
};

struct FloatCase {
    const char* what;
    double value;
    TFloatFormat format;
    int precision;
    int digits;
    const char* text;
};

constexpr auto G = TFloatFormat::General;
constexpr auto E = TFloatFormat::Exponent;
constexpr auto F = TFloatFormat::Fixed;
const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(FormatTest, FloatTextsOfAwkwardValues)
{
    const FloatCase cases[] = {
        // The plain text: general, 15 digits.
        {"zero", 0.0, G, 15, 0, "0"},
        {"negative zero", -0.0, G, 15, 0, "0"},
        {"one", 1.0, G, 15, 0, "1"},
        {"negative", -1.5, G, 15, 0, "-1.5"},
        {"a third", 1.0 / 3, G, 15, 0, "0.333333333333333"},
        {"two thirds rounds up", 2.0 / 3, G, 15, 0, "0.666666666666667"},
        {"0.1 + 0.2", 0.1 + 0.2, G, 15, 0, "0.3"},
        {"15 nines stay fixed", 999999999999999.0, G, 15, 0, "999999999999999"},
        {"1e14 fixed", 1e14, G, 15, 0, "100000000000000"},
        {"1e15 is scientific", 1e15, G, 15, 0, "1E15"},
        {"rounding carries into 1E15", 999999999999999.5, G, 15, 0, "1E15"},
        {"18 digits", 123456789012345678.0, G, 15, 0, "1.23456789012346E17"},
        {"0.0001 fixed", 0.0001, G, 15, 0, "0.0001"},
        {"just below 0.0001 rounds to it", 9.9999999999999995e-5, G, 15, 0, "0.0001"},
        {"0.00012 fixed", 0.000123, G, 15, 0, "0.000123"},
        {"1e-5 is scientific", 1e-5, G, 15, 0, "1E-5"},
        {"small with digits", 1.5e-7, G, 15, 0, "1.5E-7"},
        {"large exponent", 1e300, G, 15, 0, "1E300"},
        {"largest double", std::numeric_limits<double>::max(), G, 15, 0, "1.79769313486232E308"},
        {"smallest denormal", std::numeric_limits<double>::denorm_min(), G, 15, 0, "4.94065645841247E-324"},
        {"not a number", NaN, G, 15, 0, "NAN"},
        {"infinity", Inf, G, 15, 0, "INF"},
        {"minus infinity", -Inf, G, 15, 0, "-INF"},
        {"infinity in fixed", -Inf, F, 9, 6, "-INF"},
        {"not a number in exponent", NaN, E, 7, 3, "NAN"},
        // General with a precision and exponent digits (calibration values, cursor read-outs).
        {"7 digits fit", 1234567.75, G, 7, 3, "1234568"},
        {"8 digits need the exponent", 12345678.0, G, 7, 3, "1.234568E007"},
        {"a single 0.1", double(0.1f), G, 7, 3, "0.1"},
        {"exponent digits at least 3", 1e-5, G, 7, 3, "1E-005"},
        {"exponent digits at most 4", 1e-5, G, 7, 6, "1E-0005"},
        {"precision 8", 3.14159265, G, 8, 3, "3.1415927"},
        {"an exact tie rounds away from zero", 1.25, G, 2, 0, "1.3"},
        {"2.00005 lies below the tie", 2.00005, G, 5, 0, "2"},
        // Exponent format.
        {"exponent", 1234.5, E, 7, 3, "1.234500E+003"},
        {"exponent of zero", 0.0, E, 7, 3, "0.000000E+000"},
        {"exponent of negative zero", -0.0, E, 7, 3, "0.000000E+000"},
        {"negative exponent", -0.00012345678, E, 7, 3, "-1.234568E-004"},
        {"three-digit exponent", 1e300, E, 7, 3, "1.000000E+300"},
        {"denormal exponent", 1.5e-310, E, 7, 3, "1.500000E-310"},
        {"four exponent digits", 2.5e-7, E, 7, 6, "2.500000E-0007"},
        {"exponent rounds up to the next power", 9.9999999, E, 7, 3, "1.000000E+001"},
        // Fixed format.
        {"position", 47.5, F, 9, 6, "47.500000"},
        {"hours", 1.5, F, 10, 2, "1.50"},
        {"a tie rounds away from zero", 0.125, F, 15, 2, "0.13"},
        {"a negative tie too", -0.125, F, 15, 2, "-0.13"},
        {"2.5 to a whole", 2.5, F, 15, 0, "3"},
        {"0.5 to a whole", 0.5, F, 15, 0, "1"},
        {"0.4 to a whole", 0.4, F, 15, 0, "0"},
        {"2.675 is below the tie", 2.675, F, 15, 2, "2.67"},
        {"a small negative shows no sign", -0.001, F, 15, 2, "0.00"},
        {"negative zero fixed", -0.0, F, 15, 2, "0.00"},
        {"carry into a new digit", 99.95, F, 3, 1, "100.0"},
        {"too many digits before the point", 1234.5, F, 3, 1, "1.23E3"},
        {"tiny with decimals", 0.00049, F, 15, 3, "0.000"},
        {"tiny rounding up", 0.0005, F, 15, 3, "0.001"},
        {"large fixed", 1e17, F, 18, 1, "100000000000000000.0"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), QString::fromLatin1(c.text)) << c.what;
    EXPECT_EQ(FloatToStr(0.1), QStringLiteral("0.1"));
}

TEST_F(FormatTest, TheDecimalSeparatorOfTheRecordIsUsed)
{
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    EXPECT_EQ(FloatToStr(1.5e-7), QStringLiteral("1,5E-7"));
    EXPECT_EQ(FloatToStrF(47.5, TFloatFormat::Fixed, 9, 6), QStringLiteral("47,500000"));
    EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::Exponent, 7, 3), QStringLiteral("1,234500E+003"));
}

TEST_F(FormatTest, DateTimeTextsLeaveMidnightOut)
{
    const TDateTime day = EncodeDate(2023, 3, 1);
    EXPECT_EQ(DateTimeToStr(day), QStringLiteral("01.03.2023"));
    EXPECT_EQ(DateTimeToStr(day + EncodeTime(12, 0, 5)), QStringLiteral("01.03.2023 12:00:05"));
    EXPECT_EQ(DateToStr(day + EncodeTime(23, 59, 59)), QStringLiteral("01.03.2023"));
    EXPECT_EQ(TimeToStr(day + EncodeTime(7, 5, 0)), QStringLiteral("07:05:00"));
    FormatSettings().ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    EXPECT_EQ(DateTimeToStr(day + EncodeTime(0, 0, 1)), QStringLiteral("2023-03-01 00:00:01"));
}

struct ParseCase {
    const char* text;
    char separator;
    bool ok;
    double value;
};

TEST_F(FormatTest, NumbersAreReadInTheRecordsSeparator)
{
    const ParseCase cases[] = {
        {"661.657", '.', true, 661.657},
        {"661.657", ',', false, 0},
        {"661,657", ',', true, 661.657},
        {" 85.1 ", '.', true, 85.1},
        {"-2.5", '.', true, -2.5},
        {"+2", '.', true, 2},
        {".5", '.', true, 0.5},
        {"5.", '.', true, 5},
        {"1e3", '.', true, 1000},
        {"1.5E-2", '.', true, 0.015},
        {"2E+2", '.', true, 200},
        {"", '.', false, 0},
        {".", '.', false, 0},
        {"-", '.', false, 0},
        {"abc", '.', false, 0},
        {"1.2.3", '.', false, 0},
        {"1e", '.', false, 0},
        {"1 000", '.', false, 0},
        {"1,000", '.', false, 0},
        {"12x", '.', false, 0},
        {"inf", '.', false, 0},
        {"nan", '.', false, 0},
        {"1e999", '.', false, 0},
        {"0x10", '.', false, 0},
    };
    for (const ParseCase& c : cases) {
        FormatSettings().DecimalSeparator = QLatin1Char(c.separator);
        double v = -12345;
        const bool ok = TryStrToFloat(QString::fromLatin1(c.text), v);
        EXPECT_EQ(ok, c.ok) << c.text << " with " << c.separator;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -12345) << c.text << " with " << c.separator;
    }
}

// What a message quotes of a text from a file, a module or a peer: at most 40 characters and "…".
TEST(QuotedExcerpt, AtMostFortyCharactersAndAnEllipsis)
{
    const QString forty = QString(40, QLatin1Char('x'));
    const QString ellipsis(QChar(0x2026));
    // A character beyond the first plane takes two UTF-16 units and counts as one.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    const struct {
        const char* name;
        QString text;
        QString excerpt;
    } cases[] = {
        {"empty", QString(), QString()},
        {"markup", QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
        {"exactly 40", forty, forty},
        {"41", forty + QLatin1Char('y'), forty + ellipsis},
        {"a damaged line of 1.5 MB", QString(1536 * 1024, QLatin1Char('7')), QString(40, QLatin1Char('7')) + ellipsis},
        {"40 wide characters", clef.repeated(40), clef.repeated(40)},
        {"41 wide characters", clef.repeated(41), clef.repeated(40) + ellipsis},
        {"a wide character at the cut", QString(39, QLatin1Char('x')) + clef + QLatin1Char('y'),
         QString(39, QLatin1Char('x')) + clef + ellipsis},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedExcerpt(c.text), c.excerpt) << c.name;
}

// Times taken from a locale are hours, minutes and seconds: no time zone (which followed every time
// into the text export, where spreadsheets could no longer read it), and an AM/PM only where the
// locale's short form shows one, in the locale's own words: every time text reads as a time picker of
// the same locale shows it. Each locale is made here, whatever the machine's.
TEST_F(FormatTest, TheLongTimeFormatOfALocaleKeepsHoursMinutesAndSecondsOnly)
{
    const TDateTime morning = EncodeDate(2024, 1, 15) + EncodeTime(8, 0, 0);
    const TDateTime evening = EncodeDate(2024, 7, 15) + EncodeTime(20, 5, 9);
    // Some locale data put a narrow or a no-break space before the AM/PM; a blank is a blank here.
    const auto blanks = [](QString t) {
        for (QChar& c : t)
            if (c.isSpace())
                c = QLatin1Char(' ');
        return t;
    };
    const struct {
        const char* locale;
        const char* morning;
        const char* evening;
    } cases[] = {
        {"C", "08:00:00", "20:05:09"},
        {"de_DE", "08:00:00", "20:05:09"},
        {"en_GB", "08:00:00", "20:05:09"},
        {"en_US", "8:00:00 AM", "8:05:09 PM"},
        {"ru_RU", "08:00:00", "20:05:09"},
        // The unit the locale writes after the seconds is part of the time.
        {"ja_JP", "8時00分00秒", "20時05分09秒"},
        // The locale's words for the halves of the day, not the English AM and PM.
        {"ko_KR", "오전 8시 0분 0초", "오후 8시 5분 9초"},
        {"el_GR", "8:00:00 Π.Μ.", "8:05:09 Μ.Μ."},
        {"fr_CA", "08 h 00 min 00 s", "20 h 05 min 09 s"},
    };
    for (const auto& c : cases) {
        const QLocale locale{QString::fromLatin1(c.locale)};
        ASSERT_EQ(locale.name(), QString::fromLatin1(c.locale)) << "no locale data for " << c.locale;
        // The locale's long form itself names the zone: that is what is left out.
        EXPECT_TRUE(locale.timeFormat(QLocale::LongFormat).contains(QLatin1Char('t'))) << c.locale;
        LoadFormatSettingsFromLocale(locale);
        EXPECT_EQ(FormatSettings().LongTimeFormat, LongTimeFormatOf(locale)) << c.locale;
        EXPECT_EQ(blanks(TimeToStr(morning)), QString::fromUtf8(c.morning)) << c.locale;
        EXPECT_EQ(blanks(TimeToStr(evening)), QString::fromUtf8(c.evening)) << c.locale;
        EXPECT_TRUE(blanks(DateTimeToStr(evening)).endsWith(QLatin1Char(' ') + QString::fromUtf8(c.evening)))
            << c.locale << ": " << DateTimeToStr(evening).toStdString();
        // A time picker of the locale writes its time in the same format so.
        for (const QTime t : {QTime(8, 0), QTime(20, 5, 9)})
            EXPECT_EQ(TimeOfDayToStr(t), locale.toString(t, FormatSettings().LongTimeFormat)) << c.locale;
    }
}

// The day-half words in every way a time format may ask for them, on a 12-hour clock and beside a
// 24-hour one, as the locale itself writes them ("A" and "AP" in capitals, "a" and "ap" in small
// letters, "Ap" and "aP" as they stand); quoted text stays text.
TEST_F(FormatTest, TimesWriteTheDayHalfWordsAsTheLocaleDoes)
{
    const QLocale greek(QLocale::Greek, QLocale::Greece); // "π.μ." and "μ.μ."
    LoadFormatSettingsFromLocale(greek);
    ASSERT_EQ(FormatSettings().TimeAMString, greek.amText());
    const char* const formats[] = {
        "h:mm:ss AP", "h:mm:ss ap", "h:mm:ss Ap", "h:mm:ss aP", "A hh:mm", "a h.mm", "HH:mm:ss AP",
        "hh 'AP' mm", "h:mm 'it''s' ap", "'at'h:mm AP", "hhh:mm AP", "HH:mm:ss",
    };
    for (const char* format : formats) {
        FormatSettings().LongTimeFormat = QString::fromLatin1(format);
        for (const QTime t : {QTime(0, 30, 5), QTime(8, 0), QTime(11, 59, 59), QTime(12, 0), QTime(20, 5, 9)})
            EXPECT_EQ(TimeOfDayToStr(t), greek.toString(t, FormatSettings().LongTimeFormat))
                << format << " at " << t.toString().toStdString();
    }
    // Words of the record that a quote would end.
    FormatSettings().LongTimeFormat = QStringLiteral("h:mm AP");
    FormatSettings().TimeAMString = QStringLiteral("o'clock");
    FormatSettings().TimePMString = QString();
    EXPECT_EQ(TimeOfDayToStr(QTime(9, 5)), QStringLiteral("9:05 O'CLOCK"));
    EXPECT_EQ(TimeOfDayToStr(QTime(21, 5)), QStringLiteral("9:05 "));
}

// The long form as the locale data write it, wherever the zone stands and however it is set apart.
TEST(LongTimeFormat, FromTheLocalesLongAndShortForms)
{
    const struct {
        const char* longForm;
        const char* shortForm;
        const char* format;
    } cases[] = {
        {"HH:mm:ss t", "HH:mm", "HH:mm:ss"},
        {"HH:mm:ss t", "HH:mm:ss", "HH:mm:ss"},
        {"h:mm:ss AP t", "h:mm AP", "h:mm:ss AP"},
        {"h:mm:ss AP t", "HH:mm", "h:mm:ss"},
        {"h:mm:ss ap", "h:mm ap", "h:mm:ss ap"},
        {"h:mm:ss AP, t", "h:mm AP", "h:mm:ss AP"},
        {"t HH:mm:ss", "H:mm", "HH:mm:ss"},
        {"t APh:mm:ss", "APh:mm", "APh:mm:ss"},
        {"APh:mm:ss [t]", "APh:mm", "APh:mm:ss"},
        {"AP h.mm.ss t", "AP h.mm", "AP h.mm.ss"},
        {"HH:mm:ss (t)", "HH:mm", "HH:mm:ss"},
        {"h:mm:ss (t) AP", "h:mm AP", "h:mm:ss AP"},
        {"h:mm:ss tttt AP", "h:mm AP", "h:mm:ss AP"},
        {"HH.mm.ss t", "HH.mm", "HH.mm.ss"},
        // The unit after the seconds stays, wherever the zone stands; marks of a left-out field go.
        {"HH 'h' mm 'min' ss 's' t", "HH 'h' mm", "HH 'h' mm 'min' ss 's'"},
        {"H時mm分ss秒 t", "H:mm", "H時mm分ss秒"},
        {"t H時mm分ss秒", "H:mm", "H時mm分ss秒"},
        {"AP h시 m분 s초 t", "AP h:mm", "AP h시 m분 s초"},
        {"h시 m분 s초 AP t", "HH:mm", "h시 m분 s초"},
        {"H:mm:ss 'ч'. t", "H:mm 'ч'.", "H:mm:ss 'ч'."},
        {"HH:mm:ss t 's'", "HH:mm", "HH:mm:ss 's'"},
        {"HH:mm:ss (t) 's'", "HH:mm", "HH:mm:ss 's'"},
        {"HH:mm:ss [t] 's'", "HH:mm", "HH:mm:ss 's'"},
        {"HH:mm:ss 's' (t)", "HH:mm", "HH:mm:ss 's'"},
        {"HH:mm:ss 's', t", "HH:mm", "HH:mm:ss 's'"},
        {"HH:mm:ss.zzz 's' t", "HH:mm", "HH:mm:ss 's'"},
        {"h:mm:ss 's' (t) AP", "h:mm AP", "h:mm:ss 's' AP"},
        {"'kl'. HH:mm:ss t", "HH:mm", "HH:mm:ss"},
        {"'it''s' HH:mm:ss t", "HH:mm", "HH:mm:ss"},
        {"HH:mm:ss.zzz t", "HH:mm", "HH:mm:ss"},
        {"HH:mm t", "HH:mm", "HH:mm:ss"},
        {"", "", "HH:mm:ss"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LongTimeFormatOf(QString::fromUtf8(c.longForm), QString::fromUtf8(c.shortForm)),
                  QString::fromUtf8(c.format))
            << c.longForm << " / " << c.shortForm;
}

} // namespace

// The texts the diagram and its style dialog show.
namespace {

struct DiagramFloatCase {
    const char* name;
    double value;
    TFloatFormat format;
    int precision;
    int digits;
    const char* expected;
};

class DiagramFloatTextTest : public ::testing::Test {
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

TEST_F(DiagramFloatTextTest, GeneralAndFixedTexts)
{
    const DiagramFloatCase cases[] = {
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
        {"a decimal half rounds away from zero", 12344.5, TFloatFormat::General, 5, 1, "12345"},
        // Fixed, 5 significant digits and 5 decimals: the style dialog's scale fields.
        {"fixed whole number", 100, TFloatFormat::Fixed, 5, 5, "100.00000"},
        {"fixed significant digits first", 123.456789, TFloatFormat::Fixed, 5, 5, "123.46000"},
        {"fixed small number", 0.000001234, TFloatFormat::Fixed, 5, 5, "0.00000"},
        {"fixed small negative has no sign", -0.000001, TFloatFormat::Fixed, 5, 5, "0.00000"},
        {"fixed decimals round", 0.000006, TFloatFormat::Fixed, 5, 5, "0.00001"},
        {"fixed negative", -12.5, TFloatFormat::Fixed, 5, 5, "-12.50000"},
        {"fixed too many integer digits: general, the decimals giving the exponent digits", 1234567, TFloatFormat::Fixed, 5, 5, "1.2346E0006"},
        {"fixed zero", 0, TFloatFormat::Fixed, 5, 5, "0.00000"},
        // Fixed with two decimals: the integral read-out.
        {"two decimals", 60, TFloatFormat::Fixed, 15, 2, "60.00"},
        {"two decimals round up", 59.999999999, TFloatFormat::Fixed, 15, 2, "60.00"},
        {"no decimals, a half rounds up", 2.5, TFloatFormat::Fixed, 15, 0, "3"},
    };
    for (const DiagramFloatCase& c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), QString::fromLatin1(c.expected)) << c.name;
}

TEST_F(DiagramFloatTextTest, UsesTheDecimalSeparatorOfTheFormatRecord)
{
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToStrF(12.5, TFloatFormat::General, 5, 1), QStringLiteral("12,5"));
    EXPECT_EQ(FloatToStrF(-1.25, TFloatFormat::Fixed, 5, 5), QStringLiteral("-1,25000"));
    EXPECT_EQ(FloatToStrF(123456, TFloatFormat::General, 5, 1), QStringLiteral("1,2346E5"));
}

TEST_F(DiagramFloatTextTest, NotANumberAndInfinities)
{
    EXPECT_EQ(FloatToStrF(std::numeric_limits<double>::quiet_NaN(), TFloatFormat::General, 5, 1), QStringLiteral("NAN"));
    EXPECT_EQ(FloatToStrF(std::numeric_limits<double>::infinity(), TFloatFormat::Fixed, 5, 5), QStringLiteral("INF"));
    EXPECT_EQ(FloatToStrF(-std::numeric_limits<double>::infinity(), TFloatFormat::General, 5, 1), QStringLiteral("-INF"));
}

// The normalised texts of the configuration program's number cells.

TEST(GeneralFloatText, FifteenDigitsAsTheGridCellsShowThem)
{
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    struct Case {
        double value;
        const char* text;
    };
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
        EXPECT_EQ(FloatToStrF(c.value, TFloatFormat::General, 15, 0), QString::fromLatin1(c.text)) << c.text;
    FormatSettings() = saved;
}

TEST(GeneralFloatText, PrecisionAndDecimalSeparatorFollowTheCaller)
{
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(FloatToStrF(1.5, TFloatFormat::General, 15, 0), QStringLiteral("1,5"));
    EXPECT_EQ(FloatToStrF(0.0000015, TFloatFormat::General, 15, 0), QStringLiteral("1,5E-6"));
    EXPECT_EQ(FloatToStrF(0.100000001490116119384765625, TFloatFormat::General, 7, 0), QStringLiteral("0,1"));
    EXPECT_EQ(FloatToStrF(1234567.8, TFloatFormat::General, 7, 0), QStringLiteral("1234568"));
    EXPECT_EQ(FloatToStrF(12345678, TFloatFormat::General, 7, 0), QStringLiteral("1,234568E7"));
    FormatSettings() = saved;
}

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

// Digits grouped by the record's thousands separator: that separator between digits and exactly three
// digits after it, whatever follows (an exponent, blanks around). The record's decimal separator, other
// counts of digits, no digit before, and a record whose two separators are one are no grouping.
TEST(GroupedDecimalText, TheThousandsSeparatorBeforeThreeDigits)
{
    const TFormatSettings saved = FormatSettings();
    const struct {
        char decimal, thousands;
        const char* text;
        bool grouped;
    } cases[] = {
        {'.', ',', "1,000", true},   {'.', ',', "-10,000e3", true}, {'.', ',', " 100,000 ", true},
        {',', '.', "1.000", true},   {'.', ',', "1.000", false},    {',', '.', "1,000", false},
        {'.', ',', "1,00", false},   {'.', ',', "1,0000", false},   {'.', ',', ",000", false},
        {'.', ' ', "1,000", false},  {',', ',', "1,000", false},    {'.', ',', "1,000.5", false},
    };
    for (const auto& c : cases) {
        FormatSettings().DecimalSeparator = QLatin1Char(c.decimal);
        FormatSettings().ThousandSeparator = QLatin1Char(c.thousands);
        EXPECT_EQ(GroupedDecimalText(QString::fromLatin1(c.text)), c.grouped)
            << '"' << c.text << "\" under '" << c.decimal << "' and '" << c.thousands << "'";
    }
    FormatSettings() = saved;
}
