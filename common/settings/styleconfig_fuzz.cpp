// Any file may lie in a defaults folder: importing it must neither crash nor switch the cache off.
#include "styleconfig.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Imports write through to disk; a memory-backed folder keeps the mutation runs short.
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zemt-fuzz-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/zemt-fuzz-XXXXXX"));
    static TDMStyleConfig* cache = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("zemt.styleconfig.debug=false"));
        auto* c = new TDMStyleConfig;
        c->BusyTimeoutMs = 0;
        c->SetConfigPath(folder.filePath(QStringLiteral("conf")));
        return c;
    }();
    if (cache->GetConfigPath().isEmpty())
        std::abort();

    const QString file = folder.filePath(QStringLiteral("defaults.tgs"));
    QFile::remove(file);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return 0;
    out.write(reinterpret_cast<const char*>(data), qint64(size));
    out.close();

    cache->loadDefaultsFile(file);
    if (cache->GetConfigPath().isEmpty())
        std::abort();
    return 0;
}
