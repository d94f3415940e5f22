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
// Independent reference of the quantifier's arithmetic, written from the formulas rather than from the
// implementation: a bin is the integral over [p, p+s) of the spectrum read as a step function.
struct Reference {
    const TSpectrometerConfiguration& cfg;
    const TSpectrum& sp;
    int32_t n = 1024;
    double vRef = 2500;
    double adc = 1024;

    double position(uint16_t E) const
    {
        const float e = float(E), e2 = e * e, e3 = e2 * e;
        const double v = cfg.EnergyOffset + double(cfg.EnergyGain) * E + double(cfg.ECal2) * e2
                         + double(cfg.Ecal3) * e3;
        return v * adc / vRef;
    }
    double width(uint16_t E, double p) const
    {
        const auto& c = cfg.CalibrationConstants;
        const float e = float(E);
        return p * (double(c[0]) + double(c[1]) * E + double(c[2]) * double(e * e)) / E;
    }
    double integral(double a, double b) const
    {
        double s = 0;
        for (int k = int(std::floor(a)); k <= int(std::floor(b)); ++k) {
            const double lo = std::max<double>(a, k), hi = std::min<double>(b, k + 1);
            if (hi > lo)
                s += (hi - lo) * sp.Channel[size_t(k)];
        }
        return s;
    }
    static std::vector<double> filter(const std::vector<double>& v, const int (&w)[7], double div)
    {
        std::vector<double> out(v.size(), 0.0);
        for (size_t j = 3; j + 3 < v.size(); ++j) {
            double s = 0;
            for (int k = 0; k < 7; ++k)
                s += w[k] * v[j + size_t(k) - 3];
            out[j] = s / div;
        }
        return out;
    }

    struct Peak {
        uint8_t status = 1;
        int32_t net = 0, unc = 0, limit = 0;
    };

    Peak peakShape(uint16_t E) const
    {
        Peak r;
        const double x = position(E), w = width(E, x), s = w / 2;
        EXPECT_GT(s, 1) << "the synthetic peaks are meant to be rebinned";
        const double lo = s * std::floor((x - 4 * w) / s) - 3 * s;
        const double hi = s * std::ceil((x + 4 * w) / s) + 3 * s;
        const double pos = (x - lo) / s;
        if (lo < 0 || hi >= n)
            return r; // no region, no limit
        std::vector<double> bins;
        for (int i = 0; lo + i * s < hi - 1e-9; ++i)
            bins.push_back(integral(lo + i * s, lo + (i + 1) * s));
        const int m = int(bins.size());
        // detection limit at the expected position
        const double B = bins[size_t(std::nearbyint(pos))];
        const double c = 3.29 * std::sqrt(B) + 9;
        r.limit = int32_t(5 * std::nearbyint(c / 2 + std::sqrt(c * c / 4 - B)));

        static const int d2[7] = {5, 0, -3, -4, -3, 0, 5};
        static const int sg[7] = {-2, 3, 6, 7, 6, 3, -2};
        const auto D = filter(bins, d2, 42), S = filter(bins, sg, 21);
        const int mid = m / 2;
        if (D[size_t(mid)] >= 0) {
            r.status = 2;
            return r;
        }
        int l = mid, rr = mid;
        while (l >= 1 && D[size_t(l)] < 0)
            --l;
        while (rr < m - 1 && D[size_t(rr)] < 0)
            ++rr;
        if (l < 1 || rr >= m - 1) {
            r.status = 3;
            return r;
        }
        const double zL = l + D[size_t(l)] / (D[size_t(l)] - D[size_t(l) + 1]);
        const double zR = rr - D[size_t(rr)] / (D[size_t(rr)] - D[size_t(rr) - 1]);
        const double f = (zR - zL) / 2, z = (zL + zR) / 2;
        auto lin = [&](double at) {
            const int k = int(std::floor(at));
            return std::max(0.0, S[size_t(k)] + (S[size_t(k) + 1] - S[size_t(k)]) * (at - k));
        };
        const double bL = lin(zL), bR = lin(zR), H = lin(z);
        const double ratio = f / 2;
        if (!(ratio > 0.9 && ratio < 1.5)) {
            r.status = 4;
            return r;
        }
        r.net = int32_t(std::ceil(f * 4.9 * (H - (bL + bR) * 0.5)));
        if (r.net <= 0) {
            r.status = 4;
            return r;
        }
        r.unc = int32_t(std::nearbyint(f * 1.56065 * std::sqrt(H + (bL + bR) * 0.25)));
        r.status = r.net > 1.96 * r.unc ? 0 : 5;
        return r;
    }

