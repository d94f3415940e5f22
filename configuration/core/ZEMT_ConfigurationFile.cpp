/*
 * Reads and writes a module configuration as a fixed-size little-endian byte image. The image
 * holds an identification record, the module address, two length-prefixed name fields, the date of
 * the last change and MaxComponents fixed component records. Three layouts differ in where these
 * fields start and in the total size. Writing uses the current .zmtx layout; reading picks a
 * layout by file suffix and, for .zmtx, tries the current layout and then the earlier one.
 * Decoding fills a copy that is committed only when the data are long enough. Loading then resets
 * identity fields, and saving stamps the date into the caller's configuration only after the write
 * succeeded.
 */
#include "ZEMT_ConfigurationFile.h"

#include "WholeFile.h"
#include "ZEMT_Tools.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Passed as the byte-order argument to every multi-byte field here; the record's ByteOrder byte is
// stored but does not choose the order.
constexpr uint8_t LittleEndian = 1;
// The field's first byte holds the length, leaving FileNameFieldSize - 1 bytes for the name.
constexpr int MaxFileNameLength = FileNameFieldSize - 1;   // 32
constexpr int MaxComponentNameLength = FileComponentNameSize - 1; // 9

// Offsets of the identification record.
constexpr uint16_t IdDeviceTypeAt = 0;
constexpr uint16_t IdDeviceNumberAt = 2;
constexpr uint16_t IdSoftwareVersionAt = 4;
constexpr uint16_t IdDateOfManufacturingAt = 8;
constexpr uint16_t IdDateOfLastFirmwareUpdateAt = 16;
constexpr uint16_t IdModuleInformationBlockSizeAt = 24;
constexpr uint16_t IdComponentInformationBlockSizeAt = 25;
constexpr uint16_t IdComponentCountAt = 26;
constexpr uint16_t IdBitControlAt = 28;
constexpr uint16_t IdValueControlAt = 32;
constexpr uint16_t IdCycleInformationBlockSizeAt = 36;
constexpr uint16_t IdCycleCountLimitAt = 37;
constexpr uint16_t IdStepCountLimitAt = 38;
constexpr uint16_t IdLanguageAt = 39;
constexpr uint16_t IdModuleAvailabilityAt = 40;
constexpr uint16_t IdByteOrderAt = 41;
// The old format holds the identification up to StepCountLimit.
constexpr int OldModuleIDFileSize = 39;

// A date record: day, month, two filler bytes, the year as signed 32 bits.
constexpr int DateRecordSize = 8;

// Offsets of the component record.
constexpr uint16_t CoIndexAt = 0;
constexpr uint16_t CoRevisionAt = 1;
constexpr uint16_t CoTypeAt = 2;
constexpr uint16_t CoAvailabilityAt = 3;
constexpr uint16_t CoControlFormatAt = 4;
constexpr uint16_t CoNameAt = 5;
constexpr uint16_t CoBlockSizeAt = 15;
constexpr uint16_t CoDataRecordSizeAt = 16;
constexpr uint16_t CoHardwareCapabilityAt = 20;
constexpr uint16_t CoNumberOfDataTracksAt = 24;
constexpr uint16_t CoConfigurationAt = 25;
constexpr uint16_t CoExtConfigurationAt = 151;

// Where the fields after the identification lie in each format.
struct Layout {
    // DecodeModuleIDRecord skips identification fields beyond this size, so with 39 bytes Language
    // and the fields after it keep their earlier values.
    int IdentificationSize; // bytes of the identification decoded
    int AddressAt;
    int ModuleNameAt;
    int ConfigurationNameAt;
    int DateAt;
    int ComponentsAt;
    int FileSize;
};
// Each field follows the previous one: names 45 + 33 = 78, date 78 + 33 = 111, components 111 + 8
// = 119.
constexpr Layout ZmtxLayout{ModuleIDFileSize, 44, 45, 78, 111, 119, ConfigurationFileSize};
constexpr Layout EarlierZmtxLayout{EarlierModuleIDFileSize, 40, 41, 74, 107, 115, EarlierConfigurationFileSize};
// Same as the earlier .zmtx layout up to the configuration name, but the date starts one byte
// later, at 108 instead of 107.
constexpr Layout ZmtLayout{OldModuleIDFileSize, 40, 41, 74, 108, 116, OldConfigurationFileSize};

// Bytes 2 and 3 are not written, so they stay zero only when the caller cleared the buffer first.
void encodeDate(const TDateRecord& Date, TMutableByteSpan Data)
{
    Data[0] = Date.Day;
    Data[1] = Date.Month;
    // The signed year is stored through its unsigned bits and decodeDate's int32_t cast gives the
    // same value back.
    PutLongWord(uint32_t(Date.Year), Data, 4, LittleEndian);
}

