#include "SPEC_AlphaEvaluation.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t Capability256 = 0x020202; // 256 ADC and spectrum channels, 2000 mV

// 0.2 mV per keV from revision 6 on: the ADC scale covers 0 to 10000 keV, about 39 keV a channel.
TSpectrometerConfiguration AlphaConfig(uint8_t mode)
{
    TSpectrometerConfiguration c;
    c.ADCResolution = 2;
    c.EnergyGain = 0.2f;
    c.CalculationMode = mode;
    return c;
}

// Puts Counts[k] into a channel of window k that no other listed window holds.
TSpectrum WindowSpectrum(const TSpectrometerConfiguration& cfg, uint8_t rev, std::vector<int32_t> counts,
                         int32_t sampleTime = 600)
{
    TSpectrum s;
    s.SampleTime = sampleTime;
    TROIList list;
    BuildRoiList(Capability256, rev, cfg, list);
    EXPECT_GE(int(list.RoiCount), int(counts.size()));
    const auto inOther = [&](int ch, size_t k) {
        for (size_t j = 0; j < counts.size(); ++j)
            if (j != k && ch >= list.List[j].SpecChannelLo && ch <= list.List[j].SpecChannelHi)
                return true;
        return false;
    };
    for (size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] == 0)
            continue;
        bool placed = false;
        for (int ch = list.List[k].SpecChannelLo; ch <= list.List[k].SpecChannelHi && !placed; ++ch)
            if (!inOther(ch, k)) {
                s.Channel[size_t(ch)] += counts[k];
                placed = true;
            }
        EXPECT_TRUE(placed) << k;
    }
    for (size_t k = 0; k < counts.size(); ++k)
        EXPECT_EQ(SumChannels(list.List[k].SpecChannelLo, list.List[k].SpecChannelHi, s), counts[k]) << k;
    return s;
}

std::vector<TResult> Evaluate(uint8_t rev, const TSpectrometerConfiguration& cfg, const TSpectrum& s)
{
    PTrackValue head = nullptr;
    const uint8_t n = cfg.CalculationMode == 2 ? EvaluateLonglivedAerosols(Capability256, rev, cfg, s, head)
                                               : EvaluateAlphaSpectrum(Capability256, rev, cfg, s, head);
    std::vector<TResult> out;
    for (PTrackValue v = head; v; v = v->NextValue)
        out.push_back(v->Result);
    ReleaseResultChain(head);
    EXPECT_EQ(size_t(n), out.size());
    return out;
}

// A value with an absolute uncertainty (-1: a threshold) as the node must hold it.
void ExpectNode(const TResult& r, double value, double u, const char* what)
{
    const double tol = 1e-9 * std::max(1.0, std::fabs(value));
    EXPECT_NEAR(r.MeanValue, value, tol) << what;
    if (u == -1) {
        EXPECT_EQ(r.Deviation, -1) << what;
        EXPECT_NEAR(r.Maximum, value, tol) << what;
        EXPECT_EQ(r.Minimum, 0) << what;
    } else {
        EXPECT_NEAR(r.Deviation, value != 0 ? u * 100 / value : 100, 1e-9 * std::max(1.0, r.Deviation))
            << what;
        EXPECT_NEAR(r.Maximum, value + u, tol) << what;
        EXPECT_NEAR(r.Minimum, value - u, tol) << what;
    }
}

void ExpectInvalid(const TResult& r, const char* what)
{
    EXPECT_EQ(r.MeanValue, InvalidResultValue) << what;
    EXPECT_EQ(r.Minimum, InvalidResultValue) << what;
    EXPECT_EQ(r.Maximum, InvalidResultValue) << what;
    EXPECT_EQ(r.Deviation, -1) << what;
}

double T(double p) { return p / 100 / (1 - p / 100); }

// ---- the tailing cascade, worked by hand ----

struct CascadeCase {
    const char* what;
    double N[4];
    double a, b, c, d, e;
    double n0, v0, L0, n1, v1, L1, n2, v2, L2, n02, v02, L02;
};

