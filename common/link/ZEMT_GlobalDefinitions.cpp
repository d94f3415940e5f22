/*
 * Decodes instrument reply buffers into plain structs, and also builds version texts and answers
 * time questions about linked track lists. Every read goes through byteAt, GetWord, GetLongWord or
 * GetSingle at fixed offsets, and the struct decoders start at index 1. Single bytes beyond the
 * buffer read as 0 through byteAt. Multi-byte fields follow a byte-order flag: the module ID takes
 * it from its own reply, the module, component and position decoders take it from the caller, and
 * the data header and info always use 0.
 */
#include "ZEMT_GlobalDefinitions.h"

#include "Localizer.h"

QString GetSoftwareVersionText()
{
    // The three protocol numbers joined by dots, in the order major, minor, release.
    return QStringLiteral("%1.%2.%3").arg(ProtocolVersionMajor).arg(ProtocolVersionMinor).arg(ProtocolVersionRelease);
}

QString GetModuleVersionText(uint8_t DeviceType)
{
    // Device types 1 to 4 get a translated prefix and an untranslated version number; any other
    // value gives the translated "Unknown".
    switch (DeviceType) {
    case 1: return Translate(QStringLiteral("ZEMT V")) + QStringLiteral("1.0");
    case 2: return Translate(QStringLiteral("ZEMT V")) + QStringLiteral("1.1");
    case 3: return Translate(QStringLiteral("ZEMT V")) + QStringLiteral("2.0");
    case 4: return Translate(QStringLiteral("ZEMT32 V")) + QStringLiteral("1.0");
    default: return Translate(QStringLiteral("Unknown"));
    }
}

void CopyShortStringBytes(uint8_t Count, TByteSpan Source, TMutableByteSpan Destination)
{
    // Copies up to Count bytes starting at Source[1], so Source[0] is never copied, and stops
    // early at the end of either span. With Count 5 and a four-byte source, only Source[1..3] land
    // in Destination[0..2], and the rest of Destination is left as it was.
    for (size_t i = 0; i < Count && i + 1 < Source.size() && i < Destination.size(); ++i)
        Destination[i] = Source[i + 1];
}

namespace {
// Out-of-range indexes give 0, so a short reply decodes to zeros instead of reading past its end.
uint8_t byteAt(TByteSpan b, size_t i) { return i < b.size() ? b[i] : 0; }
} // namespace

TZEMT_ModuleID DecodeModuleID(TByteSpan Buffer)
{
    TZEMT_ModuleID id;
    // The flag in byte 29 orders only this reply's words; the ByteOrder kept in the result is set
    // from DeviceType further down.
    const uint8_t order = byteAt(Buffer, 29); // valid for this reply only
    id.DeviceType = byteAt(Buffer, 1);
    id.SoftwareVersion = byteAt(Buffer, 2);
    id.DeviceNumber = GetWord(Buffer, 3, order);
    id.DateOfManufacturing.Day = byteAt(Buffer, 5);
    id.DateOfManufacturing.Month = byteAt(Buffer, 6);
    id.DateOfManufacturing.Year = GetWord(Buffer, 7, order);
    id.DateOfLastFirmwareUpdate.Day = byteAt(Buffer, 9);
    id.DateOfLastFirmwareUpdate.Month = byteAt(Buffer, 10);
    id.DateOfLastFirmwareUpdate.Year = GetWord(Buffer, 11, order);
    id.ModuleInformationBlockSize = byteAt(Buffer, 13);
    id.ComponentInformationBlockSize = byteAt(Buffer, 14);
    id.ComponentCount = byteAt(Buffer, 15);
    id.ComponentAvailabilityBitControl = int32_t(GetLongWord(Buffer, 16, order));
    id.ComponentAvailabilityValueControl = int32_t(GetLongWord(Buffer, 20, order));
    id.CycleInformationBlockSize = byteAt(Buffer, 24);
    id.CycleCountLimit = byteAt(Buffer, 25);
    id.StepCountLimit = byteAt(Buffer, 26);
    id.Language = byteAt(Buffer, 27);
    id.ModuleAvailability = byteAt(Buffer, 28);
    // Only device type 4 is stored as order 1; every other type is stored as 0, whatever byte 29
    // said.
    id.ByteOrder = id.DeviceType == 4 ? 1 : 0;
    return id;
}

TZEMT_ModuleInfo DecodeModuleInfo(TByteSpan Buffer, uint8_t CodePage, uint8_t ByteOrder)
{
    TZEMT_ModuleInfo info;
    info.Address = byteAt(Buffer, 1);
    info.LastConfigurationChange.Day = byteAt(Buffer, 2);
    info.LastConfigurationChange.Month = byteAt(Buffer, 3);
    info.LastConfigurationChange.Year = GetWord(Buffer, 4, ByteOrder);
    // Two fixed 33-byte text fields, at offsets 6 and 39, are converted with the given code page.
    info.ModuleName = BytesToText(CodePage, Buffer, 6, 33);
    info.ConfigurationName = BytesToText(CodePage, Buffer, 39, 33);
    return info;
}

