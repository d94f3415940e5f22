#include "GammaQuantifier.h"
#include "SPEC_ResultCalculations.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------
// A synthetic NaI probe: 1024 ADC channels over 2500 mV, the whole ADC range stored, 3 keV per channel.
constexpr int32_t Capability = 0x040404; // ADC 1024, spectrum 1024, 2500 mV
constexpr uint8_t Revision = 7;
constexpr int32_t SampleTime = 600;

TSpectrometerConfiguration ProbeConfiguration()
{
    TSpectrometerConfiguration c;
    c.ADCResolution = 4;
    c.WindowOffset = 0;
    c.EnergyGain = float(2500.0 / 3072.0);
    c.CalculationMode = 8;
    c.CalibrationConstants[0] = 10;    // W0, keV
    c.CalibrationConstants[1] = 0.05f; // W1
    c.CalibrationConstants[2] = 0;     // W2
    c.CalibrationConstants[3] = 5.0f;  // A0
    c.CalibrationConstants[4] = -0.9f; // B0
    c.CalibrationConstants[5] = 100;   // Ecut
    c.CalibrationConstants[6] = 1e-4f; // m
    c.DetectorType = 1;
    c.DoseRateCal = 95;
    c.PeakList.Mode = 0;
    return c;
}

void AddPeak(TSpectrometerConfiguration& c, const char* name, uint16_t energy, float probability)
{
    auto& p = c.PeakList.Peak[c.PeakList.Size++];
    p.Name = name;
    p.Energy = energy;
    p.Probability = probability;
}

struct Line {
    double channel, sigma, area;
};

std::unique_ptr<TSpectrum> SyntheticSpectrum(const std::vector<Line>& lines, int32_t channels = 1024)
{
    auto s = std::make_unique<TSpectrum>();
    s->SampleTime = SampleTime;
    for (int k = 0; k < channels; ++k) {
        const double x = k + 0.5;
        double v = 2000 * std::exp(-x / 200) + 50;
        for (const Line& l : lines) {
            const double d = (x - l.channel) / l.sigma;
            v += l.area / (l.sigma * std::sqrt(2 * M_PI)) * std::exp(-0.5 * d * d);
        }
        s->Channel[size_t(k)] = int32_t(std::lround(v));
    }
    return s;
}

// ---------------------------------------------------------------------------------------------------
// The probe's lines, worked out by hand: a peak of E keV lies at E * 2500/3072 mV, that is channel
// E * 2500/3072 * 1024/2500 = E / 3, and is (10 + 0.05 E) keV wide, that is (10 + 0.05 E) / 3 channels.
// The lines of the synthetic spectra are drawn 0.95 times as wide as expected.
const Line Cs137Line{220.667, 0.95 * 14.367, 60000}; // 662 keV: width 43.1 keV
const Line K40Line{486.667, 0.95 * 27.667, 20000};   // 1460 keV: width 83 keV
const Line Bi214Line{734.667, 0.95 * 40.067, 15000}; // 2204 keV: width 120.2 keV
const Line Line1120{373.333, 0.95 * 22.0, 9000};     // 1120 keV: width 66 keV

double Tol(double x) { return 1e-9 * std::max(1.0, std::fabs(x)); }

std::vector<TResult> Results(PTrackValue head)
{
    std::vector<TResult> out;
    for (PTrackValue v = head; v; v = v->NextValue)
        out.push_back(v->Result);
    return out;
}

// A node of a found peak: activity a with uncertainty u.
void ExpectFoundNode(const TResult& node, double a, double u, const char* what)
{
    EXPECT_NEAR(node.MeanValue, a, Tol(a)) << what;
    EXPECT_NEAR(node.Maximum, a + u, Tol(a)) << what;
    EXPECT_NEAR(node.Minimum, a - u, Tol(a)) << what;
    EXPECT_NEAR(node.Deviation, u * 100 / a, 1e-9) << what;
}

// A node of a peak that was not found: the detection limit as activity, and the status.
void ExpectLimitNode(const TResult& node, double limit, uint8_t status, const char* what)
{
    EXPECT_EQ(node.MeanValue, 0) << what;
    EXPECT_EQ(node.Deviation, 0) << what;
    EXPECT_EQ(node.Minimum, -double(status)) << what;
    EXPECT_NEAR(node.Maximum, limit, Tol(limit)) << what;
}

// ---------------------------------------------------------------------------------------------------

