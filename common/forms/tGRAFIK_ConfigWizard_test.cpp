// The setup wizard and the settings error window as the application configuration and the settings data
// module show them at a program's start.
#include "tGRAFIK_ConfigWizard.h"

#include "ConfigTestPlaces.h"
#include "FullDisk.h"
#include "KeyboardWalk.h"
#include "KVConfigUtilsErrorWin.h"
#include "ModalDriver.h"
#include "NaviButtons.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "SqliteDatabase.h"
#include "styleconfig.h"
#include "tGRAFIK_Config.h"

#include <QButtonGroup>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

using namespace configtest;

namespace {

// Members are built in declaration order. The comma expression therefore runs InstallConfigForms
// first, and yields true, so the wizard and the error window are installed before the environment,
// the scripted prompts and the modal driver exist. The program member comes last because
// programFile reads env, which must already be constructed.
struct Fixture {
    bool formsInstalled = (InstallConfigForms(), true);
    TestEnvironment env;
    ScriptedPrompts prompts;
    ModalDriver modals;
    QString program = programFile(env);
};

// The exact bytes a normal installation stores: CRLF line ends, folder names relative to the base,
// and the values 1 for auto update and 10 for history. The portable test builds its expectation
// from this by replacing one line.
const QByteArray normalIni = "[Directories]\r\nBaseDirectorySource=APPDATA\r\nBaseDirectory=Tovak\r\nConfigDirectory=conf\r\n"
                             "DataDirectory=data\r\nDefaultsDirectory=conf/defaults\r\nExportDirectory=data/export\r\n"
                             "DirectoryAutoUpdate=1\r\nDirectoryHistory=10\r\n";

// Finds any button below window by object name. ASSERT_NE in a void helper returns only from this
// helper, so a missing button fails the test while the caller's handler goes on.
void click(QWidget* window, const char* name)
{
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// Each folder must be the absolute path made of base plus the relative name stored in normalIni.
// For example, a base ending in appdata/Tovak gives a ConfigDirectory ending in appdata/Tovak/conf
// and an ExportDirectory ending in appdata/Tovak/data/export.
void expectFolders(const TAppConfig& config, const QString& base)
{
    EXPECT_EQ(config.BaseDirectory(), base);
    EXPECT_EQ(config.ConfigDirectory(), base + QStringLiteral("/conf"));
    EXPECT_EQ(config.DataDirectory(), base + QStringLiteral("/data"));
    EXPECT_EQ(config.DefaultsDirectory(), base + QStringLiteral("/conf/defaults"));
    EXPECT_EQ(config.ExportDirectory(), base + QStringLiteral("/data/export"));
}

} // namespace

TEST(tGRAFIK_Config, FirstStartWithANormalInstallation)
{
    Fixture f;
    // The queued handler receives the modal window the configuration opens. It checks the
    // untouched start page first, and its click is what lets the construction below finish.
    f.modals.then([](QWidget* w) {
        auto* wizard = qobject_cast<TfrmConfigWizard*>(w);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Einrichtungsassistent"));
        EXPECT_EQ(wizard->size(), QSize(542, 370));
        EXPECT_EQ(wizard->txtCaption->text(), QStringLiteral("Willkommen"));
        EXPECT_EQ(wizard->pgcPages->currentWidget(), wizard->tsStartup);
        // The wizard is shown at this point, so a false here means the extended options button
        // itself is hidden on the start page.
        EXPECT_FALSE(wizard->btnExtendedOptions->isVisible());
        EXPECT_EQ(wizard->btnInstallNormal->text(),
                  QStringLiteral("Die Software normal installieren und für den aktuellen Benutzer einrichten. (empfohlen)"));
        click(w, "btnInstallNormal");
    });
    // The fresh test environment holds no settings, so building the configuration runs the wizard;
    // handled must then name that window and nothing else.
    TAppConfig config(f.program);
    EXPECT_TRUE(f.modals.unexpected.isEmpty());
    EXPECT_EQ(f.modals.handled, QStringList{QStringLiteral("frmConfigWizard")});
    EXPECT_EQ(config.Location().Location(), cloLocalAppData);
    EXPECT_EQ(readFile(iniPath(f.env, 4)), normalIni);
    const QString base = f.env.path(QStringLiteral("appdata/Tovak"));
    expectFolders(config, base);
    EXPECT_EQ(config.DirectoryAutoUpdate(), 1);
    EXPECT_EQ(config.DirectoryHistory(), 10);
    // The folders must exist on disk, not only be named in the settings.
    for (const QString& folder : {config.ConfigDirectory(), config.DataDirectory(), config.DefaultsDirectory(), config.ExportDirectory()})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();

    // The next start loads the same folders without the wizard.
    TAppConfig again(f.program);
    // The count stays at 1, which shows that the second configuration loaded what the first stored
    // and opened no window.
    EXPECT_EQ(f.modals.handled.size(), 1);
    EXPECT_EQ(again.Location().Location(), cloLocalAppData);
    expectFolders(again, base);
    EXPECT_EQ(again.DirectoryHistory(), 10);
}

TEST(tGRAFIK_Config, FirstStartWithAPortableInstallation)
{
    Fixture f;
    f.modals.then([](QWidget* w) { click(w, "btnInstallPortable"); });
    TAppConfig config(f.program);
    EXPECT_EQ(config.Location().Location(), cloAppDir);
    QByteArray expected = normalIni;
    // The portable settings differ from the normal ones only in BaseDirectorySource being "-".
    // With that value the base source reads back as the program's own folder, and every folder
    // lies below its Tovak subfolder.
    expected.replace("BaseDirectorySource=APPDATA", "BaseDirectorySource=-");
    EXPECT_EQ(readFile(iniPath(f.env, 2)), expected);
    EXPECT_EQ(config.BaseDirectorySource(), f.env.path(QStringLiteral("prog")));
    expectFolders(config, f.env.path(QStringLiteral("prog/Tovak")));
    EXPECT_TRUE(QFileInfo(f.env.path(QStringLiteral("prog/Tovak/data/export"))).isDir());
    // The portable choice writes its file only; the normal place gets nothing.
    EXPECT_FALSE(QFileInfo::exists(iniPath(f.env, 4)));
}

// From the keyboard: Tab and Shift+Tab move the focus between the start page's two choices, the one with
// the focus is drawn so that the user sees it (the start page looks different with the focus on the one
// and on the other), and Space or Return chooses the one with the focus.
TEST(tGRAFIK_Config, TheStartPagesChoicesFromTheKeyboard)
{
    struct Case {
        const char* name;
        int key;
        bool portable; // the focus on the portable installation when the key comes, else on the normal one
    };
    const Case cases[] = {
        {"Space on the portable installation", Qt::Key_Space, true},
        {"Return on the portable installation", Qt::Key_Return, true},
        {"Space on the normal installation", Qt::Key_Space, false},
        {"Return on the normal installation", Qt::Key_Return, false},
    };
    // Each case gets its own Fixture, so settings stored by one case cannot turn the next start
    // into a plain load.
    for (const Case& c : cases) {
        Fixture f;
        QStringList walk;
        QImage onNormal, onPortable, normalWithoutFocus, normalWithFocus;
        f.modals.then<TfrmConfigWizard>([&](TfrmConfigWizard* wizard) {
            // The walk begins on the normal choice. Tab moves to the portable one, a second Tab
            // wraps back to the normal one, and two Backtabs go portable then normal again. With
            // only two focusable choices, the chain must wrap in both directions.
            wizard->btnInstallNormal->setFocus(Qt::OtherFocusReason);
            TypeKey(wizard, Qt::Key_Tab);
            walk << FocusName();
            // Whole-window pictures with the focus on each choice, plus two pictures of the normal
            // button alone, with and without focus. They are compared only after the configuration
            // returns.
            onPortable = wizard->grab().toImage();
            // Compared by address, so the screenshot is saved once, in the first case only.
            if (&c == &cases[0])
                SaveScreenshot(wizard, QStringLiteral("frmConfigWizard_focus"));
            normalWithoutFocus = wizard->btnInstallNormal->grab().toImage();
            TypeKey(wizard, Qt::Key_Tab);
            walk << FocusName();
            onNormal = wizard->grab().toImage();
            normalWithFocus = wizard->btnInstallNormal->grab().toImage();
            TypeBacktab(wizard);
            walk << FocusName();
            TypeBacktab(wizard);
            walk << FocusName();
            // The focus is on the normal choice after the walk; one more Tab puts it on the
            // portable choice for the portable cases.
            if (c.portable)
                TypeKey(wizard, Qt::Key_Tab);
            TypeKey(wizard, c.key);
        });
        TAppConfig config(f.program);
        EXPECT_TRUE(f.modals.unexpected.isEmpty()) << c.name;
        // Zero pending means the queued handler was used up by the wizard.
        EXPECT_EQ(f.modals.pending(), 0) << c.name;
        EXPECT_EQ(walk, (QStringList{QStringLiteral("btnInstallPortable"), QStringLiteral("btnInstallNormal"),
                                     QStringLiteral("btnInstallPortable"), QStringLiteral("btnInstallNormal")}))
            << c.name;
        EXPECT_TRUE(onNormal != onPortable) << c.name << ": the focus does not show";
        EXPECT_TRUE(normalWithFocus != normalWithoutFocus) << c.name << ": the focus does not show";
        EXPECT_EQ(config.Location().Location(), c.portable ? cloAppDir : cloLocalAppData) << c.name;
    }
}

// TGRAFIKBASE points at an existing folder, and that folder becomes the base for the session. The
// three scripted answers are handed out in order to the three close questions below.
TEST(tGRAFIK_Config, CancellingTheWizardKeepsStandardFoldersForThisRunOnly)
{
    Fixture f;
    f.env.set("TGRAFIKBASE", f.env.path(QStringLiteral("base")));
    QDir().mkpath(f.env.path(QStringLiteral("base")));
    f.prompts.buttonAnswers << pbNo << pbCancel << pbYes;
    // Every close() asks the question again. Only the third answer, Yes, lets the window go.
    f.modals.then([](QWidget* w) {
        w->close();
        EXPECT_TRUE(w->isVisible()); // "No" keeps the wizard open
        w->close();
        EXPECT_TRUE(w->isVisible()); // so does "Cancel"
        w->close();
        EXPECT_FALSE(w->isVisible());
    });
    TAppConfig config(f.program);
    ASSERT_EQ(f.prompts.recorded.size(), 3);
    EXPECT_EQ(f.prompts.recorded[0].caption, QStringLiteral("Einrichtung abbrechen?"));
    EXPECT_EQ(f.prompts.recorded[0].text,
              QStringLiteral("Soll die Einrichtung wirklich abgebrochen werden?\r\n\r\nIn dem Fall werden Standardeinstellungen "
                             "geladen, die nur für diese Sitzung gelten. Diese werden nirgends gespeichert und beim nächsten "
                             "Start erscheint dieser Dialog erneut!"));
    // The question offers Yes, No and Cancel as a warning; only the last close, answered Yes, ends
    // the wizard.
    EXPECT_EQ(f.prompts.recorded[0].buttons, pbYes | pbNo | pbCancel);
    EXPECT_EQ(f.prompts.recorded[0].kind, PromptKind::Warning);
    EXPECT_EQ(config.Location().Location(), cloSession);
    EXPECT_EQ(config.Location().AsString(true), QStringLiteral("Arbeitsspeicher - Einstellungen gelten nur für die Sitzung"));
    // The stored source keeps the variable's name, not its value, while the folders are built from
    // the value.
    EXPECT_EQ(config.StoredBaseDirectorySource(), QStringLiteral("TGRAFIKBASE"));
    expectFolders(config, f.env.path(QStringLiteral("base/Tovak")));
    // The export folder is created even though the settings are kept in memory only.
    EXPECT_TRUE(QFileInfo(config.ExportDirectory()).isDir());
    EXPECT_TRUE(config.Location().GetAvailableLocations().empty()); // nothing stored anywhere
}

TEST(tGRAFIK_Config, WizardPagesAndNavigation)
{
    // The wizard is built without being shown, so only texts, current pages and enabled states are
    // checked here.
    TfrmConfigWizard wizard;
    wizard.ShowPage(wizard.tsAutoSetup);
    EXPECT_EQ(wizard.txtCaption->text(), QStringLiteral("Optionale Einstellungen für das automatische Setup"));
    // Next on the automatic setup page's buttons leads straight to the common software page.
    // Previous on that page's buttons returns to the start page, whose caption is Willkommen.
    wizard.fraNaviButtons1->btnNext->click();
    EXPECT_EQ(wizard.pgcPages->currentWidget(), wizard.tsCommonSoftwareSetup);
    EXPECT_EQ(wizard.txtCaption->text(), QStringLiteral("Informationen für den Betrieb der Software eingeben"));
    wizard.fraNaviButtons2->btnPrevious->click();
    EXPECT_EQ(wizard.txtCaption->text(), QStringLiteral("Willkommen"));
    EXPECT_EQ(wizard.fraNaviButtons3->btnNext->text(), QStringLiteral("Weiter"));
    EXPECT_EQ(wizard.fraNaviButtons3->btnPrevious->text(), QStringLiteral("Zurück"));
    // Place choices: the file-type group is enabled for file places only.
    const auto radios = wizard.FLocationButtons->buttons();
    // Five place buttons, with the fourth checked by default and the INI file type preselected.
    // The file-type group is disabled for the fifth and the first and enabled for the second, so
    // every click must update it.
    ASSERT_EQ(radios.size(), 5);
    EXPECT_TRUE(radios[3]->isChecked());
    EXPECT_EQ(wizard.FFileTypeButtons->checkedId(), int(cltINIFile));
    radios[4]->click();
    EXPECT_FALSE(wizard.rgSettingsFileType->isEnabled());
    radios[1]->click();
    EXPECT_TRUE(wizard.rgSettingsFileType->isEnabled());
    radios[0]->click();
    EXPECT_FALSE(wizard.rgSettingsFileType->isEnabled());
}

TEST(tGRAFIK_Config, BrokenSettingsShowTheErrorWindowThenTheWizardAndSurviveCancelling)
{
    // The registry path of the Directories key. Registry errors name this whole path where file
    // errors name only the section.
    const QString valueKey = registryKey() + QStringLiteral("\\Directories");
    struct Case {
        const char* what;
        std::function<void(const TestEnvironment&)> prepare;
        QString message;
        bool needsPermissions = false; // the superuser reads every file
    };
    // Every other line stays, so only DirectoryHistory is missing.
    QByteArray withoutHistory = directoriesIni(QStringLiteral("conf"));
    withoutHistory.replace("DirectoryHistory=10\r\n", "");
    // A missing section, an empty section, a folder in the file's place and a file without read
    // permission all report the same section message, because in each of them the section cannot
    // be read.
    const Case cases[] = {
        {"missing value", [&](const TestEnvironment& env) { writeFile(iniPath(env, 5), withoutHistory); },
         FormatConfigMessage(TAppConfig::ValueMessage, {QStringLiteral("Directories"), QStringLiteral("DirectoryHistory")})},
        {"missing section", [](const TestEnvironment& env) { writeFile(iniPath(env, 5), "[Other]\r\nA=1\r\n"); },
         FormatConfigMessage(TAppConfig::SectionMessage, {QStringLiteral("Directories")})},
        {"empty section", [](const TestEnvironment& env) { writeFile(iniPath(env, 5), "[Directories]\r\n"); },
         FormatConfigMessage(TAppConfig::SectionMessage, {QStringLiteral("Directories")})},
        {"unreadable file", [](const TestEnvironment& env) { QDir().mkpath(iniPath(env, 5)); },
         FormatConfigMessage(TAppConfig::SectionMessage, {QStringLiteral("Directories")})},
        {"file without read permission",
         [](const TestEnvironment& env) {
             writeFile(iniPath(env, 5), directoriesIni(QStringLiteral("conf")));
             // Only the owner's write bit is left, so a normal user cannot read the file.
             QFile::setPermissions(iniPath(env, 5), QFile::WriteOwner);
         },
         FormatConfigMessage(TAppConfig::SectionMessage, {QStringLiteral("Directories")}), true},
        {"text for an integer in the registry",
         [](const TestEnvironment&) {
             writeRegistryDirectories(RegistryRoot::CurrentUser, QStringLiteral("conf"));
             Registry reg;
             reg.openKey(registryKey() + QStringLiteral("\\Directories"), false);
             // The value must be an integer; text there makes the load fail with a value message
             // naming the key path.
             reg.writeString(QStringLiteral("DirectoryAutoUpdate"), QStringLiteral("abc"));
         },
         FormatConfigMessage(TAppConfig::ValueMessage, {valueKey, QStringLiteral("DirectoryAutoUpdate")})},
        {"missing registry key",
         [](const TestEnvironment&) {
             Registry reg;
             // Directories itself is never written in this case, so the message names its full
             // path as a missing section.
             reg.openKey(registryKey() + QStringLiteral("\\Elsewhere"), true);
         },
         FormatConfigMessage(TAppConfig::SectionMessage, {valueKey})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The superuser reads every file, so the permission case would not fail; under an
        // effective user id of 0 it is skipped.
        if (c.needsPermissions && ::geteuid() == 0)
            continue;
        Fixture f;
        c.prepare(f.env);
        // Captured before the start, so the end of the loop can show that repair and cancelling
        // left the broken data byte for byte.
        const QByteArray before = readFile(iniPath(f.env, 5));
        QString message;
        int collapsed = 0, expanded = 0;
        // The first modal window is the error window. The height is read collapsed, then after
        // Details expands it (96, then 241). The message text is taken, and Repair leads to the
        // wizard as the second modal window.
        f.modals.then([&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Fehler beim Laden der Einstellungen"));
            collapsed = w->height();
            click(w, "btnDetails");
            expanded = w->height();
            message = w->findChild<QPlainTextEdit*>(QStringLiteral("memError"))->toPlainText();
            click(w, "btnRepair");
        });
        f.modals.then([](QWidget* w) { w->close(); }); // the wizard, cancelled (scripted "Yes")
        TAppConfig config(f.program);
        EXPECT_EQ(f.modals.handled, (QStringList{QStringLiteral("frmKVConfigUtilsErrorWin"), QStringLiteral("frmConfigWizard")}));
        EXPECT_TRUE(f.modals.unexpected.isEmpty());
        EXPECT_EQ(message, shown(c.message));
        EXPECT_EQ(collapsed, 96);
        EXPECT_EQ(expanded, 241);
        EXPECT_EQ(config.Location().Location(), cloSession);
        // What could not be loaded is still there for a later repair.
        EXPECT_EQ(readFile(iniPath(f.env, 5)), before);
        // The broken place still counts as the one stored location, even though this run uses
        // settings kept in memory.
        EXPECT_EQ(config.Location().GetAvailableLocations().size(), 1u);
    }
}

// A base folder taken from a variable that is not set, empty or relative would make every folder relative
// and follow whatever the current folder is (the download, the reader and the modem code change it). Such
// settings do not load: the error window names the variable, then the wizard runs, and what is stored stays
// for a later repair.
TEST(tGRAFIK_Config, ABaseFromAVariableThatGivesNoFolderIsAFailedLoad)
{
    // %s is replaced by the variable's name through FormatConfigMessage, so every case expects its
    // own name in the text.
    const QString message = QStringLiteral(
        "Es ist ein Fehler beim Laden der Einstellungen aufgetreten!\r\n\r\n"
        "Die Umgebungsvariable\r\n\r\n%s\r\n\r\naus dem Wert BaseDirectorySource ist nicht gesetzt "
        "oder nennt keinen vollständigen Pfad!");
    const struct {
        const char* what;
        const char* variable;
        // nullopt leaves the variable out of the environment; an empty QString sets it to an empty
        // value.
        std::optional<QString> value; // nullopt: not set
        bool registry;
    } cases[] = {
        {"variable not set", "ZEMT_TEST_BASE_NOT_SET", std::nullopt, false},
        {"variable empty", "ZEMT_TEST_BASE_EMPTY", QString(), false},
        {"variable holds a relative path", "ZEMT_TEST_BASE_RELATIVE", QStringLiteral("relative/base"), false},
        {"variable not set, registry", "ZEMT_TEST_BASE_NOT_SET", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        if (c.value)
            f.env.set(c.variable, *c.value);
        else
            EXPECT_TRUE(qgetenv(c.variable).isNull());
        // The registry case writes valid Directories values first and then replaces only
        // BaseDirectorySource with the variable's name. The file case passes the name to
        // directoriesIni.
        if (c.registry) {
            writeRegistryDirectories(RegistryRoot::CurrentUser, QStringLiteral("conf"));
            Registry reg;
            reg.openKey(registryKey() + QStringLiteral("\\Directories"), false);
            reg.writeString(QStringLiteral("BaseDirectorySource"), QString::fromLatin1(c.variable));
        } else {
            writeFile(iniPath(f.env, 5), directoriesIni(QStringLiteral("conf"), c.variable));
        }
        const QByteArray before = readFile(iniPath(f.env, 5));
        QString shownMessage;
        f.modals.then([&](QWidget* w) {
            shownMessage = w->findChild<QPlainTextEdit*>(QStringLiteral("memError"))->toPlainText();
            // Only the first file case saves a screenshot, taken with the details expanded.
            if (!c.registry && !c.value) {
                click(w, "btnDetails");
                SaveScreenshot(w, QStringLiteral("frmKVConfigUtilsErrorWin_BaseDirectorySource"));
            }
            click(w, "btnRepair");
        });
        f.modals.then([](QWidget* w) { w->close(); }); // the wizard, cancelled (scripted "Yes")
        TAppConfig config(f.program);
        EXPECT_EQ(f.modals.handled, (QStringList{QStringLiteral("frmKVConfigUtilsErrorWin"), QStringLiteral("frmConfigWizard")}));
        EXPECT_TRUE(f.modals.unexpected.isEmpty());
        EXPECT_EQ(shownMessage, shown(FormatConfigMessage(message, {QString::fromLatin1(c.variable)})));
        // This run has standard folders, none of them relative.
        EXPECT_EQ(config.Location().Location(), cloSession);
        // The session folders must be absolute even though the variable gave no usable base.
        for (const QString& folder : {config.ConfigDirectory(), config.DataDirectory(), config.DefaultsDirectory(),
                                      config.ExportDirectory()})
            EXPECT_TRUE(QFileInfo(folder).isAbsolute()) << folder.toStdString();
        EXPECT_EQ(readFile(iniPath(f.env, 5)), before);
    }
}

TEST(tGRAFIK_Config, RepairingBrokenSettingsWithTheWizardMovesThem)
{
    Fixture f;
    // Broken only by the missing DirectoryHistory, with ConfigDirectory set to kept, which must
    // survive the repair.
    QByteArray broken = directoriesIni(QStringLiteral("kept"));
    broken.replace("DirectoryHistory=10\r\n", "");
    writeFile(iniPath(f.env, 5), broken);
    f.modals.then([](QWidget* w) { click(w, "btnRepair"); });
    f.modals.then([](QWidget* w) { click(w, "btnInstallNormal"); });
    TAppConfig config(f.program);
    EXPECT_EQ(config.Location().Location(), cloLocalAppData);
    // After the wizard stores at the normal place, the broken file is removed rather than left
    // behind.
    EXPECT_FALSE(QFileInfo::exists(iniPath(f.env, 5)));
    // The values read before the failure stay; the wizard fills only what is empty.
    EXPECT_EQ(config.StoredConfigDirectory(), QStringLiteral("kept"));
    const QByteArray stored = readFile(iniPath(f.env, 4));
    EXPECT_TRUE(stored.contains("ConfigDirectory=kept\r\n"));
    // The missing history is filled with the default of 10, while the kept folder name is stored
    // as it was read.
    EXPECT_TRUE(stored.contains("DirectoryHistory=10\r\n"));
}

TEST(tGRAFIK_Config, AFolderThatCannotBeCreatedIsShownAndTheWizardStaysOpen)
{
    Fixture f;
    // A plain file stands where the normal installation's base folder must be created, so that
    // installation cannot make its folders.
    writeFile(f.env.path(QStringLiteral("appdata/Tovak")), "a file where the base folder belongs");
    f.modals.then([](QWidget* w) {
        click(w, "btnInstallNormal");
        // The failed normal choice shows one error prompt naming the path and keeps the wizard
        // open; the portable choice then succeeds.
        EXPECT_TRUE(w->isVisible());
        click(w, "btnInstallPortable");
    });
    TAppConfig config(f.program);
    // Exactly one prompt in all, so the portable choice raised none.
    ASSERT_EQ(f.prompts.recorded.size(), 1);
    EXPECT_EQ(f.prompts.recorded[0].kind, PromptKind::Error);
    EXPECT_TRUE(f.prompts.recorded[0].text.contains(f.env.path(QStringLiteral("appdata/Tovak"))));
    EXPECT_EQ(config.Location().Location(), cloAppDir);
    EXPECT_FALSE(QFileInfo::exists(iniPath(f.env, 4)));
}

// A first start whose folder for the start-up configuration has no room left: the failed write is shown in
// the error window when it happens, with the system's reason; no empty configuration is left behind (one
// that was there stays byte for byte), so the next start runs the wizard again rather than failing to load.
TEST(tGRAFIK_Config, AFullDiskAtTheFirstStartIsReportedAndLeavesNoEmptyConfiguration)
{
    // A configuration that fails to load only because DirectoryHistory is missing. It serves as
    // the existing file in the second pass.
    QByteArray broken = directoriesIni(QStringLiteral("kept"));
    broken.replace("DirectoryHistory=10\r\n", "");
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a configuration that does not load" : "no configuration yet");
        Fixture f;
        TFullDisk disk;
        // XDG_DATA_HOME is pointed at the full disk, so the start-up configuration is written
        // there, at the path built below from product and version.
        f.env.set("XDG_DATA_HOME", disk.path());
        const QString ini = disk.filePath(QStringLiteral("Tovak/") + product + QStringLiteral("/ApplicationConfig")
                                          + version + QStringLiteral(".ini"));
        if (existing) {
            writeFile(ini, broken);
            // With a file already there, the first modal window is the load error, and Repair
            // leads on to the wizard.
            f.modals.then([](QWidget* w) { click(w, "btnRepair"); }); // the load error
        }
        f.modals.then([](QWidget* w) {
            // Queued: the error window of the save comes while the wizard's click runs.
            auto* button = w->findChild<QAbstractButton*>(QStringLiteral("btnInstallNormal"));
            ASSERT_NE(button, nullptr);
            // With Qt::QueuedConnection, the click runs from the event loop after this handler has
            // returned.
            QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        });
        QString title, message;
        // The save failure reuses the error window, hence its load-error title. The message starts
        // with the save text, names the file and ends with the system's reason.
        f.modals.then([&](QWidget* w) {
            title = w->windowTitle();
            message = w->findChild<QPlainTextEdit*>(QStringLiteral("memError"))->toPlainText();
            click(w, "btnRepair");
        });
        // Called before the configuration is built, so the first save meets the full disk.
        disk.LeaveFree(0);
        {
            TAppConfig config(f.program);
        }
        disk.Release();
        EXPECT_EQ(f.modals.pending(), 0);
        EXPECT_TRUE(f.modals.unexpected.isEmpty()) << f.modals.unexpected.join(u'|').toStdString();
        EXPECT_EQ(title, QStringLiteral("Fehler beim Laden der Einstellungen"));
        EXPECT_TRUE(message.startsWith(QStringLiteral("Es ist ein Fehler beim Speichern der Einstellungen aufgetreten!")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(ini)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(disk.Reason())) << message.toStdString();
        if (existing) {
            // A configuration that was already there stays byte for byte, and the second start is
            // skipped for this pass.
            EXPECT_EQ(readFile(ini), broken);
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(ini));

        // The next start: the wizard, and no error.
        f.modals.handled.clear();
        f.modals.then([](QWidget* w) { click(w, "btnInstallNormal"); });
        TAppConfig again(f.program);
        EXPECT_EQ(f.modals.handled, QStringList{QStringLiteral("frmConfigWizard")});
        // With the disk released, the save succeeds and writes the normal settings.
        EXPECT_EQ(readFile(ini), normalIni);
    }
}

TEST(tGRAFIK_Config, ADataFileAloneLoadsNothingAndTheWizardRuns)
{
    Fixture f;
    // An empty file with the .data suffix at the portable place.
    writeFile(iniPath(f.env, 2, QStringLiteral(".data")), "");
    f.modals.then([](QWidget* w) { click(w, "btnInstallNormal"); });
    TAppConfig config(f.program);
    EXPECT_EQ(f.modals.handled, QStringList{QStringLiteral("frmConfigWizard")});
    EXPECT_TRUE(f.modals.unexpected.isEmpty());
    EXPECT_EQ(config.Location().Location(), cloLocalAppData);
    EXPECT_TRUE(QFileInfo::exists(iniPath(f.env, 4)));
    // The lone data file is not taken as settings, so the wizard runs. After the normal
    // installation is stored, that file is deleted while the program file stays.
    EXPECT_FALSE(QFileInfo::exists(iniPath(f.env, 2, QStringLiteral(".data"))));
    EXPECT_TRUE(QFileInfo::exists(f.program)); // the program's folder and file stay
}

TEST(StartSequence, FirstStartRunsTheWizardBeforeTheCacheOpens)
{
    // The same order of setup as Fixture: forms first, then environment, prompts and modal driver.
    InstallConfigForms();
    TestEnvironment env;
    ScriptedPrompts prompts;
    ModalDriver modals;
    const QString program = configtest::programFile(env);
    modals.then([](QWidget* w) {
        auto* button = w->findChild<QAbstractButton*>("btnInstallNormal");
        ASSERT_NE(button, nullptr);
        button->click();
    });
    TDMStyleConfig module;
    // Creating the data module builds the configuration, so the wizard's modal window must be
    // answered before the module goes on.
    module.DataModuleCreate(program);
    EXPECT_EQ(modals.handled, QStringList{"frmConfigWizard"});
    EXPECT_EQ(module.GetConfigPath(), env.path("appdata/Tovak/conf"));
    // The set and get round trip shows the module works once the wizard has finished; FormDestroy
    // releases it at the end.
    module.setGlobalSettings("CultureIndex", "1");
    EXPECT_EQ(module.getGlobalSettings("CultureIndex"), "1");
    module.FormDestroy();
}

TEST(tGRAFIK_Config, WizardScreenshot)
{
    TfrmConfigWizard wizard;
    wizard.ShowPage(wizard.tsStartup);
    // isVisible is only true once the wizard window itself is shown, so the checks below rely on
    // the window being shown by then.
    EXPECT_FALSE(SaveScreenshot(&wizard, QStringLiteral("frmConfigWizard")).isEmpty());
    // The picture is of the start page with its two choices (the extended options stay hidden).
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Einrichtungsassistent"));
    EXPECT_EQ(wizard.txtCaption->text(), QStringLiteral("Willkommen"));
    EXPECT_EQ(wizard.pgcPages->currentWidget(), wizard.tsStartup);
    EXPECT_TRUE(wizard.btnInstallNormal->isVisible());
    EXPECT_TRUE(wizard.btnInstallPortable->isVisible());
    EXPECT_FALSE(wizard.btnExtendedOptions->isVisible());
}
