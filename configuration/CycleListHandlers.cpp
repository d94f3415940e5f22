#include "CycleListHandlers.h"

#include "Application.h"
#include "Exceptions.h"
#include "ExchangeBusy.h"
#include "Format.h"
#include "ItemViewKeys.h"
#include "ProgramEnd.h"
#include "Prompt.h"
#include "TTimeChartWindow.h"
#include "TZMT_ManagerWindow.h"
#include "ZEMT_Access.h"
#include "ZEMT_CycleFile.h"
#include "ZEMT_Errors.h"
#include "styleconfig.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStringList>
#include <QToolButton>

namespace {

const QString Quote = QStringLiteral("\"");
// An archive with many refused entries is reported in one message; the first ones are named.
constexpr int MaxReportedRefusals = 20;

// Five characters before a cycle's name in the list: "( 3) " and "(12) ".
QString entryPrefix(int Index)
{
    return Index <= 9 ? QStringLiteral("( %1) ").arg(Index) : QStringLiteral("(%1) ").arg(Index);
}

// The cycles as the list names them, one a line.
QString cycleNames(const TCycleDictionary& Cycles)
{
    QStringList names;
    for (const auto& [key, cycle] : Cycles)
        names << entryPrefix(key) + cycle.CycleInformation.Name;
    return names.join(QLatin1Char('\n'));
}

QString cycleNames(const std::map<int, QString>& Names)
{
    QStringList names;
    for (const auto& [index, name] : Names)
        names << entryPrefix(index) + name;
    return names.join(QLatin1Char('\n'));
}

bool askYesNo(const QString& Caption, const QString& Text)
{
    return Prompts().messageBox(Caption, Text, PromptKind::Warning, pbYes | pbNo | pbDefaultNo) == pbYes;
}

QString keyList(const TCycleDictionary& Cycles)
{
    QStringList keys;
    for (const auto& entry : Cycles)
        keys << QString::number(entry.first);
    return keys.join(QStringLiteral(", "));
}

// Each command of the group, from the click to its last message, is one exchange of the program: it starts
// nothing while another exchange holds the line, and a close of the window cancels all of it, the list
// read after a write included.
std::function<void()> asExchange(std::function<void()> Command)
{
    return [Command = std::move(Command)] {
        const TExchangeBusy busy;
        if (busy.Acquired())
            Command();
    };
}

} // namespace

TCycleListHandlers::TCycleListHandlers(TZMT_ManagerWindow& Window, TTimeChartWindow& Chart)
    : QObject(&Window), m_window(Window), m_chart(Chart)
{
    m_window.PlugIn(m_window.LoadCyclesButton, asExchange([this] { LoadCycles(); }));
    m_window.PlugIn(m_window.NewCycleButton, asExchange([this] { EditNewCycle(); }));
    m_window.PlugIn(m_window.OpenCycleButton, asExchange([this] { OpenCycle(); }));
    m_window.PlugIn(m_window.ClearCyclesButton, asExchange([this] { ClearAllCycles(); }));
    m_window.PlugIn(m_window.SaveCycleButton, asExchange([this] { SaveCycleList(); }));
    m_window.PlugIn(m_window.DeleteSingleCycleButton, asExchange([this] { DeleteSingleCycleButtonClick(); }));
    connect(m_window.CyclesListBox, &QListWidget::itemClicked, this, asExchange([this] { EditCycle(); }));
    // Return or Space on an entry reads it as a click does.
    OnItemKeys(m_window.CyclesListBox, {Qt::Key_Return, Qt::Key_Space}, asExchange([this] { EditCycle(); }));
    connect(&m_window, &TZMT_ManagerWindow::ModuleChanged, this, [this] { forgetCycles(); });
}

QString TCycleListHandlers::translated(const char* Text) const
{
    return m_window.Translator1.translate(QString::fromLatin1(Text));
}

QString TCycleListHandlers::EntryText(int Index, const TCycleInformation& Header) const
{
    return entryPrefix(Index) + (Header.Valid == 1 ? Header.Name : translated("not assigned"));
}

// ---- the list

