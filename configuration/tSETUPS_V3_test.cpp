#include "tSETUPS_V3.h"

#include "TestFileWriting.h"
#include "ModuleSettingsUnit.h"
#include "TConnectionPanel.h"
#include "TModemParameterPanel.h"
#include "TAIN_ConfigurationWindow.h"
#include "TCMP_ConfigurationWindow.h"
#include "TCalibrationDialog.h"
#include "TCalibrationToolForm.h"
#include "TDIN_ConfigurationWindow.h"
#include "TDOUT_ConfigurationWindow.h"
#include "TLibraryForm.h"
#include "TSPEC_ConfigurationWindow.h"
#include "TTRMT_ConfigurationWindow.h"
#include "TTimeChartWindow.h"
#include "TTimeStampDialog.h"
#include "TVREG_ConfigurationWindow.h"
#include "TestEnvironment.h"
#include "ExchangeBusy.h"
#include "GuardedLoop.h"
#include "ModalDriver.h"
#include "PortChoice.h"
#include "ConfigurationProgramOnALine.h"
#include "DesktopFileDialog.h"
#include "DialogActions.h"
#include "ModalDriver.h"
#include "ProgramEndChecks.h"
#include "ProgramWindowChecks.h"
#include "PtyPair.h"
#include "ScriptedPrompts.h"
#include "Screenshot.h"
#include "SerialPort.h"
#include "SimulatedModem.h"
#include "SimulatedModule.h"
#include "SimulatedSetupCommands.h"
#include "SimulatedZigBeeCoordinator.h"
#include "WindowSystemInput.h"
#include "ZEMT_CycleFile.h"
#include "ZEMT_TcpIpDialog.h"
#include "TZigBeeControlPanel.h"
#include "styleconfig.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <type_traits>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The start-up configuration a first-run wizard leaves for this program: folders below APPDATA/Tovak.
void writeStartupConfiguration(const TestEnvironment& env)
{
    WriteTestFile(env.path(QStringLiteral("config/Tovak/tSETUPS_V3/ApplicationConfig3.12.10.ini")),
                  "[Directories]\r\nBaseDirectorySource=APPDATA\r\nBaseDirectory=Tovak\r\nConfigDirectory=conf\r\n"
                  "DataDirectory=data\r\nDefaultsDirectory=conf\\defaults\r\nExportDirectory=data\\export\r\n"
                  "DirectoryAutoUpdate=1\r\nDirectoryHistory=10\r\n");
}

} // namespace

// The forms the program creates at start, and the routes the main window is given.
TEST(ConfigurationProgram, CreatesItsFormsAndHandsTheRouteDialogsToTheWindow)
{
    TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("program")));
    {
        TConfigurationProgram program({env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")),
                                       QString()});
        EXPECT_EQ(DMStyleConfig, program.StyleConfig.get());
        ASSERT_NE(program.ManagerWindow, nullptr);
        EXPECT_EQ(program.ManagerWindow->TcpIpDialog, program.TcpIpDialogForm.get());
        EXPECT_EQ(program.ManagerWindow->ZigBeePanel, program.ZigBeeControlPanel.get());
        EXPECT_EQ(program.ManagerWindow->ModemConnectionPanel, program.ConnectionPanel.get());
        EXPECT_FALSE(program.ManagerWindow->isVisible());
        EXPECT_FALSE(program.TcpIpDialogForm->isVisible());
        ASSERT_NE(program.AIN_ConfigurationWindow, nullptr);
        EXPECT_FALSE(program.AIN_ConfigurationWindow->isVisible());
        // Built in from the visualisation program and never shown here.
        ASSERT_NE(program.ModuleSettingsDialog, nullptr);
        EXPECT_FALSE(program.ModuleSettingsDialog->isVisible());
    }
    EXPECT_EQ(DMStyleConfig, nullptr);
}

// The component dialogs and the two-point dialog exist from the start, hidden until an edit shows them.
TEST(ConfigurationProgram, CreatesTheComponentDialogsHidden)
{
    TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("program")));
    TConfigurationProgram program({env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")),
                                   QString()});
    const QWidget* dialogs[] = {program.CalibrationDialog.get(),        program.DIN_ConfigurationWindow.get(),
                                program.DOUT_ConfigurationWindow.get(), program.TRMT_ConfigurationWindow.get(),
                                program.VREG_ConfigurationWindow.get(), program.CMP_ConfigurationWindow.get(),
                                program.SPEC_ConfigurationWindow.get(), program.LibraryForm.get(),
                                program.CalibrationTool.get()};
    for (size_t i = 0; i < std::size(dialogs); ++i) {
        EXPECT_NE(dialogs[i], nullptr) << "dialog " << i;
        if (dialogs[i]) {
            EXPECT_FALSE(dialogs[i]->isVisible()) << dialogs[i]->objectName().toStdString();
        }
    }
    // The spectrometer dialog edits peak lists and energy calibrations through the program's own dialogs.
    ASSERT_NE(program.SPEC_ConfigurationWindow, nullptr);
    EXPECT_EQ(program.SPEC_ConfigurationWindow->LibraryForm, program.LibraryForm.get());
    EXPECT_EQ(program.SPEC_ConfigurationWindow->CalibrationDialog, program.CalibrationDialog.get());
    EXPECT_EQ(program.SPEC_ConfigurationWindow->CalibrationTool, program.CalibrationTool.get());
}

// The time chart and the time stamp editor exist from the start, hidden; the chart opens the program's
// own dialogs, and the main window's cycle commands reach the chart.
TEST(ConfigurationProgram, CreatesTheTimeChartWithTheDialogsItOpens)
{
    TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("program")));
    TConfigurationProgram program({env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")),
                                   QString()});
    ASSERT_NE(program.TimeChartWindow, nullptr);
    ASSERT_NE(program.TimeStampDialog, nullptr);
    EXPECT_FALSE(program.TimeChartWindow->isVisible());
    EXPECT_FALSE(program.TimeStampDialog->isVisible());
    EXPECT_EQ(program.ManagerWindow->TimeChartWindow, program.TimeChartWindow.get());
    const TTimeChartWindow& chart = *program.TimeChartWindow;
    EXPECT_EQ(chart.TimeStampDialog, program.TimeStampDialog.get());
    EXPECT_EQ(chart.AIN_ConfigurationWindow, program.AIN_ConfigurationWindow.get());
    EXPECT_EQ(chart.DIN_ConfigurationWindow, program.DIN_ConfigurationWindow.get());
    EXPECT_EQ(chart.DOUT_ConfigurationWindow, program.DOUT_ConfigurationWindow.get());
    EXPECT_EQ(chart.VREG_ConfigurationWindow, program.VREG_ConfigurationWindow.get());
    EXPECT_EQ(chart.TRMT_ConfigurationWindow, program.TRMT_ConfigurationWindow.get());
    EXPECT_EQ(chart.SPEC_ConfigurationWindow, program.SPEC_ConfigurationWindow.get());
}

// The program as built: with a start-up configuration in place it comes up without the setup wizard,
// moves its settings cache to APPDATA/Tovak/conf and stores its quiet mode there.
TEST(ConfigurationProgram, StartsFromTheBuild)
{
    TestEnvironment env;
    writeStartupConfiguration(env);
    QProcess program;
    program.setWorkingDirectory(env.root());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ZEMT_TSETUPS_PROGRAM), {QStringLiteral("--verbose")});
    ASSERT_TRUE(program.waitForStarted(60000));

    const QString cacheFolder = env.path(QStringLiteral("appdata/Tovak/conf"));
    // The start stores the default (on) before "--verbose" turns it off: wait for the final value.
    QString quiet;
    for (int i = 0; i < 1200 && quiet != QLatin1String("FALSE") && program.state() == QProcess::Running; ++i) {
        QThread::msleep(100);
        if (QFileInfo::exists(QDir(cacheFolder).filePath(TDMStyleConfig::CacheFileName))) {
            TDMStyleConfig cache;
            cache.SetConfigPath(cacheFolder);
            quiet = cache.getGlobalSettings(QStringLiteral("QuietMode"));
        }
    }
    EXPECT_EQ(quiet, QStringLiteral("FALSE"));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(60000);
}

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// How an exchange meets the close: the module leaves the request unanswered (a silent line), or answers
// it only after a while.
enum class Reply { Missing, Late };
constexpr auto LateReplyDelay = 3s;
// Each reply is waited this long: a silent line holds an exchange that long for every request.
constexpr int32_t SilentLineTime = 40000;

