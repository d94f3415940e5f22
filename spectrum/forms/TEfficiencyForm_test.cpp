// The efficiency calibration on the offscreen platform: the points from a quantified spectrum and the
// questions for interval and activity, the grid, adding peaks through the peak list editor, the fit,
// ".rcal" files, the cursor line and its look.
//
// The reference peaks lie on the efficiency 30 / E above the cut (0.1 at 300 keV, 0.05 at 600 keV, 0.02
// at 1500 keV) and at 0.3 at 100 keV; with an activity of 1000, a branch of 0.5 and a sample time of
// 100 s their net counts are efficiency * 1000 * 0.5 * 100.
#include "TEfficiencyForm.h"

#include "DecimalPointFileTest.h"
#include "Format.h"
#include "FullDisk.h"
#include "ModalDriver.h"
#include "PaintBox.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TLibraryForm.h"
#include "TestFileWriting.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

struct Peak {
    const char* name;
    uint16_t energy;
    int32_t netCounts;
    uint8_t status;
};

struct Reference {
    TZEMTPeakList peaks;
    TGammaQuantifierResultList results;
};

Reference reference(std::initializer_list<Peak> list)
{
    Reference r;
    for (const Peak& p : list) {
        const int k = r.peaks.Size++;
        r.peaks.Peak[size_t(k)].Name = QString::fromLatin1(p.name);
        r.peaks.Peak[size_t(k)].Energy = p.energy;
        r.peaks.Peak[size_t(k)].Probability = 50;
        r.results.Peak[size_t(k)].NetCounts = p.netCounts;
        r.results.Peak[size_t(k)].Status = p.status;
    }
    r.results.Size = r.peaks.Size;
    return r;
}

Reference standardReference()
{
    return reference({{"A-300", 300, 5000, gpsFound},
                      {"B-600", 600, 2500, gpsFound},
                      {"X-900", 900, 999, gpsNotSignificant},
                      {"C-1k5", 1500, 1000, gpsFound},
                      {"D-100", 100, 15000, gpsFound}});
}

QStringList rows(const QTableWidget* grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

TEfficiencyCalibration calibration(float a0, float b0, float ecut, float m)
{
    TEfficiencyCalibration c;
    c.A0 = a0;
    c.B0 = b0;
    c.Ecut = ecut;
    c.m = m;
    return c;
}

class EfficiencyFormTest : public DecimalPointFileTest {
protected:
    // Runs GetEfficiencyCurveFromSpectrum with the standard reference, doing Action while the form shows.
    bool run(TEfficiencyCalibration& c, const std::function<void()>& action, int32_t sampleTime = 100)
    {
        const Reference r = standardReference();
        ModalDriver modals;
        modals.then([&](QWidget* w) {
            EXPECT_EQ(w, &form);
            action();
        });
        const bool ok = form.GetEfficiencyCurveFromSpectrum(r.peaks, r.results, sampleTime, QStringLiteral("Bq"), c);
        EXPECT_TRUE(modals.unexpected.isEmpty());
        return ok;
    }

    ScriptedPrompts prompts;
    TLibraryForm libraryForm;
    TEfficiencyForm form{libraryForm};
};

TEST_F(EfficiencyFormTest, AtCreation)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Efficiency Calibration"));
    EXPECT_EQ(form.size(), QSize(895, 377));
    EXPECT_EQ(form.CurvePaintBox->size(), QSize(601, 293));
    EXPECT_EQ(form.EcutEdit->text(), QStringLiteral("150"));
    EXPECT_EQ(form.mEdit->text(), QStringLiteral("0"));
    EXPECT_TRUE(form.CursorInfoEdit->isReadOnly());
    QStringList headers;
    for (int c = 0; c < form.CalPointStringGrid->columnCount(); ++c)
        headers << form.CalPointStringGrid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Nuclide", "Energy", "Branch", "Activity", "Count rate"}));
}