void TCycleListHandlers::LoadCycles()
{
    TZEMT_CycleInformationList list;
    uint8_t result = 0;
    CmdGetCycleInformationList(GetComPort(), list, result);
    // Cancelled by the close of the window: the program is ending, and nothing more is shown.
    if (result == TransferCancelled)
        return;
    QListWidget* box = m_window.CyclesListBox;
    if (result == 0) {
        // Qt draws every script in any font; the Cyrillic character set needs no font of its own.
        box->clear();
        // The headers sit at their slot numbers; a slot the module skipped counts as not assigned, so
        // that every entry stays at its cycle index.
        int count = std::min<int>(list.NumberOfItems, MaxCycleHeaders);
        for (int i = 0; i < MaxCycleHeaders; ++i)
            if (list.List[size_t(i)].Valid == 1)
                count = std::max(count, i + 1);
        for (int i = 0; i < count; ++i) {
            const TCycleInformation& header = list.List[size_t(i)];
            auto* item = new QListWidgetItem(EntryText(i, header), box);
            item->setData(IndexRole, i);
            item->setData(AssignedRole, header.Valid == 1);
            item->setData(NameRole, header.Name);
        }
    }
    if (box->count() > 0)
        m_window.SetButtonEnabled(m_window.SaveCycleButton, true);
    m_window.ShowOperationResult(result, translated("Cycle information list loaded"), true);
}

void TCycleListHandlers::forgetCycles()
{
    m_window.CyclesListBox->clear();
    m_window.SetButtonEnabled(m_window.SaveCycleButton, false);
    m_window.SetButtonEnabled(m_window.DeleteSingleCycleButton, false);
}

int TCycleListHandlers::selectedIndex() const
{
    const QListWidgetItem* item = m_window.CyclesListBox->currentItem();
    return item && item->isSelected() ? item->data(IndexRole).toInt() : -1;
}

bool TCycleListHandlers::selectedAssigned() const
{
    const QListWidgetItem* item = m_window.CyclesListBox->currentItem();
    return item && item->isSelected() && item->data(AssignedRole).toBool();
}

std::vector<int> TCycleListHandlers::assignedIndexes() const
{
    std::vector<int> indexes;
    for (int row = 0; row < m_window.CyclesListBox->count(); ++row) {
        const QListWidgetItem* item = m_window.CyclesListBox->item(row);
        if (item->data(AssignedRole).toBool())
            indexes.push_back(item->data(IndexRole).toInt());
    }
    return indexes;
}

uint8_t TCycleListHandlers::cyclesOnModule(std::map<int, QString>& Held) const
{
    Held.clear();
    TZEMT_CycleInformationList list;
    uint8_t result = 0;
    CmdGetCycleInformationList(GetComPort(), list, result);
    if (result == 0)
        for (int i = 0; i < MaxCycleHeaders; ++i)
            if (list.List[size_t(i)].Valid == 1)
                Held[i] = list.List[size_t(i)].Name;
    return result;
}

bool TCycleListHandlers::mayReplace(const std::vector<int>& Indexes, uint8_t& Result)
{
    std::map<int, QString> held;
    Result = cyclesOnModule(held);
    if (Result == TransferCancelled)
        return false;
    if (Result != 0) {
        ShowErrorMessage(Result, QString());
        return false;
    }
    std::map<int, QString> replaced;
    for (int index : Indexes)
        if (held.count(index))
            replaced[index] = held.at(index);
    if (replaced.empty())
        return true;
    const QString question = replaced.size() == 1 ? translated("Replace this cycle on the module?")
                                                  : translated("Replace these cycles on the module?");
    return askYesNo(translated("Data transfer"), question + QStringLiteral("\n\n") + cycleNames(replaced));
}

void TCycleListHandlers::EditCycle()
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    const QListWidgetItem* item = m_window.CyclesListBox->currentItem();
    TZEMT_Cycle cycle;
    if (item->data(AssignedRole).toBool()) {
        m_window.SetButtonEnabled(m_window.DeleteSingleCycleButton, true);
        const QString name = item->data(NameRole).toString();
        if (!askYesNo(translated("Data transfer"),
                      translated("Read cycle ") + Quote + name + Quote + translated(" from module?")))
            return;
        uint8_t result = 0;
        CmdReadCycle(GetComPort(), uint8_t(index), cycle, result);
        if (result == TransferCancelled)
            return;
        m_window.ShowOperationResult(result, translated("Cycle information has been read"), true);
        // The chart shows what was read, and not to a program that was closed meanwhile.
        if (result != 0 || !ProgramEnd::MayAskUser())
            return;
    } else {
        m_window.SetButtonEnabled(m_window.DeleteSingleCycleButton, false);
        if (!askYesNo(translated("Data transfer"), translated("Create New cycle #") + Quote + QString::number(index)
                                                       + Quote + translated(" on module?")))
            return;
        // An empty record: the chart fills in a new cycle's defaults.
        cycle.CycleInformation.Valid = 0;
    }
    editListedCycle(index, cycle);
}

