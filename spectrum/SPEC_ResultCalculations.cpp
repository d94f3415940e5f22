/*
 * Turns a raw spectrum record into a chain of result nodes, and supplies the energy windows,
 * measurand names and calibration-constant names for each calculation mode. EvaluateSpectrum
 * checks the record against its declared size and decodes it. It then picks an evaluation through
 * SpectrumEvaluationFor using Config.CalculationMode and appends the nodes it returns to the
 * caller's chain. All of those nodes point at one shared copy of the raw record. Evaluations build
 * nodes with AppendResult or AppendCheckedResult, which append at the tail and return the new node
 * count. BuildRoiList, GetSpectrumTrackName and GetCalibrationConstantName switch on the same
 * mode; the last two return how many entries that mode has.
 */
#include "SPEC_ResultCalculations.h"

#include "Localizer.h"
#include "SPEC_AlphaEvaluation.h"
#include "SPEC_NaIEvaluation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

// Modes without an evaluation: no values.
uint8_t NoEvaluation(int32_t, uint8_t, const TSpectrometerConfiguration&, const TSpectrum&, PTrackValue&)
{
    // A zero return is what EvaluateSpectrum treats as failure, so modes routed here add nothing
    // to the caller's chain.
    return 0;
}

// Mode 8: the per-peak work records are not kept.
uint8_t GammaQuantifierEvaluation(int32_t Capability, uint8_t Revision,
                                  const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                                  PTrackValue& Head)
{
    TGammaQuantifierResultList results;
    return EvaluateGammaQuantifier(Capability, Revision, Config, Spectrum, results, Head);
}

// Mode 11: the gamma quantifier, then the core log step, whose result counts.
uint8_t CoreGammaLogEvaluation(int32_t Capability, uint8_t Revision,
                               const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                               PTrackValue& Head)
{
    // The quantifier's return value is dropped, and AppendCoreLogNode decides success on its own
    // by requiring exactly four nodes. When reached through EvaluateSpectrum, Head starts empty,
    // so that count is the quantifier's own node count.
    GammaQuantifierEvaluation(Capability, Revision, Config, Spectrum, Head);
    return AppendCoreLogNode(Config, Head);
}

// By calculation mode; modes from 12 on have no evaluation. The alpha and aerosol modes (0, 1, 2, 4,
// 7, 9, 10), the net peak area (3) and the NaI modes (5, 6) take their evaluations here.
constexpr std::array<TSpectrumEvaluation, 12> EvaluationTable{
    EvaluateAlphaSpectrum,     // 0 Radon/Thoron: alpha
    EvaluateAlphaSpectrum,     // 1 Radon Progeny: alpha
    EvaluateLonglivedAerosols, // 2 Longlived Aerosols
    EvaluateNetPeakArea,       // 3 Net peak area
    EvaluateAlphaSpectrum,     // 4 Unattached (Screen): alpha
    EvaluateNaI,               // 5 NaI - IDEA
    EvaluateNaI,               // 6 NaI - Trapez
    EvaluateAlphaSpectrum,     // 7 Radioactive Aerosols: alpha
    GammaQuantifierEvaluation, // 8 Gamma Quantifier
    EvaluateAlphaSpectrum,     // 9 Thorium Therapy: alpha
    EvaluateAlphaSpectrum,     // 10 Actinium Therapy: alpha
    CoreGammaLogEvaluation,    // 11 Core Gamma Log
};

// Walks NextValue links from Head to the end, giving 0 for a null head.
int CountNodes(PTrackValue Head)
{
    int n = 0;
    for (PTrackValue v = Head; v; v = v->NextValue)
        ++n;
    return n;
}

// One fixed window: a label that FillRows translates, and its lower and upper bounds, passed to
// FillRoi unchanged.
struct TRoiRow {
    const char* Label;
    double EMin;
    double EMax;
};

// Overwrites List from slot 0 in the order given, so the row order fixes each window's slot and
// RoiCount ends equal to the number of rows.
void FillRows(std::initializer_list<TRoiRow> Rows, int32_t Capability, uint8_t Revision,
              const TSpectrometerConfiguration& Config, TROIList& List)
{
    List.RoiCount = 0;
    for (const TRoiRow& row : Rows) {
        FillRoi(row.EMin, row.EMax, Translate(QString::fromLatin1(row.Label)), Revision, Config,
                Capability, List.List[List.RoiCount]);
        ++List.RoiCount;
    }
}

// Empty labels are returned as they are instead of going through Translate.
QString TranslatedLabel(const QString& Label) { return Label.isEmpty() ? Label : Translate(Label); }

} // namespace

