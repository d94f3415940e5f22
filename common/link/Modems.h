#pragma once
// The AT command dialogue with a modem on one of the computer's serial ports and the modem parameter
// record with its files ("Modem" in the program folder, "*.mod" chosen by the user). The dialog that
// edits the parameters is TModemParameterPanel.
//
// Record layout of a modem file (1028 bytes; only the first record of a file is read):
//   0    256  Name            short text: length byte, up to 255 bytes
//   256  256  SetupSequence   short text, AT commands each ended by ";"
//   512  256  DialInSequence  short text; the last command receives the dial number
//   768  256  HangUpSequence  short text
//   1024 4    ConnectionTimeOut, signed 32-bit little-endian, seconds
// Bytes of a text field behind its length are written as zeros and ignored when read.

#include "SerialPort.h"
#include "ZEMT_Tools.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

constexpr int ModemRecordSize = 1028;
constexpr int ShortTextFieldSize = 256;
constexpr int ShortTextMaxLength = 255;
constexpr int32_t DefaultModemTimeOut = 60;
constexpr int32_t MaxModemTimeOut = 120;
constexpr int32_t UnreadableModemTimeOut = 10;

struct TModem {
    QByteArray Name;           // 8-bit texts, at most 255 bytes each
    QByteArray SetupSequence;
    QByteArray DialInSequence;
    QByteArray HangUpSequence;
    int32_t ConnectionTimeOut = DefaultModemTimeOut;

    bool operator==(const TModem&) const = default;
};

using TModemRecord = std::array<uint8_t, ModemRecordSize>;

// The parameters used when no modem file can be read.
TModem DefaultModem();

// A 256-byte short text field: the length byte, then the bytes (cut to 255), zeros behind.
void EncodeShortText(const QByteArray& Text, TMutableByteSpan Field);
// The text of a field; never more bytes than the field has behind its length byte.
QByteArray DecodeShortText(TByteSpan Field);

TModemRecord EncodeModem(const TModem& Modem);
// The first record of Bytes; nothing when Bytes is shorter than one record.
std::optional<TModem> DecodeModem(TByteSpan Bytes);

// Reads the first record of a file; false (Modem unchanged) when the file cannot be opened or holds
// less than one whole record.
bool ReadModemFile(const QString& Path, TModem& Modem);
// Writes one record, replacing the file whole; false when the file cannot be written.
bool WriteModemFile(const QString& Path, const TModem& Modem);

// "Modem" in Folder (which also becomes the current folder); the defaults when it cannot be read.
void LoadModemParameters(const QString& Folder, TModem& Modem);
// Rewrites "Modem" in Folder (which also becomes the current folder); silently skipped on failure.
void SaveModemParameters(const QString& Folder, const TModem& Modem);

// The waits of the modem dialogue, in milliseconds. The defaults are what modems need; tests shorten
// them.
struct TModemTimings {
    uint32_t ReadIntervalTimeout = 200;      // gap between two answer bytes that ends a read
    uint32_t ReadTotalTimeoutConstant = 500; // longest wait of one read
    unsigned NoAnswerPause = 500;            // after an attempt that brought no answer
    unsigned StepPause = 1000;               // after each setup command, shown answer, or a connection
    unsigned GuardTime = 2500;               // silence before the escape sequence
};

// 9600 baud, 8N1, no flow control, DTR and RTS on, the read time-outs above; both queues purged.
void ConfigureModemPort(TPortHandle Handle, const TModemTimings& Timings = {});
// Sends one AT command (with a carriage return, except "+++") and waits for its answer through at most
// Retries + 1 reads; Reply is the answer without echo and line breaks, or "NO RESPONSE". Once a cancel is
// requested (BlockingWait.h) nothing is sent or waited for, and the reply is "NO RESPONSE".
void SendATCommand(TPortHandle Handle, const QString& Command, int Retries, QString& Reply,
                   const TModemTimings& Timings = {});
// 0 when something answers "ATE1" (Name becomes "Modem" when the answer is "OK"), 3 when nothing does.
uint8_t DetectModem(TPortHandle Handle, QString& Name, const TModemTimings& Timings = {});

// The commands of a sequence: blanks removed, split at ";"; a rest after the last ";" is no command.
QStringList SplitATSequence(const QString& Sequence);
// The stored time-out of a typed text: 10 when it is not a number, 60 when it is above 120.
int32_t ModemTimeOutFromText(const QString& Text);
