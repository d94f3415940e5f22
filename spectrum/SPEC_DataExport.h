#pragma once
// Draws the basic data of one spectrometer track value - the measured spectrum with its header values,
// regions of interest and three channel scales (channel number, pulse height, energy) - on any canvas,
// and writes the spectrum text file of a spectrometer track. Plain procedures without state; the basic
// data view calls the painter for painting, printing and every mouse move, the text export dialog calls
// the writer, and the calibration tool reads the file back (it relies on its line numbers).
//
// Every operation decodes the component's configuration with the module's language and byte order,
// takes the capability word 0x20002 for modules of software version 1 (else the component's), and shows
// or writes n = the smaller of the configuration's ADC channel count and the hardware's spectrum channel
// count. Pulse heights (upper channel edge, window offset included) and energies are rounded to whole
// numbers wherever they appear.
//
// Rectangles are given as QRect(L, T, R - L, B - T): R and B are the first column and row outside.

#include "SPEC_Definitions.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>

class QPainter;
class QPaintDevice;

// View control flags of the painter.
constexpr uint32_t SpectrumViewLogarithmic = 1;

// The geometry of one painting in canvas pixels, from the font's metrics on the canvas.
struct TSpectrumViewLayout {
    int FontHeight = 0;  // |font height|: the font's em height in pixels
    int TextHeight = 0;  // h, the height of a text line
    int RowHeight = 0;   // RH = Round(1.5 h)
    int RowGap = 0;      // RG = Round(0.15 RH)
    int Margin = 0;      // m = Round(0.25 h)
    int ColumnWidth = 0; // C, the width of a header value column
    int PlotLeft = 0;
    int PlotRight = 0;
    int PlotTop = 0;
    int PlotBottom = 0;
    double BarPitch = 0; // P = plot width / n
    int Channels = 0;    // n
};

// "Arial" of 8 points on a canvas of the given vertical resolution (Liberation Sans stands in for it).
QFont SpectrumViewFont(int DotsPerInchY);

TSpectrumViewLayout GetSpectrumViewLayout(const QPaintDevice& Canvas, const QRect& Rect, int Channels);

// The channel the cursor read-out selects at canvas column CursorX: s = i + 1 when the column lies from
// the right edge of channel i's slot to half a slot beyond it; -1 when none (or when s would be n).
int32_t SpectrumCursorChannel(const TSpectrumViewLayout& Layout, int32_t CursorX);

// Paints Value's spectrum into Rect. CursorX 0 paints everything; any other value is a cursor update
// that repaints only the bars and, when a channel is selected, the read-out box. MaxCount receives the
// largest channel count (0 when none is above 0); ValueSuffix "(Unat)" for a calculation mode 7 value of
// specifier 4, else empty. A value without raw data is drawn as an empty spectrum. A tailing that has
// no value (a division by zero) reads "-".
void DrawSpectrumView(QPainter& Canvas, const QRect& Rect, const TZEMT_ModuleID& ModuleID,
                      const TComponentInformation& Component, const TTrackValue& Value, QString& ValueSuffix,
                      uint32_t ViewFlags, int32_t& MaxCount, int32_t Zoom, int32_t CursorX);

// Writes the spectrum text file of Track in the ANSI code page with CR LF line ends and the format
// record's numbers and dates. Its rows are the spectra of the values the diagram shows of the period
// (TTrackHolder::shownValues) after StartTime, in the order of the chain, each value before EndTime
// whose next one lies beyond EndTime followed by that one: for data in time order the values from the
// first one after StartTime to the first one not earlier than EndTime; where a module on summer time
// stamps the hour at its end twice, both passes of it and nothing from before the start. Where the
// diagram shows nothing of the period, the first value after StartTime is written alone. ErrorCode (set
// to 0 by the caller) becomes 19 when the track is absent, has no basic data or no value after
// StartTime, or when the file cannot be made. The file is written whole (through a temporary name in the
// same folder) or not at all, and an earlier file stays as it was; a write that fails once the file is
// made (a full disk) raises EInOutError with the system's reason.
void ExportSpectrumText(const TZEMT_ModuleID& ModuleID, const TComponentInformation& Component, PTrack Track,
                        TDateTime StartTime, TDateTime EndTime, const QString& FileName, uint8_t& ErrorCode);

// Text of calibration constant Index as the text export writes it (general format, 7 digits; names and
// packed integers in mode 3). Result: the number of constants the mode formats. Text is left as it was
// for a mode or an index beyond that number.
uint8_t FormatCalibrationConstant(const TCalibrationConstants& Constants, uint8_t Mode, uint8_t Index,
                                  QString& Text);
