/*
 * Tests of the key file reading and the key editor. LastLineOfText is checked alone, then
 * TFormApiKeySetup against real folders under the test environment: where SetupGoogleApiKey looks,
 * what it reads and which failures raise EInOutError. ChangeApiKey is driven through its modal
 * dialog by a ModalDriver callback, and the tests check the file, the held key and the permissions
 * it leaves. Most table tests wipe and remake the "appdata" folder before each case, so no case
 * sees the files of the one before.
 */
#include "ApiKeySetup.h"

#include "Exceptions.h"
#include "FullDisk.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

// The parent folders are made first, so a case can put a key file, or a plain file in a folder's
// way, at any depth. ASSERT_TRUE in a void helper returns only from the helper, so the calling
// test goes on after a failed open.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>", so the "after" column of a table can state that no key
    // file exists as a byte array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The permission bits of a file as the system has them.
unsigned modeOf(const QString& path)
{
    struct stat st {};
    // The mask below keeps at most 07777, so 0xFFFF is no mode any file can have: a missing file
    // never compares equal to 0600.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0xFFFF;
    return st.st_mode & 07777;
}

class ApiKeySetupTest : public ::testing::Test {
protected:
    // The key file the tests expect when APPDATA is left as the environment sets it;
    // ReadsTheLastLine... checks that the form resolves to this very name.
    QString keyFile() const { return env.path(QStringLiteral("appdata/Tovak/conf/gapi.key")); }
    TestEnvironment env;
};

} // namespace

TEST(LastLineOfText, TheLastLineWhateverTheLineEnds)
{
    struct Case {
        const char* name;
        QByteArray content;
        std::optional<QString> line;
    };
    // Traces: "old\r\nnew" splits at CR LF and gives "new". "old\rnew\r" gives "new" because the
    // final CR opens no new line. "old\r\n\r\n" gives a present but empty line, while "" has no
    // line at all and gives nullopt.
    const Case cases[] = {
        {"no text", "", std::nullopt},
        {"one line without an end", "key", QStringLiteral("key")},
        {"CR LF", "old\r\nnew", QStringLiteral("new")},
        {"LF with a final line end", "old\nnew\n", QStringLiteral("new")},
        {"CR alone", "old\rnew\r", QStringLiteral("new")},
        {"an empty last line", "old\r\n\r\n", QString()},
        {"only a line end", "\n", QString()},
        {"blanks kept", "x\n  key with blanks  ", QStringLiteral("  key with blanks  ")},
        {"UTF-8", "schl\xc3\xbc" "ssel", QStringLiteral("schl\u00fcssel")},
    };
    for (const Case& c : cases) {
        const std::optional<QString> line = LastLineOfText(c.content);
        EXPECT_EQ(line.has_value(), c.line.has_value()) << c.name;
        // The text is compared only when both sides have a value; a mismatch in presence was
        // already reported by the line above.
        if (line && c.line) {
            EXPECT_EQ(*line, *c.line) << c.name;
        }
    }
}

TEST_F(ApiKeySetupTest, ReadsTheLastLineOfTheKeyFileInTheConfigurationFolder)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file; // nullopt: no key file
        QString key;
    };
    // An empty file and no file both leave the key empty. Blanks and tabs around the key are kept,
    // not trimmed.
    const Case cases[] = {
        {"lines old and new", QByteArray("old\r\nnew"), QStringLiteral("new")},
        {"an empty last line", QByteArray("old\r\n\r\n"), QString()},
        {"an empty file", QByteArray(""), QString()},
        {"no file", std::nullopt, QString()},
        {"surrounding blanks", QByteArray(" \tkey  "), QStringLiteral(" \tkey  ")},
    };
    for (const Case& c : cases) {
        QDir(env.path(QStringLiteral("appdata"))).removeRecursively();
        QDir().mkpath(env.path(QStringLiteral("appdata")));
        if (c.file)
            writeFile(keyFile(), *c.file);
        TFormApiKeySetup form;
        EXPECT_TRUE(form.SetupGoogleApiKey()) << c.name;
        EXPECT_EQ(form.ApiKey(), c.key) << c.name;
        EXPECT_EQ(form.ApiKeyFileName(), keyFile()) << c.name;
        // The conf folder is made even when no key file exists, so a later edit can write into it.
        EXPECT_TRUE(QFileInfo(env.path(QStringLiteral("appdata/Tovak/conf"))).isDir()) << c.name;
        // Reading never makes a key file.
        EXPECT_EQ(QFileInfo::exists(keyFile()), c.file.has_value()) << c.name;
    }
}

