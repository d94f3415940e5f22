/*
 * Translates a spectrometer component's raw byte blocks to and from configuration and spectrum
 * structures, and maps numeric codes from those blocks to channel counts, reference voltages and
 * display texts. A small code table, indexed by the low byte of a code, supplies the hardware
 * figures, and the capability word packs three such codes. Decoding and encoding walk the same
 * fixed byte positions in the same order. Both choose NaI peak definitions or calibration
 * constants by calculation mode, an old or new tail layout by component revision, and handle the
 * extended peak list only when availability bit 0x80 is set.
 */
#include "SPEC_Definitions.h"

#include "Localizer.h"

#include <cmath>

namespace {

// One code's hardware figures: ADC channel count, spectrum channel count and reference voltage.
struct TCodeRow {
    uint16_t Adc;
    int32_t Spectrum;
    double Reference;
};

// The row index is the code; code 3, for example, gives 512 ADC channels, 512 spectrum channels
// and 2048 as reference. Row 9 is the only row whose two channel counts differ.
constexpr std::array<TCodeRow, 10> CodeTable{{
    {64, 64, 1200},
    {128, 128, 1250},
    {256, 256, 2000},
    {512, 512, 2048},
    {1024, 1024, 2500},
    {2048, 2048, 4096},
    {4096, 4096, 2000},
    {8192, 8192, 2000},
    {16384, 16384, 2000},
    {64, 192, 2000},
}};

// Answer for every code from 10 to 255.
constexpr TCodeRow OtherCode{64, 64, 2000};

const TCodeRow& Row(uint32_t Code)
{
    // Only the low byte counts, so code 0x103 reads row 3 and code 200 reads OtherCode.
    const uint8_t c = uint8_t(Code & 0xFF);
    return c < CodeTable.size() ? CodeTable[c] : OtherCode;
}

// Block field positions.
constexpr uint16_t posName = 0, nameBytes = 17;
constexpr uint16_t posAdcResolution = 17, posWindowOffset = 18, posTimeToPeak = 20;
constexpr uint16_t posEnergyGain = 22, posEnergyOffset = 26, posPeakThreshold = 30;
constexpr uint16_t posCalculationMode = 34, posUnitScheme = 35;
// Calibration constants and NaI peak definitions share the bytes from 36 on; the calculation mode
// decides which layout those bytes hold.
constexpr uint16_t posConstants = 36;
constexpr uint16_t posReferenceEfficiency = 36, posPeakDefs = 40, peakDefSlot = 10;
constexpr uint16_t posAlert1 = 100, posAlert2 = 101, posAlarmOutput = 102;
constexpr uint16_t posAlarm1Level = 103, posAlarm2Level = 107;
// below revision 6
constexpr uint16_t posOldBetaThreshold = 111, posOldCalibrationType = 115, posOldECal2 = 116;
// from revision 6
constexpr uint16_t posBetaThreshold = 111, posECal2 = 113, posEcal3 = 117;
constexpr uint16_t posDetectorType = 121, posDoseRateCal = 122, posAlertFlags = 123;
// extended block
constexpr uint16_t posListSize = 0, posListMode = 1, posPeaks = 2, peakSlot = 16;

// Modes 5 and 6 are the two NaI entries in GetCalculationModeText.
bool UsesNaIPeakDefs(uint8_t Mode) { return Mode == 5 || Mode == 6; }

// A threshold stored as a single: rounded half to even; what no 16-bit value can hold (not a number,
// negative, too large) must not reach the conversion, so it is clamped (NaN reads 0).
uint16_t SingleToWord(float Value)
{
    if (!(Value > 0))
        return 0;
    // For example 2.5 gives 2, 3.5 gives 4, and 70000 is clamped to 65535.
    const double r = std::nearbyint(double(Value));
    return r >= 65535.0 ? uint16_t(65535) : uint16_t(r);
}

// The bytes of a NaI peak name are characters themselves, no code page.
QString Latin1Field(TByteSpan Block, uint16_t Position, int Count)
{
    QString out;
    // Reading stops at Count bytes, a zero byte or the end of the block, whichever comes first.
    for (int i = 0; i < Count && size_t(Position + i) < Block.size(); ++i) {
        const uint8_t b = Block[Position + i];
        if (b == 0)
            break;
        out.append(QChar(char16_t(b)));
    }
    return out;
}

// Writes at most Count bytes. Code points above 255 become '?', and a zero terminator follows only
// when the text is shorter than the field, so a five-character name fills a five-byte field with
// no terminator while "K40" writes three characters and a zero.
void PutLatin1Field(const QString& Text, TMutableByteSpan Block, uint16_t Position, int Count)
{
    const int n = std::min<int>(Text.size(), Count);
    for (int i = 0; i < n; ++i) {
        const char16_t c = Text[i].unicode();
        Block[Position + i] = c < 256 ? uint8_t(c) : uint8_t('?');
    }
    if (n < Count)
        Block[Position + n] = 0;
}

} // namespace

