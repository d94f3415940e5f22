#include "SPEC_AlphaEvaluation.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <array>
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
    const auto r = Evaluate(11, cfg, WindowSpectrum(cfg, 11, {}));
    ASSERT_EQ(r.size(), 3u); // fast radon, slow radon, thoron
    for (const TResult& v : r)
        ExpectNode(v, 0, -1, "empty");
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
    // 20 degrees C and 50 % over 600 s: A = 50 * 6112.13 * e^(17.5043 * 20 / 261.2) / (293.15 * 461.52)
    // = 8.629119 g/m3, F = 1 + 0.01 * (A - 10) = 0.98629119 (0.01 in single precision).
    const struct {
        uint8_t rev;
        double value, u; // 400 * F / 10 min / K0 1, u = value * 20 / 400
    } cases[] = {{11, 40, 2}, {12, 39.451647612021596, 1.9725823806010796}};
    for (const auto& c : cases) {
        TSpectrum s = WindowSpectrum(cfg, c.rev, {400, 0, 0, 0});
        s.ClipBoard[0] = 20 * 600;
        s.ClipBoard[1] = 50 * 600;
        const auto r = Evaluate(c.rev, cfg, s);
        ExpectNode(r[0], c.value, c.u, c.rev >= 12 ? "fast, revision 12" : "fast, revision 11");
    }
}

TEST(RadonThoron, NoSampleTimeLeavesTheHumidityFactorUndefined)
{
    TSpectrometerConfiguration cfg = AlphaConfig(0);
    cfg.CalibrationConstants = {1, 2, 3};
    TSpectrum s = WindowSpectrum(cfg, 12, {400, 50, 70, 0}, 0);
    s.ClipBoard[0] = 100;
    const auto invalid = Evaluate(12, cfg, s);
    ASSERT_EQ(invalid.size(), 3u); // fast radon, slow radon, thoron
    for (const TResult& v : invalid)
        ExpectInvalid(v, "time 0 at revision 12");
    // below revision 12 the factor is 1 and the time is taken as 1 minute
    const auto r = Evaluate(11, cfg, s);
    ExpectNode(r[0], 400, 20, "revision 11");
}

TEST(RadonThoron, CalibrationConstantsOfZeroGiveInvalidValues)
{
    TSpectrometerConfiguration cfg = AlphaConfig(0);
    cfg.CalibrationConstants = {0, 0.5f, 0};
    for (const auto& counts : {std::vector<int32_t>{}, std::vector<int32_t>{400, 50, 70}}) {
        const char* what = counts.empty() ? "empty windows" : "counts";
        const auto r = Evaluate(11, cfg, WindowSpectrum(cfg, 11, counts));
        EXPECT_EQ(r.size(), 3u) << what;
        if (r.size() != 3u)
            continue;
        ExpectInvalid(r[0], what);
        EXPECT_TRUE(IsFiniteResult(r[1])) << what;
        ExpectInvalid(r[2], what);
    }
    // two constants of 0 are equal: the second divides by 0.0000001: 400 / 10 / 1e-7 = 4e8, u = 4e8 / 20
    cfg.CalibrationConstants = {0, 0, 1};
    ExpectNode(Evaluate(11, cfg, WindowSpectrum(cfg, 11, {400}))[1], 4e8, 2e7, "K1 = 1e-7");
    // a tailing of 100 % has no ratio
    cfg.CalibrationConstants = {1, 2, 3, 100};
    const auto tailing = Evaluate(11, cfg, WindowSpectrum(cfg, 11, {10, 10, 10, 10}));
    ASSERT_EQ(tailing.size(), 3u);
    for (const TResult& v : tailing)
        EXPECT_TRUE(IsFiniteResult(v));
}

// ---- modes 1 and 4 ----

