// The temporary data files of programs running on one data folder: the first takes ZEMT_TempData.tgb,
// each further one the first numbered name none of the running ones holds, by whatever path it reaches
// the folder; each keeps its own.
#include "TempDataFile.h"

#include "OtherUser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sys/stat.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

TEST(TempDataFile, EachProgramOnAFolderHasAFileOfItsOwn)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(folder, link));

    // Programs come and go; each step: which program takes (by which path), and the name it gets.
    std::unique_ptr<TTempDataFile> programs[4];
    struct Step {
        const char* what;
        int program;  // takes its file; -1: program `ends` ends first
        int ends;
        bool throughLink;
        QString name;
    };
    const Step steps[] = {
        {"the first program", 0, -1, false, QStringLiteral("ZEMT_TempData.tgb")},
        {"a second one, through a link", 1, -1, true, QStringLiteral("ZEMT_TempData_2.tgb")},
        {"a third one", 2, -1, false, QStringLiteral("ZEMT_TempData_3.tgb")},
        {"the first one again", 0, -1, true, QStringLiteral("ZEMT_TempData.tgb")},
        {"the second one ends, a fourth one comes", 3, 1, false, QStringLiteral("ZEMT_TempData_2.tgb")},
        {"the first one ends, the third one keeps its file", 2, 0, false, QStringLiteral("ZEMT_TempData_3.tgb")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.ends >= 0)
            programs[s.ends].reset();
        auto& program = programs[s.program];
        if (!program)
            program = std::make_unique<TTempDataFile>();
        const QString path = program->Take(s.throughLink ? link : folder);
        EXPECT_EQ(QFileInfo(path).fileName(), s.name);
        EXPECT_EQ(program->Path(), path);
        EXPECT_FALSE(program->Lost());
        EXPECT_TRUE(program->IsOwnFile(QDir(folder).filePath(s.name)));
        EXPECT_TRUE(program->IsOwnFile(QDir(link).filePath(s.name)));
    }
    // A file put in the place of one, other than by its program's read-out, is no longer that program's.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("ZEMT_TempData_3.tgb"))));
    EXPECT_TRUE(programs[2]->Lost());
}

namespace {

const char* const TakeFolderVariable = "ZEMT_TEST_TAKE_FOLDER";

} // namespace

// A lab shares a data folder: Bob's program left ZEMT_TempData.tgb and ZEMT_TempData_2.tgb there, and
// is gone. Alice's program takes the first name whose file she may put a new one in the place of; one
// she cannot replace counts as held. (Her program used to take Bob's file it could not replace: her
// read-out then failed, at its start or, in a sticky folder, only after the whole download.)
TEST(TempDataFile, AFileThisUserCannotReplaceIsPassedBy)
{
    if (const QString why = OtherUser::Unavailable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    using OtherUser::Alice;
    using OtherUser::Bob;
    struct Case {
        const char* what;
        uid_t folderOwner; // the folder is the lab's, with this owner
        mode_t folderMode;
        uid_t fileOwner;   // of both of the files left, the lab's too
        mode_t fileMode;
        const char* taken;
    };
    const Case cases[] = {
        {"Bob's files with a umask of 022", 0, 02775, Bob, 0644, "ZEMT_TempData_3.tgb"},
        {"Bob's files the group may write, in a sticky folder", 0, 03775, Bob, 0664, "ZEMT_TempData_3.tgb"},
        {"Bob's files the group may write", 0, 02775, Bob, 0664, "ZEMT_TempData.tgb"},
        {"Bob's files the group may write, in Alice's sticky folder", Alice, 03775, Bob, 0664, "ZEMT_TempData.tgb"},
        {"Alice's own files with a umask of 022, in a sticky folder", 0, 03775, Alice, 0644, "ZEMT_TempData.tgb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(OtherUser::AllowThrough(dir.path()));
        const QString left[] = {TempDataFileNameOf(1), TempDataFileNameOf(2)};
        for (const QString& name : left) {
            QFile file(QDir(folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
            file.close();
            ASSERT_TRUE(OtherUser::GiveTo(file.fileName(), c.fileOwner, OtherUser::Lab, c.fileMode));
        }
        ASSERT_TRUE(OtherUser::GiveTo(folder, c.folderOwner, OtherUser::Lab, c.folderMode));

        QProcess alice;
        QProcessEnvironment extra;
        extra.insert(QString::fromLatin1(TakeFolderVariable), folder);
        OtherUser::Start(alice, Alice, OtherUser::Lab, QStringLiteral("AnotherUser.DISABLED_TakesATempDataFile"), extra);
        ASSERT_TRUE(alice.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(alice.readAll());
        const QRegularExpressionMatch took = QRegularExpression(QStringLiteral("took (\\S+)")).match(output);
        EXPECT_EQ(took.captured(1), QString::fromLatin1(c.taken)) << output.toStdString();
        EXPECT_EQ(alice.exitCode(), 0) << output.toStdString();
        // Taking a name changes nothing in the file under it, nor in those passed by.
        for (const QString& name : left) {
            QFile file(QDir(folder).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), name.toUtf8());
        }
    }
}

// Alice's program of the test above, run by it as a program of its own: takes its temporary data file
// in the folder it is given, says which, and ends.
TEST(AnotherUser, DISABLED_TakesATempDataFile)
{
    const QString folder = qEnvironmentVariable(TakeFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as Alice's program of TempDataFile.AFileThisUserCannotReplaceIsPassedBy";
    TTempDataFile program;
    const QString path = program.Take(folder);
    std::printf("took %s\n", QFileInfo(path).fileName().toLocal8Bit().constData());
    EXPECT_FALSE(path.isEmpty());
}