// Modes 0 to 11 index the table directly; for example, mode 6 yields EvaluateNaI. Any mode of 12
// or more yields NoEvaluation, which returns 0.
TSpectrumEvaluation SpectrumEvaluationFor(uint8_t CalculationMode)
{
    return CalculationMode < EvaluationTable.size() ? EvaluationTable[CalculationMode] : NoEvaluation;
}

// Reads NextValue before each delete so the walk can go on, and leaves Head null when it ends.
void ReleaseResultChain(PTrackValue& Head)
{
    while (Head) {
        PTrackValue next = Head->NextValue;
        delete Head;
        Head = next;
    }
}

uint8_t EvaluateSpectrum(uint8_t ByteOrder, int32_t Capability, uint8_t Revision,
                         const TSpectrometerConfiguration& Config, TByteSpan Data, uint16_t Position,
                         uint16_t RecordSize, PTrackValue& Head)
{
    // The channel count comes from the hardware description for Capability, not from the record
    // itself.
    const int32_t channels = GetSpectrometerHardware(Capability).SpectrumChannels;
    // A record that is longer than its declared size would reach into the next component's record
    // (and a 16384-channel record is longer than any 16-bit size).
    if (SpectrumRecordSize(channels) > int32_t(RecordSize))
        return 0;
    auto spectrum = std::make_unique<TSpectrum>();
    if (!DecodeSpectrum(Position, Data, ByteOrder, Capability, *spectrum))
        return 0;

    // The evaluation fills a fresh local chain, so a failed evaluation leaves the caller's Head
    // exactly as it was.
    PTrackValue chain = nullptr;
    const uint8_t result = SpectrumEvaluationFor(Config.CalculationMode)(Capability, Revision, Config,
                                                                         *spectrum, chain);
    // A zero result counts as failure even if the evaluation already appended nodes; they are
    // freed here.
    if (result == 0) {
        ReleaseResultChain(chain);
        return 0;
    }

    // The copy is sized by the record, whatever its length.
    auto* copy = new TBasicData;
    // Size and buffer length equal RecordSize even when fewer bytes remain in Data after Position.
    copy->Size = RecordSize;
    copy->Buffer.assign(RecordSize, 0);
    // The copy is limited to the bytes left after Position. For example, RecordSize 100 with 60
    // bytes left copies 60, and the last 40 stay zero from the assign above.
    const size_t available = std::min<size_t>(RecordSize, Data.size() - Position);
    std::copy_n(Data.begin() + Position, available, copy->Buffer.begin());
    // Every node of the new chain shares this single copy.
    for (PTrackValue v = chain; v; v = v->NextValue)
        v->BasicData = copy;

    // The new chain goes after the existing tail, so results from earlier calls stay in front and
    // keep their order.
    if (!Head) {
        Head = chain;
    } else {
        PTrackValue last = Head;
        while (last->NextValue)
            last = last->NextValue;
        last->NextValue = chain;
    }
    // Returns the evaluation's own value, not the length of Head.
    return result;
}

// Deviation is stored as a percentage of Value. For example, Value 50 with Uncertainty 5 gives
// Deviation 10, Maximum 55 and Minimum 45; a Value of 0 gives Deviation 100.
uint8_t AppendResult(PTrackValue& Head, double Value, double Uncertainty)
{
    auto* node = new TTrackValue;
    node->Result.MeanValue = Value;
    // Uncertainty -1 means no uncertainty is known: Deviation is set to -1 and the range runs from
    // 0 up to Value.
    if (Uncertainty == -1) {
        node->Result.Deviation = -1;
        node->Result.Maximum = Value;
        node->Result.Minimum = 0;
    } else {
        node->Result.Deviation = Value != 0 ? Uncertainty * 100 / Value : 100;
        node->Result.Maximum = Value + Uncertainty;
        node->Result.Minimum = Value - Uncertainty;
    }
    // n ends as the chain length after the append. An empty chain gives 1; with two existing
    // nodes, n is 2 before the loop and 3 after its single step. The uint8_t cast wraps counts
    // above 255.
    int n = 1;
    if (!Head) {
        Head = node;
    } else {
        PTrackValue last = Head;
        ++n;
        while (last->NextValue) {
            last = last->NextValue;
            ++n;
        }
        last->NextValue = node;
    }
    return uint8_t(n);
}

// Turns a percentage p into the ratio p/(100−p); for example, 20 gives 0.2/0.8 = 0.25.
double TailingRatio(double Percentage)
{
    return (Percentage / 100) / (1 - Percentage / 100);
}

