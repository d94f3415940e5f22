#pragma once
// Evaluations of the alpha spectrometers: radon and thoron concentrations (mode 0), decay-product
// equilibrium-equivalent and potential alpha energy concentrations (modes 1, 4, 7), aerosol exposures and
// doses (modes 2, 7) and the concentrations of alpha-therapy nuclides with their detection limits
// (modes 9, 10). The counts of the mode's energy windows become result nodes in the order of the
// measurand table of the mode.
//
// Values that a calibration constant of 0 (or a sample time of 0 in the humidity correction) leaves
// without a finite result, and the mean concentrations of mode 7 when no air volume was sampled, are
// written as invalid nodes (InvalidResultValue), never as NaN or infinity.

#include "SPEC_ResultCalculations.h"

#include <cstdint>

// Modes 0, 1, 4, 7, 9 and 10; other modes give 0 and no nodes. Result: the number of nodes appended.
uint8_t EvaluateAlphaSpectrum(int32_t Capability, uint8_t Revision, const TSpectrometerConfiguration& Config,
                              const TSpectrum& Spectrum, PTrackValue& Head);

// Mode 2: alpha and beta exposure of the long-lived aerosols and their doses (4 nodes).
uint8_t EvaluateLonglivedAerosols(int32_t Capability, uint8_t Revision,
                                  const TSpectrometerConfiguration& Config, const TSpectrum& Spectrum,
                                  PTrackValue& Head);

// The net counts of the windows 0, 1 and 2 after the tails of the higher-energy peaks are taken off
// (n), their variances (v) and decision thresholds (L); N02 is windows 0 and 2 together.
struct TTailingCascade {
    double n0 = 0, v0 = 0, L0 = 0;
    double n1 = 0, v1 = 0, L1 = 0;
    double n2 = 0, v2 = 0, L2 = 0;
    double n02 = 0, v02 = 0, L02 = 0;
};

// Window counts N[0..3]; a, b, c, d are the tailing ratios, e the ratio of the Po-212 window that falls
// into window 0.
TTailingCascade TailingCascade(const double N[4], double a, double b, double c, double d, double e);
