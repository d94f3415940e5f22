// The read-out road and the data files of the visualisation program's main window: a module on a serial
// line read out into the temporary data file and shown in the diagram, stored data files opened, and the
// temporary data file saved under the user's name.
#include "TZemtDataMainWindow.h"

#include "Application.h"
#include "DataFileBuilder.h"
#include "DialogActions.h"
#include "ExchangeBusy.h"
#include "Format.h"
#include "GammaProbeFile.h"
#include "MapUnit.h"
#include "ModalDriver.h"
#include "OtherUser.h"
#include "PortChoice.h"
#include "PromptedFullDiskSaves.h"
#include "PtyPair.h"
#include "RecordingMapView.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "SimulatedMemoryCard.h"
#include "SimulatedModule.h"
#include "TDataAccessForm.h"
#include "TDiagramForm.h"
#include "TTextExportDialog.h"
#include "TGammaCalibrationForm.h"
#include "ZEMT_BasicDataView.h"
#include "TestEnvironment.h"
#include "TextRecorder.h"
#include "WindowSystemInput.h"
#include "ZEMT_Access.h"
#include "ZEMT_DataManagement.h"
#include "ZEMT_ZeitraumAuswahl.h"
#include "styleconfig.h"
#include "tGRAFIK_Config.h"
#include "tGRAFIK_V3.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeEdit>
#include <QToolButton>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using Bytes = std::vector<uint8_t>;

namespace {

const QString Success = QStringLiteral("Data transfer successful!");
const QString UnableToSave = QStringLiteral("Unable to save file");
// The message of a file that could not be written, with its name and the system's reason.
QString UnableToSaveBecause(const QString& file, int error)
{
    return UnableToSave + QLatin1Char('\n') + file + QStringLiteral(": ") + qt_error_string(error);
}
// What the read-out of the typical card proposes: module name, device number, configuration name, the
// period of all its blocks (1 June 2023 10:00 to 20 June 2023 06:00), "V" and the program's version,
// with blanks and dots made underscores.
const QString TypicalPreset = QStringLiteral("Card_monitor_4711_Cellar__2023_06_01__10-00__to__2023_06_20__06-00V3_12_10");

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

// A data file of a module with one counter and Blocks blocks of values, ten minutes apart.
QByteArray dataFile(const QString& moduleName, int blocks = 2)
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
    for (int i = 0; i < blocks; ++i)
        b.block(stamp(2024, 5, 1, 10, 10 * i), {SensorRecord(100 + i, 4, 10, 40, 0)});
    return b.bytes();
}

// Tracks by component and sub-track, with their number of values.
std::map<std::pair<int, int>, int> tracksOf(PTrack root)
{
    std::map<std::pair<int, int>, int> out;
    for (PTrack t = root; t; t = t->NextTrackPtr) {
        int n = 0;
        for (PTrackValue v = t->FirstValuePtr; v; v = v->NextValue)
            ++n;
        out[{t->ComponentIndex, t->ComponentSubIndex}] = n;
    }
    return out;
}

int trackCount(PTrack root)
{
    int n = 0;
    for (PTrack t = root; t; t = t->NextTrackPtr)
        ++n;
    return n;
}

// The start-up configuration the first-run wizard leaves: every folder below APPDATA/Tovak, the data in
// APPDATA/Tovak/data.
void writeStartupConfiguration(const TestEnvironment& env)
{
    writeFile(env.path(QStringLiteral("config/Tovak/tGRAFIK_V3/ApplicationConfig3.12.10.ini")),
              "[Directories]\r\nBaseDirectorySource=APPDATA\r\nBaseDirectory=Tovak\r\nConfigDirectory=conf\r\n"
              "DataDirectory=data\r\nDefaultsDirectory=conf\\defaults\r\nExportDirectory=data\\export\r\n"
              "DirectoryAutoUpdate=1\r\nDirectoryHistory=10\r\n");
}

// The visualisation program of that home, its map view a recording one.
std::unique_ptr<TVisualisationProgram> startProgram(const TestEnvironment& env, RecordingMapView*& map,
                                                    const QStringList& Parameters = {})
{
    return std::make_unique<TVisualisationProgram>(TVisualisationProgramStart{
        env.path(QStringLiteral("program/tGRAFIK_V3")), Parameters, QString(), QString(), [&map] {
            auto view = std::make_unique<RecordingMapView>();
            map = view.get();
            return view;
        }});
}

// Ends the program as a test leaves it: the route closed, the program gone with its track list, and the
// current folder as it was.
void endProgram(std::unique_ptr<TVisualisationProgram>& program, const QString& savedCurrent)
{
    TComPort port = GetComPort();
    program->MainWindow->CloseInstrumentConnection(port);
    SetComPort(port);
    program.reset();
    SetComPort(TComPort{});
    PTrack none = nullptr;
    FreeTrackList(none);
    QDir::setCurrent(savedCurrent);
}

// The visualisation program in a temporary home whose start-up configuration (as the first-run wizard
// leaves it) puts every folder below APPDATA/Tovak, with a module on COM5 whose card holds the typical
// data, connected.
class DataFiles : public ::testing::Test {
protected:
    TestEnvironment env;
    ScriptedPrompts prompts;
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    SimulatedMemoryCard card{SimulatedMemoryCard::typicalCard()};
    std::unique_ptr<TVisualisationProgram> program;
    TZemtDataMainWindow* window = nullptr;
    TDiagramForm* diagram = nullptr;
    RecordingMapView* map = nullptr;

    void SetUp() override
    {
        QDir::setCurrent(env.root());
        writeStartupConfiguration(env);
        module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
        card.install(module);
        env.mapComPort(5, QString::fromStdString(pty.secondaryPath()));
        start();
    }
    // Starts the program (again) with these command-line parameters.
    void start(const QStringList& Parameters = {})
    {
        program.reset();
        program = startProgram(env, map, Parameters);
        window = program->MainWindow.get();
        diagram = program->DiagramForm.get();
        window->ClosedReadTimeOut = 300;
    }
    void TearDown() override { endProgram(program, m_savedCurrent); }

    QString dataFolder() const { return env.path(QStringLiteral("appdata/Tovak/data")); }
    QString tempFile() const { return QDir(dataFolder()).filePath(QStringLiteral("ZEMT_TempData.tgb")); }

    void connect()
    {
        ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM5")));
        window->ConnectButton->click();
        ASSERT_EQ(GetComPort().Bridge, BridgeSerial);
        module.clearRequests();
        prompts.recorded.clear();
    }

    // Clicks LoadButton and plays the user on the period dialog; whether the dialog was shown.
    bool readOut(const std::function<void(TPeriodSelectionForm*)>& Action)
    {
        return sim::ActOnModal<TPeriodSelectionForm>([&] { window->LoadButton->click(); }, Action);
    }
    bool readOutAll()
    {
        return readOut([](TPeriodSelectionForm* f) { f->OKButton->click(); });
    }

    std::vector<Bytes> requestsOfType(uint8_t type) const
    {
        std::vector<Bytes> found;
        for (const Bytes& r : module.requests())
            if (!r.empty() && r[0] == type)
                found.push_back(r);
        return found;
    }

    // The payloads the card sent, in the order the download keeps them: identification, module and data
    // information, the components' information and blocks, then the data as the card sends it for all
    // of its blocks (Items) - a data header, its blocks cut into frames of 127 bytes, the next header...
    // (of a card with the typical card's components).
    std::vector<Bytes> typicalCardRecords() const { return cardRecords(card); }
    static std::vector<Bytes> cardRecords(const SimulatedMemoryCard& card)
    {
        std::vector<Bytes> out = {card.payloadFor({17}), card.payloadFor({27}), card.payloadFor({20})};
        const int components[] = {0, 3, 35, 40};
        for (int c : components)
            out.push_back(card.payloadFor({19, uint8_t(c)}));
        for (int c : components) {
            out.push_back(card.payloadFor({18, uint8_t(c)}));
            if (c == 3 || c == 35) // the two with an extended block
                out.push_back(card.payloadFor({31, uint8_t(c)}));
        }
        const auto& items = card.description().Items;
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].Header) {
                out.push_back(card.headerPayload(i));
                continue;
            }
            const Bytes block = card.blockBytes(i);
            for (size_t at = 0; at < block.size(); at += 127) {
                Bytes frame{uint8_t(at == 0 ? 0x55 : 0xAA)};
                frame.insert(frame.end(), block.begin() + long(at), block.begin() + long(std::min(block.size(), at + 127)));
                out.push_back(frame);
            }
        }
        return out;
    }

private:
    QString m_savedCurrent = QDir::currentPath();
};

// The main window's debug trace lines while one lives.
class TraceLines {
public:
    TraceLines()
    {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("zemt.mainwindow.debug=true"));
        m_previous = qInstallMessageHandler(&TraceLines::handler);
    }
    ~TraceLines()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    QStringList take()
    {
        const QStringList out = lines();
        lines().clear();
        return out;
    }

private:
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtDebugMsg && QLatin1String(context.category) == QLatin1String("zemt.mainwindow"))
            lines() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace

// ---- read-out