// The configuration program on COM5, a simulated module with its usual content there. With scripted
// prompts it shows its success texts too (verbose); with Qt's own windows it is quiet, as it starts.
template <class Prompts = ScriptedPrompts>
class ProgramOnALineWith : public ConfigurationProgramOnALine<Prompts> {
public:
    ProgramOnALineWith()
    {
        this->module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
        this->store.install(this->module);
        QStringList parameters;
        if constexpr (std::is_same_v<Prompts, ScriptedPrompts>)
            parameters << QStringLiteral("--verbose");
        this->startProgram(parameters, SilentLineTime);
    }

    bool read()
    {
        this->window->GetConfigurationButton->click();
        return this->window->LoadCyclesButton->isEnabled();
    }
    // The module holds these cycles (slot and name) and the user reads its cycle list; whether the list
    // shows at least that many entries.
    bool listCycles(const std::vector<std::pair<int, QByteArray>>& Cycles)
    {
        this->store.configure([&](SimulatedSetupCommands::State& s) {
            s.Cycles.clear();
            for (const auto& [slot, name] : Cycles)
                s.Cycles[slot] = SimulatedSetupCommands::sampleCycle(name, 2);
        });
        this->window->LoadCyclesButton->click();
        return this->window->CyclesListBox->count() > Cycles.back().first;
    }
    // The module takes the Occurrence-th request (from 1) of Message, has the window system ask the program
    // to close its main window, and leaves that request unanswered; it answers the others as usual.
    // False where the module has no handler for Message.
    bool closeAtUnanswered(uint8_t Message, int Occurrence)
    {
        const SimulatedModule::Handler usual = this->module.handler(Message);
        if (!usual)
            return false;
        auto seen = std::make_shared<std::atomic<int>>(0);
        TZMT_ManagerWindow* window = this->window;
        this->module.setHandler(Message, [=](const Bytes& r, SimulatedModule::Content& m) -> std::optional<SimulatedReply> {
            if (++*seen != Occurrence)
                return usual(r, m);
            QMetaObject::invokeMethod(window, [window] { QueueWindowSystemClose(window); }, Qt::QueuedConnection);
            return std::nullopt;
        });
        return true;
    }
    // The requests of one message type since the last clearRequests.
    long requestsOf(uint8_t Message) const
    {
        const auto requests = this->module.requests();
        return std::count_if(requests.begin(), requests.end(), [&](const Bytes& r) { return r[0] == Message; });
    }
};
using ProgramOnALine = ProgramOnALineWith<>;

struct CloseCase {
    const char* name;
    // What the user has done before: nothing, connected, or connected and read the configuration.
    enum { Nothing, Connected, Read } before;
    QToolButton* TZMT_ManagerWindow::*button;
    int questions; // the user confirms this many questions before the exchange starts
    uint8_t message;
    int occurrence; // of that message, from 1: the one the close meets
    Reply reply;
    // What else the user does first; false: the case cannot be set up.
    std::function<bool(ProgramOnALine&)> prepare = {};
};

// The program's message loop until it ends by itself, the test failing after a generous time otherwise.
TLoopEnd runUntilTheLoopEnds(TConfigurationProgram& Program)
{
    return RunGuardedLoop([&Program] { return Program.Exec(); }, std::chrono::seconds(150));
}

long secondsBetween(std::chrono::steady_clock::rep Closed, std::chrono::steady_clock::time_point Ended)
{
    const std::chrono::steady_clock::time_point closed{std::chrono::steady_clock::duration(Closed)};
    return long(std::chrono::duration_cast<std::chrono::seconds>(Ended - closed).count());
}

