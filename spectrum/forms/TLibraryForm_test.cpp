// The peak list editor on the offscreen platform, its files and questions through the scripted prompts.
#include "TLibraryForm.h"

#include "Exceptions.h"
#include "DecimalPointFileTest.h"
#include "Format.h"
#include "ModalDriver.h"
#include "PromptedFullDiskSaves.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TestFileWriting.h"
#include "ZEMT_Library.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cerrno>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TZEMTPeak peak(const char* name, uint16_t energy, float probability, float extra = 0)
{
    TZEMTPeak p;
    p.Name = QString::fromLatin1(name);
    p.Energy = energy;
    p.Probability = probability;
    p.Extra = extra;
    return p;
}

class LibraryFormTest : public DecimalPointFileTest {
protected:
    void SetUp() override
    {
        DecimalPointFileTest::SetUp();
        write(QStringLiteral("NaI_Library.txt"),
              "Cs-137\t661.657\t85.1\r\n"
              "Co-60\t1173.2\t99.85\r\n"
              "Co-60\t1332.5\t99.98\r\n"
              "only a name\r\n"
              "K-40\t1460.8\tunknown\r\n"
              "Am-241\t59.54\t35.9\tlow energy\r\n"
              "Tl-208\t2614.5\t35.85\r\n");
    }
    void loadLibrary(TLibraryForm& form)
    {
        prompts.fileAnswers.enqueue(path(QStringLiteral("NaI_Library.txt")));
        form.OpenLibButton->click();
    }
    static void addEntry(TLibraryForm& form, int row)
    {
        form.LibListBox->setCurrentRow(row);
        form.AddPeakButton->click();
    }

    ScriptedPrompts prompts;
};

TEST_F(LibraryFormTest, TheLibraryTakesTheLinesThatHoldANuclide)
{
    TLibraryForm form;
    loadLibrary(form);
    EXPECT_EQ(items(form.LibListBox),
              (QStringList{"Cs-13 - (662keV)", "Co-60 - (1173keV)", "Co-60 - (1332keV)", "Am-24 - (60keV)", "Tl-20 - (2614keV)"}));
    EXPECT_EQ(form.NUCLIDELIST.Size, 5);
    EXPECT_FLOAT_EQ(form.NUCLIDELIST.Peak[0].Probability, 85.1f);
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("open"));
    EXPECT_TRUE(prompts.recorded[0].text.startsWith(QDir::currentPath() + QStringLiteral("/NaI_Library.txt|")))
        << prompts.recorded[0].text.toStdString();
    EXPECT_TRUE(prompts.recorded[0].text.endsWith(QStringLiteral("|Gamma library files (*.txt)|*.txt")));

    // With a comma as decimal separator the point numbers read the same.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    write(QStringLiteral("comma.txt"), "Cs-137\t661.657\t85.1\r\nBa-133\t356\t62\r\n");
    prompts.fileAnswers.enqueue(path(QStringLiteral("comma.txt")));
    form.OpenLibButton->click();
    EXPECT_EQ(items(form.LibListBox), (QStringList{"Cs-13 - (662keV)", "Ba-13 - (356keV)"}));
    // The next dialog starts in the folder of the last library.
    EXPECT_TRUE(prompts.recorded.last().text.startsWith(m_dir.path() + QStringLiteral("/NaI_Library.txt|")));

    // Cancelling, or a file that cannot be opened, keeps what was loaded.
    form.OpenLibButton->click();
    prompts.fileAnswers.enqueue(path(QStringLiteral("missing.txt")));
    form.OpenLibButton->click();
    EXPECT_EQ(items(form.LibListBox), (QStringList{"Cs-13 - (662keV)", "Ba-13 - (356keV)"}));
    EXPECT_EQ(form.NUCLIDELIST.Size, 2);
}

