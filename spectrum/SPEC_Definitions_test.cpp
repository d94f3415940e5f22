/*
 * Tests the spectrometer vocabulary: how the capability word maps to hardware, the short text
 * tables, the bounds of the data record reader, and the codec between TSpectrometerConfiguration
 * and the 126-byte configuration and extended blocks. The codec tests build a sample
 * configuration, encode it, decode it and encode again, so the byte positions, the revision and
 * mode rules, and the fixed-point property are all pinned down. Byte order 0 is big-endian and 1
 * is little-endian, as the positional tests show.
 */
#include "SPEC_Definitions.h"

#include <gtest/gtest.h>
#include <bit>
#include <vector>

namespace {

struct HardwareCase {
    int32_t capability;
    uint16_t adc;
    int32_t spectrum;
    double reference;
};

// Each case reads the word byte by byte: the low byte gives the ADC channel count, the next byte
// gives the spectrum channel count, the third byte gives the reference voltage, and the top byte
// has no effect. 0x20002 is DefaultHardwareCapability, so the first row is the software-version-1
// default.
TEST(SpectrometerHardware, CapabilityWordBytes)
{
    const HardwareCase cases[] = {
        {0x20002, 256, 64, 2000},
        {0x0A0903, 512, 192, 2000}, // reference code 10 has no entry
        {0x050404, 1024, 1024, 4096},
        {0x000000, 64, 64, 1200},
        {0x010101, 128, 128, 1250},
        {0x030808, 16384, 16384, 2048},
        {int32_t(0xFF020607), 8192, 4096, 2000}, // top byte unused
    };
    for (const auto& c : cases) {
        const TSpectrometerHardware h = GetSpectrometerHardware(c.capability);
        EXPECT_EQ(h.AdcChannels, c.adc) << std::hex << c.capability;
        EXPECT_EQ(h.SpectrumChannels, c.spectrum) << std::hex << c.capability;
        EXPECT_EQ(h.ReferenceVoltage, c.reference) << std::hex << c.capability;
    }
    // Only the low byte of a code counts.
    EXPECT_EQ(GetAdcChannelCount(0x104), 1024);
    EXPECT_EQ(GetSpectrumChannelCount(0x209), 192);
}

TEST(SpectrometerTexts, Tables)
{
    EXPECT_EQ(GetAdcResolutionText(0), "64 channels");
    EXPECT_EQ(GetAdcResolutionText(8), "16384 channels");
    EXPECT_EQ(GetAdcResolutionText(9), "invalid");
    EXPECT_EQ(GetAdcResolutionText(200), "invalid");
    EXPECT_EQ(GetCalculationModeText(0), "Radon/Thoron");
    EXPECT_EQ(GetCalculationModeText(8), "Gamma Quantifier");
    EXPECT_EQ(GetCalculationModeText(11), "Core Gamma Log");
    EXPECT_EQ(GetCalculationModeText(12), "invalid");
    EXPECT_EQ(GetUnitSchemeText(0), "SI conform (Bq etc.)");
    EXPECT_EQ(GetUnitSchemeText(1), "US style (pCi etc.)");
    // Codes outside the unit scheme and detector tables give an empty text, while the ADC and
    // calculation mode tables give "invalid".
    EXPECT_EQ(GetUnitSchemeText(2), "");
    EXPECT_EQ(GetDetectorTypeText(1), QStringLiteral("2\" x 2 \" NaI"));
    EXPECT_EQ(GetDetectorTypeText(4), "Shock + Gamma rejection");
    EXPECT_EQ(GetDetectorTypeText(5), "");
    // Each of the ten unit texts must map back to its own index, so the two functions are inverse
    // on 0..9.
    for (uint8_t i = 0; i < 10; ++i)
        EXPECT_EQ(GetActivityUnitIndex(GetActivityUnitText(i)), i) << int(i);
    EXPECT_EQ(GetActivityUnitText(4), QString::fromUtf8("Bq/m²"));
    EXPECT_EQ(GetActivityUnitText(10), "");
    EXPECT_EQ(GetActivityUnitIndex("bq"), 0); // case-sensitive
    EXPECT_EQ(GetActivityUnitIndex("pCi/L"), 7);
    // An unknown text gives index 0, the same as the first unit, so a caller cannot tell a miss
    // from a match of index 0.
    EXPECT_EQ(GetActivityUnitIndex("nothing"), 0);
}

// Builds a record of 40 + 4N bytes in the given byte order: sample time, dead time, the two
// totals, N channels from byte 16, then six clipboard words. Channel i holds i*3-5, so channel 0
// is written as the unsigned wrap of -5 and must read back as -5.
std::vector<uint8_t> MakeRecord(int channels, uint8_t byteOrder, int32_t sample, int32_t dead)
{
    std::vector<uint8_t> r(size_t(SpectrumRecordSize(channels)), 0);
    PutLongWord(uint32_t(sample), r, 0, byteOrder);
    PutLongWord(uint32_t(dead), r, 4, byteOrder);
    PutLongWord(11, r, 8, byteOrder);
    PutLongWord(22, r, 12, byteOrder);
    for (int i = 0; i < channels; ++i)
        PutLongWord(uint32_t(i * 3 - 5), r, uint16_t(16 + 4 * i), byteOrder);
    for (int i = 0; i < 6; ++i)
        PutLongWord(uint32_t(100 + i), r, uint16_t(16 + 4 * channels + 4 * i), byteOrder);
    return r;
}

TEST(DecodeSpectrum, RecordFieldsInEitherByteOrder)
{
    for (uint8_t order : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "byte order " << int(order));
        // Seven filler bytes in front make the record start at an odd position, so the reader must
        // honour Position and not assume alignment.
        std::vector<uint8_t> data(7, 0xEE);
        const auto rec = MakeRecord(64, order, 600, 1500);
        data.insert(data.end(), rec.begin(), rec.end());
        auto s = std::make_unique<TSpectrum>();
        // Set before decoding to prove that channels from N on (here N = 64) are not written.
        s->Channel[64] = 4711; // beyond N: kept
        EXPECT_TRUE(DecodeSpectrum(7, data, order, DefaultHardwareCapability, *s));
        EXPECT_EQ(s->SampleTime, 600);
        // Dead time is stored in milliseconds: 600 s less 1500 ms gives 598.5 s.
        EXPECT_DOUBLE_EQ(s->LifeTime, 598.5);
        EXPECT_EQ(s->TotalCountsAlpha, 11);
        EXPECT_EQ(s->TotalCountsBeta, 22);
        EXPECT_EQ(s->Channel[0], -5);
        EXPECT_EQ(s->Channel[63], 63 * 3 - 5);
        EXPECT_EQ(s->Channel[64], 4711);
        EXPECT_EQ(s->ClipBoard[0], 100);
        EXPECT_EQ(s->ClipBoard[5], 105);
    }
}