void TCycleListHandlers::editListedCycle(int Index, TZEMT_Cycle& Cycle)
{
    m_chart.CycleID->setText(QString::number(Index));
    m_chart.CycleID->show();
    m_chart.ResizeView();
    editSingleCycle(Cycle, true);
    m_chart.CycleID->hide();
    m_chart.ResizeView();
}

void TCycleListHandlers::editSingleCycle(TZEMT_Cycle& Cycle, bool ReloadAfterWrite)
{
    TZEMT_Configuration& record = m_window.ZMTConfiguration;
    // The chart edits a copy of the record (the component dialogs opened from it change the copy), which
    // the record takes once the cycle went where the user sent it: edits dropped in the chart leave it as
    // it was.
    TZEMT_Configuration module = record;
    TChartRoad road;
    for (;;) {
        uint8_t action = TTimeChartWindow::NoAction;
        m_chart.ShowTimeChart(module, Cycle, action, &m_window.DisplayNames, &road);
        TDelivery delivery = TDelivery::Done;
        if (action == TTimeChartWindow::UploadAction) {
            bool declined = false;
            const uint8_t result = WriteCycleToModule(module.ZEMT_ModuleID.CycleCountLimit, Cycle, &declined);
            if (result == TransferCancelled) {
                record = module;
                return;
            }
            if (ReloadAfterWrite)
                LoadCycles();
            delivery = result != 0 ? TDelivery::Failed : declined ? TDelivery::Declined : TDelivery::Done;
        } else if (action == TTimeChartWindow::SaveAction) {
            delivery = deliveryOf(SaveCycleFile(Cycle, module.ZEMT_ModuleID.Language));
        } else {
            return;
        }
        // Nor to a program that was closed meanwhile.
        if (delivery == TDelivery::Done || !ProgramEnd::MayAskUser()) {
            record = module;
            return;
        }
        chartAgain(road, delivery);
    }
}

void TCycleListHandlers::editCycleList(TCycleDictionary& Cycles)
{
    TZEMT_Configuration& record = m_window.ZMTConfiguration;
    TZEMT_Configuration module = record;
    // Opened again, the list shows as the user left it, unticked cycles included.
    TChartRoad road;
    for (;;) {
        uint8_t action = TTimeChartWindow::NoAction;
        m_chart.ShowTimeChartList(module, Cycles, action, &m_window.DisplayNames, &road);
        TDelivery delivery = TDelivery::Done;
        if (action == TTimeChartWindow::UploadAction) {
            bool declined = false;
            const uint8_t result = WriteCyclesToModule(Cycles, &declined);
            if (result == TransferCancelled) {
                record = module;
                return;
            }
            LoadCycles();
            delivery = result != 0 ? TDelivery::Failed : declined ? TDelivery::Declined : TDelivery::Done;
        } else if (action == TTimeChartWindow::SaveAction) {
            delivery = deliveryOf(SaveCycleListFile(Cycles, module.ZEMT_ModuleID.Language));
        } else {
            return;
        }
        if (delivery == TDelivery::Done || !ProgramEnd::MayAskUser()) {
            record = module;
            return;
        }
        Cycles = road.Cycles;
        chartAgain(road, delivery);
    }
}

TCycleListHandlers::TDelivery TCycleListHandlers::deliveryOf(TSaveOutcome Outcome)
{
    switch (Outcome) {
    case TSaveOutcome::Saved:
        return TDelivery::Done;
    case TSaveOutcome::Cancelled:
        return TDelivery::Declined;
    case TSaveOutcome::Failed:
        break;
    }
    return TDelivery::Failed;
}

void TCycleListHandlers::chartAgain(TChartRoad& Road, TDelivery Delivery)
{
    // After a failure the chart alone holds what it handed over (a write may have left the slot it came
    // from half written). A No or a cancel on the way changed nothing anywhere: the chart holds edits
    // kept nowhere else only where it held edits.
    if (Delivery == TDelivery::Failed || Road.HeldEdits)
        Road.KeptNowhereElse = true;
}

