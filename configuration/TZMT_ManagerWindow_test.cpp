/*
 * Tests of the configuration program's manager window, using GoogleTest and QTest: start-up
 * settings (quiet mode, language, settings cache), layout, the port list, connecting to simulated
 * modules over pseudo-terminals, and a modem probe that finds no modem. Harness builds the program
 * in a temporary environment whose program folder holds a three-language catalog, shortens the
 * timeouts, and on destruction closes any connection and restores the global port record, the
 * transfer timeout and the current directory. Each test makes its own Harness and calls start()
 * before using window; calling start() again rebuilds the program. ModuleOnPort and NotAModem map
 * a pty pair to COMn, so the window's serial code talks to a simulated far end. ManagerWindowRoad
 * adapts the window to the shared connect-road typed suite.
 */
#include "TZMT_ManagerWindow.h"

#include "ConnectRoadSuite.h"
#include "PortChoice.h"
#include "TestFileWriting.h"
#include "ModemTestLines.h"
#include "Localizer.h"
#include "ModalDriver.h"
#include "TConnectionPanel.h"
#include "ModuleRelay.h"
#include "PtyPair.h"
#include "Screenshot.h"
#include "ScriptedInstrumentServer.h"
#include "ScriptedPrompts.h"
#include "SimulatedModem.h"
#include "SimulatedModule.h"
#include "SimulatedZigBeeCoordinator.h"
#include "TDataAccessForm.h"
#include "TcpClient.h"
#include "TestEnvironment.h"
#include "ZEMT_Access.h"
#include "ZEMT_TcpIpDialog.h"
#include "TZigBeeControlPanel.h"
#include "styleconfig.h"
#include "tSETUPS_V3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <thread>
#include <unistd.h>

// Texts in failure messages as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace std::chrono_literals;

namespace {

// The text expected when the instrument does not answer: ShowOperationResult shows it for code 3,
// and the failed modem probe reports it too.
const QString NoResponseText =
    QStringLiteral("No response! Is the Instrument connected, picked the Right COM port? Is the Cable OK?");

// Timings cut short so that unanswered exchanges end fast; start() gives a copy to both the window
// and the connection panel.
TModemTimings quick()
{
    TModemTimings t;
    t.ReadIntervalTimeout = 60;
    t.ReadTotalTimeoutConstant = 250;
    t.NoAnswerPause = 20;
    t.StepPause = 5;
    t.GuardTime = 20;
    return t;
}

// The configuration program with its forms, in a temporary home: the program folder holds a catalog of
// three languages; the settings cache the window moves to is APPDATA/Tovak/conf.
class Harness {
public:
    // Temporary root for the folders, also mapping COM numbers to device paths.
    TestEnvironment env;
    // The tests read message texts from it, and expect its recorded list to be empty where nothing
    // should be shown.
    ScriptedPrompts prompts;
    // Owns the program and, through it, the window.
    std::unique_ptr<TConfigurationProgram> program;
    // Non-owning; it points into program and is reset on each start so it never outlives the
    // program.
    TZMT_ManagerWindow* window = nullptr;

    // The current directory becomes the environment root, which the tests later compare with
    // ProgramDirectory. The catalog's first line names three cultures, so culture indexes 0 to 2
    // exist and index 1 is German.
    Harness()
    {
        QDir().mkpath(programFolder());
        QDir::setCurrent(env.root());
        WriteTestFile(QDir(programFolder()).filePath(QStringLiteral("languages_tGtStQ.i18n")),
                      "cultures\ten-US\tde-DE\tfr-FR\n"
                      "ZMT_ManagerWindow\tNo connection\t\tKeine Verbindung\tPas de connexion\n"
                      "ZMT_ManagerWindow\tConnect instrument to port\t\tInstrument verbinden\tConnecter\n");
        // Shortened for the tests; the destructor sets it back to 32000 because it is shared
        // beyond this Harness.
        DataAccessForm().TransferReadTimeout = 1500;
    }
    // The order matters: the connection is closed through the window while the program still
    // lives, and the port record is written back. Only then is the program destroyed and the
    // global record reset, so a later test does not start with a port left open.
    ~Harness()
    {
        if (window) {
            TComPort port = GetComPort();
            window->CloseInstrumentConnection(port);
            SetComPort(port);
        }
        program.reset();
        SetComPort(TComPort{});
        DataAccessForm().TransferReadTimeout = 32000;
        QDir::setCurrent(m_savedCurrent);
    }

