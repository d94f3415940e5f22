/*
 * Turns the window counts of an alpha spectrum into result nodes for the calculation modes and
 * returns how many nodes it appended. CountWindows sums the channels of each region in the mode's
 * ROI list, and Minutes gives the sample time. For modes 0, 1, 4 and 7, TailingCascade then
 * removes the tails of the higher-energy peaks from windows 2, 1 and 0, in that order.
 * EvaluateAlphaSpectrum sends modes 0, 9 and 10 to their own evaluations; modes 1, 4 and 7 first
 * share two decay-product values and then add the values of their own mode. Mode 2 goes through
 * EvaluateLonglivedAerosols, which writes relative uncertainties through AppendAerosolNode.
 * Everywhere, an uncertainty of -1 marks a value as a threshold rather than a measurement.
 */
#include "SPEC_AlphaEvaluation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double UsFactor = 0.027;          // Bq/m3 -> pCi/L
constexpr double EecPerPaecRadon = 5.56844; // nJ/m3 of PAEC per Bq/m3 EEC (radon)
constexpr double EecPerPaecThoron = 76;     // the same for thoron
// The exponent is -ThoronDecay * t with t in minutes, so a 10-minute sample gives q = 0.98920.
constexpr double ThoronDecay = 0.001085757; // 1/min, Pb-212

// The window counts of the mode's regions; windows the mode does not have count 0.
struct TWindowCounts {
    double N[6] = {0, 0, 0, 0, 0, 0};
};

TWindowCounts CountWindows(int32_t Capability, uint8_t Revision, const TSpectrometerConfiguration& Config,
                           const TSpectrum& Spectrum)
{
    TROIList list;
    BuildRoiList(Capability, Revision, Config, list);
    TWindowCounts counts;
    // N has only six slots, so later regions are ignored, and windows the list lacks keep their
    // count of 0.
    const int n = std::min<int>({list.RoiCount, MaxRois, 6});
    for (int k = 0; k < n; ++k) {
        const TROI& roi = list.List[size_t(k)];
        counts.N[k] = SumChannels(roi.SpecChannelLo, roi.SpecChannelHi, Spectrum);
    }
    return counts;
}

// Sample time in minutes, 1 when the record gives none.
double Minutes(const TSpectrum& Spectrum)
{
    const double t = Spectrum.SampleTime / 60.0;
    // A zero or negative time becomes 1 minute, so no division by t ever divides by 0; for
    // example, 600 s gives 10.
    return t > 0 ? t : 1;
}

// A value with its absolute uncertainty, held until Append turns it into a result node.
struct TValue {
    double Value;
    double Uncertainty; // absolute, -1 for a threshold
};

TValue Us(TValue v, bool us)
{
    if (!us)
        return v;
    v.Value *= UsFactor;
    // Only positive uncertainties are scaled, so the -1 threshold mark survives the unit change.
    if (v.Uncertainty > 0)
        v.Uncertainty *= UsFactor;
    return v;
}

TValue Scaled(TValue v, double divisor)
{
    v.Value /= divisor;
    // The -1 mark is kept as it is; any other uncertainty shrinks with the value.
    if (v.Uncertainty != -1)
        v.Uncertainty /= divisor;
    return v;
}

// A net count above 0 gives value and its uncertainty from the variance; otherwise the threshold.
TValue NetOrThreshold(double n, double v, double L, double factor)
{
    if (n > 0) {
        const double value = n * factor;
        // The relative spread is sqrt(v) / n; for example, n = v = 400 with factor 0.05 gives 20 ±
        // 1.
        return {value, value * std::sqrt(v) / n};
    }
    return {L * factor, -1};
}

// Returns what AppendCheckedResult returns, which no caller here uses.
uint8_t Append(PTrackValue& Head, TValue v) { return AppendCheckedResult(Head, v.Value, v.Uncertainty); }

