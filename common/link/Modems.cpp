#include "Modems.h"

#include "BlockingWait.h"
#include "Localizer.h"
#include "WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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

// 8-bit texts of the files are taken one character per byte.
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
    return WriteWholeFile(Path, QByteArray(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()))).Written;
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
    // A cancelled exchange (the program is ending) sends nothing more and waits for nothing.
    if (BlockingWait::CancelRequested()) {
        Reply = NoResponse;
        return;
    }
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
        // The program's windows go on between the attempts, under its rules for a running exchange.
        BlockingWait::CallHooks();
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
            if (BlockingWait::CancelRequested())
                break;
            BlockingWait::Pause(Timings.NoAnswerPause);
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