// The user clicks Button, and closes the main window (from the window system, as its close button does)
// once Ready() holds and After has passed since: Ready is asked on the user's own thread while the
// program runs. The program's loop runs until it ends.
struct UserClose {
    TLoopEnd End;
    bool Requested = false;
    std::chrono::steady_clock::rep At = 0; // when the user closed the window
};
UserClose clickThenCloseWhen(TConfigurationProgram& Program, QToolButton* Button, const std::function<bool()>& Ready,
                             std::chrono::milliseconds After = 0ms)
{
    QWidget* window = Button->window();
    std::atomic<bool> requested = false;
    std::atomic<std::chrono::steady_clock::rep> at = 0;
    std::thread user([&] {
        const auto giveUp = std::chrono::steady_clock::now() + 120s;
        while (!Ready() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(After);
        at = std::chrono::steady_clock::now().time_since_epoch().count();
        requested = true;
        QMetaObject::invokeMethod(window, [window] { QueueWindowSystemClose(window); }, Qt::QueuedConnection);
    });
    QTimer::singleShot(0, Button, [Button] { Button->click(); });
    UserClose close;
    close.End = runUntilTheLoopEnds(Program);
    user.join();
    close.Requested = requested;
    close.At = at;
    return close;
}

// The cycle indexes a cycle list file holds, in order; none when it cannot be read.
std::vector<int> cycleKeysOf(const QString& File, uint8_t Language)
{
    const TCycleArchiveContents kept = ReadCycleArchive(File, Language);
    EXPECT_TRUE(kept.Opened) << kept.Reason.toStdString();
    std::vector<int> keys;
    for (const auto& [key, cycle] : kept.Cycles)
        keys.push_back(key);
    return keys;
}

// A modem that never answers, at the far end of COM6.
struct SilentModemOnCom6 {
    PtyPair line;
    SimulatedModem modem{line.primary()};
    explicit SilentModemOnCom6(TestEnvironment& Env)
    {
        modem.setSilent(true);
        Env.mapComPort(6, QString::fromStdString(line.secondaryPath()));
    }
};

// Whether the modem has received a command holding Text.
bool modemReceived(const SimulatedModem& Modem, const char* Text)
{
    for (const std::string& command : Modem.commands())
        if (command.find(Text) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Closing the main window while any exchange with the module runs ends the program within seconds: the
// close comes from the window system (as the window manager's close button sends it) while the module
// keeps the line silent or has not answered yet. The exchange is cancelled where it waits, sends nothing
// more and shows nothing more (no "No response!", no success, no further question), the port is closed
// and the message loop ends. Without the cancel a silent line held the program for each reply wait, the
// close waiting behind it, and a late reply let the exchange run on to its end and report it.
TEST(ConfigurationProgram, ClosingTheMainWindowDuringAnExchangeEndsTheProgramAtOnce)
{
    using W = TZMT_ManagerWindow;
    const CloseCase cases[] = {
        {"connect: identification, missing reply", CloseCase::Nothing, &W::ConnectButton, 0, 12, 1, Reply::Missing},
        {"configuration read, missing reply", CloseCase::Connected, &W::GetConfigurationButton, 0, 3, 2, Reply::Missing},
        {"configuration read, late reply", CloseCase::Connected, &W::GetConfigurationButton, 0, 3, 2, Reply::Late},
        {"configuration write, missing reply", CloseCase::Read, &W::SetConfigurationButton, 1, 2, 1, Reply::Missing},
        {"configuration write, late reply", CloseCase::Read, &W::SetConfigurationButton, 1, 2, 1, Reply::Late},
        {"component reset, missing reply", CloseCase::Read, &W::ResetComponentsButton, 1, 11, 1, Reply::Missing},
        {"cycle list, late reply", CloseCase::Read, &W::LoadCyclesButton, 0, 6, 1, Reply::Late},
        {"clearing the cycles, missing reply", CloseCase::Read, &W::ClearCyclesButton, 1, 10, 1, Reply::Missing},
        {"clearing the cycles, late reply", CloseCase::Read, &W::ClearCyclesButton, 1, 10, 1, Reply::Late},
        {"module clock, missing reply", CloseCase::Connected, &W::SetTimeButton, 0, 32, 1, Reply::Missing},
        {"module clock, late reply", CloseCase::Connected, &W::SetTimeButton, 0, 32, 1, Reply::Late},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnALine line;
        TZMT_ManagerWindow* window = line.window;
        if (c.before == CloseCase::Nothing) {
            ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM5")));
        } else {
            ASSERT_TRUE(line.connectLine());
        }
        if (c.before == CloseCase::Read) {
            ASSERT_TRUE(line.read());
        }
        if (c.prepare) {
            ASSERT_TRUE(c.prepare(line));
        }
        line.prompts.recorded.clear();
        for (int i = 0; i < c.questions; ++i)
            line.prompts.buttonAnswers.enqueue(pbYes);

        // The module takes the request the close meets, has the window system ask the program to close
        // its main window, and then stays silent, or answers once the program has had time to end.
        std::atomic<int> seen = 0;
        std::atomic<bool> closeRequested = false;
        // When the user closed the window, not when the program got round to it.
        std::atomic<std::chrono::steady_clock::rep> closedAt = 0;
        const SimulatedModule::Handler usual = line.module.handler(c.message);
        ASSERT_TRUE(usual) << int(c.message);
        line.module.setHandler(c.message, [&, window](const Bytes& r, SimulatedModule::Content& m)
                                              -> std::optional<SimulatedReply> {
            if (++seen != c.occurrence)
                return usual(r, m);
            closedAt = std::chrono::steady_clock::now().time_since_epoch().count();
            closeRequested = true;
            QMetaObject::invokeMethod(window, [window] { QueueWindowSystemClose(window); }, Qt::QueuedConnection);
            if (c.reply == Reply::Missing)
                return std::nullopt;
            std::this_thread::sleep_for(LateReplyDelay);
            return usual(r, m);
        });
        line.module.clearRequests();

        QToolButton* button = window->*c.button;
        ASSERT_TRUE(button->isEnabled());
        QTimer::singleShot(0, button, [button] { button->click(); });
        const TLoopEnd end = runUntilTheLoopEnds(*line.program);

        EXPECT_TRUE(closeRequested);
        // Ended within seconds of the close; the silent line would have held it for 40 s at least.
        EXPECT_LT(secondsBetween(closedAt, end.At), 15);
        // Only the questions the user answered before the exchange: nothing after the close.
        EXPECT_EQ(line.prompts.recorded.size(), c.questions) << line.prompts.messageTexts().join(u'|').toStdString();
        // Nothing more went to the module after the request the close met.
        const auto requests = line.module.requests();
        EXPECT_EQ(line.requestsOf(c.message), c.occurrence);
        EXPECT_EQ(requests.empty() ? 0 : requests.back()[0], c.message);
        ExpectEndedCleanly(end, 5);
    }
}

// A module that is not identified on a serial line is looked for behind a modem; closing the main window
// while the modem probe waits for an answer ends the program within seconds too, without the probe's
// "No response!" or a modem panel.
TEST(ConfigurationProgram, ClosingTheMainWindowDuringTheModemProbeEndsTheProgramAtOnce)
{
    ProgramOnALine line;
    TZMT_ManagerWindow* window = line.window;
    SilentModemOnCom6 silent(line.env);
    const SimulatedModem& modem = silent.modem;
    // The identification gives up soon; each probe read would wait as long as a silent line makes it.
    window->ClosedReadTimeOut = 300;
    window->ModemTimings.ReadTotalTimeoutConstant = SilentLineTime;
    window->ModemTimings.ReadIntervalTimeout = SilentLineTime;
    TComPort port = GetComPort();
    window->InitComPort(port);
    SetComPort(port);
    ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM6")));

    // Once the probe's first command is on the line, the window system asks the program to close.
    const UserClose close =
        clickThenCloseWhen(*line.program, window->ConnectButton, [&] { return modemReceived(modem, "ATQ0"); });
    const TLoopEnd& end = close.End;

    EXPECT_TRUE(close.Requested);
    EXPECT_LT(secondsBetween(close.At, end.At), 15);
    EXPECT_TRUE(line.prompts.recorded.isEmpty()) << line.prompts.messageTexts().join(u'|').toStdString();
    // The probe's second command never went out.
    for (const std::string& command : modem.commands())
        EXPECT_EQ(command.find("ATE1"), std::string::npos) << command;
    ExpectEndedCleanly(end, 6);
}

// A close that comes between two steps of the modem probe is honoured, not lost: here it comes while the
// probe pauses after the modem left "ATE1" unanswered, before the probe gives up and would say "No
// response!". The program ends by itself, without that message. (The pause held the program still; the
// close was taken only once the message box was up, which blocked the main window: the close was dropped,
// and the program ran on.) The user's windows are Qt's own here, whose loops a scripted prompt would not
// run.
TEST(ConfigurationProgram, ACloseBetweenTheStepsOfTheModemProbeIsNotLost)
{
    ProgramOnALineWith<QtsOwnPrompts> line;
    TZMT_ManagerWindow* window = line.window;
    SilentModemOnCom6 silent(line.env);
    const SimulatedModem& modem = silent.modem;
    window->ClosedReadTimeOut = 300;
    window->ModemTimings.ReadTotalTimeoutConstant = 300;
    window->ModemTimings.ReadIntervalTimeout = 300;
    // The pause after the unanswered "ATE1", in which the close comes.
    window->ModemTimings.NoAnswerPause = 3000;
    TComPort port = GetComPort();
    window->InitComPort(port);
    SetComPort(port);
    ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM6")));

    ModalDriver modals; // a message box would be rejected here and recorded
    // Past the wait for the answer to "ATE1": the probe pauses then.
    const UserClose close = clickThenCloseWhen(
        *line.program, window->ConnectButton, [&] { return modemReceived(modem, "ATE1"); }, 1000ms);
    const TLoopEnd& end = close.End;

    EXPECT_TRUE(close.Requested);
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
    ExpectEndedCleanly(end, 6);
}

// Closing the main window while a connect waits for a ZigBee coordinator - for an entry of its list of
// instruments, or for the confirmation of the channel the user chose in the ZigBee panel - ends the
// program within seconds and shows nothing: the wait is cancelled, and a cancelled wait is no failure of
// the coordinator to report ("No ZigBee instruments associated", "Access to ZigBee coordinator failed").
TEST(ConfigurationProgram, ClosingTheMainWindowWhileAConnectWaitsForAZigBeeCoordinatorEndsTheProgramAtOnce)
{
    const struct {
        const char* name;
        int silentAfter;    // list entries the coordinator answers before it falls silent (-1: all)
        uint8_t request;    // the request the close meets, unanswered
    } cases[] = {
        {"its first list entry", 0, 0xC0},
        {"its second list entry", 1, 0xC1},
        {"the chosen channel's selection", -1, 0xC2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationProgramOnALine<> line;
        PtyPair coordinatorLine;
        SimulatedZigBeeCoordinator coordinator(coordinatorLine.primary());
        SimulatedZigBeeCoordinator::Instrument first, second;
        first.ShortAddress = 0x1234;
        first.SerialNumber = 4711;
        second.ShortAddress = 0x0042;
        second.SerialNumber = 815;
        coordinator.setInstruments({first, second});
        coordinator.setSilentAfter(c.silentAfter);
        if (c.request == 0xC2)
            coordinator.setSelectionReply(0);
        line.env.mapComPort(5, QString::fromStdString(coordinatorLine.secondaryPath()));
        line.startProgram({QStringLiteral("--verbose")}, SilentLineTime);
        TZMT_ManagerWindow* window = line.window;
        ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM5")));
        ModalDriver panel;
        panel.then([](QWidget* w) { static_cast<TZigBeeControlPanel*>(w)->OKButton->click(); });

        // Once the request is on the line, the window system asks the program to close.
        const auto requestsOf = [&](uint8_t Type) {
            const auto types = coordinator.requestTypes();
            return std::count(types.begin(), types.end(), Type);
        };
        const UserClose close =
            clickThenCloseWhen(*line.program, window->ConnectButton, [&] { return requestsOf(c.request) > 0; });
        const TLoopEnd& end = close.End;

        EXPECT_TRUE(close.Requested);
        EXPECT_LT(secondsBetween(close.At, end.At), 15);
        EXPECT_TRUE(line.prompts.recorded.isEmpty()) << line.prompts.messageTexts().join(u'|').toStdString();
        // Nothing went to the coordinator after the request the close met.
        const auto types = coordinator.requestTypes();
        EXPECT_EQ(requestsOf(c.request), 1);
        EXPECT_EQ(types.empty() ? 0 : types.back(), c.request);
        ExpectEndedCleanly(end, 5);
    }
}

// Closing the main window of a program connected through a ZigBee coordinator gives the channel back, as
// a disconnect does, but a coordinator that never confirms that does not keep the ended program (and its
// port) for the route's whole wait: the program ends within seconds. (It used to wait out the route's
// wait, here 40 s, with no window left to end it.)
TEST(ConfigurationProgram, AnUnansweredChannelCloseDoesNotKeepTheEndedProgram)
{
    ConfigurationProgramOnALine<> line;
    PtyPair coordinatorLine;
    SimulatedZigBeeCoordinator coordinator(coordinatorLine.primary());
    SimulatedZigBeeCoordinator::Instrument instrument;
    instrument.ShortAddress = 0x1234;
    instrument.SerialNumber = 4711;
    coordinator.setInstruments({instrument});
    line.env.mapComPort(5, QString::fromStdString(coordinatorLine.secondaryPath()));
    line.startProgram({QStringLiteral("--verbose")}, SilentLineTime);
    TZMT_ManagerWindow* window = line.window;
    ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM5")));
    {
        ModalDriver panel;
        panel.then([](QWidget* w) { static_cast<TZigBeeControlPanel*>(w)->OKButton->click(); });
        window->ConnectButton->click();
    }
    ASSERT_NE(GetComPort().Bridge & BridgeZigBee, 0);
    ASSERT_EQ(coordinator.selectedChannel(), 0x1234);
    coordinator.setSelectionReply(0); // the channel close goes unanswered

    const auto closedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    QTimer::singleShot(0, window, [window] { QueueWindowSystemClose(window); });
    const TLoopEnd end = runUntilTheLoopEnds(*line.program);

    // Within seconds, not after the route's wait of 40 s.
    EXPECT_LT(secondsBetween(closedAt, end.At), 15);
    EXPECT_EQ(coordinator.selections().back(), 0) << "the channel was not given back";
    EXPECT_TRUE(line.prompts.recorded.isEmpty()) << line.prompts.messageTexts().join(u'|').toStdString();
    ExpectEndedCleanly(end, 5);
}

// Deleting a cycle learns from the module which cycles it holds, reads the others, clears them all and
// writes the others back. Closing the main window during that still ends the program within seconds, but
// never loses a cycle: once the module's cycles may have been cleared, those not written back exist only in
// the program, and it offers them for a cycle list file before it ends. A close before the clearing leaves
// the module untouched.
TEST(ConfigurationProgram, ClosingDuringADeletionKeepsTheCyclesNotWrittenBack)
{
    struct Case {
        const char* name;
        uint8_t message;
        int occurrence; // of that message, from 1: the one the close meets, its reply missing
        bool asked;     // the delete question came before
        bool cleared;   // the clear went out
        std::vector<int> offered; // the cycles offered for a file
    };
    // The module has 4 cycle slots: the deletion first asks for the header of each.
    const Case cases[] = {
        {"learning the module's cycles", 6, 2, false, false, {}},
        {"reading the third cycle", 6, 4 + 2, true, false, {}},
        {"clearing", 10, 1, true, true, {1, 2}},
        {"writing the third cycle back", 8, 2, true, true, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnALine line;
        TZMT_ManagerWindow* window = line.window;
        ASSERT_TRUE(line.connectLine());
        ASSERT_TRUE(line.read());
        ASSERT_TRUE(line.listCycles({{0, "First"}, {1, "Second"}, {2, "Third"}}));
        QListWidget* box = window->CyclesListBox;
        line.prompts.buttonAnswers.enqueue(pbNo); // not into the chart
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
        ASSERT_TRUE(window->DeleteSingleCycleButton->isEnabled());
        line.prompts.recorded.clear();
        line.prompts.buttonAnswers.enqueue(pbYes); // delete cycle #0
        const QString file = line.env.path(QStringLiteral("kept.cyl"));
        line.prompts.fileAnswers.enqueue(file);

        ASSERT_TRUE(line.closeAtUnanswered(c.message, c.occurrence));
        line.module.clearRequests();
        QToolButton* button = window->DeleteSingleCycleButton;
        QTimer::singleShot(0, button, [button] { button->click(); });
        const TLoopEnd end = runUntilTheLoopEnds(*line.program);

        EXPECT_EQ(line.requestsOf(10), c.cleared ? 1 : 0);
        // The question, and where cycles are at stake what befell them and the file dialog; nothing else.
        QStringList asked;
        for (const auto& p : line.prompts.recorded)
            asked << p.what;
        EXPECT_EQ(asked, c.offered.empty() ? (c.asked ? QStringList{"message"} : QStringList())
                                           : (QStringList{"message", "message", "save"}))
            << line.prompts.messageTexts().join(u'|').toStdString();
        if (c.offered.empty()) {
            EXPECT_FALSE(QFileInfo::exists(file));
        } else {
            EXPECT_EQ(cycleKeysOf(file, window->ZMTConfiguration.ZEMT_ModuleID.Language), c.offered);
        }
        ExpectEndedCleanly(end, 5);
    }
}

// The same through the program's real dialogs, answered by the user in Qt's own windows while the message
// loop runs: the close comes from the window system while the module is awaited (its reply to the second
// write-back, or to the clearing, never comes). The module may have lost the cycles not written back; the
// program offers them in its save dialog, which stays up until the user has answered it, writes the
// cycle list file, and only then ends by itself. (The program used to quit the dialog's own loop from
// under it: the dialog vanished at once, the program ended and the cycles were lost.)
TEST(ConfigurationProgram, ClosingDuringADeletionOffersTheCyclesInTheRealSaveDialog)
{
    struct Case {
        const char* name;
        uint8_t message;
        int occurrence; // of that message, from 1: the one the close meets, its reply missing
        std::vector<int> offered;
    };
    const Case cases[] = {
        {"clearing", 10, 1, {2, 3}},
        {"writing the second kept cycle back", 8, 2, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnALineWith<QtsOwnPrompts> line;
        TZMT_ManagerWindow* window = line.window;
        ASSERT_TRUE(line.connectLine());
        ASSERT_TRUE(line.read());
        ASSERT_TRUE(line.listCycles({{0, "First"}, {2, "Second"}, {3, "Third"}}));
        QListWidget* box = window->CyclesListBox;

        ModalDriver modals;
        auto answer = [&modals](QMessageBox::StandardButton Button) {
            modals.then([Button](QWidget* w) {
                auto* question = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(question, nullptr) << w->metaObject()->className();
                question->button(Button)->click();
            });
        };
        answer(QMessageBox::No); // the click on cycle 0 offers to read it into the chart: no
        const QPoint first = box->visualItemRect(box->item(0)).center();
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, first);
        ASSERT_TRUE(QTest::qWaitFor([&] { return modals.pending() == 0; }, 30000));
        ASSERT_TRUE(window->DeleteSingleCycleButton->isEnabled());

        answer(QMessageBox::Yes); // delete cycle #0
        answer(QMessageBox::Ok);  // the cycles not written back are named first
        const QString file = line.env.path(QStringLiteral("kept.cyl"));
        bool dialogShown = false;
        modals.then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            dialogShown = true;
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        ASSERT_TRUE(line.closeAtUnanswered(c.message, c.occurrence));
        QToolButton* button = window->DeleteSingleCycleButton;
        QTimer::singleShot(0, button, [button] { button->click(); });
        const TLoopEnd end = runUntilTheLoopEnds(*line.program);

        EXPECT_TRUE(dialogShown);
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
        EXPECT_EQ(cycleKeysOf(file, window->ZMTConfiguration.ZEMT_ModuleID.Language), c.offered);
        ExpectEndedCleanly(end, 5);
    }
}

// An upload of the chart's cycles that the close of the main window stops: the chart has closed, and its
// cycles exist only in the program. Before it ends, the program names those the module did not confirm and
// offers them in the real save dialog: one new cycle stopped while the module is asked which slots hold
// cycles or while it is written, and a list opened from a file, stopped at its second cycle (the first is
// on the module). (The program used to end at once, and the edits were gone.)
TEST(ConfigurationProgram, ClosingDuringAnUploadOffersTheChartsCyclesInTheRealSaveDialog)
{
    struct Case {
        const char* name;
        bool list;
        uint8_t message;
        int occurrence; // of that message, from 1: the one the close meets, its reply missing
        std::vector<int> offered;
        std::vector<int> onModule;
    };
    const Case cases[] = {
        {"one cycle, while the module tells which slots hold cycles", false, 6, 1, {2}, {}},
        {"one cycle, while it is written", false, 8, 1, {2}, {}},
        {"a list, while its second cycle is written", true, 8, 2, {3}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnALineWith<QtsOwnPrompts> line;
        TZMT_ManagerWindow* window = line.window;
        ASSERT_TRUE(line.connectLine());
        ASSERT_TRUE(line.read());
        line.store.configure([](SimulatedSetupCommands::State& s) { s.Cycles.clear(); });
        const QString opened = line.env.path(QStringLiteral("pair.cyl"));
        TZEMT_Cycle one, three;
        one.CycleInformation.Name = QStringLiteral("One");
        three.CycleInformation.Name = QStringLiteral("Three");
        for (TZEMT_Cycle* cycle : {&one, &three}) {
            cycle->CycleInformation.Valid = 1;
            cycle->CycleInformation.NumberOfSteps = 1;
            cycle->CycleInformation.CycleInterval = 3600;
        }
        ASSERT_EQ(SaveCycleArchive(opened, {{1, one}, {3, three}}, 0).Result, 0);

        ModalDriver modals;
        QStringList shown;
        auto answer = [&](QMessageBox::StandardButton Button) {
            modals.then([&shown, Button](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr) << w->metaObject()->className();
                shown << box->windowTitle() + u'|' + box->text();
                box->button(Button)->click();
            });
        };
        if (c.list) {
            modals.then([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
                dialog->selectFile(opened);
                QMetaObject::invokeMethod(dialog, "accept");
            });
        }
        modals.then([&](QWidget* w) {
            auto* chart = qobject_cast<TTimeChartWindow*>(w);
            ASSERT_NE(chart, nullptr) << w->metaObject()->className();
            QApplication::setActiveWindow(chart);
            sim::Type(chart->CycleNameEdit, QStringLiteral("Night"));
            chart->UploadButton->click();
        });
        answer(QMessageBox::Yes); // write to the module
        if (!c.list) {
            modals.then([](QWidget* w) {
                auto* box = qobject_cast<QInputDialog*>(w);
                ASSERT_NE(box, nullptr) << w->metaObject()->className();
                box->setTextValue(QStringLiteral("2"));
                box->accept();
            });
        }
        answer(QMessageBox::Ok); // the cycles at stake are named first
        const QString file = line.env.path(QStringLiteral("kept.cyl"));
        QString saveCaption;
        modals.then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            saveCaption = dialog->windowTitle();
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        ASSERT_TRUE(line.closeAtUnanswered(c.message, c.occurrence));
        QToolButton* button = c.list ? window->OpenCycleButton : window->NewCycleButton;
        QTimer::singleShot(0, button, [button] { button->click(); });
        const TLoopEnd end = runUntilTheLoopEnds(*line.program);

        EXPECT_EQ(modals.pending(), 0) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
        ASSERT_EQ(shown.size(), 2);
        const QString named = c.list ? QStringLiteral("( 3) Three") : QStringLiteral("( 2) Night");
        EXPECT_EQ(shown.at(1), QStringLiteral("Cycles not written to the module|The program is closing, and the upload "
                                              "stopped before the module confirmed these cycles from the chart. They "
                                              "may exist nowhere else now:\n\n")
                                   + named + QStringLiteral("\n\nSave them in a cycle list file."));
        EXPECT_EQ(saveCaption, QStringLiteral("Save the cycles not written to the module"));
        EXPECT_EQ(cycleKeysOf(file, window->ZMTConfiguration.ZEMT_ModuleID.Language), c.offered);
        const TCycleArchiveContents kept = ReadCycleArchive(file, window->ZMTConfiguration.ZEMT_ModuleID.Language);
        if (!kept.Cycles.empty()) {
            EXPECT_EQ(kept.Cycles.begin()->second.CycleInformation.Name,
                      c.list ? QStringLiteral("Three") : QStringLiteral("Night"));
        }
        std::vector<int> onModule;
        for (const auto& entry : line.store.state().Cycles)
            onModule.push_back(entry.first);
        EXPECT_EQ(onModule, c.onModule);
        ExpectEndedCleanly(end, 5);
    }
}

// The cycles a deletion could not write back are offered for a file through Qt's own windows: the user
// learns first which cycles are at stake (named as the list names them) and that nothing else holds them;
// the save dialog says what it saves; a cancel there is asked once more, No (the default, also Enter) going
// back to the dialog and only Yes dropping them; a file that cannot be written says why and the dialog
// comes again. The same whether the main window was closed during the deletion (the program then ends
// once the user has answered) or the module refused a write-back. (The program used to show a bare save
// dialog; Escape there dropped the cycles at once and unannounced.)
TEST(ConfigurationProgram, TheRescueOfCyclesSaysWhatItKeepsAndConfirmsADiscard)
{
    // What the user does in the next window the program shows.
    enum Answer { Ok, Yes, No, EnterKey, EscapeKey, SaveInBlockedFolder, SaveKept };
    struct Case {
        const char* name;
        uint8_t closeAt; // the request whose reply never comes, the main window closed meanwhile; 0: no close
        int occurrence;  // of that request, from 1
        std::set<int> refusedSlots; // the module refuses to write these
        std::vector<Answer> answers; // from the delete question on
        std::vector<int> lost;       // the cycles the rescue names
        bool clearedForSure;
        bool saved;
    };
    const Case cases[] = {
        {"closed while the second cycle is written back; saved on second thought", 8, 2, {},
         {Yes, Ok, EscapeKey, EnterKey, SaveInBlockedFolder, Ok, SaveKept}, {2, 3}, true, true},
        {"closed while the cycles are cleared; discarded", 10, 1, {},
         {Yes, Ok, EscapeKey, Yes}, {1, 2, 3}, false, false},
        {"a write-back refused; saved on second thought", 0, 0, {2},
         {Yes, Ok, No, Ok, EscapeKey, No, SaveKept}, {2, 3}, true, true},
        {"a write-back refused; discarded", 0, 0, {2},
         {Yes, Ok, No, Ok, EscapeKey, Yes}, {2, 3}, true, false},
    };
    const std::map<int, QString> names = {{0, "First"}, {1, "Second"}, {2, "Third"}, {3, "Fourth"}};
    const QString rescueCaption = QStringLiteral("Cycles not written back");
    const QString saveCaption = QStringLiteral("Save the cycles not written back to the module");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOnALineWith<QtsOwnPrompts> line;
        TZMT_ManagerWindow* window = line.window;
        ASSERT_TRUE(line.connectLine());
        ASSERT_TRUE(line.read());
        ASSERT_TRUE(line.listCycles({{0, "First"}, {1, "Second"}, {2, "Third"}, {3, "Fourth"}}));
        line.store.configure([&](SimulatedSetupCommands::State& s) { s.RefusedSlots = c.refusedSlots; });
        QListWidget* box = window->CyclesListBox;
        const QString folder = line.env.path(QStringLiteral("rescue"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString kept = folder + QStringLiteral("/kept.cyl");
        // A file where the blocked folder would be: nothing can be written below it, not even by root.
        WriteTestFile(folder + QStringLiteral("/blocked"), "a file, not a folder");
        const QString blocked = folder + QStringLiteral("/blocked/lost.cyl");

        ModalDriver modals;
        modals.then([](QWidget* w) { // the click on cycle 0 offers to read it into the chart: no
            auto* question = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(question, nullptr) << w->metaObject()->className();
            question->button(QMessageBox::No)->click();
        });
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return modals.pending() == 0; }, 30000));
        ASSERT_TRUE(window->DeleteSingleCycleButton->isEnabled());

        // A key the user presses in a window: the window is left to the key (it is not handed on to the
        // next answer while the key is still on its way).
        const auto pressKey = [](QWidget* w, int Key) {
            const QPointer<QWidget> window(w);
            QueueWindowSystemKey(w, Key);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 30000))
                << "the key did not close " << w->metaObject()->className();
        };
        // Every window shown from the delete question on, as "caption|text" (message boxes, with "*" after
        // the caption where No is the default) or "save|caption" (the save dialog).
        QStringList shown;
        for (const Answer a : c.answers) {
            modals.then([&, a](QWidget* w) {
                if (auto* message = qobject_cast<QMessageBox*>(w)) {
                    const QAbstractButton* no = message->button(QMessageBox::No);
                    const bool noDefault = no && message->defaultButton() == no;
                    shown << message->windowTitle() + (noDefault ? QStringLiteral("*") : QString()) + u'|'
                                 + message->text();
                    if (message->windowTitle() == rescueCaption)
                        SaveScreenshot(message, no ? QStringLiteral("CycleRescue_Discard")
                                                   : QStringLiteral("CycleRescue_Message"));
                    const std::map<Answer, QMessageBox::StandardButton> buttons = {
                        {Ok, QMessageBox::Ok}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No}};
                    if (a == EnterKey) {
                        pressKey(message, Qt::Key_Return);
                        return;
                    }
                    ASSERT_TRUE(buttons.count(a)) << "a message box where the save dialog was to come: "
                                                  << message->text().toStdString();
                    QAbstractButton* button = message->button(buttons.at(a));
                    ASSERT_NE(button, nullptr) << message->text().toStdString();
                    button->click();
                    return;
                }
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
                shown << QStringLiteral("save|") + dialog->windowTitle();
                if (a == EscapeKey) {
                    pressKey(dialog, Qt::Key_Escape);
                    return;
                }
                ASSERT_TRUE(a == SaveKept || a == SaveInBlockedFolder) << "the save dialog where a message was to come";
                dialog->selectFile(a == SaveKept ? kept : blocked);
                QMetaObject::invokeMethod(dialog, "accept");
            });
        }

        TLoopEnd end;
        if (c.closeAt) {
            ASSERT_TRUE(line.closeAtUnanswered(c.closeAt, c.occurrence));
            QToolButton* button = window->DeleteSingleCycleButton;
            QTimer::singleShot(0, button, [button] { button->click(); });
            end = runUntilTheLoopEnds(*line.program);
        } else {
            window->DeleteSingleCycleButton->click();
        }

        EXPECT_EQ(modals.pending(), 0);
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
        const std::string seen = shown.join(QStringLiteral("\n----\n")).toStdString();
        QStringList lostNames;
        for (const int i : c.lost)
            lostNames << QStringLiteral("( %1) %2").arg(i).arg(names.at(i));
        const QString lostList = lostNames.join(u'\n');

        // The rescue's windows, in the order shown; the first names the cycles at stake and what befell them.
        QStringList rescue;
        for (const QString& s : shown)
            if (s.startsWith(rescueCaption) || s.startsWith(QStringLiteral("save|")))
                rescue << s;
        ASSERT_GE(rescue.size(), 2) << seen;
        const QString told = rescue.first().section(u'|', 1);
        EXPECT_TRUE(rescue.first().startsWith(rescueCaption + u'|')) << seen;
        EXPECT_TRUE(told.contains(QStringLiteral("\n") + lostList + QStringLiteral("\n"))) << seen;
        EXPECT_TRUE(told.contains(QStringLiteral("not written back"))) << seen;
        EXPECT_TRUE(told.contains(c.clearedForSure ? QStringLiteral("were cleared on the module")
                                                   : QStringLiteral("may have cleared")))
            << seen;
        EXPECT_TRUE(told.contains(QStringLiteral("nowhere else"))) << seen;
        for (const auto& [index, name] : names)
            if (std::find(c.lost.begin(), c.lost.end(), index) == c.lost.end()) {
                EXPECT_FALSE(told.contains(name)) << seen; // deleted, or on the module again
            }
        // Every save dialog says what it saves; every cancel asks once more, No the default, naming the
        // cycles again.
        int discardQuestions = 0;
        for (const QString& s : rescue.mid(1)) {
            if (s.startsWith(QStringLiteral("save|"))) {
                EXPECT_EQ(s, QStringLiteral("save|") + saveCaption);
                continue;
            }
            ++discardQuestions;
            EXPECT_TRUE(s.startsWith(rescueCaption + QStringLiteral("*|"))) << seen;
            EXPECT_TRUE(s.contains(QStringLiteral("Discard"))) << seen;
            EXPECT_TRUE(s.contains(lostList)) << seen;
        }
        EXPECT_EQ(discardQuestions, 1) << seen;
        // A save that fails says where and why, and the dialog comes again.
        const bool blockedTried =
            std::find(c.answers.begin(), c.answers.end(), SaveInBlockedFolder) != c.answers.end();
        if (blockedTried) {
            const auto failure = std::find_if(shown.begin(), shown.end(), [](const QString& s) {
                return s.contains(QStringLiteral("Failed not write to "));
            });
            ASSERT_NE(failure, shown.end()) << seen;
            EXPECT_TRUE(failure->contains(blocked)) << seen;
            EXPECT_TRUE(failure->contains(QStringLiteral("could not be written"))) << seen;
            ASSERT_NE(std::next(failure), shown.end()) << seen;
            EXPECT_EQ(*std::next(failure), QStringLiteral("save|") + saveCaption);
        }

        // Saved: exactly the cycles at stake, as read from the module; discarded: no file.
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.cyl")}, QDir::Files);
        if (c.saved) {
            EXPECT_EQ(files, QStringList{QStringLiteral("kept.cyl")});
            const TCycleArchiveContents archive =
                ReadCycleArchive(kept, window->ZMTConfiguration.ZEMT_ModuleID.Language);
            EXPECT_TRUE(archive.Opened) << archive.Reason.toStdString();
            std::vector<int> keys;
            for (const auto& [key, cycle] : archive.Cycles) {
                keys.push_back(key);
                EXPECT_EQ(cycle.CycleInformation.Name, names.count(key) ? names.at(key) : QString()) << key;
                EXPECT_EQ(cycle.CycleInformation.NumberOfSteps, 2) << key;
            }
            EXPECT_EQ(keys, c.lost);
        } else {
            EXPECT_TRUE(files.isEmpty()) << files.join(u' ').toStdString();
        }

        if (c.closeAt) {
            // The program ended by itself once the user had answered.
            ExpectEndedCleanly(end, 5);
        } else {
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(TExchangeBusy::Busy());
        }
    }
}

