// The efficiency calibration on the offscreen platform: the points from a quantified spectrum and the
// questions for interval and activity, the grid, adding peaks through the peak list editor, the fit,
// ".rcal" files, the cursor line and its look.
//
// The reference peaks lie on the efficiency 30 / E above the cut (0.1 at 300 keV, 0.05 at 600 keV, 0.02
// at 1500 keV) and at 0.3 at 100 keV; with an activity of 1000, a branch of 0.5 and a sample time of
// 100 s their net counts are efficiency * 1000 * 0.5 * 100.
#include "TEfficiencyForm.h"

#include "DecimalPointFileTest.h"
#include "FixedFormatSettings.h"
#include "Format.h"
#include "GridTextChecks.h"
#include "ModalDriver.h"
#include "PaintBox.h"
#include "PromptedFullDiskSaves.h"
#include "ReturnInAField.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TLibraryForm.h"
#include "TestFileWriting.h"
#include "TypedNumbers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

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

// Types Text into a cell of the grid as a user does: a click on the cell, a double click opens its
// editor, the text replaces what it held, Enter takes it.
void typeIntoCell(QTableWidget* grid, int row, int column, const QString& text)
{
    ASSERT_NE(grid->item(row, column), nullptr);
    const QRect cell = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr) << "no editor on row " << row << ", column " << column;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over once the loop runs.
    QApplication::processEvents();
    EXPECT_EQ(grid->item(row, column)->text(), text);
}

