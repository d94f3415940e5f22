#pragma once
// Where the programs' top-level windows open (and where a dialog's focus starts), and which window each
// one stays above.
//
// Placement. A top-level window's pos() is where its frame begins, its geometry() is the client area
// inside the frame; the window system knows the frame (title bar and borders) only once it has framed the
// window. Code that restores the one from the other moves the window by the frame each time it opens,
// lower and lower. Everything here places the client area (setGeometry) and counts the frame in by its
// margins, so that the whole frame lies inside the available area of the window's screen: a window is
// moved up or left as far as needed, and made smaller when the screen is smaller than the window (never
// below its minimum size).
//
// The programs' windows are placed by one TWindowPlacement for the whole program: a window opens the first
// time where its code placed it (kept inside the screen), a dialog the code did not place centred over its
// parent or on the screen, any other window where the window system puts it (no larger than the screen,
// and moved inside it where the window system puts it partly outside);
// a window opened again opens where it was when it was last closed, kept inside the screen. A dialog
// shown again starts with the focus where its first showing had it, unless its code has put the focus
// elsewhere meanwhile.
//
// Owners. A window that shows a running exchange stays above the window it belongs to, and a modal window
// above the window it blocks: the window system keeps a window above the window it is transient for
// (WM_TRANSIENT_FOR on X). An owner here is that relation alone, not a Qt parent: a parented top-level
// would be deleted with its parent and would count among its children; the programs' forms live until
// the end and are found by their own windows' children. TWindowPlacement makes a window transient for
// its owner each time it opens, and a modal window for the window it blocks then; the desktop's own
// dialogs, which are no windows of Qt's, are kept above every window they block by its
// TDesktopDialogStacking (DesktopDialogStacking.h).

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <memory>

class QWidget;
class TDesktopDialogStacking;

// ---- The maths, free of windows

// The client area a window gets so that its frame (Frame: the margins around the client area) lies inside
// Area: Client moved up or left as far as needed, never above or left of the area; made smaller, but not
// below Minimum, where the framed window is larger than the area.
QRect FitIntoArea(const QRect& Client, const QMargins& Frame, const QRect& Area, const QSize& Minimum = QSize(0, 0));

// The client area of a window of size Client whose frame is centred over Target (a frame, or an area).
QRect CentredOver(const QSize& Client, const QMargins& Frame, const QRect& Target);

// ---- Windows

// The margins of the window's frame: the window system's once it has framed the window, else those of a
// framed window of the program (the same window system frames them alike), else none.
QMargins FrameMarginsOf(const QWidget* Window);

// The available area (without task bars and docks) of the screen that Point lies on; the window's own
// screen's when it lies on none.
QRect AvailableAreaAt(const QWidget* Window, const QPoint& Point);

// Place a window for its next opening (also while it is shown): centred on the available area of its
// screen, or centred over Target's frame; kept inside the screen either way.
void PlaceCentredOnScreen(QWidget* Window);
void PlaceCentredOver(QWidget* Window, const QWidget* Target);

// Moves a window, as it stands, inside the available area of its screen (made smaller if it must be).
void KeepInsideScreen(QWidget* Window);

// The window a modal window that opens now blocks: the modal window that is up (other than Except), else
// the active window. While no window is shown active (one has just closed and the window system has not
// yet activated the next, or the user works in another program): the window the one just closed stayed
// above, else the window the user worked in last that is still shown (as the program's TWindowPlacement
// saw the windows activated). None when the program shows no window.
QWidget* BlockedWindow(const QWidget* Except = nullptr);

// Window stays above Owner (is transient for it) whenever it is shown; none: no owner. A plain window
// becomes a dialog to the window system, the kind it keeps above another.
void SetWindowOwner(QWidget* Window, QWidget* Owner);
QWidget* WindowOwner(const QWidget* Window);

// Window opens the first time centred over Target rather than where its kind opens.
void SetFirstPlaceCentredOver(QWidget* Window, QWidget* Target);

// The program's placement of its top-level windows (see above), for as long as it lives; one per program.
class TWindowPlacement : public QObject {
public:
    TWindowPlacement();
    ~TWindowPlacement() override;
    TWindowPlacement(const TWindowPlacement&) = delete;
    TWindowPlacement& operator=(const TWindowPlacement&) = delete;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void opening(QWidget* Window);
    void closing(QWidget* Window);

    std::unique_ptr<TDesktopDialogStacking> m_desktopDialogs;
};