    QString programFolder() const { return env.path(QStringLiteral("program")); }
    QString cacheFolder() const { return env.path(QStringLiteral("appdata/Tovak/conf")); }

    // The old program is destroyed before the new one is built, so two programs never share the
    // settings cache or the port record. The executable path lies in the program folder; conf0 and
    // defaults are separate folders in the temporary root.
    void start(const QStringList& parameters = {})
    {
        program.reset();
        window = nullptr;
        program = std::make_unique<TConfigurationProgram>(TConfigurationProgramStart{
            QDir(programFolder()).filePath(QStringLiteral("tSETUPS_V3")), parameters, env.path(QStringLiteral("conf0")),
            env.path(QStringLiteral("defaults"))});
        window = program->ManagerWindow.get();
        // Short waits; the port record takes the closed state with them.
        window->ClosedReadTimeOut = 300;
        window->ModemSettleTime = 50;
        window->ModemTimings = quick();
        program->ConnectionPanel->Timings = quick();
        TComPort port = GetComPort();
        // InitComPort works on a copy of the global record, which SetComPort writes back. It runs
        // after the timings above are set so that the closed record takes them.
        window->InitComPort(port);
        SetComPort(port);
    }

    // Reads through its own TDMStyleConfig pointed at the cache folder rather than through the
    // program's DMStyleConfig.
    QString setting(const QString& name) const
    {
        TDMStyleConfig cache;
        cache.SetConfigPath(cacheFolder());
        return cache.getGlobalSettings(name);
    }
    // Called before start() to seed a value the program reads while starting.
    void storeSetting(const QString& name, const QString& value) const
    {
        TDMStyleConfig cache;
        cache.SetConfigPath(cacheFolder());
        cache.setGlobalSettings(name, value);
    }
    void programFile(const char* name, const QByteArray& content) const
    {
        WriteTestFile(QDir(programFolder()).filePath(QString::fromLatin1(name)), content);
    }

    // Splitting an empty memo gives one empty string, not an empty list.
    QStringList memo() const { return window->DeviceMemo->toPlainText().split(QLatin1Char('\n')); }
    // The tests ASSERT on the result, so a missing entry stops them before connecting.
    bool choose(const QString& entry)
    {
        return ChoosePort(window->ComPortComboBox, entry);
    }
    void connect() { window->ConnectButton->click(); }
    // The twelve buttons of the configuration, clock and cycle groups that the program plugs
    // handlers into.
    QList<QToolButton*> laterButtons() const
    {
        return {window->FileOpenButton,         window->FileSaveButton,     window->SetTimeButton,
                window->GetConfigurationButton, window->SetConfigurationButton, window->ResetComponentsButton,
                window->OpenCycleButton,        window->NewCycleButton,     window->LoadCyclesButton,
                window->ClearCyclesButton,      window->SaveCycleButton,    window->DeleteSingleCycleButton};
    }
    // The object names of the enabled buttons of the three groups, and "ports" for the port list.
    QStringList enabled() const
    {
        QStringList out;
        for (QToolButton* b : window->findChildren<QToolButton*>())
            if (b->isEnabled())
                out << b->objectName();
        // The combo box is no tool button, so it is added under the name the road's button lists
        // use. Sorting makes the result independent of the order findChildren returns.
        if (window->ComPortComboBox->isEnabled())
            out << QStringLiteral("ports");
        out.sort();
        return out;
    }

private:
    // Initialised before the constructor body changes the current directory, so it holds the
    // directory from before the test.
    QString m_savedCurrent = QDir::currentPath();
};

// Takes the list by value, so callers can pass literals; used to compare with enabled(), which is
// sorted too.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// A serial line on COMn with a simulated module at its far end.
struct ModuleOnPort {
    // Declared before module, so the primary end exists when module is built from it.
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    // The window opens the secondary end under COMn; the typical content yields the memo lines in
    // TypicalModuleLines.
    ModuleOnPort(TestEnvironment& env, int n)
    {
        module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
        env.mapComPort(n, QString::fromStdString(pty.secondaryPath()));
    }
};

// True only if the port can be opened now. The handle is closed again, so the check leaves the
// port free; tests use it to show that the window let go of a port.
bool portIsFree(int n)
{
    const TPortHandle h = OpenComPort(n);
    if (h == InvalidPortHandle)
        return false;
    CloseComPort(h);
    return true;
}

// Memo lines for SimulatedModule::typicalContent, following the first line that names the port.
const QStringList TypicalModuleLines = {QStringLiteral("Radon monitor"), QStringLiteral("Basement"),
                                        QStringLiteral("ZEMT V2.0"), QStringLiteral("SN: 1234")};

} // namespace

