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
