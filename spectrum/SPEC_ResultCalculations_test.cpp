/*
 * Builds synthetic spectrometer data blocks and checks EvaluateSpectrum from end to end: both byte
 * orders, the shared raw-record copy, agreement with the gamma quantifier called directly,
 * rejection of records that do not fit, and the core gamma log post-step. It also checks the node
 * rules of AppendResult, the tailing ratio and packed peak windows, and the region-of-interest
 * lists of the alpha, net peak area, NaI and gamma modes. Chains produced by EvaluateSpectrum are
 * freed through Release, which deletes the one record copy after the nodes.
 */
#include "SPEC_ResultCalculations.h"

#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int32_t Capability1024 = 0x040404; // 1024 ADC and spectrum channels, 2500 mV

// PeakList.Size stores the announced peak count, but at most MaxPeakListSize entries are filled.
// Names and energies repeat every four peaks, so the first peak is always K-40 at 1460 keV.
TSpectrometerConfiguration GammaConfiguration(uint8_t mode, int peaks)
{
    TSpectrometerConfiguration c;
    c.ADCResolution = 4;
    c.EnergyGain = float(2500.0 / 3072.0); // 3 keV per channel
    c.CalculationMode = mode;
    c.CalibrationConstants[0] = 10;
    c.CalibrationConstants[1] = 0.05f;
    c.CalibrationConstants[3] = 5.0f;
    c.CalibrationConstants[4] = -0.9f;
    c.CalibrationConstants[5] = 100;
    c.CalibrationConstants[6] = 1e-4f;
    c.DetectorType = 1;
    c.DoseRateCal = 100;
    const uint16_t energies[] = {1460, 1764, 2204, 662};
    const char* names[] = {"K-40", "U", "Th", "Cs"};
    c.PeakList.Size = uint8_t(peaks);
    for (int i = 0; i < std::min(peaks, MaxPeakListSize); ++i) {
        c.PeakList.Peak[size_t(i)].Name = names[i % 4];
        c.PeakList.Peak[size_t(i)].Energy = energies[i % 4];
        c.PeakList.Peak[size_t(i)].Probability = 20;
    }
    return c;
}

// A data block: `lead` bytes before the record, the record of `channels` channels, `tail` bytes after.
std::vector<uint8_t> Block(int channels, uint8_t byteOrder, size_t lead = 27, size_t tail = 0)
{
    // The 0xCD fill marks every byte the block builder does not write, such as the tail read back
    // in the size test.
    std::vector<uint8_t> b(lead + size_t(SpectrumRecordSize(channels)) + tail, 0xCD);
    const auto put = [&](size_t at, int32_t v) { PutLongWord(uint32_t(v), b, uint16_t(at), byteOrder); };
    // The record holds four long words, the channel counts from offset 16, then six long words 0
    // to 5. For 1024 channels that is 16 + 4096 + 24 = 4136 bytes, and for 64 channels 296.
    put(lead, 600);
    put(lead + 4, 2000);
    put(lead + 8, 0);
    put(lead + 12, 0);
    for (int k = 0; k < channels; ++k) {
        const double x = k + 0.5;
        double v = 2000 * std::exp(-x / 200) + 50;
        // A single Gaussian line at channel 486.7 with sigma 25 and area 20000 lies at about 1460
        // keV at 3 keV per channel, the K-40 energy of the first peak.
        v += 20000 / (25.0 * std::sqrt(2 * M_PI)) * std::exp(-0.5 * std::pow((x - 486.7) / 25.0, 2));
        put(lead + 16 + 4 * size_t(k), int32_t(std::lround(v)));
    }
    for (int i = 0; i < 6; ++i)
        put(lead + 16 + 4 * size_t(channels) + 4 * size_t(i), i);
    return b;
}

// Nodes are copied by value so their results can be compared later. The copies keep the chain's
// pointers, which must not be followed after the chain is released.
std::vector<TTrackValue> Nodes(PTrackValue head)
{
    std::vector<TTrackValue> out;
    for (PTrackValue v = head; v; v = v->NextValue)
        out.push_back(*v);
    return out;
}

// The copy pointer is read from the head before ReleaseResultChain, because the release frees the
// nodes but not the shared copy; an empty chain deletes nothing.
void Release(PTrackValue& head)
{
    PBasicData copy = head ? head->BasicData : nullptr;
    ReleaseResultChain(head);
    delete copy;
}

class EvaluateSpectrumInByteOrder : public ::testing::TestWithParam<uint8_t> {};

