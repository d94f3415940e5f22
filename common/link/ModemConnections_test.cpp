/*
 * Tests the phone-book file: the exact bytes of encoded records, loading only whole records from
 * files of various lengths, and saving. Saving must rewrite the file, empty the list, leave the
 * folder current and keep the old file on a full disk. DialRetries must bound a time-out. Expected
 * bytes are built with PhoneBookRecord, and books are compared entry by entry.
 */
#include "ModemConnections.h"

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

namespace {

using namespace std::chrono_literals;

} // namespace

TEST(PhoneBookFile, RecordsByteForByte)
{
    const TPhoneBook book{{"Basement", "0123"}, {"Roof", "+49 30 555"}};
    const QByteArray bytes = EncodePhoneBook(book);
    EXPECT_EQ(bytes, PhoneBookRecord("Basement", "0123") + PhoneBookRecord("Roof", "+49 30 555"));
    EXPECT_EQ(DecodePhoneBook(TByteSpan(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))), book);
}

TEST(PhoneBookFile, LoadReadsWholeRecordsOnly)
{
    const QByteArray two = PhoneBookRecord("A", "1") + PhoneBookRecord("B", "2");
    ASSERT_EQ(two.size(), 1024);
    QByteArray longText = PhoneBookRecord("x", "9");
    longText[0] = char(255); // a length of 255 reads the field, never into the number
    struct Case {
        const char* name;
        std::optional<QByteArray> content;
        TPhoneBook book;
    };
    // 1024 + 300 = 1324 bytes give two records, and 511 bytes give none. For the full-length
    // location, length 255 takes bytes 1 to 255 of its field, "x" and 254 zeros, and "9" is still
    // read at offset 256.
    const Case cases[] = {
        {"no file", std::nullopt, {}},
        {"a file of 1024 bytes holds two connections", two, {{"A", "1"}, {"B", "2"}}},
        {"a truncated record at the end is left out", two + PhoneBookRecord("C", "3").left(300), {{"A", "1"}, {"B", "2"}}},
        {"shorter than one record", PhoneBookRecord("A", "1").left(511), {}},
        {"full-length location", longText, {{QByteArray("x") + QByteArray(254, '\0'), "9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        if (c.content)
            WriteTestFile(env.path(QStringLiteral("Connections")), *c.content);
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
    EXPECT_EQ(ReadFileBytes(env.path(QStringLiteral("Connections"))), PhoneBookRecord("A", "1") + PhoneBookRecord("B", "2"));
    EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(env.root()).canonicalPath());

    TPhoneBook lost{{"C", "3"}};
    // In a folder that does not exist nothing can be written, yet the list is still emptied.
    SaveConnections(env.path(QStringLiteral("missing")), lost);
    EXPECT_TRUE(lost.empty());
    // Put back, since each save made its folder current.
    QDir::setCurrent(saved);
}

// A disk that cannot take the phone book: the one of the last run stays as it was, not cut short or empty.
TEST(PhoneBookFile, ADiskThatCannotTakeTheBookLeavesTheOldOne)
{
    const QString saved = QDir::currentPath();
    const QByteArray old = PhoneBookRecord("Lab", "0301234") + PhoneBookRecord("Cellar", "0305678");
    // Runs once with no room at all and once with room for only part of the 5120 new bytes, which
    // a write in place would leave cut short.
    for (const qint64 free : {qint64(0), qint64(4096)}) {
        SCOPED_TRACE(free);
        TFullDisk disk;
        WriteTestFile(disk.filePath(QStringLiteral("Connections")), old);
        // Ten entries of 512 bytes: more than 4 KB.
        TPhoneBook book;
        for (int i = 0; i < 10; ++i)
            book.push_back({"Site " + QByteArray::number(i), "0" + QByteArray::number(4711 + i)});
        disk.LeaveFree(free);
        SaveConnections(disk.path(), book);
        disk.Release();
        // The save made the disk's folder current, so the test's own folder is restored before the
        // check.
        QDir::setCurrent(saved);
        EXPECT_EQ(ReadFileBytes(disk.filePath(QStringLiteral("Connections"))), old);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList{"Connections"});
    }
}

TEST(PhoneBook, DialRetriesKeepTheTypedBound)
{
    // A time-out read from a file is bounded like a typed one, so dialling always ends.
    EXPECT_EQ(DialRetries(3), 3);
    EXPECT_EQ(DialRetries(120), 120);
    // 121 is past the bound of 120 and gives the default of 60, while 120 itself is kept.
    EXPECT_EQ(DialRetries(121), 60);
    EXPECT_EQ(DialRetries(0x7FFFFFFF), 60);
}

