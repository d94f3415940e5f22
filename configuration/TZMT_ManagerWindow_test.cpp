#include "TZMT_ManagerWindow.h"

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

const QString NoAccessText =
    QStringLiteral("No access to COM Port! Selected port available at this PC? No access by another application?");
const QString NoResponseText =
    QStringLiteral("No response! Is the Instrument connected, picked the Right COM port? Is the Cable OK?");
const QString BadBusText = QStringLiteral("Invalid bus address (range 1..250)");
const QString UniversalKeyText = QStringLiteral("This address is used as universal key. Make sure that just the "
                                                "desired instrument is connected to the bus. Otherwise, bus "
                                                "conflicts will apear.");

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
    TestEnvironment env;
    ScriptedPrompts prompts;
    std::unique_ptr<TConfigurationProgram> program;
    TZMT_ManagerWindow* window = nullptr;

    Harness()
    {
        QDir().mkpath(programFolder());
        QDir::setCurrent(env.root());
        WriteTestFile(QDir(programFolder()).filePath(QStringLiteral("languages_tGtStQ.i18n")),
                      "cultures\ten-US\tde-DE\tfr-FR\n"
                      "ZMT_ManagerWindow\tNo connection\t\tKeine Verbindung\tPas de connexion\n"
                      "ZMT_ManagerWindow\tConnect instrument to port\t\tInstrument verbinden\tConnecter\n");
        DataAccessForm().TransferReadTimeout = 1500;
    }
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
        window->InitComPort(port);
        SetComPort(port);
    }

    QString setting(const QString& name) const
    {
        TDMStyleConfig cache;
        cache.SetConfigPath(cacheFolder());
        return cache.getGlobalSettings(name);
    }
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

    QStringList memo() const { return window->DeviceMemo->toPlainText().split(QLatin1Char('\n')); }
    bool choose(const QString& entry)
    {
        window->ComPortComboBox->showPopup();
        window->ComPortComboBox->hidePopup();
        const int i = window->ComPortComboBox->findText(entry);
        window->ComPortComboBox->setCurrentIndex(i);
        return i >= 0;
    }
    void connect() { window->ConnectButton->click(); }
    void plugInEverything()
    {
        for (QToolButton* b : laterButtons())
            window->PlugIn(b, [] {});
    }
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
        if (window->ComPortComboBox->isEnabled())
            out << QStringLiteral("ports");
        out.sort();
        return out;
    }

private:
    QString m_savedCurrent = QDir::currentPath();
};

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// A serial line on COMn with a simulated module at its far end.
struct ModuleOnPort {
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    ModuleOnPort(TestEnvironment& env, int n)
    {
        module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
        env.mapComPort(n, QString::fromStdString(pty.secondaryPath()));
    }
};

bool portIsFree(int n)
{
    const TPortHandle h = OpenComPort(n);
    if (h == InvalidPortHandle)
        return false;
    CloseComPort(h);
    return true;
}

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
    EXPECT_EQ(h.window->ConnectButton->toolTip(), QStringLiteral("Instrument verbinden"));
    h.window->DisconnectInstrument();
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("Keine Verbindung")});
    h.window->CultureBox1->setCurrentIndex(0);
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
    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("t.SETUPS"));
    EXPECT_FALSE(h.window->QuietMode->isChecked());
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
        h.window->close();
        EXPECT_EQ(h.setting(QStringLiteral("CultureIndex")), QStringLiteral("2")) << langFile;
        QFile lang(QDir(h.programFolder()).filePath(QStringLiteral("lang")));
        if (langFile) {
            EXPECT_TRUE(lang.open(QIODevice::ReadOnly)) << langFile;
            EXPECT_EQ(lang.readAll(), QByteArray("1")) << langFile;
        } else {
            EXPECT_FALSE(lang.exists());
        }
        h.start();
        EXPECT_EQ(Localizer::shared()->currentCultureIndex(), langFile ? 1 : 2) << langFile;
    }
}