// The packed float holds the peak energy E, the width w in per mille of E and the background b in
// percent of the width, as mode 3's constant units describe. For example, E 662, w 100, b 50 give
// W 66.2, a peak from 628.9 to 695.1 and a background from 595.8 to 728.2.
TPeakWindow GetPeakWindow(float Packed)
{
    const TSplitSingle s = SplitSingle(Packed);
    const double E = s.Low, w = s.Byte3, b = s.Byte4;
    const double W = E * w / 1000;
    TPeakWindow r;
    r.PeakStart = E - W / 2;
    r.PeakEnd = E + W / 2;
    r.BackgroundStart = E - W / 2 - b * W / 100;
    r.BackgroundEnd = E + W / 2 + b * W / 100;
    return r;
}

void BuildRoiList(int32_t Capability, uint8_t Revision, const TSpectrometerConfiguration& Config,
                  TROIList& List)
{
    const auto& C = Config.CalibrationConstants;
    switch (Config.CalculationMode) {
    // The alpha modes use fixed windows stored in row order. In mode 4, for instance, Po-212 (8250
    // to 9200) goes in slot 3, ahead of Po-214* (7687 to 8250) in slot 4, even though its energies
    // are higher.
    case 0:
        FillRows({{"Po-218", 5305, 6089}, {"Po-216", 6089, 6778}, {"Po-214", 6778, 7687},
                  {"Po-212", 7687, 9200}},
                 Capability, Revision, Config, List);
        break;
    case 1:
        FillRows({{"Po-218", 5305, 6089}, {"Bi-211", 6089, 6623}, {"Po-214", 6623, 7687},
                  {"Po-212", 7687, 9200}},
                 Capability, Revision, Config, List);
        break;
    case 2:
        FillRows({{"LLRD", 3000, 5600}, {"Po-218", 5600, 6089}, {"Po-214", 6089, 7687}}, Capability,
                 Revision, Config, List);
        break;
    case 4:
        FillRows({{"Po-218", 5305, 6089}, {"Po-216", 6089, 6778}, {"Po-214", 6778, 7687},
                  {"Po-212", 8250, 9200}, {"Po-214*", 7687, 8250}},
                 Capability, Revision, Config, List);
        break;
    case 7:
        FillRows({{"Po-218", 5600, 6089}, {"Pu+", 4800, 5600}, {"Po-214", 6089, 7687},
                  {"Po-212", 7687, 9200}, {"Unat", 3000, 4800}, {"korr", 7285, 7687}},
                 Capability, Revision, Config, List);
        break;
    case 9:
        FillRows({{"Ra-223", 3000, 5748}, {"Th-227", 5748, 6089}, {"Po-212", 6089, 9200}}, Capability,
                 Revision, Config, List);
        break;
    case 10:
        FillRows({{"Ac-225+", 3000, 8376}, {"Po-212", 8376, 9200}, {"At-217", 6567, 7067},
                  {"At-217 Test", 7067, 7567}},
                 Capability, Revision, Config, List);
        break;
    // Mode 3 makes three windows per configured peak k: left background, peak and right
    // background, in slots 3k, 3k+1 and 3k+2. The packed window is constant 8+3k and the name is
    // constants 6+3k and 7+3k; for example, k 1 reads constants 9, 10 and 11 and fills slots 3 to
    // 5. The background windows get empty names.
    case 3:
        List.RoiCount = 9;
        for (int k = 0; k < 3; ++k) {
            const TPeakWindow w = GetPeakWindow(C[size_t(8 + 3 * k)]);
            const QString name = FloatsToName(C[size_t(6 + 3 * k)], C[size_t(7 + 3 * k)]);
            FillRoi(w.BackgroundStart, w.PeakStart, QString(), Revision, Config, Capability,
                    List.List[size_t(3 * k)]);
            FillRoi(w.PeakStart, w.PeakEnd, TranslatedLabel(name), Revision, Config, Capability,
                    List.List[size_t(3 * k + 1)]);
            FillRoi(w.PeakEnd, w.BackgroundEnd, QString(), Revision, Config, Capability,
                    List.List[size_t(3 * k + 2)]);
        }
        break;
    case 8: {
        // The configured peak count is capped at MaxPeakListSize, the same cap
        // GetSpectrumTrackName uses for mode 8.
        const int count = std::min<int>(Config.PeakList.Size, MaxPeakListSize);
        List.RoiCount = uint8_t(count);
        for (int k = 0; k < count; ++k) {
            const TZEMTPeak& p = Config.PeakList.Peak[size_t(k)];
            // Each window spans the peak energy plus and minus 2.56 times PeakWidth at that
            // energy.
            const double h = 2.56 * PeakWidth(p.Energy, Config);
            FillRoi(p.Energy - h, p.Energy + h, TranslatedLabel(p.Name), Revision, Config, Capability,
                    List.List[size_t(k)]);
        }
        break;
    }
    case 5:
    case 6:
        List.RoiCount = 0;
        // Definitions with energy 0 are skipped and the used ones are packed from slot 0, so
        // RoiCount counts only the used definitions.
        for (const TNaIPeakDef& d : Config.NaIPeakDefs.PeakDef) {
            if (d.Energy == 0)
                continue;
            const double E = d.Energy;
            // For example, E 662 with Width 80 gives a half-width of 26.48 before revision 8
            // (E·Width/2000) and 135.58 from revision 8 on (E·Width·2.56/1000).
            const double h = Revision < 8 ? E * d.Width / 2000 : E * d.Width * 2.56 / 1000;
            FillRoi(E - h, E + h, d.Name, Revision, Config, Capability, List.List[List.RoiCount]);
            ++List.RoiCount;
        }
        break;
    default:
        break; // 11 and above: the list is not changed
    }
}

