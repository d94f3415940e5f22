#include "TZemtDataMainWindow.h"

#include "ConnectRoadSuite.h"
#include "ExchangeBusy.h"
#include "ApiKeySetup.h"
#include "PortChoice.h"
#include "TDnsAccessForm.h"
#include "DataFileBuilder.h"
#include "FullDisk.h"
#include "Format.h"
#include "LocalClock.h"
#include "Localizer.h"
#include "MapUnit.h"
#include "ModalDriver.h"
#include "TConnectionPanel.h"
#include "TModemParameterPanel.h"
#include "ModuleRelay.h"
#include "ModuleSettingsUnit.h"
#include "PtyPair.h"
#include "RecordingMapView.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "SimulatedModem.h"
#include "SimulatedModule.h"
#include "SimulatedZigBeeCoordinator.h"
#include "TDataAccessForm.h"
#include "TDiagramForm.h"
#include "TLibraryForm.h"
#include "TTrackStyleDialog.h"
#include "TcpClient.h"
#include "TestEnvironment.h"
#include "ZEMT_Access.h"
#include "ZEMT_DataManagement.h"
#include "ZEMT_RecentReadings.h"
#include "ZEMT_StartSamplingDialog.h"
#include "ZEMT_TcpIpDialog.h"
#include "ZEMT_ZeitraumAuswahl.h"
#include "TZigBeeControlPanel.h"
#include "WidgetPromptService.h"
#include "WindowSystemInput.h"
#include "styleconfig.h"
#include "tGRAFIK_V3.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <ostream>

// Texts in failure messages as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

const QString NoResponseText =
    QStringLiteral("No response! Is the Instrument connected, picked the Right COM port? Is the Cable OK?");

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

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TRealTime stamp(int y, int mo, int d, int h, int mi)
{
    TRealTime t;
    t.Year = uint16_t(y);
    t.Month = uint16_t(mo);
    t.Day = uint16_t(d);
    t.Hour = uint16_t(h);
    t.Min = uint16_t(mi);
    return t;
}

// A data file of a module with one counter and two blocks of values.
void writeDataFile(const QString& path, const QString& moduleName)
{
    DataFileBuilder b;
    b.ModuleID.DeviceType = 3;
    b.ModuleID.DeviceNumber = 77;
    b.ModuleInfo.ModuleName = moduleName;
    b.ModuleInfo.ConfigurationName = QStringLiteral("Cellar");
    b.component(0, ctCNT16, 14, "Radon").ComponentConfiguration =
        SensorBlock(0, QStringLiteral("Radon"), QStringLiteral("cps"), 0, 1, 0);
    b.writeHeaderRecords();
    b.dataHeader(0x1, 0);
    b.block(stamp(2024, 5, 1, 10, 0), {SensorRecord(100, 4, 10, 40, 0)});
    b.block(stamp(2024, 5, 1, 10, 10), {SensorRecord(60, 3, 10, 40, 0)});
    ASSERT_TRUE(b.save(path));
}

// The visualisation program with its forms, in a temporary home: the program folder holds a catalog of
// three languages, the settings cache and the "lang" file live in conf/, the map draws nothing.
class Harness {
public:
    TestEnvironment env;
    ScriptedPrompts prompts;
    std::unique_ptr<TVisualisationProgram> program;
    TZemtDataMainWindow* window = nullptr;
    RecordingMapView* map = nullptr;

    Harness()
    {
        QDir().mkpath(programFolder());
        QDir::setCurrent(env.root());
        writeFile(QDir(programFolder()).filePath(QStringLiteral("languages_tGtStQ.i18n")),
                  "cultures\ten-US\tde-DE\tfr-FR\n"
                  "ZemtDataMainWindow\tNo connection\t\tKeine Verbindung\tPas de connexion\n"
                  "ZemtDataMainWindow\tConnect instrument to port\t\tInstrument verbinden\tConnecter\n"
                  "ZemtDataMainWindow\tCOM1\t\tCOM1\tCOM1\n");
        DataAccessForm().TransferReadTimeout = 1500;
        FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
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
        PTrack none = nullptr;
        FreeTrackList(none);
        QDir::setCurrent(m_savedCurrent);
    }

    QString programFolder() const { return env.path(QStringLiteral("program")); }
    // Elsewhere (a full disk, say) when set before the start.
    QString configElsewhere;
    QString configFolder() const
    {
        return configElsewhere.isEmpty() ? env.path(QStringLiteral("Tovak/conf")) : configElsewhere;
    }
    QString langFile() const { return QDir(configFolder()).filePath(QStringLiteral("lang")); }

    void start(const QStringList& parameters = {})
    {
        program.reset();
        window = nullptr;
        program = std::make_unique<TVisualisationProgram>(TVisualisationProgramStart{
            QDir(programFolder()).filePath(QStringLiteral("tGRAFIK_V3")), parameters, configFolder(),
            env.path(QStringLiteral("defaults")), [this] {
                auto view = std::make_unique<RecordingMapView>();
                map = view.get();
                return view;
            }});
        window = program->MainWindow.get();
        // Short waits for the tests.
        window->ClosedReadTimeOut = 300;
        window->ModemSettleTime = 50;
        window->ModemTimings = quick();
        program->ConnectionPanel->Timings = quick();
    }

