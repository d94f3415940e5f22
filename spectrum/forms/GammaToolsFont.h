#pragma once
// The type of the gamma tools' forms: "MS Sans Serif" of 8 points, for which Liberation Sans of 11
// pixels stands in. Named, so that texts take the same room on every machine, whatever its default
// font is.

#include <QFont>
#include <QString>

inline QFont GammaToolsFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(11);
    return font;
}
