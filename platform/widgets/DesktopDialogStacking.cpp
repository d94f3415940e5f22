#include "DesktopDialogStacking.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <vector>

#include <unistd.h>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* C, const char* Name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(qstrlen(Name)), Name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The 32-bit values of a window's property of the given type; none where it is not set.
std::vector<uint32_t> values(xcb_connection_t* C, xcb_window_t Window, xcb_atom_t Property, xcb_atom_t Type)
{
    std::vector<uint32_t> result;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(C, xcb_get_property(C, 0, Window, Property, Type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        result.assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return result;
}

// The modal window that stands in for a dialog of the desktop's, hidden; none while Qt shows its own.
QWidget* desktopDialogStandIn()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() && modal->testAttribute(Qt::WA_DontShowOnScreen) ? modal : nullptr;
}

// Whether Modal blocks the top-level window Window of the program.
bool blocks(const QWidget* Modal, const QWindow* Window)
{
    if (Modal->windowHandle() == Window)
        return false;
    if (Modal->windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWidget* w = Modal->parentWidget(); w; w = w->window()->parentWidget())
        if (w->window()->windowHandle() == Window)
            return true;
    return false;
}

// The program's top-level window that has the X window Id; none when it is not Qt's.
QWindow* programWindow(xcb_window_t Id)
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->handle() && xcb_window_t(w->winId()) == Id)
            return w;
    return nullptr;
}

// Asks the window manager to raise and activate the topmost window of this process that the window manager
// manages and Qt does not know: the desktop's dialog (or a question of its own above it).
void activateDesktopDialog(xcb_connection_t* C, xcb_window_t Root)
{
    const xcb_atom_t stacking = atom(C, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t pid = atom(C, "_NET_WM_PID");
    const xcb_atom_t active = atom(C, "_NET_ACTIVE_WINDOW");
    if (stacking == XCB_ATOM_NONE || pid == XCB_ATOM_NONE || active == XCB_ATOM_NONE)
        return;
    const std::vector<uint32_t> clients = values(C, Root, stacking, XCB_ATOM_WINDOW);
    const uint32_t ours = uint32_t(::getpid());
    for (auto c = clients.rbegin(); c != clients.rend(); ++c) {
        if (programWindow(*c) || values(C, *c, pid, XCB_ATOM_CARDINAL) != std::vector<uint32_t>{ours})
            continue;
        // Asked as a pager asks, on the user's behalf: the user's click is what brings the dialog back, and
        // a request in the program's own name would need the time of that click, which the window manager
        // may deem too old for a window the user has just left.
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = *c;
        message.type = active;
        message.data.data32[0] = 2; // a pager's request
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(C, 0, Root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(C);
        return;
    }
}

} // namespace

TDesktopDialogStacking::TDesktopDialogStacking() { QCoreApplication::instance()->installNativeEventFilter(this); }

TDesktopDialogStacking::~TDesktopDialogStacking()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool TDesktopDialogStacking::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*)
{
    if (EventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_IN)
        return false;
    // The window manager gave the keys to one of the program's windows; a move of the focus inside the
    // window, or one that follows only the pointer, activates nothing.
    const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB
        || focus->detail == XCB_NOTIFY_DETAIL_INFERIOR || focus->detail >= XCB_NOTIFY_DETAIL_POINTER)
        return false;
    QWidget* standIn = desktopDialogStandIn();
    QWindow* window = standIn ? programWindow(focus->event) : nullptr;
    if (!window || !blocks(standIn, window))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t* const c = x11->connection();
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, focus->event), nullptr);
    if (tree)
        activateDesktopDialog(c, tree->root);
    std::free(tree);
    return false;
}