// The absolute humidity correction of the radon/thoron calibration, from the mean temperature and
// relative humidity that the module sums over the sample time into the first two auxiliary values. Not
// a finite number when the sample time is 0.
double HumidityFactor(uint8_t Revision, const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum)
{
    if (Revision < 12)
        return 1;
    if (Spectrum.SampleTime == 0)
        return std::numeric_limits<double>::quiet_NaN();
    const double theta = double(Spectrum.ClipBoard[0]) / Spectrum.SampleTime;
    const double h = double(Spectrum.ClipBoard[1]) / Spectrum.SampleTime;
    // Absolute humidity from the mean temperature theta and relative humidity h; 20 °C and 50 %
    // give about 8.629, so with C8 = 0.01 the factor is about 0.9863.
    const double A =
        h * 6112.13 * std::exp(17.5043 * theta / (theta + 241.2)) / ((theta + 273.15) * 461.52);
    return 1 + double(Config.CalibrationConstants[8]) * (A - 10);
}

uint8_t RadonThoron(uint8_t Revision, const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                    const TTailingCascade& k, double t, PTrackValue& Head)
{
    const auto& C = Config.CalibrationConstants;
    // K0 divides the fast radon value from window 0, and K2 divides the thoron value from window
    // 1.
    const double K0 = C[0], K2 = C[2];
    // Two equal constants would make the slow and fast radon values indistinguishable in the module's
    // own evaluation; it offsets the second by a tiny amount, and so do we.
    const double K1 = C[1] == C[0] ? double(C[0]) + 0.0000001 : double(C[1]);
    // A NaN factor (revision 12 or later with no sample time) makes all three values non-finite.
    const double F = HumidityFactor(Revision, Config, Spectrum);
    // Nodes in order: fast radon from window 0, slow radon from windows 0 and 2 together, then
    // thoron from window 1.
    Append(Head, NetOrThreshold(k.n0, k.v0, k.L0, F / t / K0));
    Append(Head, NetOrThreshold(k.n02, k.v02, k.L02, F / t / K1));
    Append(Head, NetOrThreshold(k.n1, k.v1, k.L1, F / t / K2));
    return 3;
}

// Radon decay products (P, in nJ/m3 PAEC) and thoron decay products (PT).
struct TProgeny {
    TValue Radon;
    TValue Thoron;
};

TProgeny Progeny(const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                 const TTailingCascade& k, const double N[], double x, double t)
{
    const double C0 = Config.CalibrationConstants[0];
    TProgeny p;
    // When both radon windows are empty after the cascade, only the threshold of window 2 gives a
    // limit.
    if (k.n0 == 0 && k.n2 == 0)
        p.Radon = {1.23 * k.L2 * C0 / t, -1};
    else
        p.Radon = {(0.96 * (1 + x) * k.n0 + 1.23 * k.n2) * C0 / t,
                   std::sqrt(0.9216 * k.v0 + 1.5129 * k.v2) * C0 / t};

    // A negative background in the first auxiliary value counts as none.
    const double c0 = std::max(0.0, double(Spectrum.ClipBoard[0]));
    const double q = std::exp(-ThoronDecay * t);
    // The threshold is twice the floored root of the background variance c0 (1 + q²); c0 = 50 and
    // t = 10 give 18.
    const double LT = 2 * std::floor(std::sqrt(c0 + q * q * c0));
    // Window 3 less the decayed background, rounded up; N3 = 100 and c0 = 50 give ceil(100 −
    // 49.46) = 51.
    double nT = std::ceil(N[3] - c0 * q);
    double vT = 0;
    if (nT > LT)
        vT = N[3] + q * q * c0;
    else
        nT = 0;
    // With n = 200, C0 = 1.5 and t = 10, this gives 5399.35.
    const auto pt = [&](double n) { return n * 1000 * C0 / t / t / 0.64 / ThoronDecay * 7.804 / 6240; };
    if (nT > 0) {
        const double PT = pt(nT);
        p.Thoron = {PT, PT * std::sqrt(vT) / nT};
    } else {
        p.Thoron = {pt(LT), -1};
    }
    return p;
}

