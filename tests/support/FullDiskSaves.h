#pragma once
// The ways a disk can be too full for a save, for the tests of the programs' saves: a new file and one
// over an earlier file, each with nothing free, with a little room (less than the file needs), and on a
// disk that takes every byte and fails only at the sync or at the close, as a network folder with a quota
// does. Whichever way, the save writes nothing: the earlier file stays byte for byte, no file is left
// where there was none, nothing cut short and no temporary file, and the user is told why.

#include "FullDisk.h"
#include "TestFileWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct TFullDiskCase {
    enum TWay { NothingFree, LittleRoom, FailsAtSync, FailsAtClose };
    const char* What;
    // Over an earlier file of the name (the user agreeing to replace it), else a new file.
    bool Earlier;
    TWay Way;

    // Makes Disk full this way; Room is what is left free where there is a little room.
    void MakeFull(TFullDisk& Disk, qint64 Room) const
    {
        switch (Way) {
        case NothingFree:
            Disk.LeaveFree(0);
            break;
        case LittleRoom:
            Disk.LeaveFree(Room);
            break;
        case FailsAtSync:
            Disk.RefuseSync(EDQUOT);
            break;
        case FailsAtClose:
            Disk.RefuseClose(EIO);
            break;
        }
    }
};

inline const std::vector<TFullDiskCase>& FullDiskCases()
{
    static const std::vector<TFullDiskCase> cases = {
        {"a new file, nothing free", false, TFullDiskCase::NothingFree},
        {"a new file, a little room", false, TFullDiskCase::LittleRoom},
        {"over an earlier file, nothing free", true, TFullDiskCase::NothingFree},
        {"over an earlier file, a little room", true, TFullDiskCase::LittleRoom},
        {"a new file, the quota used up, seen at the sync", false, TFullDiskCase::FailsAtSync},
        {"over an earlier file, the quota used up, seen at the sync", true, TFullDiskCase::FailsAtSync},
        {"a new file, an I/O error at the close", false, TFullDiskCase::FailsAtClose},
        {"over an earlier file, an I/O error at the close", true, TFullDiskCase::FailsAtClose},
    };
    return cases;
}

// A file's bytes as a failure names them: how many, and how they begin.
inline std::string describeBytes(const QByteArray& Bytes)
{
    return std::to_string(Bytes.size()) + " bytes \"" + Bytes.left(24).toPercentEncoding(" <>%").toStdString()
           + (Bytes.size() > 24 ? "...\"" : "\"");
}

// One save on a full disk, as CheckSavesOnAFullDisk gives it to the test.
struct TFullDiskSave {
    const TFullDiskCase& Case;
    // The file saved, by its full name.
    QString File;
    // The system's words for the failure.
    QString Reason;
};

// Runs a save once for each way, on a disk of its own each time; where the case is over an earlier file,
// the file Name holds Earlier first. Save does what the user does to save the file, while the disk is
// full: it checks nothing (with the file size limit for a full disk, a test's own output may be cut short
// meanwhile). Shown checks what the user was shown, once the disk has room again. Room is what a disk
// with a little room leaves free, less than the save needs; where the file is smaller than the least a
// disk can leave (a page of the tmpfs), Room is 0 and those cases are not run.
inline void CheckSavesOnAFullDisk(const QString& Name, const QByteArray& Earlier, qint64 Room,
                                  const std::function<void(const TFullDiskSave&)>& Save,
                                  const std::function<void(const TFullDiskSave&)>& Shown)
{
    for (const TFullDiskCase& c : FullDiskCases()) {
        if (c.Way == TFullDiskCase::LittleRoom && Room <= 0)
            continue;
        SCOPED_TRACE(c.What);
        TFullDisk disk;
        TFullDiskSave save{c, disk.filePath(Name), QString()};
        if (c.Earlier)
            WriteTestFile(save.File, Earlier);
        c.MakeFull(disk, Room);
        save.Reason = disk.Reason();
        Save(save);
        disk.Release();

        Shown(save);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files).join(QLatin1Char('|')).toStdString(),
                  c.Earlier ? Name.toStdString() : std::string());
        QFile file(save.File);
        const QByteArray kept = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        const QByteArray expected = c.Earlier ? Earlier : QByteArray("<missing>");
        EXPECT_TRUE(kept == expected) << "the file holds " << describeBytes(kept) << ", not " << describeBytes(expected);
    }
}

