#include "tGRAFIK_V3.h"

#include "AdministratorAccess.h"
#include "DeferredMapView.h"
#include "ExchangeBusy.h"
#include "GuardedLoop.h"
#include "MapUnit.h"
#include "ModalDriver.h"
#include "PortChoice.h"
#include "ProgramEndChecks.h"
#include "PtyPair.h"
#include "RecordingMapView.h"
#include "ScriptedPrompts.h"
#include "SimulatedMemoryCard.h"
#include "SimulatedModule.h"
#include "SimulatedZigBeeCoordinator.h"
#include "StartupCleanup.h"
#include "TDiagramForm.h"
#include "TZigBeeControlPanel.h"
#include "TestEnvironment.h"
#include "WindowSystemInput.h"
#include "WebEngineTesting.h"
#include "WebMapProbe.h"
#include "ZEMT_DataManagement.h"
#include "ZEMT_RecentReadings.h"
#include "ZEMT_ZeitraumAuswahl.h"
#include "styleconfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

ZEMT_WEB_ENGINE_SANITIZER_OPTIONS

namespace {

const bool engineReady = PrepareWebEngineForTests();

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The start-up configuration a first-run wizard leaves for this program: folders below APPDATA/Tovak.
void writeStartupConfiguration(const TestEnvironment& env)
{
    writeFile(env.path(QStringLiteral("config/Tovak/tGRAFIK_V3/ApplicationConfig3.12.10.ini")),
              "[Directories]\r\nBaseDirectorySource=APPDATA\r\nBaseDirectory=Tovak\r\nConfigDirectory=conf\r\n"
              "DataDirectory=data\r\nDefaultsDirectory=conf\\defaults\r\nExportDirectory=data\\export\r\n"
              "DirectoryAutoUpdate=1\r\nDirectoryHistory=10\r\n");
}

// The program as built, copied into the test's home (its clean-up works beside its own file), started
// there with the map's engine set up for a machine without a screen or a sandbox.
class ProgramRun {
public:
    explicit ProgramRun(TestEnvironment& env)
        : m_env(env)
    {
        writeStartupConfiguration(env);
        QDir().mkpath(env.path(QStringLiteral("bin")));
        EXPECT_TRUE(QFile::copy(QStringLiteral(ZEMT_TGRAFIK_PROGRAM), programFile()));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        e.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
        e.insert(QStringLiteral("ZEMT_MAP_NO_TILES"), QStringLiteral("1"));
        // The web engine's own library trips one check of the address sanitizer (see WebEngineTesting.h).
        e.insert(QStringLiteral("ASAN_OPTIONS"), e.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":new_delete_type_mismatch=0"));
        m_process.setProcessEnvironment(e);
        m_process.setWorkingDirectory(env.root());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(60000);
        }
    }
    QString programFile() const { return m_env.path(QStringLiteral("bin/tGRAFIK_V3")); }
    QString cacheFile() const
    {
        return QDir(m_env.path(QStringLiteral("appdata/Tovak/conf"))).filePath(TDMStyleConfig::CacheFileName);
    }
    bool start(const QStringList& parameters)
    {
        m_process.start(programFile(), parameters);
        return m_process.waitForStarted(60000);
    }
    // Waits (bounded) until the program has made its settings cache: the forms are being created.
    bool waitForCache()
    {
        for (int i = 0; i < 1200 && m_process.state() == QProcess::Running; ++i) {
            if (QFileInfo::exists(cacheFile()))
                return true;
            QThread::msleep(100);
        }
        return QFileInfo::exists(cacheFile());
    }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    TestEnvironment& m_env;
    QProcess m_process;
};

} // namespace