TEST(TailingCascade, HandWorkedCases)
{
    const CascadeCase cases[] = {
        // without tails every window is its own net count and variance
        {"no tails", {400, 100, 900, 50}, 0, 0, 0, 0, 0, 400, 400, 0, 100, 100, 0, 900, 900, 0, 1300, 1300, 0},
        // a = 1: Va = 300, L2 = floor(2 sqrt 300) = 34; n2 = 120 - 100 = 20 is not above it
        {"Po-214 below threshold", {0, 0, 120, 100}, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 34, 0, 0, 34},
        // n2 = 200 - 100 = 100 > 34, v2 = 200 + 300
        {"Po-214 above threshold", {0, 0, 200, 100}, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 500, 34, 100, 500, 34},
        // c = 0.5: X = 0.25 (200 + 500) = 175, L1 = floor(2 sqrt 175) = 26; n1 = ceil(80 - 50) = 30 > 26,
        // v1 = 80 + 175 = 255; d = 0.5: Y = 0.25 (60 + 255) = 78.75, L0 = floor(2 sqrt 78.75) = 17;
        // n0 = ceil(40 - 15) = 25 > 17, v0 = 40 + 78.75; L02 = floor(2 sqrt(378.75)) = 38, n02 = 125
        {"cascade through all windows", {40, 80, 200, 100}, 1, 0, 0.5, 0.5, 0,
         25, 118.75, 17, 30, 255, 26, 100, 500, 34, 125, 618.75, 38},
        // e = 0.1: Ve = 3 * 0.01 * 100 = 3, L0 = floor(2 sqrt 3) = 3; n0 = ceil(3.5 - 10) < 0
        {"Po-212 share of window 0", {3.5, 0, 0, 100}, 0, 0, 0, 0, 0.1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 3},
        // b = 0.1: Vb = 3, L1 = 3, n1 = ceil(13 - 10) = 3, not above
        {"Bi-211 tail", {0, 13, 0, 100}, 0, 0.1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0},
    };
    for (const CascadeCase& c : cases) {
        const TTailingCascade k = TailingCascade(c.N, c.a, c.b, c.c, c.d, c.e);
        const double got[] = {k.n0, k.v0, k.L0, k.n1, k.v1, k.L1, k.n2, k.v2, k.L2, k.n02, k.v02, k.L02};
        const double want[] = {c.n0, c.v0, c.L0, c.n1, c.v1, c.L1, c.n2, c.v2, c.L2, c.n02, c.v02, c.L02};
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(got[i], want[i], 1e-9) << c.what << " field " << i;
    }
}

// ---- mode 0 ----

TEST(RadonThoron, NetCountsAndThresholds)
{
    TSpectrometerConfiguration cfg = AlphaConfig(0);
    cfg.CalibrationConstants[0] = 2;
    cfg.CalibrationConstants[1] = 4;
    cfg.CalibrationConstants[2] = 5;
    // t = 10 min; windows 0, 1, 2 without tails
    auto r = Evaluate(11, cfg, WindowSpectrum(cfg, 11, {400, 100, 900, 0}));
    ASSERT_EQ(r.size(), 3u);
    ExpectNode(r[0], 400 / 10.0 / 2, 1, "fast");                          // 20 +- 20 sqrt(400)/400
    ExpectNode(r[1], 1300 / 10.0 / 4, 32.5 / std::sqrt(1300.0), "slow"); // windows 0 and 2
    ExpectNode(r[2], 100 / 10.0 / 5, 0.2, "thoron");

    // Po-214 tail a = 1 (50 %), N3 = 100, window 2 holds 120: the slow value is the threshold 34
    cfg.CalibrationConstants[3] = 50;
    r = Evaluate(11, cfg, WindowSpectrum(cfg, 11, {0, 0, 120, 100}));
    ExpectNode(r[0], 0, -1, "fast threshold");
    ExpectNode(r[1], 34 / 10.0 / 4, -1, "slow threshold");
    ExpectNode(r[2], 0, -1, "thoron threshold");
}

TEST(RadonThoron, AllWindowsEmptyGiveZeroThresholds)
{
    TSpectrometerConfiguration cfg = AlphaConfig(0);
    cfg.CalibrationConstants = {1, 2, 3, 10, 10, 10, 10, 0.1f};
    for (const TResult& r : Evaluate(11, cfg, WindowSpectrum(cfg, 11, {})))
        ExpectNode(r, 0, -1, "empty");
}

TEST(RadonThoron, EqualCalibrationFactorsAreKeptApart)
{
    TSpectrometerConfiguration cfg = AlphaConfig(0);
    cfg.CalibrationConstants[0] = cfg.CalibrationConstants[1] = 2;
    cfg.CalibrationConstants[2] = 1;
    const auto r = Evaluate(11, cfg, WindowSpectrum(cfg, 11, {400, 0, 0, 0}, 60));
    EXPECT_DOUBLE_EQ(r[1].MeanValue, 400 / 1.0 / (2 + 0.0000001));
    EXPECT_DOUBLE_EQ(r[0].MeanValue, 200);
}

