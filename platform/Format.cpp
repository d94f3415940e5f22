#include "Format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdint>
#include <system_error>
#include <cstdlib>
#include <string>
#include <vector>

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

namespace {

// A time format pattern cut into its fields and the literal text between them (quoted text stays
// quoted, as the pattern has it).
struct TTimePattern {
    enum Kind { Hour, Minute, Second, Milliseconds, AmPm, Zone };
    struct Field {
        Kind kind;
        QString text;
    };
    QStringList literals; // literals[i] stands before fields[i]; the last one after the last field
    std::vector<Field> fields;
};

TTimePattern splitTimePattern(const QString& Pattern)
{
    TTimePattern p;
    QString literal;
    qsizetype i = 0;
    const qsizetype n = Pattern.size();
    auto field = [&](TTimePattern::Kind kind, qsizetype length) {
        p.literals << literal;
        literal.clear();
        p.fields.push_back({kind, Pattern.mid(i, length)});
        i += length;
    };
    while (i < n) {
        const QChar c = Pattern[i];
        if (c == QLatin1Char('\'')) {
            // Quoted text up to the closing quote; two quotes stand for one.
            qsizetype j = i + 1;
            while (j < n) {
                if (Pattern[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && Pattern[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype end = std::min(j + 1, n);
            literal += Pattern.mid(i, end - i);
            i = end;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && Pattern[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'h':
        case 'H': field(TTimePattern::Hour, run); break;
        case 'm': field(TTimePattern::Minute, run); break;
        case 's': field(TTimePattern::Second, run); break;
        case 'z': field(TTimePattern::Milliseconds, run); break;
        case 't': field(TTimePattern::Zone, run); break;
        case 'a':
        case 'A': {
            const bool withP = i + 1 < n && (Pattern[i + 1] == QLatin1Char('p') || Pattern[i + 1] == QLatin1Char('P'));
            field(TTimePattern::AmPm, withP ? 2 : 1);
            break;
        }
        default:
            literal += Pattern.mid(i, run);
            i += run;
            break;
        }
    }
    p.literals << literal;
    return p;
}

bool hasField(const TTimePattern& Pattern, TTimePattern::Kind Kind)
{
    return std::any_of(Pattern.fields.begin(), Pattern.fields.end(),
                       [Kind](const TTimePattern::Field& f) { return f.kind == Kind; });
}

// What stood around a field that is left out: the brackets and commas that set a zone apart go with
// it, and each run of blanks shrinks to one. Quoted text stays as it is.
QString withoutFieldMarks(const QString& Text)
{
    QString out;
    bool quoted = false;
    bool blank = false;
    for (QChar c : Text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('[')
                        || c == QLatin1Char(']') || c == QLatin1Char(',')))
            continue;
        if (!quoted && c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank)
            out += QLatin1Char(' ');
        blank = false;
        out += c;
    }
    if (blank)
        out += QLatin1Char(' ');
    return out;
}

bool holdsWord(const QString& Text)
{
    return std::any_of(Text.begin(), Text.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

QString LongTimeFormatOf(const QLocale& Locale)
{
    return LongTimeFormatOf(Locale.timeFormat(QLocale::LongFormat), Locale.timeFormat(QLocale::ShortFormat));
}

QString LongTimeFormatOf(const QString& LongForm, const QString& ShortForm)
{
    const TTimePattern full = splitTimePattern(LongForm);
    const bool amPm = hasField(splitTimePattern(ShortForm), TTimePattern::AmPm);
    if (!hasField(full, TTimePattern::Hour) || !hasField(full, TTimePattern::Minute)
        || !hasField(full, TTimePattern::Second))
        return QStringLiteral("HH:mm:ss");
    auto kept = [amPm](const TTimePattern::Field& f) {
        switch (f.kind) {
        case TTimePattern::Hour:
        case TTimePattern::Minute:
        case TTimePattern::Second: return true;
        case TTimePattern::AmPm: return amPm;
        case TTimePattern::Milliseconds:
        case TTimePattern::Zone: return false;
        }
        return false;
    };
    QString format;
    QString between; // the literal text since the last kept field
    bool dropped = false;
    bool any = false;
    qsizetype lastKept = -1;
    for (size_t i = 0; i < full.fields.size(); ++i) {
        between += full.literals[qsizetype(i)];
        if (!kept(full.fields[i])) {
            dropped = true;
            continue;
        }
        // Text before the first kept field is left out; between two kept fields it stays as the
        // locale writes it, unless a field left out stood there too.
        if (any)
            format += dropped ? withoutFieldMarks(between) : between;
        format += full.fields[i].text;
        any = true;
        lastKept = qsizetype(i);
        between.clear();
        dropped = false;
    }
    // Behind the last kept field, the unit the locale writes after the seconds ("秒", "초", " s") stays,
    // before or after a zone left out; text without a word there only set a left-out field apart
    // (the point before milliseconds, the blank or bracket before a zone).
    QString unit;
    for (qsizetype k = lastKept + 1; k < full.literals.size(); ++k)
        if (holdsWord(full.literals[k]))
            unit += withoutFieldMarks(full.literals[k]);
    while (unit.endsWith(QLatin1Char(' ')))
        unit.chop(1);
    return format + unit;
}

QString QuotedExcerpt(const QString& Text)
{
    constexpr int MaxQuoted = 40;
    // Characters, not UTF-16 units: a character beyond the first plane is never cut in two.
    qsizetype end = 0;
    for (int n = 0; n < MaxQuoted && end < Text.size(); ++n)
        end += Text[end].isHighSurrogate() && end + 1 < Text.size() && Text[end + 1].isLowSurrogate() ? 2 : 1;
    if (end >= Text.size())
        return Text;
    return Text.left(end) + QChar(0x2026);
}

void LoadFormatSettingsFromLocale(const QLocale& Locale)
{
    TFormatSettings& s = storage();
    s.DecimalSeparator = Locale.decimalPoint().isEmpty() ? QLatin1Char('.') : Locale.decimalPoint().at(0);
    s.ThousandSeparator = Locale.groupSeparator().isEmpty() ? QLatin1Char(',') : Locale.groupSeparator().at(0);
    s.ShortDateFormat = Locale.dateFormat(QLocale::ShortFormat);
    s.LongTimeFormat = LongTimeFormatOf(Locale);
    s.TimeAMString = Locale.amText();
    s.TimePMString = Locale.pmText();
    loaded = true;
}

void LoadFormatSettingsFromLocale() { LoadFormatSettingsFromLocale(QLocale::system()); }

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

QString TimeToStr(TDateTime Value) { return TimeOfDayToStr(DayNumberToQDateTime(Value).time()); }

QString TimeOfDayToStr(const QTime& Time)
{
    // A Qt time format writes its AM/PM field in English. That field, and the hours it turns to a
    // 12-hour clock, are written here; Qt writes the rest of the pattern, piece by piece between them
    // (each piece holds whole quoted texts, so it reads as it does in the whole pattern).
    const TFormatSettings& settings = FormatSettings();
    const TTimePattern pattern = splitTimePattern(settings.LongTimeFormat);
    if (!Time.isValid() || !hasField(pattern, TTimePattern::AmPm))
        return Time.toString(settings.LongTimeFormat);
    const int hour = Time.hour() % 12 == 0 ? 12 : Time.hour() % 12;
    QString text;
    QString piece;
    for (size_t i = 0; i < pattern.fields.size(); ++i) {
        piece += pattern.literals[qsizetype(i)];
        const TTimePattern::Field& field = pattern.fields[i];
        QString own;
        if (field.kind == TTimePattern::AmPm) {
            own = Time.hour() < 12 ? settings.TimeAMString : settings.TimePMString;
            if (field.text == QLatin1String("A") || field.text == QLatin1String("AP"))
                own = own.toUpper();
            else if (field.text == QLatin1String("a") || field.text == QLatin1String("ap"))
                own = own.toLower();
        } else if (field.text.startsWith(QLatin1Char('h'))) {
            // "h" and "hh" (a longer run reads as these one after the other): the 12-hour clock.
            for (qsizetype left = field.text.size(); left > 0; left -= 2)
                own += left >= 2 ? QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) : QString::number(hour);
        } else {
            piece += field.text;
            continue;
        }
        text += Time.toString(piece) + own;
        piece.clear();
    }
    piece += pattern.literals.last();
    return text + Time.toString(piece);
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

namespace {
// Compiled when the program starts, before any dialog exists.
const QRegularExpression typedDecimalPattern = [] {
    QRegularExpression re(QString::fromLatin1(TypedDecimalPatternText));
    re.optimize();
    return re;
}();
} // namespace

std::optional<double> DecimalNumber(const QString& Text)
{
    const QRegularExpressionMatch m = typedDecimalPattern.match(Text.trimmed());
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

bool GroupedDecimalText(const QString& Text)
{
    const TFormatSettings& format = FormatSettings();
    if (format.ThousandSeparator == format.DecimalSeparator)
        return false;
    const QString text = Text.trimmed();
    const QRegularExpressionMatch m = typedDecimalPattern.match(text);
    if (!m.hasMatch() || m.captured(QLatin1String("major")).isEmpty()
        || m.captured(QLatin1String("minor")).size() != 3)
        return false;
    // The separator lies right after the digits before it.
    const qsizetype at = m.capturedEnd(QLatin1String("major"));
    return at < text.size() && text[at] == format.ThousandSeparator;
}
