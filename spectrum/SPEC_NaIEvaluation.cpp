/*
 * Turns an NaI gamma spectrum into a chain of result nodes appended to Head. EvaluateNetPeakArea
 * writes a count-rate node and three net areas over a linear background. EvaluateNaI writes a
 * dose-rate node and one activity node per peak definition. Each peak is found either by
 * FindNaIPeak on filtered channels or summed by NetAreaTrapezoid. Every node is appended before
 * its values are worked out, so the count of nodes does not depend on what is found, and CheckNode
 * marks a node with non-finite values invalid.
 */
#include "SPEC_NaIEvaluation.h"

#include "GammaQuantifier.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int PeakDefinitions = 6;

// Sample time in seconds, 1 when the record gives less.
double Seconds(const TSpectrum& Spectrum) { return Spectrum.SampleTime < 1 ? 1.0 : Spectrum.SampleTime; }

// Appends through AppendResult and resets the new node's Result, so a node that is never filled
// reads as all zeros.
PTrackValue NewNode(PTrackValue& Head)
{
    AppendResult(Head, 0, 0);
    PTrackValue node = LastResultNode(Head);
    node->Result = TResult{};
    return node;
}

void CheckNode(TResult& r)
{
    if (!IsFiniteResult(r))
        MarkResultInvalid(r);
}

// True when v converts to int32_t without overflow.
bool Fits(double v) { return std::isfinite(v) && std::fabs(v) < 2147483647.0; }

} // namespace

void NetAreaLinearBackground(double LeftBand, double Peak, double RightBand, int32_t LeftFirst,
                             int32_t PeakFirst, int32_t PeakLast, int32_t RightLast, double& Net,
                             double& Uncertainty)
{
    // Left band LeftFirst..PeakFirst-1, right band PeakLast+1..RightLast. For example 10, 20, 29,
    // 39 gives nL = nR = nP = 10.
    const double nL = double(PeakFirst) - LeftFirst;
    const double nR = double(RightLast) - PeakLast;
    const double nP = double(PeakLast) - PeakFirst + 1;
    double net = 0, L = 0, B = 0, V = 0;
    // An empty band or peak leaves net and L at 0, so Net becomes 0 and Uncertainty -1.
    if (nL > 0 && nR > 0 && nP > 0) {
        // B is the background under the peak (mean band density times nP), V its variance and L =
        // 2 sqrt(B + V) the decision threshold. Bands of 100 and 300 give B 200, V 100 and L
        // 34.64.
        B = nP * (LeftBand / nL + RightBand / nR) / 2;
        V = nP * nP * (LeftBand / (nL * nL) + RightBand / (nR * nR)) / 4;
        L = 2 * std::sqrt(B + V);
        net = Peak - B;
    }
    // The net area must lie strictly above the threshold; otherwise Net carries the threshold.
    if (net > L) {
        Net = net;
        Uncertainty = 2 * std::sqrt(Peak + B + V);
    } else {
        Net = L;
        Uncertainty = -1;
    }
}

uint8_t NetAreaTrapezoid(int32_t Channels, const TSpectrum& Spectrum, int32_t Lo, int32_t Hi, int32_t& Net,
                         int32_t& Uncertainty)
{
    if (Hi < Lo)
        return 1;
    // g is half the window rounded up and f the ratio of background channels to peak channels. For
    // n = 5, g = 3 and f = 1.2.
    const int64_t n = int64_t(Hi) - Lo + 1;
    const int64_t g = (n + 1) / 2;
    const double f = 2.0 * double(g) / double(n);
    // Both background bands must lie in 0..Channels-1; 64-bit sums keep a large Hi from wrapping.
    if (int64_t(Lo) - g < 0 || int64_t(Hi) + g >= Channels)
        return 1;
    const int32_t lo = Lo, hi = Hi, gg = int32_t(g);
    // Scales the 2g background channels to the n window channels.
    const double B =
        (double(SumChannels(lo - gg, lo - 1, Spectrum)) + double(SumChannels(hi + 1, hi + gg, Spectrum))) / f;
    const double net = double(SumChannels(lo, hi, Spectrum)) - B;
    // The decision threshold; a background of 50 with f 1.2 gives 14.25, reported as 14.
    const double L = (1.96 / f / 2) * (std::sqrt(B * 4 * f / 1.96 * (f + 1) + 1) + 1);
    double outNet, outU = -1;
    // Unlike the linear background, a net area equal to the threshold counts as a peak.
    if (net >= L) {
        outNet = std::nearbyint(net);
        outU = std::nearbyint(std::sqrt(net + B / f));
    } else {
        outNet = std::nearbyint(L);
    }
    // Counts that make the background negative leave no threshold: no peak then.
    if (!Fits(outNet) || !Fits(outU))
        return 1;
    Net = int32_t(outNet);
    Uncertainty = int32_t(outU);
    return 0;
}