TEST(ManagerWindowStart, TheProgramFolderAndTheSettingsCache)
{
    Harness h;
    h.start();
    EXPECT_EQ(h.window->ProgramDirectory, QDir::currentPath());
    EXPECT_EQ(QDir(DMStyleConfig->GetConfigPath()).canonicalPath(), QDir(h.cacheFolder()).canonicalPath());
    EXPECT_TRUE(QFileInfo::exists(QDir(h.cacheFolder()).filePath(TDMStyleConfig::CacheFileName)));
    const TComPort port = GetComPort();
    EXPECT_EQ(port.Handle, InvalidPortHandle);
    EXPECT_EQ(port.Bridge, 0);
    EXPECT_EQ(port.BaudRate, 9600);
    EXPECT_EQ(h.memo(), (QStringList{QStringLiteral("No "), QStringLiteral("connection")}));
}

TEST(ManagerWindowStart, TheClosedPortRecordWaitsTheModulesTime)
{
    Harness h;
    TZMT_ManagerWindow defaults({h.programFolder(), {}});
    TComPort port;
    port.Protocol = 1;
    port.BusAddress = 9;
    port.Bridge = 3;
    defaults.InitComPort(port);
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
    QTest::mouseClick(h.window, Qt::LeftButton, {}, QPoint(h.window->width() - 12, 20));
    EXPECT_EQ(h.prompts.messageTexts(), QStringList{QStringLiteral("tSETUPS 3.12.10")});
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

    w->resize(600, 300);
    QApplication::processEvents();
    EXPECT_GE(w->width(), 765);
    EXPECT_GE(w->height(), 500);

    w->resize(900, 640);
    QApplication::processEvents();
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
    PtyPair three, ten;
    h.env.mapComPort(3, QString::fromStdString(three.secondaryPath()));
    h.env.mapComPort(10, QString::fromStdString(ten.secondaryPath()));
    h.start();
    h.window->ComPortComboBox->showPopup();
    h.window->ComPortComboBox->hidePopup();
    QStringList items;
    for (int i = 0; i < h.window->ComPortComboBox->count(); ++i)
        items << h.window->ComPortComboBox->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("COM3"), QStringLiteral("//./COM10"), QStringLiteral("TCP-IP")}));

    // A port held by someone else is not offered; the list is rebuilt every time it drops down.
    const TPortHandle held = OpenComPort(3);
    ASSERT_NE(held, InvalidPortHandle);
    h.window->ComPortComboBox->showPopup();
    h.window->ComPortComboBox->hidePopup();
    EXPECT_EQ(h.window->ComPortComboBox->itemText(0), QStringLiteral("//./COM10"));
    CloseComPort(held);
}

// ---- connecting

