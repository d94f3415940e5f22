#pragma once
// The two patterns of numeric input validation, compiled once when the program starts and shared by
// every check of the programs: the number fields of the forms (EditControl) and the widget-free checks
// of typed numbers. The decimal pattern is the text of a typed decimal that Format.h defines, where
// DecimalNumber reads the number such a text stands for, so that both programs read a typed decimal
// alike.

#include <QRegularExpression>

// "^(?<sign>[+-]?)(?<major>[0-9]*)$"
const QRegularExpression& IntegerPattern();
// TypedDecimalPatternText of Format.h: sign, major, minor, expsign and expmajor groups.
const QRegularExpression& DecimalPattern();
