// "ZEMT_Server.ini" is outside input: any bytes must read into settings whose port texts are port numbers,
// whose texts are no longer than a line may be, and whose bus port list is within its bounds.
#include "ZEMT_ServerSettings.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data), int(size));
    in.open(QIODevice::ReadOnly);
    const TServerSettings s = ReadServerSettings(in);
    for (const QString& port : {s.DataPort, s.RegistrationPort})
        if (!port.isEmpty() && !PortNumber(port))
            std::abort();
    for (const QString& text : {s.RegistrationHost, s.RegistrationName})
        if (text.size() > ServerSettingsLineLimit)
            std::abort();
    if (s.BusPorts.Count > MaxBusPorts)
        std::abort();
    for (int i = 0; i < s.BusPorts.Count; ++i)
        if (s.BusPorts.List[size_t(i)].Port < FirstServerComPort || s.BusPorts.List[size_t(i)].Port > LastServerComPort)
            std::abort();
    return 0;
}