    QStringList memo() const { return window->DeviceMemo->toPlainText().split(QLatin1Char('\n')); }
    bool choose(const QString& entry)
    {
        return ChoosePort(window->ComPortComboBox, entry);
    }
    void connect() { window->ConnectButton->click(); }
    // The object names of the enabled buttons, and "ports" for the port list.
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
    ModuleOnPort(TestEnvironment& env, int n, uint8_t deviceType = 3)
    {
        module.configure([&](SimulatedModule::Content& c) {
            c = SimulatedModule::typicalContent();
            c.ModuleID.DeviceType = deviceType;
        });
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

// Opening a data file needs no instrument; the read-out needs one.
const QStringList NotConnectedButtons =
    sorted({QStringLiteral("ConnectButton"), QStringLiteral("OpenButton"), QStringLiteral("ports")});
const QStringList ConnectedButtons = sorted({QStringLiteral("StartButton"), QStringLiteral("StopButton"),
                                             QStringLiteral("ClockButton"), QStringLiteral("SetupButton"),
                                             QStringLiteral("ClearButton"), QStringLiteral("ResetButton"),
                                             QStringLiteral("ResultButton"), QStringLiteral("DisconnectButton"),
                                             QStringLiteral("LoadButton"), QStringLiteral("OpenButton")});

} // namespace

// ---- start-up and close

TEST(MainWindowStart, FormsCaptionPortRecordAndButtons)
{
    Harness h;
    h.start();
    TVisualisationProgram& p = *h.program;
    EXPECT_EQ(DMStyleConfig, p.StyleConfig.get());
    const QList<QWidget*> forms = {p.RecentResultsWindow.get(), p.StartSamplingDialog.get(), p.TrackStyleDialog.get(),
                                   p.ZigBeeControlPanel.get(),  p.ModemParameterPanel.get(), p.ConnectionPanel.get(),
                                   p.ModuleSettingsDialog.get(), p.DnsAccessForm.get(),     p.TcpIpDialogForm.get(),
                                   p.LibraryForm.get(),          p.FormApiKeySetup.get(),   p.GoogleMapsForm.get(),
                                   p.DiagramForm.get(),          p.PeriodSelectionForm.get()};
    for (qsizetype i = 0; i < forms.size(); ++i) {
        EXPECT_NE(forms[i], nullptr) << "form " << i;
        if (forms[i]) {
            EXPECT_FALSE(forms[i]->isVisible()) << forms[i]->objectName().toStdString();
        }
    }
    EXPECT_NE(p.TL, nullptr);
    EXPECT_NE(p.GlobalDefinitions, nullptr);
    EXPECT_EQ(p.RecentResultsWindow->GoogleMapsForm, p.GoogleMapsForm.get());
    EXPECT_EQ(h.window->TcpIpDialog, p.TcpIpDialogForm.get());
    EXPECT_EQ(h.window->ZigBeePanel, p.ZigBeeControlPanel.get());
    EXPECT_EQ(h.window->ModemConnectionPanel, p.ConnectionPanel.get());
    EXPECT_EQ(h.window->StartSamplingDialog, p.StartSamplingDialog.get());
    EXPECT_EQ(h.window->ModuleSettingsDialog, p.ModuleSettingsDialog.get());
    EXPECT_EQ(h.window->RecentResultsWindow, p.RecentResultsWindow.get());
    EXPECT_EQ(h.window->DiagramForm, p.DiagramForm.get());
    EXPECT_EQ(h.window->PeriodSelectionForm, p.PeriodSelectionForm.get());

    EXPECT_EQ(h.window->windowTitle(), QStringLiteral("tGrafik v3.12.10"));
    EXPECT_EQ(h.window->ProgramDirectory, QDir::currentPath());
    EXPECT_FALSE(h.window->TempDataFileValid);
    EXPECT_EQ(h.window->TrackList, nullptr);
    // The port record before the first connect.
    const TComPort port = GetComPort();
    EXPECT_EQ(port.Handle, InvalidPortHandle);
    EXPECT_EQ(port.ReadTotalTimeOut, 800);
    EXPECT_EQ(port.Bridge, 0);
    EXPECT_EQ(port.BaudRate, 9600);
    EXPECT_EQ(h.memo(), (QStringList{QStringLiteral("No "), QStringLiteral("connection")}));
    // Not connected: only connecting; the data file buttons wait for their operations.
    EXPECT_EQ(h.enabled(), NotConnectedButtons);
    EXPECT_TRUE(h.window->RS485CheckBox->isEnabled());
    EXPECT_TRUE(h.window->CardReaderCheckBox->isEnabled());
    EXPECT_TRUE(h.window->CultureBox1->isEnabled());
    EXPECT_FALSE(h.window->LoadingButton->isVisible());
    EXPECT_TRUE(h.prompts.recorded.isEmpty());
}

// The waits of the port record: 800 ms before the first connect, 20 s from the first close on (every
// connect closes first).
TEST(MainWindowStart, TheReadTimeOutsOfThePortRecord)
{
    Harness h;
    h.start();
    TZemtDataMainWindow window({});
    EXPECT_EQ(window.InitialReadTimeOut, 800);
    EXPECT_EQ(window.ClosedReadTimeOut, 20000);
    TComPort port;
    port.Protocol = 1;
    port.BusAddress = 9;
    port.BaudRate = 115200;
    port.Bridge = 3;
    window.InitComPortRecord(port);
    EXPECT_EQ(port.Handle, InvalidPortHandle);
    EXPECT_EQ(port.ReadTotalTimeOut, 800);
    EXPECT_EQ(port.Bridge, 0);
    EXPECT_EQ(port.BaudRate, 9600);
    EXPECT_EQ(port.Protocol, 1); // left as it was
    EXPECT_EQ(port.BusAddress, 9);
    port.BaudRate = 115200;
    port.Bridge = 1;
    window.CloseInstrumentConnection(port);
    EXPECT_EQ(port.Handle, InvalidPortHandle);
    EXPECT_EQ(port.ReadTotalTimeOut, 20000);
    EXPECT_EQ(port.Bridge, 0);
    EXPECT_EQ(port.BaudRate, 115200); // left as it was
    EXPECT_EQ(window.DeviceMemo->toPlainText(), QStringLiteral("No connection"));
}

TEST(MainWindowStart, TheFileDialogsStartInTheStoredFolderOrBesideTheConfiguration)
{
    {
        Harness h;
        h.start();
        // "export" beside the configuration folder, made when missing.
        EXPECT_EQ(h.window->FileDialogFolder, h.env.path(QStringLiteral("Tovak/export")));
        EXPECT_TRUE(QFileInfo(h.env.path(QStringLiteral("Tovak/export"))).isDir());
    }
    {
        Harness h;
        {
            TDMStyleConfig cache;
            cache.SetConfigPath(h.configFolder());
            cache.setGlobalSettings(QStringLiteral("exportdir-tgb"), h.env.path(QStringLiteral("mine/")));
        }
        h.start();
        EXPECT_EQ(h.window->FileDialogFolder, h.env.path(QStringLiteral("mine/")));
        EXPECT_FALSE(QFileInfo::exists(h.env.path(QStringLiteral("Tovak/export"))));
    }
}

TEST(MainWindowStart, TheLangFileChoosesTheLanguageAndThePort)
{
    struct Case {
        const char* name;
        const char* lang; // nullptr: no file
        int index;
        QString chosen; // the port entry chosen at start
        QStringList messages;
    };
    const Case cases[] = {
        {"no file: the localizer's own culture, no port", nullptr, 0, QString(), {}},
        {"index 2", "2", 2, QStringLiteral("COM1"), {}},
        {"index 1 with CR LF and a second line", "1\r\n2\r\n", 1, QStringLiteral("COM1"), {}},
        {"blanks around the number", " 1 \n", 1, QStringLiteral("COM1"), {}},
        {"no number", "abc\r\n", 0, QString(), {QStringLiteral("'abc' is not a valid integer value")}},
    };
    for (const Case& c : cases) {
        Harness h;
        if (c.lang)
            writeFile(h.langFile(), c.lang);
        h.start();
        EXPECT_EQ(Localizer::shared()->currentCultureIndex(), c.index) << c.name;
        EXPECT_EQ(h.window->CultureBox1->currentIndex(), c.index) << c.name;
        EXPECT_EQ(h.window->ComPortComboBox->currentText(), c.chosen) << c.name;
        EXPECT_EQ(h.prompts.messageTexts(), c.messages) << c.name;
        // The rest of the window is set up in every case.
        EXPECT_EQ(h.window->windowTitle(), QStringLiteral("tGrafik v3.12.10")) << c.name;
        EXPECT_EQ(h.window->width(), 93) << c.name;
        EXPECT_TRUE(h.window->ConnectButton->isEnabled()) << c.name;
    }
}

TEST(MainWindowStart, ClosingWritesTheLangFileWhole)
{
    Harness h;
    h.start();
    EXPECT_FALSE(QFileInfo::exists(h.langFile()));
    h.window->close();
    EXPECT_EQ(readFile(h.langFile()), QByteArray("0\r\n"));

    h.start();
    h.window->CultureBox1->setCurrentIndex(2);
    emit h.window->CultureBox1->activated(2);
    EXPECT_EQ(h.window->ConnectButton->toolTip(), QStringLiteral("Connecter"));
    h.window->close();
    EXPECT_EQ(readFile(h.langFile()), QByteArray("2\r\n"));
    EXPECT_EQ(QDir(h.configFolder()).entryList({QStringLiteral("lang*")}, QDir::Files), QStringList{QStringLiteral("lang")});

    h.start();
    EXPECT_EQ(Localizer::shared()->currentCultureIndex(), 2);
    EXPECT_EQ(h.memo(), (QStringList{QStringLiteral("No "), QStringLiteral("connection")}));
    h.window->DisconnectInstrument();
    EXPECT_EQ(h.memo(), QStringList{QStringLiteral("Pas de connexion")});
}

namespace {

// The main window's warnings while one lives.
class WarningLines {
public:
    WarningLines()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&WarningLines::handler);
    }
    ~WarningLines() { qInstallMessageHandler(m_previous); }
    QStringList all() const { return lines(); }

private:
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("zemt.mainwindow"))
            lines() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// A settings folder with no room left at the close: the language file keeps the language of the last
