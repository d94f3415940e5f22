#pragma once
// A data file of a NaI gamma probe for the tests of the gamma detector tools and the basic data view:
// a module with one gamma spectrometer (calculation mode 8, 1024 channels over 2500 mV, 3 keV per
// channel) and one data block holding a synthetic spectrum of a falling background with lines at
// 662 keV (Cs-137), 1120 keV, 1460 keV (K-40) and 2204 keV (Bi-214), written by DataFileBuilder.
//
// The probe and the spectrum are those whose evaluation the gamma quantifier's own test works out by
// hand, so the expected values carry over: dose rate 6.226423 uSv/h; Cs-137 63450 net counts, activity
// 8593.16 Bq; K-40 18382 counts, 40346.44 Bq; Bi-214 15046 counts, 104470.59 Bq; Ba-133 (no line) a
// detection limit of 118.94 Bq, status 2; Tl-208 outside the stored window, status 1.
//
// Header only: it needs the spectrometer codec of the evaluation layer, which the widget-free test
// support library does not link.

#include "DataFileBuilder.h"
#include "SPEC_Definitions.h"
#include "ZEMT_Tools.h"

#include <cmath>
#include <vector>

namespace gammaprobe {

constexpr int32_t Capability = 0x040404; // ADC 1024, spectrum 1024, 2500 mV
constexpr uint8_t Revision = 7;
constexpr int32_t SampleTime = 600;
constexpr int ComponentIndex = 4;
constexpr uint16_t DeviceNumber = 815;
constexpr uint8_t SoftwareVersion = 9;
constexpr uint8_t DeviceType = 2; // big-endian

inline void AddPeak(TSpectrometerConfiguration& c, const char* name, uint16_t energy, float probability)
{
    auto& p = c.PeakList.Peak[c.PeakList.Size++];
    p.Name = QString::fromLatin1(name);
    p.Energy = energy;
    p.Probability = probability;
}

inline TSpectrometerConfiguration Configuration()
{
    TSpectrometerConfiguration c;
    c.SpectrometerName = QStringLiteral("NaI 2in");
    c.ADCResolution = 4;
    c.WindowOffset = 0;
    c.EnergyGain = float(2500.0 / 3072.0);
    c.CalculationMode = 8;
    c.UnitScheme = 1; // Bq
    c.CalibrationConstants[0] = 10;    // W0, keV
    c.CalibrationConstants[1] = 0.05f; // W1
    c.CalibrationConstants[2] = 0;     // W2
    c.CalibrationConstants[3] = 5.0f;  // A0
    c.CalibrationConstants[4] = -0.9f; // B0
    c.CalibrationConstants[5] = 100;   // Ecut
    c.CalibrationConstants[6] = 1e-4f; // m
    c.DetectorType = 1;
    c.DoseRateCal = 95;
    c.PeakList.Mode = 0;
    AddPeak(c, "Cs137", 662, 85.1f);
    AddPeak(c, "K40", 1460, 10.7f);
    AddPeak(c, "Bi214", 2204, 4.9f);
    AddPeak(c, "Ba133", 356, 62.1f);
    AddPeak(c, "Tl208", 2614, 35.6f);
    return c;
}

inline void Encode(const TSpectrometerConfiguration& c, TComponentInformation& spec)
{
    spec.ComponentType = ctSPEC64;
    spec.HardwareCapability = Capability;
    spec.ComponentRevision = Revision;
    spec.ComponentAvailability = 0x80; // extended block (the peak list) present
    spec.ComponentConfigurationBlockSize = 126;
    EncodeSpectrometerConfiguration(c, spec, 0, 0);
}

struct Line {
    double channel, sigma, area;
};

// Counts of channel k: background 2000 e^(-x/200) + 50 and the Gaussian lines, x = k + 0.5.
inline std::vector<int32_t> Channels()
{
    const Line lines[] = {{220.667, 0.95 * 14.367, 60000},
                          {486.667, 0.95 * 27.667, 20000},
                          {734.667, 0.95 * 40.067, 15000},
                          {373.333, 0.95 * 22.0, 9000}};
    std::vector<int32_t> out(1024);
    for (int k = 0; k < 1024; ++k) {
        const double x = k + 0.5;
        double v = 2000 * std::exp(-x / 200) + 50;
        for (const Line& l : lines) {
            const double d = (x - l.channel) / l.sigma;
            v += l.area / (l.sigma * std::sqrt(2 * M_PI)) * std::exp(-0.5 * d * d);
        }
        out[size_t(k)] = int32_t(std::lround(v));
    }
    return out;
}

inline std::vector<uint8_t> SpectrumRecord(const std::vector<int32_t>& channels)
{
    std::vector<uint8_t> record(size_t(SpectrumRecordSize(1024)), 0);
    PutLongWord(uint32_t(SampleTime), record, 0, 0);
    for (size_t k = 0; k < channels.size() && k < 1024; ++k)
        PutLongWord(uint32_t(channels[k]), record, uint16_t(16 + 4 * k), 0);
    return record;
}

// The probe's module with its spectrometer configured as Configuration() (or as given).
inline DataFileBuilder Module(const TSpectrometerConfiguration& c = Configuration())
{
    DataFileBuilder b;
    b.ModuleID.DeviceType = DeviceType;
    b.ModuleID.DeviceNumber = DeviceNumber;
    b.ModuleID.SoftwareVersion = SoftwareVersion;
    b.ModuleInfo.ModuleName = QStringLiteral("Probe");
    b.ModuleInfo.ConfigurationName = QStringLiteral("Gamma");
    TComponentInformation& spec = b.component(ComponentIndex, ctSPEC64, int16_t(SpectrumRecordSize(1024)), "GAMMA");
    Encode(c, spec);
    return b;
}

// The whole file: header records, a data header and one block of 2024-05-06 10:20:30.
inline DataFileBuilder File(const TSpectrometerConfiguration& c = Configuration())
{
    DataFileBuilder b = Module(c);
    b.writeHeaderRecords();
    b.dataHeader(1u << ComponentIndex, 0);
    TRealTime t;
    t.Year = 2024;
    t.Month = 5;
    t.Day = 6;
    t.Hour = 10;
    t.Min = 20;
    t.Sec = 30;
    b.block(t, {SpectrumRecord(Channels())});
    return b;
}

} // namespace gammaprobe