// "/deledsbak" first: a left-over copy of the program is deleted before anything else; one that cannot
// be deleted (here a folder of that name) holds the start up for a bounded time only.
TEST(VisualisationProgram, StartsFromTheBuildAndCleansUpItsBackupCopy)
{
    struct Case {
        const char* name;
        bool deletable;
        QStringList parameters;
        bool gone;
    };
    const Case cases[] = {
        {"deletable copy", true, {QStringLiteral("/deledsbak")}, true},
        {"undeletable copy", false, {QStringLiteral("/deledsbak")}, false},
        {"not the first parameter", true, {QStringLiteral("--load"), QStringLiteral("x.tgb"), QStringLiteral("/deledsbak")}, false},
    };
    for (const Case& c : cases) {
        TestEnvironment env;
        ProgramRun run(env);
        const QString backup = BackupExecutableName(run.programFile());
        if (c.deletable) {
            writeFile(backup, "old program");
        } else {
            const bool made = QDir().mkpath(backup + QStringLiteral("/inside"));
            EXPECT_TRUE(made) << c.name;
            if (!made)
                continue;
        }
        const bool started = run.start(c.parameters);
        EXPECT_TRUE(started) << c.name;
        if (!started)
            continue;
        EXPECT_TRUE(run.waitForCache()) << c.name;
        EXPECT_TRUE(run.running()) << c.name;
        EXPECT_EQ(!QFileInfo::exists(backup), c.gone) << c.name;
    }
}

// The administrator sets the gamma tools' code with the program itself: the code comes from standard
// input, its salted hash goes into the all-users setting, and no window opens. An empty line stores
// nothing.
TEST(VisualisationProgram, SetsTheAdministratorCodeFromStandardInput)
{
    const struct {
        const char* name;
        QByteArray input;
        int exitCode;
        bool stored;
    } cases[] = {
        {"a code", "Gamma4Admins!\n", 0, true},
        {"a code with CR LF", "Gamma4Admins!\r\n", 0, true},
        {"an empty line", "\n", 1, false},
    };
    for (const auto& c : cases) {
        TestEnvironment env;
        env.set("ZEMT_SYSTEM_CONFIG_DIR", env.path(QStringLiteral("etc")));
        QProcess process;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(e);
        process.start(QStringLiteral(ZEMT_TGRAFIK_PROGRAM), {QStringLiteral("--set-administrator-code")});
        ASSERT_TRUE(process.waitForStarted(60000)) << c.name;
        process.write(c.input);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(120000)) << c.name;
        EXPECT_EQ(process.exitCode(), c.exitCode) << c.name;
        const QString file = env.path(QStringLiteral("etc/Tovak/tGRAFIK_V3/AdministratorAccess.ini"));
        EXPECT_EQ(QFile::exists(file), c.stored) << c.name;
        if (!c.stored)
            continue;
        TAdministratorAccess access(file);
        EXPECT_TRUE(access.configured()) << c.name;
        EXPECT_TRUE(access.matches(QStringLiteral("Gamma4Admins!"))) << c.name;
        EXPECT_FALSE(access.matches(QStringLiteral("gamma4Admins!"))) << c.name;
    }
}

namespace {

// The web views of this process.
int webViews()
{
    int count = 0;
    for (QWidget* w : QApplication::allWidgets())
        count += qobject_cast<QWebEngineView*>(w) ? 1 : 0;
    return count;
}

} // namespace

// The map window is made with the other forms at start, its web view (and with it the web engine and
// its helper processes) only when the map is first shown.
TEST(VisualisationProgram, StartsTheMapsWebEngineOnlyWhenTheMapIsFirstShown)
{
    ASSERT_TRUE(engineReady);
    TestEnvironment env;
    ScriptedPrompts prompts;
    const QString savedCurrent = QDir::currentPath();
    QDir().mkpath(env.path(QStringLiteral("program")));
    QDir::setCurrent(env.root());
    {
        const TVisualisationProgramStart start{env.path(QStringLiteral("program/tGRAFIK_V3")), {},
                                               env.path(QStringLiteral("Tovak/conf")),
                                               env.path(QStringLiteral("defaults")), {}};
        TVisualisationProgram program(start);
        program.MainWindow->show();
        ASSERT_TRUE(SpinUntil([&] { return program.MainWindow->isVisible(); }));
        QCoreApplication::processEvents();
        ASSERT_NE(program.GoogleMapsForm, nullptr);
        EXPECT_EQ(webViews(), 0);
        EXPECT_TRUE(program.GoogleMapsForm->findChildren<QWebEnginePage*>().isEmpty());
        EXPECT_EQ(WebEngineHelperProcesses(), 0);

        program.GoogleMapsForm->show();
        EXPECT_EQ(webViews(), 1);
        auto* deferred = dynamic_cast<DeferredMapView*>(program.GoogleMapsForm->map1);
        ASSERT_NE(deferred, nullptr);
        auto* web = dynamic_cast<WebMapView*>(deferred->map());
        ASSERT_NE(web, nullptr);
        EXPECT_TRUE(SpinUntil([&] { return web->isLoaded(); }));
        EXPECT_TRUE(web->loadSucceeded());
        EXPECT_TRUE(SpinUntil([] { return WebEngineHelperProcesses() > 0; })) << "the web engine started no helper";
        program.GoogleMapsForm->hide();
        program.MainWindow->hide();
    }
    QDir::setCurrent(savedCurrent);
    EXPECT_TRUE(prompts.recorded.isEmpty());
}

