/*
 * Checks the registration-server lookup piece by piece: how an entry line splits into its fields,
 * how "DNS.ini" is read and replaced, that the old file survives a full disk, and the
 * FirstItem/NextItem exchange with a local LineServer. The full-disk test enters the disk's folder
 * only for the save, because the file is named relative to the current folder. The query tests
 * pass line waits of 2000 or 200 ms and limits of 4096 or 3 entries, and most of them check that
 * the client is disconnected afterwards.
 */
#include "DNS_Access.h"

#include "DnsTestFolder.h"
#include "FullDisk.h"
#include "TestFileWriting.h"
#include "LineServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

// Each test runs in a temporary working folder of its own.
using InTempFolder = DnsTestFolder;

TEST(RegistrationLine, FieldsTwoToFour)
{
    const TRegistrationEntry e = ParseRegistrationLine(QStringLiteral("> 1 > Lab A > 192.0.2.7 > 50000"));
    EXPECT_EQ(e.Name, QStringLiteral("Lab A"));
    EXPECT_EQ(e.Address, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(e.Port, QStringLiteral("50000"));
    // Fewer than four fields: the missing ones are empty, nothing breaks.
    const TRegistrationEntry s = ParseRegistrationLine(QStringLiteral("> 1 > Only"));
    EXPECT_EQ(s.Name, QStringLiteral("Only"));
    EXPECT_TRUE(s.Address.isEmpty());
    EXPECT_TRUE(s.Port.isEmpty());
    EXPECT_TRUE(ParseRegistrationLine(QString()).Name.isEmpty());
}

TEST_F(InTempFolder, DnsIniEdgeCases)
{
    QString a, p;
    // The fresh folder has no "DNS.ini" yet, so the open fails and both stay empty. An empty file
    // that does open gets the defaults instead (second case below).
    LoadDnsSettings(a, p);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(p.isEmpty());

    struct Case {
        QByteArray content;
        const char* address;
        const char* port;
    } cases[] = {
        {"srv", "srv", "50001"},
        {"", "127.0.0.1", "50001"},
        {"srv\nabc\n", "srv", "50001"},
        {"host.example\n50011\n", "host.example", "50011"},
        {"\n50011\n", "127.0.0.1", "50011"},
    };
    for (const Case& c : cases) {
        writeDnsIni(c.content);
        LoadDnsSettings(a, p);
        EXPECT_EQ(a, QString::fromLatin1(c.address)) << c.content.constData();
        EXPECT_EQ(p, QString::fromLatin1(c.port)) << c.content.constData();
    }
    // The CR LF lines written by the save come back without their line ends, because a text stream
    // reads them line by line.
    SaveDnsSettings(QStringLiteral("reg.local"), QStringLiteral("50009"));
    LoadDnsSettings(a, p);
    EXPECT_EQ(a, QStringLiteral("reg.local"));
    EXPECT_EQ(p, QStringLiteral("50009"));
}


// "DNS.ini" is written like the other settings files: whole, through a temporary file that replaces the old
// one (a second name of the old file keeps the old content), with CR LF line ends.
TEST_F(InTempFolder, DnsIniIsReplacedWholeWithCrLf)
{
    writeDnsIni("old.host\r\n50001\r\n");
    // A hard link gives the old file a second name. Rewriting in place would change the bytes
    // under both names; replacing the file leaves "previous.ini" holding the old bytes.
    ASSERT_EQ(::link(QFile::encodeName(m_dir.filePath(QStringLiteral("DNS.ini"))).constData(),
                     QFile::encodeName(m_dir.filePath(QStringLiteral("previous.ini"))).constData()),
              0);
    SaveDnsSettings(QStringLiteral("reg.local"), QStringLiteral("50009"));
    auto content = [&](const char* name) {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(content("DNS.ini"), QByteArray("reg.local\r\n50009\r\n"));
    EXPECT_EQ(content("previous.ini"), QByteArray("old.host\r\n50001\r\n"));
    // Hidden files are listed too, so a temporary file left behind by the save would show up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"DNS.ini", "previous.ini"}));
}

// A disk that cannot take "DNS.ini": the registration server of the last lookup stays as it was.
TEST(DnsIni, ADiskThatCannotTakeItLeavesTheOldFile)
{
    const QString saved = QDir::currentPath();
    TFullDisk disk;
    WriteTestFile(disk.filePath(QStringLiteral("DNS.ini")), "old.host\r\n50001\r\n");
    // The save names the file relative to the current folder, so the disk's folder is entered for
    // it and left again before the check.
    QDir::setCurrent(disk.path());
    disk.LeaveFree(0);
    SaveDnsSettings(QStringLiteral("reg.local"), QStringLiteral("50009"));
    disk.Release();
    QDir::setCurrent(saved);
    QFile f(disk.filePath(QStringLiteral("DNS.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old.host\r\n50001\r\n"));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList{"DNS.ini"});
}

TEST(RegistrationQuery, AsksForEntriesUntilTheListEnds)
{
    const QStringList entries{RegistrationEntry("Hall 3", "192.0.2.1", "50000"), RegistrationEntry("Lab A", "192.0.2.7", "50100")};
    LineServer registration(LineServer::registrationList(entries));
    TcpClient client;
    QStringList got{QStringLiteral("left from before")};
    EXPECT_TRUE(QueryRegistrationServer(client, QStringLiteral("127.0.0.1"), registration.port(), 2000, 4096, got));
    EXPECT_EQ(got, entries);
    // There is one request per entry, plus the one whose answer ends the list: FirstItem brings
    // the first entry, and each NextItem brings the next entry or the end.
    EXPECT_EQ(registration.received(), QStringList({"FirstItem", "NextItem", "NextItem"}));
    EXPECT_FALSE(client.connected());
}

TEST(RegistrationQuery, SilentServerEndsTheListAndAnAbsentOneFails)
{
    LineServer silent([](const QString&) { return std::nullopt; });
    TcpClient client;
    QStringList got;
    // The handler never gives an answer, so the 200 ms line wait runs out. That ends the list as a
    // success with no entries.
    EXPECT_TRUE(QueryRegistrationServer(client, QStringLiteral("127.0.0.1"), silent.port(), 200, 4096, got));
    EXPECT_TRUE(got.isEmpty());

    quint16 closed;
    {
        LineServer gone([](const QString&) { return std::nullopt; });
        // The server lives only inside this block and only its port is kept. A lookup to that port
        // must fail and leave got empty.
        closed = gone.port();
    }
    EXPECT_FALSE(QueryRegistrationServer(client, QStringLiteral("127.0.0.1"), closed, 200, 4096, got));
    EXPECT_TRUE(got.isEmpty());
}

// Entries without end or a line without end fail the lookup, with nothing listed: 3 entries allowed,
// 4 sent; a line of a MiB.
TEST(RegistrationQuery, AFloodFailsTheLookup)
{
    const struct {
        const char* what;
        LineServer::Handler handler;
    } cases[] = {
        {"more entries than allowed",
         [sent = std::make_shared<int>(0)](const QString&) -> std::optional<QString> {
             // The lambda is called through a const array, so the counter sits behind a shared
             // pointer that a const call can still change. Answers 1 to 4 are S1 to S4, and when
             // the fourth arrives 3 are already listed.
             return ++*sent <= 4 ? RegistrationEntry(QStringLiteral("S%1").arg(*sent), "192.0.2.1", "50000") : QStringLiteral("EndOfList");
         }},
        {"a line of a MiB",
         [](const QString& line) -> std::optional<QString> {
             // A single line of 2^20 characters is longer than the client takes, which fails the
             // lookup just as too many entries do.
             if (line == QLatin1String("FirstItem"))
                 return QStringLiteral("> 1 > ") + QString(1 << 20, QLatin1Char('x'));
             return QStringLiteral("EndOfList");
         }},
    };
    for (const auto& c : cases) {
        LineServer registration(c.handler);
        TcpClient client;
        QStringList got{QStringLiteral("left from before")};
        EXPECT_FALSE(QueryRegistrationServer(client, QStringLiteral("127.0.0.1"), registration.port(), 2000, 3, got)) << c.what;
        // Entries gathered before the flood are dropped as well, along with the text left from
        // before.
        EXPECT_TRUE(got.isEmpty()) << c.what;
        EXPECT_FALSE(client.connected()) << c.what;
    }
}