// ---- start-up and close

TEST(ManagerWindowStart, QuietModeIsOnUnlessVerboseWithoutQuiet)
{
    struct Case {
        const char* name;
        bool quietFile;
        const char* stored; // nullptr: no setting
        QStringList parameters;
        bool quiet;
    };
    // --verbose turns quiet mode off unless --quiet is also given, in either order. A quiet file
    // does not outweigh --verbose, and a stored setting changes nothing either way. The parameter
    // is case-sensitive, and unknown ones are ignored.
    const Case cases[] = {
        {"nothing given", false, nullptr, {}, true},
        {"--verbose", false, nullptr, {QStringLiteral("--verbose")}, false},
        {"--verbose --quiet", false, nullptr, {QStringLiteral("--verbose"), QStringLiteral("--quiet")}, true},
        {"--quiet --verbose", false, nullptr, {QStringLiteral("--quiet"), QStringLiteral("--verbose")}, true},
        {"a quiet file and --verbose", true, nullptr, {QStringLiteral("--verbose")}, false},
        {"a quiet file", true, nullptr, {}, true},
        {"stored TRUE and --verbose", false, "TRUE", {QStringLiteral("--verbose")}, false},
        {"stored FALSE", false, "FALSE", {}, true},
        {"--Verbose is no parameter of ours", false, nullptr, {QStringLiteral("--Verbose")}, true},
        {"/deledsbak does not matter", false, nullptr, {QStringLiteral("/deledsbak"), QStringLiteral("--verbose")}, false},
    };
    for (const Case& c : cases) {
        // A fresh Harness per case, so no stored setting or file carries over into the next case.
        Harness h;
        if (c.quietFile)
            h.programFile("quiet", "");
        if (c.stored)
            h.storeSetting(QStringLiteral("QuietMode"), QString::fromLatin1(c.stored));
        h.start(c.parameters);
        EXPECT_EQ(h.window->QuietMode->isChecked(), c.quiet) << c.name;
        EXPECT_TRUE(h.window->QuietMode->isHidden()) << c.name;
        // Every change of the box is stored; the last one wins.
        EXPECT_EQ(h.setting(QStringLiteral("QuietMode")), c.quiet ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
            << c.name;
        EXPECT_TRUE(h.prompts.recorded.isEmpty()) << c.name;
    }
}

TEST(ManagerWindowStart, LanguageFromTheLangFileBeforeTheStoredIndex)
{
    struct Case {
        const char* name;
        const char* lang;   // nullptr: no file
        const char* stored; // nullptr: no setting
        int index;
    };
    // A stored index counts only if it is a number naming one of the three cultures; otherwise it
    // is 0. Only the first line of a lang file counts, its CR is dropped, and it beats the stored
    // index. The caption is the same in every case.
    const Case cases[] = {
        {"nothing", nullptr, nullptr, 0},
        {"stored 2", nullptr, "2", 2},
        {"stored text that is no number counts 0", nullptr, "abc", 0},
        {"stored index without such a language", nullptr, "7", 0},
        {"the lang file wins", "1", "2", 1},
        {"only its first line counts", "2\n1\n", nullptr, 2},
        {"a lang file with CR LF", "1\r\n", "2", 1},
    };
    for (const Case& c : cases) {
        Harness h;
        if (c.lang)
            h.programFile("lang", c.lang);
        if (c.stored)
            h.storeSetting(QStringLiteral("CultureIndex"), QString::fromLatin1(c.stored));
        h.start();
        EXPECT_EQ(Localizer::shared()->currentCultureIndex(), c.index) << c.name;
        EXPECT_EQ(h.window->CultureBox1->currentIndex(), c.index) << c.name;
        EXPECT_EQ(h.window->windowTitle(), QStringLiteral("tSetups v3.12.10")) << c.name;
        EXPECT_TRUE(h.prompts.recorded.isEmpty()) << c.name;
    }
}

TEST(ManagerWindowStart, TheLanguageTranslatesTheWindow)
{
    Harness h;
    h.programFile("lang", "1");
    h.start();
    // Index 1 is the German column of the catalog.
    EXPECT_EQ(h.window->ConnectButton->toolTip(), QStringLiteral("Instrument verbinden"));
    // Disconnecting writes the translated no-connection text into the memo.
    h.window->DisconnectInstrument();
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("Keine Verbindung")});
    h.window->CultureBox1->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, since Qt emits it only for user interaction, so the
    // signal is emitted by hand to make the window switch languages.
    emit h.window->CultureBox1->activated(0);
    EXPECT_EQ(h.window->ConnectButton->toolTip(), QStringLiteral("Connect instrument to port"));
}

