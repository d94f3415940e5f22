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
    // g = 3, f = 6/5: B = 60 / 1.2 = 50, net = 500 - 50
    EXPECT_EQ(net, 450);
    EXPECT_EQ(u, int32_t(std::nearbyint(std::sqrt(450 + 50 / 1.2))));

    // the peak at the background level: the threshold, rounded
    s = FlatSpectrum(10);
    ASSERT_EQ(NetAreaTrapezoid(1024, s, 10, 14, net, u), 0);
    const double f = 1.2, B = 50;
    EXPECT_EQ(net, int32_t(std::nearbyint((1.96 / f / 2) * (std::sqrt(B * 4 * f / 1.96 * (f + 1) + 1) + 1))));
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

TEST(EvaluateNetPeakArea, CountRateAndThreePeaks)
{
    TSpectrometerConfiguration cfg = GammaConfig(3);
    auto& C = cfg.CalibrationConstants;
    C[0] = 0.5f;
    C[3] = 2;
    C[8] = Packed(662, 60, 50);
    C[11] = Packed(1460, 50, 100);
    C[14] = Packed(1000, 0, 50); // no width: an empty peak
    TSpectrum s = PeakSpectrum(220.5, 3, 20000);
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

    TROIList list;
    BuildRoiList(Capability1024, 8, cfg, list);
    for (int k = 0; k < 3; ++k) {
        const auto sum = [&](int i) {
            return double(SumChannels(list.List[size_t(i)].SpecChannelLo, list.List[size_t(i)].SpecChannelHi, s));
        };
        double net = 0, u = 0;
        NetAreaLinearBackground(sum(3 * k), sum(3 * k + 1), sum(3 * k + 2), list.List[size_t(3 * k)].AdcChannelLo,
                                list.List[size_t(3 * k + 1)].AdcChannelLo, list.List[size_t(3 * k + 1)].AdcChannelHi,
                                list.List[size_t(3 * k + 2)].AdcChannelHi, net, u);
        const TResult& n = r[size_t(k + 1)];
        EXPECT_DOUBLE_EQ(n.MeanValue, net * 2 / 600) << k;
        if (k == 0) {
            EXPECT_NE(u, -1);
            EXPECT_DOUBLE_EQ(n.Deviation, u * 100 / net);
            EXPECT_DOUBLE_EQ(n.Maximum, n.MeanValue * (1 + n.Deviation / 100));
            EXPECT_DOUBLE_EQ(n.Minimum, n.MeanValue * (1 - n.Deviation / 100));
        } else {
            EXPECT_EQ(u, -1) << k;
            EXPECT_EQ(n.Deviation, -1);
            EXPECT_EQ(n.Maximum, n.MeanValue);
            EXPECT_EQ(n.Minimum, 0);
        }
    }
    EXPECT_EQ(r[3].MeanValue, 0); // a peak of width 0: threshold 0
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

TEST(EvaluateNaI, SevenNodesForBothMethods)
{
    for (uint8_t mode : {5, 6}) {
        for (uint8_t rev : {7, 8}) {
            // the expected width is about 5 channels in both revisions
            const uint8_t width = mode == 5 ? (rev < 8 ? 58 : 11) : (rev < 8 ? 56 : 11);
            const TSpectrometerConfiguration cfg = NaIConfig(mode, width);
            const TSpectrum s = PeakSpectrum(220.5, 3, 20000);
            PTrackValue head = nullptr;
            const std::string what = "mode " + std::to_string(mode) + " rev " + std::to_string(rev);
            EXPECT_EQ(EvaluateNaI(Capability1024, rev, cfg, s, head), 7) << what;
            const auto r = Nodes(head);
            EXPECT_EQ(r.size(), 7u) << what;
            if (r.size() != 7u)
                continue;

            int32_t specifier = 0;
            const double rate =
                CalculateDoseRate(rev, GetSpectrometerHardware(Capability1024), cfg, s, 600, specifier);
            EXPECT_EQ(r[0].MeanValue, rate) << what;
            EXPECT_EQ(r[0].Specifier, 6) << what;
            EXPECT_EQ(r[0].Deviation, 0) << what;
            EXPECT_EQ(r[0].Minimum, rate) << what;
            EXPECT_EQ(r[0].Maximum, rate) << what;

            // the Cs peak, worked through the peak functions
            const TSpectrometerHardware hw = GetSpectrometerHardware(Capability1024);
            int32_t net = 0, u = 0;
            if (mode == 5) {
                const int32_t a = EnergyToSpectrumChannel(662, rev, cfg, hw);
                EXPECT_EQ(a, 220) << what;
                const double w = rev < 8 ? a * width / 2560.0 : 2.0 * a * width / 1000;
                EXPECT_EQ(FindNaIPeak(1024, s.Channel, a, w, net, u), 0) << what;
            } else {
                const double h = rev < 8 ? 662.0 * width / 2000 : 662.0 * width * 2.56 / 1000;
                const int32_t lo = EnergyToSpectrumChannel(662 - h, rev, cfg, hw);
                const int32_t hi = EnergyToSpectrumChannel(662 + h, rev, cfg, hw);
                EXPECT_EQ(NetAreaTrapezoid(1024, s, lo, hi, net, u), 0) << what;
                EXPECT_GT(u, 0) << what;
            }
            const double eff = 0.5 * 85 * 100 / 10000.0;
            const double value = net / 600.0 / eff, ua = u / 600.0 / eff;
            EXPECT_NEAR(value, 20000 / 600.0 / eff, 0.25 * value) << what;
            EXPECT_DOUBLE_EQ(r[1].MeanValue, value) << what;
            EXPECT_DOUBLE_EQ(r[1].Deviation, double(u * 100) / net) << what;
            EXPECT_DOUBLE_EQ(r[1].Minimum, value - ua) << what;
            EXPECT_DOUBLE_EQ(r[1].Maximum, value + ua) << what;

            // a found peak without efficiency has no activity: invalid
            EXPECT_EQ(r[2].MeanValue, InvalidResultValue) << what;
            EXPECT_EQ(r[2].Minimum, InvalidResultValue) << what;
            EXPECT_EQ(r[2].Maximum, InvalidResultValue) << what;
            EXPECT_EQ(r[2].Deviation, -1) << what;

            // definitions 3 to 5 (energy 0, beyond the spectrum) and the width 0 of mode 5: zeros
            for (size_t i = 4; i < 7; ++i) {
                if (mode == 6 && i == 6)
                    continue;
                EXPECT_EQ(r[i].MeanValue, 0) << what << i;
                EXPECT_EQ(r[i].Deviation, 0) << what << i;
                EXPECT_EQ(r[i].Minimum, 0) << what << i;
                EXPECT_EQ(r[i].Maximum, 0) << what << i;
            }

            // no K-40 peak: mode 5 finds none, mode 6 gives the threshold
            if (mode == 5) {
                EXPECT_EQ(r[3].MeanValue, 0) << what;
                EXPECT_EQ(r[3].Deviation, 0) << what;
            } else {
                EXPECT_GT(r[3].MeanValue, 0) << what;
                EXPECT_EQ(r[3].Deviation, -1) << what;
                EXPECT_EQ(r[3].Minimum, 0) << what;
                EXPECT_EQ(r[3].Maximum, r[3].MeanValue) << what;
            }
        }
    }
}

TEST(EvaluateNaI, ZeroReferenceEfficiencyGivesInvalidPeakNodes)
{
    TSpectrometerConfiguration cfg = NaIConfig(6, 11);
    cfg.NaIPeakDefs.ReferenceEfficiency = 0;
    const TSpectrum s = PeakSpectrum(220.5, 3, 20000);
    PTrackValue head = nullptr;
    ASSERT_EQ(EvaluateNaI(Capability1024, 8, cfg, s, head), 7);
    const auto r = Nodes(head);
    for (size_t i : {1u, 2u, 3u})
        EXPECT_EQ(r[i].MeanValue, InvalidResultValue) << i;
    for (const TResult& v : r)
        EXPECT_TRUE(IsFiniteResult(v));
}

} // namespace
