#include "ZEMT_ZeitraumAuswahl.h"

#include "DayNumber.h"
#include "DialogActions.h"
#include "FixedFormatSettings.h"
#include "Format.h"
#include "KeyboardWalk.h"
#include "Screenshot.h"
#include "WindowSystemInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const TRealTime& t, std::ostream* os)
{
    *os << t.Year << '-' << t.Month << '-' << t.Day << ' ' << t.Hour << ':' << t.Min << ':' << t.Sec;
}

namespace {

TRealTime realTime(int year, int month, int day, int hour, int minute, int second)
{
    TRealTime t;
    t.Year = uint16_t(year);
    t.Month = uint16_t(month);
    t.Day = uint16_t(day);
    t.Hour = uint16_t(hour);
    t.Min = uint16_t(minute);
    t.Sec = uint16_t(second);
    return t;
}

// What the caller's variables hold after one call.
struct Outcome {
    bool shown = false;
    bool result = false;
    uint8_t transfer = 0;
    TRealTime start, stop;
};

// Runs GetTimePeriod with the user's Action; the caller's variables start as markers (transfer 77,
// both times 1999-09-09 09:09:09) so that "left alone" shows.
Outcome period(TPeriodSelectionForm& form, const std::function<void(TPeriodSelectionForm*)>& Action)
{
    Outcome o;
    o.transfer = 77;
    o.start = o.stop = realTime(1999, 9, 9, 9, 9, 9);
    o.shown = sim::ActOnModal<TPeriodSelectionForm>([&] { o.result = form.GetTimePeriod(o.transfer, o.start, o.stop); },
                                                    Action);
    return o;
}

// What a user's change of a picker leaves: its new value (and the picker's change notice).
void setDate(QDateEdit* picker, const QDate& d) { picker->setDate(d); }
void setTime(QTimeEdit* picker, const QTime& t) { picker->setTime(t); }

// The user steps a picker's selected field up by one with the keyboard.
void stepUp(QAbstractSpinBox* picker)
{
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Up);
}

// The user changes the picker's selected field with the arrow keys: up, or down where it is at its top
// (the month of a date in December, say).
void edit(QAbstractSpinBox* picker)
{
    picker->setFocus();
    const QString before = picker->text();
    QTest::keyClick(picker, Qt::Key_Up);
    if (picker->text() == before)
        QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_NE(picker->text(), before) << picker->objectName().toStdString();
}

// The client area as designed (219 by 230), wider only where a text needs it in this font and language:
// every control lies inside, none hides another, and no text is cut.
void expectWholeLayout(const TPeriodSelectionForm& form, const std::string& what)
{
    const int needed = std::max({219, form.AllDataCheckBox->sizeHint().width() + 24,
                                 form.DateFromPicker->sizeHint().width() + 6
                                     + form.TimeFromPicker->sizeHint().width() + 24});
    EXPECT_GE(form.width(), 219) << what;
    EXPECT_LE(form.width(), needed) << what;
    EXPECT_EQ(form.height(), 230) << what;
    const QList<QWidget*> controls = {form.Label2, form.DateFromPicker, form.TimeFromPicker, form.Label3,
                                      form.DateToPicker, form.TimeToPicker, form.AllDataCheckBox, form.OKButton,
                                      form.CancelButton};
    for (QWidget* c : controls) {
        EXPECT_TRUE(form.rect().contains(c->geometry())) << what << ", " << c->objectName().toStdString() << " at "
                                                          << c->geometry().x() << "," << c->geometry().y() << " "
                                                          << c->width() << "x" << c->height();
        EXPECT_GE(c->width(), c->minimumSizeHint().width()) << what << ", " << c->objectName().toStdString();
        for (QWidget* other : controls) {
            if (other != c) {
                EXPECT_FALSE(c->geometry().intersects(other->geometry()))
                    << what << ", " << c->objectName().toStdString() << " and " << other->objectName().toStdString();
            }
        }
    }
    EXPECT_GE(form.AllDataCheckBox->width(), form.AllDataCheckBox->sizeHint().width())
        << what << ", " << form.AllDataCheckBox->sizeHint().width();
}

// The user types Text into a picker: a click into its first part, then the keys.
void type(QDateTimeEdit* picker, const QString& text)
{
    sim::ClickIntoFirstPart(picker);
    sim::KeyClicks(picker, text);
}

} // namespace