void TCycleListHandlers::EditNewCycle()
{
    // A new cycle has no index yet: none is proposed when it is written, not that of a cycle shown before.
    m_chart.CycleID->hide();
    m_chart.ResizeView();
    TZEMT_Cycle cycle;
    cycle.CycleInformation.Valid = 0;
    editSingleCycle(cycle, false);
}

// ---- writing

uint8_t TCycleListHandlers::WriteCycleToModule(uint8_t CycleCountLimit, const TZEMT_Cycle& Cycle, bool* Declined)
{
    if (Declined)
        *Declined = false;
    const auto decline = [Declined] {
        if (Declined)
            *Declined = true;
        return uint8_t(0);
    };
    if (!askYesNo(translated("Data transfer"), translated("Write cycle to module?")))
        return decline();

    // The index the cycle was read from, when the chart shows it.
    QString answer;
    if (!m_chart.CycleID->isHidden()) {
        bool ok = false;
        const int proposed = m_chart.CycleID->text().trimmed().toInt(&ok);
        answer = QString::number(ok ? proposed : 0);
    }
    const QString prompt = translated("Cycle index (0..") + QString::number(int(CycleCountLimit) - 1) + QStringLiteral("):");
    int index = -1;
    for (;;) {
        if (!Prompts().inputQuery(translated("Upload cycle"), prompt, answer))
            return decline();
        // An answer that is no number is asked again like one out of range: it must never pick a slot
        // the user did not name, whose cycle the write would replace.
        bool ok = false;
        index = answer.trimmed().toInt(&ok);
        if (ok && index >= 0 && index < int(CycleCountLimit))
            break;
        ShowMessage(translated("Invalid cycle index! Select a value within the valid range."));
    }

    uint8_t result = 0;
    if (!mayReplace({index}, result)) {
        if (result == 0)
            decline();
    } else {
        CmdWriteCycle(GetComPort(), uint8_t(index), Cycle, result);
        if (result != TransferCancelled)
            m_window.ShowOperationResult(result, translated("Cycle information has been written"), true);
    }
    // Stopped by the program's close: the chart has closed, and its cycle is held here alone.
    if (result == TransferCancelled)
        offerUploadForFile({{index, Cycle}});
    return result;
}

bool TCycleListHandlers::writeCycles(const TCycleDictionary& Cycles, uint8_t& Result, TCycleDictionary& NotWritten,
                                     bool AskBeforeReplacing, bool* Declined)
{
    if (Declined)
        *Declined = false;
    Result = 0;
    NotWritten.clear();
    if (!askYesNo(translated("Data transfer"), translated("Write cycles to module?") + QStringLiteral(": ") + keyList(Cycles))) {
        if (Declined)
            *Declined = true;
        return false;
    }
    if (AskBeforeReplacing) {
        std::vector<int> keys;
        for (const auto& entry : Cycles)
            keys.push_back(entry.first);
        if (!mayReplace(keys, Result)) {
            NotWritten = Cycles;
            if (Declined)
                *Declined = Result == 0;
            return Result != 0;
        }
    }

    QLabel* status = m_window.ComLabel;
    const QString writing = translated("Writing Cycle with the following ID:");
    const TCycleSequenceResult r = WriteCycles(GetComPort(), Cycles, [&](int Key) {
        status->setText(writing + QString::number(Key));
        status->repaint();
    });
    status->clear();
    Result = r.Result;
    if (r.Result != 0)
        for (const auto& [key, cycle] : Cycles)
            if (key >= r.FailedIndex)
                NotWritten[key] = cycle;
    if (r.Result == TransferCancelled)
        return true;
    if (r.Result == 0) {
        m_window.ShowOperationResult(Result, translated("Cycle information has been written"), true);
        return true;
    }
    // Stopped part-way: the user learns which cycles the module has now and which it has not.
    QStringList parts;
    if (const auto error = ErrorMessageText(r.Result, QString()))
        parts << *error;
    TCycleDictionary written;
    for (const auto& [key, cycle] : Cycles)
        if (!NotWritten.count(key))
            written[key] = cycle;
    if (!written.empty())
        parts << translated("Written to the module:") + QLatin1Char('\n') + cycleNames(written);
    parts << translated("Not written to the module:") + QLatin1Char('\n') + cycleNames(NotWritten);
    ShowMessage(parts.join(QStringLiteral("\n\n")));
    return true;
}

