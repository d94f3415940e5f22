/*
 * Checks NormalizeDateTimeRecord field by field against a table of inputs and outputs, and
 * DateTimeRecordToText under two short date formats. The text test restores the shared format
 * settings at its end. The cases sit at the edges of each rule: the last days of months, leap
 * years under the century rules, the year bounds and the 16-bit maximum of every field.
 */
#include "KelvaplexTimeConversions.h"

#include "Format.h"

#include <gtest/gtest.h>

namespace {
// The arguments run from year down to second, but TRealTime's braces take the second first and the
// year last, so they are passed reversed.
TRealTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return TRealTime{uint16_t(second), uint16_t(minute), uint16_t(hour), uint16_t(day), uint16_t(month), uint16_t(year)};
}
} // namespace

TEST(KelvaplexTimeConversions, NormaliseBringsEveryFieldIntoRange)
{
    struct Case {
        const char* name;
        TRealTime in, out;
    };
    // For 29 February 1996 the year is reset to 2000 before the day is checked, and 2000 is a leap
    // year, so day 29 stays. At the 16-bit end every field breaks its rule and takes its reset
    // value.
    const Case cases[] = {
        {"a valid stamp stays", at(2023, 11, 2, 23, 59, 59), at(2023, 11, 2, 23, 59, 59)},
        {"31 April", at(2024, 4, 31), at(2024, 4, 1)},
        {"30 June stays", at(2024, 6, 30), at(2024, 6, 30)},
        {"31 June", at(2024, 6, 31), at(2024, 6, 1)},
        {"31 December stays", at(2024, 12, 31), at(2024, 12, 31)},
        {"32 January", at(2024, 1, 32), at(2024, 1, 1)},
        {"day 0", at(2024, 3, 0), at(2024, 3, 1)},
        {"29 February 2023", at(2023, 2, 29), at(2023, 2, 1)},
        {"29 February 2024 stays", at(2024, 2, 29), at(2024, 2, 29)},
        {"29 February 2000 stays", at(2000, 2, 29), at(2000, 2, 29)},
        {"29 February 2100 does not exist", at(2100, 2, 29), at(2100, 2, 1)},
        {"30 February 2024", at(2024, 2, 30), at(2024, 2, 1)},
        {"year 1999", at(1999, 5, 5), at(2000, 5, 5)},
        {"year 0", at(0, 5, 5), at(2000, 5, 5)},
        {"year 9999 stays", at(9999, 5, 5), at(9999, 5, 5)},
        {"year 10000", at(10000, 5, 5), at(2000, 5, 5)},
        {"month 0", at(2024, 0, 5), at(2024, 1, 5)},
        {"month 13", at(2024, 13, 5), at(2024, 1, 5)},
        {"the year decides February: 29 February 1996 becomes 2000", at(1996, 2, 29), at(2000, 2, 29)},
        {"hour 24", at(2024, 1, 1, 24, 10, 10), at(2024, 1, 1, 0, 10, 10)},
        {"hour 25", at(2024, 1, 1, 25), at(2024, 1, 1, 0)},
        {"minute 60", at(2024, 1, 1, 5, 60, 7), at(2024, 1, 1, 5, 0, 7)},
        {"second 60", at(2024, 1, 1, 5, 6, 60), at(2024, 1, 1, 5, 6, 0)},
        {"all fields at their 16-bit end", at(65535, 65535, 65535, 65535, 65535, 65535), at(2000, 1, 1)},
    };
    for (const Case& c : cases) {
        TRealTime t = c.in;
        NormalizeDateTimeRecord(t);
        EXPECT_EQ(t.Year, c.out.Year) << c.name;
        EXPECT_EQ(t.Month, c.out.Month) << c.name;
        EXPECT_EQ(t.Day, c.out.Day) << c.name;
        EXPECT_EQ(t.Hour, c.out.Hour) << c.name;
        EXPECT_EQ(t.Min, c.out.Min) << c.name;
        EXPECT_EQ(t.Sec, c.out.Sec) << c.name;
    }
}

TEST(KelvaplexTimeConversions, DateTextOfANormalisedCopyInTheShortDateFormat)
{
    const TFormatSettings saved = FormatSettings();
    FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    const TRealTime firmware = at(2023, 11, 2, 12, 0);
    EXPECT_EQ(DateTimeRecordToText(firmware), QStringLiteral("02.11.2023"));
    // The year 1999 becomes 2000 and 31 April becomes 1 April. Hours, minutes and seconds, out of
    // range or not, never appear in the text.
    EXPECT_EQ(DateTimeRecordToText(at(1999, 4, 31, 12)), QStringLiteral("01.04.2000"));
    EXPECT_EQ(DateTimeRecordToText(at(2100, 2, 29, 12)), QStringLiteral("01.02.2100"));
    EXPECT_EQ(DateTimeRecordToText(at(0, 0, 0, 99, 99, 99)), QStringLiteral("01.01.2000"));
    FormatSettings().ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    EXPECT_EQ(DateTimeRecordToText(firmware), QStringLiteral("2023-11-02"));
    FormatSettings() = saved;
}
