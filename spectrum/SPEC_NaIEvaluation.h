#pragma once
// Evaluations of the NaI gamma spectrometers that report a dose or count rate and a few configured peaks:
// the net peak areas of three freely defined peaks over a linear background (mode 3), and the activities
// of six peak definitions found by a second-derivative peak search (mode 5) or summed over a trapezoid
// background (mode 6), with the peak-area functions they use.
//
// A value that an efficiency of 0 leaves without a finite result is written as an invalid node
// (InvalidResultValue), never as NaN.

#include "SPEC_ResultCalculations.h"

#include <array>
#include <cstdint>

// Mode 3: the count rate of the whole spectrum and three net peak areas (4 nodes).
uint8_t EvaluateNetPeakArea(int32_t Capability, uint8_t Revision, const TSpectrometerConfiguration& Config,
                            const TSpectrum& Spectrum, PTrackValue& Head);

// Modes 5 and 6: the dose or count rate and one node per peak definition (7 nodes).
uint8_t EvaluateNaI(int32_t Capability, uint8_t Revision, const TSpectrometerConfiguration& Config,
                    const TSpectrum& Spectrum, PTrackValue& Head);

// Net area of a peak over the straight line between its two background bands. The channels are ADC
// channels: first channel of the left band, first and last channel of the peak, last channel of the
// right band. Uncertainty -1: Net holds the decision threshold.
void NetAreaLinearBackground(double LeftBand, double Peak, double RightBand, int32_t LeftFirst,
                             int32_t PeakFirst, int32_t PeakLast, int32_t RightLast, double& Net,
                             double& Uncertainty);

// Net area of the spectrum channels Lo..Hi over a background of half the window's width on either side.
// Result 1 (outputs untouched) when the window or its background does not fit the Channels channels
// of the spectrum; uncertainty -1: Net holds the rounded decision threshold.
uint8_t NetAreaTrapezoid(int32_t Channels, const TSpectrum& Spectrum, int32_t Lo, int32_t Hi, int32_t& Net,
                         int32_t& Uncertainty);

constexpr int FilterBufferSize = 30;

// Filtered values of one peak region.
struct TFilterBuffer {
    std::array<double, FilterBufferSize> Value{};
    int32_t Count = 0; // points of the region, set even when the region does not fit
};

void ClearFilterBuffer(TFilterBuffer& Buffer);

// Filters the 2d+1 channels Centre-d .. Centre+d (d = ceil(2 Width)) with a 7-point coefficient set.
// Result false, and the values left as they were, when the region with the filter's reach does not fit
// the spectrum or has more points than the buffer.
bool FilterRegion(const TChannelArray& Counts, int32_t Channels, const TFilterCoefficients& Filter,
                  int32_t Centre, double Width, TFilterBuffer& Buffer);

// Searches a peak around the expected channel with the expected width (channels). Status 0: found and
// significant, Net and Uncertainty hold its area; 1: no peak.
uint8_t FindNaIPeak(int32_t Channels, const TChannelArray& Counts, int32_t Expected, double Width,
                    int32_t& Net, int32_t& Uncertainty);