// Efficiencies of the probe above Ecut = 100 keV: 5 * E^-0.9 (A0 and B0 in single precision):
// 662 keV 0.01446099, 1460 keV 0.00709664, 2204 keV 0.00489869, 356 keV 0.02527348, 1764 keV 0.00598579.
// Activity = counts / 600 s / efficiency / (probability / 100).
TEST(GammaQuantifier, SyntheticNaISpectrumByHand)
{
    TSpectrometerConfiguration cfg = ProbeConfiguration();
    AddPeak(cfg, "Cs137", 662, 85.1f);
    AddPeak(cfg, "K40", 1460, 10.7f);
    AddPeak(cfg, "Bi214", 2204, 4.9f);
    AddPeak(cfg, "Ba133", 356, 62.1f);  // no line in the spectrum
    AddPeak(cfg, "Tl208", 2614, 35.6f); // region beyond the stored window
    AddPeak(cfg, "NoP", 1120, 0.0f);    // no emission probability
    auto sp = SyntheticSpectrum({Cs137Line, K40Line, Bi214Line, Line1120});

    TGammaQuantifierResultList list;
    PTrackValue head = nullptr;
    ASSERT_EQ(EvaluateGammaQuantifier(Capability, Revision, cfg, *sp, list, head), 7);
    ASSERT_EQ(list.Size, 6);
    const auto nodes = Results(head);
    ASSERT_EQ(nodes.size(), 7u);

    // Dose rate: the 0.2 MeV bands end at channels 66, 133, 199, 266 ... 999 (0.2 MeV = 66.67 channels);
    // the counts of each band weighted by the 2-inch polynomial at its centre, summed, * 3.6 / 600 * 0.95.
    EXPECT_EQ(head->Result.Specifier, SpecifierDoseRate);
    EXPECT_NEAR(nodes[0].MeanValue, 6.226423028268458, 1e-12);
    EXPECT_EQ(nodes[0].Minimum, nodes[0].MeanValue);
    EXPECT_EQ(nodes[0].Maximum, nodes[0].MeanValue);
    EXPECT_EQ(nodes[0].Deviation, 0);

    // Every region has 23 bins of s = w/2 channels (s > 1: rebinned). Net counts are
    // ceil(f * 4.9 * (H - (bL + bR)/2)), uncertainties round(f * 1.56065 * sqrt(H + (bL + bR)/4)), from the
    // zero crossings zL, zR of the second derivative (f = (zR - zL)/2) and the smoothed bins at zL, zR and
    // their middle (bL, bR, H).
    const struct {
        const char* what;
        uint8_t status;
        int32_t net, unc;
        double activity, uncertainty; // found: the node's value and its uncertainty
        double limit;                 // not found: the detection limit as activity
    } cases[] = {
        // s 7.183; zL 8.818, zR 13.626: f 2.404; H 16643.78, bL 11688.57, bR 10825.55;
        // 63450 / 600 / 0.01446099 / 0.851 = 8593.16, 560 -> 75.84
        {"Cs137", 0, 63450, 560, 8593.16087967225, 75.84192423351396, 0},
        // s 13.833; zL 8.460, zR 13.029: f 2.285; H 6939.40, bL 5744.50, bR 4850.45;
        // 18382 / 600 / 0.00709664 / 0.107 = 40346.44, 349 -> 766.02
        {"K40", 0, 18382, 349, 40346.44106226952, 766.0160989409239, 0},
        // s 20.033; zL 8.821, zR 13.554: f 2.366; H 4904.86, bL 3865.31, bR 3349.39;
        // 15046 / 600 / 0.00489869 / 0.049 = 104470.59, 302 -> 2096.91
        {"Bi214", 0, 15046, 302, 104470.59441064064, 2096.9107744259913, 0},
        // falling background only: no curvature at bin 11. Limit at bin round(11.61) = 12 holding B = 5187.4:
        // c = 3.29 sqrt(B) + 9 = 245.96, 5 * round(c/2 + sqrt(c^2/4 - B)) = 1120 counts;
        // 1120 / 600 / 0.02527348 / 0.621 = 118.94
        {"Ba133", 2, 0, 0, 0, 0, 118.93512019148564},
        // 871.33 + 4 * 46.9 reaches past channel 1023: no region, no limit
        {"Tl208", 1, 0, 0, 0, 0, 0},
        // found (7245 counts), but without a probability its activity cannot be formed
        {"NoP", 0, 7245, 311, InvalidResultValue, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto& got = list.Peak[i];
        const TResult& node = nodes[i + 1];
        EXPECT_EQ(int(got.Status), int(c.status)) << c.what;
        if (c.status != 0) {
            ExpectLimitNode(node, c.limit, c.status, c.what);
            continue;
        }
        EXPECT_EQ(got.BinCount, 23) << c.what;
        EXPECT_EQ(got.NetCounts, c.net) << c.what;
        EXPECT_EQ(got.CountUncertainty, c.unc) << c.what;
        if (c.activity == InvalidResultValue) {
            EXPECT_EQ(node.MeanValue, InvalidResultValue) << c.what;
            EXPECT_EQ(node.Minimum, InvalidResultValue) << c.what;
            EXPECT_EQ(node.Maximum, InvalidResultValue) << c.what;
            EXPECT_EQ(node.Deviation, -1) << c.what;
        } else {
            ExpectFoundNode(node, c.activity, c.uncertainty, c.what);
        }
    }
    EXPECT_EQ(list.Peak[3].BinCount, 23); // the missing line has a region and thus a limit
    EXPECT_EQ(list.Peak[4].BinCount, 0);
    ReleaseResultChain(head);
}

// The spectrum holds only the Cs-137 line. Cs-137: x 220.667, w 14.367; Bi-214 at 1764 keV: x 588.0,
// w 32.733. Windows (by SumFractionalChannels, fractions of the end channels included):
// Cs-137 G = counts in x -+ 2.56 w = 112336.48, side bands x - 5.12 w .. x - 2.56 w and x + 2.56 w ..
// x + 5.12 w: B = 54849.44; Bi-214 G = 26621.92, B = 29871.00.
TEST(GammaQuantifier, SideBandAndGrossWindowMethods)
{
    TSpectrometerConfiguration cfg = ProbeConfiguration();
    AddPeak(cfg, "Cs137", 662, 85.1f);
    AddPeak(cfg, "Bi214", 1764, 15.3f);
    auto sp = SyntheticSpectrum({Cs137Line});
    const struct {
        const char* what;
        uint8_t method;
        int peak;
        uint8_t status;
        int32_t net, unc;
        double value; // found: the activity; not found: the limit as activity
    } cases[] = {
        // side bands: T = 1.9208 (1 + sqrt(1 + 8 B / 3.8416)) = 651.09; G - B = 57487.04 >= T:
        // net round(G - B) = 57487, unc round(3.8416 sqrt(G)) = 1288; 57487 / 600 / 0.01446099 / 0.851
        {"side bands, Cs137", 1, 0, 0, 57487, 1288, 7785.579818592887},
        // G - B = -3249.09 < T = 480.99: net round(T) = 481 is the limit; 481 / 600 / 0.00598579 / 0.153
        {"side bands, Bi214", 1, 1, 5, 481, -1, 875.3485783312409},
        // gross window: net round(G), unc round(sqrt(G))
        {"gross window, Cs137", 2, 0, 0, 112336, 335, 15213.8900012429},
        {"gross window, Bi214", 2, 1, 0, 26622, 163, 48448.08701109001},
        {"method 7 is the gross window, Cs137", 7, 0, 0, 112336, 335, 15213.8900012429},
        {"method 7 is the gross window, Bi214", 7, 1, 0, 26622, 163, 48448.08701109001},
    };
    for (const auto& c : cases) {
        cfg.PeakList.Mode = c.method;
        TGammaQuantifierResultList list;
        PTrackValue head = nullptr;
        EvaluateGammaQuantifier(Capability, Revision, cfg, *sp, list, head);
        const auto nodes = Results(head);
        const auto& got = list.Peak[size_t(c.peak)];
        EXPECT_EQ(got.BinCount, 0) << c.what; // these methods fill no region
        EXPECT_EQ(int(got.Status), int(c.status)) << c.what;
        EXPECT_EQ(got.NetCounts, c.net) << c.what;
        EXPECT_EQ(got.CountUncertainty, c.unc) << c.what;
        const TResult& node = nodes[size_t(c.peak) + 1];
        if (c.status == 0)
            EXPECT_NEAR(node.MeanValue, c.value, Tol(c.value)) << c.what;
        else
            ExpectLimitNode(node, c.value, c.status, c.what);
        ReleaseResultChain(head);
    }
}

TEST(GammaQuantifier, PeakShapeStatuses)
{
    TSpectrometerConfiguration cfg = ProbeConfiguration();
    AddPeak(cfg, "Cs137", 662, 85.1f);
    const double x = Cs137Line.channel, w = 14.367;
    const struct {
        const char* what;
        std::vector<Line> lines;
        uint8_t status;
    } cases[] = {
        {"expected width", {{x, 0.95 * w, 60000}}, 0},          // found width 1.20 bins of 2
        {"no line on a falling background", {}, 2},
        {"twice as wide", {{x, 2 * w, 60000}}, 4},               // found width 2.08 times the expected
        {"line too weak to be significant", {{x, 0.95 * w, 800}}, 5}, // 375 counts, not above 1.96 * 269
        {"line too weak to be seen", {{x, 0.95 * w, 400}}, 4},   // found width 0.73 times the expected
    };
    for (const auto& c : cases) {
        auto sp = SyntheticSpectrum(c.lines);
        TGammaQuantifierResultList list;
        PTrackValue head = nullptr;
        EvaluateGammaQuantifier(Capability, Revision, cfg, *sp, list, head);
        EXPECT_EQ(int(list.Peak[0].Status), int(c.status)) << c.what;
        ReleaseResultChain(head);
    }
}

TEST(GammaQuantifier, RegionPartlyOutsideTheWindow)
{
    TSpectrometerConfiguration cfg = ProbeConfiguration();
    cfg.WindowOffset = 200; // the window starts at ADC channel 200 (600 keV)
    AddPeak(cfg, "Cs137", 662, 85.1f);
    auto sp = SyntheticSpectrum({});
    TGammaQuantifierResultList list;
    PTrackValue head = nullptr;
    EvaluateGammaQuantifier(Capability, Revision, cfg, *sp, list, head);
    EXPECT_EQ(list.Peak[0].BinCount, 0);
    EXPECT_EQ(list.Peak[0].Status, 1);
    EXPECT_EQ(head->NextValue->Result.Minimum, -1);
    EXPECT_EQ(head->NextValue->Result.Maximum, 0); // no region, no limit
    ReleaseResultChain(head);
}

TEST(GammaQuantifier, DegenerateInputsGiveMarkers)
{
    auto sp = SyntheticSpectrum({});
    const struct {
        const char* what;
        void (*change)(TSpectrometerConfiguration&, TSpectrum&);
        double rate;     // -2: anything finite
        uint8_t status;  // of the single peak
        double activity; // MeanValue (status 0) or Maximum
    } cases[] = {
        {"sample time 0", [](TSpectrometerConfiguration&, TSpectrum& s) { s.SampleTime = 0; }, -1, 2, -1},
        {"negative sample time", [](TSpectrometerConfiguration&, TSpectrum& s) { s.SampleTime = -5; }, -1, 2, -1},
        {"peak energy 0", [](TSpectrometerConfiguration& c, TSpectrum&) { c.PeakList.Peak[0].Energy = 0; }, -2, 1, -2},
        {"gain 0", [](TSpectrometerConfiguration& c, TSpectrum&) { c.EnergyGain = 0; }, -2, 1, -2},
        {"zero efficiency", [](TSpectrometerConfiguration& c, TSpectrum&) { c.CalibrationConstants[3] = 0; }, -2, 2, -1},
        {"efficiency not a number",
         [](TSpectrometerConfiguration& c, TSpectrum&) { c.CalibrationConstants[3] = std::nanf(""); }, -2, 2, -1},
        {"probability 0", [](TSpectrometerConfiguration& c, TSpectrum&) { c.PeakList.Peak[0].Probability = 0; }, -2, 2, -1},
        {"width not a number",
         [](TSpectrometerConfiguration& c, TSpectrum&) { c.CalibrationConstants[0] = std::nanf(""); }, -2, 1, -2},
        {"negative width",
         [](TSpectrometerConfiguration& c, TSpectrum&) { c.CalibrationConstants[0] = -1000; }, -2, 1, -2},
    };
    for (const auto& c : cases) {
        TSpectrometerConfiguration cfg = ProbeConfiguration();
        AddPeak(cfg, "Cs137", 662, 85.1f);
        auto s = std::make_unique<TSpectrum>(*sp); // no line: status 2 where a region can be formed
        c.change(cfg, *s);
        TGammaQuantifierResultList list;
        PTrackValue head = nullptr;
        EXPECT_EQ(EvaluateGammaQuantifier(Capability, Revision, cfg, *s, list, head), 2) << c.what;
        for (const TResult& r : Results(head)) {
            EXPECT_TRUE(std::isfinite(r.MeanValue) && std::isfinite(r.Deviation) && std::isfinite(r.Minimum)
                        && std::isfinite(r.Maximum))
                << c.what;
        }
        if (c.rate != -2) {
            EXPECT_EQ(head->Result.MeanValue, c.rate) << c.what;
        }
        EXPECT_EQ(list.Peak[0].Status, c.status) << c.what;
        const TResult& peak = head->NextValue->Result;
        if (c.activity == -1) {
            EXPECT_EQ(peak.Maximum, -1) << c.what;
        } else { // no region: a limit of 0 counts
            EXPECT_EQ(peak.Maximum, 0) << c.what;
        }
        ReleaseResultChain(head);
    }
}

// A peak that is found but whose activity cannot be formed (no emission probability, no sample time) must
// not read as a value: its node carries the invalid form of every other evaluation.
TEST(GammaQuantifier, FoundPeakWithoutActivityIsInvalid)
{
    // A line of 60000 counts at 662 keV is found (status 0).
    const Line cs137 = Cs137Line;
    const struct {
        const char* what;
        float probability;
        int32_t sampleTime;
    } cases[] = {
        {"probability 0", 0.0f, SampleTime},
        {"sample time 0", 85.1f, 0},
    };
    for (const auto& c : cases) {
        TSpectrometerConfiguration cfg = ProbeConfiguration();
        AddPeak(cfg, "Cs137", 662, c.probability);
        auto sp = SyntheticSpectrum({cs137});
        sp->SampleTime = c.sampleTime;
        TGammaQuantifierResultList list;
        PTrackValue head = nullptr;
        EXPECT_EQ(EvaluateGammaQuantifier(Capability, Revision, cfg, *sp, list, head), 2) << c.what;
        EXPECT_EQ(int(list.Peak[0].Status), int(gpsFound)) << c.what;
        EXPECT_GT(list.Peak[0].NetCounts, 0) << c.what;
        const TResult& node = head->NextValue->Result;
        EXPECT_EQ(node.MeanValue, InvalidResultValue) << c.what;
        EXPECT_EQ(node.Minimum, InvalidResultValue) << c.what;
        EXPECT_EQ(node.Maximum, InvalidResultValue) << c.what;
        EXPECT_EQ(node.Deviation, -1) << c.what;
        ReleaseResultChain(head);
    }
}

TEST(GammaQuantifier, AtMostSevenPeaks)
{
    TSpectrometerConfiguration cfg = ProbeConfiguration();
    for (int i = 0; i < 7; ++i)
        AddPeak(cfg, "P", uint16_t(300 + 200 * i), 50);
    cfg.PeakList.Size = 200; // as a block may announce
    auto sp = SyntheticSpectrum({});
    TGammaQuantifierResultList list;
    PTrackValue head = nullptr;
    EXPECT_EQ(EvaluateGammaQuantifier(Capability, Revision, cfg, *sp, list, head), 8);
    EXPECT_EQ(list.Size, 7);
    EXPECT_EQ(Results(head).size(), 8u);
    ReleaseResultChain(head);
}

TEST(DoseRate, DetectorTypesAndCalibration)
{
    TSpectrometerConfiguration cfg = ProbeConfiguration();
    auto sp = SyntheticSpectrum({});
    const TSpectrometerHardware hw = GetSpectrometerHardware(Capability);
    int32_t specifier = 0;

    cfg.DoseRateCal = 0;
    EXPECT_EQ(CalculateDoseRate(Revision, hw, cfg, *sp, 600, specifier), 0);
    EXPECT_EQ(specifier, SpecifierDoseRate);

    // The background alone: sum over the 1024 channels of round(2000 e^(-(k + 0.5)/200) + 50) = 448799.
    cfg.DetectorType = 0;
    EXPECT_DOUBLE_EQ(CalculateDoseRate(Revision, hw, cfg, *sp, 600, specifier), 448799.0 / 600);
    EXPECT_EQ(specifier, SpecifierCountRate);

    // Other detector types weigh each 0.2 MeV band by its centre energy.
    cfg.DetectorType = 3;
    cfg.DoseRateCal = 100;
    auto one = std::make_unique<TSpectrum>();
    one->Channel[100] = 1000; // 300 keV: band 0.2-0.4 MeV, centre 0.3
    EXPECT_NEAR(CalculateDoseRate(Revision, hw, cfg, *one, 3600, specifier), 0.3 * 1000 * 3.6 / 3600, 1e-12);
}

TEST(GammaTools, Efficiency)
{
    const TEfficiencyCalibration cal{2.0f, -0.5f, 200, 0.001f};
    const TEfficiencyCalibration as100{2.0f, -0.5f, 100, 0.001f};
    for (double E : {50.0, 100.0, 150.0, 400.0})
        EXPECT_DOUBLE_EQ(GetEfficiency(E, cal), GetEfficiency(E, as100)) << E;
    EXPECT_DOUBLE_EQ(GetEfficiency(400, as100), 0.1); // 2 / sqrt(400)
    // Below the cut the straight line m E + (2 / sqrt(100) - 100 m) with m = 0.001 (single precision):
    // 0.08 + 0.2 - 0.1 = 0.18.
    EXPECT_NEAR(GetEfficiency(80, as100), 0.18, 1e-9);
    const TEfficiencyCalibration low{2.0f, -0.5f, 49, 0};
    EXPECT_DOUBLE_EQ(GetEfficiency(100, low), GetEfficiency(100, as100));

    TZEMTPeak p;
    p.Energy = 400;
    p.Probability = 50;
    EXPECT_DOUBLE_EQ(CountsToActivity(p, 1000, 100, as100), 200); // 1000 / 100 s / 0.1 / 0.5
    EXPECT_EQ(CountsToActivity(p, 1000, 0, as100), -1);
    p.Probability = 0;
    EXPECT_EQ(CountsToActivity(p, 1000, 100, as100), -1);
}

TEST(GammaTools, PeakPositionInSinglePrecision)
{
    TSpectrometerConfiguration cfg;
    cfg.EnergyGain = 0.5f;
    cfg.EnergyOffset = 1.0f;
    cfg.ECal2 = 1e-5f;
    cfg.Ecal3 = 1e-9f;
    const uint16_t E = 4001;
    // E^2 = 16008001 fits single precision; E^3 = 64048012001 becomes 64048013312 there (1311 more).
    // V = 1 + 0.5 * 4001 + 1e-5 * 16008001 + 1e-9 * 64048013312 with the coefficients in single precision
    // = 2225.6280174566373 mV (with the exact cube it would be 1.3e-6 mV less); * 1024 / 2500:
    EXPECT_DOUBLE_EQ(GammaPeakChannel(E, 2500, 1024, cfg), 911.6172359502386);
    EXPECT_EQ(GammaPeakChannel(E, 0, 1024, cfg), -1);

    // W = 3 + 0.02 * 4001 + 1e-6 * 16008001 (coefficients in single precision) = 99.0279991709973 keV.
    cfg.CalibrationConstants = {3, 0.02f, 1e-6f};
    EXPECT_DOUBLE_EQ(PeakWidth(E, cfg), 99.0279991709973);
    EXPECT_DOUBLE_EQ(PeakWidthChannels(800, E, cfg), 19.800649671781514); // 800 * W / 4001
    EXPECT_EQ(PeakWidthChannels(800, 0, cfg), -1);
}

TEST(GammaTools, FiltersAndWindows)
{
    const double ramp[] = {0, 1, 4, 9, 16, 25, 36, 49, 64}; // x^2: second derivative 2 everywhere
    double d[9], s[9];
    ApplyFilter7(SecondDerivativeFilter, ramp, 9, d);
    ApplyFilter7(SmoothingFilter, ramp, 9, s);
    for (int j : {0, 1, 2, 6, 7, 8}) {
        EXPECT_EQ(d[j], 0) << j;
        EXPECT_EQ(s[j], 0) << j;
    }
    for (int j = 3; j <= 5; ++j) {
        EXPECT_DOUBLE_EQ(d[j], 84.0 / 42); // sum w(k) k^2 = 84 for the quadratic
        EXPECT_DOUBLE_EQ(s[j], j * j);     // quadratic smoothing keeps a parabola
    }

    auto sp = std::make_unique<TSpectrum>();
    for (int k = 0; k < 64; ++k)
        sp->Channel[size_t(k)] = k;
    double sum = 0;
    ASSERT_TRUE(SumFractionalChannels(10.25, 12.5, *sp, 64, 0, sum));
    EXPECT_DOUBLE_EQ(sum, 0.75 * 10 + 11 + 0.5 * 12);
    ASSERT_TRUE(SumFractionalChannels(14.25, 16.5, *sp, 64, 4, sum)); // window offset 4
    EXPECT_DOUBLE_EQ(sum, 0.75 * 10 + 11 + 0.5 * 12);
    EXPECT_FALSE(SumFractionalChannels(3.5, 6, *sp, 64, 4, sum));
    EXPECT_FALSE(SumFractionalChannels(60, 68.5, *sp, 64, 4, sum));
    EXPECT_FALSE(SumFractionalChannels(20, 10, *sp, 64, 0, sum));
    EXPECT_FALSE(SumFractionalChannels(std::nan(""), 10, *sp, 64, 0, sum));
    EXPECT_FALSE(SumFractionalChannels(1e300, 1e301, *sp, 64, 0, sum));

    std::array<double, MaxRegionBins> bins{};
    bins[3] = 100;
    // c = 3.29 * 10 + 9 = 41.9; 5 * round(20.95 + sqrt(438.9025 - 100)) = 5 * round(39.359..) = 195
    EXPECT_EQ(DetectionLimitCounts(8, bins, 3.4), 195);
    EXPECT_EQ(DetectionLimitCounts(8, bins, 2.5), 5 * 9); // halves go to even: bin 2 holds 0 -> 5 * round(9)
    EXPECT_EQ(DetectionLimitCounts(3, bins, 3), 0);
    EXPECT_EQ(DetectionLimitCounts(0, bins, 0), 0);
    EXPECT_EQ(DetectionLimitCounts(8, bins, -2), 0);
    bins[3] = -50; // a corrupt record
    EXPECT_EQ(DetectionLimitCounts(8, bins, 3), 0);
}

TEST(GammaTools, FlatRegionHasNoCurvature)
{
    TGammaPeakResult r;
    r.BinCount = 22;
    r.ExpectedWidth = 2;
    r.Bins.fill(300);
    FindPeakInRegion(r);
    EXPECT_EQ(r.Status, 2);
    r.BinCount = 6;
    FindPeakInRegion(r);
    EXPECT_EQ(r.Status, 1);
    r.BinCount = 25; // more than a region holds
    FindPeakInRegion(r);
    EXPECT_EQ(r.Status, 1);
}

TEST(GammaTools, SideBandsByHand)
{
    auto sp = std::make_unique<TSpectrum>();
    for (int k = 0; k < 1024; ++k)
        sp->Channel[size_t(k)] = 100;
    TGammaPeakResult r;
    NetAreaSideBands(500, 10, *sp, 1024, 0, r);
    // G = 51.2 * 100, B = 2 * 25.6 * 100: nothing above the background; the threshold
    // 1.9208 (1 + sqrt(1 + 8 * 5120 / 3.8416)) = 200.27 is reported.
    EXPECT_EQ(r.Status, 5);
    EXPECT_EQ(r.NetCounts, 200);
    EXPECT_EQ(r.CountUncertainty, -1);

    for (int k = 490; k < 510; ++k)
        sp->Channel[size_t(k)] += 50; // 1000 counts inside the peak window
    NetAreaSideBands(500, 10, *sp, 1024, 0, r);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.NetCounts, 1000);
    EXPECT_EQ(r.CountUncertainty, 301); // round(3.8416 * sqrt(6120) = 300.53)

    NetAreaSideBands(20, 10, *sp, 1024, 0, r); // left band below channel 0
    EXPECT_EQ(r.Status, 1);

    TGammaPeakResult g;
    GrossAreaWindow(500, 10, *sp, 1024, 0, g);
    EXPECT_EQ(g.Status, 0);
    EXPECT_EQ(g.NetCounts, 6120);
    EXPECT_EQ(g.CountUncertainty, 78); // round(78.23)
    for (int k = 0; k < 1024; ++k)
        sp->Channel[size_t(k)] = 0;
    GrossAreaWindow(500, 10, *sp, 1024, 0, g);
    EXPECT_EQ(g.Status, 5);
    EXPECT_EQ(g.NetCounts, 1);
    EXPECT_EQ(g.CountUncertainty, -1);
}

