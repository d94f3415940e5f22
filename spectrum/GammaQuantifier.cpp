/*
 * Works out the rate and the peak activities of one spectrum from a spectrometer configuration and
 * appends them as nodes to a linked result chain. The rate node comes first; then, for each listed
 * peak, the energy gives a channel position and width, PeakList.Mode picks the area method (0:
 * rebin and filter the region, 1: side-band background, any other value: gross window) and
 * CountsToActivity turns counts into activity. Each peak's working data stays in Results.Peak.
 */
#include "GammaQuantifier.h"

#include "SPEC_ResultCalculations.h"

#include <algorithm>
#include <cmath>

namespace {

// Fraction above the floor, in [0, 1) for negative x too: Frac(-0.25) is 0.75.
double Frac(double x) { return x - std::floor(x); }

// Rounds to the nearest integer in the current rounding mode before ClampToInt32 bounds it.
int32_t RoundToInt32(double x) { return ClampToInt32(std::nearbyint(x), 0); }

// Appends a node at the end of the chain and hands it out.
TTrackValue& AppendNode(PTrackValue& Head)
{
    auto* node = new TTrackValue;
    if (!Head) {
        Head = node;
    } else {
        PTrackValue last = Head;
        while (last->NextValue)
            last = last->NextValue;
        last->NextValue = node;
    }
    return *node;
}

// Positions far outside any spectrum (or no number) would make the channel arithmetic meaningless.
bool Plausible(double x) { return std::isfinite(x) && std::fabs(x) < 1e9; }

} // namespace

// Evaluates the cubic energy calibration and scales it by AdcChannels / ReferenceVoltage: gain
// 0.001 alone, Energy 662, 4096 channels and a reference of 4 give 677.9. An infinite or NaN
// result, as from a reference of 0, becomes -1.
double GammaPeakChannel(uint16_t Energy, double ReferenceVoltage, uint16_t AdcChannels,
                        const TSpectrometerConfiguration& Config)
{
    const float e = float(Energy);
    // Square and cube are formed in float, so they carry float rounding although the sum is taken
    // in double.
    const float e2 = e * e;
    const float e3 = e2 * e;
    const double v = double(Config.EnergyOffset) + double(Config.EnergyGain) * double(Energy)
                     + double(Config.ECal2) * double(e2) + double(Config.Ecal3) * double(e3);
    const double p = v * AdcChannels / ReferenceVoltage;
    return std::isfinite(p) ? p : -1.0;
}

double PeakWidth(uint16_t Energy, const TSpectrometerConfiguration& Config)
{
    const auto& c = Config.CalibrationConstants;
    const float e = float(Energy);
    const float e2 = e * e;
    return double(c[0]) + double(c[1]) * double(Energy) + double(c[2]) * double(e2);
}

double PeakWidthChannels(double Position, uint16_t Energy, const TSpectrometerConfiguration& Config)
{
    // Energy 0 would divide by zero; -1 marks no width.
    if (Energy == 0)
        return -1;
    // Width scaled by Position / Energy: position 678 at energy 662 with width 1.5 gives about
    // 1.54 channels.
    return Position * PeakWidth(Energy, Config) / Energy;
}

TEfficiencyCalibration EfficiencyCalibrationOf(const TSpectrometerConfiguration& Config)
{
    const auto& c = Config.CalibrationConstants;
    return {c[3], c[4], c[5], c[6]};
}

double PowerEfficiency(double Energy, const TEfficiencyCalibration& Calibration)
{
    return double(Calibration.A0) * std::pow(Energy, double(Calibration.B0));
}

// Above the cut the power law holds; at or below it a line of slope m that meets the power law at
// eCut. With cut 100, m 0.001 and 0.05 at 100, energy 60 gives 0.06 + 0.05 - 0.1 = 0.01.
double GetEfficiency(double Energy, const TEfficiencyCalibration& Calibration)
{
    double eCut = Calibration.Ecut;
    if (!(eCut >= 50 && eCut <= 150)) // a cut that is no number is taken like one out of range
        eCut = 100;
    if (Energy > eCut)
        return PowerEfficiency(Energy, Calibration);
    const double m = Calibration.m;
    return m * Energy + (PowerEfficiency(eCut, Calibration) - m * eCut);
}

double CountsToActivity(const TZEMTPeak& Peak, double Count, double Time,
                        const TEfficiencyCalibration& Calibration)
{
    const double eff = GetEfficiency(Peak.Energy, Calibration);
    const double prob = Peak.Probability;
    // Probability is in percent. Any non-positive or non-finite efficiency, probability or time
    // gives -1; 1000 counts in 100 s at efficiency 0.05 and 85 % give 235.3.
    if (!(eff > 0 && prob > 0 && Time > 0) || !std::isfinite(eff) || !std::isfinite(prob))
        return -1;
    const double a = Count / Time / eff / (prob / 100);
    return std::isfinite(a) ? a : -1;
}

