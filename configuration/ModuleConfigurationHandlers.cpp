#include "ModuleConfigurationHandlers.h"

#include "Application.h"
#include "ComponentTable.h"
#include "Exceptions.h"
#include "ExchangeBusy.h"
#include "KelvaplexTimeConversions.h"
#include "Prompt.h"
#include "TZMT_ManagerWindow.h"
#include "ZEMT_ConfigurationFile.h"
#include "ZEMT_ConfigurationTransfer.h"
#include "ZEMT_Errors.h"
#include "styleconfig.h"

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QSignalBlocker>
#include <QStringList>
#include <QToolButton>

namespace {

constexpr uint8_t ErrInvalidAddress = 35;
constexpr int MaxModuleAddress = 250;
const QString ConfigurationFileExtension = QStringLiteral(".zmtx");

// The status line of a transfer; its texts are not translated. It is repainted at once, since writing
// does not let the message loop run.
class StatusLineSink : public TConfigurationTransferSink {
public:
    explicit StatusLineSink(QLabel* Label)
        : m_label(Label)
    {
    }
    ~StatusLineSink() override { m_label->clear(); }

    void ComponentRead(int, const QString& Name) override
    {
        show(QStringLiteral("Read configuration of component: ") + Name);
    }
    void ComponentWritten(int, const QString& Name) override
    {
        show(QStringLiteral("Write configuration of component: ") + Name);
    }
    void ComponentNotWritten(int Index, const QString& Name) override { NotWritten.append({Index, Name}); }
    void ComponentRefused(int, const QString& Name) override { Refused.append(Name); }
    void ComponentNotReached(int, const QString& Name) override { NotReached.append(Name); }
    void ModuleInformationNotWritten() override { InformationNotWritten = true; }
    void ModuleInformationWritten() override { InformationWritten = true; }
    void ModuleAnswered() override { Answered = true; }
    // The loop runs as in a reply wait (the window's exchange waits): repaints and timers, and a close
    // of the window, which cancels the read; the user's other input is refused.
    void LetMessagesRun() override { BlockingWait::CallHooks(); }

    // The components a write left as the module has them: index and name (empty for a slot that holds
    // no component).
    QList<QPair<int, QString>> NotWritten;
    // The components whose blocks the module refused.
    QStringList Refused;
    // The components the write would have sent after the refused one.
    QStringList NotReached;
    bool InformationNotWritten = false;
    // Whether the module took the information of a write, with its date of last change.
    bool InformationWritten = false;
    // Whether the module of a read answered its identification request.
    bool Answered = false;

private:
    void show(const QString& Text)
    {
        m_label->setText(Text);
        m_label->repaint();
    }

    QLabel* m_label;
};

// A module date as the panels show it: the day at noon, the year's low 16 bits.
QString dateText(const TDateRecord& Date)
{
    TRealTime t;
    t.Day = Date.Day;
    t.Month = Date.Month;
    t.Year = uint16_t(Date.Year);
    t.Hour = 12;
    t.Min = 0;
    return DateTimeRecordToText(t);
}

} // namespace

TModuleConfigurationHandlers::TModuleConfigurationHandlers(TZMT_ManagerWindow& Window, TComponentTable& Table)
    : m_window(Window), m_table(Table)
{
    m_window.PlugIn(m_window.GetConfigurationButton, [this] { RecieveConfiguration(); });
    m_window.PlugIn(m_window.SetConfigurationButton, [this] { TransmittConfiguration(); });
    m_window.PlugIn(m_window.ResetComponentsButton, [this] { ResetComponentConfiguration(); });
    m_window.PlugIn(m_window.FileOpenButton, [this] { OpenConfigurationFile(); });
    m_window.PlugIn(m_window.FileSaveButton, [this] { SaveConfigurationFile(); });
    connect(m_window.AddressEdit, &QLineEdit::textChanged, this, [this] { UpdateModuleAddress(); });
    connect(m_window.ModuleNameEdit, &QLineEdit::textChanged, this, [this] { UpdateModuleName(); });
    connect(m_window.ConfigurationNameEdit, &QLineEdit::textChanged, this, [this] { UpdateConfigurationName(); });
    // Before anything is read or loaded there is nothing to show or edit.
    UpdateModuleID();
    UpdateModuleInfo();
}