TEST(ManagerWindowConnect, SerialModuleShowsItselfAndTheButtonsFollow)
{
    Harness h;
    ModuleOnPort line(h.env, 5);
    h.start();
    h.window->show();
    h.plugInEverything();
    const QStringList whenShown = h.enabled();
    EXPECT_EQ(whenShown, sorted({QStringLiteral("ConnectButton"), QStringLiteral("FileOpenButton"), QStringLiteral("ports")}));

    ASSERT_TRUE(h.choose(QStringLiteral("COM5")));
    h.connect();
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("COM5 ->")} + TypicalModuleLines);
    const TComPort port = GetComPort();
    EXPECT_EQ(port.Bridge, BridgeSerial);
    EXPECT_NE(port.Handle, InvalidPortHandle);
    EXPECT_EQ(port.Protocol, 0);
    EXPECT_EQ(port.ReadTotalTimeOut, 300);
    EXPECT_EQ(line.module.requestTypes(), (std::vector<uint8_t>{12, 12, 1}));
    EXPECT_TRUE(h.prompts.recorded.isEmpty());
    // Connected: the clear-all button stays off until the configuration has been read.
    EXPECT_EQ(h.enabled(), sorted({QStringLiteral("CutButton"), QStringLiteral("FileOpenButton"),
                                   QStringLiteral("GetConfigurationButton"), QStringLiteral("SetConfigurationButton"),
                                   QStringLiteral("ResetComponentsButton"), QStringLiteral("SetTimeButton")}));
    EXPECT_FALSE(portIsFree(5));
    SaveScreenshot(h.window, QStringLiteral("ZMT_ManagerWindow_connected"));

    h.window->CutButton->click();
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")});
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_EQ(GetComPort().Handle, InvalidPortHandle);
    EXPECT_TRUE(portIsFree(5));
    EXPECT_EQ(h.enabled(), sorted({QStringLiteral("ConnectButton"), QStringLiteral("FileOpenButton"), QStringLiteral("ports")}));
}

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
    ASSERT_EQ(GetComPort().Bridge, BridgeSerial);
    EXPECT_EQ(h.enabled(), sorted({QStringLiteral("CutButton"), QStringLiteral("FileOpenButton"),
                                   QStringLiteral("GetConfigurationButton"), QStringLiteral("SetConfigurationButton"),
                                   QStringLiteral("ResetComponentsButton"), QStringLiteral("SetTimeButton")}));
    // Plugging one in later lets it follow the state it should have now.
    h.window->PlugIn(h.window->SetTimeButton, [] {});
    EXPECT_TRUE(h.window->SetTimeButton->isEnabled());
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
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("//./COM12 ->")} + TypicalModuleLines);
    EXPECT_EQ(GetComPort().Bridge, BridgeSerial);
}

TEST(ManagerWindowConnect, FailuresCloseTheRouteAndSayWhy)
{
    struct Case {
        const char* name;
        const char* entry; // "" = nothing chosen
        std::function<void(SimulatedModule&)> setUp;
        QStringList messages;
        std::vector<uint8_t> requests; // what the module saw
    };
    const Case cases[] = {
        {"nothing chosen", "", nullptr, {NoAccessText}, {}},
        {"a port that does not open", "COM7", nullptr, {NoAccessText}, {}},
        {"a module that does not answer", "COM5", [](SimulatedModule& m) { m.setFault(ModuleFault::Silence); },
         {NoResponseText}, {12}},
        {"a module that refuses its information", "COM5",
         [](SimulatedModule& m) {
             m.setHandler(1, [](const auto&, auto&) { return std::optional<SimulatedReply>(SimulatedReply{{11, 3}, true}); });
         },
         {QStringLiteral("Unexpected response!")}, {12, 12, 1}},
        // Not a module (device types 1 to 4): the code has no message, so only the memo tells.
        {"a device that is no module", "COM5", [](SimulatedModule& m) { m.configure([](auto& c) { c.ModuleID.DeviceType = 7; }); },
         {}, {12, 12}},
    };
    for (const Case& c : cases) {
        Harness h;
        ModuleOnPort line(h.env, 5);
        if (c.setUp)
            c.setUp(line.module);
        h.start();
        h.plugInEverything();
        if (*c.entry) {
            h.window->GetAvailableComPorts();
            h.window->ComPortComboBox->addItem(QStringLiteral("COM7")); // listed earlier, gone now
            h.window->ComPortComboBox->setCurrentIndex(h.window->ComPortComboBox->findText(QString::fromLatin1(c.entry)));
        }
        h.connect();
        EXPECT_EQ(h.prompts.messageTexts(), c.messages) << c.name;
        EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")}) << c.name;
        const TComPort port = GetComPort();
        EXPECT_EQ(port.Bridge, 0) << c.name;
        EXPECT_EQ(port.Handle, InvalidPortHandle) << c.name;
        EXPECT_EQ(port.ReadTotalTimeOut, 300) << c.name;
        EXPECT_TRUE(portIsFree(5)) << c.name;
        EXPECT_EQ(line.module.requestTypes(), c.requests) << c.name;
        EXPECT_TRUE(h.window->ConnectButton->isEnabled()) << c.name;
        EXPECT_TRUE(h.window->ComPortComboBox->isEnabled()) << c.name;
        EXPECT_FALSE(h.window->CutButton->isEnabled()) << c.name;
        EXPECT_FALSE(h.window->GetConfigurationButton->isEnabled()) << c.name;
        EXPECT_FALSE(h.window->SetTimeButton->isEnabled()) << c.name;
    }
}

