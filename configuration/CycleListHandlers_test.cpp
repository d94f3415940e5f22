#include "CycleListHandlers.h"

#include "ConfigurationProgramOnALine.h"
#include "DialogActions.h"
#include "KeyboardWalk.h"
#include "ModalDriver.h"
#include "PortChoice.h"
#include "ProgramWindowChecks.h"
#include "PtyPair.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "SimulatedModule.h"
#include "ShownTexts.h"
#include "SimulatedSetupCommands.h"
#include "TAIN_ConfigurationWindow.h"
#include "TTimeChartWindow.h"
#include "TestEnvironment.h"
#include "TestFileWriting.h"
#include "WindowSystemInput.h"
#include "ZEMT_CycleFile.h"
#include "ZEMT_Errors.h"
#include "tSETUPS_V3.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using sim::ActOnModal;
using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;
using Store = SimulatedSetupCommands;

namespace {

// The entries of a ZIP archive by name with their inflated bytes, read apart from the code under test.
std::map<QString, QByteArray> archiveEntries(const QString& path)
{
    std::map<QString, QByteArray> entries;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        ADD_FAILURE() << "no archive at " << path.toStdString();
        return entries;
    }
    for (int s = unzGoToFirstFile(zip); s == UNZ_OK; s = unzGoToNextFile(zip)) {
        char name[256] = {};
        unz_file_info64 info{};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        unzOpenCurrentFile(zip);
        QByteArray data(int(info.uncompressed_size), '\0');
        unzReadCurrentFile(zip, data.data(), unsigned(data.size()));
        unzCloseCurrentFile(zip);
        entries[QString::fromLatin1(name)] = data;
    }
    unzClose(zip);
    return entries;
}

// A ZIP archive with the given entries (deflated), written apart from the code under test.
void writeArchive(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_TRUE(zip);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                        Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

TZEMT_Cycle sampleCycle(const QString& name, int steps)
{
    TZEMT_Cycle c;
    c.CycleInformation.Valid = 1;
    c.CycleInformation.Name = name;
    c.CycleInformation.CycleInterval = 3600;
    c.CycleInformation.NumberOfRepeatations = 2;
    c.CycleInformation.NumberOfSteps = uint8_t(steps);
    for (int s = 0; s < steps; ++s) {
        c.ActualSystemStatus[size_t(s)].TimeStamp = 600 * s;
        c.ActualSystemStatus[size_t(s)].SwitchMask = uint32_t(1) << s;
    }
    return c;
}

// Scripted prompts that also keep what each input question offered before the answer.
class Prompts : public ScriptedPrompts {
public:
    QStringList proposals;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        proposals << value;
        return ScriptedPrompts::inputQuery(caption, prompt, value);
    }
};

QString messageOf(uint8_t code) { return ErrorMessageText(code, QString()).value_or(QString()); }

// The configuration program with a simulated module on COM5 holding cycles, connected, its configuration
// in the window's record as a read would leave it.
class CycleList : public ::testing::Test, protected ConfigurationProgramOnALine<Prompts> {
protected:
    void SetUp() override
    {
        module.configure([](Content& c) {
            c = SimulatedModule::typicalContent();
            c.ModuleID.CycleCountLimit = 8;
        });
        store.install(module);
    }

    void start(const QStringList& parameters = {QStringLiteral("--verbose")})
    {
        startProgram(parameters, 300);
        chart = program->TimeChartWindow.get();
        ASSERT_TRUE(connectLine());
        // The module's configuration read: the cycle buttons come on.
        window->GetConfigurationButton->click();
        ASSERT_EQ(window->ZMTConfiguration.ZEMT_ModuleID.CycleCountLimit, module.content().ModuleID.CycleCountLimit);
        ASSERT_TRUE(window->LoadCyclesButton->isEnabled());
        prompts.recorded.clear();
        module.clearRequests();
    }
    void holdCycles(std::initializer_list<int> indexes)
    {
        store.configure([&](Store::State& s) {
            s.Cycles.clear();
            for (int index : indexes)
                s.Cycles[index] = Store::sampleCycle(QByteArray("C") + QByteArray::number(index), 2);
        });
    }
    void buttons(std::initializer_list<int> answers)
    {
        prompts.buttonAnswers.clear();
        for (int a : answers)
            prompts.buttonAnswers.enqueue(a);
    }
    void inputs(std::initializer_list<QString> answers)
    {
        prompts.inputAnswers.clear();
        for (const QString& a : answers)
            prompts.inputAnswers.enqueue(a);
    }
    void files(std::initializer_list<QString> answers)
    {
        prompts.fileAnswers.clear();
        for (const QString& a : answers)
            prompts.fileAnswers.enqueue(a);
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < window->CyclesListBox->count(); ++i)
            out << window->CyclesListBox->item(i)->text();
        return out;
    }
    void clickEntry(int row)
    {
        QListWidget* box = window->CyclesListBox;
        const QRect r = box->visualItemRect(box->item(row));
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, r.center());
    }
    std::vector<int> storedSlots() const
    {
        std::vector<int> indexes;
        for (const auto& entry : store.state().Cycles)
            indexes.push_back(entry.first);
        return indexes;
    }
    // The prompts of one kind, as "caption|text".
    QStringList asked(const QString& what) const
    {
        QStringList out;
        for (const RecordedPrompt& p : prompts.recorded)
            if (p.what == what)
                out << p.caption + QLatin1Char('|') + p.text;
        return out;
    }

    TTimeChartWindow* chart = nullptr;
};

const QString NotAssigned = QStringLiteral("not assigned");

} // namespace

TEST_F(CycleList, ListShowsEveryIndexWithItsPrefixAndQuietModeHidesOnlyTheSuccess)
{
    store.configure([](Store::State& s) {
        s.Cycles[3] = Store::sampleCycle("Radon 1h", 2);
        s.Cycles[7] = Store::sampleCycle("Thoron", 1);
    });
    module.configure([](Content& c) { c.ModuleID.CycleCountLimit = 13; });
    start();
    window->LoadCyclesButton->click();
    const QStringList expected{
        "( 0) " + NotAssigned, "( 1) " + NotAssigned, "( 2) " + NotAssigned, QStringLiteral("( 3) Radon 1h"),
        "( 4) " + NotAssigned, "( 5) " + NotAssigned, "( 6) " + NotAssigned, QStringLiteral("( 7) Thoron"),
        "( 8) " + NotAssigned, "( 9) " + NotAssigned, "(10) " + NotAssigned, "(11) " + NotAssigned,
        "(12) " + NotAssigned};
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Cycle information list loaded")});
    EXPECT_TRUE(window->SaveCycleButton->isEnabled());
    EXPECT_FALSE(window->DeleteSingleCycleButton->isEnabled());
    window->CyclesListBox->setCurrentRow(3);
    SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_cycles"));

    // Quiet: the success is not shown, a failure is; a failed read keeps the entries shown.
    window->QuietMode->setChecked(true);
    prompts.recorded.clear();
    window->LoadCyclesButton->click();
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
    module.setHandler(6, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
    window->LoadCyclesButton->click();
    EXPECT_EQ(prompts.messageTexts().size(), 1);
    EXPECT_NE(prompts.messageTexts().value(0), QStringLiteral("Cycle information list loaded"));
    EXPECT_EQ(entries(), expected);
}

TEST_F(CycleList, AListedCycleIsReadEditedAndWrittenUnderTheIndexTheUserGives)
{
    holdCycles({3});
    start();
    window->LoadCyclesButton->click();
    prompts.recorded.clear();
    module.clearRequests();

    // Declined: nothing is read, but the delete button follows the entry.
    buttons({pbNo});
    clickEntry(3);
    EXPECT_EQ(asked(QStringLiteral("message")),
              QStringList{QStringLiteral("Data transfer|Read cycle \"C3\" from module?")});
    EXPECT_TRUE(window->DeleteSingleCycleButton->isEnabled());
    EXPECT_TRUE(module.requests().empty());

    // Read, UPLOLAD, and the index question: "abc" and 9 are asked again, 5 is taken.
    prompts.recorded.clear();
    buttons({pbYes, pbOk, pbYes});
    inputs({QStringLiteral("abc"), QStringLiteral("9"), QStringLiteral("5")});
    QString shownId;
    bool idShown = false;
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { clickEntry(3); }, [&](TTimeChartWindow* c) {
        idShown = c->CycleID->isVisible();
        shownId = c->CycleID->text();
        c->UploadButton->click();
    }));
    EXPECT_TRUE(idShown);
    EXPECT_EQ(shownId, QStringLiteral("3"));
    EXPECT_TRUE(chart->CycleID->isHidden());
    const QString invalid = QStringLiteral("Invalid cycle index! Select a value within the valid range.");
    EXPECT_EQ(prompts.messageTexts(),
              (QStringList{QStringLiteral("Read cycle \"C3\" from module?"), QStringLiteral("Cycle information has been read"),
                           QStringLiteral("Write cycle to module?"), invalid, invalid,
                           QStringLiteral("Cycle information has been written"),
                           QStringLiteral("Cycle information list loaded")}));
    // The proposal is the index the cycle came from; asked again, the answer typed stays.
    EXPECT_EQ(asked(QStringLiteral("input")).value(0), QStringLiteral("Upload cycle|Cycle index (0..7):"));
    EXPECT_EQ(prompts.proposals, (QStringList{QStringLiteral("3"), QStringLiteral("abc"), QStringLiteral("9")}));
    EXPECT_EQ(storedSlots(), (std::vector<int>{3, 5}));
    EXPECT_EQ(store.state().Cycles.at(5).Name, QByteArray("C3"));
    EXPECT_EQ(store.state().Cycles.at(5).Steps.size(), 2u);
    EXPECT_EQ(entries().value(5), QStringLiteral("( 5) C3"));
}