TEST_P(EvaluateSpectrumInByteOrder, GammaQuantifierThroughTheDispatch)
{
    const uint8_t order = GetParam();
    const auto block = Block(1024, order);
    const uint16_t size = uint16_t(SpectrumRecordSize(1024)); // 4136: longer than 2048
    const TSpectrometerConfiguration cfg = GammaConfiguration(8, 3);
    PTrackValue head = nullptr;
    // Three configured peaks in mode 8 give four nodes, one more than the peak count; an empty
    // peak list gives one.
    ASSERT_EQ(EvaluateSpectrum(order, Capability1024, 7, cfg, block, 27, size, head), 4);
    const auto nodes = Nodes(head);
    ASSERT_EQ(nodes.size(), 4u);

    // Every node points to one copy of the whole record.
    const PBasicData copy = head->BasicData;
    ASSERT_NE(copy, nullptr);
    for (const auto& n : nodes)
        EXPECT_EQ(n.BasicData, copy);
    EXPECT_EQ(copy->Size, size);
    ASSERT_EQ(copy->Buffer.size(), size);
    // The copy holds the block's bytes starting at Position 27, not the bytes before it.
    EXPECT_TRUE(std::equal(copy->Buffer.begin(), copy->Buffer.end(), block.begin() + 27));

    // The same values as the quantifier on the decoded spectrum.
    auto sp = std::make_unique<TSpectrum>();
    // Decoding the copy again and quantifying it directly must give the same values as the
    // dispatch, so the dispatch changes nothing.
    ASSERT_TRUE(DecodeSpectrum(0, copy->Buffer, order, Capability1024, *sp));
    TGammaQuantifierResultList list;
    PTrackValue direct = nullptr;
    EvaluateGammaQuantifier(Capability1024, 7, cfg, *sp, list, direct);
    const auto want = Nodes(direct);
    ASSERT_EQ(want.size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].Result.MeanValue, want[i].Result.MeanValue) << i;
        EXPECT_EQ(nodes[i].Result.Maximum, want[i].Result.Maximum) << i;
        EXPECT_EQ(nodes[i].Result.Specifier, want[i].Result.Specifier) << i;
    }
    EXPECT_EQ(list.Peak[0].Status, 0); // the K-40 line of the block is found
    // The direct chain got no raw-record copy, so releasing its nodes is enough.
    ReleaseResultChain(direct);
    Release(head);
}

// Runs every test of the suite once for byte order 0 and once for byte order 1.
INSTANTIATE_TEST_SUITE_P(BothByteOrders, EvaluateSpectrumInByteOrder, ::testing::Values(uint8_t(0), uint8_t(1)));

TEST(EvaluateSpectrum, EmptyPeakListGivesOneNodeAndNoRois)
{
    const auto block = Block(1024, 0);
    const TSpectrometerConfiguration cfg = GammaConfiguration(8, 0);
    PTrackValue head = nullptr;
    EXPECT_EQ(EvaluateSpectrum(0, Capability1024, 7, cfg, block, 27, 4136, head), 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->NextValue, nullptr);
    Release(head);
    TROIList rois;
    // RoiCount is prefilled with 5 to show that BuildRoiList resets it to 0 when the peak list is
    // empty.
    rois.RoiCount = 5;
    BuildRoiList(Capability1024, 7, cfg, rois);
    EXPECT_EQ(rois.RoiCount, 0);
}

TEST(EvaluateSpectrum, ModesWithoutEvaluationGiveNoValues)
{
    // A 64-channel record with 7 lead bytes; 296 below is SpectrumRecordSize(64).
    const auto block = Block(64, 0, 7);
    std::set<TSpectrumEvaluation> pending;
    // Every mode from 12 to 255 must yield 0 nodes, a nil head and a non-null evaluation.
    // Collecting those evaluations shows that the ones for modes 8 and 11 are different.
    for (int mode = 12; mode < 256; ++mode) {
        TSpectrometerConfiguration cfg = GammaConfiguration(uint8_t(mode), 3);
        PTrackValue head = nullptr;
        EXPECT_EQ(EvaluateSpectrum(0, DefaultHardwareCapability, 7, cfg, block, 7, 296, head), 0) << mode;
        EXPECT_EQ(head, nullptr) << mode;
        EXPECT_NE(SpectrumEvaluationFor(uint8_t(mode)), nullptr) << mode;
        pending.insert(SpectrumEvaluationFor(uint8_t(mode)));
    }
    EXPECT_EQ(pending.count(SpectrumEvaluationFor(8)), 0u);
    EXPECT_EQ(pending.count(SpectrumEvaluationFor(11)), 0u);
}