    double efficiency(double E) const
    {
        const auto& c = cfg.CalibrationConstants;
        const double a0 = c[3], b0 = c[4], cut = c[5], m = c[6];
        return E > cut ? a0 * std::pow(E, b0) : m * E + a0 * std::pow(cut, b0) - m * cut;
    }
    double activity(const TZEMTPeak& p, double counts) const
    {
        return counts / SampleTime / efficiency(p.Energy) / (p.Probability / 100.0);
    }

    double doseRate() const
    {
        // Channel holding an energy: V = gain * E (no offset, no curvature in this probe).
        auto channelOf = [&](double keV) {
            const double v = double(cfg.EnergyGain) * keV;
            return int(std::floor(v * adc / vRef));
        };
        double sum = 0;
        int lo = 0;
        for (int bin = 0; bin < 15; ++bin) {
            const double edge = 0.2 * (bin + 1), centre = 0.1 + 0.2 * bin;
            int hi = channelOf(edge * 1000);
            if (hi > n - 2 || hi < 0)
                hi = n - 2;
            if (lo >= n - 2)
                break;
            double counts = 0;
            for (int k = lo; k <= hi; ++k)
                counts += sp.Channel[size_t(k)];
            const double E = centre;
            const double g = 0.0005756 * std::pow(E, 4) - 0.001314 * std::pow(E, 3)
                             + 0.002226 * E * E - 0.00004953 * E + 0.00001867;
            sum += g * counts;
            lo = hi + 1;
        }
        return sum * 3.6 / SampleTime * cfg.DoseRateCal / 100;
    }
};

const TSpectrum& EmptySpectrum()
{
    static const auto empty = std::make_unique<TSpectrum>();
    return *empty;
}

double Tol(double x) { return 1e-9 * std::max(1.0, std::fabs(x)); }

std::vector<TResult> Results(PTrackValue head)
{
    std::vector<TResult> out;
    for (PTrackValue v = head; v; v = v->NextValue)
        out.push_back(v->Result);
    return out;
}

// ---------------------------------------------------------------------------------------------------

TEST(GammaQuantifier, SyntheticNaISpectrumAgainstTheFormulas)
{
    TSpectrometerConfiguration cfg = ProbeConfiguration();
    AddPeak(cfg, "Cs137", 662, 85.1f);
    AddPeak(cfg, "K40", 1460, 10.7f);
    AddPeak(cfg, "Bi214", 2204, 4.9f);
    AddPeak(cfg, "Ba133", 356, 62.1f);  // no line in the spectrum
    AddPeak(cfg, "Tl208", 2614, 35.6f); // region beyond the stored window
    AddPeak(cfg, "NoP", 1120, 0.0f);    // no emission probability

    Reference ref{cfg, EmptySpectrum()};
    auto lineAt = [&](uint16_t E, double area) {
        const double x = ref.position(E);
        return Line{x, 0.95 * ref.width(E, x), area};
    };
    auto sp = SyntheticSpectrum({lineAt(662, 60000), lineAt(1460, 20000), lineAt(2204, 15000),
                                 lineAt(1120, 9000)});
    Reference r{cfg, *sp};

    TGammaQuantifierResultList list;
    PTrackValue head = nullptr;
    ASSERT_EQ(EvaluateGammaQuantifier(Capability, Revision, cfg, *sp, list, head), 7);
    ASSERT_EQ(list.Size, 6);
    const auto nodes = Results(head);
    ASSERT_EQ(nodes.size(), 7u);

    EXPECT_EQ(head->Result.Specifier, SpecifierDoseRate);
    EXPECT_NEAR(nodes[0].MeanValue, r.doseRate(), 1e-12 * std::fabs(r.doseRate()));
    EXPECT_GT(nodes[0].MeanValue, 0);
    EXPECT_EQ(nodes[0].Minimum, nodes[0].MeanValue);
    EXPECT_EQ(nodes[0].Maximum, nodes[0].MeanValue);
    EXPECT_EQ(nodes[0].Deviation, 0);

    const uint8_t expectedStatus[] = {0, 0, 0, 2, 1, 0};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(cfg.PeakList.Peak[size_t(i)].Name.toStdString());
        const TZEMTPeak& p = cfg.PeakList.Peak[size_t(i)];
        const auto want = r.peakShape(p.Energy);
        const auto& got = list.Peak[size_t(i)];
        EXPECT_EQ(got.Status, want.status);
        EXPECT_EQ(got.Status, expectedStatus[i]);
        const TResult& node = nodes[size_t(i) + 1];
        if (want.status == 0) {
            EXPECT_EQ(got.NetCounts, want.net);
            EXPECT_EQ(got.CountUncertainty, want.unc);
            if (p.Probability > 0) {
                const double a = r.activity(p, want.net), u = r.activity(p, want.unc);
                EXPECT_NEAR(node.MeanValue, a, 1e-9 * a);
                EXPECT_NEAR(node.Maximum, a + u, 1e-9 * a);
                EXPECT_NEAR(node.Minimum, a - u, 1e-9 * a);
                EXPECT_NEAR(node.Deviation, u * 100 / a, 1e-9);
            } else {
                EXPECT_EQ(node.MeanValue, -1); // no probability: activities of -1
                EXPECT_EQ(node.Maximum, -2);
                EXPECT_EQ(node.Minimum, 0);
            }
        } else {
            EXPECT_EQ(node.MeanValue, 0);
            EXPECT_EQ(node.Deviation, 0);
            EXPECT_EQ(node.Minimum, -double(want.status));
            EXPECT_NEAR(node.Maximum, r.activity(p, want.limit), Tol(node.Maximum));
        }
    }
    // The strong lines are found with roughly the right size: net counts scale with the line areas.
    EXPECT_GT(list.Peak[0].NetCounts, list.Peak[1].NetCounts);
    EXPECT_GT(list.Peak[1].NetCounts, list.Peak[2].NetCounts);
    EXPECT_GT(list.Peak[3].BinCount, 0); // the missing line has a region and thus a limit
    EXPECT_GT(nodes[4].Maximum, 0);
    EXPECT_EQ(list.Peak[4].BinCount, 0);
    ReleaseResultChain(head);
}