TEST(DecodeSpectrum, RecordsThatDoNotFitAreNotRead)
{
    struct Case {
        const char* what;
        int32_t capability;
        size_t dataSize;
        uint16_t position;
    };
    // Record sizes: 64 channels need 296 bytes, but only 295 follow position 7. 16384 channels
    // need 65576 bytes, more than the 65536 addressable. 8192 channels need 32808 bytes, so a
    // start at 32768 would end at 65576. Empty data cannot hold any record.
    const Case cases[] = {
        {"one byte short", DefaultHardwareCapability, 7 + 295, 7},
        {"16384 channels cannot be addressed", 0x000800, 70000, 0},
        {"8192 channels starting too late", 0x000700, 65536, 32768},
        {"empty data", DefaultHardwareCapability, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> data(c.dataSize, 1);
        auto s = std::make_unique<TSpectrum>();
        // These sentinels must survive every rejected case, because a failed read may not touch
        // Spectrum at all.
        s->SampleTime = 77;
        s->Channel[0] = 5;
        EXPECT_FALSE(DecodeSpectrum(c.position, data, 0, c.capability, *s)) << c.what;
        EXPECT_EQ(s->SampleTime, 77) << c.what;
        EXPECT_EQ(s->Channel[0], 5) << c.what;
    }
    // The largest record that still fits: 8192 channels ending exactly at 65536.
    std::vector<uint8_t> data(65536, 0);
    auto s = std::make_unique<TSpectrum>();
    // 65536 - 32808 = 32728 is the last start at which an 8192-channel record still ends within
    // the first 65536 bytes.
    EXPECT_TRUE(DecodeSpectrum(uint16_t(65536 - SpectrumRecordSize(8192)), data, 0, 0x000700, *s));
}

TComponentInformation Component(uint8_t revision, bool extended)
{
    TComponentInformation c;
    c.ComponentType = ctSPEC64;
    c.ComponentRevision = revision;
    // 0x81 sets the top availability bit, which makes the codec also encode and decode the
    // extended peak list block; 0x01 leaves it out.
    c.ComponentAvailability = extended ? 0x81 : 0x01;
    return c;
}

// All float values here are exact in single precision, so round trips can be compared with
// EXPECT_EQ. Peak definition 4 has an empty name and zero energy to cover a blank entry, and
// AlarmOutputIndex -1 checks the signed byte.
TSpectrometerConfiguration SampleConfiguration(uint8_t mode)
{
    TSpectrometerConfiguration c;
    c.SpectrometerName = "Gamma probe";
    c.ADCResolution = 4;
    c.WindowOffset = 12;
    c.TimeToPeak = 3;
    c.EnergyGain = 0.75f;
    c.EnergyOffset = -1.5f;
    c.PeakThreshold = 42.25f;
    c.CalculationMode = mode;
    c.UnitScheme = 1;
    for (int i = 0; i < 16; ++i)
        c.CalibrationConstants[size_t(i)] = 0.5f * float(i) - 3;
    c.NaIPeakDefs.ReferenceEfficiency = 0.125f;
    const char* names[] = {"Cs137", "K40", "Tl208", "Bi214", "", "Ac228"};
    for (int k = 0; k < 6; ++k) {
        auto& d = c.NaIPeakDefs.PeakDef[size_t(k)];
        d.Name = names[k];
        d.Energy = uint16_t(k == 4 ? 0 : 600 + 100 * k);
        d.Width = uint8_t(60 + k);
        d.Efficiency = uint8_t(90 - k);
        d.Yield = uint8_t(80 + k);
    }
    c.Alert1SourceIndex = 3;
    c.Alert2SourceIndex = 4;
    c.AlarmOutputIndex = -1;
    c.Alarm1Level = 10.5f;
    c.Alarm2Level = 20.5f;
    c.BetaThreshold = 250;
    c.CalibrationType = 1;
    c.ECal2 = 1e-5f;
    c.Ecal3 = -2e-9f;
    c.DetectorType = 1;
    c.DoseRateCal = 97;
    c.AlertFlags = 3;
    c.PeakList.Size = 3;
    c.PeakList.Mode = 1;
    const char* peaks[] = {"K-40", "U238", "Th232"};
    for (int k = 0; k < 3; ++k) {
        auto& p = c.PeakList.Peak[size_t(k)];
        p.Name = peaks[k];
        p.Energy = uint16_t(1460 + k * 300);
        p.Probability = 10.5f + float(k);
        p.Extra = -float(k);
    }
    return c;
}

// Compares only the fields that every revision and mode tested below carries unchanged.
// CalibrationType, Ecal3, the constants, the NaI definitions and the revision 7 tail are checked
// separately, because they depend on revision or mode.
void ExpectSameCommonFields(const TSpectrometerConfiguration& a, const TSpectrometerConfiguration& b)
{
    EXPECT_EQ(a.SpectrometerName, b.SpectrometerName);
    EXPECT_EQ(a.ADCResolution, b.ADCResolution);
    EXPECT_EQ(a.WindowOffset, b.WindowOffset);
    EXPECT_EQ(a.TimeToPeak, b.TimeToPeak);
    EXPECT_EQ(a.EnergyGain, b.EnergyGain);
    EXPECT_EQ(a.EnergyOffset, b.EnergyOffset);
    EXPECT_EQ(a.PeakThreshold, b.PeakThreshold);
    EXPECT_EQ(a.CalculationMode, b.CalculationMode);
    EXPECT_EQ(a.UnitScheme, b.UnitScheme);
    EXPECT_EQ(a.Alert1SourceIndex, b.Alert1SourceIndex);
    EXPECT_EQ(a.Alert2SourceIndex, b.Alert2SourceIndex);
    EXPECT_EQ(a.AlarmOutputIndex, b.AlarmOutputIndex);
    EXPECT_EQ(a.Alarm1Level, b.Alarm1Level);
    EXPECT_EQ(a.Alarm2Level, b.Alarm2Level);
    EXPECT_EQ(a.BetaThreshold, b.BetaThreshold);
    EXPECT_EQ(a.ECal2, b.ECal2);
}

struct RoundTripCase {
    uint8_t revision;
    uint8_t mode;
    uint8_t byteOrder;
    uint8_t language;
};

class BlockRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(BlockRoundTrip, DecodeGivesBackWhatWasEncoded)
{
    const auto p = GetParam();
    TComponentInformation comp = Component(p.revision, true);
    TSpectrometerConfiguration in = SampleConfiguration(p.mode);
    // Language 2 is paired with a Cyrillic name, so the name must go through that language's text
    // encoding and come back unchanged.
    if (p.language == 2)
        in.SpectrometerName = QString::fromUtf8("Зонд 1");
    EncodeSpectrometerConfiguration(in, comp, p.language, p.byteOrder);
    TSpectrometerConfiguration out;
    DecodeSpectrometerConfiguration(comp, out, p.language, p.byteOrder);

    ExpectSameCommonFields(in, out);
    // Modes 5 and 6 store the NaI peak definitions in the bytes that otherwise hold the 16
    // calibration constants. Decoding in those modes therefore yields zero constants, and decoding
    // in the other modes leaves ReferenceEfficiency at 0.
    if (p.mode == 5 || p.mode == 6) {
        EXPECT_EQ(out.NaIPeakDefs.ReferenceEfficiency, in.NaIPeakDefs.ReferenceEfficiency);
        for (size_t k = 0; k < 6; ++k)
            EXPECT_EQ(out.NaIPeakDefs.PeakDef[k], in.NaIPeakDefs.PeakDef[k]) << k;
        EXPECT_EQ(out.CalibrationConstants, TCalibrationConstants{}); // not carried in these modes
    } else {
        EXPECT_EQ(out.CalibrationConstants, in.CalibrationConstants);
        EXPECT_EQ(out.NaIPeakDefs.ReferenceEfficiency, 0.0f);
    }
    // Below revision 6 the block has no Ecal3 or detector tail. From revision 6 Ecal3 is carried,
    // but only revisions above 6 keep DetectorType, DoseRateCal and AlertFlags.
    if (p.revision < 6) {
        EXPECT_EQ(out.CalibrationType, in.CalibrationType);
        EXPECT_EQ(out.Ecal3, 0.0f);
        EXPECT_EQ(out.DetectorType, 0);
    } else {
        EXPECT_EQ(out.Ecal3, in.Ecal3);
        const bool kept = p.revision > 6;
        EXPECT_EQ(out.DetectorType, kept ? in.DetectorType : 0);
        EXPECT_EQ(out.DoseRateCal, kept ? in.DoseRateCal : 0);
        EXPECT_EQ(out.AlertFlags, kept ? in.AlertFlags : 0);
    }
    EXPECT_EQ(out.PeakList.Size, in.PeakList.Size);
    EXPECT_EQ(out.PeakList.Mode, in.PeakList.Mode);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(out.PeakList.Peak[k], in.PeakList.Peak[k]) << k;

    // Encoding what was decoded reproduces the blocks byte for byte.
    TComponentInformation again = comp;
    EncodeSpectrometerConfiguration(out, again, p.language, p.byteOrder);
    EXPECT_EQ(again.ComponentConfiguration, comp.ComponentConfiguration);
    EXPECT_EQ(again.ExtComponentConfiguration, comp.ExtComponentConfiguration);
}

// The cases cover revisions below, at and above each threshold (0, 5, 6, 7, 13), NaI and other
// modes, both byte orders and two languages.
INSTANTIATE_TEST_SUITE_P(Layouts, BlockRoundTrip,
                         testing::Values(RoundTripCase{5, 8, 0, 0}, RoundTripCase{5, 5, 1, 0},
                                         RoundTripCase{6, 8, 0, 0}, RoundTripCase{6, 6, 1, 0},
                                         RoundTripCase{7, 11, 1, 2}, RoundTripCase{7, 3, 0, 2},
                                         RoundTripCase{13, 13, 0, 0}, RoundTripCase{0, 0, 1, 0}));

// Encodes without an extended block into a zeroed block, in byte order 0, and checks every field
// position of the revision 7 layout. The name runs from byte 0 with its zero after 11 characters,
// ADCResolution is at 17, the 16 constants run from 36 to 99, and the tail starts at 121.
TEST(SpectrometerBlock, FieldPositionsBigEndianRevision7)
{
    TComponentInformation comp = Component(7, false);
    const TSpectrometerConfiguration c = SampleConfiguration(8);
    EncodeSpectrometerConfiguration(c, comp, 0, 0);
    const auto& b = comp.ComponentConfiguration;
    EXPECT_EQ(b[0], 'G');
    EXPECT_EQ(b[11], 0);
    EXPECT_EQ(b[17], 4);
    EXPECT_EQ(GetWord(b, 18, 0), 12);
    // The high byte of WindowOffset 12 comes first, which confirms that byte order 0 is
    // big-endian.
    EXPECT_EQ(b[18], 0); // big-endian
    EXPECT_EQ(GetSingle(b, 22, 0), 0.75f);
    EXPECT_EQ(GetSingle(b, 26, 0), -1.5f);
    EXPECT_EQ(GetSingle(b, 30, 0), 42.25f);
    EXPECT_EQ(b[34], 8);
    EXPECT_EQ(b[35], 1);
    // The last constant, 0.5*15-3 = 4.5, sits at byte 96.
    EXPECT_EQ(GetSingle(b, 36 + 4 * 15, 0), 4.5f);
    // AlarmOutputIndex -1 is stored as the byte 0xFF.
    EXPECT_EQ(b[102], 0xFF);
    EXPECT_EQ(GetSingle(b, 107, 0), 20.5f);
    EXPECT_EQ(GetWord(b, 111, 0), 250);
    EXPECT_EQ(GetSingle(b, 113, 0), 1e-5f);
    EXPECT_EQ(GetSingle(b, 117, 0), -2e-9f);
    EXPECT_EQ(b[121], 1);
    EXPECT_EQ(b[122], 97);
    EXPECT_EQ(b[123], 3);
    // Byte 124 stays at the zero it started with, because revision 7 leaves it alone, as the tail
    // test below shows.
    EXPECT_EQ(b[124], 0);
    // No extended block: neither encoded nor decoded.
    EXPECT_EQ(comp.ExtComponentConfiguration, TComponentConfiguration{});
    TSpectrometerConfiguration out;
    out.PeakList.Size = 9;
    DecodeSpectrometerConfiguration(comp, out, 0, 0);
    // Without the extended bit the decoder leaves the peak list as it was, so the preset count of
    // 9 survives.
    EXPECT_EQ(out.PeakList.Size, 9);
}

TEST(SpectrometerBlock, NameLimits)
{
    TComponentInformation comp = Component(7, false);
    comp.ComponentConfiguration.fill(0x55);
    TSpectrometerConfiguration c;
    // The encoder stores at most 16 characters and writes a zero at byte 16, so "Q" to "T" are
    // dropped.
    c.SpectrometerName = "ABCDEFGHIJKLMNOPQRST"; // 20 characters
    EncodeSpectrometerConfiguration(c, comp, 0, 0);
    EXPECT_EQ(comp.ComponentConfiguration[15], 'P');
    EXPECT_EQ(comp.ComponentConfiguration[16], 0);
    TSpectrometerConfiguration out;
    DecodeSpectrometerConfiguration(comp, out, 0, 0);
    EXPECT_EQ(out.SpectrometerName, "ABCDEFGHIJKLMNOP");

    // With no zero among bytes 0..16 the decoder takes all 17 bytes as the name, one more than the
    // encoder ever writes.
    for (int i = 0; i < 17; ++i)
        comp.ComponentConfiguration[size_t(i)] = uint8_t('a' + i);
    out.SpectrometerName = "old";
    DecodeSpectrometerConfiguration(comp, out, 0, 0);
    EXPECT_EQ(out.SpectrometerName, "abcdefghijklmnopq"); // 17 characters

    // A shorter name leaves the bytes behind its zero as they were.
    comp.ComponentConfiguration.fill(0x55);
    c.SpectrometerName = "AB";
    EncodeSpectrometerConfiguration(c, comp, 0, 0);
    EXPECT_EQ(comp.ComponentConfiguration[2], 0);
    EXPECT_EQ(comp.ComponentConfiguration[3], 0x55);
}

// The revision 5 layout in byte order 1 stores BetaThreshold as a float at 111, CalibrationType at
// 115 and ECal2 at 116, not at 113 as in revision 7.
TEST(SpectrometerBlock, Revision5CalibrationType)
{
    TComponentInformation comp = Component(5, false);
    TSpectrometerConfiguration c = SampleConfiguration(8);
    c.CalibrationType = 0;
    c.ECal2 = 3.5f;
    c.BetaThreshold = 123;
    EncodeSpectrometerConfiguration(c, comp, 0, 1);
    EXPECT_EQ(GetSingle(comp.ComponentConfiguration, 116, 1), 3.5f); // written all the same
    EXPECT_EQ(GetSingle(comp.ComponentConfiguration, 111, 1), 123.0f);
    EXPECT_EQ(comp.ComponentConfiguration[115], 0);
    TSpectrometerConfiguration out;
    out.Ecal3 = 9;
    out.DetectorType = 4;
    DecodeSpectrometerConfiguration(comp, out, 0, 1);
    // With CalibrationType 0 the decoder yields ECal2 = 0, even though the encoder wrote 3.5 into
    // the block.
    EXPECT_EQ(out.ECal2, 0.0f);
    EXPECT_EQ(out.Ecal3, 9.0f);     // not carried below revision 6
    EXPECT_EQ(out.DetectorType, 4); // not carried below revision 6
}

// In revision 5 BetaThreshold is a float that the decoder converts to uint16: halves round to
// even, values are held within 0..65535, and NaN gives 0.
TEST(SpectrometerBlock, Revision5BetaThresholdRoundsHalfToEven)
{
    const struct {
        float stored;
        uint16_t decoded;
    } cases[] = {{2.5f, 2}, {3.5f, 4}, {250.4f, 250}, {-7.0f, 0}, {1e9f, 65535},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        TComponentInformation comp = Component(5, false);
        PutSingle(comp.ComponentConfiguration, 111, 0, c.stored);
        TSpectrometerConfiguration out;
        DecodeSpectrometerConfiguration(comp, out, 0, 0);
        EXPECT_EQ(out.BetaThreshold, c.decoded) << c.stored;
    }
}

// Both revisions start from a block filled with 0x77. Revision 6 zeroes bytes 121..124, revision 7
// writes 121..123 and leaves 124, and neither touches byte 125.
TEST(SpectrometerBlock, Revision6ClearsTheTailAndRevision7KeepsIt)
{
    TSpectrometerConfiguration c = SampleConfiguration(8);
    for (uint8_t rev : {6, 7}) {
        TComponentInformation comp = Component(rev, false);
        comp.ComponentConfiguration.fill(0x77);
        EncodeSpectrometerConfiguration(c, comp, 0, 0);
        const auto& b = comp.ComponentConfiguration;
        if (rev == 6) {
            for (int i = 121; i <= 124; ++i)
                EXPECT_EQ(b[size_t(i)], 0) << i;
        } else {
            EXPECT_EQ(b[121], 1);
            EXPECT_EQ(b[124], 0x77);
        }
        EXPECT_EQ(b[125], 0x77);
    }
}

// Encoding the same block first in mode 3 and then in mode 5 shows that the NaI layout overwrites
// the constants. ReferenceEfficiency goes to 36, then six 10-byte entries follow from 40: five
// name bytes, the energy word at +5, then width, efficiency and yield.
TEST(SpectrometerBlock, SwitchingToANaIModeOverwritesTheConstants)
{
    TComponentInformation comp = Component(7, false);
    TSpectrometerConfiguration c = SampleConfiguration(3);
    EncodeSpectrometerConfiguration(c, comp, 0, 0);
    EXPECT_EQ(GetSingle(comp.ComponentConfiguration, 40, 0), c.CalibrationConstants[1]);
    c.CalculationMode = 5;
    EncodeSpectrometerConfiguration(c, comp, 0, 0);
    const auto& b = comp.ComponentConfiguration;
    EXPECT_EQ(GetSingle(b, 36, 0), 0.125f);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&b[40]), 5), "Cs137");
    EXPECT_EQ(GetWord(b, 45, 0), 600);
    EXPECT_EQ(b[47], 60);
    EXPECT_EQ(b[48], 90);
    EXPECT_EQ(b[49], 80);
    EXPECT_EQ(b[50], 'K');
    // "K40" fills bytes 50..52, so its zero lands at 53.
    EXPECT_EQ(b[53], 0); // zero after a shorter name
    // A 6-character name keeps 5 in the block.
    c.NaIPeakDefs.PeakDef[0].Name = "Ra226x";
    EncodeSpectrometerConfiguration(c, comp, 0, 0);
    TSpectrometerConfiguration out;
    DecodeSpectrometerConfiguration(comp, out, 0, 0);
    EXPECT_EQ(out.NaIPeakDefs.PeakDef[0].Name, "Ra226");
}