// run (it is not emptied), the failure is noted with its reason as on a folder that cannot be written,
// and the next start has that language without an error.
TEST(MainWindowStart, ClosingWithAFullSettingsFolderKeepsTheLangFile)
{
    TFullDisk disk;
    Harness h;
    h.configElsewhere = disk.path();
    writeFile(h.langFile(), "2\r\n");
    h.start();
    ASSERT_EQ(Localizer::shared()->currentCultureIndex(), 2);
    h.window->CultureBox1->setCurrentIndex(1);
    emit h.window->CultureBox1->activated(1);
    {
        WarningLines warnings;
        disk.LeaveFree(0);
        h.window->close();
        disk.Release();
        const QString noted = warnings.all().filter(QStringLiteral("language file")).join(u'|');
        EXPECT_TRUE(noted.contains(disk.Reason())) << noted.toStdString();
    }
    EXPECT_EQ(readFile(h.langFile()), QByteArray("2\r\n"));
    EXPECT_EQ(QDir(h.configFolder()).entryList({QStringLiteral("lang*")}, QDir::Files), QStringList{QStringLiteral("lang")});

    h.prompts.recorded.clear();
    h.start();
    EXPECT_EQ(Localizer::shared()->currentCultureIndex(), 2);
    EXPECT_EQ(h.prompts.messageTexts(), QStringList{});
}

TEST(MainWindowStart, AClickOnTheBackgroundShowsTheVersion)
{
    Harness h;
    h.start();
    h.window->show();
    QTest::mouseClick(h.window, Qt::LeftButton, {}, QPoint(h.window->width() - 2, h.window->height() - 3));
    EXPECT_EQ(h.prompts.messageTexts(), QStringList{QStringLiteral("tGRAFIK 3.12.10")});
    QTest::mouseClick(h.window->DeviceMemo->viewport(), Qt::LeftButton);
    EXPECT_EQ(h.prompts.messageTexts().size(), 1);
}

// "--load" followed by a file opens it when the window shows; several pairs open their files in turn.
TEST(MainWindowStart, DataFilesNamedOnTheCommandLine)
{
    struct Case {
        const char* name;
        QStringList parameters;
        QString shown; // the module name of the file shown, empty: none
    };
    const QString a = QStringLiteral("a.tgb"), b = QStringLiteral("b.tgb");
    const Case cases[] = {
        {"no parameters", {}, QString()},
        {"one pair", {QStringLiteral("--load"), a}, QStringLiteral("First")},
        {"two pairs: the second is shown last", {QStringLiteral("--load"), a, QStringLiteral("--load"), b},
         QStringLiteral("Second")},
        {"--load as the last parameter is ignored", {QStringLiteral("--load"), a, QStringLiteral("--load")},
         QStringLiteral("First")},
        {"--load alone", {QStringLiteral("--load")}, QString()},
        {"a missing file opens nothing", {QStringLiteral("--load"), QStringLiteral("missing.tgb")}, QString()},
        {"a missing file after one that opened", {QStringLiteral("--load"), a, QStringLiteral("--load"),
                                                  QStringLiteral("missing.tgb")}, QStringLiteral("First")},
        {"the extension in capitals", {QStringLiteral("--load"), QStringLiteral("c.TGB")}, QString()},
        {"another extension", {QStringLiteral("--load"), QStringLiteral("d.txt")}, QString()},
        {"a folder of that name", {QStringLiteral("--load"), QStringLiteral("e.tgb")}, QString()},
        {"another spelling of the switch", {QStringLiteral("--LOAD"), a}, QString()},
        {"a file after other parameters", {QStringLiteral("/deledsbak"), QStringLiteral("--load"), b},
         QStringLiteral("Second")},
    };
    for (const Case& c : cases) {
        Harness h;
        writeDataFile(h.env.path(a), QStringLiteral("First"));
        writeDataFile(h.env.path(b), QStringLiteral("Second"));
        writeDataFile(h.env.path(QStringLiteral("c.TGB")), QStringLiteral("Capitals"));
        writeDataFile(h.env.path(QStringLiteral("d.txt")), QStringLiteral("Text"));
        QDir().mkpath(h.env.path(QStringLiteral("e.tgb")));
        h.start(c.parameters);
        EXPECT_EQ(h.window->TrackList, nullptr) << c.name << ": nothing before the window shows";
        h.window->show();
        EXPECT_EQ(h.window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, c.shown) << c.name;
        EXPECT_EQ(h.window->TrackList != nullptr, !c.shown.isEmpty()) << c.name;
        // The diagram shows the file under the module's name.
        TDiagramForm* diagram = h.program->DiagramForm.get();
        EXPECT_EQ(diagram->isVisible(), !c.shown.isEmpty()) << c.name;
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(diagram->State.TrackListRoot, h.window->TrackList) << c.name;
            EXPECT_EQ(diagram->windowTitle(), c.shown + QStringLiteral(", Cellar (") + (c.shown == QLatin1String("First") ? a : b)
                                                  + QStringLiteral(")"))
                << c.name;
        }
        EXPECT_TRUE(h.prompts.recorded.isEmpty()) << c.name;
        // Opening files does not make a read-out to save.
        EXPECT_FALSE(h.window->TempDataFileValid) << c.name;
        EXPECT_FALSE(h.window->SaveButton->isEnabled()) << c.name;
        // Shown again: the files are not opened a second time.
        const PTrack first = h.window->TrackList;
        h.window->hide();
        h.window->show();
        EXPECT_EQ(h.window->TrackList, first) << c.name;
    }
}

// ---- look