// The points of the peaks found, the fit with a cut at 120 keV, the ".rcal" bytes and the result on OK.
TEST_F(EfficiencyFormTest, PointsFitFileAndResult)
{
    prompts.inputAnswers.enqueue(QStringLiteral("1000"));
    TEfficiencyCalibration c = calibration(1, 1, 150, 0);
    const bool ok = run(c, [&] {
        EXPECT_EQ(rows(form.CalPointStringGrid),
                  (QStringList{"A-300|300|0.5|1000|50", "B-600|600|0.5|1000|25", "C-1k5|1500|0.5|1000|10",
                               "D-100|100|0.5|1000|150"}));
        // Name and energy are fixed, the others editable.
        EXPECT_FALSE(form.CalPointStringGrid->item(0, 1)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(form.CalPointStringGrid->item(0, 2)->flags() & Qt::ItemIsEditable);
        form.EcutEdit->setText(QStringLiteral("120"));
        form.CalibrateButton->click();
        // 30 / E above 120 keV; at 120 keV 0.25, at 100 keV 0.3: m = 0.05 / -20.
        EXPECT_EQ(form.A1Edit->text(), QStringLiteral("30.000000"));
        EXPECT_EQ(form.B1Edit->text(), QStringLiteral("-1.000000"));
        EXPECT_EQ(form.mEdit->text(), QStringLiteral("-0.0025"));
        prompts.fileAnswers.enqueue(path(QStringLiteral("well")));
        form.SaveButton->click();
        form.OKButton->click();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(c.A0, 30);
    EXPECT_EQ(c.B0, -1);
    EXPECT_EQ(c.Ecut, 120);
    EXPECT_EQ(c.m, -0.0025f);
    // A0 30, B0 -1, Ecut 120, m -0.0025 as little-endian singles.
    EXPECT_EQ(read(QStringLiteral("well.rcal")).toHex(), QByteArray("0000f041000080bf0000f0420ad723bb"));
    ASSERT_EQ(prompts.recorded.size(), 2);
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("input"));
    EXPECT_EQ(prompts.recorded[0].caption, QStringLiteral("Source activity"));
    EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Enter reference activity [Bq]"));
    EXPECT_TRUE(prompts.recorded[1].text.endsWith(QStringLiteral("|Detector efficiency calibrations (*.rcal)|*.rcal")));
}

TEST_F(EfficiencyFormTest, QuestionsForIntervalAndActivity)
{
    const struct {
        const char* what;
        int32_t sampleTime;
        QStringList answers;
        QStringList messages;
        QString countRate; // of the first point, 5000 net counts
        QString activity;
    } cases[] = {
        {"a sample time of 0, then 60 s and 250 Bq", 0, {"60", "250"}, {}, "83.3333", "250"},
        {"abc and a cancelled activity", -5, {"abc"},
         {"Invalid input - interval set to 3600 sec.", "Invalid input - reference activity set to 1000 Bq"}, "1.38889",
         "1000"},
        {"an activity of 0", 100, {"0"}, {"Invalid input - reference activity set to 1000 Bq"}, "50", "1000"},
    };
    for (const auto& c : cases) {
        prompts.recorded.clear();
        for (const QString& a : c.answers)
            prompts.inputAnswers.enqueue(a);
        TEfficiencyCalibration cal = calibration(1, 2, 3, 4);
        const bool ok = run(
            cal,
            [&] {
                EXPECT_EQ(form.CalPointStringGrid->item(0, 4)->text(), c.countRate) << c.what;
                EXPECT_EQ(form.CalPointStringGrid->item(0, 3)->text(), c.activity) << c.what;
                form.reject();
            },
            c.sampleTime);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(cal.A0, 1) << c.what; // cancelled: untouched
        EXPECT_EQ(cal.m, 4) << c.what;
        EXPECT_EQ(prompts.messageTexts(), c.messages) << c.what;
        for (const RecordedPrompt& p : prompts.recorded)
            if (p.what == QLatin1String("message")) {
                EXPECT_EQ(p.caption, QStringLiteral("Warning")) << c.what;
            }
        if (c.sampleTime <= 0) {
            EXPECT_FALSE(prompts.recorded.isEmpty()) << c.what;
            if (prompts.recorded.isEmpty())
                continue;
            EXPECT_EQ(prompts.recorded[0].caption, QStringLiteral("Invalid sample interval!")) << c.what;
            EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Enter correct interval [sec.]")) << c.what;
        }
    }
}

// Showing the parameters rounds A0 and B0 to 6 decimals (and 6 significant digits, the precision of the
// fixed format); on OK m and Ecut come from their edits (0 and 150 when they hold no number).
TEST_F(EfficiencyFormTest, ParametersAsTheEditsShowThem)
{
    prompts.inputAnswers.enqueue(QStringLiteral("1000"));
    TEfficiencyCalibration c = calibration(0.0000123456f, 1.23456789f, 150, 0.5f);
    ASSERT_TRUE(run(c, [&] {
        EXPECT_EQ(form.A1Edit->text(), QStringLiteral("0.000012"));
        EXPECT_EQ(form.B1Edit->text(), QStringLiteral("1.234570"));
        EXPECT_EQ(form.mEdit->text(), QStringLiteral("0.5"));
        EXPECT_EQ(form.RCal.A0, 0.000012f);
        EXPECT_EQ(form.RCal.B0, 1.23457f);
        form.EcutEdit->setText(QStringLiteral("cut"));
        form.mEdit->setText(QStringLiteral("steep"));
        form.OKButton->click();
    }));
    EXPECT_EQ(c.A0, 0.000012f);
    EXPECT_EQ(c.Ecut, 150);
    EXPECT_EQ(c.m, 0);

    // A parameter that is no number is reported; the calibration keeps the last value read.
    form.A1Edit->setText(QStringLiteral("0.5"));
    form.A1Edit->setText(QStringLiteral("0.5x"));
    EXPECT_EQ(form.RCal.A0, 0.5f);
    EXPECT_EQ(prompts.messageTexts(), QStringList{"'0.5x' is not a valid floating point value"});
}

// The points edited in the grid, then a peak added through the peak list editor: the kept peaks keep
// their edited values, the new one has a count rate and an activity of 1.
TEST_F(EfficiencyFormTest, AddingPeaksKeepsThePointsOfThePeaksKept)
{
    write(QStringLiteral("NaI_Library.txt"), "Cs-137\t661.657\t85.1\r\n");
    prompts.fileAnswers.enqueue(path(QStringLiteral("NaI_Library.txt")));
    libraryForm.OpenLibButton->click();
    prompts.inputAnswers.enqueue(QStringLiteral("1000"));
    TEfficiencyCalibration c;
    const Reference r = standardReference();
    // The peak list editor: B-600 taken out and put at the end, Cs-137 added. (A driver of its own: a
    // driver's timer does not fire again while its action runs.)
    QStringList editorHandled;
    auto editPeaks = [&](QWidget* w) {
        EXPECT_EQ(w, &libraryForm);
        EXPECT_EQ(libraryForm.PeakListBox->count(), 4);
        TZEMTPeak b = libraryForm.PEAKLIST.Peak[1];
        libraryForm.PeakListBox->setCurrentRow(1);
        libraryForm.RemovePeakButton->click();
        libraryForm.PEAKLIST.Peak[3] = b;
        libraryForm.PEAKLIST.Size = 4;
        libraryForm.LibListBox->setCurrentRow(0);
        libraryForm.AddPeakButton->click();
        libraryForm.ApplyButton->click();
    };
    ModalDriver modals;
    modals.then([&](QWidget*) {
        form.CalPointStringGrid->item(1, 3)->setText(QStringLiteral("2000")); // the activity of B-600
        EXPECT_EQ(form.CalPoints.Point[1].Activity, 2000);
        ModalDriver editor;
        editor.then(editPeaks);
        form.AddButton->click();
        editorHandled = editor.handled;
        EXPECT_EQ(rows(form.CalPointStringGrid),
                  (QStringList{"A-300|300|0.5|1000|50", "C-1k5|1500|0.5|1000|10", "D-100|100|0.5|1000|150",
                               "B-600|600|0.5|2000|25", "Cs-13|662|0.851|1|1"}));
        EXPECT_EQ(form.CalPoints.Size, 5);
        EXPECT_DOUBLE_EQ(form.CalPoints.Point[4].Branch, double(85.1f) / 100);
        form.OKButton->click();
    });
    ASSERT_TRUE(form.GetEfficiencyCurveFromSpectrum(r.peaks, r.results, 100, QStringLiteral("Bq"), c));
    EXPECT_TRUE(modals.unexpected.isEmpty());
    EXPECT_EQ(editorHandled, QStringList{"LibraryForm"});
}

TEST_F(EfficiencyFormTest, EfficiencyCalibrationFiles)
{
    form.RCal = calibration(1, 2, 3, 4);
    write(QStringLiteral("good.rcal"), QByteArray::fromHex("0000f041000080bf0000f0420ad723bb"));
    write(QStringLiteral("short.rcal"), QByteArray::fromHex("0000f041000080bf0000f042"));
    write(QStringLiteral("upper.RCAL"), QByteArray::fromHex("0000f041000080bf0000f0420ad723bb"));

    // Upper case is no efficiency calibration: nothing happens.
    prompts.fileAnswers.enqueue(path(QStringLiteral("upper.RCAL")));
    form.OpenButton->click();
    EXPECT_EQ(form.RCal.A0, 1);
    EXPECT_TRUE(prompts.messageTexts().isEmpty());

    // A short file is reported and changes nothing.
    prompts.fileAnswers.enqueue(path(QStringLiteral("short.rcal")));
    form.OpenButton->click();
    EXPECT_EQ(form.RCal.A0, 1);
    EXPECT_EQ(form.RCal.m, 4);
    ASSERT_EQ(prompts.messageTexts().size(), 1);
    EXPECT_TRUE(prompts.messageTexts()[0].startsWith(QStringLiteral("I/O error: read beyond end of file")));

    // A good one is shown.
    prompts.fileAnswers.enqueue(path(QStringLiteral("good")));
    form.OpenButton->click();
    EXPECT_EQ(form.RCal.A0, 30);
    EXPECT_EQ(form.RCal.Ecut, 120);
    EXPECT_EQ(form.A1Edit->text(), QStringLiteral("30.000000"));
    EXPECT_EQ(form.mEdit->text(), QStringLiteral("-0.0025"));

    // Saving over it asks; No keeps it.
    form.RCal = calibration(1, -1, 150, 0);
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(path(QStringLiteral("good.rcal")));
    prompts.buttonAnswers.enqueue(pbNo);
    form.SaveButton->click();
    EXPECT_EQ(read(QStringLiteral("good.rcal")).toHex(), QByteArray("0000f041000080bf0000f0420ad723bb"));
    ASSERT_EQ(prompts.recorded.size(), 2);
    // The form asks itself: its save dialog must not ask as well.
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("save"));
    EXPECT_EQ(prompts.recorded[0].replace, ReplaceQuestion::ByCaller);
    EXPECT_EQ(prompts.recorded[1].caption, QStringLiteral("Save file"));
    EXPECT_EQ(prompts.recorded[1].text, QStringLiteral("File already exists, overwrite?"));
    EXPECT_EQ(prompts.recorded[1].buttons, pbYes | pbNo | pbDefaultNo);
    EXPECT_EQ(prompts.recorded[1].kind, PromptKind::Warning);
    prompts.fileAnswers.enqueue(path(QStringLiteral("good.rcal")));
    prompts.buttonAnswers.enqueue(pbYes);
    form.SaveButton->click();
    EXPECT_EQ(read(QStringLiteral("good.rcal")).toHex(), QByteArray("0000803f000080bf0000164300000000"));

    // A file that cannot be written is reported, not silent.
    prompts.recorded.clear();
    prompts.fileAnswers.enqueue(path(QStringLiteral("no/such/folder/x.rcal")));
    form.SaveButton->click();
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("Unable to save file\n") + path(QStringLiteral("no/such/folder/x.rcal"))
                                                  + QStringLiteral(": ") + qt_error_string(ENOENT)});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no/such/folder/x.rcal"))));
}

