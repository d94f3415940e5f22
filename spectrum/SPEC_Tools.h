#pragma once
// Conversions between the three scales of every spectrum operation - ADC channel, pulse height (mV) and
// energy (keV) - the mapping of an energy to a channel of the stored spectrum window, the filling of one
// region of interest and the summing of spectrum channels. Pure functions.
//
// The component revision decides the direction of the energy calibration: below 6 the energy is a
// polynomial of the pulse height, from 6 on the pulse height is a cubic of the energy.

#include "SPEC_Definitions.h"

#include <QString>
#include <cstdint>

double ChannelToPulseHeight(uint16_t Channel, uint16_t AdcChannels, double ReferenceVoltage,
                            uint8_t UpperEdge);

// -1 when the calibration has no (finite) solution.
double EnergyToPulseHeight(uint8_t Revision, double Energy, const TSpectrometerConfiguration& Config);

// -1 when the result cannot be a finite energy: from revision 6 on when the bisection has no finite
// upper bound (a gain of 0, or a gain, offset or reference voltage that makes it infinite or not a
// number); below revision 6 when the polynomial is not finite.
double PulseHeightToEnergy(uint8_t Revision, double ReferenceVoltage, double PulseHeight,
                           const TSpectrometerConfiguration& Config);

// Spectrum channel, or -1 when the energy lies outside the stored window.
int32_t EnergyToSpectrumChannel(double Energy, uint8_t Revision, const TSpectrometerConfiguration& Config,
                                const TSpectrometerHardware& Hardware);

uint8_t FillRoi(double E_Min, double E_Max, const QString& Label, uint8_t Revision,
                const TSpectrometerConfiguration& Config, int32_t Capability, TROI& Roi);

// Channels First..Last (both included) summed with 32-bit wrap-around; 0 for bounds outside the array.
int32_t SumChannels(int32_t First, int32_t Last, const TSpectrum& Spectrum);

// A double that is to become a 32-bit channel or count: clamped to the 32-bit range (not a number
// gives Fallback), so that no outside value makes the conversion undefined.
int32_t ClampToInt32(double Value, int32_t Fallback = -1);
