#include "XvfbScreen.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/prctl.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Limits only: a loaded machine running sanitizer builds may take long to start a server or a tool.
constexpr int StartLimitMs = 120000;
constexpr int ToolLimitMs = 120000;

} // namespace

bool XvfbScreen::installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

bool XvfbScreen::required() { return qgetenv("ZEMT_REQUIRE_XVFB") == "1"; }

XvfbScreen::XvfbScreen(QSize ScreenSize)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the screen's captures");
        return;
    }
    m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("Xvfb.log")));
    // A test that is killed leaves no server behind.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -displayfd the server takes the first free display number and writes it to the given file
    // descriptor (here its standard output) once it accepts clients.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(ScreenSize.width()).arg(ScreenSize.height()), QStringLiteral("-fbdir"), m_dir.path(), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    if (!m_server.waitForStarted(StartLimitMs)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return;
    }
    QByteArray said;
    const QDeadlineTimer deadline(StartLimitMs);
    while (!said.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        said += m_server.readAllStandardOutput();
    }
    bool ok = false;
    const int number = said.trimmed().toInt(&ok);
    if (!said.contains('\n') || !ok || number < 0) {
        QFile log(m_dir.filePath(QStringLiteral("Xvfb.log")));
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("Xvfb named no display (it said \"%1\"): %2")
                      .arg(QString::fromLocal8Bit(said.trimmed()), QString::fromLocal8Bit(log.readAll()));
        return;
    }
    m_display = QStringLiteral(":%1").arg(number);
}

XvfbScreen::~XvfbScreen()
{
    if (m_panels)
        xcb_disconnect(m_panels);
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(ToolLimitMs)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(ToolLimitMs);
        }
    }
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(ToolLimitMs)) {
        m_server.kill();
        m_server.waitForFinished(ToolLimitMs);
    }
}

QProcessEnvironment XvfbScreen::environment(QProcessEnvironment Base) const
{
    Base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Base.insert(QStringLiteral("DISPLAY"), m_display);
    // Nothing of the desktop the tests were started from may reach the child: neither its display nor the
    // platform theme its desktop would choose (GTK's on a GNOME desktop, with dialogs of its own).
    Base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Base.remove(QStringLiteral("XAUTHORITY"));
    Base.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    Base.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    return Base;
}

bool XvfbScreen::runTool(const QString& Program, const QStringList& Arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(Program, Arguments);
    if (!tool.waitForStarted(ToolLimitMs)) {
        m_error = Program + QStringLiteral(" could not be started: ") + tool.errorString();
        return false;
    }
    if (!tool.waitForFinished(ToolLimitMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        m_error = Program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
        tool.kill();
        tool.waitForFinished(ToolLimitMs);
        return false;
    }
    return true;
}

QImage XvfbScreen::capture()
{
    if (!started()) {
        m_error = QStringLiteral("no server to capture");
        return {};
    }
    // The frame buffer of screen 0, as the server keeps it up to date.
    const QString frameBuffer = m_dir.filePath(QStringLiteral("Xvfb_screen0"));
    const QString picture = m_dir.filePath(QStringLiteral("screen.png"));
    QFile::remove(picture);
    if (!runTool(QStringLiteral("convert"), {QStringLiteral("xwd:") + frameBuffer, QStringLiteral("png:") + picture}))
        return {};
    QImage image(picture);
    if (image.isNull()) {
        m_error = QStringLiteral("convert wrote no picture that can be read");
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

bool XvfbScreen::windowManagerInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(); }

bool XvfbScreen::startWindowManager()
{
    if (!started()) {
        m_error = QStringLiteral("no server for a window manager");
        return false;
    }
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setStandardErrorFile(m_dir.filePath(QStringLiteral("openbox.log")));
    m_windowManager.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Its own configuration folder, empty: the defaults, whatever the machine's user has set up.
    QProcessEnvironment e = environment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("wm-config")));
    m_windowManager.setProcessEnvironment(e);
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_windowManager.waitForStarted(StartLimitMs)) {
        m_error = QStringLiteral("openbox did not start: ") + m_windowManager.errorString();
        return false;
    }
    // A window manager says it manages the screen by the root window's _NET_SUPPORTING_WM_CHECK.
    const QDeadlineTimer deadline(StartLimitMs);
    while (!deadline.hasExpired() && m_windowManager.state() == QProcess::Running) {
        QProcess xprop;
        xprop.setProcessEnvironment(environment());
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        if (xprop.waitForFinished(ToolLimitMs) && xprop.readAllStandardOutput().contains("window id"))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("openbox did not come up");
    return false;
}

QString XvfbScreen::windowProperty(quint64 Window, const QString& Name, const QProcessEnvironment& Environment)
{
    QProcess xprop;
    xprop.setProcessEnvironment(Environment);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(Window), Name});
    if (!xprop.waitForFinished(ToolLimitMs) || xprop.exitCode() != 0)
        return {};
    const QString said = QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
    const qsizetype at = said.indexOf(QRegularExpression(QStringLiteral("[=:]")));
    if (at < 0 || said.contains(QLatin1String("not found")))
        return {};
    return said.mid(at + 1).trimmed();
}