QString TModuleConfigurationHandlers::translated(const char* Text) const
{
    return m_window.Translator1.translate(QString::fromLatin1(Text));
}

// ---- transfer

void TModuleConfigurationHandlers::RecieveConfiguration()
{
    const TExchangeBusy busy;
    if (!busy.Acquired())
        return;
    TZMT_ManagerWindow& w = m_window;
    // The module on the line may be another one than the cycles listed came from, also when it does not
    // answer: the list is forgotten whatever the read receives.
    emit w.ModuleChanged();
    uint8_t code = 0;
    bool answered = false;
    {
        StatusLineSink status(w.ComLabel);
        code = ReadModuleConfiguration(GetComPort(), w.ZMTConfiguration, w.ComponentBlocksRead, w.ModuleDataHeld,
                                       status);
        answered = status.Answered;
        // Cancelled by the close of the window: the program is ending, and nothing more is shown.
        if (code == TransferCancelled)
            return;
        w.ShowOperationResult(code, translated("Configuration loaded"), true);
    }
    // No answer at all (a silent module, the wrong port): the read changed nothing, and the window goes
    // on showing and offering what the user had, a loaded file or unsaved edits.
    if (!answered)
        return;
    if (code != 0) {
        for (QToolButton* b : {w.OpenCycleButton, w.NewCycleButton, w.LoadCyclesButton, w.SaveCycleButton,
                               w.DeleteSingleCycleButton})
            w.SetButtonEnabled(b, false);
        // A file saved now would hand the empty information on as the module's.
        if (!w.ModuleDataHeld.Information)
            w.SetButtonEnabled(w.FileSaveButton, false);
    } else {
        for (QToolButton* b :
             {w.OpenCycleButton, w.NewCycleButton, w.LoadCyclesButton, w.ClearCyclesButton, w.FileSaveButton})
            w.SetButtonEnabled(b, true);
    }
    // Also after an error: the read has replaced the components, and rows of the configuration before
    // must neither be shown nor open a dialog on the record's components of the same type.
    UpdateModuleID();
    UpdateModuleInfo();
    m_table.ShowNewConfiguration();
}

void TModuleConfigurationHandlers::TransmittConfiguration()
{
    const TExchangeBusy busy;
    if (!busy.Acquired())
        return;
    if (Prompts().messageBox(translated("Update component configuration"),
                             translated("Overwrite recent component configuration?"), PromptKind::Warning,
                             pbYes | pbNo | pbDefaultNo)
        != pbYes)
        return;
    uint8_t code = 0;
    QStringList notWritten, refused, notReached;
    bool informationNotWritten = false;
    bool informationWritten = false;
    {
        StatusLineSink status(m_window.ComLabel);
        code = WriteModuleConfiguration(GetComPort(), m_window.ZMTConfiguration, m_window.ComponentBlocksRead,
                                        m_window.ModuleDataHeld, QDate::currentDate(), status);
        // A component without a name (a slot the read never reached) is known by its index alone.
        for (const auto& [index, name] : std::as_const(status.NotWritten))
            notWritten << (name.isEmpty() ? translated("component %1").arg(index) : name);
        informationNotWritten = status.InformationNotWritten;
        informationWritten = status.InformationWritten;
        refused = status.Refused;
        notReached = status.NotReached;
    }
    if (code == TransferCancelled)
        return;
    // A write that left something out is no plain success: the user learns what. Without an information
    // and without any component's blocks nothing at all went to the module.
    const bool nothingWritten = informationNotWritten && m_window.ComponentBlocksRead.none();
    QString leftOut;
    if (informationNotWritten)
        leftOut += QLatin1Char('\n')
            + translated("Not written, as it was neither read from a module nor loaded from a file: module "
                         "information (address, module name, configuration name)");
    // The reason a component was left out lies in where the configuration came from.
    if (!notWritten.isEmpty())
        leftOut += QLatin1Char('\n') + notWrittenReason() + notWritten.join(QStringLiteral(", "));
    if (!refused.isEmpty()) {
        // A refusal ends the write with its error, and the user learns every component the module keeps
        // as it was: the refused one, each one the write did not get to, and those it left out before.
        leftOut += QLatin1Char('\n') + translated("Not written, as the module refused their configuration: ")
            + refused.join(QStringLiteral(", "));
        if (!notReached.isEmpty())
            leftOut += QLatin1Char('\n') + translated("Not written, as the write ended at that refusal: ")
                + notReached.join(QStringLiteral(", "));
        if (const auto message = ErrorMessageText(code, QString()))
            ShowMessage(*message + leftOut);
    } else {
        const QString text = nothingWritten ? translated("Nothing was written to the module")
                                            : translated("Configuration transmitted");
        m_window.ShowOperationResult(code, text + leftOut, false);
    }
    // Also after a later error: once the write has read the connected module's identification, the
    // record holds it, and the panel shows no other.
    UpdateModuleID();
    // The module holds the date of last change the write stamped once it took the information, also when
    // it refused a component's blocks later on, and the panel shows it.
    if (informationWritten)
        showLastConfigurationChange();
}

