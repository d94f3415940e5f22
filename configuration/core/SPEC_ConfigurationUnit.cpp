/*
 * Converts between the spectrometer dialog's cell texts and the configuration values. The text
 * lookups search fixed tables for an exact match. In the net peak area mode, NetPeakAreaLayout
 * alone maps rows to constants: ConstantRow reads through it, ConstantsOfRow reports it and
 * ReadConstantRows writes back through it, so a change to the layout moves all three. Every other
 * mode maps row r to constant r.
 */
#include "SPEC_ConfigurationUnit.h"

#include "DecimalValue.h"
#include "FloatPacking.h"
#include "Format.h"
#include "NumericPatterns.h"
#include "ZEMT_Tools.h"

#include <cfloat>
#include <cmath>

namespace {

// Returns the position of the first table text equal to Text, compared exactly and with case, or
// Default when none matches.
template <size_t N> uint8_t IndexOf(const QString& Text, const char* const (&Texts)[N], uint8_t Default)
{
    for (size_t i = 0; i < N; ++i)
        if (Text == QString::fromUtf8(Texts[i]))
            return uint8_t(i);
    return Default;
}

// The net peak area mode packs into its constants: two texts of 8 characters over two constants each
// (dose rate unit in 1 and 2, activity unit in 4 and 5), one name over two constants per peak (6 and 7,
// 9 and 10, 12 and 13) and one peak window per peak (8, 11, 14) of energy (16 bits), width and
// background band (8 bits each).
constexpr uint8_t NetPeakAreaMode = 3;
// The 16 rows cover constants 0 to 14. Constant 15 belongs to no row, so neither showing nor
// reading the table touches it.
constexpr int NetPeakAreaRows = 16;

// Each row maps onto one float, onto a name spread over two consecutive constants, or onto one of
// the three parts of a packed window.
struct TNetPeakAreaRow {
    enum Kind { Float, Name, WindowPart } kind;
    int constant; // the Float's constant, the first of a name's two, the packed window's
    int part;     // of a window: 0 energy, 1 width, 2 background band
};

constexpr TNetPeakAreaRow NetPeakAreaLayout[NetPeakAreaRows] = {
    {TNetPeakAreaRow::Float, 0, 0},      {TNetPeakAreaRow::Name, 1, 0},       {TNetPeakAreaRow::Float, 3, 0},
    {TNetPeakAreaRow::Name, 4, 0},       {TNetPeakAreaRow::Name, 6, 0},       {TNetPeakAreaRow::WindowPart, 8, 0},
    {TNetPeakAreaRow::WindowPart, 8, 1}, {TNetPeakAreaRow::WindowPart, 8, 2}, {TNetPeakAreaRow::Name, 9, 0},
    {TNetPeakAreaRow::WindowPart, 11, 0}, {TNetPeakAreaRow::WindowPart, 11, 1}, {TNetPeakAreaRow::WindowPart, 11, 2},
    {TNetPeakAreaRow::Name, 12, 0},      {TNetPeakAreaRow::WindowPart, 14, 0}, {TNetPeakAreaRow::WindowPart, 14, 1},
    {TNetPeakAreaRow::WindowPart, 14, 2},
};

// Peak windows of a typed part that is no number: energy, width, band of the three peaks.
constexpr int WindowDefaults[3][3] = {{186, 10, 50}, {352, 10, 50}, {609, 10, 50}};
constexpr float ConstantDefault = 1.0f;

// Windows sit three constants apart, so (8-8)/3 = 0, (11-8)/3 = 1 and (14-8)/3 = 2 select their
// rows of WindowDefaults.
int WindowIndex(int Constant) { return (Constant - 8) / 3; }

// Every decimal of the dialog is read as its check accepts it, whatever the format settings say.
bool DecimalText(const QString& Text, double& Value)
{
    const std::optional<double> number = DecimalNumber(Text);
    if (!number)
        return false;
    Value = *number;
    return true;
}

} // namespace

uint8_t GetAdcResolutionIndex(const QString& Text)
{
    static const char* const texts[] = {"64 channels",   "128 channels",  "256 channels",
                                        "512 channels",  "1024 channels", "2048 channels",
                                        "4096 channels", "8192 channels", "16384 channels"};
    return IndexOf(Text, texts, 2);
}

