// Feeds arbitrary bytes to the catalog loader as a catalog file, then uses what was loaded.
#include "Localizer.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Each input is written to a catalog file; load() then reads it back from disk, as a real catalog
// would be.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the temporary folder is made once for all inputs.
    static QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString path = dir.filePath(QStringLiteral("languages_tGtStQ.i18n"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Localizer localizer;
    localizer.load(path);
    // Runs from -1 through the culture count, so both invalid indexes and each valid one reach
    // translate().
    for (int i = -1; i <= localizer.cultures().size(); ++i) {
        localizer.setCurrentCultureIndex(i);
        localizer.translate(QStringLiteral("Yes"), QStringLiteral("*"));
        localizer.translate(QString(), QString());
    }
    return 0;
}
