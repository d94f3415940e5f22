// The export dialog: what it asks, which writer it runs, and the message it ends with.
#include "TTextExportDialog.h"

#include "DialogActions.h"
#include "Exceptions.h"
#include "Format.h"
#include "FullDisk.h"
#include "GammaProbeFile.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TestEnvironment.h"
#include "TestFileWriting.h"
#include "TrackListBuilder.h"
#include "ZEMT_DataManagement.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// A fixed day keeps every time stamp written by these tests on one date; at() adds a time of day
// to it.
constexpr TDateTime Day0 = 45000; // 2023-03-15
TDateTime at(int hour, int minute) { return Day0 + EncodeTime(hour, minute, 0); }

// Returns an empty array when the file cannot be opened, so a missing file fails an equality check
// and never contains the searched text.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a fresh temporary directory, scripted prompts, a one-track list with two values
// at 10:00 and 10:01 carrying the same position, and a dialog built once and reused for every
// export in the test.
class ExportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format settings are global: they are saved here and restored in TearDown, so the
        // fixed separator and date and time formats the expected lines rely on do not leak into
        // other tests.
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
        radon = tracks.addTrack(QStringLiteral("Radon"), QStringLiteral("Bq/m³"), 0);
        // The origin appears in the basic-data entry's text, as "Radon (RAD 1)".
        radon->TrackOrigin = QStringLiteral("RAD 1");
        TGlobalPosition fix;
        fix.GPS_Status = 1;
        fix.Lattitude = 47.5;
        // The tracks table writes this fix as 47.500000 and 8.250000, and the KML export places
        // it.
        fix.Longitude = 8.25;
        tracks.addValue(radon, at(10, 0), 12)->GlobalPosition = fix;
        tracks.addValue(radon, at(10, 1), 13)->GlobalPosition = fix;
        // Device type 2 gives exports with positions; the cases below switch to type 1, which
        // stores none.
        module.DeviceType = 2;
        // A component that is no spectrometer, so its basic-data export ends with code 26.
        component.ComponentType = ctAIN12;
    }
    void TearDown() override { FormatSettings() = saved; }

    // Runs an export in which the user picks Entry and presses OK (Entry -1: closes the dialog).
    bool runExport(int entry)
    {
        // The first lambda opens the modal dialog; the second acts on it while it is shown. Every
        // test expects the returned flag to be true.
        return sim::ActOnModal<TTextExportDialog>(
            [&] { dialog.AsciiExport(tracks.root(), radon, &module, &component, at(10, 0), at(10, 1)); },
            [&](TTextExportDialog* d) {
                if (entry < 0) {
                    d->reject();
                    return;
                }
                // Clicks near the left edge, vertically centred, a point inside the button
                // whatever the width of its text.
                QTest::mouseClick(d->ExportSelectionItems[entry], Qt::LeftButton, Qt::NoModifier, QPoint(6, d->ExportSelectionItems[entry]->height() / 2));
                // Checks that the click selected the entry before OK is pressed, so a missed click
                // fails here rather than exporting entry 0.
                EXPECT_EQ(d->ItemIndex(), entry);
                QTest::mouseClick(d->OKButton, Qt::LeftButton);
            });
    }
    // Paths in the fixture's temporary directory, which is removed with the fixture.
    QString file(const QString& name) const { return dir.filePath(name); }
    // Collects the recorded prompts of one kind as "caption|text" strings, so one list comparison
    // checks both parts and their order.
    QStringList asked(const QString& what) const
    {
        QStringList out;
        for (const RecordedPrompt& p : prompts.recorded)
            if (p.what == what)
                out << p.caption + QLatin1Char('|') + p.text;
        return out;
    }

    TFormatSettings saved;
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TrackListBuilder tracks;
    PTrack radon = nullptr;
    TZEMT_ModuleID module;
    TComponentInformation component;
    // Declared last, so it is destroyed before the track list and prompts it was used with.
    TTextExportDialog dialog;
};

