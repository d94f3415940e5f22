#include "WindowPlacement.h"

#include "DesktopDialogStacking.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// What the placement keeps of one window: a hidden child of the window, gone with it.
class TPlacementState : public QObject {
public:
    explicit TPlacementState(QWidget* Window)
        : QObject(Window)
    {
        setObjectName(QString::fromLatin1(Name));
    }
    static constexpr const char* Name = "zemt_window_placement";

    QPointer<QWidget> owner;
    // Opens the first time centred over this window.
    QPointer<QWidget> firstOver;
    // Placed by the program's code for its next opening.
    bool placed = false;
    // Opened before; where its client area was when it was last closed, and its frame then.
    bool opened = false;
    QPoint kept;
    QMargins frame;
    // Opened where the window system puts it, which it has not done yet.
    bool awaitingWindowSystem = false;
    // A dialog's focus: where its first showing had it (where its code put it, else where the toolkit
    // put it once it was shown: awaited until then), and whether the dialog's code has put it somewhere
    // since the dialog was last closed (its window in the window system tells, watched while it is
    // hidden).
    QPointer<QWidget> firstFocus;
    bool awaitingFirstFocus = false;
    bool focusChosen = false;
    QMetaObject::Connection focusWatch;
};

TPlacementState* findState(const QWidget* Window)
{
    if (!Window)
        return nullptr;
    return dynamic_cast<TPlacementState*>(
        Window->findChild<QObject*>(QString::fromLatin1(TPlacementState::Name), Qt::FindDirectChildrenOnly));
}

TPlacementState& stateOf(QWidget* Window)
{
    if (TPlacementState* s = findState(Window))
        return *s;
    return *new TPlacementState(Window);
}

