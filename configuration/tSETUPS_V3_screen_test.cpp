// The program's dialogs on a real X server. The other window tests picture windows with QWidget::grab(),
// which renders a widget by itself and cannot see what the server shows; here the program's forms are
// made as the program makes them, in a child process on the xcb platform of a private Xvfb, the dialogs
// are opened the way a user opens them, and the test compares what the server shows in each dialog's
// area, and in the message box it raises, with what the window painted.
//
// The child is this test program again, running the disabled test ScreenChild: when a window of its
// scenario is up it saves the window's own rendering (grab) and says so on its standard output
// ("shown <name> <x> <y> <width> <height>", the area on the screen); it acts on the window when the test
// answers "next" on its standard input.

#include "tSETUPS_V3.h"

#include "ComponentConfigurations.h"
#include "Screenshot.h"
#include "TCalibrationDialog.h"
#include "TSPEC_ConfigurationWindow.h"
#include "TTimeChartWindow.h"
#include "TTimeStampDialog.h"
#include "TestEnvironment.h"
#include "TestFileWriting.h"
#include "TimeChartUnit.h"
#include "XvfbScreen.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr const char* ScenarioVariable = "ZEMT_SCREEN_SCENARIO";
// The folder the child saves the windows' own renderings in, as <name>.png.
constexpr const char* FolderVariable = "ZEMT_SCREEN_FOLDER";
constexpr int Spectrometer = 1;

// ---- The child: the program's forms on the X server

// One window of a scenario: the name it is known by (objectName, or the class of a message box), and
// what the user does in it once the test has looked at it.
struct Step {
    QString window;
    std::function<void(QWidget*)> act;
};

// Closes the message box with its button, then each modal window under it, innermost first.
void CloseAll(QWidget* Box)
{
    if (auto* box = qobject_cast<QMessageBox*>(Box); box && !box->buttons().isEmpty())
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
    QTimer::singleShot(0, [] {
        while (QWidget* w = QApplication::activeModalWidget())
            if (!w->close())
                break;
    });
}

// Reports each window of the script once it is exposed on the server, and plays the user on it when the
// test says "next". Actions run from the event queue, so that a modal window they open runs its own loop
// while this driver goes on polling.
class ScreenScript : public QObject {
public:
    explicit ScreenScript(std::vector<Step> Steps)
        : m_steps(std::move(Steps))
        , m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &ScreenScript::read);
        connect(&m_poll, &QTimer::timeout, this, &ScreenScript::poll);
        m_poll.start(20);
    }
    bool finished() const { return m_next >= m_steps.size() && !m_waiting; }
    QString failure;

private:
    static QString nameOf(const QWidget* w)
    {
        if (qobject_cast<const QMessageBox*>(w))
            return QStringLiteral("QMessageBox");
        return w->objectName();
    }

    void poll()
    {
        if (m_waiting || m_next >= m_steps.size())
            return;
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == m_last || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
            return;
        if (nameOf(w) != m_steps[m_next].window) {
            failure = QStringLiteral("expected %1, %2 came up").arg(m_steps[m_next].window, nameOf(w));
            return;
        }
        m_last = w;
        m_waiting = true;
        const QString name = nameOf(w);
        if (!w->grab().save(QDir(qEnvironmentVariable(FolderVariable)).filePath(name + QStringLiteral(".png")), "PNG"))
            failure = QStringLiteral("the rendering of %1 could not be saved").arg(name);
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        std::printf("shown %s %d %d %d %d\n", qPrintable(name), at.x(), at.y(), w->width(), w->height());
        std::fflush(stdout);
    }

    void read()
    {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The test has gone: nobody to show anything to, so the windows close and the child ends.
            m_input.setEnabled(false);
            failure = QStringLiteral("the test closed the input");
            m_next = m_steps.size();
            m_waiting = false;
            CloseAll(nullptr);
            return;
        }
        m_said.append(buffer, int(n));
        while (m_said.contains('\n')) {
            const QByteArray line = m_said.left(m_said.indexOf('\n'));
            m_said.remove(0, line.size() + 1);
            if (line == "next" && m_waiting) {
                m_waiting = false;
                QPointer<QWidget> w = m_last;
                const auto act = m_steps[m_next++].act;
                QTimer::singleShot(0, this, [w, act] {
                    if (w)
                        act(w);
                });
            }
        }
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_waiting = false;
    QPointer<QWidget> m_last;
    QByteArray m_said;
    QSocketNotifier m_input;
    QTimer m_poll;
};