// The file is removed between two setups: the second setup finds no file, leaves the held key
// alone and still returns true.
TEST_F(ApiKeySetupTest, AKeyReadBeforeStaysWhenTheFileIsGone)
{
    writeFile(keyFile(), "first");
    TFormApiKeySetup form;
    ASSERT_TRUE(form.SetupGoogleApiKey());
    ASSERT_EQ(form.ApiKey(), QStringLiteral("first"));
    QFile::remove(keyFile());
    EXPECT_TRUE(form.SetupGoogleApiKey());
    EXPECT_EQ(form.ApiKey(), QStringLiteral("first"));
}

TEST_F(ApiKeySetupTest, WhereTheApplicationDataFolderIs)
{
    // APPDATA unset stands for the XDG data folder, as everywhere in the suite.
    {
        // With APPDATA empty the key file moves to the XDG data folder, and nothing may appear
        // under the usual "appdata" folder.
        env.set("APPDATA", QString());
        TFormApiKeySetup form;
        EXPECT_TRUE(form.SetupGoogleApiKey());
        EXPECT_EQ(form.ApiKeyFileName(), env.path(QStringLiteral("data/Tovak/conf/gapi.key")));
        EXPECT_FALSE(QFileInfo::exists(env.path(QStringLiteral("appdata/Tovak"))));
    }
    // A relative folder is no known folder: nothing is made, below the current folder or elsewhere.
    {
        QDir().mkpath(env.path(QStringLiteral("current")));
        const QString before = QDir::currentPath();
        // The current folder is moved to an empty one, so any folder made from the relative
        // APPDATA would land there and make the isEmpty check fail.
        ASSERT_TRUE(QDir::setCurrent(env.path(QStringLiteral("current"))));
        env.set("APPDATA", QStringLiteral("relative/appdata"));
        TFormApiKeySetup form;
        const bool result = form.SetupGoogleApiKey();
        // The current folder is restored before any expectation, so the rest of the run works in
        // the folder it started in.
        QDir::setCurrent(before);
        EXPECT_FALSE(result);
        EXPECT_TRUE(form.ApiKeyFileName().isEmpty());
        EXPECT_TRUE(QDir(env.path(QStringLiteral("current"))).isEmpty());
    }
}

TEST_F(ApiKeySetupTest, FoldersOrAKeyFileThatCannotBeUsedRaiseAnInputOutputError)
{
    struct Case {
        const char* name;
        const char* fileInTheWay; // a plain file where a folder must go
        const char* folderInTheWay; // a folder where the key file is
    };
    // A plain file where Tovak or conf must go makes creating the folder fail. A folder named
    // gapi.key makes reading the key fail. Each case must raise EInOutError from
    // SetupGoogleApiKey.
    const Case cases[] = {
        {"Tovak is a file", "appdata/Tovak", nullptr},
        {"conf is a file", "appdata/Tovak/conf", nullptr},
        {"the key file is a folder", nullptr, "appdata/Tovak/conf/gapi.key"},
    };
    for (const Case& c : cases) {
        QDir(env.path(QStringLiteral("appdata"))).removeRecursively();
        QDir().mkpath(env.path(QStringLiteral("appdata")));
        if (c.fileInTheWay)
            writeFile(env.path(QString::fromLatin1(c.fileInTheWay)), "in the way");
        if (c.folderInTheWay)
            QDir().mkpath(env.path(QString::fromLatin1(c.folderInTheWay)));
        TFormApiKeySetup form;
        EXPECT_THROW(form.SetupGoogleApiKey(), EInOutError) << c.name;
    }
}

