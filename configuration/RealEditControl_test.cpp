#include "RealEditControl.h"

#include "DecimalValue.h"
#include "Format.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Hand-worked values (see DecimalValue_test): 1.5 -> 1 + 5 * float(0.1), 2e-3 -> 2 * float(0.001).
constexpr double OnePointFive = 1.500000007450580596923828125;
constexpr double TwoMilli = 0.00200000009499490261077880859375;

namespace {

// A dialog's decimal edit: every change is checked and its value kept, as the dialogs do.
struct DecimalEdit {
    QLineEdit edit;
    TEditRecent recent;
    double value = -1;

    explicit DecimalEdit(const QString& start)
    {
        edit.setObjectName(QStringLiteral("GainEdit"));
        {
            const QSignalBlocker block(&edit);
            edit.setText(start);
        }
        QObject::connect(&edit, &QLineEdit::textChanged, &edit, [this] { value = RealEditChange(&edit, recent); });
    }
};

} // namespace

TEST(RealEditChange, TypingIntoADecimalEdit)
{
    struct Case {
        const char* name;
        const char* start; // already accepted
        int caret;
        const char* typed; // keys; "\b" is backspace
        const char* text;
        int caretAfter;
        double value;
    };
    const Case cases[] = {
        {"a letter after 12 goes", "12", 2, "a", "12", 2, 12},
        {"a letter in the middle goes, the caret stays", "12", 1, "x", "12", 1, 12},
        {"a separator", "1", 1, ".", "1.", 2, 1},
        {"a fraction digit", "1.", 2, "5", "1.5", 3, OnePointFive},
        {"the comma is a separator too", "1", 1, ",5", "1,5", 3, OnePointFive},
        {"a second separator goes", "1.5", 3, ".", "1.5", 3, OnePointFive},
        {"an exponent built up", "2", 1, "e-3", "2e-3", 4, TwoMilli},
        {"the exponent letter alone", "2", 1, "e", "2e", 2, 2},
        {"emptied", "5", 1, "\b", "", 0, 0},
    };
    for (const Case& c : cases) {
        DecimalEdit d(QString::fromLatin1(c.start));
        d.recent.insert(d.edit.objectName(), d.edit.text());
        d.edit.setCursorPosition(c.caret);
        for (const char* k = c.typed; *k; ++k) {
            if (*k == '\b')
                QTest::keyClick(&d.edit, Qt::Key_Backspace);
            else
                QTest::keyClick(&d.edit, *k);
        }
        EXPECT_EQ(d.edit.text(), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(d.edit.cursorPosition(), c.caretAfter) << c.name;
        EXPECT_EQ(d.value, c.value) << c.name;
        EXPECT_EQ(d.recent.value(d.edit.objectName()), QString::fromLatin1(c.text)) << c.name;
    }
}

TEST(RealEditChange, TheSignAloneIsANegativeZeroAndTheEmptyTextIsKept)
{
    DecimalEdit d{QString()};
    QTest::keyClick(&d.edit, '-');
    EXPECT_EQ(d.value, 0.0);
    EXPECT_TRUE(std::signbit(d.value));
    QTest::keyClick(&d.edit, Qt::Key_Backspace);
    EXPECT_EQ(d.value, 0.0);
    EXPECT_FALSE(std::signbit(d.value));
    ASSERT_TRUE(d.recent.contains(QStringLiteral("GainEdit")));
    EXPECT_EQ(d.recent.value(QStringLiteral("GainEdit")), QString());
}

// The first check of an edit takes the text it finds as the last valid one, checked or not, so a bad
// text put there without a check is restored to itself.
TEST(RealEditChange, AFirstChangeRestoresTheTextItFound)
{
    DecimalEdit d(QStringLiteral("12a"));
    d.edit.setCursorPosition(3);
    QTest::keyClick(&d.edit, 'b');
    EXPECT_EQ(d.edit.text(), QStringLiteral("12ab"));
    EXPECT_EQ(d.edit.cursorPosition(), 3);
    EXPECT_EQ(d.value, 0);
}

// A key that either check refuses leaves the field as it was before it, its selection included, so that
// the keys typed next go where the user meant them: over the selection, or at the caret. Keys into a
// field whose every change is checked, as the dialogs' fields are.
TEST(NumberFields, ARefusedKeyLeavesTheFieldAsItWas)
{
    enum Check { Integer, Decimal };
    struct Case {
        const char* name;
        Check check;
        const char* before;
        int start, length; // the selection, or the caret where the length is 0
        char refused;
        const char* next;
        const char* text;
    };
    const Case cases[] = {
        {"all selected, a letter, a negative number", Integer, "10", 0, 2, 'x', "-5", "-5"},
        {"a digit selected, a letter, a digit", Integer, "123", 1, 1, 'x', "9", "193"},
        {"the caret between digits, a letter, a digit", Integer, "123", 1, 0, 'a', "4", "1423"},
        {"a digit beyond 32 bits at the end", Integer, "2147483647", 10, 0, '0', "", "2147483647"},
        {"a separator in a whole number", Integer, "15", 2, 0, '.', "5", "155"},
        {"all selected, a letter, a negative decimal", Decimal, "6002", 0, 4, 'x', "-0,5", "-0,5"},
        {"the fraction selected, a second separator", Decimal, "1.25", 2, 2, ',', "75", "1.75"},
        {"the caret after an exponent, a letter", Decimal, "2e3", 3, 0, 'k', "0", "2e30"},
    };
    for (const Case& c : cases) {
        QLineEdit edit;
        edit.setObjectName(QStringLiteral("ThresholdEdit"));
        TEditRecent recent;
        double value = 0;
        QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&] {
            value = c.check == Integer ? IntegerEditChange(&edit, recent) : RealEditChange(&edit, recent);
        });
        edit.setText(QString::fromLatin1(c.before));
        if (c.length > 0)
            edit.setSelection(c.start, c.length);
        else
            edit.setCursorPosition(c.start);
        const int caret = edit.cursorPosition();
        const QString selected = edit.selectedText();
        QTest::keyClick(&edit, c.refused);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.before)) << c.name;
        EXPECT_EQ(edit.selectedText(), selected) << c.name;
        EXPECT_EQ(edit.cursorPosition(), caret) << c.name;
        QTest::keyClicks(&edit, QString::fromLatin1(c.next));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.name;
        const double expected = c.check == Integer ? double(c.text[0] == '-' ? -std::atoll(c.text + 1) : std::atoll(c.text))
                                                   : *DecimalTextValue(QString::fromLatin1(c.text));
        EXPECT_EQ(value, expected) << c.name;
    }
}