TEST_F(ExportDialog, LooksAsLaidOut)
{
    sim::ActOnModal<TTextExportDialog>(
        [&] { dialog.AsciiExport(tracks.root(), radon, &module, &component, at(10, 0), at(10, 1)); },
        [&](TTextExportDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("tGRAFIK Text Export"));
            EXPECT_EQ(d->ExportSelectionRadioGroup->title(), QStringLiteral("Select export data"));
            EXPECT_EQ(d->ExportSelectionItems[0]->text(), QStringLiteral("Tracks as shown in the graphic"));
            EXPECT_EQ(d->ExportSelectionItems[1]->text(), QStringLiteral("Basic data of: Radon (RAD 1)"));
            EXPECT_EQ(d->ExportSelectionItems[2]->text(), QStringLiteral("GIS compatible KML file"));
            EXPECT_EQ(d->ItemIndex(), 0);
            // The group 600 wide and at least 60 high at (5, 5), OK right-aligned 5 pixels below it.
            const QRect group = d->ExportSelectionRadioGroup->geometry();
            EXPECT_EQ(group.topLeft(), QPoint(5, 5));
            EXPECT_EQ(group.width(), 600);
            EXPECT_GE(group.height(), 60);
            // OK is 70 by 30 at x 535, so its right edge (535 + 70 - 1 = 604) lines up with the
            // group's (5 + 600 - 1 = 604); the dialog height is 5 above the group, the group, 5,
            // the button's 30 and 5 below: group height + 45.
            EXPECT_EQ(d->OKButton->geometry(), QRect(535, group.bottom() + 6, 70, 30));
            EXPECT_EQ(d->size(), QSize(610, group.height() + 45));
            EXPECT_EQ(d->palette().color(QPalette::Window), QColor(255, 255, 102));
            // Every entry's text fits its button, and the buttons fit the group.
            for (QRadioButton* item : d->ExportSelectionItems) {
                // A width below the size hint would clip the entry's text, a concern once texts
                // are translated.
                EXPECT_GE(item->width(), item->sizeHint().width()) << item->text().toStdString();
                EXPECT_LE(item->geometry().bottom(), d->ExportSelectionRadioGroup->height()) << item->text().toStdString();
            }
            // Taken before reject, while the dialog is still on screen.
            SaveScreenshot(d, QStringLiteral("TextExportDialog"));
            d->reject();
        });
    // Closing the dialog without OK asks and announces nothing.
    EXPECT_TRUE(prompts.recorded.isEmpty());
}

TEST_F(ExportDialog, TracksAreWrittenAndTheFileNamed)
{
    struct Case {
        const char* name;
        uint8_t deviceType;
        bool positions;
    };
    // Both device types write a table; only type 2 adds the GPS columns to the header and the
    // rows.
    const Case cases[] = {{"device type 2", 2, true}, {"device type 1 stores no positions", 1, false}};
    for (const Case& c : cases) {
        module.DeviceType = c.deviceType;
        prompts.recorded.clear();
        const QString path = file(QStringLiteral("tracks%1.txt").arg(c.deviceType));
        // Each case queues its own answer for the save dialog, which takes one answer per save
        // prompt.
        prompts.fileAnswers.enqueue(path);
        EXPECT_TRUE(runExport(0)) << c.name;
        EXPECT_EQ(asked(QStringLiteral("save")), QStringList{QStringLiteral("Save As||Text files (*.txt)|*.txt")}) << c.name;
        EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("File saved as:") + path}) << c.name;
        // Lines end in "\r\n", so after the split at '\n' each keeps its trailing '\r'; index 4 is
        // the column header and index 7 the first value row.
        const QList<QByteArray> lines = readFile(path).split('\n');
        // Guards the indexed reads below.
        ASSERT_GE(lines.size(), 9) << c.name;
        EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBF" "Created at ")) << c.name;
        EXPECT_EQ(lines[4], c.positions ? QByteArray("Time stamp\tGPS\t\tRadon\r") : QByteArray("Time stamp\tRadon\r")) << c.name;
        EXPECT_EQ(lines[7], c.positions ? QByteArray("15.03.2023 10:00:00\t47.500000\t8.250000\t12\r")
                                        : QByteArray("15.03.2023 10:00:00\t12\r"))
            << c.name;
        EXPECT_EQ(dialog.LastResult, 0) << c.name;
    }
}

