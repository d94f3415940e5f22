// Measurand and calibration-constant names of every calculation mode.
#include "SPEC_ResultCalculations.h"

#include "Localizer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <bit>

namespace {

// Only the calculation mode, unit scheme and detector type are set; every other field keeps its
// default.
TSpectrometerConfiguration Config(uint8_t mode, uint8_t scheme = 0, uint8_t detector = 0)
{
    TSpectrometerConfiguration c;
    c.CalculationMode = mode;
    c.UnitScheme = scheme;
    c.DetectorType = detector;
    return c;
}

// count is the expected result of the name call, and index is the measurand or constant index
// asked for.
struct NameCase {
    uint8_t mode, rev, scheme, detector, index, count;
    const char* name; // nullptr: left unchanged
    const char* unit; // nullptr: left unchanged
};

// Name and unit are prefilled with this text, so an output the call leaves alone still reads
// "(kept)".
const QString Keep = QStringLiteral("(kept)");

// The message names mode, revision, scheme and index, so a failing row of the table can be found.
void Check(const NameCase& c, uint8_t count, const QString& name, const QString& unit)
{
    const std::string what = "mode " + std::to_string(c.mode) + " rev " + std::to_string(c.rev) + " scheme " +
                             std::to_string(c.scheme) + " index " + std::to_string(c.index);
    EXPECT_EQ(count, c.count) << what;
    EXPECT_EQ(name, c.name ? QString::fromUtf8(c.name) : Keep) << what;
    EXPECT_EQ(unit, c.unit ? QString::fromUtf8(c.unit) : Keep) << what;
}

TEST(GetSpectrumTrackName, TableByModeRevisionAndScheme)
{
    // The rows show how the count depends on mode and revision (mode 7: 6 measurands in revisions
    // 8 and 12, 8 in revision 13) and how the unit depends on the scheme. Scheme 2 leaves the unit
    // unchanged, and mode 7 with scheme 1 gives "mrem" in revision 8 but "DACh" in 12. Past the
    // count, modes 2 and 7 answer "unknown" while the others leave both outputs unchanged. Mode 8
    // with an empty peak list names a single measurand, and modes 12 and 255 name none.
    const NameCase cases[] = {
        {0, 9, 0, 0, 0, 3, "Rn (fast)", "Bq/m³"},
        {0, 9, 1, 0, 2, 3, "Thoron", "pCi/L"},
        {0, 9, 2, 0, 1, 3, "Rn (slow)", nullptr}, // other schemes leave the unit
        {0, 9, 0, 0, 3, 3, nullptr, nullptr},
        {1, 9, 0, 0, 0, 5, "EEC Radon", "Bq/m³"},
        {1, 9, 1, 0, 1, 5, "EEC Thoron", "pCi/L"},
        {1, 9, 1, 0, 2, 5, "PAEC Radon", "nJ/m³"},
        {1, 9, 0, 0, 3, 5, "PAEC Thoron", "nJ/m³"},
        {1, 9, 1, 0, 4, 5, "EEC Actinon", "pCi/L"},
        {1, 9, 0, 0, 5, 5, nullptr, nullptr},
        {2, 9, 0, 0, 0, 4, "Alpha Exp.", "Bqh/m³"},
        {2, 9, 0, 0, 1, 4, "Alpha Dose", "µSv"},
        {2, 9, 1, 0, 3, 4, "Beta Dose", "DACh"},
        {2, 9, 2, 0, 1, 4, "Alpha Dose", nullptr},
        {2, 9, 0, 0, 4, 4, "unknown", "unknown"},
        {4, 9, 1, 0, 0, 3, "unatt. EEC Radon", "pCi/L"},
        {4, 9, 0, 0, 2, 3, "Cluster EEC Radon", "Bq/m³"},
        {5, 9, 1, 1, 0, 7, "Dose rate", "uSv/h"},
        {6, 9, 1, 0, 0, 7, "Count rate", "cps"},
        {7, 12, 0, 0, 2, 6, "Alpha Exp.", "Bqh/m³"},
        {7, 12, 1, 0, 3, 6, "Alpha Dose", "DACh"},
        {7, 8, 1, 0, 3, 6, "Alpha Dose", "mrem"},
        {7, 8, 0, 0, 5, 6, "Beta Dose", "µSv"},
        {7, 12, 0, 0, 4, 6, "Beta Exp.", "Bqh/m³"},
        {7, 12, 0, 0, 6, 6, "unknown", "unknown"},
        {7, 13, 0, 0, 4, 8, "Alpha Avg. Conc.", "Bq/m³"},
        {7, 13, 1, 0, 6, 8, "Beta Dose", "DACh"},
        {7, 13, 0, 0, 7, 8, "Beta Avg. Conc.", "Bq/m³"},
        {7, 13, 0, 0, 8, 8, "unknown", "unknown"},
        {8, 9, 1, 1, 0, 1, "Dose rate", "uSv/h"}, // empty peak list
        {8, 9, 1, 1, 1, 1, nullptr, nullptr},
        {9, 9, 0, 0, 0, 2, "Th227/Ra223 conc.", "mBq/m³"},
        {9, 9, 0, 0, 1, 2, "Detection limit", "mBq/m³"},
        {10, 9, 1, 0, 0, 2, "Ac225 conc.", "mBq/m³"},
        {11, 9, 0, 0, 0, 5, "Dose rate", "uSv/h"},
        {11, 9, 0, 0, 2, 5, "Thorium", "ppm"},
        {11, 9, 0, 0, 4, 5, "API units", ""},
        {11, 9, 0, 0, 5, 5, nullptr, nullptr},
        {12, 9, 0, 0, 0, 0, "unknown", "unknown"},
        {255, 9, 0, 0, 7, 0, "unknown", "unknown"},
    };
    // Every case starts from the Keep text, so a nullptr in the table means the call did not write
    // that output.
    for (const NameCase& c : cases) {
        QString name = Keep, unit = Keep;
        const uint8_t n = GetSpectrumTrackName(c.index, c.rev, Config(c.mode, c.scheme, c.detector), name, unit);
        Check(c, n, name, unit);
    }
}

TEST(GetSpectrumTrackName, ConfiguredNames)
{
    // mode 3: packed texts; mode 5: the peak definitions as they stand; mode 8: the peak list
    TSpectrometerConfiguration c = Config(3);
    // The first character goes into the highest byte of the float's bits, and bit_cast
    // reinterprets those bits without numeric conversion.
    const auto pack = [](const char* s) { // 4 characters, big-endian
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | uint8_t(s[i]);
        return std::bit_cast<float>(v);
    };
    // Texts are split over consecutive constants and a nul byte ends them: constants 1 and 2 give
    // the unit "uSv/h", constants 9 and 10 give the name "Cs-137" for measurand 2, and constant 4
    // gives its unit "Bq".
    c.CalibrationConstants[1] = pack("uSv/");
    c.CalibrationConstants[2] = pack("h\0\0\0");
    c.CalibrationConstants[4] = pack("Bq\0\0");
    c.CalibrationConstants[9] = pack("Cs-1");
    c.CalibrationConstants[10] = pack("37\0\0");
    QString name, unit;
    // With these constants, mode 3 in revision 9 names four measurands.
    EXPECT_EQ(GetSpectrumTrackName(0, 9, c, name, unit), 4);
    EXPECT_EQ(name, "Dose rate");
    EXPECT_EQ(unit, "uSv/h");
    GetSpectrumTrackName(2, 9, c, name, unit);
    EXPECT_EQ(name, "Cs-137");
    EXPECT_EQ(unit, "Bq");

    // In mode 5, measurand 6 takes the name of PeakDef[5] unchanged and the activity unit text of
    // the configured scheme.
    c = Config(5, 3);
    c.NaIPeakDefs.PeakDef[5].Name = "Tl208";
    EXPECT_EQ(GetSpectrumTrackName(6, 9, c, name, unit), 7);
    EXPECT_EQ(name, "Tl208");
    EXPECT_EQ(unit, GetActivityUnitText(3));

    // Although Size announces 9 peaks, the result is 8: measurand 7 is the seventh peak, named
    // with its energy, and index 8 leaves the name unchanged.
    c = Config(8, 1, 1);
    c.PeakList.Size = 9; // more than the list holds
    c.PeakList.Peak[6].Name = "K-40";
    c.PeakList.Peak[6].Energy = 1460;
    EXPECT_EQ(GetSpectrumTrackName(7, 9, c, name, unit), 8);
    EXPECT_EQ(name, "K-40 (1460keV)");
    EXPECT_EQ(unit, "Bq");
    name = Keep;
    GetSpectrumTrackName(8, 9, c, name, unit);
    EXPECT_EQ(name, Keep);
}

// Modes 5, 6 and 12 have no named constants, so the count is 0 and both outputs stay unchanged. In
// mode 7 the units depend on revision and scheme, and detector type 3 renames constant 14.
TEST(GetCalibrationConstantName, TableByModeRevisionAndScheme)
{
    const NameCase cases[] = {
        {0, 9, 0, 0, 0, 9, "Radon (fast)", "cpm/(Bq/m³)"},
        {0, 9, 1, 0, 2, 9, "Thoron", "cps/(pCi/L)"},
        {0, 9, 2, 0, 1, 9, "Radon (slow)", nullptr},
        {0, 9, 0, 0, 3, 9, "Tailing Po212 -> Po214", "%"},
        {0, 9, 0, 0, 6, 9, "Tailing Po216 -> Po218", "%"},
        {0, 9, 0, 0, 7, 9, "Ratio Po212/Bi212", "-"},
        {0, 9, 0, 0, 8, 9, "m(aH)", "m³/g"},
        {0, 9, 0, 0, 9, 9, nullptr, nullptr},
        {1, 9, 0, 0, 0, 8, "Cal. Progeny", "min/L"},
        {1, 9, 1, 0, 2, 8, "Dose Coeff. (Tn)", "mrem/WLM"},
        {1, 9, 0, 0, 6, 8, "Tailing Bi211 -> Po218", "%"},
        {2, 9, 0, 0, 1, 9, "Tailing Po218 -> LLRD", "%"},
        {2, 9, 1, 0, 6, 9, "Dose Coefficient Beta", "DACh/(Bqh/m³)"},
        {2, 9, 0, 0, 7, 9, "Anual Breathing Rate", "m³/a"},
        {2, 9, 0, 0, 8, 9, "Confidence Interval", "Sigma"},
        {3, 9, 0, 0, 0, 16, "Dose Rate Coeff.", "<Unit>/cps"},
        {3, 9, 0, 0, 3, 16, "Activity Unit", "max. 8 chars"},
        {3, 9, 0, 0, 4, 16, "Peak A Name", "max. 8 chars"},
        {3, 9, 0, 0, 9, 16, "Energy Peak B", "keV"},
        {3, 9, 0, 0, 14, 16, "Width Peak C", "0/00 of Peak-Energy"},
        {3, 9, 0, 0, 15, 16, "Background Peak C", "0/0 of Peak-Width"},
        {4, 9, 1, 0, 1, 10, "Dose Coeff. (Rn)", "mrem/WLM"},
        {4, 9, 0, 0, 5, 10, "Tailing Po214 -> Po216", "%"},
        {4, 9, 0, 0, 9, 10, "Correct. Cluster", "-"},
        {7, 9, 0, 0, 1, 16, "Dose Coeff. (Rn)", "%"},
        {7, 9, 0, 0, 4, 16, "Dose Coeff. (Unat)", "µSv/(Bqh/m³)"},
        {7, 9, 1, 0, 4, 16, "Dose Coeff. (Unat)", "DACh/(Bqh/m³)"},
        {7, 8, 1, 0, 4, 16, "Dose Coeff. (Unat)", "Sv/Bq"},
        {7, 9, 0, 0, 6, 16, "Ratio K218/K214", "-"},
        {7, 8, 0, 0, 12, 16, "Alpha e(50)", "Sv/Bq"},
        {7, 9, 0, 0, 13, 16, "Dose Coefficient Beta", "µSv/(Bqh/m³)"},
        {7, 8, 0, 0, 14, 16, "Breathing Rate", "m³/a"},
        {7, 9, 0, 3, 14, 16, "Ratio Gamma Filter/Compensation", "-"},
        {7, 9, 0, 0, 14, 16, "Fixed Background Count Rate", "cpm"},
        {7, 9, 0, 0, 15, 16, "Confidence Interval", "Sigma"},
        {8, 9, 0, 0, 6, 7, "Efficiency m", nullptr},
        {9, 9, 0, 0, 1, 4, "Pump Interval", "s"},
        {9, 9, 0, 0, 4, 4, nullptr, nullptr},
        {10, 9, 0, 0, 4, 6, "Tailing Po212 (k)", "-"},
        {10, 9, 0, 0, 5, 6, "u(k)", "-"},
        {11, 9, 0, 0, 0, 10, "Peak Width W0", ""},
        {11, 9, 0, 0, 6, 10, "Efficiency m", "1/keV"},
        {11, 9, 0, 0, 9, 10, "Background K", "%"},
        {5, 9, 0, 0, 0, 0, nullptr, nullptr},
        {6, 9, 0, 0, 3, 0, nullptr, nullptr},
        {12, 9, 0, 0, 0, 0, nullptr, nullptr},
    };
    for (const NameCase& c : cases) {
        QString name = Keep, unit = Keep;
        const uint8_t n = GetCalibrationConstantName(c.rev, Config(c.mode, c.scheme, c.detector), c.index, name, unit);
        Check(c, n, name, unit);
    }
}

// Each mode is evaluated directly through the dispatch on a default spectrum for revisions 8, 12
// and 13, and its node count must equal the name count for the same revision.
TEST(MeasurandNames, CountsMatchTheEvaluations)
{
    // Every mode names as many measurands as its evaluation appends nodes.
    for (uint8_t mode = 0; mode < 12; ++mode) {
        if (mode == 8 || mode == 11)
            continue; // the peak list decides (tested with the gamma quantifier)
        for (uint8_t rev : {8, 12, 13}) {
            TSpectrometerConfiguration c = Config(mode);
            c.ADCResolution = 2;
            c.EnergyGain = 0.2f;
            // Filling every calibration constant with 1 leaves no constant at 0 for the
            // evaluations to work with.
            c.CalibrationConstants.fill(1);
            TSpectrum s;
            s.SampleTime = 600;
            PTrackValue head = nullptr;
            const uint8_t nodes = SpectrumEvaluationFor(mode)(0x020202, rev, c, s, head);
            // The nodes are only counted, so they are released right away; no raw-record copy was
            // made by calling the evaluation directly.
            ReleaseResultChain(head);
            QString name, unit;
            EXPECT_EQ(GetSpectrumTrackName(0, rev, c, name, unit), nodes) << int(mode) << " " << int(rev);
        }
    }
}

TEST(MeasurandNames, TextsAreTranslatedExceptThoseKeptAsTheyStand)
{
    // Each catalog row is context, source text, an empty column and the de-DE text. Only the rows
    // with context "*" are expected to apply to these names.
    QTemporaryDir dir;
    const QString path = dir.filePath("catalog.i18n");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("cultures\ten-US\tde-DE\n"
            "*\tTailing\t\tNachlauf\n"
            "*\tPo212\t\tPo-212\n"
            "*\tAlpha Dose\t\tAlpha-Dosis\n"
            "*\tRadon (fast)\t\tRadon (schnell)\n"
            "*\tUranium\t\tUran\n"
            "*\tppm\t\tTeile\n"
            "*\t-\t\tohne\n"
            "*\t%\t\tProzent\n"
            "*\tBqh/m³\t\tBqh/m3\n"
            "Other\tAlpha Exp.\t\tfalsch\n");
    f.close();
    Localizer& loc = Localizer::createShared();
    ASSERT_TRUE(loc.load(path));
    // Culture index 1 selects the de-DE column of the header line.
    loc.setCurrentCultureIndex(1);

    QString name, unit;
    GetSpectrumTrackName(1, 9, Config(2), name, unit);
    EXPECT_EQ(name, "Alpha-Dosis");
    GetSpectrumTrackName(0, 9, Config(2), name, unit);
    // "Alpha Exp." stays untranslated because its only row has the context "Other", while its unit
    // is translated from a "*" row.
    EXPECT_EQ(name, "Alpha Exp."); // only the shared texts count
    EXPECT_EQ(unit, "Bqh/m3");
    // The mode 11 texts "Uranium" and "ppm" stay as they stand even though the catalog holds
    // translations for both.
    GetSpectrumTrackName(1, 9, Config(11), name, unit);
    EXPECT_EQ(name, "Uranium");
    EXPECT_EQ(unit, "ppm");
    // The name is translated word by word: "Tailing" and "Po212" are replaced, and "Po214", which
    // has no row, stays.
    GetCalibrationConstantName(9, Config(0), 3, name, unit);
    EXPECT_EQ(name, "Nachlauf Po-212 -> Po214");
    EXPECT_EQ(unit, "%");
    // "Radon (fast)" has a catalog row but is returned as it stands.
    GetCalibrationConstantName(9, Config(0), 0, name, unit);
    EXPECT_EQ(name, "Radon (fast)");
    // The unit "-" is kept for mode 0, while mode 10 constant 5 turns the same text into "ohne".
    GetCalibrationConstantName(9, Config(0), 7, name, unit);
    EXPECT_EQ(unit, "-");
    GetCalibrationConstantName(9, Config(10), 5, name, unit);
    EXPECT_EQ(unit, "ohne");
    // Destroying the shared localizer keeps the German catalog from reaching later tests.
    Localizer::destroyShared();
}

} // namespace
