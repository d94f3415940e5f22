/*
 * Google Test cases for the startup clean-up: the backup name derivation, the exact
 * first-parameter match, a missing copy, and a copy that cannot be removed. Each case works in its
 * own QTemporaryDir, which is removed when it goes out of scope.
 */
#include "StartupCleanup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(StartupCleanup, BackupNameReplacesTheExtension)
{
    // The third case's folder has a dot but its file name has none, so only the file name's
    // extension may be replaced.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/zemt/tSETUPS_V3", "/opt/zemt/tSETUPS_V3.exe.bak"},
        {"/opt/zemt/tSETUPS_V3.exe", "/opt/zemt/tSETUPS_V3.exe.bak"},
        {"/opt/z.v3/tGRAFIK_V3", "/opt/z.v3/tGRAFIK_V3.exe.bak"},
        {"tSETUPS_V3", "tSETUPS_V3.exe.bak"},
    };
    for (auto [program, backup] : cases)
        EXPECT_EQ(BackupExecutableName(QString::fromLatin1(program)), QString::fromLatin1(backup)) << program;
}

TEST(StartupCleanup, OnlyTheFirstParameterAsksForTheDeletion)
{
    struct Case {
        const char* name;
        QStringList parameters;
        bool deleted;
    };
    const Case cases[] = {
        {"first parameter", {QStringLiteral("/deledsbak")}, true},
        {"first of several", {QStringLiteral("/deledsbak"), QStringLiteral("--quiet")}, true},
        {"no parameter", {}, false},
        {"second parameter", {QStringLiteral("--quiet"), QStringLiteral("/deledsbak")}, false},
        {"other spelling", {QStringLiteral("/DELEDSBAK")}, false},
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps a deletion in one case from affecting the next.
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("tSETUPS_V3"));
        const QString backup = dir.filePath(QStringLiteral("tSETUPS_V3.exe.bak"));
        QFile f(backup);
        const bool opened = f.open(QIODevice::WriteOnly);
        EXPECT_TRUE(opened) << c.name;
        // A copy that could not be created would make the existence check meaningless, so that
        // case is skipped after reporting.
        if (!opened)
            continue;
        f.close();
        // The function returns true whether or not deletion was asked for, so only the existence
        // check tells whether the copy was deleted.
        EXPECT_TRUE(DeleteBackupExecutable(c.parameters, program)) << c.name;
        EXPECT_EQ(!QFileInfo::exists(backup), c.deleted) << c.name;
    }
}

TEST(StartupCleanup, AMissingCopyIsNothingToDo)
{
    QTemporaryDir dir;
    EXPECT_TRUE(DeleteBackupExecutable({QStringLiteral("/deledsbak")}, dir.filePath(QStringLiteral("tSETUPS_V3"))));
}

// A copy that cannot be deleted (here a folder of that name, which no file deletion removes, whoever runs
// the test) ends the retries after the limit instead of holding the start for ever.
TEST(StartupCleanup, ACopyThatCannotBeDeletedEndsTheRetries)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("tSETUPS_V3"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tSETUPS_V3.exe.bak/inside")));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(DeleteBackupExecutable({QStringLiteral("/deledsbak")}, program, 200ms, 20ms));
    // Because the deadline is checked only after failed removals, the call cannot return before
    // the full 200 ms.
    EXPECT_GE(clock.elapsed(), 200); // it did retry for the whole limit
    EXPECT_TRUE(QFileInfo::exists(BackupExecutableName(program)));
}