namespace {

xcb_atom_t internedAtom(xcb_connection_t* Connection, const char* Name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(Connection, 0, uint16_t(std::strlen(Name)), Name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(Connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The work area the window manager has set on the root window: x, y, width, height (of the first desktop);
// none while it has set none.
std::vector<uint32_t> workArea(xcb_connection_t* Connection, xcb_window_t Root, xcb_atom_t WorkArea)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(Connection, 0, Root, WorkArea, XCB_ATOM_CARDINAL, 0, 4);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(Connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < int(4 * sizeof(uint32_t)))
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values[0], values[1], values[2], values[3]};
}

} // namespace

bool XvfbScreen::startPanels(int Top, int Bottom)
{
    if (!started() || m_windowManager.state() != QProcess::Running) {
        m_error = QStringLiteral("no server with a window manager for panels");
        return false;
    }
    if (m_panels) {
        m_error = QStringLiteral("the screen has its panels already");
        return false;
    }
    int screenNumber = 0;
    m_panels = xcb_connect(m_display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(m_panels)) {
        m_error = QStringLiteral("no connection to the server for panels");
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_panels)).data;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    const xcb_atom_t windowType = internedAtom(m_panels, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dock = internedAtom(m_panels, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t strutPartial = internedAtom(m_panels, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t strut = internedAtom(m_panels, "_NET_WM_STRUT");
    const xcb_atom_t workAreaAtom = internedAtom(m_panels, "_NET_WORKAREA");

    struct Edge {
        bool top;
        int size;
    };
    std::vector<xcb_window_t> panels;
    for (const Edge edge : {Edge{true, Top}, Edge{false, Bottom}}) {
        if (edge.size <= 0)
            continue;
        const xcb_window_t panel = xcb_generate_id(m_panels);
        const int top = edge.top ? 0 : height - edge.size;
        const uint32_t background = 0x303848; // a dark grey-blue, as panels often are
        xcb_create_window(m_panels, XCB_COPY_FROM_PARENT, panel, screen->root, 0, int16_t(top), uint16_t(width),
                          uint16_t(edge.size), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
        xcb_change_property(m_panels, XCB_PROP_MODE_REPLACE, panel, windowType, XCB_ATOM_ATOM, 32, 1, &dock);
        // Its place and size are its own (the user's and the program's position and size, a fixed size), or a
        // window manager places it as it places any window.
        uint32_t hints[18] = {};
        hints[0] = 1 | 2 | 4 | 8 | 16 | 32; // USPosition, USSize, PPosition, PSize, PMinSize, PMaxSize
        hints[1] = 0;
        hints[2] = uint32_t(top);
        hints[3] = hints[5] = hints[7] = uint32_t(width);
        hints[4] = hints[6] = hints[8] = uint32_t(edge.size);
        xcb_change_property(m_panels, XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                            32, 18, hints);
        // left, right, top, bottom, then the start and end of each: along the whole edge.
        const uint32_t reserved[12] = {0, 0, uint32_t(edge.top ? edge.size : 0), uint32_t(edge.top ? 0 : edge.size),
                                       0, 0, 0, 0,
                                       0, edge.top ? uint32_t(width - 1) : 0,
                                       0, edge.top ? 0 : uint32_t(width - 1)};
        xcb_change_property(m_panels, XCB_PROP_MODE_REPLACE, panel, strutPartial, XCB_ATOM_CARDINAL, 32, 12, reserved);
        xcb_change_property(m_panels, XCB_PROP_MODE_REPLACE, panel, strut, XCB_ATOM_CARDINAL, 32, 4, reserved);
        xcb_map_window(m_panels, panel);
        panels.push_back(panel);
    }
    xcb_flush(m_panels);

    const std::vector<uint32_t> expected = {0, uint32_t(std::max(Top, 0)), uint32_t(width),
                                            uint32_t(height - std::max(Top, 0) - std::max(Bottom, 0))};
    // A window manager that has only just come up may not yet manage the windows mapped meanwhile: they
    // are mapped again until it has taken them in.
    const QDeadlineTimer deadline(StartLimitMs);
    for (int polls = 1; !deadline.hasExpired(); ++polls) {
        if (workArea(m_panels, screen->root, workAreaAtom) == expected)
            return true;
        QThread::msleep(20);
        if (polls % 25 == 0) {
            for (const xcb_window_t panel : panels) {
                xcb_unmap_window(m_panels, panel);
                xcb_map_window(m_panels, panel);
            }
            xcb_flush(m_panels);
        }
    }
    QStringList seen;
    for (uint32_t v : workArea(m_panels, screen->root, workAreaAtom))
        seen.append(QString::number(v));
    m_error = QStringLiteral("the window manager's work area did not leave the panels out: ") + seen.join(u',');
    return false;
}