// The US factor: values * 0.027, uncertainties too where they are not -1.
TEST(RadonProgeny, FiveValuesWithAndWithoutUsUnits)
{
    // Net counts N0 500, N1 40, N2 300 (no tails); t = 10 min, C0 = 1.5.
    // Radon: P = (0.96 * 500 + 1.23 * 300) * 1.5 / 10 = 127.35, uP = sqrt(0.9216 * 500 + 1.5129 * 300) * 0.15
    // = 4.5365; the first value P / 5.56844 = 22.870 +- 0.81469.
    // Thoron from N3 = 200 without a background: q = e^(-0.001085757 * 10), LT = 0, nT = 200 = vT;
    // PT = 200 * 1000 * 1.5 / 10^2 / 0.64 / 0.001085757 * 7.804 / 6240 = 5399.348, uPT = PT / sqrt(200) = 381.79;
    // the second value PT / 76 = 71.044 +- 5.0236.
    // Actinon: 40 * 1.5 * 0.0192 / 10 = 0.1152, u = 0.1152 / sqrt(40) = 0.018215.
    const struct {
        bool us;
        double eecRadon, uEecRadon, eecThoron, uEecThoron, actinon, uActinon;
    } cases[] = {
        {false, 22.86995998879399, 0.8146853975491991, 71.04405167731274, 5.023573070399536, 0.1152,
         0.018214719322569867},
        {true, 0.6174889196974377, 0.021996505733828376, 1.9181893952874438, 0.13563647290078745,
         0.0031103999999999997, 0.0004917974217093865},
    };
    for (const auto& c : cases) {
        const char* what = c.us ? "US units" : "SI units";
        TSpectrometerConfiguration cfg = AlphaConfig(1);
        cfg.UnitScheme = c.us ? 1 : 0;
        cfg.CalibrationConstants[0] = 1.5f;
        const auto r = Evaluate(9, cfg, WindowSpectrum(cfg, 9, {500, 40, 300, 200}));
        EXPECT_EQ(r.size(), 5u) << what;
        if (r.size() != 5u)
            continue;
        ExpectNode(r[0], c.eecRadon, c.uEecRadon, what);
        ExpectNode(r[1], c.eecThoron, c.uEecThoron, what);
        ExpectNode(r[2], 127.35, 4.536526755128862, what); // no US factor
        ExpectNode(r[3], 5399.347927475768, 381.7915533503647, what);
        ExpectNode(r[4], c.actinon, c.uActinon, what);
    }
}

TEST(RadonProgeny, ThresholdsBelowTheDecisionLimits)
{
    // C0 = 2, Po-214 tail a = T(50 %) = 1: Va = 3 * 100 = 300, L2 = floor(2 sqrt 300) = 34; N2 = 120 gives
    // n2 = 20, not above: P = 1.23 * 34 * 2 / 10 = 8.364 (a threshold), P / 5.56844 = 1.5020.
    // Thoron: CB0 = 50, q = 0.98920116: LT = 2 floor(sqrt(50 + q^2 50)) = 18, nT = ceil(100 - 49.46) = 51 > 18,
    // vT = 100 + q^2 * 50 = 148.93; PT = 51 * 1000 * 2 / 100 / 0.64 / 0.001085757 * 7.804 / 6240 = 1835.778,
    // uPT = PT * sqrt(vT) / 51 = 439.27; / 76: 24.155 +- 5.7799.
    const struct {
        bool us;
        double eecRadon, eecThoron, uEecThoron;
    } cases[] = {
        {false, 1.5020364770025358, 24.154977570286338, 5.7799176043454095},
        {true, 0.040554984879068466, 0.6521843943977311, 0.15605777531732606},
    };
    for (const auto& c : cases) {
        const char* what = c.us ? "US units" : "SI units";
        TSpectrometerConfiguration cfg = AlphaConfig(1);
        cfg.UnitScheme = c.us ? 1 : 0;
        cfg.CalibrationConstants[0] = 2;
        cfg.CalibrationConstants[3] = 50; // a = 1
        TSpectrum s = WindowSpectrum(cfg, 9, {0, 0, 120, 100});
        s.ClipBoard[0] = 50;
        const auto r = Evaluate(9, cfg, s);
        EXPECT_EQ(r.size(), 5u) << what;
        if (r.size() != 5u)
            continue;
        ExpectNode(r[0], c.eecRadon, -1, what);
        ExpectNode(r[1], c.eecThoron, c.uEecThoron, what);
        ExpectNode(r[2], 8.364, -1, what);
        ExpectNode(r[4], 0, -1, what); // actinon: L1 = 0
    }
    // A negative thoron background counts as none: C0 = 1, N3 = 30: nT = vT = 30,
    // PT = 30 * 1000 / 100 / 0.64 / 0.001085757 * 7.804 / 6240 = 539.935, uPT = PT / sqrt(30) = 98.578.
    TSpectrometerConfiguration cfg = AlphaConfig(1);
    cfg.CalibrationConstants[0] = 1;
    TSpectrum s = WindowSpectrum(cfg, 9, {0, 0, 0, 30});
    s.ClipBoard[0] = -500;
    ExpectNode(Evaluate(9, cfg, s)[3], 539.9347927475768, 98.57815518990819, "negative background");
}