TDateRecord decodeDate(TByteSpan Data)
{
    return {Data[0], Data[1], int32_t(GetLongWord(Data, 4, LittleEndian))};
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unused codes stay control characters.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Returns false without touching Into when Data is shorter than the layout's file size.
bool decodeWith(TByteSpan Data, const Layout& L, TConfigurationFileKind Kind, TZEMT_Configuration& Into)
{
    if (Data.size() < size_t(L.FileSize))
        return false;
    // Works on a copy of Into, so fields the layout does not hold keep their earlier values and
    // Into changes only on success.
    TZEMT_Configuration c = Into;
    DecodeModuleIDRecord(Data, L.IdentificationSize, c.ZEMT_ModuleID);
    if (Kind == TConfigurationFileKind::Zmt)
        c.ZEMT_ModuleID.Language = 0;
    c.ZEMT_ModuleInfo.Address = Data[size_t(L.AddressAt)];
    const QByteArray moduleName = DecodeNameField(Data.subspan(size_t(L.ModuleNameAt), FileNameFieldSize));
    const QByteArray configurationName = DecodeNameField(Data.subspan(size_t(L.ConfigurationNameAt), FileNameFieldSize));
    // Names in .zmt files are read as Windows-1252; .zmtx names use the code page of the language
    // just decoded, so the identification must be decoded before the names.
    if (Kind == TConfigurationFileKind::Zmt) {
        c.ZEMT_ModuleInfo.ModuleName = Windows1252ToText(moduleName);
        c.ZEMT_ModuleInfo.ConfigurationName = Windows1252ToText(configurationName);
    } else {
        c.ZEMT_ModuleInfo.ModuleName = CodePageStringToText(c.ZEMT_ModuleID.Language, moduleName);
        c.ZEMT_ModuleInfo.ConfigurationName = CodePageStringToText(c.ZEMT_ModuleID.Language, configurationName);
    }
    c.ZEMT_ModuleInfo.LastConfigurationChange = decodeDate(Data.subspan(size_t(L.DateAt), DateRecordSize));
    // Every one of the MaxComponents records is decoded, whatever ComponentCount says.
    for (size_t i = 0; i < MaxComponents; ++i)
        c.ZEMT_Components[i] =
            DecodeComponentRecord(Data.subspan(size_t(L.ComponentsAt) + i * ComponentRecordFileSize, ComponentRecordFileSize));
    Into = std::move(c);
    return true;
}

} // namespace

void EncodeModuleIDRecord(const TZEMT_ModuleID& Id, TMutableByteSpan Data)
{
    // Clearing first makes the gaps between fields, such as the date filler bytes, zero.
    std::fill_n(Data.begin(), ModuleIDFileSize, uint8_t(0));
    Data[IdDeviceTypeAt] = Id.DeviceType;
    PutWord(Data, IdDeviceNumberAt, LittleEndian, Id.DeviceNumber);
    Data[IdSoftwareVersionAt] = Id.SoftwareVersion;
    encodeDate(Id.DateOfManufacturing, Data.subspan(IdDateOfManufacturingAt, DateRecordSize));
    encodeDate(Id.DateOfLastFirmwareUpdate, Data.subspan(IdDateOfLastFirmwareUpdateAt, DateRecordSize));
    Data[IdModuleInformationBlockSizeAt] = Id.ModuleInformationBlockSize;
    Data[IdComponentInformationBlockSizeAt] = Id.ComponentInformationBlockSize;
    Data[IdComponentCountAt] = Id.ComponentCount;
    PutLongWord(uint32_t(Id.ComponentAvailabilityBitControl), Data, IdBitControlAt, LittleEndian);
    PutLongWord(uint32_t(Id.ComponentAvailabilityValueControl), Data, IdValueControlAt, LittleEndian);
    Data[IdCycleInformationBlockSizeAt] = Id.CycleInformationBlockSize;
    Data[IdCycleCountLimitAt] = Id.CycleCountLimit;
    Data[IdStepCountLimitAt] = Id.StepCountLimit;
    Data[IdLanguageAt] = Id.Language;
    Data[IdModuleAvailabilityAt] = Id.ModuleAvailability;
    Data[IdByteOrderAt] = Id.ByteOrder;
}