// The bounds of a rebinned region are whole multiples of the bin width s = w/2 apart, so the number of bins
// is fixed by them; a running start that drifts below the upper bound must not add a bin.
TEST(GammaTools, RebinnedRegionHoldsTheBinsBetweenItsBounds)
{
    const struct {
        const char* what;
        double x, w;
        double lo;        // first bin start
        double position;  // (x - lo) / s
    } cases[] = {
        // s = 1.05; lo = 1.05 * floor(81.6 / 1.05 = 77.71) - 3.15 = 77.7; hi = 1.05 * ceil(98.4 / 1.05 = 93.71)
        // + 3.15 = 101.85; (101.85 - 77.7) / 1.05 = 23 bins; (90 - 77.7) / 1.05 = 11.714285...
        {"peak at 90, width 2.1", 90.0, 2.1, 77.7, 12.3 / 1.05},
        // s = 1.01; lo = 1.01 * floor(235.37 / 1.01 = 233.04) - 3.03 = 232.3; hi = 1.01 * ceil(251.53 / 1.01
        // = 249.04) + 3.03 = 255.53, still in channel 255 of 256; 23 bins, the last 254.52 .. 255.53
        {"peak near the top of the window", 243.45, 2.02, 232.3, 11.15 / 1.01},
        // s = 1.025; lo = 1.025 * floor(21.8 / 1.025 = 21.27) - 3.075 = 18.45; hi = 1.025 * ceil(38.2 / 1.025
        // = 37.27) + 3.075 = 42.025; 23 bins
        {"peak at 30, width 2.05", 30.0, 2.05, 18.45, 11.55 / 1.025},
    };
    auto flat = std::make_unique<TSpectrum>();
    for (int k = 0; k < 256; ++k)
        flat->Channel[size_t(k)] = 100;
    for (const auto& c : cases) {
        TGammaPeakResult r;
        RebinPeakRegion(c.x, c.w, *flat, 256, 0, r);
        EXPECT_EQ(r.BinCount, 23) << c.what;
        EXPECT_DOUBLE_EQ(r.BinWidth, c.w / 2) << c.what;
        EXPECT_NEAR(r.PeakPosition, c.position, 1e-9) << c.what;
        // Every bin of a flat spectrum holds s channels' worth: 100 * s.
        for (int k = 0; k < r.BinCount && k < MaxRegionBins; ++k)
            EXPECT_NEAR(r.Bins[size_t(k)], 100 * c.w / 2, 1e-9) << c.what << ", bin " << k;
        // A flat region has no curvature, whatever rounding the bin edges carry.
        FindPeakInRegion(r);
        EXPECT_EQ(int(r.Status), int(gpsNoCurvature)) << c.what;
    }
}