uint16_t GetAdcChannelCount(uint32_t Code) { return Row(Code).Adc; }
int32_t GetSpectrumChannelCount(uint32_t Code) { return Row(Code).Spectrum; }
double GetAdcReferenceVoltage(uint32_t Code) { return Row(Code).Reference; }

TSpectrometerHardware GetSpectrometerHardware(int32_t Capability)
{
    // Capability packs three codes, one per byte: bits 0-7 choose the ADC channels, bits 8-15 the
    // spectrum channels and bits 16-23 the reference voltage. For 0x000305, ADC code 5 gives 2048,
    // spectrum code 3 gives 512 and reference code 0 gives 1200.
    const uint32_t c = uint32_t(Capability);
    TSpectrometerHardware h;
    h.AdcChannels = GetAdcChannelCount(c & 0xFF);
    h.SpectrumChannels = GetSpectrumChannelCount((c >> 8) & 0xFF);
    h.ReferenceVoltage = GetAdcReferenceVoltage((c >> 16) & 0xFF);
    return h;
}

QString GetAdcResolutionText(uint8_t Code)
{
    // Only codes 0 to 8 are named; row 9 and anything above read as invalid.
    if (Code <= 8)
        return Translate(QString::number(CodeTable[Code].Adc) + QStringLiteral(" channels"));
    return QStringLiteral("invalid");
}

QString GetCalculationModeText(uint8_t Mode)
{
    static const char* const texts[] = {
        "Radon/Thoron",       "Radon Progeny",     "Longlived Aerosols",   "Net peak area",
        "Unattached (Screen)", "NaI - IDEA",       "NaI - Trapez",         "Radioactive Aerosols",
        "Gamma Quantifier",   "Thorium Therapy",   "Actinium Therapy",     "Core Gamma Log",
    };
    if (Mode < std::size(texts))
        return Translate(QString::fromLatin1(texts[Mode]));
    return Translate(QStringLiteral("invalid"));
}

QString GetUnitSchemeText(uint8_t Scheme)
{
    switch (Scheme) {
    case 0:
        return Translate(QStringLiteral("SI conform (Bq etc.)"));
    case 1:
        return Translate(QStringLiteral("US style (pCi etc.)"));
    default:
        return QString();
    }
}

namespace {
const QString& ActivityUnit(int i)
{
    static const QString units[] = {
        QStringLiteral("cps"),    QStringLiteral("Bq"),     QStringLiteral("Bq/kg"),
        QStringLiteral("Bq/l"),   QString::fromUtf8("Bq/m²"), QStringLiteral("pCi"),
        QStringLiteral("pCi/kg"), QStringLiteral("pCi/L"),  QString::fromUtf8("pCi/m²"),
        QStringLiteral("ppm"),
    };
    // No bounds check here; both callers keep i below ActivityUnitCount.
    return units[i];
}
constexpr int ActivityUnitCount = 10;
} // namespace

QString GetActivityUnitText(uint8_t Index)
{
    if (Index < ActivityUnitCount)
        return Translate(ActivityUnit(Index));
    return QString();
}

