#include "DecimalValue.h"

#include "NumericPatterns.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace {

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
    const qsizetype k = Match.capturedLength(QLatin1String("minor"));
    const int64_t e = groupValue(Match, "expmajor");

    double value = double(major) + singlePowerOfTen(-double(k)) * double(minor);
    if (negative)
        value = -value;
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

std::optional<double> DecimalNumber(const QString& Text)
{
    const QRegularExpressionMatch m = DecimalPattern().match(Text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QString major = m.captured(QLatin1String("major"));
    const QString minor = m.captured(QLatin1String("minor"));
    if (major.isEmpty() && minor.isEmpty())
        return std::nullopt;
    const bool negative = m.captured(QLatin1String("sign")) == QLatin1String("-");
    const QString expmajor = m.captured(QLatin1String("expmajor"));
    const bool negativeExponent = m.captured(QLatin1String("expsign")) == QLatin1String("-");

    // The pattern's groups hold ASCII digits only: the number in the C conversion's own notation.
    std::string plain;
    plain += major.isEmpty() ? std::string("0") : major.toStdString();
    if (!minor.isEmpty())
        plain += '.' + minor.toStdString();
    if (!expmajor.isEmpty())
        plain += (negativeExponent ? "e-" : "e") + expmajor.toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large, or so small that only 0 is left: the place of the first significant digit says
        // which. An exponent of more digits than any double needs decides alone.
        const QString digits = major + minor;
        qsizetype first = 0;
        while (first < digits.size() && digits[first] == QLatin1Char('0'))
            ++first;
        if (first == digits.size()) {
            value = 0;
        } else {
            const int64_t place = int64_t(major.size()) - 1 - int64_t(first);
            int64_t exponent = 0;
            if (expmajor.size() > 9)
                exponent = negativeExponent ? -2000000000 : 2000000000;
            else if (!expmajor.isEmpty())
                exponent = negativeExponent ? -expmajor.toLongLong() : expmajor.toLongLong();
            if (place + exponent >= 0)
                return std::nullopt;
            value = 0;
        }
    } else if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}