// Return or Space on an entry, typed as the window system hands it, does what a click on it does: the
// question for a listed cycle (read from the module on Yes, into the chart) or for a free index; the arrow
// keys only move.
TEST_F(CycleList, ReturnOrSpaceOnAnEntryActsAsAClick)
{
    holdCycles({3});
    start();
    window->LoadCyclesButton->click();
    module.clearRequests();
    ShowAndActivate(window);
    QListWidget* box = window->CyclesListBox;
    box->setFocus(Qt::TabFocusReason);
    box->setCurrentRow(0);
    const QString readC3 = QStringLiteral("Data transfer|Read cycle \"C3\" from module?");
    const QString createAt = QStringLiteral("Data transfer|Create New cycle #\"%1\" on module?");
    const struct {
        const char* what;
        std::vector<int> keys;
        QStringList asked;
        int row;
        bool deletable; // the delete button follows the entry acted on
    } cases[] = {
        {"arrows", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, {}, 3, false},
        {"Return on a cycle", {Qt::Key_Return}, {readC3}, 3, true},
        {"Enter on a cycle", {Qt::Key_Enter}, {readC3}, 3, true},
        {"Space on a cycle", {Qt::Key_Space}, {readC3}, 3, true},
        {"an arrow, then Return on a free index", {Qt::Key_Down, Qt::Key_Return}, {createAt.arg(4)}, 4, false},
        {"an arrow back, then Space on the cycle", {Qt::Key_Up, Qt::Key_Space}, {readC3}, 3, true},
        {"an arrow, then Space on a free index", {Qt::Key_Down, Qt::Key_Space}, {createAt.arg(4)}, 4, false},
    };
    for (const auto& c : cases) {
        prompts.recorded.clear();
        buttons({pbNo});
        for (int key : c.keys)
            TypeKey(window, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(asked(QStringLiteral("message")), c.asked) << c.what;
        EXPECT_EQ(box->currentRow(), c.row) << c.what;
        EXPECT_TRUE(box->currentItem()->isSelected()) << c.what;
        EXPECT_EQ(window->DeleteSingleCycleButton->isEnabled(), c.deletable) << c.what;
        EXPECT_TRUE(module.requests().empty()) << c.what;
    }

    // Yes: the cycle is read from the module and edited in the chart under its index.
    TypeKey(window, Qt::Key_Up);
    prompts.recorded.clear();
    buttons({pbYes});
    QString shownId;
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { TypeKey(window, Qt::Key_Return); }, [&](TTimeChartWindow* chart) {
        shownId = chart->CycleID->text();
        chart->reject();
    }));
    EXPECT_EQ(shownId, QStringLiteral("3"));
    Bytes read;
    for (const auto& r : module.requests())
        if (r[0] == 6 && r.size() == 2)
            read.push_back(r[1]);
    EXPECT_EQ(read, Bytes{3});
}

TEST_F(CycleList, UnassignedIndexStartsANewCycleThere)
{
    holdCycles({0});
    start();
    window->LoadCyclesButton->click();
    window->CyclesListBox->setCurrentRow(0);
    window->SetButtonEnabled(window->DeleteSingleCycleButton, true);
    prompts.recorded.clear();

    // SAVE: the proposed file name, the ".cyc" file with the chart's new cycle.
    buttons({pbYes});
    const QString file = env.path(QStringLiteral("new-cycle"));
    files({file});
    QString shownId;
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { clickEntry(4); }, [&](TTimeChartWindow* c) {
        shownId = c->CycleID->text();
        sim::Type(c->CycleNameEdit, QStringLiteral("Night"));
        c->SaveButton->click();
    }));
    EXPECT_EQ(asked(QStringLiteral("message")).value(0), QStringLiteral("Data transfer|Create New cycle #\"4\" on module?"));
    EXPECT_FALSE(window->DeleteSingleCycleButton->isEnabled());
    EXPECT_EQ(shownId, QStringLiteral("4"));
    EXPECT_EQ(asked(QStringLiteral("save")),
              QStringList{QStringLiteral("Save|Radon_monitor-1234-cycle-Night-V") + GetSoftwareVersionText().replace('.', '_')
                          + QStringLiteral("|ZMT cycle definition files (*.cyc)|*.cyc")});
    TZEMT_Cycle saved;
    ASSERT_EQ(ReadCycleFile(file + QStringLiteral(".cyc"), saved, 0).Result, 0);
    EXPECT_EQ(saved.CycleInformation.Name, QStringLiteral("Night"));
    EXPECT_EQ(saved.CycleInformation.Valid, 1);
    // Nothing reached the module.
    EXPECT_EQ(storedSlots(), std::vector<int>{0});
}

TEST_F(CycleList, DeletingOneCycleWritesTheOthersBack)
{
    holdCycles({0, 1, 2, 5});
    start();
    window->LoadCyclesButton->click();
    buttons({pbNo});
    clickEntry(2);
    prompts.recorded.clear();

    buttons({pbYes});
    window->DeleteSingleCycleButton->click();
    EXPECT_EQ(asked(QStringLiteral("message")),
              (QStringList{QStringLiteral("Data transfer|Delete cycle #\"2\" on module?\n\n"
                                          "All cycles are cleared on the module, and these are written back to it:\n"
                                          "( 0) C0\n( 1) C1\n( 5) C5"),
                           QStringLiteral("|Cycle #2 sucessfully deleted"), QStringLiteral("|Cycle information list loaded")}));
    EXPECT_EQ(storedSlots(), (std::vector<int>{0, 1, 5}));
    EXPECT_EQ(entries().value(2), "( 2) " + NotAssigned);
    // The module's cycles learned, 0, 1, 5 read; cleared once; written 0, 1, 5.
    Bytes read, written;
    int clears = 0;
    for (const auto& r : module.requests()) {
        if (r[0] == 6 && r.size() == 2 && clears == 0)
            read.push_back(r[1]);
        clears += r[0] == 10 && r.size() == 1;
        if (r[0] == 8 && r.size() == 29)
            written.push_back(r[28]);
    }
    // The list, the module's cycles as the deletion learns them, then the kept ones.
    EXPECT_EQ(read, (Bytes{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 5}));
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(written, (Bytes{0, 1, 5}));
}

