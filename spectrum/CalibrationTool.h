#pragma once
// What the calibration tool does apart from its window: reading a spectrum from one of three text file
// kinds, reading its nuclide library, fitting the six calibration polynomials to the calibration points
// and drawing its three pictures (spectrum, peak, regression) into any painter.
//
// Spectrum text files (the system's ANSI code page, one line at a time, line numbers from 1; the value
// of a line is the text after its first tab):
//   kind 0  the program's own spectrum text export: line 1 begins "ZEMT"; line 5 the reference voltage,
//           line 6 the ADC channel count (up to the first blank), line 7 the window offset. Then the
//           channel table, wherever the revision and the calculation mode put it: the header row
//           beginning "Channel" that names the column "SPECTRUM", after the row beginning "Pulse height
//           [mV]" and before the row beginning "Energy [keV]" and an empty line; then the first data
//           row: its second field the sample time, the channels from the column after "SPECTRUM". The
//           three header rows and the data row are of one width; a file whose table is not so is
//           refused.
//   kind 1  the Verdanta sample text: line 1 "[INFO]", line 2's value begins "Verdanta"; 256 channels of
//           2500 mV, one count per line after the first line "[CHANNELDATA]".
//   kind 2  an external spectrometer's list: line 1 (or line 2 after "[INFO]") begins "ADR"; line 9 the
//           live time, line 10 the channel count N, from line 14 one count per line; 2048 and 4096
//           input channels are summed by 2 and 4 into 1024 channels; 4096 mV.
// Numbers are read in the format record's decimal separator. The header values are required: a text
// that is no number there, or a file that ends before them, refuses the file. A channel count that is
// no number counts as 0. At most 4097 channels are kept; further values are ignored.
//
// Reading is all or nothing: the caller's spectrum changes only when the file gave a spectrum of at
// least one channel. Channels the file does not fill read 0 (never the counts of an earlier spectrum);
// the fields a kind does not set (the live time of kind 1) keep their values.
//
// The records live in CalibrationToolMath (see there for why).

#include "CalibrationToolMath.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

class QIODevice;
class QPainter;

// The kinds of spectrum file found by ReadSpectrumTextFile.
constexpr uint8_t SpectrumFileZemt = 0;
constexpr uint8_t SpectrumFileVerdanta = 1;
constexpr uint8_t SpectrumFileBeltrix = 2;
constexpr uint8_t SpectrumFileUnknown = 255;

enum class TSpectrumReadError {
    None,
    CannotOpen,     // the file cannot be opened
    UnknownKind,    // its first lines match no kind
    NotANumber,     // a required value is no number (Line, Text)
    MissingLine,    // the file ends before a required line (Line)
    NoChannels,     // no channel data, or a spectrum of no channel
    NoChannelTable, // the program's own export without a whole channel table (Line, 0 when none was found)
};

struct TSpectrumReadFailure {
    TSpectrumReadError Error = TSpectrumReadError::None;
    int Line = 0;
    QString Text;
};

// The user's message for a failure (translated), naming the file.
QString SpectrumReadFailureText(const TSpectrumReadFailure& Failure, const QString& FileName);

// Recognises the kind from the first lines and reads the spectrum. Kind is the kind found
// (SpectrumFileUnknown when none), also when reading it failed afterwards. True when Spectrum was
// replaced; otherwise Spectrum is untouched and Failure (when given) says why.
bool ReadSpectrumTextFile(const QString& FileName, uint8_t& Kind, CalibrationToolMath::TCalSpectrum& Spectrum,
                          TSpectrumReadFailure* Failure = nullptr);
bool ReadSpectrumText(QIODevice& Device, uint8_t& Kind, CalibrationToolMath::TCalSpectrum& Spectrum,
                      TSpectrumReadFailure* Failure = nullptr);

// The 1-based column after the field "SPECTRUM" among the first 29 tab-separated fields of Line (the
// text after the last tab is never compared); -1 when there is none.
int FindSpectrumColumn(const QString& Line);

// The fields of Line from FirstColumn (1-based) on become channels 0, 1, ... (a field that is no whole
// number counts as 0); Size becomes their number, at most 4097. Other fields of Spectrum stay.
void ParseSpectrumDataLine(const QString& Line, int FirstColumn, CalibrationToolMath::TCalSpectrum& Spectrum);

