// Decimal texts as typed into number fields: a number never comes out as "not a number", what a dialog
// reads is a text the check accepts, and the standard text a finished grid cell is rewritten to is itself
// accepted again with the same value.
#include "DecimalValue.h"
#include "Format.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    // What a dialog reads is what the check accepts, and a number.
    const auto number = DecimalNumber(text);
    if (number && (std::isnan(*number) || !DecimalTextValue(text.trimmed())))
        __builtin_trap();
    const auto value = DecimalTextValue(text);
    if (!value)
        return 0;
    if (std::isnan(*value))
        __builtin_trap();
    if (!std::isfinite(*value))
        return 0;
    const QString normalised = FloatToStrF(*value, TFloatFormat::General, 15, 0);
    const auto again = DecimalTextValue(normalised);
    if (!again || std::isnan(*again))
        __builtin_trap();
    // 15 significant digits and single-precision powers of ten keep the value within a small relative
    // distance while the powers of ten stay well inside single precision.
    const double magnitude = std::fabs(*value);
    if (magnitude >= 1e-30 && magnitude <= 1e30 && std::fabs(*again - *value) > 1e-6 * magnitude)
        __builtin_trap();
    return 0;
}
