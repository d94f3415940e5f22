#include "WholeFile.h"

#include "ChildLine.h"
#include "FullDiskSaves.h"
#include "NoChmodFolder.h"
#include "TestFileWriting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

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

// Each way a disk can be too full, among them a disk that takes every byte and says only at the sync or
// the close that it could not keep them (a network folder whose quota is used up, or whose server
// failed): the file is not written, the old one stays byte for byte, no temporary file is left, and the
// reason is the system's. Whole or piece by piece.
TEST(WholeFile, EachWayADiskIsTooFullLeavesTheOldFileAndSaysWhy)
{
    for (const bool pieces : {false, true}) {
        SCOPED_TRACE(pieces ? "piece by piece" : "whole");
        TWholeFileResult result;
        bool taken = false;
        CheckSavesOnAFullDisk(
            QStringLiteral("module.zmtx"), "old contents\r\n", 4096,
            [&](const TFullDiskSave& save) {
                if (!pieces) {
                    result = WriteWholeFile(save.File, QByteArray(8475, 'x'));
                    return;
                }
                TWholeFileWriter writer(save.File);
                taken = writer.Open() && writer.Write(QByteArray(8000, 'a')) && writer.Write(QByteArray(475, 'b'));
                writer.Commit();
                result = writer.Result();
            },
            [&](const TFullDiskSave& save) {
                EXPECT_FALSE(result.Written);
                EXPECT_EQ(result.Reason, save.Reason);
                if (pieces && (save.Case.Way == TFullDiskCase::FailsAtSync || save.Case.Way == TFullDiskCase::FailsAtClose)) {
                    EXPECT_TRUE(taken) << "every byte is taken, the failure comes at the commit";
                }
            });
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

// A replaced file keeps the permissions it had, also those the user's umask would take from a new file
// (a data file the group may write, in a shared lab folder).
TEST(WholeFile, AReplacedFileKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shared.tgb"));
    WriteTestFile(file, "old");
    const QFileDevice::Permissions shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(file, shared));
    const mode_t was = ::umask(022);
    const TWholeFileResult written = WriteWholeFile(file, "new");
    ::umask(was);
    ASSERT_TRUE(written.Written);
    EXPECT_EQ(readAll(file), QByteArray("new"));
    EXPECT_EQ(QFileInfo(file).permissions() & (shared | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther),
              shared);
}

// A symbolic link stays one: the file it leads to is replaced, and keeps its permissions.
TEST(WholeFile, ALinkLeadsToTheFileReplaced)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    WriteTestFile(file, "old");
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(WriteWholeFile(link, "new").Written);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(file), QByteArray("new"));
    EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                               | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(filesIn(dir.path()), (QStringList{QStringLiteral("link.ini"), QStringLiteral("settings.ini")}));
}

