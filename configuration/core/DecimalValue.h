#pragma once
// The value of a decimal number as the configuration program's number fields take it. The text is
// checked against the shared decimal pattern (sign, whole digits, "." or "," as separator whatever the
// format settings say, fraction digits, exponent); every part is optional, so "", "-", "." and "1e" are
// numbers too.
//
// The value is Major + 10^-K * Minor (K the count of fraction digits), where 10^-K is a single-precision
// value used in double precision, so "0.1" gives 0.100000001490116 and not 0.1; the exponent multiplies
// by a single-precision power of ten. A digit group that does not fit 64 bits counts 0. A power of ten
// beyond single precision is infinite, so a huge exponent gives an infinite value, and zero stays zero
// (never "not a number").

#include <QRegularExpressionMatch>
#include <QString>
#include <optional>

// The value of a text the decimal pattern matched.
double DecimalMatchValue(const QRegularExpressionMatch& Match);
// The value, or nothing when the text is not a decimal number.
std::optional<double> DecimalTextValue(const QString& Text);
