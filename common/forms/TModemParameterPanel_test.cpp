// The modem parameter dialog: its controls, editing, the "*.mod" files and the setup sequence sent to a
// simulated modem on a pty line.
#include "TModemParameterPanel.h"

#include "TestFileWriting.h"
#include "ModemTestLines.h"
#include "PtyPair.h"
#include "QuickModemTimings.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "SimulatedModem.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

} // namespace

// The object names checked here are the ones the constructor sets, so findChild finds each control
// by name.
TEST(ModemParameterPanel, HasTheNamedControls)
{
    TModemParameterPanel panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Edit/Program Modem Parameter"));
    for (const char* name : {"NameEdit", "SetupEdit", "DialInEdit", "HangUpEdit", "TimeOutEdit", "ResponseEdit", "Setup",
                             "OpenButton", "SaveButton", "OKButton"})
        EXPECT_NE(panel.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(panel.Setup->text(), QStringLiteral("CONFIG"));
}

TEST(ModemParameterPanel, OkWritesTheEditsBackAndCancelDoesNot)
{
    ScriptedPrompts prompts;
    // Answers are taken in order: the first No declines saving when OK closes the dialog, the
    // second when reject closes it.
    prompts.buttonAnswers.append({pbNo, pbNo});
    TModemParameterPanel panel;
    TModem m = SampleModem();
    // A zero timer runs inside exec's loop, after EditModemParameters has shown the record and
    // cleared the flag.
    QTimer::singleShot(0, &panel, [&] {
        EXPECT_EQ(panel.NameEdit->text(), QStringLiteral("Office"));
        EXPECT_EQ(panel.TimeOutEdit->text(), QStringLiteral("45"));
        EXPECT_FALSE(panel.ParametersChanged);
        panel.NameEdit->setText(QStringLiteral("Lab"));
        panel.TimeOutEdit->setText(QStringLiteral("121"));
        EXPECT_TRUE(panel.ParametersChanged);
        panel.OKButton->click();
    });
    panel.EditModemParameters(m, InvalidPortHandle);
    EXPECT_EQ(m.Name, QByteArray("Lab"));
    // The typed 121 is stored as 60.
    EXPECT_EQ(m.ConnectionTimeOut, 60);
    // A field left untouched keeps the sample record's value.
    EXPECT_EQ(m.DialInSequence, QByteArray("atz; atdt;"));
    // Closing with changes asks whether to save them (declined here).
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Parameters changed, save?"));

    QTimer::singleShot(0, &panel, [&] {
        // Edits made before reject, even a non-numeric time-out, are not written back.
        panel.TimeOutEdit->setText(QStringLiteral("abc"));
        panel.NameEdit->setText(QStringLiteral("Other"));
        panel.reject();
    });
    panel.EditModemParameters(m, InvalidPortHandle);
    EXPECT_EQ(m.ConnectionTimeOut, 60);
    EXPECT_EQ(m.Name, QByteArray("Lab"));
}

TEST(ModemParameterPanel, SaveAsksBeforeOverwritingAndAddsTheExtension)
{
    TestEnvironment env;
    ScriptedPrompts prompts;
    TModemParameterPanel panel;
    panel.ShowModem(SampleModem());
    WriteTestFile(env.path(QStringLiteral("old.mod")), "keep");

    // There is one file answer per SaveButtonClick: a new name without extension, then the
    // existing old.mod twice.
    prompts.fileAnswers.append({env.path(QStringLiteral("new")), env.path(QStringLiteral("old.mod")), env.path(QStringLiteral("old.mod"))});
    prompts.buttonAnswers.append({pbNo, pbYes});
    panel.SaveButtonClick();
    // The answer "new" is written as new.mod.
    EXPECT_EQ(ReadFileBytes(env.path(QStringLiteral("new.mod"))), ModemRecordBytes(SampleModem()));
    // A file that does not exist yet is written without a question.
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
    panel.SaveButtonClick();
    // No keeps the old contents.
    EXPECT_EQ(ReadFileBytes(env.path(QStringLiteral("old.mod"))), QByteArray("keep"));
    panel.SaveButtonClick();
    EXPECT_EQ(ReadFileBytes(env.path(QStringLiteral("old.mod"))), ModemRecordBytes(SampleModem()));

    ASSERT_EQ(prompts.messageTexts().size(), 2);
    const RecordedPrompt& ask = prompts.recorded.last();
    EXPECT_EQ(ask.text, QStringLiteral("File already exists, overwrite?"));
    EXPECT_EQ(ask.kind, PromptKind::Warning);
    EXPECT_EQ(ask.buttons, pbYes | pbNo);
    EXPECT_EQ(ask.caption, QStringLiteral("TModemParameterPanel_test"));
    // The first recorded prompt is the save request, and its text ends with the filter.
    EXPECT_TRUE(prompts.recorded[0].text.endsWith(QStringLiteral("Modem configuration files (*.mod)|*.mod")));
    // The panel asks itself: its save dialog must not ask as well.
    for (const RecordedPrompt& p : prompts.recorded)
        if (p.what == QLatin1String("save")) {
            EXPECT_EQ(p.replace, ReplaceQuestion::ByCaller);
        }
}

TEST(ModemParameterPanel, OpenOffersToSaveChangesThenReadsTheFirstRecord)
{
    TestEnvironment env;
    ScriptedPrompts prompts;
    TModemParameterPanel panel;
    // a.mod has bytes after its record, and short.mod holds only the first 600 bytes of one; these
    // serve the two reading cases below.
    WriteTestFile(env.path(QStringLiteral("a.mod")), ModemRecordBytes(SampleModem()) + "tail");
    WriteTestFile(env.path(QStringLiteral("short.mod")), ModemRecordBytes(DefaultModem()).left(600));

    panel.ShowModem(DefaultModem());
    panel.ParametersChanged = true;
    // Yes answers the offer to save; the save then takes saved.mod and the open dialog takes
    // a.mod.
    prompts.buttonAnswers.enqueue(pbYes);
    prompts.fileAnswers.append({env.path(QStringLiteral("saved.mod")), env.path(QStringLiteral("a.mod"))});
    panel.OpenButtonClick();
    // saved.mod did not exist, so no overwrite question followed.
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Configuration changed, save changes?")});
    EXPECT_EQ(ReadFileBytes(env.path(QStringLiteral("saved.mod"))), ModemRecordBytes(DefaultModem()));
    // Only the first record is shown; the trailing bytes are ignored.
    EXPECT_EQ(panel.ModemFromEdits(), SampleModem());
    EXPECT_FALSE(panel.ParametersChanged);

    // A truncated file leaves the edits as they are.
    prompts.fileAnswers.enqueue(env.path(QStringLiteral("short.mod")));
    // The flag is clear after the last open, so no save is offered and only the file answer is
    // used.
    panel.OpenButtonClick();
    EXPECT_EQ(panel.ModemFromEdits(), SampleModem());
    EXPECT_EQ(prompts.messageTexts().size(), 1);
}

TEST(ModemParameterPanel, ConfigSendsTheSetupCommandsAndRestoresTheEdit)
{
    ModemTestLine line;
    // The simulated modem answers on the pty's primary side while the panel talks through
    // line.handle.
    SimulatedModem modem(line.pty.primary());
    TModemParameterPanel panel;
    panel.Timings = QuickModemTimings();
    panel.ModemPort = line.handle;
    // "atv1" has no closing ';', so it is never sent.
    panel.SetupEdit->setText(QStringLiteral("at&f; atq0; atv1"));
    QStringList shown;
    QObject::connect(panel.ResponseEdit, &QLineEdit::textChanged, [&](const QString& t) { shown << t; });
    // The sequence runs once with the flag clear and once with it set, showing that each value is
    // restored even though the edit's text changes during the run.
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        shown.clear();
        panel.ParametersChanged = changed;
        panel.TransferModemSetup();
        EXPECT_EQ(panel.ParametersChanged, changed);
        EXPECT_EQ(panel.SetupEdit->text(), QStringLiteral("at&f; atq0; atv1"));
        EXPECT_FALSE(panel.SetupEdit->isReadOnly());
        EXPECT_EQ(shown, (QStringList{QStringLiteral("at&f"), QStringLiteral("at&f --> OK"), QStringLiteral("atq0"),
                                      QStringLiteral("atq0 --> OK"), QStringLiteral("finished")}));
    }
    // Two runs of two commands each; "atv1" is missing from both.
    EXPECT_EQ(modem.commands(), (std::vector<std::string>{"at&f", "atq0", "at&f", "atq0"}));
}

TEST(ModemParameterPanel, Screenshot)
{
    TModemParameterPanel panel;
    panel.ShowModem(SampleModem());
    // The screenshot is saved with the sample record shown, without running the dialog.
    EXPECT_FALSE(SaveScreenshot(&panel, QStringLiteral("ModemParameterPanel")).isEmpty());
    // The picture is of the sample modem's record.
    EXPECT_EQ(panel.NameEdit->text(), QStringLiteral("Office"));
    EXPECT_EQ(panel.SetupEdit->text(), QStringLiteral("atz;"));
    EXPECT_EQ(panel.DialInEdit->text(), QStringLiteral("atz; atdt;"));
    EXPECT_EQ(panel.HangUpEdit->text(), QStringLiteral("+++; ath0;"));
    EXPECT_EQ(panel.TimeOutEdit->text(), QStringLiteral("45"));
}
