#include "ModemConnections.h"

#include "PtyPair.h"
#include "QuickModemTimings.h"
#include "SimulatedModem.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One 512-byte record written out by hand.
QByteArray record(const QByteArray& location, const QByteArray& number)
{
    QByteArray r(512, '\0');
    r[0] = char(location.size());
    r.replace(1, location.size(), location);
    r[256] = char(number.size());
    r.replace(257, number.size(), number);
    return r;
}

// A folder for the modem files and a serial line (COM6) with a simulated modem at the far end.
struct ModemSetup {
    TestEnvironment env;
    PtyPair pty;
    SimulatedModem modem{pty.primary()};
    TPortHandle handle = InvalidPortHandle;
    QString savedCurrent = QDir::currentPath();

    ModemSetup()
    {
        env.mapComPort(6, QString::fromStdString(pty.secondaryPath()));
        handle = OpenComPort(6);
    }
    ~ModemSetup()
    {
        CloseComPort(handle);
        QDir::setCurrent(savedCurrent);
    }
    QString folder() const { return env.root(); }
    void modemFile(const QByteArray& dialIn, int32_t timeOut)
    {
        TModem m = DefaultModem();
        m.Name = "Test modem";
        m.DialInSequence = dialIn;
        m.ConnectionTimeOut = timeOut;
        SaveModemParameters(folder(), m);
    }
};

} // namespace

TEST(PhoneBookFile, RecordsByteForByte)
{
    const TPhoneBook book{{"Basement", "0123"}, {"Roof", "+49 30 555"}};
    const QByteArray bytes = EncodePhoneBook(book);
    EXPECT_EQ(bytes, record("Basement", "0123") + record("Roof", "+49 30 555"));
    EXPECT_EQ(DecodePhoneBook(TByteSpan(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))), book);
}

TEST(PhoneBookFile, LoadReadsWholeRecordsOnly)
{
    const QByteArray two = record("A", "1") + record("B", "2");
    ASSERT_EQ(two.size(), 1024);
    QByteArray longText = record("x", "9");
    longText[0] = char(255); // a length of 255 reads the field, never into the number
    struct Case {
        const char* name;
        std::optional<QByteArray> content;
        TPhoneBook book;
    };
    const Case cases[] = {
        {"no file", std::nullopt, {}},
        {"a file of 1024 bytes holds two connections", two, {{"A", "1"}, {"B", "2"}}},
        {"a truncated record at the end is left out", two + record("C", "3").left(300), {{"A", "1"}, {"B", "2"}}},
        {"shorter than one record", record("A", "1").left(511), {}},
        {"full-length location", longText, {{QByteArray("x") + QByteArray(254, '\0'), "9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        if (c.content)
            writeFile(env.path(QStringLiteral("Connections")), *c.content);
        EXPECT_EQ(LoadConnections(env.root()), c.book);
    }
}

TEST(PhoneBookFile, SaveWritesEveryEntryAndReleasesTheList)
{
    const QString saved = QDir::currentPath();
    TestEnvironment env;
    TPhoneBook book{{"A", "1"}, {"B", "2"}};
    SaveConnections(env.root(), book);
    EXPECT_TRUE(book.empty());
    EXPECT_EQ(ReadFileBytes(env.path(QStringLiteral("Connections"))), record("A", "1") + record("B", "2"));
    EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(env.root()).canonicalPath());

    TPhoneBook lost{{"C", "3"}};
    SaveConnections(env.path(QStringLiteral("missing")), lost);
    EXPECT_TRUE(lost.empty());
    QDir::setCurrent(saved);
}

TEST(PhoneBook, DialRetriesKeepTheTypedBound)
{
    // A time-out read from a file is bounded like a typed one, so dialling always ends.
    EXPECT_EQ(DialRetries(3), 3);
    EXPECT_EQ(DialRetries(120), 120);
    EXPECT_EQ(DialRetries(121), 60);
    EXPECT_EQ(DialRetries(0x7FFFFFFF), 60);
}

