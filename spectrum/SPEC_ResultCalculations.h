#pragma once
// Turns one spectrometer data record into the measured values of its component: the record is decoded,
// the evaluation of the component's calculation mode runs, its results come back as a chain of
// TTrackValue nodes (the node's position selects its measurand) that all share one copy of the raw
// record, so that the spectrum can be drawn later. Also builds the regions of interest of every mode and
// holds the conventions by which an evaluation writes a result node.
//
// Result nodes: MeanValue the value; Deviation the relative uncertainty in percent, or -1 for a
// detection limit or decision threshold; Minimum/Maximum the value -/+ its absolute uncertainty (for a
// limit: 0 and the limit).

#include "GammaQuantifier.h"
#include "SPEC_Definitions.h"
#include "SPEC_Tools.h"

#include <cstdint>

// One evaluation of the dispatch table: appends its nodes to the chain and returns their number.
using TSpectrumEvaluation = uint8_t (*)(int32_t Capability, uint8_t Revision,
                                        const TSpectrometerConfiguration& Config,
                                        const TSpectrum& Spectrum, PTrackValue& Head);

// The evaluation of a calculation mode (never null; modes without one get an evaluation that appends
// nothing and returns 0).
TSpectrumEvaluation SpectrumEvaluationFor(uint8_t CalculationMode);

// Decodes the record at Position of Data and evaluates it. Result: the number of nodes (0 when the mode
// has no evaluation, or when the record does not fit RecordSize or Data - a record of 16384 channels
// never fits a 16-bit size). Head is nil on entry; on a result above 0 it holds the chain, every node's
// BasicData pointing to one new copy of the record's RecordSize bytes, which the caller then owns along
// with the nodes.
uint8_t EvaluateSpectrum(uint8_t ByteOrder, int32_t Capability, uint8_t Revision,
                         const TSpectrometerConfiguration& Config, TByteSpan Data, uint16_t Position,
                         uint16_t RecordSize, PTrackValue& Head);

// Deletes the nodes of a chain (not the raw-record copy they point to) and sets Head to nil.
void ReleaseResultChain(PTrackValue& Head);

void BuildRoiList(int32_t Capability, uint8_t Revision, const TSpectrometerConfiguration& Config,
                  TROIList& List);

// Appends a node for Value with its absolute Uncertainty (-1: none, a limit); returns the node count.
uint8_t AppendResult(PTrackValue& Head, double Value, double Uncertainty);

double TailingRatio(double Percentage);

// A packed peak window (energy in keV in bits 0-15, width in per mille of the energy in bits 16-23,
// width of each background band in percent of the peak width in bits 24-31).
struct TPeakWindow {
    double BackgroundStart = 0;
    double PeakStart = 0;
    double PeakEnd = 0;
    double BackgroundEnd = 0;
};
TPeakWindow GetPeakWindow(float Packed);

// Post-step of the core gamma log: scales the third peak's value and appends the fifth node. Result 5,
// or 0 when the chain does not hold exactly four nodes.
uint8_t AppendCoreLogNode(const TSpectrometerConfiguration& Config, PTrackValue& Head);

// The value of a node that has no finite result (a division by a calibration constant of 0, say): the
// mark the data file reader stores for a value that is not a finite number. Such a node carries the mark
// as MeanValue, Minimum and Maximum and Deviation -1.
constexpr double InvalidResultValue = -5;

void MarkResultInvalid(TResult& Result);
// True when MeanValue, Deviation, Minimum and Maximum are all finite numbers.
bool IsFiniteResult(const TResult& Result);
// As AppendResult, but a node that would hold a value or uncertainty that is not a finite number is
// marked invalid instead.
uint8_t AppendCheckedResult(PTrackValue& Head, double Value, double Uncertainty);
// The last node of a chain (nullptr for an empty chain).
PTrackValue LastResultNode(PTrackValue Head);

// Name and unit of measurand Index of the configuration's calculation mode (in the order in which the
// evaluation appends its nodes). Result: the number of measurands of the mode. For an index at or beyond
// it, Name and Unit are left as they were, except in the modes that answer "unknown".
uint8_t GetSpectrumTrackName(uint8_t Index, uint8_t Revision, const TSpectrometerConfiguration& Config,
                             QString& Name, QString& Unit);

// Name and unit of calibration constant Index of the configuration's calculation mode. Result: the
// number of named constants of the mode; Name and Unit are left as they were beyond it.
uint8_t GetCalibrationConstantName(uint8_t Revision, const TSpectrometerConfiguration& Config,
                                   uint8_t Index, QString& Name, QString& Unit);