// Closing the main window ends the program whatever other windows are open - here the diagram, the map
// and a recent readings window reading on Auto: the message loop ends, the other windows close, the
// readings stop and the instrument's port is closed.
TEST(VisualisationProgram, ClosingTheMainWindowEndsTheProgramWhateverIsOpen)
{
    TestEnvironment env;
    ScriptedPrompts prompts;
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
    env.mapComPort(5, QString::fromStdString(pty.secondaryPath()));
    const QString config = env.path(QStringLiteral("Tovak/conf"));
    TVisualisationProgram program({env.path(QStringLiteral("program/tGRAFIK_V3")), {}, config,
                                   env.path(QStringLiteral("defaults")), [] { return std::make_unique<RecordingMapView>(); }});
    TZemtDataMainWindow* window = program.MainWindow.get();
    window->ClosedReadTimeOut = 300;
    window->show();
    ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM5")));
    window->ConnectButton->click();
    ASSERT_NE(GetComPort().Bridge, 0);

    program.DiagramForm->show();
    program.GoogleMapsForm->show();
    window->ResultButton->click();
    TRecentResultsWindow* readings = program.RecentResultsWindow.get();
    ASSERT_TRUE(readings->isVisible());
    readings->IntervalMilliseconds = {20, 40, 60, 80, 100, 120};
    QTest::mouseClick(readings->AutoCheckBox, Qt::LeftButton);
    ASSERT_TRUE(readings->IntervalTimer->isActive());
    auto readingsSent = [&] {
        size_t n = 0;
        for (const auto& r : module.requests())
            n += !r.empty() && r[0] == 26 ? 1 : 0;
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readingsSent() < 2 && std::chrono::steady_clock::now() < deadline)
        QTest::qWait(10);
    ASSERT_GE(readingsSent(), 2u);

    // The user closes the main window once the loop runs.
    QTimer close;
    close.setSingleShot(true);
    QObject::connect(&close, &QTimer::timeout, window, [window] { window->close(); });
    close.start(0);
    const TLoopEnd run = RunGuardedLoop([&program] { return program.Exec(); }, std::chrono::seconds(60));

    ExpectEndedCleanly(run, 5);
    EXPECT_FALSE(readings->IntervalTimer->isActive());
    EXPECT_FALSE(readings->AutoCheckBox->isChecked());
    EXPECT_TRUE(QFileInfo::exists(QDir(config).filePath(QStringLiteral("lang"))));
    SetComPort(TComPort{});
}

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// How an exchange meets the close: the module leaves the request unanswered (a silent line: the
// download would wait three times 20 s, a command 20 s), or answers it only after a while.
enum class Reply { Missing, Late };
constexpr auto LateReplyDelay = 3s;
// How long the line is given to answer: far longer than a program needs to end after the close.
constexpr int LineTimeOutMs = 60000;

// The program as it starts in Env's home (the map a recording one), its main window shown and COM5 chosen
// in the port list as the user chooses it.
std::unique_ptr<TVisualisationProgram> startedWithCom5Chosen(const TestEnvironment& Env)
{
    auto program = std::make_unique<TVisualisationProgram>(TVisualisationProgramStart{
        Env.path(QStringLiteral("program/tGRAFIK_V3")), {}, QString(), QString(),
        [] { return std::make_unique<RecordingMapView>(); }});
    program->MainWindow->show();
    EXPECT_TRUE(ChoosePort(program->MainWindow->ComPortComboBox, QStringLiteral("COM5")));
    return program;
}

