#pragma once
// The writers behind the diagram's text export: the visible tracks of a period as one tab-separated
// table (values of equal time stamp share a row), the basic data of a spectrometer track (the spectrum
// text export), and a KML 2.2 file with one placemark per time stamp at the instrument's position,
// coloured by the selected track's value. Plain procedures over a borrowed track list, free of widgets;
// the export dialog (TTextExportDialog) asks the user what and where, then calls them.
//
// Both the table and the KML file are UTF-8 with a byte order mark and CR LF after every line, written
// whole through a temporary name in the same folder or not at all (an earlier file stays as it was). A
// file that cannot be written raises EInOutError.
//
// Each track gives exactly the values the diagram shows of it for the period (TTrackHolder::shownValues),
// in the order of its chain: those stamped from StartTime up to and including EndTime, so a period that
// begins at the earliest time stamp (as the diagram's "all data" does) exports that time stamp too. A
// track's stamps need not rise: where a module on summer time stamps the hour at its end twice, a period
// in that hour holds both passes and nothing stamped outside it. A track takes part only when one of its
// values in the period is earlier than EndTime.

#include "DayNumber.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// At most this many tracks take part in one export; later ones are left out.
constexpr int MaxExportTracks = 256;

// Columns of a track in the text table, always in this order.
enum : uint8_t {
    ExportColumnAverage = 1,
    ExportColumnMinimum = 2,
    ExportColumnMaximum = 4,
    ExportColumnError = 8,
};

// The columns a track's line style shows: error bars (2) give mean and deviation, minimum and
// maximum (3) give mean, minimum and maximum, every other style the mean only.
uint8_t ExportColumnMask(uint8_t LineStyle);

// The lines of the text table (without line ends). CreationTime follows the "Created at" label.
QStringList TracksTextLines(PTrack TrackList, TDateTime StartTime, TDateTime EndTime, bool WithPosition,
                            TDateTime CreationTime);

// Writes the text table to FileName. ErrorCode is left as it is: the export itself has no failure code.
void ExportTracksText(PTrack TrackList, TDateTime StartTime, TDateTime EndTime, const QString& FileName,
                      bool WithPosition, uint8_t& ErrorCode, TDateTime CreationTime = Now());

// The spectrum text export of SelectedTrack for a spectrometer component (type 6): the spectra of the
// values the diagram shows of it for the period, from StartTime on (see ExportSpectrumText); code 26 for
// every other component type, and the codes of the spectrum export (19) when it finds nothing to write
// or cannot make the file. A write that fails after that raises EInOutError.
void ExportBasicDataText(const TZEMT_ModuleID& ModuleID, const TComponentInformation& ComponentInfo,
                         PTrack SelectedTrack, TDateTime StartTime, TDateTime EndTime, const QString& FileName,
                         uint8_t& ErrorCode);

// KML colour ("aabbggrr") of a colour class: cyan for 0 through green, yellow and orange to red (7)
// and magenta (9); white for any other class.
QString KmlColorOfClass(int ColorClass);

// The colour class of a mean between a track's total minimum and maximum: Trunc((Mean - Minimum) *
// 9 / (Maximum - Minimum)), held within 0 to 9. A track whose maximum equals its minimum, and a mean
// that is not a number, give class 0.
int KmlColorClass(double Mean, double TotalMinimum, double TotalMaximum);

// Text as XML character data: the markup characters & < > " ' as entities; characters XML cannot carry
// (control characters other than tab, line feed and carriage return, unpaired surrogates, U+FFFE and
// U+FFFF) as U+FFFD.
QString KmlText(const QString& Text);

// The public marker image every placemark style tints.
extern const QString KmlIconAddress;

// The lines of the KML file. Placemarks are written only for time stamps whose position has GPS status
// 1; the values of the others are passed over all the same. When the selected track takes no part in
// the export, every placemark has class 0 and an empty name.
QStringList KmlLines(PTrack TrackList, PTrack SelectedTrack, TDateTime StartTime, TDateTime EndTime);

// Writes the KML file. Error is left as it is (failures to write raise EInOutError).
void CreateKmlFile(PTrack TrackList, PTrack SelectedTrack, TDateTime StartTime, TDateTime EndTime,
                   const QString& DataFileName, uint8_t& Error);

// Writes Lines as UTF-8 with a byte order mark, each followed by CR LF, whole or not at all; raises
// EInOutError when the file cannot be written.
void SaveExportLines(const QStringList& Lines, const QString& FileName);