TEST_F(CycleList, ARefusedWriteDuringADeletionIsReportedAndTheKeptCyclesAreNotLost)
{
    holdCycles({0, 1, 2, 5});
    start();
    window->LoadCyclesButton->click();
    buttons({pbNo});
    clickEntry(2);
    prompts.recorded.clear();
    store.configure([](Store::State& s) { s.RefusedSlots = {1}; });

    // Delete: yes; writing again: yes (refused again), then no; the cycles not on the module go into a
    // cycle list file.
    buttons({pbYes, pbOk, pbYes, pbOk, pbNo});
    const QString file = env.path(QStringLiteral("rescued.cyl"));
    files({file});
    window->DeleteSingleCycleButton->click();
    const QString refused = messageOf(5);
    EXPECT_EQ(prompts.messageTexts(),
              (QStringList{QStringLiteral("Delete cycle #\"2\" on module?\n\n"
                                          "All cycles are cleared on the module, and these are written back to it:\n"
                                          "( 0) C0\n( 1) C1\n( 5) C5"),
                           refused, QStringLiteral("Write cycles to module?: 1, 5"),
                           refused + QStringLiteral("\n\nNot written to the module:\n( 1) C1\n( 5) C5"),
                           QStringLiteral("Write cycles to module?: 1, 5"),
                           QStringLiteral("These cycles were cleared on the module and not written back to it. "
                                          "They exist nowhere else now:\n\n( 1) C1\n( 5) C5\n\n"
                                          "Save them in a cycle list file."),
                           QStringLiteral("Cycle information list loaded")}));
    EXPECT_FALSE(prompts.messageTexts().join(u'\n').contains(QStringLiteral("sucessfully")));
    EXPECT_EQ(storedSlots(), std::vector<int>{0});
    const auto saved = archiveEntries(file);
    ASSERT_EQ(saved.size(), 2u);
    TZEMT_Cycle c1, c5;
    ASSERT_TRUE(saved.count(QStringLiteral("1.cyc")) && saved.count(QStringLiteral("5.cyc")));
    const QByteArray one = saved.at(QStringLiteral("1.cyc"));
    ASSERT_TRUE(DecodeCycleFile(TByteSpan(reinterpret_cast<const uint8_t*>(one.constData()), size_t(one.size())), 0, c1));
    EXPECT_EQ(c1.CycleInformation.Name, QStringLiteral("C1"));
    EXPECT_EQ(c1.CycleInformation.NumberOfSteps, 2);
    EXPECT_EQ(entries().value(0), QStringLiteral("( 0) C0"));
    EXPECT_EQ(entries().value(1), "( 1) " + NotAssigned);


    // A clear that gets no answer: the kept cycles are written again at once when the user agrees.
    holdCycles({0, 1, 2, 5});
    store.configure([](Store::State& s) { s.RefusedSlots.clear(); });
    window->LoadCyclesButton->click();
    buttons({pbNo});
    clickEntry(2);
    prompts.recorded.clear();
    module.setHandler(10, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
    buttons({pbYes, pbOk, pbYes});
    window->DeleteSingleCycleButton->click();
    EXPECT_EQ(prompts.messageTexts(),
              (QStringList{QStringLiteral("Delete cycle #\"2\" on module?\n\n"
                                          "All cycles are cleared on the module, and these are written back to it:\n"
                                          "( 0) C0\n( 1) C1\n( 5) C5"),
                           messageOf(3),
                           QStringLiteral("Write cycles to module?: 0, 1, 5"),
                           QStringLiteral("Cycle information has been written"),
                           QStringLiteral("Cycle information list loaded")}));
    EXPECT_EQ(storedSlots(), (std::vector<int>{0, 1, 2, 5}));
}

TEST_F(CycleList, ClearingAllCyclesIsAlwaysReportedAndReloadsTheList)
{
    holdCycles({0, 3});
    start({}); // quiet
    window->LoadCyclesButton->click();
    window->SetButtonEnabled(window->DeleteSingleCycleButton, true);

    buttons({pbNo});
    window->ClearCyclesButton->click();
    EXPECT_EQ(asked(QStringLiteral("message")), QStringList{QStringLiteral("Clear cycles|Clear all stored cycles?")});
    EXPECT_EQ(storedSlots(), (std::vector<int>{0, 3}));

    prompts.recorded.clear();
    buttons({pbYes});
    window->ClearCyclesButton->click();
    EXPECT_TRUE(storedSlots().empty());
    EXPECT_EQ(prompts.messageTexts(),
              (QStringList{QStringLiteral("Clear all stored cycles?"), QStringLiteral("All stored cycles removed")}));
    EXPECT_EQ(entries().value(3), "( 3) " + NotAssigned);
    EXPECT_FALSE(window->DeleteSingleCycleButton->isEnabled());
}

TEST_F(CycleList, SavingTheListArchivesExactlyTheCyclesItShowsFreshlyRead)
{
    holdCycles({0, 3});
    start();
    window->LoadCyclesButton->click();
    // The module changes after the list was read: cycle 3 is renamed, a cycle appears at 6.
    store.configure([](Store::State& s) {
        s.Cycles[3].Name = "Renamed";
        s.Cycles[6] = Store::sampleCycle("Later", 1);
    });
    prompts.recorded.clear();
    const QString file = env.path(QStringLiteral("module"));
    files({file});
    window->SaveCycleButton->click();
    EXPECT_EQ(asked(QStringLiteral("save")),
              QStringList{QStringLiteral("Save|Radon_monitor-1234-V") + GetSoftwareVersionText().replace('.', '_')
                          + QStringLiteral("|ZMT cycle definition list files (*.cyl)|*.cyl")});
    const auto saved = archiveEntries(file + QStringLiteral(".cyl"));
    ASSERT_EQ(saved.size(), 2u);
    for (const auto& [name, key, cycleName] : {std::tuple{"0.cyc", 0, "C0"}, std::tuple{"3.cyc", 3, "Renamed"}}) {
        ASSERT_TRUE(saved.count(QString::fromLatin1(name))) << name;
        const QByteArray data = saved.at(QString::fromLatin1(name));
        EXPECT_EQ(data.size(), CycleFileSize) << name;
        TZEMT_Cycle c;
        ASSERT_TRUE(DecodeCycleFile(TByteSpan(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())), 0, c));
        EXPECT_EQ(c.CycleInformation.Name, QString::fromLatin1(cycleName)) << name;
        EXPECT_EQ(c.ActualSystemStatus[1].TimeStamp, 600) << name;
        (void)key;
    }

    // A cycle that cannot be read: reported, and no archive is written.
    module.configure([](Content& c) { c.Refusals[6] = 1; });
    prompts.recorded.clear();
    const QString second = env.path(QStringLiteral("second.cyl"));
    files({second});
    window->SaveCycleButton->click();
    EXPECT_EQ(prompts.messageTexts().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST_F(CycleList, OpeningFiles)
{
    start();
    const QString folder = env.path(QStringLiteral("files"));
    QDir().mkpath(folder);
    auto cycFile = [](const TZEMT_Cycle& c) { return EncodeCycleFile(c, 0); };

    // A single ".cyc" whose name is an index: the chart shows that index; UPLOLAD writes it there.
    const QString seven = folder + QStringLiteral("/7.cyc");
    {
        QFile f(seven);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cycFile(sampleCycle(QStringLiteral("Seven"), 3)));
    }
    files({seven});
    buttons({pbYes});
    inputs({QStringLiteral("7")});
    QString shownId;
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { window->OpenCycleButton->click(); }, [&](TTimeChartWindow* c) {
        shownId = c->CycleID->isVisible() ? c->CycleID->text() : QString();
        EXPECT_EQ(c->CycleNameEdit->text(), QStringLiteral("Seven"));
        c->UploadButton->click();
    }));
    EXPECT_EQ(asked(QStringLiteral("open")).value(0),
              QStringLiteral("Open||ZMT cycle definition files (*.cyc)|*.cyc;*.cyl"));
    // The file type as the dialog shows it: each pattern once.
    EXPECT_EQ(FilterToQt(asked(QStringLiteral("open")).value(0).section(QLatin1Char('|'), 2)),
              QStringLiteral("ZMT cycle definition files (*.cyc *.cyl)"));
    EXPECT_EQ(shownId, QStringLiteral("7"));
    EXPECT_EQ(storedSlots(), std::vector<int>{7});
    EXPECT_EQ(store.state().Cycles.at(7).Steps.size(), 3u);
    EXPECT_EQ(entries().value(7), QStringLiteral("( 7) Seven"));
    // The field stays shown after a file with an index.
    EXPECT_FALSE(chart->CycleID->isHidden());

    // An archive of two: the list editor; UPLOLAD writes the ticked ones.
    const QString pair = folder + QStringLiteral("/pair.cyl");
    writeArchive(pair, {{"2.cyc", cycFile(sampleCycle(QStringLiteral("Two"), 1))},
                        {"4.cyc", cycFile(sampleCycle(QStringLiteral("Four"), 2))}});
    prompts.recorded.clear();
    files({pair});
    buttons({pbYes});
    PaintedTexts status(window->ComLabel);
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { window->OpenCycleButton->click(); },
                                             [&](TTimeChartWindow* c) { c->UploadButton->click(); }));
    EXPECT_EQ(prompts.messageTexts().value(0), QStringLiteral("Write cycles to module?: 2, 4"));
    EXPECT_EQ(status.texts, (QStringList{QStringLiteral("Writing Cycle with the following ID:2"),
                                         QStringLiteral("Writing Cycle with the following ID:4")}));
    EXPECT_TRUE(window->ComLabel->text().isEmpty());
    EXPECT_EQ(storedSlots(), (std::vector<int>{2, 4, 7}));
    EXPECT_EQ(store.state().Cycles.at(4).Name, QByteArray("Four"));

    // A hostile archive: every entry but "3.cyc" is refused and reported; the one left opens alone.
    const QString hostile = folder + QStringLiteral("/hostile.cyl");
    const QByteArray body = cycFile(sampleCycle(QStringLiteral("Three"), 1));
    writeArchive(hostile, {{"../evil.cyc", body}, {"/abs.cyc", body}, {"a/b.cyc", body}, {"3.cyc", body},
                           {"3.cyc", body}, {"x.cyc", body}});
    prompts.recorded.clear();
    files({hostile});
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { window->OpenCycleButton->click(); }, [&](TTimeChartWindow* c) {
        shownId = c->CycleID->text();
        c->CancelButton->click();
    }));
    ASSERT_EQ(prompts.messageTexts().size(), 1);
    const QStringList lines = prompts.messageTexts().value(0).split(u'\n');
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Error while trying to Open Cycle #../evil: not a cycle file name of the form <index>.cyc"),
                           QStringLiteral("Error while trying to Open Cycle #/abs: not a cycle file name of the form <index>.cyc"),
                           QStringLiteral("Error while trying to Open Cycle #a/b: not a cycle file name of the form <index>.cyc"),
                           QStringLiteral("Error while trying to Open Cycle #3: a cycle with this index was already read"),
                           QStringLiteral("Error while trying to Open Cycle #x: the name is no cycle index")}));
    EXPECT_EQ(shownId, QStringLiteral("3"));
    EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("evil.cyc"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs.cyc")));

    // Nothing usable in it, no entry at all, not an archive, a short ".cyc", another extension.
    const QString none = folder + QStringLiteral("/none.cyl");
    writeArchive(none, {{"x.cyc", body}});
    const QString empty = folder + QStringLiteral("/empty.cyl");
    writeArchive(empty, {});
    // Names are quoted shortened to their first 40 characters and "…", markup as it stands.
    const QString named = folder + QStringLiteral("/named.cyl");
    writeArchive(named, {{QByteArray(200, 'y') + ".cyc", body}, {"<b>x</b>.cyc", body}});
    const QString notZip = folder + QStringLiteral("/not.cyl");
    const QString shortCyc = folder + QStringLiteral("/short.cyc");
    for (const auto& [path, data] : {std::pair{notZip, QByteArray("PK no zip")}, std::pair{shortCyc, body.left(100)}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    struct Case {
        QString file;
        QStringList messages;
    };
    const Case cases[] = {
        {none, {QStringLiteral("Error while trying to Open Cycle #x: the name is no cycle index"),
                QStringLiteral("No Cycle Found")}},
        {empty, {QStringLiteral("No Cycle Found")}},
        {named, {QStringLiteral("Error while trying to Open Cycle #") + QString(40, QLatin1Char('y')) + QChar(0x2026)
                     + QStringLiteral(": the name is no cycle index\n")
                     + QStringLiteral("Error while trying to Open Cycle #<b>x</b>: not a cycle file name of the form <index>.cyc"),
                 QStringLiteral("No Cycle Found")}},
        {notZip, {"Error while trying to Open the File: " + notZip + "(not a ZIP archive)", QStringLiteral("No Cycle Found")}},
        {shortCyc, {"The file " + shortCyc + " is too short for a cycle (100 bytes)."}},
        {folder + QStringLiteral("/other.txt"), {}},
    };
    for (const Case& c : cases) {
        prompts.recorded.clear();
        files({c.file});
        window->OpenCycleButton->click();
        EXPECT_EQ(prompts.messageTexts(), c.messages) << c.file.toStdString();
    }
}

// The list shows the cycles of the module it was read from. Once the window turns to another module (a
// configuration read, also one that fails, a disconnection, a connection to another module) it shows
// none of them, and no cycle command acts on one of its entries: by its index it would reach a cycle of
// the other module that the user never saw.
TEST_F(CycleList, AnotherModulesCyclesAreNeitherShownNorActedOn)
{
    start();
    auto* handlers = window->findChild<TCycleListHandlers*>();
    ASSERT_TRUE(handlers);
    const auto connectModule = [this] {
        window->ComPortComboBox->setCurrentIndex(window->ComPortComboBox->findText(QStringLiteral("COM5")));
        window->ConnectButton->click();
    };
    const SimulatedModule::Handler identification = module.handler(12);
    const struct {
        const char* what;
        std::function<void()> turn;
    } cases[] = {
        {"configuration read of another module", [this] { window->GetConfigurationButton->click(); }},
        {"configuration read that ends before the identification",
         [&] {
             module.setHandler(12, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
             window->GetConfigurationButton->click();
             module.setHandler(12, identification);
         }},
        {"disconnected", [this] { window->CutButton->click(); }},
        {"another module connected",
         [&] {
             window->CutButton->click();
             connectModule();
         }},
    };
    for (const auto& c : cases) {
        // Module A with its cycles, listed; the user has picked its cycle 3.
        module.configure([](Content& m) { m.ModuleID.DeviceNumber = 1234; });
        holdCycles({0, 3});
        if (GetComPort().Bridge == 0)
            connectModule();
        window->GetConfigurationButton->click();
        window->LoadCyclesButton->click();
        ASSERT_EQ(entries().value(3), QStringLiteral("( 3) C3")) << c.what;
        buttons({pbNo});
        clickEntry(3);
        ASSERT_TRUE(window->DeleteSingleCycleButton->isEnabled()) << c.what;
        ASSERT_TRUE(window->SaveCycleButton->isEnabled()) << c.what;

        // Module B on the line, holding other cycles.
        module.configure([](Content& m) { m.ModuleID.DeviceNumber = 4321; });
        store.configure([](Store::State& s) {
            s.Cycles.clear();
            s.Cycles[1] = Store::sampleCycle("B1", 2);
            s.Cycles[3] = Store::sampleCycle("B3", 2);
        });
        c.turn();
        EXPECT_EQ(entries(), QStringList()) << c.what;
        EXPECT_FALSE(window->SaveCycleButton->isEnabled()) << c.what;
        EXPECT_FALSE(window->DeleteSingleCycleButton->isEnabled()) << c.what;

        // What acts on the chosen entry finds none: nothing is asked, read, cleared or written.
        prompts.recorded.clear();
        module.clearRequests();
        buttons({pbYes, pbYes, pbYes});
        handlers->DeleteSingleCycleButtonClick();
        handlers->EditCycle();
        EXPECT_TRUE(prompts.recorded.isEmpty()) << c.what;
        EXPECT_TRUE(module.requests().empty()) << c.what;
        EXPECT_EQ(storedSlots(), (std::vector<int>{1, 3})) << c.what;
        const auto kept = store.state().Cycles;
        EXPECT_EQ(kept.count(3) ? kept.at(3).Name : QByteArray(), QByteArray("B3")) << c.what;
    }
}

TEST_F(CycleList, NewCycleIsWrittenWithoutReloadingTheList)
{
    start();
    buttons({pbYes});
    inputs({QStringLiteral("2")});
    bool idShown = true;
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { window->NewCycleButton->click(); }, [&](TTimeChartWindow* c) {
        idShown = c->CycleID->isVisible();
        sim::Type(c->CycleNameEdit, QStringLiteral("Fresh"));
        c->UploadButton->click();
    }));
    EXPECT_FALSE(idShown);
    // No proposal: the field was not shown.
    EXPECT_EQ(prompts.proposals, QStringList{QString()});
    EXPECT_EQ(prompts.messageTexts(),
              (QStringList{QStringLiteral("Write cycle to module?"), QStringLiteral("Cycle information has been written")}));
    EXPECT_EQ(storedSlots(), std::vector<int>{2});
    EXPECT_EQ(store.state().Cycles.at(2).Name, QByteArray("Fresh"));
    EXPECT_EQ(window->CyclesListBox->count(), 0);
}

// A deletion clears every cycle of the module and writes the others back. Which others there are, the
// module tells when the user deletes: the list may be older, as a new cycle is written without reloading
// it and the module may have changed since the list was read. The question names what is written back.
// (The deletion used to keep only what the list showed: a new cycle written since was cleared unsaid.)
TEST_F(CycleList, ADeletionKeepsEveryCycleTheModuleHoldsAlsoOnesTheListDoesNotShow)
{
    const auto newCycleAtFive = [this] {
        buttons({pbYes});
        inputs({QStringLiteral("5")});
        EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { window->NewCycleButton->click(); }, [&](TTimeChartWindow* c) {
            sim::Type(c->CycleNameEdit, QStringLiteral("Fresh"));
            c->UploadButton->click();
        }));
    };
    const auto anotherProgramsChange = [this] {
        store.configure([](Store::State& s) {
            s.Cycles.erase(3);
            s.Cycles[6] = Store::sampleCycle("Elsewhere", 3);
        });
    };
    struct Case {
        const char* what;
        std::function<void()> sinceTheListWasRead;
        QString writtenBack;               // as the question names them
        std::map<int, QByteArray> onModule; // afterwards, slot and name
    };
    const Case cases[] = {
        {"a new cycle written to slot 5", newCycleAtFive, QStringLiteral("( 2) Thoron fast\n( 3) Gamma long\n( 5) Fresh"),
         {{2, "Thoron fast"}, {3, "Gamma long"}, {5, "Fresh"}}},
        {"cycle 3 gone and one at 6 from elsewhere", anotherProgramsChange,
         QStringLiteral("( 2) Thoron fast\n( 6) Elsewhere"), {{2, "Thoron fast"}, {6, "Elsewhere"}}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.configure([](Store::State& s) {
            s.Cycles.clear();
            s.Cycles[0] = Store::sampleCycle("Radon", 2);
            s.Cycles[2] = Store::sampleCycle("Thoron fast", 3);
            s.Cycles[3] = Store::sampleCycle("Gamma long", 4);
        });
        window->LoadCyclesButton->click();
        ASSERT_EQ(entries().value(5), "( 5) " + NotAssigned);
        c.sinceTheListWasRead();
        ASSERT_EQ(entries().value(5), "( 5) " + NotAssigned);
        const auto before = store.state().Cycles;
        buttons({pbNo});
        clickEntry(0);
        prompts.recorded.clear();

        buttons({pbYes});
        window->DeleteSingleCycleButton->click();
        EXPECT_EQ(prompts.messageTexts(),
                  (QStringList{QStringLiteral("Delete cycle #\"0\" on module?\n\n"
                                              "All cycles are cleared on the module, and these are written back to it:\n")
                                   + c.writtenBack,
                               QStringLiteral("Cycle #0 sucessfully deleted"),
                               QStringLiteral("Cycle information list loaded")}));
        std::map<int, QByteArray> onModule;
        for (const auto& [slot, cycle] : store.state().Cycles) {
            onModule[slot] = cycle.Name;
            // Each kept cycle whole, as it was.
            if (!before.count(slot)) {
                ADD_FAILURE() << "a cycle at " << slot << " that was not on the module";
                continue;
            }
            EXPECT_EQ(cycle.Steps.size(), before.at(slot).Steps.size()) << slot;
            EXPECT_EQ(cycle.Interval, before.at(slot).Interval) << slot;
        }
        EXPECT_EQ(onModule, c.onModule);
    }

    // The module does not tell which cycles it holds: nothing is asked, cleared or written.
    holdCycles({0, 2});
    window->LoadCyclesButton->click();
    buttons({pbNo});
    clickEntry(0);
    prompts.recorded.clear();
    module.clearRequests();
    module.setHandler(6, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
    buttons({pbYes});
    window->DeleteSingleCycleButton->click();
    EXPECT_EQ(prompts.messageTexts(), QStringList{messageOf(3)});
    EXPECT_EQ(storedSlots(), (std::vector<int>{0, 2}));
    for (const auto& r : module.requests())
        EXPECT_TRUE(r[0] == 12 || r[0] == 6) << int(r[0]);
}

// A list upload that stops part-way says which cycles it wrote and which not. Ten cycles to a module with
// eight slots: the module says slot 8 does not exist. (It used to show "Unexpected response!" alone.)
TEST_F(CycleList, AListUploadThatStopsPartWayNamesTheCyclesWrittenAndNot)
{
    start();
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    for (int i = 0; i < 10; ++i)
        entries.emplace_back(QByteArray::number(i) + ".cyc",
                             EncodeCycleFile(sampleCycle(QStringLiteral("Cycle %1").arg(i), 1), 0));
    const QString ten = env.path(QStringLiteral("ten.cyl"));
    writeArchive(ten, entries);
    files({ten});
    // Yes to the write; then, the list given back, the user leaves it and says Yes to dropping it.
    buttons({pbYes, pbYes});
    ModalDriver charts;
    bool givenBack = false;
    charts.then([&](QWidget* w) { static_cast<TTimeChartWindow*>(w)->UploadButton->click(); });
    charts.then([&](QWidget* w) {
        givenBack = static_cast<TTimeChartWindow*>(w)->HoldsEdits();
        static_cast<TTimeChartWindow*>(w)->CancelButton->click();
    });
    window->OpenCycleButton->click();
    EXPECT_EQ(charts.pending(), 0);
    EXPECT_TRUE(charts.unexpected.isEmpty());
    EXPECT_TRUE(givenBack);
    QStringList written, notWritten;
    for (int i = 0; i < 8; ++i)
        written << QStringLiteral("( %1) Cycle %1").arg(i);
    notWritten << QStringLiteral("( 8) Cycle 8") << QStringLiteral("( 9) Cycle 9");
    const QStringList shown = prompts.messageTexts();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown.mid(0, 3),
              (QStringList{QStringLiteral("Write cycles to module?: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9"),
                           messageOf(5) + QStringLiteral("\n\nWritten to the module:\n") + written.join(u'\n')
                               + QStringLiteral("\n\nNot written to the module:\n") + notWritten.join(u'\n'),
                           QStringLiteral("Cycle information list loaded")}));
    EXPECT_TRUE(shown.at(3).startsWith(QStringLiteral("The save or write of these cycles did not go through")))
        << shown.at(3).toStdString();
    EXPECT_EQ(storedSlots(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(store.state().Cycles.at(7).Name, QByteArray("Cycle 7"));
}

namespace {

// What the user does in each window the program shows, in order, through Qt's own windows; every window
// is recorded as "caption|text" (message boxes, with "*" after the caption where No is the default),
// "index|proposal" (the index box) or the class name.
class UserInQtsWindows {
public:
    QStringList shown;

    void onChart(std::function<void(TTimeChartWindow*)> Act)
    {
        m_modals.then<TTimeChartWindow>([this, Act](TTimeChartWindow* chart) {
            shown << QString::fromLatin1(chart->metaObject()->className());
            Act(chart);
        });
    }
    void onFile(const QString& File)
    {
        m_modals.then<QFileDialog>([this, File](QFileDialog* dialog) {
            shown << QString::fromLatin1(dialog->metaObject()->className());
            // Typed into the name field, which has the focus in the active dialog.
            sim::TypeIntoFileDialog(dialog, QFileInfo(File).absolutePath(), QFileInfo(File).fileName());
        });
    }
    // Button 0: the user presses Enter.
    void onQuestion(QMessageBox::StandardButton Button)
    {
        m_modals.then<QMessageBox>([this, Button](QMessageBox* box) {
            const QAbstractButton* no = box->button(QMessageBox::No);
            shown << box->windowTitle() + (no && box->defaultButton() == no ? QStringLiteral("*") : QString())
                         + u'|' + box->text();
            if (box->text().startsWith(QStringLiteral("Replace")))
                SaveScreenshot(box, box->text().startsWith(QStringLiteral("Replace these"))
                                        ? QStringLiteral("CycleUpload_ReplaceList")
                                        : QStringLiteral("CycleUpload_ReplaceOne"));
            if (Button == QMessageBox::NoButton) {
                const QPointer<QWidget> window(box);
                QueueWindowSystemKey(box, Qt::Key_Return);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 30000));
                return;
            }
            ASSERT_NE(box->button(Button), nullptr) << box->text().toStdString();
            box->button(Button)->click();
        });
    }
    void onIndex(const QString& Typed)
    {
        m_modals.then<QInputDialog>([this, Typed](QInputDialog* box) {
            shown << QStringLiteral("index|") + box->textValue();
            box->setTextValue(Typed);
            box->accept();
        });
    }
    // Every window came and was answered; a window of another kind than the one expected, or one more than
    // expected, is named.
    void expectAllAnswered() const
    {
        EXPECT_EQ(m_modals.pending(), 0) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(m_modals.unexpected.isEmpty()) << m_modals.unexpected.join(u'|').toStdString();
    }

private:
    ModalDriver m_modals;
};

class CycleUpload : public ::testing::Test, protected ConfigurationProgramOnALine<QtsOwnPrompts> {
protected:
    void SetUp() override
    {
        module.configure([](Content& c) {
            c = SimulatedModule::typicalContent();
            c.ModuleID.CycleCountLimit = 8;
        });
        store.install(module);
        store.configure([](Store::State& s) {
            s.Cycles[0] = Store::sampleCycle("Radon", 2);
            s.Cycles[2] = Store::sampleCycle("Thoron fast", 3);
            s.Cycles[3] = Store::sampleCycle("Gamma long", 4);
        });
        // Quiet, as the program starts: a success is not shown.
        startProgram({}, 300);
        ModalDriver none;
        ASSERT_TRUE(connectLine());
        window->GetConfigurationButton->click();
        window->LoadCyclesButton->click();
        ASSERT_TRUE(none.unexpected.isEmpty()) << none.unexpected.join(u'|').toStdString();
        ASSERT_EQ(window->CyclesListBox->count(), 8);
    }
    std::map<int, QByteArray> onModule() const
    {
        std::map<int, QByteArray> names;
        for (const auto& [slot, cycle] : store.state().Cycles)
            names[slot] = cycle.Name;
        return names;
    }
    void writeFile(const QString& Path, const QByteArray& Data)
    {
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
    }
};

} // namespace

