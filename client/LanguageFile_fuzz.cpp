// The "lang" file comes from the user's folder: any bytes must give a number or the conversion error.
#include "LanguageFile.h"

#include "Exceptions.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(Data), qint64(Size));
    }
    try {
        (void)ReadLanguageFile(path);
    } catch (const ZemtError&) {
    }
    try {
        (void)CultureIndexFromLine(QString::fromLatin1(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    } catch (const ZemtError&) {
    }
    return 0;
}