void TModuleConfigurationHandlers::showLastConfigurationChange()
{
    m_window.LastConfigurationChangeEdit->setText(
        dateText(m_window.ZMTConfiguration.ZEMT_ModuleInfo.LastConfigurationChange));
}

QString TModuleConfigurationHandlers::notWrittenReason() const
{
    switch (m_window.ModuleDataHeld.Source) {
    case TConfigurationSource::Module:
        return translated("Not written, as their configuration could not be read from the module: ");
    case TConfigurationSource::File:
        return translated("Not written, as the file does not hold their configuration: ");
    case TConfigurationSource::Nothing:
        break;
    }
    return translated("Not written, as their configuration was neither read from a module nor loaded from a file: ");
}

void TModuleConfigurationHandlers::ResetComponentConfiguration()
{
    const TExchangeBusy busy;
    if (!busy.Acquired())
        return;
    if (Prompts().messageBox(translated("Reset component configuration"),
                             translated("Clear recent component configuration?"), PromptKind::Warning,
                             pbYes | pbNo | pbDefaultNo)
        != pbYes)
        return;
    uint8_t code = 0;
    CmdResetComponentConfiguration(GetComPort(), code);
    m_window.ShowOperationResult(code, translated("Component configuration re-set"), false);
}

// ---- panels

void TModuleConfigurationHandlers::UpdateModuleID()
{
    if (!m_window.ModuleDataHeld.Identification) {
        for (QLineEdit* e : {m_window.TypeEdit, m_window.SerialNumberEdit, m_window.SoftwareVersionEdit,
                             m_window.LastSoftwareUpdateEdit})
            e->clear();
        return;
    }
    const TZEMT_ModuleID& id = m_window.ZMTConfiguration.ZEMT_ModuleID;
    m_window.TypeEdit->setText(GetModuleVersionText(id.DeviceType));
    m_window.SerialNumberEdit->setText(QString::number(id.DeviceNumber));
    m_window.SoftwareVersionEdit->setText(QString::number(id.SoftwareVersion));
    m_window.LastSoftwareUpdateEdit->setText(dateText(id.DateOfLastFirmwareUpdate));
}

void TModuleConfigurationHandlers::UpdateModuleInfo()
{
    // An information that never came from a module or a file is neither shown nor offered for editing: an
    // edit would go nowhere, since none is written.
    const bool held = m_window.ModuleDataHeld.Information;
    for (QLineEdit* e : {m_window.AddressEdit, m_window.ModuleNameEdit, m_window.ConfigurationNameEdit})
        e->setEnabled(held);
    if (!held) {
        // Quietly: an emptied address field is no address the user typed.
        for (QLineEdit* e : {m_window.AddressEdit, m_window.ModuleNameEdit, m_window.ConfigurationNameEdit,
                             m_window.LastConfigurationChangeEdit}) {
            const QSignalBlocker quiet(e);
            e->clear();
        }
        return;
    }
    // Copied first: each field's change handler stores into the record while the next field is filled.
    const TZEMT_ModuleInfo info = m_window.ZMTConfiguration.ZEMT_ModuleInfo;
    m_window.AddressEdit->setText(QString::number(info.Address));
    m_window.ModuleNameEdit->setText(info.ModuleName);
    m_window.ConfigurationNameEdit->setText(info.ConfigurationName);
    m_window.LastConfigurationChangeEdit->setText(dateText(info.LastConfigurationChange));
}