TEST_F(ApiKeySetupTest, TheEditorRewritesTheKeyFileForItsOwnerOnly)
{
    enum class Button { OK, Cancel };
    struct Case {
        const char* name;
        std::optional<QByteArray> before; // the key file before, nullopt: none
        QString typed;
        bool okEnabled;
        Button button;
        bool result;
        QByteArray after; // the key file after ("<missing>": none)
        QString key;      // the key held after
    };
    // Traces: a 27-byte old file holding "short" afterwards shows that the rewrite truncates.
    // Blanks only leave OK disabled, so the case ends with Cancel. Both Cancel cases keep the old
    // bytes and the key "new" that was read from them.
    const Case cases[] = {
        {"a new key", std::nullopt, QStringLiteral("AIzaNewKey"), true, Button::OK, true, "AIzaNewKey", QStringLiteral("AIzaNewKey")},
        {"surrounding blanks kept", std::nullopt, QStringLiteral("  k e y  "), true, Button::OK, true, "  k e y  ", QStringLiteral("  k e y  ")},
        {"a longer file truncated", QByteArray("a-much-longer-old-key\r\nsecond"), QStringLiteral("short"), true, Button::OK,
         true, "short", QStringLiteral("short")},
        {"blanks only cannot be confirmed", QByteArray("old\r\nnew"), QStringLiteral("   "), false, Button::Cancel, false,
         "old\r\nnew", QStringLiteral("new")},
        {"cancel keeps everything", QByteArray("old\r\nnew"), QStringLiteral("other"), true, Button::Cancel, false,
         "old\r\nnew", QStringLiteral("new")},
    };
    for (const Case& c : cases) {
        QDir(env.path(QStringLiteral("appdata"))).removeRecursively();
        QDir().mkpath(env.path(QStringLiteral("appdata")));
        if (c.before) {
            writeFile(keyFile(), *c.before);
            // The permissions are widened to owner read-write, group and others read before the
            // edit, so 0600 afterwards comes from the editor and not from the file it found.
            QFile::setPermissions(keyFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        TFormApiKeySetup form;
        const bool setUp = form.SetupGoogleApiKey();
        EXPECT_TRUE(setUp) << c.name;
        if (!setUp)
            continue;
        // Taken before the dialog opens, to check that the editor starts with the key the setup
        // read.
        const QString shownFirst = form.ApiKey();

        ModalDriver driver;
        // The callback runs once the modal dialog is up. ChangeApiKey stays in its dialog loop
        // until the callback clicks a button.
        driver.then([&](QWidget* window) {
            auto* dialog = qobject_cast<TFormApiKeySetup*>(window);
            EXPECT_NE(dialog, nullptr) << c.name;
            if (!dialog)
                return;
            EXPECT_EQ(dialog->Edit_ApiKey->text(), shownFirst) << c.name;
            EXPECT_EQ(dialog->Edit_ApiKey->echoMode(), QLineEdit::Password) << c.name << ": the key is masked";
            dialog->Edit_ApiKey->clear();
            // The editor is cleared and then typed into key by key, as a user would, so the
            // enabled state of the OK button follows the typed text.
            QTest::keyClicks(dialog->Edit_ApiKey, c.typed);
            EXPECT_EQ(dialog->BT_OK->isEnabled(), c.okEnabled) << c.name;
            if (!c.okEnabled) {
                // A click on the disabled button does nothing; the dialog stays.
                QTest::mouseClick(dialog->BT_OK, Qt::LeftButton);
                EXPECT_TRUE(dialog->isVisible()) << c.name;
            }
            QTest::mouseClick(c.button == Button::OK ? dialog->BT_OK : dialog->BT_Cancel, Qt::LeftButton);
        });
        EXPECT_EQ(form.ChangeApiKey(), c.result) << c.name;
        EXPECT_TRUE(driver.unexpected.isEmpty()) << c.name;
        EXPECT_EQ(readFile(keyFile()), c.after) << c.name;
        EXPECT_EQ(form.ApiKey(), c.key) << c.name;
        if (c.result) {
            // The owner-only mode is checked only after OK; after Cancel the file keeps the mode
            // set above.
            EXPECT_EQ(modeOf(keyFile()), 0600u) << c.name;
        }
        // No temporary file is left beside the key.
        EXPECT_EQ(QDir(env.path(QStringLiteral("appdata/Tovak/conf"))).entryList(QDir::Files | QDir::Hidden).size(),
                  QFileInfo::exists(keyFile()) ? 1 : 0) << c.name;
    }
}

// A key the disk cannot take whole: the editor raises an input/output error that says why, and the key file
// (with its owner-only permissions) stays as it was, or stays missing; nothing is left beside it.
TEST_F(ApiKeySetupTest, AKeyTheDiskCannotTakeLeavesTheKeyFileAsItWas)
{
    // Runs once over an existing key file and once with none, on a disk that is later left without
    // free space.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a key file" : "a new key file");
        TFullDisk disk;
        env.set("APPDATA", disk.path());
        TFormApiKeySetup form;
        // The setup runs while the disk still has room, so making the folders succeeds and only
        // the key write meets the full disk.
        ASSERT_TRUE(form.SetupGoogleApiKey());
        const QString file = form.ApiKeyFileName();
        if (existing) {
            writeFile(file, "AIzaOldKey");
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        }
        ModalDriver driver;
        driver.then([](QWidget* window) {
            auto* dialog = static_cast<TFormApiKeySetup*>(window);
            dialog->Edit_ApiKey->setText(QStringLiteral("AIzaNewKey"));
            dialog->BT_OK->click();
        });
        disk.LeaveFree(0);
        QString error;
        // The message is caught rather than expected as a throw, so it can be inspected. If
        // nothing is thrown it stays empty and both message checks below fail.
        try {
            form.ChangeApiKey();
        } catch (const EInOutError& e) {
            error = e.message();
        }
        // Space is given back before the checks, so reading and listing the folder do not depend
        // on the full disk.
        disk.Release();
        EXPECT_TRUE(driver.unexpected.isEmpty());
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(disk.Reason())) << error.toStdString();
        const QStringList left = QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden);
        // Over an existing file, the old key, its 0600 mode and the single gapi.key entry must all
        // remain. With no file before, the folder must stay empty.
        if (existing) {
            EXPECT_EQ(readFile(file), QByteArray("AIzaOldKey"));
            EXPECT_EQ(modeOf(file), 0600u);
            EXPECT_EQ(left, QStringList{QStringLiteral("gapi.key")});
        } else {
            EXPECT_EQ(left, QStringList{});
        }
    }
}

