// The modal driver's steps for a window of one class, on Qt's own windows: each meets its window once
// what the steps before queued has been delivered; a dialog closed and shown again at once is a new
// showing; a window of another class, or one that comes when no step is left, is recorded and shut
// without a question of its own, and the rest of the steps dropped.
#include "ModalDriver.h"

#include "WindowSystemInput.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A dialog that asks before it is left by Escape or its close button, as the program's editors do.
class AskingDialog : public QDialog {
public:
    int questions = 0;

    void reject() override
    {
        ++questions;
        if (QMessageBox::question(this, QStringLiteral("Leave"), QStringLiteral("Leave the dialog?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes)
            QDialog::reject();
    }
};

// Should a step not come, the command's windows are shut after a while, so that a failing case ends.
class Watchdog {
public:
    Watchdog()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            while (QWidget* w = QApplication::activeModalWidget())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->QDialog::done(QDialog::Rejected);
                else
                    w->close();
        });
        m_timer.setSingleShot(true);
        m_timer.start(60000);
    }

private:
    QTimer m_timer;
};

// One dialog shown Showings times in a row, no loop run between: how often it was accepted.
QString acceptedOf(int Showings)
{
    QDialog dialog;
    int accepted = 0;
    for (int i = 0; i < Showings; ++i)
        accepted += dialog.exec() == QDialog::Accepted;
    return QString::number(accepted);
}

} // namespace

