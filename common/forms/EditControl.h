#pragma once
// Number fields are plain text edits checked on every change: a text that is no longer a well-formed
// number is replaced at once by the last well-formed text the field held, the caret staying where the
// user typed. The two patterns (NumericPatterns.h) are compiled once and shared by every check of the
// programs.
//
// From its first check on, a field keeps out a key (or a paste, a drop) whose text its check would
// refuse, before the key changes anything: the field stays as it was, the selection included. Put back
// after the change, the last valid text would lose the selection the key replaced, and the next keys
// would land where the restored caret stands, making a number the user never typed ("10" selected,
// "x-5" typed, would read "-510"). Texts the program sets are checked on their change as before.

#include "NumericPatterns.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

class QLineEdit;
class QWidget;

// Control name -> last text accepted for it; each validating dialog owns one.
using TEditRecent = QHash<QString, QString>;

// The number now shown (0 for an empty text, "+" or "-"). A text that is not an integer, or whose
// value does not fit 32 bits, is replaced by the last valid one with the caret before the rejected
// character.
int32_t IntegerEditChange(QLineEdit* Edit, TEditRecent& Dictionary);

// Makes Edit refuse a key, paste or drop whose resulting text Accepts refuses, leaving text, caret and
// selection as they were; a field that already has a validator keeps it. The checks call it themselves.
void KeepRefusedTextsOut(QLineEdit* Edit, std::function<bool(const QString&)> Accepts);

// For a field checked by IntegerEditChange: keeps a key its check would refuse out from now on. The check
// does so itself from its first run, at the field's first change, which the field's first key may be: a
// dialog calls this as it sets the field up, so that a refused key is kept out from the first one on.
void KeepRefusedIntegersOut(QLineEdit* Edit);

int GetRight(const QWidget* Control);
void SetRight(QWidget* Control, int Value);
int GetBottom(const QWidget* Control);
void SetBottom(QWidget* Control, int Value);