// A library written with a point or with a comma gives the same entries under either format record, and
// no message.
TEST_F(LibraryFormTest, ALibraryReadsTheSameWithEitherSeparator)
{
    const QByteArray point = "Cs-137\t661.657\t85.1\r\nCo-60\t1173.2\t99.85\r\nK-40\t1460.8\t10.66\r\n";
    QByteArray comma = point;
    comma.replace('.', ',');
    write(QStringLiteral("point.txt"), point);
    write(QStringLiteral("comma.txt"), comma);
    for (const char separator : {'.', ','})
        for (const char* file : {"point.txt", "comma.txt"}) {
            const std::string what = std::string(file) + " under '" + separator + "'";
            FormatSettings().DecimalSeparator = QLatin1Char(separator);
            prompts.recorded.clear();
            TLibraryForm form;
            prompts.fileAnswers.enqueue(path(QString::fromLatin1(file)));
            form.OpenLibButton->click();
            EXPECT_EQ(items(form.LibListBox),
                      (QStringList{"Cs-13 - (662keV)", "Co-60 - (1173keV)", "K-40 - (1461keV)"}))
                << what;
            ASSERT_EQ(form.NUCLIDELIST.Size, 3) << what;
            const float probabilities[] = {85.1f, 99.85f, 10.66f};
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(form.NUCLIDELIST.Peak[size_t(k)].Probability, probabilities[k]) << what << ", entry " << k;
            EXPECT_EQ(prompts.messageTexts(), QStringList()) << what;
        }
}

// A file of which not one line can be read says so, by its name; the library is then empty.
TEST_F(LibraryFormTest, ALibraryOfWhichNothingCanBeReadSaysSo)
{
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"an empty file", ""},
        {"names only", "Cs-137\r\nCo-60\r\n"},
        {"no numbers", "Cs-137\tenergy\tprobability\r\n"},
        {"a peak list file", ZEMT_Library::EncodePeakList(TZEMTPeakList{})},
    };
    for (const auto& c : cases) {
        TLibraryForm form;
        loadLibrary(form);
        ASSERT_EQ(form.NUCLIDELIST.Size, 5) << c.what;
        prompts.recorded.clear();
        write(QStringLiteral("unreadable.txt"), c.bytes);
        prompts.fileAnswers.enqueue(path(QStringLiteral("unreadable.txt")));
        form.OpenLibButton->click();
        EXPECT_EQ(prompts.messageTexts(), QStringList{"unreadable.txt holds no nuclide that could be read."}) << c.what;
        ASSERT_EQ(prompts.recorded.size(), 2) << c.what;
        EXPECT_EQ(prompts.recorded[1].caption, QStringLiteral("Edit Peak List")) << c.what;
        EXPECT_EQ(prompts.recorded[1].kind, PromptKind::Warning) << c.what;
        EXPECT_EQ(form.NUCLIDELIST.Size, 0) << c.what;
        EXPECT_EQ(form.LibListBox->count(), 0) << c.what;
    }
}

TEST_F(LibraryFormTest, AddRemoveAndClearAndOnlyOkHandsTheListBack)
{
    TLibraryForm form;
    loadLibrary(form);
    TZEMTPeakList list;
    list.Size = 1;
    list.Mode = 2;
    list.Peak[0] = peak("Ra226", 186, 3.6f, 42.5f);

    {
        ModalDriver modals;
        modals.then([&](QWidget* w) {
            EXPECT_EQ(w, &form);
            EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Peak List"));
            EXPECT_EQ(items(form.PeakListBox), QStringList{"Ra226 - (186keV)"});
            // Without a library entry selected nothing is added.
            form.LibListBox->setCurrentRow(-1);
            form.AddPeakButton->click();
            EXPECT_EQ(form.PEAKLIST.Size, 1);
            // The same nuclide may come twice; an eighth peak does not come.
            for (int row : {0, 2, 2, 3, 4, 1, 0})
                addEntry(form, row);
            EXPECT_EQ(form.PEAKLIST.Size, 7);
            EXPECT_EQ(items(form.PeakListBox),
                      (QStringList{"Ra226 - (186keV)", "Cs-13 - (662keV)", "Co-60 - (1332keV)", "Co-60 - (1332keV)",
                                   "Am-24 - (60keV)", "Tl-20 - (2614keV)", "Co-60 - (1173keV)"}));
            // A library entry's Extra is 0.
            EXPECT_EQ(form.PEAKLIST.Peak[1].Extra, 0);
            // Removing the third peak moves the rest down; without a selection nothing goes.
            form.PeakListBox->setCurrentRow(2);
            form.RemovePeakButton->click();
            form.RemovePeakButton->click();
            EXPECT_EQ(items(form.PeakListBox),
                      (QStringList{"Ra226 - (186keV)", "Cs-13 - (662keV)", "Co-60 - (1332keV)", "Am-24 - (60keV)",
                                   "Tl-20 - (2614keV)", "Co-60 - (1173keV)"}));
            form.ApplyButton->click();
        });
        form.GetPeakList(list);
        EXPECT_TRUE(modals.unexpected.isEmpty());
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(list.Size, 6);
        EXPECT_EQ(list.Mode, 2);
        EXPECT_EQ(list.Peak[0].Extra, 42.5f);
        EXPECT_EQ(list.Peak[2].Energy, 1332);
        EXPECT_EQ(list.Peak[5].Name, QStringLiteral("Co-60"));
        EXPECT_EQ(list.Peak[5].Energy, 1173);
        EXPECT_FLOAT_EQ(list.Peak[5].Probability, 99.85f);
    }

    // The library stays for the next call; clearing and cancelling leaves the caller's list alone. (The
    // first driver is gone: with no action left it would reject the second showing itself.)
    ModalDriver again;
    again.then([&](QWidget*) {
        EXPECT_EQ(form.LibListBox->count(), 5);
        form.ClearAllButton->click();
        EXPECT_EQ(form.PeakListBox->count(), 0);
        EXPECT_EQ(form.PEAKLIST.Peak[0].Name, QStringLiteral("Ra226")); // the slots keep their bytes
        form.reject();
    });
    form.GetPeakList(list);
    EXPECT_EQ(again.handled, QStringList{QStringLiteral("LibraryForm")});
    EXPECT_EQ(list.Size, 6);
}

