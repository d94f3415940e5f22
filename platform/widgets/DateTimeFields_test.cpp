#include "DateTimeFields.h"

#include "DialogActions.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }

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

// A date field that takes dates as typed, beside a field the focus can leave it for, in a shown and active
// window.
struct TypedDateField {
    QWidget window;
    QDateEdit* date = new QDateEdit(&window);
    QLineEdit* other = new QLineEdit(&window);

    TypedDateField()
    {
        date->resize(160, 30);
        other->move(0, 40);
        SelectPartOnClick(date);
        TakeDatesAsTyped(date);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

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
    // The digits as the fields' language writes them, typed as a keyboard of that language sends them.
    for (const auto& c : cases) {
        clickInto(c.field, c.at);
        sim::KeyClicks(c.field, sim::InLocaleDigits(c.field->locale(), QString::fromLatin1(c.typed)));
        EXPECT_EQ(c.field->text(), sim::InLocaleDigits(c.field->locale(), QString::fromLatin1(c.shown))) << c.name;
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
    EXPECT_EQ(edit->selectedText(), sim::InLocaleDigits(date.locale(), QStringLiteral("01.01")));
}

// The change notice comes when the value the field shows changes, by the user or by the program, and
// not when the field merely reads its own text again (Enter, the focus leaving it) or a part it does not
// show changes (the milliseconds behind a time shown to the second).
TEST(DateTimeFields, NoticesOnlyChangesOfWhatTheFieldShows)
{
    QWidget window;
    auto* date = new QDateEdit(&window);
    date->setDisplayFormat(QStringLiteral("dd.MM.yy"));
    date->setDate(QDate(2010, 1, 1));
    auto* time = new QTimeEdit(&window);
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time->setTime(QTime(12, 30, 15, 250));
    auto* other = new QLineEdit(&window);
    time->move(0, 40);
    other->move(0, 80);
    int dateNotices = 0, timeNotices = 0;
    NoticeShownChanges(date, &window, [&] { ++dateNotices; });
    NoticeShownChanges(time, &window, [&] { ++timeNotices; });
    window.show();
    QApplication::setActiveWindow(&window);

    const struct {
        const char* name;
        QDateTimeEdit* field;
        std::function<void()> act;
        int notices;
    } cases[] = {
        {"Enter in the date", date, [&] { date->setFocus(); QTest::keyClick(date, Qt::Key_Return); }, 0},
        {"Enter in the time", time, [&] { time->setFocus(); QTest::keyClick(time, Qt::Key_Return); }, 0},
        {"the focus leaves the date", date, [&] { date->setFocus(); other->setFocus(); }, 0},
        {"the focus leaves the time", time, [&] { time->setFocus(); other->setFocus(); }, 0},
        {"other milliseconds", time, [&] { time->setTime(QTime(12, 30, 15, 999)); }, 0},
        {"the same date again", date, [&] { date->setDate(QDate(2010, 1, 1)); }, 0},
        {"a step of the time", time, [&] { time->setFocus(); QTest::keyClick(time, Qt::Key_Up); }, 1},
        {"a step of the date", date, [&] { date->setFocus(); QTest::keyClick(date, Qt::Key_Up); }, 1},
        {"a date set", date, [&] { date->setDate(QDate(2023, 6, 5)); }, 1},
        {"a time set", time, [&] { time->setTime(QTime(7, 5, 0)); }, 1},
        {"Enter after a change", time, [&] { time->setFocus(); QTest::keyClick(time, Qt::Key_Return); }, 0},
    };
    for (const auto& c : cases) {
        const int dateBefore = dateNotices, timeBefore = timeNotices;
        c.act();
        EXPECT_EQ((c.field == date ? dateNotices - dateBefore : timeNotices - timeBefore), c.notices) << c.name;
        EXPECT_EQ((c.field == date ? timeNotices - timeBefore : dateNotices - dateBefore), 0) << c.name;
    }
    EXPECT_EQ(date->date(), QDate(2023, 6, 5));
    EXPECT_EQ(time->time(), QTime(7, 5, 0));
}

// A date typed in full is taken as typed when it is one: a day that the month or year the field shows
// while it is typed has not got (29 February of 2025, the 31st of June) comes back once the month and
// year typed after it have it. A day no typed month and year have is shown as the one Qt gives (the last
// of the month shown when the month was typed) while the user types, and refused when he leaves the
// field: it holds the date it held before again. The field starts at a date set here, in a year without
// 29 February, not at today's.
TEST(DateTimeFields, ADateTypedInFullIsTakenAsTyped)
{
    TypedDateField f;
    QDateEdit* date = f.date;
    const struct {
        const char* name;
        const char* format;
        const char* typed; // from the first part on
        QDate shown;
        QDate left; // after leaving the field
    } cases[] = {
        {"29 February into 2025", "dd.MM.yyyy", "29022024", QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"the 31st into June", "dd.MM.yyyy", "31052024", QDate(2024, 5, 31), QDate(2024, 5, 31)},
        {"29 February of 2025", "dd.MM.yyyy", "29022025", QDate(2025, 2, 28), QDate(2025, 6, 15)},
        {"30 February", "dd.MM.yyyy", "30022024", QDate(2024, 2, 28), QDate(2025, 6, 15)},
        {"the month first", "M/d/yy", "22924", QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"the year first", "yyyy-MM-dd", "20240229", QDate(2024, 2, 29), QDate(2024, 2, 29)},
    };
    for (const auto& c : cases) {
        date->setDisplayFormat(QString::fromLatin1(c.format));
        date->setDate(QDate(2025, 6, 15));
        date->setFocus();
        sim::ClickIntoFirstPart(date);
        sim::KeyClicks(date, sim::InLocaleDigits(date->locale(), QString::fromLatin1(c.typed)));
        EXPECT_EQ(date->date(), c.shown) << c.name << ", shown " << date->text().toStdString();
        f.other->setFocus();
        EXPECT_EQ(date->date(), c.left) << c.name << " after leaving";
    }
}

// A field with limits (a picker kept to the days of some data) takes a date typed in full inside them as
// typed, whatever it would refuse or shorten on the way: the 29th typed into 02.03.2024 while the 2nd is
// the last day allowed (29.03.2024 lies beyond), 29 February typed while the field shows a year without
// it, a month typed before the first day allowed. Whoever listens hears of values inside the limits
// only; a date typed outside them gives way, when the typing ends, to the nearest day inside, a text
// that is no date (30 February) to the date held before, and the limits stand again afterwards.
TEST(DateTimeFields, ADateTypedInFullInsideTheLimitsIsTakenAsTyped)
{
    TypedDateField f;
    QDateEdit* date = f.date;
    QList<QDate> heard;
    QObject::connect(date, &QDateEdit::dateChanged, &f.window, [&](QDate d) { heard.append(d); });
    const struct {
        const char* name;
        const char* format;
        QDate first, last; // the limits
        QDate start;
        const char* typed; // from the first part on
        QDate shown;
    } cases[] = {
        {"the 29th beyond the last day", "dd.MM.yyyy", {2024, 2, 27}, {2024, 3, 2}, {2024, 3, 2}, "29022024",
         {2024, 2, 29}},
        {"29 February from a year without it", "dd.MM.yyyy", {2023, 2, 27}, {2024, 3, 2}, {2023, 2, 27}, "29022024",
         {2024, 2, 29}},
        {"a month before the first day", "dd.MM.yyyy", {2023, 11, 30}, {2024, 3, 2}, {2023, 11, 30}, "29022024",
         {2024, 2, 29}},
        {"the year first", "yyyy-MM-dd", {2023, 2, 27}, {2024, 3, 2}, {2023, 2, 27}, "20240229", {2024, 2, 29}},
        {"the month first", "M/d/yy", {2023, 2, 27}, {2024, 3, 2}, {2023, 3, 31}, "22924", {2024, 2, 29}},
        {"30 February", "dd.MM.yyyy", {2024, 2, 1}, {2024, 3, 2}, {2024, 3, 2}, "30022024", {2024, 3, 2}},
        {"after the last day", "dd.MM.yyyy", {2024, 2, 27}, {2024, 3, 2}, {2024, 2, 28}, "15032024", {2024, 3, 2}},
        {"before the first day", "dd.MM.yyyy", {2024, 2, 27}, {2024, 3, 2}, {2024, 3, 1}, "15012024", {2024, 2, 27}},
    };
    for (const auto& c : cases) {
        date->setDisplayFormat(QString::fromLatin1(c.format));
        date->setDateRange(c.first, c.last);
        date->setDate(c.start);
        heard.clear();
        date->setFocus();
        sim::ClickIntoFirstPart(date);
        sim::KeyClicks(date, sim::InLocaleDigits(date->locale(), QString::fromLatin1(c.typed)));
        f.other->setFocus();
        EXPECT_EQ(date->date(), c.shown) << c.name << ", shown " << date->text().toStdString();
        EXPECT_FALSE(heard.isEmpty()) << c.name;
        if (!heard.isEmpty()) {
            EXPECT_EQ(heard.last(), c.shown) << c.name << ": the last date heard of";
        }
        for (const QDate& d : heard)
            EXPECT_TRUE(c.first <= d && d <= c.last) << c.name << ": heard of "
                                                     << d.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(date->minimumDate(), c.first) << c.name;
        EXPECT_EQ(date->maximumDate(), c.last) << c.name;
    }
}

// A date typed key by key as people write dates in the field's language, after Tab into the field: its
// own separators between the parts (after a part typed in full too), one or two digits for the day and
// the month, a two- or four-digit year whatever the field shows, a month's short name where the field
// shows names. The date typed is the date the field holds. A text that is no date of the field (a day
// its month has not got, a month 13, a year of three digits, another field's separator) is refused:
// when the typing ends the field shows the date it held before again, never another one. The field
// starts in a year without 29 February, in January and in June (where a month's first digit typed makes
// another month than the one shown); its language is set here, not the machine's.
TEST(DateTimeFields, ADateTypedWithItsSeparatorsIsTheDateTyped)
{
    TypedDateField f;
    QDateEdit* date = f.date;
    const QDate refused; // the date held before the typing
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const struct {
        QLocale language;
        const char* format;
        const char* typed;
        QDate held; // after leaving the field
    } cases[] = {
        {german, "dd.MM.yy", "28.02.2024", {2024, 2, 28}},
        {german, "dd.MM.yy", "28.02.24", {2024, 2, 28}},
        {german, "dd.MM.yy", "29.02.2024", {2024, 2, 29}},
        {german, "dd.MM.yy", "3.4.24", {2024, 4, 3}},
        {german, "dd.MM.yy", "280224", {2024, 2, 28}},
        {german, "dd.MM.yyyy", "29.02.2024", {2024, 2, 29}},
        {american, "M/d/yy", "2/28/2024", {2024, 2, 28}},
        {american, "M/d/yy", "2/29/24", {2024, 2, 29}},
        {american, "M/d/yy", "12/31/24", {2024, 12, 31}},
        {QLocale::c(), "d MMM yyyy", "28 Feb 2024", {2024, 2, 28}},
        {QLocale::c(), "d MMM yyyy", "29 Feb 2024", {2024, 2, 29}},
        // No dates: refused.
        {german, "dd.MM.yy", "30.02.2024", refused},
        {german, "dd.MM.yy", "29.02.2025", refused},
        {german, "dd.MM.yy", "28.13.2024", refused},
        {german, "dd.MM.yy", "28.13.24", refused},
        {german, "dd.MM.yy", "28.02.202", refused},
        {american, "M/d/yy", "2-28-24", refused},
        {american, "M/d/yy", "13/1/24", refused},
        {QLocale::c(), "d MMM yyyy", "31 Apr 2024", refused},
    };
    for (const QDate start : {QDate(2025, 1, 15), QDate(2025, 6, 15)}) {
        for (const auto& c : cases) {
            const std::string what = c.language.name().toStdString() + ", " + c.format + ", " + c.typed + ", from "
                                     + start.toString(Qt::ISODate).toStdString();
            const QDate held = c.held.isValid() ? c.held : start;
            date->setLocale(c.language);
            date->setDisplayFormat(QString::fromLatin1(c.format));
            date->setDate(start);
            f.other->setFocus();
            QTest::keyClick(f.other, Qt::Key_Tab);
            ASSERT_TRUE(date->hasFocus()) << what;
            sim::KeyClicks(date, QString::fromLatin1(c.typed));
            f.other->setFocus();
            EXPECT_EQ(date->date(), held) << what << ", shown " << date->text().toStdString();
            EXPECT_EQ(date->text(), c.language.toString(held, QString::fromLatin1(c.format))) << what;
        }
    }
}

// Enter after a text that is no date, in a dialog with a default button: the field shows the date it held
// before again and the dialog stays, so that the user sees the refusal; Enter once more confirms the
// dialog with that date. After a date typed in full, Enter confirms at once.
TEST(DateTimeFields, EnterAfterATextThatIsNoDateShowsTheDateHeldBefore)
{
    const QDate start(2025, 1, 15);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        const char* typed;
        int enters; // until the dialog is confirmed
        QDate held;
    } cases[] = {
        {"30.02.2024", 2, start},
        {"28.13.2024", 2, start},
        {"28.02.2024", 1, {2024, 2, 28}},
    };
    for (const auto& c : cases) {
        QDialog dialog;
        auto* date = new QDateEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->move(0, 40);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        date->setLocale(german);
        date->setDisplayFormat(QStringLiteral("dd.MM.yy"));
        date->setDate(start);
        TakeDatesAsTyped(date);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Tab);
        ASSERT_TRUE(date->hasFocus()) << c.typed;
        sim::KeyClicks(date, QString::fromLatin1(c.typed));
        int enters = 0;
        while (dialog.isVisible() && enters < 3) {
            QTest::keyClick(date, Qt::Key_Return);
            ++enters;
            if (dialog.isVisible()) {
                EXPECT_EQ(date->text(), german.toString(start, QStringLiteral("dd.MM.yy"))) << c.typed;
            }
        }
        EXPECT_EQ(enters, c.enters) << c.typed;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
        EXPECT_EQ(date->date(), c.held) << c.typed;
    }
}