namespace {

// How the user chooses a file in a file dialog (Name in Folder), and cancels it: in Qt's own dialog, or in
// the desktop's. Owner checks that the dialog stays above Window, the window it blocks. Answers: whether
// the user lets the file be replaced (Yes) or keeps it (No), each in a run of its own.
struct FileDialogHands {
    std::function<void(QFileDialog*, const QString& Folder, const QString& Name)> choose;
    std::function<void(QFileDialog*)> cancel;
    std::function<void(QFileDialog*, QWidget* Window)> owner;
    std::vector<bool> answers = {false, true};
};

// Every save of the program whose dialog gives its files their extension, with "keep" typed into the save
// dialog where "keep" with that extension exists: the user is asked once before the file is replaced,
// about the file in full; No leaves it byte for byte as it was (the dialog comes back, and a cancel there
// is a cancel: of the save, and from the time chart's SAVE back to the chart), Yes replaces it with the new
// content. The dialog stays above the window it blocks, also when it opens as another window (the chart, a
// message) has just closed.
void ExpectSavesOfANameTypedWithoutItsExtensionAskBeforeTheyReplaceTheFile(const FileDialogHands& Hands)
{
    using Line = ProgramOnALineWith<QtsOwnPrompts>;
    // What the user does in a window that comes before the save dialog, or after a cancel there; Folder
    // holds the files.
    using Before = std::function<void(QWidget*, const QString& Folder)>;
    const auto pressed = [](QMessageBox::StandardButton Button) -> Before {
        return [Button](QWidget* w, const QString&) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << w->metaObject()->className();
            ASSERT_NE(box->button(Button), nullptr) << box->text().toStdString();
            box->button(Button)->click();
        };
    };
    const Before chartSave = [](QWidget* w, const QString&) {
        auto* chart = qobject_cast<TTimeChartWindow*>(w);
        ASSERT_NE(chart, nullptr) << w->metaObject()->className();
        chart->SaveButton->click();
    };
    // The save cancelled, the chart is back with what it held; the user changed nothing there, and CANCEL
    // closes it at once.
    const Before chartBack = [](QWidget* w, const QString&) {
        auto* chart = qobject_cast<TTimeChartWindow*>(w);
        ASSERT_NE(chart, nullptr) << "the chart did not come back: " << w->metaObject()->className();
        EXPECT_FALSE(chart->HoldsEdits());
        chart->CancelButton->click();
        EXPECT_FALSE(chart->isVisible());
    };
    struct Case {
        const char* name;
        QString file; // in the folder before the save, as "keep" with the extension
        std::function<void(Line&, const QString& Folder)> start;
        std::vector<Before> before;
        std::vector<Before> afterCancel;
        std::function<void(Line&, const QString& File)> saved; // the file holds what was saved
    };
    const auto archiveOf = [](std::vector<int> Keys) {
        return [Keys](Line& line, const QString& File) {
            EXPECT_EQ(cycleKeysOf(File, line.window->ZMTConfiguration.ZEMT_ModuleID.Language), Keys);
        };
    };
    const auto sizeOf = [](qint64 Size) {
        return [Size](Line&, const QString& File) { EXPECT_EQ(QFileInfo(File).size(), Size); };
    };
    const Case cases[] = {
        {"the configuration", "keep.zmtx",
         [](Line& line, const QString&) { line.window->FileSaveButton->click(); }, {}, {}, sizeOf(17479)},
        {"a new cycle from the chart's SAVE", "keep.cyc",
         [](Line& line, const QString&) { line.window->NewCycleButton->click(); }, {chartSave}, {chartBack},
         sizeOf(CycleFileSize)},
        {"a cycle list opened from a file, from the chart's SAVE", "keep.cyl",
         [](Line& line, const QString& Folder) {
             TZEMT_Cycle cycle;
             cycle.CycleInformation.Valid = 1;
             cycle.CycleInformation.Name = QStringLiteral("Pair");
             cycle.CycleInformation.NumberOfSteps = 1;
             TCycleDictionary pair{{2, cycle}, {4, cycle}};
             ASSERT_EQ(SaveCycleArchive(Folder + QStringLiteral("/pair.cyl"), pair, 0).Result, 0);
             line.window->OpenCycleButton->click();
         },
         {[&Hands](QWidget* w, const QString& Folder) {
              auto* dialog = qobject_cast<QFileDialog*>(w);
              ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
              Hands.choose(dialog, Folder, QStringLiteral("pair.cyl"));
          },
          chartSave},
         {chartBack}, archiveOf({2, 4})},
        {"the module's cycles (Save Cycle List)", "keep.cyl",
         [](Line& line, const QString&) {
             ASSERT_TRUE(line.listCycles({{0, "First"}, {3, "Third"}}));
             line.window->SaveCycleButton->click();
         },
         {}, {}, archiveOf({0, 3})},
        {"the cycles a deletion could not write back", "keep.cyl",
         [](Line& line, const QString&) {
             ASSERT_TRUE(line.listCycles({{0, "First"}, {1, "Second"}, {2, "Third"}}));
             line.store.configure([](SimulatedSetupCommands::State& s) { s.RefusedSlots = {2}; });
             line.window->CyclesListBox->setCurrentRow(0);
             line.window->SetButtonEnabled(line.window->DeleteSingleCycleButton, true);
             line.window->DeleteSingleCycleButton->click();
         },
         // Delete cycle 0; the refused write-back is reported; not written again; the cycles are named.
         {pressed(QMessageBox::Yes), pressed(QMessageBox::Ok), pressed(QMessageBox::No), pressed(QMessageBox::Ok)},
         // A cancel of the save dialog asks whether to discard them: yes.
         {pressed(QMessageBox::Yes)}, archiveOf({2})},
    };
    const QByteArray stored("8 bytes.");
    for (const Case& c : cases) {
        for (const bool replace : Hands.answers) {
            SCOPED_TRACE(std::string(c.name) + (replace ? ", replaced" : ", kept"));
            Line line;
            ASSERT_TRUE(line.connectLine());
            ASSERT_TRUE(line.read());
            const QString folder = line.env.path(QStringLiteral("saves"));
            const QString file = folder + u'/' + c.file;
            WriteTestFile(file, stored);
            // The desktop's dialog completes no name typed (DesktopFileDialog.h).
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/keepsake")));

            ModalDriver modals;
            for (const Before& b : c.before)
                modals.then([b, folder](QWidget* w) { b(w, folder); });
            modals.then([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
                // The chart has closed before its SAVE asks for a name: every save dialog blocks the
                // manager window.
                Hands.owner(dialog, line.window);
                Hands.choose(dialog, folder, QStringLiteral("keep"));
            });
            QStringList asked;
            modals.then([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr) << "no question: " << w->metaObject()->className();
                asked << box->text();
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            if (!replace) {
                modals.then([&](QWidget* w) {
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    ASSERT_NE(dialog, nullptr) << "the dialog did not come back: " << w->metaObject()->className();
                    Hands.cancel(dialog);
                });
                for (const Before& b : c.afterCancel)
                    modals.then([b, folder](QWidget* w) { b(w, folder); });
            }
            c.start(line, folder);

            EXPECT_EQ(modals.pending(), 0);
            EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
            // One question, about the file that is written.
            EXPECT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
            EXPECT_TRUE(asked.value(0).contains(c.file)) << asked.value(0).toStdString();
            // Nothing was written under the name typed.
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/keep")));
            if (replace) {
                c.saved(line, file);
            } else {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                const QByteArray now = f.readAll();
                EXPECT_EQ(now.size(), stored.size());
                EXPECT_TRUE(now == stored);
            }
        }
    }
}

constexpr const char* DesktopChildVariable = "ZEMT_DESKTOP_DIALOG_CHILD";

} // namespace

