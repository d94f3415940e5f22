#pragma once
// The calibration tool's records of a spectrum (or a part of one) and of its nuclide list, and the
// measures it takes of a region of interest: the peak maximum, the total, the position and width of a
// peak from quantiles of its counts, a straight baseline under it and a normal density to draw over it.
//
// The records live in this namespace because the spectrometer definitions and the peak list editor
// have records of the same names (a larger channel array, a different nuclide list).
//
// A spectrum's Size comes from files and from the user's choices: every function here reads and writes
// channels only within 0 to 4096, whatever Size says.

#include "CurveFit.h"

#include <QString>
#include <array>
#include <cstdint>

namespace CalibrationToolMath {

constexpr int MaxCalChannels = 4097;
using TChannelArray = std::array<int32_t, MaxCalChannels>;

struct TCalSpectrum {
    int32_t Size = 0;          // number of valid channels
    int32_t Offset = 0;        // channel number of element 0 within the full spectrum
    int32_t AdcResolution = 0; // number of ADC channels
    double RefVoltage = 0;     // mV
    TChannelArray Channels{};
    int32_t LifeTime = 0; // s
};

struct TNuclide {
    QString Name;
    int32_t Energy = 0;      // keV
    int32_t Probability = 0; // percent
};

constexpr int MaxNuclides = 201;

struct TNuclideList {
    int32_t Size = 0;
    std::array<TNuclide, MaxNuclides> List{};
};

// Max = the largest count of the valid channels, Index its channel (the first of equal counts); -1 and 0
// when no count is above 0.
void FindPeakMaximum(const TCalSpectrum& Spectrum, int32_t& Index, int32_t& Max);

// Sum of the valid channels in 32-bit arithmetic (wrapping as the instrument's counters do).
int32_t TotalCounts(const TCalSpectrum& Spectrum);

// The normal density with the constant 2.506628 for the square root of 2 pi; 0 for Sigma <= 0.
double GaussDensity(double Mean, double Sigma, double X);

// The channel position (channel k spanning k to k + 1) at which the running sum reaches Fraction of the
// total, interpolated inside the channel. Raises EMathError when the total is 0 or less: the position
// is then undefined. A Fraction of 0 or less gives 0; a Fraction beyond what the counts reach gives a
// position in the last valid channel.
double SpectrumQuantile(const TCalSpectrum& Spectrum, double Fraction);

// Position = the median, Sigma = half the distance of the quantiles 0.159 and 0.841, both in channels
// from element 0. Raises EMathError for a total of 0 or less.
void PeakPositionAndSigma(const TCalSpectrum& Spectrum, double& Position, double& Sigma);

// Sub's channels 0 to Hi - Lo - 1 become the channels Lo to Hi - 1 of Spectrum (channels outside the
// spectrum's array read as 0), Size = Hi - Lo, Offset = Spectrum's Offset + Lo, AdcResolution and
// RefVoltage copied; LifeTime and the channels behind Size keep what Sub held.
void ExtractSubSpectrum(int32_t Lo, int32_t Hi, TCalSpectrum Spectrum, TCalSpectrum& Sub);

// For a Size of 3 or more: Net's channel i = channel i - Round(i * (last - first) / (Size - 1) + first),
// the straight line through the first and last channel rounded half to even; Size, Offset,
// AdcResolution and RefVoltage copied, LifeTime not. A smaller Size leaves Net as it was.
void SubtractLinearBaseline(TCalSpectrum Spectrum, TCalSpectrum& Net);

} // namespace CalibrationToolMath
