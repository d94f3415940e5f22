// Data files are outside input: any byte sequence must read into a list or nothing, never a crash or a
// read outside a record or the block buffer, and never a value that is not finite.
#include "ZEMT_DataManagement.h"

#include <QBuffer>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TZEMT_Configuration configuration;
    PTrack root = nullptr;
    LoadDataFromDevice(device, nullptr, configuration, root);
    for (PTrack t = root; t; t = t->NextTrackPtr)
        for (PTrackValue v = t->FirstValuePtr; v; v = v->NextValue)
            if (!std::isfinite(v->Result.MeanValue) || !std::isfinite(v->Result.Minimum)
                || !std::isfinite(v->Result.Maximum))
                std::abort();
    FreeTrackList(root);
    return 0;
}