// All data: the download's every reply is one 128-byte record of the temporary data file, its tracks
// reach the diagram, and the window proposes a name for saving.
TEST_F(DataFiles, AWholeReadOutEndsInTheDiagram)
{
    connect();
    ASSERT_TRUE(window->LoadButton->isEnabled());
    ASSERT_TRUE(readOutAll());

    EXPECT_EQ(prompts.messageTexts(), QStringList{Success});
    EXPECT_EQ(requestsOfType(14).size(), 1u);
    EXPECT_TRUE(requestsOfType(28).empty());

    // The file: each record starts with the reply the card sent.
    const QByteArray file = readFile(tempFile());
    const std::vector<Bytes> expected = typicalCardRecords();
    ASSERT_EQ(file.size(), qsizetype(expected.size() * 128));
    for (size_t r = 0; r < expected.size(); ++r)
        for (size_t k = 0; k < expected[r].size(); ++k)
            EXPECT_EQ(uint8_t(file[qsizetype(r * 128 + k)]), expected[r][k]) << "record " << r << ", byte " << k;

    // Component 0 is in all six blocks, the status input 3 (three tracks) in the first two, the
    // transmitter 40 in the last four; the spectrometer 35 may add tracks of its own.
    const auto tracks = tracksOf(window->TrackList);
    EXPECT_EQ(tracks.at({0, 0}), 6);
    for (int sub = 0; sub < 3; ++sub)
        EXPECT_EQ(tracks.at({3, sub}), 2) << sub;
    EXPECT_EQ(tracks.at({40, 0}), 4);
    for (const auto& [key, values] : tracks)
        EXPECT_TRUE(key.first == 0 || key.first == 3 || key.first == 35 || key.first == 40) << key.first;

    EXPECT_TRUE(window->TempDataFileValid);
    EXPECT_TRUE(window->SaveButton->isEnabled());
    EXPECT_EQ(window->PresetFileName, TypicalPreset);
    EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleID.DeviceNumber, 4711);
    EXPECT_TRUE(diagram->isVisible());
    EXPECT_EQ(diagram->windowTitle(), QStringLiteral("Card monitor SN:4711, Cellar"));
    EXPECT_EQ(diagram->State.TrackListRoot, window->TrackList);
    EXPECT_EQ(diagram->State.ModuleConfiguration, &window->ModuleConfiguration);
    EXPECT_EQ(diagram->TrackSelectionCheckListBox->count(), trackCount(window->TrackList));
    EXPECT_EQ(QDir::currentPath(), QDir(dataFolder()).absolutePath());
    SaveScreenshot(diagram, QStringLiteral("DiagramForm_read_out"));
}

// Closing the communication window while the read-out waits for a module gone silent stops the read-out
// there, as "Stop after next value" stops it, but at once: the silent line is not waited out, nothing
// more is sent, and what was read shows as a stopped read-out shows it - its values in the diagram and
// the transfer's success. The program goes on: the next read-out reads the whole card. (The closed window
// used to hide only: the read-out ran on unseen, the main window took no clicks, and the line's time-out
// later brought a diagram of its own.)
TEST_F(DataFiles, ClosingTheCommunicationWindowStopsTheReadOutAtOnce)
{
    connect();
    SimulatedMemoryCard::Description silent = SimulatedMemoryCard::typicalCard();
    silent.SilenceBeforeDataReply[3] = 1; // the fourth data request, once
    SimulatedMemoryCard stalling(silent);
    stalling.install(module);
    std::atomic<int> dataRequests = 0;
    stalling.setOnRequest([&](const Bytes& r) {
        if (r == Bytes{15} && ++dataRequests == 4)
            QMetaObject::invokeMethod(&DataAccessForm(), [] { QueueWindowSystemClose(&DataAccessForm()); },
                                      Qt::QueuedConnection);
    });
    TComPort slow = GetComPort();
    slow.ReadTotalTimeOut = 30000;
    SetComPort(slow);
    ASSERT_TRUE(readOutAll());

    EXPECT_EQ(dataRequests, 4);
    EXPECT_EQ(prompts.messageTexts(), QStringList{Success});
    ASSERT_NE(window->TrackList, nullptr);
    EXPECT_TRUE(diagram->isVisible());
    EXPECT_TRUE(window->TempDataFileValid);
    EXPECT_LT(tracksOf(window->TrackList).at({0, 0}), 6); // not the whole card
    EXPECT_FALSE(DataAccessForm().isVisible());
    EXPECT_FALSE(TExchangeBusy::Busy());
    EXPECT_FALSE(BlockingWait::CancelRequested());

    card.install(module);
    SetComPort(slow);
    prompts.recorded.clear();
    ASSERT_TRUE(readOutAll());
    EXPECT_EQ(prompts.messageTexts(), QStringList{Success});
    EXPECT_EQ(tracksOf(window->TrackList).at({0, 0}), 6);
}

// While the read-out waits for the module, the user's input reaches its own control only: a click on the
// main window's open button goes nowhere (then or later), and a click on "Stop after next value" ticks it,
// so that the read-out stops after the next value. (Every click used to reach the windows: the open
// button opened its file dialog in the middle of the read-out.)
TEST_F(DataFiles, DuringAReadOutOnlyItsStopTakesTheUsersInput)
{
    connect();
    std::atomic<int> dataRequests = 0;
    std::atomic<bool> inputQueued = false;
    card.setOnRequest([&](const Bytes& r) {
        if (r != Bytes{15} || ++dataRequests != 2)
            return;
        QMetaObject::invokeMethod(window, [&] {
            QueueWindowSystemClick(window->OpenButton, window->OpenButton->rect().center());
            QCheckBox* stop = DataAccessForm().chkStopAfterNext;
            QueueWindowSystemClick(stop, QPoint(stop->height() / 2, stop->height() / 2));
            inputQueued = true;
        }, Qt::QueuedConnection);
        // The reply comes once the program has taken the input from the window system.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(inputQueued && WindowSystemQueueEmpty()) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(readOutAll());

    EXPECT_TRUE(inputQueued);
    EXPECT_TRUE(DataAccessForm().chkStopAfterNext->isChecked());
    EXPECT_LT(tracksOf(window->TrackList).at({0, 0}), 6);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(prompts.messageTexts(), QStringList{Success});
    EXPECT_EQ(prompts.recorded.size(), 1);
}

// The period dialog as it opens, confirmed with Enter where it puts the keyboard focus: all data, at the
// first read-out and at the next one, when the dialog is shown again.
TEST_F(DataFiles, EnterOnTheUnchangedPeriodDialogReadsAllData)
{
    connect();
    for (const char* readOut : {"first read-out", "second read-out"}) {
        module.clearRequests();
        prompts.recorded.clear();
        ASSERT_TRUE(this->readOut([](TPeriodSelectionForm* f) {
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && f->isAncestorOf(focus));
            QTest::keyClick(focus ? focus : f, Qt::Key_Return);
        })) << readOut;
        EXPECT_EQ(requestsOfType(14).size(), 1u) << readOut;
        EXPECT_TRUE(requestsOfType(28).empty()) << readOut;
        EXPECT_EQ(prompts.messageTexts(), QStringList{Success}) << readOut;
        EXPECT_EQ(tracksOf(window->TrackList).at({0, 0}), 6) << readOut;
    }
}

// A period: the request carries it (seconds, minutes, hours, day, month, year high and low byte, for
// the start and the end), and the diagram gets the blocks of 5, 8, 10 and 15 June only.
TEST_F(DataFiles, APeriodReadOutEndsInTheDiagramWithThePeriodsBlocks)
{
    connect();
    ASSERT_TRUE(readOut([](TPeriodSelectionForm* f) {
        f->DateFromPicker->setDate(QDate(2023, 6, 4));
        f->TimeFromPicker->setTime(QTime(7, 5, 0));
        f->DateToPicker->setDate(QDate(2023, 6, 16));
        f->TimeToPicker->setTime(QTime(18, 30, 0));
        f->OKButton->click();
    }));
    const std::vector<Bytes> period = requestsOfType(28);
    ASSERT_EQ(period.size(), 1u);
    EXPECT_EQ(period[0], (Bytes{28, 0, 5, 7, 4, 6, 7, 231, 0, 30, 18, 16, 6, 7, 231}));
    EXPECT_TRUE(requestsOfType(14).empty());
    EXPECT_EQ(prompts.messageTexts(), QStringList{Success});

    const auto tracks = tracksOf(window->TrackList);
    EXPECT_EQ(tracks.at({0, 0}), 4);
    for (int sub = 0; sub < 3; ++sub)
        EXPECT_EQ(tracks.at({3, sub}), 1) << sub;
    EXPECT_EQ(tracks.at({40, 0}), 3);
    EXPECT_EQ(window->PresetFileName,
              QStringLiteral("Card_monitor_4711_Cellar__2023_06_05__10-00__to__2023_06_15__06-00V3_12_10"));
    EXPECT_EQ(diagram->State.TrackListRoot, window->TrackList);
    EXPECT_TRUE(diagram->isVisible());
}

// Cancelling the dialog, or confirming an end that is not later than the start, sends nothing, shows
// nothing and leaves the temporary data file and the diagram as they were.
TEST_F(DataFiles, ACancelledOrEmptyPeriodDoesNothing)
{
    connect();
    ASSERT_TRUE(readOutAll());
    const QByteArray before = readFile(tempFile());
    const PTrack shown = window->TrackList;
    struct Case {
        const char* name;
        std::function<void(TPeriodSelectionForm*)> action;
    };
    const Case cases[] = {
        {"cancelled", [](TPeriodSelectionForm* f) { f->CancelButton->click(); }},
        {"end equal to the start, all data ticked",
         [](TPeriodSelectionForm* f) {
             f->DateToPicker->setDate(f->DateFromPicker->date());
             f->TimeToPicker->setTime(f->TimeFromPicker->time());
             f->AllDataCheckBox->setChecked(true);
             f->OKButton->click();
         }},
        {"end before the start",
         [](TPeriodSelectionForm* f) {
             f->DateFromPicker->setDate(QDate(2030, 1, 1));
             f->OKButton->click();
         }},
    };
    for (const Case& c : cases) {
        module.clearRequests();
        prompts.recorded.clear();
        EXPECT_TRUE(readOut(c.action)) << c.name;
        EXPECT_TRUE(module.requests().empty()) << c.name;
        EXPECT_TRUE(prompts.recorded.isEmpty()) << c.name;
        EXPECT_EQ(readFile(tempFile()), before) << c.name;
        EXPECT_EQ(window->TrackList, shown) << c.name;
        EXPECT_EQ(diagram->State.TrackListRoot, shown) << c.name;
        EXPECT_TRUE(diagram->isVisible()) << c.name;
    }
}

// A download that fails shows its error and leaves the diagram alone; the temporary data file it has
// rewritten is no longer offered for saving.
TEST_F(DataFiles, AFailedDownloadShowsItsErrorAndOffersNothingToSave)
{
    connect();
    ASSERT_TRUE(readOutAll());
    const PTrack shown = window->TrackList;
    ASSERT_TRUE(window->SaveButton->isEnabled());

    SimulatedMemoryCard::Description empty = SimulatedMemoryCard::typicalCard();
    empty.StoredValues = 0;
    SimulatedMemoryCard emptyCard(empty);
    emptyCard.install(module);
    prompts.recorded.clear();
    ASSERT_TRUE(readOutAll());
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("No data available")});
    EXPECT_EQ(readFile(tempFile()).size(), 3 * 128);
    EXPECT_FALSE(window->TempDataFileValid);
    EXPECT_FALSE(window->SaveButton->isEnabled());
    EXPECT_EQ(diagram->State.TrackListRoot, shown);
    EXPECT_EQ(window->TrackList, shown);
}