TEST(RadonThoron, HumidityCorrectionFromRevision12)
{
    TSpectrometerConfiguration cfg = AlphaConfig(0);
    cfg.CalibrationConstants[0] = cfg.CalibrationConstants[2] = 1;
    cfg.CalibrationConstants[1] = 2;
    cfg.CalibrationConstants[8] = 0.01f;
    const double theta = 20, h = 50; // sums over 600 s
    const double A = h * 6112.13 * std::exp(17.5043 * theta / (theta + 241.2)) / ((theta + 273.15) * 461.52);
    const double F = 1 + double(0.01f) * (A - 10);
    ASSERT_NEAR(A, 8.63, 0.01); // 20 degrees C at 50 % holds about 8.63 g/m3
    for (uint8_t rev : {11, 12}) {
        TSpectrum s = WindowSpectrum(cfg, rev, {400, 0, 0, 0});
        s.ClipBoard[0] = int32_t(theta * 600);
        s.ClipBoard[1] = int32_t(h * 600);
        const auto r = Evaluate(rev, cfg, s);
        const double f = rev >= 12 ? F : 1;
        ExpectNode(r[0], 400 * f / 10, 400 * f / 10 * 20 / 400, "fast");
    }
}

TEST(RadonThoron, NoSampleTimeLeavesTheHumidityFactorUndefined)
{
    TSpectrometerConfiguration cfg = AlphaConfig(0);
    cfg.CalibrationConstants = {1, 2, 3};
    TSpectrum s = WindowSpectrum(cfg, 12, {400, 50, 70, 0}, 0);
    s.ClipBoard[0] = 100;
    for (const TResult& r : Evaluate(12, cfg, s))
        ExpectInvalid(r, "time 0 at revision 12");
    // below revision 12 the factor is 1 and the time is taken as 1 minute
    const auto r = Evaluate(11, cfg, s);
    ExpectNode(r[0], 400, 20, "revision 11");
}

TEST(RadonThoron, CalibrationConstantsOfZeroGiveInvalidValues)
{
    TSpectrometerConfiguration cfg = AlphaConfig(0);
    cfg.CalibrationConstants = {0, 0.5f, 0};
    for (const auto& counts : {std::vector<int32_t>{}, std::vector<int32_t>{400, 50, 70}}) {
        const auto r = Evaluate(11, cfg, WindowSpectrum(cfg, 11, counts));
        ASSERT_EQ(r.size(), 3u);
        ExpectInvalid(r[0], "K0 = 0");
        EXPECT_TRUE(IsFiniteResult(r[1]));
        ExpectInvalid(r[2], "K2 = 0");
    }
    // two constants of 0 are equal: the second divides by 0.0000001
    cfg.CalibrationConstants = {0, 0, 1};
    ExpectNode(Evaluate(11, cfg, WindowSpectrum(cfg, 11, {400}))[1], 400 / 10.0 / 0.0000001,
               400 / 10.0 / 0.0000001 / 20, "K1 = 1e-7");
    // a tailing of 100 % has no ratio
    cfg.CalibrationConstants = {1, 2, 3, 100};
    for (const TResult& v : Evaluate(11, cfg, WindowSpectrum(cfg, 11, {10, 10, 10, 10})))
        EXPECT_TRUE(IsFiniteResult(v));
}

// ---- modes 1 and 4 ----

struct ProgenyExpect {
    double P, uP, PT, uPT;
};

ProgenyExpect ProgenyFor(double n0, double v0, double n2, double v2, double L2, double N3, double CB0,
                         double C0, double t, double x = 0)
{
    ProgenyExpect e;
    if (n0 == 0 && n2 == 0) {
        e.P = 1.23 * L2 * C0 / t;
        e.uP = -1;
    } else {
        e.P = (0.96 * (1 + x) * n0 + 1.23 * n2) * C0 / t;
        e.uP = std::sqrt(0.9216 * v0 + 1.5129 * v2) * C0 / t;
    }
    const double c0 = std::max(0.0, CB0), q = std::exp(-0.001085757 * t);
    const double LT = 2 * std::floor(std::sqrt(c0 + q * q * c0));
    double nT = std::ceil(N3 - c0 * q), vT = 0;
    if (nT > LT)
        vT = N3 + q * q * c0;
    else
        nT = 0;
    const double m = nT > 0 ? nT : LT;
    e.PT = m * 1000 * C0 / t / t / 0.64 / 0.001085757 * 7.804 / 6240;
    e.uPT = nT > 0 ? e.PT * std::sqrt(vT) / nT : -1;
    return e;
}