// The windows the placement looks after: the programs' windows and dialogs, not the toolkit's pop-ups,
// tool tips and the like, which place themselves at the pointer or their control.
bool placeable(const QWidget* Window)
{
    if (!Window || !Window->isWindow())
        return false;
    switch (Window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// The frame's margins as the window system reported them last; none while it has not framed the window.
// (A window just closed still tells the frame it had.)
QMargins reportedMargins(const QWidget* Window)
{
    if (!Window->testAttribute(Qt::WA_WState_Created))
        return {};
    // The window's own account is asked of the window system when it may have changed; the widget's
    // copy of it can lag behind.
    QMargins m;
    if (const QWindow* handle = Window->windowHandle()) {
        m = handle->frameMargins();
    } else {
        const QRect f = Window->frameGeometry();
        const QRect g = Window->geometry();
        m = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }
    // A negative margin is no frame the window system drew.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return {};
    return m;
}

QRect frameOf(const QWidget* Window, const QMargins& Margins)
{
    return Window->geometry().marginsAdded(Margins);
}

// Sets the client area; the size only where it changes, so that a window whose size the toolkit still
// fits to its contents before each opening goes on being fitted.
void applyGeometry(QWidget* Window, const QRect& Client)
{
    const bool resized = Window->testAttribute(Qt::WA_Resized);
    const bool sizeChanges = Client.size() != Window->size();
    Window->setGeometry(Client);
    if (!resized && !sizeChanges)
        Window->setAttribute(Qt::WA_Resized, false);
}

QRect fitted(const QWidget* Window, const QRect& Client, const QMargins& Frame)
{
    const QRect area = AvailableAreaAt(Window, Client.center());
    return FitIntoArea(Client, Frame, area, Window->minimumSize());
}

// Whether Window is Candidate, or Candidate stays above it already: making Window transient for Candidate
// then would make a loop the window system cannot keep.
bool aboveOrSame(const QWidget* Window, const QWidget* Candidate)
{
    if (Window == Candidate)
        return true;
    const QWindow* own = Window->windowHandle();
    for (const QWindow* w = Candidate->windowHandle(); w; w = w->transientParent())
        if (w == own)
            return true;
    return false;
}

// A dialog shown again starts with the focus where its first showing had it (its first field, as a
// rule), not where the user left it: a Cancel left focused would take the first Enter and cancel again,
// and what the user types would go nowhere. A dialog whose own code has put the focus somewhere since it
// was closed keeps that.
void startFocus(QWidget* Window, TPlacementState& s)
{
    QObject::disconnect(s.focusWatch);
    QWidget* now = Window->focusWidget();
    if (!s.opened) {
        s.firstFocus = now;
        s.awaitingFirstFocus = !now;
        return;
    }
    if (s.focusChosen)
        return;
    QWidget* first = s.firstFocus.data();
    if (first && first->isEnabled() && first->isVisibleTo(Window) && first->focusPolicy() != Qt::NoFocus)
        first->setFocus();
    else if (now)
        now->clearFocus(); // the toolkit puts it in the first control again
}

void watchFocus(QWidget* Window, TPlacementState& s)
{
    QObject::disconnect(s.focusWatch);
    s.awaitingFirstFocus = false;
    s.focusChosen = false;
    if (QWindow* handle = Window->windowHandle())
        s.focusWatch = QObject::connect(handle, &QWindow::focusObjectChanged, &s, [Window, &s](QObject* Focus) {
            if (Focus && !Window->isVisible())
                s.focusChosen = true;
        });
}

// The program's windows in the order the user last worked in them, the latest last: those activated on
// the screen (a file dialog the desktop shows in Qt's place is not), for as long as they live.
QList<QPointer<QWidget>>& activatedWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void noteActivated(QWidget* Window)
{
    QList<QPointer<QWidget>>& windows = activatedWindows();
    windows.removeIf([Window](const QPointer<QWidget>& w) { return !w || w == Window; });
    windows.append(Window);
    // A program has a few dozen windows at most.
    while (windows.size() > 64)
        windows.removeFirst();
}

// The window Window stays above: the one it is transient for, else its owner, else its parent's window.
QWidget* windowBelow(const QWidget* Window)
{
    if (const QWindow* handle = Window->windowHandle(); handle && handle->transientParent()) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle->transientParent())
                return w;
    }
    if (const TPlacementState* s = findState(Window); s && s->owner)
        return s->owner->window();
    return Window->parentWidget() ? Window->parentWidget()->window() : nullptr;
}

} // namespace

QRect FitIntoArea(const QRect& Client, const QMargins& Frame, const QRect& Area, const QSize& Minimum)
{
    if (!Area.isValid())
        return Client;
    const int frameWidth = Frame.left() + Frame.right();
    const int frameHeight = Frame.top() + Frame.bottom();
    const int width = std::max(std::min(Client.width(), Area.width() - frameWidth), Minimum.width());
    const int height = std::max(std::min(Client.height(), Area.height() - frameHeight), Minimum.height());
    // The frame moves left or up until its far edge is inside, then right or down until its near edge is:
    // a window larger than the area (its minimum) keeps its title bar on the screen.
    int left = Client.left() - Frame.left();
    int top = Client.top() - Frame.top();
    left = std::max(std::min(left, Area.left() + Area.width() - (width + frameWidth)), Area.left());
    top = std::max(std::min(top, Area.top() + Area.height() - (height + frameHeight)), Area.top());
    return QRect(left + Frame.left(), top + Frame.top(), width, height);
}

QRect CentredOver(const QSize& Client, const QMargins& Frame, const QRect& Target)
{
    const int frameWidth = Client.width() + Frame.left() + Frame.right();
    const int frameHeight = Client.height() + Frame.top() + Frame.bottom();
    const int left = Target.left() + (Target.width() - frameWidth) / 2;
    const int top = Target.top() + (Target.height() - frameHeight) / 2;
    return QRect(left + Frame.left(), top + Frame.top(), Client.width(), Client.height());
}

