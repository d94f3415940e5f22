#include "Modems.h"

#include "TestFileWriting.h"
#include "FullDisk.h"
#include "ModemTestLines.h"
#include "PtyPair.h"
#include "QuickModemTimings.h"
#include "SimulatedModem.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

QByteArray bytesOf(const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())); }

} // namespace

TEST(ModemRecord, LayoutByteForByte)
{
    TModem m = DefaultModem();
    m.ConnectionTimeOut = -2;
    const QByteArray b = ModemRecordBytes(m);
    ASSERT_EQ(b.size(), 1028);
    EXPECT_EQ(uint8_t(b[0]), 18);
    EXPECT_EQ(b.mid(1, 18), QByteArray("Standard Modem 56k"));
    EXPECT_EQ(b.mid(19, 256 - 19), QByteArray(256 - 19, '\0'));
    const QByteArray setup = "at&f; atq0; atv1; ate0; ats0=1; at&y0; atq1; at&w0;";
    EXPECT_EQ(uint8_t(b[256]), setup.size());
    EXPECT_EQ(b.mid(257, setup.size()), setup);
    const QByteArray dial = "at&f; atq0; atv1; atm1; atx3; atdt;";
    EXPECT_EQ(uint8_t(b[512]), dial.size());
    EXPECT_EQ(b.mid(513, dial.size()), dial);
    EXPECT_EQ(uint8_t(b[768]), 10);
    EXPECT_EQ(b.mid(769, 10), QByteArray("+++; ath0;"));
    EXPECT_EQ(b.mid(1024, 4), QByteArray("\xFE\xFF\xFF\xFF", 4));

    const auto back = DecodeModem(TByteSpan(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, m);
    EXPECT_EQ(DefaultModem().ConnectionTimeOut, 60);
}

TEST(ModemRecord, TextsAreCutToTheirFieldAndShortBuffersDecodeToNothing)
{
    TModem m;
    m.Name = QByteArray(300, 'x');
    TModemRecord r = EncodeModem(m);
    EXPECT_EQ(r[0], 255);
    EXPECT_EQ(r[255], 'x');
    EXPECT_EQ(r[256], 0); // the next field is untouched
    // A length byte of 255 reads the whole field and nothing of the next.
    r[256] = 255;
    auto d = DecodeModem(r);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Name.size(), 255);
    EXPECT_EQ(d->SetupSequence.size(), 255);

    EXPECT_FALSE(DecodeModem(TByteSpan(r.data(), 1027)));
    EXPECT_FALSE(DecodeModem(TByteSpan()));
}

TEST(ModemFile, LoadTakesTheFirstWholeRecordOrTheDefaults)
{
    const QByteArray record = ModemRecordBytes(SampleModem());
    struct Case {
        const char* name;
        std::optional<QByteArray> content;
        bool sample;
    };
    const Case cases[] = {
        {"no file", std::nullopt, false},
        {"empty file", QByteArray(), false},
        {"truncated record", record.left(1000), false},
        {"one record", record, true},
        {"oversized file", record + ModemRecordBytes(DefaultModem()) + QByteArray(7, 'z'), true},
    };
    const QString saved = QDir::currentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        if (c.content)
            WriteTestFile(env.path(QStringLiteral("Modem")), *c.content);
        TModem m;
        m.Name = "unchanged";
        LoadModemParameters(env.root(), m);
        EXPECT_EQ(m, c.sample ? SampleModem() : DefaultModem());
        EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(env.root()).canonicalPath());
    }
    QDir::setCurrent(saved);
}

TEST(ModemFile, SaveWritesOneRecordAndSkipsAnUnwritableFolder)
{
    const QString saved = QDir::currentPath();
    TestEnvironment env;
    SaveModemParameters(env.root(), SampleModem());
    EXPECT_EQ(ReadFileBytes(env.path(QStringLiteral("Modem"))), ModemRecordBytes(SampleModem()));
    // A folder that does not exist writes nothing anywhere.
    SaveModemParameters(env.path(QStringLiteral("missing")), SampleModem());
    EXPECT_FALSE(QFile::exists(env.path(QStringLiteral("missing/Modem"))));
    QDir::setCurrent(saved);
}

// A disk that cannot take the record: the modem file of the last run, and a ".mod" file the user saves
// over, stay as they were rather than being left empty.
TEST(ModemFile, ADiskThatCannotTakeTheRecordLeavesTheOldFile)
{
    const QString saved = QDir::currentPath();
    TFullDisk disk;
    const QByteArray old = ModemRecordBytes(DefaultModem());
    WriteTestFile(disk.filePath(QStringLiteral("Modem")), old);
    WriteTestFile(disk.filePath(QStringLiteral("kept.mod")), old);
    disk.LeaveFree(0);
    SaveModemParameters(disk.path(), SampleModem());
    const bool written = WriteModemFile(disk.filePath(QStringLiteral("kept.mod")), SampleModem());
    EXPECT_FALSE(WriteModemFile(disk.filePath(QStringLiteral("new.mod")), SampleModem()));
    disk.Release();
    QDir::setCurrent(saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(disk.filePath(QStringLiteral("Modem"))), old);
    EXPECT_EQ(ReadFileBytes(disk.filePath(QStringLiteral("kept.mod"))), old);
    QStringList left = QDir(disk.path()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{"Modem", "kept.mod"}));
}

