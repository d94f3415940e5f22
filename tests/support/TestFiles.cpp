/*
 * A file that opens but is empty also gives an empty array.
 */
#include "TestFiles.h"

#include <QFile>

QByteArray ReadFileBytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