namespace {

// Everything the folder holds, hidden files too: what a writer leaves is hidden.
QStringList everythingIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether the folder's file system offers unnamed files (O_TMPFILE).
bool offersUnnamedFiles(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Where a save stops, in a program that is then killed.
enum class TStop { WhileWriting, Synced, Named };

// A save of File in a child process of the test, stopped where asked: the child says so over a pipe and
// waits there until it is killed or told to go on.
class TStoppedSave {
public:
    TStoppedSave(const QString& File, const QByteArray& Data, TStop Stop)
    {
        int said[2], go[2];
        if (::pipe(said) != 0 || ::pipe(go) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(said[0]);
            ::close(go[1]);
            const auto stop = [&] {
                char c = 's';
                (void)!::write(said[1], &c, 1);
                (void)!::read(go[0], &c, 1);
            };
            TWholeFileWriter writer(File);
            writer.OnCommitStep([&](TWholeFileWriter::TCommitStep step) {
                if ((step == TWholeFileWriter::TCommitStep::Synced && Stop == TStop::Synced)
                    || (step == TWholeFileWriter::TCommitStep::Named && Stop == TStop::Named))
                    stop();
            });
            if (!writer.Open() || !writer.Write(Data.left(Data.size() / 2)))
                ::_exit(2);
            if (Stop == TStop::WhileWriting)
                stop();
            ::_exit(writer.Write(Data.mid(Data.size() / 2)) && writer.Commit() ? 0 : 1);
        }
        ::close(said[1]);
        ::close(go[0]);
        m_said = said[0];
        m_go = go[1];
    }
    ~TStoppedSave()
    {
        if (m_pid > 0)
            Kill();
        ::close(m_said);
        ::close(m_go);
    }

    // Whether the save came to the stop (false: it ended without coming there).
    bool Stopped()
    {
        char c = 0;
        return m_pid > 0 && ::read(m_said, &c, 1) == 1;
    }
    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Lets the save go on; its exit status (0: committed).
    int GoOn()
    {
        char c = 'g';
        (void)!::write(m_go, &c, 1);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_said = -1;
    int m_go = -1;
};

// The two kinds of folder a save meets: one whose file system offers unnamed files, and one (FUSE, as a
// FAT stick or a network share) where the new file has a short name from the start.
struct TSaveFolder {
    const char* what;
    bool named;
};
constexpr TSaveFolder SaveFolders[] = {{"Local", false}, {"WithoutUnnamedFiles", true}};
void PrintTo(const TSaveFolder& Folder, std::ostream* os) { *os << Folder.what; }

// The folder of the kind asked, or why the test cannot have one here.
class TFolderOfKind {
public:
    explicit TFolderOfKind(const TSaveFolder& Kind)
    {
        if (Kind.named) {
            m_path = m_noChmod.path();
            m_whyNot = m_noChmod.whyNot();
            if (m_whyNot.isEmpty() && offersUnnamedFiles(m_path))
                m_whyNot = QStringLiteral("the FUSE folder offers unnamed files");
        } else {
            m_path = m_local.path();
            if (!offersUnnamedFiles(m_path))
                m_whyNot = QStringLiteral("the temporary folder's file system offers no unnamed files");
        }
    }
    QString path() const { return m_path; }
    QString filePath(const QString& Name) const { return m_path + QLatin1Char('/') + Name; }
    QString whyNot() const { return m_whyNot; }

private:
    QTemporaryDir m_local;
    TNoChmodFolder m_noChmod;
    QString m_path;
    QString m_whyNot;
};

} // namespace

class WholeFileIn : public ::testing::TestWithParam<TSaveFolder> {
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<TFolderOfKind>(GetParam());
        if (!m_folder->whyNot().isEmpty())
            GTEST_SKIP() << m_folder->whyNot().toStdString();
    }
    const TFolderOfKind& folder() const { return *m_folder; }

private:
    std::unique_ptr<TFolderOfKind> m_folder;
};

INSTANTIATE_TEST_SUITE_P(Folders, WholeFileIn, ::testing::ValuesIn(SaveFolders),
                         [](const ::testing::TestParamInfo<TSaveFolder>& info) { return std::string(info.param.what); });

// A save killed at any moment (while it writes, after the sync, while the new file has its short name
// before the rename) leaves the old file byte for byte. Where the new file had no name, it leaves nothing
// else; what a killed save left under a short name is removed by the next save into the folder, and the
// folder then holds the user's files and nothing else.
TEST_P(WholeFileIn, ASaveKilledAtAnyMomentLeavesTheOldFileAndNothingAfterTheNextSave)
{
    const QByteArray data(64 * 1024, 'n');
    const struct {
        const char* what;
        bool old;
        TStop stop;
    } cases[] = {
        {"a new file, while written", false, TStop::WhileWriting},
        {"a new file, once synced", false, TStop::Synced},
        {"over an old file, while written", true, TStop::WhileWriting},
        {"over an old file, once synced", true, TStop::Synced},
        {"over an old file, under its short name", true, TStop::Named},
    };
    const bool named = GetParam().named;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = folder().filePath(QStringLiteral("ZEMT_TempData.tgb"));
        const QString other = folder().filePath(QStringLiteral("other.zmtx"));
        QFile::remove(target);
        QFile::remove(other);
        const QByteArray old("old contents\r\n");
        if (c.old)
            WriteTestFile(target, old);
        const QStringList users = c.old ? QStringList{QStringLiteral("ZEMT_TempData.tgb")} : QStringList{};

        TStoppedSave save(target, data, c.stop);
        ASSERT_TRUE(save.Stopped());
        save.Kill();

        const QStringList left = everythingIn(folder().path());
        // A short name only where the new file had one when the save was killed.
        if (named || c.stop == TStop::Named) {
            ASSERT_EQ(left.size(), users.size() + 1) << left.join(' ').toStdString();
            EXPECT_TRUE(left.filter(QStringLiteral(".zemt-new.")).size() == 1) << left.join(' ').toStdString();
        } else {
            EXPECT_EQ(left, users);
        }
        if (c.old) {
            EXPECT_EQ(readAll(target), old);
        }

        ASSERT_TRUE(WriteWholeFile(other, "next save").Written);
        EXPECT_EQ(everythingIn(folder().path()), QStringList(users) << QStringLiteral("other.zmtx"));
        if (c.old) {
            EXPECT_EQ(readAll(target), old);
        }
    }
}