TEST(Unattached, ClusterValueFromTheUpperPo214Window)
{
    for (bool us : {false, true}) {
        const char* what = us ? "US units" : "SI units";
        TSpectrometerConfiguration cfg = AlphaConfig(4);
        cfg.UnitScheme = us ? 1 : 0;
        cfg.CalibrationConstants[0] = 1;
        cfg.CalibrationConstants[8] = 3;
        // ROI 4 holds 400 >= N3 = 100: 400 * 3 / 10 / 5.56844 = 21.55, u = sqrt(400) * 3 / 10 / 5.56844
        auto r = Evaluate(9, cfg, WindowSpectrum(cfg, 9, {0, 0, 0, 100, 400}));
        EXPECT_EQ(r.size(), 3u) << what;
        if (r.size() != 3u)
            continue;
        const double f = us ? 0.027 : 1;
        ExpectNode(r[2], 21.55002119085417 * f, 1.0775010595427086 * f, what);
        // below N3 it is taken as 0
        r = Evaluate(9, cfg, WindowSpectrum(cfg, 9, {0, 0, 0, 500, 400}));
        ExpectNode(r[2], 0, -1, what);
    }
}

// ---- mode 7 ----

constexpr double Inf = std::numeric_limits<double>::infinity();

struct AerosolCase {
    const char* what;
    uint8_t rev;
    bool us;
    uint8_t detector;
    std::vector<int32_t> N; // windows 0 .. 4
    int32_t beta;
    std::array<int32_t, 6> CB;
    // Expected, worked out by hand: the first value (radon decay products) and its uncertainty; the alpha
    // value, its dose, its mean (Inf: none, the node is invalid) and its ratio rA (-1: a threshold); the
    // same for beta.
    std::array<double, 2> first;
    double A, doseA, meanA, rA, B, doseB, meanB, rB;
};