double Us(double v, bool us) { return us ? v * 0.027 : v; }
double UsU(double u, bool us) { return us && u > 0 ? u * 0.027 : u; }
double Div(double u, double d) { return u == -1 ? -1 : u / d; }

TEST(RadonProgeny, FiveValuesWithAndWithoutUsUnits)
{
    for (bool us : {false, true}) {
        TSpectrometerConfiguration cfg = AlphaConfig(1);
        cfg.UnitScheme = us ? 1 : 0;
        cfg.CalibrationConstants[0] = 1.5f;
        // net counts: N0 500, N1 40, N2 300; thoron from N3 = 200 without a background
        const auto r = Evaluate(9, cfg, WindowSpectrum(cfg, 9, {500, 40, 300, 200}));
        ASSERT_EQ(r.size(), 5u);
        const ProgenyExpect e = ProgenyFor(500, 500, 300, 300, 0, 200, 0, 1.5, 10);
        ExpectNode(r[0], Us(e.P / 5.56844, us), UsU(e.uP / 5.56844, us), "EEC radon");
        ExpectNode(r[1], Us(e.PT / 76, us), UsU(e.uPT / 76, us), "EEC thoron");
        ExpectNode(r[2], e.P, e.uP, "PAEC radon");
        ExpectNode(r[3], e.PT, e.uPT, "PAEC thoron");
        const double act = 40 * 1.5 * 0.0192 / 10;
        ExpectNode(r[4], Us(act, us), UsU(act * std::sqrt(40.0) / 40, us), "actinon");
        // worked out: P = (480 + 369) * 1.5 / 10
        EXPECT_NEAR(e.P, 127.35, 1e-9);
    }
}

TEST(RadonProgeny, ThresholdsBelowTheDecisionLimits)
{
    for (bool us : {false, true}) {
        TSpectrometerConfiguration cfg = AlphaConfig(1);
        cfg.UnitScheme = us ? 1 : 0;
        cfg.CalibrationConstants[0] = 2;
        cfg.CalibrationConstants[3] = 50; // a = 1
        // N2 = 120 below the Po-214 threshold 34 + 100; thoron background CB0 = 50 hides N3 = 100
        TSpectrum s = WindowSpectrum(cfg, 9, {0, 0, 120, 100});
        s.ClipBoard[0] = 50;
        const auto r = Evaluate(9, cfg, s);
        const ProgenyExpect e = ProgenyFor(0, 0, 0, 0, 34, 100, 50, 2, 10);
        ASSERT_EQ(e.uP, -1);
        ExpectNode(r[0], Us(e.P / 5.56844, us), -1, "radon limit");
        ExpectNode(r[1], Us(e.PT / 76, us), e.uPT == -1 ? -1 : UsU(e.uPT / 76, us), "thoron");
        ExpectNode(r[2], 1.23 * 34 * 2 / 10, -1, "PAEC radon limit");
        ExpectNode(r[4], 0, -1, "actinon limit");
    }
    // a negative thoron background counts as none
    TSpectrometerConfiguration cfg = AlphaConfig(1);
    cfg.CalibrationConstants[0] = 1;
    TSpectrum s = WindowSpectrum(cfg, 9, {0, 0, 0, 30});
    s.ClipBoard[0] = -500;
    const ProgenyExpect e = ProgenyFor(0, 0, 0, 0, 0, 30, 0, 1, 10);
    ExpectNode(Evaluate(9, cfg, s)[3], e.PT, e.uPT, "negative background");
}

TEST(Unattached, ClusterValueFromTheUpperPo214Window)
{
    for (bool us : {false, true}) {
        TSpectrometerConfiguration cfg = AlphaConfig(4);
        cfg.UnitScheme = us ? 1 : 0;
        cfg.CalibrationConstants[0] = 1;
        cfg.CalibrationConstants[8] = 3;
        // ROI 4 holds 400 >= N3 = 100
        auto r = Evaluate(9, cfg, WindowSpectrum(cfg, 9, {0, 0, 0, 100, 400}));
        ASSERT_EQ(r.size(), 3u);
        const double v = 400 * 3 / 10.0 / 5.56844, u = 20 * 3 / 10.0 / 5.56844;
        ExpectNode(r[2], Us(v, us), UsU(u, us), "cluster");
        // below N3 it is taken as 0
        r = Evaluate(9, cfg, WindowSpectrum(cfg, 9, {0, 0, 0, 500, 400}));
        ExpectNode(r[2], 0, -1, "cluster below");
    }
}