void ClearFilterBuffer(TFilterBuffer& Buffer) { Buffer.Value.fill(0); }

bool FilterRegion(const TChannelArray& Counts, int32_t Channels, const TFilterCoefficients& Filter,
                  int32_t Centre, double Width, TFilterBuffer& Buffer)
{
    // The region has 2d+1 points; Width 2 gives d 4 and 9 points.
    const double dd = std::ceil(2 * Width);
    // A width that is no number or far beyond the buffer cannot give a region that fits.
    if (!(dd >= 0 && dd <= FilterBufferSize)) {
        // Count is still set: 0 for a negative width, FilterBufferSize + 1 when the width is NaN
        // or too wide.
        Buffer.Count = dd < 0 ? 0 : FilterBufferSize + 1;
        return false;
    }
    const int32_t d = int32_t(dd);
    Buffer.Count = 2 * d + 1;
    const int32_t n = std::min(Channels, MaxSpectrumChannels);
    // The filter reaches 3 channels past each end. With 100 channels, centre 94 and d 3 fails,
    // since 94 + 3 + 3 = 100.
    if (int64_t(Centre) - d - 3 < 0 || int64_t(Centre) + d + 3 >= n || Buffer.Count > FilterBufferSize)
        return false;
    for (int32_t i = 0; i < Buffer.Count; ++i) {
        const int32_t k = Centre - d + i;
        double sum = 0;
        for (int32_t j = -3; j <= 3; ++j)
            sum += double(Filter.Weight[size_t(j + 3)]) * Counts[size_t(k + j)];
        Buffer.Value[size_t(i)] = sum / Filter.Divisor;
    }
    return true;
}

