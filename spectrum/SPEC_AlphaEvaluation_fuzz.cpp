// Feeds arbitrary decoded configurations and spectra to the evaluations of every calculation mode
// through the dispatch: alpha and aerosol modes, net peak areas, NaI peaks and the gamma quantifier.
//
// Input (missing bytes read as 0, multi-byte values low byte first):
//   0 mode, 1 revision, 2 unit scheme, 3 detector type, 4 ADC resolution, 5 calibration type,
//   6-7 window offset, 8-11 capability word, 12-15 sample time, 16-19 total alpha, 20-23 total beta,
//   24-47 the six auxiliary values, 48-111 the 16 calibration constants (raw singles),
//   112-127 energy gain, offset, quadratic and cubic term (raw singles), 128-131 reference efficiency,
//   132-161 six NaI peak definitions (energy 2 bytes, width, efficiency, yield),
//   then channel entries of 6 bytes each (channel 2 bytes, count 4 bytes).
//
// Checks: every node holds finite numbers (values without a finite result carry the invalid mark), the
// result is the number of nodes, and each mode names as many measurands as its evaluation appends.
#include "SPEC_ResultCalculations.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto byteAt = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
    const auto word = [&](size_t i) { return uint16_t(byteAt(i) | byteAt(i + 1) << 8); };
    const auto longWord = [&](size_t i) {
        return uint32_t(byteAt(i)) | uint32_t(byteAt(i + 1)) << 8 | uint32_t(byteAt(i + 2)) << 16 |
               uint32_t(byteAt(i + 3)) << 24;
    };
    const auto single = [&](size_t i) { return std::bit_cast<float>(longWord(i)); };

    TSpectrometerConfiguration cfg;
    cfg.CalculationMode = byteAt(0);
    const uint8_t revision = byteAt(1);
    cfg.UnitScheme = byteAt(2);
    cfg.DetectorType = byteAt(3);
    cfg.ADCResolution = byteAt(4);
    cfg.CalibrationType = byteAt(5);
    cfg.WindowOffset = word(6);
    const int32_t capability = int32_t(longWord(8));
    auto spectrum = std::make_unique<TSpectrum>();
    spectrum->SampleTime = int32_t(longWord(12));
    spectrum->TotalCountsAlpha = int32_t(longWord(16));
    spectrum->TotalCountsBeta = int32_t(longWord(20));
    for (size_t i = 0; i < 6; ++i)
        spectrum->ClipBoard[i] = int32_t(longWord(24 + 4 * i));
    for (size_t i = 0; i < 16; ++i)
        cfg.CalibrationConstants[i] = single(48 + 4 * i);
    cfg.EnergyGain = single(112);
    cfg.EnergyOffset = single(116);
    cfg.ECal2 = single(120);
    cfg.Ecal3 = single(124);
    cfg.NaIPeakDefs.ReferenceEfficiency = single(128);
    for (size_t k = 0; k < 6; ++k) {
        TNaIPeakDef& d = cfg.NaIPeakDefs.PeakDef[k];
        const size_t p = 132 + 5 * k;
        d.Name = QStringLiteral("P%1").arg(k);
        d.Energy = word(p);
        d.Width = byteAt(p + 2);
        d.Efficiency = byteAt(p + 3);
        d.Yield = byteAt(p + 4);
    }
    for (size_t p = 162; p + 6 <= size; p += 6)
        spectrum->Channel[word(p) % MaxSpectrumChannels] = int32_t(longWord(p + 2));

    PTrackValue head = nullptr;
    const uint8_t count =
        SpectrumEvaluationFor(cfg.CalculationMode)(capability, revision, cfg, *spectrum, head);
    int nodes = 0;
    for (PTrackValue v = head; v; v = v->NextValue) {
        ++nodes;
        Check(IsFiniteResult(v->Result));
    }
    ReleaseResultChain(head);
    // The core log step may refuse the quantifier's nodes (result 0); every other mode counts them all.
    if (cfg.CalculationMode != 11) {
        Check(nodes == count);
        QString name, unit;
        Check(GetSpectrumTrackName(0, revision, cfg, name, unit) == count);
    }
    return 0;
}
