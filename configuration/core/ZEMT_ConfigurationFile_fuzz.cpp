// The readers of configuration files against arbitrary contents: no file may crash them, leave a name
// longer than its field, or decode into something that does not come back the same when written and
// read again.
//
// Input: byte 0 chooses the reader (even: ".zmtx", odd: ".zmt"), the rest is the file. It is read as it
// stands and, repeated up to the size of each format, once more, so that short inputs reach every field.
#include "ZEMT_ConfigurationFile.h"

#include <cstdlib>
#include <vector>

namespace {

void check(const TZEMT_Configuration& c)
{
    if (c.ZEMT_ModuleInfo.ModuleName.size() > 32 || c.ZEMT_ModuleInfo.ConfigurationName.size() > 32)
        std::abort();
    for (const auto& k : c.ZEMT_Components)
        if (k.ComponentName.size() > 9)
            std::abort();

    // What was read is written and read back unchanged (the identity is not reset here).
    const QByteArray again = EncodeConfigurationFile(c);
    if (again.size() != ConfigurationFileSize)
        std::abort();
    TZEMT_Configuration back;
    if (!DecodeConfigurationFile(TByteSpan(reinterpret_cast<const uint8_t*>(again.constData()), size_t(again.size())),
                                 TConfigurationFileKind::Zmtx, back))
        std::abort();
    if (back.ZEMT_ModuleInfo.ModuleName != c.ZEMT_ModuleInfo.ModuleName
        || back.ZEMT_ModuleInfo.ConfigurationName != c.ZEMT_ModuleInfo.ConfigurationName
        || back.ZEMT_ModuleID.ComponentCount != c.ZEMT_ModuleID.ComponentCount)
        std::abort();
    for (size_t i = 0; i < MaxComponents; ++i)
        if (back.ZEMT_Components[i].ComponentName != c.ZEMT_Components[i].ComponentName
            || back.ZEMT_Components[i].ComponentConfiguration != c.ZEMT_Components[i].ComponentConfiguration)
            std::abort();
}

void decode(TByteSpan data, TConfigurationFileKind kind)
{
    TZEMT_Configuration c;
    if (DecodeConfigurationFile(data, kind, c)) {
        // The old format's names are Windows-1252: characters beyond 8 bits do not survive the module's
        // code page, so only the current format is checked for the round trip.
        if (kind == TConfigurationFileKind::Zmtx)
            check(c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TConfigurationFileKind kind = data[0] % 2 ? TConfigurationFileKind::Zmt : TConfigurationFileKind::Zmtx;
    const TByteSpan file(data + 1, size - 1);
    decode(file, kind);
    if (file.empty())
        return 0;
    for (size_t wanted : {size_t(EarlierConfigurationFileSize), size_t(OldConfigurationFileSize),
                          size_t(ConfigurationFileSize)}) {
        std::vector<uint8_t> tiled(wanted);
        for (size_t i = 0; i < wanted; ++i)
            tiled[i] = file[i % file.size()];
        decode(tiled, kind);
    }
    return 0;
}
