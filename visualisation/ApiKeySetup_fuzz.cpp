// Any key file must give its last line without a crash: never a line end in the key, a key for every
// non-empty file, and a file the editor wrote (the key without a line end) reads back as that key.
#include "ApiKeySetup.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> key = LastLineOfText(content);
    if (key.has_value() != !content.isEmpty())
        __builtin_trap();
    if (key && (key->contains(QLatin1Char('\r')) || key->contains(QLatin1Char('\n'))))
        __builtin_trap();
    if (key && !key->isEmpty()) {
        const std::optional<QString> again = LastLineOfText(key->toUtf8());
        if (!again || *again != *key)
            __builtin_trap();
    }
    return 0;
}