TEST(ModalDriver, StepsForAClassMeetTheirWindowsAsTheUserDoes)
{
    struct Case {
        const char* what;
        // The command: shows its windows and says what came of them.
        std::function<QString()> command;
        std::function<void(ModalDriver&, QStringList& seen)> steps;
        QString outcome;
        QStringList seen;
        QStringList unexpected;
    };
    const Case cases[] = {
        {"keys queued in one window, then the question they raised, then the window again",
         [] {
             AskingDialog dialog;
             dialog.setObjectName(QStringLiteral("asking"));
             const int result = dialog.exec();
             return QStringLiteral("%1 after %2 questions").arg(result).arg(dialog.questions);
         },
         [](ModalDriver& driver, QStringList& seen) {
             driver.then<QDialog>([&seen](QDialog* d) {
                 seen << (QApplication::activeWindow() == d ? QStringLiteral("active") : QStringLiteral("not active"));
                 QueueWindowSystemKey(d, Qt::Key_Escape);
             });
             // Enter: No, the default.
             driver.then<QMessageBox>([&seen](QMessageBox* box) {
                 seen << box->text();
                 QueueWindowSystemKey(box, Qt::Key_Return);
             });
             driver.then<QDialog>([&seen](QDialog* d) {
                 seen << d->objectName();
                 d->accept();
             });
         },
         QStringLiteral("1 after 1 questions"),
         {QStringLiteral("active"), QStringLiteral("Leave the dialog?"), QStringLiteral("asking")},
         {}},
        {"text typed into an input box before the message it leads to",
         [] {
             bool ok = false;
             const QString typed = QInputDialog::getText(nullptr, QStringLiteral("Index"), QStringLiteral("Index:"),
                                                         QLineEdit::Normal, QString(), &ok);
             QMessageBox::information(nullptr, QStringLiteral("Typed"), ok ? typed : QStringLiteral("cancelled"));
             return typed;
         },
         [](ModalDriver& driver, QStringList& seen) {
             driver.then<QInputDialog>([](QInputDialog* box) {
                 QueueWindowSystemTyping(box, QStringLiteral("17"));
                 QueueWindowSystemKey(box, Qt::Key_Return);
             });
             driver.then<QMessageBox>([&seen](QMessageBox* box) {
                 seen << box->text();
                 box->accept();
             });
         },
         QStringLiteral("17"),
         {QStringLiteral("17")},
         {}},
        {"a dialog closed and shown again with no loop run between",
         [] { return acceptedOf(3); },
         [](ModalDriver& driver, QStringList& seen) {
             for (int i = 0; i < 3; ++i)
                 driver.then<QDialog>([&seen, i](QDialog* d) {
                     seen << QString::number(i);
                     d->accept();
                 });
         },
         QStringLiteral("3"),
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")},
         {}},
        {"a window of another class than the step's: shut without its question, the rest dropped",
         [] {
             AskingDialog dialog;
             const int result = dialog.exec();
             return QStringLiteral("%1 after %2 questions").arg(result).arg(dialog.questions);
         },
         [](ModalDriver& driver, QStringList& seen) {
             driver.then<QInputDialog>([&seen](QInputDialog*) { seen << QStringLiteral("input box"); });
             driver.then<QMessageBox>([&seen](QMessageBox*) { seen << QStringLiteral("message"); });
         },
         QStringLiteral("0 after 0 questions"),
         {},
         {QStringLiteral("QDialog where QInputDialog was to come (step 1)")}},
        {"a window that comes when no step is left",
         [] { return acceptedOf(2); },
         [](ModalDriver& driver, QStringList& seen) {
             driver.then<QDialog>([&seen](QDialog* d) {
                 seen << QStringLiteral("first");
                 d->accept();
             });
         },
         QStringLiteral("1"),
         {QStringLiteral("first")},
         {QStringLiteral("QDialog where none was to come (step 2)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Watchdog watchdog;
        ModalDriver driver;
        QStringList seen;
        c.steps(driver, seen);
        EXPECT_EQ(c.command(), c.outcome);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(driver.unexpected, c.unexpected);
        EXPECT_EQ(driver.pending(), 0);
    }
}

// While several drivers live, only the one made last acts: a driver made for a later showing takes it,
// also while one made before it (its steps used up, or some left) still lives, and once it is gone the one
// before it acts again. Whichever driver's timer fires, the drivers are looked at in the order they were
// made: without the rule the first would take every window, in every run.
TEST(ModalDriver, OnlyTheDriverMadeLastActs)
{
    // One showing of a dialog named Name: whether it was accepted.
    const auto show = [](const char* Name) {
        QDialog dialog;
        dialog.setObjectName(QLatin1String(Name));
        return dialog.exec() == QDialog::Accepted;
    };
    const auto accepting = [](QStringList& Seen, const char* Who) {
        return [&Seen, Who](QWidget* w) {
            Seen << QLatin1String(Who) + QLatin1Char(':') + w->objectName();
            static_cast<QDialog*>(w)->accept();
        };
    };
    struct Case {
        const char* what;
        // Plays the showings with the drivers it makes; what each step saw goes to Seen.
        std::function<void(QStringList& Seen, QStringList& Unexpected)> play;
        QStringList seen;
    };
    const Case cases[] = {
        {"a driver made after one whose steps are used up",
         [&](QStringList& Seen, QStringList& Unexpected) {
             ModalDriver first;
             first.then(accepting(Seen, "first"));
             EXPECT_TRUE(show("one"));
             ModalDriver second;
             second.then<QDialog>(accepting(Seen, "second"));
             EXPECT_TRUE(show("two"));
             Unexpected << first.unexpected << second.unexpected;
         },
         {QStringLiteral("first:one"), QStringLiteral("second:two")}},
        {"a driver made after one with steps left, then gone",
         [&](QStringList& Seen, QStringList& Unexpected) {
             ModalDriver first;
             first.then(accepting(Seen, "first"));
             first.then<QDialog>(accepting(Seen, "first"));
             {
                 ModalDriver second;
                 second.then(accepting(Seen, "second"));
                 EXPECT_TRUE(show("one"));
                 Unexpected << second.unexpected;
             }
             EXPECT_TRUE(show("two"));
             Unexpected << first.unexpected;
             EXPECT_EQ(first.pending(), 1);
         },
         {QStringLiteral("second:one"), QStringLiteral("first:two")}},
        {"a driver made inside another's step, for the windows of that step",
         [&](QStringList& Seen, QStringList& Unexpected) {
             ModalDriver outer;
             outer.then([&](QWidget* w) {
                 Seen << QStringLiteral("outer:") + w->objectName();
                 ModalDriver inner;
                 inner.then(accepting(Seen, "inner"));
                 EXPECT_TRUE(show("inside"));
                 Unexpected << inner.unexpected;
                 static_cast<QDialog*>(w)->accept();
             });
             outer.then<QDialog>(accepting(Seen, "outer"));
             EXPECT_TRUE(show("one"));
             EXPECT_TRUE(show("two"));
             Unexpected << outer.unexpected;
         },
         {QStringLiteral("outer:one"), QStringLiteral("inner:inside"), QStringLiteral("outer:two")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Watchdog watchdog;
        QStringList seen, unexpected;
        c.play(seen, unexpected);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(unexpected, QStringList());
    }
}
