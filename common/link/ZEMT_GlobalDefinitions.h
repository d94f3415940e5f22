#pragma once
// The records in which the system holds what an instrument module is, what it carries and what it
// measured, and the decoders that turn a 128-byte reply (or a data file record, which is the same
// buffer stored unchanged) into them.

#include "DayNumber.h"
#include "Localizer.h"
#include "ZEMT_Tools.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One frame payload or one data file record.
constexpr int MessageBufferSize = 128;
using TMessageBuffer = std::array<uint8_t, MessageBufferSize>;

constexpr int MaxComponents = 62;
constexpr int ComponentBlockSize = 126;
constexpr int MaxCycleHeaders = 17;

struct TDateRecord {
    uint8_t Day = 0;
    uint8_t Month = 0;
    int32_t Year = 0;

    bool operator==(const TDateRecord&) const = default;
};

struct TZEMT_ModuleID {
    uint8_t DeviceType = 0;
    uint16_t DeviceNumber = 0;
    uint8_t SoftwareVersion = 0;
    TDateRecord DateOfManufacturing;
    TDateRecord DateOfLastFirmwareUpdate;
    uint8_t ModuleInformationBlockSize = 0;
    uint8_t ComponentInformationBlockSize = 0;
    uint8_t ComponentCount = 0;
    int32_t ComponentAvailabilityBitControl = 0;
    int32_t ComponentAvailabilityValueControl = 0;
    uint8_t CycleInformationBlockSize = 0;
    uint8_t CycleCountLimit = 0;
    uint8_t StepCountLimit = 0;
    uint8_t Language = 0;
    uint8_t ModuleAvailability = 0;
    uint8_t ByteOrder = 0;

    bool operator==(const TZEMT_ModuleID&) const = default;
};
using PZEMT_ModuleID = TZEMT_ModuleID*;

struct TZEMT_ModuleInfo {
    uint8_t Address = 0;
    QString ModuleName;
    QString ConfigurationName;
    TDateRecord LastConfigurationChange;

    bool operator==(const TZEMT_ModuleInfo&) const = default;
};

using TComponentConfiguration = std::array<uint8_t, ComponentBlockSize>;

struct TComponentInformation {
    uint8_t ComponentIndex = 0;
    uint8_t ComponentRevision = 0;
    uint8_t ComponentType = 0;
    uint8_t ComponentAvailability = 0; // bit 7: the component has an extended block
    uint8_t ComponentControlFormat = 0;
    QByteArray ComponentName;          // short 8-bit text, module code page, at most 9 bytes
    uint8_t ComponentConfigurationBlockSize = 0;
    int16_t ComponentDataRecordSize = 0;
    int32_t HardwareCapability = 0;
    uint8_t NumberOfDataTracks = 0;
    TComponentConfiguration ComponentConfiguration{};
    TComponentConfiguration ExtComponentConfiguration{};

    bool operator==(const TComponentInformation&) const = default;
};
using PComponentInformation = TComponentInformation*;

using TZEMT_Components = std::array<TComponentInformation, MaxComponents>;

struct TZEMT_Configuration {
    TZEMT_ModuleID ZEMT_ModuleID;
    TZEMT_ModuleInfo ZEMT_ModuleInfo;
    TZEMT_Components ZEMT_Components{};

    bool operator==(const TZEMT_Configuration&) const = default;
};
using PZEMT_Configuration = TZEMT_Configuration*;

struct TModuleSettings {
    uint8_t SynchronStartMin = 0;
    uint8_t SynchronStartHour = 0;
    uint8_t EnableSynchronStart = 0;
    uint8_t ClockSwitchOnMin = 0;
    uint8_t ClockSwitchOnHour = 0;
    uint8_t ClockSwitchOffMin = 0;
    uint8_t ClockSwitchOffHour = 0;
    int32_t ClockSwitchDelay = 0;
    int32_t ClockSwitchOnTime = 0;
    int32_t ClockSwitchOffTime = 0;
    uint8_t ClockSwitchMode = 0;
    uint8_t DisplayOffTime = 0;

    bool operator==(const TModuleSettings&) const = default;
};

struct TCycleInformation {
    uint8_t Valid = 0;
    QString Name;
    int32_t CycleInterval = 0;
    int32_t NumberOfRepeatations = 0;
    uint8_t NumberOfSteps = 0;

    bool operator==(const TCycleInformation&) const = default;
};

struct TZEMT_CycleInformationList {
    uint16_t NumberOfItems = 0;
    std::array<TCycleInformation, MaxCycleHeaders> List{};

    bool operator==(const TZEMT_CycleInformationList&) const = default;
};

// The raw data record of one value, kept for spectra. The buffer is sized by the record it holds:
// a spectrum record of 40 + 4N bytes may be far larger than the 2048 bytes such buffers used to have.
struct TBasicData {
    uint32_t Size = 0; // number of valid bytes
    std::vector<uint8_t> Buffer;
};
using PBasicData = TBasicData*;

struct TResult {
    double MeanValue = 0;
    double Deviation = 0;
    double Minimum = 0;
    double Maximum = 0;
    int32_t Specifier = 0;

    bool operator==(const TResult&) const = default;
};