// ---- mode 7 ----

struct AerosolCase {
    const char* what;
    uint8_t rev;
    bool us;
    uint8_t detector;
    std::vector<int32_t> N; // windows 0 .. 4
    int32_t beta;
    std::array<int32_t, 6> CB;
};

TEST(RadioactiveAerosols, ValuesByRevision)
{
    const AerosolCase cases[] = {
        {"rev 8 above", 8, false, 0, {100, 500, 300, 0, 2000}, 50000, {}},
        {"rev 8 US", 8, true, 0, {100, 500, 300, 0, 2000}, 50000, {}},
        {"rev 8 below", 8, false, 0, {100, 10, 300, 0, 0}, 10, {}},
        {"rev 9 uranium", 9, false, 0, {100, 2, 300, 0, 2000}, 50000, {}},
        {"rev 9 plutonium", 9, true, 0, {100, 3000, 300, 0, 200}, 50000, {}},
        {"rev 10 correction", 10, false, 0, {100, 3000, 300, 0, 200}, 50000, {0, 900, 300, 0, 0, 0}},
        {"rev 10 no correction", 10, false, 0, {100, 3000, 300, 0, 200}, 50000, {0, 300, 900, 0, 0, 0}},
        {"rev 10 gamma rejection", 10, false, 3, {100, 3000, 300, 0, 200}, 50000, {0, 0, 0, 700, 0, 0}},
        {"rev 13 means", 13, false, 4, {100, 3000, 300, 0, 200}, 50000, {0, 0, 0, 700, 7200, 0}},
        {"rev 13 no volume", 13, true, 0, {2, 3000, 0, 0, 200}, 50000, {0, 0, 0, 0, 0, 0}},
        {"rev 13 nothing", 13, false, 0, {0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0}},
    };
    std::set<std::string> taken;
    for (const AerosolCase& c : cases) {
        TSpectrometerConfiguration cfg = AlphaConfig(7);
        cfg.UnitScheme = c.us ? 1 : 0;
        cfg.DetectorType = c.detector;
        auto& C = cfg.CalibrationConstants;
        C = {1.2f, 0, 0, 0, 0.5f, 0, 0.2f, 0, 5, 30, 40, 80, 0.25f, 0.125f, 2, 3};
        TSpectrum s = WindowSpectrum(cfg, c.rev, c.N);
        s.TotalCountsBeta = c.beta;
        s.ClipBoard = c.CB;
        const auto r = Evaluate(c.rev, cfg, s);
        ASSERT_EQ(r.size(), c.rev >= 13 ? 8u : 6u) << c.what;

        // the formulas, step by step
        const double t = 10;
        double N[5];
        for (int k = 0; k < 5; ++k)
            N[k] = c.N[size_t(k)];
        double x = T(C[8]), vx = 0;
        double y = 0, z = 0;
        if (c.rev >= 10) {
            const double d = c.CB[1] - c.CB[2];
            if (d > 0 && c.CB[2] > 0) {
                x = C[6] * d / c.CB[2];
                vx = double(C[6]) * C[6] * (d / c.CB[2]) * (d / c.CB[2]) * (1 / d + 1.0 / c.CB[2]);
            }
            if (c.detector == 3 || c.detector == 4) {
                y = C[14];
                z = c.CB[3];
            } else {
                y = 1;
                z = C[14] * t;
            }
        }
        const double s0 = std::max(N[0], 6.0);
        const double LA = C[15] * std::sqrt(x * (x + 1) * s0 + vx * s0 * s0);
        const double nA = N[4] + N[1] - x * N[0];
        const bool alphaNet = nA > LA;
        const double mA = alphaNet ? nA : LA;
        const double rA = alphaNet ? std::sqrt(N[1] + N[4] + x * x * N[0]) / nA : -1;
        const bool uranium = alphaNet && (LA / 2 > N[1] - x * N[0] || N[4] > 100 * (N[1] - x * N[0]));
        const double A = C[0] * mA / t / 3.6;
        const double dA = c.rev < 9 ? C[12] * 1e6 * C[14] * A / 8760 / (c.us ? 10 : 1)
                                    : (uranium ? C[4] : C[12]) * A;
        const double sb = C[9] / 100.0 + C[10] / 100.0, sx = x * C[9] / 100.0;
        const double nB = c.beta - sb * N[2] - sx * N[0] - y * z;
        const double n0 = N[0] ? N[0] : 1, n2 = N[2] ? N[2] : 1;
        const double LB = C[15] * std::sqrt(sb * (sb + 1) * n2 + sx * (sx + 1) * n0 + y * (y + 1) * z);
        const bool betaNet = nB > LB;
        const double mB = betaNet ? nB : LB;
        const double rB = betaNet ? std::sqrt(c.beta + sb * sb * N[2] + sx * sx * N[0] + y * y * z) / nB : -1;
        const double B = C[0] * mB / t / (C[11] / 100.0) / 3.6;
        const double dB = c.rev < 9 ? C[13] * 1e6 * C[14] * B / 8760 / (c.us ? 10 : 1) : C[13] * B;
        taken.insert(std::string(alphaNet ? "alpha net" : "alpha limit"));
        taken.insert(std::string(betaNet ? "beta net" : "beta limit"));
        if (c.rev >= 9)
            taken.insert(std::string(uranium ? "uranium" : "no uranium"));
        if (vx > 0)
            taken.insert("correction");

        // the two decay-product values see the correction ratio
        const double Nc[4] = {N[0], 0, N[2], N[3]};
        const TTailingCascade k = TailingCascade(Nc, 0, 0, 0, 0, 0);
        const ProgenyExpect e = ProgenyFor(k.n0, k.v0, k.n2, k.v2, k.L2, N[3], c.CB[0], C[0], t, x);
        ExpectNode(r[0], Us(e.P / 5.56844, c.us), UsU(Div(e.uP, 5.56844), c.us), c.what);
        size_t i = 2;
        ExpectNode(r[i++], A, rA, c.what);
        ExpectNode(r[i++], dA, rA, c.what);
        if (c.rev >= 13) {
            if (c.CB[4] == 0) {
                ExpectInvalid(r[i++], c.what);
            } else {
                ExpectNode(r[i++], A * 3600 / c.CB[4], rA, c.what);
            }
        }
        ExpectNode(r[i++], B, rB, c.what);
        ExpectNode(r[i++], dB, rB, c.what);
        if (c.rev >= 13) {
            if (c.CB[4] == 0)
                ExpectInvalid(r[i], c.what);
            else
                ExpectNode(r[i], B * 3600 / c.CB[4], rB, c.what);
        }
        for (const TResult& v : r)
            EXPECT_FALSE(std::isnan(v.MeanValue) || std::isnan(v.Deviation) || std::isnan(v.Minimum) ||
                         std::isnan(v.Maximum))
                << c.what;
    }
    EXPECT_EQ(taken, (std::set<std::string>{"alpha net", "alpha limit", "beta net", "beta limit", "uranium",
                                            "no uranium", "correction"}));
}