// What a running save writes under its short name is its own until it ends: a save into the same folder
// meanwhile leaves it, and the first save then takes its place.
TEST_P(WholeFileIn, ASaveIntoTheFolderLeavesTheNewFileOfARunningSave)
{
    const bool named = GetParam().named;
    const QString target = folder().filePath(QStringLiteral("cycle.cyc"));
    WriteTestFile(target, "old");
    const QByteArray data(8192, 'n');
    // Where the new file has no name until the commit, it has its short name only just before the
    // rename.
    TStoppedSave save(target, data, named ? TStop::WhileWriting : TStop::Named);
    ASSERT_TRUE(save.Stopped());
    ASSERT_EQ(everythingIn(folder().path()).size(), 2);

    ASSERT_TRUE(WriteWholeFile(folder().filePath(QStringLiteral("other.cyc")), "other").Written);
    EXPECT_EQ(everythingIn(folder().path()).size(), 3) << "the running save's new file is kept";

    EXPECT_EQ(save.GoOn(), 0);
    EXPECT_EQ(readAll(target), data);
    EXPECT_EQ(everythingIn(folder().path()), (QStringList{QStringLiteral("cycle.cyc"), QStringLiteral("other.cyc")}));
}

// A name as long as the file system allows (255 bytes) is saved, new or over the old file, in either
// kind of folder: the new file's own name does not grow with it.
TEST_P(WholeFileIn, ANameAsLongAsTheSystemAllowsIsSaved)
{
    for (const int length : {249, 255}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, QLatin1Char('d')) + QStringLiteral(".tgb");
        const QString target = folder().filePath(name);
        for (const char* data : {"first", "second"}) {
            const TWholeFileResult result = WriteWholeFile(target, data);
            EXPECT_TRUE(result.Written) << result.Reason.toStdString();
            EXPECT_EQ(readAll(target), QByteArray(data));
        }
        EXPECT_EQ(everythingIn(folder().path()), QStringList{name});
        QFile::remove(target);
    }
}

// A folder whose file system refuses chmod (a FAT stick, a network share) takes a save over an old file
// as a copy would: the file is replaced, whatever permissions the file system gives it.
TEST(WholeFile, AFolderThatRefusesChmodTakesTheSave)
{
    TNoChmodFolder folder;
    if (!folder.available())
        GTEST_SKIP() << folder.whyNot().toStdString();
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664), mode_t(0755)}) {
        SCOPED_TRACE(mode);
        const QString name = QStringLiteral("module.zmtx");
        WriteTestFile(folder.sourceFilePath(name), "old");
        ASSERT_EQ(::chmod(QFile::encodeName(folder.sourceFilePath(name)).constData(), mode), 0);
        const TWholeFileResult result = WriteWholeFile(folder.filePath(name), "new");
        EXPECT_TRUE(result.Written) << result.Reason.toStdString();
        EXPECT_EQ(readAll(folder.filePath(name)), QByteArray("new"));
        EXPECT_EQ(everythingIn(folder.path()), QStringList{name});
    }
}

namespace {

// Ids of users and a group with no entry in the system's lists: Alice and Bob of the lab.
constexpr uid_t Alice = 61001;
constexpr uid_t Bob = 61002;
constexpr gid_t AliceGroup = 61001;
constexpr gid_t BobGroup = 61002;
constexpr gid_t Lab = 61100;

// Runs Save in a child process as User, with Group as the primary group and Groups as the others; the
// child's exit status (Save's), or -1 when the child could not become the user.
int RunAs(uid_t User, gid_t Group, const std::vector<gid_t>& Groups, const std::function<int()>& Save)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(Groups.size(), Groups.data()) != 0 || ::setresgid(Group, Group, Group) != 0
            || ::setresuid(User, User, User) != 0)
            ::_exit(255);
        ::_exit(Save());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

} // namespace

