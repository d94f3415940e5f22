#pragma once
// What a user does in a dialog, for the tests of the dialogs: open it through a call that shows it
// modally and act on it, type into a field, choose a name in Qt's file dialog, pick a list entry with the
// keyboard, and compare a written block with the block read before.

#include "ModalDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <array>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace sim {

// Runs Open, which shows a dialog of type D modally; Action plays the user on it and ends with a button.
// Returns whether the dialog was shown (a call that shows nothing leaves the action unused).
template <typename D> bool ActOnModal(const std::function<void()>& Open, const std::function<void(D*)>& Action)
{
    ModalDriver modals;
    bool shown = false;
    modals.then([&](QWidget* window) {
        shown = true;
        auto* dialog = qobject_cast<D*>(window);
        if (!dialog) {
            ADD_FAILURE() << "the modal window is no " << D::staticMetaObject.className();
            return;
        }
        // Focus moves, as a user's do, only in the active window.
        QApplication::setActiveWindow(dialog);
        Action(dialog);
    });
    Open();
    EXPECT_TRUE(modals.unexpected.isEmpty()) << "windows nobody acted on: " << modals.unexpected.join(u',').toStdString();
    return shown;
}

// The user types Text into Widget, whatever the keyboard's layout: each character comes as the key a
// layout that has it sends, with the character as the event's text. So texts of any language (a month's
// name in the machine's language, say) can be typed, where QTest's own typing takes ASCII only.
inline void KeyClicks(QWidget* Widget, const QString& Text)
{
    for (const QChar c : Text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(Widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, Widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

// Text with its ASCII digits written as Locale writes digits (Arabic-Indic ones in Arabic, say): what a
// user of that language types into a field shown in it, and what such a field shows.
inline QString InLocaleDigits(const QLocale& Locale, const QString& Text)
{
    QString out;
    for (const QChar c : Text)
        out += (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? Locale.toString(c.unicode() - '0') : QString(c);
    return out;
}

// Where a date or time field's first part is clicked, in its line edit: between the first two characters
// of its text in reading order (where the text runs right to left, or digits of another script turn it
// round, that is not the left edge).
inline QPoint FirstPartPoint(QLineEdit* Edit)
{
    const int y = Edit->height() / 2;
    int x = 0;
    while (x < Edit->width() && Edit->cursorPositionAt(QPoint(x, y)) != 1)
        ++x;
    return {x, y};
}

// The user clicks into a date or time field's first part, so that it is the one typed into.
inline void ClickIntoFirstPart(QDateTimeEdit* Field)
{
    auto* edit = Field->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, FirstPartPoint(edit));
}

// The user replaces the whole text of a field by typing.
inline void Type(QLineEdit* Edit, const QString& Text)
{
    Edit->setFocus();
    Edit->selectAll();
    if (Text.isEmpty())
        QTest::keyClick(Edit, Qt::Key_Delete);
    else
        QTest::keyClicks(Edit, Text);
}

// The user goes to Folder in Qt's file dialog, types Name into its name field and confirms it. The
// confirmation is queued, as a key would be: a question the dialog puts up then runs its own loop, where
// the test's driver answers it.
inline void TypeIntoFileDialog(QFileDialog* Dialog, const QString& Folder, const QString& Name)
{
    Dialog->setDirectory(Folder);
    auto* edit = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr) << "the file dialog has no name field";
    QApplication::setActiveWindow(Dialog);
    Type(edit, Name);
    QMetaObject::invokeMethod(Dialog, "accept", Qt::QueuedConnection);
}

// The user picks entry Index of a list with the keyboard.
inline void Choose(QComboBox* List, int Index)
{
    QTest::keyClick(List, Qt::Key_Home);
    for (int i = 0; i < Index; ++i)
        QTest::keyClick(List, Qt::Key_Down);
}

// Position -> the bytes expected there; every other byte must be as it was read.
using BlockChanges = std::map<uint16_t, std::vector<uint8_t>>;

template <size_t N>
void ExpectBlock(const std::array<uint8_t, N>& Written, const std::array<uint8_t, N>& Read, const BlockChanges& Changes,
                 const std::string& What)
{
    std::array<uint8_t, N> expected = Read;
    for (const auto& [position, bytes] : Changes)
        for (size_t i = 0; i < bytes.size(); ++i)
            expected.at(position + i) = bytes[i];
    for (size_t i = 0; i < N; ++i)
        EXPECT_EQ(int(Written[i]), int(expected[i])) << What << ", byte " << i;
}

} // namespace sim