// A calibration that the disk cannot take is not written at all: the failure is shown with its reason,
// an earlier file stays byte for byte, and no empty file is left for the gamma tools to stumble on.
TEST_F(EfficiencyFormTest, AFullDiskKeepsTheEarlierFileAndSaysWhy)
{
    form.RCal = calibration(1, -1, 150, 0);
    const QByteArray earlier = QByteArray::fromHex("0000f041000080bf0000f0420ad723bb");
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "over an earlier file" : "a new file");
        TFullDisk disk;
        const QString file = disk.filePath(QStringLiteral("old.rcal"));
        if (exists)
            WriteTestFile(file, earlier);
        prompts.recorded.clear();
        prompts.fileAnswers.enqueue(file);
        prompts.buttonAnswers.enqueue(pbYes);
        disk.LeaveFree(0);
        form.SaveButton->click();
        disk.Release();
        QStringList shown{QStringLiteral("Unable to save file\n") + file + QStringLiteral(": ") + disk.Reason()};
        if (exists)
            shown.prepend(QStringLiteral("File already exists, overwrite?"));
        EXPECT_EQ(prompts.messageTexts(), shown);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), exists ? QStringList{QStringLiteral("old.rcal")} : QStringList{});
        QFile kept(file);
        EXPECT_EQ(kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray(), exists ? earlier : QByteArray());
    }
}