// Works on a chain that is expected to hold four quantifier nodes. It rescales the fourth value
// and appends a fifth node, returning 5, or returns 0 if the chain does not fit.
uint8_t AppendCoreLogNode(const TSpectrometerConfiguration& Config, PTrackValue& Head)
{
    // The element background constants (7, 8, 9) are not applied: how corrected element values and the
    // fifth value ("API units") are formed is not settled, so the fifth node carries zeros.
    PTrackValue fourth = Head;
    // Takes three steps along NextValue to reach the fourth node; a chain shorter than four
    // returns 0 with nothing changed.
    for (int i = 0; i < 3 && fourth; ++i)
        fourth = fourth->NextValue;
    if (!fourth)
        return 0;
    // The scaling comes before the count check, so a chain longer than four has its fourth value
    // scaled and still returns 0.
    fourth->Result.MeanValue *= 0.0001;
    if (CountNodes(Head) != 4)
        return 0;
    // The fifth node copies the fourth node's timestamp, position and shared record pointer; its
    // Result is left as the node was constructed.
    auto* fifth = new TTrackValue;
    fifth->TimeStamp = fourth->TimeStamp;
    fifth->GlobalPosition = fourth->GlobalPosition;
    fifth->BasicData = fourth->BasicData;
    fourth->NextValue = fifth;
    return 5;
}

// Puts InvalidResultValue in the mean and both range bounds, and uses the same Deviation of -1
// that AppendResult uses for "no uncertainty".
void MarkResultInvalid(TResult& Result)
{
    Result.MeanValue = InvalidResultValue;
    Result.Minimum = InvalidResultValue;
    Result.Maximum = InvalidResultValue;
    Result.Deviation = -1;
}

// Returns false as soon as any of the four fields is NaN or infinite.
bool IsFiniteResult(const TResult& Result)
{
    return std::isfinite(Result.MeanValue) && std::isfinite(Result.Deviation) &&
           std::isfinite(Result.Minimum) && std::isfinite(Result.Maximum);
}

// Follows NextValue to the tail node, or returns nullptr for an empty chain.
PTrackValue LastResultNode(PTrackValue Head)
{
    if (!Head)
        return nullptr;
    while (Head->NextValue)
        Head = Head->NextValue;
    return Head;
}

// LastResultNode cannot be null here, because AppendResult has just added at least one node. For
// example, an infinite Value makes Maximum infinite, so the new node is marked invalid.
uint8_t AppendCheckedResult(PTrackValue& Head, double Value, double Uncertainty)
{
    const uint8_t n = AppendResult(Head, Value, Uncertainty);
    TResult& r = LastResultNode(Head)->Result;
    if (!IsFiniteResult(r))
        MarkResultInvalid(r);
    return n;
}