// Matches the untranslated unit text exactly; an unknown text gives 0, the same index as cps.
uint8_t GetActivityUnitIndex(const QString& Text)
{
    for (int i = 0; i < ActivityUnitCount; ++i)
        if (Text == ActivityUnit(i))
            return uint8_t(i);
    return 0;
}

QString GetDetectorTypeText(uint8_t Type)
{
    switch (Type) {
    case 0:
        return QStringLiteral("not specified");
    case 1:
        return QStringLiteral("2\" x 2 \" NaI");
    case 2:
        return QStringLiteral("Shock rejection");
    case 3:
        return QStringLiteral("Gamma rejection");
    case 4:
        return QStringLiteral("Shock + Gamma rejection");
    default:
        return QString();
    }
}

bool DecodeSpectrum(uint16_t Position, TByteSpan Data, uint8_t ByteOrder, int32_t Capability,
                    TSpectrum& Spectrum)
{
    // The channel count comes from the capability's spectrum byte, so Spectrum.Channel must hold
    // at least that many entries.
    const int32_t n = GetSpectrometerHardware(Capability).SpectrumChannels;
    // The record is addressed with 16-bit positions: a record that reaches past 65536 bytes (every
    // 16384-channel record does) or past the data cannot be read.
    const size_t end = size_t(Position) + size_t(SpectrumRecordSize(n));
    // On failure Spectrum is left unchanged.
    if (end > Data.size() || end > 65536)
        return false;
    const TByteSpan record = Data.subspan(Position, end - Position);
    // Positions are relative to the record start; the end check above keeps them within 16 bits.
    auto longAt = [&](size_t p) { return int32_t(GetLongWord(record, uint16_t(p), ByteOrder)); };
    Spectrum.SampleTime = longAt(0);
    const int32_t deadTime = longAt(4);
    // Dead time is taken in thousandths of the sample-time unit: SampleTime 60 with dead time 1500
    // gives LifeTime 58.5.
    Spectrum.LifeTime = double(Spectrum.SampleTime) - double(deadTime) / 1000.0;
    Spectrum.TotalCountsAlpha = longAt(8);
    Spectrum.TotalCountsBeta = longAt(12);
    for (int32_t i = 0; i < n; ++i)
        Spectrum.Channel[size_t(i)] = longAt(16 + 4 * size_t(i));
    // The clipboard words follow directly after the last channel word.
    for (size_t i = 0; i < Spectrum.ClipBoard.size(); ++i)
        Spectrum.ClipBoard[i] = longAt(16 + 4 * size_t(n) + 4 * i);
    return true;
}