TEST_F(LibraryFormTest, ASizeAbove7BecomesZeroEvenWhenCancelled)
{
    TLibraryForm form;
    TZEMTPeakList list;
    list.Size = 9;
    list.Peak[0] = peak("Cs137", 662, 85);
    ModalDriver modals;
    modals.then([&](QWidget*) {
        EXPECT_EQ(form.PeakListBox->count(), 0);
        form.reject();
    });
    form.GetPeakList(list);
    EXPECT_EQ(list.Size, 0);
    EXPECT_EQ(list.Peak[0].Name, QStringLiteral("Cs137"));
}

TEST_F(LibraryFormTest, SaveAskBeforeOverwritingAndOpenAgain)
{
    TLibraryForm form;
    form.PEAKLIST.Size = 2;
    form.PEAKLIST.Mode = 1;
    form.PEAKLIST.Peak[0] = peak("Cs137", 662, 85.1f, 7);
    form.PEAKLIST.Peak[1] = peak("K40", 1461, 10.66f);
    form.PEAKLIST.Peak[4] = peak("Old", 100, 1); // behind Size, carried all the same

    // A name without extension gets ".zpe"; a new file is written without a question.
    prompts.fileAnswers.enqueue(path(QStringLiteral("list")));
    form.SpeedButton2->click();
    const QByteArray first = read(QStringLiteral("list.zpe"));
    ASSERT_EQ(first.size(), 116);
    EXPECT_EQ(first.left(2), QByteArray("\x02\x01", 2));
    EXPECT_EQ(first.mid(68, 4), QByteArray("\x03Old", 4));
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("save"));
    EXPECT_TRUE(prompts.recorded[0].text.endsWith(QStringLiteral("|Gamma peak list files (*.zpe)|*.zpe")));
    // The form asks itself before it replaces a file: its save dialog must not ask as well.
    EXPECT_EQ(prompts.recorded[0].replace, ReplaceQuestion::ByCaller);

    // An existing file: No keeps it, Yes overwrites it.
    form.PEAKLIST.Size = 1;
    prompts.fileAnswers.enqueue(path(QStringLiteral("list.zpe")));
    prompts.buttonAnswers.enqueue(pbNo);
    form.SpeedButton2->click();
    EXPECT_EQ(read(QStringLiteral("list.zpe")), first);
    const RecordedPrompt question = prompts.recorded.last();
    EXPECT_EQ(question.caption, QStringLiteral("Save file"));
    EXPECT_EQ(question.text, QStringLiteral("File already exists, overwrite?"));
    EXPECT_EQ(question.kind, PromptKind::Warning);
    EXPECT_EQ(question.buttons, pbYes | pbNo | pbDefaultNo);
    prompts.fileAnswers.enqueue(path(QStringLiteral("list.zpe")));
    prompts.buttonAnswers.enqueue(pbYes);
    form.SpeedButton2->click();
    EXPECT_EQ(read(QStringLiteral("list.zpe")).left(1), QByteArray("\x01"));

    // Opening replaces the whole list, Mode and Extra included.
    TLibraryForm other;
    prompts.fileAnswers.enqueue(path(QStringLiteral("list.zpe")));
    other.SpeedButton1->click();
    EXPECT_EQ(items(other.PeakListBox), QStringList{"Cs137 - (662keV)"});
    EXPECT_EQ(other.PEAKLIST.Mode, 1);
    EXPECT_EQ(other.PEAKLIST.Peak[0].Extra, 7);
    EXPECT_EQ(other.PEAKLIST.Peak[1].Name, QStringLiteral("K40"));
    EXPECT_EQ(other.PEAKLIST.Peak[4].Name, QStringLiteral("Old"));

    // A name without extension finds the ".zpe" file.
    other.PEAKLIST = TZEMTPeakList();
    prompts.fileAnswers.enqueue(path(QStringLiteral("list")));
    other.OpenButtonClick();
    EXPECT_EQ(other.PEAKLIST.Size, 1);
}

