#include "SPEC_Tools.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

namespace {

TSpectrometerConfiguration Linear(float gain, float offset)
{
    TSpectrometerConfiguration c;
    c.EnergyGain = gain;
    c.EnergyOffset = offset;
    return c;
}

TEST(ChannelToPulseHeight, Edges)
{
    EXPECT_DOUBLE_EQ(ChannelToPulseHeight(255, 256, 2000, 1), 2000);
    EXPECT_DOUBLE_EQ(ChannelToPulseHeight(255, 256, 2000, 0), 1992.1875);
    EXPECT_DOUBLE_EQ(ChannelToPulseHeight(255, 256, 2000, 2), 1992.1875); // only 1 means upper edge
    EXPECT_EQ(ChannelToPulseHeight(10, 0, 2000, 1), 0);
}

// Energy <-> pulse height on both sides of the revision boundary: below 6 the energy is a polynomial of
// the pulse height, from 6 on the pulse height is a cubic of the energy (inverted by 15 bisection steps).
struct ConversionCase {
    const char* what;
    uint8_t revision;
    uint8_t mode;
    uint8_t calibrationType;
    float gain, offset, ecal2, ecal3;
    double energy;
    double pulseHeight;     // expected EnergyToPulseHeight
    double backTolerance;   // |PulseHeightToEnergy(pulseHeight) - energy|
};

TEST(EnergyConversions, BothWaysAroundRevision6)
{
    const ConversionCase cases[] = {
        // Revision 5, linear: E = 2 V + 10.
        {"r5 linear", 5, 8, 0, 2.0f, 10.0f, 0, 0, 1010, 500, 1e-9},
        {"r5 linear, type 1 with ECal2 0", 5, 8, 1, 2.0f, 10.0f, 0, 0, 1010, 500, 1e-9},
        // Revision 5, quadratic: E = 0.001 V^2 + 1 V + 0 -> V = 1000 gives 2000 keV.
        {"r5 quadratic", 5, 8, 1, 1.0f, 0.0f, 0.001f, 0, 2000, 1000, 1e-3},
        // Revision 6, cubic V = 0.5 E + 3 (linear part only): exact inversion within Emax / 2^15.
        {"r6 linear cubic", 6, 8, 0, 0.5f, 3.0f, 0, 0, 1000, 503, 12000.0 / 32768},
        {"r6 quadratic cubic", 6, 8, 0, 0.5f, 0.0f, 1e-4f, 0, 1500, 750 + 225, 5000.0 / 32768},
        {"r7 cubic term", 7, 11, 0, 1.0f, 0.0f, 0, 1e-9f, 1000, 1001, 2500.0 / 32768},
    };
    for (const auto& c : cases) {
        TSpectrometerConfiguration cfg = Linear(c.gain, c.offset);
        cfg.CalculationMode = c.mode;
        cfg.CalibrationType = c.calibrationType;
        cfg.ECal2 = c.ecal2;
        cfg.Ecal3 = c.ecal3;
        const double v = EnergyToPulseHeight(c.revision, c.energy, cfg);
        EXPECT_NEAR(v, c.pulseHeight, 1e-6 * std::max(1.0, c.pulseHeight)) << c.what;
        const double e = PulseHeightToEnergy(c.revision, 2000, v, cfg);
        EXPECT_NEAR(e, c.energy, c.backTolerance) << c.what;
    }
}

TEST(EnergyConversions, Revision5Failures)
{
    TSpectrometerConfiguration cfg = Linear(0, 5);
    for (double e : {0.0, 100.0, -3.0})
        EXPECT_EQ(EnergyToPulseHeight(3, e, cfg), -1) << e;
    // Quadratic whose discriminant is negative: c = 1/(-0.001)/2 = -500, d = (0 - 1e6)/(-0.001) = 1e9.
    cfg = Linear(1, 0);
    cfg.CalibrationType = 1;
    cfg.ECal2 = -0.001f;
    EXPECT_EQ(EnergyToPulseHeight(3, 1e6, cfg), -1);
}

TEST(EnergyConversions, BisectionUpperBoundByMode)
{
    // Gain 1 mV/keV, offset 0, reference 2000 mV: Emax = 2500 keV.
    const struct {
        uint8_t mode;
        double eMax;
    } cases[] = {{3, 4000}, {5, 4000}, {8, 4000}, {0, 12000}, {10, 12000}, {11, 2500}, {12, 2500}};
    for (const auto& c : cases) {
        TSpectrometerConfiguration cfg = Linear(1, 0);
        cfg.CalculationMode = c.mode;
        // A pulse height above the cubic at Emax: every step moves lo up.
        EXPECT_DOUBLE_EQ(PulseHeightToEnergy(6, 2000, 1e9, cfg), c.eMax * (1 - std::ldexp(1.0, -15)))
            << int(c.mode);
    }
    // Exactly 15 steps, no refinement: V = 1000 in mode 11 (Emax 2500) lands on a grid point of the
    // bisection rather than on 1000 itself. The mids: 1250, 625, 937.5, 1093.75, 1015.625, 976.5625,
    // 996.09375, 1005.859375, 1000.9765625, 998.53515625, 999.755859375, 1000.3662109375,
    // 1000.06103515625, 999.908447265625 and last 999.9847412109375 = 13107 * 2500 / 2^15.
    TSpectrometerConfiguration cfg = Linear(1, 0);
    cfg.CalculationMode = 11;
    EXPECT_EQ(PulseHeightToEnergy(6, 2000, 1000, cfg), 999.9847412109375);
}

TEST(EnergyConversions, DegenerateCalibrationsGiveTheMarker)
{
    TSpectrometerConfiguration cfg = Linear(0, 0);
    cfg.CalculationMode = 8;
    EXPECT_EQ(PulseHeightToEnergy(6, 2000, 500, cfg), -1); // gain 0: no bracket
    cfg = Linear(1, 0);
    EXPECT_EQ(PulseHeightToEnergy(6, std::numeric_limits<double>::infinity(), 500, cfg), -1);
    cfg.EnergyGain = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(EnergyToPulseHeight(7, 100, cfg), -1);
    EXPECT_EQ(EnergyToPulseHeight(3, 100, cfg), -1);
    cfg = Linear(1, 0);
    cfg.ECal2 = std::numeric_limits<float>::infinity();
    EXPECT_EQ(EnergyToPulseHeight(7, 100, cfg), -1);
}

TEST(EnergyToSpectrumChannel, WindowEdges)
{
    // Revision 6, V = E (1 mV/keV), A = 256 (code 2), Vref 2000 -> 7.8125 mV per ADC channel.
    TSpectrometerConfiguration cfg = Linear(1, 0);
    cfg.ADCResolution = 2;
    cfg.WindowOffset = 10;
    const TSpectrometerHardware hw = GetSpectrometerHardware(DefaultHardwareCapability); // 64 channels
    const struct {
        double energy;
        int32_t channel;
    } cases[] = {
        {10 * 7.8125, 0},          // ADC channel = WindowOffset
        {10 * 7.8125 - 0.001, -1}, // just below the window
        {73 * 7.8125 + 1, 63},     // last channel of the window
        {74 * 7.8125, -1},         // ADC channel WindowOffset + N
        {-5, -1},                  // negative pulse height
        {2000.5, -1},              // above the reference voltage
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnergyToSpectrumChannel(c.energy, 6, cfg, hw), c.channel) << c.energy;
    TSpectrometerHardware noReference = hw;
    noReference.ReferenceVoltage = 0;
    EXPECT_EQ(EnergyToSpectrumChannel(0, 6, cfg, noReference), -1);
}

TEST(FillRoi, ChannelsAndAdjustedEnergies)
{
    // Revision 5, linear E = 8 V (keV per mV), A = 256, Vref 2000 mV -> 62.5 keV per ADC channel.
    TSpectrometerConfiguration cfg = Linear(8, 0);
    cfg.ADCResolution = 2;
    cfg.WindowOffset = 4;
    TROI roi;
    FillRoi(1000, 2000, "Peak", 5, cfg, DefaultHardwareCapability, roi);
    EXPECT_EQ(roi.RoiLabel, "Peak");
    EXPECT_EQ(roi.E_Min, 1000);
    EXPECT_EQ(roi.AdcChannelLo, 17); // the channel after the one that holds 1000 keV
    EXPECT_EQ(roi.AdcChannelHi, 32); // the channel that holds 2000 keV
    EXPECT_EQ(roi.SpecChannelLo, 13);
    EXPECT_EQ(roi.SpecChannelHi, 28);
    EXPECT_DOUBLE_EQ(roi.V_MinAdjusted, 2000.0 * 17 / 256);
    EXPECT_DOUBLE_EQ(roi.V_MaxAdjusted, 2000.0 * 33 / 256);
    EXPECT_DOUBLE_EQ(roi.E_MinAdjusted, 17 * 62.5);
    EXPECT_DOUBLE_EQ(roi.E_MaxAdjusted, 33 * 62.5);

    // Clamping: spectrum channels are taken before the ADC channels are clamped.
    FillRoi(-500, 1e6, "", 5, cfg, DefaultHardwareCapability, roi);
    EXPECT_EQ(roi.AdcChannelLo, 0);
    EXPECT_EQ(roi.AdcChannelHi, 255);
    EXPECT_EQ(roi.SpecChannelLo, 0);
    EXPECT_EQ(roi.SpecChannelHi, 63);
}

TEST(FillRoi, GainZeroWorksWithTheMarker)
{
    TSpectrometerConfiguration cfg = Linear(0, 0);
    cfg.ADCResolution = 2;
    TROI roi;
    EXPECT_EQ(FillRoi(100, 200, "x", 3, cfg, DefaultHardwareCapability, roi), 0);
    EXPECT_EQ(roi.AdcChannelLo, 1);
    EXPECT_EQ(roi.AdcChannelHi, 0);
}

TEST(FillRoi, HugeEnergiesDoNotOverflow)
{
    TSpectrometerConfiguration cfg = Linear(1e-30f, 0); // V = E / 1e-30
    cfg.ADCResolution = 8;
    cfg.WindowOffset = 65535;
    TROI roi;
    FillRoi(-1e30, 1e30, "x", 3, cfg, 0x000808, roi);
    EXPECT_EQ(roi.AdcChannelLo, 0);
    EXPECT_EQ(roi.AdcChannelHi, 16383);
    EXPECT_EQ(roi.SpecChannelLo, 0);
    EXPECT_EQ(roi.SpecChannelHi, 16383);
    EXPECT_TRUE(std::isfinite(roi.E_MinAdjusted));
}

TEST(SumChannels, BoundsAndWrapping)
{
    auto s = std::make_unique<TSpectrum>();
    for (int i = 0; i < 100; ++i)
        s->Channel[size_t(i)] = i + 1;
    const struct {
        int32_t first, last, sum;
    } cases[] = {
        {0, 0, 0},      // last = 0 gives 0 although channel 0 holds counts
        {0, 1, 3},      {2, 4, 3 + 4 + 5}, {5, 4, 0}, {-1, 5, 0}, {16384, 16383, 0}, {0, 16384, 0},
        {0, 99, 5050},  {0, 16383, 5050},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SumChannels(c.first, c.last, *s), c.sum) << c.first << ".." << c.last;
    s->Channel[0] = std::numeric_limits<int32_t>::max();
    s->Channel[1] = 1;
    EXPECT_EQ(SumChannels(0, 1, *s), std::numeric_limits<int32_t>::min());
}

TEST(ClampToInt32, Range)
{
    EXPECT_EQ(ClampToInt32(3.9), 3);
    EXPECT_EQ(ClampToInt32(-3.9), -3);
    EXPECT_EQ(ClampToInt32(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ClampToInt32(-1e20), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ClampToInt32(std::nan("")), -1);
}

} // namespace