// The start-up configuration a first-run wizard leaves for the program.
void WriteStartupConfiguration(const TestEnvironment& env)
{
    WriteTestFile(env.path(QStringLiteral("config/Tovak/tSETUPS_V3/ApplicationConfig3.12.10.ini")),
                  "[Directories]\r\nBaseDirectorySource=APPDATA\r\nBaseDirectory=Tovak\r\nConfigDirectory=conf\r\n"
                  "DataDirectory=data\r\nDefaultsDirectory=conf\\defaults\r\nExportDirectory=data\\export\r\n"
                  "DirectoryAutoUpdate=1\r\nDirectoryHistory=10\r\n");
}

// A pump (0) and a spectrometer of revision 7 in the alpha mode (1), byte order big-endian.
sim::ModuleConfiguration SpectrometerModule()
{
    sim::ModuleConfiguration m;
    m.add(ctDOUT, "Pump");
    TComponentInformation& c = m.add(ctSPEC64, "Gamma", false, 7);
    c.ComponentAvailability |= 0x80;
    c.HardwareCapability = 0x020206;
    c.ExtComponentConfiguration.fill(0);
    m.putText(Spectrometer, 0, "Alpha 1");
    m.put(Spectrometer, 17, {2});
    m.put(Spectrometer, 22, {0x3E, 0x80, 0, 0}); // gain 0.25
    m.put(Spectrometer, 26, {0xC1, 0x48, 0, 0}); // offset -12.5
    m.put(Spectrometer, 30, {0x44, 0x7A, 0, 0}); // threshold 1000
    m.put(Spectrometer, 34, {0, 1});
    m.put(Spectrometer, 36, std::vector<uint8_t>(88, 0)); // the constants, alarms and thresholds
    return m;
}

// A module of a pump and a valve that take part in cycles, and a cycle of an hour in three steps.
sim::ModuleConfiguration CycleModule()
{
    sim::ModuleConfiguration m;
    m.add(ctDOUT, "Pump").ComponentAvailability |= 0x02;
    m.add(ctDOUT, "Valve").ComponentAvailability |= 0x02;
    m.Config.ZEMT_ModuleID.CycleCountLimit = 8;
    return m;
}

TZEMT_Cycle HourCycle()
{
    TZEMT_Cycle c;
    c.CycleInformation.Valid = 1;
    c.CycleInformation.Name = QStringLiteral("Radon 1h");
    c.CycleInformation.CycleInterval = 3600;
    c.CycleInformation.NumberOfRepeatations = 24;
    c.CycleInformation.NumberOfSteps = 3;
    c.ActualSystemStatus[0] = {0, 0, 0x01, {}};
    c.ActualSystemStatus[1] = {600, 0, 0x03, {}};
    c.ActualSystemStatus[2] = {1200, 0, 0x00, {}};
    return c;
}

// ---- The test: what the screen shows

struct Scenario {
    const char* name;
    // The windows in the order they come up.
    std::vector<const char*> windows;
};

const Scenario Scenarios[] = {
    {"TwoPointCalibration", {"SPEC_ConfigurationWindow", "CalibrationDialog", "QMessageBox"}},
    {"TimeStampEditor", {"TimeChartWindow", "TimeStampDialog", "QMessageBox"}},
};

void PrintTo(const Scenario& S, std::ostream* Out) { *Out << S.name; }

struct Shown {
    QString name;
    QRect area;
};