// An upload to a slot that holds a cycle on the module asks once before it replaces it, naming the cycle as
// the module holds it; No is the default, and Enter leaves the module as it was. A new cycle proposes no
// index, not even that of a cycle file opened before. (The upload used to replace "Thoron fast" unasked,
// and a new cycle's index box offered the index of the file opened before: one Enter replaced that cycle.)
TEST_F(CycleUpload, ASlotThatHoldsACycleIsReplacedOnlyWhenTheUserSaysSo)
{
    const std::map<int, QByteArray> original{{0, "Radon"}, {2, "Thoron fast"}, {3, "Gamma long"}};
    const QString writeQuestion = QStringLiteral("Data transfer*|Write cycle to module?");

    // A cycle file of index 3 opened and left, then a new cycle: no index is proposed; the user types 2.
    const QString three = env.path(QStringLiteral("3.cyc"));
    writeFile(three, EncodeCycleFile(sampleCycle(QStringLiteral("Gamma long"), 4), 0));
    {
        UserInQtsWindows user;
        user.onFile(three);
        user.onChart([](TTimeChartWindow* c) { c->CancelButton->click(); });
        window->OpenCycleButton->click();
        user.expectAllAnswered();
    }
    for (const QMessageBox::StandardButton answer : {QMessageBox::NoButton, QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::NoButton ? "Enter" : answer == QMessageBox::No ? "No" : "Yes");
        UserInQtsWindows user;
        user.onChart([](TTimeChartWindow* c) {
            sim::Type(c->CycleNameEdit, QStringLiteral("Fresh"));
            c->UploadButton->click();
        });
        user.onQuestion(QMessageBox::Yes);
        user.onIndex(QStringLiteral("2"));
        user.onQuestion(answer);
        // Not replacing gives the edited cycle back in the chart (for another slot, say); the user leaves it
        // and drops it.
        QString givenBack;
        if (answer != QMessageBox::Yes) {
            user.onChart([&](TTimeChartWindow* c) {
                givenBack = c->CycleNameEdit->text();
                QMetaObject::invokeMethod(c->CancelButton, "click", Qt::QueuedConnection);
            });
            user.onQuestion(QMessageBox::Yes);
        }
        window->NewCycleButton->click();
        user.expectAllAnswered();
        QStringList shown{QStringLiteral("TTimeChartWindow"), writeQuestion, QStringLiteral("index|"),
                          QStringLiteral("Data transfer*|Replace this cycle on the module?\n\n( 2) Thoron fast")};
        if (answer != QMessageBox::Yes) {
            EXPECT_EQ(givenBack, QStringLiteral("Fresh"));
            ASSERT_EQ(user.shown.size(), 6);
            shown << QStringLiteral("TTimeChartWindow") << user.shown.at(5);
            EXPECT_TRUE(user.shown.at(5).startsWith(QStringLiteral("Discard changes*|The save or write of this cycle")))
                << user.shown.at(5).toStdString();
        }
        EXPECT_EQ(user.shown, shown);
        std::map<int, QByteArray> expected = original;
        if (answer == QMessageBox::Yes)
            expected[2] = "Fresh";
        EXPECT_EQ(onModule(), expected);
    }
    EXPECT_EQ(store.state().Cycles.at(2).Steps.size(), size_t(store.state().Cycles.at(2).NumberOfSteps));

    // A free slot is written without the question.
    {
        UserInQtsWindows user;
        user.onChart([](TTimeChartWindow* c) {
            sim::Type(c->CycleNameEdit, QStringLiteral("Free"));
            c->UploadButton->click();
        });
        user.onQuestion(QMessageBox::Yes);
        user.onIndex(QStringLiteral("6"));
        window->NewCycleButton->click();
        user.expectAllAnswered();
        EXPECT_EQ(user.shown, (QStringList{QStringLiteral("TTimeChartWindow"), writeQuestion, QStringLiteral("index|")}));
        EXPECT_EQ(onModule().count(6) ? onModule().at(6) : QByteArray(), QByteArray("Free"));
    }
}