TEST(MainWindowLook, TheColumnOfControls)
{
    Harness h;
    h.start();
    TZemtDataMainWindow* w = h.window;
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->ComPortComboBox->geometry().topLeft(), QPoint(5, 5));
    EXPECT_EQ(w->ComPortComboBox->width(), 83);
    auto bottom = [](QWidget* c) { return c->y() + c->height(); };
    EXPECT_EQ(w->RS485CheckBox->geometry(), QRect(5, bottom(w->ComPortComboBox) + 5, 83, w->RS485CheckBox->height()));
    EXPECT_EQ(w->ConnectButton->geometry(), QRect(5, bottom(w->RS485CheckBox) + 5, 40, 40));
    EXPECT_EQ(w->DisconnectButton->geometry(), QRect(48, w->ConnectButton->y(), 40, 40));
    EXPECT_EQ(w->CardReaderCheckBox->geometry().topLeft(), QPoint(5, bottom(w->ConnectButton) + 5));
    EXPECT_EQ(w->DeviceMemo->geometry(), QRect(5, bottom(w->CardReaderCheckBox) + 5, 83, 120));
    const std::pair<QToolButton*, QToolButton*> rows[] = {
        {w->StartButton, w->StopButton}, {w->ResultButton, w->LoadButton}, {w->ClockButton, w->SetupButton},
        {w->ClearButton, w->ResetButton}, {w->OpenButton, w->SaveButton}};
    int top = bottom(w->DeviceMemo) + 5;
    for (auto [left, right] : rows) {
        EXPECT_EQ(left->geometry(), QRect(5, top, 40, 40)) << left->objectName().toStdString();
        EXPECT_EQ(right->geometry(), QRect(48, top, 40, 40)) << right->objectName().toStdString();
        top += 43;
    }
    EXPECT_EQ(w->LoadingButton->geometry(), w->OpenButton->geometry());
    EXPECT_EQ(w->CultureBox1->geometry(), QRect(5, bottom(w->OpenButton) + 5, 83, w->CultureBox1->height()));
    EXPECT_EQ(w->size(), QSize(93, bottom(w->OpenButton) + w->CultureBox1->height() - 5 + 15));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()); // not resizable
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 255, 102));
    for (QToolButton* b : w->findChildren<QToolButton*>())
        EXPECT_EQ(b->size(), QSize(40, 40)) << b->objectName().toStdString();
    // Texts fit their controls.
    for (QCheckBox* box : {w->RS485CheckBox, w->CardReaderCheckBox}) {
        const int indicator = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                              + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        EXPECT_LE(indicator + box->fontMetrics().horizontalAdvance(box->text()), box->width()) << box->text().toStdString();
    }
    EXPECT_EQ(w->ResetButton->text(), QStringLiteral("RESET"));
    EXPECT_LE(w->ResetButton->fontMetrics().horizontalAdvance(w->ResetButton->text()), 36);

    const std::pair<QWidget*, const char*> hints[] = {
        {w, "Connect instrument to port"},
        {w->ConnectButton, "Connect instrument to port"},
        {w->DisconnectButton, "Disconnect instrument from port"},
        {w->ComPortComboBox, "Select COM port"},
        {w->CardReaderCheckBox, "Enable high speed access (must be enabled on the instrument too)"},
        {w->StartButton, "Start sampling"},
        {w->StopButton, "Stop sampling"},
        {w->ResultButton, "Recent readings"},
        {w->LoadButton, "Load data from memory card"},
        {w->ClockButton, "Set clock to PC time"},
        {w->SetupButton, "Instrument setup"},
        {w->ClearButton, "Clear memory card"},
        {w->ResetButton, "Reset memory card"},
        {w->OpenButton, "Open data file"},
        {w->SaveButton, "Save data file"},
    };
    for (auto [widget, hint] : hints)
        EXPECT_EQ(widget->toolTip(), QString::fromLatin1(hint)) << widget->objectName().toStdString();
    EXPECT_EQ(w->RS485CheckBox->text(), QStringLiteral("RS485 BUS"));
    EXPECT_EQ(w->CardReaderCheckBox->text(), QStringLiteral("Card Reader"));
    SaveScreenshot(w, QStringLiteral("ZemtDataMainWindow"));
}

// ---- the port list

TEST(MainWindowPorts, ListsThePortsThatOpenAndTheInstrumentServer)
{
    Harness h;
    PtyPair three, ten;
    h.env.mapComPort(3, QString::fromStdString(three.secondaryPath()));
    h.env.mapComPort(10, QString::fromStdString(ten.secondaryPath()));
    h.start();
    auto items = [&] {
        QStringList out;
        for (int i = 0; i < h.window->ComPortComboBox->count(); ++i)
            out << h.window->ComPortComboBox->itemText(i);
        return out;
    };
    // Filled at creation, nothing chosen.
    EXPECT_EQ(items(), (QStringList{QStringLiteral("COM3"), QStringLiteral("COM10"), QStringLiteral("TCP-IP")}));
    EXPECT_EQ(h.window->ComPortComboBox->currentIndex(), -1);
    ASSERT_TRUE(h.choose(QStringLiteral("COM10")));

    // A port held by someone else is not offered; the list is rebuilt every time it drops down and the
    // chosen entry stays chosen.
    const TPortHandle held = OpenComPort(3);
    ASSERT_NE(held, InvalidPortHandle);
    h.window->ComPortComboBox->showPopup();
    h.window->ComPortComboBox->hidePopup();
    EXPECT_EQ(items(), (QStringList{QStringLiteral("COM10"), QStringLiteral("TCP-IP")}));
    EXPECT_EQ(h.window->ComPortComboBox->currentText(), QStringLiteral("COM10"));
    EXPECT_EQ(h.window->list.size(), 2);
    EXPECT_EQ(h.window->list[0].getElement(), QStringLiteral("\\\\.\\COM10"));
    CloseComPort(held);
}

// ---- connecting

namespace {

// The visualisation program's window for the connect road's suite: a cancelled bus question keeps the
// record's bus settings, the window keeps the identified module, and while an attempt runs the commands
// of a connection stay off (a second connect is held off by the busy flag, not by the button).
struct MainWindowRoad {
    Harness h;

    TestEnvironment& env() { return h.env; }
    ScriptedPrompts& prompts() { return h.prompts; }
    void start() { h.start(); }
    // The lang file's COM1 entry, whose port does not open here.
    void startWithAnEntryThatDoesNotOpen()
    {
        writeFile(h.langFile(), "0");
        h.start();
    }
    QWidget* window() { return h.window; }
    QComboBox* ports() { return h.window->ComPortComboBox; }
    QCheckBox* busBox() { return h.window->RS485CheckBox; }
    QToolButton* connectButton() { return h.window->ConnectButton; }
    QToolButton* disconnectButton() { return h.window->DisconnectButton; }
    QPlainTextEdit* memoControl() { return h.window->DeviceMemo; }
    void connectInstrument() { h.window->ConnectInstrument(); }
    void disconnectInstrument() { h.window->DisconnectInstrument(); }
    TConnectionPanel* connectionPanel() { return h.program->ConnectionPanel.get(); }
    QString programDirectory() { return h.window->ProgramDirectory; }
    TZEMT_ModuleID identified() { return h.window->ConnectedModuleID; }

