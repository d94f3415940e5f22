/*
 * Edits one modem record in a modal dialog. EditModemParameters fills the line edits from the
 * record through ShowModem, runs the dialog and on OK reads them back through ModemFromEdits. Any
 * text change sets ParametersChanged, including changes made by code, so each place that fills the
 * edits itself resets the flag afterwards. OPEN and SAVE move records between the edits and
 * "*.mod" files, and closing or opening first offers to save changes. CONFIG sends the setup
 * sequence to ModemPort command by command, and m_busy blocks the other actions and closing while
 * it runs.
 */
#include "TModemParameterPanel.h"

#include "BlockingWait.h"
#include "Prompt.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// 8-bit texts of the files are shown and edited one character per byte.
QString toText(const QByteArray& Bytes) { return QString::fromLatin1(Bytes); }
// Latin-1 keeps one byte per character, and the result is cut to ShortTextMaxLength bytes, the
// same limit the edits enforce.
QByteArray toBytes(const QString& Text) { return Text.toLatin1().left(ShortTextMaxLength); }

} // namespace

TModemParameterPanel::TModemParameterPanel(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ModemParameterPanel"));
    setWindowTitle(Translator1.translate(QStringLiteral("Edit/Program Modem Parameter")));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto makeEdit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(ShortTextMaxLength);
        return e;
    };
    NameEdit = makeEdit("NameEdit");
    SetupEdit = makeEdit("SetupEdit");
    DialInEdit = makeEdit("DialInEdit");
    HangUpEdit = makeEdit("HangUpEdit");
    TimeOutEdit = makeEdit("TimeOutEdit");
    form->addRow(Translator1.translate(QStringLiteral("Name/Type")), NameEdit);
    form->addRow(Translator1.translate(QStringLiteral("Configuration Sequence")), SetupEdit);
    form->addRow(Translator1.translate(QStringLiteral("Dial In Sequence")), DialInEdit);
    form->addRow(Translator1.translate(QStringLiteral("Hang Up Sequence")), HangUpEdit);
    auto* timeOutRow = new QHBoxLayout;
    timeOutRow->addWidget(TimeOutEdit);
    timeOutRow->addWidget(new QLabel(Translator1.translate(QStringLiteral("Seconds")), this));
    form->addRow(Translator1.translate(QStringLiteral("Dial In Time Out")), timeOutRow);
    layout->addLayout(form);

    auto* execution = new QGroupBox(Translator1.translate(QStringLiteral("AT Command Execution")), this);
    auto* executionLayout = new QVBoxLayout(execution);
    ResponseEdit = new QLineEdit(execution);
    ResponseEdit->setObjectName(QStringLiteral("ResponseEdit"));
    ResponseEdit->setReadOnly(true);
    executionLayout->addWidget(ResponseEdit);
    layout->addWidget(execution);

    auto* buttons = new QHBoxLayout;
    auto makeButton = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(Translator1.translate(QString::fromLatin1(caption)), this);
        b->setObjectName(QString::fromLatin1(name));
        // Without auto-default, a focused button does not become the one Return presses, so Return
        // in an edit does not start CONFIG, OPEN or SAVE.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    Setup = makeButton("Setup", "CONFIG");
    OpenButton = makeButton("OpenButton", "OPEN");
    SaveButton = makeButton("SaveButton", "SAVE");
    OKButton = makeButton("OKButton", "OK");
    layout->addLayout(buttons);

    // textChanged also fires for setText from code, so ShowModem and TransferModemSetup set the
    // flag too; their callers reset or restore it.
    for (QLineEdit* e : {NameEdit, SetupEdit, DialInEdit, HangUpEdit, TimeOutEdit})
        connect(e, &QLineEdit::textChanged, this, &TModemParameterPanel::markChanged);
    connect(Setup, &QPushButton::clicked, this, &TModemParameterPanel::TransferModemSetup);
    connect(OpenButton, &QPushButton::clicked, this, &TModemParameterPanel::OpenButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &TModemParameterPanel::SaveButtonClick);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TModemParameterPanel::markChanged() { ParametersChanged = true; }

