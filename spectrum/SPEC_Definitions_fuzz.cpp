// Feeds arbitrary configuration blocks and data records to the spectrometer decoders, the block encoder,
// the region-of-interest list and the evaluation dispatch.
//
// Input: revision, availability, byte order, language (1 byte each), capability word (4 bytes, low byte
// first), record position and record size (2 bytes each, low byte first), the 126-byte configuration
// block, the 126-byte extended block, then the data block. Missing bytes read as 0.
//
// Checks: decoding what was encoded gives the same blocks again; every ROI channel lies within the ADC
// range and the stored window; every result node holds finite numbers (invalid values carry their
// marker) and points to one copy of the record sized by it.
#include "SPEC_ResultCalculations.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Finite(double v) { return std::isfinite(v); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto byteAt = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
    const uint8_t revision = byteAt(0);
    const uint8_t availability = byteAt(1);
    const uint8_t byteOrder = byteAt(2);
    const uint8_t language = byteAt(3);
    const int32_t capability =
        int32_t(uint32_t(byteAt(4)) | uint32_t(byteAt(5)) << 8 | uint32_t(byteAt(6)) << 16 | uint32_t(byteAt(7)) << 24);
    const uint16_t position = uint16_t(byteAt(8) | byteAt(9) << 8);
    const uint16_t recordSize = uint16_t(byteAt(10) | byteAt(11) << 8);

    TComponentInformation component;
    component.ComponentType = ctSPEC64;
    component.ComponentRevision = revision;
    component.ComponentAvailability = availability;
    for (size_t i = 0; i < ComponentBlockSize; ++i) {
        component.ComponentConfiguration[i] = byteAt(12 + i);
        component.ExtComponentConfiguration[i] = byteAt(12 + ComponentBlockSize + i);
    }
    const size_t blockStart = 12 + 2 * ComponentBlockSize;
    const std::vector<uint8_t> block(data + std::min(size, blockStart), data + size);

    // Codec: encode(decode(block)) is a fixed point after one round.
    TSpectrometerConfiguration cfg;
    DecodeSpectrometerConfiguration(component, cfg, language, byteOrder);
    TComponentInformation once = component;
    EncodeSpectrometerConfiguration(cfg, once, language, byteOrder);
    TSpectrometerConfiguration again;
    DecodeSpectrometerConfiguration(once, again, language, byteOrder);
    TComponentInformation twice = once;
    EncodeSpectrometerConfiguration(again, twice, language, byteOrder);
    Check(twice.ComponentConfiguration == once.ComponentConfiguration);
    Check(twice.ExtComponentConfiguration == once.ExtComponentConfiguration);

    // Regions of interest stay inside the ADC range and the stored window.
    const TSpectrometerHardware hw = GetSpectrometerHardware(capability);
    const int32_t adc = GetAdcChannelCount(cfg.ADCResolution);
    TROIList rois;
    BuildRoiList(capability, revision, cfg, rois);
    Check(rois.RoiCount <= MaxRois);
    for (int i = 0; i < rois.RoiCount; ++i) {
        const TROI& r = rois.List[size_t(i)];
        Check(r.AdcChannelLo >= 0 && r.AdcChannelLo < adc && r.AdcChannelHi >= 0 && r.AdcChannelHi < adc);
        Check(r.SpecChannelLo >= 0 && r.SpecChannelLo < hw.SpectrumChannels);
        Check(r.SpecChannelHi >= 0 && r.SpecChannelHi < hw.SpectrumChannels);
        Check(Finite(r.E_MinAdjusted) && Finite(r.E_MaxAdjusted));
    }

    // The record decoder and the dispatch.
    auto spectrum = std::make_unique<TSpectrum>();
    const bool decoded = DecodeSpectrum(position, block, byteOrder, capability, *spectrum);
    Check(!decoded || size_t(position) + size_t(SpectrumRecordSize(hw.SpectrumChannels)) <= block.size());

    PTrackValue head = nullptr;
    const uint8_t count = EvaluateSpectrum(byteOrder, capability, revision, cfg, block, position, recordSize, head);
    int nodes = 0;
    const PBasicData copy = head ? head->BasicData : nullptr;
    for (PTrackValue v = head; v; v = v->NextValue) {
        ++nodes;
        Check(v->BasicData == copy);
        const TResult& r = v->Result;
        Check(Finite(r.MeanValue) && Finite(r.Deviation) && Finite(r.Minimum) && Finite(r.Maximum));
    }
    Check(nodes == count);
    if (count > 0) {
        Check(decoded);
        Check(copy && copy->Size == recordSize && copy->Buffer.size() == recordSize);
    }
    ReleaseResultChain(head);
    delete copy;
    return 0;
}