bool SumFractionalChannels(double X1, double X2, const TSpectrum& Spectrum, int32_t Channels,
                           uint16_t Offset, double& Sum)
{
    // Sum is written only on success; a NaN, huge or reversed pair, or an end channel outside the
    // n channels from Offset, returns false.
    if (!Plausible(X1) || !Plausible(X2) || X1 > X2)
        return false;
    const int64_t n = std::min<int64_t>(Channels, MaxSpectrumChannels);
    const int64_t i1 = int64_t(std::floor(X1)) - Offset;
    const int64_t i2 = int64_t(std::floor(X2)) - Offset;
    if (i1 < 0 || i2 >= n)
        return false;
    const auto& ch = Spectrum.Channel;
    // End channels count by the part inside [X1, X2]: 10.25 to 12.5 gives 0.75 of channel 10, all
    // of 11 and 0.5 of 12. A whole-numbered X1 weighs its channel 0 and the loop adds it whole.
    double s = (std::ceil(X1) - X1) * ch[size_t(i1)] + (X2 - std::floor(X2)) * ch[size_t(i2)];
    for (int64_t k = int64_t(std::ceil(X1)) - Offset; k <= i2 - 1; ++k)
        s += ch[size_t(k)];
    Sum = s;
    return true;
}

void RebinPeakRegion(double Position, double Width, const TSpectrum& Spectrum, int32_t Channels,
                     uint16_t Offset, TGammaPeakResult& Peak)
{
    // Cuts out four widths each side of Position plus three bins of margin. When half the width,
    // s, exceeds one channel, bins of s channels make the peak about 2 bins wide; otherwise raw
    // channels are copied. PeakPosition is in bins from the region start.
    const double x = Position, w = Width;
    const double o = Offset;
    const int64_t n = std::min<int64_t>(Channels, MaxSpectrumChannels);
    const auto& ch = Spectrum.Channel;
    // Reset first, so every early exit leaves an empty region.
    Peak.BinCount = 0;
    if (!Plausible(x) || !Plausible(w) || !(w > 0)) {
        Peak.BinWidth = 1;
        return;
    }

    const double s = w / 2;
    if (s > 1) {
        // Both bounds are whole multiples of s, so the number of bins between them is the difference of
        // the multiples. Counting starts by adding s to a running start instead would let rounding leave
        // a start just below hi and add a bin past the region.
        const double first = std::floor((x - 4 * w) / s);
        const double last = std::ceil((x + 4 * w) / s);
        // Position 1000 and width 4: s 2, first 492, last 508, lo 978, hi 1022, 22 bins,
        // PeakPosition 11.
        const double lo = s * first - 3 * s;
        const double hi = s * last + 3 * s;
        const int64_t bins = int64_t(last - first) + 6;
        Peak.PeakPosition = (x - lo) / s;
        Peak.ExpectedWidth = 2;
        Peak.BinWidth = s;
        if (lo >= o && hi < o + double(n) && bins <= MaxRegionBins) {
            int32_t count = 0;
            for (int64_t k = 0; k < bins; ++k) {
                const double p = lo + double(k) * s;
                const double q = lo + double(k + 1) * s;
                const int64_t a = int64_t(std::floor(p)) - Offset;
                const int64_t b = int64_t(std::floor(q)) - Offset;
                if (a < 0 || b >= n) { // a rounding step past the window end: not a region
                    count = 0;
                    break;
                }
                // Bin [p, q) takes the uncovered part of channel a, whole channels between and the
                // covered part of b: s 1.5, p 10.5, q 12 give 0.5 of channel 10 and all of 11.
                double v = (1 - Frac(p)) * ch[size_t(a)];
                for (int64_t j = a + 1; j < b; ++j)
                    v += ch[size_t(j)];
                if (b > a)
                    v += Frac(q) * ch[size_t(b)];
                Peak.Bins[size_t(count++)] = v;
            }
            Peak.BinCount = count;
        }
        return;
    }

    // Unit bins cover [i1, i2): position 500.3, width 1.6 and Offset 0 give 490 to 510, 20 bins,
    // PeakPosition 10.3.
    const int64_t i1 = int64_t(std::floor(x - 4 * w)) - Offset - 3;
    const int64_t i2 = int64_t(std::ceil(x + 4 * w)) - Offset + 3;
    Peak.PeakPosition = x - o - double(i1);
    Peak.ExpectedWidth = w;
    Peak.BinWidth = 1;
    if (i1 >= 0 && i2 < n && i2 - i1 <= MaxRegionBins) {
        for (int64_t k = i1; k < i2; ++k)
            Peak.Bins[size_t(k - i1)] = ch[size_t(k)];
        Peak.BinCount = int32_t(i2 - i1);
    }
}

