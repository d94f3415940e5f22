// The desktop's own (GTK's) file dialog and a click on another window of the program, on a private X server
// with a window manager, in a GNOME desktop's environment (a child process of this test program): the
// dialog comes back above a window it blocks, and leaves a window it does not block to the user.
#include "DesktopDialogStacking.h"

#include "DesktopFileDialog.h"
#include "ModalDriver.h"
#include "ProgramWindowChecks.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr const char* DesktopChildVariable = "ZEMT_DESKTOP_DIALOG_CHILD";

} // namespace

// The file dialog is owned by the window "Owner"; the user clicks on the window "Other" beside both. A dialog
// run as the programs run theirs (exec) blocks every window of the program: it comes back above the window
// clicked. One that blocks only its owner (open) stays below the window clicked, where the user goes on.
TEST(DesktopDialogStackingChild, DISABLED_ADialogComesBackAboveAWindowItBlocks)
{
    if (!qEnvironmentVariableIsSet(DesktopChildVariable))
        GTEST_SKIP() << "runs only as the child of DesktopDialogStacking.ADialogComesBackAboveAWindowItBlocks";
    const TWindowPlacement placement; // the program's
    QWidget owner(nullptr, Qt::Window);
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.setGeometry(20, 60, 500, 400);
    QWidget other(nullptr, Qt::Window);
    other.setWindowTitle(QStringLiteral("Other"));
    other.setGeometry(560, 60, 500, 300);
    for (QWidget* w : {&owner, &other}) {
        w->show();
        ASSERT_TRUE(Settled(w));
    }

    const struct {
        const char* what;
        bool blocksOther;
    } cases[] = {{"a dialog every window waits for", true}, {"a dialog only its owner waits for", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        QFileDialog dialog(&owner, QStringLiteral("Save"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        quint64 dialogWindow = 0;
        QList<quint64> stacking;
        const auto play = [&](QWidget* w) {
            DesktopFileDialog desktop(qobject_cast<QFileDialog*>(w));
            dialogWindow = desktop.window();
            stacking = desktop.stackingAfterAClickOn(&other, &owner);
            desktop.cancel();
        };
        if (c.blocksOther) {
            ModalDriver modals;
            modals.then(play);
            dialog.exec();
            EXPECT_EQ(modals.pending(), 0);
        } else {
            dialog.open();
            play(&dialog);
        }
        const qsizetype dialogAt = stacking.indexOf(dialogWindow);
        const qsizetype otherAt = stacking.indexOf(quint64(other.winId()));
        ASSERT_GE(dialogAt, 0);
        ASSERT_GE(otherAt, 0);
        if (c.blocksOther)
            EXPECT_GT(dialogAt, otherAt) << "the window clicked came over the dialog";
        else
            EXPECT_LT(dialogAt, otherAt) << "the dialog came over a window the user may work in";
    }
}

TEST(DesktopDialogStacking, ADialogComesBackAboveAWindowItBlocks)
{
    RunWithTheDesktopsFileDialogs("DesktopDialogStackingChild.DISABLED_ADialogComesBackAboveAWindowItBlocks",
                                  DesktopChildVariable);
}
