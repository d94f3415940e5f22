// Any readings reply and any position text must give a reading without a crash: a position or none,
// hemispheres that match the signs of a parsed latitude, finite numbers, nothing set without a position,
// and a forwarding stream of exactly the texts' characters and their line ends.
#include "ZEMT_RecentReadings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkPosition(const QString& text)
{
    const TGlobalPosition p = ParseGpsText(text);
    check(p.GPS_Status == 0 || p.GPS_Status == 1);
    for (double v : {p.Lattitude, p.Longitude, p.Altitude, p.Deviation})
        check(std::isfinite(v));
    if (p.GPS_Status == 0) {
        check(p.Lattitude == 0 && p.Longitude == 0 && p.Altitude == 0 && p.Deviation == 0);
        check(p.NS_Indicator == 0 && p.EW_Indicator == 0 && p.Unit_Indicator == 0);
        return;
    }
    check(p.NS_Indicator == 'N' || p.NS_Indicator == 'S');
    check(p.EW_Indicator == 'E' || p.EW_Indicator == 'W');
    // The latitude's text begins with a digit, so its sign is the hemisphere's.
    check(p.NS_Indicator == 'S' ? p.Lattitude <= 0 : p.Lattitude >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input as a readings reply, as the instrument sends it.
    TMessageBuffer reply{};
    for (size_t i = 0; i < size && i < reply.size(); ++i)
        reply[i] = data[i];
    const TRecentReadings r = DecodeRecentReadings(reply);
    TResultStrings s;
    s.NameString = r.Text1;
    s.ValueString = r.Text2;
    s.ResultString = r.Text3;
    s.TimeString = r.Text4;
    s.DateString = r.Text5;
    s.GpsString = r.GpsText;
    checkPosition(s.GpsString);
    const QByteArray stream = ReadingsStreamBytes(s);
    check(stream.size() == s.NameString.size() + s.ValueString.size() + s.ResultString.size() + s.TimeString.size()
                               + s.DateString.size() + s.GpsString.size() + 7);
    check(stream.endsWith("\n\r"));
    for (uint8_t item = 0; item < 4; ++item)
        check(ReadingNameText(s, item).startsWith(s.NameString));

    // The input as any text of any length, one character per byte, 248 standing for the degree sign.
    QString text;
    text.reserve(qsizetype(size));
    for (size_t i = 0; i < size; ++i)
        text.append(data[i] == 248 ? QChar(0x00B0) : QChar(data[i]));
    checkPosition(text);
    return 0;
}