uint8_t FindNaIPeak(int32_t Channels, const TChannelArray& Counts, int32_t Expected, double Width,
                    int32_t& Net, int32_t& Uncertainty)
{
    TFilterBuffer D;
    ClearFilterBuffer(D);
    // The first pass uses second-derivative coefficients; a region that does not fit means no
    // peak.
    if (!FilterRegion(Counts, Channels, SecondDerivativeFilter, Expected, Width, D))
        return 1;
    const int32_t m = D.Count;
    const auto& d = D.Value;

    // The middle point, or a negative neighbour of it. A region of one point has no neighbours.
    int32_t c = m / 2;
    // When the middle is not negative, move to a negative neighbour, left first.
    if (d[size_t(c)] >= 0) {
        if (c - 1 >= 0 && d[size_t(c - 1)] < 0)
            --c;
        if (c + 1 < m && d[size_t(c + 1)] < 0)
            ++c;
    }
    if (d[size_t(c)] >= 0)
        return 1;

    // Walk out to the first non-negative point on each side; reaching an end of the region means
    // the peak is not enclosed.
    int32_t i1 = c, i2 = c;
    while (i1 > 0 && d[size_t(i1)] < 0)
        --i1;
    while (i2 < m - 1 && d[size_t(i2)] < 0)
        ++i2;
    if (i1 <= 0 || i2 >= m - 1)
        return 1;

    // The zero crossings are interpolated linearly; for example D[7] = 2000/42 and D[8] = -4000/42
    // give zL 7.333. z is the centre and W the found width.
    const double zL = i1 + d[size_t(i1)] / (d[size_t(i1)] - d[size_t(i1 + 1)]);
    const double zR = i2 - d[size_t(i2)] / (d[size_t(i2)] - d[size_t(i2 - 1)]);
    const double z = (zL + zR) / 2;
    const double W = zR - zL;

    TFilterBuffer S;
    ClearFilterBuffer(S);
    // A second pass with smoothing coefficients over the same region, which already fitted.
    FilterRegion(Counts, Channels, SmoothingFilter, Expected, Width, S);
    const auto& s = S.Value;
    // The smoothed counts at the crossings form the background and the value at z the height, each
    // clamped at 0. k is clamped so that k+1 stays within i1..i2.
    const double bL = std::max(0.0, s[size_t(i1)] + (s[size_t(i1 + 1)] - s[size_t(i1)]) * (zL - i1));
    const double bR = std::max(0.0, s[size_t(i2)] + (s[size_t(i2)] - s[size_t(i2 - 1)]) * (zR - i2));
    const int32_t k = std::clamp(int32_t(std::floor(z)), i1, i2 - 1);
    const double H = std::max(0.0, s[size_t(k)] + (s[size_t(k + 1)] - s[size_t(k)]) * (z - k));

    // The found width must be 0.5 to 1.75 times the expected one; Width 0 gives rho 0 and fails.
    const double rho = Width != 0 ? W / Width : 0;
    if (!(rho >= 0.5 && rho < 1.75))
        return 1;
    const double net = std::ceil(W * 3.185 * (H - (bL + bR) * 0.5));
    if (!(net > 0) || !Fits(net))
        return 1;
    const double u = std::nearbyint(W * 0.780325 * std::sqrt(H + (bL + bR) * 0.25));
    if (!Fits(u))
        return 1;
    Net = int32_t(net);
    Uncertainty = int32_t(u);
    // Net and Uncertainty are written even when the peak is not significant, in which case the
    // status is 1.
    return net > 1.96 * u ? 0 : 1;
}

uint8_t EvaluateNetPeakArea(int32_t Capability, uint8_t Revision, const TSpectrometerConfiguration& Config,
                            const TSpectrum& Spectrum, PTrackValue& Head)
{
    const auto& C = Config.CalibrationConstants;
    const double t = Seconds(Spectrum);

    // Count rate N C[0] / t with a deviation of 100/sqrt(N) percent; N of 0 or below leaves this
    // node zero.
    TResult& first = NewNode(Head)->Result;
    const double N = Spectrum.TotalCountsAlpha;
    if (N > 0) {
        first.MeanValue = N * C[0] / t;
        first.Deviation = 100 / std::sqrt(N);
        first.Maximum = first.MeanValue + first.Deviation * first.MeanValue / 100;
        first.Minimum = first.MeanValue - first.Deviation * first.MeanValue / 100;
        CheckNode(first);
    }

    TROIList list;
    // The ROIs come in triples of left band, peak and right band. A missing triple keeps net 0 and
    // u -1, so the node is written in threshold form with value 0.
    BuildRoiList(Capability, Revision, Config, list);
    const auto sum = [&](int i) {
        const TROI& r = list.List[size_t(i)];
        return double(SumChannels(r.SpecChannelLo, r.SpecChannelHi, Spectrum));
    };
    for (int k = 0; k < 3; ++k) {
        double net = 0, u = -1;
        if (list.RoiCount >= 3 * k + 3) {
            const TROI& left = list.List[size_t(3 * k)];
            const TROI& peak = list.List[size_t(3 * k + 1)];
            const TROI& right = list.List[size_t(3 * k + 2)];
            // The counts are summed over spectrum channels, while the channel counts of bands and
            // peak come from ADC channels.
            NetAreaLinearBackground(sum(3 * k), sum(3 * k + 1), sum(3 * k + 2), left.AdcChannelLo,
                                    peak.AdcChannelLo, peak.AdcChannelHi, right.AdcChannelHi, net, u);
        }
        TResult& r = NewNode(Head)->Result;
        r.MeanValue = net * C[3] / t;
        if (u != -1) {
            r.Deviation = u * 100 / net;
            r.Maximum = r.MeanValue + r.Deviation * r.MeanValue / 100;
            r.Minimum = r.MeanValue - r.Deviation * r.MeanValue / 100;
        } else {
            r.Deviation = -1;
            r.Maximum = r.MeanValue;
            r.Minimum = 0;
        }
        CheckNode(r);
    }
    return 4;
}

