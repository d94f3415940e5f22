#include "Modems.h"

#include "Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const ModemDeviceControl =
    "baud=9600 parity=N data=8 stop=1 to=on xon=off odsr=off octs=off dtr=on rts=on idsr=off";
const QString NoResponse = QStringLiteral("NO RESPONSE");
const QString ModemFileName = QStringLiteral("Modem");

// Field offsets of the modem record.
constexpr size_t OffsetName = 0;
constexpr size_t OffsetSetup = 256;
constexpr size_t OffsetDialIn = 512;
constexpr size_t OffsetHangUp = 768;
constexpr size_t OffsetTimeOut = 1024;

void pause(unsigned Ms)
{
    if (Ms > 0)
        QThread::msleep(Ms);
}

// 8-bit texts of the files are shown and edited one character per byte.
QString toText(const QByteArray& Bytes) { return QString::fromLatin1(Bytes); }
QByteArray toBytes(const QString& Text) { return Text.toLatin1().left(ShortTextMaxLength); }

} // namespace

TModem DefaultModem()
{
    TModem m;
    m.Name = toBytes(Translate(QStringLiteral("Standard Modem 56k"), QStringLiteral("*")));
    m.SetupSequence = "at&f; atq0; atv1; ate0; ats0=1; at&y0; atq1; at&w0;";
    m.DialInSequence = "at&f; atq0; atv1; atm1; atx3; atdt;";
    m.HangUpSequence = "+++; ath0;";
    m.ConnectionTimeOut = DefaultModemTimeOut;
    return m;
}

void EncodeShortText(const QByteArray& Text, TMutableByteSpan Field)
{
    if (Field.empty())
        return;
    std::fill(Field.begin(), Field.end(), uint8_t(0));
    const size_t length = std::min({size_t(Text.size()), size_t(ShortTextMaxLength), Field.size() - 1});
    Field[0] = uint8_t(length);
    for (size_t i = 0; i < length; ++i)
        Field[1 + i] = uint8_t(Text[qsizetype(i)]);
}

QByteArray DecodeShortText(TByteSpan Field)
{
    if (Field.empty())
        return {};
    const size_t length = std::min(size_t(Field[0]), Field.size() - 1);
    return QByteArray(reinterpret_cast<const char*>(Field.data() + 1), qsizetype(length));
}

TModemRecord EncodeModem(const TModem& Modem)
{
    TModemRecord r{};
    const TMutableByteSpan s(r);
    EncodeShortText(Modem.Name, s.subspan(OffsetName, ShortTextFieldSize));
    EncodeShortText(Modem.SetupSequence, s.subspan(OffsetSetup, ShortTextFieldSize));
    EncodeShortText(Modem.DialInSequence, s.subspan(OffsetDialIn, ShortTextFieldSize));
    EncodeShortText(Modem.HangUpSequence, s.subspan(OffsetHangUp, ShortTextFieldSize));
    PutLongWord(uint32_t(Modem.ConnectionTimeOut), s, OffsetTimeOut, 1);
    return r;
}

std::optional<TModem> DecodeModem(TByteSpan Bytes)
{
    if (Bytes.size() < size_t(ModemRecordSize))
        return std::nullopt;
    TModem m;
    m.Name = DecodeShortText(Bytes.subspan(OffsetName, ShortTextFieldSize));
    m.SetupSequence = DecodeShortText(Bytes.subspan(OffsetSetup, ShortTextFieldSize));
    m.DialInSequence = DecodeShortText(Bytes.subspan(OffsetDialIn, ShortTextFieldSize));
    m.HangUpSequence = DecodeShortText(Bytes.subspan(OffsetHangUp, ShortTextFieldSize));
    m.ConnectionTimeOut = int32_t(GetLongWord(Bytes, OffsetTimeOut, 1));
    return m;
}

