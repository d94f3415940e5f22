#pragma once
// Numbers typed into a field key by key as a user types them, for the tests of the windows whose number
// fields are read at every change: the texts on the way to each number (a lone sign, a trailing
// separator, an emptied field, an exponent letter) come one by one, and every modal window that shows
// meanwhile (a message box would take the keys that follow) is recorded with its text and closed.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <vector>

// The keys ('<' is Backspace) typed over a field's selected text, and the number they end on.
struct TTypedNumber {
    const char* keys;
    double number;
};

// Negative and decimal numbers with either separator, an exponent, a field emptied with Backspace
// (the first one takes the selected text away) and typed again, a lone separator typed first.
inline const std::vector<TTypedNumber>& TypedNumbers()
{
    static const std::vector<TTypedNumber> cases = {
        {"-0,75", -0.75}, {"-0.75", -0.75}, {"40.5", 40.5}, {"40,5", 40.5},
        {"1e3", 1000},    {"<-3", -3},      {"12<<,5", 0.5},
    };
    return cases;
}

// What the modal windows that showed while Act ran said (a message box's text, another window's
// name); each was closed at once, so that Act goes on as a test's keys would go into the window. The
// windows open before (the dialog typed into, shown modally itself) are left alone.
template <typename F> QStringList ModalsDuring(F&& Act)
{
    QStringList seen;
    QList<QPointer<QWidget>> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before << w;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || before.contains(window))
            return;
        auto* box = qobject_cast<QMessageBox*>(window);
        seen << (box ? box->text() : window->objectName());
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    });
    poll.start();
    Act();
    // What a key left for the loop (a report once the focus has moved on) comes now.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    return seen;
}

// Types Keys into Edit as a user does: the field focused, its text selected, then key by key.
inline void TypeKeys(QLineEdit* Edit, const char* Keys)
{
    Edit->setFocus();
    Edit->selectAll();
    for (const char* k = Keys; *k; ++k) {
        if (*k == '<')
            QTest::keyClick(Edit, Qt::Key_Backspace);
        else
            QTest::keyClick(Edit, *k);
    }
}