TEST(EvaluateSpectrum, RecordsThatDoNotFitAreRejected)
{
    const TSpectrometerConfiguration cfg = GammaConfiguration(8, 2);
    // Cases: a declared size one byte under 4136; a block of 1000 channels that is shorter than a
    // 1024-channel record; a 16384-channel capability whose record exceeds 65535; and a position
    // beyond a 64-channel block.
    const struct {
        const char* what;
        int32_t capability;
        size_t blockChannels;
        uint16_t position;
        uint16_t recordSize;
    } cases[] = {
        {"declared size shorter than the record", Capability1024, 1024, 27, 4135},
        {"block shorter than the record", Capability1024, 1000, 27, 4136},
        {"16384 channels never fit a 16-bit size", 0x030808, 16000, 0, 65535},
        {"position past the block", DefaultHardwareCapability, 64, 60000, 296},
    };
    for (const auto& c : cases) {
        const auto block = Block(int(c.blockChannels), 0);
        PTrackValue head = nullptr;
        EXPECT_EQ(EvaluateSpectrum(0, c.capability, 7, cfg, block, c.position, c.recordSize, head), 0)
            << c.what;
        EXPECT_EQ(head, nullptr) << c.what;
    }
    // A declared size longer than the record is kept whole (the copy is sized by it).
    const auto block = Block(64, 0, 7, 10);
    PTrackValue head = nullptr;
    // Two configured peaks give three nodes.
    ASSERT_EQ(EvaluateSpectrum(0, DefaultHardwareCapability, 7, cfg, block, 7, 306, head), 3);
    EXPECT_EQ(head->BasicData->Size, 306u);
    // Byte 300 of the copy lies past the 296-byte record, in the tail, and still holds the fill
    // 0xCD.
    EXPECT_EQ(head->BasicData->Buffer[300], 0xCD);
    Release(head);
}

TEST(EvaluateSpectrum, CoreGammaLog)
{
    const auto block = Block(1024, 0);
    // Only three peaks give the four nodes that the core log post-step needs; 2 and 4 peaks must
    // give 0 and a nil head.
    for (int peaks : {3, 2, 4}) {
        const TSpectrometerConfiguration cfg = GammaConfiguration(11, peaks);
        PTrackValue head = nullptr;
        const uint8_t n = EvaluateSpectrum(0, Capability1024, 7, cfg, block, 27, 4136, head);
        if (peaks != 3) {
            EXPECT_EQ(n, 0) << peaks;
            EXPECT_EQ(head, nullptr) << peaks;
            continue;
        }
        EXPECT_EQ(n, 5) << peaks;
        const auto nodes = Nodes(head);
        EXPECT_EQ(nodes.size(), 5u) << peaks;
        // Stops before the node indexing below when the count is wrong.
        if (nodes.size() != 5u) {
            Release(head);
            continue;
        }
        for (const auto& node : nodes)
            EXPECT_EQ(node.BasicData, head->BasicData);

        // The same configuration in mode 8 gives the reference nodes before the post-step.
        PTrackValue plain = nullptr;
        TSpectrometerConfiguration asMode8 = cfg;
        asMode8.CalculationMode = 8;
        EvaluateSpectrum(0, Capability1024, 7, asMode8, block, 27, 4136, plain);
        const auto ref = Nodes(plain);
        // Node 2 matches the reference, node 3 is the reference scaled by 0.0001, and the fifth
        // node holds 0 as value and maximum.
        EXPECT_EQ(nodes[2].Result.MeanValue, ref[2].Result.MeanValue);
        EXPECT_DOUBLE_EQ(nodes[3].Result.MeanValue, ref[3].Result.MeanValue * 0.0001);
        EXPECT_EQ(nodes[4].Result.MeanValue, 0);
        EXPECT_EQ(nodes[4].Result.Maximum, 0);
        Release(plain);
        Release(head);
    }
}