// Waits (long) for the child's next "shown" line; other output of the child is passed over.
bool NextShown(QProcess& Child, Shown& Out, QString& Failure)
{
    const QDeadlineTimer deadline(180000);
    while (!deadline.hasExpired()) {
        if (!Child.canReadLine() && !Child.waitForReadyRead(1000)) {
            if (Child.state() != QProcess::Running) {
                Failure = QStringLiteral("the child ended: ") + QString::fromLocal8Bit(Child.readAll());
                return false;
            }
            continue;
        }
        while (Child.canReadLine()) {
            const QStringList f = QString::fromLocal8Bit(Child.readLine()).trimmed().split(u' ');
            if (f.size() != 6 || f[0] != QLatin1String("shown"))
                continue;
            Out.name = f[1];
            Out.area = QRect(f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt());
            return true;
        }
    }
    Failure = QStringLiteral("no window came up");
    return false;
}

// How a picture of a window compares with the window's own rendering: the share of pixels that are the
// same, and the share that are black.
struct Likeness {
    double same = 0;
    double black = 1;
};

Likeness Compare(const QImage& Picture, const QImage& Rendering)
{
    Likeness l;
    if (Picture.size() != Rendering.size() || Rendering.isNull())
        return l;
    qint64 same = 0, black = 0;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x) {
            const QRgb p = Picture.pixel(x, y) & 0xFFFFFF;
            same += p == (Rendering.pixel(x, y) & 0xFFFFFF);
            black += p == 0;
        }
    const double all = double(Picture.width()) * Picture.height();
    l.same = same / all;
    l.black = black / all;
    return l;
}

// Distinct colours of a picture: a window with texts and fields has many.
int Colours(const QImage& Picture)
{
    QSet<QRgb> seen;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            seen.insert(Picture.pixel(x, y) & 0xFFFFFF);
    return int(seen.size());
}

// A text cursor may blink between the rendering and the capture; everything else is the same.
constexpr double SameShare = 0.95;

class OnScreen : public ::testing::TestWithParam<Scenario> {};

} // namespace