// Extended block layout: the count at 0, the mode at 1, and peaks of 16 bytes each from byte 2.
// Each peak holds a 5-byte name with its zero at +5, the energy word at +6, the probability at +8
// and Extra at +12.
TEST(SpectrometerBlock, ExtendedBlockLayoutAndCounts)
{
    TComponentInformation comp = Component(7, true);
    comp.ExtComponentConfiguration.fill(0x66);
    TSpectrometerConfiguration c = SampleConfiguration(8);
    c.PeakList.Peak[0].Name = "Cs137"; // 5 characters: its zero at q+5
    EncodeSpectrometerConfiguration(c, comp, 0, 0);
    const auto& e = comp.ExtComponentConfiguration;
    EXPECT_EQ(e[0], 3);
    EXPECT_EQ(e[1], 1);
    EXPECT_EQ(e[2], 'C');
    EXPECT_EQ(e[7], 0);
    EXPECT_EQ(GetWord(e, 8, 0), 1460);
    EXPECT_EQ(GetSingle(e, 10, 0), 10.5f);
    // Extra of peak 0 is -0.0f, which compares equal to +0.0f, so this checks only that the value
    // is zero.
    EXPECT_EQ(GetSingle(e, 14, 0), -0.0f);
    EXPECT_EQ(e[2 + 16 * 3], 0x66); // peaks from Size on are not written

    // A count above 7 reads 7 peaks and keeps the count.
    comp.ExtComponentConfiguration.fill(0);
    comp.ExtComponentConfiguration[0] = 200;
    for (int k = 0; k < 7; ++k)
        PutWord(comp.ExtComponentConfiguration, uint16_t(2 + 16 * k + 6), 0, uint16_t(100 + k));
    TSpectrometerConfiguration out;
    DecodeSpectrometerConfiguration(comp, out, 0, 0);
    EXPECT_EQ(out.PeakList.Size, 200);
    EXPECT_EQ(out.PeakList.Peak[6].Energy, 106);
    TComponentInformation back = comp;
    EncodeSpectrometerConfiguration(out, back, 0, 0);
    EXPECT_EQ(back.ExtComponentConfiguration, comp.ExtComponentConfiguration);
}

// Calculation mode 12 is outside the text table. The decoder still treats bytes 36.. as constants
// and leaves ReferenceEfficiency untouched.
TEST(SpectrometerBlock, UnknownModesCarryConstants)
{
    TComponentInformation comp = Component(7, false);
    comp.ComponentConfiguration[34] = 12;
    PutSingle(comp.ComponentConfiguration, 36, 0, 2.0f);
    TSpectrometerConfiguration out;
    out.NaIPeakDefs.ReferenceEfficiency = 7;
    DecodeSpectrometerConfiguration(comp, out, 0, 0);
    EXPECT_EQ(out.CalibrationConstants[0], 2.0f);
    EXPECT_EQ(out.NaIPeakDefs.ReferenceEfficiency, 7.0f);
}

} // namespace