uint8_t GetCalculationModeIndex(const QString& Text)
{
    static const char* const texts[] = {
        "Radon/Thoron",        "Radon Progeny", "Longlived Aerosols",   "Net peak area",
        "Unattached (Screen)", "NaI - IDEA",    "NaI - Trapez",         "Radioactive Aerosols",
        "Gamma Quantifier",    "Thorium Therapy", "Actinium Therapy",   "Core Gamma Log",
    };
    return IndexOf(Text, texts, 0);
}

uint8_t GetUnitSchemeIndex(const QString& Text)
{
    static const char* const texts[] = {"SI conform (Bq etc.)", "US style (pCi etc.)"};
    return IndexOf(Text, texts, 0);
}

uint8_t GetDetectorTypeIndex(const QString& Text)
{
    // Codes 0 to 4 are compared with the texts GetDetectorTypeText gives for them; the first equal
    // text wins.
    for (uint8_t i = 0; i <= 4; ++i)
        if (Text == GetDetectorTypeText(i))
            return i;
    return 0;
}

void SetDefaultPeakList(TZEMTPeakList& List)
{
    List.Size = 3;
    const struct {
        const char* name;
        uint16_t energy;
        float probability;
    } peaks[] = {{"Bi-21", 1764, 15.3f}, {"Tl-20", 2615, 99.75f}, {"K-40", 1461, 19.55f}};
    for (size_t k = 0; k < std::size(peaks); ++k) {
        TZEMTPeak& p = List.Peak[k];
        p.Name = QString::fromLatin1(peaks[k].name);
        p.Energy = peaks[k].energy;
        p.Probability = peaks[k].probability;
        p.Extra = 1000.0f;
    }
}

bool ShowsNaIPeakDefs(uint8_t CalculationMode) { return CalculationMode == 5 || CalculationMode == 6; }

float ReadSingle(const QString& Text, float Default)
{
    double v = 0;
    // A text that is no decimal, or whose value is not finite, gives Default.
    if (!DecimalText(Text, v) || !std::isfinite(v))
        return Default;
    // The largest single shown with 15 digits reads back a little above it: what rounds to it is it.
    const double beyond = double(FLT_MAX) + std::ldexp(1.0, 103);
    if (std::fabs(v) >= beyond)
        return Default;
    // Values between FLT_MAX and the bound are clamped here because converting a double outside
    // the float range to float is undefined in C++.
    if (std::fabs(v) > FLT_MAX)
        return v > 0 ? FLT_MAX : -FLT_MAX;
    return float(v);
}

int64_t ReadRounded(const QString& Text, int64_t Min, int64_t Max, int64_t Default)
{
    double v = 0;
    if (!DecimalText(Text, v))
        return Default;
    // In the default rounding mode nearbyint sends halves to even, so 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(v);
    // The comparison is negated so that a NaN fails too. It also runs before the cast, so no
    // out-of-range double is converted.
    if (!(r >= double(Min) && r <= double(Max)))
        return Default;
    return int64_t(r);
}

int64_t ReadInteger(const QString& Text, int64_t Min, int64_t Max, int64_t Default)
{
    const QRegularExpressionMatch m = IntegerPattern().match(Text.trimmed());
    const QString major = m.captured(QStringLiteral("major"));
    // At most 18 digits are accepted, so toLongLong cannot overflow: "99999999999999999999" gives
    // Default. An empty text has no digits and gives Default as well.
    if (!m.hasMatch() || major.isEmpty() || major.size() > 18)
        return Default;
    const int64_t magnitude = major.toLongLong();
    const int64_t value = m.captured(QStringLiteral("sign")) == QLatin1String("-") ? -magnitude : magnitude;
    return value >= Min && value <= Max ? value : Default;
}