// In Qt's own file dialog. (The dialog asked about "keep", which did not exist, the extension was added
// after it had closed, and the file was replaced without a word.)
TEST(ConfigurationProgram, ASaveOfANameTypedWithoutItsExtensionAsksBeforeItReplacesTheFile)
{
    ExpectSavesOfANameTypedWithoutItsExtensionAskBeforeTheyReplaceTheFile(
        {sim::TypeIntoFileDialog, &QFileDialog::reject,
         [](QFileDialog* Dialog, QWidget* Window) {
             EXPECT_EQ(Dialog->parentWidget(), Window);
             EXPECT_EQ(TransientParentOf(Dialog), Window->windowHandle());
         }});
}

// In the desktop's own file dialog (GTK's, on a GNOME desktop), which knows nothing of the extension and
// asks only about the name as typed, and which stays above the window it blocks only when it is given
// that window as its owner. The user keeps the file (what Yes does after the one question is the same in
// either dialog, and the prompt service's own tests look at it in the desktop's). (It asked nothing, and
// the extension Qt added after it had closed named the existing file, which was replaced without a word.)
TEST(ConfigurationProgramOnTheDesktopChild, DISABLED_ASaveOfANameTypedWithoutItsExtensionAsksBeforeItReplacesTheFile)
{
    if (!qEnvironmentVariableIsSet(DesktopChildVariable))
        GTEST_SKIP() << "runs only as the child of ConfigurationProgramOnTheDesktop";
    QStringList desktopQuestions;
    ExpectSavesOfANameTypedWithoutItsExtensionAskBeforeTheyReplaceTheFile(
        {[&](QFileDialog* Dialog, const QString& Folder, const QString& Name) {
             DesktopFileDialog desktop(Dialog);
             desktop.typeName(Folder + u'/' + Name);
             desktopQuestions << desktop.questions;
         },
         [](QFileDialog* Dialog) { DesktopFileDialog(Dialog).cancel(); },
         [](QFileDialog* Dialog, QWidget* Window) {
             const DesktopFileDialog desktop(Dialog);
             const QString owner = desktop.transientFor();
             EXPECT_TRUE(owner.endsWith(WindowIdText(Window))) << owner.toStdString();
             // A title, which the desktop's dialog does not make up itself.
             EXPECT_FALSE(desktop.title().isEmpty());
         },
         {false}});
    EXPECT_TRUE(desktopQuestions.isEmpty()) << desktopQuestions.join(u'|').toStdString();
}

