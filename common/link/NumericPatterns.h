#pragma once
// The two patterns of numeric input validation, compiled once when the program starts and shared by
// every check of the programs: the number fields of the forms (EditControl) and the widget-free checks
// of typed numbers; and the number a field's text stands for, read by the decimal pattern, so that both
// programs read a typed decimal alike.

#include <QRegularExpression>
#include <QString>
#include <optional>

// "^(?<sign>[+-]?)(?<major>[0-9]*)$"
const QRegularExpression& IntegerPattern();
// "^(?<sign>[+-]?)(?<major>[0-9]*)[.,]?(?<minor>[0-9]*)[eE]?(?<expsign>[+-]?)(?<expmajor>[0-9]*)$"
const QRegularExpression& DecimalPattern();

// The number a form reads from a decimal field or grid cell when it takes the text over: exactly the
// texts the decimal pattern accepts, "." and "," alike whatever the format settings say, so that a number
// typed with the other separator is never read as something else, and a text a field's check let
// through is read as it stands. An exponent begun but not finished counts as none ("2e" and "2e-" are
// 2), as in the check's value. The number is the double nearest to the text as written ("2.5" is 2.5,
// and rounds to 2), not the check's value with its single-precision powers of ten (DecimalValue.h of
// the configuration program). Blanks around the text are passed over (a grid cell that no check watches
// may hold them).
//
// Nothing for a text without a digit before the exponent (the empty text, a lone sign, separator or
// exponent letter): the caller's fallback for a field left without a number applies. Nothing either for
// a text the pattern refuses or a number beyond the range of a double; one too small for a double is 0.
std::optional<double> DecimalNumber(const QString& Text);