TEST_F(LibraryFormTest, FilesThatCannotBeReadOrWritten)
{
    TLibraryForm form;
    form.PEAKLIST.Size = 1;
    form.PEAKLIST.Peak[0] = peak("Cs137", 662, 85);
    form.ShowPeakLists();
    write(QStringLiteral("short.zpe"), QByteArray(50, '\x01'));
    for (const char* name : {"short.zpe", "missing.zpe"}) {
        prompts.fileAnswers.enqueue(path(QString::fromLatin1(name)));
        EXPECT_THROW(form.OpenButtonClick(), EInOutError) << name;
        EXPECT_EQ(form.PEAKLIST.Size, 1) << name;
        EXPECT_EQ(items(form.PeakListBox), QStringList{"Cs137 - (662keV)"}) << name;
    }
    // A file in a folder that does not exist: reported, nothing written.
    prompts.fileAnswers.enqueue(path(QStringLiteral("no/such/list.zpe")));
    form.SaveButtonClick();
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Unable to save file\n") + path(QStringLiteral("no/such/list.zpe"))
                                                  + QStringLiteral(": ") + qt_error_string(ENOENT)});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no/such/list.zpe"))));
    // Cancelled dialogs do nothing.
    form.SaveButtonClick();
    form.OpenButtonClick();
    EXPECT_EQ(form.PEAKLIST.Size, 1);
}

// A peak list that the disk cannot take is not written at all: the failure is shown with its reason, and
// an earlier file stays byte for byte (a new one is not left empty).
TEST_F(LibraryFormTest, AFullDiskKeepsTheEarlierFileAndSaysWhy)
{
    TLibraryForm form;
    form.PEAKLIST.Size = 1;
    form.PEAKLIST.Peak[0] = peak("Cs137", 662, 85);
    TZEMTPeakList old;
    old.Size = 2;
    old.Peak[0] = peak("K40", 1461, 10.66f);
    old.Peak[1] = peak("Tl208", 2615, 35.85f);
    const QByteArray earlier = ZEMT_Library::EncodePeakList(old);
    ASSERT_EQ(earlier.size(), 116);
    // (116 bytes fit into the least room a disk can leave.)
    CheckPromptedSavesOnAFullDisk(
        prompts, TSaveChoice::SaveDialog, QStringLiteral("old.zpe"), earlier, 0, [&] { form.SpeedButton2->click(); },
        [](const QString& file, const QString& reason) { return QStringLiteral("Unable to save file\n") + file + QStringLiteral(": ") + reason; });
}

TEST_F(LibraryFormTest, Screenshot)
{
    TLibraryForm form;
    loadLibrary(form);
    for (int row : {0, 2, 3})
        addEntry(form, row);
    form.LibListBox->setCurrentRow(1);
    EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("LibraryForm")).isEmpty());
    // The picture is of the whole library, its second line chosen, and three of its peaks taken.
    EXPECT_EQ(form.LibListBox->count(), 5);
    EXPECT_EQ(form.LibListBox->currentItem()->text(), QStringLiteral("Co-60 - (1173keV)"));
    EXPECT_EQ(items(form.PeakListBox), (QStringList{"Cs-13 - (662keV)", "Co-60 - (1332keV)", "Am-24 - (60keV)"}));
    form.hide();
}

} // namespace