TEST_F(EfficiencyFormTest, AFitWithoutResultKeepsTheParameters)
{
    prompts.inputAnswers.enqueue(QStringLiteral("1000"));
    const Reference r = reference({{"A", 300, 5000, gpsFound}, {"B", 300, 2500, gpsFound}});
    TEfficiencyCalibration c = calibration(2, -0.5f, 150, 0);
    ModalDriver modals;
    modals.then([&](QWidget*) {
        form.CalibrateButton->click();
        EXPECT_EQ(form.A1Edit->text(), QStringLiteral("2.000000"));
        EXPECT_EQ(form.RCal.A0, 2);
        EXPECT_EQ(form.RCal.B0, -0.5f);
        form.reject();
    });
    EXPECT_FALSE(form.GetEfficiencyCurveFromSpectrum(r.peaks, r.results, 100, QStringLiteral("Bq"), c));
    ASSERT_EQ(prompts.messageTexts().size(), 1);
    EXPECT_TRUE(prompts.messageTexts()[0].contains(QStringLiteral("matrix is singular"))) << prompts.messageTexts()[0].toStdString();
}

// The cursor line follows the mouse over the picture, inverting what lies under it, and tells energy
// and efficiency; the picture under it stays as drawn.
TEST_F(EfficiencyFormTest, TheCursorLine)
{
    form.RCal = calibration(30, -1, 120, -0.0025f);
    form.show();
    form.DrawEfficiencyCurve();
    const QImage clean = form.CurvePaintBox->grab().toImage();
    QTest::mouseMove(form.CurvePaintBox, QPoint(100, 50));
    QApplication::processEvents();
    if (form.cursorX() != 100) // without a pointer the platform may drop the move; the handler is the same
        form.CurvePaintBoxMouseMove(100);
    // 100 * 3000 / 601 rounds to 499 keV: 30 / 499 = 0.0601.
    EXPECT_EQ(form.CursorInfoEdit->text(), QStringLiteral("499 keV; 0.0601 cps/(Bq/kg)"));
    QImage withCursor = form.CurvePaintBox->grab().toImage();
    // Above the curve white turns black, below it black turns white.
    EXPECT_EQ(clean.pixel(100, 50), QColor(Qt::white).rgb());
    EXPECT_EQ(withCursor.pixel(100, 50), QColor(Qt::black).rgb());
    EXPECT_EQ(clean.pixel(100, 285), QColor(Qt::black).rgb());
    EXPECT_EQ(withCursor.pixel(100, 285), QColor(Qt::white).rgb());
    EXPECT_EQ(withCursor.pixel(101, 50), QColor(Qt::white).rgb());

    form.CurvePaintBoxMouseMove(200);
    withCursor = form.CurvePaintBox->grab().toImage();
    EXPECT_EQ(withCursor.pixel(100, 50), QColor(Qt::white).rgb());
    EXPECT_EQ(withCursor.pixel(200, 50), QColor(Qt::black).rgb());
    EXPECT_EQ(form.CursorInfoEdit->text(), QStringLiteral("998 keV; 0.0301 cps/(Bq/kg)"));

    // A new picture holds no line until the mouse moves again.
    form.DrawEfficiencyCurve();
    EXPECT_EQ(form.cursorX(), -1);
    EXPECT_EQ(form.CurvePaintBox->grab().toImage(), clean);
    form.hide();
}