// Convolves seven weights centred on each bin and divides by Divisor; the first and last three
// outputs are 0, so fewer than seven values give all zeros.
void ApplyFilter7(const TFilterCoefficients& Filter, const double* Values, int32_t Count, double* Out)
{
    for (int32_t j = 0; j < Count; ++j) {
        if (j < 3 || j > Count - 4) {
            Out[j] = 0;
            continue;
        }
        double s = 0;
        for (int k = -3; k <= 3; ++k)
            s += Filter.Weight[size_t(k + 3)] * Values[j + k];
        Out[j] = s / Filter.Divisor;
    }
}

// The run of negative second derivative around the middle bin, bounded by interpolated zero
// crossings, gives the half width f and centre z; the smoothed values there give background and
// height, and from them net counts, uncertainty and Status. Needs Bins, BinCount and ExpectedWidth
// from RebinPeakRegion.
void FindPeakInRegion(TGammaPeakResult& Peak)
{
    const int32_t n = Peak.BinCount;
    if (n < 7 || n > MaxRegionBins) {
        Peak.Status = gpsNoRegion;
        return;
    }
    std::array<double, MaxRegionBins> D{}, S{};
    ApplyFilter7(SecondDerivativeFilter, Peak.Bins.data(), n, D.data());
    // Bin edges that are no exact binary fractions leave the bins of a flat region unequal in their last
    // digits, and the filter turns that into a second derivative of about 1e-13 of either sign. Such a
    // rest is the zero it stands for; a real curvature is many orders of magnitude larger.
    double largest = 0;
    for (int32_t k = 0; k < n; ++k)
        largest = std::max(largest, std::fabs(Peak.Bins[size_t(k)]));
    for (int32_t k = 0; k < n; ++k)
        if (std::fabs(D[size_t(k)]) <= 1e-9 * largest)
            D[size_t(k)] = 0;
    // The region is laid out around the expected position, so its middle bin must curve downwards.
    const int32_t i = n / 2;
    if (!(D[size_t(i)] < 0)) {
        Peak.Status = gpsNoCurvature;
        return;
    }
    int32_t l = i;
    while (l >= 1 && D[size_t(l)] < 0)
        --l;
    int32_t r = i;
    while (r < n - 1 && D[size_t(r)] < 0)
        ++r;
    if (l < 1 || r >= n - 1) {
        Peak.Status = gpsAtEdge;
        return;
    }

    // Linear interpolation to the zero crossing: D 2 at l and -2 at l + 1 put zL at l + 0.5.
    const double zL = l + D[size_t(l)] / (D[size_t(l)] - D[size_t(l + 1)]);
    const double zR = r - D[size_t(r)] / (D[size_t(r)] - D[size_t(r - 1)]);
    const double f = (zR - zL) / 2;
    const double z = (zL + zR) / 2;
    Peak.FoundWidth = f;

    ApplyFilter7(SmoothingFilter, Peak.Bins.data(), n, S.data());
    // Straight line between S at k and k + 1; zR lies between r - 1 and r, hence r - 1 for bR.
    auto at = [&](int32_t k, double pos) {
        return S[size_t(k)] + (S[size_t(k + 1)] - S[size_t(k)]) * (pos - k);
    };
    const double bL = std::max(0.0, at(l, zL));
    const double bR = std::max(0.0, at(r - 1, zR));
    const int32_t kz = int32_t(std::floor(z)); // l < z < r, so kz + 1 <= r
    const double H = std::max(0.0, at(kz, z));

    const double e = Peak.ExpectedWidth;
    const double ratio = (f == 0 || !(e > 0)) ? 0.0 : f / e; // no expected width: no match
    if (!(ratio > 0.9 && ratio < 1.5)) {
        Peak.Status = gpsWrongWidth;
        return;
    }
    // f 2, H 100 and both backgrounds 10 give ceil(2 * 4.9 * 90) = 882 and an uncertainty of
    // round(2 * 1.56065 * sqrt(105)) = 32; 882 exceeds 1.96 * 32, so the peak is found.
    Peak.NetCounts = ClampToInt32(std::ceil(f * 4.9 * (H - (bL + bR) * 0.5)), 0);
    if (Peak.NetCounts <= 0) {
        Peak.Status = gpsWrongWidth;
        return;
    }
    Peak.CountUncertainty = RoundToInt32(f * 1.56065 * std::sqrt(H + (bL + bR) * 0.25));
    Peak.Status = Peak.NetCounts > 1.96 * Peak.CountUncertainty ? gpsFound : gpsNotSignificant;
}

