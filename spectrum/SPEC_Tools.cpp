/*
 * Converts between ADC channel, pulse height and energy, then uses those conversions to place an
 * energy in the stored spectrum window and to fill a region of interest. EnergyToPulseHeight and
 * PulseHeightToEnergy are the two directions of the calibration, and the revision picks which
 * direction is the closed form. EnergyToSpectrumChannel and FillRoi call these and scale pulse
 * heights by ADC channel count over reference voltage. Results with no finite value become -1.
 */
#include "SPEC_Tools.h"

#include <cmath>
#include <limits>

int32_t ClampToInt32(double Value, int32_t Fallback)
{
    if (std::isnan(Value))
        return Fallback;
    if (Value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (Value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    // The conversion truncates toward zero, so -3.9 gives -3.
    return int32_t(Value);
}

double ChannelToPulseHeight(uint16_t Channel, uint16_t AdcChannels, double ReferenceVoltage,
                            uint8_t UpperEdge)
{
    if (AdcChannels == 0)
        return 0;
    // With 256 channels at 2000 mV, channel 255 gives 2000 when UpperEdge is 1 and 1992.1875 for
    // any other value.
    const double ch = UpperEdge == 1 ? double(Channel) + 1 : double(Channel);
    return ReferenceVoltage * ch / AdcChannels;
}

namespace {

double Cubic(double E, const TSpectrometerConfiguration& c)
{
    return double(c.Ecal3) * E * E * E + double(c.ECal2) * E * E + double(c.EnergyGain) * E
           + double(c.EnergyOffset);
}

double Finite(double V) { return std::isfinite(V) ? V : -1.0; }

} // namespace

double EnergyToPulseHeight(uint8_t Revision, double Energy, const TSpectrometerConfiguration& Config)
{
    const TSpectrometerConfiguration& c = Config;
    if (Revision >= 6)
        return Finite(Cubic(Energy, c));
    if (c.CalibrationType == 1 && c.ECal2 != 0) {
        // Dividing ECal2 V² + gain V + offset = E by ECal2 gives V² + 2cc V + d = 0, and the code
        // takes the root -cc + sqrt(cc² - d). A negative discriminant gives -1.
        const double cc = double(c.EnergyGain) / double(c.ECal2) / 2;
        const double d = (double(c.EnergyOffset) - Energy) / double(c.ECal2);
        const double disc = cc * cc - d;
        if (disc >= 0)
            return Finite(std::sqrt(disc) - cc);
        return -1;
    }
    if (c.EnergyGain != 0)
        return Finite((Energy - double(c.EnergyOffset)) / double(c.EnergyGain));
    return -1;
}

double PulseHeightToEnergy(uint8_t Revision, double ReferenceVoltage, double PulseHeight,
                           const TSpectrometerConfiguration& Config)
{
    const TSpectrometerConfiguration& c = Config;
    const double V = PulseHeight;
    if (Revision < 6) {
        if (c.CalibrationType == 1)
            return Finite(double(c.ECal2) * V * V + double(c.EnergyGain) * V + double(c.EnergyOffset));
        return Finite(double(c.EnergyGain) * V + double(c.EnergyOffset));
    }

    // A gain of 0 (or a reference that is no number) leaves the bisection without an upper bound.
    if (c.EnergyGain == 0)
        return -1;
    // The upper bound is the reference voltage run back through the linear part, plus 25%. Gain 1,
    // offset 0 and 2000 mV give 2500. Modes 3, 5, 6 and 8 raise it to at least 4000, the listed
    // others to 12000, and any other mode keeps it.
    double eMax = (ReferenceVoltage - double(c.EnergyOffset)) * 1.25 / double(c.EnergyGain);
    if (!std::isfinite(eMax))
        return -1;
    switch (c.CalculationMode) {
    case 3:
    case 5:
    case 6:
    case 8:
        if (eMax < 4000)
            eMax = 4000;
        break;
    case 0:
    case 1:
    case 2:
    case 4:
    case 7:
    case 9:
    case 10:
        if (eMax < 12000)
            eMax = 12000;
        break;
    default:
        break;
    }

    double lo = 0, hi = eMax, mid = 0;
    // There is no refinement after the 15 halvings, so the result is the last mid, within eMax /
    // 2^15 of the bracket. A pulse height above the cubic at eMax ends at eMax (1 - 2^-15).
    for (int step = 0; step < 15; ++step) {
        mid = lo + (hi - lo) / 2;
        if (Cubic(mid, c) > V)
            hi = mid;
        else
            lo = mid;
    }
    return mid;
}

int32_t EnergyToSpectrumChannel(double Energy, uint8_t Revision, const TSpectrometerConfiguration& Config,
                                const TSpectrometerHardware& Hardware)
{
    const double V = EnergyToPulseHeight(Revision, Energy, Config);
    const double vRef = Hardware.ReferenceVoltage;
    // A reference of 0 (or one that is no number) maps nothing into the window.
    if (!(vRef > 0) || !std::isfinite(vRef))
        return -1;
    if (V < 0 || V > vRef)
        return -1;
    const double A = GetAdcChannelCount(Config.ADCResolution);
    const int64_t a = int64_t(std::floor(V * A / vRef)); // 0 <= a <= A
    // With A 256, 2000 mV, WindowOffset 10 and 64 channels, 78.125 keV (a = 10) gives channel 0
    // and 578.125 keV (a = 74) gives -1.
    if (a < Config.WindowOffset || a >= int64_t(Config.WindowOffset) + Hardware.SpectrumChannels)
        return -1;
    return int32_t(a - Config.WindowOffset);
}

uint8_t FillRoi(double E_Min, double E_Max, const QString& Label, uint8_t Revision,
                const TSpectrometerConfiguration& Config, int32_t Capability, TROI& Roi)
{
    const int32_t A = GetAdcChannelCount(Config.ADCResolution);
    const TSpectrometerHardware hw = GetSpectrometerHardware(Capability);
    const int32_t N = hw.SpectrumChannels;
    const double vRef = hw.ReferenceVoltage;

    Roi.RoiLabel = Label;
    Roi.E_Min = E_Min;
    Roi.E_Max = E_Max;
    const double vMin = EnergyToPulseHeight(Revision, E_Min, Config);
    const double vMax = EnergyToPulseHeight(Revision, E_Max, Config);

    // With a reference of 0 the four channel fields keep their earlier values.
    if (vRef != 0) {
        // Wide integers: a far-off energy must not overflow the channel arithmetic.
        const int64_t adcLo = int64_t(ClampToInt32(std::trunc(vMin * A / vRef))) + 1;
        const int64_t adcHi = ClampToInt32(std::trunc(vMax * A / vRef));
        // Spectrum channels are taken from the unclamped ADC channels, and each is then clamped to
        // its own range.
        const int64_t specLo = adcLo - Config.WindowOffset;
        const int64_t specHi = adcHi - Config.WindowOffset;
        auto clamp = [](int64_t v, int64_t top) { return int32_t(std::min<int64_t>(std::max<int64_t>(v, 0), top)); };
        Roi.AdcChannelLo = clamp(adcLo, A - 1);
        Roi.AdcChannelHi = clamp(adcHi, A - 1);
        Roi.SpecChannelLo = clamp(specLo, N - 1);
        Roi.SpecChannelHi = clamp(specHi, N - 1);
    }
    if (A != 0) {
        // The adjusted bounds are the lower edge of the low channel and the upper edge of the high
        // one, for example 2000 × 17 / 256 and 2000 × 33 / 256 mV.
        Roi.V_MinAdjusted = vRef * Roi.AdcChannelLo / A;
        Roi.V_MaxAdjusted = vRef * (double(Roi.AdcChannelHi) + 1) / A;
        Roi.E_MinAdjusted = PulseHeightToEnergy(Revision, vRef, Roi.V_MinAdjusted, Config);
        Roi.E_MaxAdjusted = PulseHeightToEnergy(Revision, vRef, Roi.V_MaxAdjusted, Config);
    }
    return 0;
}

int32_t SumChannels(int32_t First, int32_t Last, const TSpectrum& Spectrum)
{
    // Last must be at least 1, so 0..0 gives 0. When First is above Last the loop is empty and
    // also gives 0.
    if (First < 0 || First > MaxSpectrumChannels - 1 || Last < 1 || Last > MaxSpectrumChannels - 1)
        return 0;
    uint32_t sum = 0; // wraps like the instrument's 32-bit counters
    for (int32_t i = First; i <= Last; ++i)
        sum += uint32_t(Spectrum.Channel[size_t(i)]);
    return int32_t(sum);
}