TEST_F(ExportDialog, KmlGetsItsExtensionAndNeedsPositions)
{
    // A name without extension: the export appends ".kml", as the message and the file checks
    // show.
    prompts.fileAnswers.enqueue(file(QStringLiteral("map")));
    EXPECT_TRUE(runExport(2));
    EXPECT_EQ(asked(QStringLiteral("save")), QStringList{QStringLiteral("Save As||GIS compatible files (*.kml)|*.kml")});
    // The dialog asks itself before it replaces a file: the save dialog must not ask as well.
    for (const RecordedPrompt& p : prompts.recorded)
        if (p.what == QLatin1String("save")) {
            EXPECT_EQ(p.replace, ReplaceQuestion::ByCaller);
        }
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("File saved as:") + file(QStringLiteral("map.kml"))});
    EXPECT_TRUE(readFile(file(QStringLiteral("map.kml"))).contains("<Placemark>"));

    // Device type 1 stores no positions: code 30, and the file named in the queued answer is never
    // created.
    module.DeviceType = 1;
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(file(QStringLiteral("none.kml")));
    EXPECT_TRUE(runExport(2));
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("GPS data not available")});
    EXPECT_EQ(dialog.LastResult, 30);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("none.kml"))));
}

TEST_F(ExportDialog, BasicDataBranch)
{
    // A track without basic data: code 25 before any file is asked for.
    EXPECT_TRUE(runExport(1));
    EXPECT_TRUE(asked(QStringLiteral("save")).isEmpty());
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("No background data available")});
    EXPECT_EQ(dialog.LastResult, 25);

    // Basic data of a component that is no spectrometer: code 26, nothing written.
    radon->BasicData = true;
    prompts.recorded.clear();
    // The file's absence afterwards shows that nothing was written under the queued name.
    prompts.fileAnswers.enqueue(file(QStringLiteral("basic.txt")));
    EXPECT_TRUE(runExport(1));
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Background data export not supported")});
    EXPECT_EQ(dialog.LastResult, 26);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("basic.txt"))));
}

TEST_F(ExportDialog, CancelledAndDeclinedShowNothing)
{
    // Closed without OK.
    EXPECT_TRUE(runExport(-1));
    EXPECT_TRUE(prompts.recorded.isEmpty());

    // The save dialog cancelled.
    EXPECT_TRUE(runExport(0));
    EXPECT_EQ(asked(QStringLiteral("save")).size(), 1);
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
    EXPECT_EQ(dialog.LastResult, 15);

    // An existing file: the overwrite question, declined, leaves it as it was.
    const QString path = file(QStringLiteral("kept.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier\r\n");
    }
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(path);
    // Declines the overwrite question that follows the save dialog's answer.
    prompts.buttonAnswers.enqueue(pbNo);
    EXPECT_TRUE(runExport(0));
    // Exactly the save dialog and the overwrite question, no message after them.
    ASSERT_EQ(prompts.recorded.size(), 2);
    const RecordedPrompt& question = prompts.recorded[1];
    EXPECT_EQ(question.caption, QStringLiteral("Save file"));
    EXPECT_EQ(question.text, QStringLiteral("File already exists, overwrite?"));
    EXPECT_EQ(question.kind, PromptKind::Warning);
    // No is the default, so pressing Enter keeps the existing file.
    EXPECT_EQ(question.buttons, pbYes | pbNo | pbDefaultNo);
    EXPECT_EQ(readFile(path), QByteArray("earlier\r\n"));
    EXPECT_EQ(dialog.LastResult, 15);

    // Accepted: replaced by the export.
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(path);
    prompts.buttonAnswers.enqueue(pbYes);
    EXPECT_TRUE(runExport(0));
    EXPECT_TRUE(readFile(path).startsWith("\xEF\xBB\xBF" "Created at "));
    // The message after the overwrite question at index 0; value() yields an empty string if it is
    // missing, so the check fails rather than indexing past the end.
    EXPECT_EQ(prompts.messageTexts().value(1), QStringLiteral("File saved as:") + path);
}