// C = 1.2, 0, 0, 0, 0.5, 0, 0.2, 0, 5, 30, 40, 80, 0.25, 0.125, 2, 3 (single precision); t = 10 min.
// Correction ratio x = T(C8 = 5 %) = 0.0526316, from revision 10 x = C6 (CB1 - CB2) / CB2 when CB1 > CB2 > 0.
// Alpha: LA = 3 sqrt(x (x + 1) s0 + vx s0^2) with s0 = max(N0, 6); nA = N4 + N1 - x N0; A = 1.2 mA / 10 / 3.6;
// dose below revision 9 0.25e6 * 2 * A / 8760 (/ 10 in US units), from 9 on 0.5 A (uranium) or 0.25 A.
// Beta: s = 0.7, sx = 0.3 x; nB = beta - s N2 - sx N0 - y z; LB = 3 sqrt(s (s+1) N2 + sx (sx+1) N0 + y (y+1) z);
// B = 1.2 mB / 10 / 0.8 / 3.6; dose below revision 9 0.125e6 * 2 * B / 8760 (/ 10 in US units), else 0.125 B.
// First value: (0.96 (1 + x) N0 + 1.23 N2) * 1.2 / 10 / 5.56844, u = sqrt(0.9216 N0 + 1.5129 N2) * 0.12 / 5.56844.
TEST(RadioactiveAerosols, ValuesByRevision)
{
    const AerosolCase cases[] = {
        // alpha and beta net; doses by the old formula: x 0.0526316, LA 7.0613, nA 2494.7368, rA 0.0200433; LB 56.8105, nB 49788.4211, rB 0.00449774
        {"rev 8 above", 8, false, 0, {100, 500, 300, 0, 2000}, 50000, {0, 0, 0, 0, 0, 0},
         {10.129644573858979, 0.5035655031186356}, 83.15789804123996, 4746.455367650683, Inf, 0.02004330443293438, 2074.5176262935697, 59204.27015677996, Inf, 0.004497738820227922},
        // US: first value * 0.027, doses / 10: x 0.0526316, LA 7.0613, nA 2494.7368, rA 0.0200433; LB 56.8105, nB 49788.4211, rB 0.00449774
        {"rev 8 US", 8, true, 0, {100, 500, 300, 0, 2000}, 50000, {0, 0, 0, 0, 0, 0},
         {0.2735004034941924, 0.01359626858420316}, 83.15789804123996, 474.6455367650683, Inf, 0.02004330443293438, 2074.5176262935697, 5920.427015677996, Inf, 0.004497738820227922},
        // alpha 4.74 < LA 7.06, beta -201.6 < LB 56.8: thresholds: x 0.0526316, LA 7.0613, nA 4.7368, rA -1; LB 56.8105, nB -201.5789, rB -1
        {"rev 8 below", 8, false, 0, {100, 10, 300, 0, 0}, 10, {0, 0, 0, 0, 0, 0},
         {10.129644573858979, 0.5035655031186356}, 0.23537558593191027, 13.434679562323645, Inf, -1.0, 2.367104991517921, 67.5543661962877, Inf, -1.0},
        // N4 2000 > 100 (N1 - x N0) = -326: uranium, dose C4 A: x 0.0526316, LA 7.0613, nA 1996.7368, rA 0.02241; LB 56.8105, nB 49788.4211, rB 0.00449774
        {"rev 9 uranium", 9, false, 0, {100, 2, 300, 0, 2000}, 50000, {0, 0, 0, 0, 0, 0},
         {10.129644573858979, 0.5035655031186356}, 66.55789738161522, 33.27894869080761, Inf, 0.022409968650571925, 2074.5176262935697, 259.3147032866962, Inf, 0.004497738820227922},
        // no uranium: dose C12 A: x 0.0526316, LA 7.0613, nA 3194.7368, rA 0.0177076; LB 56.8105, nB 49788.4211, rB 0.00449774
        {"rev 9 plutonium", 9, true, 0, {100, 3000, 300, 0, 200}, 50000, {0, 0, 0, 0, 0, 0},
         {0.2735004034941924, 0.01359626858420316}, 106.49123230175665, 26.622808075439163, Inf, 0.017707558922237437, 2074.5176262935697, 259.3147032866962, Inf, 0.004497738820227922},
        // x = 0.2 * 600 / 300 = 0.4, vx = 0.0008; y 1, z 2 * 10: x 0.4, LA 24.0000, nA 3160.0000, rA 0.0179461; LB 60.7780, nB 49758.0000, rB 0.00450145
        {"rev 10 correction", 10, false, 0, {100, 3000, 300, 0, 200}, 50000, {0, 900, 300, 0, 0, 0},
         {10.848281110878956, 0.5035655031186356}, 105.33333749903574, 26.333334374758934, Inf, 0.017946135294282347, 2073.2500823761025, 259.1562602970128, Inf, 0.0045014495028983335},
        // CB1 < CB2: x stays T(5 %): x 0.0526316, LA 7.0613, nA 3194.7368, rA 0.0177076; LB 59.8952, nB 49768.4211, rB 0.00450044
        {"rev 10 no correction", 10, false, 0, {100, 3000, 300, 0, 200}, 50000, {0, 300, 900, 0, 0, 0},
         {10.129644573858979, 0.5035655031186356}, 106.49123230175665, 26.622808075439163, Inf, 0.017707558922237437, 2073.684292927123, 259.21053661589036, Inf, 0.004500443468569519},
        // detector 3: y = C14 = 2, z = CB3 = 700: x 0.0526316, LA 7.0613, nA 3194.7368, rA 0.0177076; LB 202.5523, nB 48388.4211, rB 0.00475532
        {"rev 10 gamma rejection", 10, false, 3, {100, 3000, 300, 0, 200}, 50000, {0, 0, 0, 700, 0, 0},
         {10.129644573858979, 0.5035655031186356}, 106.49123230175665, 26.622808075439163, Inf, 0.017707558922237437, 2016.184290642278, 252.02303633028475, Inf, 0.004755315432827775},
        // means A * 3600 / 7200 and B * 3600 / 7200: x 0.0526316, LA 7.0613, nA 3194.7368, rA 0.0177076; LB 202.5523, nB 48388.4211, rB 0.00475532
        {"rev 13 means", 13, false, 4, {100, 3000, 300, 0, 200}, 50000, {0, 0, 0, 700, 7200, 0},
         {10.129644573858979, 0.5035655031186356}, 106.49123230175665, 26.622808075439163, 53.24561615087833, 0.017707558922237437, 2016.184290642278, 252.02303633028475, 1008.092145321139, 0.004755315432827775},
        // CB4 = 0: the means are invalid; N0 = 2 enters LA as 6: x 0.0526316, LA 1.7297, nA 3199.8947, rA 0.0176783; LB 19.2613, nB 49979.9684, rB 0.00447482
        {"rev 13 no volume", 13, true, 0, {2, 3000, 0, 0, 200}, 50000, {0, 0, 0, 0, 0, 0},
         {0.0011759506767637432, 0.0007899465629865249}, 106.66316213314994, 26.665790533287485, Inf, 0.01767826635426838, 2082.498766961589, 260.3123458701986, Inf, 0.004474823070492266},
        // every value a threshold: x 0.0526316, LA 1.7297, nA 0.0000, rA -1; LB 19.2576, nB -20.0000, rB -1
        {"rev 13 nothing", 13, false, 0, {0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0},
         {0.0, -1.0}, 0.05765500834417948, 0.01441375208604487, Inf, -1.0, 0.8023991569810077, 0.10029989462262597, Inf, -1.0},
    };
    for (const AerosolCase& c : cases) {
        TSpectrometerConfiguration cfg = AlphaConfig(7);
        cfg.UnitScheme = c.us ? 1 : 0;
        cfg.DetectorType = c.detector;
        cfg.CalibrationConstants = {1.2f, 0, 0, 0, 0.5f, 0, 0.2f, 0, 5, 30, 40, 80, 0.25f, 0.125f, 2, 3};
        TSpectrum s = WindowSpectrum(cfg, c.rev, c.N);
        s.TotalCountsBeta = c.beta;
        s.ClipBoard = c.CB;
        const auto r = Evaluate(c.rev, cfg, s);
        const size_t count = c.rev >= 13 ? 8u : 6u;
        EXPECT_EQ(r.size(), count) << c.what;
        if (r.size() != count)
            continue;
        ExpectNode(r[0], c.first[0], c.first[1], c.what);
        size_t i = 2;
        ExpectNode(r[i++], c.A, c.rA, c.what);
        ExpectNode(r[i++], c.doseA, c.rA, c.what);
        if (c.rev >= 13) {
            if (c.meanA == Inf)
                ExpectInvalid(r[i++], c.what);
            else
                ExpectNode(r[i++], c.meanA, c.rA, c.what);
        }
        ExpectNode(r[i++], c.B, c.rB, c.what);
        ExpectNode(r[i++], c.doseB, c.rB, c.what);
        if (c.rev >= 13) {
            if (c.meanB == Inf)
                ExpectInvalid(r[i], c.what);
            else
                ExpectNode(r[i], c.meanB, c.rB, c.what);
        }
        for (const TResult& v : r)
            EXPECT_FALSE(std::isnan(v.MeanValue) || std::isnan(v.Deviation) || std::isnan(v.Minimum) ||
                         std::isnan(v.Maximum))
                << c.what;
    }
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
    // C = 2, 1000, 50, 3; CB = 10, 20, 30: h = 3^2 / 2 = 4.5, F = 2 * 6e7 / 1000 / 50 = 2400;
    // G = 10 + 20 + (N2 + 30) * 0.3164 = 134.412 for N2 = 300; L = 4.5 (sqrt(2 (30 + G) / 4.5 + 1) + 1)
    // = 43.2293; n = (N0 + N1 - 30) - (N2 - 30) * 0.5625; the detection limit 2 L F = 207500.598.
    const struct {
        const char* what;
        std::vector<int32_t> N;
        double value, u;
    } cases[] = {
        // n = 2470 - 151.875 = 2318.125 > L: n F = 5563500, u = sqrt(2500 + G) F = 123183.656
        {"thorium net", {2000, 500, 300}, 5563500.0, 123183.65605874831},
        // n = -5 - 151.875 < L: L F = 103750.299
        {"thorium limit", {20, 5, 300}, 103750.29897746429, -1},
    };
    for (const auto& c : cases) {
        TSpectrometerConfiguration cfg = AlphaConfig(9);
        cfg.CalibrationConstants = {2, 1000, 50, 3};
        TSpectrum s = WindowSpectrum(cfg, 9, c.N);
        s.ClipBoard = {10, 20, 30, 0, 0, 0};
        const auto r = Evaluate(9, cfg, s);
        EXPECT_EQ(r.size(), 2u) << c.what;
        if (r.size() != 2u)
            continue;
        ExpectNode(r[0], c.value, c.u, c.what);
        ExpectNode(r[1], 207500.59795492858, 0, c.what);
    }
}