namespace {

// Tr translates with the "*" context, while AsIs passes the text through untranslated, for labels
// such as element names.
QString Tr(const char* Text) { return Translate(QString::fromUtf8(Text), QStringLiteral("*")); }
QString AsIs(const char* Text) { return QString::fromUtf8(Text); }
// A packed or configured text: translated when there is one.
QString TrText(const QString& Text) { return Text.isEmpty() ? Text : Translate(Text, QStringLiteral("*")); }

// A unit given per unit scheme: left unchanged for schemes other than SI (0) and US (1).
void SchemeUnit(const TSpectrometerConfiguration& Config, const char* Si, const char* Us, QString& Unit)
{
    // Unit schemes other than 0 and 1 leave Unit as the caller passed it.
    if (Config.UnitScheme == 0)
        Unit = Tr(Si);
    else if (Config.UnitScheme == 1)
        Unit = Tr(Us);
}

void Set(QString& Name, QString& Unit, const QString& N, const QString& U)
{
    Name = N;
    Unit = U;
}

void Unknown(QString& Name, QString& Unit) { Set(Name, Unit, Tr("unknown"), Tr("unknown")); }

// Builds a label such as "Tailing Po212 -> Po214", translating each part separately.
QString Tailing(const char* From, const char* To)
{
    return Tr("Tailing") + QLatin1Char(' ') + Tr(From) + QStringLiteral(" -> ") + Tr(To);
}

QString Ratio(const char* First, const char* Second)
{
    return Tr("Ratio") + QLatin1Char(' ') + Tr(First) + QLatin1Char('/') + Tr(Second);
}

QString DoseCoeff(const char* Nuclide)
{
    return Tr("Dose Coeff.") + QStringLiteral(" (") + Tr(Nuclide) + QLatin1Char(')');
}

void EecUnit(const TSpectrometerConfiguration& Config, QString& Unit)
{
    SchemeUnit(Config, "Bq/m³", "pCi/L", Unit);
}

// Measurand 0 of the gamma modes.
void DoseOrCountRate(const TSpectrometerConfiguration& Config, QString& Name, QString& Unit)
{
    // A nonzero DetectorType gives a dose rate in uSv/h; zero gives a count rate in cps.
    if (Config.DetectorType != 0)
        Set(Name, Unit, Tr("Dose rate"), Tr("uSv/h"));
    else
        Set(Name, Unit, Tr("Count rate"), Tr("cps"));
}

// The tailings of the radon/thoron windows (constants 3 to 6 of modes 0 and 4).
void RadonThoronTailing(uint8_t Index, QString& Name, QString& Unit)
{
    // Index must lie between 3 and 6; for example, Index 5 picks the pair Po214 and Po216.
    static const char* const pairs[4][2] = {
        {"Po212", "Po214"}, {"Po212", "Po216"}, {"Po214", "Po216"}, {"Po216", "Po218"}};
    Set(Name, Unit, Tailing(pairs[Index - 3][0], pairs[Index - 3][1]), AsIs("%"));
}

} // namespace