uint8_t EvaluateNaI(int32_t Capability, uint8_t Revision, const TSpectrometerConfiguration& Config,
                    const TSpectrum& Spectrum, PTrackValue& Head)
{
    const TSpectrometerHardware hardware = GetSpectrometerHardware(Capability);
    const int32_t channels = std::min(hardware.SpectrumChannels, MaxSpectrumChannels);
    const double t = Seconds(Spectrum);

    {
        TResult& r = NewNode(Head)->Result;
        int32_t specifier = 0;
        // The dose-rate node has no spread: minimum and maximum equal the mean.
        r.MeanValue = CalculateDoseRate(Revision, hardware, Config, Spectrum, t, specifier);
        r.Specifier = specifier;
        r.Deviation = 0;
        r.Minimum = r.Maximum = r.MeanValue;
        CheckNode(r);
    }

    const TNaIPeakDefs& defs = Config.NaIPeakDefs;
    for (int i = 0; i < PeakDefinitions; ++i) {
        const TNaIPeakDef& def = defs.PeakDef[size_t(i)];
        const double E = def.Energy;
        int32_t net = 0, u = 0;
        bool found = false;
        // Mode 5 searches the peak; any other mode sums it over the trapezoid background.
        if (Config.CalculationMode == 5) {
            const int32_t a = EnergyToSpectrumChannel(E, Revision, Config, hardware);
            if (a >= 0 && a < channels) {
                const int64_t product = int64_t(a) * def.Width;
                // Expected width in channels; for example channel 220 with width 58 at revision 7
                // gives 4.98.
                const double w = Revision < 8 ? double(product) / 2560 : 2.0 * double(product) / 1000;
                found = FindNaIPeak(channels, Spectrum.Channel, a, w, net, u) == 0;
            }
        } else {
            // Half-window in keV; 662 keV with width 56 at revision 7 gives 18.54.
            const double h = Revision < 8 ? E * def.Width / 2000 : E * def.Width * 2.56 / 1000;
            const int32_t lo = EnergyToSpectrumChannel(E - h, Revision, Config, hardware);
            const int32_t hi = EnergyToSpectrumChannel(E + h, Revision, Config, hardware);
            if (lo >= 0 && hi >= 0)
                found = NetAreaTrapezoid(channels, Spectrum, lo, hi, net, u) == 0;
        }

        // Appended before any continue, so each definition yields exactly one node.
        TResult& r = NewNode(Head)->Result;
        if (!found)
            continue; // a node of zeros
        // For example 0.5 * 100 * 85 / 10000 = 0.425.
        const double eff = double(defs.ReferenceEfficiency) * def.Yield * def.Efficiency / 10000;
        // Without an efficiency no activity can be given.
        if (eff == 0 || !std::isfinite(eff)) {
            MarkResultInvalid(r);
            continue;
        }
        r.MeanValue = net / t / eff;
        const double ua = u / t / eff;
        // A zero uncertainty or net area gives the threshold form. The product u * 100 is taken in
        // 64 bits.
        if (ua > 0 && net > 0) {
            r.Deviation = double(int64_t(u) * 100) / net;
            r.Minimum = r.MeanValue - ua;
            r.Maximum = r.MeanValue + ua;
        } else {
            r.Deviation = -1;
            r.Minimum = 0;
            r.Maximum = r.MeanValue;
        }
        CheckNode(r);
    }
    // Returns the count of nodes appended: the dose-rate node plus one per definition.
    return 1 + PeakDefinitions;
}