// A disk that cannot take the whole export: nothing is announced as saved, the failure comes with the
// disk's reason, and no file is left, or the earlier file stays byte for byte.
TEST_F(ExportDialog, AFullDiskLeavesNoFileOrTheEarlierOneAsItWas)
{
    // Two hours of values, one a minute: a table of several kilobytes, a KML file of tens.
    TGlobalPosition fix;
    fix.GPS_Status = 1;
    fix.Lattitude = 47.5;
    fix.Longitude = 8.25;
    // Minutes 2 to 119 added to the two values from SetUp give one value a minute from 10:00 to
    // 11:59; minute 75, for example, is at(11, 15).
    for (int minute = 2; minute < 120; ++minute)
        tracks.addValue(radon, at(10 + minute / 60, minute % 60), minute)->GlobalPosition = fix;
    // The basic data of a gamma probe's spectrometer: a spectrum of 1024 channels.
    TestEnvironment env;
    const QString probe = env.path(QStringLiteral("probe.tgb"));
    ASSERT_TRUE(gammaprobe::File().save(probe));
    TZEMT_Configuration configuration;
    PTrack probeTracks = nullptr;
    // Fills the configuration with the probe's module and components and builds a track list owned
    // by this test, freed by FreeTrackList at the end.
    LoadDataFile(QString(), probe, nullptr, configuration, probeTracks);
    PTrack spectrum = nullptr;
    // The first basic-data track of the probe's spectrometer component.
    for (PTrack t = probeTracks; t && !spectrum; t = t->NextTrackPtr)
        if (t->ComponentIndex == gammaprobe::ComponentIndex && t->BasicData)
            spectrum = t;
    ASSERT_NE(spectrum, nullptr);

    const struct {
        const char* what;
        int entry;
        qint64 free;
        bool earlier;
    } cases[] = {
        {"tracks, nothing free", 0, 0, false},
        {"tracks, 4 KB free", 0, 4096, false},
        {"tracks over an earlier export, 4 KB free", 0, 4096, true},
        {"KML, nothing free", 2, 0, false},
        {"KML over an earlier export, 4 KB free", 2, 4096, true},
        {"basic data, 4 KB free", 1, 4096, false},
        {"basic data over an earlier export, 4 KB free", 1, 4096, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFullDisk disk;
        const QString path = disk.filePath(c.entry == 2 ? QStringLiteral("export.kml") : QStringLiteral("export.txt"));
        // The prefix is 16 bytes, so the earlier file is 2200 bytes, starts as an export does, and
        // is written before the free space is limited.
        const QByteArray earlier = QByteArray("\xEF\xBB\xBF" "Created at \r\n") + QByteArray(2200 - 16, 'e');
        if (c.earlier)
            WriteTestFile(path, earlier);
        prompts.recorded.clear();
        prompts.fileAnswers.enqueue(path);
        prompts.buttonAnswers.enqueue(pbYes);
        const bool basicData = c.entry == 1;
        // These locals shadow the fixture's members: basic-data cases use the probe's module,
        // component, list and spectrum, the others the fixture's track.
        TZEMT_ModuleID module = basicData ? configuration.ZEMT_ModuleID : this->module;
        TComponentInformation component =
            basicData ? configuration.ZEMT_Components[gammaprobe::ComponentIndex] : this->component;
        const PTrack list = basicData ? probeTracks : tracks.root();
        const PTrack selected = basicData ? spectrum : radon;
        // The period is widened by 1 on each side of the spectrum's time stamps so the spectrum
        // falls inside it.
        const TDateTime start = basicData ? spectrum->FirstTimeStamp - 1 : at(10, 0);
        const TDateTime end = basicData ? spectrum->LastTimeStamp + 1 : at(12, 0);
        // Limited only after the earlier file is in place, so only the export meets the limit.
        disk.LeaveFree(c.free);
        QString raised;
        EXPECT_TRUE(sim::ActOnModal<TTextExportDialog>(
            [&] {
                // The disk failure leaves AsciiExport as an EInOutError; it is caught inside the
                // lambda so the modal helper still returns.
                try {
                    dialog.AsciiExport(list, selected, &module, &component, start, end);
                } catch (const EInOutError& e) {
                    raised = e.message();
                }
            },
            [&](TTextExportDialog* d) {
                // Selected directly instead of by a click: these cases check the writing, not the
                // selection.
                d->SetItemIndex(c.entry);
                QTest::mouseClick(d->OKButton, Qt::LeftButton);
            }));
        disk.Release();

        // The failure names the file and ends with the disk's own reason.
        EXPECT_TRUE(raised.contains(path)) << raised.toStdString();
        EXPECT_TRUE(raised.endsWith(disk.Reason())) << raised.toStdString();
        // Only the question before the earlier file is replaced; no "File saved as:".
        EXPECT_EQ(asked(QStringLiteral("message")),
                  c.earlier ? QStringList{QStringLiteral("Save file|File already exists, overwrite?")} : QStringList{});
        // Only the earlier file remains, or nothing: no partly written or temporary file is left
        // behind.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), c.earlier ? QStringList{QFileInfo(path).fileName()} : QStringList{});
        if (c.earlier) {
            EXPECT_EQ(readFile(path), earlier);
        }
    }
    // The probe's list is owned by this test.
    FreeTrackList(probeTracks);
}

} // namespace