// A lang file that holds no number fails the creation: the failure is shown, the language stays the
// first, and the steps after it (quiet mode, caption) do not run.
TEST(ManagerWindowStart, ALangFileWithoutANumberIsReported)
{
    Harness h;
    h.programFile("lang", "abc\n");
    h.storeSetting(QStringLiteral("CultureIndex"), QStringLiteral("2"));
    h.start();
    EXPECT_EQ(h.prompts.messageTexts(), QStringList{QStringLiteral("'abc' is not a valid integer value")});
    EXPECT_EQ(Localizer::shared()->currentCultureIndex(), 0);
    // The caption the window keeps when the caption step never runs.
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("t.SETUPS"));
    EXPECT_FALSE(h.window->QuietMode->isChecked());
    // No QuietMode value stored shows that the quiet-mode step was skipped as well.
    EXPECT_EQ(h.setting(QStringLiteral("QuietMode")), QString());
    // The window works all the same.
    EXPECT_TRUE(h.window->ConnectButton->isEnabled());
}

TEST(ManagerWindowStart, ClosingStoresTheLanguageAsASettingNeverInTheLangFile)
{
    for (bool langFile : {false, true}) {
        Harness h;
        if (langFile)
            h.programFile("lang", "1");
        h.start();
        h.window->CultureBox1->setCurrentIndex(2);
        emit h.window->CultureBox1->activated(2);
        // Closing stores the combo box index under CultureIndex.
        h.window->close();
        EXPECT_EQ(h.setting(QStringLiteral("CultureIndex")), QStringLiteral("2")) << langFile;
        QFile lang(QDir(h.programFolder()).filePath(QStringLiteral("lang")));
        if (langFile) {
            EXPECT_TRUE(lang.open(QIODevice::ReadOnly)) << langFile;
            EXPECT_EQ(lang.readAll(), QByteArray("1")) << langFile;
        } else {
            EXPECT_FALSE(lang.exists());
        }
        // After a restart the untouched lang file still wins, giving 1 with the file and the
        // stored 2 without it.
        h.start();
        EXPECT_EQ(Localizer::shared()->currentCultureIndex(), langFile ? 1 : 2) << langFile;
    }
}

TEST(ManagerWindowStart, TheProgramFolderAndTheSettingsCache)
{
    Harness h;
    h.start();
    // The Harness made the environment root current, so the program folder is not what is expected
    // here.
    EXPECT_EQ(h.window->ProgramDirectory, QDir::currentPath());
    EXPECT_EQ(QDir(DMStyleConfig->GetConfigPath()).canonicalPath(), QDir(h.cacheFolder()).canonicalPath());
    EXPECT_TRUE(QFileInfo::exists(QDir(h.cacheFolder()).filePath(TDMStyleConfig::CacheFileName)));
    // Right after start the record is closed: invalid handle, bridge 0 and 9600 baud.
    const TComPort port = GetComPort();
    EXPECT_EQ(port.Handle, InvalidPortHandle);
    EXPECT_EQ(port.Bridge, 0);
    EXPECT_EQ(port.BaudRate, 9600);
    EXPECT_EQ(h.memo(), (QStringList{QStringLiteral("No "), QStringLiteral("connection")}));
}

TEST(ManagerWindowStart, TheClosedPortRecordWaitsTheModulesTime)
{
    Harness h;
    // A window built directly, outside a program, whose closed read timeout was not shortened as
    // start() does.
    TZMT_ManagerWindow defaults({h.programFolder(), {}});
    TComPort port;
    port.Protocol = 1;
    port.BusAddress = 9;
    port.Bridge = 3;
    defaults.InitComPort(port);
    // The unshortened closed-state value, unlike the 300 that start() sets.
    EXPECT_EQ(port.ReadTotalTimeOut, 5111);
    EXPECT_EQ(port.Handle, InvalidPortHandle);
    EXPECT_EQ(port.Bridge, 0);
    EXPECT_EQ(port.BaudRate, 9600);
    EXPECT_EQ(port.Protocol, 1); // left as it was
    EXPECT_EQ(port.BusAddress, 9);
}

