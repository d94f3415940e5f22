#include "DesktopFileDialog.h"

#include "ProgramWindowChecks.h"
#include "XvfbScreen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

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
