#include "NumericPatterns.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace {

QRegularExpression compile(const char* pattern)
{
    QRegularExpression re(QString::fromLatin1(pattern));
    re.optimize();
    return re;
}

// Compiled when the program starts, before any dialog exists.
const QRegularExpression integerPattern = compile("^(?<sign>[+-]?)(?<major>[0-9]*)$");
const QRegularExpression decimalPattern =
    compile("^(?<sign>[+-]?)(?<major>[0-9]*)[.,]?(?<minor>[0-9]*)[eE]?(?<expsign>[+-]?)(?<expmajor>[0-9]*)$");

} // namespace

const QRegularExpression& IntegerPattern() { return integerPattern; }
const QRegularExpression& DecimalPattern() { return decimalPattern; }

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
