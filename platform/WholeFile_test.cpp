#include "WholeFile.h"

#include "FullDisk.h"
#include "TestFileWriting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the folder holds but the filler of the full disk.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

// A file that does not fit is not written at all, whether or not it replaces one: the old one stays byte
// for byte, nothing cut short and no temporary file is left, and the reason is the disk's.
TEST(WholeFile, AFileTheDiskCannotTakeWholeIsNotWrittenAndTheOldOneStays)
{
    const struct {
        const char* what;
        qint64 free;
        int size;
        bool old;
    } cases[] = {
        {"a new cycle file, 4 KB free", 4096, 8475, false},
        {"over an old cycle file, 4 KB free", 4096, 8475, true},
        {"over the language file, nothing free", 0, 3, true},
        {"a new file, nothing free", 0, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFullDisk disk;
        const QString target = disk.filePath(QStringLiteral("target.cyc"));
        const QByteArray old("old contents\r\n");
        if (c.old)
            WriteTestFile(target, old);
        disk.LeaveFree(c.free);

        const TWholeFileResult result = WriteWholeFile(target, QByteArray(c.size, 'x'));
        disk.Release();

        EXPECT_FALSE(result.Written);
        EXPECT_EQ(result.Reason, disk.Reason());
        EXPECT_EQ(filesIn(disk.path()), c.old ? QStringList{QStringLiteral("target.cyc")} : QStringList{});
        if (c.old) {
            EXPECT_EQ(readAll(target), old);
        }
    }
}

TEST(WholeFile, WhatFitsIsWrittenWholeInThePlaceOfTheOldFile)
{
    TFullDisk disk;
    const QString target = disk.filePath(QStringLiteral("lang"));
    WriteTestFile(target, "1\r\n");
    disk.LeaveFree(4096);
    const TWholeFileResult result = WriteWholeFile(target, "0\r\n");
    disk.Release();
    EXPECT_TRUE(result.Written);
    EXPECT_TRUE(result.Reason.isEmpty());
    EXPECT_EQ(readAll(target), QByteArray("0\r\n"));
    EXPECT_EQ(filesIn(disk.path()), QStringList{QStringLiteral("lang")});
}

// Places that are no file to write are refused with a reason before anything is written.
TEST(WholeFile, AFolderOrAMissingFolderIsRefusedWithAReason)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("sub.cyc"));
    for (const QString& target : {dir.filePath(QStringLiteral("sub.cyc")), dir.filePath(QStringLiteral("none/x.cyc"))}) {
        SCOPED_TRACE(target.toStdString());
        const TWholeFileResult result = WriteWholeFile(target, "data");
        EXPECT_FALSE(result.Written);
        EXPECT_FALSE(result.Reason.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("sub.cyc"))).isDir());
}

// Piece by piece: nothing is seen under the name before the commit; after a failure every further piece
// and the commit fail with the first reason, and the old file stays.
TEST(WholeFile, APieceByPieceFileReplacesTheOldOneOnlyWhenCommittedWhole)
{
    TFullDisk disk;
    const QString target = disk.filePath(QStringLiteral("ZEMT_TempData.tgb"));
    const QByteArray old(6016, 'o');
    WriteTestFile(target, old);

    {
        TWholeFileWriter writer(target);
        ASSERT_TRUE(writer.Open());
        EXPECT_TRUE(writer.Write(QByteArray(128, 'a')));
        EXPECT_TRUE(writer.Write(QByteArray(128, 'b')));
        EXPECT_EQ(readAll(target), old) << "seen before the commit";
        ASSERT_TRUE(writer.Commit());
        EXPECT_TRUE(writer.Result().Written);
    }
    EXPECT_EQ(readAll(target), QByteArray(128, 'a') + QByteArray(128, 'b'));

    const QByteArray second = readAll(target);
    disk.LeaveFree(8192);
    {
        TWholeFileWriter writer(target);
        ASSERT_TRUE(writer.Open());
        bool failed = false;
        for (int i = 0; i < 200 && !failed; ++i)
            failed = !writer.Write(QByteArray(128, 'n'));
        EXPECT_TRUE(failed);
        EXPECT_EQ(writer.Reason(), disk.Reason());
        EXPECT_FALSE(writer.Write(QByteArray(1, 'n')));
        EXPECT_FALSE(writer.Commit());
        EXPECT_EQ(writer.Reason(), disk.Reason());
    }
    disk.Release();
    EXPECT_EQ(readAll(target), second);
    EXPECT_EQ(filesIn(disk.path()), QStringList{QStringLiteral("ZEMT_TempData.tgb")});

    {
        TWholeFileWriter writer(target);
        ASSERT_TRUE(writer.Open());
        EXPECT_TRUE(writer.Write(QByteArray(128, 'd')));
        writer.Discard();
    }
    EXPECT_EQ(readAll(target), second);
    EXPECT_EQ(filesIn(disk.path()), QStringList{QStringLiteral("ZEMT_TempData.tgb")});
}

// A file kept private (a key) has its permissions before its first byte, and keeps them in its place.
TEST(WholeFile, PermissionsSetBeforeTheWriteAreTheFilesOnceCommitted)
{
    QTemporaryDir dir;
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "over a file anyone may read" : "a new file");
        const QString target = dir.filePath(QStringLiteral("gapi.key"));
        QFile::remove(target);
        if (old) {
            WriteTestFile(target, "old key");
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther);
        }
        TWholeFileWriter writer(target);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.SetPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        ASSERT_TRUE(writer.Write(QByteArray("new key")));
        ASSERT_TRUE(writer.Commit());
        EXPECT_EQ(readAll(target), QByteArray("new key"));
        EXPECT_EQ(QFileInfo(target).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                                     | QFileDevice::WriteOther),
                  QFileDevice::Permissions());
    }
}