uint8_t TCycleListHandlers::WriteCyclesToModule(const TCycleDictionary& Cycles, bool* Declined)
{
    uint8_t result = 0;
    TCycleDictionary notWritten;
    writeCycles(Cycles, result, notWritten, true, Declined);
    if (result == TransferCancelled && !notWritten.empty())
        offerUploadForFile(notWritten);
    return result;
}

// ---- files

TCycleListHandlers::TSaveOutcome TCycleListHandlers::SaveCycleFile(const TZEMT_Cycle& Cycle, uint8_t Language)
{
    const QString proposal = TDMStyleConfig::sanitizeFileName(
        ProposedCycleFileName(m_window.ZMTConfiguration, Cycle.CycleInformation.Name, GetSoftwareVersionText()));
    QString fileName =
        Prompts().saveFileName(translated("Save"), proposal, translated("ZMT cycle definition files (*.cyc)|*.cyc"),
                               QStringLiteral(".cyc"));
    if (fileName.isEmpty())
        return TSaveOutcome::Cancelled;
    const TCycleFileResult r = ::SaveCycleFile(fileName, Cycle, Language);
    if (r.Result != 0)
        ShowException(EInOutError(r.Reason));
    return r.Result != 0 ? TSaveOutcome::Failed : TSaveOutcome::Saved;
}

TCycleListHandlers::TSaveOutcome TCycleListHandlers::SaveCycleListFile(const TCycleDictionary& Cycles,
                                                                       uint8_t Language)
{
    QString fileName =
        Prompts().saveFileName(translated("Save"), QString(), translated("ZMT cycle definition list files (*.cyl)|*.cyl"),
                               QStringLiteral(".cyl"));
    if (fileName.isEmpty())
        return TSaveOutcome::Cancelled;
    const TCycleFileResult r = SaveCycleArchive(fileName, Cycles, Language);
    if (r.Result == 0)
        return TSaveOutcome::Saved;
    ShowMessage(translated("Failed not write to ") + fileName + QStringLiteral("!\n") + r.Reason);
    return TSaveOutcome::Failed;
}

uint8_t TCycleListHandlers::OpenCycleFiles(TCycleDictionary& Cycles, uint8_t Language)
{
    Cycles.clear();
    const QString fileName =
        Prompts().openFileName(translated("Open"), QString(), translated("ZMT cycle definition files (*.cyc)|*.cyc;*.cyl"));
    if (fileName.isEmpty())
        return 1;

    TCycleFilesContents contents = ReadCycleFiles(fileName, Language);
    switch (CycleFileKindOf(fileName)) {
    case TCycleFileKind::None:
        return contents.Result;
    case TCycleFileKind::Cycle:
        if (contents.Result == 3)
            ShowException(EInOutError(QStringLiteral("The file %1 cannot be opened.").arg(fileName)));
        else if (contents.Result != 0)
            ShowException(EInOutError(contents.Reason));
        break;
    case TCycleFileKind::CycleList:
        if (!contents.Reason.isEmpty())
            ShowMessage(translated("Error while trying to Open the File: ") + fileName + QStringLiteral("(")
                        + contents.Reason + QStringLiteral(")"));
        if (!contents.Refusals.empty()) {
            // Entries that are no plain "<index>.cyc", a second one for an index, or damaged ones: none of
            // them is read, and none reaches the file system.
            QStringList lines;
            for (const TCycleArchiveRefusal& refusal : contents.Refusals) {
                if (lines.size() == MaxReportedRefusals) {
                    lines << QStringLiteral("...");
                    break;
                }
                const QString stem = refusal.EntryName.endsWith(QStringLiteral(".cyc"))
                                         ? refusal.EntryName.chopped(4)
                                         : refusal.EntryName;
                lines << translated("Error while trying to Open Cycle #") + QuotedExcerpt(stem) + QStringLiteral(": ")
                             + m_window.Translator1.translate(CycleArchiveRefusalText(refusal.Why));
            }
            ShowMessage(lines.join(QLatin1Char('\n')));
        }
        break;
    }
    Cycles = std::move(contents.Cycles);
    return contents.Result;
}