struct ExchangeCase {
    const char* name;
    QToolButton* TZemtDataMainWindow::*button;
    uint8_t message;
    int occurrence; // of that message, from 1: the one the close meets
    Reply reply;
};

} // namespace

// Closing the main window while an exchange runs ends the program within seconds: the exchange is
// cancelled where it waits for the module's reply (a read-out after some data blocks, the clock, the
// recent readings' scan), sends nothing more and shows nothing more - no message, no diagram, no window
// - the port is closed and the message loop ends. The close comes while the module keeps the line silent
// or has not answered yet; without the cancel a silent line held the program for a minute, and a late
// reply let the exchange run on to its end and report it.
TEST(VisualisationProgram, ClosingTheMainWindowDuringAnExchangeEndsTheProgramAtOnce)
{
    const ExchangeCase cases[] = {
        {"read-out, missing reply", &TZemtDataMainWindow::LoadButton, 15, 4, Reply::Missing},
        {"read-out, late reply", &TZemtDataMainWindow::LoadButton, 15, 4, Reply::Late},
        {"module clock, missing reply", &TZemtDataMainWindow::ClockButton, 16, 1, Reply::Missing},
        {"module clock, late reply", &TZemtDataMainWindow::ClockButton, 16, 1, Reply::Late},
        {"recent readings, missing reply", &TZemtDataMainWindow::ResultButton, 3, 1, Reply::Missing},
    };
    for (const ExchangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        writeStartupConfiguration(env);
        const QString savedCurrent = QDir::currentPath();
        QDir::setCurrent(env.root());
        ScriptedPrompts prompts;
        PtyPair pty;
        SimulatedModule module{pty.primary()};
        module.configure([](SimulatedModule::Content& m) { m = SimulatedModule::typicalContent(); });
        SimulatedMemoryCard::Description description = SimulatedMemoryCard::typicalCard();
        if (c.message == 15 && c.reply == Reply::Missing)
            description.SilenceBeforeDataReply[size_t(c.occurrence - 1)] = 3; // every try of the download
        SimulatedMemoryCard card(description);
        card.install(module);
        env.mapComPort(5, QString::fromStdString(pty.secondaryPath()));

        auto program = startedWithCom5Chosen(env);
        TZemtDataMainWindow* window = program->MainWindow.get();
        ASSERT_EQ(window->ComPortComboBox->currentText(), QStringLiteral("COM5"));
        window->ConnectButton->click();
        ASSERT_EQ(GetComPort().Bridge, BridgeSerial);
        // The route waits for each reply as long as a real connection does; the line here is given a
        // minute, so that a program held by the silent line is told from one that ends at once by a wide
        // margin, whatever the machine's load.
        ASSERT_EQ(GetComPort().ReadTotalTimeOut, 20000);
        TComPort slow = GetComPort();
        slow.ReadTotalTimeOut = LineTimeOutMs;
        SetComPort(slow);
        prompts.recorded.clear();

        // The module takes the request the close meets, posts the user's close to the program and then
        // stays silent, or answers once the program has had time to end.
        std::atomic<int> seen = 0;
        std::atomic<bool> closePosted = false;
        // When the user closed the window, not when the program got round to it.
        std::atomic<std::chrono::steady_clock::rep> closedAt = 0;
        auto meet = [&, window] {
            closedAt = std::chrono::steady_clock::now().time_since_epoch().count();
            closePosted = true;
            QMetaObject::invokeMethod(window, [window] { window->close(); }, Qt::QueuedConnection);
            if (c.reply == Reply::Late)
                std::this_thread::sleep_for(LateReplyDelay);
        };
        if (c.message == 15) {
            card.setOnRequest([&](const Bytes& r) {
                if (r == Bytes{15} && ++seen == c.occurrence)
                    meet();
            });
        } else {
            module.setHandler(c.message, [&](const Bytes&, SimulatedModule::Content&) -> std::optional<SimulatedReply> {
                if (++seen != c.occurrence)
                    return SimulatedReply{{10, 0}, true};
                meet();
                if (c.reply == Reply::Missing)
                    return std::nullopt;
                return SimulatedReply{{10, 0}, true};
            });
        }
        module.clearRequests();

        // The read-out asks for all data first.
        ModalDriver modals;
        modals.then([](QWidget* dialog) {
            if (auto* period = qobject_cast<TPeriodSelectionForm*>(dialog))
                period->OKButton->click();
        });
        QToolButton* button = window->*c.button;
        ASSERT_TRUE(button->isEnabled());
        QTimer::singleShot(0, button, [button] { button->click(); });
        const TLoopEnd run = RunGuardedLoop([&] { return program->Exec(); }, 120s);
        const auto endedAt = run.At;

        EXPECT_TRUE(closePosted);
        // Ended within seconds of the close, not after the silent line's minute (or three).
        const std::chrono::steady_clock::time_point closed{std::chrono::steady_clock::duration(closedAt.load())};
        const auto endedAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - closed).count();
        EXPECT_LT(endedAfterMs, LineTimeOutMs / 4);
        EXPECT_TRUE(prompts.recorded.isEmpty()) << prompts.messageTexts().join(u'|').toStdString();
        // Nothing more went to the module after the request the close met: no further try of it.
        const auto requests = module.requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [&](const Bytes& r) { return r[0] == c.message; }),
                  c.occurrence);
        EXPECT_EQ(requests.empty() ? 0 : requests.back()[0], c.message);
        ExpectEndedCleanly(run, 5);
        if (c.message == 15) {
            // The read-out's records went to a new file beside the data file; it ended with the
            // program, in the data file's place, and left nothing else behind.
            EXPECT_EQ(QDir(env.path(QStringLiteral("appdata/Tovak/data"))).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("ZEMT_TempData.tgb")});
        }

        program.reset();
        SetComPort(TComPort{});
        PTrack none = nullptr;
        FreeTrackList(none);
        QDir::setCurrent(savedCurrent);
    }
}