TEST(Therapy, ActiniumValueAndDetectionLimit)
{
    // C = 2, 1000, 50, 3, 0.5, 0.01 (single precision); F = 2 * 6e7 / 1000 / 50 / 4 = 600;
    // N1 = 400: w = (400 * 0.01)^2 = 16.0 (0.01 in single precision), L = 3 sqrt(0.5 * 1.5 * 400 + w) = 53.3292;
    // the detection limit 3 L F = 95992.50.
    const struct {
        const char* what;
        std::vector<int32_t> N;
        double value, u;
    } cases[] = {
        // n = 5000 - 200 = 4800 > L: 4800 F = 2880000, u = F sqrt(5000 + 0.25 * 400 + w) = 42915.73
        {"actinium net", {5000, 400}, 2880000.0, 42915.73137839443},
        // n = 250 - 200 = 50 < L: L F = 31997.50
        {"actinium limit", {250, 400}, 31997.499866123464, -1},
    };
    for (const auto& c : cases) {
        TSpectrometerConfiguration cfg = AlphaConfig(10);
        cfg.CalibrationConstants = {2, 1000, 50, 3, 0.5f, 0.01f};
        const auto r = Evaluate(10, cfg, WindowSpectrum(cfg, 10, c.N));
        EXPECT_EQ(r.size(), 2u) << c.what;
        if (r.size() != 2u)
            continue;
        ExpectNode(r[0], c.value, c.u, c.what);
        ExpectNode(r[1], 95992.49959837038, 0, c.what);
    }
}

