#pragma once
// Decimal number fields of the configuration program's dialogs: single-line edits and the cells of
// string grids, checked on every change like the integer fields. A text that is no longer a decimal
// number is replaced at once by the last valid text, the caret staying where the user typed; a key that
// would make such a text is kept out of a single-line edit, and of a checked cell's editor, before it
// changes it (EditControl.h). The value rule is that of DecimalValue.h. A dialog that takes a field's text
// over later (on OK, say) reads it with DecimalNumber of Format.h, which reads every text this check lets
// through, "." and "," alike, so that no accepted text is stored as something else.
//
// Grids are QTableWidgets; a cell being edited is read from and written to its in-place editor.

#include "EditControl.h"

#include <QHash>
#include <QLoggingCategory>
#include <QString>

class QLineEdit;
class QTableWidget;

Q_DECLARE_LOGGING_CATEGORY(lcRealEditControl)

// For a field checked by RealEditChange: keeps a key its check would refuse out from the first one on,
// as KeepRefusedIntegersOut does for the integer fields (EditControl.h).
void KeepRefusedDecimalsOut(QLineEdit* Edit);

// Column -> row -> last accepted cell text.
using TGridSnapshot = QHash<int, QHash<int, QString>>;

// From an edit's change event: the value of its (possibly restored) text, 0 for the empty text. The
// first call for an edit takes the text it holds as the last valid one, checked or not.
double RealEditChange(QLineEdit* Edit, TEditRecent& Recent);

// Every cell's text, column by column.
TGridSnapshot SnapshotGridCells(const QTableWidget* Grid);

// The grid's in-place editor while a cell is being edited, else nullptr.
QLineEdit* GetGridInplaceEditor(const QTableWidget* Grid);

// Makes Editor, the in-place editor of cell (ACol, ARow) of Grid, keep out a key (a paste, a drop) whose
// text RealGridCellChange would refuse against Snapshot, before the key changes anything: the editor stays
// as it was, caret and selection included, as a number field does (EditControl.h). Put back after the
// change, the last valid text would lose the selection the key replaced, and the keys typed next would
// make a number the user never typed. The text the cell shows as its editing begins is let through too,
// so that a cell showing what the check would not take ("INF") can still be left with Return. For the
// editor of a cell whose every typed change is checked, from its making on (the key that opens it is
// typed into it).
void KeepRefusedCellTextsOut(QLineEdit* Editor, const QTableWidget* Grid, int ACol, int ARow,
                             const TGridSnapshot& Snapshot);

// From a grid's edit-text event for cell (ACol, ARow): checks the cell against the snapshot and returns
// its value (0 where nothing was parsed). A cell the event finds unchanged (the editor was left) is
// rewritten as the standard text of its value, an empty one as "0", one showing no decimal ("INF") not at
// all; a changed cell keeps what the user typed, and one the user has just emptied stays empty.
double RealGridCellChange(QTableWidget* Grid, int ACol, int ARow, TGridSnapshot& Snapshot);

// One debug trace line (category "zemt.realeditcontrol"); nothing is shown to the user.
void DebugTrace(const QString& Text);