TEST(AppendResult, NodeRules)
{
    const struct {
        double value, uncertainty;
        double deviation, minimum, maximum;
    } cases[] = {
        {50, 5, 10, 45, 55},
        {20, -1, -1, 0, 20}, // a limit
        {0, 3, 100, -3, 3},  // value 0: deviation 100
        {-10, 2, -20, -12, -8},
    };
    PTrackValue head = nullptr;
    uint8_t count = 0;
    for (const auto& c : cases)
        count = AppendResult(head, c.value, c.uncertainty);
    EXPECT_EQ(count, 4);
    const auto nodes = Nodes(head);
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].Result.MeanValue, cases[i].value);
        EXPECT_DOUBLE_EQ(nodes[i].Result.Deviation, cases[i].deviation) << i;
        EXPECT_EQ(nodes[i].Result.Minimum, cases[i].minimum) << i;
        EXPECT_EQ(nodes[i].Result.Maximum, cases[i].maximum) << i;
        // AppendResult leaves BasicData null; only EvaluateSpectrum attaches the record copy.
        EXPECT_EQ(nodes[i].BasicData, nullptr);
    }
    ReleaseResultChain(head);
    EXPECT_EQ(head, nullptr);
}

TEST(PeakWindows, TailingAndPackedWindow)
{
    // These three values fit Percentage / (100 − Percentage): 50/50 = 1 and 20/80 = 0.25.
    EXPECT_DOUBLE_EQ(TailingRatio(50), 1);
    EXPECT_DOUBLE_EQ(TailingRatio(20), 0.25);
    EXPECT_DOUBLE_EQ(TailingRatio(0), 0);

    // Energy 1500 keV with a width of 10 ‰ gives a 15 keV peak from 1492.5 to 1507.5; each band is
    // 10 % of 15, which is 1.5 keV, ending at 1491 and 1509.
    const float packed = std::bit_cast<float>(uint32_t(1500 | (10 << 16) | (10u << 24)));
    const TPeakWindow w = GetPeakWindow(packed);
    EXPECT_DOUBLE_EQ(w.BackgroundStart, 1491);
    EXPECT_DOUBLE_EQ(w.PeakStart, 1492.5);
    EXPECT_DOUBLE_EQ(w.PeakEnd, 1507.5);
    EXPECT_DOUBLE_EQ(w.BackgroundEnd, 1509);
}

TEST(BuildRoiList, AlphaTables)
{
    // Revision 5 linear calibration, 10 keV per mV.
    TSpectrometerConfiguration cfg;
    cfg.ADCResolution = 2;
    cfg.EnergyGain = 10;
    const struct {
        uint8_t mode;
        std::vector<QString> labels;
        double firstMin, lastMax;
    } cases[] = {
        {0, {"Po-218", "Po-216", "Po-214", "Po-212"}, 5305, 9200},
        {1, {"Po-218", "Bi-211", "Po-214", "Po-212"}, 5305, 9200},
        {2, {"LLRD", "Po-218", "Po-214"}, 3000, 7687},
        {4, {"Po-218", "Po-216", "Po-214", "Po-212", "Po-214*"}, 5305, 8250},
        {7, {"Po-218", "Pu+", "Po-214", "Po-212", "Unat", "korr"}, 5600, 7687},
        {9, {"Ra-223", "Th-227", "Po-212"}, 3000, 9200},
        {10, {"Ac-225+", "Po-212", "At-217", "At-217 Test"}, 3000, 7567},
    };
    for (const auto& c : cases) {
        cfg.CalculationMode = c.mode;
        TROIList list;
        // Revision 5 with the default capability uses the linear calibration described above.
        BuildRoiList(DefaultHardwareCapability, 5, cfg, list);
        EXPECT_EQ(list.RoiCount, c.labels.size()) << int(c.mode);
        if (list.RoiCount != c.labels.size())
            continue;
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(list.List[i].RoiLabel, c.labels[i]) << int(c.mode);
        EXPECT_EQ(list.List[0].E_Min, c.firstMin);
        EXPECT_EQ(list.List[c.labels.size() - 1].E_Max, c.lastMax);
        // 5305 keV = 530.5 mV -> ADC channel trunc(530.5 * 256 / 2000) + 1
        if (c.mode == 0) {
            // 530.5 · 256 / 2000 = 67.9, truncated to 67, plus 1 gives 68.
            EXPECT_EQ(list.List[0].AdcChannelLo, 68);
        }
    }
    // Mode 11 builds no list, so the prefilled RoiCount of 3 survives.
    cfg.CalculationMode = 11;
    TROIList untouched;
    untouched.RoiCount = 3;
    BuildRoiList(DefaultHardwareCapability, 7, cfg, untouched);
    EXPECT_EQ(untouched.RoiCount, 3);
}

// Packs four characters big-endian into a float's bits, as the configured text constants are read.
float NameFloat(const char (&four)[5])
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | uint8_t(four[i]);
    return std::bit_cast<float>(v);
}

