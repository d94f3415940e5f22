#include "GridColumns.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <vector>

namespace {

// Watches the grid's cells and the width of its viewport, and fits the columns after each change.
class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QTableWidget* Grid)
        : QObject(Grid)
        , m_grid(Grid)
        , m_header(Grid->horizontalHeader())
        , m_viewport(Grid->viewport())
    {
        QAbstractItemModel* model = Grid->model();
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFitter::fit);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::fit);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnFitter::fit);
        connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::fit);
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::fit);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnFitter::fit);
        m_viewport->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == m_viewport && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
            fit();
        return false;
    }

private:
    void fit()
    {
        // A grid being destroyed has let its heading and viewport go before its cells are cleared.
        if (m_fitting || !m_header || !m_viewport)
            return;
        m_fitting = true;
        // Giving the columns their widths can bring a scroll bar that narrows the viewport: fit again
        // to the room that is left (twice at most, as a scroll bar comes only once).
        for (int pass = 0; pass < 3; ++pass) {
            const int room = m_viewport->width();
            fitTo(room);
            if (m_viewport->width() == room)
                break;
        }
        m_fitting = false;
    }

    void fitTo(int Room)
    {
        QHeaderView* header = m_header;
        const int columns = m_grid->columnCount();
        if (columns == 0)
            return;
        std::vector<int> widths(size_t(columns), 0);
        int used = 0;
        for (int c = 0; c < columns; ++c) {
            // The view's measure takes the cells' font, text margins and grid line into account (asked
            // as an item view: the table view keeps it to itself).
            const int heading = header->isHidden() ? 0 : header->sectionSizeHint(c);
            const int cells = static_cast<const QAbstractItemView*>(m_grid)->sizeHintForColumn(c);
            widths[size_t(c)] = std::max({heading, cells, header->minimumSectionSize()});
            used += widths[size_t(c)];
        }
        if (Room > used)
            widths.back() += Room - used;
        for (int c = 0; c < columns; ++c)
            if (m_grid->columnWidth(c) != widths[size_t(c)])
                m_grid->setColumnWidth(c, widths[size_t(c)]);
    }

    QTableWidget* m_grid;
    QPointer<QHeaderView> m_header;
    QPointer<QWidget> m_viewport;
    bool m_fitting = false;
};

} // namespace

void KeepColumnsFitted(QTableWidget* Grid)
{
    Grid->horizontalHeader()->setStretchLastSection(false);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    new ColumnFitter(Grid);
}
