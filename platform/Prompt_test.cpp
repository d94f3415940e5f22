// The prompt service in force: the installed one, else the default, else nobody to ask.
#include "Prompt.h"

#include "BlockingWait.h"
#include "ProgramEnd.h"
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

TEST(Prompt, WithoutAUserEveryPromptReadsAsClosed)
{
    SetDefaultPromptService(nullptr);
    QString value = QStringLiteral("kept");
    EXPECT_EQ(Prompts().messageBox(QStringLiteral("Caption"), QStringLiteral("Text"), PromptKind::Confirmation, pbYes | pbNo), pbCancel);
    EXPECT_FALSE(Prompts().inputQuery(QStringLiteral("Caption"), QStringLiteral("Name:"), value));
    EXPECT_EQ(value, QStringLiteral("kept"));
    EXPECT_TRUE(Prompts().openFileName(QString(), QString(), QString()).isEmpty());
    EXPECT_TRUE(Prompts().saveFileName(QString(), QString(), QString(), QString()).isEmpty());
    EXPECT_TRUE(Prompts().existingFolder(QString(), QString()).isEmpty());
}

TEST(Prompt, TheInstalledServiceComesBeforeTheDefault)
{
    ScriptedPrompts standard;
    SetPromptService(nullptr);
    SetDefaultPromptService(&standard);
    ShowMessage(QStringLiteral("to the default"));
    {
        ScriptedPrompts installed;
        ShowMessage(QStringLiteral("to the installed one"));
        EXPECT_EQ(installed.messageTexts(), QStringList{QStringLiteral("to the installed one")});
    }
    ShowMessage(QStringLiteral("to the default again"));
    EXPECT_EQ(standard.messageTexts(), (QStringList{QStringLiteral("to the default"), QStringLiteral("to the default again")}));
    SetDefaultPromptService(nullptr);
}

// The name a save dialog hands back gets the default extension only when it has none of its own.
TEST(Prompt, ANameWithoutAnExtensionGetsTheDefaultOne)
{
    const struct {
        QString name;
        QString extension;
        QString expected;
    } cases[] = {
        {"/data/keep", ".cyl", "/data/keep.cyl"},
        {"/data/keep", "cyl", "/data/keep.cyl"},
        {"/data/keep.", ".cyl", "/data/keep..cyl"},
        {"/data/keep.cyl", ".cyl", "/data/keep.cyl"},
        {"/data/keep.old", ".cyl", "/data/keep.old"},
        {"/data/keep.CYL", ".cyl", "/data/keep.CYL"},
        {"/data.d/keep", ".zmtx", "/data.d/keep.zmtx"},
        {"/data/keep", "", "/data/keep"},
        {"", ".cyl", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithDefaultExtension(c.name, c.extension), c.expected) << c.name.toStdString() << " " << c.extension.toStdString();
}

// Once the user closed the program, nothing more is asked - a message box reads as closed, a question as
// declined - but for what keeps the user's data (a file for what the module lost, say).
TEST(Prompt, AnEndingProgramAsksOnlyWhatKeepsTheUsersData)
{
    ScriptedPrompts prompts;
    ProgramEnd::Request();
    EXPECT_EQ(Prompts().messageBox(QStringLiteral("Data transfer"), QStringLiteral("Write cycles to module?"),
                                   PromptKind::Warning, pbYes | pbNo),
              pbCancel);
    QString value = QStringLiteral("kept");
    EXPECT_FALSE(Prompts().inputQuery(QStringLiteral("Upload cycle"), QStringLiteral("Cycle index"), value));
    EXPECT_EQ(value, QStringLiteral("kept"));
    prompts.fileAnswers.enqueue(QStringLiteral("not asked.cyl"));
    EXPECT_TRUE(Prompts().saveFileName(QStringLiteral("Save"), QString(), QString(), QString()).isEmpty());
    ShowMessage(QStringLiteral("Cycle information has been written"));
    EXPECT_TRUE(prompts.recorded.isEmpty());
    {
        const ProgramEnd::TKeepingData keeping;
        EXPECT_EQ(Prompts().saveFileName(QStringLiteral("Save"), QString(), QString(), QString()), QStringLiteral("not asked.cyl"));
    }
    EXPECT_EQ(prompts.recorded.size(), 1);
    ProgramEnd::Reset();
    ShowMessage(QStringLiteral("asked again"));
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("asked again")});
}

// Before anything is asked, the thread's wait hooks run once, as the wait of an exchange's last step
// would have run them: a close the user asked for meanwhile (here a hook standing for the program's loop,
// which takes it) is seen first, and the step's message is not shown over the ending program.
TEST(Prompt, ACloseThatCameBeforeAPromptIsSeenFirst)
{
    ScriptedPrompts prompts;
    const BlockingWait::TWaitHook takesTheClose([] { ProgramEnd::Request(); });
    ShowMessage(QStringLiteral("No response!"));
    EXPECT_TRUE(prompts.recorded.isEmpty());
    ProgramEnd::Reset();
}

TEST(Prompt, FiltersInQtsForm)
{
    struct Case {
        const char* filter;
        const char* qt;
    };
    const Case cases[] = {
        {"Data|*.tgb;*.tgx", "Data (*.tgb *.tgx)"},
        // A description that names its patterns already names them once.
        {"Text files(*.txt)|*.txt|All|*.*", "Text files (*.txt);;All (*.*)"},
        {"ZEMT config files (*.zmtx)|*.zmtx|ZEMT old config format (*.zmt)|*.zmt",
         "ZEMT config files (*.zmtx);;ZEMT old config format (*.zmt)"},
        {"Data (*.tgb;*.tgx)|*.tgb;*.tgx", "Data (*.tgb *.tgx)"},
        {"Data (*.tgb *.tgx)|*.tgb;*.tgx", "Data (*.tgb *.tgx)"},
        // A description that names some of its patterns names all of them, once.
        {"ZMT cycle definition files (*.cyc)|*.cyc;*.cyl", "ZMT cycle definition files (*.cyc *.cyl)"},
        {"Data (*.tgx;*.tgb)|*.tgb;*.tgx;*.tgc", "Data (*.tgb *.tgx *.tgc)"},
        // Other words in brackets are the description's own.
        {"Spectra (old)|*.spe", "Spectra (old) (*.spe)"},
        {"Text (*.txt)|*.csv", "Text (*.txt) (*.csv)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterToQt(QString::fromLatin1(c.filter)), QString::fromLatin1(c.qt)) << c.filter;
}

} // namespace
