// The configuration program's files on a disk that cannot take them whole: cycle files, cycle lists and
// module configurations, saved through the program's own windows as a user saves them. Whatever the disk
// takes of a file, the file is written whole or not at all: the user is told why ("No space left on
// device"), nothing is announced as saved, and a file the save would have replaced stays byte for byte.
#include "tSETUPS_V3.h"

#include "ConfigurationProgramOnALine.h"
#include "FullDisk.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TTimeChartWindow.h"
#include "TestFileWriting.h"
#include "ZEMT_ConfigurationFile.h"
#include "ZEMT_CycleFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The files of a folder (the full disk's own filler is hidden and not among them).
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// A cycle of all 64 steps whose values follow no pattern: its file deflates to little less than its
// 8475 bytes, so that a list of a few of them does not fit into 4 KB either.
TZEMT_Cycle noisyCycle(const QString& name, uint32_t seed)
{
    TZEMT_Cycle c;
    c.CycleInformation.Valid = 1;
    c.CycleInformation.Name = name;
    c.CycleInformation.CycleInterval = 3600;
    c.CycleInformation.NumberOfRepeatations = 2;
    c.CycleInformation.NumberOfSteps = MaxCycleSteps;
    uint32_t x = seed;
    const auto next = [&x] { return x = x * 1664525u + 1013904223u; };
    for (size_t s = 0; s < MaxCycleSteps; ++s) {
        TSystemStatus& step = c.ActualSystemStatus[s];
        step.TimeStamp = int32_t(60 * s);
        step.SwitchMask = next();
        for (int32_t& v : step.Values)
            v = int32_t(next());
    }
    return c;
}

// The same as the simulated module holds it.
SimulatedSetupCommands::Cycle noisyModuleCycle(const QByteArray& name, uint32_t seed)
{
    const TZEMT_Cycle c = noisyCycle(QString::fromLatin1(name), seed);
    SimulatedSetupCommands::Cycle m;
    m.Name = name;
    m.Interval = c.CycleInformation.CycleInterval;
    m.Repetitions = c.CycleInformation.NumberOfRepeatations;
    m.NumberOfSteps = c.CycleInformation.NumberOfSteps;
    for (const TSystemStatus& s : c.ActualSystemStatus) {
        SimulatedSetupCommands::Step step;
        step.TimeStamp = s.TimeStamp;
        step.SwitchMask = s.SwitchMask;
        step.Values = s.Values;
        m.Steps.push_back(step);
    }
    return m;
}

// Of a module with few components a cycle carries little more than its steps' times and switches: it
// takes this many cycles to make a list of more than 4 KB.
constexpr int ModuleCycles = 16;

// The configuration program on COM5 with the simulated module, connected, the module's configuration
// read; it starts quiet, as a user starts it.
class ProgramOnAFullDisk : public ConfigurationProgramOnALine<QtsOwnPrompts> {
public:
    ProgramOnAFullDisk()
    {
        module.configure([](SimulatedModule::Content& c) {
            c = SimulatedModule::typicalContent();
            c.ModuleID.CycleCountLimit = ModuleCycles;
        });
        store.install(module);
        startProgram({}, 3000);
    }
    bool connectAndRead()
    {
        if (!connectLine())
            return false;
        window->GetConfigurationButton->click();
        return window->LoadCyclesButton->isEnabled();
    }
};

// What the user does in the windows the program shows, one after the other, and the messages it read.
class User {
public:
    ModalDriver modals;
    QStringList messages;
    // Where set, the picture of the message as the user saw it.
    QString screenshot;