TEST(ATSequence, SplitsAtSemicolonsWithoutBlanks)
{
    EXPECT_EQ(SplitATSequence(QStringLiteral("at&f; atq0")), QStringList{QStringLiteral("at&f")});
    EXPECT_EQ(SplitATSequence(QStringLiteral("atdt;")), QStringList{QStringLiteral("atdt")});
    EXPECT_EQ(SplitATSequence(QStringLiteral("+++; ath0;")), (QStringList{QStringLiteral("+++"), QStringLiteral("ath0")}));
    EXPECT_EQ(SplitATSequence(QStringLiteral("at s0 = 1;x")), QStringList{QStringLiteral("ats0=1")});
    EXPECT_TRUE(SplitATSequence(QString()).isEmpty());
    EXPECT_TRUE(SplitATSequence(QStringLiteral("atz")).isEmpty());
}

TEST(ModemTimeOut, TypedTextRules)
{
    const std::pair<const char*, int32_t> cases[] = {{"121", 60}, {"120", 120}, {"abc", 10}, {"", 10}, {" 30 ", 30}, {"0", 0}};
    for (auto [text, value] : cases)
        EXPECT_EQ(ModemTimeOutFromText(QString::fromLatin1(text)), value) << text;
}

TEST(SendATCommand, AnswersWithAndWithoutEcho)
{
    struct Case {
        const char* name;
        const char* command;
        QByteArray reply; // what the modem has sent when the command is read
        const char* sent;
        const char* answer;
    };
    const Case cases[] = {
        {"echo then answer", "ATE1", QByteArray("ATE1\r\r\nOK\r\n"), "ATE1\r", "OK"},
        {"answer without echo", "ATE1", QByteArray("\r\nOK\r\n"), "ATE1\r", "OK"},
        {"echo only", "ATQ0", QByteArray("ATQ0\r"), "ATQ0\r", "NO RESPONSE"},
        {"silence", "ATQ0", QByteArray(), "ATQ0\r", "NO RESPONSE"},
        {"escape without line end", "+++", QByteArray("\r\nOK\r\n"), "+++", "OK"},
        {"echo and two characters only", "ATE1", QByteArray("ATE1\r\r\n"), "ATE1\r", "NO RESPONSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemTestLine line;
        ConfigureModemPort(line.handle, QuickModemTimings());
        if (!c.reply.isEmpty()) {
            line.pty.write(std::vector<uint8_t>(c.reply.begin(), c.reply.end()));
            ASSERT_TRUE(line.pty.waitForQueued(size_t(c.reply.size()))); // there when the command is read
        }
        QString answer;
        SendATCommand(line.handle, QString::fromLatin1(c.command), 0, answer, QuickModemTimings());
        EXPECT_EQ(answer, QString::fromLatin1(c.answer));
        // What was sent is waited for long; nothing follows it.
        const QByteArray sent(c.sent);
        EXPECT_EQ(bytesOf(line.pty.read(size_t(sent.size()), 30s)), sent);
        EXPECT_TRUE(line.pty.drain(30ms).empty());
    }
}

// The modem answers only the second command, and that later than one read waits (450 ms against 250): a
// single read gives up, reads asked again take the answer. The first command's read ends before the
// modem answers anything, however slow the machine; the second command's reads together wait far longer
// than the answer can take.
TEST(SendATCommand, RetriesWaitForALateAnswer)
{
    ModemTestLine line;
    ConfigureModemPort(line.handle, QuickModemTimings());
    std::thread modem([&] {
        if (line.pty.read(4, 60s).size() != 4 || line.pty.read(4, 60s).size() != 4)
            return;
        std::this_thread::sleep_for(450ms);
        line.pty.write({'\r', '\n', 'O', 'K', '\r', '\n'});
    });
    QString answer;
    SendATCommand(line.handle, QStringLiteral("ATZ"), 0, answer, QuickModemTimings());
    EXPECT_EQ(answer, QStringLiteral("NO RESPONSE"));
    SendATCommand(line.handle, QStringLiteral("ATZ"), 120, answer, QuickModemTimings());
    modem.join();
    EXPECT_EQ(answer, QStringLiteral("OK"));
}

TEST(DetectModem, FindsAHayesModemAndReportsSilence)
{
    struct Case {
        const char* name;
        bool echo, silent, echoOnly;
        uint8_t result;
        const char* modemName;
    };
    const Case cases[] = {
        {"echoing modem", true, false, false, 0, "Modem"},
        {"modem without echo", false, false, false, 0, "Modem"},
        {"silent line", true, true, false, 3, "before"},
        {"modem that only echoes", true, false, true, 3, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemTestLine line;
        SimulatedModem modem(line.pty.primary());
        modem.setEcho(c.echo);
        modem.setSilent(c.silent);
        modem.setEchoOnly(c.echoOnly);
        // Only the silent line waits its reads out; whatever a modem sends is waited for long (a read ends
        // at the gap after its last byte).
        TModemTimings timings = QuickModemTimings();
        if (!c.silent)
            timings.ReadTotalTimeoutConstant = 30000;
        QString name = QStringLiteral("before");
        EXPECT_EQ(DetectModem(line.handle, name, timings), c.result);
        EXPECT_EQ(name, QString::fromLatin1(c.modemName));
        // A command left unanswered may still be on its way to the modem when the detection gives up.
        EXPECT_TRUE(modem.waitForCommands(2, 30s));
        EXPECT_EQ(modem.commands(), (std::vector<std::string>{"ATQ0", "ATE1"}));
    }
}

