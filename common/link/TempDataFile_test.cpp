// The temporary data files of programs running on one data folder: the first takes ZEMT_TempData.tgb,
// each further one the first numbered name none of the running ones holds, by whatever path it reaches
// the folder; each keeps its own.
#include "TempDataFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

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
