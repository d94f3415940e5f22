#pragma once
// The two-point maths of the configuration program, apart from its windows:
//   - the analog input dialog's two-point view of a linear characteristic (the signals at the ends of the
//     input range and the measured values there) and the line through two points typed there;
//   - the two-point calibration dialog's gain and offset from two points, and what that dialog shows
//     when it opens.
// Numbers shown follow the one format settings record; typed points are read as the dialog's decimal
// fields are checked, with "." or "," as separator (DecimalNumber of Format.h).

#include <QString>

// A1 and A0 of a linear characteristic y = A1·x + A0, as the block holds them.
struct TLinearCoefficients {
    float A0 = 0;
    float A1 = 0;
};

// The line through (SignalLo, RangeLo) and (SignalHi, RangeHi): A1 = (RangeHi - RangeLo) / (SignalHi -
// SignalLo), or 0 when the two signals are equal; A0 = RangeLo - A1·SignalLo. Both are rounded to single
// precision; beyond it they become infinite rather than undefined.
TLinearCoefficients TwoPointToCoefficients(double SignalLo, double SignalHi, double RangeLo, double RangeHi);

// The signal a range limit text stands for: a decimal number, or a power written "2^15". False for any
// other text (the binary table's codes without texts).
bool RangeLimitValue(const QString& Text, double& Value);

// What the two-point view shows for a linear characteristic over an input range: the signals at the
// range's ends and the measured values there (A1·signal + A0). A range whose limit texts are no numbers
// is shown between the signals 0 and 1, so that offset and slope are seen as they are.
struct TTwoPointView {
    double SignalLo = 0;
    double SignalHi = 1;
    double RangeLo = 0;
    double RangeHi = 0;
    QString SignalLoText; // standard text
    QString SignalHiText;
    QString RangeLoText; // fixed, 5 decimals
    QString RangeHiText;
};
TTwoPointView TwoPointView(const QString& LowerLimitText, const QString& UpperLimitText, float A0, float A1);

namespace TwoPointCalibration {

// The two points the dialog last read.
struct TPoints {
    double X1 = 0;
    double Y1 = 0;
    double X2 = 0;
    double Y2 = 0;
};

// The Calibrate button: reads the four point texts in the order X1, Y1, X2, Y2 into Points, then Gain =
// (Y2 - Y1) / (X2 - X1) and Offset = Y2 - Gain·X2. Returns the empty text when Gain and Offset were
// set; otherwise the failure as the run-time library words it (a text that holds no number, two
// points with the same X, a gain or offset beyond single precision, which the caller receives), Gain
// and Offset are left alone and the points read before the failure stay in Points.
QString Calibrate(const QString& X1Text, const QString& Y1Text, const QString& X2Text, const QString& Y2Text,
                  TPoints& Points, double& Gain, double& Offset);

// What the dialog shows when it opens, and the gain and offset it starts from (those given, so that OK
// without a calculation returns them unchanged).
struct TOpening {
    QString X1Label; // XValue " [" XUnit "] P1"
    QString X2Label;
    QString Y1Label;
    QString Y2Label;
    QString X1Text; // general format, 8 significant digits
    QString X2Text;
    QString Y1Text;
    QString Y2Text;
    QString GainText;
    QString OffsetText;
    double Gain = 0;
    double Offset = 0;
};
TOpening GetCalibration(const QString& XValue, const QString& YValue, const QString& XUnit, const QString& YUnit,
                        double PresetX1, double PresetX2, double PresetY1, double PresetY2, float CalculatedGain,
                        float CalculatedOffset);

// The shown gain and offset after a calculation: general format, 7 significant digits.
QString ResultText(double Value);

} // namespace TwoPointCalibration