// The calibration tool's nuclide library: tab-separated lines of name, energy (keV) and emission
// probability (percent), both rounded to whole numbers (half to even); only the first 5 characters of
// the name count. A field that is missing, no number ("." or "," as separator, whatever the format
// record says) or beyond a 32-bit integer counts as -1; a line with an empty name, an energy of -1 or a
// probability of -1 is skipped. At most 200 entries.
constexpr int MaxCalibrationLibraryEntries = 200;
void ReadCalibrationLibrary(QIODevice& Device, CalibrationToolMath::TNuclideList& List);
// False (List untouched) when the file cannot be opened.
bool LoadCalibrationLibrary(const QString& FileName, CalibrationToolMath::TNuclideList& List);
// One line of the library list: name, " - (", energy, and KeVClose (the translated "keV)").
QString CalibrationLibraryText(const CalibrationToolMath::TNuclide& Nuclide, const QString& KeVClose);

// Coefficients of a polynomial: element k multiplies x^k; elements above the fitted terms are 0.
using TPolynomCoefficients = std::array<double, 5>;

// One calibration point as the point grid holds it: absolute peak position and sigma in channels.
struct TCalibrationPoint {
    QString Name;
    double Energy = 0;   // keV
    double Position = 0; // channel
    double Sigma = 0;    // channels
};

// The six fits of the calibration tool, in the order the report lists them.
enum TRegressionFit { rfEvsCh, rfSvsCh, rfChvsE, rfEvsV, rfVvsE, rfSvsE, RegressionFitCount };

struct TRegressionResults {
    std::array<TPolynomCoefficients, RegressionFitCount> Coefficients{};
    std::array<double, RegressionFitCount> Correlation{};
    std::array<int, RegressionFitCount> Terms{};
};

// The fits over the first 9 of at least 2 points: terms 2, 3 or 4 by the number of points (the sigma
// fits at most 3); pulse heights from the spectrum's reference voltage and ADC channel count (0 when the
// count is below 1). Raises EMathError (from PolyFit) and writes Results only when all six succeed.
void CalculateRegressionFits(const std::vector<TCalibrationPoint>& Points,
                             const CalibrationToolMath::TCalSpectrum& Spectrum, TRegressionResults& Results);

// The report of the fits: ADC and size lines, then per fit a rule, its heading, one line per term and
// its correlation. Headings and "Correlation = " (all but the first heading) go through Translate.
QStringList RegressionReport(const CalibrationToolMath::TCalSpectrum& Spectrum, const TRegressionResults& Results,
                             const QString& TranslationDomain);

// The FWHM of a peak in percent of its position: Sigma * 235.5 / Position.
double FwhmPercent(double Position, double Sigma);

// The value of the cubic of Coefficients (elements 0 to 3) at X.
double Cubic(const TPolynomCoefficients& Coefficients, double X);

// Pixels per channel of the spectrum view for a spectrum of Size channels: 1 up to 1024 channels, 2 up
// to 512, 4 up to 256, 8 up to 128; Previous for a larger spectrum.
double SpectrumZoom(int32_t Size, double Previous);

// The spectrum view (W x H): the region band from Marker1 to Marker2 in silver, the channels as bars
// (Zoom above 1) or lines, linear or logarithmic, and a full-height line at each calibration position
// (red and wide for the Selected one, blue for the others).
void DrawCalibrationSpectrum(QPainter& Canvas, int W, int H, const CalibrationToolMath::TCalSpectrum& Spectrum,
                             int32_t Marker1, int32_t Marker2, double Zoom, bool Logarithmic,
                             const std::vector<double>& Positions, int Selected);

// The peak view (W x H): the region's bars in grey, the net bars in blue over them, the peak position
// in red and the normal curve of Mean and Sigma. Only the frame when ShowPeak is false, the region is
// empty or the net region has no positive channel; the result says whether the peak was drawn.
bool DrawPeakView(QPainter& Canvas, int W, int H, const CalibrationToolMath::TCalSpectrum& Roi,
                  const CalibrationToolMath::TCalSpectrum& NetRoi, double Mean, double Sigma, bool ShowPeak);

// The regression view (W x H): each point's energy (circle) and FWHM in percent (square) over its
// channel, red for the Selected one; with two points or more the energy and FWHM curves of EvsCh and
// SvsCh. Nothing but the frame for a spectrum without channels.
void DrawRegressionView(QPainter& Canvas, int W, int H, const CalibrationToolMath::TCalSpectrum& Spectrum,
                        const std::vector<TCalibrationPoint>& Points, int Selected,
                        const TPolynomCoefficients& EvsCh, const TPolynomCoefficients& SvsCh);
