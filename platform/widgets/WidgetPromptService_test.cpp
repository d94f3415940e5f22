// The prompt service in Qt's own windows, driven as a user would: a timer plays the user on whatever
// modal window is up.
#include "WidgetPromptService.h"

#include "DesktopFileDialog.h"
#include "DialogActions.h"
#include "ModalDriver.h"
#include "ProgramWindowChecks.h"
#include "Screenshot.h"
#include "WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

constexpr const char* DesktopChildVariable = "ZEMT_DESKTOP_DIALOG_CHILD";

// Plays the user on the file dialog of one call: the dialog gets Choice and is confirmed; a message box
// that comes up meanwhile is recorded and answered Yes, so the call always returns.
class FileDialogUser {
public:
    explicit FileDialogUser(const QString& Choice)
        : m_choice(Choice)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { act(); });
        m_timer.start();
    }
    QStringList boxes; // the texts of the message boxes that came up
    bool chose = false;

private:
    void act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes << box->text();
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || chose)
            return;
        chose = true;
        // The name typed into the dialog's name field, in the folder it shows.
        dialog->setDirectory(QFileInfo(m_choice).absolutePath());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name)
            name->setText(QFileInfo(m_choice).fileName());
        else
            dialog->selectFile(m_choice);
        // Queued: a box the dialog puts up runs its own loop, and this timer must be free to answer it.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }

    QString m_choice;
    QTimer m_timer;
};

} // namespace

// A caller that asks before it replaces a file gets a dialog that does not ask too: the user is asked
// once. A caller that does not ask itself leaves the question to the dialog.
TEST(WidgetFileDialogs, TheSaveDialogAsksToReplaceOnlyForACallerThatDoesNot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString existing = folder.filePath(QStringLiteral("old.tgb"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stored data");
    }
    const QString fresh = folder.filePath(QStringLiteral("new.tgb"));
    const struct {
        const char* name;
        QString choice;
        ReplaceQuestion replace;
        int boxes;
    } cases[] = {
        {"an existing file, the caller asks", existing, ReplaceQuestion::ByCaller, 0},
        {"a new file, the caller asks", fresh, ReplaceQuestion::ByCaller, 0},
        {"an existing file, the dialog asks", existing, ReplaceQuestion::ByDialog, 1},
        {"a new file, the dialog asks", fresh, ReplaceQuestion::ByDialog, 0},
    };
    for (const auto& c : cases) {
        FileDialogUser user(c.choice);
        const QString chosen = WidgetPrompts().saveFileName(QStringLiteral("Save"), folder.path(),
                                                            QStringLiteral("Data files (*.tgb)|*.tgb"),
                                                            QStringLiteral(".tgb"), c.replace);
        EXPECT_TRUE(user.chose) << c.name;
        EXPECT_EQ(chosen, c.choice) << c.name;
        EXPECT_EQ(user.boxes.size(), c.boxes) << c.name << ": " << user.boxes.join(QLatin1Char('|')).toStdString();
        if (c.boxes == 1) {
            EXPECT_TRUE(user.boxes[0].contains(QStringLiteral("old.tgb"))) << c.name;
        }
    }
    // The dialog only chose: the file is as it was.
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("stored data"));
}