TEST(Therapy, DivisorsOfZeroGiveInvalidValues)
{
    struct Case {
        const char* what;
        uint8_t mode;
        TCalibrationConstants C;
    };
    const Case cases[] = {
        {"mode 9, C1 = 0", 9, {2, 0, 50, 3}},
        {"mode 9, C2 = 0", 9, {2, 1000, 0, 3}},
        {"mode 9, C3 = 0 (h = 0 in the limit)", 9, {2, 1000, 50, 0}},
        {"mode 10, C1 = 0", 10, {2, 0, 50, 3, 0.5f}},
        {"mode 10, C2 = 0", 10, {2, 1000, 0, 3, 0.5f}},
    };
    for (const Case& c : cases) {
        TSpectrometerConfiguration cfg = AlphaConfig(c.mode);
        cfg.CalibrationConstants = c.C;
        for (const auto& N : {std::vector<int32_t>{}, std::vector<int32_t>{2000, 500, 300}}) {
            // the At-217 windows of mode 10 lie inside its first window and are not used
            const std::vector<int32_t> counts(N.begin(), N.begin() + std::min<ptrdiff_t>(N.size(), c.mode == 10 ? 2 : 3));
            const auto r = Evaluate(9, cfg, WindowSpectrum(cfg, 9, counts));
            EXPECT_EQ(r.size(), 2u) << c.what;
            if (r.size() != 2u)
                continue;
            ExpectInvalid(r[0], c.what);
            ExpectInvalid(r[1], c.what);
        }
    }
}

// ---- mode 2 ----

