#pragma once
// What the spectrometer dialog knows besides its controls, free of widgets: the inverse text lookups of
// the spectrometer tables, the default peak list of a core gamma log, the texts of the calibration table
// by calculation mode and the reading of those texts back into the configuration.
//
// Reading back: a text that is no number in the program's format settings, or whose value the field
// cannot hold (beyond single precision, outside the integer's range), gives the field's default. A value
// of an integer field is never wrapped into its range.

#include "SPEC_Definitions.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Inverse lookups: the untranslated table text, compared exactly, to its code; any other text (a
// translated one included) gives the default (ADC 2, mode 0, unit scheme 0, detector type 0). The dialog
// itself reads its lists by position, so that a translated list stores what it shows.
uint8_t GetAdcResolutionIndex(const QString& Text);
uint8_t GetCalculationModeIndex(const QString& Text);
uint8_t GetUnitSchemeIndex(const QString& Text);
uint8_t GetDetectorTypeIndex(const QString& Text);

// Size 3, peaks 0 to 2 the three peaks a core gamma log evaluates (uranium by Bi-214, thorium by Tl-208,
// potassium by K-40); Mode and peaks 3 to 6 stay as they were.
void SetDefaultPeakList(TZEMTPeakList& List);

// The modes whose table holds the six NaI peak definitions instead of calibration constants.
bool ShowsNaIPeakDefs(uint8_t CalculationMode);

// Format tags of the calibration table's rows (the hidden first column).
namespace CalibrationRowTag {
inline QString Float() { return QStringLiteral("Float"); }
inline QString TwoFloats() { return QStringLiteral("2Floats"); }
inline QString Integer() { return QStringLiteral("Integer"); }
} // namespace CalibrationRowTag

// One row of the constants layout: its tag and the text of its value cell.
struct TConstantRow {
    QString Tag;
    QString Value;
};

// Row Row of the constants layout of Mode (row r is constant r, except in the net peak area mode, whose
// rows pack names and peak windows into the constants).
TConstantRow ConstantRow(uint8_t Mode, int Row, const TCalibrationConstants& Constants);
// Reads the value cells Values (row 0 first) back into Constants; a row beyond the 16 constants is
// ignored, and so are rows the list does not reach.
void ReadConstantRows(uint8_t Mode, const QStringList& Values, TCalibrationConstants& Constants);

// The constants row Row of Mode's constants layout shows (none past the layout).
QList<int> ConstantsOfRow(uint8_t Mode, int Row);

// The five cells of a NaI peak definition: name, energy, efficiency, width, yield.
QStringList NaIPeakDefCells(const TNaIPeakDef& Def);
// Reads them back: the name's first 6 characters; energy and efficiency as rounded decimals, width and
// yield as integers, each with the default -1, that is all bits set in the field.
void ReadNaIPeakDefCells(const QStringList& Cells, TNaIPeakDef& Def);

// Reading of single texts. A decimal is read as the dialog's decimal fields are checked ("." or "," as
// separator whatever the format settings say; DecimalNumber of Format.h).
// A decimal that rounds to a finite single, else Default.
float ReadSingle(const QString& Text, float Default);
// A decimal rounded to the nearest integer (halves to even) within Min..Max, else Default.
int64_t ReadRounded(const QString& Text, int64_t Min, int64_t Max, int64_t Default);
// An integer within Min..Max, else Default.
int64_t ReadInteger(const QString& Text, int64_t Min, int64_t Max, int64_t Default);
