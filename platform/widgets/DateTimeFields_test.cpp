#include "DateTimeFields.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A click into the field between two characters of the text it shows: the K-th and the next.
void clickInto(QDateTimeEdit* field, int k)
{
    auto* edit = field->findChild<QLineEdit*>();
    int x = 0;
    while (x < edit->width() && edit->cursorPositionAt(QPoint(x, edit->height() / 2)) < k)
        ++x;
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(x, edit->height() / 2));
}

} // namespace

// A click into a part of the field selects it; digits typed then replace it and go on to the next part.
TEST(DateTimeFields, AClickedPartTakesTheDigitsTyped)
{
    QDateEdit date;
    date.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date.setDate(QDate(2010, 1, 1));
    date.resize(160, 30);
    QTimeEdit time;
    time.setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time.setTime(QTime(0, 0, 0));
    time.resize(160, 30);
    for (QDateTimeEdit* field : {static_cast<QDateTimeEdit*>(&date), static_cast<QDateTimeEdit*>(&time)}) {
        SelectPartOnClick(field);
        field->show();
    }
    const struct {
        const char* name;
        QDateTimeEdit* field;
        int at; // the click, between two characters of the part
        const char* typed;
        const char* shown;
    } cases[] = {
        {"the month, then the year", &date, 4, "062023", "01.06.2023"},
        {"the day", &date, 1, "05", "05.06.2023"},
        {"the minutes, then the seconds", &time, 4, "0509", "00:05:09"},
        {"the hours", &time, 1, "07", "07:05:09"},
    };
    for (const auto& c : cases) {
        clickInto(c.field, c.at);
        QTest::keyClicks(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.shown)) << c.name;
    }
    EXPECT_EQ(date.date(), QDate(2023, 6, 5));
    EXPECT_EQ(time.time(), QTime(7, 5, 9));
}

// A selection the user drags stays his.
TEST(DateTimeFields, ADraggedSelectionStays)
{
    QDateEdit date;
    date.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date.setDate(QDate(2010, 1, 1));
    SelectPartOnClick(&date);
    date.show();
    auto* edit = date.findChild<QLineEdit*>();
    edit->setSelection(0, 5);
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit->height() / 2));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("01.01"));
}