// The correction ratio of the Po-218 window of mode 7 and its variance.
struct TCorrection {
    double x = 0;
    double vx = 0;
};

TCorrection AerosolCorrection(uint8_t Revision, const TSpectrometerConfiguration& Config,
                              const TSpectrum& Spectrum)
{
    const auto& C = Config.CalibrationConstants;
    // By default x is the tailing ratio of C8 with no variance.
    TCorrection r{TailingRatio(C[8]), 0};
    if (Revision >= 10) {
        const double CB1 = Spectrum.ClipBoard[1], CB2 = Spectrum.ClipBoard[2];
        const double delta = CB1 - CB2;
        // From revision 10, when CB1 > CB2 > 0, x = C6 (CB1 − CB2) / CB2; C6 = 0.2, CB1 = 900 and
        // CB2 = 300 give x = 0.4 and vx = 0.0008.
        if (delta > 0 && CB2 > 0) {
            const double q = delta / CB2;
            r.x = C[6] * q;
            r.vx = double(C[6]) * C[6] * q * q * (1 / delta + 1 / CB2);
        }
    }
    return r;
}

// A mean concentration over the sampled air volume. Without a sampled volume (CB4 = 0) there is no mean:
// the node carries the invalid mark, as the reader would store the infinite quotient.
void AppendMean(PTrackValue& Head, double value, double r, double CB4)
{
    if (CB4 == 0) {
        AppendResult(Head, 0, -1);
        MarkResultInvalid(LastResultNode(Head)->Result);
    } else {
        // CB4 = 7200 halves the value.
        AppendCheckedResult(Head, value * 3600 / CB4, r);
    }
}

uint8_t RadioactiveAerosols(uint8_t Revision, const TSpectrometerConfiguration& Config,
                            const TSpectrum& Spectrum, const double N[], double x, double vx, double t,
                            PTrackValue& Head)
{
    const auto& C = Config.CalibrationConstants;
    const bool us = Config.UnitScheme == 1;
    double y = 0, z = 0;
    if (Revision >= 10) {
        // Detector types 3 and 4 take the beta background from CB3 weighted by C14; the others use
        // C14 per minute. Below revision 10 there is no background term.
        if (Config.DetectorType == 3 || Config.DetectorType == 4) {
            y = C[14];
            z = Spectrum.ClipBoard[3];
        } else {
            y = 1;
            z = C[14] * t;
        }
    }

    // Alpha: Pu+ and Unat windows less the Po-218 share.
    const double s0 = std::max(N[0], 6.0);
    const double LA = C[15] * std::sqrt(x * (x + 1) * s0 + vx * s0 * s0);
    const double nA = N[4] + N[1] - x * N[0];
    double mA = LA, rA = -1;
    bool uranium = false;
    if (nA > LA) {
        mA = nA;
        rA = std::sqrt(N[1] + N[4] + x * x * N[0]) / nA;
        // The counts are treated as uranium when half the threshold exceeds the net of window 1 or
        // window 4 is more than 100 times that net; from revision 9 this picks C4 instead of C12.
        uranium = LA / 2 > N[1] - x * N[0] || N[4] > 100 * (N[1] - x * N[0]);
    }
    const double A = C[0] * mA / t / 3.6;
    double doseA;
    // Below revision 9 the dose is C12 · 1e6 · C14 · A / 8760, divided by 10 in US units.
    if (Revision < 9) {
        doseA = C[12] * 1e6 * C[14] * A / 8760;
        if (us)
            doseA /= 10;
    } else {
        doseA = (uranium ? C[4] : C[12]) * A;
    }

    // Beta: total beta counts less the radon progeny, the Po-218 share and the background.
    const double s = C[9] / 100.0 + C[10] / 100.0;
    const double sx = x * C[9] / 100.0;
    const double nB = Spectrum.TotalCountsBeta - s * N[2] - sx * N[0] - y * z;
    // Empty windows enter the threshold as 1 while nB uses the raw counts.
    const double N0 = N[0] == 0 ? 1 : N[0], N2 = N[2] == 0 ? 1 : N[2];
    const double LB = C[15] * std::sqrt(s * (s + 1) * N2 + sx * (sx + 1) * N0 + y * (y + 1) * z);
    double mB = LB, rB = -1;
    if (nB > LB) {
        mB = nB;
        rB = std::sqrt(Spectrum.TotalCountsBeta + s * s * N[2] + sx * sx * N[0] + y * y * z) / nB;
    }
    // C11 is a percentage; C11 = 0 leaves B, its dose and its mean non-finite.
    const double B = C[0] * mB / t / (C[11] / 100.0) / 3.6;
    double doseB;
    if (Revision < 9) {
        doseB = C[13] * 1e6 * C[14] * B / 8760;
        if (us)
            doseB /= 10;
    } else {
        doseB = C[13] * B;
    }

    // The ratios rA and rB go in as the uncertainty, as the module's own evaluation stores them.
    uint8_t count = 0;
    const double CB4 = Spectrum.ClipBoard[4];
    Append(Head, {A, rA});
    Append(Head, {doseA, rA});
    count += 2;
    // From revision 13, each dose is followed by its mean over the sampled volume, giving 8 nodes
    // instead of 6.
    if (Revision >= 13) {
        AppendMean(Head, A, rA, CB4);
        ++count;
    }
    Append(Head, {B, rB});
    Append(Head, {doseB, rB});
    count += 2;
    if (Revision >= 13) {
        AppendMean(Head, B, rB, CB4);
        ++count;
    }
    return count;
}

