#include "DesktopFileDialog.h"

#include "ProgramWindowChecks.h"
#include "XvfbScreen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QAbstractNativeEventFilter>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <xcb/xcb.h>

namespace {

// Limits only: a loaded machine running sanitizer builds may be slow to show a dialog or run a tool.
constexpr int ShowLimitMs = 60000;
constexpr int ToolLimitMs = 60000;

// What a tool wrote on its standard output; empty when it failed.
QString toolOutput(const QString& Program, const QStringList& Arguments, bool* Ok = nullptr)
{
    QProcess tool;
    tool.start(Program, Arguments);
    const bool finished = tool.waitForFinished(ToolLimitMs);
    const bool ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (!finished) {
        tool.kill();
        tool.waitForFinished(ToolLimitMs);
    }
    if (Ok)
        *Ok = ok;
    return ok ? QString::fromLocal8Bit(tool.readAllStandardOutput()) : QString();
}

// The window ids of a root window property holding a list of windows ("... window id # 0x400006, 0x600007").
QList<quint64> rootWindowList(const char* Property)
{
    const QString said = toolOutput(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(Property)});
    QList<quint64> ids;
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto m = id.globalMatch(said.section(u'#', 1)); m.hasNext();)
        ids << m.next().captured().mid(2).toULongLong(nullptr, 16);
    return ids;
}

bool isOpen(const QPointer<QFileDialog>& Dialog) { return Dialog && Dialog->isVisible(); }

// GTK, as Qt's GTK theme loaded it into this process: what the user reads on the screen of the desktop's
// dialogs. Nothing of it where GTK is not loaded.
class Gtk {
public:
    static const Gtk& get()
    {
        static const Gtk gtk;
        return gtk;
    }

    // What the name field of the desktop's file dialog holds; empty without such a dialog.
    QString name() const
    {
        QString name;
        forEachToplevel([&](void* w) {
            if (!isA(w, chooserType()) || !visible(w))
                return;
            if (char* text = currentName(w)) {
                name = QString::fromUtf8(text);
                free(text);
            }
        });
        return name;
    }
    // Whether a list of completions (a pop-up window) is shown under a field.
    bool popupShown() const
    {
        bool shown = false;
        forEachToplevel([&](void* w) { shown = shown || (windowType(w) == PopupWindow && mapped(w)); });
        return shown;
    }
    // The X windows of the file dialogs on the screen, and of the other windows (the dialogs' questions).
    QList<quint64> dialogWindows() const { return windows(true); }
    QList<quint64> otherWindows() const { return windows(false); }

private:
    struct GList {
        void* data;
        GList* next;
        GList* prev;
    };
    static constexpr int PopupWindow = 1;

    QList<quint64> windows(bool Choosers) const
    {
        QList<quint64> ids;
        forEachToplevel([&](void* w) {
            if (windowType(w) == PopupWindow || !mapped(w) || bool(isA(w, chooserType())) != Choosers)
                return;
            if (void* window = gdkWindow(w))
                ids << xid(window);
        });
        return ids;
    }

    Gtk()
    {
        void* const gtk = ::dlopen("libgtk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        void* const gdk = ::dlopen("libgdk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        void* const gobject = ::dlopen("libgobject-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        void* const glib = ::dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!gtk || !gdk || !gobject || !glib)
            return;
        resolve(gdkWindow, gtk, "gtk_widget_get_window");
        resolve(xid, gdk, "gdk_x11_window_get_xid");
        resolve(toplevels, gtk, "gtk_window_list_toplevels");
        resolve(chooserType, gtk, "gtk_file_chooser_get_type");
        resolve(visible, gtk, "gtk_widget_get_visible");
        resolve(mapped, gtk, "gtk_widget_get_mapped");
        resolve(windowType, gtk, "gtk_window_get_window_type");
        resolve(currentName, gtk, "gtk_file_chooser_get_current_name");
        resolve(isA, gobject, "g_type_check_instance_is_a");
        resolve(free, glib, "g_free");
        resolve(freeList, glib, "g_list_free");
    }
    template <typename F> static void resolve(F& Function, void* Library, const char* Name)
    {
        Function = reinterpret_cast<F>(::dlsym(Library, Name));
    }
    template <typename Act> void forEachToplevel(Act&& Do) const
    {
        if (!toplevels || !chooserType || !visible || !mapped || !windowType || !currentName || !gdkWindow || !xid || !isA
            || !free || !freeList)
            return;
        GList* windows = toplevels();
        for (GList* w = windows; w; w = w->next)
            Do(w->data);
        freeList(windows);
    }

    GList* (*toplevels)() = nullptr;
    size_t (*chooserType)() = nullptr;
    int (*visible)(void*) = nullptr;
    int (*mapped)(void*) = nullptr;
    int (*windowType)(void*) = nullptr;
    char* (*currentName)(void*) = nullptr;
    void* (*gdkWindow)(void*) = nullptr;
    unsigned long (*xid)(void*) = nullptr;
    int (*isA)(void*, size_t) = nullptr;
    void (*free)(void*) = nullptr;
    void (*freeList)(GList*) = nullptr;
};

// The X windows of this process that the window system gave the keyboard focus to while the watch lived
// (whether Qt made them active or not: Qt ignores the activation of a window a modal dialog blocks).
class FocusArrivals : public QAbstractNativeEventFilter {
public:
    FocusArrivals();
    ~FocusArrivals() override;
    FocusArrivals(const FocusArrivals&) = delete;
    FocusArrivals& operator=(const FocusArrivals&) = delete;

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr* Result) override;
    // Waits (long) until Window has had the focus; whether it had.
    bool awaitFocusOf(quint64 Window) const;

private:
    QSet<quint64> m_focused;
};

FocusArrivals::FocusArrivals() { QCoreApplication::instance()->installNativeEventFilter(this); }

FocusArrivals::~FocusArrivals() { QCoreApplication::instance()->removeNativeEventFilter(this); }

bool FocusArrivals::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*)
{
    if (EventType == "xcb_generic_event_t" && (static_cast<xcb_generic_event_t*>(Message)->response_type & 0x7f) == XCB_FOCUS_IN) {
        const auto* focus = static_cast<xcb_focus_in_event_t*>(Message);
        if (focus->detail < XCB_NOTIFY_DETAIL_POINTER)
            m_focused.insert(focus->event);
    }
    return false;
}