void DecodeSpectrometerConfiguration(const TComponentInformation& Component,
                                     TSpectrometerConfiguration& Configuration, uint8_t Language,
                                     uint8_t ByteOrder)
{
    const TByteSpan b(Component.ComponentConfiguration);
    const uint8_t r = Component.ComponentRevision;
    TSpectrometerConfiguration& c = Configuration;

    c.SpectrometerName.clear();
    c.SpectrometerName = BytesToText(Language, b, posName, nameBytes);
    c.ADCResolution = b[posAdcResolution];
    c.WindowOffset = GetWord(b, posWindowOffset, ByteOrder);
    c.TimeToPeak = GetWord(b, posTimeToPeak, ByteOrder);
    c.EnergyGain = GetSingle(b, posEnergyGain, ByteOrder);
    c.EnergyOffset = GetSingle(b, posEnergyOffset, ByteOrder);
    c.PeakThreshold = GetSingle(b, posPeakThreshold, ByteOrder);
    c.CalculationMode = b[posCalculationMode];
    c.UnitScheme = b[posUnitScheme];

    // Only one of the two layouts sharing bytes 36 on is read; the fields of the other keep their
    // previous values.
    if (UsesNaIPeakDefs(c.CalculationMode)) {
        c.NaIPeakDefs.ReferenceEfficiency = GetSingle(b, posReferenceEfficiency, ByteOrder);
        for (size_t k = 0; k < c.NaIPeakDefs.PeakDef.size(); ++k) {
            // Each NaI definition takes 10 bytes: a 5-byte Latin-1 name, a word energy at +5, then
            // width, efficiency and yield bytes at +7, +8 and +9.
            const uint16_t p = uint16_t(posPeakDefs + peakDefSlot * k);
            TNaIPeakDef& d = c.NaIPeakDefs.PeakDef[k];
            d.Name = Latin1Field(b, p, 5);
            d.Energy = GetWord(b, uint16_t(p + 5), ByteOrder);
            d.Width = b[p + 7];
            d.Efficiency = b[p + 8];
            d.Yield = b[p + 9];
        }
    } else {
        for (size_t i = 0; i < c.CalibrationConstants.size(); ++i)
            c.CalibrationConstants[i] = GetSingle(b, uint16_t(posConstants + 4 * i), ByteOrder);
    }

    c.Alert1SourceIndex = b[posAlert1];
    c.Alert2SourceIndex = b[posAlert2];
    // The alarm output byte is read as signed, so 0xFF becomes -1.
    c.AlarmOutputIndex = int8_t(b[posAlarmOutput]);
    c.Alarm1Level = GetSingle(b, posAlarm1Level, ByteOrder);
    c.Alarm2Level = GetSingle(b, posAlarm2Level, ByteOrder);

    // Revisions below 6 store the beta threshold as a single and the second energy calibration
    // only for calibration type 1; other types give ECal2 0. Ecal3, detector type, dose rate
    // calibration and alert flags are not read for these revisions.
    if (r < 6) {
        c.BetaThreshold = SingleToWord(GetSingle(b, posOldBetaThreshold, ByteOrder));
        c.CalibrationType = b[posOldCalibrationType];
        c.ECal2 = c.CalibrationType == 1 ? GetSingle(b, posOldECal2, ByteOrder) : 0.0f;
    } else {
        // From revision 6 the threshold is a word, which places ECal2 at 113 and Ecal3 at 117.
        c.BetaThreshold = GetWord(b, posBetaThreshold, ByteOrder);
        c.ECal2 = GetSingle(b, posECal2, ByteOrder);
        c.Ecal3 = GetSingle(b, posEcal3, ByteOrder);
        c.DetectorType = b[posDetectorType];
        c.DoseRateCal = b[posDoseRateCal];
        c.AlertFlags = b[posAlertFlags];
    }

    // Bit 0x80 of the availability marks an extended block carrying the peak list.
    if (Component.ComponentAvailability & 0x80) {
        const TByteSpan e(Component.ExtComponentConfiguration);
        c.PeakList.Size = e[posListSize];
        c.PeakList.Mode = e[posListMode];
        // The stored size is kept as read even when it exceeds MaxPeakListSize; only the loop is
        // limited.
        const int count = std::min<int>(c.PeakList.Size, MaxPeakListSize);
        for (int k = 0; k < count; ++k) {
            // Slot k starts at 2 + 16k: name, word energy at +6, probability single at +8, extra
            // single at +12.
            const uint16_t q = uint16_t(posPeaks + peakSlot * k);
            TZEMTPeak& p = c.PeakList.Peak[size_t(k)];
            p.Name = BytesToText(Language, e, q, PeakNameLimit);
            p.Energy = GetWord(e, uint16_t(q + 6), ByteOrder);
            p.Probability = GetSingle(e, uint16_t(q + 8), ByteOrder);
            p.Extra = GetSingle(e, uint16_t(q + 12), ByteOrder);
        }
    }
}