// The data file of the last read-out, not saved yet, is replaced only by a read-out whose every kept
// reply reached the disk: one that ends in a full disk (the data folder is a small disk of its own) is
// reported with the system's reason and leaves that file byte for byte, its tracks in the diagram, its
// proposed name and its Save. A read-out that ends otherwise - at the card's end, stopped by the user, or
// refused by the card mid-way - replaces it with what it read and shows that. (The download used to write
// into the data file itself: a full disk left it cut short, a part of the new read-out, while the diagram
// went on showing the old one.)
TEST_F(DataFiles, OnlyAReadOutWrittenWholeReplacesTheDataFileOfTheLastOne)
{
    TFullDisk disk;
    if (QFileInfo::exists(dataFolder())) {
        ASSERT_TRUE(QDir(dataFolder()).isEmpty());
        ASSERT_TRUE(QDir().rmdir(dataFolder()));
    }
    QDir().mkpath(QFileInfo(dataFolder()).absolutePath());
    ASSERT_TRUE(QFile::link(disk.path(), dataFolder()));

    // The typical card and 30 more blocks of 343 bytes (three records each): 119 records, 15232 bytes.
    SimulatedMemoryCard::Description longDescription = SimulatedMemoryCard::typicalCard();
    longDescription.ModuleInfo.ModuleName = QStringLiteral("Long monitor");
    for (int i = 0; i < 30; ++i)
        longDescription.addBlock({0, 0, uint16_t(i % 24), uint16_t(21 + i / 24), 6, 2023}, uint32_t(7 + i));
    const QString longPreset =
        QStringLiteral("Long_monitor_4711_Cellar__2023_06_01__10-00__to__2023_06_22__05-00V3_12_10");

    const QString noSpace = QStringLiteral("I/O error writing ZEMT_TempData.tgb: ") + disk.Reason();
    struct Case {
        const char* name;
        qint64 free;            // -1: all of the disk
        int refusedDataReply;   // -1: none; else the card refuses that answer to message 15 (card busy)
        bool stop;              // the user ticks "Stop after next value" at the third data request
        QString message;
        bool replaced;
        int records;            // of the long card, in the data file once replaced; -1: all, 0: some
    };
    const Case cases[] = {
        {"the disk fills up during the data", 8192, -1, false, noSpace, false, 0},
        {"the disk is full from the start", 0, -1, false, noSpace, false, 0},
        {"room for the whole card", -1, -1, false, Success, true, -1},
        {"stopped after a value, room for what was read", 8192, -1, true, Success, true, 0},
        // Identification, module and data information, components, first data header: 14 records.
        {"the card refuses mid-way", 8192, 4, false, QStringLiteral("Memory card access failed"), true, 14 + 4},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last read-out: the typical card, shown and offered for saving.
        card.install(module);
        ASSERT_TRUE(readOutAll());
        const QByteArray last = readFile(tempFile());
        ASSERT_EQ(last.size(), qsizetype(typicalCardRecords().size() * 128));
        const PTrack shown = window->TrackList;
        const auto shownTracks = tracksOf(shown);
        ASSERT_TRUE(window->SaveButton->isEnabled());
        ASSERT_EQ(window->PresetFileName, TypicalPreset);

        SimulatedMemoryCard::Description description = longDescription;
        if (c.refusedDataReply >= 0)
            description.ReplaceDataReply[size_t(c.refusedDataReply)] = {{11, 1}, true};
        SimulatedMemoryCard longCard(description);
        longCard.install(module);
        std::atomic<int> dataRequests = 0;
        if (c.stop)
            longCard.setOnRequest([&](const Bytes& r) {
                if (r == Bytes{15} && ++dataRequests == 3)
                    QMetaObject::invokeMethod(
                        &DataAccessForm(), [] { DataAccessForm().chkStopAfterNext->setChecked(true); },
                        Qt::QueuedConnection);
            });
        if (c.free >= 0)
            disk.LeaveFree(c.free);
        module.clearRequests();
        prompts.recorded.clear();
        try {
            readOutAll();
        } catch (const std::exception& e) {
            // What the program's handler of failures does with it.
            ShowException(e);
        }
        disk.Release();
        EXPECT_EQ(prompts.messageTexts(), QStringList{c.message});
        EXPECT_FALSE(DataAccessForm().isVisible());
        EXPECT_FALSE(TExchangeBusy::Busy());
        // Nothing but the data file in the data folder.
        EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("ZEMT_TempData.tgb")});

        if (!c.replaced) {
            EXPECT_EQ(readFile(tempFile()), last);
            EXPECT_EQ(window->TrackList, shown);
            EXPECT_EQ(tracksOf(window->TrackList), shownTracks);
            EXPECT_EQ(diagram->State.TrackListRoot, shown);
            EXPECT_EQ(diagram->State.ModuleConfiguration, &window->ModuleConfiguration);
            EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("Card monitor"));
            EXPECT_TRUE(diagram->isVisible());
            EXPECT_EQ(diagram->windowTitle(), QStringLiteral("Card monitor SN:4711, Cellar"));
            EXPECT_TRUE(window->TempDataFileValid);
            EXPECT_TRUE(window->SaveButton->isEnabled());
            EXPECT_EQ(window->PresetFileName, TypicalPreset);
            // ... and Save offers it under its name and copies it.
            const QString saved = env.path(QStringLiteral("saved/%1.tgb").arg(QString::number(&c - cases)));
            QDir().mkpath(QFileInfo(saved).absolutePath());
            prompts.recorded.clear();
            prompts.fileAnswers.enqueue(saved);
            window->SaveButton->click();
            EXPECT_EQ(prompts.recorded.size(), 2);
            if (!prompts.recorded.isEmpty()) {
                EXPECT_TRUE(prompts.recorded[0].text.contains(TypicalPreset)) << prompts.recorded[0].text.toStdString();
            }
            EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("File saved as: ") + saved});
            EXPECT_EQ(readFile(saved), last);
            continue;
        }

        // Replaced by what this read-out kept, and that is shown.
        const std::vector<Bytes> expected = cardRecords(longCard);
        const QByteArray file = readFile(tempFile());
        const int records = c.records < 0 ? int(expected.size()) : c.records > 0 ? c.records : int(file.size() / 128);
        ASSERT_EQ(file.size(), qsizetype(records) * 128);
        ASSERT_GT(records, 14);
        ASSERT_LE(records, int(expected.size()));
        EXPECT_EQ(records == int(expected.size()), c.records < 0);
        for (int r = 0; r < records; ++r)
            for (size_t k = 0; k < expected[size_t(r)].size(); ++k)
                ASSERT_EQ(uint8_t(file[qsizetype(r) * 128 + qsizetype(k)]), expected[size_t(r)][k])
                    << "record " << r << ", byte " << k;
        ASSERT_NE(window->TrackList, nullptr);
        EXPECT_EQ(diagram->State.TrackListRoot, window->TrackList);
        EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("Long monitor"));
        EXPECT_EQ(diagram->windowTitle(), QStringLiteral("Long monitor SN:4711, Cellar"));
        EXPECT_EQ(tracksOf(window->TrackList).at({0, 0}) == 36, c.records < 0);
        EXPECT_TRUE(window->TempDataFileValid);
        EXPECT_TRUE(window->SaveButton->isEnabled());
        if (c.records < 0) {
            EXPECT_EQ(window->PresetFileName, longPreset);
        } else {
            EXPECT_TRUE(window->PresetFileName.startsWith(QStringLiteral("Long_monitor_4711_Cellar__2023_06_01__10-00__to__")))
                << window->PresetFileName.toStdString();
        }
    }
}

// A card whose every block has an impossible date: the reader keeps no value. The download itself
// succeeded, so its text is shown, and nothing is drawn or offered for saving.
TEST_F(DataFiles, ATemporaryFileWithoutTracksShowsTheSuccessButNoDiagram)
{
    SimulatedMemoryCard::Description d = SimulatedMemoryCard::typicalCard();
    for (auto& item : d.Items)
        if (!item.Header)
            item.Time.Month = 13;
    SimulatedMemoryCard damaged(d);
    damaged.install(module);
    connect();
    ASSERT_TRUE(readOutAll());
    EXPECT_EQ(prompts.messageTexts(), QStringList{Success});
    EXPECT_EQ(window->TrackList, nullptr);
    EXPECT_FALSE(window->TempDataFileValid);
    EXPECT_FALSE(window->SaveButton->isEnabled());
    EXPECT_TRUE(window->PresetFileName.isEmpty());
    EXPECT_FALSE(diagram->isVisible());
}