TEST(ManagerWindowStart, AClickOnTheBackgroundShowsTheVersion)
{
    Harness h;
    h.start();
    h.window->show();
    // 12 pixels from the right edge and 20 down lies on the window background, next to the top-row
    // controls.
    QTest::mouseClick(h.window, Qt::LeftButton, {}, QPoint(h.window->width() - 12, 20));
    EXPECT_EQ(h.prompts.messageTexts(), QStringList{QStringLiteral("tSETUPS 3.12.10")});
    // A click on a child control's viewport does not reach the background handler, so the count
    // stays at 1.
    QTest::mouseClick(h.window->CyclesListBox->viewport(), Qt::LeftButton);
    EXPECT_EQ(h.prompts.messageTexts().size(), 1);
}

TEST(ManagerWindowStart, QuietModeHidesOnlySuccessTextsItConcerns)
{
    struct Case {
        bool quiet;
        uint8_t code;
        bool hiddenWhenQuiet;
        QStringList shown;
    };
    // A success text is hidden only when quiet mode is on and the caller marks it as hidden when
    // quiet. Code 3 is shown even when quiet, and code 8 shows nothing.
    const Case cases[] = {
        {true, 0, true, {}},
        {true, 0, false, {QStringLiteral("Configuration transmitted")}},
        {false, 0, true, {QStringLiteral("Configuration transmitted")}},
        {true, 3, true, {NoResponseText}},
        {true, 8, true, {}}, // a code without a message shows nothing
    };
    Harness h;
    h.start();
    for (const Case& c : cases) {
        // One window serves all cases, so the recorded prompts are cleared each time.
        h.prompts.recorded.clear();
        h.window->QuietMode->setChecked(c.quiet);
        h.window->ShowOperationResult(c.code, QStringLiteral("Configuration transmitted"), c.hiddenWhenQuiet);
        EXPECT_EQ(h.prompts.messageTexts(), c.shown) << int(c.code) << c.quiet << c.hiddenWhenQuiet;
    }
}

// ---- look

TEST(ManagerWindowLook, LayoutWhenShownAndResized)
{
    Harness h;
    h.start();
    TZMT_ManagerWindow* w = h.window;
    w->show();
    QApplication::processEvents();
    // The size the window takes when first shown.
    EXPECT_EQ(w->size(), QSize(765, 500));
    EXPECT_EQ(w->ComPortBevel->geometry(), QRect(10, 36, 185, 95));
    EXPECT_EQ(w->ComponentsBevel->geometry(), QRect(225, 36, 140, 95));
    EXPECT_EQ(w->CycleBevel->geometry(), QRect(395, 36, 345, 95));
    EXPECT_EQ(w->CyclesListBox->size(), QSize(200, 85));
    EXPECT_EQ(w->DeviceMemo->size(), QSize(85, 85));
    EXPECT_EQ(w->ComPortComboBox->width(), 85);
    EXPECT_EQ(w->RS485CheckBox->y(), w->ComPortComboBox->geometry().bottom() + 1 + 2);
    for (QToolButton* b : w->findChildren<QToolButton*>())
        EXPECT_EQ(b->size(), QSize(40, 40)) << b->objectName().toStdString();
    EXPECT_EQ(w->FileSaveButton->x() - w->FileOpenButton->geometry().right() - 1, 5);
    EXPECT_EQ(w->FileOpenButton->y(), 5);
    EXPECT_EQ(w->GetConfigurationButton->y(), 50);
    EXPECT_EQ(w->CultureBox1->geometry().topLeft(), QPoint(10, 8));
    EXPECT_EQ(w->CultureBox1->width(), 185);
    EXPECT_EQ(w->ComLabel->geometry().topLeft(), QPoint(225, 8));
    EXPECT_EQ(w->InfoPanel->x(), 10);
    EXPECT_EQ(w->InfoPanel->width(), 745);
    EXPECT_EQ(w->InfoPanel->height(), 50);
    EXPECT_EQ(w->ConfigurationPanel->height(), 50);
    EXPECT_EQ(w->ComponentPanel->geometry().bottom() + 1, 500 - 10);
    EXPECT_EQ(w->ComponentTable->rowCount(), 2);
    EXPECT_EQ(w->ComponentTable->columnCount(), 2);
    EXPECT_EQ(w->ComponentTable->rowHeight(0), 20);
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 255, 102));
    EXPECT_EQ(w->InfoPanel->palette().color(QPalette::Window), QColor(255, 255, 102));
    SaveScreenshot(w, QStringLiteral("ZMT_ManagerWindow"));

    // A smaller size is refused: the window keeps at least 765 by 500.
    w->resize(600, 300);
    QApplication::processEvents();
    EXPECT_GE(w->width(), 765);
    EXPECT_GE(w->height(), 500);

    w->resize(900, 640);
    QApplication::processEvents();
    // The panels stretch with the window, keeping 10 pixels on each side: 900 - 2 * 10 = 880.
    EXPECT_EQ(w->InfoPanel->width(), 880);
    EXPECT_EQ(w->ConfigurationPanel->width(), 880);
    EXPECT_EQ(w->ComponentPanel->width(), 880);
    EXPECT_EQ(w->ComponentPanel->geometry().bottom() + 1, 640 - 10);
    EXPECT_EQ(w->ComponentTable->width(), 880 - 20);
    EXPECT_EQ(w->ComponentTable->geometry().bottom() + 1, w->ComponentPanel->height() - 5);
    // (table width - columns * grid line width - 3) / columns
    EXPECT_EQ(w->ComponentTable->horizontalHeader()->defaultSectionSize(), (860 - 2 - 3) / 2);
}