namespace {

// How the user chooses a name in a save dialog, and cancels it: in Qt's own dialog, or in the desktop's.
struct FileDialogHands {
    std::function<void(QFileDialog*, const QString& Folder, const QString& Name)> type;
    std::function<void(QFileDialog*)> cancel;
    // Looks at a question about Name before the user answers No (a screenshot).
    std::function<void(QMessageBox*, const QString& Name)> look;
};

// A save dialog with a default extension: the name returned is the one the file gets, "keep" typed gives
// "keep.zmtx", and the question before an existing file is replaced is about that name, asked once. No
// goes back to the dialog and leaves the file as it was; a cancel there stays a cancel. A caller that asks
// itself gets the full name without a question from the dialog.
void ExpectTheSaveDialogAsksAboutTheNameWithItsDefaultExtension(const FileDialogHands& Hands)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray stored("8 bytes.");
    // "keep." too: a dialog that asked itself would ask about it, the name as typed, not about the one
    // written.
    const char* const existing[] = {"keep.zmtx", "keep..zmtx", "keep."};
    for (const char* name : existing) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stored);
    }
    // The desktop's dialog completes no name typed (DesktopFileDialog.h).
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("keepsake")));
    enum Step { Yes, No, Cancel };
    const struct {
        const char* name;
        QString typed;
        QString extension;
        ReplaceQuestion replace;
        std::vector<Step> then; // in the windows that come after the name is confirmed
        QStringList asked;      // the files the questions name
        QString chosen;         // empty: cancelled
    } cases[] = {
        {"typed without its extension, replaced", "keep", ".zmtx", ReplaceQuestion::ByDialog, {Yes}, {"keep.zmtx"}, "keep.zmtx"},
        {"typed without its extension, kept", "keep", ".zmtx", ReplaceQuestion::ByDialog, {No, Cancel}, {"keep.zmtx"}, ""},
        {"the extension given without its dot", "keep", "zmtx", ReplaceQuestion::ByDialog, {Yes}, {"keep.zmtx"}, "keep.zmtx"},
        {"typed with its extension", "keep.zmtx", ".zmtx", ReplaceQuestion::ByDialog, {Yes}, {"keep.zmtx"}, "keep.zmtx"},
        {"typed with its extension, kept", "keep.zmtx", ".zmtx", ReplaceQuestion::ByDialog, {No, Cancel}, {"keep.zmtx"}, ""},
        {"a new name", "fresh", ".zmtx", ReplaceQuestion::ByDialog, {}, {}, "fresh.zmtx"},
        {"a name with an extension of its own", "keep.old", ".zmtx", ReplaceQuestion::ByDialog, {}, {}, "keep.old"},
        {"a name ending in a dot, replaced", "keep.", ".zmtx", ReplaceQuestion::ByDialog, {Yes}, {"keep..zmtx"}, "keep..zmtx"},
        {"a name ending in a dot, kept", "keep.", ".zmtx", ReplaceQuestion::ByDialog, {No, Cancel}, {"keep..zmtx"}, ""},
        {"the caller asks", "keep", ".zmtx", ReplaceQuestion::ByCaller, {}, {}, "keep.zmtx"},
        {"the caller asks, typed with its extension", "keep.zmtx", ".zmtx", ReplaceQuestion::ByCaller, {}, {}, "keep.zmtx"},
        {"the caller asks, a name ending in a dot", "keep.", ".zmtx", ReplaceQuestion::ByCaller, {}, {}, "keep..zmtx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver modals;
        modals.then([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            Hands.type(dialog, folder.path(), c.typed);
        });
        QStringList asked;
        for (const Step step : c.then)
            modals.then([&asked, &c, &Hands, step](QWidget* w) {
                if (step == Cancel) {
                    auto* dialog = qobject_cast<QFileDialog*>(w);
                    ASSERT_NE(dialog, nullptr) << "the dialog did not come back: " << w->metaObject()->className();
                    Hands.cancel(dialog);
                    return;
                }
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr) << w->metaObject()->className();
                // The file the question names: the words of the question are Qt's, in its language.
                for (const QString& word : box->text().split(QRegularExpression(QStringLiteral("\\s+"))))
                    if (word.startsWith(QStringLiteral("keep")) || word.startsWith(QStringLiteral("fresh")))
                        asked << word;
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                if (step == No)
                    Hands.look(box, c.typed);
                box->button(step == Yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
        const QString chosen = WidgetPrompts().saveFileName(QStringLiteral("Save"), folder.path(),
                                                            QStringLiteral("ZEMT config files (*.zmtx)|*.zmtx"),
                                                            c.extension, c.replace);
        EXPECT_EQ(modals.pending(), 0);
        EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(chosen, c.chosen.isEmpty() ? QString() : folder.filePath(c.chosen));
    }
    // The dialog only chose: the files are as they were.
    for (const char* name : existing) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), stored) << name;
    }
}

} // namespace

// In Qt's own dialog. (It asked about "keep", which did not exist, and "keep.zmtx" was replaced without a
// word; later it asked about "keep." where "keep..zmtx" was to be written.)
TEST(WidgetFileDialogs, TheSaveDialogAsksAboutTheNameWithItsDefaultExtension)
{
    ExpectTheSaveDialogAsksAboutTheNameWithItsDefaultExtension(
        {sim::TypeIntoFileDialog, &QFileDialog::reject,
         [](QMessageBox* Box, const QString& Name) {
             if (Name.endsWith(u'.'))
                 SaveScreenshot(Box, QStringLiteral("ReplaceQuestion_NameEndingInADot"));
             else if (!Name.contains(u'.'))
                 SaveScreenshot(Box, QStringLiteral("ReplaceQuestion_NameWithoutExtension"));
         }});
}