    static QString tcpIpLine() { return QStringLiteral("TCP-IP->"); }
    static QString modemLine() { return QStringLiteral("MODEM->"); }
    static QString zigBeeLine() { return QStringLiteral("ZigBee->"); }
    static QStringList notConnectedButtons() { return NotConnectedButtons; }
    static QStringList connectedButtons() { return ConnectedButtons; }
    static QStringList offWhileConnecting()
    {
        return {QStringLiteral("StartButton"),  QStringLiteral("StopButton"),  QStringLiteral("ClockButton"),
                QStringLiteral("SetupButton"),  QStringLiteral("ClearButton"), QStringLiteral("ResetButton"),
                QStringLiteral("ResultButton"), QStringLiteral("LoadButton"),  QStringLiteral("DisconnectButton")};
    }
    static QString screenshotName() { return QStringLiteral("ZemtDataMainWindow"); }
    static constexpr bool ForgetsTheBusFirst = false;
    static constexpr bool KeepsTheIdentifiedModule = true;
};

} // namespace

namespace connect_road {
INSTANTIATE_TYPED_TEST_SUITE_P(MainWindow, ConnectRoad, MainWindowRoad);
} // namespace connect_road

// The card-reader option sets the speed of the record, before or during a connection, without
// reopening the port.
TEST(MainWindowConnect, TheCardReaderOption)
{
    Harness h;
    ModuleOnPort line(h.env, 5);
    h.start();
    h.window->CardReaderCheckBox->click();
    EXPECT_EQ(GetComPort().BaudRate, 115200);
    ASSERT_TRUE(h.choose(QStringLiteral("COM5")));
    h.connect();
    EXPECT_EQ(GetComPort().Bridge, BridgeSerial);
    EXPECT_EQ(GetComPort().BaudRate, 115200);
    const TPortHandle handle = GetComPort().Handle;
    h.window->CardReaderCheckBox->click();
    EXPECT_EQ(GetComPort().BaudRate, 9600);
    EXPECT_EQ(GetComPort().Handle, handle);
    EXPECT_EQ(GetComPort().Bridge, BridgeSerial);
    h.window->DisconnectInstrument();
    EXPECT_EQ(GetComPort().BaudRate, 9600);
}

// ---- instrument commands

namespace {

// A connected window with a module of the given byte order on COM5.
struct Connected {
    Harness h;
    std::unique_ptr<ModuleOnPort> line;
    explicit Connected(bool littleEndian)
    {
        line = std::make_unique<ModuleOnPort>(h.env, 5, littleEndian ? 4 : 3);
        h.start();
        h.choose(QStringLiteral("COM5"));
        h.connect();
        line->module.clearRequests();
    }
    std::vector<Bytes> sent(uint8_t type) const
    {
        std::vector<Bytes> out;
        for (const auto& r : line->module.requests())
            if (!r.empty() && r[0] == type)
                out.push_back(r);
        return out;
    }
};

} // namespace

TEST(MainWindowCommands, StopClearAndResetWithTheirConfirmationsAndTexts)
{
    struct Case {
        const char* name;
        QToolButton* TZemtDataMainWindow::*button;
        std::optional<int> answer; // to the confirmation; none: no question
        uint8_t sent;              // message type, 0: nothing
        QString question, caption, message;
    };
    const Case cases[] = {
        {"stop", &TZemtDataMainWindow::StopButton, std::nullopt, 22, QString(), QString(), QStringLiteral("Cycle stopped")},
        {"clear, yes", &TZemtDataMainWindow::ClearButton, pbYes, 13, QStringLiteral("You really want to clear data?"),
         QStringLiteral("Clear card memory"), QStringLiteral("Card memory cleared!")},
        {"clear, no", &TZemtDataMainWindow::ClearButton, pbNo, 0, QStringLiteral("You really want to clear data?"),
         QStringLiteral("Clear card memory"), QString()},
        {"clear, closed", &TZemtDataMainWindow::ClearButton, pbCancel, 0,
         QStringLiteral("You really want to clear data?"), QStringLiteral("Clear card memory"), QString()},
        {"reset, yes", &TZemtDataMainWindow::ResetButton, pbYes, 23, QStringLiteral("You really want to reset MMC?"),
         QStringLiteral("Reset MMC"), QStringLiteral("MMC reset done!")},
        {"reset, no", &TZemtDataMainWindow::ResetButton, pbNo, 0, QStringLiteral("You really want to reset MMC?"),
         QStringLiteral("Reset MMC"), QString()},
    };
    for (bool little : {false, true}) {
        Connected c(little);
        for (const Case& k : cases) {
            c.h.prompts.recorded.clear();
            c.line->module.clearRequests();
            if (k.answer)
                c.h.prompts.buttonAnswers << *k.answer;
            (c.h.window->*k.button)->click();
            QStringList shown;
            int at = 0;
            if (k.answer) {
                EXPECT_FALSE(c.h.prompts.recorded.isEmpty()) << k.name << little;
                if (c.h.prompts.recorded.isEmpty())
                    continue;
                const RecordedPrompt& q = c.h.prompts.recorded[0];
                EXPECT_EQ(q.text, k.question) << k.name;
                EXPECT_EQ(q.caption, k.caption) << k.name;
                EXPECT_EQ(q.buttons, pbYes | pbNo | pbDefaultNo) << k.name;
                EXPECT_EQ(q.kind, PromptKind::Warning) << k.name;
                at = 1;
            }
            for (int i = at; i < c.h.prompts.recorded.size(); ++i)
                shown << c.h.prompts.recorded[i].text;
            EXPECT_EQ(shown, k.message.isEmpty() ? QStringList() : QStringList{k.message}) << k.name << little;
            // Each command is its message type alone.
            EXPECT_EQ(c.line->module.requests(), k.sent ? std::vector<Bytes>{{k.sent}} : std::vector<Bytes>{})
                << k.name << little;
        }
        const auto content = c.line->module.content();
        EXPECT_EQ(content.DataClears, 1);
        EXPECT_EQ(content.CardResets, 1);
    }
}

TEST(MainWindowCommands, ARefusedCommandShowsItsMessage)
{
    Connected c(false);
    c.line->module.configure([](SimulatedModule::Content& m) { m.Refusals[13] = 3; });
    c.h.window->ClearButton->click();
    ASSERT_EQ(c.h.prompts.recorded.size(), 2);
    EXPECT_NE(c.h.prompts.recorded[1].text, QStringLiteral("Card memory cleared!"));
    EXPECT_FALSE(c.h.prompts.recorded[1].text.isEmpty());
    EXPECT_EQ(c.line->module.content().DataClears, 0);
}

