#include "RealEditControl.h"

#include "DecimalValue.h"
#include "Format.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

Q_LOGGING_CATEGORY(lcRealEditControl, "zemt.realeditcontrol")

namespace {

QLineEdit* editorOf(const QTableWidget* Grid, int ACol, int ARow)
{
    return qobject_cast<QLineEdit*>(Grid->indexWidget(Grid->model()->index(ARow, ACol)));
}

QString cellText(const QTableWidget* Grid, int ACol, int ARow)
{
    if (QLineEdit* editor = editorOf(Grid, ACol, ARow))
        return editor->text();
    const QTableWidgetItem* item = Grid->item(ARow, ACol);
    return item ? item->text() : QString();
}

// Writing a cell is no edit: it raises no change event of the grid.
void setCellText(QTableWidget* Grid, int ACol, int ARow, const QString& Text)
{
    {
        const QSignalBlocker block(Grid);
        QTableWidgetItem* item = Grid->item(ARow, ACol);
        if (!item) {
            item = new QTableWidgetItem;
            Grid->setItem(ARow, ACol, item);
        }
        item->setText(Text);
    }
    if (QLineEdit* editor = editorOf(Grid, ACol, ARow)) {
        const QSignalBlocker block(editor);
        editor->setText(Text);
    }
}

bool isDecimalText(const QString& Text) { return DecimalPattern().match(Text).hasMatch(); }

} // namespace

void DebugTrace(const QString& Text) { qCDebug(lcRealEditControl).noquote() << Text; }

void KeepRefusedDecimalsOut(QLineEdit* Edit) { KeepRefusedTextsOut(Edit, isDecimalText); }

double RealEditChange(QLineEdit* Edit, TEditRecent& Recent)
{
    KeepRefusedDecimalsOut(Edit);
    const QString name = Edit->objectName();
    if (!Recent.contains(name))
        Recent.insert(name, Edit->text());
    if (Edit->text().isEmpty()) {
        Recent.insert(name, QString());
        return 0;
    }
    if (!DecimalPattern().match(Edit->text()).hasMatch()) {
        const int p = Edit->cursorPosition();
        {
            const QSignalBlocker block(Edit);
            Edit->setText(Recent.value(name));
        }
        Edit->setCursorPosition(std::max(0, p - 1));
    }
    if (Edit->text().isEmpty())
        return 0;
    Recent.insert(name, Edit->text());
    return DecimalMatchValue(DecimalPattern().match(Edit->text()));
}

TGridSnapshot SnapshotGridCells(const QTableWidget* Grid)
{
    TGridSnapshot snapshot;
    for (int c = 0; c < Grid->columnCount(); ++c) {
        QHash<int, QString>& column = snapshot[c];
        for (int r = 0; r < Grid->rowCount(); ++r)
            column.insert(r, cellText(Grid, c, r));
    }
    return snapshot;
}

QLineEdit* GetGridInplaceEditor(const QTableWidget* Grid)
{
    const QModelIndex current = Grid->currentIndex();
    return current.isValid() ? editorOf(Grid, current.column(), current.row()) : nullptr;
}

void KeepRefusedCellTextsOut(QLineEdit* Editor, const QTableWidget* Grid, int ACol, int ARow,
                             const TGridSnapshot& Snapshot)
{
    // The editor lives inside the grid, whose dialog owns the snapshot.
    KeepRefusedTextsOut(Editor, [Grid, ACol, ARow, &Snapshot](const QString& Text) {
        // What the check takes as it stands: an empty text, a decimal, the cell's last valid text.
        if (Text.isEmpty() || isDecimalText(Text) || Text == Snapshot.value(ACol).value(ARow))
            return true;
        // The cell's own text (the editor hands its text over only as it closes).
        const QTableWidgetItem* item = Grid->item(ARow, ACol);
        return item && Text == item->text();
    });
}

double RealGridCellChange(QTableWidget* Grid, int ACol, int ARow, TGridSnapshot& Snapshot)
{
    QString text = cellText(Grid, ACol, ARow);
    DebugTrace(text);
    const QString before = Snapshot.value(ACol).value(ARow);
    const bool unchanged = text == before;

    if (!unchanged && text.isEmpty()) {
        Snapshot[ACol][ARow] = QString();
        return 0;
    }
    if (!unchanged && !DecimalPattern().match(text).hasMatch()) {
        QLineEdit* editor = editorOf(Grid, ACol, ARow);
        const int p = editor ? editor->cursorPosition() : int(text.size());
        setCellText(Grid, ACol, ARow, before);
        if (editor)
            editor->setCursorPosition(std::max(0, p - 1));
        text = before;
    }
    if (text.isEmpty()) {
        if (unchanged)
            setCellText(Grid, ACol, ARow, QStringLiteral("0"));
        return 0;
    }
    const QRegularExpressionMatch m = DecimalPattern().match(text);
    // A cell left as it was shows what the module holds, even where that is no decimal ("INF"): made into
    // a standard text it would read as an edit, and OK would store the 0 of a text nothing was parsed from.
    if (!m.hasMatch())
        return 0;
    Snapshot[ACol][ARow] = text;
    DebugTrace(m.captured(QStringLiteral("minor")));
    const double value = DecimalMatchValue(m);
    if (unchanged)
        setCellText(Grid, ACol, ARow, FloatToStrF(value, TFloatFormat::General, 15, 0));
    return value;
}