// ---- the port list

TEST(ManagerWindowPorts, ListsThePortsThatOpenAndTheInstrumentServer)
{
    Harness h;
    // Two pseudo-terminals mapped to COM3 and COM10, so the list can show both name forms.
    PtyPair three, ten;
    h.env.mapComPort(3, QString::fromStdString(three.secondaryPath()));
    h.env.mapComPort(10, QString::fromStdString(ten.secondaryPath()));
    h.start();
    // Dropping the list down makes the window rebuild it.
    h.window->ComPortComboBox->showPopup();
    h.window->ComPortComboBox->hidePopup();
    QStringList items;
    for (int i = 0; i < h.window->ComPortComboBox->count(); ++i)
        items << h.window->ComPortComboBox->itemText(i);
    // Ports from 10 up appear with the //./ prefix, and the instrument server entry comes last.
    EXPECT_EQ(items, (QStringList{QStringLiteral("COM3"), QStringLiteral("//./COM10"), QStringLiteral("TCP-IP")}));

    // A port held by someone else is not offered; the list is rebuilt every time it drops down.
    const TPortHandle held = OpenComPort(3);
    ASSERT_NE(held, InvalidPortHandle);
    h.window->ComPortComboBox->showPopup();
    h.window->ComPortComboBox->hidePopup();
    // With COM3 held elsewhere, COM10 moves to the front.
    EXPECT_EQ(h.window->ComPortComboBox->itemText(0), QStringLiteral("//./COM10"));
    CloseComPort(held);
}

// ---- connecting

namespace {

// The configuration program's window for the connect road's suite: a connect drops the record's bus
// settings first, the window keeps no identification of the module, and while an attempt runs connect,
// disconnect and the port list are off.
struct ManagerWindowRoad {
    Harness h;

    TestEnvironment& env() { return h.env; }
    ScriptedPrompts& prompts() { return h.prompts; }
    void start() { h.start(); }
    // A port listed earlier and gone now.
    void startWithAnEntryThatDoesNotOpen()
    {
        h.start();
        // The list is filled from the open ports first; COM7 is then added by hand with no mapping
        // behind it.
        h.window->GetAvailableComPorts();
        h.window->ComPortComboBox->addItem(QStringLiteral("COM7"));
        h.window->ComPortComboBox->setCurrentIndex(h.window->ComPortComboBox->findText(QStringLiteral("COM7")));
    }
    QWidget* window() { return h.window; }
    QComboBox* ports() { return h.window->ComPortComboBox; }
    QCheckBox* busBox() { return h.window->RS485CheckBox; }
    QToolButton* connectButton() { return h.window->ConnectButton; }
    QToolButton* disconnectButton() { return h.window->CutButton; }
    QPlainTextEdit* memoControl() { return h.window->DeviceMemo; }
    void connectInstrument() { h.window->ConnectInstrument(); }
    void disconnectInstrument() { h.window->DisconnectInstrument(); }
    TConnectionPanel* connectionPanel() { return h.program->ConnectionPanel.get(); }
    QString programDirectory() { return h.window->ProgramDirectory; }