// A cycle list whose slots hold cycles on the module: asked once, naming every cycle it would replace;
// Enter (No) writes none of the list, also not to the free slots. The list comes back in the chart; the
// user changed nothing in it (it is in its file), so CANCEL closes the chart at once, unasked.
TEST_F(CycleUpload, AListThatWouldReplaceCyclesIsAskedForOnceAndEnterWritesNothing)
{
    const QString list = env.path(QStringLiteral("list.cyl"));
    writeArchive(list, {{"1.cyc", EncodeCycleFile(sampleCycle(QStringLiteral("One"), 1), 0)},
                        {"2.cyc", EncodeCycleFile(sampleCycle(QStringLiteral("Two"), 1), 0)},
                        {"3.cyc", EncodeCycleFile(sampleCycle(QStringLiteral("Three"), 1), 0)}});
    for (const QMessageBox::StandardButton answer : {QMessageBox::NoButton, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::NoButton ? "Enter" : "Yes");
        store.configure([](Store::State& s) {
            s.Cycles.clear();
            s.Cycles[0] = Store::sampleCycle("Radon", 2);
            s.Cycles[2] = Store::sampleCycle("Thoron fast", 3);
            s.Cycles[3] = Store::sampleCycle("Gamma long", 4);
        });
        UserInQtsWindows user;
        user.onFile(list);
        user.onChart([](TTimeChartWindow* c) { c->UploadButton->click(); });
        user.onQuestion(QMessageBox::Yes);
        user.onQuestion(answer);
        // Not replacing gives the list back in the chart; the user leaves it.
        bool heldEdits = true;
        if (answer != QMessageBox::Yes)
            user.onChart([&heldEdits](TTimeChartWindow* c) {
                heldEdits = c->HoldsEdits();
                QMetaObject::invokeMethod(c->CancelButton, "click", Qt::QueuedConnection);
            });
        window->OpenCycleButton->click();
        user.expectAllAnswered();
        QStringList shown{QStringLiteral("QFileDialog"), QStringLiteral("TTimeChartWindow"),
                          QStringLiteral("Data transfer*|Write cycles to module?: 1, 2, 3"),
                          QStringLiteral("Data transfer*|Replace these cycles on the module?\n\n"
                                         "( 2) Thoron fast\n( 3) Gamma long")};
        if (answer != QMessageBox::Yes) {
            shown << QStringLiteral("TTimeChartWindow");
            EXPECT_FALSE(heldEdits);
        }
        EXPECT_EQ(user.shown, shown);
        EXPECT_FALSE(program->TimeChartWindow->isVisible());
        const std::map<int, QByteArray> expected =
            answer == QMessageBox::Yes ? std::map<int, QByteArray>{{0, "Radon"}, {1, "One"}, {2, "Two"}, {3, "Three"}}
                                       : std::map<int, QByteArray>{{0, "Radon"}, {2, "Thoron fast"}, {3, "Gamma long"}};
        EXPECT_EQ(onModule(), expected);
    }
}

