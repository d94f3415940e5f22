// The settings error window, on its own and as the application configuration shows it.
#include "KVConfigUtilsErrorWin.h"

#include "ConfigTestPlaces.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "tGRAFIK_Config.h"
#include "tGRAFIK_ConfigWizard.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace configtest;

// Checks the collapsed size, the texts and the Details toggle. It then runs ShowErrorWin twice
// under the modal driver: clicking Reparieren must give 6, and closing the window must give 2.
TEST(KVConfigUtilsErrorWin, ErrorWindowDetailsUnfoldTheMessage)
{
    TfrmKVConfigUtilsErrorWin window;
    EXPECT_EQ(window.size(), QSize(385, 96));
    EXPECT_EQ(window.lblError->text(), QStringLiteral("Beim Laden der Einstellungen ist ein Fehler aufgetreten!\n\n"
                                                      "Sollen die Einstellungen repariert werden?"));
    EXPECT_EQ(window.btnRepair->text(), QStringLiteral("Reparieren"));
    EXPECT_EQ(window.btnCancel->text(), QStringLiteral("Abbrechen"));
    window.btnDetails->click();
    EXPECT_EQ(window.height(), 241);
    window.btnDetails->click();
    EXPECT_EQ(window.height(), 96);

    ModalDriver modals;
    modals.then([](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("btnRepair"))->click(); });
    EXPECT_EQ(TfrmKVConfigUtilsErrorWin::ShowErrorWin(ELoadConfigException(QStringLiteral("x"))), 6);
    // Closing through the window rather than a button must count as Abbrechen.
    modals.then([](QWidget* w) { w->close(); });
    EXPECT_EQ(TfrmKVConfigUtilsErrorWin::ShowErrorWin(ELoadConfigException(QStringLiteral("x"))), 2);
}

// Writes settings for 5 and a plain file at config/zemt-registry. It then switches the
// configuration to the current-user registry location. The test expects this to raise the error
// window, checks its name and title, copies the memo text, unfolds it for a screenshot and
// cancels.
TEST(KVConfigUtilsErrorWin, ASaveErrorIsShownInTheWindow)
{
    InstallConfigForms();
    TestEnvironment env;
    ScriptedPrompts prompts;
    ModalDriver modals;
    writeSettingsAt(env, 5, QStringLiteral("conf-5"));
    writeFile(env.path(QStringLiteral("config/zemt-registry")), "in the way");
    QString message, shot;
    modals.then([&](QWidget* w) {
        EXPECT_EQ(w->objectName(), QStringLiteral("frmKVConfigUtilsErrorWin"));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Fehler beim Laden der Einstellungen"));
        message = w->findChild<QPlainTextEdit*>(QStringLiteral("memError"))->toPlainText();
        w->findChild<QPushButton*>(QStringLiteral("btnDetails"))->click();
        shot = SaveScreenshot(w, QStringLiteral("frmKVConfigUtilsErrorWin"));
        w->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    TAppConfig config(programFile(env));
    config.Location().SetConfigLocation(cloRegistryCurUser, cltDefault);
    // The memo must show the section message naming the Directories key below the registry key.
    EXPECT_EQ(message, shown(FormatConfigMessage(TAppConfig::SectionMessage, {registryKey() + QStringLiteral("\\Directories")})));
    // After Abbrechen the ini file for 5 still holds the directories written before the switch.
    EXPECT_EQ(readFile(iniPath(env, 5)), directoriesIni(QStringLiteral("conf-5")));
    // No modal window other than the scripted one may have opened.
    EXPECT_TRUE(modals.unexpected.isEmpty());
    EXPECT_FALSE(shot.isEmpty());
}