// Stop and clock fail on the module's explicit refusal alone, with the message of a clear the module
// refuses alike; a module that answers them in its own way has done them, as before.
TEST(MainWindowCommands, AStopOrAClockTheModuleRefusesIsShownAsARefusedClear)
{
    Connected c(false);
    // The message a command shows at its end (after its confirmation, where it asks one).
    const auto shownAtTheEnd = [&](QToolButton* button, bool asks) {
        c.h.prompts.recorded.clear();
        if (asks)
            c.h.prompts.buttonAnswers << pbYes;
        button->click();
        const QStringList shown = c.h.prompts.messageTexts();
        return shown.size() == (asks ? 2 : 1) ? shown.last() : QStringLiteral("%1 messages").arg(shown.size());
    };
    for (uint8_t subCode : {uint8_t(1), uint8_t(7)}) {
        c.line->module.configure([subCode](SimulatedModule::Content& m) {
            m.Sampling = true;
            m.Refusals = {{13, subCode}, {22, subCode}, {16, subCode}};
        });
        const QString refusedClear = shownAtTheEnd(c.h.window->ClearButton, true);
        EXPECT_NE(refusedClear, QStringLiteral("Card memory cleared!")) << int(subCode);
        EXPECT_EQ(shownAtTheEnd(c.h.window->StopButton, false), refusedClear) << int(subCode);
        EXPECT_EQ(shownAtTheEnd(c.h.window->ClockButton, false), refusedClear) << int(subCode);
        const SimulatedModule::Content module = c.line->module.content();
        EXPECT_TRUE(module.Sampling) << int(subCode);
        EXPECT_TRUE(module.Clock.empty()) << int(subCode);
    }

    // Replies of the module's own: no refusal, whatever else they are.
    c.line->module.configure([](SimulatedModule::Content& m) { m.Refusals.clear(); });
    const struct {
        const char* name;
        Bytes payload;
        bool flag;
    } ownReplies[] = {
        {"accepted without the flag", {10}, false},
        {"refusal without the flag", {11, 1}, false},
        {"its own message type", {22}, true},
        {"another type", {99, 11}, true},
    };
    for (const auto& r : ownReplies) {
        for (uint8_t type : {uint8_t(22), uint8_t(16)})
            c.line->module.setHandler(type, [r](const Bytes&, SimulatedModule::Content&) {
                return std::optional<SimulatedReply>(SimulatedReply{r.payload, r.flag});
            });
        EXPECT_EQ(shownAtTheEnd(c.h.window->StopButton, false), QStringLiteral("Cycle stopped")) << r.name;
        EXPECT_TRUE(shownAtTheEnd(c.h.window->ClockButton, false).startsWith(QStringLiteral("Clock set to: ")))
            << r.name;
    }
}

// Stop held down with the mouse, the clock set with Space meanwhile and the mouse let go while the clock's
// exchange waits: "Clock set to" comes up in its message box, and the release ends the press on Stop
// without acting anywhere under it - Stop sends nothing, and the window's background, where a click shows
// the software version, sees no click either.
TEST(MainWindowCommands, AButtonLetGoUnderTheClocksMessageActsNowhere)
{
    Connected c(false);
    SetPromptService(&WidgetPrompts()); // the real message boxes
    TZemtDataMainWindow* w = c.h.window;
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->ClockButton->setFocus(Qt::TabFocusReason);
    const QPoint onStop = w->StopButton->rect().center();
    QueueWindowSystemPress(w->StopButton, onStop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowSystemQueueEmpty() && w->StopButton->isDown(); }));

    // The user lets go while the clock's exchange waits for its reply, which comes once the program has
    // taken the release from the window system.
    std::atomic<bool> released = false;
    const SimulatedModule::Handler usual = c.line->module.handler(msgSetRealTimeClock);
    c.line->module.setHandler(msgSetRealTimeClock, [&](const Bytes& r, SimulatedModule::Content& m) {
        QMetaObject::invokeMethod(w, [&] {
            QueueWindowSystemRelease(w->StopButton, onStop);
            released = true;
        }, Qt::QueuedConnection);
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!(released && WindowSystemQueueEmpty()) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(5ms);
        return usual(r, m);
    });

    QStringList boxes;
    QStringList underTheBox; // windows that came up above it meanwhile
    bool releasedUnderTheBox = false;
    ModalDriver modals;
    modals.then([&](QWidget* shown) {
        auto* box = qobject_cast<QMessageBox*>(shown);
        ASSERT_NE(box, nullptr);
        boxes << box->text();
        {
            ModalDriver above; // closes whatever comes up above the box
            above.then([&](QWidget* over) {
                if (over == box)
                    return; // the box itself, as the driver may meet it first
                auto* message = qobject_cast<QMessageBox*>(over);
                underTheBox << (message ? message->text() : over->objectName());
                static_cast<QDialog*>(over)->reject();
            });
            releasedUnderTheBox = QTest::qWaitFor([&] { return !w->StopButton->isDown(); }, 5000);
            QCoreApplication::processEvents();
            underTheBox << above.unexpected;
        }
        box->button(QMessageBox::Ok)->click();
    });
    QueueWindowSystemKeyPress(w, Qt::Key_Space);
    QueueWindowSystemKeyRelease(w, Qt::Key_Space);
    while (!WindowSystemQueueEmpty())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    SetPromptService(&c.h.prompts);

    EXPECT_TRUE(released);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Clock set to: "))) << boxes[0].toStdString();
    EXPECT_TRUE(releasedUnderTheBox) << "Stop stays held under the box";
    EXPECT_TRUE(underTheBox.isEmpty()) << underTheBox.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(w->StopButton->isDown());
    EXPECT_TRUE(c.sent(msgStopSampling).empty());
    EXPECT_EQ(c.sent(msgSetRealTimeClock).size(), 1u);
}

// The clock's year is a 16-bit word in the connected module's byte order.
TEST(MainWindowCommands, TheClockInTheModulesByteOrder)
{
    for (bool little : {false, true}) {
        Connected c(little);
        const QDateTime before = QDateTime::currentDateTime();
        c.h.window->ClockButton->click();
        const QDateTime after = QDateTime::currentDateTime();
        const auto clock = c.line->module.content().Clock;
        EXPECT_EQ(clock.size(), 7u) << little;
        if (clock.size() != 7u)
            continue;
        // The computer's time of the click, year included (read in the module's order, a year in the
        // other order is no second of the click).
        const int year = little ? clock[5] | clock[6] << 8 : clock[5] << 8 | clock[6];
        const QString sent = LocalClockText(year, clock[4], clock[3], clock[2], clock[1], clock[0]);
        EXPECT_TRUE(LocalClockSecondsBetween(before, after).contains(sent)) << little << " " << sent.toStdString();
        const QStringList shown = c.h.prompts.messageTexts();
        EXPECT_EQ(shown.size(), 1) << little;
        if (shown.size() != 1)
            continue;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Clock set to: \\d\\d:\\d\\d:\\d\\d$")).match(shown[0]).hasMatch())
            << shown[0].toStdString();
        // The time shown is the time sent.
        EXPECT_EQ(shown[0].mid(14), QStringLiteral("%1:%2:%3")
                                        .arg(clock[2], 2, 10, QLatin1Char('0'))
                                        .arg(clock[1], 2, 10, QLatin1Char('0'))
                                        .arg(clock[0], 2, 10, QLatin1Char('0')));
    }
}