// What the module reports is taken as outside input: counts and block sizes at their limits bound
// nothing here.
TEST(ManagerWindowConnect, AModuleReportingImpossibleSizesConnects)
{
    Harness h;
    ModuleOnPort line(h.env, 5);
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
    ASSERT_EQ(h.memo().size(), 5);
    EXPECT_LE(h.memo()[1].size(), 40);
}

TEST(ManagerWindowConnect, BusAddressQuestion)
{
    struct Case {
        const char* name;
        const char* answer; // nullptr: cancelled
        bool busModule;
        bool connected;
        QStringList messages;
        uint8_t protocol, address;
    };
    const Case cases[] = {
        {"address 7", "7", true, true, {}, 1, 7},
        {"address 250", "250", true, true, {}, 1, 250},
        {"the universal address warns", "251", true, true, {UniversalKeyText}, 1, 251},
        {"0", "0", true, false, {BadBusText}, 0, 0},
        {"252", "252", true, false, {BadBusText}, 0, 0},
        {"abc", "abc", true, false, {BadBusText}, 0, 0},
        {"cancelled: no bus addressing", nullptr, false, true, {}, 0, 0},
    };
    for (const Case& c : cases) {
        Harness h;
        ModuleOnPort line(h.env, 5);
        line.module.configure([&](SimulatedModule::Content& m) {
            m.Bus = c.busModule;
            m.Address = uint8_t(c.address == 251 || c.address == 0 ? 7 : c.address);
        });
        h.start();
        h.window->RS485CheckBox->setChecked(true);
        if (c.answer)
            h.prompts.inputAnswers << QString::fromLatin1(c.answer);
        const bool chosen = h.choose(QStringLiteral("COM5"));
        EXPECT_TRUE(chosen) << c.name;
        if (!chosen)
            continue;
        h.connect();
        EXPECT_FALSE(h.prompts.recorded.isEmpty()) << c.name;
        if (h.prompts.recorded.isEmpty())
            continue;
        EXPECT_EQ(h.prompts.recorded[0].what, QStringLiteral("input")) << c.name;
        EXPECT_EQ(h.prompts.recorded[0].caption, QStringLiteral("RS485 Network")) << c.name;
        EXPECT_EQ(h.prompts.recorded[0].text, QStringLiteral("Enter bus address")) << c.name;
        EXPECT_EQ(h.prompts.messageTexts(), c.messages) << c.name;
        const TComPort port = GetComPort();
        EXPECT_EQ(port.Bridge != 0, c.connected) << c.name;
        EXPECT_EQ(port.Protocol, c.protocol) << c.name;
        EXPECT_EQ(port.BusAddress, c.address) << c.name;
        if (c.connected) {
            EXPECT_EQ(h.memo(), QStringList{QStringLiteral("COM5 ->")} + TypicalModuleLines) << c.name;
        } else {
            // The question comes before the port is opened: nothing was sent.
            EXPECT_TRUE(line.module.requests().empty()) << c.name;
            EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")}) << c.name;
        }
    }
}

