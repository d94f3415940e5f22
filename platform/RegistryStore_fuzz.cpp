// Any ".values" content must parse without a crash, and what is kept must survive a write and a reparse.
#include "RegistryStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RegistryValueTable table = RegistryValueTable::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray written = table.serialise();
    const RegistryValueTable again = RegistryValueTable::parse(written);
    if (again.entries.size() != table.entries.size() || again.serialise() != written)
        __builtin_trap();
    return 0;
}
