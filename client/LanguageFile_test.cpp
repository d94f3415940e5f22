#include "LanguageFile.h"

#include "Exceptions.h"
#include "FullDisk.h"
#include "TestFileWriting.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LanguageFile, TheFirstLineAsANumber)
{
    struct Case {
        const char* name;
        QByteArray content;
        std::optional<int> index; // none: raises
    };
    const Case cases[] = {
        {"a digit", "2", 2},
        {"CR LF", "1\r\n", 1},
        {"only the first line counts", "3\n1\n", 3},
        {"blanks around", "  4 \r\n", 4},
        {"several digits", "12\r\n", 12},
        {"a sign", "-1\r\n", -1},
        {"letters", "abc\r\n", std::nullopt},
        {"a digit and letters", "2x\r\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"an empty first line", "\r\n2\r\n", std::nullopt},
        {"a fraction", "1.5", std::nullopt},
        {"a long line without an end", QByteArray(10000, '7'), std::nullopt},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lang"));
        QFile f(path);
        const bool opened = f.open(QIODevice::WriteOnly);
        EXPECT_TRUE(opened) << c.name;
        if (!opened)
            continue;
        f.write(c.content);
        f.close();
        if (c.index) {
            EXPECT_EQ(ReadLanguageFile(path), c.index) << c.name;
        } else {
            EXPECT_THROW(ReadLanguageFile(path), ZemtError) << c.name;
        }
    }
}

// A first line that is no number is quoted in the message: a long one shortened to its first 40
// characters and "…", markup as it stands.
TEST(LanguageFile, TheMessageQuotesAShortPartOfTheLine)
{
    const struct {
        QByteArray content;
        QString message;
    } cases[] = {
        {QByteArray(1536 * 1024, 'x') + "\r\n",
         QStringLiteral("'") + QString(40, QLatin1Char('x')) + QChar(0x2026) + QStringLiteral("' is not a valid integer value")},
        {"<b>x</b>\r\n", QStringLiteral("'<b>x</b>' is not a valid integer value")},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lang"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        QString message;
        try {
            ReadLanguageFile(path);
        } catch (const ZemtError& e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST(LanguageFile, AMissingFileIsNoLanguage)
{
    QTemporaryDir dir;
    EXPECT_EQ(ReadLanguageFile(dir.filePath(QStringLiteral("lang"))), std::nullopt);
}

TEST(LanguageFile, WrittenWholeAsOneLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lang"));
    ASSERT_TRUE(WriteLanguageFile(path, 2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("2\r\n"));
    f.close();
    ASSERT_TRUE(WriteLanguageFile(path, 11));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("11\r\n"));
    f.close();
    EXPECT_EQ(ReadLanguageFile(path), 11);
    // A folder that does not exist: nothing is written, and nothing left behind.
    EXPECT_FALSE(WriteLanguageFile(dir.filePath(QStringLiteral("none/lang")), 1));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none"))));
}

// A settings folder with no room left: the file of the last run stays as it was (an empty one would stop
// every later start with a conversion error), and the failure says why.
TEST(LanguageFile, ADiskThatCannotTakeItLeavesTheOldFile)
{
    TFullDisk disk;
    const QString path = disk.filePath(QStringLiteral("lang"));
    WriteTestFile(path, "0\r\n");
    disk.LeaveFree(0);
    const auto written = WriteLanguageFile(path, 2);
    disk.Release();
    EXPECT_FALSE(written);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("0\r\n"));
    EXPECT_EQ(ReadLanguageFile(path), 0);
}