// Returns how many measurands the mode has, and fills Name and Unit for an index below that count.
// For higher indexes, modes 2, 7 and unsupported modes write "unknown", while the others leave
// Name and Unit as passed.
uint8_t GetSpectrumTrackName(uint8_t Index, uint8_t Revision, const TSpectrometerConfiguration& Config,
                             QString& Name, QString& Unit)
{
    const auto& C = Config.CalibrationConstants;
    switch (Config.CalculationMode) {
    case 0: {
        static const char* const names[] = {"Rn (fast)", "Rn (slow)", "Thoron"};
        if (Index < 3) {
            Name = Tr(names[Index]);
            EecUnit(Config, Unit);
        }
        return 3;
    }
    case 1:
        switch (Index) {
        case 0: Name = Tr("EEC Radon"); EecUnit(Config, Unit); break;
        case 1: Name = Tr("EEC Thoron"); EecUnit(Config, Unit); break;
        case 2: Set(Name, Unit, Tr("PAEC Radon"), Tr("nJ/m³")); break;
        case 3: Set(Name, Unit, Tr("PAEC Thoron"), Tr("nJ/m³")); break;
        case 4: Name = Tr("EEC Actinon"); EecUnit(Config, Unit); break;
        default: break;
        }
        return 5;
    case 2:
        switch (Index) {
        case 0: Set(Name, Unit, Tr("Alpha Exp."), Tr("Bqh/m³")); break;
        case 1: Name = Tr("Alpha Dose"); SchemeUnit(Config, "µSv", "DACh", Unit); break;
        case 2: Set(Name, Unit, Tr("Beta Exp."), Tr("Bqh/m³")); break;
        case 3: Name = Tr("Beta Dose"); SchemeUnit(Config, "µSv", "DACh", Unit); break;
        default: Unknown(Name, Unit); break;
        }
        return 4;
    case 3:
        // In mode 3, index 0 is a dose rate whose unit text is packed in constants 1 and 2. Index
        // i from 1 to 3 takes its name from constants 3i+3 and 3i+4 (i 1 gives 6 and 7, peak A's
        // name in BuildRoiList) and its unit from constants 4 and 5.
        if (Index == 0)
            Set(Name, Unit, Tr("Dose rate"), TrText(FloatsToName(C[1], C[2])));
        else if (Index < 4)
            Set(Name, Unit, TrText(FloatsToName(C[size_t(3 * Index + 3)], C[size_t(3 * Index + 4)])),
                TrText(FloatsToName(C[4], C[5])));
        return 4;
    case 4: {
        static const char* const names[] = {"unatt. EEC Radon", "unatt. EEC Thoron", "Cluster EEC Radon"};
        if (Index < 3) {
            Name = Tr(names[Index]);
            EecUnit(Config, Unit);
        }
        return 3;
    }
    case 5:
    case 6:
        // Indexes 1 to 6 take their names from NaI peak definitions 0 to 5.
        if (Index == 0)
            DoseOrCountRate(Config, Name, Unit);
        else if (Index < 7)
            Set(Name, Unit, Config.NaIPeakDefs.PeakDef[size_t(Index - 1)].Name,
                GetActivityUnitText(Config.UnitScheme));
        return 7;
    case 7: {
        // From revision 13 on, mode 7 has eight measurands, including the alpha and beta average
        // concentrations; older revisions have six.
        const bool avg = Revision >= 13;
        const auto dose = [&](const char* name) {
            Name = Tr(name);
            // Under the US scheme, the dose unit is DACh from revision 9 on and mrem before that.
            SchemeUnit(Config, "µSv", Revision >= 9 ? "DACh" : "mrem", Unit);
        };
        // Older revisions reuse the same cases but skip case 4: indexes 0 to 3 stay as they are, 4
        // and 5 become 5 and 6, and anything higher becomes 255 and ends as "unknown".
        switch (avg ? Index : (Index < 4 ? Index : Index < 6 ? Index + 1 : 255)) {
        case 0: Name = Tr("EEC Radon"); EecUnit(Config, Unit); break;
        case 1: Name = Tr("EEC Thoron"); EecUnit(Config, Unit); break;
        case 2: Set(Name, Unit, Tr("Alpha Exp."), Tr("Bqh/m³")); break;
        case 3: dose("Alpha Dose"); break;
        case 4: Set(Name, Unit, Tr("Alpha Avg. Conc."), Tr("Bq/m³")); break;
        case 5: Set(Name, Unit, Tr("Beta Exp."), Tr("Bqh/m³")); break;
        case 6: dose("Beta Dose"); break;
        case 7: Set(Name, Unit, Tr("Beta Avg. Conc."), Tr("Bq/m³")); break;
        default: Unknown(Name, Unit); break;
        }
        return avg ? 8 : 6;
    }
    case 8: {
        const int peaks = std::min<int>(Config.PeakList.Size, MaxPeakListSize);
        if (Index == 0) {
            DoseOrCountRate(Config, Name, Unit);
        } else if (Index <= peaks) {
            const TZEMTPeak& p = Config.PeakList.Peak[size_t(Index - 1)];
            Set(Name, Unit,
                TrText(p.Name) + QStringLiteral(" (") + QString::number(p.Energy) +
                    QStringLiteral("keV") + QLatin1Char(')'),
                GetActivityUnitText(Config.UnitScheme));
        }
        // The count is one dose-or-count-rate measurand plus one activity per capped peak.
        return uint8_t(peaks + 1);
    }
    case 9:
    case 10:
        if (Index == 0)
            Set(Name, Unit, Tr(Config.CalculationMode == 9 ? "Th227/Ra223 conc." : "Ac225 conc."),
                Tr("mBq/m³"));
        else if (Index == 1)
            Set(Name, Unit, Tr("Detection limit"), Tr("mBq/m³"));
        return 2;
    case 11:
        // The element names and ppm units are not translated, and index 4 gets an empty unit.
        switch (Index) {
        case 0: Set(Name, Unit, Tr("Dose rate"), Tr("uSv/h")); break;
        case 1: Set(Name, Unit, AsIs("Uranium"), AsIs("ppm")); break;
        case 2: Set(Name, Unit, AsIs("Thorium"), AsIs("ppm")); break;
        case 3: Set(Name, Unit, AsIs("Potassium"), AsIs("ppm")); break;
        case 4: Set(Name, Unit, Tr("API units"), QString()); break;
        default: break;
        }
        return 5;
    default:
        Unknown(Name, Unit);
        return 0;
    }
}