    // The first memo line for each route, like the "//./COM12 ->" line a serial connect shows.
    static QString tcpIpLine() { return QStringLiteral("TCP-IP ->"); }
    static QString modemLine() { return QStringLiteral("MODEM ->"); }
    static QString zigBeeLine() { return QStringLiteral("ZigBee ->"); }
    // Not connected: connecting and opening a configuration file. Connected: the clear-all button stays
    // off until the configuration has been read.
    static QStringList notConnectedButtons()
    {
        return sorted({QStringLiteral("ConnectButton"), QStringLiteral("FileOpenButton"), QStringLiteral("ports")});
    }
    static QStringList connectedButtons()
    {
        return sorted({QStringLiteral("CutButton"), QStringLiteral("FileOpenButton"), QStringLiteral("GetConfigurationButton"),
                       QStringLiteral("SetConfigurationButton"), QStringLiteral("ResetComponentsButton"),
                       QStringLiteral("SetTimeButton")});
    }
    static QStringList offWhileConnecting()
    {
        return {QStringLiteral("ConnectButton"), QStringLiteral("CutButton"), QStringLiteral("ports")};
    }
    static QString screenshotName() { return QStringLiteral("ZMT_ManagerWindow"); }
    // Flags the shared suite reads to pick the checks that fit this window.
    static constexpr bool ForgetsTheBusFirst = true;
    static constexpr bool KeepsTheIdentifiedModule = false;
};

} // namespace

namespace connect_road {
// Runs every test of the shared connect-road suite against this window, with ManagerWindow as the
// prefix.
INSTANTIATE_TYPED_TEST_SUITE_P(ManagerWindow, ConnectRoad, ManagerWindowRoad);
} // namespace connect_road

// Buttons follow the connection state once their handlers are plugged in, also when plugged in again.
TEST(ManagerWindowConnect, ButtonsWithoutAHandlerStayDisabled)
{
    Harness h;
    ModuleOnPort line(h.env, 5);
    h.start();
    h.window->show();
    // The program plugs in every button of the configuration, the clock and the cycles.
    for (QToolButton* b : h.laterButtons())
        EXPECT_TRUE(h.window->IsPluggedIn(b)) << b->objectName().toStdString();
    ASSERT_TRUE(h.choose(QStringLiteral("COM5")));
    h.connect();
    // Asserting a serial bridge ensures the button state below comes from a real connection.
    ASSERT_EQ(GetComPort().Bridge, BridgeSerial);
    EXPECT_EQ(h.enabled(), sorted({QStringLiteral("CutButton"), QStringLiteral("FileOpenButton"),
                                   QStringLiteral("GetConfigurationButton"), QStringLiteral("SetConfigurationButton"),
                                   QStringLiteral("ResetComponentsButton"), QStringLiteral("SetTimeButton")}));
    // Plugging one in later lets it follow the state it should have now.
    h.window->PlugIn(h.window->SetTimeButton, [] {});
    EXPECT_TRUE(h.window->SetTimeButton->isEnabled());
    // The clear-all button is not among those a connection turns on, so plugging it in leaves it
    // off.
    h.window->PlugIn(h.window->ClearCyclesButton, [] {});
    EXPECT_FALSE(h.window->ClearCyclesButton->isEnabled());

    // A button nothing is plugged into stays off whatever state it should have, until it is plugged in.
    TZMT_ManagerWindow bare(TManagerWindowStart{h.programFolder(), {}});
    bare.SetButtonEnabled(bare.SetTimeButton, true);
    EXPECT_FALSE(bare.SetTimeButton->isEnabled());
    bare.PlugIn(bare.SetTimeButton, [] {});
    EXPECT_TRUE(bare.SetTimeButton->isEnabled());
}

TEST(ManagerWindowConnect, AModuleOnPortTenAndAboveIsReachedUnderItsLongName)
{
    Harness h;
    ModuleOnPort line(h.env, 12);
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("//./COM12")));
    h.connect();
    // The memo's first line uses the long name the module was reached under.
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("//./COM12 ->")} + TypicalModuleLines);
    EXPECT_EQ(GetComPort().Bridge, BridgeSerial);
}

// What the module reports is taken as outside input: counts and block sizes at their limits bound
// nothing here.
TEST(ManagerWindowConnect, AModuleReportingImpossibleSizesConnects)
{
    Harness h;
    ModuleOnPort line(h.env, 5);
    // Every count and block size is set to 255, and the module name is 40 characters long.
    line.module.configure([](SimulatedModule::Content& c) {
        c.ModuleID.ComponentCount = 255;
        c.ModuleID.ModuleInformationBlockSize = 255;
        c.ModuleID.ComponentInformationBlockSize = 255;
        c.ModuleID.CycleCountLimit = 255;
        c.ModuleInfo.ModuleName = QString(40, QLatin1Char('N'));
    });
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("COM5")));
    h.connect();
    EXPECT_EQ(GetComPort().Bridge, BridgeSerial);
    // The port line plus the four module lines, as for typical content.
    ASSERT_EQ(h.memo().size(), 5);
    EXPECT_LE(h.memo()[1].size(), 40);
}