uint8_t ThoriumTherapy(const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum, const double N[],
                       PTrackValue& Head)
{
    const auto& C = Config.CalibrationConstants;
    const double CB0 = Spectrum.ClipBoard[0], CB1 = Spectrum.ClipBoard[1], CB2 = Spectrum.ClipBoard[2];
    const double S = N[0] + N[1];
    // Because 0.5625² = 0.3164, G is the variance of the background terms subtracted in n.
    const double G = CB0 + CB1 + (N[2] + CB2) * 0.3164;
    const double h = double(C[3]) * C[3] / 2;
    // A confidence constant of 0 leaves the threshold without a finite value (0 / 0 in the limit);
    // the nodes are then marked invalid.
    const double L = h != 0 ? h * (std::sqrt(2 * (CB0 + CB1 + G) / h + 1) + 1)
                            : std::numeric_limits<double>::quiet_NaN();
    // C1 or C2 = 0 makes F infinite, so both nodes come out invalid.
    const double F = C[0] * 6e7 / C[1] / C[2];
    const double n = (S - CB0 - CB1) - (N[2] - CB2) * 0.5625;
    if (n > L)
        Append(Head, {n * F, std::sqrt(S + G) * F});
    else
        Append(Head, {L * F, -1});
    // The detection limit carries uncertainty 0; L = 43.2293 and F = 2400 give 207500.6.
    Append(Head, {2 * L * F, 0});
    return 2;
}

uint8_t ActiniumTherapy(const TSpectrometerConfiguration& Config, const double N[], PTrackValue& Head)
{
    const auto& C = Config.CalibrationConstants;
    const double n = N[0] - C[4] * N[1];
    const double w = (N[1] * C[5]) * (N[1] * C[5]);
    // w adds the squared spread C5 of the window-1 count to the statistical variance before
    // scaling by the coverage C3.
    const double L = C[3] * std::sqrt(C[4] * (C[4] + 1.0) * N[1] + w);
    const double F = C[0] * 6e7 / C[1] / C[2] / 4;
    if (n > L)
        Append(Head, {n * F, F * std::sqrt(N[0] + double(C[4]) * C[4] * N[1] + w)});
    else
        Append(Head, {L * F, -1});
    // The detection limit is 3 L F; L = 53.33 and F = 600 give 95992.5.
    Append(Head, {3 * L * F, 0});
    return 2;
}

