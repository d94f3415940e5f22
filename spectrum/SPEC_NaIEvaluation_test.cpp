#include "SPEC_NaIEvaluation.h"

#include "GammaQuantifier.h"

#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t Capability1024 = 0x040404; // 1024 ADC and spectrum channels, 2500 mV

std::vector<TResult> Nodes(PTrackValue& head)
{
    std::vector<TResult> out;
    for (PTrackValue v = head; v; v = v->NextValue)
        out.push_back(v->Result);
    ReleaseResultChain(head);
    return out;
}

// ---- net area over a linear background ----

TEST(NetAreaLinearBackground, HandWorkedCases)
{
    struct Case {
        const char* what;
        double BL, G, BR;
        int32_t lf, pf, pl, rl;
        double net, u;
    };
    // bands of 10 channels each side of a 10-channel peak: B = 10 (10 + 30) / 2 = 200,
    // V = 100 (1 + 3) / 4 = 100, L = 2 sqrt 300 = 34.64
    const Case cases[] = {
        {"net", 100, 500, 300, 10, 20, 29, 39, 300, 2 * std::sqrt(800.0)},
        {"below", 100, 220, 300, 10, 20, 29, 39, 2 * std::sqrt(300.0), -1},
        {"no left band", 0, 0, 300, 20, 20, 29, 39, 0, -1},
        {"no left band, peak full", 0, 900, 300, 20, 20, 29, 39, 0, -1},
        {"no right band", 100, 500, 0, 10, 20, 29, 29, 0, -1},
        {"empty peak", 100, 0, 300, 10, 20, 19, 39, 0, -1},
    };
    for (const Case& c : cases) {
        double net = -9, u = -9;
        NetAreaLinearBackground(c.BL, c.G, c.BR, c.lf, c.pf, c.pl, c.rl, net, u);
        EXPECT_NEAR(net, c.net, 1e-9) << c.what;
        EXPECT_NEAR(u, c.u, 1e-9) << c.what;
    }
}

// ---- trapezoid ----

TSpectrum FlatSpectrum(int32_t level, int32_t channels = 1024)
{
    TSpectrum s;
    s.SampleTime = 600;
    for (int32_t k = 0; k < channels; ++k)
        s.Channel[size_t(k)] = level;
    return s;
}

TEST(NetAreaTrapezoid, OddWindowUsesThreeBackgroundChannelsEachSide)
{
    TSpectrum s = FlatSpectrum(10);
    for (int k = 10; k <= 14; ++k)
        s.Channel[size_t(k)] = 100;
    s.Channel[6] = s.Channel[18] = 5000; // outside the background bands
    int32_t net = 0, u = 0;
    ASSERT_EQ(NetAreaTrapezoid(1024, s, 10, 14, net, u), 0);
    // g = 3, f = 6/5: B = 60 / 1.2 = 50, net = 500 - 50; u = round sqrt(450 + 50 / 1.2) = round 22.17
    EXPECT_EQ(net, 450);
    EXPECT_EQ(u, 22);

    // the peak at the background level: net 0, the threshold rounded:
    // L = (1.96 / 1.2 / 2) (sqrt(50 * 4 * 1.2 / 1.96 * 2.2 + 1) + 1) = 0.8167 (sqrt 270.39 + 1) = 0.8167 * 17.44
    //   = 14.25 -> 14
    s = FlatSpectrum(10);
    ASSERT_EQ(NetAreaTrapezoid(1024, s, 10, 14, net, u), 0);
    EXPECT_EQ(net, 14);
    EXPECT_EQ(u, -1);
}