TConstantRow ConstantRow(uint8_t Mode, int Row, const TCalibrationConstants& Constants)
{
    if (Mode != NetPeakAreaMode) {
        // A row past the constants still gets the Float tag, with an empty value.
        if (Row < 0 || Row >= int(Constants.size()))
            return {CalibrationRowTag::Float(), QString()};
        return {CalibrationRowTag::Float(), FloatToStr(Constants[size_t(Row)])};
    }
    if (Row < 0 || Row >= NetPeakAreaRows)
        return {QString(), QString()};
    const TNetPeakAreaRow& r = NetPeakAreaLayout[Row];
    switch (r.kind) {
    case TNetPeakAreaRow::Float: return {CalibrationRowTag::Float(), FloatToStr(Constants[size_t(r.constant)])};
    case TNetPeakAreaRow::Name:
        return {CalibrationRowTag::TwoFloats(),
                FloatsToName(Constants[size_t(r.constant)], Constants[size_t(r.constant) + 1])};
    case TNetPeakAreaRow::WindowPart: {
        const TSplitSingle s = SplitSingle(Constants[size_t(r.constant)]);
        // Part 0 takes Low (energy), part 1 Byte3 (width) and part 2 Byte4 (band).
        const int part = r.part == 0 ? s.Low : r.part == 1 ? s.Byte3 : s.Byte4;
        return {CalibrationRowTag::Integer(), QString::number(part)};
    }
    }
    return {};
}

void ReadConstantRows(uint8_t Mode, const QStringList& Values, TCalibrationConstants& Constants)
{
    if (Mode != NetPeakAreaMode) {
        const int rows = std::min<int>(int(Values.size()), int(Constants.size()));
        for (int r = 0; r < rows; ++r)
            Constants[size_t(r)] = ReadSingle(Values[r], ConstantDefault);
        return;
    }
    // A window is joined from its three rows, so all three are read together at its first row.
    const auto cell = [&](int row) { return row < Values.size() ? Values[row] : QString(); };
    const int rows = std::min<int>(int(Values.size()), NetPeakAreaRows);
    for (int row = 0; row < rows; ++row) {
        const TNetPeakAreaRow& r = NetPeakAreaLayout[row];
        switch (r.kind) {
        case TNetPeakAreaRow::Float: Constants[size_t(r.constant)] = ReadSingle(Values[row], ConstantDefault); break;
        case TNetPeakAreaRow::Name:
            NameToFloats(Values[row], Constants[size_t(r.constant)], Constants[size_t(r.constant) + 1]);
            break;
        case TNetPeakAreaRow::WindowPart: {
            if (r.part != 0)
                break;
            // Each part falls back on its own. With energy "abc" at row 9, the window takes 352
            // from WindowDefaults[1] but keeps the typed width and band.
            const int* d = WindowDefaults[WindowIndex(r.constant)];
            const auto energy = uint16_t(ReadInteger(cell(row), 0, 0xFFFF, d[0]));
            const auto width = uint8_t(ReadInteger(cell(row + 1), 0, 0xFF, d[1]));
            const auto band = uint8_t(ReadInteger(cell(row + 2), 0, 0xFF, d[2]));
            Constants[size_t(r.constant)] = JoinSingle(energy, width, band);
            break;
        }
        }
    }
}

QList<int> ConstantsOfRow(uint8_t Mode, int Row)
{
    if (Mode != NetPeakAreaMode)
        return Row >= 0 && Row < int(std::tuple_size_v<TCalibrationConstants>) ? QList<int>{Row} : QList<int>{};
    if (Row < 0 || Row >= NetPeakAreaRows)
        return {};
    const TNetPeakAreaRow& r = NetPeakAreaLayout[Row];
    // All three rows of a window report the one packed constant they share.
    return r.kind == TNetPeakAreaRow::Name ? QList<int>{r.constant, r.constant + 1} : QList<int>{r.constant};
}

QStringList NaIPeakDefCells(const TNaIPeakDef& Def)
{
    return {Def.Name, QString::number(Def.Energy), QString::number(Def.Efficiency), QString::number(Def.Width),
            QString::number(Def.Yield)};
}

void ReadNaIPeakDefCells(const QStringList& Cells, TNaIPeakDef& Def)
{
    const auto cell = [&](int i) { return i < Cells.size() ? Cells[i] : QString(); };
    Def.Name = cell(0).left(NaIPeakNameLimit);
    // -1 is the field with all bits set; a value the field cannot hold counts as unreadable.
    Def.Energy = uint16_t(ReadRounded(cell(1), 0, 0xFFFF, 0xFFFF));
    // Efficiency accepts decimals and rounds them, while width and yield take only integers: "2.5"
    // gives an efficiency of 2, but "3.7" gives a width of 255.
    Def.Efficiency = uint8_t(ReadRounded(cell(2), 0, 0xFF, 0xFF));
    Def.Width = uint8_t(ReadInteger(cell(3), 0, 0xFF, 0xFF));
    Def.Yield = uint8_t(ReadInteger(cell(4), 0, 0xFF, 0xFF));
}
