#pragma once
// Checks that a string grid shows what it holds whole, for the window tests: measured with the font
// metrics of the grid's own font and its style's margins, so that the checks hold whatever fonts the
// machine has.

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>

// Every heading and every cell text fits its column: the text's advance in the heading's or the cells'
// font, with the room the style leaves around a text (and the grid line behind a cell).
inline void ExpectEveryTextWhole(const QTableWidget* Grid, const std::string& What)
{
    const QHeaderView* header = Grid->horizontalHeader();
    const QFontMetrics headingMetrics(header->font());
    const int headingMargin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics cellMetrics(Grid->font());
    const int cellMargin = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1)
                           + (Grid->showGrid() ? 1 : 0);
    for (int c = 0; c < Grid->columnCount(); ++c) {
        const QString heading = Grid->horizontalHeaderItem(c) ? Grid->horizontalHeaderItem(c)->text() : QString();
        EXPECT_GE(Grid->columnWidth(c), headingMetrics.horizontalAdvance(heading) + headingMargin)
            << What << ": heading \"" << heading.toStdString() << "\"";
        for (int r = 0; r < Grid->rowCount(); ++r) {
            const QString text = Grid->item(r, c) ? Grid->item(r, c)->text() : QString();
            EXPECT_GE(Grid->columnWidth(c), cellMetrics.horizontalAdvance(text) + cellMargin)
                << What << ": row " << r << ", \"" << text.toStdString() << "\"";
        }
    }
}

// No column is scrolled out of view, not even in part: the grid stands at its left end and every
// column lies inside the viewport.
inline void ExpectEveryColumnInView(const QTableWidget* Grid, const std::string& What)
{
    EXPECT_EQ(Grid->horizontalScrollBar()->value(), 0) << What;
    const int room = Grid->viewport()->width();
    for (int c = 0; c < Grid->columnCount(); ++c) {
        const int left = Grid->columnViewportPosition(c);
        EXPECT_GE(left, 0) << What << ": column " << c;
        EXPECT_LE(left + Grid->columnWidth(c), room) << What << ": column " << c;
    }
}
