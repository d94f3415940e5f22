#pragma once
// Vocabulary of the spectrometer components (component type 6): the records that hold a spectrometer's
// configuration, calibration, peak list and measured spectrum, the hardware capability word, the short
// text tables, and the codec between the 126-byte configuration / extended blocks and
// TSpectrometerConfiguration. Everything here is a plain value record or a stateless function.

#include "ZEMT_GlobalDefinitions.h"
#include "ZEMT_Tools.h"

#include <QString>
#include <array>
#include <cstdint>

using TCalibrationConstants = std::array<float, 16>;

// Peak names are held as texts; their character limits (6 for a NaI definition, 5 for a peak list entry)
// are kept by the decoder and encoder, which store at most 5 characters in either block.
struct TNaIPeakDef {
    QString Name;
    uint16_t Energy = 0; // keV
    uint8_t Width = 0;
    uint8_t Efficiency = 0; // percent of the reference efficiency
    uint8_t Yield = 0;      // percent

    bool operator==(const TNaIPeakDef&) const = default;
};

struct TNaIPeakDefs {
    float ReferenceEfficiency = 0; // cps/Bq
    std::array<TNaIPeakDef, 6> PeakDef{};

    bool operator==(const TNaIPeakDefs&) const = default;
};

constexpr int MaxPeakListSize = 7;
constexpr int NaIPeakNameLimit = 6;
constexpr int PeakNameLimit = 5;

struct TZEMTPeak {
    QString Name;
    uint16_t Energy = 0;   // keV
    float Probability = 0; // emission probability, percent
    float Extra = 0;       // carried along, never interpreted

    bool operator==(const TZEMTPeak&) const = default;
};

struct TZEMTPeakList {
    uint8_t Size = 0; // number of valid peaks; a block may say more than 7
    uint8_t Mode = 0; // 0 peak shape, 1 trapezoid (side bands), 2 gross window
    std::array<TZEMTPeak, MaxPeakListSize> Peak{};

    bool operator==(const TZEMTPeakList&) const = default;
};

struct TEfficiencyCalibration {
    float A0 = 0;
    float B0 = 0;
    float Ecut = 0;
    float m = 0;

    bool operator==(const TEfficiencyCalibration&) const = default;
};

struct TSpectrometerConfiguration {
    QString SpectrometerName;
    uint8_t ADCResolution = 0;
    uint16_t WindowOffset = 0;
    uint16_t TimeToPeak = 0;
    float EnergyGain = 0;
    float EnergyOffset = 0;
    float PeakThreshold = 0;
    uint8_t CalculationMode = 0;
    uint8_t UnitScheme = 0;
    TCalibrationConstants CalibrationConstants{};
    uint8_t Alert1SourceIndex = 0;
    uint8_t Alert2SourceIndex = 0;
    int8_t AlarmOutputIndex = 0;
    float Alarm1Level = 0;
    float Alarm2Level = 0;
    uint16_t BetaThreshold = 0;
    uint8_t CalibrationType = 0;
    float ECal2 = 0;
    float Ecal3 = 0;
    TNaIPeakDefs NaIPeakDefs;
    uint8_t DetectorType = 0;
    uint8_t DoseRateCal = 0;
    TZEMTPeakList PeakList;
    uint8_t AlertFlags = 0;

    bool operator==(const TSpectrometerConfiguration&) const = default;
};

constexpr int MaxSpectrumChannels = 16384;
using TChannelArray = std::array<int32_t, MaxSpectrumChannels>;

struct TSpectrum {
    int32_t SampleTime = 0;  // s
    double LifeTime = 0;     // s, sample time less dead time
    int32_t TotalCountsAlpha = 0;
    int32_t TotalCountsBeta = 0;
    TChannelArray Channel{};
    std::array<int32_t, 6> ClipBoard{};
};

struct TROI {
    QString RoiLabel;
    double E_Min = 0;
    double E_Max = 0;
    double V_MinAdjusted = 0;
    double V_MaxAdjusted = 0;
    int32_t AdcChannelLo = 0;
    int32_t AdcChannelHi = 0;
    int32_t SpecChannelLo = 0;
    int32_t SpecChannelHi = 0;
    double E_MinAdjusted = 0;
    double E_MaxAdjusted = 0;

    bool operator==(const TROI&) const = default;
};

constexpr int MaxRois = 16;

struct TROIList {
    uint8_t RoiCount = 0;
    std::array<TROI, MaxRois> List{};

    bool operator==(const TROIList&) const = default;
};

struct TSpectrometerHardware {
    uint16_t AdcChannels = 0;
    int32_t SpectrumChannels = 0;
    double ReferenceVoltage = 0; // mV

    bool operator==(const TSpectrometerHardware&) const = default;
};

// Capability word of modules that carry none (software version 1): 256 ADC channels, 64 spectrum
// channels, 2000 mV.
constexpr int32_t DefaultHardwareCapability = 0x20002;

// Bytes of a spectrometer data record of N spectrum channels.
constexpr int32_t SpectrumRecordSize(int32_t Channels) { return 40 + 4 * Channels; }

uint16_t GetAdcChannelCount(uint32_t Code);
int32_t GetSpectrumChannelCount(uint32_t Code);
double GetAdcReferenceVoltage(uint32_t Code);
TSpectrometerHardware GetSpectrometerHardware(int32_t Capability);

QString GetAdcResolutionText(uint8_t Code);
QString GetCalculationModeText(uint8_t Mode);
QString GetUnitSchemeText(uint8_t Scheme);
QString GetActivityUnitText(uint8_t Index);
uint8_t GetActivityUnitIndex(const QString& Text);
QString GetDetectorTypeText(uint8_t Type);

// Reads one spectrometer data record (40 + 4N bytes) starting at Position. The record must lie wholly
// within Data and within its first 65536 bytes; otherwise nothing is read, Spectrum keeps what it held
// and the result is false. Channels from N on keep what they held.
bool DecodeSpectrum(uint16_t Position, TByteSpan Data, uint8_t ByteOrder, int32_t Capability,
                    TSpectrum& Spectrum);

void DecodeSpectrometerConfiguration(const TComponentInformation& Component,
                                     TSpectrometerConfiguration& Configuration, uint8_t Language,
                                     uint8_t ByteOrder);
void EncodeSpectrometerConfiguration(const TSpectrometerConfiguration& Configuration,
                                     TComponentInformation& Component, uint8_t Language,
                                     uint8_t ByteOrder);