// A node of the aerosol mode: the uncertainty is relative (r) and is written as the module writes it.
void AppendAerosolNode(PTrackValue& Head, double value, double r)
{
    AppendResult(Head, value, -1);
    TResult& res = LastResultNode(Head)->Result;
    // A threshold (r = -1) or a value of 0 or less keeps the plain node written by AppendResult.
    if (r != -1 && value > 0) {
        res.Deviation = 100 * r / value;
        res.Minimum = value * (1 - r);
        res.Maximum = value * (1 + r);
    }
    if (!IsFiniteResult(res))
        MarkResultInvalid(res);
}

} // namespace

TTailingCascade TailingCascade(const double N[4], double a, double b, double c, double d, double e)
{
    TTailingCascade k;
    // Each subtracted tail is given the variance 3 × ratio² × N3.
    const double Va = 3 * a * a * N[3], Vb = 3 * b * b * N[3], Ve = 3 * e * e * N[3];

    double X = 0;
    // Thresholds are floored, and net counts rounded up; a = 1 and N3 = 100 give L2 = floor(2√300)
    // = 34.
    k.L2 = std::floor(2 * std::sqrt(Va));
    k.n2 = std::ceil(N[2] - a * N[3]);
    if (k.n2 > k.L2) {
        k.v2 = N[2] + Va;
        // X carries the variance of the window-2 net into window 1 through the ratio c.
        X = c * c * (2 * k.n2 + k.v2);
    } else {
        k.n2 = 0;
    }

    double Y = 0;
    k.L1 = std::floor(2 * std::sqrt(X + Vb));
    // Window 1 loses the c share of window 2's net and the b share of window 3.
    k.n1 = std::ceil(N[1] - c * k.n2 - b * N[3]);
    if (k.n1 > k.L1) {
        k.v1 = N[1] + X + Vb;
        Y = d * d * (2 * k.n1 + k.v1);
    } else {
        k.n1 = 0;
    }

    k.L0 = std::floor(2 * std::sqrt(Y + Ve));
    // Window 0 loses the d share of window 1's net and the e share of window 3.
    k.n0 = std::ceil(N[0] - d * k.n1 - e * N[3]);
    if (k.n0 > k.L0)
        k.v0 = N[0] + Y + Ve;
    else
        k.n0 = 0;

    // n02 is the sum of nets already thresholded, tested again against the joint threshold.
    k.L02 = std::floor(2 * std::sqrt(Y + Ve + Va));
    k.n02 = k.n0 + k.n2;
    if (k.n02 > k.L02)
        k.v02 = k.v0 + k.v2;
    else
        k.n02 = 0;
    return k;
}

