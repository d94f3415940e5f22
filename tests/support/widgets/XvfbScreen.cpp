#include "XvfbScreen.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <sys/prctl.h>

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