// Types Text into a line edit key by key, replacing what it held.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The four single floats of an ".rcal" file.
TEfficiencyCalibration fileCalibration(const QByteArray& bytes)
{
    TEfficiencyCalibration c;
    if (bytes.size() != 16)
        return calibration(-99, -99, -99, -99);
    float* fields[] = {&c.A0, &c.B0, &c.Ecut, &c.m};
    for (int k = 0; k < 4; ++k) {
        const quint32 bits = qFromLittleEndian<quint32>(bytes.constData() + 4 * k);
        std::memcpy(fields[k], &bits, sizeof bits);
    }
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
// an earlier file stays byte for byte, and no empty file is left for the gamma tools to stumble on. (Its
// 16 bytes fit into the least room a disk can leave.)
TEST_F(EfficiencyFormTest, AFullDiskKeepsTheEarlierFileAndSaysWhy)
{
    form.RCal = calibration(1, -1, 150, 0);
    CheckPromptedSavesOnAFullDisk(
        prompts, TSaveChoice::SaveDialog, QStringLiteral("old.rcal"), QByteArray::fromHex("0000f041000080bf0000f0420ad723bb"),
        0, [&] { form.SaveButton->click(); },
        [](const QString& file, const QString& reason) { return QStringLiteral("Unable to save file\n") + file + QStringLiteral(": ") + reason; });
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

// A number typed with either decimal separator reads as typed, under either format record, in every
// number field: the grid's branch, activity and count rate, "E cut point", "Gain < cut point" and the two
// parameters. The fit and the ".rcal" file written from it hold the typed numbers; no message is shown.
//
// The reference's points lie on 30 / E (branch 0.5, activity 1000). The typed cells put the three points
// above the cut on 60 / E: a branch of 0.25, an activity of 500 or count rates twice as high. The one
// point below, 0.3 at 100 keV, gives the slope to the curve's value at the cut.
TEST_F(EfficiencyFormTest, NumbersTypedWithEitherSeparator)
{
    enum Field { Branch, Activity, CountRate, Cut, Slope, ParameterA, ParameterB };
    const struct {
        Field field;
        const char* name;
        std::vector<const char*> typed; // '#' stands for the separator typed
        float a0, b0, ecut;
        double m;
    } fields[] = {
        {Branch, "Branch", {"0#25", "0#25", "0#25"}, 60, -1, 150, (0.3 - 60.0 / 150) / (100 - 150)},
        {Activity, "Activity", {"500#0", "500#0", "500#0"}, 60, -1, 150, (0.3 - 60.0 / 150) / (100 - 150)},
        {CountRate, "Count rate", {"100#0", "50#0", "20#0"}, 60, -1, 150, (0.3 - 60.0 / 150) / (100 - 150)},
        {Cut, "E cut point", {"200#5"}, 30, -1, 200.5f, (0.3 - 30.0 / 200.5) / (100 - 200.5)},
        {Slope, "Gain < cut point", {"-0#0025"}, 1, 1, 150, -0.0025},
        {ParameterA, "Parameter A", {"60#5"}, 60.5f, 1, 150, 0},
        {ParameterB, "Parameter B", {"0#75"}, 1, 0.75f, 150, 0},
    };
    const QChar separators[] = {QLatin1Char('.'), QLatin1Char(',')};
    int file = 0;
    for (const QChar format : separators)
        for (const QChar typedSeparator : separators)
            for (const auto& f : fields) {
                const std::string what = std::string(f.name) + ", format '" + char(format.unicode()) + "', typed '"
                                         + char(typedSeparator.unicode()) + "'";
                FormatSettings().DecimalSeparator = format;
                prompts.recorded.clear();
                prompts.inputAnswers.enqueue(QStringLiteral("1000"));
                const QString name = path(QStringLiteral("cal%1.rcal").arg(++file));
                TLibraryForm library;
                TEfficiencyForm dialog{library};
                TEfficiencyCalibration c = calibration(1, 1, 150, 0);
                const Reference r = standardReference();
                ModalDriver modals;
                modals.then([&](QWidget*) {
                    std::vector<QString> texts;
                    for (const char* t : f.typed)
                        texts.push_back(QString::fromLatin1(t).replace(QLatin1Char('#'), typedSeparator));
                    QTableWidget* grid = dialog.CalPointStringGrid;
                    switch (f.field) {
                    case Branch:
                    case Activity:
                    case CountRate:
                        for (int row = 0; row < int(texts.size()); ++row)
                            typeIntoCell(grid, row, 2 + int(f.field - Branch), texts[size_t(row)]);
                        EXPECT_EQ(grid->item(0, 2 + int(f.field - Branch))->text(), texts[0]) << what;
                        break;
                    case Cut: typeInto(dialog.EcutEdit, texts[0]); break;
                    case Slope: typeInto(dialog.mEdit, texts[0]); break;
                    case ParameterA: typeInto(dialog.A1Edit, texts[0]); break;
                    case ParameterB: typeInto(dialog.B1Edit, texts[0]); break;
                    }
                    if (f.field <= Cut)
                        dialog.CalibrateButton->click();
                    if (f.field != Slope) {
                        prompts.fileAnswers.enqueue(name);
                        dialog.SaveButton->click();
                    }
                    dialog.OKButton->click();
                });
                ASSERT_TRUE(dialog.GetEfficiencyCurveFromSpectrum(r.peaks, r.results, 100, QStringLiteral("Bq"), c))
                    << what;
                EXPECT_TRUE(modals.unexpected.isEmpty()) << what;
                EXPECT_TRUE(prompts.messageTexts().isEmpty()) << what << ": " << prompts.messageTexts().join(';').toStdString();
                EXPECT_EQ(c.A0, f.a0) << what;
                EXPECT_EQ(c.B0, f.b0) << what;
                EXPECT_EQ(c.Ecut, f.ecut) << what;
                EXPECT_NEAR(c.m, f.m, 1e-6) << what;
                if (f.field != Slope) {
                    const TEfficiencyCalibration written = fileCalibration(read(QFileInfo(name).fileName()));
                    EXPECT_EQ(written.A0, f.a0) << what;
                    EXPECT_EQ(written.B0, f.b0) << what;
                    EXPECT_EQ(written.Ecut, f.ecut) << what;
                    EXPECT_NEAR(written.m, f.m, 1e-6) << what;
                }
            }
}

// A text that is no number keeps its fallback in each field: 0 in a cell (the point leaves the fit),
// 150 for the cut point and 0 for the slope.
TEST_F(EfficiencyFormTest, TextsThatAreNoNumberKeepTheirFallbacks)
{
    prompts.inputAnswers.enqueue(QStringLiteral("1000"));
    TEfficiencyCalibration c = calibration(1, 1, 150, 0.5f);
    const bool ok = run(c, [&] {
        QTableWidget* grid = form.CalPointStringGrid;
        typeIntoCell(grid, 0, 2, QStringLiteral("0,25 %")); // A-300 leaves the fit: B-600 and C-1k5 stay on 30 / E
        EXPECT_EQ(form.CalPoints.Point[0].Branch, 0);
        typeInto(form.EcutEdit, QStringLiteral("1,5,0"));
        form.CalibrateButton->click();
        EXPECT_EQ(form.RCal.Ecut, 150);
        EXPECT_EQ(form.A1Edit->text(), QStringLiteral("30.000000"));
        typeInto(form.mEdit, QStringLiteral("0.5 per keV"));
        form.OKButton->click();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(c.Ecut, 150);
    EXPECT_EQ(c.m, 0);
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
}

// Every cell shows its number whole and no column is scrolled out of view, also when the user picks a
// count rate or types a longer number into a cell: K-40's branch of 0.1066 and count rates of nine
// characters, measured with the grid's own font.
TEST_F(EfficiencyFormTest, EveryCellShowsItsNumberWhole)
{
    TEfficiencyCalibration c = calibration(1, 1, 150, 0);
    Reference r = reference({{"K-40", 1461, 37, gpsFound},
                             {"Cs-137", 662, 150000, gpsFound},
                             {"Co-60", 1173, 4321, gpsFound},
                             {"Co-60", 1332, 3989, gpsFound},
                             {"Am-241", 60, 81, gpsFound}});
    r.peaks.Peak[0].Probability = 10.66f;
    r.peaks.Peak[1].Probability = 85.1f;
    r.peaks.Peak[2].Probability = 99.85f;
    r.peaks.Peak[3].Probability = 99.9826f;
    r.peaks.Peak[4].Probability = 35.9f;
    prompts.inputAnswers.enqueue(QStringLiteral("3600"));
    prompts.inputAnswers.enqueue(QStringLiteral("37000"));
    ModalDriver modals;
    modals.then([&](QWidget*) {
        QTableWidget* grid = form.CalPointStringGrid;
        EXPECT_EQ(rows(grid), (QStringList{"K-40|1461|0.1066|37000|0.0102778", "Cs-137|662|0.851|37000|41.6667",
                                           "Co-60|1173|0.9985|37000|1.20028", "Co-60|1332|0.999826|37000|1.10806",
                                           "Am-241|60|0.359|37000|0.0225"}));
        ExpectEveryTextWhole(grid, "as filled");
        ExpectEveryColumnInView(grid, "as filled");
        // A count rate picked by a click, then by the keyboard from the name.
        const QRect cell = grid->visualItemRect(grid->item(2, 4));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(grid->currentColumn(), 4);
        ExpectEveryColumnInView(grid, "count rate clicked");
        grid->setCurrentCell(0, 0);
        for (int k = 0; k < 4; ++k)
            QTest::keyClick(grid, Qt::Key_Right);
        EXPECT_EQ(grid->currentColumn(), 4);
        ExpectEveryColumnInView(grid, "count rate reached by the keyboard");
        typeIntoCell(grid, 1, 4, QStringLiteral("41.6666667"));
        typeIntoCell(grid, 4, 2, QStringLiteral("0.35900"));
        ExpectEveryTextWhole(grid, "typed");
        ExpectEveryColumnInView(grid, "typed");
        SaveScreenshot(&form, QStringLiteral("EfficiencyForm_Grid"));
        form.reject();
    });
    EXPECT_FALSE(form.GetEfficiencyCurveFromSpectrum(r.peaks, r.results, 0, QStringLiteral("Bq"), c));
    EXPECT_TRUE(modals.unexpected.isEmpty());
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

// Negative and decimal numbers typed key by key into "Parameter A" and "Parameter B" under either format
// record: no message comes while they are typed (Qt's own message boxes here: one that came would take
// the keys that follow), and the parameter follows the number. A text left without a number is reported
// as the user leaves the field and as he confirms, once each; the calibration keeps the number read last.
TEST(EfficiencyFormTyping, ParametersTakeNumbersTypedKeyByKey)
{
    FixedFormatSettings fixed;
    TLibraryForm library;
    TEfficiencyForm form{library};
    const struct {
        const char* name;
        QLineEdit* edit;
        float TEfficiencyCalibration::*value;
    } fields[] = {{"Parameter A", form.A1Edit, &TEfficiencyCalibration::A0},
                  {"Parameter B", form.B1Edit, &TEfficiencyCalibration::B0}};
    const float last = float(TypedNumbers().back().number);
    for (const char separator : {'.', ','})
        for (const auto& f : fields) {
            const std::string what = std::string(f.name) + " under '" + separator + "'";
            FormatSettings().DecimalSeparator = QLatin1Char(separator);
            TEfficiencyCalibration c = calibration(1, 1, 150, 0);
            const Reference r = standardReference();
            QStringList left, confirmed;
            ModalDriver modals;
            modals.then([](QWidget* w) { // the reference activity
                auto* query = qobject_cast<QInputDialog*>(w);
                ASSERT_NE(query, nullptr);
                query->setTextValue(QStringLiteral("1000"));
                query->accept();
            });
            modals.then([&](QWidget*) {
                QApplication::setActiveWindow(&form);
                for (const TTypedNumber& t : TypedNumbers()) {
                    EXPECT_EQ(ModalsDuring([&] { TypeKeys(f.edit, t.keys); }), QStringList()) << what << ", " << t.keys;
                    EXPECT_EQ(form.RCal.*f.value, float(t.number)) << what << ", " << t.keys;
                }
                left = ModalsDuring([&] {
                    TypeKeys(f.edit, "-");
                    QTest::keyClick(f.edit, Qt::Key_Tab);
                });
                EXPECT_NE(QApplication::focusWidget(), f.edit) << what;
                EXPECT_EQ(form.RCal.*f.value, last) << what;
                confirmed = ModalsDuring([&] {
                    TypeKeys(f.edit, "<");
                    QTest::mouseClick(form.OKButton, Qt::LeftButton);
                });
            });
            EXPECT_TRUE(form.GetEfficiencyCurveFromSpectrum(r.peaks, r.results, 100, QStringLiteral("Bq"), c)) << what;
            EXPECT_TRUE(modals.unexpected.isEmpty()) << what;
            EXPECT_EQ(left, QStringList{"'-' is not a valid floating point value"}) << what;
            EXPECT_EQ(confirmed, QStringList{"'' is not a valid floating point value"}) << what;
            EXPECT_EQ(c.*f.value, last) << what;
        }
}

// A parameter the user only passes through (the keyboard's Tab into it and on) is not taken as typed: a
// text the window set, even one that stands for no number (the empty field of a form not filled yet), is
// not reported then; nothing the user typed is in it.
TEST(EfficiencyFormTyping, AParameterOnlyPassedThroughIsNotReported)
{
    TLibraryForm library;
    TEfficiencyForm form{library};
    form.show();
    QApplication::setActiveWindow(&form);
    for (QLineEdit* edit : {form.A1Edit, form.B1Edit}) {
        for (const char* text : {"", "-", "0.5"}) {
            edit->setText(QString::fromLatin1(text));
            edit->setFocus(Qt::TabFocusReason);
            const QStringList seen = ModalsDuring([&] {
                QTest::keyClick(edit, Qt::Key_Tab);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
                QTest::keyClick(edit, Qt::Key_Tab);
            });
            EXPECT_EQ(seen, QStringList()) << edit->objectName().toStdString() << " holding '" << text << "'";
        }
    }
    form.hide();
}

// Return in a parameter field neither opens a file nor closes the form: the form, which has no default
// button, stays open with what was typed.
TEST_F(EfficiencyFormTest, ReturnInAFieldOpensNothingAndKeepsTheForm)
{
    for (QLineEdit* TEfficiencyForm::*field :
         {&TEfficiencyForm::A1Edit, &TEfficiencyForm::B1Edit, &TEfficiencyForm::EcutEdit, &TEfficiencyForm::mEdit}) {
        TReturnOutcome outcome;
        TEfficiencyCalibration c = calibration(1, 1, 150, 0);
        run(c, [&] {
            // What the form asked as it opened is no answer to Return.
            prompts.recorded.clear();
            outcome = TypeAndReturn(&form, form.*field, QStringLiteral("2.5"));
            form.reject();
        });
        const std::string name = (form.*field)->objectName().toStdString();
        EXPECT_TRUE(outcome.open) << name;
        EXPECT_EQ(outcome.text, QStringLiteral("2.5")) << name;
        QStringList asked;
        for (const RecordedPrompt& p : prompts.recorded)
            asked << p.what + QLatin1Char(' ') + p.caption;
        EXPECT_EQ(asked, QStringList()) << name;
    }
}