// A download whose file the reader cannot read delivered nothing: the reader's result is shown, not the
// success of the transfer, and nothing is drawn or offered for saving. (The file is damaged between
// the download and the reading.)
TEST_F(DataFiles, AReadOutWhoseFileCannotBeReadSaysSo)
{
    connect();
    struct Case {
        const char* name;
        std::function<void()> damage;
        QString message;
    };
    const Case cases[] = {
        {"cut short in a header record", [&] { QFile(tempFile()).resize(128 + 64); }, QStringLiteral("Wrong file format")},
        {"a header record of another type",
         [&] {
             QFile f(tempFile());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(2 * 128);
             f.write("\xCC", 1);
         },
         QStringLiteral("Unexpected Data Block ID")},
        {"gone", [&] { QFile::remove(tempFile()); }, QStringLiteral("Unable to open file! Wrong file format!")},
    };
    const TDataFileReader real = window->DataFileReader;
    const Case* current = nullptr;
    window->DataFileReader = [&](const QString& f, const QString& n, PComponentInformation r, TZEMT_Configuration& c,
                                 PTrack& l) {
        current->damage();
        return real(f, n, r, c, l);
    };
    for (const Case& k : cases) {
        current = &k;
        prompts.recorded.clear();
        EXPECT_TRUE(readOutAll()) << k.name;
        EXPECT_EQ(prompts.messageTexts(), QStringList{k.message}) << k.name;
        EXPECT_EQ(window->TrackList, nullptr) << k.name;
        EXPECT_FALSE(window->TempDataFileValid) << k.name;
        EXPECT_FALSE(window->SaveButton->isEnabled()) << k.name;
        EXPECT_TRUE(window->PresetFileName.isEmpty()) << k.name;
        EXPECT_FALSE(diagram->isVisible()) << k.name;
    }
}

// A read-out that delivers no tracks leaves no other file's name in the diagram's caption: the diagram
// no longer shows that file's data.
TEST_F(DataFiles, AReadOutThatDeliversNothingNamesNoOtherFile)
{
    const QString good = env.path(QStringLiteral("good.tgb"));
    writeFile(good, dataFile(QStringLiteral("Good")));
    connect();
    const TDataFileReader real = window->DataFileReader;
    // The records before the card's first data header.
    const std::vector<Bytes> records = typicalCardRecords();
    qint64 headerRecords = 0;
    while (records.at(size_t(headerRecords)).at(0) != 0xA5)
        ++headerRecords;
    struct Case {
        const char* name;
        std::function<void()> damage;
        QString message;
    };
    const Case cases[] = {
        {"a file the reader cannot read", [&] { QFile(tempFile()).resize(128 + 64); }, QStringLiteral("Wrong file format")},
        {"a file without values", [&] { QFile(tempFile()).resize(headerRecords * 128); }, Success},
    };
    for (const Case& c : cases) {
        window->DataFileReader = real;
        window->LoadDataFileByName(good);
        ASSERT_TRUE(diagram->windowTitle().contains(good)) << c.name;
        window->DataFileReader = [&](const QString& f, const QString& n, PComponentInformation r,
                                     TZEMT_Configuration& conf, PTrack& l) {
            c.damage();
            return real(f, n, r, conf, l);
        };
        prompts.recorded.clear();
        EXPECT_TRUE(readOutAll()) << c.name;
        EXPECT_EQ(prompts.messageTexts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(window->TrackList, nullptr) << c.name;
        EXPECT_EQ(diagram->State.TrackListRoot, nullptr) << c.name;
        EXPECT_FALSE(diagram->windowTitle().contains(good)) << c.name << ": " << diagram->windowTitle().toStdString();
        EXPECT_FALSE(diagram->windowTitle().contains(QStringLiteral("Good"))) << c.name;
    }
}

// Not connected, the button is off and the read-out does nothing.
TEST_F(DataFiles, NoReadOutWithoutAConnection)
{
    EXPECT_FALSE(window->LoadButton->isEnabled());
    EXPECT_FALSE(sim::ActOnModal<TPeriodSelectionForm>([&] { window->LoadDataFromCard(); },
                                                       [](TPeriodSelectionForm* f) { f->OKButton->click(); }));
    EXPECT_TRUE(module.requests().empty());
    EXPECT_TRUE(prompts.recorded.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tempFile()));
}

// ---- save

// Characters a file name must not carry, from the instrument's own texts, become underscores.
TEST_F(DataFiles, TheProposedNameIsCleanedOfWhatAFileNameMustNotCarry)
{
    SimulatedMemoryCard::Description d = SimulatedMemoryCard::typicalCard();
    d.ModuleInfo.ModuleName = QStringLiteral("Lab 2/Rn: A.B");
    d.ModuleInfo.ConfigurationName = QStringLiteral("Cellar#1*?");
    SimulatedMemoryCard named(d);
    named.install(module);
    connect();
    ASSERT_TRUE(readOutAll());
    EXPECT_EQ(window->PresetFileName,
              QStringLiteral("Lab_2_Rn__A_B_4711_Cellar_1____2023_06_01__10-00__to__2023_06_20__06-00V3_12_10"));
    EXPECT_EQ(diagram->windowTitle(), QStringLiteral("Lab 2/Rn: A.B SN:4711, Cellar#1*?"));

    // The save dialog starts in the folder with that name.
    const QString folder = env.path(QStringLiteral("saved"));
    DMStyleConfig->setGlobalSettings(QStringLiteral("exportdir-tgb"), folder + QLatin1Char('/'));
    prompts.recorded.clear();
    window->SaveButton->click();
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("save"));
    EXPECT_EQ(prompts.recorded[0].text, folder + QLatin1Char('/') + window->PresetFileName
                                            + QStringLiteral("|ZEMT data files (*.tgb)|*.tgb"));
    // The window asks itself before it replaces a file: the save dialog must not ask as well.
    EXPECT_EQ(prompts.recorded[0].replace, ReplaceQuestion::ByCaller);
}

// Saving copies the temporary data file byte for byte; an existing file is replaced only when the user
// says so and only by a whole copy.
TEST_F(DataFiles, SavingCopiesTheTemporaryDataFile)
{
    connect();
    ASSERT_TRUE(readOutAll());
    const QByteArray temp = readFile(tempFile());
    const QByteArray old("an older data file");
    struct Case {
        const char* name;
        QString chosen;          // what the user picks (relative to the test's home); empty: cancelled
        bool exists;             // the file is there already
        int answer;              // to the overwrite question
        QString written;         // the file that gets the copy
        QStringList messages;
        bool copied;
    };
    auto at = [&](const char* rel) { return env.path(QString::fromLatin1(rel)); };
    const Case cases[] = {
        {"a new file", at("out/new.tgb"), false, 0, at("out/new.tgb"),
         {QStringLiteral("File saved as: ") + at("out/new.tgb")}, true},
        {"a name without extension gets one", at("out/plain"), false, 0, at("out/plain.tgb"),
         {QStringLiteral("File saved as: ") + at("out/plain.tgb")}, true},
        {"overwrite: yes", at("out/old.tgb"), true, pbYes, at("out/old.tgb"),
         {QStringLiteral("File saved as: ") + at("out/old.tgb")}, true},
        {"overwrite: no (nothing shown)", at("out/kept.tgb"), true, pbNo, at("out/kept.tgb"), {}, false},
        {"a folder that does not exist", at("missing/x.tgb"), false, 0, at("missing/x.tgb"),
         {UnableToSaveBecause(at("missing/x.tgb"), ENOENT)}, false},
        {"cancelled", QString(), false, 0, QString(), {}, false},
    };
    QDir().mkpath(at("out"));
    for (const Case& c : cases) {
        if (c.exists)
            writeFile(c.chosen, old);
        prompts.recorded.clear();
        if (!c.chosen.isEmpty())
            prompts.fileAnswers.enqueue(c.chosen);
        if (c.answer)
            prompts.buttonAnswers.enqueue(c.answer);
        window->SaveButton->click();

        EXPECT_EQ(prompts.messageTexts().mid(c.exists ? 1 : 0), c.messages) << c.name;
        EXPECT_GE(prompts.recorded.size(), c.exists ? 2 : 0) << c.name;
        if (c.exists && prompts.recorded.size() >= 2) {
            const RecordedPrompt& q = prompts.recorded[1];
            EXPECT_EQ(q.caption, QStringLiteral("Save file")) << c.name;
            EXPECT_EQ(q.text, QStringLiteral("File already exists, overwrite?")) << c.name;
            EXPECT_EQ(q.kind, PromptKind::Warning) << c.name;
            EXPECT_EQ(q.buttons, pbYes | pbNo | pbDefaultNo) << c.name;
        }
        if (c.copied) {
            EXPECT_EQ(readFile(c.written), temp) << c.name;
        } else if (c.exists) {
            EXPECT_EQ(readFile(c.written), old) << c.name;
        } else if (!c.written.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.written)) << c.name;
        }
        if (!c.chosen.isEmpty()) {
            EXPECT_EQ(DMStyleConfig->getGlobalSettings(QStringLiteral("exportdir-tgb")),
                      QFileInfo(c.chosen).absolutePath() + QLatin1Char('/')) << c.name;
        }
        EXPECT_EQ(QDir::currentPath(), QDir(dataFolder()).absolutePath()) << c.name;
        // Nothing half-written is left beside the files.
        const QStringList names = QDir(at("out")).entryList(QDir::Files);
        for (const QString& n : names)
            EXPECT_TRUE(n.endsWith(QLatin1String(".tgb"))) << c.name << ": " << n.toStdString();
    }
}