bool FocusArrivals::awaitFocusOf(quint64 Window) const
{
    const QDeadlineTimer deadline(ShowLimitMs);
    while (!m_focused.contains(Window) && !deadline.hasExpired())
        QTest::qWait(20);
    return m_focused.contains(Window);
}

// Waits (long) until the window manager has handled every request this process's connection to the X server
// sent before, and what it did while handling what came before them: it answers a request of its own sent
// after them (the frame a window would get), which it handles in turn. False when it does not answer.
bool windowManagerCaughtUp()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t* const c = x11->connection();
    const auto atom = [c](const char* Name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(Name)), Name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    };
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    // A window of no use but this question, never shown.
    const xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe;
    message.type = request;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    bool answered = false;
    const QDeadlineTimer deadline(ShowLimitMs);
    while (!answered && !deadline.hasExpired()) {
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        answered = reply && xcb_get_property_value_length(reply) > 0;
        free(reply);
        if (!answered)
            QTest::qWait(20);
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return answered;
}

} // namespace

bool DesktopFileDialogsInstalled()
{
    const QString theme = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath))
                              .filePath(QStringLiteral("platformthemes/libqgtk3.so"));
    return QFileInfo::exists(theme) && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty();
}

void RunWithTheDesktopsFileDialogs(const char* Test, const char* ChildVariable)
{
    if (!DesktopFileDialogsInstalled()) {
        if (XvfbScreen::required())
            FAIL() << "Qt's GTK theme or xdotool is not installed, and the screen tests are required";
        GTEST_SKIP() << "Desktop dialog test not run: Debian's qt6-gtk-platformtheme and xdotool are needed";
    }
    RunOnAFramedScreen(Test, ChildVariable, UsualScreen(), [](QProcessEnvironment& e) {
        // A GNOME-family desktop: Qt chooses its GTK theme, whose file dialogs are GTK's.
        e.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        e.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
        // Nothing of a session around the tests is reached: no accessibility bus, no desktop settings
        // service, no virtual file systems, no portal; keys are taken as the keyboard sends them, in any
        // language.
        e.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        e.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        e.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        e.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        e.insert(QStringLiteral("GTK_USE_PORTAL"), QStringLiteral("0"));
        e.insert(QStringLiteral("GTK_IM_MODULE"), QStringLiteral("gtk-im-context-simple"));
    });
}

QList<quint64> StackingOrder() { return rootWindowList("_NET_CLIENT_LIST_STACKING"); }

bool Xdotool(const QStringList& Arguments)
{
    bool ok = false;
    toolOutput(QStringLiteral("xdotool"), Arguments, &ok);
    return ok;
}

DesktopFileDialog::DesktopFileDialog(QFileDialog* Dialog)
    : m_dialog(Dialog)
{
    if (!Dialog) {
        ADD_FAILURE() << "no file dialog";
        return;
    }
    if (Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) && !Dialog->testAttribute(Qt::WA_DontShowOnScreen)) {
        ADD_FAILURE() << "the file dialog is Qt's own, not the desktop's";
        return;
    }
    // The desktop's dialog is mapped by the window manager once the program's loop has run.
    const QDeadlineTimer deadline(ShowLimitMs);
    while (!deadline.hasExpired() && isOpen(m_dialog)) {
        const QList<quint64> windows = Gtk::get().dialogWindows();
        // Shown, and it takes the keys: the focus can be put in it.
        if (windows.size() == 1) {
            m_window = windows.first();
            if (focus())
                return;
            m_window = 0;
        }
        QTest::qWait(20);
    }
    ADD_FAILURE() << "the desktop's file dialog did not show";
}

