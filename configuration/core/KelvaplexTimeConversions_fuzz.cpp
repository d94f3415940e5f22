// Module dates as a module reports them (any 16-bit field values): normalising always yields a date
// that exists, and its text can always be formed.
#include "KelvaplexTimeConversions.h"

#include <QDate>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    uint16_t f[6] = {};
    for (size_t i = 0; i < 12 && i < Size; ++i)
        f[i / 2] = uint16_t(f[i / 2] | (uint16_t(Data[i]) << (8 * (i % 2))));
    TRealTime t{f[0], f[1], f[2], f[3], f[4], f[5]};
    NormalizeDateTimeRecord(t);
    if (!QDate::isValid(t.Year, t.Month, t.Day) || t.Year < 2000 || t.Hour > 23 || t.Min > 59 || t.Sec > 59)
        __builtin_trap();
    TRealTime again = t;
    NormalizeDateTimeRecord(again);
    if (again.Year != t.Year || again.Month != t.Month || again.Day != t.Day)
        __builtin_trap();
    if (DateTimeRecordToText(TRealTime{f[0], f[1], f[2], f[3], f[4], f[5]}).isEmpty())
        __builtin_trap();
    return 0;
}