// Closing the main window of a program connected through a ZigBee coordinator gives the channel back, as
// a disconnect does, once the window is gone; a coordinator that never confirms that does not keep the
// program (and its port) for the route's whole wait: it ends within seconds. (The main window used to stay
// on the screen for the route's 20 s, taking no further close.)
TEST(VisualisationProgram, AnUnansweredChannelCloseDoesNotKeepTheEndedProgram)
{
    TestEnvironment env;
    writeStartupConfiguration(env);
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(env.root());
    ScriptedPrompts prompts;
    PtyPair coordinatorLine;
    SimulatedZigBeeCoordinator coordinator(coordinatorLine.primary());
    SimulatedZigBeeCoordinator::Instrument instrument;
    instrument.ShortAddress = 0x1234;
    instrument.SerialNumber = 4711;
    coordinator.setInstruments({instrument});
    env.mapComPort(5, QString::fromStdString(coordinatorLine.secondaryPath()));
    auto program = startedWithCom5Chosen(env);
    TZemtDataMainWindow* window = program->MainWindow.get();
    ASSERT_EQ(window->ComPortComboBox->currentText(), QStringLiteral("COM5"));
    {
        ModalDriver panel;
        panel.then([](QWidget* w) { static_cast<TZigBeeControlPanel*>(w)->OKButton->click(); });
        window->ConnectButton->click();
    }
    ASSERT_NE(GetComPort().Bridge & BridgeZigBee, 0);
    ASSERT_EQ(GetComPort().ReadTotalTimeOut, 20000);
    ASSERT_EQ(coordinator.selectedChannel(), 0x1234);
    coordinator.setSelectionReply(0); // the channel close goes unanswered
    prompts.recorded.clear();

    const auto closedAt = std::chrono::steady_clock::now();
    QTimer::singleShot(0, window, [window] { QueueWindowSystemClose(window); });
    const TLoopEnd run = RunGuardedLoop([&] { return program->Exec(); }, 120s);

    // Within seconds, not after the route's wait of 20 s.
    const auto endedAfterS = std::chrono::duration_cast<std::chrono::seconds>(run.At - closedAt).count();
    EXPECT_LT(endedAfterS, 15);
    EXPECT_EQ(coordinator.selections().back(), 0) << "the channel was not given back";
    EXPECT_TRUE(prompts.recorded.isEmpty()) << prompts.messageTexts().join(u'|').toStdString();
    ExpectEndedCleanly(run, 5);
    program.reset();
    SetComPort(TComPort{});
    QDir::setCurrent(savedCurrent);
}
