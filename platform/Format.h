#pragma once
// The one global format record (decimal separator, date and time formats) by which numbers and dates are
// shown, written and parsed. Seeded from the system locale; tests fix it.

#include <QChar>
#include <QString>

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('.');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy"); // Qt date format pattern
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");    // Qt time format pattern
};

TFormatSettings& FormatSettings();
// Fills the record from the system locale (done once on first use).
void LoadFormatSettingsFromLocale();

// Number texts in the two formats the programs show: General (the shortest of fixed and scientific with
// `precision` significant digits, trailing zeros removed; scientific when the number has more integer
// digits than `precision` or is below 0.0001, the exponent written with at least `digits` digits) and
// Fixed (rounded to `precision` significant digits and to `digits` decimals, then written with exactly
// `digits` decimals; scientific as in General when the integer digits exceed `precision`). The decimal
// separator is the one of the format record. Halves round to even.
enum class TFloatFormat { General, Fixed };
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