// In the desktop's own dialog (GTK's, on a GNOME desktop), which knows nothing of the default extension:
// the same questions, once each, under the caller's title, and the dialog stays above the window it
// blocks. (The desktop's dialog asked about "keep" only, Qt added the extension after it had closed, and
// "keep.zmtx" was replaced without a word; "keep.zmtx" typed in full the desktop's dialog asked about
// itself.)
TEST(DesktopFileDialogsChild, DISABLED_TheSaveDialogAsksAboutTheNameWithItsDefaultExtension)
{
    if (!qEnvironmentVariableIsSet(DesktopChildVariable))
        GTEST_SKIP() << "runs only as the child of DesktopFileDialogs.TheSaveDialogAsksAboutTheNameWithItsDefaultExtension";
    const TWindowPlacement placement; // the program's
    QWidget main(nullptr, Qt::Window);
    main.setWindowTitle(QStringLiteral("Main"));
    main.resize(400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QStringList owners;   // the WM_TRANSIENT_FOR of each showing of the desktop's dialog
    QStringList desktops; // the desktop dialog's own questions
    QStringList titles;   // the title of each showing of the desktop's dialog
    bool looked = false;
    ExpectTheSaveDialogAsksAboutTheNameWithItsDefaultExtension(
        {[&](QFileDialog* Dialog, const QString& Folder, const QString& Name) {
             DesktopFileDialog desktop(Dialog);
             owners << desktop.transientFor();
             titles << desktop.title();
             desktop.typeName(Folder + u'/' + Name);
             desktops << desktop.questions;
         },
         [&](QFileDialog* Dialog) {
             DesktopFileDialog desktop(Dialog);
             owners << desktop.transientFor();
             desktop.cancel();
         },
         [&](QMessageBox* Box, const QString&) {
             if (looked || !QTest::qWaitForWindowExposed(Box))
                 return;
             looked = true;
             QTest::qWait(200); // painted
             SaveScreen(QStringLiteral("DesktopFileDialog_ReplaceQuestion"));
         }});
    EXPECT_TRUE(desktops.isEmpty()) << desktops.join(u'|').toStdString();
    EXPECT_FALSE(owners.isEmpty());
    for (const QString& owner : owners)
        EXPECT_TRUE(owner.endsWith(WindowIdText(&main))) << owner.toStdString();
    // The caller's title, also after No.
    EXPECT_FALSE(titles.isEmpty());
    for (const QString& title : titles)
        EXPECT_EQ(title, QStringLiteral("Save"));
}

TEST(DesktopFileDialogs, TheSaveDialogAsksAboutTheNameWithItsDefaultExtension)
{
    RunWithTheDesktopsFileDialogs("DesktopFileDialogsChild.DISABLED_TheSaveDialogAsksAboutTheNameWithItsDefaultExtension",
                                  DesktopChildVariable);
}

// Message boxes quote names and values from files, modules and peers: what looks like markup is shown
// as it is, in every kind of box.
TEST(WidgetMessageBoxes, ShowTheirTextAsPlainText)
{
    const struct {
        const char* name;
        PromptKind kind;
        QString text;
    } cases[] = {
        {"information", PromptKind::Information, QStringLiteral("<b>x</b>")},
        {"warning", PromptKind::Warning, QStringLiteral("File <i>a</i>.txt, line 5: '<b>x</b>' is not a valid number.")},
        {"error", PromptKind::Error, QStringLiteral("<html><body><h1>big</h1></body></html>")},
        {"question", PromptKind::Confirmation, QStringLiteral("<p>Replace?</p>")},
        {"plain", PromptKind::Plain, QStringLiteral("a &amp; b")},
    };
    for (const auto& c : cases) {
        bool seen = false;
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || seen)
                return;
            seen = true;
            format = box->textFormat();
            shown = box->text();
            QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        });
        timer.start();
        WidgetPrompts().messageBox(QStringLiteral("Caption"), c.text, c.kind, pbOk);
        EXPECT_TRUE(seen) << c.name;
        EXPECT_EQ(format, Qt::PlainText) << c.name;
        EXPECT_EQ(shown, c.text) << c.name;
    }
}