TEST(RadioactiveAerosols, BranchesTakenByTheCases)
{
    // The case table above covers both sides of each switch; this pins the ones that are easy to lose:
    // fewer than 6 Po-218 counts enter the alpha threshold as 6.
    TSpectrometerConfiguration cfg = AlphaConfig(7);
    auto& C = cfg.CalibrationConstants;
    C = {1, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 100, 0, 0, 0, 2};
    // x = 1 (50 %): LA = 2 sqrt(1 * 2 * 6) = 6.93 with N0 = 2; nA = 9 - 2 = 7 > 6.93
    auto r = Evaluate(8, cfg, WindowSpectrum(cfg, 8, {2, 9}));
    ExpectNode(r[2], 7 / 10.0 / 3.6, std::sqrt(9 + 2.0) / 7, "above with s0 = 6");
    // nA = 8 - 2 = 6 < 6.93: the threshold
    r = Evaluate(8, cfg, WindowSpectrum(cfg, 8, {2, 8}));
    ExpectNode(r[2], 2 * std::sqrt(12.0) / 10 / 3.6, -1, "below with s0 = 6");
}

TEST(RadioactiveAerosols, NoBetaDetectionRateGivesInvalidBetaValues)
{
    TSpectrometerConfiguration cfg = AlphaConfig(7);
    cfg.CalibrationConstants = {1, 0, 0, 0, 0, 0, 0, 0, 5, 30, 40, 0, 0.25f, 0.125f, 2, 3};
    TSpectrum s = WindowSpectrum(cfg, 13, {100, 3000, 300, 0, 200});
    s.TotalCountsBeta = 50000;
    s.ClipBoard[4] = 3600;
    const auto r = Evaluate(13, cfg, s);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_TRUE(IsFiniteResult(r[2]));
    for (size_t i = 5; i < 8; ++i)
        ExpectInvalid(r[i], "C11 = 0");
}