namespace {

// A 3 x 2 grid (columns x rows) with the texts given column by column, and its snapshot.
struct Grid {
    QTableWidget table{2, 3};
    TGridSnapshot snapshot;

    explicit Grid(std::initializer_list<const char*> texts)
    {
        int i = 0;
        for (const char* t : texts) {
            if (t)
                table.setItem(i % 2, i / 2, new QTableWidgetItem(QString::fromLatin1(t)));
            ++i;
        }
        snapshot = SnapshotGridCells(&table);
    }
    QString cell(int col, int row) const
    {
        const QTableWidgetItem* item = table.item(row, col);
        return item ? item->text() : QString();
    }
};

} // namespace

TEST(GridCells, TheSnapshotHoldsEveryCellColumnByColumn)
{
    Grid g({"a", "b", nullptr, "d", "e", "f"});
    ASSERT_EQ(g.snapshot.size(), 3);
    EXPECT_EQ(g.snapshot[0][0], QStringLiteral("a"));
    EXPECT_EQ(g.snapshot[0][1], QStringLiteral("b"));
    EXPECT_TRUE(g.snapshot[1].contains(0));
    EXPECT_EQ(g.snapshot[1][0], QString());
    EXPECT_EQ(g.snapshot[2][1], QStringLiteral("f"));
}

// A cell the event finds unchanged (the editor was left) is rewritten as its value's standard text, in
// which the single-precision powers of ten show.
TEST(GridCells, AnUnchangedCellIsNormalised)
{
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    struct Case {
        const char* text;
        const char* shown;
        double value;
    };
    const Case cases[] = {
        {"1.5", "1.50000000745058", OnePointFive},
        {"1.50", "1.49999998882413", 1.4999999888241291046142578125},
        {"2", "2", 2},
        {"2e-3", "0.0020000000949949", TwoMilli},
        {"", "0", 0},
        {"-", "0", -0.0},
    };
    for (const Case& c : cases) {
        Grid g({"x", "x", c.text, "x", "x", "x"});
        EXPECT_EQ(RealGridCellChange(&g.table, 1, 0, g.snapshot), c.value) << c.text;
        EXPECT_EQ(g.cell(1, 0), QString::fromLatin1(c.shown)) << c.text;
        EXPECT_EQ(g.cell(0, 0), QStringLiteral("x")) << c.text; // no other cell touched
    }
    FormatSettings() = saved;
}

namespace {

// Edits cell (1, 0) in its in-place editor, checking every change as the spectrometer dialog does.
struct EditedCell : Grid {
    double value = -1;
    QLineEdit* editor = nullptr;

    explicit EditedCell(const char* text)
        : Grid({"x", "x", text, "x", "x", "x"})
    {
        table.setCurrentCell(0, 1);
        table.editItem(table.item(0, 1));
        editor = GetGridInplaceEditor(&table);
        if (editor)
            QObject::connect(editor, &QLineEdit::textEdited, editor,
                             [this] { value = RealGridCellChange(&table, 1, 0, snapshot); });
    }
};

} // namespace

TEST(GridCells, TypingIntoACell)
{
    struct Case {
        const char* name;
        const char* start;
        int caret;
        const char* typed;
        const char* text;
        int caretAfter;
        double value;
        const char* snapshot;
    };
    const Case cases[] = {
        {"a rejected key restores the cell, the caret one to the left of where it was", "1.5", 3, "x", "1.5", 3,
         OnePointFive, "1.5"},
        {"rejected in the middle", "12", 1, "q", "12", 1, 12, "12"},
        {"a changed cell keeps what the user typed", "1", 1, "e3", "1e3", 3, 1000, "1e3"},
        {"a cell the user has just emptied stays empty", "7", 1, "\b", "", 0, 0, ""},
    };
    for (const Case& c : cases) {
        EditedCell e(c.start);
        EXPECT_NE(e.editor, nullptr) << c.name;
        if (!e.editor)
            continue;
        e.editor->setCursorPosition(c.caret);
        for (const char* k = c.typed; *k; ++k) {
            if (*k == '\b')
                QTest::keyClick(e.editor, Qt::Key_Backspace);
            else
                QTest::keyClick(e.editor, *k);
        }
        EXPECT_EQ(e.editor->text(), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(e.editor->cursorPosition(), c.caretAfter) << c.name;
        EXPECT_EQ(e.value, c.value) << c.name;
        EXPECT_EQ(e.snapshot[1][0], QString::fromLatin1(c.snapshot)) << c.name;
    }
}

TEST(GridCells, NoEditorWhileNoCellIsEdited)
{
    Grid g({"1", "2", "3", "4", "5", "6"});
    EXPECT_EQ(GetGridInplaceEditor(&g.table), nullptr);
}
