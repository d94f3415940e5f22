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

// The number a dialog reads from a decimal field when it takes the field's text over: exactly the texts
// the field's check accepts, "." and "," alike whatever the format settings say, so that a text the
// check let through is never read as something else. An exponent begun but not finished counts as none
// ("2e" and "2e-" are 2), as in the check's value. The number is the double nearest to the text as
// written ("2.5" is 2.5, and rounds to 2), not the check's value with its single-precision powers of ten.
// Blanks around the text are passed over (a grid cell that no check watches may hold them).
//
// Nothing for a text without a digit before the exponent (the empty text, a lone sign, separator or
// exponent letter): the caller's fallback for a field left without a number applies. Nothing either for
// a text the pattern refuses or a number beyond the range of a double; one too small for a double is 0.
std::optional<double> DecimalNumber(const QString& Text);