TComponentInformation DecodeComponentInformation(TByteSpan Buffer, uint8_t ByteOrder)
{
    TComponentInformation c;
    c.ComponentRevision = byteAt(Buffer, 1);
    c.ComponentType = byteAt(Buffer, 2);
    c.ComponentAvailability = byteAt(Buffer, 3);
    c.ComponentControlFormat = byteAt(Buffer, 4);
    c.ComponentConfigurationBlockSize = byteAt(Buffer, 5);
    // Any nonzero flag means little-endian here, unlike the general rule of the byte-order tools.
    c.ComponentDataRecordSize = int16_t(GetWord(Buffer, 6, ByteOrder != 0 ? 1 : 0));
    // Reads at most nine name bytes (8 to 16), stopping at the first zero or at the end of the
    // buffer.
    for (size_t i = 8; i <= 16 && i < Buffer.size() && Buffer[i] != 0; ++i)
        c.ComponentName.append(char(Buffer[i]));
    // This field passes ByteOrder through unchanged, unlike the record size above, which maps any
    // nonzero flag to 1.
    c.HardwareCapability = int32_t(GetLongWord(Buffer, 17, ByteOrder));
    return c;
}

TDataHeader DecodeDataHeader(TByteSpan Buffer)
{
    TDataHeader h;
    // The order is always 0 here, whatever the module reported.
    h.HeaderCount = GetWord(Buffer, 1, 0);
    h.Availability0to31 = GetLongWord(Buffer, 3, 0);
    h.Availability32to61 = GetLongWord(Buffer, 7, 0);
    h.HeaderFlags = byteAt(Buffer, 11);
    return h;
}

TDataInfo DecodeDataInfo(TByteSpan Buffer)
{
    TDataInfo d;
    d.InfoWord1 = GetLongWord(Buffer, 1, 0);
    d.StoredValues = GetLongWord(Buffer, 5, 0);
    d.InfoWord2 = GetWord(Buffer, 9, 0);
    d.Availability0to31 = GetLongWord(Buffer, 11, 0);
    d.Availability32to61 = GetLongWord(Buffer, 15, 0);
    return d;
}

void DecodeGlobalPosition(TByteSpan Data, uint16_t Position, uint8_t ByteOrder, TGlobalPosition& Result)
{
    const size_t p = Position;
    Result.GPS_Status = byteAt(Data, p);
    // The block starting at Position is laid out as status, a 4-byte latitude, the N/S character,
    // a 4-byte longitude, the E/W character, a 4-byte altitude, the unit character and a 4-byte
    // deviation, 20 bytes in all.
    Result.Lattitude = GetSingle(Data, uint16_t(p + 1), ByteOrder);
    Result.NS_Indicator = char(byteAt(Data, p + 5));
    // A value is negated only when it lies strictly between 0 and the limit. With 'S', 48.5
    // becomes -48.5, while -48.5 or 95 are kept as they are.
    if (Result.NS_Indicator == 'S' && Result.Lattitude > 0 && Result.Lattitude < 90)
        Result.Lattitude = -Result.Lattitude;
    Result.Longitude = GetSingle(Data, uint16_t(p + 6), ByteOrder);
    Result.EW_Indicator = char(byteAt(Data, p + 10));
    if (Result.EW_Indicator == 'W' && Result.Longitude > 0 && Result.Longitude < 180)
        Result.Longitude = -Result.Longitude;
    Result.Altitude = GetSingle(Data, uint16_t(p + 11), ByteOrder);
    Result.Unit_Indicator = char(byteAt(Data, p + 15));
    Result.Deviation = GetSingle(Data, uint16_t(p + 16), ByteOrder);
}

bool FindTrackValueAfter(PTrack Track, TDateTime Time, TTrackValue& Value)
{
    if (!Track)
        return false;
    // Returns the first value in list order whose time stamp is strictly later than Time; a value
    // at exactly Time is skipped.
    for (PTrackValue v = Track->FirstValuePtr; v; v = v->NextValue)
        if (v->TimeStamp > Time) {
            Value = *v;
            return true;
        }
    return false;
}

bool GetTracksTimeRange(PTrack FirstTrack, TDateTime& First, TDateTime& Last)
{
    if (!FirstTrack)
        return false;
    // The range starts from the first track and widens with every following track. On a null list
    // the function returns false and leaves First and Last untouched.
    First = FirstTrack->FirstTimeStamp;
    Last = FirstTrack->LastTimeStamp;
    for (PTrack t = FirstTrack->NextTrackPtr; t; t = t->NextTrackPtr) {
        if (t->FirstTimeStamp < First)
            First = t->FirstTimeStamp;
        if (t->LastTimeStamp > Last)
            Last = t->LastTimeStamp;
    }
    return true;
}
