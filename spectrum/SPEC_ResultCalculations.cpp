#include "SPEC_ResultCalculations.h"

#include "Localizer.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Slots whose evaluation is not built yet: no values.
uint8_t NoEvaluation(int32_t, uint8_t, const TSpectrometerConfiguration&, const TSpectrum&, PTrackValue&)
{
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
    GammaQuantifierEvaluation(Capability, Revision, Config, Spectrum, Head);
    return AppendCoreLogNode(Config, Head);
}

// By calculation mode; modes from 12 on have no evaluation. The alpha and aerosol modes (0, 1, 2, 4,
// 7, 9, 10), the net peak area (3) and the NaI modes (5, 6) take their evaluations here.
constexpr std::array<TSpectrumEvaluation, 12> EvaluationTable{
    NoEvaluation,              // 0 Radon/Thoron: alpha
    NoEvaluation,              // 1 Radon Progeny: alpha
    NoEvaluation,              // 2 Longlived Aerosols
    NoEvaluation,              // 3 Net peak area
    NoEvaluation,              // 4 Unattached (Screen): alpha
    NoEvaluation,              // 5 NaI - IDEA
    NoEvaluation,              // 6 NaI - Trapez
    NoEvaluation,              // 7 Radioactive Aerosols: alpha
    GammaQuantifierEvaluation, // 8 Gamma Quantifier
    NoEvaluation,              // 9 Thorium Therapy: alpha
    NoEvaluation,              // 10 Actinium Therapy: alpha
    CoreGammaLogEvaluation,    // 11 Core Gamma Log
};

int CountNodes(PTrackValue Head)
{
    int n = 0;
    for (PTrackValue v = Head; v; v = v->NextValue)
        ++n;
    return n;
}

struct TRoiRow {
    const char* Label;
    double EMin;
    double EMax;
};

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

QString TranslatedLabel(const QString& Label) { return Label.isEmpty() ? Label : Translate(Label); }

} // namespace

TSpectrumEvaluation SpectrumEvaluationFor(uint8_t CalculationMode)
{
    return CalculationMode < EvaluationTable.size() ? EvaluationTable[CalculationMode] : NoEvaluation;
}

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
    const int32_t channels = GetSpectrometerHardware(Capability).SpectrumChannels;
    // A record that is longer than its declared size would reach into the next component's record
    // (and a 16384-channel record is longer than any 16-bit size).
    if (SpectrumRecordSize(channels) > int32_t(RecordSize))
        return 0;
    auto spectrum = std::make_unique<TSpectrum>();
    if (!DecodeSpectrum(Position, Data, ByteOrder, Capability, *spectrum))
        return 0;

    PTrackValue chain = nullptr;
    const uint8_t result = SpectrumEvaluationFor(Config.CalculationMode)(Capability, Revision, Config,
                                                                         *spectrum, chain);
    if (result == 0) {
        ReleaseResultChain(chain);
        return 0;
    }

    // The copy is sized by the record, whatever its length.
    auto* copy = new TBasicData;
    copy->Size = RecordSize;
    copy->Buffer.assign(RecordSize, 0);
    const size_t available = std::min<size_t>(RecordSize, Data.size() - Position);
    std::copy_n(Data.begin() + Position, available, copy->Buffer.begin());
    for (PTrackValue v = chain; v; v = v->NextValue)
        v->BasicData = copy;

    if (!Head) {
        Head = chain;
    } else {
        PTrackValue last = Head;
        while (last->NextValue)
            last = last->NextValue;
        last->NextValue = chain;
    }
    return result;
}

uint8_t AppendResult(PTrackValue& Head, double Value, double Uncertainty)
{
    auto* node = new TTrackValue;
    node->Result.MeanValue = Value;
    if (Uncertainty == -1) {
        node->Result.Deviation = -1;
        node->Result.Maximum = Value;
        node->Result.Minimum = 0;
    } else {
        node->Result.Deviation = Value != 0 ? Uncertainty * 100 / Value : 100;
        node->Result.Maximum = Value + Uncertainty;
        node->Result.Minimum = Value - Uncertainty;
    }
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

double TailingRatio(double Percentage)
{
    return (Percentage / 100) / (1 - Percentage / 100);
}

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
        const int count = std::min<int>(Config.PeakList.Size, MaxPeakListSize);
        List.RoiCount = uint8_t(count);
        for (int k = 0; k < count; ++k) {
            const TZEMTPeak& p = Config.PeakList.Peak[size_t(k)];
            const double h = 2.56 * PeakWidth(p.Energy, Config);
            FillRoi(p.Energy - h, p.Energy + h, TranslatedLabel(p.Name), Revision, Config, Capability,
                    List.List[size_t(k)]);
        }
        break;
    }
    case 5:
    case 6:
        List.RoiCount = 0;
        for (const TNaIPeakDef& d : Config.NaIPeakDefs.PeakDef) {
            if (d.Energy == 0)
                continue;
            const double E = d.Energy;
            const double h = Revision < 8 ? E * d.Width / 2000 : E * d.Width * 2.56 / 1000;
            FillRoi(E - h, E + h, d.Name, Revision, Config, Capability, List.List[List.RoiCount]);
            ++List.RoiCount;
        }
        break;
    default:
        break; // 11 and above: the list is not changed
    }
}

uint8_t AppendCoreLogNode(const TSpectrometerConfiguration& Config, PTrackValue& Head)
{
    // The element background constants (7, 8, 9) are not applied: how corrected element values and the
    // fifth value ("API units") are formed is not settled, so the fifth node carries zeros.
    PTrackValue fourth = Head;
    for (int i = 0; i < 3 && fourth; ++i)
        fourth = fourth->NextValue;
    if (!fourth)
        return 0;
    fourth->Result.MeanValue *= 0.0001;
    if (CountNodes(Head) != 4)
        return 0;
    auto* fifth = new TTrackValue;
    fifth->TimeStamp = fourth->TimeStamp;
    fifth->GlobalPosition = fourth->GlobalPosition;
    fifth->BasicData = fourth->BasicData;
    fourth->NextValue = fifth;
    return 5;
}
