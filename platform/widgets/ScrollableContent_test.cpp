// A dialog whose content scrolls where the screen has no room for it, on the offscreen platform (a screen
// of 800 by 800): where the content fits, the dialog is what it was without the scroll area, pixel for
// pixel, Tab order and all; where it does not, the dialog asks for no more than the screen, and each control
// Tab reaches is scrolled into view.
#include "ScrollableContent.h"

#include "KeyboardWalk.h"
#include "ProgramWindowChecks.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A dialog of Rows rows of a caption and a field, each field MinimumHeight high, and OK and Cancel below.
struct Form : QDialog {
    Form(int Rows, int MinimumHeight)
    {
        auto* grid = new QGridLayout(this);
        for (int r = 0; r < Rows; ++r) {
            grid->addWidget(new QLabel(QStringLiteral("Field %1").arg(r), this), r, 0);
            auto* field = new QLineEdit(this);
            field->setObjectName(QStringLiteral("field%1").arg(r));
            field->setMinimumHeight(MinimumHeight);
            grid->addWidget(field, r, 1);
        }
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("ok"));
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        grid->addWidget(ok, Rows, 0);
        grid->addWidget(cancel, Rows, 1);
    }
    QPushButton* ok;
    QPushButton* cancel;
};

} // namespace

// Content that fits: the same window as without the scroll area.
TEST(ScrollableContent, WhereTheContentFitsTheWindowIsAsItWas)
{
    Form plain(6, 0);
    Form scrolled(6, 0);
    ASSERT_NE(MakeContentScrollable(&scrolled), nullptr);
    EXPECT_EQ(scrolled.sizeHint(), plain.sizeHint());
    EXPECT_EQ(scrolled.minimumSizeHint(), plain.minimumSizeHint());
    // The same tab order, and the same looks.
    QStringList order;
    QImage looks;
    for (Form* form : {&plain, &scrolled}) {
        ShowAndActivate(form);
        form->findChild<QLineEdit*>(QStringLiteral("field0"))->setFocus(Qt::TabFocusReason);
        const QStringList walked = FocusWalk(form, Qt::Key_Tab);
        const QImage shown = form->grab().toImage();
        if (form == &plain) {
            order = walked;
            looks = shown;
        } else {
            EXPECT_EQ(walked, order);
            EXPECT_TRUE(shown == looks) << "the window looks other than without the scroll area";
        }
    }
    EXPECT_EQ(order.size(), 7);
    EXPECT_EQ(scrolled.size(), plain.size());
    EXPECT_EQ(scrolled.minimumSize(), plain.minimumSize());
    auto* area = scrolled.findChild<QScrollArea*>();
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
}

// Content taller than the screen: the window fits the screen, and Tab brings each control into view,
// Shift+Tab too.
TEST(ScrollableContent, WhereItDoesNotEveryControlComesIntoViewWithTheFocus)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Form form(30, 48);
    ASSERT_GT(form.sizeHint().height(), screen.height());
    MakeContentScrollable(&form);
    EXPECT_LE(form.sizeHint().height(), screen.height());
    EXPECT_LE(form.minimumSizeHint().height(), screen.height());
    ShowAndActivate(&form);
    EXPECT_LE(form.height(), screen.height());
    auto* area = form.findChild<QScrollArea*>();
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "room for the vertical scroll bar beside the content";

    const auto inView = [&] {
        const QWidget* f = QApplication::focusWidget();
        const QRect r(f->mapTo(area->viewport(), QPoint(0, 0)), f->size());
        return area->viewport()->rect().contains(r);
    };
    form.findChild<QLineEdit*>(QStringLiteral("field0"))->setFocus(Qt::TabFocusReason);
    QStringList hidden;
    for (int i = 0; i < 40 && !form.cancel->hasFocus(); ++i) {
        TypeKey(&form, Qt::Key_Tab);
        if (!inView())
            hidden << FocusName();
    }
    EXPECT_TRUE(form.cancel->hasFocus());
    for (int i = 0; i < 40 && !form.findChild<QLineEdit*>(QStringLiteral("field0"))->hasFocus(); ++i) {
        TypeBacktab(&form);
        if (!inView())
            hidden << FocusName();
    }
    EXPECT_EQ(hidden, QStringList());
}