// A copy that cannot be completed never costs the user the file that was there: the old file stays as
// it was and the failure is shown, not "File saved as:".
TEST_F(DataFiles, AFailedCopyKeepsTheOldFileAndSaysSo)
{
    connect();
    ASSERT_TRUE(readOutAll());
    const QByteArray old("an older data file");
    const QString target = env.path(QStringLiteral("out/old.tgb"));

    // The disk fills up half-way through the copy: no file may grow beyond 1000 bytes (the temporary
    // data file has far more).
    {
        writeFile(target, old);
        ASSERT_GT(readFile(tempFile()).size(), 1000);
        prompts.recorded.clear();
        prompts.fileAnswers.enqueue(target);
        prompts.buttonAnswers.enqueue(pbYes);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        window->SaveButton->click();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{UnableToSaveBecause(target, EFBIG)});
        EXPECT_EQ(readFile(target), old);
        EXPECT_EQ(QDir(env.path(QStringLiteral("out"))).entryList(QDir::Files), QStringList{QStringLiteral("old.tgb")});
    }

    // A folder the user may not write to (the superuser may write everywhere: not for that one).
    if (::geteuid() != 0) {
        const QString folder = env.path(QStringLiteral("locked"));
        writeFile(folder + QStringLiteral("/old.tgb"), old);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        prompts.recorded.clear();
        prompts.fileAnswers.enqueue(folder + QStringLiteral("/old.tgb"));
        prompts.buttonAnswers.enqueue(pbYes);
        window->SaveButton->click();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{UnableToSaveBecause(folder + QStringLiteral("/old.tgb"), EACCES)});
        EXPECT_EQ(readFile(folder + QStringLiteral("/old.tgb")), old);
    }

    // A full disk: nothing left of the copy, the old file as it was, and the disk's reason. (The copy is
    // smaller than the least room a disk can leave: one cut short half-way is the case above.)
    CheckPromptedSavesOnAFullDisk(prompts, TSaveChoice::SaveDialog, QStringLiteral("saved.tgb"), old, 0,
                                  [&] { window->SaveButton->click(); }, [](const QString& file, const QString& reason) {
                                      return UnableToSave + QLatin1Char('\n') + file + QStringLiteral(": ") + reason;
                                  });
}

// Saving onto the temporary data file itself keeps it whole; without a temporary data file there is
// nothing to save, and the message says which file is missing.
TEST_F(DataFiles, SavingOntoItselfOrWithoutATemporaryFile)
{
    connect();
    ASSERT_TRUE(readOutAll());
    const QByteArray temp = readFile(tempFile());
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(tempFile());
    prompts.buttonAnswers.enqueue(pbYes);
    window->SaveButton->click();
    EXPECT_EQ(prompts.messageTexts().mid(1), QStringList{QStringLiteral("File saved as: ") + tempFile()});
    EXPECT_EQ(readFile(tempFile()), temp);

    ASSERT_TRUE(QFile::remove(tempFile()));
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(env.path(QStringLiteral("x.tgb")));
    window->SaveButton->click();
    EXPECT_EQ(prompts.messageTexts(), QStringList{UnableToSaveBecause(tempFile(), ENOENT)});
    EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("x.tgb"))));
}

// ---- two programs on one data folder

namespace {

// What the second program of the test below is told by the first: the line to its module, the data
// folder (which it reaches through a link of its own) and a folder where the two leave word for each
// other.
const char* const SecondLineVariable = "ZEMT_TEST_SECOND_PROGRAM_LINE";
const char* const SecondDataVariable = "ZEMT_TEST_SECOND_PROGRAM_DATA";
const char* const SecondWordVariable = "ZEMT_TEST_SECOND_PROGRAM_WORD";

// Lets the program run until Condition holds; false when it does not within the (generous) limit.
bool runUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Limit = std::chrono::minutes(4))
{
    QElapsedTimer timer;
    timer.start();
    while (!Condition()) {
        if (timer.hasExpired(Limit.count()))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

SimulatedMemoryCard::Description radonMonitor(uint16_t Number)
{
    SimulatedMemoryCard::Description d = SimulatedMemoryCard::typicalCard();
    d.ModuleID.DeviceNumber = Number;
    d.ModuleInfo.ModuleName = QStringLiteral("Radon monitor %1").arg(Number);
    return d;
}

// A program of its own, as a test runs it in another process: in a temporary home, on a data folder it
// reaches through a link, its module on Line as COM5.
struct ProgramOnSharedFolder {
    TestEnvironment env;
    ScriptedPrompts prompts;
    const QString savedCurrent = QDir::currentPath();
    RecordingMapView* map = nullptr;
    std::unique_ptr<TVisualisationProgram> program;
    TZemtDataMainWindow* window = nullptr;

    void start(const QString& Data, const QString& Line)
    {
        QDir::setCurrent(env.root());
        writeStartupConfiguration(env);
        ASSERT_TRUE(QDir().mkpath(env.path(QStringLiteral("appdata/Tovak"))));
        ASSERT_TRUE(QFile::link(Data, env.path(QStringLiteral("appdata/Tovak/data"))));
        env.mapComPort(5, Line);
        program = startProgram(env, map);
        window = program->MainWindow.get();
    }
    // Connects and reads out all data, the messages of the read-out in prompts.
    void connectAndReadOut()
    {
        ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM5")));
        window->ConnectButton->click();
        ASSERT_EQ(GetComPort().Bridge, BridgeSerial);
        prompts.recorded.clear();
        ASSERT_TRUE(sim::ActOnModal<TPeriodSelectionForm>([&] { window->LoadButton->click(); },
                                                          [](TPeriodSelectionForm* f) { f->OKButton->click(); }));
    }
    ~ProgramOnSharedFolder()
    {
        if (program)
            endProgram(program, savedCurrent);
    }
};

// Whether the records of a data file begin, one by one, with these payloads.
::testing::AssertionResult holdsRecords(const QByteArray& File, const std::vector<Bytes>& Payloads)
{
    if (File.size() != qsizetype(Payloads.size() * 128))
        return ::testing::AssertionFailure() << File.size() << " bytes for " << Payloads.size() << " records";
    for (size_t r = 0; r < Payloads.size(); ++r)
        for (size_t k = 0; k < Payloads[r].size(); ++k)
            if (uint8_t(File[qsizetype(r * 128 + k)]) != Payloads[r][k])
                return ::testing::AssertionFailure() << "record " << r << ", byte " << k;
    return ::testing::AssertionSuccess();
}

} // namespace

// Two programs on one data folder, the second reaching it through a symbolic link, read out two modules
// at once: the second begins first and ends last. Each window's Save writes the records of the module
// that window read and shows, and each read-out lies in a temporary data file of its own:
// ZEMT_TempData.tgb for the one that began first, ZEMT_TempData_2.tgb for the other. (Both used to go
// to ZEMT_TempData.tgb: the read-out that ended last replaced the other's, and the other window's Save
// wrote it as its own, with "File saved as:".) No Save or export of one window replaces the other's
// read-out. (A Save onto it used to ask only "File already exists, overwrite?" and replace it, and the
// other window's Save then failed.)
TEST_F(DataFiles, TwoProgramsOnOneDataFolderEachSaveTheirOwnReadOut)
{
    SimulatedMemoryCard mine(radonMonitor(4714));
    mine.install(module);
    PtyPair otherLine;
    SimulatedModule otherModule{otherLine.primary()};
    otherModule.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
    SimulatedMemoryCard theirs(radonMonitor(4715));
    theirs.install(otherModule);
    // The second program's read-out waits for its first value until this program's read-out has ended.
    std::mutex mutex;
    std::condition_variable wake;
    bool go = false;
    std::atomic<bool> waiting = false;
    theirs.setOnRequest([&](const Bytes& r) {
        if (r != Bytes{15} || waiting.exchange(true))
            return;
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return go; });
    });
    const auto release = [&] {
        {
            std::lock_guard lock(mutex);
            go = true;
        }
        wake.notify_all();
    };
    struct Finally {
        std::function<void()> f;
        ~Finally() { f(); }
    } releasedInAnyCase{release};

    connect();
    QTemporaryDir word;
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    QProcess second;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(SecondLineVariable), QString::fromStdString(otherLine.secondaryPath()));
    e.insert(QString::fromLatin1(SecondDataVariable), dataFolder());
    e.insert(QString::fromLatin1(SecondWordVariable), word.path());
    second.setProcessEnvironment(e);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=SecondProgram.DISABLED_ReadsOutBesideTheFirst"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(second.waitForStarted(120000));
    const auto secondRuns = [&] { return second.state() != QProcess::NotRunning; };
    const auto said = [&] { return QString::fromLocal8Bit(second.readAll()).toStdString(); };
    ASSERT_TRUE(runUntil([&] { return waiting.load() || !secondRuns(); }));
    ASSERT_TRUE(waiting) << said();

    // Meanwhile this program reads out its module, whole.
    ASSERT_TRUE(readOutAll());
    EXPECT_EQ(prompts.messageTexts(), QStringList{Success});
    release();
    ASSERT_TRUE(runUntil([&] { return QFileInfo::exists(word.filePath(QStringLiteral("read"))) || !secondRuns(); }));
    ASSERT_TRUE(QFileInfo::exists(word.filePath(QStringLiteral("read")))) << said();

    // The second read-out ended last. This window still shows its own module.
    EXPECT_EQ(diagram->windowTitle(), QStringLiteral("Radon monitor 4714 SN:4714, Cellar"));
    const QDir data(dataFolder());
    const QString theirsHeld = data.filePath(QStringLiteral("ZEMT_TempData.tgb"));
    const QString ownHeld = data.filePath(QStringLiteral("ZEMT_TempData_2.tgb"));
    const QString refused = QStringLiteral("The file holds the read-out of a running program and is not replaced. "
                                           "Please choose another name.\n");
    const auto saveDialogs = [&] {
        int n = 0;
        for (const RecordedPrompt& r : prompts.recorded)
            n += r.what == QLatin1String("save");
        return n;
    };

    // No export replaces a read-out a running program holds, the other program's nor this window's own:
    // it says so, naming the file, and the save dialog comes again (cancelled here).
    const auto textExport = [&](int Entry) {
        return [&, Entry] {
            EXPECT_TRUE(sim::ActOnModal<TTextExportDialog>(
                [&] { QTest::mouseClick(diagram->TextExportButton, Qt::LeftButton); },
                [&](TTextExportDialog* d) {
                    QRadioButton* entry = d->ExportSelectionItems[Entry];
                    QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, QPoint(6, entry->height() / 2));
                    QTest::mouseClick(d->OKButton, Qt::LeftButton);
                }));
        };
    };
    const struct {
        const char* what;
        std::function<void()> run;
    } exports[] = {
        {"the text table", textExport(0)},
        {"the KML file", textExport(2)},
        {"the view settings", [&] { QTest::mouseClick(diagram->ExportButton, Qt::LeftButton); }},
    };
    for (const auto& e : exports) {
        for (const QString& held : {theirsHeld, ownHeld}) {
            SCOPED_TRACE(e.what + (QStringLiteral(" onto ") + held).toStdString());
            prompts.recorded.clear();
            prompts.fileAnswers.enqueue(held);
            e.run();
            EXPECT_EQ(prompts.messageTexts(), QStringList{refused + held});
            EXPECT_EQ(saveDialogs(), 2);
        }
    }

    // Nor does a Save onto the other program's read-out: the user chooses another name, and this window
    // saves its records there.
    const QString saved = env.path(QStringLiteral("saved/first.tgb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(saved).absolutePath()));
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(theirsHeld);
    prompts.fileAnswers.enqueue(saved);
    window->SaveButton->click();
    ASSERT_FALSE(prompts.recorded.isEmpty());
    EXPECT_TRUE(prompts.recorded[0].text.contains(QStringLiteral("/Radon_monitor_4714_4714_Cellar__")))
        << prompts.recorded[0].text.toStdString();
    EXPECT_EQ(prompts.messageTexts(),
              QStringList({refused + theirsHeld, QStringLiteral("File saved as: ") + saved}));
    EXPECT_EQ(saveDialogs(), 2);
    EXPECT_TRUE(holdsRecords(readFile(saved), cardRecords(mine)));
    const QString secondSaved = word.filePath(QStringLiteral("second.tgb"));
    EXPECT_TRUE(holdsRecords(readFile(secondSaved), cardRecords(theirs)));
    EXPECT_EQ(data.entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("ZEMT_TempData.tgb"), QStringLiteral("ZEMT_TempData_2.tgb")}));
    EXPECT_EQ(readFile(data.filePath(QStringLiteral("ZEMT_TempData.tgb"))), readFile(secondSaved));
    EXPECT_EQ(readFile(data.filePath(QStringLiteral("ZEMT_TempData_2.tgb"))), readFile(saved));

    writeFile(word.filePath(QStringLiteral("done")), QByteArray());
    ASSERT_TRUE(runUntil([&] { return !secondRuns(); }));
    const std::string output = said();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(second.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// The second program of the test above, run by it as a program of its own: it reads out the module on
// the line it is given into the data folder it reaches through a link, saves what it read where the
// first program looks for it, says so, and runs on (holding its temporary data file) until the first
// program is done.
TEST(SecondProgram, DISABLED_ReadsOutBesideTheFirst)
{
    const QString line = qEnvironmentVariable(SecondLineVariable);
    const QString data = qEnvironmentVariable(SecondDataVariable);
    const QString word = qEnvironmentVariable(SecondWordVariable);
    if (line.isEmpty() || data.isEmpty() || word.isEmpty())
        GTEST_SKIP() << "runs only as the second program of DataFiles.TwoProgramsOnOneDataFolderEachSaveTheirOwnReadOut";
    ProgramOnSharedFolder shared;
    ASSERT_NO_FATAL_FAILURE(shared.start(data, line));
    TZemtDataMainWindow* window = shared.window;

    // The module keeps its first value back while the first program reads out: however long that takes
    // on a loaded machine, the wait must not look like a silent line.
    window->ClosedReadTimeOut = 600000;
    ASSERT_NO_FATAL_FAILURE(shared.connectAndReadOut());
    EXPECT_EQ(shared.prompts.messageTexts(), QStringList{Success});
    EXPECT_EQ(shared.program->DiagramForm->windowTitle(), QStringLiteral("Radon monitor 4715 SN:4715, Cellar"));
    ScriptedPrompts& prompts = shared.prompts;
    prompts.recorded.clear();
    const QString saved = word + QStringLiteral("/second.tgb");
    prompts.fileAnswers.enqueue(saved);
    window->SaveButton->click();
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("File saved as: ") + saved});
    writeFile(word + QStringLiteral("/read"), QByteArray());
    EXPECT_TRUE(runUntil([&] { return QFileInfo::exists(word + QStringLiteral("/done")); }));
}

