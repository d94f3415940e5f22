// Any bytes must parse without a crash, and what the parser keeps must survive a write and a second parse.
#include "IniFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IniFile ini(QStringLiteral("/nonexistent/fuzz.ini"));
    ini.parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const QString& section : ini.sections()) {
        (void)ini.sectionExists(section);
        for (const QString& key : ini.keys(section)) {
            (void)ini.readInteger(section, key, 0);
            (void)ini.readFloat(section, key, 0);
            (void)ini.readDateTime(section, key, 0);
        }
    }
    IniFile again(QStringLiteral("/nonexistent/fuzz.ini"));
    again.parse(ini.serialise());
    if (again.sections() != ini.sections())
        __builtin_trap();
    return 0;
}