void DecodeModuleIDRecord(TByteSpan Data, int Size, TZEMT_ModuleID& Into)
{
    // A negative Size counts as 0 and a Size past Data is cut to Data's length. A field is read
    // only if it fits wholly, so with Size 39 the bytes at 39, 40 and 41 keep Into's values.
    const size_t size = std::min<size_t>(size_t(std::max(Size, 0)), Data.size());
    const TByteSpan d = Data.first(size);
    auto has = [&](uint16_t at, int width) { return size_t(at) + size_t(width) <= size; };
    if (has(IdDeviceTypeAt, 1))
        Into.DeviceType = d[IdDeviceTypeAt];
    if (has(IdDeviceNumberAt, 2))
        Into.DeviceNumber = GetWord(d, IdDeviceNumberAt, LittleEndian);
    if (has(IdSoftwareVersionAt, 1))
        Into.SoftwareVersion = d[IdSoftwareVersionAt];
    if (has(IdDateOfManufacturingAt, DateRecordSize))
        Into.DateOfManufacturing = decodeDate(d.subspan(IdDateOfManufacturingAt, DateRecordSize));
    if (has(IdDateOfLastFirmwareUpdateAt, DateRecordSize))
        Into.DateOfLastFirmwareUpdate = decodeDate(d.subspan(IdDateOfLastFirmwareUpdateAt, DateRecordSize));
    if (has(IdModuleInformationBlockSizeAt, 1))
        Into.ModuleInformationBlockSize = d[IdModuleInformationBlockSizeAt];
    if (has(IdComponentInformationBlockSizeAt, 1))
        Into.ComponentInformationBlockSize = d[IdComponentInformationBlockSizeAt];
    if (has(IdComponentCountAt, 1))
        Into.ComponentCount = d[IdComponentCountAt];
    if (has(IdBitControlAt, 4))
        Into.ComponentAvailabilityBitControl = int32_t(GetLongWord(d, IdBitControlAt, LittleEndian));
    if (has(IdValueControlAt, 4))
        Into.ComponentAvailabilityValueControl = int32_t(GetLongWord(d, IdValueControlAt, LittleEndian));
    if (has(IdCycleInformationBlockSizeAt, 1))
        Into.CycleInformationBlockSize = d[IdCycleInformationBlockSizeAt];
    if (has(IdCycleCountLimitAt, 1))
        Into.CycleCountLimit = d[IdCycleCountLimitAt];
    if (has(IdStepCountLimitAt, 1))
        Into.StepCountLimit = d[IdStepCountLimitAt];
    if (has(IdLanguageAt, 1))
        Into.Language = d[IdLanguageAt];
    if (has(IdModuleAvailabilityAt, 1))
        Into.ModuleAvailability = d[IdModuleAvailabilityAt];
    if (has(IdByteOrderAt, 1))
        Into.ByteOrder = d[IdByteOrderAt];
}

void EncodeComponentRecord(const TComponentInformation& C, TMutableByteSpan Data)
{
    // Clearing first leaves unused name bytes and gaps zero.
    std::fill_n(Data.begin(), ComponentRecordFileSize, uint8_t(0));
    Data[CoIndexAt] = C.ComponentIndex;
    Data[CoRevisionAt] = C.ComponentRevision;
    Data[CoTypeAt] = C.ComponentType;
    Data[CoAvailabilityAt] = C.ComponentAvailability;
    Data[CoControlFormatAt] = C.ComponentControlFormat;
    // Longer names are cut to 9 bytes, and the length byte holds the kept count; e.g. a 12-byte
    // name stores 9 and its first 9 bytes.
    const int nameLength = std::min<int>(int(C.ComponentName.size()), MaxComponentNameLength);
    Data[CoNameAt] = uint8_t(nameLength);
    for (int i = 0; i < nameLength; ++i)
        Data[size_t(CoNameAt + 1 + i)] = uint8_t(C.ComponentName[i]);
    Data[CoBlockSizeAt] = C.ComponentConfigurationBlockSize;
    PutWord(Data, CoDataRecordSizeAt, LittleEndian, uint16_t(C.ComponentDataRecordSize));
    PutLongWord(uint32_t(C.HardwareCapability), Data, CoHardwareCapabilityAt, LittleEndian);
    Data[CoNumberOfDataTracksAt] = C.NumberOfDataTracks;
    // The configuration block starts at 25 and the extended one at 151, 126 bytes later.
    std::copy(C.ComponentConfiguration.begin(), C.ComponentConfiguration.end(), Data.begin() + CoConfigurationAt);
    std::copy(C.ExtComponentConfiguration.begin(), C.ExtComponentConfiguration.end(),
              Data.begin() + CoExtConfigurationAt);
}