TEST(LonglivedAerosols, FourNodesAboveAndBelowTheThresholds)
{
    // C = 20, 0.3, 40, 50, 0, 0.25, 0.5, 8000, 3 (single precision); t = 10 min: k = T(20 %) = 0.25,
    // f = 0.3, c2 = 0.4, c3 = 0.5, coverage 3.
    // Alpha: n = N0 - f N1, L = 3 f sqrt(3 N1) (N1 at least 1); C_alpha = k m / 10 / 3.6,
    // D_alpha = 0.25e6 * 8000 * C_alpha / 8760.
    // Beta: n_beta = beta - 0.9 N2 - 0.4 f N1, L_beta = 3 sqrt(0.75 N2 + 0.48 N2 + 0.8 f^2 N1) (N1, N2 at least 1);
    // C_beta = k m_beta / 10 / 3.6, D_beta = 0.5e6 * 8000 * C_beta / 8760.
    // A node with a ratio r: Deviation 100 r / value, Minimum/Maximum value (1 -+ r); without: -1, 0, value.
    const struct {
        const char* what;
        std::vector<int32_t> N;
        int32_t beta;
        double values[4];
        double r, rBeta; // -1: a threshold
    } cases[] = {
        // n = 4940 > L = 22.05: r = sqrt(5000 + 0.27 * 200) / 4940 = 0.014391; n_beta = 20000 - 720 - 24 = 19256
        // > L_beta = 94.79: r_beta = 3 sqrt(20000 + 984 + 24) = 434.725
        {"both net", {5000, 200, 800}, 20000,
         {34.30555553899871, 7832318.616209751, 133.7222222155995, 61060375.44091301}, 0.014390989962186004,
         434.72474050863457},
        // n = -30 < L = 22.05; n_beta = -444 < L_beta = 94.79: the thresholds
        {"both below", {30, 200, 800}, 300,
         {0.1530931150073222, 34952.76598340689, 0.658280588981658, 300584.74382724107}, -1, -1},
        // L = 3 * 0.3 * sqrt(3) = 1.5588, L_beta = 3 sqrt(0.75 + 0.48 + 0.072) = 3.4232
        {"empty windows", {0, 0, 0}, 0,
         {0.010825317977464954, 2471.53378480935, 0.02377191976156309, 10854.757881992278}, -1, -1},
    };
    for (const auto& c : cases) {
        TSpectrometerConfiguration cfg = AlphaConfig(2);
        cfg.CalibrationConstants = {20, 0.3f, 40, 50, 0, 0.25f, 0.5f, 8000, 3};
        TSpectrum s = WindowSpectrum(cfg, 9, c.N);
        s.TotalCountsBeta = c.beta;
        const auto r = Evaluate(9, cfg, s);
        EXPECT_EQ(r.size(), 4u) << c.what;
        if (r.size() != 4u)
            continue;
        const double ratios[] = {c.r, c.r, c.rBeta, c.rBeta};
        for (int i = 0; i < 4; ++i) {
            const double v = c.values[i], ri = ratios[i];
            const TResult& node = r[size_t(i)];
            EXPECT_NEAR(node.MeanValue, v, 1e-9 * v) << c.what << ", node " << i;
            if (ri == -1) {
                EXPECT_EQ(node.Deviation, -1) << c.what << ", node " << i;
                EXPECT_EQ(node.Minimum, 0) << c.what << ", node " << i;
                EXPECT_NEAR(node.Maximum, v, 1e-9 * v) << c.what << ", node " << i;
            } else {
                EXPECT_NEAR(node.Deviation, 100 * ri / v, 1e-9 * (100 * ri / v)) << c.what << ", node " << i;
                EXPECT_NEAR(node.Minimum, v * (1 - ri), 1e-9 * std::fabs(v * ri) + 1e-9 * v) << c.what << ", node " << i;
                EXPECT_NEAR(node.Maximum, v * (1 + ri), 1e-9 * std::fabs(v * ri) + 1e-9 * v) << c.what << ", node " << i;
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
    const auto r = Evaluate(9, cfg, s);
    ASSERT_EQ(r.size(), 4u); // the four nodes of the long-lived aerosols
    for (const TResult& v : r)
        ExpectInvalid(v, "C0 = 100 %");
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
