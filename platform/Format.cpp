#include "Format.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <system_error>
#include <cstdlib>
#include <string>

namespace {
TFormatSettings& storage()
{
    static TFormatSettings settings;
    return settings;
}
bool loaded = false;

// A number as significant decimal digits: Value = 0.Digits * 10^Exponent. Digits carry no trailing
// zeros and are empty for zero.
struct TFloatRec {
    bool Negative = false;
    int Exponent = 0;
    std::string Digits;
};

constexpr int MaxPrecision = 18;
constexpr int NoDecimalLimit = 9999;

// Rounds |Value| to at most Precision significant digits and, with a decimal limit, to at most Decimals
// digits behind the point; half away from zero, on the 18-digit text of the value.
TFloatRec FloatToDecimal(double Value, int Precision, int Decimals)
{
    TFloatRec rec;
    rec.Negative = std::signbit(Value);
    if (Value == 0)
        return rec;
    // "d.ddddddddddddddddde+XX", whatever the C library's locale
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text - 1, std::fabs(Value), std::chars_format::scientific,
                                       MaxPrecision - 1);
    *written.ptr = 0;
    std::string digits;
    digits += text[0];
    const char* p = text + 2;
    while (*p >= '0' && *p <= '9')
        digits += *p++;
    const int exponent10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    rec.Exponent = exponent10 + 1;

    int keep = std::min(Precision, MaxPrecision);
    if (Decimals != NoDecimalLimit)
        keep = std::min(keep, rec.Exponent + Decimals);
    if (keep < 0) {
        rec.Exponent = 0;
        return rec;
    }
    bool roundUp = size_t(keep) < digits.size() && digits[size_t(keep)] >= '5';
    digits.resize(size_t(keep));
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && digits[size_t(i)] == '9') {
            digits[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[size_t(i)];
        } else {
            // All nines (or nothing kept): one power of ten more; the zeros behind go anyway.
            digits.assign(1, '1');
            ++rec.Exponent;
        }
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        rec.Exponent = 0;
    rec.Digits = digits;
    return rec;
}

QString exponentText(int Exponent, int MinDigits, bool AlwaysSign)
{
    QString s = QStringLiteral("E");
    if (Exponent < 0)
        s += QLatin1Char('-');
    else if (AlwaysSign)
        s += QLatin1Char('+');
    QString number = QString::number(std::abs(Exponent));
    while (number.size() < MinDigits)
        number.prepend(QLatin1Char('0'));
    return s + number;
}

QString signText(const TFloatRec& rec)
{
    return rec.Negative && !rec.Digits.empty() ? QStringLiteral("-") : QString();
}

QString generalText(const TFloatRec& rec, int Precision, int Digits)
{
    const QChar sep = FormatSettings().DecimalSeparator;
    if (rec.Digits.empty())
        return QStringLiteral("0");
    const QString digits = QString::fromLatin1(rec.Digits.c_str());
    QString s = signText(rec);
    if (rec.Exponent > Precision || rec.Exponent < -3) {
        s += digits[0];
        if (digits.size() > 1)
            s += sep + digits.mid(1);
        return s + exponentText(rec.Exponent - 1, std::clamp(Digits, 0, 4), false);
    }
    if (rec.Exponent <= 0)
        return s + QLatin1Char('0') + sep + QString(-rec.Exponent, QLatin1Char('0')) + digits;
    if (digits.size() <= rec.Exponent)
        return s + digits + QString(rec.Exponent - digits.size(), QLatin1Char('0'));
    return s + digits.left(rec.Exponent) + sep + digits.mid(rec.Exponent);
}

QString exponentFormatText(const TFloatRec& rec, int Precision, int Digits)
{
    QString digits = QString::fromLatin1(rec.Digits.c_str());
    digits += QString(std::max(0, Precision - int(digits.size())), QLatin1Char('0'));
    QString s = signText(rec) + digits[0];
    if (digits.size() > 1)
        s += FormatSettings().DecimalSeparator + digits.mid(1);
    const int exponent = rec.Digits.empty() ? 0 : rec.Exponent - 1;
    return s + exponentText(exponent, std::clamp(Digits, 0, 4), true);
}

QString fixedText(const TFloatRec& rec, int Digits)
{
    const QString digits = QString::fromLatin1(rec.Digits.c_str());
    QString integral;
    QString fraction;
    if (rec.Exponent <= 0) {
        integral = QStringLiteral("0");
        fraction = QString(-rec.Exponent, QLatin1Char('0')) + digits;
    } else {
        integral = digits.left(rec.Exponent);
        integral += QString(std::max<qsizetype>(0, rec.Exponent - digits.size()), QLatin1Char('0'));
        fraction = digits.mid(rec.Exponent);
    }
    QString s = signText(rec) + integral;
    if (Digits > 0) {
        fraction = fraction.left(Digits);
        fraction += QString(Digits - fraction.size(), QLatin1Char('0'));
        s += FormatSettings().DecimalSeparator + fraction;
    }
    return s;
}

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

QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    Precision = std::clamp(Precision, 1, MaxPrecision);
    switch (Format) {
    case TFloatFormat::General:
        return generalText(FloatToDecimal(Value, Precision, NoDecimalLimit), Precision, Digits);
    case TFloatFormat::Exponent:
        return exponentFormatText(FloatToDecimal(Value, Precision, NoDecimalLimit), Precision, Digits);
    case TFloatFormat::Fixed: {
        Digits = std::clamp(Digits, 0, MaxPrecision);
        const TFloatRec rec = FloatToDecimal(Value, Precision, Digits);
        if (rec.Exponent > Precision)
            return generalText(rec, Precision, Digits);
        return fixedText(rec, Digits);
    }
    }
    return QString();
}

QString FloatToStr(double Value) { return FloatToStrF(Value, TFloatFormat::General, 15, 0); }

QString DateToStr(TDateTime Value) { return DayNumberToQDate(Value).toString(FormatSettings().ShortDateFormat); }

QString TimeToStr(TDateTime Value)
{
    return DayNumberToQDateTime(Value).time().toString(FormatSettings().LongTimeFormat);
}

QString DateTimeToStr(TDateTime Value)
{
    int hour, minute, second, msec;
    DecodeTime(Value, hour, minute, second, msec);
    if (hour == 0 && minute == 0 && second == 0 && msec == 0)
        return DateToStr(Value);
    return DateToStr(Value) + QLatin1Char(' ') + TimeToStr(Value);
}

bool TryStrToFloat(const QString& Text, double& Value)
{
    const QChar sep = FormatSettings().DecimalSeparator;
    const QString t = Text.trimmed();
    QString plain; // the number with '.' as its point, for the C conversion
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        plain += t[i++];
    int mantissaDigits = 0;
    while (i < n && isDigit(t[i])) {
        plain += t[i++];
        ++mantissaDigits;
    }
    if (i < n && t[i] == sep) {
        plain += QLatin1Char('.');
        ++i;
        while (i < n && isDigit(t[i])) {
            plain += t[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        plain += QLatin1Char('e');
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            plain += t[i++];
        int exponentDigits = 0;
        while (i < n && isDigit(t[i])) {
            plain += t[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    const std::string s = plain.toStdString();
    const char* first = s.c_str();
    if (*first == '+')
        ++first; // the C conversion takes no plus sign
    double v = 0;
    const auto [end, error] = std::from_chars(first, s.c_str() + s.size(), v);
    if (error != std::errc() || end != s.c_str() + s.size() || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}