TEST(PeriodSelectionForm, LooksAndStartsAsDesigned)
{
    const TDateTime before = Now();
    TPeriodSelectionForm form;
    const TDateTime after = Now();
    EXPECT_EQ(form.objectName(), QStringLiteral("PeriodSelectionForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Select period"));
    expectWholeLayout(form, "the machine's date format and language");
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 255, 102));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Read data from"));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("Read data to"));
    EXPECT_EQ(form.AllDataCheckBox->text(), QStringLiteral("Read all available data from instrument"));
    EXPECT_TRUE(form.AllDataCheckBox->isChecked());
    EXPECT_EQ(form.OKButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.CancelButton->text(), QStringLiteral("Cancel"));

    EXPECT_EQ(form.DateFromPicker->date(), QDate(2010, 1, 1));
    EXPECT_EQ(form.TimeFromPicker->time(), QTime(0, 0, 0));
    // The end: the moment the form was made.
    const TDateTime end = QDateToDayNumber(form.DateToPicker->date())
                          + EncodeTime(form.TimeToPicker->time().hour(), form.TimeToPicker->time().minute(),
                                       form.TimeToPicker->time().second(), form.TimeToPicker->time().msec());
    EXPECT_GE(end, before);
    EXPECT_LE(end, after);
    SaveScreenshot(&form, QStringLiteral("PeriodSelectionForm"));
}

// Dates written long or in other scripts: the dialog grows until no picker's text is cut.
TEST(PeriodSelectionForm, NoPickersTextIsCut)
{
    FixedFormatSettings fixed;
    const struct {
        const char* format;
        QLocale language;
    } cases[] = {
        {"dd.MM.yyyy", QLocale::c()},
        {"dddd, d MMMM yyyy", QLocale::c()},
        {"dddd, d MMMM yyyy", QLocale(QLocale::Russian, QLocale::Russia)},
        {"d MMM yyyy", QLocale(QLocale::Bengali, QLocale::India)},
        {"dd.MM.yyyy", QLocale(QLocale::Arabic, QLocale::Egypt)},
    };
    const QLocale saved;
    for (const auto& c : cases) {
        const std::string what = c.language.name().toStdString() + ", " + c.format;
        FormatSettings().ShortDateFormat = QString::fromLatin1(c.format);
        QLocale::setDefault(c.language);
        TPeriodSelectionForm form;
        QLocale::setDefault(saved);
        EXPECT_EQ(form.DateFromPicker->locale(), c.language) << what;
        expectWholeLayout(form, what);
        if (c.format == std::string("dddd, d MMMM yyyy") && c.language == QLocale::c())
            SaveScreenshot(&form, QStringLiteral("PeriodSelectionForm_long_dates"));
    }
}

TEST(PeriodSelectionForm, EveryPickerUnticksTheAllDataBox)
{
    TPeriodSelectionForm form;
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"start date", [&] { stepUp(form.DateFromPicker); }},
        {"start time", [&] { stepUp(form.TimeFromPicker); }},
        {"end date", [&] { stepUp(form.DateToPicker); }},
        {"end time", [&] { stepUp(form.TimeToPicker); }},
    };
    form.show();
    // Away from the pickers' ends, so that a step up changes the value at any time of day (an end time
    // of now after 23:00 cannot step its hour up).
    for (QDateTimeEdit* picker : {static_cast<QDateTimeEdit*>(form.DateFromPicker), static_cast<QDateTimeEdit*>(form.DateToPicker)})
        picker->setDate(QDate(2020, 6, 15));
    for (QDateTimeEdit* picker : {static_cast<QDateTimeEdit*>(form.TimeFromPicker), static_cast<QDateTimeEdit*>(form.TimeToPicker)})
        picker->setTime(QTime(12, 30, 30));
    for (const Case& c : cases) {
        form.AllDataCheckBox->setChecked(true);
        c.change();
        EXPECT_FALSE(form.AllDataCheckBox->isChecked()) << c.name;
    }
}