namespace {

// What Alice's program of the test below is told: the shared data folder and the line to her module.
const char* const SharedFolderVariable = "ZEMT_TEST_SHARED_FOLDER";
const char* const SharedLineVariable = "ZEMT_TEST_SHARED_LINE";

} // namespace

// A lab shares a data folder. Bob's program left ZEMT_TempData.tgb and ZEMT_TempData_2.tgb there and is
// gone; Alice, of the lab too, reads out her module into the folder in a program of her own. A file she
// cannot replace is passed by before anything is downloaded, and her read-out goes into the next name;
// where she can write nothing at all, nothing is downloaded and the message names the file and the
// reason. Bob's files stay as they were. (Her read-out used to stop at Bob's file she may not write with
// only "Unable to save file", and in a sticky folder to fail at the end of the whole download.)
TEST_F(DataFiles, AReadOutPassesByFilesThisUserCannotReplace)
{
    if (const QString why = OtherUser::Unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    using OtherUser::Alice;
    using OtherUser::Bob;
    using OtherUser::Lab;
    // Alice's program opens the line to her module.
    ASSERT_EQ(::chmod(pty.secondaryPath().c_str(), 0666), 0);
    struct Case {
        const char* what;
        uid_t folderOwner; // the folder is the lab's, with this owner
        mode_t folderMode;
        mode_t bobsFiles;  // the mode of Bob's two files; 0: none there
        const char* readOutInto;
        int error;         // 0: the read-out succeeds; else it fails, for this reason
    };
    const Case cases[] = {
        {"Bob's files with a umask of 022", 0, 02775, 0644, "ZEMT_TempData_3.tgb", 0},
        {"Bob's files the group may write, in a sticky folder", 0, 03775, 0664, "ZEMT_TempData_3.tgb", 0},
        {"a folder only Bob may write", Bob, 0755, 0, "ZEMT_TempData.tgb", EACCES},
    };
    const QStringList bobs = {QStringLiteral("ZEMT_TempData.tgb"), QStringLiteral("ZEMT_TempData_2.tgb")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/shared");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(OtherUser::AllowThrough(dir.path()));
        if (c.bobsFiles != 0) {
            for (const QString& name : bobs) {
                writeFile(folder + QLatin1Char('/') + name, "Bob's " + name.toUtf8());
                ASSERT_TRUE(OtherUser::GiveTo(folder + QLatin1Char('/') + name, Bob, Lab, c.bobsFiles));
            }
        }
        ASSERT_TRUE(OtherUser::GiveTo(folder, c.folderOwner, Lab, c.folderMode));
        module.clearRequests();

        QProcess alice;
        QProcessEnvironment extra;
        extra.insert(QString::fromLatin1(SharedFolderVariable), folder);
        extra.insert(QString::fromLatin1(SharedLineVariable), QString::fromStdString(pty.secondaryPath()));
        OtherUser::Start(alice, Alice, Lab, QStringLiteral("SharedFolderUser.DISABLED_ReadsOut"), extra);
        ASSERT_TRUE(alice.waitForFinished(240000));
        const QString output = QString::fromLocal8Bit(alice.readAll());
        QStringList messages;
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("message: ")))
                messages << line.mid(9).replace(QLatin1Char('|'), QLatin1Char('\n'));
        EXPECT_EQ(alice.exitCode(), 0) << output.toStdString();

        const QString readOut = folder + QLatin1Char('/') + QLatin1String(c.readOutInto);
        if (c.error == 0) {
            EXPECT_EQ(messages, QStringList{Success}) << output.toStdString();
            EXPECT_TRUE(holdsRecords(readFile(readOut), typicalCardRecords()));
            EXPECT_EQ(QFileInfo(readOut).ownerId(), Alice);
        } else {
            EXPECT_EQ(messages, QStringList{UnableToSaveBecause(readOut, c.error)}) << output.toStdString();
            EXPECT_TRUE(requestsOfType(14).empty());
            EXPECT_FALSE(QFileInfo::exists(readOut));
        }
        if (c.bobsFiles != 0) {
            for (const QString& name : bobs) {
                EXPECT_EQ(readFile(folder + QLatin1Char('/') + name), "Bob's " + name.toUtf8());
                EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + name).ownerId(), Bob);
            }
        }
    }
}

// Alice's program of the test above, run by it as a program of her own: reads out her module into the
// shared folder and says what the read-out showed; what it read, she saves into her own folder.
TEST(SharedFolderUser, DISABLED_ReadsOut)
{
    const QString folder = qEnvironmentVariable(SharedFolderVariable);
    const QString line = qEnvironmentVariable(SharedLineVariable);
    if (folder.isEmpty() || line.isEmpty())
        GTEST_SKIP() << "runs only as Alice's program of DataFiles.AReadOutPassesByFilesThisUserCannotReplace";
    ProgramOnSharedFolder alice;
    ASSERT_NO_FATAL_FAILURE(alice.start(folder, line));
    alice.window->ClosedReadTimeOut = 600000;
    ASSERT_NO_FATAL_FAILURE(alice.connectAndReadOut());
    for (QString text : alice.prompts.messageTexts())
        std::printf("message: %s\n", text.replace(QLatin1Char('\n'), QLatin1Char('|')).toLocal8Bit().constData());
    std::fflush(stdout);
    if (!alice.window->SaveButton->isEnabled())
        return;
    const QString saved = alice.env.path(QStringLiteral("saved.tgb"));
    alice.prompts.recorded.clear();
    alice.prompts.fileAnswers.enqueue(saved);
    alice.window->SaveButton->click();
    EXPECT_EQ(alice.prompts.messageTexts(), QStringList{QStringLiteral("File saved as: ") + saved});
    EXPECT_EQ(readFile(saved), readFile(folder + QStringLiteral("/ZEMT_TempData_3.tgb")));
}

// ---- open