// The editor writes " written key " with no line end. A fresh form reads it back as the last line,
// blanks kept.
TEST_F(ApiKeySetupTest, ALaterSetupReadsTheKeyTheEditorWrote)
{
    {
        TFormApiKeySetup form;
        ASSERT_TRUE(form.SetupGoogleApiKey());
        ModalDriver driver;
        driver.then([](QWidget* window) {
            auto* dialog = static_cast<TFormApiKeySetup*>(window);
            dialog->Edit_ApiKey->setText(QStringLiteral(" written key "));
            dialog->BT_OK->click();
        });
        ASSERT_TRUE(form.ChangeApiKey());
    }
    TFormApiKeySetup later;
    ASSERT_TRUE(later.SetupGoogleApiKey());
    EXPECT_EQ(later.ApiKey(), QStringLiteral(" written key "));
}

TEST_F(ApiKeySetupTest, Looks)
{
    writeFile(keyFile(), "AIzaSyExampleKey0123456789");
    TFormApiKeySetup form;
    ASSERT_TRUE(form.SetupGoogleApiKey());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Required: Google Map Api Key"));
    EXPECT_EQ(form.Label_ApiKey->text(), QStringLiteral("You require a Google Maps Api Key to  use this feature"));
    EXPECT_EQ(form.BT_OK->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.BT_Cancel->text(), QStringLiteral("Cancel"));
    // OK starts disabled even though a key was read into the form.
    EXPECT_FALSE(form.BT_OK->isEnabled());
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(255, 255, 102));
    // The key's font is named, not the machine's generic fixed font, and it is found.
    EXPECT_EQ(form.Edit_ApiKey->font().family(), QStringLiteral("Liberation Mono"));
    // QFontInfo reports the font actually resolved, so these checks fail when the named font is
    // not installed and a substitute is used.
    EXPECT_EQ(QFontInfo(form.Edit_ApiKey->font()).family(), QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(QFontInfo(form.Edit_ApiKey->font()).fixedPitch());

    ModalDriver driver;
    QString screenshot;
    // The dialog is captured as shown, then cancelled, so ChangeApiKey returns false and leaves
    // the key file untouched.
    driver.then([&](QWidget* window) {
        screenshot = SaveScreenshot(window, QStringLiteral("FormApiKeySetup"));
        static_cast<TFormApiKeySetup*>(window)->BT_Cancel->click();
    });
    EXPECT_FALSE(form.ChangeApiKey());
    EXPECT_FALSE(screenshot.isEmpty());
}