QString DesktopFileDialog::transientFor() const
{
    return m_window ? XvfbScreen::windowProperty(m_window, QStringLiteral("WM_TRANSIENT_FOR")) : QString();
}

QString DesktopFileDialog::title() const
{
    // xprop writes the text in quotes: _NET_WM_NAME(UTF8_STRING) = "Save".
    QString said = m_window ? XvfbScreen::windowProperty(m_window, QStringLiteral("_NET_WM_NAME")) : QString();
    if (said.size() >= 2 && said.startsWith(u'"') && said.endsWith(u'"'))
        said = said.mid(1, said.size() - 2);
    return said;
}

void DesktopFileDialog::typeName(const QString& Path)
{
    if (!m_window)
        return;
    // A save dialog opens with the focus in its name field, whose text (a proposed name) is replaced; an
    // open dialog takes a typed name in its location field, which Ctrl+L opens.
    EXPECT_TRUE(focus());
    const bool save = m_dialog && m_dialog->acceptMode() == QFileDialog::AcceptSave;
    EXPECT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                         save ? QStringLiteral("ctrl+a") : QStringLiteral("ctrl+l")}));
    if (!save) {
        EXPECT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")}));
    }
    EXPECT_TRUE(Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), Path}));
    if (save) {
        // The name is confirmed once the field shows it.
        const QDeadlineTimer deadline(ShowLimitMs);
        QString shown;
        while (!deadline.hasExpired() && (shown = Gtk::get().name()) != Path)
            QTest::qWait(20);
        EXPECT_EQ(shown.toStdString(), Path.toStdString()) << "the name field does not show the name typed";
    }
    pressUntilClosed(QStringLiteral("Return"));
}

void DesktopFileDialog::cancel()
{
    if (!m_window)
        return;
    pressUntilClosed(QStringLiteral("Escape"));
}

void DesktopFileDialog::pressUntilClosed(const QString& Key)
{
    // The desktop dialog's own question before it replaces a file runs a loop of its own inside the key's
    // handling, from which this call does not return before it is answered: a timer, which runs in that
    // loop too, answers it (Escape, back to the dialog), and the dialog is then cancelled.
    bool asked = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const quint64 w : Gtk::get().otherWindows()) {
            if (!asked)
                questions << QStringLiteral("the desktop's dialog asked before it replaced the file");
            asked = true;
            Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w)});
            Xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        }
    });
    watch.start();
    const QDeadlineTimer deadline(ShowLimitMs);
    while (!deadline.hasExpired() && isOpen(m_dialog)) {
        if (!focus()) {
            QTest::qWait(20);
            continue;
        }
        // The dialog closes, or the list of completions shown under the field takes the key and closes. A
        // key that a list coming up meanwhile took leaves the dialog open a second later and is pressed
        // again.
        const bool list = Gtk::get().popupShown();
        Xdotool({QStringLiteral("key"), asked ? QStringLiteral("Escape") : Key});
        const QDeadlineTimer taken(1000);
        while (!taken.hasExpired() && isOpen(m_dialog) && !(list && !Gtk::get().popupShown()))
            QTest::qWait(20);
    }
    EXPECT_FALSE(isOpen(m_dialog)) << "the desktop's file dialog did not close";
}

bool DesktopFileDialog::focus()
{
    return Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(m_window)});
}

QRect DesktopFileDialog::geometry() const
{
    const QString said = toolOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                                                  QString::number(m_window)});
    QMap<QString, int> values;
    for (const QString& line : said.split(u'\n', Qt::SkipEmptyParts))
        values[line.section(u'=', 0, 0)] = line.section(u'=', 1).toInt();
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
                 values.value(QStringLiteral("HEIGHT")));
}

QList<quint64> DesktopFileDialog::stackingAfterAClickOn(const QWidget* Window, const QWidget* Beside)
{
    if (!m_window)
        return {};
    Xdotool({QStringLiteral("windowsize"), QString::number(m_window), QStringLiteral("600"), QStringLiteral("400")});
    Xdotool({QStringLiteral("windowmove"), QString::number(m_window), QStringLiteral("640"), QStringLiteral("440")});
    const QRect covered = geometry().adjusted(-10, -40, 10, 10); // its frame too
    const QRect target = Window->geometry().adjusted(10, 10, -10, -10);
    QPoint at(-1, -1);
    for (int y = target.top(); y < target.bottom() && at.x() < 0; y += 10)
        for (int x = target.left(); x < target.right() && at.x() < 0; x += 10)
            if (!covered.contains(x, y) && !FrameOf(Beside).contains(x, y))
                at = QPoint(x, y);
    if (at.x() < 0) {
        ADD_FAILURE() << "the dialog and the window beside cover the window to click";
        return {};
    }
    const FocusArrivals focus;
    Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    Xdotool({QStringLiteral("click"), QStringLiteral("1")});
    if (!focus.awaitFocusOf(Window->winId())) {
        ADD_FAILURE() << "the click did not reach the window";
        return {};
    }
    if (!windowManagerCaughtUp()) {
        ADD_FAILURE() << "the window manager does not answer";
        return {};
    }
    return StackingOrder();
}
