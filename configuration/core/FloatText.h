#pragma once
// Numbers as text in the general format of the program's format settings: the shortest text with at most
// Precision significant digits, fixed-point while the decimal exponent lies from -4 to Precision - 1,
// otherwise scientific ("1.5E-6", "2E20"); trailing zeros dropped; the format record's decimal separator.
// Zero is "0"; infinities and not-a-number are "INF", "-INF" and "NAN".

#include <QString>

QString FloatToGeneralText(double Value, int Precision = 15);