namespace {

TZEMT_Cycle cycleNamed(const QString& name, int steps, int repetitions)
{
    TZEMT_Cycle c = sampleCycle(name, steps);
    c.CycleInformation.NumberOfRepeatations = repetitions;
    return c;
}

QStringList listEntries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "+" : "-");
    return out;
}

void clickListEntry(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

// A save or a write of the chart's edits that fails gives them back: the chart opens again with the cycles
// as the user left them (a list with its ticks too), and since they exist nowhere else now, leaving it asks
// first even before anything more is edited. A SAVE there then keeps them. The same for one cycle and for a
// list opened from a ".cyl", saved into a folder that cannot be written (a file stands where it would be,
// which holds for root too) or written to a module that does not answer.
TEST_F(CycleList, AFailedSaveOrWriteOpensTheChartAgainWithTheEdits)
{
    start();
    const QString folder = env.path(QStringLiteral("failed"));
    WriteTestFile(folder + QStringLiteral("/blocked"), "a file, not a folder");
    const QString pair = folder + QStringLiteral("/pair.cyl");
    writeArchive(pair, {{"2.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Two"), 1, 1), 0)},
                        {"4.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Four"), 2, 1), 0)}});
    const SimulatedModule::Handler writeHeader = module.handler(8);
    const QString discard = QStringLiteral("The save or write of %1 did not go through");
    struct Case {
        const char* what;
        bool list;
        bool upload;
    };
    const Case cases[] = {
        {"one cycle, saved", false, false},
        {"one cycle, written", false, true},
        {"a list, saved", true, false},
        {"a list, written", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.recorded.clear();
        module.setHandler(8, writeHeader);
        if (c.upload)
            module.setHandler(8, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
        const QString extension = c.list ? QStringLiteral(".cyl") : QStringLiteral(".cyc");
        const QString blocked = folder + QStringLiteral("/blocked/lost") + extension;
        const QString kept = folder + QStringLiteral("/kept%1").arg(++n) + extension;
        prompts.fileAnswers.clear();
        if (c.list)
            prompts.fileAnswers.enqueue(pair);
        if (!c.upload)
            prompts.fileAnswers.enqueue(blocked);
        prompts.fileAnswers.enqueue(kept);
        // Yes to the write; the failure and (a list) the list read after it; No to the discard question.
        if (c.upload)
            buttons(c.list ? std::initializer_list<int>{pbYes, pbOk, pbOk, pbNo} : std::initializer_list<int>{pbYes, pbOk, pbNo});
        else
            buttons({pbOk, pbNo});
        inputs({QStringLiteral("2")});

        ModalDriver script;
        script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
            sim::Type(w->CycleNameEdit, QStringLiteral("Night"));
            sim::Type(w->RepeatationsEdit, QStringLiteral("5"));
            if (c.list)
                w->CycleList->item(4)->setCheckState(Qt::Unchecked);
            (c.upload ? w->UploadButton : w->SaveButton)->click();
        });
        QString nameShown, repetitionsShown;
        QStringList entriesShown;
        bool held = false, stayed = false;
        script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
            nameShown = w->CycleNameEdit->text();
            repetitionsShown = w->RepeatationsEdit->text();
            entriesShown = c.list ? listEntries(w->CycleList).mid(0, 6) : QStringList();
            held = w->HoldsEdits();
            w->CancelButton->click(); // No: back to the chart
            stayed = w->isVisible();
            w->SaveButton->click();
        });
        (c.list ? window->OpenCycleButton : window->NewCycleButton)->click();

        EXPECT_EQ(script.pending(), 0);
        EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'|').toStdString();
        EXPECT_EQ(nameShown, QStringLiteral("Night"));
        EXPECT_EQ(repetitionsShown, QStringLiteral("5"));
        if (c.list) {
            EXPECT_EQ(entriesShown, (QStringList{"(0) not assigned-", "(1) not assigned-", "(2) Night+",
                                                 "(3) not assigned-", "(4) Four-", "(5) not assigned-"}));
        }
        EXPECT_TRUE(held);
        EXPECT_TRUE(stayed);
        EXPECT_FALSE(chart->isVisible());

        // What the user was told: the failure once, then the question before the cycles would go.
        const QStringList shown = prompts.messageTexts();
        ASSERT_GE(shown.size(), 2);
        if (c.upload) {
            EXPECT_EQ(shown.at(0), c.list ? QStringLiteral("Write cycles to module?: 2") : QStringLiteral("Write cycle to module?"));
            // A list's message also says which cycles the module did not get.
            EXPECT_EQ(shown.at(1), c.list ? messageOf(3) + QStringLiteral("\n\nNot written to the module:\n( 2) Night")
                                          : messageOf(3));
        } else if (c.list) {
            EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Failed not write to ") + blocked + QStringLiteral("!\n")))
                << shown.first().toStdString();
        } else {
            EXPECT_TRUE(shown.first().contains(blocked)) << shown.first().toStdString();
        }
        EXPECT_TRUE(shown.last().contains(c.list ? discard.arg("these cycles") : discard.arg("this cycle")))
            << shown.last().toStdString();
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const QString& t) { return t.contains(u"Discard"); }), 1);

        // The second SAVE kept the edits, a list only its ticked cycles.
        if (c.list) {
            const auto entries = archiveEntries(kept);
            ASSERT_EQ(entries.size(), 1u);
            ASSERT_TRUE(entries.count(QStringLiteral("2.cyc")));
            const QByteArray data = entries.at(QStringLiteral("2.cyc"));
            TZEMT_Cycle saved;
            ASSERT_TRUE(DecodeCycleFile(TByteSpan(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())),
                                        0, saved));
            EXPECT_EQ(saved.CycleInformation.Name, QStringLiteral("Night"));
            EXPECT_EQ(saved.CycleInformation.NumberOfRepeatations, 5);
        } else {
            TZEMT_Cycle saved;
            ASSERT_EQ(ReadCycleFile(kept, saved, 0).Result, 0);
            EXPECT_EQ(saved.CycleInformation.Name, QStringLiteral("Night"));
            EXPECT_EQ(saved.CycleInformation.NumberOfRepeatations, 5);
        }
        EXPECT_FALSE(QFileInfo::exists(blocked));
        // Nothing reached the module.
        EXPECT_TRUE(storedSlots().empty());
    }
}