TEST(ConfigurationProgramOnTheDesktop, ASaveOfANameTypedWithoutItsExtensionAsksBeforeItReplacesTheFile)
{
    RunWithTheDesktopsFileDialogs(
        "ConfigurationProgramOnTheDesktopChild.DISABLED_ASaveOfANameTypedWithoutItsExtensionAsksBeforeItReplacesTheFile",
        DesktopChildVariable);
}

// While the configuration is read, what else the user does reaches nothing: a click on a button, typing
// into the module name, a second read. The read's record is filled by the module alone and no second
// exchange starts, neither during the read nor after it (the input is refused, not kept for later).
TEST(ConfigurationProgram, UserInputDuringAReadStartsNothingAndChangesNothing)
{
    ProgramOnALine line;
    TZMT_ManagerWindow* window = line.window;
    ASSERT_TRUE(line.connectLine());
    // What one read asks of this module.
    line.module.clearRequests();
    ASSERT_TRUE(line.read());
    const std::vector<uint8_t> oneRead = line.module.requestTypes();
    line.prompts.recorded.clear();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->ModuleNameEdit->setFocus();

    // Outside an exchange the same input acts: it reaches the program as the user's would.
    QueueWindowSystemTyping(window, QStringLiteral("x"));
    QueueWindowSystemClick(window->FileOpenButton, window->FileOpenButton->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !line.prompts.recorded.isEmpty(); }, 30000));
    EXPECT_EQ(line.prompts.recorded.first().what, QStringLiteral("open"));
    EXPECT_TRUE(window->ModuleNameEdit->text().endsWith(u'x')) << window->ModuleNameEdit->text().toStdString();
    line.prompts.recorded.clear();

    // The module takes the second component's request, then the user clicks and types; the reply comes
    // once the program has taken that input from the window system.
    std::atomic<int> seen = 0;
    std::atomic<bool> inputQueued = false;
    const SimulatedModule::Handler usual = line.module.handler(3);
    line.module.setHandler(3, [&, window](const Bytes& r, SimulatedModule::Content& m) -> std::optional<SimulatedReply> {
        if (++seen == 2) {
            QMetaObject::invokeMethod(window, [&, window] {
                for (QToolButton* b : {window->GetConfigurationButton, window->FileOpenButton, window->SetTimeButton})
                    QueueWindowSystemClick(b, b->rect().center());
                QueueWindowSystemTyping(window, QStringLiteral("Typed"));
                inputQueued = true;
            }, Qt::QueuedConnection);
            // Taken in time by a program that lets its loop run; one that holds input back gets the
            // reply after a while all the same.
            const auto giveUp = std::chrono::steady_clock::now() + 10s;
            while (!(inputQueued && WindowSystemQueueEmpty()) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(5ms);
        }
        return usual(r, m);
    });
    line.module.clearRequests();
    ASSERT_TRUE(line.read());
    EXPECT_TRUE(inputQueued);

    const QString moduleName = line.module.content().ModuleInfo.ModuleName;
    auto nothingElse = [&] {
        // One read's requests, no clock, no second read.
        EXPECT_EQ(line.module.requestTypes(), oneRead);
        EXPECT_EQ(line.prompts.messageTexts(), QStringList{QStringLiteral("Configuration loaded")});
        EXPECT_EQ(line.prompts.recorded.size(), 1);
        EXPECT_EQ(window->ZMTConfiguration.ZEMT_ModuleInfo.ModuleName, moduleName);
        EXPECT_EQ(window->ModuleNameEdit->text(), moduleName);
    };
    nothingElse();
    // Nothing of it was kept for later either.
    QApplication::processEvents();
    QApplication::processEvents();
    nothingElse();
    EXPECT_FALSE(TExchangeBusy::Busy());
}

