#pragma once
// The desktop's own dialogs above the windows they block.
//
// On a desktop whose platform theme shows its own file dialog in Qt's place (GTK's on a desktop of the
// GNOME family), the dialog is no window of Qt's: the QDialog the program runs stands in for it among the
// modal windows, hidden, and the window manager learns only the window the desktop's dialog is transient
// for. A click on another window of the program that the dialog blocks as well (the diagram while the main
// window's save dialog is open) makes the window manager raise and activate that window over the dialog,
// where the window ignores every click and the program looks frozen. Qt hands such an activation on to its
// own modal dialogs, but not to a window it does not know.
//
// TDesktopDialogStacking does it for the desktop's dialogs: when the window system activates a window of the
// program that the modal stand-in blocks, it asks the window manager to raise and activate the desktop's
// dialog again (on X: the topmost window of this process that is not Qt's, through _NET_ACTIVE_WINDOW), so
// that the dialog stays above every window it blocks. Elsewhere (no X server, no such dialog) it does
// nothing. The program's TWindowPlacement holds one.

#include <QAbstractNativeEventFilter>

class TDesktopDialogStacking : public QAbstractNativeEventFilter {
public:
    TDesktopDialogStacking();
    ~TDesktopDialogStacking() override;
    TDesktopDialogStacking(const TDesktopDialogStacking&) = delete;
    TDesktopDialogStacking& operator=(const TDesktopDialogStacking&) = delete;

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr* Result) override;
};