QString TModemParameterPanel::messageCaption() const
{
    // The executable's file name is the caption of every question this panel asks, e.g.
    // TModemParameterPanel_test when run under the tests.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

void TModemParameterPanel::ShowModem(const TModem& Modem)
{
    NameEdit->setText(toText(Modem.Name));
    SetupEdit->setText(toText(Modem.SetupSequence));
    DialInEdit->setText(toText(Modem.DialInSequence));
    HangUpEdit->setText(toText(Modem.HangUpSequence));
    TimeOutEdit->setText(QString::number(Modem.ConnectionTimeOut));
}

TModem TModemParameterPanel::ModemFromEdits() const
{
    TModem m;
    m.Name = toBytes(NameEdit->text());
    m.SetupSequence = toBytes(SetupEdit->text());
    m.DialInSequence = toBytes(DialInEdit->text());
    m.HangUpSequence = toBytes(HangUpEdit->text());
    // The time-out text goes through ModemTimeOutFromText, so a typed 121 comes back as 60.
    m.ConnectionTimeOut = ModemTimeOutFromText(TimeOutEdit->text());
    return m;
}

void TModemParameterPanel::EditModemParameters(TModem& Parameters, TPortHandle ComPort)
{
    ModemPort = ComPort;
    OpenFileName.clear();
    ShowModem(Parameters);
    // ShowModem's setText calls have just set the flag, so it is cleared only after the record is
    // shown.
    ParametersChanged = false;
    // exec returns through done, which may first offer to save; on reject or close, Parameters
    // stays as it was.
    if (exec() == QDialog::Accepted)
        Parameters = ModemFromEdits();
}

void TModemParameterPanel::TransferModemSetup()
{
    // The sends and pauses let the message loop run, so a second CONFIG click can arrive while
    // this one is still running.
    if (m_busy)
        return;
    m_busy = true;
    // The setText calls below fire markChanged; the saved value is put back at the end so that
    // sending does not count as an edit.
    const bool wasChanged = ParametersChanged;
    ConfigureModemPort(ModemPort, Timings);
    const QString former = SetupEdit->text();
    // The edit is read-only during the send, so the user cannot type into the text that shows the
    // remaining sequence.
    SetupEdit->setReadOnly(true);
    QString rest = former;
    // Spaces go before splitting, e.g. "at&f; atq0; atv1" becomes "at&f;atq0;atv1".
    rest.remove(QLatin1Char(' '));
    // Only commands ended by ';' are sent: with "at&f;atq0;atv1" the loop sends "at&f" and "atq0",
    // then finds no ';' in "atv1" and stops without sending it.
    for (qsizetype end = rest.indexOf(QLatin1Char(';')); end >= 0; end = rest.indexOf(QLatin1Char(';'))) {
        SetupEdit->setText(rest);
        const QString command = rest.left(end);
        rest.remove(0, end + 1);
        // The command is shown alone while its answer is awaited, then again with the answer after
        // " --> ".
        ResponseEdit->setText(command);
        QString answer;
        SendATCommand(ModemPort, command, 0, answer, Timings);
        ResponseEdit->setText(command + QStringLiteral(" --> ") + answer);
        BlockingWait::Pause(Timings.StepPause);
    }
    // The original text, spaces included, comes back once the loop ends.
    SetupEdit->setText(former);
    SetupEdit->setReadOnly(false);
    ResponseEdit->setText(Translator1.translate(QStringLiteral("finished")));
    ParametersChanged = wasChanged;
    m_busy = false;
}

void TModemParameterPanel::SaveButtonClick()
{
    // While the setup sequence is sent the setup edit shows what is left of it, not the parameter.
    if (m_busy)
        return;
    // ReplaceQuestion::ByCaller leaves the overwrite question to the check below, so the question
    // is asked only once.
    QString path = Prompts().saveFileName(Translator1.translate(QStringLiteral("Save")), QString(), ModemFilter, QStringLiteral(".mod"),
                                          ReplaceQuestion::ByCaller);
    if (path.isEmpty())
        return;
    // Only an existing file needs confirming, and any answer but Yes keeps it.
    if (QFileInfo::exists(path)
        && Prompts().messageBox(messageCaption(), Translator1.translate(QStringLiteral("File already exists, overwrite?")),
                                PromptKind::Warning, pbYes | pbNo)
               != pbYes)
        return;
    // Saving does not clear ParametersChanged, so closing afterwards still offers to save.
    WriteModemFile(path, ModemFromEdits());
}

void TModemParameterPanel::OpenButtonClick()
{
    if (m_busy)
        return;
    // Declining, or cancelling the save this starts, still goes on to the open dialog.
    if (ParametersChanged
        && Prompts().messageBox(messageCaption(), Translator1.translate(QStringLiteral("Configuration changed, save changes?")),
                                PromptKind::Warning, pbYes | pbNo)
               == pbYes)
        SaveButtonClick();
    const QString path = Prompts().openFileName(Translator1.translate(QStringLiteral("Open")), OpenFileName, ModemFilter);
    if (path.isEmpty())
        return;
    // The path is remembered before reading, so the next open dialog starts at this file even if
    // it could not be read.
    OpenFileName = path;
    TModem m;
    // A file that cannot be read leaves both the edits and ParametersChanged unchanged.
    if (!ReadModemFile(path, m))
        return;
    ShowModem(m);
    // The flag is reset after ShowModem, whose setText calls set it; the edits now match the file.
    ParametersChanged = false;
}

void TModemParameterPanel::done(int r)
{
    // The setup sequence lets the message loop run; the dialog stays until it has been sent.
    if (m_busy)
        return;
    // Every way of closing reaches done, so the unsaved-changes question is asked for OK and
    // reject alike.
    if (ParametersChanged
        && Prompts().messageBox(messageCaption(), Translator1.translate(QStringLiteral("Parameters changed, save?")),
                                PromptKind::Warning, pbYes | pbNo)
               == pbYes)
        SaveButtonClick();
    QDialog::done(r);
}