TEST(ManagerWindowConnect, WithoutTheBusBoxNoQuestionAndNoAddressing)
{
    Harness h;
    ModuleOnPort line(h.env, 5);
    h.start();
    TComPort port = GetComPort();
    port.Protocol = 1;
    port.BusAddress = 7;
    SetComPort(port);
    ASSERT_TRUE(h.choose(QStringLiteral("COM5")));
    h.connect();
    EXPECT_TRUE(h.prompts.recorded.isEmpty());
    EXPECT_EQ(GetComPort().Protocol, 0);
    EXPECT_EQ(GetComPort().BusAddress, 0);
    EXPECT_EQ(GetComPort().Bridge, BridgeSerial);
}

// ---- instrument server

TEST(ManagerWindowConnect, ThroughTheInstrumentServer)
{
    Harness h;
    ModuleInstrumentServer server;
    h.start();
    h.window->show();
    h.plugInEverything();
    ASSERT_TRUE(h.choose(QStringLiteral("TCP-IP")));
    QStringList enabledWhileConnecting;
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        enabledWhileConnecting = h.enabled();
        auto* dialog = static_cast<TTcpIpDialogForm*>(w);
        dialog->IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
        dialog->PortEdit->setText(QString::number(server.port()));
        dialog->ConnectButtonClick();
        dialog->ConnectionsComboBoxSelect(0);
    });
    h.connect();
    EXPECT_EQ(driver.handled, QStringList{QStringLiteral("TcpIpDialogForm")});
    // Connect pressed: connect, disconnect and the port list are off while the attempt runs.
    EXPECT_FALSE(enabledWhileConnecting.contains(QStringLiteral("ConnectButton")));
    EXPECT_FALSE(enabledWhileConnecting.contains(QStringLiteral("CutButton")));
    EXPECT_FALSE(enabledWhileConnecting.contains(QStringLiteral("ports")));
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("TCP-IP ->")} + TypicalModuleLines);
    EXPECT_EQ(GetComPort().Bridge, BridgeInstrumentServer);
    EXPECT_TRUE(ServerConnected());
    EXPECT_TRUE(h.prompts.recorded.isEmpty());
    EXPECT_EQ(server.relay.module.requestTypes(), (std::vector<uint8_t>{12, 12, 1}));

    h.window->CutButton->click();
    EXPECT_FALSE(ServerConnected());
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")});
    EXPECT_EQ(GetComPort().Bridge, 0);
}

TEST(ManagerWindowConnect, ThroughTheInstrumentServerToABus)
{
    Harness h;
    ModuleInstrumentServer::Entry adapter;
    adapter.Port = 5;
    adapter.DeviceFamily = 4;
    adapter.DeviceType = 201;
    adapter.Name = "Hall";
    ModuleInstrumentServer server({adapter});
    server.relay.module.configure([](SimulatedModule::Content& c) {
        c.Bus = true;
        c.Address = 9;
    });
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("TCP-IP")));
    h.prompts.inputAnswers << QStringLiteral("9");
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* dialog = static_cast<TTcpIpDialogForm*>(w);
        dialog->IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
        dialog->PortEdit->setText(QString::number(server.port()));
        dialog->ConnectButtonClick();
        dialog->ConnectionsComboBoxSelect(0);
    });
    h.connect();
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("TCP-IP ->")} + TypicalModuleLines);
    EXPECT_EQ(GetComPort().Protocol, 1);
    EXPECT_EQ(GetComPort().BusAddress, 9);
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().busAddress, 9);
}

TEST(ManagerWindowConnect, TheInstrumentServerDialogCancelled)
{
    Harness h;
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("TCP-IP")));
    ModalDriver driver;
    driver.then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    h.connect();
    EXPECT_EQ(h.prompts.messageTexts(),
              QStringList{QStringLiteral("TCP/IP connection could not be established or cancelled by user")});
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")});
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_TRUE(h.window->ConnectButton->isEnabled());
}

