#pragma once
// The two patterns of numeric input validation, compiled once when the program starts and shared by
// every check of the programs: the number fields of the forms (EditControl) and the widget-free checks
// of typed numbers.

#include <QRegularExpression>

// "^(?<sign>[+-]?)(?<major>[0-9]*)$"
const QRegularExpression& IntegerPattern();
// "^(?<sign>[+-]?)(?<major>[0-9]*)[.,]?(?<minor>[0-9]*)[eE]?(?<expsign>[+-]?)(?<expmajor>[0-9]*)$"
const QRegularExpression& DecimalPattern();
