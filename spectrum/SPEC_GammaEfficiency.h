#pragma once
// What the efficiency calibration does apart from its window: its calibration points, the fit of the
// efficiency curve to them, the curve's picture and the efficiency calibration file (".rcal").
//
// Efficiency calibration file: exactly one record of 16 bytes, no header, IEEE singles little-endian:
//   0-3 A0, 4-7 B0, 8-11 Ecut (keV), 12-15 m
// Only a file whose name ends in ".rcal" (case-sensitive) is one. Reading a file shorter than the
// record fails; writing goes through a temporary name in the same folder, so a file is written whole or
// not at all.
//
// The curve (GetEfficiency): A0 * E^B0 above the cut energy, a straight line of slope m below it.

#include "SPEC_Definitions.h"
#include "WholeFile.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class QPainter;

constexpr int EfficiencyCalibrationFileSize = 16;
constexpr int MaxCalPoints = 32;
constexpr int CalPointNameLength = 8;

struct TCalPoint {
    QString Name;         // at most 8 characters are kept
    double Energy = 0;    // keV
    double Branch = 0;    // emission probability as a fraction, e.g. 0.851
    double CountRate = 0; // net counts per second
    double Activity = 0;  // source activity in the caller's unit
};

struct TCalPointList {
    int32_t Size = 0; // 0 to 32
    std::array<TCalPoint, MaxCalPoints> Point{};
};

// CountRate / Activity / Branch when Activity and Branch are above 0, else 0.
double PointEfficiency(const TCalPoint& Point);

QByteArray EncodeEfficiencyCalibration(const TEfficiencyCalibration& Calibration);
// False (Calibration untouched) when Bytes hold fewer than 16 bytes; bytes behind the record are ignored.
bool DecodeEfficiencyCalibration(const QByteArray& Bytes, TEfficiencyCalibration& Calibration);

// True when the name's extension is exactly ".rcal".
bool IsEfficiencyCalibrationFileName(const QString& FileName);
// Raises EInOutError when the file cannot be opened or is shorter than one record (Calibration then
// untouched).
void LoadEfficiencyCalibrationFile(const QString& FileName, TEfficiencyCalibration& Calibration);
// Writes the 16-byte record whole or not at all. On failure an earlier file of that name stays as it
// was, and the result says why.
TWholeFileResult SaveEfficiencyCalibrationFile(const QString& FileName, const TEfficiencyCalibration& Calibration);

// The fit of the curve, with Ecut and m of Calibration as the user set them: the points whose count
// rate, activity and branch are all above 0 form an upper set (energy above Ecut) and a lower set. With
// two upper points or more, a power law through them gives A0 and B0; with a lower point or more, the
// slope of the line through the lower points and the curve's value at Ecut (taken as singles, with the
// new A0 and B0) gives m. Raises EMathError when a fit has no result; Calibration is then untouched.
void CalculateEfficiencyCurve(const TCalPointList& Points, TEfficiencyCalibration& Calibration);

// The energy axis of the curve picture: 0 to 3000 keV over the width.
constexpr double EfficiencyAxisEnergy = 3000;

// The curve picture (W x H): the area under the curve in black, each point as a red cross labelled with
// its deviation from the curve in percent (no label for a point of efficiency 0, whose deviation has no
// value).
void DrawEfficiencyCurve(QPainter& Canvas, int W, int H, const TEfficiencyCalibration& Calibration,
                         const TCalPointList& Points);

// The energy under canvas column X of a picture W wide, rounded to whole keV.
int32_t EfficiencyCursorEnergy(int X, int W);