// The settings dialog reads and writes in the connected module's byte order, whatever data file was
// opened before (here one of a big-endian module).
TEST(MainWindowCommands, ModuleSettingsInTheModulesByteOrder)
{
    // The typical settings as a transfer sends them unchanged: delay 0x01020304, on period 3600 s, off
    // period -1 shown without its sign (1).
    const Bytes bigEndian = {25, 30, 6, 1, 5, 7, 55, 19, 2, 60, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x0E, 0x10,
                             0x00, 0x00, 0x00, 0x01};
    const Bytes littleEndian = {25, 30, 6, 1, 5, 7, 55, 19, 2, 60, 0x04, 0x03, 0x02, 0x01, 0x10, 0x0E, 0x00, 0x00,
                                0x01, 0x00, 0x00, 0x00};
    for (bool little : {false, true}) {
        Connected c(little);
        writeDataFile(c.h.env.path(QStringLiteral("old.tgb")), QStringLiteral("Old"));
        c.h.window->LoadDataFileByName(c.h.env.path(QStringLiteral("old.tgb")));
        EXPECT_EQ(c.h.window->ModuleConfiguration.ZEMT_ModuleID.ByteOrder, 0) << little;
        QStringList numbers;
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* d = qobject_cast<TModuleSettingsDialog*>(w);
            EXPECT_NE(d, nullptr) << little;
            if (!d)
                return;
            numbers = {d->ClockSwitchDelayEdit->text(), d->ClockSwitchOnTimeEdit->text()};
            d->UploadButton->click();
            d->CancelButton->click();
        });
        c.h.window->SetupButton->click();
        EXPECT_EQ(driver.handled, QStringList{QStringLiteral("ModuleSettingsDialog")}) << little;
        EXPECT_EQ(numbers, (QStringList{QStringLiteral("16909060"), QStringLiteral("3600")})) << little;
        const auto sent = c.sent(25);
        EXPECT_EQ(sent.size(), 1u) << little;
        if (!sent.empty()) {
            EXPECT_EQ(sent[0], little ? littleEndian : bigEndian) << little;
        }
        EXPECT_EQ(c.h.prompts.messageTexts(), (QStringList{QStringLiteral("Settings have been read!"),
                                                           QStringLiteral("Settings have been transferred!")}));
    }
}

// While the module settings are transferred and the module keeps silent about them, the user's second
// click on Upload - queued by the window system during the wait - starts nothing: the module gets one
// request, and the user one answer. Closing the dialog instead (its title bar's close button, Alt+F4)
// stops the transfer at once: nothing more is sent or shown, and the program goes on. (The second click
// used to start a second transfer inside the first, whose answer showed over the running wait; a closed
// dialog left its transfer running unseen until the line's time-out.)
TEST(MainWindowCommands, DuringAnUploadASecondClickStartsNothingAndClosingTheDialogStopsIt)
{
    for (const bool closeTheDialog : {false, true}) {
        SCOPED_TRACE(closeTheDialog ? "the dialog closed" : "a second click");
        Connected c(false);
        // A silent line holds the transfer this long for its reply.
        TComPort slow = GetComPort();
        slow.ReadTotalTimeOut = closeTheDialog ? 60000 : 3000;
        SetComPort(slow);
        TModuleSettingsDialog* dialog = c.h.program->ModuleSettingsDialog.get();
        std::atomic<int> uploads = 0;
        c.line->module.setHandler(25, [&, dialog](const Bytes&, SimulatedModule::Content&) -> std::optional<SimulatedReply> {
            if (++uploads == 1)
                QMetaObject::invokeMethod(dialog, [dialog, closeTheDialog] {
                    if (closeTheDialog)
                        QueueWindowSystemClose(dialog);
                    else
                        QueueWindowSystemClick(dialog->UploadButton, dialog->UploadButton->rect().center());
                }, Qt::QueuedConnection);
            return std::nullopt;
        });
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* d = qobject_cast<TModuleSettingsDialog*>(w);
            ASSERT_NE(d, nullptr);
            QueueWindowSystemClick(d->UploadButton, d->UploadButton->rect().center());
            // The first click's transfer runs in here (and a second one after it, when it gets through).
            EXPECT_TRUE(QTest::qWaitFor([&] { return uploads > 0 && (closeTheDialog ? !d->isVisible() : c.h.prompts.recorded.size() > 1); },
                                        120000));
            EXPECT_TRUE(QTest::qWaitFor([] { return WindowSystemQueueEmpty(); }, 30000));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            if (d->isVisible())
                d->CancelButton->click();
        });
        c.h.window->SetupButton->click();
        EXPECT_EQ(driver.handled, QStringList{QStringLiteral("ModuleSettingsDialog")});
        EXPECT_EQ(uploads, 1);
        QStringList shown{QStringLiteral("Settings have been read!")};
        if (!closeTheDialog)
            shown << QStringLiteral("No response! Is the Instrument connected, picked the Right COM port? Is the Cable OK?");
        EXPECT_EQ(c.h.prompts.messageTexts(), shown);
        EXPECT_FALSE(TExchangeBusy::Busy());
        EXPECT_FALSE(BlockingWait::CancelRequested());

        // The program goes on with the next command.
        c.h.window->StopButton->click();
        EXPECT_EQ(c.sent(22).size(), 1u);
    }
}

TEST(MainWindowCommands, StartSamplingNamesTheStartedCycle)
{
    Connected c(false);
    // The module has as many cycle slots as cycles.
    c.line->module.configure([](SimulatedModule::Content& m) { m.ModuleID.CycleCountLimit = uint8_t(m.Cycles.size()); });
    {
        ModalDriver driver;
        driver.then([](QWidget* w) {
            auto* d = qobject_cast<TStartSamplingDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->CycleSelectionComboBox->setCurrentIndex(0);
            d->OKButton->click();
        });
        c.h.window->StartButton->click();
        EXPECT_EQ(c.h.prompts.messageTexts(), QStringList{QStringLiteral("Cycle \"Radon 1h\" started")});
        EXPECT_EQ(c.sent(21), (std::vector<Bytes>{{21, 0}}));
    }

    // Cancelled: nothing is started and nothing shown. The first driver is gone: with no action left it
    // would reject the dialog's second showing itself, whichever driver's turn came first.
    c.h.prompts.recorded.clear();
    ModalDriver again;
    again.then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    c.h.window->StartButton->click();
    EXPECT_EQ(again.handled, QStringList{QStringLiteral("StartSamplingDialog")});
    EXPECT_TRUE(c.h.prompts.messageTexts().isEmpty());
    EXPECT_EQ(c.sent(21).size(), 1u);
}

TEST(MainWindowCommands, RecentReadingsOpenForTheRoute)
{
    Connected c(false);
    c.h.window->ResultButton->click();
    TRecentResultsWindow* readings = c.h.program->RecentResultsWindow.get();
    EXPECT_TRUE(readings->isVisible());
    EXPECT_EQ(readings->ComPort.Handle, GetComPort().Handle);
    EXPECT_EQ(readings->ComPort.Bridge, BridgeSerial);
    readings->close();
}