// Bob's save over Alice's data file in the lab's shared folder (the lab's group may write both, the
// folder has no setgid bit) keeps the file the lab's, as a copy does: Alice can still write it.
TEST(WholeFile, ASaveOverAnotherUsersFileKeepsItsGroupAndPermissions)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the test acts as other users only where it runs as root";
    // A folder every user reaches, as a shared data folder is.
    QTemporaryDir scratch(QStringLiteral("/tmp/zemt-lab-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    const QByteArray shared = QFile::encodeName(scratch.path());
    ASSERT_EQ(::chown(shared.constData(), Alice, Lab), 0);
    ASSERT_EQ(::chmod(shared.constData(), 0775), 0);
    const QString file = scratch.filePath(QStringLiteral("ZEMT_TempData.tgb"));
    const QByteArray name = QFile::encodeName(file);

    ASSERT_EQ(RunAs(Alice, AliceGroup, {Lab}, [&] {
                  ::umask(002);
                  return WriteWholeFile(file, "alice").Written && ::chown(name.constData(), uid_t(-1), Lab) == 0 ? 0 : 1;
              }),
              0);
    const auto owner = [&] {
        struct stat s {};
        ::stat(name.constData(), &s);
        return s;
    };
    ASSERT_EQ(owner().st_gid, Lab);
    ASSERT_EQ(owner().st_mode & 07777, 0664u);

    // Bob's umask would keep the group from writing a new file of his.
    EXPECT_EQ(RunAs(Bob, BobGroup, {Lab}, [&] {
                  ::umask(022);
                  return WriteWholeFile(file, "bob").Written ? 0 : 1;
              }),
              0);
    EXPECT_EQ(readAll(file), QByteArray("bob"));
    EXPECT_EQ(owner().st_uid, Bob);
    EXPECT_EQ(owner().st_gid, Lab);
    EXPECT_EQ(owner().st_mode & 07777, 0664u);
    EXPECT_EQ(RunAs(Alice, AliceGroup, {Lab}, [&] { return WriteWholeFile(file, "alice again").Written ? 0 : 1; }), 0)
        << "Alice may write it again";
    EXPECT_EQ(readAll(file), QByteArray("alice again"));

    // A group the user is not in is not his to give: the file is saved all the same, in his own group.
    ASSERT_EQ(::chmod(shared.constData(), 0777), 0);
    ASSERT_EQ(::chmod(name.constData(), 0666), 0);
    EXPECT_EQ(RunAs(Bob, BobGroup, {}, [&] { return WriteWholeFile(file, "bob alone").Written ? 0 : 1; }), 0);
    EXPECT_EQ(readAll(file), QByteArray("bob alone"));
    EXPECT_EQ(owner().st_gid, BobGroup);
}

// A test killed while it holds a full disk (its time-out, a sanitizer's abort) leaves nothing mounted
// behind: the disk is mounted in the test program's own namespace of mounts, which ends with it.
TEST(FullDisk, AKilledTestLeavesNoMountBehind)
{
    if (!qEnvironmentVariableIsEmpty("ZEMT_FULL_DISK_BY_SIZE_LIMIT"))
        GTEST_SKIP() << "the full disk is the file size limit: nothing is mounted";
    // What the killed child leaves of its temporary folders goes with this one.
    QTemporaryDir scratch;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_filter=FullDisk.HeldUntilKilled")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEMT_FULL_DISK_HOLD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TMPDIR"), scratch.path());
    child.setProcessEnvironment(environment);
    child.start();
    ASSERT_TRUE(child.waitForStarted());

    // The child's line "disk: <folder> <mounted>".
    const QByteArray disk = ChildLine(child, "disk: ");
    const QList<QByteArray> words = disk.split(' ');
    ASSERT_EQ(words.size(), 2) << disk.toStdString() << child.readAllStandardError().toStdString();
    const QByteArray folder = words[0];
    const auto mountedIn = [&folder](const QString& mountInfo) {
        QFile file(mountInfo);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.split(' ').value(4) == folder)
                return true;
        return false;
    };
    const bool mounted = words[1] == "1";
    if (mounted) {
        EXPECT_TRUE(mountedIn(QStringLiteral("/proc/%1/mountinfo").arg(child.processId()))) << "mounted for the child";
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());

    const bool left = mountedIn(QStringLiteral("/proc/self/mountinfo"));
    if (left)
        ::umount2(folder.constData(), MNT_DETACH);
    if (!mounted)
        GTEST_SKIP() << "the test may not mount here";
    EXPECT_FALSE(left) << folder.toStdString();
}

// Run by the test above as a program of its own: holds a full disk until it is killed (or the test that
// started it has gone, closing its input).
TEST(FullDisk, HeldUntilKilled)
{
    if (qEnvironmentVariableIsEmpty("ZEMT_FULL_DISK_HOLD"))
        GTEST_SKIP() << "run by FullDisk.AKilledTestLeavesNoMountBehind";
    TFullDisk disk;
    std::printf("disk: %s %d\n", QFile::encodeName(disk.path()).constData(), disk.mounted() ? 1 : 0);
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
}