uint8_t EvaluateAlphaSpectrum(int32_t Capability, uint8_t Revision, const TSpectrometerConfiguration& Config,
                              const TSpectrum& Spectrum, PTrackValue& Head)
{
    const uint8_t mode = Config.CalculationMode;
    if (mode != 0 && mode != 1 && mode != 4 && mode != 7 && mode != 9 && mode != 10)
        return 0;
    const auto& C = Config.CalibrationConstants;
    TWindowCounts counts = CountWindows(Capability, Revision, Config, Spectrum);
    const double* N = counts.N;
    const double t = Minutes(Spectrum);
    const bool us = Config.UnitScheme == 1;

    const bool full = mode == 0 || mode == 1;
    // Outside modes 0 and 1, window 1 and the ratios b, c and d are zeroed, so only the Po-214
    // tail a and the raw C7 share e act.
    const double cascadeN[4] = {N[0], full ? N[1] : 0, N[2], N[3]};
    const TTailingCascade k = TailingCascade(cascadeN, TailingRatio(C[3]), full ? TailingRatio(C[4]) : 0,
                                             full ? TailingRatio(C[5]) : 0, full ? TailingRatio(C[6]) : 0,
                                             C[7]);

    switch (mode) {
    case 0:
        return RadonThoron(Revision, Config, Spectrum, k, t, Head);
    case 9:
        return ThoriumTherapy(Config, Spectrum, N, Head);
    case 10:
        return ActiniumTherapy(Config, N, Head);
    default:
        break;
    }

    // Decay products: modes 1, 4 and 7 share the first two values.
    TCorrection corr;
    // Other modes keep x = 0, so window 0 enters the radon value unweighted.
    if (mode == 7)
        corr = AerosolCorrection(Revision, Config, Spectrum);
    const TProgeny p = Progeny(Config, Spectrum, k, N, corr.x, t);
    // Both shared values are divided into equilibrium-equivalent concentrations, then scaled to US
    // units if required.
    Append(Head, Us(Scaled(p.Radon, EecPerPaecRadon), us));
    Append(Head, Us(Scaled(p.Thoron, EecPerPaecThoron), us));

    if (mode == 1) {
        // Mode 1 also appends both PAEC values unscaled, then the actinon value from window 1's
        // net.
        Append(Head, p.Radon);
        Append(Head, p.Thoron);
        const double C0 = C[0];
        Append(Head, Us(NetOrThreshold(k.n1, k.v1, k.L1, C0 * 0.0192 / t), us));
        return 5;
    }
    if (mode == 4) {
        // A window 4 count below window 3 is taken as 0.
        const double N4 = N[4] < N[3] ? 0 : N[4];
        const double f = C[8] / t / EecPerPaecRadon;
        if (N4 > 0)
            Append(Head, Us({N4 * f, std::sqrt(N4) * f}, us));
        else
            Append(Head, Us({0, -1}, us));
        return 3;
    }
    // The two shared decay-product nodes are added to the count.
    return uint8_t(2 + RadioactiveAerosols(Revision, Config, Spectrum, N, corr.x, corr.vx, t, Head));
}

uint8_t EvaluateLonglivedAerosols(int32_t Capability, uint8_t Revision,
                                  const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                                  PTrackValue& Head)
{
    const auto& C = Config.CalibrationConstants;
    const TWindowCounts counts = CountWindows(Capability, Revision, Config, Spectrum);
    const double* N = counts.N;
    const double t = Minutes(Spectrum);
    // C0 = 100 leaves every node of this mode invalid.
    const double k = TailingRatio(C[0]);
    const double f = C[1], c2 = C[2] / 100.0, c3 = C[3] / 100.0, cover = C[8];
    // Windows 1 and 2 enter the thresholds as at least 1.
    const double N1 = N[1] == 0 ? 1 : N[1], N2 = N[2] == 0 ? 1 : N[2];

    const double n = N[0] - f * N[1];
    const double L = cover * f * std::sqrt(3 * N1);
    double m = L, r = -1;
    if (n > L) {
        m = n;
        r = std::sqrt(N[0] + 3 * f * f * N[1]) / n;
    }
    const double Ca = k * m / t / 3.6;
    const double Da = C[5] * 1e6 * C[7] * Ca / 8760;

    const double beta = Spectrum.TotalCountsBeta;
    const double nb = beta - (c3 + c2) * N[2] - c2 * f * N[1];
    const double Lb =
        cover * std::sqrt(3 * c3 * c3 * N2 + 3 * c2 * c2 * N2 + 5 * c2 * c2 * f * f * N1);
    double mb = Lb, rb = -1;
    if (nb > Lb) {
        mb = nb;
        rb = cover *
             std::sqrt(beta + 3 * c3 * c3 * N[2] + 3 * c2 * c2 * N[2] + 5 * c2 * c2 * f * f * N[1]);
    }
    const double Cb = k * mb / t / 3.6;
    const double Db = C[6] * 1e6 * C[7] * Cb / 8760;

    // Nodes in order: alpha concentration, alpha dose, beta concentration, beta dose; each pair
    // shares its ratio.
    AppendAerosolNode(Head, Ca, r);
    AppendAerosolNode(Head, Da, r);
    AppendAerosolNode(Head, Cb, rb);
    AppendAerosolNode(Head, Db, rb);
    return 4;
}
