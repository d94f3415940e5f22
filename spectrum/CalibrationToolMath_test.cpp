// The measures the calibration tool takes of a region of interest.
#include "CalibrationToolMath.h"

#include <gtest/gtest.h>
#include <climits>
#include <memory>
#include <vector>

using namespace CalibrationToolMath;

namespace {

// Channels{} leaves the channels past the counts at 0; the record of 4097 channels is made on the
// heap.
std::unique_ptr<TCalSpectrum> spectrum(const std::vector<int32_t>& counts)
{
    auto s = std::make_unique<TCalSpectrum>();
    s->Size = int32_t(counts.size());
    for (size_t i = 0; i < counts.size(); ++i)
        s->Channels[i] = counts[i];
    return s;
}

// The message of the EMathError that action raises, or "(none)" when it raises nothing; other
// exceptions pass through.
template <typename F>
QString mathError(F action)
{
    try {
        action();
    } catch (const EMathError& e) {
        return e.message();
    }
    return QStringLiteral("(none)");
}

TEST(FindPeakMaximum, TheFirstOfEqualCountsWins)
{
    const struct {
        const char* what;
        std::vector<int32_t> counts;
        int32_t index, max;
    } cases[] = {
        {"3 7 7", {3, 7, 7}, 1, 7},
        {"peak at the end", {1, 2, 9}, 2, 9},
        {"all zero", {0, 0, 0}, -1, 0},
        {"all negative", {-3, -1}, -1, 0},
        {"empty", {}, -1, 0},
    };
    for (const auto& c : cases) {
        // Preset to 99 so that an output left unwritten shows.
        int32_t index = 99;
        int32_t max = 99;
        FindPeakMaximum(*spectrum(c.counts), index, max);
        EXPECT_EQ(index, c.index) << c.what;
        EXPECT_EQ(max, c.max) << c.what;
    }
    // A Size beyond the array reads only the array.
    auto s = spectrum({});
    s->Channels[4096] = 5;
    // validCount clamps this Size to 4097, so channel 4096 is the last channel read, by both
    // functions.
    s->Size = 1000000;
    int32_t index = 0;
    int32_t max = 0;
    FindPeakMaximum(*s, index, max);
    EXPECT_EQ(index, 4096);
    EXPECT_EQ(TotalCounts(*s), 5);
}

TEST(TotalCounts, SumsValidChannelsIn32Bits)
{
    auto s = spectrum({1, 2, 3, 100});
    s->Size = 3;
    EXPECT_EQ(TotalCounts(*s), 6);
    // INT32_MAX + 1 wraps to INT32_MIN.
    EXPECT_EQ(TotalCounts(*spectrum({INT32_MAX, 1})), INT32_MIN);
    EXPECT_EQ(TotalCounts(*spectrum({})), 0);
    // A negative Size reads no channel.
    s->Size = -5;
    EXPECT_EQ(TotalCounts(*s), 0);
}

TEST(GaussDensity, UsesTheWrittenConstant)
{
    EXPECT_DOUBLE_EQ(GaussDensity(0, 1, 0), 1 / 2.506628);
    EXPECT_DOUBLE_EQ(GaussDensity(10, 2, 12), (1 / 2.0 / 2.506628) * std::exp(-0.5));
    EXPECT_EQ(GaussDensity(0, 0, 0), 0);
    EXPECT_EQ(GaussDensity(0, -1, 0), 0);
}

TEST(PeakPositionAndSigma, QuantilesInterpolatedInsideChannels)
{
    // Total 40: the median is reached in channel 2 (running sums 0, 10, 30); 6.36 in channel 1 and
    // 33.64 in channel 3.
    auto s = spectrum({0, 10, 20, 10, 0});
    double position = 0;
    double sigma = 0;
    PeakPositionAndSigma(*s, position, sigma);
    EXPECT_DOUBLE_EQ(position, 2.5);
    EXPECT_NEAR(sigma, (3.364 - 1.636) / 2, 1e-12);
    // 0.159 of 40 is 6.36, reached in channel 1 (sum 10, count 10): 1 + (10 - 3.64) / 10 = 1.636;
    // 0.841 of 40 is 33.64, reached in channel 3 (sum 40): 3 + (10 - 6.36) / 10 = 3.364.
    EXPECT_NEAR(SpectrumQuantile(*s, 0.159), 1.636, 1e-12);
    EXPECT_NEAR(SpectrumQuantile(*s, 0.841), 3.364, 1e-12);

    // Fraction 1 ends the loop at i = 4 with no overshoot, so 3 + 10 / 10 = 4; fraction 1.5 runs
    // out at the empty channel 4 and takes its middle.
    const struct {
        double fraction;
        double position;
    } ends[] = {
        {0, 0},     // nothing to reach
        {1, 4},     // the whole total, reached at the end of channel 3
        {1.5, 4.5}, // beyond the total: the last valid channel, which is empty
    };
    for (const auto& e : ends)
        EXPECT_DOUBLE_EQ(SpectrumQuantile(*s, e.fraction), e.position) << e.fraction;
}

TEST(SpectrumQuantile, NoPositionWithoutCounts)
{
    // {5, -5} totals 0 and {-1} totals -1: both are refused like an all-zero spectrum.
    for (const auto& counts : {std::vector<int32_t>{0, 0, 0}, std::vector<int32_t>{5, -5}, std::vector<int32_t>{-1}}) {
        auto s = spectrum(counts);
        EXPECT_EQ(mathError([&] { SpectrumQuantile(*s, 0.5); }),
                  QStringLiteral("SpectrumQuantile called with a total of 0 or less"));
        double p = 7;
        double sigma = 7;
        EXPECT_EQ(mathError([&] { PeakPositionAndSigma(*s, p, sigma); }),
                  QStringLiteral("SpectrumQuantile called with a total of 0 or less"));
        // The median is taken first and throws before Position or Sigma is written.
        EXPECT_EQ(p, 7);
        EXPECT_EQ(sigma, 7);
    }
}

TEST(ExtractSubSpectrum, CopiesTheWindowAndKeepsTheRest)
{
    auto full = spectrum({10, 11, 12, 13, 14, 15, 16, 17});
    full->Offset = 100;
    full->AdcResolution = 1024;
    full->RefVoltage = 2500;
    full->LifeTime = 600;

    auto sub = spectrum({9, 9, 9, 9, 9});
    sub->LifeTime = 33;
    // Window 2 to 5: Size 3, Offset 100 + 2, channels 12 13 14; elements 3 and 4 behind the new
    // Size keep Sub's 9s, and LifeTime keeps 33.
    ExtractSubSpectrum(2, 5, *full, *sub);
    EXPECT_EQ(sub->Size, 3);
    EXPECT_EQ(sub->Offset, 102);
    EXPECT_EQ(sub->AdcResolution, 1024);
    EXPECT_EQ(sub->RefVoltage, 2500);
    EXPECT_EQ(sub->LifeTime, 33);
    EXPECT_EQ((std::vector<int32_t>(sub->Channels.begin(), sub->Channels.begin() + 5)),
              (std::vector<int32_t>{12, 13, 14, 9, 9}));

    // An empty window still moves the offset to 100 + 5.
    ExtractSubSpectrum(5, 5, *full, *sub);
    EXPECT_EQ(sub->Size, 0);
    EXPECT_EQ(sub->Offset, 105);

    // A window reaching outside the array reads 0 there.
    ExtractSubSpectrum(-2, 1, *full, *sub);
    EXPECT_EQ(sub->Size, 3);
    EXPECT_EQ((std::vector<int32_t>(sub->Channels.begin(), sub->Channels.begin() + 3)),
              (std::vector<int32_t>{0, 0, 10}));

    // A spectrum cut into itself.
    ExtractSubSpectrum(3, 6, *full, *full);
    EXPECT_EQ(full->Size, 3);
    EXPECT_EQ(full->Offset, 103);
    EXPECT_EQ((std::vector<int32_t>(full->Channels.begin(), full->Channels.begin() + 3)),
              (std::vector<int32_t>{13, 14, 15}));
}

TEST(SubtractLinearBaseline, TheLineRoundsHalfToEven)
{
    // The line 10, 12.5, 15, 17.5, 20 rounds to 10, 12, 15, 18, 20.
    auto s = spectrum({10, 30, 50, 40, 20});
    s->Offset = 7;
    s->AdcResolution = 512;
    s->RefVoltage = 2048;
    s->LifeTime = 300;
    auto net = spectrum({1, 1, 1, 1, 1, 77});
    net->LifeTime = 5;
    SubtractLinearBaseline(*s, *net);
    // Net is 10 - 10, 30 - 12, 50 - 15, 40 - 18, 20 - 20; element 5 lies behind Size and keeps 77.
    EXPECT_EQ((std::vector<int32_t>(net->Channels.begin(), net->Channels.begin() + 6)),
              (std::vector<int32_t>{0, 18, 35, 22, 0, 77}));
    EXPECT_EQ(net->Size, 5);
    EXPECT_EQ(net->Offset, 7);
    EXPECT_EQ(net->AdcResolution, 512);
    EXPECT_EQ(net->RefVoltage, 2048);
    EXPECT_EQ(net->LifeTime, 5);

    // Net counts may be negative; a spectrum subtracted in place.
    auto dip = spectrum({10, 0, 10});
    // The line through 10 and 10 is flat, so the dip becomes -10.
    SubtractLinearBaseline(*dip, *dip);
    EXPECT_EQ((std::vector<int32_t>(dip->Channels.begin(), dip->Channels.begin() + 3)),
              (std::vector<int32_t>{0, -10, 0}));

    auto shortOne = spectrum({5, 6});
    auto untouched = spectrum({1, 2, 3});
    // Size 2 is below 3: nothing of the target changes.
    SubtractLinearBaseline(*shortOne, *untouched);
    EXPECT_EQ(untouched->Size, 3);
    EXPECT_EQ((std::vector<int32_t>(untouched->Channels.begin(), untouched->Channels.begin() + 3)),
              (std::vector<int32_t>{1, 2, 3}));
}

} // namespace