QMargins FrameMarginsOf(const QWidget* Window)
{
    const QMargins own = reportedMargins(Window);
    if (!own.isNull())
        return own;
    if (const TPlacementState* s = findState(Window); s && !s->frame.isNull())
        return s->frame;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == Window || !placeable(w) || !w->isVisible())
            continue;
        const QMargins other = reportedMargins(w);
        if (!other.isNull())
            return other;
    }
    return {};
}

QRect AvailableAreaAt(const QWidget* Window, const QPoint& Point)
{
    QScreen* screen = QGuiApplication::screenAt(Point);
    if (!screen && Window)
        screen = Window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void PlaceCentredOnScreen(QWidget* Window)
{
    if (!Window)
        return;
    QScreen* screen = Window->screen() ? Window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins frame = FrameMarginsOf(Window);
    const QRect area = screen->availableGeometry();
    applyGeometry(Window, FitIntoArea(CentredOver(Window->size(), frame, area), frame, area, Window->minimumSize()));
    stateOf(Window).placed = true;
}

void PlaceCentredOver(QWidget* Window, const QWidget* Target)
{
    if (!Window)
        return;
    if (!Target) {
        PlaceCentredOnScreen(Window);
        return;
    }
    const QWidget* over = Target->window();
    const QMargins frame = FrameMarginsOf(Window);
    const QRect centred = CentredOver(Window->size(), frame, frameOf(over, FrameMarginsOf(over)));
    applyGeometry(Window, fitted(Window, centred, frame));
    stateOf(Window).placed = true;
}

void KeepInsideScreen(QWidget* Window)
{
    if (!Window)
        return;
    const QRect client = fitted(Window, Window->geometry(), FrameMarginsOf(Window));
    if (client != Window->geometry())
        applyGeometry(Window, client);
}

QWidget* BlockedWindow(const QWidget* Except)
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != Except && modal->isVisible())
        return modal;
    QWidget* const active = QApplication::activeWindow();
    if (active && active != Except && active->isVisible())
        return active;
    // No window of the program is active: one has just closed (a dialog, a message box; the window system
    // activates the next one a moment later), or the user works in another program. The window the one
    // just closed stayed above is the one blocked (the chain of windows below one another is short and has
    // no loops; the bound only guards against a mistake), else the window the user worked in last that is
    // still shown.
    int steps = 0;
    for (QWidget* w = active; w && steps < 32; w = windowBelow(w), ++steps)
        if (w != Except && w->isVisible())
            return w;
    const QList<QPointer<QWidget>>& worked = activatedWindows();
    for (auto w = worked.crbegin(); w != worked.crend(); ++w)
        if (*w && *w != Except && (*w)->isVisible())
            return *w;
    return nullptr;
}