TEST(GammaQuantifier, SideBandAndGrossWindowMethods)
{
    TSpectrometerConfiguration cfg = ProbeConfiguration();
    AddPeak(cfg, "Cs137", 662, 85.1f);
    AddPeak(cfg, "Bi214", 1764, 15.3f);
    Reference ref{cfg, EmptySpectrum()};
    const double x = ref.position(662), w = ref.width(662, x);
    auto sp = SyntheticSpectrum({{x, 0.95 * w, 60000}});
    Reference r{cfg, *sp};

    for (uint8_t method : {1, 2, 7}) {
        SCOPED_TRACE(int(method));
        cfg.PeakList.Mode = method;
        TGammaQuantifierResultList list;
        PTrackValue head = nullptr;
        EvaluateGammaQuantifier(Capability, Revision, cfg, *sp, list, head);
        const auto nodes = Results(head);
        for (int i = 0; i < 2; ++i) {
            const TZEMTPeak& p = cfg.PeakList.Peak[size_t(i)];
            const double px = r.position(p.Energy), pw = r.width(p.Energy, px);
            const double G = r.integral(px - 2.56 * pw, px + 2.56 * pw);
            const double B = r.integral(px - 5.12 * pw, px - 2.56 * pw)
                             + r.integral(px + 2.56 * pw, px + 5.12 * pw);
            const auto& got = list.Peak[size_t(i)];
            EXPECT_EQ(got.BinCount, 0); // these methods fill no region
            int32_t net, unc, limit = 0;
            uint8_t status;
            if (method == 1) {
                const double T = 1.9208 * (1 + std::sqrt(1 + 8 * B / 3.8416));
                if (G - B >= T) {
                    net = int32_t(std::nearbyint(G - B)), unc = int32_t(std::nearbyint(3.8416 * std::sqrt(G)));
                    status = 0;
                } else {
                    net = int32_t(std::nearbyint(T)), unc = -1, status = 5, limit = net;
                }
            } else {
                net = int32_t(std::nearbyint(G)), unc = int32_t(std::nearbyint(std::sqrt(G))), status = 0;
            }
            EXPECT_EQ(got.Status, status) << i;
            EXPECT_EQ(got.NetCounts, net) << i;
            EXPECT_EQ(got.CountUncertainty, unc) << i;
            const TResult& node = nodes[size_t(i) + 1];
            if (status == 0) {
                EXPECT_NEAR(node.MeanValue, r.activity(p, net), 1e-9 * node.MeanValue);
            } else {
                EXPECT_EQ(node.MeanValue, 0);
                EXPECT_EQ(node.Minimum, -5);
                EXPECT_NEAR(node.Maximum, r.activity(p, limit), Tol(node.Maximum));
            }
        }
        EXPECT_EQ(list.Peak[0].Status, 0); // the line is there for every method
        if (method == 1) {
            EXPECT_EQ(list.Peak[1].Status, 5); // background only: below the threshold
        }
        ReleaseResultChain(head);
    }
}