// A server that drops the connection in the middle of the identification raises the TCP client's
// failure; the attempt ends with the route closed and the window ready for the next attempt.
TEST(ManagerWindowConnect, AServerThatDropsTheConnectionLeavesNothingHalfOpen)
{
    Harness h;
    ScriptedInstrumentServer server([](const ScriptedInstrumentServer::Request& r) {
        const uint8_t type = uint8_t(r.payload[0]);
        if (type == 0xE0)
            return ServerAction{MakeInstrumentFrame(ModuleInstrumentServer::entryPayload({}), true), false};
        if (type == 0xE1)
            return ServerAction{MakeInstrumentFrame(QByteArray(1, char(0xE4)), true), false};
        if (type == 0xE2)
            return ServerAction{MakeInstrumentFrame(QByteArray(1, char(0xE5)), true), false};
        return ServerAction{QByteArray(), true};
    });
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("TCP-IP")));
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        auto* dialog = static_cast<TTcpIpDialogForm*>(w);
        dialog->IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
        dialog->PortEdit->setText(QString::number(server.port()));
        dialog->ConnectButtonClick();
        dialog->ConnectionsComboBoxSelect(0);
    });
    EXPECT_THROW(h.window->ConnectInstrument(), ETcpClientError);
    EXPECT_FALSE(ServerConnected());
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")});
    EXPECT_TRUE(h.window->ConnectButton->isEnabled());
    EXPECT_TRUE(h.window->ComPortComboBox->isEnabled());
    EXPECT_FALSE(h.window->CutButton->isEnabled());
}

// ---- ZigBee

TEST(ManagerWindowConnect, AnInstrumentBehindAZigBeeCoordinator)
{
    Harness h;
    PtyPair pty;
    SimulatedZigBeeCoordinator coordinator(pty.primary());
    SimulatedZigBeeCoordinator::Instrument first, second;
    first.ShortAddress = 0x1234;
    first.DeviceType = 3;
    first.SerialNumber = 4711;
    second.ShortAddress = 0x0042;
    second.DeviceType = 4;
    second.SerialNumber = 815;
    coordinator.setInstruments({first, second});
    h.env.mapComPort(5, QString::fromStdString(pty.secondaryPath()));
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("COM5")));
    ModalDriver driver;
    driver.then([](QWidget* w) {
        auto* panel = static_cast<TZigBeeControlPanel*>(w);
        panel->ChannelSelectionComboBox->setCurrentIndex(1);
        panel->OKButton->click();
    });
    h.connect();
    EXPECT_EQ(driver.handled, QStringList{QStringLiteral("ZigBeeControlPanel")});
    EXPECT_EQ(h.memo(), (QStringList{QStringLiteral("COM5 ->"), QStringLiteral("ZigBee ->"), QString(), QString(),
                                     QStringLiteral("ZEMT32 V1.0"), QStringLiteral("SN: 815")}));
    EXPECT_EQ(GetComPort().Bridge, BridgeZigBee);
    EXPECT_EQ(coordinator.selectedChannel(), 0x0042);
    EXPECT_TRUE(h.prompts.recorded.isEmpty());

    h.window->DisconnectInstrument();
    EXPECT_EQ(coordinator.selections(), (std::vector<uint16_t>{0x0042, 0}));
    EXPECT_EQ(coordinator.selectedChannel(), 0);
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")});
    EXPECT_TRUE(portIsFree(5));
}

// ---- modem

namespace {

// A serial line with a modem on COM6 whose telephone line leads to a module.
struct ModemRoad {
    PtyPair pty;
    SimulatedModem modem{pty.primary()};
    ModuleRelay far;

    explicit ModemRoad(Harness& h)
    {
        h.env.mapComPort(6, QString::fromStdString(pty.secondaryPath()));
        modem.setRemoteLine(far.lineFd());
        WriteTestFile(h.env.path(QStringLiteral("Connections")), PhoneBookRecord("Hut", "0123"));
    }
};

} // namespace