void EncodeSpectrometerConfiguration(const TSpectrometerConfiguration& Configuration,
                                     TComponentInformation& Component, uint8_t Language,
                                     uint8_t ByteOrder)
{
    const TMutableByteSpan b(Component.ComponentConfiguration);
    const uint8_t r = Component.ComponentRevision;
    const TSpectrometerConfiguration& c = Configuration;

    TextToBytes(c.SpectrometerName, Language, b, posName, nameBytes);
    b[posAdcResolution] = c.ADCResolution;
    PutWord(b, posWindowOffset, ByteOrder, c.WindowOffset);
    PutWord(b, posTimeToPeak, ByteOrder, c.TimeToPeak);
    PutSingle(b, posEnergyGain, ByteOrder, c.EnergyGain);
    PutSingle(b, posEnergyOffset, ByteOrder, c.EnergyOffset);
    PutSingle(b, posPeakThreshold, ByteOrder, c.PeakThreshold);
    b[posCalculationMode] = c.CalculationMode;
    b[posUnitScheme] = c.UnitScheme;

    // Same mode choice as decoding; the bytes of the unused layout keep whatever the block already
    // held.
    if (UsesNaIPeakDefs(c.CalculationMode)) {
        PutSingle(b, posReferenceEfficiency, ByteOrder, c.NaIPeakDefs.ReferenceEfficiency);
        for (size_t k = 0; k < c.NaIPeakDefs.PeakDef.size(); ++k) {
            const uint16_t p = uint16_t(posPeakDefs + peakDefSlot * k);
            const TNaIPeakDef& d = c.NaIPeakDefs.PeakDef[k];
            PutLatin1Field(d.Name, b, p, 5);
            PutWord(b, uint16_t(p + 5), ByteOrder, d.Energy);
            b[p + 7] = d.Width;
            b[p + 8] = d.Efficiency;
            b[p + 9] = d.Yield;
        }
    } else {
        for (size_t i = 0; i < c.CalibrationConstants.size(); ++i)
            PutSingle(b, uint16_t(posConstants + 4 * i), ByteOrder, c.CalibrationConstants[i]);
    }

    b[posAlert1] = c.Alert1SourceIndex;
    b[posAlert2] = c.Alert2SourceIndex;
    b[posAlarmOutput] = uint8_t(c.AlarmOutputIndex);
    PutSingle(b, posAlarm1Level, ByteOrder, c.Alarm1Level);
    PutSingle(b, posAlarm2Level, ByteOrder, c.Alarm2Level);

    if (r < 6) {
        // Old revisions get the word threshold back as a single; ECal2 is written whatever the
        // calibration type.
        PutSingle(b, posOldBetaThreshold, ByteOrder, float(c.BetaThreshold));
        b[posOldCalibrationType] = c.CalibrationType;
        PutSingle(b, posOldECal2, ByteOrder, c.ECal2);
    } else {
        PutWord(b, posBetaThreshold, ByteOrder, c.BetaThreshold);
        PutSingle(b, posECal2, ByteOrder, c.ECal2);
        PutSingle(b, posEcal3, ByteOrder, c.Ecal3);
        if (r == 6) {
            // Revision 6 has no detector type, dose rate or alert flag fields, so one zero single
            // clears bytes 121 to 124.
            PutSingle(b, posDetectorType, ByteOrder, 0.0f);
        } else {
            b[posDetectorType] = c.DetectorType;
            b[posDoseRateCal] = c.DoseRateCal;
            b[posAlertFlags] = c.AlertFlags;
        }
    }

    if (Component.ComponentAvailability & 0x80) {
        const TMutableByteSpan e(Component.ExtComponentConfiguration);
        e[posListSize] = c.PeakList.Size;
        e[posListMode] = c.PeakList.Mode;
        // As in decoding, only the first MaxPeakListSize slots are written, while the size byte
        // keeps the full value.
        const int count = std::min<int>(c.PeakList.Size, MaxPeakListSize);
        for (int k = 0; k < count; ++k) {
            const uint16_t q = uint16_t(posPeaks + peakSlot * k);
            const TZEMTPeak& p = c.PeakList.Peak[size_t(k)];
            // The name is cut to PeakNameLimit characters before conversion.
            TextToBytes(p.Name.left(PeakNameLimit), Language, e, q, uint16_t(q + PeakNameLimit + 1));
            PutWord(e, uint16_t(q + 6), ByteOrder, p.Energy);
            PutSingle(e, uint16_t(q + 8), ByteOrder, p.Probability);
            PutSingle(e, uint16_t(q + 12), ByteOrder, p.Extra);
        }
    }
}