// Only what the user changes in a picker's date or time unticks the box: Enter in any picker (which makes
// it read its text again), moving the focus through the pickers and OK leave it ticked, so the read-out
// asks for all data; a date or a time the user edits asks for the period. The same on the dialog made
// once and shown again, and for every date format (two-digit years and month names included).
TEST(PeriodSelectionForm, OnlyTheUsersChangesUntickTheAllDataBox)
{
    struct Case {
        const char* name;
        std::function<void(TPeriodSelectionForm*)> act; // ends with the dialog confirmed
        uint8_t transfer;
    };
    // The key as the user presses it: to the widget that has the keyboard focus.
    auto press = [](TPeriodSelectionForm* f, Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : f, key);
    };
    auto enterIn = [&](std::function<QWidget*(TPeriodSelectionForm*)> picker) {
        return [&, picker](TPeriodSelectionForm* f) {
            picker(f)->setFocus();
            press(f, Qt::Key_Return);
        };
    };
    const Case cases[] = {
        {"Enter in the start date", enterIn([](TPeriodSelectionForm* f) { return f->DateFromPicker; }), TransferAllData},
        {"Enter in the start time", enterIn([](TPeriodSelectionForm* f) { return f->TimeFromPicker; }), TransferAllData},
        {"Enter in the end date", enterIn([](TPeriodSelectionForm* f) { return f->DateToPicker; }), TransferAllData},
        {"Enter in the end time", enterIn([](TPeriodSelectionForm* f) { return f->TimeToPicker; }), TransferAllData},
        {"Enter where the dialog put the focus", [&](TPeriodSelectionForm* f) { press(f, Qt::Key_Return); },
         TransferAllData},
        {"OK clicked", [](TPeriodSelectionForm* f) { QTest::mouseClick(f->OKButton, Qt::LeftButton); },
         TransferAllData},
        {"the focus moved through every picker, then OK",
         [&](TPeriodSelectionForm* f) {
             f->DateFromPicker->setFocus();
             for (int i = 0; i < 6; ++i)
                 press(f, Qt::Key_Tab);
             for (QDateTimeEdit* picker : {static_cast<QDateTimeEdit*>(f->TimeToPicker),
                                           static_cast<QDateTimeEdit*>(f->DateFromPicker)})
                 picker->setFocus();
             QTest::mouseClick(f->OKButton, Qt::LeftButton);
         },
         TransferAllData},
        {"a date edited, then Enter",
         [&](TPeriodSelectionForm* f) {
             edit(f->DateFromPicker);
             press(f, Qt::Key_Return);
         },
         TransferPeriod},
        {"a time edited, then Enter",
         [&](TPeriodSelectionForm* f) {
             edit(f->TimeFromPicker);
             press(f, Qt::Key_Return);
         },
         TransferPeriod},
        {"an end date edited, then OK",
         [&](TPeriodSelectionForm* f) {
             edit(f->DateToPicker);
             QTest::mouseClick(f->OKButton, Qt::LeftButton);
         },
         TransferPeriod},
    };
    FixedFormatSettings fixed;
    for (const char* format : {"dd.MM.yyyy", "yyyy-MM-dd", "M/d/yy", "dd.MM.yy", "d MMM yyyy"}) {
        FormatSettings().ShortDateFormat = QString::fromLatin1(format);
        TPeriodSelectionForm form; // made once, shown for every case
        for (const char* showing : {"first showing", "shown again"}) {
            for (const Case& c : cases) {
                const QDate from = form.DateFromPicker->date();
                const Outcome o = period(form, c.act);
                const std::string what = std::string(format) + ", " + showing + ", " + c.name;
                EXPECT_TRUE(o.shown) << what;
                EXPECT_TRUE(o.result) << what;
                EXPECT_EQ(int(o.transfer), int(c.transfer)) << what;
                // Reading the text again changed no date (a two-digit year keeps its century).
                if (c.transfer == TransferAllData) {
                    EXPECT_EQ(form.DateFromPicker->date(), from) << what;
                    EXPECT_EQ(o.start, realTime(from.year(), from.month(), from.day(), form.TimeFromPicker->time().hour(),
                                                form.TimeFromPicker->time().minute(),
                                                form.TimeFromPicker->time().second()))
                        << what;
                }
            }
        }
    }
}