void SetWindowOwner(QWidget* Window, QWidget* Owner)
{
    if (!Window)
        return;
    stateOf(Window).owner = Owner;
    // The window system keeps a window above the one it is transient for only when it is a dialog (X: Qt
    // writes WM_TRANSIENT_FOR for dialogs alone). An owned plain window becomes one, with the title bar
    // buttons it had.
    if (Owner && Window->windowType() == Qt::Window)
        Window->setWindowFlags((Window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowTitleHint
                               | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
}

QWidget* WindowOwner(const QWidget* Window)
{
    const TPlacementState* s = findState(Window);
    return s ? s->owner.data() : nullptr;
}

void SetFirstPlaceCentredOver(QWidget* Window, QWidget* Target)
{
    if (Window)
        stateOf(Window).firstOver = Target;
}

TWindowPlacement::TWindowPlacement()
    : m_desktopDialogs(std::make_unique<TDesktopDialogStacking>())
{
    QCoreApplication::instance()->installEventFilter(this);
}

TWindowPlacement::~TWindowPlacement()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TWindowPlacement::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    // The window system's placement of a window left to it: a window manager may put it partly off the
    // screen (below the bottom, say, where it has room for the title bar only). Where the user moves it
    // later stands.
    if (type == QEvent::Move && Event->spontaneous() && Watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(Watched);
        if (window->isWindow()) {
            if (TPlacementState* s = findState(window); s && s->awaitingWindowSystem) {
                s->awaitingWindowSystem = false;
                KeepInsideScreen(window);
            }
        }
    }
    // Where the toolkit puts the focus in a dialog's first showing: on activation, in the first control
    // of the tab order.
    if (type == QEvent::FocusIn && Watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(Watched);
        if (!widget->isWindow() && widget->window()->isVisible()) {
            if (TPlacementState* s = findState(widget->window()); s && s->awaitingFirstFocus) {
                s->awaitingFirstFocus = false;
                s->firstFocus = widget;
            }
        }
    }
    // The window the user works in, for a modal window that opens while none is active.
    if (type == QEvent::WindowActivate && Watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(Watched);
        if (placeable(window) && !window->testAttribute(Qt::WA_DontShowOnScreen))
            noteActivated(window);
    }
    // A window minimised and restored by the user (a spontaneous hide and show) stays where it is.
    if ((type == QEvent::Show || type == QEvent::Hide) && !Event->spontaneous() && Watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(Watched);
        if (placeable(window)) {
            if (type == QEvent::Show)
                opening(window);
            else
                closing(window);
        }
    }
    return QObject::eventFilter(Watched, Event);
}

void TWindowPlacement::opening(QWidget* Window)
{
    TPlacementState& s = stateOf(Window);

    // Stays above the window it blocks when modal, else above its owner.
    QWidget* above = Window->isModal() ? BlockedWindow(Window) : nullptr;
    if (!above)
        above = s.owner;
    if (above)
        above = above->window();
    if (above && Window->windowHandle() && above->windowHandle() && !aboveOrSame(Window, above))
        Window->windowHandle()->setTransientParent(above->windowHandle());

    if (qobject_cast<QDialog*>(Window))
        startFocus(Window, s);

    const QMargins frame = FrameMarginsOf(Window);
    QRect client;
    if (s.placed) {
        client = Window->geometry();
    } else if (s.opened) {
        client = QRect(s.kept, Window->size());
    } else if (s.firstOver) {
        const QWidget* over = s.firstOver->window();
        client = CentredOver(Window->size(), frame, frameOf(over, FrameMarginsOf(over)));
    } else if (Window->testAttribute(Qt::WA_Moved)) {
        client = Window->geometry();
    } else if (qobject_cast<QDialog*>(Window)) {
        // A dialog opens centred over the window it belongs to, or on the screen.
        const QWidget* parent = Window->parentWidget() ? Window->parentWidget()->window() : nullptr;
        if (parent)
            client = CentredOver(Window->size(), frame, frameOf(parent, FrameMarginsOf(parent)));
        else if (QScreen* screen = Window->screen())
            client = CentredOver(Window->size(), frame, screen->availableGeometry());
    }
    s.placed = false;
    s.opened = true;
    s.awaitingWindowSystem = !client.isValid();

    if (client.isValid()) {
        applyGeometry(Window, fitted(Window, client, frame));
        return;
    }
    // Where the window system puts it; no larger than the screen.
    const QRect area = AvailableAreaAt(Window, Window->geometry().center());
    const QRect fit = FitIntoArea(QRect(area.topLeft(), Window->size()), frame, area, Window->minimumSize());
    if (fit.size() != Window->size())
        Window->resize(fit.size());
}

void TWindowPlacement::closing(QWidget* Window)
{
    TPlacementState& s = stateOf(Window);
    s.awaitingWindowSystem = false;
    if (qobject_cast<QDialog*>(Window))
        watchFocus(Window, s);
    s.kept = Window->geometry().topLeft();
    const QMargins frame = FrameMarginsOf(Window);
    if (!frame.isNull())
        s.frame = frame;
}