TEST(NetAreaTrapezoid, WindowsThatDoNotFitFail)
{
    const TSpectrum s = FlatSpectrum(10);
    struct Case {
        int32_t N, lo, hi;
    };
    const Case cases[] = {{1024, 2, 6},       // lo - g = -1
                          {1024, 1019, 1021}, // hi + g = 1023 fits ...
                          {1024, 1020, 1022}, // ... hi + g = 1024 does not
                          {1024, 14, 10},     // hi < lo
                          {64, 50, 60},       {1024, -5, 3}};
    const uint8_t want[] = {1, 0, 1, 1, 1, 1};
    for (size_t i = 0; i < std::size(cases); ++i) {
        int32_t net = 77, u = 77;
        EXPECT_EQ(NetAreaTrapezoid(cases[i].N, s, cases[i].lo, cases[i].hi, net, u), want[i]) << i;
        if (want[i]) {
            EXPECT_EQ(net, 77) << i;
        }
    }
}

// ---- filter and peak search ----

TEST(FilterRegion, CoefficientSetsOnKnownShapes)
{
    TSpectrum s;
    for (int k = 0; k < 100; ++k)
        s.Channel[size_t(k)] = k * k;
    TFilterBuffer b;
    ClearFilterBuffer(b);
    ASSERT_TRUE(FilterRegion(s.Channel, 100, SecondDerivativeFilter, 50, 2, b));
    EXPECT_EQ(b.Count, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(b.Value[size_t(i)], 2.0); // d2(k^2)/dk^2
    ASSERT_TRUE(FilterRegion(s.Channel, 100, SmoothingFilter, 50, 2, b));
    for (int i = 0; i < 9; ++i) {
        const double k = 46 + i; // a quadratic stays as it is under the quadratic smoothing
        EXPECT_DOUBLE_EQ(b.Value[size_t(i)], k * k);
    }

    // regions that do not fit leave the buffer as it was; the count is still set
    ClearFilterBuffer(b);
    EXPECT_FALSE(FilterRegion(s.Channel, 100, SmoothingFilter, 5, 1.5, b)); // 5 - 3 - 3 < 0
    EXPECT_EQ(b.Count, 7);
    EXPECT_TRUE(FilterRegion(s.Channel, 100, SmoothingFilter, 6, 1.5, b));
    EXPECT_FALSE(FilterRegion(s.Channel, 100, SmoothingFilter, 94, 1.5, b)); // 94 + 3 + 3 = 100 ...
    EXPECT_TRUE(FilterRegion(s.Channel, 100, SmoothingFilter, 93, 1.5, b));  // ... 99 fits
    ClearFilterBuffer(b);
    EXPECT_FALSE(FilterRegion(s.Channel, 100, SmoothingFilter, 50, 7.5, b)); // 31 points
    EXPECT_EQ(b.Count, 31);
    EXPECT_TRUE(FilterRegion(s.Channel, 100, SmoothingFilter, 50, 7, b)); // 29 points
    for (double w : {-1.0, std::nan(""), 1e300})
        EXPECT_FALSE(FilterRegion(s.Channel, 100, SmoothingFilter, 50, w, b)) << w;
}

// A Gaussian peak of the given area on a flat background.
TSpectrum PeakSpectrum(double centre, double sigma, double area, int32_t background = 100)
{
    TSpectrum s = FlatSpectrum(background);
    for (int k = 0; k < 1024; ++k) {
        const double x = (k + 0.5 - centre) / sigma;
        s.Channel[size_t(k)] += int32_t(std::lround(area / (sigma * std::sqrt(2 * M_PI)) * std::exp(-0.5 * x * x)));
    }
    return s;
}

TEST(FindNaIPeak, FindsAGaussianPeak)
{
    const TSpectrum s = PeakSpectrum(220.5, 3, 20000);
    int32_t net = 0, u = 0;
    ASSERT_EQ(FindNaIPeak(1024, s.Channel, 220, 5, net, u), 0);
    EXPECT_NEAR(net, 20000, 6000); // the shape estimate of the area
    EXPECT_GT(u, 0);
    EXPECT_GT(net, 1.96 * u);
}

TEST(FindNaIPeak, NoPeakCases)
{
    const TSpectrum peak = PeakSpectrum(220.5, 3, 20000);
    const TSpectrum flat = FlatSpectrum(100);
    struct Case {
        const char* what;
        const TSpectrum& s;
        int32_t a;
        double w;
    };
    const Case cases[] = {
        {"flat", flat, 220, 5},
        {"width 0: a region of one point", peak, 220, 0},
        {"width 0 where the second derivative is 0: no neighbour to look at", flat, 220, 0},
        {"region over 30 points", peak, 220, 8},
        {"region too small for the peak", peak, 220, 2},
        {"expected width too small for the peak", peak, 220, 3},
        {"near the start", peak, 5, 1},
        {"near the end", peak, 1020, 1},
        {"outside", peak, 5000, 1},
        {"negative channel", peak, -4, 1},
    };
    for (const Case& c : cases) {
        int32_t net = 0, u = 0;
        EXPECT_EQ(FindNaIPeak(1024, c.s.Channel, c.a, c.w, net, u), 1) << c.what;
    }
    // a weak peak is found but not significant
    const TSpectrum weak = PeakSpectrum(220.5, 3, 150, 1000);
    int32_t net = 0, u = 0;
    EXPECT_EQ(FindNaIPeak(1024, weak.Channel, 220, 5, net, u), 1);
}

// ---- mode 3 ----

float Packed(uint16_t energy, uint8_t width, uint8_t band)
{
    return std::bit_cast<float>(uint32_t(energy) | uint32_t(width) << 16 | uint32_t(band) << 24);
}

TSpectrometerConfiguration GammaConfig(uint8_t mode)
{
    TSpectrometerConfiguration c;
    c.ADCResolution = 4;
    c.EnergyGain = float(2500.0 / 3072.0); // 3 keV per channel
    c.CalculationMode = mode;
    return c;
}

// A triangular peak on a flat background of 100 counts: the apex at channel 220 stands 2000 above it and
// the sides fall by 400 a channel, so channels 216 to 224 hold 500, 900, 1300, 1700, 2100, 1700, 1300, 900,
// 500 (net area 10000). Its sums and filter values are easily worked by hand.
TSpectrum TriangleSpectrum()
{
    TSpectrum s = FlatSpectrum(100);
    for (int k = 216; k <= 224; ++k)
        s.Channel[size_t(k)] += 2000 - 400 * std::abs(k - 220);
    return s;
}

TEST(EvaluateNetPeakArea, CountRateAndThreePeaks)
{
    TSpectrometerConfiguration cfg = GammaConfig(3);
    auto& C = cfg.CalibrationConstants;
    C[0] = 0.5f;
    C[3] = 2;
    C[8] = Packed(662, 60, 50);
    C[11] = Packed(1460, 50, 100);
    C[14] = Packed(1000, 0, 50); // no width: an empty peak
    TSpectrum s = TriangleSpectrum();
    for (int k = 480; k < 495; ++k)
        s.Channel[size_t(k)] += 3; // too little for the second peak
    s.TotalCountsAlpha = 400;

    PTrackValue head = nullptr;
    ASSERT_EQ(EvaluateNetPeakArea(Capability1024, 8, cfg, s, head), 4);
    const auto r = Nodes(head);
    ASSERT_EQ(r.size(), 4u);
    const double rate = 400 * 0.5 / 600;
    EXPECT_DOUBLE_EQ(r[0].MeanValue, rate);
    EXPECT_DOUBLE_EQ(r[0].Deviation, 5); // 100 / sqrt 400
    EXPECT_DOUBLE_EQ(r[0].Maximum, rate * 1.05);
    EXPECT_DOUBLE_EQ(r[0].Minimum, rate * 0.95);

    // 3 keV a channel: a window edge E falls in channel E / 3; a ROI starts one channel after its lower edge.
    // Peak 0: width 662 * 60 / 1000 = 39.72 keV, bands of 19.86 keV: edges 622.28, 642.14, 681.86, 701.72 keV,
    // channels 207.4, 214.05, 227.29, 233.9: left band 208-214 (700 counts), peak 215-227 (1300 + 10000),
    // right band 228-233 (600). nL = 7, nR = 6, nP = 13: B = 13 (100 + 100) / 2 = 1300,
    // V = 169 (700 / 49 + 600 / 36) / 4 = 1307.738, L = 2 sqrt 2607.7 = 102.1; net 10000 above it,
    // u = 2 sqrt(11300 + 1300 + 1307.738) = 235.862; value 10000 * 2 / 600.
    {
        const TResult& n = r[1];
        const double value = 10000 * 2 / 600.0, deviation = 2.3586214698622663; // u * 100 / net
        EXPECT_DOUBLE_EQ(n.MeanValue, value);
        EXPECT_NEAR(n.Deviation, deviation, 1e-12);
        EXPECT_NEAR(n.Maximum, value * (1 + deviation / 100), 1e-12);
        EXPECT_NEAR(n.Minimum, value * (1 - deviation / 100), 1e-12);
    }
    // Peak 1: width 73 keV, bands of 73 keV: edges 1350.5, 1423.5, 1496.5, 1569.5 keV, channels 450.2, 474.5,
    // 498.8, 523.2: left band 451-474 (2400), peak 475-498 (2400 + 15 * 3), right band 499-523 (2500).
    // nL = 24, nR = 25, nP = 24: B = 2400, V = 576 (2400 / 576 + 2500 / 625) / 4 = 1176, L = 2 sqrt 3576 =
    // 119.599; net 45 is below it: the threshold, 119.599 * 2 / 600.
    {
        const TResult& n = r[2];
        EXPECT_NEAR(n.MeanValue, 119.59933110180843 * 2 / 600, 1e-12);
        EXPECT_EQ(n.Deviation, -1);
        EXPECT_EQ(n.Maximum, n.MeanValue);
        EXPECT_EQ(n.Minimum, 0);
    }
    // Peak 2: every edge at 1000 keV (channel 333.3): all three ROIs run from 334 to 333, empty; nL = nR = nP = 0
    // gives net and threshold 0.
    {
        const TResult& n = r[3];
        EXPECT_EQ(n.MeanValue, 0);
        EXPECT_EQ(n.Deviation, -1);
        EXPECT_EQ(n.Maximum, 0);
        EXPECT_EQ(n.Minimum, 0);
    }
}

TEST(EvaluateNetPeakArea, NoCountsGiveAFirstNodeOfZeros)
{
    TSpectrometerConfiguration cfg = GammaConfig(3);
    cfg.CalibrationConstants[0] = 1;
    for (int32_t alpha : {0, -50}) {
        TSpectrum s;
        s.TotalCountsAlpha = alpha;
        PTrackValue head = nullptr;
        EXPECT_EQ(EvaluateNetPeakArea(Capability1024, 8, cfg, s, head), 4) << alpha;
        const auto r = Nodes(head);
        EXPECT_EQ(r.size(), 4u) << alpha;
        if (r.size() != 4u)
            continue;
        EXPECT_EQ(r[0].MeanValue, 0);
        EXPECT_EQ(r[0].Deviation, 0);
        EXPECT_EQ(r[0].Minimum, 0);
        EXPECT_EQ(r[0].Maximum, 0);
        for (size_t i = 1; i < 4; ++i) // empty windows everywhere: threshold 0
            EXPECT_EQ(r[i].Deviation, -1);
    }
}

// ---- modes 5 and 6 ----

TSpectrometerConfiguration NaIConfig(uint8_t mode, uint8_t width)
{
    TSpectrometerConfiguration c = GammaConfig(mode);
    c.NaIPeakDefs.ReferenceEfficiency = 0.5f;
    c.UnitScheme = 1; // Bq
    auto& d = c.NaIPeakDefs.PeakDef;
    d[0] = {"Cs", 662, width, 100, 85};
    d[1] = {"zero", 662, width, 0, 85}; // no efficiency
    d[2] = {"K", 1460, width, 50, 11};  // nothing there
    d[3] = {"none", 0, width, 100, 100};
    d[4] = {"far", 9000, width, 100, 100}; // beyond the spectrum
    d[5] = {"Cs0", 662, 0, 100, 85};       // no width
    return c;
}

// The triangle of TriangleSpectrum worked through both methods by hand (3 keV a channel, 662 keV in channel
// 220, 600 s, the Cs efficiency 0.5 * 100 * 85 / 10000 = 0.425, the K one 0.5 * 50 * 11 / 10000 = 0.0275).
//
// Mode 5: w = 220 * 58 / 2560 = 4.98 (revision 7) or 2 * 220 * 11 / 1000 = 4.84 (8): d = 10, the 21 points
// of channels 210 to 230, the centre point 10 on channel 220. Second derivative (counts above the flat
// background, which the weights cancel): D[7] = (5*0 - 3*400 - 4*800 - 3*1200 + 5*2000) / 42 = 2000 / 42,
// D[8] = (-3*800 - 4*1200 - 3*1600 + 5*1600) / 42 = -4000 / 42, D[10] = -9600 / 42, symmetric about 10:
// negative from 8 to 12, so i1 = 7, i2 = 13, zL = 7 + 2000 / 6000 = 7.333, zR = 12.667, z = 10, W = 5.333
// (ratio 1.07 and 1.10). Smoothed: S[7] = 18100 / 21, S[8] = 28900 / 21, S[10] = 39300 / 21, so
// bL = bR = (18100 + 10800 / 3) / 21 = 21700 / 21, H = 39300 / 21.
// net = ceil(5.333 * 3.185 * 17600 / 21) = ceil 14236.44 = 14237,
// u = round(5.333 * 0.780325 * sqrt((39300 + 21700 / 2) / 21)) = round 203.38 = 203.
//
// Mode 6: h = 662 * 56 / 2000 = 18.54 (7) or 662 * 11 * 2.56 / 1000 = 18.64 (8): channels 214 to 226 either
// way, n = 13, g = 7, f = 14 / 13; background 14 * 100 / f = 1300, net 11300 - 1300 = 10000 above the
// threshold (71.0), u = round sqrt(10000 + 1300 * 13 / 14) = round 105.86 = 106.
// No K-40 peak: revision 7: h = 40.88, channels 473 to 500, n = 28, g = 14, f = 1, B = 2800, net 0,
// L = 0.98 (sqrt(2800 * 4 / 1.96 * 2 + 1) + 1) = 105.75 -> 106; revision 8: h = 41.11, channels 472 to 500,
// n = 29, g = 15, f = 30 / 29, B = 2900, L = (1.96 * 29 / 60) (sqrt(2900 * 4 * 30 / 29 / 1.96 * 59 / 29 + 1)
// + 1) = 106.68 -> 107.
TEST(EvaluateNaI, SevenNodesForBothMethods)
{
    for (uint8_t mode : {5, 6}) {
        for (uint8_t rev : {7, 8}) {
            // the expected width is about 5 channels in both revisions
            const uint8_t width = mode == 5 ? (rev < 8 ? 58 : 11) : (rev < 8 ? 56 : 11);
            const TSpectrometerConfiguration cfg = NaIConfig(mode, width);
            const TSpectrum s = TriangleSpectrum();
            PTrackValue head = nullptr;
            const std::string what = "mode " + std::to_string(mode) + " rev " + std::to_string(rev);
            SCOPED_TRACE(what);
            EXPECT_EQ(EvaluateNaI(Capability1024, rev, cfg, s, head), 7);
            const auto r = Nodes(head);
            EXPECT_EQ(r.size(), 7u);
            if (r.size() != 7u)
                continue;

            // detector type 0: the count rate, all 1024 channels (102400 + 10000) over 600 s
            const double rate = 112400 / 600.0;
            EXPECT_DOUBLE_EQ(r[0].MeanValue, rate);
            EXPECT_EQ(r[0].Specifier, 6);
            EXPECT_EQ(r[0].Deviation, 0);
            EXPECT_DOUBLE_EQ(r[0].Minimum, rate);
            EXPECT_DOUBLE_EQ(r[0].Maximum, rate);

            // the Cs peak (worked above)
            const double eff = 0.425;
            const int32_t net = mode == 5 ? 14237 : 10000, u = mode == 5 ? 203 : 106;
            const double value = net / 600.0 / eff, ua = u / 600.0 / eff;
            EXPECT_DOUBLE_EQ(r[1].MeanValue, value);
            EXPECT_DOUBLE_EQ(r[1].Deviation, double(u * 100) / net);
            EXPECT_DOUBLE_EQ(r[1].Minimum, value - ua);
            EXPECT_DOUBLE_EQ(r[1].Maximum, value + ua);

            // a found peak without efficiency has no activity: invalid
            EXPECT_EQ(r[2].MeanValue, InvalidResultValue);
            EXPECT_EQ(r[2].Minimum, InvalidResultValue);
            EXPECT_EQ(r[2].Maximum, InvalidResultValue);
            EXPECT_EQ(r[2].Deviation, -1);

            // definitions 3 to 5 (energy 0, beyond the spectrum) and the width 0 of mode 5: zeros
            for (size_t i = 4; i < 7; ++i) {
                if (mode == 6 && i == 6)
                    continue;
                EXPECT_EQ(r[i].MeanValue, 0) << i;
                EXPECT_EQ(r[i].Deviation, 0) << i;
                EXPECT_EQ(r[i].Minimum, 0) << i;
                EXPECT_EQ(r[i].Maximum, 0) << i;
            }

            // no K-40 peak: mode 5 finds none, mode 6 gives the threshold (worked above)
            if (mode == 5) {
                EXPECT_EQ(r[3].MeanValue, 0);
                EXPECT_EQ(r[3].Deviation, 0);
            } else {
                const double threshold = (rev < 8 ? 106 : 107) / 600.0 / 0.0275;
                EXPECT_DOUBLE_EQ(r[3].MeanValue, threshold);
                EXPECT_EQ(r[3].Deviation, -1);
                EXPECT_EQ(r[3].Minimum, 0);
                EXPECT_EQ(r[3].Maximum, r[3].MeanValue);
            }
        }
    }
}

// The peak functions on the triangle, against the same hand-worked numbers.
TEST(EvaluateNaI, PeakFunctionsOnTheTriangle)
{
    const TSpectrum s = TriangleSpectrum();
    for (double w : {220 * 58 / 2560.0, 2 * 220 * 11 / 1000.0}) {
        int32_t net = 0, u = 0;
        EXPECT_EQ(FindNaIPeak(1024, s.Channel, 220, w, net, u), 0) << w;
        EXPECT_EQ(net, 14237) << w;
        EXPECT_EQ(u, 203) << w;
    }
    int32_t net = 0, u = 0;
    EXPECT_EQ(NetAreaTrapezoid(1024, s, 214, 226, net, u), 0);
    EXPECT_EQ(net, 10000);
    EXPECT_EQ(u, 106);
}

TEST(EvaluateNaI, ZeroReferenceEfficiencyGivesInvalidPeakNodes)
{
    TSpectrometerConfiguration cfg = NaIConfig(6, 11);
    cfg.NaIPeakDefs.ReferenceEfficiency = 0;
    const TSpectrum s = PeakSpectrum(220.5, 3, 20000);
    PTrackValue head = nullptr;
    ASSERT_EQ(EvaluateNaI(Capability1024, 8, cfg, s, head), 7);
    const auto r = Nodes(head);
    ASSERT_EQ(r.size(), 7u);
    for (size_t i : {1u, 2u, 3u})
        EXPECT_EQ(r[i].MeanValue, InvalidResultValue) << i;
    for (const TResult& v : r)
        EXPECT_TRUE(IsFiniteResult(v));
}

} // namespace