// The table of what one confirmation or cancellation gives. The pickers are set as a user leaves them,
// the box ticked again by a click or left unticked by the pickers' changes.
TEST(PeriodSelectionForm, WhatTheDialogGives)
{
    struct Case {
        const char* name;
        QDateTime from, to;
        bool tickAll;   // the user ticks the box again after the pickers
        bool confirm;
        bool result;
        uint8_t transfer;
        TRealTime start, stop;
    };
    const TRealTime untouched = realTime(1999, 9, 9, 9, 9, 9);
    const QDateTime june4(QDate(2023, 6, 4), QTime(7, 5, 0));
    const QDateTime june16(QDate(2023, 6, 16), QTime(18, 30, 0));
    const Case cases[] = {
        {"a period", june4, june16, false, true, true, 1, realTime(2023, 6, 4, 7, 5, 0), realTime(2023, 6, 16, 18, 30, 0)},
        {"all data (the period comes along)", june4, june16, true, true, true, 0, realTime(2023, 6, 4, 7, 5, 0),
         realTime(2023, 6, 16, 18, 30, 0)},
        {"end one second after the start", june4, june4.addSecs(1), false, true, true, 1,
         realTime(2023, 6, 4, 7, 5, 0), realTime(2023, 6, 4, 7, 5, 1)},
        {"end equal to the start", june4, june4, false, true, false, 1, untouched, untouched},
        {"end before the start", june16, june4, false, true, false, 1, untouched, untouched},
        {"end before the start, all data ticked", june16, june4, true, true, false, 0, untouched, untouched},
        {"the later date wins over the earlier time", QDateTime(QDate(2023, 6, 4), QTime(23, 59, 59)),
         QDateTime(QDate(2023, 6, 5), QTime(0, 0, 0)), false, true, true, 1, realTime(2023, 6, 4, 23, 59, 59),
         realTime(2023, 6, 5, 0, 0, 0)},
        {"cancelled", june4, june16, false, false, false, 77, untouched, untouched},
    };
    TPeriodSelectionForm form;
    for (const Case& c : cases) {
        const Outcome o = period(form, [&](TPeriodSelectionForm* f) {
            EXPECT_TRUE(f->AllDataCheckBox->isChecked()) << c.name << ": ticked before it shows";
            // The pickers still show the previous case's values: the start is changed in any case.
            setDate(f->DateFromPicker, QDate(2000, 1, 1));
            EXPECT_FALSE(f->AllDataCheckBox->isChecked()) << c.name;
            setDate(f->DateFromPicker, c.from.date());
            setTime(f->TimeFromPicker, c.from.time());
            setDate(f->DateToPicker, c.to.date());
            setTime(f->TimeToPicker, c.to.time());
            if (c.tickAll)
                QTest::mouseClick(f->AllDataCheckBox, Qt::LeftButton);
            QTest::mouseClick(c.confirm ? f->OKButton : f->CancelButton, Qt::LeftButton);
        });
        EXPECT_TRUE(o.shown) << c.name;
        EXPECT_EQ(o.result, c.result) << c.name;
        EXPECT_EQ(int(o.transfer), int(c.transfer)) << c.name;
        EXPECT_EQ(o.start, c.start) << c.name;
        EXPECT_EQ(o.stop, c.stop) << c.name;
    }
}

// The pickers keep the user's values from one read-out to the next; the box is ticked again each time.
TEST(PeriodSelectionForm, KeepsThePickersButTicksTheBoxAgain)
{
    TPeriodSelectionForm form;
    period(form, [](TPeriodSelectionForm* f) {
        setDate(f->DateFromPicker, QDate(2022, 3, 4));
        QTest::mouseClick(f->OKButton, Qt::LeftButton);
    });
    EXPECT_FALSE(form.AllDataCheckBox->isChecked());
    const Outcome o = period(form, [](TPeriodSelectionForm* f) {
        EXPECT_TRUE(f->AllDataCheckBox->isChecked());
        EXPECT_EQ(f->DateFromPicker->date(), QDate(2022, 3, 4));
        QTest::mouseClick(f->OKButton, Qt::LeftButton);
    });
    EXPECT_TRUE(o.result);
    EXPECT_EQ(int(o.transfer), 0);
    EXPECT_EQ(o.start, realTime(2022, 3, 4, 0, 0, 0));
}

