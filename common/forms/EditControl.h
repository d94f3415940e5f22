#pragma once
// Number fields are plain text edits checked on every change: a text that is no longer a well-formed
// number is replaced at once by the last well-formed text the field held, the caret staying where the
// user typed. The two patterns (NumericPatterns.h) are compiled once and shared by every check of the
// programs.

#include "NumericPatterns.h"

#include <QHash>
#include <QString>
#include <cstdint>

class QLineEdit;
class QWidget;

// Control name -> last text accepted for it; each validating dialog owns one.
using TEditRecent = QHash<QString, QString>;

// The number now shown (0 for an empty text, "+" or "-"). A text that is not an integer, or whose
// value does not fit 32 bits, is replaced by the last valid one with the caret before the rejected
// character.
int32_t IntegerEditChange(QLineEdit* Edit, TEditRecent& Dictionary);

int GetRight(const QWidget* Control);
void SetRight(QWidget* Control, int Value);
int GetBottom(const QWidget* Control);
void SetBottom(QWidget* Control, int Value);