bool ReadModemFile(const QString& Path, TModem& Modem)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.read(ModemRecordSize);
    const auto m = DecodeModem(TByteSpan(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    if (!m)
        return false;
    Modem = *m;
    return true;
}

bool WriteModemFile(const QString& Path, const TModem& Modem)
{
    const TModemRecord r = EncodeModem(Modem);
    QSaveFile f(Path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(reinterpret_cast<const char*>(r.data()), qint64(r.size())) != qint64(r.size())) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

void LoadModemParameters(const QString& Folder, TModem& Modem)
{
    // The folder becomes current as the programs expect; the file is named by its full path all the
    // same, so a folder that cannot be entered never reads another folder's file.
    QDir::setCurrent(Folder);
    if (!ReadModemFile(QDir(Folder).filePath(ModemFileName), Modem))
        Modem = DefaultModem();
}

void SaveModemParameters(const QString& Folder, const TModem& Modem)
{
    QDir::setCurrent(Folder);
    WriteModemFile(QDir(Folder).filePath(ModemFileName), Modem);
}

void ConfigureModemPort(TPortHandle Handle, const TModemTimings& Timings)
{
    // Failures show up as a modem that does not answer.
    TDeviceControl control;
    GetPortDeviceControl(Handle, control);
    BuildDeviceControl(ModemDeviceControl, control);
    SetPortDeviceControl(Handle, control);
    TCommTimeouts timeouts;
    timeouts.ReadIntervalTimeout = Timings.ReadIntervalTimeout;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = Timings.ReadTotalTimeoutConstant;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    SetPortTimeouts(Handle, timeouts);
    PurgePort(Handle);
}

void SendATCommand(TPortHandle Handle, const QString& Command, int Retries, QString& Reply,
                   const TModemTimings& Timings)
{
    // The escape sequence must not be followed by anything, not even a line end.
    const QString sent = Command == QLatin1String("+++") ? Command : Command + QChar(13);
    QByteArray bytes;
    bytes.reserve(sent.size());
    for (const QChar c : sent)
        bytes.append(char(c.unicode() & 0xFF));
    WritePort(Handle, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));

    // A negative retry count still makes one attempt, so the reply is always an answer or the
    // no-response text.
    const int attempts = std::max(Retries, 0) + 1;
    QString answer;
    bool taken = false;
    for (int attempt = 0; attempt < attempts && !taken; ++attempt) {
        QCoreApplication::processEvents();
        uint8_t buffer[64];
        const long n = ReadPort(Handle, buffer, sizeof buffer);
        QString text;
        for (long i = 0; i < n; ++i)
            text.append(QChar(buffer[i]));
        answer = text;
        if (!text.isEmpty() && text != sent) {
            // The modem's echo (when on) and the line breaks around its answer go.
            answer = text.startsWith(sent) ? text.mid(sent.size() + 2) : text.mid(2);
            answer.chop(2);
            taken = true;
        }
        if (answer.isEmpty() || answer == sent) {
            answer = NoResponse;
            pause(Timings.NoAnswerPause);
        }
    }
    Reply = answer;
}

uint8_t DetectModem(TPortHandle Handle, QString& Name, const TModemTimings& Timings)
{
    ConfigureModemPort(Handle, Timings);
    QString reply;
    SendATCommand(Handle, QStringLiteral("ATQ0"), 0, reply, Timings);
    SendATCommand(Handle, QStringLiteral("ATE1"), 0, reply, Timings);
    if (reply == NoResponse)
        return 3;
    if (reply == QLatin1String("OK"))
        Name = QStringLiteral("Modem");
    return 0;
}

QStringList SplitATSequence(const QString& Sequence)
{
    QString s = Sequence;
    s.remove(QLatin1Char(' '));
    QStringList commands = s.split(QLatin1Char(';'));
    commands.removeLast(); // the rest after the last ";" (or the whole text without one)
    return commands;
}

int32_t ModemTimeOutFromText(const QString& Text)
{
    bool ok = false;
    const int32_t value = Text.trimmed().toInt(&ok);
    if (!ok)
        return UnreadableModemTimeOut;
    return value > MaxModemTimeOut ? DefaultModemTimeOut : value;
}

// ---- the parameter dialog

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
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    Setup = makeButton("Setup", "CONFIG");
    OpenButton = makeButton("OpenButton", "OPEN");
    SaveButton = makeButton("SaveButton", "SAVE");
    OKButton = makeButton("OKButton", "OK");
    layout->addLayout(buttons);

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
    m.ConnectionTimeOut = ModemTimeOutFromText(TimeOutEdit->text());
    return m;
}

void TModemParameterPanel::EditModemParameters(TModem& Parameters, TPortHandle ComPort)
{
    ModemPort = ComPort;
    OpenFileName.clear();
    ShowModem(Parameters);
    ParametersChanged = false;
    if (exec() == QDialog::Accepted)
        Parameters = ModemFromEdits();
}

void TModemParameterPanel::TransferModemSetup()
{
    if (m_busy)
        return;
    m_busy = true;
    const bool wasChanged = ParametersChanged;
    ConfigureModemPort(ModemPort, Timings);
    const QString former = SetupEdit->text();
    SetupEdit->setReadOnly(true);
    QString rest = former;
    rest.remove(QLatin1Char(' '));
    for (qsizetype end = rest.indexOf(QLatin1Char(';')); end >= 0; end = rest.indexOf(QLatin1Char(';'))) {
        SetupEdit->setText(rest);
        const QString command = rest.left(end);
        rest.remove(0, end + 1);
        ResponseEdit->setText(command);
        QString answer;
        SendATCommand(ModemPort, command, 0, answer, Timings);
        ResponseEdit->setText(command + QStringLiteral(" --> ") + answer);
        pause(Timings.StepPause);
    }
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
    QString path = Prompts().saveFileName(QString(), QString(), ModemFilter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".mod");
    if (QFileInfo::exists(path)
        && Prompts().messageBox(messageCaption(), Translator1.translate(QStringLiteral("File already exists, overwrite?")),
                                PromptKind::Warning, pbYes | pbNo)
               != pbYes)
        return;
    WriteModemFile(path, ModemFromEdits());
}

void TModemParameterPanel::OpenButtonClick()
{
    if (m_busy)
        return;
    if (ParametersChanged
        && Prompts().messageBox(messageCaption(), Translator1.translate(QStringLiteral("Configuration changed, save changes?")),
                                PromptKind::Warning, pbYes | pbNo)
               == pbYes)
        SaveButtonClick();
    const QString path = Prompts().openFileName(QString(), OpenFileName, ModemFilter);
    if (path.isEmpty())
        return;
    OpenFileName = path;
    TModem m;
    if (!ReadModemFile(path, m))
        return;
    ShowModem(m);
    ParametersChanged = false;
}

void TModemParameterPanel::done(int r)
{
    // The setup sequence lets the message loop run; the dialog stays until it has been sent.
    if (m_busy)
        return;
    if (ParametersChanged
        && Prompts().messageBox(messageCaption(), Translator1.translate(QStringLiteral("Parameters changed, save?")),
                                PromptKind::Warning, pbYes | pbNo)
               == pbYes)
        SaveButtonClick();
    QDialog::done(r);
}