// A message box stays above the window it blocks: the modal window that is up, else the active window. It
// is no window of its own that a click on that window buries.
TEST(WidgetMessageBoxes, StayAboveTheWindowTheyBlock)
{
    QWidget main(nullptr, Qt::Window);
    main.resize(200, 150);
    main.show();
    main.activateWindow();
    QApplication::setActiveWindow(&main);
    QCoreApplication::processEvents();

    // What the box stays above, and whether one came up at all.
    auto boxParent = [](const std::function<void()>& ask) {
        QWindow* parent = nullptr;
        bool seen = false;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || seen)
                return;
            seen = true;
            parent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
            QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        });
        timer.start();
        ask();
        EXPECT_TRUE(seen);
        return parent;
    };
    auto ask = [] { WidgetPrompts().messageBox(QStringLiteral("Caption"), QStringLiteral("Text"), PromptKind::Warning, pbOk); };

    EXPECT_EQ(boxParent(ask), main.windowHandle());

    QDialog dialog;
    dialog.resize(150, 100);
    QWindow* fromDialog = nullptr;
    QTimer::singleShot(0, [&] {
        fromDialog = boxParent(ask);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(fromDialog, dialog.windowHandle());
}

// Every file dialog stays above the window it blocks, also when no window of the program is active when it
// opens: a dialog that has just closed (the export's choice, a message box) leaves none active until the
// window system has activated the next one, and a user working in another program leaves none active
// either. The owner is the dialog's parent, the one thing the desktop's own dialog learns of it (it knows
// nothing of transient parents set later). (Those dialogs had no owner and slid behind the window they
// blocked, which then ignored every click.)
TEST(WidgetFileDialogs, StayAboveTheWindowTheyBlock)
{
    const TWindowPlacement placement; // the program's
    QWidget main(nullptr, Qt::Window);
    main.resize(300, 200);
    QDialog choice; // a modal dialog of the program, opened from the main window
    choice.resize(150, 100);

    // The user closes the modal dialog; the next file dialog opens at once.
    const auto afterChoice = [&] {
        ShowAndActivate(&main);
        ModalDriver modals;
        modals.then([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        choice.exec();
    };
    const auto afterMessage = [&] {
        ShowAndActivate(&main);
        ModalDriver modals;
        modals.then([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        WidgetPrompts().messageBox(QStringLiteral("Caption"), QStringLiteral("Saved nothing."), PromptKind::Warning, pbOk);
    };
    const auto nothingActive = [] { QApplication::setActiveWindow(nullptr); };
    using Open = std::function<void()>;
    const struct {
        const char* name;
        std::function<void(const Open&)> situation; // opens the file dialog in its situation
        QWidget* owner;
    } situations[] = {
        {"the main window active", [&](const Open& open) { ShowAndActivate(&main); open(); }, &main},
        {"a modal dialog open",
         [&](const Open& open) {
             ShowAndActivate(&main);
             QTimer::singleShot(0, &choice, [&] {
                 open();
                 choice.reject();
             });
             choice.exec();
         },
         &choice},
        {"a modal dialog just closed", [&](const Open& open) { afterChoice(); open(); }, &main},
        {"a message box just closed", [&](const Open& open) { afterMessage(); open(); }, &main},
        {"a modal dialog closed, nothing active yet", [&](const Open& open) { afterChoice(); nothingActive(); open(); }, &main},
        {"the user in another program",
         [&](const Open& open) {
             ShowAndActivate(&main);
             nothingActive();
             open();
         },
         &main},
    };
    const std::pair<const char*, Open> dialogs[] = {
        {"save", [] { WidgetPrompts().saveFileName(QString(), QString(), QStringLiteral("Text files (*.txt)|*.txt"), QStringLiteral(".txt")); }},
        {"save, the caller asks",
         [] {
             WidgetPrompts().saveFileName(QString(), QString(), QStringLiteral("Text files (*.txt)|*.txt"), QStringLiteral(".txt"),
                                          ReplaceQuestion::ByCaller);
         }},
        {"open", [] { WidgetPrompts().openFileName(QString(), QString(), QStringLiteral("Text files (*.txt)|*.txt")); }},
        {"folder", [] { WidgetPrompts().existingFolder(QString(), QString()); }},
    };
    for (const auto& s : situations) {
        for (const auto& [what, open] : dialogs) {
            SCOPED_TRACE(std::string(s.name) + ", " + what);
            s.situation([&, &open = open] { ExpectFileDialogOwnedBy(s.owner, open); });
        }
    }
}
