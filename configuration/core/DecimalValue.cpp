/*
 * Computes the value of a decimal-pattern match from its named groups "sign", "major", "minor",
 * "expmajor" and "expsign". The fraction is scaled by a single-precision power of ten, and then
 * the exponent is applied. DecimalTextValue runs the shared pattern first and returns nothing when
 * the text does not match.
 */
#include "DecimalValue.h"

#include "NumericPatterns.h"

#include <cmath>
#include <cstdint>

namespace {

// A group that is absent, empty or too large for 64 bits fails toLongLong and counts 0.
int64_t groupValue(const QRegularExpressionMatch& m, const char* name)
{
    bool ok = false;
    const qlonglong v = m.captured(QLatin1String(name)).toLongLong(&ok);
    return ok ? v : 0;
}

// Powers of ten as the single-precision values the number fields have always used.
double singlePowerOfTen(double exponent) { return double(float(std::pow(10.0, exponent))); }

} // namespace

double DecimalMatchValue(const QRegularExpressionMatch& Match)
{
    if (!Match.hasMatch())
        return 0;
    const bool negative = Match.captured(QLatin1String("sign")) == QLatin1String("-");
    const int64_t major = groupValue(Match, "major");
    const int64_t minor = groupValue(Match, "minor");
    // K counts every fraction digit, leading and trailing zeros included: for "1.50", minor = 50
    // and K = 2.
    const qsizetype k = Match.capturedLength(QLatin1String("minor"));
    const int64_t e = groupValue(Match, "expmajor");

    // For "1.5": 1 + float(0.1) * 5 = 1.500000007450580596923828125.
    double value = double(major) + singlePowerOfTen(-double(k)) * double(minor);
    if (negative)
        value = -value;
    // Skipping a zero value keeps "0e99" from becoming 0 times infinity, which would be NaN. An
    // exponent of 0, or one that could not be parsed, leaves the value unchanged.
    if (e >= 1 && value != 0) {
        if (Match.captured(QLatin1String("expsign")) == QLatin1String("-"))
            value *= singlePowerOfTen(-double(e));
        else
            value *= singlePowerOfTen(double(e));
    }
    return value;
}

std::optional<double> DecimalTextValue(const QString& Text)
{
    const QRegularExpressionMatch m = DecimalPattern().match(Text);
    if (!m.hasMatch())
        return std::nullopt;
    return DecimalMatchValue(m);
}