TEST(GammaQuantifier, PeakShapeStatuses)
{
    TSpectrometerConfiguration cfg = ProbeConfiguration();
    AddPeak(cfg, "Cs137", 662, 85.1f);
    Reference ref{cfg, EmptySpectrum()};
    const double x = ref.position(662), w = ref.width(662, x);
    const struct {
        const char* what;
        std::vector<Line> lines;
        uint8_t status;
    } cases[] = {
        {"expected width", {{x, 0.95 * w, 60000}}, 0},
        {"no line on a falling background", {}, 2},
        {"twice as wide", {{x, 2 * w, 60000}}, 4},
        {"line too weak to be significant", {{x, 0.95 * w, 800}}, 5},
        {"line too weak to be seen", {{x, 0.95 * w, 400}}, 4},
    };
    for (const auto& c : cases) {
        auto sp = SyntheticSpectrum(c.lines);
        TGammaQuantifierResultList list;
        PTrackValue head = nullptr;
        EvaluateGammaQuantifier(Capability, Revision, cfg, *sp, list, head);
        EXPECT_EQ(list.Peak[0].Status, c.status) << c.what;
        EXPECT_EQ(Reference({cfg, *sp}).peakShape(662).status, c.status) << c.what;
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
        ASSERT_EQ(EvaluateGammaQuantifier(Capability, Revision, cfg, *s, list, head), 2) << c.what;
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

    cfg.DetectorType = 0;
    double total = 0;
    for (int k = 0; k < 1024; ++k)
        total += sp->Channel[size_t(k)];
    EXPECT_DOUBLE_EQ(CalculateDoseRate(Revision, hw, cfg, *sp, 600, specifier), total / 600);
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
    EXPECT_DOUBLE_EQ(GetEfficiency(400, as100), 2.0 * std::pow(400.0, -0.5));
    const double m = 0.001f;
    EXPECT_DOUBLE_EQ(GetEfficiency(80, as100), m * 80 + 2.0 * std::pow(100.0, -0.5) - m * 100);
    const TEfficiencyCalibration low{2.0f, -0.5f, 49, 0};
    EXPECT_DOUBLE_EQ(GetEfficiency(100, low), GetEfficiency(100, as100));

    TZEMTPeak p;
    p.Energy = 400;
    p.Probability = 50;
    EXPECT_DOUBLE_EQ(CountsToActivity(p, 1000, 100, as100), 1000.0 / 100 / (2.0 / 20) / 0.5);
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
    const float e = 4001.0f, e2 = e * e, e3 = e2 * e; // e3 is rounded to single precision
    const double v = 1.0 + 0.5 * 4001 + double(1e-5f) * e2 + double(1e-9f) * e3;
    EXPECT_EQ(GammaPeakChannel(E, 2500, 1024, cfg), v * 1024 / 2500);
    EXPECT_EQ(GammaPeakChannel(E, 0, 1024, cfg), -1);

    cfg.CalibrationConstants = {3, 0.02f, 1e-6f};
    const double W = 3 + double(0.02f) * 4001 + double(1e-6f) * e2;
    EXPECT_EQ(PeakWidth(E, cfg), W);
    EXPECT_EQ(PeakWidthChannels(800, E, cfg), 800 * W / 4001);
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
    // G = 51.2 * 100, B = 2 * 25.6 * 100: nothing above the background.
    const double T = 1.9208 * (1 + std::sqrt(1 + 8 * 5120 / 3.8416));
    EXPECT_EQ(r.Status, 5);
    EXPECT_EQ(r.NetCounts, int32_t(std::nearbyint(T)));
    EXPECT_EQ(r.CountUncertainty, -1);

    for (int k = 490; k < 510; ++k)
        sp->Channel[size_t(k)] += 50; // 1000 counts inside the peak window
    NetAreaSideBands(500, 10, *sp, 1024, 0, r);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.NetCounts, 1000);
    EXPECT_EQ(r.CountUncertainty, int32_t(std::nearbyint(3.8416 * std::sqrt(6120.0))));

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