TEST(ManagerWindowConnect, TheModemRoadDialsAndIdentifiesTheModuleAgain)
{
    Harness h;
    ModemRoad road(h);
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("COM6")));
    ModalDriver driver;
    driver.then([](QWidget* w) {
        auto* panel = static_cast<TConnectionPanel*>(w);
        panel->SelectionBoxSelect(0);
        panel->DialButton->click();
    });
    h.connect();
    EXPECT_EQ(driver.handled, QStringList{QStringLiteral("ConnectionPanel")});
    EXPECT_EQ(h.program->ConnectionPanel->ApplicationDirectory, h.window->ProgramDirectory);
    EXPECT_EQ(road.modem.dialledNumber(), "0123");
    EXPECT_EQ(h.memo(), QStringList({QStringLiteral("COM6 ->"), QStringLiteral("MODEM ->")}) + TypicalModuleLines);
    EXPECT_EQ(GetComPort().Bridge, BridgeModem);
    EXPECT_EQ(GetComPort().ReadTotalTimeOut, 300);
    EXPECT_TRUE(h.prompts.recorded.isEmpty());
    EXPECT_EQ(road.far.module.requestTypes(), (std::vector<uint8_t>{12, 12, 1}));

    h.window->DisconnectInstrument();
    EXPECT_FALSE(road.modem.online());
    const auto commands = road.modem.commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], "+++");
    EXPECT_EQ(commands.back(), "ath0");
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")});
    EXPECT_TRUE(portIsFree(6));
}

TEST(ManagerWindowConnect, TheModemPanelCancelled)
{
    Harness h;
    ModemRoad road(h);
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("COM6")));
    ModalDriver driver;
    driver.then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    h.connect();
    EXPECT_EQ(h.prompts.messageTexts(),
              QStringList{QStringLiteral("Modem connection could not be established or cancelled by user")});
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")});
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_TRUE(portIsFree(6));
    EXPECT_TRUE(road.far.module.requests().empty());
}

namespace {

// The far end of COM5: it lets the first identification go unanswered, answers AT commands with
// "ERROR" (so the modem probe finds something that is no modem) and passes every later frame to a
// module, which answers.
class NotAModem {
public:
    explicit NotAModem(int Fd)
        : m_fd(Fd), m_thread([this] { run(); })
    {
    }
    ~NotAModem()
    {
        m_stop = true;
        m_thread.join();
    }
    ModuleRelay far;
    int framesPassed() const { return m_passed; }
    int atLines() const { return m_at; }

private:
    void run()
    {
        QByteArray rx;
        bool firstFrameDropped = false;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
                char chunk[256];
                const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
                if (n > 0)
                    rx.append(chunk, int(n));
            }
            const qsizetype cr = rx.indexOf('\r');
            if (cr >= 0 && rx.left(cr).contains("AT")) {
                const QByteArray answer = rx.left(cr + 1) + "\r\nERROR\r\n";
                rx.remove(0, cr + 1);
                ++m_at;
                write(answer);
                continue;
            }
            if (rx.size() >= 3 && rx[0] == 'B') {
                const int total = 3 + (uint8_t(rx[1]) & 0x7F) + 1 + 3;
                if (rx.size() < total)
                    continue;
                const QByteArray frame = rx.left(total);
                rx.remove(0, total);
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
        if (::write(m_fd, bytes.constData(), size_t(bytes.size())) < 0)
            m_stop = true;
    }

    int m_fd;
    std::atomic<bool> m_stop{false};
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
    EXPECT_EQ(farEnd.atLines(), 2); // the probe ran
    EXPECT_EQ(farEnd.framesPassed(), 0);
    EXPECT_EQ(h.prompts.messageTexts(), QStringList{NoResponseText});
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("No connection")});
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_EQ(GetComPort().Handle, InvalidPortHandle);
    EXPECT_TRUE(portIsFree(5));
    EXPECT_TRUE(h.window->ConnectButton->isEnabled());
}