// Returns how many calibration constants the mode has, naming index Index when it is below that
// count. Modes 5, 6 and 12 on return 0 and leave Name and Unit as passed.
uint8_t GetCalibrationConstantName(uint8_t Revision, const TSpectrometerConfiguration& Config,
                                   uint8_t Index, QString& Name, QString& Unit)
{
    switch (Config.CalculationMode) {
    case 0:
        switch (Index) {
        case 0:
        case 1:
        case 2:
            // The two radon labels stay untranslated; only "Thoron" goes through Tr.
            Name = Index == 0 ? AsIs("Radon (fast)") : Index == 1 ? AsIs("Radon (slow)") : Tr("Thoron");
            SchemeUnit(Config, "cpm/(Bq/m³)", "cps/(pCi/L)", Unit);
            break;
        case 3:
        case 4:
        case 5:
        case 6: RadonThoronTailing(Index, Name, Unit); break;
        case 7: Set(Name, Unit, Ratio("Po212", "Bi212"), AsIs("-")); break;
        case 8: Set(Name, Unit, AsIs("m(aH)"), Tr("m³/g")); break;
        default: break;
        }
        return 9;
    case 1: {
        // Mode 1's tailing pairs for indexes 3 to 6 use Bi211 where modes 0 and 4 use Po216.
        static const char* const tails[4][2] = {
            {"Po212", "Po214"}, {"Po212", "Bi211"}, {"Po214", "Bi211"}, {"Bi211", "Po218"}};
        switch (Index) {
        case 0: Set(Name, Unit, AsIs("Cal. Progeny"), Tr("min/L")); break;
        case 1:
        case 2:
            Name = AsIs(Index == 1 ? "Dose Coeff. (Rn)" : "Dose Coeff. (Tn)");
            SchemeUnit(Config, "Sv/(nJh/m³)", "mrem/WLM", Unit);
            break;
        case 3:
        case 4:
        case 5:
        case 6: Set(Name, Unit, Tailing(tails[Index - 3][0], tails[Index - 3][1]), AsIs("%")); break;
        case 7: Set(Name, Unit, Ratio("Po212", "Bi212"), AsIs("-")); break;
        default: break;
        }
        return 8;
    }
    case 2:
        switch (Index) {
        case 0: Set(Name, Unit, Tr("Calibration"), Tr("min/L")); break;
        case 1: Set(Name, Unit, Tailing("Po218", "LLRD"), AsIs("%")); break;
        case 2: Set(Name, Unit, Tr("Detection Rate Pb214"), AsIs("%")); break;
        case 3: Set(Name, Unit, Tr("Detection Rate Bi214"), AsIs("%")); break;
        case 4: Set(Name, Unit, Tr("Detection Rate Beta LLRD"), AsIs("%")); break;
        case 5:
        case 6:
            Name = Tr(Index == 5 ? "Dose Coefficient Alpha" : "Dose Coefficient Beta");
            SchemeUnit(Config, "µSv/(Bqh/m³)", "DACh/(Bqh/m³)", Unit);
            break;
        case 7: Set(Name, Unit, Tr("Anual Breathing Rate"), Tr("m³/a")); break;
        case 8: Set(Name, Unit, AsIs("Confidence Interval"), Tr("Sigma")); break;
        default: break;
        }
        return 9;
    case 3: {
        if (Index < 4) {
            static const char* const names[] = {"Dose Rate Coeff.", "Dose Rate Unit", "Activity Coeff.",
                                                "Activity Unit"};
            // Even indexes 0 and 2 are coefficients with the unit "<Unit>/cps"; odd indexes 1 and
            // 3 are unit texts of at most eight characters.
            Set(Name, Unit, Tr(names[Index]), Tr(Index % 2 == 0 ? "<Unit>/cps" : "max. 8 chars"));
        } else if (Index < 16) {
            static const char* const names[3][4] = {
                {"Peak A Name", "Energy Peak A", "Width Peak A", "Background Peak A"},
                {"Peak B Name", "Energy Peak B", "Width Peak B", "Background Peak B"},
                {"Peak C Name", "Energy Peak C", "Width Peak C", "Background Peak C"}};
            static const char* const units[] = {"max. 8 chars", "keV", "0/00 of Peak-Energy",
                                                "0/0 of Peak-Width"};
            // Indexes 4 to 15 hold four fields per peak; for example, Index 9 gives peak 1, field
            // 1, "Energy Peak B" in keV.
            const int peak = (Index - 4) / 4, field = (Index - 4) % 4;
            Set(Name, Unit, Tr(names[peak][field]), Tr(units[field]));
        }
        return 16;
    }
    case 4:
        switch (Index) {
        case 0: Set(Name, Unit, Tr("Cal. unattached"), Tr("min/L")); break;
        case 1:
        case 2:
            Name = DoseCoeff(Index == 1 ? "Rn" : "Tn");
            SchemeUnit(Config, "Sv/(nJh/m³)", "mrem/WLM", Unit);
            break;
        case 3:
        case 4:
        case 5:
        case 6: RadonThoronTailing(Index, Name, Unit); break;
        case 7: Set(Name, Unit, Ratio("Po212", "Bi212"), AsIs("-")); break;
        case 8: Set(Name, Unit, Tr("Cal. Cluster"), Tr("min/L")); break;
        case 9: Set(Name, Unit, Tr("Correct. Cluster"), AsIs("-")); break;
        default: break;
        }
        return 10;
    case 7: {
        // From revision 9 on, mode 7 changes the dose units, the names of constants 12 and 13, and
        // the meaning of constant 14.
        const bool newer = Revision >= 9;
        const auto doseUnit = [&] {
            if (newer)
                SchemeUnit(Config, "µSv/(Bqh/m³)", "DACh/(Bqh/m³)", Unit);
            else
                Unit = Tr("Sv/Bq");
        };
        switch (Index) {
        case 0: Set(Name, Unit, Tr("Calibration Factor"), Tr("min/L")); break;
        case 1: Set(Name, Unit, DoseCoeff("Rn"), AsIs("%")); break;
        case 2:
            Name = DoseCoeff("Tn");
            SchemeUnit(Config, "Sv/(nJh/m³)", "mrem/WLM", Unit);
            break;
        case 3: Set(Name, Unit, Tailing("Po212", "Po214"), AsIs("%")); break;
        case 4: Name = Tr("Dose Coeff. (Unat)"); doseUnit(); break;
        case 5: Set(Name, Unit, Tailing("Po218", "Unat"), AsIs("%")); break;
        case 6: Set(Name, Unit, Ratio("K218", "K214"), AsIs("-")); break;
        case 7: Set(Name, Unit, Ratio("Po212", "Bi212"), AsIs("-")); break;
        case 8: Set(Name, Unit, Tailing("Po218", "LLRD"), AsIs("%")); break;
        case 9: Set(Name, Unit, Tr("Detection Rate Pb214"), AsIs("%")); break;
        case 10: Set(Name, Unit, Tr("Detection Rate Bi214"), AsIs("%")); break;
        case 11: Set(Name, Unit, Tr("Detection Rate Beta LLRD"), AsIs("%")); break;
        case 12: Name = Tr(newer ? "Dose Coefficient Alpha" : "Alpha e(50)"); doseUnit(); break;
        case 13: Name = Tr(newer ? "Dose Coefficient Beta" : "Beta e(50)"); doseUnit(); break;
        case 14:
            if (!newer)
                Set(Name, Unit, Tr("Breathing Rate"), Tr("m³/a"));
            else if (Config.DetectorType == 3 || Config.DetectorType == 4)
                Set(Name, Unit, Tr("Ratio Gamma Filter/Compensation"), AsIs("-"));
            else
                Set(Name, Unit, Tr("Fixed Background Count Rate"), Tr("cpm"));
            break;
        case 15: Set(Name, Unit, Tr("Confidence Interval"), Tr("Sigma")); break;
        default: break;
        }
        return 16;
    }
    case 8:
    case 11: {
        static const char* const names[] = {"Peak Width W0",   "Peak Width W1",   "Peak Width W2",
                                            "Efficiency A0",   "Efficiency B0",   "Efficiency Ecut",
                                            "Efficiency m",    "Background U",    "Background Th",
                                            "Background K"};
        // Modes 8 and 11 share one name table. Mode 8 names only the first seven entries and
        // leaves Unit unchanged; mode 11 adds the three background constants and sets units, empty
        // for the widths and the first efficiencies.
        const bool coreLog = Config.CalculationMode == 11;
        if (!coreLog) {
            if (Index < 7)
                Name = Tr(names[Index]);
            return 7;
        }
        static const char* const units[] = {"", "", "", "", "", "keV", "1/keV", "ppm", "ppm", "%"};
        if (Index < 10)
            Set(Name, Unit, Tr(names[Index]), AsIs(units[Index]));
        return 10;
    }
    case 9:
    case 10:
        switch (Index) {
        case 0: Set(Name, Unit, Tr("Calibration"), Tr("min/L")); break;
        case 1: Set(Name, Unit, Tr("Pump Interval"), Tr("s")); break;
        case 2: Set(Name, Unit, Tr("Analysis Interval"), Tr("s")); break;
        case 3: Set(Name, Unit, Tr("Confidence Interval"), Tr("Sigma")); break;
        case 4:
            if (Config.CalculationMode == 10)
                Set(Name, Unit, Tr("Tailing Po212 (k)"), Tr("-"));
            break;
        case 5:
            if (Config.CalculationMode == 10)
                Set(Name, Unit, Tr("u(k)"), Tr("-"));
            break;
        default: break;
        }
        // Cases 4 and 5 only apply in mode 10, which is why mode 9 reports 4 constants and mode 10
        // reports 6.
        return Config.CalculationMode == 9 ? 4 : 6;
    default:
        return 0; // 5, 6 and 12 on: no named constants
    }
}
