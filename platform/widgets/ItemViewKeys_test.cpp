// Tab in tables and lists, with keys as the window system hands them: out of a table and of a cell being
// edited to the window's next or previous control, while the arrow keys still move the cell.
#include "ItemViewKeys.h"

#include "KeyboardWalk.h"
#include "ProgramWindowChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A window with a field, an editable table, a list and a button, in that tab order.
struct Window : QDialog {
    Window()
    {
        setObjectName(QStringLiteral("window"));
        before = new QLineEdit(this);
        before->setObjectName(QStringLiteral("before"));
        table = new QTableWidget(3, 3, this);
        table->setObjectName(QStringLiteral("table"));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                table->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1%2").arg(r).arg(c)));
        list = new QListWidget(this);
        list->setObjectName(QStringLiteral("list"));
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        after = new QPushButton(QStringLiteral("after"), this);
        after->setObjectName(QStringLiteral("after"));
        auto* layout = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{before, table, list, after})
            layout->addWidget(w);
    }
    QLineEdit* before;
    QTableWidget* table;
    QListWidget* list;
    QPushButton* after;
};

// Whether the table's cell (1, 1) is being edited: its editor is up.
bool editing(const Window& w) { return w.table->indexWidget(w.table->model()->index(1, 1)) != nullptr; }

// Puts the focus on the table's cell (1, 1), and, when Editing, opens its editor and types into it.
void intoTable(Window& w, bool Editing)
{
    w.table->setFocus(Qt::TabFocusReason);
    w.table->setCurrentCell(1, 1);
    if (Editing) {
        TypeKey(&w, Qt::Key_F2);
        ASSERT_TRUE(editing(w));
        TypeKey(&w, Qt::Key_End);
        QueueWindowSystemTyping(&w, QStringLiteral("x"));
    }
}

} // namespace

TEST(ItemViewKeys, TabLeavesTablesAndListsAndTheArrowsMoveInside)
{
    InstallItemViewKeys(); // as the programs' application does
    struct Case {
        const char* what;
        std::function<void(Window&)> start;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* lands;
    };
    const auto table = [](Window& w) { intoTable(w, false); };
    const auto inCell = [](Window& w) { intoTable(w, true); };
    const auto list = [](Window& w) {
        w.list->setFocus(Qt::TabFocusReason);
        w.list->setCurrentRow(0);
    };
    const Case cases[] = {
        {"Tab in a table", table, Qt::Key_Tab, Qt::NoModifier, "list"},
        {"Shift+Tab in a table", table, Qt::Key_Backtab, Qt::ShiftModifier, "before"},
        {"Ctrl+Tab in a table", table, Qt::Key_Tab, Qt::ControlModifier, "list"},
        {"Ctrl+Shift+Tab in a table", table, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "before"},
        {"Tab in a cell being edited", inCell, Qt::Key_Tab, Qt::NoModifier, "list"},
        {"Shift+Tab in a cell being edited", inCell, Qt::Key_Backtab, Qt::ShiftModifier, "before"},
        {"Tab in a list", list, Qt::Key_Tab, Qt::NoModifier, "after"},
        {"Shift+Tab in a list", list, Qt::Key_Backtab, Qt::ShiftModifier, "table"},
    };
    for (const Case& c : cases) {
        Window w;
        ShowAndActivate(&w);
        c.start(w);
        const bool edited = editing(w);
        TypeKey(&w, c.key, c.modifiers);
        EXPECT_EQ(FocusName(), QString::fromLatin1(c.lands)) << c.what;
        EXPECT_FALSE(editing(w)) << c.what;
        // What was typed into the cell is taken, as when the user clicks elsewhere.
        if (edited)
            EXPECT_EQ(w.table->item(1, 1)->text(), QStringLiteral("11x")) << c.what;
        if (edited || QLatin1String(c.what).endsWith(QLatin1String("table")))
            EXPECT_TRUE(w.table->currentRow() == 1 && w.table->currentColumn() == 1) << c.what << ": the cell stays";
    }

    // The arrow keys move the cell, also at the table's edges, and keep the focus in the table.
    Window w;
    ShowAndActivate(&w);
    intoTable(w, false);
    const struct {
        int key;
        int row, column;
    } moves[] = {{Qt::Key_Right, 1, 2}, {Qt::Key_Right, 1, 2}, {Qt::Key_Down, 2, 2}, {Qt::Key_Left, 2, 1},
                 {Qt::Key_Up, 1, 1}};
    for (const auto& m : moves) {
        TypeKey(&w, m.key);
        EXPECT_EQ(FocusName(), QStringLiteral("table"));
        EXPECT_EQ(w.table->currentRow(), m.row);
        EXPECT_EQ(w.table->currentColumn(), m.column);
    }
}

// A drop-down list keeps its own keys: Tab there is none of the window's moves.
TEST(ItemViewKeys, ADropDownListKeepsItsKeys)
{
    InstallItemViewKeys();
    Window w;
    auto* combo = new QComboBox(&w);
    combo->setObjectName(QStringLiteral("combo"));
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.layout()->addWidget(combo);
    ShowAndActivate(&w);
    combo->setFocus(Qt::TabFocusReason);
    combo->showPopup();
    QApplication::processEvents();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    TypeKey(popup, Qt::Key_Down);
    TypeKey(popup, Qt::Key_Tab);
    EXPECT_EQ(QApplication::activePopupWidget(), popup);
    EXPECT_TRUE(popup->isAncestorOf(QApplication::focusWidget()));
}

// Keys that act on a list's current row as a click does: only those given, without Shift or Ctrl, once
// per press (a held key's repeats add nothing), on the row made the selected one; none without a row.
TEST(ItemViewKeys, KeysActOnTheCurrentRowOncePerPress)
{
    Window w;
    int acted = 0;
    int actedOn = -1;
    OnItemKeys(w.list, {Qt::Key_Return, Qt::Key_Space}, [&] {
        ++acted;
        actedOn = w.list->currentItem() && w.list->currentItem()->isSelected() ? w.list->currentRow() : -1;
    });
    ShowAndActivate(&w);
    w.list->setFocus(Qt::TabFocusReason);
    const struct {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool held; // pressed, repeated twice, released
        int acts;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, false, 1},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, false, 1},
        {"Return held", Qt::Key_Return, Qt::NoModifier, true, 1},
        {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false, 0},
        {"Shift+Space", Qt::Key_Space, Qt::ShiftModifier, false, 0},
        {"F2", Qt::Key_F2, Qt::NoModifier, false, 0},
    };
    for (const auto& c : cases) {
        w.list->clearSelection();
        w.list->selectionModel()->setCurrentIndex(w.list->model()->index(1, 0), QItemSelectionModel::NoUpdate);
        acted = 0;
        actedOn = -1;
        if (c.held) {
            QueueWindowSystemKeyPress(&w, c.key, false, c.modifiers);
            QueueWindowSystemKeyPress(&w, c.key, true, c.modifiers);
            QueueWindowSystemKeyPress(&w, c.key, true, c.modifiers);
            QueueWindowSystemKeyRelease(&w, c.key, c.modifiers);
            while (!WindowSystemQueueEmpty())
                QApplication::processEvents();
        } else {
            TypeKey(&w, c.key, c.modifiers);
        }
        EXPECT_EQ(acted, c.acts) << c.what;
        if (c.acts)
            EXPECT_EQ(actedOn, 1) << c.what;
    }

    // No current row: nothing to act on.
    w.list->setCurrentItem(nullptr);
    acted = 0;
    TypeKey(&w, Qt::Key_Return);
    EXPECT_EQ(acted, 0);
}
