/*
 * Takes the measures of a region of interest, each loop bounded by validCount so that a Size from
 * a file or from the user never indexes past the 4097-element array. PeakPositionAndSigma rests on
 * SpectrumQuantile, which rests on TotalCounts. ExtractSubSpectrum and SubtractLinearBaseline take
 * the source by value, so one record may be source and target at once.
 */
#include "CalibrationToolMath.h"

#include <algorithm>
#include <cmath>

namespace CalibrationToolMath {

namespace {

// The channels a Size may reach.
int validCount(const TCalSpectrum& Spectrum) { return std::clamp<int32_t>(Spectrum.Size, 0, MaxCalChannels); }

// Unsigned addition wraps by definition where signed overflow would not: INT32_MAX + 1 comes back
// as INT32_MIN.
int32_t wrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

} // namespace

void FindPeakMaximum(const TCalSpectrum& Spectrum, int32_t& Index, int32_t& Max)
{
    Index = -1;
    Max = 0;
    const int n = validCount(Spectrum);
    for (int i = 0; i < n; ++i)
        if (Spectrum.Channels[size_t(i)] > Max) {
            Max = Spectrum.Channels[size_t(i)];
            Index = i;
        }
}

int32_t TotalCounts(const TCalSpectrum& Spectrum)
{
    int32_t sum = 0;
    const int n = validCount(Spectrum);
    for (int i = 0; i < n; ++i)
        sum = wrappingAdd(sum, Spectrum.Channels[size_t(i)]);
    return sum;
}

double GaussDensity(double Mean, double Sigma, double X)
{
    if (Sigma <= 0)
        return 0;
    return (1 / Sigma / 2.506628) * std::exp(-(X - Mean) * (X - Mean) / 2 / (Sigma * Sigma));
}

double SpectrumQuantile(const TCalSpectrum& Spectrum, double Fraction)
{
    const double total = TotalCounts(Spectrum);
    if (!(total > 0))
        throw EMathError(QStringLiteral("SpectrumQuantile called with a total of 0 or less"));
    const double target = total * Fraction;
    const int n = validCount(Spectrum);
    double sum = 0;
    int i = 0;
    // Stops at the first channel whose running sum reaches the target, with i one past it. Counts
    // 0 10 20 10 0 and target 20: sums 0, 10, 30, so i is 3, and with the overshoot sum - target =
    // 10 the result is 2 + (20 - 10) / 20 = 2.5.
    while (target > sum && i < n) {
        sum += Spectrum.Channels[size_t(i)];
        ++i;
    }
    if (i == 0)
        return 0;
    const double b = Spectrum.Channels[size_t(i - 1)];
    // Only a loop that ran out of channels can end on a count of 0 or less, since such a count
    // adds nothing to the sum; the middle of that channel is taken instead of dividing by it.
    if (b <= 0)
        return (i - 1) + 0.5;
    return (i - 1) + (b - (sum - target)) / b;
}

void PeakPositionAndSigma(const TCalSpectrum& Spectrum, double& Position, double& Sigma)
{
    const double median = SpectrumQuantile(Spectrum, 0.5);
    const double upper = SpectrumQuantile(Spectrum, 0.841);
    const double lower = SpectrumQuantile(Spectrum, 0.159);
    Position = median;
    Sigma = (upper - lower) / 2;
}

void ExtractSubSpectrum(int32_t Lo, int32_t Hi, TCalSpectrum Spectrum, TCalSpectrum& Sub)
{
    const int64_t count = int64_t(Hi) - int64_t(Lo);
    for (int64_t k = 0; k < count && k < MaxCalChannels; ++k) {
        const int64_t from = int64_t(Lo) + k;
        Sub.Channels[size_t(k)] = (from >= 0 && from < MaxCalChannels) ? Spectrum.Channels[size_t(from)] : 0;
    }
    Sub.Size = int32_t(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX));
    Sub.Offset = int32_t(uint32_t(Spectrum.Offset) + uint32_t(Lo));
    Sub.AdcResolution = Spectrum.AdcResolution;
    Sub.RefVoltage = Spectrum.RefVoltage;
}

void SubtractLinearBaseline(TCalSpectrum Spectrum, TCalSpectrum& Net)
{
    if (Spectrum.Size < 3)
        return;
    const int n = validCount(Spectrum);
    const double first = Spectrum.Channels[0];
    const double last = Spectrum.Channels[size_t(n - 1)];
    const double steps = n - 1;
    for (int i = 0; i < n; ++i) {
        // nearbyint rounds under the default rounding mode, to nearest with halves to even: 12.5
        // becomes 12 and 17.5 becomes 18.
        const double line = std::nearbyint(i * (last - first) / steps + first);
        Net.Channels[size_t(i)] = int32_t(uint32_t(Spectrum.Channels[size_t(i)]) - uint32_t(int64_t(line)));
    }
    Net.Size = Spectrum.Size;
    Net.Offset = Spectrum.Offset;
    Net.AdcResolution = Spectrum.AdcResolution;
    Net.RefVoltage = Spectrum.RefVoltage;
}

} // namespace CalibrationToolMath