TEST_F(EfficiencyFormTest, Screenshot)
{
    prompts.inputAnswers.enqueue(QStringLiteral("1000"));
    TEfficiencyCalibration c = calibration(1, 1, 150, 0);
    const Reference r = reference({{"Am-24", 60, 14000, gpsFound},
                                   {"Cs-13", 662, 2200, gpsFound},
                                   {"Co-60", 1173, 1300, gpsFound},
                                   {"Co-60", 1332, 1100, gpsFound},
                                   {"Tl-20", 2614, 600, gpsFound}});
    ModalDriver modals;
    modals.then([&](QWidget*) {
        form.CalibrateButton->click();
        form.CurvePaintBoxMouseMove(220);
        EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("EfficiencyForm")).isEmpty());
        // The picture is of the five reference peaks, the fitted curve and the cursor at 220: 220 * 3000 /
        // 601 rounds to 1098 keV.
        ASSERT_EQ(form.CalPointStringGrid->rowCount(), 5);
        QStringList names;
        for (int row = 0; row < 5; ++row)
            names << form.CalPointStringGrid->item(row, 0)->text();
        EXPECT_EQ(names, (QStringList{"Am-24", "Cs-13", "Co-60", "Co-60", "Tl-20"}));
        EXPECT_EQ(form.cursorX(), 220);
        EXPECT_TRUE(form.CursorInfoEdit->text().startsWith(QStringLiteral("1098 keV; ")))
            << form.CursorInfoEdit->text().toStdString();
        EXPECT_TRUE(form.CursorInfoEdit->text().endsWith(QStringLiteral(" cps/(Bq/kg)")));
        form.OKButton->click();
    });
    EXPECT_TRUE(form.GetEfficiencyCurveFromSpectrum(r.peaks, r.results, 100, QStringLiteral("Bq/kg"), c));
    EXPECT_TRUE(prompts.messageTexts().isEmpty()) << prompts.messageTexts().join(';').toStdString();
}

} // namespace