void TCycleListHandlers::OpenCycle()
{
    TZEMT_Configuration& record = m_window.ZMTConfiguration;
    TCycleDictionary cycles;
    if (OpenCycleFiles(cycles, record.ZEMT_ModuleID.Language) != 0)
        return;
    if (cycles.empty()) {
        ShowMessage(QStringLiteral("No Cycle Found"));
        return;
    }
    if (cycles.size() == 1) {
        const int key = cycles.begin()->first;
        TZEMT_Cycle cycle = cycles.begin()->second;
        if (key != -1) {
            // Proposed when the cycle is written; the field stays shown afterwards.
            m_chart.CycleID->setText(QString::number(key));
            m_chart.CycleID->show();
        } else {
            // A file without an index: none is proposed, not that of a cycle shown before.
            m_chart.CycleID->hide();
        }
        m_chart.ResizeView();
        editSingleCycle(cycle, true);
        return;
    }
    editCycleList(cycles);
}

void TCycleListHandlers::SaveCycleList()
{
    const TZEMT_Configuration& record = m_window.ZMTConfiguration;
    const QString proposal =
        TDMStyleConfig::sanitizeFileName(ProposedCycleListFileName(record, GetSoftwareVersionText()));
    QString fileName =
        Prompts().saveFileName(translated("Save"), proposal, translated("ZMT cycle definition list files (*.cyl)|*.cyl"),
                               QStringLiteral(".cyl"));
    if (fileName.isEmpty())
        return;

    // Only what the list holds now, each cycle freshly read: a cycle that cannot be read is reported
    // and no archive is written, rather than one holding a cycle that is not the module's.
    TCycleDictionary cycles;
    const TCycleSequenceResult r = ReadCycles(GetComPort(), assignedIndexes(), cycles);
    if (r.Result == TransferCancelled)
        return;
    if (r.Result != 0) {
        ShowErrorMessage(r.Result, QString());
        return;
    }
    const TCycleFileResult saved = SaveCycleArchive(fileName, cycles, record.ZEMT_ModuleID.Language);
    if (saved.Result != 0)
        ShowMessage(translated("Failed not write to ") + fileName + QStringLiteral("!\n") + saved.Reason);
}

// ---- clearing and deleting

void TCycleListHandlers::ClearAllCycles()
{
    if (!askYesNo(translated("Clear cycles"), translated("Clear all stored cycles?")))
        return;
    uint8_t result = 0;
    CmdClearCycles(GetComPort(), result);
    if (result == TransferCancelled)
        return;
    m_window.ShowOperationResult(result, translated("All stored cycles removed"), false);
    LoadCycles();
    m_window.SetButtonEnabled(m_window.DeleteSingleCycleButton, false);
}

void TCycleListHandlers::DeleteSingleCycleButtonClick()
{
    const int index = selectedIndex();
    if (index < 0) {
        m_window.SetButtonEnabled(m_window.DeleteSingleCycleButton, false);
        return;
    }
    if (!selectedAssigned())
        return;
    const QString indexText = QString::number(index);
    // All cycles are cleared and the others written back: which others there are, the module tells now.
    // The list may be older (a new cycle is written without reloading it, another program may have
    // changed the module), and what it does not show would be lost unsaid.
    std::map<int, QString> others;
    const uint8_t listed = cyclesOnModule(others);
    if (listed == TransferCancelled)
        return;
    if (listed != 0) {
        ShowErrorMessage(listed, QString());
        return;
    }
    others.erase(index);
    QString question = translated("Delete cycle #") + Quote + indexText + Quote + translated(" on module?");
    if (!others.empty())
        question += QStringLiteral("\n\n")
                    + translated("All cycles are cleared on the module, and these are written back to it:")
                    + QLatin1Char('\n') + cycleNames(others);
    if (!askYesNo(translated("Data transfer"), question))
        return;

    std::vector<int> kept;
    for (const auto& entry : others)
        kept.push_back(entry.first);
    const TCycleDeletion d = DeleteCycle(GetComPort(), kept, index);
    // Cancelled by the close of the window: the program is ending and shows nothing more, but for the
    // cycles that the module may have cleared and that were not written back: they exist nowhere else
    // now, and are offered for a cycle list file before the program ends.
    if (d.Result == TransferCancelled) {
        const TCycleDictionary pending = d.NotWrittenBack();
        if (!pending.empty())
            offerForFile(pending, d.FailedStage == TCycleDeletion::Writing);
        return;
    }
    if (d.FailedStage == TCycleDeletion::Done) {
        m_window.ShowOperationResult(0, QStringLiteral("Cycle #") + indexText + QStringLiteral(" sucessfully deleted"),
                                     true);
        LoadCycles();
        return;
    }
    // A failed read ends the deletion before anything is cleared: the module is as it was.
    ShowErrorMessage(d.Result, QString());
    if (d.FailedStage == TCycleDeletion::Reading)
        return;

    // Cleared, but not everything written back: what was not is still held here.
    rescueKeptCycles(d.NotWrittenBack(), d.FailedStage == TCycleDeletion::Writing);
    LoadCycles();
}

