#pragma once
// Evaluation of the spectrum of a NaI gamma probe: a dose rate (or count rate) from the whole spectrum
// and, for every peak of the configured peak list, its net counts and activity, or a detection limit
// when the peak is not found. Holds the calibration curves it needs (peak position, peak width,
// detection efficiency), the three peak-area methods and the dose-rate sum, which the NaI modes use too.
//
// Calibrations come from the spectrometer configuration: the energy calibration of revisions 6 and
// above, the peak width W(E) = W0 + W1 E + W2 E^2 from calibration constants 0..2, the efficiency
// calibration from constants 3..6.

#include "SPEC_Definitions.h"
#include "SPEC_Tools.h"

#include <array>
#include <cstdint>

constexpr int MaxRegionBins = 24;

// Work record of one peak. Only the peak-shape method fills the region fields (BinWidth .. FoundWidth,
// Bins); every method fills NetCounts, CountUncertainty and Status.
struct TGammaPeakResult {
    double BinWidth = 0;      // ADC channels per bin (1 when not rebinned)
    int32_t BinCount = 0;     // 0 when the region does not fit the spectrum window
    double PeakPosition = 0;  // expected position, bins from the first bin
    double ExpectedWidth = 0; // bins
    double FoundWidth = 0;    // half the distance of the second-derivative zero crossings, bins
    int32_t NetCounts = 0;
    int32_t CountUncertainty = 0;
    uint8_t Status = 0;
    std::array<double, MaxRegionBins> Bins{};
};

struct TGammaQuantifierResultList {
    int32_t Size = 0;
    std::array<TGammaPeakResult, MaxPeakListSize> Peak{};
};

// Peak status values.
enum : uint8_t {
    gpsFound = 0,          // found and significant
    gpsNoRegion = 1,       // fewer than 7 bins, or a summation window outside the spectrum window
    gpsNoCurvature = 2,    // second derivative not negative at the middle of the region
    gpsAtEdge = 3,         // negative part of the second derivative reaches the edge of the region
    gpsWrongWidth = 4,     // found width not 0.9 .. 1.5 times the expected width, or no net counts
    gpsNotSignificant = 5, // below 1.96 uncertainties, or below the decision threshold
};

struct TFilterCoefficients {
    std::array<int32_t, 7> Weight; // offsets -3 .. +3
    int32_t Divisor;
};

// 7-point quadratic Savitzky-Golay smoothing and second derivative.
inline constexpr TFilterCoefficients SmoothingFilter{{-2, 3, 6, 7, 6, 3, -2}, 21};
inline constexpr TFilterCoefficients SecondDerivativeFilter{{5, 0, -3, -4, -3, 0, 5}, 42};

// Node specifiers written by the dose-rate sum.
constexpr int32_t SpecifierDoseRate = 5;
constexpr int32_t SpecifierCountRate = 6;

// Peak position in ADC channels: V(E) * AdcChannels / ReferenceVoltage, E^2 and E^3 in single precision.
// -1 when that is no finite number (a reference voltage of 0).
double GammaPeakChannel(uint16_t Energy, double ReferenceVoltage, uint16_t AdcChannels,
                        const TSpectrometerConfiguration& Config);
double PeakWidth(uint16_t Energy, const TSpectrometerConfiguration& Config);
// Position * W(E) / E; -1 for an energy of 0.
double PeakWidthChannels(double Position, uint16_t Energy, const TSpectrometerConfiguration& Config);

TEfficiencyCalibration EfficiencyCalibrationOf(const TSpectrometerConfiguration& Config);
double PowerEfficiency(double Energy, const TEfficiencyCalibration& Calibration);
double GetEfficiency(double Energy, const TEfficiencyCalibration& Calibration);
// count / time / efficiency / (probability / 100); -1 unless efficiency, probability and time are above
// 0 (and the activity is a finite number).
double CountsToActivity(const TZEMTPeak& Peak, double Count, double Time,
                        const TEfficiencyCalibration& Calibration);

// Counts between the ADC positions X1 <= X2 (channel k covers k .. k+1) of the window starting at ADC
// channel Offset with Channels channels. False (and Sum untouched) when the positions leave the window.
bool SumFractionalChannels(double X1, double X2, const TSpectrum& Spectrum, int32_t Channels,
                           uint16_t Offset, double& Sum);

void RebinPeakRegion(double Position, double Width, const TSpectrum& Spectrum, int32_t Channels,
                     uint16_t Offset, TGammaPeakResult& Peak);
// Out[j] for j = 3 .. Count-4 is the filtered value; the three outputs at either end are 0.
void ApplyFilter7(const TFilterCoefficients& Filter, const double* Values, int32_t Count, double* Out);
// Searches the region of Peak (Bins, BinCount, ExpectedWidth) and sets FoundWidth, NetCounts,
// CountUncertainty and Status.
void FindPeakInRegion(TGammaPeakResult& Peak);
int32_t DetectionLimitCounts(int32_t BinCount, const std::array<double, MaxRegionBins>& Bins,
                             double Position);
void NetAreaSideBands(double Position, double Width, const TSpectrum& Spectrum, int32_t Channels,
                      uint16_t Offset, TGammaPeakResult& Peak);
void GrossAreaWindow(double Position, double Width, const TSpectrum& Spectrum, int32_t Channels,
                     uint16_t Offset, TGammaPeakResult& Peak);

// Dose rate in uSv/h (Specifier 5) or, for detector type 0, count rate in cps (Specifier 6). A time that
// is not above 0 gives -1.
double CalculateDoseRate(uint8_t Revision, const TSpectrometerHardware& Hardware,
                         const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                         double Time, int32_t& Specifier);

// Appends the dose-rate node and one node per peak (at most 7) to the chain; result their number.
uint8_t EvaluateGammaQuantifier(int32_t Capability, uint8_t Revision,
                                const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                                TGammaQuantifierResultList& Results, PTrackValue& Head);