// While an exchange waits for the module, the program refuses the user's input and shows so: the busy
// cursor over its windows. What the exchange's handler shows between its waits and after them (the clock
// question, the result) has the normal cursor, and so has the program once the exchange is over.
TEST(ConfigurationProgram, TheBusyCursorShowsWhileAnExchangeWaitsAndNotOverWhatItAsks)
{
    ProgramOnALineWith<QtsOwnPrompts> line;
    TZMT_ManagerWindow* window = line.window;
    ASSERT_TRUE(line.connectLine());
    auto cursorNow = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? int(cursor->shape()) : -1;
    };
    EXPECT_EQ(cursorNow(), -1);

    // The module takes the clock setting, and answers it once the test has looked at the cursor.
    constexpr int notSeen = -2;
    std::atomic<int> inTheWait = notSeen;
    const SimulatedModule::Handler usual = line.module.handler(16);
    ASSERT_TRUE(usual);
    line.module.setHandler(16, [&, window](const Bytes& r, SimulatedModule::Content& m) {
        QMetaObject::invokeMethod(window, [&] { inTheWait = cursorNow(); }, Qt::QueuedConnection);
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (inTheWait == notSeen && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
        return usual(r, m);
    });

    ModalDriver modals;
    QStringList asked;
    std::vector<int> overWhatItAsks;
    auto answer = [&](QMessageBox::StandardButton Button) {
        modals.then([&, Button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << w->metaObject()->className();
            asked << box->text();
            overWhatItAsks.push_back(cursorNow());
            box->button(Button)->click();
        });
    };
    answer(QMessageBox::Yes); // set the clock to the computer's time
    answer(QMessageBox::Ok);  // its result
    window->SetTimeButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.pending() == 0; }, 30000));
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Clock set to: "))) << asked[1].toStdString();

    EXPECT_EQ(inTheWait, int(Qt::BusyCursor));
    EXPECT_EQ(overWhatItAsks, (std::vector<int>{-1, -1}));
    EXPECT_EQ(cursorNow(), -1);
}