void TCycleListHandlers::offerForFile(const TCycleDictionary& Cycles, bool ClearedForSure)
{
    // A clearing that got no answer (or failed) may have left the module its cycles: the user is not told
    // they are gone for sure, only that nothing else is known to hold them.
    const QString what = ClearedForSure ? translated("These cycles were cleared on the module and not written back "
                                                     "to it. They exist nowhere else now:")
                                        : translated("The module may have cleared these cycles, and they were not "
                                                     "written back to it. They may exist nowhere else now:");
    offerCyclesForFile(Cycles, translated("Cycles not written back"), what,
                       translated("Save the cycles not written back to the module"));
}

void TCycleListHandlers::offerUploadForFile(const TCycleDictionary& Cycles)
{
    // The chart has closed; what it edited is held here alone (the cycle on its way may or may not have
    // reached the module).
    offerCyclesForFile(Cycles, translated("Cycles not written to the module"),
                       translated("The program is closing, and the upload stopped before the module confirmed "
                                  "these cycles from the chart. They may exist nowhere else now:"),
                       translated("Save the cycles not written to the module"));
}

void TCycleListHandlers::offerCyclesForFile(const TCycleDictionary& Cycles, const QString& Caption,
                                            const QString& What, const QString& SaveCaption)
{
    // Also when the program is ending: the user answers the dialogs before it ends.
    const ProgramEnd::TKeepingData keeping;
    const QString names = cycleNames(Cycles);
    Prompts().messageBox(Caption, What + QStringLiteral("\n\n") + names + QStringLiteral("\n\n")
                                      + translated("Save them in a cycle list file."),
                         PromptKind::Warning, pbOk);
    const uint8_t language = m_window.ZMTConfiguration.ZEMT_ModuleID.Language;
    for (;;) {
        QString fileName = Prompts().saveFileName(SaveCaption, QString(),
                                                  translated("ZMT cycle definition list files (*.cyl)|*.cyl"),
                                                  QStringLiteral(".cyl"));
        if (fileName.isEmpty()) {
            // The cycles are dropped only when the user says so; No (the default, also Escape) goes back to
            // the dialog. A question nobody can answer (no user to ask) reads as closed and ends here rather
            // than asking for ever.
            const int answer = Prompts().messageBox(
                Caption,
                translated("Discard these cycles without saving them?") + QStringLiteral("\n\n") + names
                    + QStringLiteral("\n\n") + translated("No: back to the save dialog."),
                PromptKind::Warning, pbYes | pbNo | pbDefaultNo);
            if (answer == pbNo)
                continue;
            return;
        }
        const TCycleFileResult r = SaveCycleArchive(fileName, Cycles, language);
        if (r.Result == 0)
            return;
        // Not saved: the user learns why and chooses another place; the cycles are still here.
        ShowMessage(translated("Failed not write to ") + fileName + QStringLiteral("!\n") + r.Reason);
    }
}

void TCycleListHandlers::rescueKeptCycles(TCycleDictionary Pending, bool ClearedForSure)
{
    while (!Pending.empty()) {
        uint8_t result = 0;
        TCycleDictionary notWritten;
        if (!writeCycles(Pending, result, notWritten)) {
            // The user does not write them again (or closed the program, which writes nothing more): they
            // can still go into a file.
            offerForFile(Pending, ClearedForSure);
            return;
        }
        // The program is ending: what is still not written back goes into a file, or is lost.
        if (result == TransferCancelled) {
            if (!notWritten.empty())
                offerForFile(notWritten, ClearedForSure);
            return;
        }
        Pending = std::move(notWritten);
    }
}