namespace {

// The configuration program connected to the simulated module, its configuration read, quiet as it starts.
class CycleChartInQtsWindows : public ::testing::Test, protected ConfigurationProgramOnALine<QtsOwnPrompts> {
protected:
    void SetUp() override
    {
        module.configure([](Content& c) {
            c = SimulatedModule::typicalContent();
            c.ModuleID.CycleCountLimit = 8;
        });
        store.install(module);
        startProgram({}, 300);
        ASSERT_TRUE(connectLine());
        window->GetConfigurationButton->click();
        ASSERT_TRUE(window->NewCycleButton->isEnabled());
        module.clearRequests();
    }
    // The requests of one message type since the configuration was read.
    long requestsOf(uint8_t Message) const
    {
        const auto requests = module.requests();
        return std::count_if(requests.begin(), requests.end(), [&](const Bytes& r) { return r[0] == Message; });
    }
    // The next window is the question before the chart's edits are dropped: it is recorded as
    // "caption|text", with "*" after the caption where No is the default, and answered.
    void question(const std::function<void(QMessageBox*)>& Answer)
    {
        script.then<QMessageBox>([this, Answer](QMessageBox* box) {
            const QAbstractButton* no = box->button(QMessageBox::No);
            asked << box->windowTitle() + (no && box->defaultButton() == no ? QStringLiteral("*") : QString()) + u'|'
                         + box->text();
            Answer(box);
        });
    }
    static void pressKey(QWidget* Window, int Key) { QueueWindowSystemKey(Window, Key); }
    static void click(QWidget* Widget) { QueueWindowSystemClick(Widget, Widget->rect().center()); }
    static void click(QWidget* Widget, const QPoint& At) { QueueWindowSystemClick(Widget, At); }

    ModalDriver script;
    QStringList asked;
};

} // namespace

// The chart in the running program, the user's keys, clicks and close requests coming from the window
// system and the question in Qt's own box: a chart without edits closes at Escape at once; with edits,
// Escape, the window's close button and CANCEL each ask first, No (the default, also Enter or Escape in the
// question) going back to the chart with the edits as they were, and only Yes dropping them. The same in
// list mode, where the question names the cycles edited.
TEST_F(CycleChartInQtsWindows, LeavingTheChartWithEditsAsksFirst)
{
    script.then<TTimeChartWindow>([](TTimeChartWindow* chart) { pressKey(chart, Qt::Key_Escape); });
    window->NewCycleButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'|').toStdString();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(program->TimeChartWindow->isVisible());

    QStringList namesShown;
    script.then<TTimeChartWindow>([](TTimeChartWindow* chart) {
        sim::Type(chart->CycleNameEdit, QStringLiteral("Night"));
        pressKey(chart, Qt::Key_Escape);
    });
    question([](QMessageBox* box) { pressKey(box, Qt::Key_Return); });
    script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
        namesShown << w->CycleNameEdit->text();
        QueueWindowSystemClose(w);
    });
    question([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
        namesShown << w->CycleNameEdit->text();
        click(w->CancelButton);
    });
    question([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    window->NewCycleButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'|').toStdString();
    EXPECT_EQ(asked, QStringList(3, QStringLiteral("Discard changes*|Discard the changes to this cycle?\n\n"
                                                   "No: back to the chart.")));
    EXPECT_EQ(namesShown, QStringList(2, QStringLiteral("Night")));
    EXPECT_FALSE(program->TimeChartWindow->isVisible());
    EXPECT_EQ(requestsOf(8), 0);

    // A list from a cycle list file: looking at cycle 4 is no edit, changing its repetitions is.
    const QString pair = env.path(QStringLiteral("pair.cyl"));
    writeArchive(pair, {{"2.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Two"), 1, 1), 0)},
                        {"4.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Four"), 2, 1), 0)}});
    asked.clear();
    script.then<QFileDialog>([&](QFileDialog* dialog) {
        // The name typed into the dialog's name field, in the folder it shows.
        dialog->setDirectory(QFileInfo(pair).absolutePath());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QFileInfo(pair).fileName());
        QMetaObject::invokeMethod(dialog, "accept");
    });
    script.then<TTimeChartWindow>([](TTimeChartWindow* chart) {
        clickListEntry(chart->CycleList, 4);
        clickListEntry(chart->CycleList, 2);
        clickListEntry(chart->CycleList, 4);
        sim::Type(chart->RepeatationsEdit, QStringLiteral("9"));
        clickListEntry(chart->CycleList, 2);
        pressKey(chart, Qt::Key_Escape);
    });
    question([](QMessageBox* box) { pressKey(box, Qt::Key_Escape); });
    script.then<TTimeChartWindow>([](TTimeChartWindow* chart) { click(chart->CancelButton); });
    question([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    window->OpenCycleButton->click();
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'|').toStdString();
    EXPECT_EQ(asked, QStringList(2, QStringLiteral("Discard changes*|Discard the changes to these cycles?\n\n(4) Four\n\n"
                                                   "No: back to the chart.")));
    EXPECT_FALSE(program->TimeChartWindow->isVisible());
    EXPECT_EQ(requestsOf(8), 0);
}

// A No or a cancel on the way to an upload or a save of the chart's cycles, by the keys the user presses
// in Qt's own windows (Enter on the question before the write, where No is the default; Escape in the
// index box; Escape in the save dialog), brings the chart back with the edits as they were; they go only
// through the chart's own question. So for one cycle and for a list, with edits that never failed and
// with edits given back after a failed upload. A chart whose cycles the user did not change closes at
// once then. (These roads used to close the chart and drop the edits unasked.)
TEST_F(CycleChartInQtsWindows, ANoOrACancelOnTheWayToAnUploadOrASaveGivesTheEditsBack)
{
    const QString pair = env.path(QStringLiteral("pair.cyl"));
    writeArchive(pair, {{"2.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Two"), 1, 1), 0)},
                        {"4.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Four"), 2, 1), 0)}});
    const SimulatedModule::Handler writeHeader = module.handler(8);
    enum class Road { EnterOnTheWriteQuestion, EscapeInTheIndexBox, EscapeInTheSaveDialog };
    const struct {
        const char* what;
        Road road;
    } roads[] = {
        {"Enter on the question before the write", Road::EnterOnTheWriteQuestion},
        {"Escape in the index box", Road::EscapeInTheIndexBox},
        {"Escape in the save dialog", Road::EscapeInTheSaveDialog},
    };
    const struct {
        const char* what;
        bool edited;
        bool failedBefore;
    } histories[] = {
        {"edits that never failed", true, false},
        {"edits given back after a failed upload", true, true},
        {"no edits", false, false},
    };
    const QString discardOne = QStringLiteral("Discard changes*|The save or write of this cycle did not go through: the "
                                              "chart alone holds it as edited. Discard it?\n\nNo: back to the chart.");
    const QString discardList =
        QStringLiteral("Discard changes*|The save or write of these cycles did not go through as a whole: the chart "
                       "alone holds them as edited:\n\n(2) Night\n(4) Four\n\nDiscard them?\n\nNo: back to the chart.");
    for (const bool list : {false, true})
        for (const auto& road : roads)
            for (const auto& history : histories) {
                // A list has no index box: its cycles go under their own indexes.
                if (list && road.road == Road::EscapeInTheIndexBox)
                    continue;
                SCOPED_TRACE(std::string(list ? "a list, " : "one cycle, ") + road.what + ", " + history.what);
                const bool upload = road.road != Road::EscapeInTheSaveDialog;
                module.setHandler(8, writeHeader);
                if (history.failedBefore)
                    module.setHandler(8, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(); });
                asked.clear();
                QStringList failures, namesShown;
                bool heldEdits = false;

                if (list)
                    script.then<QFileDialog>([&](QFileDialog* dialog) {
                        sim::TypeIntoFileDialog(dialog, QFileInfo(pair).absolutePath(), QFileInfo(pair).fileName());
                    });
                QPushButton* TTimeChartWindow::*button = upload ? &TTimeChartWindow::UploadButton : &TTimeChartWindow::SaveButton;
                script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
                    if (history.edited)
                        sim::Type(w->CycleNameEdit, QStringLiteral("Night"));
                    click(history.failedBefore ? w->UploadButton : w->*button);
                });
                if (history.failedBefore) {
                    question([](QMessageBox* box) { click(box->button(QMessageBox::Yes)); });
                    if (!list)
                        script.then<QInputDialog>([](QInputDialog* box) {
                            QueueWindowSystemTyping(box, QStringLiteral("2"));
                            pressKey(box, Qt::Key_Return);
                        });
                    script.then<QMessageBox>([&](QMessageBox* box) {
                        failures << box->text();
                        pressKey(box, Qt::Key_Return);
                    });
                    script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
                        namesShown << w->CycleNameEdit->text();
                        click(w->*button);
                    });
                }
                switch (road.road) {
                case Road::EnterOnTheWriteQuestion:
                    question([](QMessageBox* box) { pressKey(box, Qt::Key_Return); });
                    break;
                case Road::EscapeInTheIndexBox:
                    question([](QMessageBox* box) { click(box->button(QMessageBox::Yes)); });
                    script.then<QInputDialog>([](QInputDialog* box) { pressKey(box, Qt::Key_Escape); });
                    break;
                case Road::EscapeInTheSaveDialog:
                    script.then<QFileDialog>([](QFileDialog* dialog) { pressKey(dialog, Qt::Key_Escape); });
                    break;
                }
                // Back in the chart: the user leaves it, and drops the edits when asked.
                script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
                    namesShown << w->CycleNameEdit->text();
                    heldEdits = w->HoldsEdits();
                    click(w->CancelButton);
                });
                if (history.edited)
                    question([](QMessageBox* box) { click(box->button(QMessageBox::Yes)); });
                (list ? window->OpenCycleButton : window->NewCycleButton)->click();

                ASSERT_EQ(script.pending(), 0);
                ASSERT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'|').toStdString();
                const QString shown = history.edited ? QStringLiteral("Night") : list ? QStringLiteral("Two")
                                                                                      : QStringLiteral("New Cycle");
                EXPECT_EQ(namesShown, QStringList(history.failedBefore ? 2 : 1, shown));
                EXPECT_EQ(heldEdits, history.edited);
                QStringList expected;
                if (history.failedBefore || road.road != Road::EscapeInTheSaveDialog)
                    expected << (list ? QStringLiteral("Data transfer*|Write cycles to module?: 2, 4")
                                      : QStringLiteral("Data transfer*|Write cycle to module?"));
                if (history.failedBefore && road.road != Road::EscapeInTheSaveDialog)
                    expected << expected.last();
                if (history.edited)
                    expected << (list ? discardList : discardOne);
                EXPECT_EQ(asked, expected);
                EXPECT_EQ(failures.size(), history.failedBefore ? 1 : 0);
                if (!failures.isEmpty()) {
                    EXPECT_TRUE(failures.first().startsWith(messageOf(3))) << failures.first().toStdString();
                }
                EXPECT_FALSE(program->TimeChartWindow->isVisible());
                // Nothing written anywhere.
                EXPECT_TRUE(store.state().Cycles.empty());
                EXPECT_EQ(QDir(env.root()).entryList({QStringLiteral("*.cyc"), QStringLiteral("*.cyl")}, QDir::Files),
                          QStringList{QStringLiteral("pair.cyl")});
            }
}