// Each dialog, and the message box it raises, shows on the screen what it painted: its area of the
// server's frame buffer holds the pixels of its rendering, not a black rectangle.
TEST_P(OnScreen, DialogsAndTheirMessagesPaintOnTheXServer)
{
    if (!XvfbScreen::installed()) {
        if (XvfbScreen::required())
            FAIL() << "Xvfb is missing, and ZEMT_REQUIRE_XVFB=1 says this test must run (Debian: xvfb, imagemagick)";
        // The test's registration reports the program as skipped on this text.
        GTEST_SKIP() << "Screen test not run: Xvfb is not installed (Debian: xvfb, imagemagick); there is no X "
                        "server whose screen could be read";
    }
    const Scenario& scenario = GetParam();
    XvfbScreen screen;
    ASSERT_TRUE(screen.started()) << screen.error().toStdString();

    QTemporaryDir renderings;
    ASSERT_TRUE(renderings.isValid());

    QProcessEnvironment environment = screen.environment();
    environment.insert(QString::fromLatin1(ScenarioVariable), QString::fromLatin1(scenario.name));
    environment.insert(QString::fromLatin1(FolderVariable), renderings.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that is killed takes its child along.
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=ScreenChild.*")});
    ASSERT_TRUE(child.waitForStarted(60000));

    for (const char* expected : scenario.windows) {
        Shown shown;
        QString failure;
        ASSERT_TRUE(NextShown(child, shown, failure)) << expected << ": " << failure.toStdString();
        ASSERT_EQ(shown.name, QLatin1String(expected));
        const QImage rendering(QDir(renderings.path()).filePath(shown.name + QStringLiteral(".png")));
        ASSERT_EQ(rendering.size(), shown.area.size()) << expected;
        // The window paints something worth comparing: texts and fields on a background.
        EXPECT_GT(Colours(rendering), 8) << expected;
        const QImage ownRendering = rendering.convertToFormat(QImage::Format_RGB32);

        // The server may get the window's pixels a little after the window is exposed.
        QImage screenArea;
        Likeness onScreen;
        const QDeadlineTimer deadline(60000);
        do {
            const QImage picture = screen.capture();
            ASSERT_FALSE(picture.isNull()) << screen.error().toStdString();
            screenArea = picture.copy(shown.area);
            onScreen = Compare(screenArea, ownRendering);
        } while (onScreen.same < SameShare && !deadline.hasExpired());
        screenArea.save(QDir(ScreenshotFolder())
                            .filePath(QStringLiteral("Xvfb_%1_%2.png").arg(QLatin1String(scenario.name), shown.name)));
        EXPECT_LT(onScreen.black, 0.5) << expected << " is black on the screen";
        EXPECT_GE(onScreen.same, SameShare) << expected << ": the screen does not show what the window painted";
        child.write("next\n");
    }
    ASSERT_TRUE(child.waitForFinished(180000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << QString::fromLocal8Bit(child.readAll()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OnScreen, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// The child side (run by the test above on the xcb platform): the program's forms, one scenario played.
TEST(ScreenChild, DISABLED_PlaysTheScenario)
{
    const QByteArray scenario = qgetenv(ScenarioVariable);
    if (scenario.isEmpty())
        GTEST_SKIP() << "runs only as the child of OnScreen.DialogsAndTheirMessagesPaintOnTheXServer";
    TestEnvironment env;
    WriteStartupConfiguration(env);
    QDir().mkpath(env.path(QStringLiteral("program")));
    TConfigurationProgram program(
        {env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")), QString()});
    program.ManagerWindow->show();

    if (scenario == "TwoPointCalibration") {
        sim::ModuleConfiguration module = SpectrometerModule();
        TSPEC_ConfigurationWindow* spec = program.SPEC_ConfigurationWindow.get();
        ScreenScript script({
            {QStringLiteral("SPEC_ConfigurationWindow"),
             [spec](QWidget*) { QTest::mouseClick(spec->Button1, Qt::LeftButton); }},
            {QStringLiteral("CalibrationDialog"),
             [](QWidget* w) {
                 auto* d = qobject_cast<TCalibrationDialog*>(w);
                 // Two points with one X give no line: the dialog says so in a message box.
                 d->X2Edit->setText(d->X1Edit->text());
                 QTest::mouseClick(d->CalibrationButton, Qt::LeftButton);
             }},
            {QStringLiteral("QMessageBox"), CloseAll},
        });
        spec->SPEC_ConfigurationEdit(Spectrometer, &module.Config);
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(script.failure.isEmpty()) << script.failure.toStdString();
    } else if (scenario == "TimeStampEditor") {
        sim::ModuleConfiguration module = CycleModule();
        TZEMT_Cycle cycle = HourCycle();
        TTimeChartWindow* chart = program.TimeChartWindow.get();
        ScreenScript script({
            {QStringLiteral("TimeChartWindow"),
             [chart](QWidget*) {
                 // A click into the time stamp strip at 5 minutes.
                 const int x = TimeToX(chart->ChartGeometry(), {chart->Zoom.LeftBorderTime, chart->Zoom.RightBorderTime},
                                       300);
                 QTest::mouseClick(chart->TimeChart, Qt::LeftButton, Qt::NoModifier, QPoint(x, 5));
             }},
            {QStringLiteral("TimeStampDialog"),
             [](QWidget* w) {
                 auto* d = qobject_cast<TTimeStampDialog*>(w);
                 // Five hours into a cycle of one: the dialog says so in a message box.
                 d->HoursEdit->setText(QStringLiteral("5"));
                 QTest::mouseClick(d->AddButton, Qt::LeftButton);
             }},
            {QStringLiteral("QMessageBox"), CloseAll},
        });
        uint8_t action = 0;
        chart->ShowTimeChart(module.Config, cycle, action, nullptr);
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(script.failure.isEmpty()) << script.failure.toStdString();
    } else {
        FAIL() << "no scenario " << scenario.constData();
    }
}