// Typing into the pickers works as in any date field: the user clicks into a picker's first part and
// types the digits of each part in turn (or a month's name where the format shows names, "%1" below),
// as the picker's language writes them and a keyboard of that language sends them; the date and the
// time typed are what the dialog gives. The pickers' language is set here, so that the test is the same
// on every machine: languages with names and digits of other scripts, and one written right to left.
TEST(PeriodSelectionForm, DatesAndTimesAreTyped)
{
    FixedFormatSettings fixed;
    const struct {
        const char* format;
        const char* from;
        const char* to;
    } cases[] = {
        {"dd.MM.yyyy", "05062023", "16062023"},
        {"yyyy-MM-dd", "20230605", "20230616"},
        {"M/d/yy", "6523", "61623"},
        {"dd.MM.yy", "050623", "160623"},
        {"d MMM yyyy", "5%12023", "16%12023"},
    };
    const QLocale languages[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                 QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::Japanese, QLocale::Japan),
                                 QLocale(QLocale::Korean, QLocale::SouthKorea), QLocale(QLocale::Arabic, QLocale::Egypt),
                                 QLocale(QLocale::Hebrew, QLocale::Israel)};
    for (const QLocale& language : languages) {
        for (const auto& c : cases) {
            const std::string what = language.name().toStdString() + ", " + c.format;
            FormatSettings().ShortDateFormat = QString::fromLatin1(c.format);
            TPeriodSelectionForm form;
            for (QWidget* picker : {static_cast<QWidget*>(form.DateFromPicker), static_cast<QWidget*>(form.TimeFromPicker),
                                    static_cast<QWidget*>(form.DateToPicker), static_cast<QWidget*>(form.TimeToPicker)})
                picker->setLocale(language);
            auto typed = [&](const char* keys) {
                QStringList parts = QString::fromLatin1(keys).split(QStringLiteral("%1"));
                for (QString& part : parts)
                    part = sim::InLocaleDigits(language, part);
                return parts.join(language.monthName(6, QLocale::ShortFormat));
            };
            QString shown;
            const Outcome o = period(form, [&](TPeriodSelectionForm* f) {
                type(f->DateFromPicker, typed(c.from));
                type(f->TimeFromPicker, typed("070500"));
                type(f->DateToPicker, typed(c.to));
                type(f->TimeToPicker, typed("183015"));
                shown = f->DateFromPicker->text() + QLatin1Char(' ') + f->TimeFromPicker->text() + QStringLiteral(" - ")
                        + f->DateToPicker->text() + QLatin1Char(' ') + f->TimeToPicker->text();
                EXPECT_FALSE(f->AllDataCheckBox->isChecked()) << what;
                QTest::mouseClick(f->OKButton, Qt::LeftButton);
            });
            EXPECT_TRUE(o.result) << what << ", shown " << shown.toStdString();
            EXPECT_EQ(int(o.transfer), int(TransferPeriod)) << what;
            EXPECT_EQ(o.start, realTime(2023, 6, 5, 7, 5, 0)) << what << ", shown " << shown.toStdString();
            EXPECT_EQ(o.stop, realTime(2023, 6, 16, 18, 30, 15)) << what << ", shown " << shown.toStdString();
        }
    }
}

// 29 February typed into the end date key by key while the picker shows a year without one (2025, set
// here rather than today's date): the period ends on the day typed, and that is what the read-out is
// asked for.
TEST(PeriodSelectionForm, TheLeapDayIsTakenAsTyped)
{
    FixedFormatSettings fixed;
    TPeriodSelectionForm form;
    form.DateToPicker->setDate(QDate(2025, 6, 15));
    form.TimeToPicker->setTime(QTime(18, 30, 15));
    QString shown;
    const QLocale language = form.DateToPicker->locale();
    const Outcome o = period(form, [&](TPeriodSelectionForm* f) {
        type(f->DateToPicker, sim::InLocaleDigits(language, QStringLiteral("29022024")));
        shown = f->DateToPicker->text();
        QTest::mouseClick(f->OKButton, Qt::LeftButton);
    });
    EXPECT_EQ(shown, sim::InLocaleDigits(language, QStringLiteral("29.02.2024")));
    EXPECT_TRUE(o.result);
    EXPECT_EQ(int(o.transfer), int(TransferPeriod));
    EXPECT_EQ(o.start, realTime(2010, 1, 1, 0, 0, 0));
    EXPECT_EQ(o.stop, realTime(2024, 2, 29, 18, 30, 15));
}