// ---- modes 9 and 10 ----

TEST(Therapy, ThoriumValueAndDetectionLimit)
{
    TSpectrometerConfiguration cfg = AlphaConfig(9);
    auto& C = cfg.CalibrationConstants;
    C = {2, 1000, 50, 3};
    for (const auto& N : {std::vector<int32_t>{2000, 500, 300}, std::vector<int32_t>{20, 5, 300}}) {
        TSpectrum s = WindowSpectrum(cfg, 9, N);
        s.ClipBoard = {10, 20, 30, 0, 0, 0};
        const auto r = Evaluate(9, cfg, s);
        ASSERT_EQ(r.size(), 2u);
        const double S = N[0] + N[1], G = 10 + 20 + (N[2] + 30) * 0.3164, h = 9 / 2.0;
        const double L = h * (std::sqrt(2 * (30 + G) / h + 1) + 1);
        const double F = 2 * 6e7 / 1000 / 50;
        const double n = (S - 30) - (N[2] - 30) * 0.5625;
        if (n > L)
            ExpectNode(r[0], n * F, std::sqrt(S + G) * F, "thorium net");
        else
            ExpectNode(r[0], L * F, -1, "thorium limit");
        ExpectNode(r[1], 2 * L * F, 0, "detection limit");
    }
}

TEST(Therapy, ActiniumValueAndDetectionLimit)
{
    TSpectrometerConfiguration cfg = AlphaConfig(10);
    auto& C = cfg.CalibrationConstants;
    C = {2, 1000, 50, 3, 0.5f, 0.01f};
    for (const auto& N : {std::vector<int32_t>{5000, 400}, std::vector<int32_t>{250, 400}}) {
        const auto r = Evaluate(10, cfg, WindowSpectrum(cfg, 10, N));
        ASSERT_EQ(r.size(), 2u);
        const double n = N[0] - 0.5 * N[1], w = (N[1] * double(0.01f)) * (N[1] * double(0.01f));
        const double L = 3 * std::sqrt(0.5 * 1.5 * N[1] + w);
        const double F = 2 * 6e7 / 1000 / 50 / 4;
        if (n > L)
            ExpectNode(r[0], n * F, F * std::sqrt(N[0] + 0.25 * N[1] + w), "actinium net");
        else
            ExpectNode(r[0], L * F, -1, "actinium limit");
        ExpectNode(r[1], 3 * L * F, 0, "detection limit");
    }
}

TEST(Therapy, DivisorsOfZeroGiveInvalidValues)
{
    struct Case {
        uint8_t mode;
        TCalibrationConstants C;
    };
    const Case cases[] = {
        {9, {2, 0, 50, 3}}, {9, {2, 1000, 0, 3}}, {9, {2, 1000, 50, 0}}, // C3 = 0: h = 0 in the limit
        {10, {2, 0, 50, 3, 0.5f}}, {10, {2, 1000, 0, 3, 0.5f}},
    };
    for (const Case& c : cases) {
        TSpectrometerConfiguration cfg = AlphaConfig(c.mode);
        cfg.CalibrationConstants = c.C;
        for (const auto& N : {std::vector<int32_t>{}, std::vector<int32_t>{2000, 500, 300}}) {
            // the At-217 windows of mode 10 lie inside its first window and are not used
            const std::vector<int32_t> counts(N.begin(), N.begin() + std::min<ptrdiff_t>(N.size(), c.mode == 10 ? 2 : 3));
            const auto r = Evaluate(9, cfg, WindowSpectrum(cfg, 9, counts));
            ASSERT_EQ(r.size(), 2u);
            ExpectInvalid(r[0], "value");
            ExpectInvalid(r[1], "limit");
        }
    }
}

// ---- mode 2 ----