void TModuleConfigurationHandlers::UpdateModuleAddress()
{
    bool ok = false;
    int address = m_window.AddressEdit->text().toInt(&ok);
    if (!ok)
        address = -1;
    if (address >= 0 && address <= MaxModuleAddress) {
        m_window.ZMTConfiguration.ZEMT_ModuleInfo.Address = uint8_t(address);
        return;
    }
    ShowErrorMessage(ErrInvalidAddress, QString());
    // The field shows what is kept, not the refused text; quietly, since an address the module holds
    // beyond the range would be refused a second time.
    const QSignalBlocker quiet(m_window.AddressEdit);
    m_window.AddressEdit->setText(QString::number(m_window.ZMTConfiguration.ZEMT_ModuleInfo.Address));
}

void TModuleConfigurationHandlers::UpdateModuleName()
{
    m_window.ZMTConfiguration.ZEMT_ModuleInfo.ModuleName = m_window.ModuleNameEdit->text();
}

void TModuleConfigurationHandlers::UpdateConfigurationName()
{
    m_window.ZMTConfiguration.ZEMT_ModuleInfo.ConfigurationName = m_window.ConfigurationNameEdit->text();
}

// ---- files

void TModuleConfigurationHandlers::SaveConfigurationFile()
{
    TZEMT_Configuration& record = m_window.ZMTConfiguration;
    const QString proposal =
        TDMStyleConfig::sanitizeFileName(ProposedConfigurationFileName(record, GetSoftwareVersionText()));
    QString fileName =
        Prompts().saveFileName(translated("Save"), proposal, translated("ZEMT config files (*.zmtx)|*.zmtx"),
                               ConfigurationFileExtension);
    if (fileName.isEmpty())
        return;

    const TConfigurationFileResult result = ::SaveConfigurationFile(fileName, record, QDate::currentDate());
    if (result.Outcome != TConfigurationFileResult::Done)
        ShowException(EInOutError(result.Reason));

    // The record now holds the date the file was stamped with, and the panel shows it (where it shows the
    // record's information at all).
    if (result.Outcome == TConfigurationFileResult::Done && m_window.ModuleDataHeld.Information)
        showLastConfigurationChange();
}

void TModuleConfigurationHandlers::OpenConfigurationFile()
{
    TZMT_ManagerWindow& w = m_window;
    const QString fileName = Prompts().openFileName(
        translated("Open"), QString(), translated("ZEMT config files (*.zmtx)|*.zmtx|ZEMT old config format (*.zmt)|*.zmt"));
    if (fileName.isEmpty())
        return;

    const TConfigurationFileResult result = LoadConfigurationFile(fileName, w.ZMTConfiguration);
    switch (result.Outcome) {
    case TConfigurationFileResult::Done:
        // Told from what the file holds: the file does not say which blocks a read received.
        w.ComponentBlocksRead = BlocksHeldInFile(w.ZMTConfiguration);
        // The file's information is written to a module; its reset identity is shown as the file's.
        w.ModuleDataHeld = TModuleDataHeld{true, true, TConfigurationSource::File};
        for (QToolButton* b : {w.OpenCycleButton, w.NewCycleButton, w.LoadCyclesButton, w.FileSaveButton})
            w.SetButtonEnabled(b, true);
        UpdateModuleID();
        UpdateModuleInfo();
        m_table.ShowNewConfiguration();
        break;
    case TConfigurationFileResult::NotLoaded:
    case TConfigurationFileResult::Failed:
        // No file was loaded: the cycle commands wait for a configuration that is.
        for (QToolButton* b : {w.OpenCycleButton, w.NewCycleButton, w.LoadCyclesButton, w.SaveCycleButton,
                               w.DeleteSingleCycleButton})
            w.SetButtonEnabled(b, false);
        // A damaged file: the record is left whole as it was, and the user learns why.
        if (result.Outcome == TConfigurationFileResult::Failed)
            ShowException(EInOutError(result.Reason));
        break;
    }
}