TComponentInformation DecodeComponentRecord(TByteSpan Data)
{
    TComponentInformation c;
    // A short span gives a default record instead of reading past its end.
    if (Data.size() < size_t(ComponentRecordFileSize))
        return c;
    c.ComponentIndex = Data[CoIndexAt];
    c.ComponentRevision = Data[CoRevisionAt];
    c.ComponentType = Data[CoTypeAt];
    c.ComponentAvailability = Data[CoAvailabilityAt];
    c.ComponentControlFormat = Data[CoControlFormatAt];
    // A length byte above 9 is clamped so the name never reads beyond byte 14, where the block
    // size at 15 begins.
    const int nameLength = std::min<int>(Data[CoNameAt], MaxComponentNameLength);
    c.ComponentName = QByteArray(reinterpret_cast<const char*>(Data.data()) + CoNameAt + 1, nameLength);
    c.ComponentConfigurationBlockSize = Data[CoBlockSizeAt];
    // Stored as an unsigned word and read back as signed, so a stored 65535 reads as -1.
    c.ComponentDataRecordSize = int16_t(GetWord(Data, CoDataRecordSizeAt, LittleEndian));
    c.HardwareCapability = int32_t(GetLongWord(Data, CoHardwareCapabilityAt, LittleEndian));
    c.NumberOfDataTracks = Data[CoNumberOfDataTracksAt];
    std::copy_n(Data.begin() + CoConfigurationAt, ComponentBlockSize, c.ComponentConfiguration.begin());
    std::copy_n(Data.begin() + CoExtConfigurationAt, ComponentBlockSize, c.ExtComponentConfiguration.begin());
    return c;
}

void EncodeNameField(const QByteArray& Bytes, TMutableByteSpan Data)
{
    std::fill_n(Data.begin(), FileNameFieldSize, uint8_t(0));
    // Cut to 32 bytes; the length byte holds the kept count.
    const int length = std::min<int>(int(Bytes.size()), MaxFileNameLength);
    Data[0] = uint8_t(length);
    for (int i = 0; i < length; ++i)
        Data[size_t(1 + i)] = uint8_t(Bytes[i]);
}

QByteArray DecodeNameField(TByteSpan Data)
{
    if (Data.size() < size_t(FileNameFieldSize))
        return {};
    // A damaged length byte above 32 is clamped to the field's size.
    const int length = std::min<int>(Data[0], MaxFileNameLength);
    return QByteArray(reinterpret_cast<const char*>(Data.data()) + 1, length);
}

QString Windows1252ToText(const QByteArray& Bytes)
{
    QString text;
    text.reserve(Bytes.size());
    for (char ch : Bytes) {
        const uint8_t b = uint8_t(ch);
        // Each byte gives one character: bytes below 0x80 and from 0xA0 up give their own value as
        // the code point, and bytes in between take the table entry at b - 0x80, e.g. 0x85 takes
        // entry 5.
        text.append(QChar(b >= 0x80 && b <= 0x9F ? Windows1252High[b - 0x80] : char16_t(b)));
    }
    return text;
}

QByteArray EncodeConfigurationFile(const TZEMT_Configuration& Configuration)
{
    // Written in the current layout only.
    const Layout& L = ZmtxLayout;
    // Zero-filled, so bytes no encoder writes stay zero.
    QByteArray file(L.FileSize, '\0');
    const TMutableByteSpan d(reinterpret_cast<uint8_t*>(file.data()), size_t(file.size()));
    const TZEMT_ModuleID& id = Configuration.ZEMT_ModuleID;
    const TZEMT_ModuleInfo& info = Configuration.ZEMT_ModuleInfo;
    EncodeModuleIDRecord(id, d.first(ModuleIDFileSize));
    d[size_t(L.AddressAt)] = info.Address;
    // The text is cut to 32 characters before conversion, and EncodeNameField cuts the bytes to 32
    // again, which matters when the conversion gives more bytes than characters.
    EncodeNameField(TextToCodePageString(id.Language, info.ModuleName.left(MaxFileNameLength)),
                    d.subspan(size_t(L.ModuleNameAt), FileNameFieldSize));
    EncodeNameField(TextToCodePageString(id.Language, info.ConfigurationName.left(MaxFileNameLength)),
                    d.subspan(size_t(L.ConfigurationNameAt), FileNameFieldSize));
    encodeDate(info.LastConfigurationChange, d.subspan(size_t(L.DateAt), DateRecordSize));
    for (size_t i = 0; i < MaxComponents; ++i)
        EncodeComponentRecord(Configuration.ZEMT_Components[i],
                              d.subspan(size_t(L.ComponentsAt) + i * ComponentRecordFileSize, ComponentRecordFileSize));
    return file;
}

