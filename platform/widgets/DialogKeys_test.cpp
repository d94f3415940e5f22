// Return in a dialog, typed as the window system hands keys over: in a field it presses the dialog's
// default button, or nothing where the dialog names none, whichever button had the focus before; on a
// button with the focus it presses that button.
#include "DialogKeys.h"

#include "KeyboardWalk.h"
#include "ModalDriver.h"
#include "ReturnInAField.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A field, then "Open..." and CANCEL, and OK when the dialog has one, in that tab order; Open and OK
// confirm the dialog with results of their own, CANCEL rejects it.
struct Dialog : QDialog {
    explicit Dialog(bool WithOk)
    {
        setObjectName(QStringLiteral("dialog"));
        field = new QLineEdit(QStringLiteral("60"), this);
        field->setObjectName(QStringLiteral("field"));
        open = new QPushButton(QStringLiteral("Open..."), this);
        open->setObjectName(QStringLiteral("open"));
        cancel = new QPushButton(QStringLiteral("CANCEL"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(open);
        buttons->addWidget(cancel);
        if (WithOk) {
            ok = new QPushButton(QStringLiteral("OK"), this);
            ok->setObjectName(QStringLiteral("ok"));
            ok->setDefault(true);
            buttons->addWidget(ok);
            connect(ok, &QPushButton::clicked, this, [this] { done(OkResult); });
        }
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(field);
        layout->addLayout(buttons);
        connect(open, &QPushButton::clicked, this, [this] { done(OpenResult); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    static constexpr int OpenResult = 5;
    static constexpr int OkResult = 7;
    QLineEdit* field;
    QPushButton* open;
    QPushButton* cancel;
    QPushButton* ok = nullptr;
};

// How the dialog was left: "open", "cancelled", "opened" (Open pressed), "confirmed" (OK pressed).
QString Outcome(const QDialog& D, bool Open)
{
    if (Open)
        return QStringLiteral("open");
    switch (D.result()) {
    case Dialog::OpenResult:
        return QStringLiteral("opened");
    case Dialog::OkResult:
        return QStringLiteral("confirmed");
    default:
        return QStringLiteral("cancelled");
    }
}

} // namespace

TEST(ReturnInADialog, PressesTheDefaultButtonFromAFieldAndAFocusedButtonOnItself)
{
    enum Where { InTheField, AfterVisitingTheButtons, OnCancel, OnOpen };
    const struct {
        const char* name;
        bool withOk;
        Where where;
        const char* outcome;
        const char* text;
    } cases[] = {
        {"no default, Return in the field", false, InTheField, "open", "45"},
        {"no default, Return in the field after Tab went over the buttons", false, AfterVisitingTheButtons, "open", "45"},
        {"no default, Return on CANCEL", false, OnCancel, "cancelled", "45"},
        {"no default, Return on Open", false, OnOpen, "opened", "45"},
        {"OK default, Return in the field", true, InTheField, "confirmed", "45"},
        {"OK default, Return in the field after Tab went over the buttons", true, AfterVisitingTheButtons, "confirmed", "45"},
        {"OK default, Return on CANCEL", true, OnCancel, "cancelled", "45"},
    };
    for (const auto& c : cases) {
        Dialog dialog(c.withOk);
        ModalDriver driver;
        QString outcome, text;
        driver.then([&](QWidget*) {
            QApplication::setActiveWindow(&dialog);
            dialog.field->setFocus(Qt::TabFocusReason);
            dialog.field->selectAll();
            QueueWindowSystemTyping(&dialog, QStringLiteral("45"));
            if (c.where == AfterVisitingTheButtons) {
                QueueWindowSystemKey(&dialog, Qt::Key_Tab);
                QueueWindowSystemKey(&dialog, Qt::Key_Tab);
                QueueWindowSystemKey(&dialog, Qt::Key_Backtab, Qt::ShiftModifier);
                QueueWindowSystemKey(&dialog, Qt::Key_Backtab, Qt::ShiftModifier);
            }
            while (!WindowSystemQueueEmpty())
                QApplication::processEvents();
            if (c.where == OnCancel)
                dialog.cancel->setFocus(Qt::TabFocusReason);
            if (c.where == OnOpen)
                dialog.open->setFocus(Qt::TabFocusReason);
            TypeKey(&dialog, Qt::Key_Return);
            outcome = Outcome(dialog, dialog.isVisible());
            text = dialog.field->text();
            if (dialog.isVisible())
                dialog.done(QDialog::Rejected);
        });
        dialog.exec();
        EXPECT_EQ(outcome.toStdString(), c.outcome) << c.name;
        EXPECT_EQ(text.toStdString(), c.text) << c.name;
        EXPECT_TRUE(driver.unexpected.isEmpty()) << c.name;
    }
}

// A question whose default is No still answers No to Return, Yes to Return on Yes.
TEST(ReturnInADialog, AQuestionKeepsItsDefaultAnswer)
{
    for (const bool onYes : {false, true}) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Save file"), QStringLiteral("File already exists, overwrite?"),
                        QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        ModalDriver driver;
        driver.then([&](QWidget*) {
            QApplication::setActiveWindow(&box);
            if (onYes)
                box.button(QMessageBox::Yes)->setFocus(Qt::TabFocusReason);
            TypeKey(&box, Qt::Key_Return);
        });
        EXPECT_EQ(box.exec(), onYes ? QMessageBox::Yes : QMessageBox::No) << onYes;
        EXPECT_TRUE(driver.unexpected.isEmpty());
    }
}