// ---- modem

namespace {

// The far end of COM5: it lets the first identification go unanswered, answers AT commands with
// "ERROR" (so the modem probe finds something that is no modem) and passes every later frame to a
// module, which answers.
class NotAModem {
public:
    // The worker thread starts in the initialiser list; m_thread is declared last, so m_fd, the
    // counters, m_stop and far are built before run() touches them.
    explicit NotAModem(int Fd)
        : m_fd(Fd), m_thread([this] { run(); })
    {
    }
    ~NotAModem()
    {
        // The loop checks m_stop on each pass, at most every 5 ms of polling, so join returns soon
        // after.
        m_stop = true;
        m_thread.join();
    }
    // Answers the frames passed on; exchange gives the bytes to write back.
    ModuleRelay far;
    int framesPassed() const { return m_passed; }
    int atLines() const { return m_at; }

private:
    void run()
    {
        QByteArray rx;
        bool firstFrameDropped = false;
        while (!m_stop) {
            // A 5 ms poll keeps the loop checking m_stop even when no bytes arrive.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
                char chunk[256];
                const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
                if (n > 0)
                    rx.append(chunk, int(n));
            }
            // A CR-ended line holding AT is echoed and answered with ERROR, so the probe sees a
            // reply that is not a modem's.
            const qsizetype cr = rx.indexOf('\r');
            if (cr >= 0 && rx.left(cr).contains("AT")) {
                const QByteArray answer = rx.left(cr + 1) + "\r\nERROR\r\n";
                rx.remove(0, cr + 1);
                ++m_at;
                write(answer);
                continue;
            }
            // A frame starts with 'B' and is 3 bytes, plus the low 7 bits of its second byte, plus
            // 1, plus 3 long. For a second byte of 0x85 that gives 3 + 5 + 1 + 3 = 12. The loop
            // waits until all of it has arrived.
            if (rx.size() >= 3 && rx[0] == 'B') {
                const int total = 3 + (uint8_t(rx[1]) & 0x7F) + 1 + 3;
                if (rx.size() < total)
                    continue;
                const QByteArray frame = rx.left(total);
                rx.remove(0, total);
                // Dropping the first frame leaves the first identification unanswered, which makes
                // the window run its modem probe.
                if (!firstFrameDropped) {
                    firstFrameDropped = true;
                    continue;
                }
                ++m_passed;
                write(far.exchange(frame));
            } else if (!rx.isEmpty() && rx[0] != 'B' && rx[0] != 'A') {
                rx.remove(0, 1); // line noise
            }
        }
    }
    void write(const QByteArray& bytes)
    {
        // If the write fails, the loop stops instead of spinning.
        if (::write(m_fd, bytes.constData(), size_t(bytes.size())) < 0)
            m_stop = true;
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
    // Atomic because the test thread reads the counters while the worker updates them.
    std::atomic<int> m_passed{0};
    std::atomic<int> m_at{0};
    std::thread m_thread;
};

} // namespace

// When the module is not identified and the modem probe finds no modem, the attempt fails with the
// identification's code: no information request goes out on the route, and the port is closed.
TEST(ManagerWindowConnect, AFailedModemProbeEndsTheAttempt)
{
    Harness h;
    PtyPair pty;
    NotAModem farEnd(pty.primary());
    h.env.mapComPort(5, QString::fromStdString(pty.secondaryPath()));
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("COM5")));
    h.connect();
    // Two AT lines show that the probe ran.
    EXPECT_EQ(farEnd.atLines(), 2); // the probe ran
    // Only the dropped identification frame reached the far end, so no information request
    // followed.
    EXPECT_EQ(farEnd.framesPassed(), 0);
    EXPECT_EQ(h.prompts.messageTexts(), QStringList{NoResponseText});
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")});
    // The record is back to bridge 0 with an invalid handle, and the port can be opened again.
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_EQ(GetComPort().Handle, InvalidPortHandle);
    EXPECT_TRUE(portIsFree(5));
    EXPECT_TRUE(h.window->ConnectButton->isEnabled());
}