TEST(MainWindowCommands, NothingIsSentWhileNotConnected)
{
    Harness h;
    ModuleOnPort line(h.env, 5);
    h.start();
    for (auto handler : {&TZemtDataMainWindow::StartSampling, &TZemtDataMainWindow::StopSampling,
                         &TZemtDataMainWindow::SetRealTimeClock, &TZemtDataMainWindow::ClearData,
                         &TZemtDataMainWindow::ResetMMC, &TZemtDataMainWindow::SetupButtonClick,
                         &TZemtDataMainWindow::GetResult})
        (h.window->*handler)();
    EXPECT_TRUE(h.prompts.recorded.isEmpty());
    EXPECT_TRUE(line.module.requests().empty());
    EXPECT_FALSE(h.program->RecentResultsWindow->isVisible());
}

// While an exchange lets the message loop run (here the component scan of the recent readings window,
// slowed down by the module), a click on another command button is ignored; once it is over, the next
// click goes through.
TEST(MainWindowCommands, ASecondExchangeDoesNotStartWhileOneIsRunning)
{
    Connected c(false);
    c.line->module.setLateDelay(60ms);
    c.line->module.setFault(ModuleFault::LateReply, 3);
    bool clicked = false;
    QTimer::singleShot(0, c.h.window, [&] {
        clicked = true;
        c.h.window->StopButton->click();
        c.h.window->ClockButton->click();
    });
    c.h.window->ResultButton->click();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(c.sent(22).empty());
    EXPECT_TRUE(c.sent(16).empty());
    EXPECT_TRUE(c.h.prompts.messageTexts().isEmpty());
    EXPECT_FALSE(c.sent(3).empty()); // the scan ran
    c.h.program->RecentResultsWindow->close();

    c.h.window->StopButton->click();
    EXPECT_EQ(c.sent(22).size(), 1u);
}

// The modem probe after a failed identification lets the message loop run too: a second click on
// connect meanwhile starts no second attempt.
TEST(MainWindowCommands, ASecondConnectDoesNotStartWhileTheFirstRuns)
{
    Harness h;
    ModuleOnPort line(h.env, 5);
    line.module.setFault(ModuleFault::Silence);
    h.start();
    ASSERT_TRUE(h.choose(QStringLiteral("COM5")));
    int clicks = 0;
    QTimer::singleShot(0, h.window, [&] {
        ++clicks;
        h.window->ConnectButton->click();
    });
    h.connect();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(h.prompts.messageTexts(), QStringList{NoResponseText});
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_TRUE(portIsFree(5));
}

// ---- data files

// The reader releases the shown list before it reads: a file that then delivers no tracks (here one it
// cannot read, which it says) leaves the diagram without a list, and the window keeps the module of the
// last file that had tracks.
TEST(MainWindowDataFiles, AFileWithoutTracksLeavesNothingOfTheReleasedList)
{
    Harness h;
    writeDataFile(h.env.path(QStringLiteral("a.tgb")), QStringLiteral("First"));
    writeFile(h.env.path(QStringLiteral("empty.tgb")), QByteArray(128, '\0'));
    h.start();
    h.window->LoadDataFileByName(h.env.path(QStringLiteral("a.tgb")));
    ASSERT_NE(h.window->TrackList, nullptr);
    TDiagramForm* diagram = h.program->DiagramForm.get();
    EXPECT_EQ(diagram->State.TrackListRoot, h.window->TrackList);

    h.window->LoadDataFileByName(h.env.path(QStringLiteral("empty.tgb")));
    EXPECT_EQ(h.window->TrackList, nullptr);
    EXPECT_EQ(diagram->State.TrackListRoot, nullptr);
    EXPECT_EQ(h.window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("First"));
    diagram->repaint(); // paints without the released list
    EXPECT_EQ(h.prompts.messageTexts(), QStringList{QStringLiteral("Wrong file format")});
}

#ifdef ZEMT_SAMPLE_DATAFILE_PROGRAM
// The sample data file the start script opens: made by the test support's tool, it shows two tracks of
// three days in the diagram.
TEST(MainWindowDataFiles, TheSampleDataFileOfTheStartScript)
{
    Harness h;
    const QString sample = h.env.path(QStringLiteral("sample.tgb"));
    QProcess tool;
    tool.start(QStringLiteral(ZEMT_SAMPLE_DATAFILE_PROGRAM), {sample});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0);
    h.start({QStringLiteral("--load"), sample});
    h.window->show();
    ASSERT_NE(h.window->TrackList, nullptr);
    int tracks = 0, values = 0;
    for (PTrack t = h.window->TrackList; t; t = t->NextTrackPtr) {
        ++tracks;
        for (PTrackValue v = t->FirstValuePtr; v; v = v->NextValue)
            ++values;
    }
    EXPECT_EQ(tracks, 2);
    EXPECT_EQ(values, 2 * 3 * 48);
    TDiagramForm* diagram = h.program->DiagramForm.get();
    EXPECT_TRUE(diagram->isVisible());
    EXPECT_EQ(diagram->windowTitle(), QStringLiteral("Radon monitor, Basement (") + sample + QStringLiteral(")"));
    SaveScreenshot(diagram, QStringLiteral("tGRAFIK_V3_sample"));
}
#endif

// A start that sent nothing - a typed name that no cycle carries, or OK on a list without a valid
// cycle - is no start: the window says the cycle is invalid and shows no success text.
TEST(MainWindowCommands, AStartThatSentNothingIsNotReportedAsStarted)
{
    const struct {
        const char* name;
        bool validCycles;
        QString typed; // empty: the list's own text is kept
    } cases[] = {
        {"a typed name of no cycle", true, QStringLiteral("Nothing")},
        {"no valid cycle", false, QString()},
    };
    for (const auto& k : cases) {
        Connected c(false);
        c.line->module.configure([&](SimulatedModule::Content& m) {
            if (!k.validCycles)
                for (TCycleInformation& cycle : m.Cycles)
                    cycle.Valid = 0;
            m.ModuleID.CycleCountLimit = uint8_t(m.Cycles.size());
        });
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            auto* d = qobject_cast<TStartSamplingDialog*>(w);
            EXPECT_NE(d, nullptr) << k.name;
            if (!d)
                return;
            if (!k.typed.isEmpty()) {
                d->CycleSelectionComboBox->lineEdit()->clear();
                QTest::keyClicks(d->CycleSelectionComboBox->lineEdit(), k.typed);
            }
            d->OKButton->click();
        });
        c.h.window->StartButton->click();
        EXPECT_EQ(driver.handled, QStringList{QStringLiteral("StartSamplingDialog")}) << k.name;
        EXPECT_EQ(c.h.prompts.messageTexts(), QStringList{QStringLiteral("Access to invalid cycle index!")}) << k.name;
        EXPECT_TRUE(c.sent(21).empty()) << k.name;
        EXPECT_FALSE(c.line->module.content().StartedCycle.has_value()) << k.name;
    }
}