struct TGlobalPosition {
    uint8_t GPS_Status = 0; // 255 = no position
    double Lattitude = 0;
    char NS_Indicator = 0;
    double Longitude = 0;
    char EW_Indicator = 0;
    double Altitude = 0;
    char Unit_Indicator = 0;
    double Deviation = 0;

    bool operator==(const TGlobalPosition&) const = default;
};

struct TTrackValue;
using PTrackValue = TTrackValue*;

struct TTrackValue {
    TDateTime TimeStamp = 0;
    TGlobalPosition GlobalPosition;
    TResult Result;
    PBasicData BasicData = nullptr;
    PTrackValue NextValue = nullptr;
};

struct TTrackStyle {
    bool Valid = false;
    int32_t LineColor = 0;
    uint8_t LineWidth = 0;
    uint8_t LineStyle = 0;     // 0 line, 1 marking, 2 error bars, 3 minimum and maximum
    uint8_t YAxisPosition = 0; // 0 left, 1 right
    bool AutoScale = false;
    double ScaleMinimum = 0;
    double ScaleMaximum = 0;
    bool Visible = false;
    int32_t SmoothRange = 0;
    bool CalculateIntegral = false;

    bool operator==(const TTrackStyle&) const = default;
};

struct TTrack;
using PTrack = TTrack*;
class TTrackValueArena;

// Value chains and track lists are built and released by the data file reader, which owns them.
struct TTrack {
    uint16_t TrackIndex = 0;
    bool BasicData = false;
    bool Visible = false;
    bool Grid = false;
    TTrackStyle Style;
    double TotalMaximum = 0;
    double TotalMinimum = 0;
    TDateTime FirstTimeStamp = 0;
    TDateTime LastTimeStamp = 0;
    uint8_t ComponentIndex = 0;
    uint8_t ComponentSubIndex = 0;
    QString TrackOrigin;
    QString TrackValue;
    QString TrackUnit;
    double ConfidenceInterval = 0;
    PTrackValue FirstValuePtr = nullptr;
    PTrackValue LastValuePtr = nullptr;
    PTrack NextTrackPtr = nullptr;
    // Set on the root of a list the reader built: the store its value nodes come from, released with the
    // list (FreeTrackList). Nil on every other track.
    TTrackValueArena* ValueArena = nullptr;
};

struct TDataInfo {
    uint32_t InfoWord1 = 0;
    uint32_t StoredValues = 0;
    uint16_t InfoWord2 = 0;
    uint32_t Availability0to31 = 0;
    uint32_t Availability32to61 = 0;

    bool operator==(const TDataInfo&) const = default;
};

struct TDataHeader {
    uint16_t HeaderCount = 0;
    uint32_t Availability0to31 = 0;
    uint32_t Availability32to61 = 0;
    uint8_t HeaderFlags = 0;

    bool operator==(const TDataHeader&) const = default;
};

// Component type codes.
enum : uint8_t {
    ctNone = 0,
    ctAIN08 = 1,
    ctAIN12 = 2,
    ctDIN = 3,
    ctCNT16 = 4,
    ctCMP12 = 5,
    ctSPEC64 = 6,
    ctDOUT = 7,
    ctVREG = 8,
    ctDAC12 = 9,
    ctBinary16 = 10,
    ctSPEC256 = 11,
    ctTransmitter = 12,
};

// Device type reported by a ZigBee coordinator instead of a module.
constexpr uint8_t DeviceTypeZigBeeCoordinator = 200;

// The program's protocol version 3.12.10.
constexpr uint8_t ProtocolVersionMajor = 3;
constexpr uint8_t ProtocolVersionMinor = 12;
constexpr uint8_t ProtocolVersionRelease = 10;
constexpr int32_t ProtocolVersionValue =
    ProtocolVersionMajor * 65536 + ProtocolVersionMinor * 256 + ProtocolVersionRelease;

QString GetSoftwareVersionText();
QString GetModuleVersionText(uint8_t DeviceType);

// Copies Source[1 .. Count] into Destination[0 .. Count-1], bounded by both buffers.
void CopyShortStringBytes(uint8_t Count, TByteSpan Source, TMutableByteSpan Destination);

TZEMT_ModuleID DecodeModuleID(TByteSpan Buffer);
TZEMT_ModuleInfo DecodeModuleInfo(TByteSpan Buffer, uint8_t CodePage, uint8_t ByteOrder);
TComponentInformation DecodeComponentInformation(TByteSpan Buffer, uint8_t ByteOrder);
TDataHeader DecodeDataHeader(TByteSpan Buffer);
TDataInfo DecodeDataInfo(TByteSpan Buffer);
void DecodeGlobalPosition(TByteSpan Data, uint16_t Position, uint8_t ByteOrder, TGlobalPosition& Result);

bool FindTrackValueAfter(PTrack Track, TDateTime Time, TTrackValue& Value);
bool GetTracksTimeRange(PTrack FirstTrack, TDateTime& First, TDateTime& Last);

// Carries only a translator; it has no behaviour of its own.
class TForm_ZEMT_GlobalDefinitions {
public:
    TForm_ZEMT_GlobalDefinitions()
        : Trans(QStringLiteral("Form_ZEMT_GlobalDefinitions"))
    {
    }
    FormTranslator Trans;
};