    // In the cycle time chart: SAVE.
    void savesTheChart()
    {
        modals.then([](QWidget* w) {
            auto* chart = qobject_cast<TTimeChartWindow*>(w);
            ASSERT_NE(chart, nullptr) << w->metaObject()->className();
            chart->SaveButton->click();
        });
    }
    // In the file dialog: the file's full name, then the dialog's button.
    void choosesFile(const QString& path)
    {
        modals.then([path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            dialog->selectFile(path);
            // Queued: the dialog's question to replace a file is the next window, answered on its own.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
    }
    // In the dialog's question whether to replace the existing file: Yes.
    void agreesToReplace(const QString& name)
    {
        modals.then([name](QWidget* w) {
            auto* question = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(question, nullptr) << w->metaObject()->className();
            EXPECT_TRUE(question->text().contains(name)) << question->text().toStdString();
            question->button(QMessageBox::Yes)->click();
        });
    }
    // A message: read, then OK.
    void readsAMessage()
    {
        modals.then([this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << w->metaObject()->className();
            messages << box->text();
            if (!screenshot.isEmpty())
                SaveScreenshot(box, screenshot);
            box->button(QMessageBox::Ok)->click();
        });
    }
    // The chart, given back with what the failed save was to keep: the user leaves it and, asked, drops it.
    void dropsTheChartGivenBack()
    {
        modals.then([](QWidget* w) {
            auto* chart = qobject_cast<TTimeChartWindow*>(w);
            ASSERT_NE(chart, nullptr) << w->metaObject()->className();
            EXPECT_TRUE(chart->HoldsEdits());
            // Queued: the question before the cycle is dropped is the next window, answered on its own.
            QMetaObject::invokeMethod(chart->CancelButton, "click", Qt::QueuedConnection);
        });
        modals.then([](QWidget* w) {
            auto* question = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(question, nullptr) << w->metaObject()->className();
            question->button(QMessageBox::Yes)->click();
        });
    }
    void expectEveryWindowAnswered()
    {
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
    }
};

struct DiskCase {
    const char* name;
    bool replaces; // over an existing valid file, the user answering Yes to replace it
    qint64 free;
};

const DiskCase DiskCases[] = {
    {"a new file, 4 KB free", false, 4096},
    {"a new file, nothing free", false, 0},
    {"over a valid file, 4 KB free", true, 4096},
    {"over a valid file, nothing free", true, 0},
};

// One save of the program on the full disk: Prepare writes what the user starts from (the old file among
// it), Save does what the user does up to the save dialog and queues the user's answers before it.
struct Writer {
    const char* name;
    QString fileName;
    std::function<QByteArray(ProgramOnAFullDisk&)> oldFile;
    std::function<void(ProgramOnAFullDisk&, User&)> beforeTheSaveDialog;
    std::function<void(ProgramOnAFullDisk&)> save;
    // The message a failed save of File shows for Reason.
    std::function<QString(const QString& File, const QString& Reason)> message;
    // Saved from the time chart, which comes again after a failed save.
    bool fromTheChart = false;
};

QString cannotWrite(const QString& file, const QString& reason)
{
    return QStringLiteral("The file %1 could not be written: %2").arg(file, reason);
}

QString failedList(const QString& file, const QString& reason)
{
    return QStringLiteral("Failed not write to ") + file + QStringLiteral("!\n") + cannotWrite(file, reason);
}

void runOnAFullDisk(const Writer& writer)
{
    for (const DiskCase& c : DiskCases) {
        SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
        ProgramOnAFullDisk program;
        ASSERT_TRUE(program.connectAndRead());
        TFullDisk disk;
        const QString target = disk.filePath(writer.fileName);
        QByteArray old;
        if (c.replaces) {
            old = writer.oldFile(program);
            WriteTestFile(target, old);
        }

        User user;
        if (c.replaces && c.free == 0)
            user.screenshot = QStringLiteral("FullDisk_") + QString(writer.fileName).replace(QLatin1Char('.'), QLatin1Char('_'));
        writer.beforeTheSaveDialog(program, user);
        user.choosesFile(target);
        if (c.replaces)
            user.agreesToReplace(writer.fileName);
        user.readsAMessage();
        if (writer.fromTheChart)
            user.dropsTheChartGivenBack();
        disk.LeaveFree(c.free);
        writer.save(program);
        disk.Release();

        user.expectEveryWindowAnswered();
        // Told once, with the reason, and nothing else: no word of a save.
        EXPECT_EQ(user.messages, QStringList{writer.message(target, disk.Reason())});
        if (c.replaces) {
            EXPECT_EQ(readFile(target), old) << "the file it was to replace";
            EXPECT_EQ(filesIn(disk.path()), QStringList{writer.fileName});
        } else {
            EXPECT_EQ(filesIn(disk.path()), QStringList{}) << "nothing cut short, nothing left behind";
        }
    }
}

} // namespace

// A cycle saved from the time chart of a new cycle (".cyc", 8475 bytes).
TEST(ConfigurationProgramOnAFullDisk, ACycleFileIsWrittenWholeOrNotAtAllAndAFailureSaysWhy)
{
    runOnAFullDisk({"cycle file", QStringLiteral("b.cyc"),
                    [](ProgramOnAFullDisk&) { return EncodeCycleFile(noisyCycle(QStringLiteral("good"), 7), 0); },
                    [](ProgramOnAFullDisk&, User& user) { user.savesTheChart(); },
                    [](ProgramOnAFullDisk& p) { p.window->NewCycleButton->click(); }, cannotWrite, true});
}

// Cycles opened from a cycle list file, saved again from the list's time chart (".cyl").
TEST(ConfigurationProgramOnAFullDisk, ACycleListFromTheChartIsWrittenWholeOrNotAtAllAndAFailureSaysWhy)
{
    QTemporaryDir elsewhere;
    const QString opened = elsewhere.filePath(QStringLiteral("opened.cyl"));
    QByteArray archive;
    ASSERT_TRUE(EncodeCycleArchive({{1, noisyCycle(QStringLiteral("One"), 1)}, {2, noisyCycle(QStringLiteral("Two"), 2)}},
                                   0, archive));
    ASSERT_GT(archive.size(), 4096) << "the list must not fit into what is free";
    WriteTestFile(opened, archive);

    runOnAFullDisk({"cycle list from the chart", QStringLiteral("list.cyl"),
                    [](ProgramOnAFullDisk&) {
                        QByteArray old;
                        EncodeCycleArchive({{0, noisyCycle(QStringLiteral("Kept"), 9)}}, 0, old);
                        return old;
                    },
                    [&](ProgramOnAFullDisk&, User& user) {
                        user.choosesFile(opened);
                        user.savesTheChart();
                    },
                    [](ProgramOnAFullDisk& p) { p.window->OpenCycleButton->click(); }, failedList, true});
}

// The module's cycles saved with "Save Cycle List" (".cyl"), each read from the module first.
TEST(ConfigurationProgramOnAFullDisk, TheModulesCycleListIsWrittenWholeOrNotAtAllAndAFailureSaysWhy)
{
    runOnAFullDisk({"the module's cycle list", QStringLiteral("old.cyl"),
                    [](ProgramOnAFullDisk&) {
                        QByteArray old;
                        EncodeCycleArchive({{0, noisyCycle(QStringLiteral("Kept"), 9)}}, 0, old);
                        return old;
                    },
                    [](ProgramOnAFullDisk& p, User&) {
                        p.store.configure([](SimulatedSetupCommands::State& s) {
                            s.Cycles.clear();
                            for (int slot = 0; slot < ModuleCycles; ++slot)
                                s.Cycles[slot] = noisyModuleCycle("Cycle " + QByteArray::number(slot), uint32_t(slot + 3));
                        });
                        p.window->LoadCyclesButton->click();
                        ASSERT_TRUE(p.window->SaveCycleButton->isEnabled());
                    },
                    [](ProgramOnAFullDisk& p) { p.window->SaveCycleButton->click(); }, failedList});
}

// The module's configuration saved to a ".zmtx" file.
TEST(ConfigurationProgramOnAFullDisk, AConfigurationFileIsWrittenWholeOrNotAtAllAndAFailureSaysWhy)
{
    runOnAFullDisk({"configuration file", QStringLiteral("module.zmtx"),
                    [](ProgramOnAFullDisk& p) {
                        // A valid file of another day, saved apart from the window's record.
                        TZEMT_Configuration other = p.window->ZMTConfiguration;
                        other.ZEMT_ModuleInfo.ConfigurationName = QStringLiteral("Before");
                        QTemporaryDir scratch;
                        const QString path = scratch.filePath(QStringLiteral("before.zmtx"));
                        EXPECT_EQ(SaveConfigurationFile(path, other, QDate(2024, 3, 5)).Outcome,
                                  TConfigurationFileResult::Done);
                        return readFile(path);
                    },
                    [](ProgramOnAFullDisk&, User&) {},
                    [](ProgramOnAFullDisk& p) { p.window->FileSaveButton->click(); }, cannotWrite});
}
