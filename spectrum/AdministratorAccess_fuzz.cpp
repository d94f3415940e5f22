// Feeds arbitrary bytes, as the text of the administrator setting, to the parser of the stored hash and to
// the settings file reader of the administrator access.
//
// Checks: a text that parses has an iteration count within the bounds, a salt of 8 to 64 bytes and a key
// of 32 bytes, and formats back to a text that parses to the same hash. No key is derived here (the
// iteration count of an accepted text may be large).
#include "AdministratorAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TAccessCodeHash h;
    if (ParseAccessCodeHash(text, h)) {
        Check(h.Iterations >= 1 && h.Iterations <= AccessCodeMaxIterations);
        Check(h.Salt.size() >= 8 && h.Salt.size() <= 64);
        Check(h.Key.size() == AccessCodeKeyLength);
        TAccessCodeHash again;
        Check(ParseAccessCodeHash(FormatAccessCodeHash(h), again));
        Check(again.Iterations == h.Iterations && again.Salt == h.Salt && again.Key == h.Key);
    }

    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("AdministratorAccess.ini"));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write("[GammaDetectorTools]\r\nAccessCodeHash=");
        f.write(reinterpret_cast<const char*>(data), qint64(size));
        f.close();
        // The reader takes the value as the settings file gives it; whatever it holds, it reads without
        // failing, and a value that is no hash leaves the access unconfigured.
        const TAdministratorAccess access(file);
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) && !text.contains(QChar(0)) &&
            !ParseAccessCodeHash(text, h))
            Check(!access.configured());
    }
    return 0;
}