// In the chart of a cycle list file, with the user's clicks and keys coming from the window system and the
// questions in Qt's own boxes: Space on the entry of the cycle being edited unticks it and nothing more, the
// chart goes on showing it with its edits. SAVE or UPLOLAD then leaves that edited cycle out only after the
// chart's own question: No (the default, also Return) goes back to the chart with the edits and the ticks as
// they were, Yes hands back the ticked cycles alone.
TEST_F(CycleChartInQtsWindows, AnEditedCycleLeftUntickedIsLeftOutOnlyAfterTheChartsQuestion)
{
    const QString pair = env.path(QStringLiteral("pair.cyl"));
    writeArchive(pair, {{"2.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Two"), 1, 1), 0)},
                        {"4.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Four"), 2, 1), 0)}});
    const QString leftOut = QStringLiteral("Discard changes*|These cycles hold changes but are not ticked, so they are "
                                           "left out and their changes are lost:\n\n(4) Four\n\nLeave them out?\n\n"
                                           "No: back to the chart.");
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "UPLOLAD" : "SAVE");
        asked.clear();
        QStringList shown;
        const auto look = [&shown](TTimeChartWindow* w) {
            shown << w->CycleID->text() + u' ' + w->CycleNameEdit->text() + u' ' + w->RepeatationsEdit->text() + u' '
                         + listEntries(w->CycleList).mid(2, 3).join(u' ');
        };
        const QString kept = env.path(QStringLiteral("kept.cyl"));
        script.then<QFileDialog>([&](QFileDialog* dialog) {
            sim::TypeIntoFileDialog(dialog, QFileInfo(pair).absolutePath(), QFileInfo(pair).fileName());
        });
        script.then<TTimeChartWindow>([](TTimeChartWindow* w) {
            clickListEntry(w->CycleList, 4);
            sim::Type(w->RepeatationsEdit, QStringLiteral("9"));
            QListWidget* list = w->CycleList;
            click(list->viewport(), list->visualItemRect(list->item(4)).center());
            pressKey(w, Qt::Key_Space);
        });
        script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
            look(w);
            click(upload ? w->UploadButton : w->SaveButton);
        });
        question([](QMessageBox* box) { pressKey(box, Qt::Key_Return); });
        script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
            look(w);
            click(upload ? w->UploadButton : w->SaveButton);
        });
        question([](QMessageBox* box) { click(box->button(QMessageBox::Yes)); });
        if (upload)
            question([](QMessageBox* box) { click(box->button(QMessageBox::Yes)); });
        else
            script.then<QFileDialog>([&](QFileDialog* dialog) {
                sim::TypeIntoFileDialog(dialog, QFileInfo(kept).absolutePath(), QFileInfo(kept).fileName());
            });
        window->OpenCycleButton->click();

        ASSERT_EQ(script.pending(), 0);
        ASSERT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'|').toStdString();
        EXPECT_EQ(shown, QStringList(2, QStringLiteral("4 Four 9 (2) Two+ (3) not assigned- (4) Four-")));
        QStringList expected{leftOut, leftOut};
        if (upload)
            expected << QStringLiteral("Data transfer*|Write cycles to module?: 2");
        EXPECT_EQ(asked, expected);
        EXPECT_FALSE(program->TimeChartWindow->isVisible());
        // Only the ticked cycle went.
        if (upload) {
            std::vector<int> written;
            for (const auto& entry : store.state().Cycles)
                written.push_back(entry.first);
            EXPECT_EQ(written, std::vector<int>{2});
        } else {
            const auto entries = archiveEntries(kept);
            EXPECT_EQ(entries.size(), 1u);
            EXPECT_TRUE(entries.count(QStringLiteral("2.cyc")));
        }
    }
}

// A No or a cancel on the way to an upload or a save of a list brings the chart back on the cycle the user
// was editing, not on the list's first.
TEST_F(CycleChartInQtsWindows, AListGivenBackShowsTheCycleBeingEdited)
{
    const QString pair = env.path(QStringLiteral("pair.cyl"));
    writeArchive(pair, {{"2.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Two"), 1, 1), 0)},
                        {"4.cyc", EncodeCycleFile(cycleNamed(QStringLiteral("Four"), 2, 1), 0)}});
    for (const bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "Return on the question before the write" : "Escape in the save dialog");
        QStringList shown;
        script.then<QFileDialog>([&](QFileDialog* dialog) {
            sim::TypeIntoFileDialog(dialog, QFileInfo(pair).absolutePath(), QFileInfo(pair).fileName());
        });
        script.then<TTimeChartWindow>([upload](TTimeChartWindow* w) {
            clickListEntry(w->CycleList, 4);
            sim::Type(w->CycleNameEdit, QStringLiteral("Night"));
            click(upload ? w->UploadButton : w->SaveButton);
        });
        if (upload)
            question([](QMessageBox* box) { pressKey(box, Qt::Key_Return); });
        else
            script.then<QFileDialog>([](QFileDialog* dialog) { pressKey(dialog, Qt::Key_Escape); });
        script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
            shown << w->CycleID->text() + u' ' + w->CycleNameEdit->text();
            click(w->CancelButton);
        });
        question([](QMessageBox* box) { click(box->button(QMessageBox::Yes)); });
        window->OpenCycleButton->click();

        ASSERT_EQ(script.pending(), 0);
        ASSERT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'|').toStdString();
        EXPECT_EQ(shown, QStringList{QStringLiteral("4 Night")});
        EXPECT_TRUE(store.state().Cycles.empty());
    }
}

// What the chart's component dialogs changed reaches the window's configuration only with the cycle: dropped
// with the chart's edits after a No to the write, kept once the cycle is saved.
TEST_F(CycleChartInQtsWindows, AComponentEditedFromTheChartReachesTheConfigurationOnlyWithTheCycle)
{
    // The analog input takes part in cycles: the chart's first row under its header.
    module.configure([](Content& c) { c.Components[1].ComponentAvailability |= 0x02; });
    window->GetConfigurationButton->click();
    const TZEMT_Configuration before = window->ZMTConfiguration;
    const QString kept = env.path(QStringLiteral("kept.cyc"));
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved" : "a No to the write");
        asked.clear();
        bool heldEdits = false;
        script.then<TTimeChartWindow>([](TTimeChartWindow* w) {
            const TTimeChartGeometry g = w->ChartGeometry();
            click(w->TimeChart, QPoint(3, g.OffsetY + g.ComponentSpace + g.ComponentSpace / 2));
        });
        script.then<TAIN_ConfigurationWindow>([](TAIN_ConfigurationWindow* d) {
            sim::Type(d->SensorEdit, QStringLiteral("Radon"));
            click(d->OKButton);
        });
        script.then<TTimeChartWindow>([&](TTimeChartWindow* w) {
            heldEdits = w->HoldsEdits();
            click(saved ? w->SaveButton : w->UploadButton);
        });
        if (saved) {
            script.then<QFileDialog>([&](QFileDialog* dialog) {
                sim::TypeIntoFileDialog(dialog, QFileInfo(kept).absolutePath(), QFileInfo(kept).fileName());
            });
        } else {
            question([](QMessageBox* box) { pressKey(box, Qt::Key_Return); });
            script.then<TTimeChartWindow>([](TTimeChartWindow* w) { click(w->CancelButton); });
            question([](QMessageBox* box) { click(box->button(QMessageBox::Yes)); });
        }
        window->NewCycleButton->click();
        ASSERT_EQ(script.pending(), 0);
        ASSERT_TRUE(script.unexpected.isEmpty()) << script.unexpected.join(u'|').toStdString();
        EXPECT_TRUE(heldEdits);
        const TZEMT_Configuration& after = window->ZMTConfiguration;
        EXPECT_EQ(after.ZEMT_Components[1] == before.ZEMT_Components[1], !saved);
        TZEMT_Configuration others = after;
        others.ZEMT_Components[1] = before.ZEMT_Components[1];
        EXPECT_TRUE(others == before);
        EXPECT_EQ(QFileInfo::exists(kept), saved);
    }
}