// B is the bin at the rounded position; c = 3.29 sqrt(B) + 9, and c^2 / 4 exceeds B for every B of
// 0 or more, so the root is real. B 100 gives c 41.9 and 5 * 39 = 195.
int32_t DetectionLimitCounts(int32_t BinCount, const std::array<double, MaxRegionBins>& Bins,
                             double Position)
{
    if (BinCount < 1 || !Plausible(Position))
        return 0;
    const double k = std::nearbyint(Position);
    if (k >= BinCount || k < 0 || k >= MaxRegionBins)
        return 0;
    const double B = Bins[size_t(k)];
    if (!(B >= 0)) // negative counts (a corrupt record) have no limit
        return 0;
    const double c = 3.29 * std::sqrt(B) + 9;
    return ClampToInt32(5 * std::nearbyint(c / 2 + std::sqrt(c * c / 4 - B)), 0);
}

void NetAreaSideBands(double Position, double Width, const TSpectrum& Spectrum, int32_t Channels,
                      uint16_t Offset, TGammaPeakResult& Peak)
{
    const double x = Position, w = Width;
    double G = 0, BL = 0, BR = 0;
    if (!SumFractionalChannels(x - 2.56 * w, x + 2.56 * w, Spectrum, Channels, Offset, G)
        || !SumFractionalChannels(x - 5.12 * w, x - 2.56 * w, Spectrum, Channels, Offset, BL)
        || !SumFractionalChannels(x + 2.56 * w, x + 5.12 * w, Spectrum, Channels, Offset, BR)) {
        Peak.Status = gpsNoRegion;
        return;
    }
    const double B = BL + BR;
    const double root = 1 + 8 * B / 3.8416;
    // Negative sums come only from a corrupt record; they have no real square root.
    if (G < 0 || root < 0) {
        Peak.Status = gpsNoRegion;
        return;
    }
    // 3.8416 is 1.96 squared and 1.9208 half of it: B 100 gives T about 29.7, so G 250 is found
    // with 150 net counts and uncertainty round(3.8416 * sqrt(250)) = 61.
    const double T = 1.9208 * (1 + std::sqrt(root));
    if (G - B >= T) {
        Peak.NetCounts = RoundToInt32(G - B);
        Peak.CountUncertainty = RoundToInt32(3.8416 * std::sqrt(G));
        Peak.Status = gpsFound;
    } else {
        Peak.NetCounts = RoundToInt32(T);
        Peak.CountUncertainty = -1;
        Peak.Status = gpsNotSignificant;
    }
}

void GrossAreaWindow(double Position, double Width, const TSpectrum& Spectrum, int32_t Channels,
                     uint16_t Offset, TGammaPeakResult& Peak)
{
    double G = 0;
    if (!SumFractionalChannels(Position - 2.56 * Width, Position + 2.56 * Width, Spectrum, Channels,
                               Offset, G)) {
        Peak.Status = gpsNoRegion;
        return;
    }
    if (G >= 1) {
        Peak.NetCounts = RoundToInt32(G);
        Peak.CountUncertainty = RoundToInt32(std::sqrt(G));
        Peak.Status = gpsFound;
    } else {
        Peak.NetCounts = 1;
        Peak.CountUncertainty = -1;
        Peak.Status = gpsNotSignificant;
    }
}

// Type 0 gives the count rate over all channels; other types sum 15 bins 0.2 wide, centres 0.1 to
// 2.9, weighted by the quartic for type 1 or the centre itself. Specifier is set before the time
// check, so a -1 still tells its kind.
double CalculateDoseRate(uint8_t Revision, const TSpectrometerHardware& Hardware,
                         const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                         double Time, int32_t& Specifier)
{
    const int32_t N = std::min<int32_t>(Hardware.SpectrumChannels, MaxSpectrumChannels);
    if (Config.DetectorType == 0) {
        Specifier = SpecifierCountRate;
        if (!(Time > 0))
            return -1;
        return SumChannels(0, N - 1, Spectrum) / Time;
    }
    Specifier = SpecifierDoseRate;
    if (!(Time > 0))
        return -1;

    auto weight = [&](double E) {
        if (Config.DetectorType == 1)
            return 0.0005756 * E * E * E * E - 0.001314 * E * E * E + 0.002226 * E * E
                   - 0.00004953 * E + 0.00001867;
        return E;
    };
    double sum = 0;
    int32_t lo = 0;
    double upper = 0.2, centre = 0.1;
    for (int bin = 0; bin < 15; ++bin) {
        int32_t hi = EnergyToSpectrumChannel(upper * 1000, Revision, Config, Hardware);
        // An edge the calibration cannot map (-1) or beyond N - 2 is held at N - 2; the loop stops
        // once lo reaches N - 2.
        if (hi == -1 || hi > N - 2)
            hi = N - 2;
        if (lo >= N - 2)
            break;
        sum += weight(centre) * SumChannels(lo, hi, Spectrum);
        lo = hi + 1;
        upper += 0.2;
        centre += 0.2;
    }
    return sum * 3.6 / Time * Config.DoseRateCal / 100;
}

