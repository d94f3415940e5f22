/*
 * Reads and writes the culture index in a "lang" file. Reading takes the first line, drops its
 * line ends and converts it strictly. Writing passes the decimal index followed by CR LF to
 * WriteWholeFile.
 */
#include "LanguageFile.h"

#include "Exceptions.h"
#include "Format.h"

#include <QFile>
#include <QFileInfo>

int CultureIndexFromLine(const QString& Line)
{
    bool ok = false;
    const int index = Line.trimmed().toInt(&ok);
    if (!ok)
        throw ZemtError(QStringLiteral("'%1' is not a valid integer value").arg(QuotedExcerpt(Line)));
    return index;
}

std::optional<int> ReadLanguageFile(const QString& Path)
{
    if (!QFileInfo::exists(Path))
        return std::nullopt;
    QFile file(Path);
    QString firstLine;
    // A file that exists but does not open leaves firstLine empty, and the conversion below then
    // raises the error.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        firstLine = QString::fromLocal8Bit(file.readLine(256)).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return CultureIndexFromLine(firstLine);
}

TWholeFileResult WriteLanguageFile(const QString& Path, int CultureIndex)
{
    return WriteWholeFile(Path, QByteArray::number(CultureIndex) + "\r\n");
}
