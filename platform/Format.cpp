#include "Format.h"

#include <QLocale>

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