TEST(GammaTools, RebinningWithoutAndWith)
{
    auto sp = std::make_unique<TSpectrum>();
    for (int k = 0; k < 1024; ++k)
        sp->Channel[size_t(k)] = k;
    TGammaPeakResult r;
    // w = 2: s = 1, not rebinned: channels floor(x - 8) - 3 .. ceil(x + 8) + 3 - 1.
    RebinPeakRegion(100.5, 2, *sp, 1024, 0, r);
    EXPECT_EQ(r.BinWidth, 1);
    // i1 = 92 - 3 = 89, i2 = 109 + 3 = 112
    EXPECT_EQ(r.BinCount, 112 - 89);
    EXPECT_EQ(r.Bins[0], 89);
    EXPECT_DOUBLE_EQ(r.PeakPosition, 100.5 - 89);
    EXPECT_EQ(r.ExpectedWidth, 2);

    // w = 5: s = 2.5, lo = 2.5 * floor(80 / 2.5) - 7.5 = 72.5, hi = 2.5 * ceil(120 / 2.5) + 7.5 = 127.5
    RebinPeakRegion(100, 5, *sp, 1024, 0, r);
    EXPECT_EQ(r.BinWidth, 2.5);
    EXPECT_EQ(r.BinCount, 22);
    EXPECT_DOUBLE_EQ(r.PeakPosition, (100 - 72.5) / 2.5);
    EXPECT_EQ(r.ExpectedWidth, 2);
    // bin 0 covers 72.5 .. 75: half of channel 72, channels 73 and 74, nothing of 75.
    EXPECT_DOUBLE_EQ(r.Bins[0], 0.5 * 72 + 73 + 74);
    EXPECT_DOUBLE_EQ(r.Bins[1], 75 + 76 + 0.5 * 77);

    RebinPeakRegion(100, 5, *sp, 120, 0, r); // region past the window end
    EXPECT_EQ(r.BinCount, 0);
    RebinPeakRegion(100, 5, *sp, 1024, 80, r); // region before the window start
    EXPECT_EQ(r.BinCount, 0);
}

} // namespace
