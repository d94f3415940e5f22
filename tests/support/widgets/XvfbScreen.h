#pragma once
// A private X server for the tests that must see what a real screen shows. QWidget::grab() renders a
// widget by itself and so cannot tell whether the X server ever received its pixels; the server's screen
// can. XvfbScreen starts Xvfb on a display number the server picks itself (-displayfd, so that tests
// running side by side never collide), hands out the environment a child program needs to show its
// windows there (the xcb platform, DISPLAY), and reads the screen (Debian: xvfb, imagemagick). The server
// ends with the object, or with the test process when that is killed.
//
// The screen is read from the server's own frame buffer, which Xvfb keeps as an XWD file (-fbdir), and
// turned into a picture by ImageMagick's convert. It is not read with xwd: xwd, -root as well as -id,
// puts its picture together window by window when windows use a colormap other than the screen's default,
// as every Qt window does, and shows a window that lies wholly inside another one black, although the
// server shows it.

#include <QImage>
#include <QProcess>
#include <QSize>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

struct xcb_connection_t;

class XvfbScreen {
public:
    // Whether Xvfb can be run at all; a test without it has nothing to look at.
    static bool installed();
    // Whether a test must fail rather than be skipped when Xvfb is not installed: the environment
    // variable ZEMT_REQUIRE_XVFB is set to 1, as the test command sets it, whose set-up installs Xvfb.
    static bool required();

    // Starts the server with a screen of the given size and waits (long) for it to name its display; see
    // started() and error().
    explicit XvfbScreen(QSize ScreenSize = QSize(1280, 1024));
    ~XvfbScreen();
    XvfbScreen(const XvfbScreen&) = delete;
    XvfbScreen& operator=(const XvfbScreen&) = delete;

    bool started() const { return !m_display.isEmpty(); }
    QString error() const { return m_error; }
    // ":<n>".
    QString display() const { return m_display; }

    // Base with the platform and display that put a Qt program's windows on this screen (a test's own
    // environment says offscreen), and without the desktop the tests run on (its platform theme).
    QProcessEnvironment environment(QProcessEnvironment Base = QProcessEnvironment::systemEnvironment()) const;

    // What the screen shows now, as a picture; a null picture when the capture failed (see error()).
    QImage capture();

    // A window manager that frames the windows on this screen (title bars and borders, as a desktop has
    // them), and keeps transient windows above the windows they are transient for: Openbox, with its
    // defaults. Waits (long) until it manages the screen; false (see error()) when it is not installed or
    // does not come up. It ends with the server.
    static bool windowManagerInstalled();
    bool startWindowManager();

    // Panels along the top and the bottom edge of the screen, Top and Bottom of the server's pixels high (0:
    // none), as a desktop has its top bar and its task bar: dock windows that reserve their edge of the
    // screen (_NET_WM_STRUT_PARTIAL), so that the window manager's work area, the programs' available area,
    // leaves them out. Needs the window manager; waits (long) until its work area (_NET_WORKAREA) says so.
    // The panels stay as long as this object. False (see error()) when they could not be made.
    bool startPanels(int Top, int Bottom);

    // The property Name of the X window Window on the display that Environment names (xprop's value after
    // "=" or ":", say "window id # 0x400006"); empty when it is not set or xprop failed (Debian:
    // x11-utils). A program on the screen asks with its own environment.
    static QString windowProperty(quint64 Window, const QString& Name,
                                  const QProcessEnvironment& Environment = QProcessEnvironment::systemEnvironment());

private:
    bool runTool(const QString& Program, const QStringList& Arguments);

    QTemporaryDir m_dir;
    QProcess m_server;
    QProcess m_windowManager;
    // The panels' connection to the server: their windows live as long as it does.
    xcb_connection_t* m_panels = nullptr;
    QString m_display;
    QString m_error;
};
