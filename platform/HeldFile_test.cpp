// A file name held by one running program at a time: taken when free, refused while another program (or
// another holder in this one) holds it by any path, free again once its holder lets go or dies, and kept
// over the holder's own whole-file replacements.
#include "HeldFile.h"

#include "TestFileWriting.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Another program that holds File as a holder does (an advisory lock on the file itself) until it is
// ended or killed.
class OtherProgram {
public:
    explicit OtherProgram(const QString& File)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const QByteArray path = QFile::encodeName(File);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only what a forked child of a threaded program may call.
            ::close(ready[0]);
            const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0666);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char held = 'n';
        m_holds = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~OtherProgram() { kill(); }
    bool holds() const { return m_holds; }
    // Dies as a crashed program does: nothing of its own runs at the end.
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_holds = false;
};

} // namespace

// Whether a name can be taken depends on who holds the file under it, reached by whatever path.
TEST(HeldFile, ANameIsTakenOnlyWhenNoRunningProgramHoldsIt)
{
    using T = THeldFile::TTake;
    struct Case {
        const char* what;
        bool existing;   // a file with contents is under the name already
        // Makes a holder of the file (under the name in the folder, or through a link to the folder)
        // and lets it do what the case says; what it returns lives until the case ends.
        std::function<std::shared_ptr<void>(const QString& ThroughFolder, const QString& ThroughLink)> other;
        T expected;
    };
    auto heldHere = [](const QString& File) {
        auto h = std::make_shared<THeldFile>();
        EXPECT_EQ(h->Take(File), T::Taken);
        return h;
    };
    auto program = [](const QString& File) {
        auto p = std::make_shared<OtherProgram>(File);
        EXPECT_TRUE(p->holds());
        return p;
    };
    const Case cases[] = {
        {"nobody holds it, no file", false, [](const QString&, const QString&) { return nullptr; }, T::Taken},
        {"nobody holds it, a file from before", true, [](const QString&, const QString&) { return nullptr; }, T::Taken},
        {"another holder of this program", true, [&](const QString& f, const QString&) { return heldHere(f); }, T::HeldElsewhere},
        {"another holder, through a link to the folder", true,
         [&](const QString&, const QString& l) { return heldHere(l); }, T::HeldElsewhere},
        {"another program", true, [&](const QString& f, const QString&) { return program(f); }, T::HeldElsewhere},
        {"another program, through a link to the folder", false,
         [&](const QString&, const QString& l) { return program(l); }, T::HeldElsewhere},
        {"another program that crashed", true,
         [&](const QString& f, const QString&) {
             auto p = program(f);
             p->kill();
             return p;
         },
         T::Taken},
        {"another holder that let go", true,
         [&](const QString& f, const QString&) {
             auto h = heldHere(f);
             h->Release();
             return h;
         },
         T::Taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const QString link = dir.filePath(QStringLiteral("link"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(folder, link));
        const QString file = folder + QStringLiteral("/ZEMT_TempData.tgb");
        const QByteArray contents("a read-out");
        if (c.existing)
            WriteTestFile(file, contents);
        const std::shared_ptr<void> other = c.other(file, link + QStringLiteral("/ZEMT_TempData.tgb"));

        THeldFile held;
        EXPECT_EQ(held.Take(file), c.expected);
        EXPECT_EQ(held.Holds(), c.expected == T::Taken);
        // Taking a name changes nothing in its file; a missing one is made, empty.
        EXPECT_EQ(readAll(file), c.existing ? contents : QByteArray());
        if (c.expected == T::Taken) {
            EXPECT_EQ(held.MadeByTake(), !c.existing && !other);
        }
    }
}

// The holder replaces the file whole (a new file renamed over the name): locked before the rename, the
// new file is held from its first moment under the name; a file put there otherwise ends the hold.
TEST(HeldFile, AWholeFileReplacementByTheHolderKeepsTheName)
{
    struct Case {
        const char* what;
        bool lockSuccessor;
        bool holds;
    };
    const Case cases[] = {
        {"the new file locked before the rename", true, true},
        {"a file put there without the lock", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ZEMT_TempData.tgb"));
        THeldFile held;
        ASSERT_EQ(held.Take(file), THeldFile::TTake::Taken);

        TWholeFileWriter writer(file);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write(QByteArray("the new read-out")));
        const bool locked = c.lockSuccessor && held.LockSuccessor(writer.Handle());
        EXPECT_EQ(locked, c.lockSuccessor);
        const bool committed = writer.Commit();
        ASSERT_TRUE(committed);
        if (locked)
            held.SuccessorDone(committed);

        EXPECT_EQ(readAll(file), QByteArray("the new read-out"));
        EXPECT_EQ(held.Holds(), c.holds);
        EXPECT_EQ(held.IsHeldFile(file), c.holds);
        THeldFile other;
        EXPECT_EQ(other.Take(file), c.holds ? THeldFile::TTake::HeldElsewhere : THeldFile::TTake::Taken);
        // The file held keeps what was written into it: nothing empties it.
        held.DropIfMadeEmpty();
        EXPECT_EQ(readAll(file), QByteArray("the new read-out"));
    }
}

// A file made only to hold the name goes again when nothing was put in its place; a file that was there
// before, or that holds what was written, stays.
TEST(HeldFile, AnEmptyFileMadeForTheHoldGoesAgain)
{
    struct Case {
        const char* what;
        bool existing;
        bool kept;
    };
    const Case cases[] = {
        {"made by the take, still empty", false, false},
        {"there before, empty", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ZEMT_TempData.tgb"));
        if (c.existing)
            WriteTestFile(file, QByteArray());
        THeldFile held;
        ASSERT_EQ(held.Take(file), THeldFile::TTake::Taken);
        held.DropIfMadeEmpty();
        EXPECT_EQ(QFileInfo::exists(file), c.kept);
        EXPECT_EQ(held.Holds(), c.kept);
        THeldFile other;
        EXPECT_EQ(other.Take(file), c.kept ? THeldFile::TTake::HeldElsewhere : THeldFile::TTake::Taken);
    }
}

// Where no file can be made the take fails and leaves nothing behind.
TEST(HeldFile, NothingIsHeldWhereNoFileCanBeMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.tgb")));
    const QString names[] = {
        dir.filePath(QStringLiteral("missing/ZEMT_TempData.tgb")),
        dir.filePath(QStringLiteral("folder.tgb")),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        THeldFile held;
        EXPECT_EQ(held.Take(name), THeldFile::TTake::Failed);
        EXPECT_FALSE(held.Holds());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("folder.tgb")});
    }
}

// Whether a running program holds a file, by whatever name it is reached: what a save looks at before it
// puts a new file in the place of one.
TEST(HeldFile, WhetherARunningProgramHoldsTheFile)
{
    struct Case {
        const char* what;
        // Makes the file and whatever holds it (living until the case ends); the name to look at.
        std::function<std::shared_ptr<void>(const QString& File)> other;
        bool throughLink;
        bool held;
    };
    auto written = [](const QString& File) { WriteTestFile(File, QByteArray("a read-out")); };
    const Case cases[] = {
        {"a file nobody holds",
         [&](const QString& f) {
             written(f);
             return nullptr;
         },
         false, false},
        {"no file", [](const QString&) { return nullptr; }, false, false},
        {"held by another program",
         [&](const QString& f) {
             written(f);
             auto p = std::make_shared<OtherProgram>(f);
             EXPECT_TRUE(p->holds());
             return p;
         },
         false, true},
        {"held by another program, looked at through a link to the folder",
         [&](const QString& f) {
             written(f);
             auto p = std::make_shared<OtherProgram>(f);
             EXPECT_TRUE(p->holds());
             return p;
         },
         true, true},
        {"held by a holder of this program",
         [&](const QString& f) {
             auto h = std::make_shared<THeldFile>();
             EXPECT_EQ(h->Take(f), THeldFile::TTake::Taken);
             return h;
         },
         false, true},
        {"held by a program that crashed",
         [&](const QString& f) {
             written(f);
             auto p = std::make_shared<OtherProgram>(f);
             EXPECT_TRUE(p->holds());
             p->kill();
             return p;
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        const QString link = dir.filePath(QStringLiteral("link"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(folder, link));
        const QString file = folder + QStringLiteral("/ZEMT_TempData.tgb");
        const std::shared_ptr<void> other = c.other(file);
        EXPECT_EQ(THeldFile::IsHeld((c.throughLink ? link : folder) + QStringLiteral("/ZEMT_TempData.tgb")), c.held);
        // Looking takes nothing away: the holder still holds it, and a free file is free to take.
        THeldFile taker;
        if (QFileInfo::exists(file))
            EXPECT_EQ(taker.Take(file), c.held ? THeldFile::TTake::HeldElsewhere : THeldFile::TTake::Taken);
    }
}