TConfigurationFileKind ConfigurationFileKindOf(const QString& FileName)
{
    // fileName() drops the directory so a dot in a folder name is not taken; the check is
    // case-sensitive, so "a.ZMT" gives None.
    const QString suffix = QFileInfo(FileName).fileName();
    if (suffix.endsWith(QStringLiteral(".zmtx"), Qt::CaseSensitive))
        return TConfigurationFileKind::Zmtx;
    if (suffix.endsWith(QStringLiteral(".zmt"), Qt::CaseSensitive))
        return TConfigurationFileKind::Zmt;
    return TConfigurationFileKind::None;
}

bool DecodeConfigurationFile(TByteSpan Data, TConfigurationFileKind Kind, TZEMT_Configuration& Into)
{
    switch (Kind) {
    case TConfigurationFileKind::Zmtx:
        // The current form when the file holds it, else the earlier one.
        return decodeWith(Data, ZmtxLayout, Kind, Into) || decodeWith(Data, EarlierZmtxLayout, Kind, Into);
    case TConfigurationFileKind::Zmt:
        return decodeWith(Data, ZmtLayout, Kind, Into);
    default:
        return false;
    }
}

void ResetConfigurationIdentity(TZEMT_Configuration& Configuration)
{
    TZEMT_ModuleID& id = Configuration.ZEMT_ModuleID;
    // Device type 1, number 0, software version 0, both dates set to the fixed record and address
    // 0; every other decoded field stays.
    id.DeviceType = 1;
    id.DeviceNumber = 0;
    id.SoftwareVersion = 0;
    id.DateOfManufacturing = {1, 1, 2000};
    id.DateOfLastFirmwareUpdate = {1, 1, 2000};
    Configuration.ZEMT_ModuleInfo.Address = 0;
}

TConfigurationFileResult LoadConfigurationFile(const QString& FileName, TZEMT_Configuration& Configuration)
{
    TConfigurationFileResult r;
    const TConfigurationFileKind kind = ConfigurationFileKindOf(FileName);
    // An unknown suffix or an unopenable file returns the result as constructed, with no Reason.
    if (kind == TConfigurationFileKind::None)
        return r;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return r;
    // Only the bytes a format holds are read, whatever the file's size.
    const int wanted = kind == TConfigurationFileKind::Zmtx ? ConfigurationFileSize : OldConfigurationFileSize;
    const QByteArray data = file.read(wanted);
    const TByteSpan bytes(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    // On failure Configuration is unchanged, because decoding commits only on success.
    if (!DecodeConfigurationFile(bytes, kind, Configuration)) {
        r.Outcome = TConfigurationFileResult::Failed;
        r.Reason = QStringLiteral("The file %1 is too short for a module configuration (%2 bytes).")
                       .arg(FileName)
                       .arg(data.size());
        return r;
    }
    // Runs only after a successful decode, so a failed load leaves the identity as it was.
    ResetConfigurationIdentity(Configuration);
    r.Outcome = TConfigurationFileResult::Done;
    return r;
}

TConfigurationFileResult SaveConfigurationFile(const QString& FileName, TZEMT_Configuration& Configuration,
                                               const QDate& Today)
{
    TConfigurationFileResult r;
    r.Outcome = TConfigurationFileResult::Failed;
    // Stamps a copy, so the caller's configuration gets the new date only once the file is
    // written.
    TZEMT_Configuration stamped = Configuration;
    stamped.ZEMT_ModuleInfo.LastConfigurationChange = {uint8_t(Today.day()), uint8_t(Today.month()), Today.year()};
    const QByteArray data = EncodeConfigurationFile(stamped);

    const TWholeFileResult written = WriteWholeFile(FileName, data);
    if (!written) {
        r.Reason = QStringLiteral("The file %1 could not be written: %2").arg(FileName, written.Reason);
        return r;
    }
    // Only the date goes back; the caller's other fields are already what was encoded.
    Configuration.ZEMT_ModuleInfo.LastConfigurationChange = stamped.ZEMT_ModuleInfo.LastConfigurationChange;
    r.Outcome = TConfigurationFileResult::Done;
    return r;
}

QString ProposedConfigurationFileName(const TZEMT_Configuration& Configuration, const QString& VersionText)
{
    // Joined, not formatted: a "%1" in a module name stays as it is.
    return Configuration.ZEMT_ModuleInfo.ModuleName + QLatin1Char('-')
           + QString::number(Configuration.ZEMT_ModuleID.DeviceNumber) + QStringLiteral("-V") + VersionText;
}