// The rate node comes first, then one node per peak in list order; the return value counts them,
// count + 1, and Results.Size gets the same clamped count.
uint8_t EvaluateGammaQuantifier(int32_t Capability, uint8_t Revision,
                                const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                                TGammaQuantifierResultList& Results, PTrackValue& Head)
{
    const TSpectrometerHardware hw = GetSpectrometerHardware(Capability);
    const uint16_t adc = GetAdcChannelCount(Config.ADCResolution);
    const double t = Spectrum.SampleTime;

    TTrackValue& rateNode = AppendNode(Head);
    const double rate = CalculateDoseRate(Revision, hw, Config, Spectrum, t, rateNode.Result.Specifier);
    rateNode.Result.MeanValue = rateNode.Result.Minimum = rateNode.Result.Maximum = rate;
    rateNode.Result.Deviation = 0;

    // A block may announce more peaks than the list holds.
    const int32_t count = std::min<int32_t>(Config.PeakList.Size, MaxPeakListSize);
    Results.Size = count;
    const TEfficiencyCalibration eff = EfficiencyCalibrationOf(Config);
    const uint8_t method = Config.PeakList.Mode;

    for (int32_t i = 0; i < count; ++i) {
        const TZEMTPeak& peak = Config.PeakList.Peak[size_t(i)];
        TGammaPeakResult& work = Results.Peak[size_t(i)];
        work = TGammaPeakResult{};
        const double p = GammaPeakChannel(peak.Energy, hw.ReferenceVoltage, adc, Config);
        const double w = PeakWidthChannels(p, peak.Energy, Config);
        // A peak energy of 0 or a width calibration without a positive width has no region.
        if (peak.Energy == 0 || !Plausible(p) || !Plausible(w) || !(w > 0)) {
            work.BinWidth = 1;
            work.Status = gpsNoRegion;
        } else if (method == 0) {
            RebinPeakRegion(p, w, Spectrum, hw.SpectrumChannels, Config.WindowOffset, work);
            FindPeakInRegion(work);
        } else if (method == 1) {
            NetAreaSideBands(p, w, Spectrum, hw.SpectrumChannels, Config.WindowOffset, work);
        } else {
            GrossAreaWindow(p, w, Spectrum, hw.SpectrumChannels, Config.WindowOffset, work);
        }

        TResult& r = AppendNode(Head).Result;
        if (work.Status == gpsFound) {
            const double value = CountsToActivity(peak, work.NetCounts, t, eff);
            const double u = CountsToActivity(peak, work.CountUncertainty, t, eff);
            r.MeanValue = value;
            r.Minimum = value - u;
            r.Maximum = value + u;
            // Relative uncertainty in percent, 100 when the activity is 0: 235.3 with 23.5 gives
            // 10.
            r.Deviation = value != 0 ? u * 100 / value : 100;
            // An activity that cannot be formed (no probability, efficiency or time: the -1 of
            // CountsToActivity) would otherwise read as a value with -2 .. 0 around it; calibrations at the
            // ends of the float range could overflow the sums above. Either node is invalid.
            if (value < 0 || u < 0 || !IsFiniteResult(r))
                MarkResultInvalid(r);
        } else {
            // The side-band and gross-window methods fill no region; their limit is the count they
            // decided against (the decision threshold), or none when the window did not fit.
            int32_t limit = 0;
            if (method == 0)
                limit = DetectionLimitCounts(work.BinCount, work.Bins, work.PeakPosition);
            else if (work.Status == gpsNotSignificant)
                limit = work.NetCounts;
            r.MeanValue = 0;
            r.Deviation = 0;
            r.Maximum = CountsToActivity(peak, limit, t, eff);
            // A not-found node has MeanValue 0, the detection limit as activity in Maximum and the
            // status with its sign changed in Minimum.
            r.Minimum = -double(work.Status);
        }
    }
    return uint8_t(count + 1);
}