// Only an existing file whose name ends in ".tgb", exactly so, is read; the rest pass silently.
TEST_F(DataFiles, OnlyDotTgbFilesOpen)
{
    struct Case {
        const char* name;
        const char* file;
        bool create;
        bool opens;
    };
    const Case cases[] = {
        {"a data file", "a.tgb", true, true},
        {"the extension in capitals", "b.TGB", true, false},
        {"mixed case", "c.Tgb", true, false},
        {"another extension after it", "d.tgb.bak", true, false},
        {"no extension", "e", true, false},
        {"a missing file", "missing.tgb", false, false},
    };
    for (const Case& c : cases) {
        const QString path = env.path(QStringLiteral("files/") + QString::fromLatin1(c.file));
        if (c.create)
            writeFile(path, dataFile(QString::fromLatin1(c.name)));
        const PTrack before = window->TrackList;
        const QString moduleBefore = window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName;
        const QString titleBefore = diagram->windowTitle();
        prompts.recorded.clear();
        TraceLines trace;
        window->LoadDataFileByName(path);
        EXPECT_EQ(trace.take(), c.opens ? QStringList{QStringLiteral("Loading: ") + path} : QStringList()) << c.name;
        if (c.opens) {
            EXPECT_NE(window->TrackList, nullptr) << c.name;
            EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, QString::fromLatin1(c.name)) << c.name;
            EXPECT_EQ(diagram->windowTitle(),
                      QString::fromLatin1(c.name) + QStringLiteral(", Cellar (") + path + QStringLiteral(")"))
                << c.name;
        } else {
            EXPECT_EQ(window->TrackList, before) << c.name;
            EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, moduleBefore) << c.name;
            EXPECT_EQ(diagram->windowTitle(), titleBefore) << c.name;
        }
        EXPECT_EQ(diagram->State.TrackListRoot, window->TrackList) << c.name;
        EXPECT_TRUE(prompts.recorded.isEmpty()) << c.name;
    }
}

// The open button: the dialog starts in the data folder until a file was chosen, then in that file's
// folder; the loading sign stands in the button's place only while the dialog runs.
TEST_F(DataFiles, TheOpenButtonRemembersTheFolder)
{
    const QString file = env.path(QStringLiteral("stored/one.tgb"));
    writeFile(file, dataFile(QStringLiteral("One")));
    struct Seen {
        bool openHidden = false;
        bool loadingShown = false;
    } seen;
    prompts.fileAnswers.enqueue(file);
    window->show();
    // The scripted dialog answers at once; what the window shows meanwhile is seen by a reader wrapper.
    const TDataFileReader real = window->DataFileReader;
    window->DataFileReader = [&](const QString& f, const QString& n, PComponentInformation r, TZEMT_Configuration& c,
                                 PTrack& l) {
        seen.openHidden = window->OpenButton->isHidden();
        seen.loadingShown = window->LoadingButton->isVisible();
        return real(f, n, r, c, l);
    };
    window->OpenButton->click();
    EXPECT_TRUE(seen.openHidden);
    EXPECT_TRUE(seen.loadingShown);
    EXPECT_TRUE(window->OpenButton->isVisible());
    EXPECT_TRUE(window->LoadingButton->isHidden());
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("open"));
    EXPECT_EQ(prompts.recorded[0].text, dataFolder() + QStringLiteral("|ZEMT data files|*.tgb"));
    EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("One"));
    EXPECT_EQ(DMStyleConfig->getGlobalSettings(QStringLiteral("exportdir-tgb")), env.path(QStringLiteral("stored/")));

    prompts.recorded.clear();
    window->OpenButton->click(); // cancelled
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].text, env.path(QStringLiteral("stored/")) + QStringLiteral("|ZEMT data files|*.tgb"));
    EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("One"));
}

// The gamma tools' "apply to file" hands its new component record to the main window, which registers
// itself at every open dialog and read-out: the chosen file is read with a copy of that record as the
// reference component.
TEST_F(DataFiles, ApplyToFileReadsTheChosenFileWithTheNewComponentRecord)
{
    TGammaCalibrationForm* gamma = program->GammaCalibrationForm.get();
    ASSERT_NE(gamma, nullptr);
    EXPECT_FALSE(gamma->OnApplyNewConfigEvent);
    window->OpenButton->click(); // cancelled: registers all the same
    ASSERT_TRUE(gamma->OnApplyNewConfigEvent);

    const QString file = env.path(QStringLiteral("stored/gamma.tgb"));
    writeFile(file, dataFile(QStringLiteral("Gamma")));
    TComponentInformation applied;
    applied.ComponentIndex = 40;
    applied.ComponentType = 6;
    applied.ComponentRevision = 7;
    applied.ComponentAvailability = 0x80;
    applied.ComponentName = "NaI";
    bool hadReference = false;
    TComponentInformation seen;
    const TDataFileReader real = window->DataFileReader;
    window->DataFileReader = [&](const QString& f, const QString& n, PComponentInformation r, TZEMT_Configuration& c,
                                 PTrack& l) {
        hadReference = r != nullptr;
        if (r)
            seen = *r;
        return real(f, n, r, c, l);
    };
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(file);
    gamma->OnApplyNewConfigEvent(applied);
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("open"));
    EXPECT_TRUE(hadReference);
    EXPECT_EQ(seen, applied);
    EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("Gamma"));
    EXPECT_EQ(diagram->State.TrackListRoot, window->TrackList);
}

// Opening a file after a read-out shows the file but keeps offering the read-out for saving.
TEST_F(DataFiles, OpeningAFileKeepsTheReadOutToSave)
{
    connect();
    ASSERT_TRUE(readOutAll());
    const QString file = env.path(QStringLiteral("stored/one.tgb"));
    writeFile(file, dataFile(QStringLiteral("One")));
    window->LoadDataFileByName(file);
    EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("One"));
    EXPECT_EQ(trackCount(window->TrackList), 1);
    EXPECT_TRUE(window->TempDataFileValid);
    EXPECT_TRUE(window->SaveButton->isEnabled());
    EXPECT_EQ(window->PresetFileName, TypicalPreset);
}

// Every read replaces the list the diagram shows, and the reader releases that list before it reads:
// at that moment the diagram holds nothing of it, afterwards it holds the new list (or none).
TEST_F(DataFiles, TheDiagramLetsGoOfTheOldListBeforeTheReaderReleasesIt)
{
    struct AtRelease {
        PTrack diagramRoot;
        size_t entries;
        PTrackValue cursorValues;
        PTrack released;
    };
    std::vector<AtRelease> seen;
    const TDataFileReader real = window->DataFileReader;
    window->DataFileReader = [&](const QString& f, const QString& n, PComponentInformation r, TZEMT_Configuration& c,
                                 PTrack& l) {
        seen.push_back({diagram->State.TrackListRoot, diagram->State.TrackEntries.size(),
                        diagram->State.SelectedTrackHeader.FirstValuePtr, l});
        return real(f, n, r, c, l);
    };
    const QString a = env.path(QStringLiteral("a.tgb")), b = env.path(QStringLiteral("b.tgb")),
                  bad = env.path(QStringLiteral("bad.tgb"));
    writeFile(a, dataFile(QStringLiteral("First"), 3));
    writeFile(b, dataFile(QStringLiteral("Second"), 5));
    QByteArray damaged = dataFile(QStringLiteral("Third"));
    damaged[damaged.size() - 128] = char(0x77); // a record of no known type among the data
    writeFile(bad, damaged);

    window->LoadDataFileByName(a);
    const PTrack first = window->TrackList;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(diagram->State.TrackListRoot, first);

    // From a shown list to the next one, and from there to a file that gives none; each time by file
    // and once by a read-out.
    window->LoadDataFileByName(b);
    const PTrack second = window->TrackList;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(diagram->State.TrackListRoot, second);
    connect();
    ASSERT_TRUE(readOutAll());
    const PTrack third = window->TrackList;
    EXPECT_EQ(diagram->State.TrackListRoot, third);
    window->LoadDataFileByName(bad);
    EXPECT_EQ(window->TrackList, nullptr);
    EXPECT_EQ(diagram->State.TrackListRoot, nullptr);

    ASSERT_EQ(seen.size(), 4u);
    const PTrack released[] = {nullptr, first, second, third};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].diagramRoot, nullptr) << i;
        EXPECT_EQ(seen[i].entries, 0u) << i;
        EXPECT_EQ(seen[i].cursorValues, nullptr) << i;
        EXPECT_EQ(seen[i].released, released[i]) << i;
    }
}

// The same road with everything the diagram and the map do with a list, so that the address sanitizer
// sees any touch of a released one: opening a second file while the first is shown (with the map open
// on its cursor track), then a damaged file.
TEST_F(DataFiles, ASecondFileWhileTheFirstIsShown)
{
    const QString a = env.path(QStringLiteral("a.tgb")), b = env.path(QStringLiteral("b.tgb")),
                  bad = env.path(QStringLiteral("bad.tgb"));
    writeFile(a, dataFile(QStringLiteral("First"), 3));
    writeFile(b, dataFile(QStringLiteral("Second"), 5));
    QByteArray truncated = dataFile(QStringLiteral("Third"));
    truncated.truncate(5 * 128 + 17);
    writeFile(bad, truncated);

    window->LoadDataFileByName(a);
    ASSERT_NE(window->TrackList, nullptr);
    program->GoogleMapsForm->show();
    diagram->SelectCursor(Qt::LeftButton);
    auto exercise = [&] {
        diagram->repaint();
        diagram->ShowAllButton->click();
        diagram->HideAllButton->click();
        diagram->ShowAllButtonClick();
        diagram->SetStartToMinDate();
        diagram->SetEndToMaxDate();
        diagram->grab();
    };
    exercise();

    map->calls.clear();
    window->LoadDataFileByName(b);
    ASSERT_NE(window->TrackList, nullptr);
    EXPECT_EQ(diagram->State.TrackListRoot, window->TrackList);
    // The map was cleared when the old list went and drawn again for the new cursor track.
    ASSERT_FALSE(map->calls.isEmpty());
    EXPECT_EQ(map->calls.first(), QStringLiteral("clear"));
    EXPECT_TRUE(map->calls.last().startsWith(QLatin1String("bounds"))) << map->calls.last().toStdString();
    exercise();

    map->calls.clear();
    window->LoadDataFileByName(bad);
    EXPECT_EQ(window->TrackList, nullptr);
    EXPECT_EQ(diagram->State.TrackListRoot, nullptr);
    EXPECT_EQ(map->calls, QStringList{QStringLiteral("clear")});
    EXPECT_TRUE(map->markers.isEmpty());
    exercise();
    EXPECT_TRUE(prompts.recorded.isEmpty());
}