TEST(BuildRoiList, NetPeakAreaWindows)
{
    TSpectrometerConfiguration cfg;
    cfg.ADCResolution = 4;
    cfg.EnergyGain = float(2500.0 / 3072.0);
    cfg.CalculationMode = 3;
    auto& C = cfg.CalibrationConstants;
    C[6] = NameFloat("Cs13");
    C[7] = NameFloat("7\0\0\0");
    // 662 keV with a width of 60 ‰ gives W = 39.72 keV; each background band is 50 % of W.
    C[8] = std::bit_cast<float>(uint32_t(662 | (60 << 16) | (50u << 24)));
    C[9] = NameFloat("K-40");
    C[10] = 0;
    // 1460 keV with 50 ‰ gives W = 73, so the peak's half-width is 36.5, and a band of 100 % adds
    // 73 more, as checked below.
    C[11] = std::bit_cast<float>(uint32_t(1460 | (50 << 16) | (100u << 24)));
    TROIList list;
    BuildRoiList(Capability1024, 7, cfg, list);
    // Each window yields three ROIs in the order lower band, peak, upper band, and only the peak
    // carries the name; nine entries means three windows.
    ASSERT_EQ(list.RoiCount, 9);
    EXPECT_EQ(list.List[0].RoiLabel, "");
    EXPECT_EQ(list.List[1].RoiLabel, "Cs137");
    EXPECT_EQ(list.List[4].RoiLabel, "K-40");
    const double W = 662 * 60 / 1000.0;
    EXPECT_DOUBLE_EQ(list.List[1].E_Min, 662 - W / 2);
    EXPECT_DOUBLE_EQ(list.List[0].E_Min, 662 - W / 2 - 0.5 * W);
    EXPECT_DOUBLE_EQ(list.List[2].E_Max, 662 + W / 2 + 0.5 * W);
    EXPECT_DOUBLE_EQ(list.List[5].E_Max, 1460 + 36.5 + 73);
}

TEST(BuildRoiList, NaIDefinitionsAndGammaPeaks)
{
    TSpectrometerConfiguration cfg;
    cfg.ADCResolution = 4;
    cfg.EnergyGain = float(2500.0 / 3072.0);
    cfg.CalculationMode = 5;
    // Definitions with energy 0 give no ROI, so only 662, 1460 and 2614 keV remain.
    const uint16_t energies[] = {662, 0, 1460, 0, 0, 2614};
    const char* names[] = {"Cs137", "none", "K40", "", "", "Tl208"};
    for (size_t k = 0; k < 6; ++k) {
        cfg.NaIPeakDefs.PeakDef[k].Energy = energies[k];
        cfg.NaIPeakDefs.PeakDef[k].Name = names[k];
        cfg.NaIPeakDefs.PeakDef[k].Width = 80;
    }
    for (uint8_t rev : {7, 8}) {
        TROIList list;
        BuildRoiList(Capability1024, rev, cfg, list);
        EXPECT_EQ(list.RoiCount, 3) << int(rev);
        EXPECT_EQ(list.List[1].RoiLabel, "K40"); // definitions with energy 0 leave no gap
        // Below revision 8 the half-width is Energy · Width / 2000; from revision 8 it is Energy ·
        // Width · 2.56 / 1000.
        const double h = rev < 8 ? 1460 * 80 / 2000.0 : 1460 * 80 * 2.56 / 1000;
        EXPECT_DOUBLE_EQ(list.List[1].E_Min, 1460 - h) << int(rev);
        EXPECT_DOUBLE_EQ(list.List[1].E_Max, 1460 + h) << int(rev);
    }

    TSpectrometerConfiguration g = GammaConfiguration(8, 9);
    // The list is clipped to the seven entries it holds, so seven ROIs result.
    g.PeakList.Size = 9; // announced, the list holds 7
    TROIList list;
    BuildRoiList(Capability1024, 7, g, list);
    EXPECT_EQ(list.RoiCount, 7);
    EXPECT_EQ(list.List[0].RoiLabel, "K-40");
    // The peak width is C[0] + C[1] · Energy = 10 + 0.05 · 1460 = 83 keV, and the ROI spans ±2.56
    // widths around the energy.
    const double W = 10 + double(0.05f) * 1460;
    EXPECT_DOUBLE_EQ(list.List[0].E_Min, 1460 - 2.56 * W);
    EXPECT_DOUBLE_EQ(list.List[0].E_Max, 1460 + 2.56 * W);
}

} // namespace
