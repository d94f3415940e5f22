#include "Format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
TFormatSettings& storage()
{
    static TFormatSettings settings;
    return settings;
}
bool loaded = false;
} // namespace

void LoadFormatSettingsFromLocale()
{
    QLocale locale = QLocale::system();
    TFormatSettings& s = storage();
    s.DecimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().at(0);
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QLatin1Char(',') : locale.groupSeparator().at(0);
    s.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    s.LongTimeFormat = locale.timeFormat(QLocale::LongFormat);
    loaded = true;
}

TFormatSettings& FormatSettings()
{
    if (!loaded)
        LoadFormatSettingsFromLocale();
    return storage();
}

namespace {
// The significant digits of |value| rounded to `precision` of them (trailing zeros removed, at least one
// digit) and the count of digits before the decimal point (value = 0.d1d2... * 10^count).
struct DecimalDigits {
    QString digits;
    int exponent = 0;
};

DecimalDigits decimalDigits(double magnitude, int precision)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, magnitude);
    DecimalDigits d;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits += QLatin1Char(*p);
    d.exponent = (*p == 'e' ? std::atoi(p + 1) : 0) + 1;
    while (d.digits.size() > 1 && d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    return d;
}

QString scientific(const DecimalDigits& d, int exponentDigits, bool negative)
{
    QString text = negative ? QStringLiteral("-") : QString();
    text += d.digits.at(0);
    if (d.digits.size() > 1)
        text += FormatSettings().DecimalSeparator + d.digits.mid(1);
    const int e = d.exponent - 1;
    text += QLatin1Char('E');
    if (e < 0)
        text += QLatin1Char('-');
    text += QString::number(std::abs(e)).rightJustified(exponentDigits, QLatin1Char('0'));
    return text;
}
} // namespace

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    precision = std::clamp(precision, 1, 17);
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    const DecimalDigits d = decimalDigits(magnitude, precision);
    const QChar separator = FormatSettings().DecimalSeparator;

    if (format == TFloatFormat::General) {
        if (magnitude == 0)
            return QStringLiteral("0");
        if (d.exponent > precision || d.exponent < -3)
            return scientific(d, std::clamp(digits, 0, 4), negative);
        QString text = negative ? QStringLiteral("-") : QString();
        if (d.exponent <= 0) {
            text += QLatin1Char('0') + QString(separator) + QString(-d.exponent, QLatin1Char('0')) + d.digits;
        } else {
            text += d.digits.left(d.exponent).leftJustified(d.exponent, QLatin1Char('0'));
            if (d.digits.size() > d.exponent)
                text += separator + d.digits.mid(d.exponent);
        }
        return text;
    }

    if (magnitude != 0 && d.exponent > precision)
        return scientific(d, 0, negative);
    digits = std::clamp(digits, 0, 18);
    const int decimals = std::min(digits, std::max(0, precision - d.exponent));
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
    QString text = QString::fromLatin1(buffer);
    if (digits > decimals)
        text += (decimals == 0 ? QStringLiteral(".") : QString()) + QString(digits - decimals, QLatin1Char('0'));
    text.replace(QLatin1Char('.'), separator);
    const bool allZero = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isDigit() || c == QLatin1Char('0'); });
    return (negative && !allZero ? QStringLiteral("-") : QString()) + text;
}