// A file that is read whole but holds no values leaves no other file's name in the diagram's caption:
// the caption names the file that was read. (A file that cannot be read is named nowhere: below.)
TEST_F(DataFiles, TheDiagramsCaptionNamesTheFileRead)
{
    const QString good = env.path(QStringLiteral("a.tgb")), bad = env.path(QStringLiteral("bad.tgb"));
    writeFile(good, dataFile(QStringLiteral("First")));
    QByteArray truncated = dataFile(QStringLiteral("Third"));
    truncated.truncate(5 * 128 + 17);
    writeFile(bad, truncated);

    window->LoadDataFileByName(good);
    ASSERT_NE(window->TrackList, nullptr);
    EXPECT_EQ(diagram->windowTitle(), QStringLiteral("First, Cellar (") + good + QLatin1Char(')'));
    window->LoadDataFileByName(bad);
    EXPECT_EQ(window->TrackList, nullptr);
    EXPECT_EQ(diagram->windowTitle(), bad);
    EXPECT_TRUE(prompts.recorded.isEmpty());
}

// A data file the reader cannot read, opened with the open button or named on the command line after a
// file that opened: the reader's message is shown, and the diagram, which holds nothing any more, names
// neither that file nor the one before in its caption; it stands as before any file was opened.
TEST_F(DataFiles, ADamagedFileSaysSoAndIsNamedNowhere)
{
    // Bytes of no data file, the same at every run.
    QByteArray noise(4096, '\0');
    uint32_t x = 20240501;
    for (char& b : noise) {
        x = x * 1664525u + 1013904223u;
        b = char(x >> 24);
    }
    ASSERT_NE(uint8_t(noise[0]), 0x33);
    const struct {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"cut to 192 bytes", dataFile(QStringLiteral("Damaged")).left(192)},
        {"empty", QByteArray()},
        {"random bytes", noise},
    };
    const QString good = env.path(QStringLiteral("good.tgb"));
    writeFile(good, dataFile(QStringLiteral("Good")));
    struct Road {
        const char* name;
        std::function<void(const QString&)> open;
    };
    const Road roads[] = {
        {"open button",
         [&](const QString& file) {
             start({QStringLiteral("--load"), good});
             window->show();
             prompts.fileAnswers.enqueue(file);
             window->OpenButton->click();
         }},
        {"--load",
         [&](const QString& file) {
             start({QStringLiteral("--load"), good, QStringLiteral("--load"), file});
             window->show();
         }},
    };
    for (const auto& d : damaged) {
        const QString file = env.path(QStringLiteral("damaged ") + QString::fromLatin1(d.name) + QStringLiteral(".tgb"));
        writeFile(file, d.bytes);
        for (const Road& road : roads) {
            const std::string what = std::string(d.name) + ", " + road.name;
            prompts.recorded.clear();
            road.open(file);
            EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Wrong file format")}) << what;
            EXPECT_EQ(window->TrackList, nullptr) << what;
            EXPECT_EQ(diagram->State.TrackListRoot, nullptr) << what;
            EXPECT_EQ(diagram->windowTitle(), QString()) << what;
            EXPECT_TRUE(diagram->TrackSelectionCheckListBox->count() == 0) << what;
        }
    }
    SaveScreenshot(diagram, QStringLiteral("DiagramForm_damaged_file"));
}

// A damaged file opened after a good one takes the good file's period out of the diagram with its
// tracks: the period pickers and the time axis show no time of it and stand as before any file was
// opened.
TEST_F(DataFiles, ADamagedFileLeavesNoPeriodOfTheFileBefore)
{
    // What the pickers show (and whether they take input) and the texts of the painted diagram.
    const auto period = [this] {
        QStringList shown;
        for (QDateTimeEdit* picker : std::initializer_list<QDateTimeEdit*>{
                 diagram->DateFromPicker, diagram->TimeFromPicker, diagram->DateToPicker, diagram->TimeToPicker})
            shown << picker->text() + (picker->isEnabled() ? QStringLiteral(" (takes input)") : QString());
        TextRecorder page(1200, 800);
        diagram->PrintPage(page);
        return shown + TextsOf(page.texts);
    };
    // The program as it started: four blank pickers that take no input, and no time on the axis.
    const QStringList beforeAnyFile = period();
    EXPECT_EQ(beforeAnyFile, QStringList(4, QStringLiteral(" ")));
    const QString good = env.path(QStringLiteral("good.tgb"));
    writeFile(good, dataFile(QStringLiteral("Good")));
    const QString damaged = env.path(QStringLiteral("damaged.tgb"));
    writeFile(damaged, dataFile(QStringLiteral("Damaged")).left(192));

    // The open button after a good file.
    prompts.recorded.clear();
    start({QStringLiteral("--load"), good});
    window->show();
    ASSERT_NE(window->TrackList, nullptr);
    const QString goodDay = DateToStr(EncodeDate(2024, 5, 1));
    EXPECT_TRUE(period().join(QLatin1Char('|')).contains(goodDay)) << "the good file's period is shown";
    prompts.fileAnswers.enqueue(damaged);
    window->OpenButton->click();
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Wrong file format")});
    EXPECT_EQ(period(), beforeAnyFile);
    diagram->resize(900, 600);
    SaveScreenshot(diagram, QStringLiteral("DiagramForm_no_period"));

    // Named on the command line after a good file.
    prompts.recorded.clear();
    start({QStringLiteral("--load"), good, QStringLiteral("--load"), damaged});
    window->show();
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Wrong file format")});
    EXPECT_EQ(period(), beforeAnyFile);

    // The next good file brings its period back into pickers that take input.
    prompts.fileAnswers.enqueue(good);
    window->OpenButton->click();
    const QStringList shown = period();
    EXPECT_TRUE(shown.join(QLatin1Char('|')).contains(goodDay));
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(shown[k].endsWith(QStringLiteral(" (takes input)"))) << shown[k].toStdString();
}

// After a data file is opened again, the basic data view keeps nothing of the value it showed: it lets
// go of it and closes, and its calibration entry no longer opens the gamma tools (on an empty spectrum).
TEST_F(DataFiles, OpeningAFileAgainClosesTheBasicDataViewOfTheOldValue)
{
    const QString probe = env.path(QStringLiteral("probe.tgb"));
    ASSERT_TRUE(gammaprobe::File().save(probe));
    TBasicDataWindow* view = program->BasicDataWindow.get();
    const QList<QLabel*> texts = {view->ValueLabel, view->TimeLabel, view->AverageLabel, view->ErrorLabel,
                                  view->MinimumLabel, view->MaximumLabel};
    for (const QString& next : {probe, env.path(QStringLiteral("missing-spectrum.tgb"))}) {
        if (next != probe)
            writeFile(next, QByteArray(128, '\0'));
        window->LoadDataFileByName(probe);
        ASSERT_NE(window->TrackList, nullptr);
        PTrack spectrum = window->TrackList;
        while (spectrum && spectrum->ComponentIndex != gammaprobe::ComponentIndex)
            spectrum = spectrum->NextTrackPtr;
        ASSERT_NE(spectrum, nullptr);
        ASSERT_NE(spectrum->FirstValuePtr, nullptr);
        // What the diagram does on a Ctrl click: the view shown, then the value handed to it.
        view->show();
        view->UpdateBasicDataView(window->ModuleConfiguration.ZEMT_ModuleID,
                                  window->ModuleConfiguration.ZEMT_Components[gammaprobe::ComponentIndex], *spectrum,
                                  *spectrum->FirstValuePtr);
        ASSERT_TRUE(view->CalibrateButton->isVisibleTo(view));
        ASSERT_FALSE(view->AverageLabel->text().isEmpty());

        window->LoadDataFileByName(next);
        EXPECT_FALSE(view->isVisible()) << next.toStdString();
        for (QLabel* l : texts)
            EXPECT_EQ(l->text(), QString()) << next.toStdString() << " " << l->objectName().toStdString();
        EXPECT_FALSE(view->CalibrateButton->isVisibleTo(view)) << next.toStdString();
        EXPECT_EQ(view->TrackValue.BasicData, nullptr) << next.toStdString();
        ModalDriver modals;
        view->CalibrateButtonClick();
        EXPECT_TRUE(modals.handled.isEmpty()) << next.toStdString();
        EXPECT_TRUE(modals.unexpected.isEmpty()) << next.toStdString();
    }
}

// A recalibrated component from the gamma detector tools: the open dialog runs, and the chosen file is
// read with a copy of that component as reference.
TEST_F(DataFiles, AFileOpenedForARecalibratedComponent)
{
    const QString file = env.path(QStringLiteral("stored/one.tgb"));
    writeFile(file, dataFile(QStringLiteral("One")));
    TComponentInformation component;
    component.ComponentName = "Radon";
    component.ComponentType = ctCNT16;
    QByteArray seenName;
    const void* seenAt = nullptr;
    const TDataFileReader real = window->DataFileReader;
    window->DataFileReader = [&](const QString& f, const QString& n, PComponentInformation r, TZEMT_Configuration& c,
                                 PTrack& l) {
        seenName = r ? QByteArray(r->ComponentName) : QByteArray("<none>");
        seenAt = r;
        return real(f, n, r, c, l);
    };
    prompts.fileAnswers.enqueue(file);
    window->OpenDataFileForComponent(component);
    EXPECT_EQ(seenName, QByteArray("Radon"));
    EXPECT_NE(seenAt, static_cast<const void*>(&component));
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("open"));
    EXPECT_EQ(window->ModuleConfiguration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("One"));
}
