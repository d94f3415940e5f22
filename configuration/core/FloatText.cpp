/*
 * Turns a double into general-format text in three steps. snprintf first rounds the value to
 * Precision significant digits in exponent form. The bare digit string and the decimal exponent
 * are then pulled out of that text. Finally the digits are laid out again, either as fixed-point
 * text or as a mantissa with an "E" exponent, using the separator from the shared format settings.
 * NaN, the infinities and zero (negative zero included) return early.
 */
#include "FloatText.h"

#include "Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

QString FloatToGeneralText(double Value, int Precision)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (Value == 0)
        return QStringLiteral("0");
    // A Precision of 0 or below gives one digit, and one above 17 gives 17.
    Precision = std::clamp(Precision, 1, 17);

    // "-d.ddddde+XX": the significant digits rounded to Precision, and the decimal exponent.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", Precision - 1, Value);
    const std::string text(buffer);
    const bool negative = text[0] == '-';
    const size_t ePos = text.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (text[i] != '.')
            digits.push_back(text[i]);
    const int exponent = std::atoi(text.c_str() + ePos + 1);
    // At least one digit stays, so "1.00000000000000e-05" leaves the digits "1".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    const QString separator(FormatSettings().DecimalSeparator);
    const QString d = QString::fromStdString(digits);
    const int n = int(d.size());
    // Digits before the decimal separator in fixed-point notation.
    const int point = exponent + 1;
    QString out;
    // 12345678 at Precision 7 prints "1.234568e+07", so exponent is 7 and point is 8, which is
    // above 7 and gives "1,234568E7". 0.00001 gives point -4 and also goes scientific, as "1E-5".
    if (point > Precision || point < -3) {
        out = d.left(1);
        if (n > 1)
            out += separator + d.mid(1);
        out += QLatin1Char('E');
        if (exponent < 0)
            out += QLatin1Char('-');
        out += QString::number(std::abs(exponent));
    } else if (point <= 0) {
        // 0.0001 has exponent -4 and point -3, giving "0" plus the separator, three zeros and "1".
        out = QStringLiteral("0") + separator + QString(-point, QLatin1Char('0')) + d;
    } else if (point >= n) {
        // 100 keeps the digits "1" with point 3 and is padded to "100".
        out = d + QString(point - n, QLatin1Char('0'));
    } else {
        out = d.left(point) + separator + d.mid(point);
    }
    return negative ? QLatin1Char('-') + out : out;
}