// The user enters each date picker with Tab, as the keyboard goes through the dialog, types a date as
// people write dates in the picker's language (its separators, a two- or four-digit year, a month's short
// name), and confirms with OK: the period the read-out is asked for is the one typed. A text that is no
// date (30 February) is refused: the picker shows the date it held before again, and that is the date
// the dialog gives. The pickers' language is set here, and the end starts at a date set here, not today.
TEST(PeriodSelectionForm, DatesTypedWithTheirSeparatorsAreThePeriod)
{
    FixedFormatSettings fixed;
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const struct {
        QLocale language;
        const char* format;
        const char* from;
        const char* to;
        QDate start, stop;
    } cases[] = {
        {german, "dd.MM.yy", "28.02.2024", "29.02.24", {2024, 2, 28}, {2024, 2, 29}},
        {german, "dd.MM.yy", "29.02.2024", "3.3.24", {2024, 2, 29}, {2024, 3, 3}},
        {german, "dd.MM.yyyy", "28.02.2024", "29.02.2024", {2024, 2, 28}, {2024, 2, 29}},
        {american, "M/d/yy", "2/28/2024", "2/29/24", {2024, 2, 28}, {2024, 2, 29}},
        {american, "M/d/yy", "12/31/23", "12/31/24", {2023, 12, 31}, {2024, 12, 31}},
        {QLocale::c(), "d MMM yyyy", "28 Feb 2024", "29 Feb 2024", {2024, 2, 28}, {2024, 2, 29}},
        {german, "dd.MM.yy", "30.02.2024", "29.02.24", {2010, 1, 1}, {2024, 2, 29}},
    };
    // Tab, as often as it takes to reach Picker: through the parts of the pickers on the way.
    auto tabInto = [](QWidget* picker) {
        for (int i = 0; i < 12 && QApplication::focusWidget() != picker; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == picker;
    };
    for (const auto& c : cases) {
        const std::string what = c.language.name().toStdString() + ", " + c.format + ", " + c.from + " - " + c.to;
        FormatSettings().ShortDateFormat = QString::fromLatin1(c.format);
        TPeriodSelectionForm form;
        form.DateFromPicker->setLocale(c.language);
        form.DateToPicker->setLocale(c.language);
        form.DateToPicker->setDate(QDate(2025, 6, 15));
        form.TimeToPicker->setTime(QTime(18, 30, 15));
        QString shown;
        const Outcome o = period(form, [&](TPeriodSelectionForm* f) {
            f->CancelButton->setFocus();
            ASSERT_TRUE(tabInto(f->DateFromPicker)) << what;
            sim::KeyClicks(f->DateFromPicker, QString::fromLatin1(c.from));
            ASSERT_TRUE(tabInto(f->DateToPicker)) << what;
            sim::KeyClicks(f->DateToPicker, QString::fromLatin1(c.to));
            QTest::mouseClick(f->OKButton, Qt::LeftButton);
            shown = f->DateFromPicker->text() + QStringLiteral(" - ") + f->DateToPicker->text();
        });
        EXPECT_TRUE(o.result) << what;
        EXPECT_EQ(int(o.transfer), int(TransferPeriod)) << what;
        EXPECT_EQ(o.start, realTime(c.start.year(), c.start.month(), c.start.day(), 0, 0, 0)) << what << ", shown "
                                                                                            << shown.toStdString();
        EXPECT_EQ(o.stop, realTime(c.stop.year(), c.stop.month(), c.stop.day(), 18, 30, 15)) << what << ", shown "
                                                                                           << shown.toStdString();
        const QString format = QString::fromLatin1(c.format);
        EXPECT_EQ(shown, c.language.toString(c.start, format) + QStringLiteral(" - ") + c.language.toString(c.stop, format))
            << what;
    }
}

// A click on OK while a date picker holds a text that is no date (a day its month has not got, a month 13,
// a year of three digits) does not confirm the dialog: the picker refuses the text, shows the date it held
// before and keeps the focus, so that the user sees the refusal before anything is read out. A second
// click on OK then confirms with the dates the pickers show; a date typed again after the refusal is the
// one the dialog gives. The keys and the clicks come as the window system hands them to the program,
// through the dialog's running loop; the pickers' language and the end's first date are set here.
TEST(PeriodSelectionForm, AClickOnOKAfterATextThatIsNoDateOnlyShowsTheRefusal)
{
    FixedFormatSettings fixed;
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const struct {
        QLocale language;
        const char* format;
        bool end; // typed into the end's date picker, else into the start's
        const char* typed;
    } cases[] = {
        {german, "dd.MM.yy", false, "30.02.2024"},
        {german, "dd.MM.yy", true, "28.13.24"},
        {german, "dd.MM.yy", true, "31.04.24"},
        {german, "dd.MM.yy", false, "29.02.2023"},
        {german, "dd.MM.yy", true, "28.02.202"},
        {german, "dd.MM.yyyy", true, "30.02.2024"},
        {american, "M/d/yy", false, "2/30/24"},
        {american, "M/d/yy", true, "4/31/2024"},
        {QLocale::c(), "d MMM yyyy", true, "30 Feb 2024"},
    };
    const QDate start(2010, 1, 1);
    const QDate end(2025, 6, 15);
    const QDate typedAgain(2024, 2, 29);
    // Everything queued so far taken by the dialog's loop.
    auto deliver = [] {
        while (!WindowSystemQueueEmpty())
            QApplication::processEvents();
        QApplication::processEvents();
    };
    // The first click on OK near its left edge, the second near its right: two clicks in a row at one
    // spot could make a double click, by how quickly they come.
    auto clickOK = [&](TPeriodSelectionForm* f, bool first) {
        const QRect r = f->OKButton->rect();
        QueueWindowSystemClick(f->OKButton, QPoint(first ? r.left() + r.width() / 4 : r.right() - r.width() / 4,
                                                   r.center().y()));
        deliver();
    };
    for (const auto& c : cases) {
        for (const bool again : {false, true}) {
            const std::string what = c.language.name().toStdString() + ", " + c.format + ", " + c.typed
                                     + (c.end ? " into the end" : " into the start")
                                     + (again ? ", a date typed again" : ", OK again");
            const QString format = QString::fromLatin1(c.format);
            FormatSettings().ShortDateFormat = format;
            TPeriodSelectionForm form;
            form.DateFromPicker->setLocale(c.language);
            form.DateToPicker->setLocale(c.language);
            form.DateToPicker->setDate(end);
            form.TimeToPicker->setTime(QTime(18, 30, 15));
            QDateEdit* picker = c.end ? form.DateToPicker : form.DateFromPicker;
            const QDate before = c.end ? end : start;
            bool openAfterFirstOK = false;
            bool focusKept = false;
            QString shown;
            const Outcome o = period(form, [&](TPeriodSelectionForm* f) {
                ASSERT_TRUE(QTest::qWaitForWindowActive(f)) << what;
                f->CancelButton->setFocus();
                for (int i = 0; i < 12 && !picker->hasFocus(); ++i)
                    TypeKey(f, Qt::Key_Tab);
                ASSERT_TRUE(picker->hasFocus()) << what;
                QueueWindowSystemTyping(f, QString::fromLatin1(c.typed));
                deliver();
                clickOK(f, true);
                openAfterFirstOK = f->isVisible();
                focusKept = picker->hasFocus();
                shown = picker->text();
                if (!openAfterFirstOK)
                    return;
                if (again) {
                    // The user clicks into the picker's first part and types a date.
                    auto* edit = picker->findChild<QLineEdit*>();
                    QueueWindowSystemClick(edit, sim::FirstPartPoint(edit));
                    QueueWindowSystemTyping(f, c.language.toString(typedAgain, format));
                    deliver();
                }
                clickOK(f, false);
                // Left open, it is cancelled here, so that the test goes on.
                if (f->isVisible())
                    f->reject();
            });
            EXPECT_TRUE(openAfterFirstOK) << what;
            EXPECT_TRUE(focusKept) << what;
            EXPECT_EQ(shown, c.language.toString(before, format)) << what;
            EXPECT_TRUE(o.result) << what;
            const QDate given = again ? typedAgain : before;
            const TRealTime expected = c.end ? realTime(given.year(), given.month(), given.day(), 18, 30, 15)
                                             : realTime(given.year(), given.month(), given.day(), 0, 0, 0);
            EXPECT_EQ(c.end ? o.stop : o.start, expected) << what;
            EXPECT_EQ(c.end ? o.start : o.stop, c.end ? realTime(2010, 1, 1, 0, 0, 0) : realTime(2025, 6, 15, 18, 30, 15))
                << what;
        }
    }
}
