/*
 * Tests the spectrometer dialog rules: the text lookups, the default peak list, the calibration
 * rows of the net peak area mode and of the other modes, the NaI peak definition cells and the
 * single-text readers. Packed constants are set and compared as raw bits through Bits and BitsOf,
 * so names and windows are checked exactly rather than as float values.
 */
#include "SPEC_ConfigurationUnit.h"

#include "FixedFormatSettings.h"
#include "Format.h"

#include <bit>
#include <cfloat>
#include <gtest/gtest.h>

namespace {

float Bits(uint32_t Value) { return std::bit_cast<float>(Value); }
// Comparing bit patterns keeps NaN patterns comparable, and tells apart values that == treats as
// equal, such as 0 and -0.
uint32_t BitsOf(float Value) { return std::bit_cast<uint32_t>(Value); }

// Numbers are read with a point as decimal separator here.
class SpectrometerDialogRules : public ::testing::Test {
protected:
    const FixedFormatSettings format;
};

} // namespace

TEST(SpectrometerLookups, FindTheUntranslatedTextsOnlyAndElseGiveTheirDefaults)
{
    struct Case {
        const char* lookup;
        uint8_t (*function)(const QString&);
        QString text;
        int expected;
    };
    // Only the exact untranslated text finds its code. A translation, a change of letter case or
    // an empty text gives the lookup's default: 2 for the ADC, 0 for the others.
    const Case cases[] = {
        {"ADC", GetAdcResolutionIndex, QStringLiteral("64 channels"), 0},
        {"ADC", GetAdcResolutionIndex, QStringLiteral("4096 channels"), 6},
        {"ADC", GetAdcResolutionIndex, QStringLiteral("16384 channels"), 8},
        {"ADC, translated", GetAdcResolutionIndex, QString::fromUtf8("4096 Kanäle"), 2},
        {"ADC, other case", GetAdcResolutionIndex, QStringLiteral("64 Channels"), 2},
        {"ADC, empty", GetAdcResolutionIndex, QString(), 2},
        {"mode", GetCalculationModeIndex, QStringLiteral("Radon/Thoron"), 0},
        {"mode", GetCalculationModeIndex, QStringLiteral("NaI - Trapez"), 6},
        {"mode", GetCalculationModeIndex, QStringLiteral("Gamma Quantifier"), 8},
        {"mode", GetCalculationModeIndex, QStringLiteral("Core Gamma Log"), 11},
        {"mode, translated", GetCalculationModeIndex, QStringLiteral("Gammaquantifizierung"), 0},
        {"mode, invalid", GetCalculationModeIndex, QStringLiteral("invalid"), 0},
        {"scheme", GetUnitSchemeIndex, QStringLiteral("US style (pCi etc.)"), 1},
        {"scheme", GetUnitSchemeIndex, QStringLiteral("SI conform (Bq etc.)"), 0},
        {"scheme, translated", GetUnitSchemeIndex, QStringLiteral("US-Einheiten (pCi usw.)"), 0},
        {"detector", GetDetectorTypeIndex, QStringLiteral("2\" x 2 \" NaI"), 1},
        {"detector", GetDetectorTypeIndex, QStringLiteral("Shock + Gamma rejection"), 4},
        {"detector, empty", GetDetectorTypeIndex, QString(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.function(c.text), c.expected) << c.lookup << ": " << c.text.toStdString();
}

TEST(SpectrometerLookups, DefaultPeakListReplacesTheFirstThreePeaksAndTheCount)
{
    TZEMTPeakList list;
    list.Size = 6;
    list.Mode = 2;
    // Every peak gets distinct values, so any change to a peak past the first three would show.
    for (int k = 0; k < MaxPeakListSize; ++k)
        list.Peak[size_t(k)] = {QStringLiteral("P%1").arg(k), uint16_t(100 + k), float(k), -float(k)};
    const TZEMTPeakList before = list;
    SetDefaultPeakList(list);

    EXPECT_EQ(list.Size, 3);
    EXPECT_EQ(list.Mode, 2);
    const TZEMTPeak expected[] = {{QStringLiteral("Bi-21"), 1764, 15.3f, 1000.0f},
                                  {QStringLiteral("Tl-20"), 2615, 99.75f, 1000.0f},
                                  {QStringLiteral("K-40"), 1461, 19.55f, 1000.0f}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(list.Peak[size_t(k)].Name, expected[k].Name) << k;
        EXPECT_EQ(list.Peak[size_t(k)].Energy, expected[k].Energy) << k;
        EXPECT_EQ(list.Peak[size_t(k)].Probability, expected[k].Probability) << k;
        EXPECT_EQ(list.Peak[size_t(k)].Extra, expected[k].Extra) << k;
    }
    for (int k = 3; k < MaxPeakListSize; ++k)
        EXPECT_EQ(list.Peak[size_t(k)], before.Peak[size_t(k)]) << k;
}

TEST_F(SpectrometerDialogRules, ConstantRowsOfTheNetPeakAreaModePackNamesAndPeakWindows)
{
    TCalibrationConstants c{};
    c[0] = 2.5f;
    c[1] = Bits(0x7553762F); // "uSv/"
    c[2] = Bits(0x68000000); // "h"
    c[3] = 0.25f;
    c[4] = Bits(0x42710000); // "Bq"
    c[6] = Bits(0x4269322D); // "Bi2-"
    c[7] = Bits(0x31340000); // "14"
    c[8] = Bits(0x1E0C06E4); // 1764 keV, 12 per mille, 30 percent
    c[14] = Bits(0x320A0261); // 609 keV, 10, 50
    struct Case {
        int row;
        const char* tag;
        const char* value;
    };
    // Row 8 shows the name held in the zero constants 9 and 10 as empty text, and row 9 shows the
    // energy of the zero constant 11 as 0. Row 16 lies past the layout and gives an empty tag and
    // an empty value.
    const Case cases[] = {
        {0, "Float", "2.5"},    {1, "2Floats", "uSv/h"}, {2, "Float", "0.25"},  {3, "2Floats", "Bq"},
        {4, "2Floats", "Bi2-14"}, {5, "Integer", "1764"}, {6, "Integer", "12"},  {7, "Integer", "30"},
        {8, "2Floats", ""},     {9, "Integer", "0"},     {13, "Integer", "609"}, {14, "Integer", "10"},
        {15, "Integer", "50"},  {16, "", ""},
    };
    for (const Case& k : cases) {
        const TConstantRow r = ConstantRow(3, k.row, c);
        EXPECT_EQ(r.Tag, QLatin1String(k.tag)) << "row " << k.row;
        EXPECT_EQ(r.Value, QLatin1String(k.value)) << "row " << k.row;
    }
    // Every other mode shows constant r in row r as its standard text.
    c[5] = 0.1f;
    // The single 0.1f does not hold exactly 0.1, and its row shows its stored value to 15 digits.
    EXPECT_EQ(ConstantRow(0, 5, c).Value, QStringLiteral("0.100000001490116"));
    EXPECT_EQ(ConstantRow(8, 0, c).Tag, QStringLiteral("Float"));
    EXPECT_EQ(ConstantRow(8, 0, c).Value, QStringLiteral("2.5"));
}

TEST_F(SpectrometerDialogRules, ReadingTheNetPeakAreaRowsGivesTheirDefaultsForWhatIsNoNumber)
{
    TCalibrationConstants c{};
    c.fill(7.0f);
    const QStringList values = {
        "3.5",  "mSv/h", "", "Bq", "Tl208", "1764", "12", "30", // rows 0..7
        "K40",  "abc",   "10", "50",                            // rows 8..11: energy no number
        "Pb",   "70000", "10", "50",                            // rows 12..15: energy beyond 16 bits
    };
    // Row 2 is empty, so its Float constant 3 takes the default 1. Row 3's short name fills
    // constant 4 and sets constant 5 to zero.
    ReadConstantRows(3, values, c);
    EXPECT_EQ(c[0], 3.5f);
    EXPECT_EQ(BitsOf(c[1]), 0x6D53762Fu);
    EXPECT_EQ(BitsOf(c[2]), 0x68000000u);
    EXPECT_EQ(c[3], 1.0f) << "an empty Float row";
    EXPECT_EQ(BitsOf(c[4]), 0x42710000u);
    EXPECT_EQ(BitsOf(c[5]), 0u);
    EXPECT_EQ(BitsOf(c[6]), 0x546C3230u); // "Tl20"
    EXPECT_EQ(BitsOf(c[7]), 0x38000000u); // "8"
    EXPECT_EQ(BitsOf(c[8]), 0x1E0C06E4u);
    EXPECT_EQ(BitsOf(c[9]), 0x4B343000u); // "K40"
    // Row 9's energy is no integer, so that window takes its default energy, while the width and
    // band come from rows 10 and 11.
    EXPECT_EQ(BitsOf(c[11]), 0x320A0160u) << "352 keV stands for an energy that is no number";
    EXPECT_EQ(BitsOf(c[12]), 0x50620000u); // "Pb"
    // ReadInteger rejects 70000 for the 16-bit energy rather than wrapping it.
    EXPECT_EQ(BitsOf(c[14]), 0x320A0261u) << "609 keV stands for an energy beyond 16 bits";
    EXPECT_EQ(c[15], 7.0f) << "constant 15 is not shown and keeps its value";
}

TEST(SpectrometerDialogRows, ConstantsOfARow)
{
    // Outside mode 3, row r is constant r up to 15. In mode 3, name rows give two constants and
    // each window row gives its packed one.
    EXPECT_EQ(ConstantsOfRow(0, 4), (QList<int>{4}));
    EXPECT_EQ(ConstantsOfRow(8, 15), (QList<int>{15}));
    EXPECT_EQ(ConstantsOfRow(8, 16), (QList<int>{}));
    EXPECT_EQ(ConstantsOfRow(3, 0), (QList<int>{0}));
    EXPECT_EQ(ConstantsOfRow(3, 1), (QList<int>{1, 2}));
    EXPECT_EQ(ConstantsOfRow(3, 4), (QList<int>{6, 7}));
    EXPECT_EQ(ConstantsOfRow(3, 7), (QList<int>{8}));
    EXPECT_EQ(ConstantsOfRow(3, 12), (QList<int>{12, 13}));
    EXPECT_EQ(ConstantsOfRow(3, 15), (QList<int>{14}));
    EXPECT_EQ(ConstantsOfRow(3, 16), (QList<int>{}));
}

TEST_F(SpectrometerDialogRules, ReadingConstantRowsOfOtherModes)
{
    TCalibrationConstants c{};
    c.fill(7.0f);
    // "-2e3" is read with its exponent, "1e39" lies beyond single precision, and a list of five
    // texts leaves constant 5 untouched.
    ReadConstantRows(0, {"1.5", "x", "-2e3", "1e39", ""}, c);
    EXPECT_EQ(c[0], 1.5f);
    EXPECT_EQ(c[1], 1.0f) << "no number";
    EXPECT_EQ(c[2], -2000.0f);
    EXPECT_EQ(c[3], 1.0f) << "beyond single precision";
    EXPECT_EQ(c[4], 1.0f) << "empty";
    EXPECT_EQ(c[5], 7.0f) << "rows the table does not have";
    // What a row shows of the largest single reads back as it.
    TCalibrationConstants largest{};
    largest[0] = -FLT_MAX;
    // The row shows -FLT_MAX as a text slightly beyond it, which ReadSingle clamps back instead of
    // rejecting.
    ReadConstantRows(0, {ConstantRow(0, 0, largest).Value}, c);
    EXPECT_EQ(c[0], -FLT_MAX) << ConstantRow(0, 0, largest).Value.toStdString();
    // A table longer than the 16 constants never reaches past them.
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many.append(QString::number(i));
    // Mode 7 maps rows one to one, so only the first 16 of the 20 texts are read, and constant 15
    // gets "15".
    ReadConstantRows(7, many, c);
    EXPECT_EQ(c[15], 15.0f);
}

TEST_F(SpectrometerDialogRules, NaIPeakDefinitionCells)
{
    // The struct is built as name, energy, width, efficiency, yield, while the cells put
    // efficiency before width: 12 is the width and 80 the efficiency.
    EXPECT_EQ(NaIPeakDefCells({QStringLiteral("Cs137"), 662, 12, 80, 85}),
              (QStringList{"Cs137", "662", "80", "12", "85"}));
    struct Case {
        const char* name;
        QStringList cells;
        TNaIPeakDef expected;
    };
    // "Am-241x" is cut to six characters, and 59.5 and 100.5 round to the even 60 and 100. "256"
    // and "-1" lie outside a byte and give 255. For the width "3.7" is no integer, while for the
    // efficiency "2.5" rounds to 2.
    const Case cases[] = {
        // Halves go to the even neighbour.
        {"typed values", {"Am-241x", "59.5", "100.5", "7", "36"}, {QStringLiteral("Am-241"), 60, 7, 100, 36}},
        {"nothing readable", {"", "", "abc", "256", "-1"}, {QString(), 65535, 255, 255, 255}},
        {"beyond the fields", {"X", "70000", "2.5", "3.7", "1"}, {QStringLiteral("X"), 65535, 255, 2, 1}},
        {"missing cells", {"K40"}, {QStringLiteral("K40"), 65535, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        // Each field starts from a different value, which shows that every field is written even
        // when its cell is missing.
        TNaIPeakDef d{QStringLiteral("old"), 1, 2, 3, 4};
        ReadNaIPeakDefCells(c.cells, d);
        EXPECT_EQ(d.Name, c.expected.Name) << c.name;
        EXPECT_EQ(d.Energy, c.expected.Energy) << c.name;
        EXPECT_EQ(d.Width, c.expected.Width) << c.name;
        EXPECT_EQ(d.Efficiency, c.expected.Efficiency) << c.name;
        EXPECT_EQ(d.Yield, c.expected.Yield) << c.name;
    }
}

TEST_F(SpectrometerDialogRules, ReadingSingleTexts)
{
    struct IntegerCase {
        const char* text;
        int64_t integer;
        int64_t rounded;
    };
    // Range 0..65535, default 128 for both readings.
    const IntegerCase cases[] = {
        {"300", 300, 300},       {"+7", 7, 7},       {"-1", 128, 128},       {"", 128, 128},
        {"2.5", 128, 2},         {"3.5", 128, 4},    {"65535", 65535, 65535}, {"65536", 128, 128},
        {"99999999999999999999", 128, 128},           {"1e3", 128, 1000},     {"-0.4", 128, 0},
        // Either separator, whatever the format settings say, as the fields' check takes them; an
        // exponent begun but not finished counts as none.
        {"1,5", 128, 2},         {"2,5e", 128, 2},   {"350.5e", 128, 350},
    };
    // ReadInteger takes only whole numbers with an optional sign, so "2.5" and "1e3" give 128
    // there, while ReadRounded gives 2 and 1000. "-0.4" rounds to zero, which is in range. "-1" is
    // below the range for both readers.
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(ReadInteger(QLatin1String(c.text), 0, 65535, 128), c.integer) << c.text;
        EXPECT_EQ(ReadRounded(QLatin1String(c.text), 0, 65535, 128), c.rounded) << c.text;
    }
    EXPECT_EQ(ReadSingle(QStringLiteral("0.2"), 9), 0.2f);
    EXPECT_EQ(ReadSingle(QStringLiteral("-3.4e38"), 9), -3.4e38f);
    // 3.5e38 lies well beyond the largest single and gives the default rather than being clamped.
    EXPECT_EQ(ReadSingle(QStringLiteral("3.5e38"), 9), 9.0f);
    // The largest single as its 15 digits show it lies just above it, and still is it.
    EXPECT_EQ(ReadSingle(QStringLiteral("3.40282346638529E38"), 9), FLT_MAX);
    EXPECT_EQ(ReadSingle(QStringLiteral("-3.40282346638529E38"), 9), -FLT_MAX);
    // 3.4028236e38 lies at or past halfway from FLT_MAX to the next power of two, so it would
    // round to infinity.
    EXPECT_EQ(ReadSingle(QStringLiteral("3.4028236e38"), 9), 9.0f) << "rounds to infinity";
    EXPECT_EQ(ReadSingle(QStringLiteral("-"), 9), 9.0f);
    // Both separators are read under either setting, so reading does not follow the format
    // settings.
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        FormatSettings().DecimalSeparator = separator;
        EXPECT_EQ(ReadSingle(QStringLiteral("1,5"), 9), 1.5f) << separator.toLatin1();
        EXPECT_EQ(ReadSingle(QStringLiteral("1.5"), 9), 1.5f) << separator.toLatin1();
        EXPECT_EQ(ReadSingle(QStringLiteral("-0,75e"), 9), -0.75f) << separator.toLatin1();
    }
}
