/*
 * Tests the integer field check against a table of typed texts, then clearing, the shared decimal
 * and integer patterns, and the edge helpers. Each table row primes a fresh edit and dictionary
 * with its before text. It then sets the typed text and caret as a keystroke would. It expects the
 * shown text, the caret, the returned value and the stored text.
 */
#include "EditControl.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {
// Types Text into an edit that held Before, with the caret left at Caret, as a keystroke would.
struct Typed {
    QString before;
    QString typed;
    int caret;
    QString shown;
    // One less than caret when the typed text was refused and the previous text restored.
    int caretAfter;
    int32_t value;
};
} // namespace

TEST(IntegerEditChange, TableOfTypedTexts)
{
    // Rows cover a refused letter, a lone sign, signed values, a decimal point and comma, both
    // 32-bit limits, one past INT32_MAX, a 20-digit overflow and a leading space.
    const Typed cases[] = {
        {"123", "12a3", 3, "123", 2, 123},
        {"12", "-", 1, "-", 1, 0},
        {"", "-42", 3, "-42", 3, -42},
        {"", "+7", 2, "+7", 2, 7},
        {"1", "1.5", 3, "1", 1, 1},
        {"15", "1,5", 2, "15", 1, 15},
        {"2147483647", "2147483647", 10, "2147483647", 10, 2147483647},
        {"-2147483648", "-2147483648", 11, "-2147483648", 11, INT32_MIN},
        {"214748364", "2147483648", 10, "214748364", 9, 214748364},
        {"99", "99999999999999999999", 20, "99", 2, 99},
        {"5", " 5", 1, "5", 0, 5},
    };
    for (const Typed& c : cases) {
        // A fresh edit and dictionary for each row keep one row's stored text from becoming the
        // next row's baseline.
        QLineEdit edit;
        edit.setObjectName(QStringLiteral("PortEdit"));
        TEditRecent recent;
        edit.setText(c.before);
        // Records before as the text a refused change falls back to.
        IntegerEditChange(&edit, recent);
        // Text set by the program is checked by the call below, as the header states.
        edit.setText(c.typed);
        edit.setCursorPosition(c.caret);
        const int32_t v = IntegerEditChange(&edit, recent);
        EXPECT_EQ(edit.text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(edit.cursorPosition(), c.caretAfter) << c.typed.toStdString();
        EXPECT_EQ(v, c.value) << c.typed.toStdString();
        EXPECT_EQ(recent.value(QStringLiteral("PortEdit")), c.shown);
    }
}

TEST(IntegerEditChange, ClearingStoresTheEmptyText)
{
    QLineEdit edit;
    edit.setObjectName(QStringLiteral("E"));
    TEditRecent recent;
    edit.setText(QStringLiteral("12"));
    IntegerEditChange(&edit, recent);
    edit.setText(QString());
    // Clearing stores the empty text, so the refused "x" that follows rolls back to empty rather
    // than to "12".
    EXPECT_EQ(IntegerEditChange(&edit, recent), 0);
    edit.setText(QStringLiteral("x"));
    edit.setCursorPosition(1);
    EXPECT_EQ(IntegerEditChange(&edit, recent), 0);
    EXPECT_EQ(edit.text(), QString());
}

TEST(Patterns, DecimalPatternGroups)
{
    // Comma separates the fraction here. A second separator fails the decimal pattern, and any
    // point fails the integer pattern.
    const auto m = DecimalPattern().match(QStringLiteral("-12,5e+3"));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(QStringLiteral("sign")), QStringLiteral("-"));
    EXPECT_EQ(m.captured(QStringLiteral("major")), QStringLiteral("12"));
    EXPECT_EQ(m.captured(QStringLiteral("minor")), QStringLiteral("5"));
    EXPECT_EQ(m.captured(QStringLiteral("expsign")), QStringLiteral("+"));
    EXPECT_EQ(m.captured(QStringLiteral("expmajor")), QStringLiteral("3"));
    EXPECT_FALSE(DecimalPattern().match(QStringLiteral("1.2.3")).hasMatch());
    EXPECT_FALSE(IntegerPattern().match(QStringLiteral("1.5")).hasMatch());
}

TEST(Positioning, RightAndBottomEdges)
{
    QWidget w;
    w.setGeometry(10, 20, 30, 40);
    EXPECT_EQ(GetRight(&w), 40);
    EXPECT_EQ(GetBottom(&w), 60);
    // The size is kept: 100 - 30 gives x 70 and 200 - 40 gives y 160.
    SetRight(&w, 100);
    SetBottom(&w, 200);
    EXPECT_EQ(w.geometry(), QRect(70, 160, 30, 40));
}
