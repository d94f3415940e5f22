#pragma once
// The desktop's own file dialog, as most users of the programs see it: on a desktop of the GNOME family
// (XDG_CURRENT_DESKTOP=GNOME, also Cinnamon, MATE, XFCE) Qt's GTK platform theme (Debian:
// qt6-gtk-platformtheme, which Debian's Qt recommends) shows GTK's file dialog in place of Qt's own. That
// dialog is no Qt widget: the QFileDialog the program opens stays off the screen (it stands for the
// desktop's dialog among Qt's modal windows, where a ModalDriver finds it), and the user's keys reach the
// desktop's window through the X server (XTest input sent by xdotool; Debian: xdotool).
//
// RunWithTheDesktopsFileDialogs runs a disabled test of this test program as a child on a private X
// server with a window manager, in the environment of such a desktop; DesktopFileDialog plays the user on
// the desktop's dialog in that child.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QList>

class QFileDialog;
class QWidget;

// Whether the GTK theme and xdotool are installed (besides Xvfb and the window manager).
bool DesktopFileDialogsInstalled();

// RunOnAFramedScreen (ProgramWindowChecks.h) in a GNOME desktop's environment: the child's file dialogs
// are GTK's. Skipped where Xvfb, the window manager, the GTK theme or xdotool is not installed, unless the
// screen tests are required (ZEMT_REQUIRE_XVFB=1).
void RunWithTheDesktopsFileDialogs(const char* Test, const char* ChildVariable);

// The user on the desktop's dialog that stands behind Dialog (a QFileDialog the program has opened, on its
// way to the screen): waits (long) until the dialog shows; a failure of the test when it does not, or when
// Dialog is Qt's own dialog on the screen.
class DesktopFileDialog {
public:
    explicit DesktopFileDialog(QFileDialog* Dialog);

    // Whether the desktop's dialog came up; its X window.
    bool shown() const { return m_window != 0; }
    quint64 window() const { return m_window; }
    // Its WM_TRANSIENT_FOR as xprop writes it ("window id # 0x400006"); empty when it has none.
    QString transientFor() const;
    // The title the window manager shows on its frame; empty when it has none.
    QString title() const;
    // Where it is on the screen.
    QRect geometry() const;

    // The user types Path into the name field (an open dialog's location field) in place of what it holds
    // and presses Return once the field shows it, and the dialog closes. GTK completes a name in the field
    // with what the names in its folder that begin with it have in common (files its filter shows, and
    // folders), also once it has read the folder, after the name was typed: a test where the typed name
    // would be completed ("keep" where "keep.zmtx" exists) puts a folder beside it that keeps the name as
    // typed ("keepsake"). A question of the desktop's own dialog that comes up meanwhile is recorded in questions and
    // cancelled with Escape, and then the dialog too: the call returns with the dialog closed.
    void typeName(const QString& Path);
    // The user presses Escape: the dialog closes without a name.
    void cancel();

    // The user makes the dialog smaller (600 by 400), moves it to the screen's lower right and clicks on
    // Window (a window of the program) where neither the dialog nor the window Beside (the dialog's owner,
    // say) covers it. Returns the window manager's stacking order (StackingOrder) once it has handled the
    // click, with which it gives Window the keys, and what the program asked of it then; empty, and a
    // failure of the test, where the click found no place or did not reach Window.
    QList<quint64> stackingAfterAClickOn(const QWidget* Window, const QWidget* Beside);

    // The desktop dialog's own questions (overwrite confirmations), one entry each.
    QStringList questions;

private:
    // Presses Key (Return, Escape) in the dialog until it closes. A key that only closes GTK's list of
    // completions under the name field is pressed again, as a user does; the keys reach the desktop's
    // dialog alone (it holds the focus, and its window is gone once it has taken one). A question of its
    // own is recorded, answered with Escape, and the dialog cancelled.
    void pressUntilClosed(const QString& Key);
    bool focus();

    QPointer<QFileDialog> m_dialog;
    quint64 m_window = 0;
};

// The managed windows of the screen from bottom to top (the window manager's stacking order).
QList<quint64> StackingOrder();

// Runs xdotool with Arguments on this process's display; whether it succeeded.
bool Xdotool(const QStringList& Arguments);