TEST(LonglivedAerosols, FourNodesAboveAndBelowTheThresholds)
{
    struct Case {
        const char* what;
        std::vector<int32_t> N;
        int32_t beta;
    };
    const Case cases[] = {
        {"both net", {5000, 200, 800}, 20000},
        {"both below", {30, 200, 800}, 300},
        {"empty windows", {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        TSpectrometerConfiguration cfg = AlphaConfig(2);
        auto& C = cfg.CalibrationConstants;
        C = {20, 0.3f, 40, 50, 0, 0.25f, 0.5f, 8000, 3};
        TSpectrum s = WindowSpectrum(cfg, 9, c.N);
        s.TotalCountsBeta = c.beta;
        const auto r = Evaluate(9, cfg, s);
        ASSERT_EQ(r.size(), 4u) << c.what;
        const double t = 10, k = T(20), f = C[1], c2 = 0.4, c3 = 0.5, cov = 3;
        const double N0 = c.N[0], N1 = c.N[1], N2 = c.N[2];
        const double N1x = N1 ? N1 : 1, N2x = N2 ? N2 : 1;
        const double n = N0 - f * N1, L = cov * f * std::sqrt(3 * N1x);
        const double m = n > L ? n : L, rr = n > L ? std::sqrt(N0 + 3 * f * f * N1) / n : -1;
        const double nb = c.beta - (c3 + c2) * N2 - c2 * f * N1;
        const double Lb = cov * std::sqrt(3 * c3 * c3 * N2x + 3 * c2 * c2 * N2x + 5 * c2 * c2 * f * f * N1x);
        const double mb = nb > Lb ? nb : Lb;
        const double rb =
            nb > Lb ? cov * std::sqrt(c.beta + 3 * c3 * c3 * N2 + 3 * c2 * c2 * N2 + 5 * c2 * c2 * f * f * N1) : -1;
        const double Ca = k * m / t / 3.6, Cb = k * mb / t / 3.6;
        const double values[] = {Ca, C[5] * 1e6 * C[7] * Ca / 8760, Cb, C[6] * 1e6 * C[7] * Cb / 8760};
        const double rs[] = {rr, rr, rb, rb};
        for (int i = 0; i < 4; ++i) {
            const double v = values[i], ri = rs[i];
            EXPECT_NEAR(r[size_t(i)].MeanValue, v, 1e-9 * v) << c.what << i;
            if (ri == -1 || !(v > 0)) {
                EXPECT_EQ(r[size_t(i)].Deviation, -1) << c.what << i;
                EXPECT_EQ(r[size_t(i)].Minimum, 0) << c.what << i;
                EXPECT_NEAR(r[size_t(i)].Maximum, v, 1e-9 * v) << c.what << i;
            } else {
                EXPECT_NEAR(r[size_t(i)].Deviation, 100 * ri / v, 1e-9) << c.what << i;
                EXPECT_NEAR(r[size_t(i)].Minimum, v * (1 - ri), 1e-9 * v) << c.what << i;
                EXPECT_NEAR(r[size_t(i)].Maximum, v * (1 + ri), 1e-9 * v) << c.what << i;
            }
        }
    }
}

TEST(LonglivedAerosols, FullTailingGivesInvalidNodes)
{
    TSpectrometerConfiguration cfg = AlphaConfig(2);
    cfg.CalibrationConstants = {100, 0.3f, 40, 50, 0, 0.25f, 0.5f, 8000, 3};
    TSpectrum s = WindowSpectrum(cfg, 9, {5000, 200, 800});
    s.TotalCountsBeta = 20000;
    for (const TResult& r : Evaluate(9, cfg, s))
        ExpectInvalid(r, "C0 = 100 %");
}

// ---- through the dispatch ----

TEST(AlphaEvaluation, NodeCountsPerModeAndRevision)
{
    struct Case {
        uint8_t mode, rev, count;
    };
    const Case cases[] = {{0, 11, 3}, {1, 11, 5}, {2, 11, 4}, {4, 11, 3}, {7, 12, 6},
                          {7, 13, 8}, {9, 11, 2}, {10, 11, 2}, {3, 11, 0}, {8, 11, 0}};
    for (const Case& c : cases) {
        TSpectrometerConfiguration cfg = AlphaConfig(c.mode);
        cfg.CalibrationConstants.fill(1);
        TSpectrum s;
        s.SampleTime = 600;
        EXPECT_EQ(Evaluate(c.rev, cfg, s).size(), c.count) << int(c.mode) << " " << int(c.rev);
    }
}

} // namespace
