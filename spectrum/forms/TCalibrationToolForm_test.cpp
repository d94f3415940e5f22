// The calibration tool on the offscreen platform: spectrum files, the region of interest by mouse and
// buttons, the peak found, calibration points from the library, the fits, Calibrate and its look.
//
// The peaks are built so that their quantiles fall on channel edges: over a flat baseline b, a region of
// W + 4 channels holds b, b + 1590, W channels of b + 6820 / W, b + 1590, b. Less its baseline the region
// counts 10000, 15.9 % of them in the first shoulder and 15.9 % in the last: the quantiles 0.159, 0.5 and
// 0.841 lie at 2, 2 + W / 2 and 2 + W channels, so the peak sits at 2 + W / 2 with a sigma of W / 2.
#include "TCalibrationToolForm.h"

#include "Format.h"
#include "GridTextChecks.h"
#include "KeyboardWalk.h"
#include "ModalDriver.h"
#include "PaintBox.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

using namespace CalibrationToolMath;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

constexpr int32_t Baseline = 100;

std::unique_ptr<TCalSpectrum> flatSpectrum(int32_t size = 1024)
{
    auto s = std::make_unique<TCalSpectrum>();
    s->Size = size;
    s->Offset = 0;
    s->AdcResolution = 1024;
    s->RefVoltage = 2048; // 2 mV per channel
    s->LifeTime = 600;
    for (int i = 0; i < size && i < MaxCalChannels; ++i)
        s->Channels[size_t(i)] = Baseline;
    return s;
}

// The peak of the header comment in channels From .. From + W + 3 (W divides 6820).
void addPeak(TCalSpectrum& s, int from, int w)
{
    s.Channels[size_t(from + 1)] += 1590;
    for (int i = 0; i < w; ++i)
        s.Channels[size_t(from + 2 + i)] += 6820 / w;
    s.Channels[size_t(from + w + 2)] += 1590;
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

class CalibrationToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        write(QStringLiteral("NaI_Library.txt"), "Cs-137\t661.657\t85.1\r\n"
                                                 "Test\t1062\t50\r\n"
                                                 "Co-60\t1173.2\t99.85\r\n"
                                                 "no energy\r\n");
    }
    void TearDown() override { FormatSettings() = m_saved; }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void loadLibrary(TCalibrationToolForm& form, const QString& name = QStringLiteral("NaI_Library.txt"))
    {
        prompts.fileAnswers.enqueue(path(name));
        form.OpenLibButton->click();
    }
    // Marks the region Lo .. Hi - 1 by mouse (ZOOM 1): the right button sets the channel behind it, the
    // left its first channel, in the order that never puts the first behind the last.
    static void selectRoi(TCalibrationToolForm& form, int lo, int hi)
    {
        auto click = [&](Qt::MouseButton button, int channel) {
            QTest::mouseClick(form.SpectrumPaintBox, button, {}, QPoint(int(channel * form.ZOOM), 80));
        };
        if (hi >= form.MARKER1) {
            click(Qt::RightButton, hi);
            click(Qt::LeftButton, lo);
        } else {
            click(Qt::LeftButton, lo);
            click(Qt::RightButton, hi);
        }
        ASSERT_EQ(form.MARKER1, lo);
        ASSERT_EQ(form.MARKER2, hi);
    }
    // Marks the peak of width W built from channel From, and adds library entry Entry as a point.
    static void addPoint(TCalibrationToolForm& form, int from, int w, int entry)
    {
        selectRoi(form, from, from + w + 4);
        form.LibListBox->setCurrentRow(entry);
        form.LibListBoxDblClick();
    }
    static void show(TCalibrationToolForm& form, const TCalSpectrum& spectrum)
    {
        form.SPECTRUM = spectrum;
        form.ZOOM = SpectrumZoom(spectrum.Size, form.ZOOM);
        form.show();
        QApplication::processEvents();
    }
    // The library loaded, and a spectrum with peaks at channels 300 and 500 shown.
    void showTwoPeaks(TCalibrationToolForm& form)
    {
        loadLibrary(form);
        auto s = flatSpectrum();
        addPeak(*s, 288, 20);
        addPeak(*s, 488, 20);
        show(form, *s);
    }

    QTemporaryDir m_dir;
    ScriptedPrompts prompts;

private:
    TFormatSettings m_saved;
};

TEST_F(CalibrationToolTest, AtCreation)
{
    TCalibrationToolForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("tJUSTAGE V1.0 beta"));
    EXPECT_EQ(form.size(), QSize(1043, 597));
    EXPECT_EQ(form.SpectrumPaintBox->size(), QSize(1024, 166));
    EXPECT_EQ(form.PeakPaintBox->size(), QSize(350, 300));
    EXPECT_EQ(form.RegressionPaintBox->size(), QSize(302, 345));
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_FALSE(form.RESULTS_VALID);
    EXPECT_EQ(form.MARKER1, -1);
    EXPECT_EQ(form.MARKER2, -1);
    EXPECT_EQ(form.ZOOM, 1.0);
    EXPECT_EQ(form.MEAN, 1.0);
    EXPECT_EQ(form.SIGMA, 1.0);
    EXPECT_EQ(form.SPECTRUM.Size, -1);
    EXPECT_EQ(form.ROI.Size, -1);
    EXPECT_TRUE(form.PeakPositionEdit->isReadOnly());
    EXPECT_TRUE(form.ResultsMemo->isReadOnly());
    EXPECT_EQ(form.CalPointsStringGrid->columnCount(), 4);
    EXPECT_EQ(form.CalPointsStringGrid->horizontalHeaderItem(2)->text(), QStringLiteral("Position"));
    EXPECT_EQ(form.LibListBox->toolTip(), QStringLiteral("Double click to add calibration point"));
    EXPECT_EQ(form.CalPointsStringGrid->toolTip(), QStringLiteral("Double click to remove calibration point"));
}

TEST_F(CalibrationToolTest, OpeningSpectrumFilesOfTheThreeKinds)
{
    QStringList own{"ZEMT V1.1, SN:1", "", "", "", "ADC Ref.-Voltage [mV]:\t2500", "ADC resolution:\t256 channels",
                    "Window offset [channels]:\t4"};
    while (own.size() < 18)
        own << QString();
    own << "Pulse height [mV]\tSample Time [s]\tLatitude\tLongitude\tLo-E counts\t\t10\t20\t30"
        << "Channel\t\t\t\t\tSPECTRUM\t4\t5\t6" << "Energy [keV]\t\t\t\t\t[counts]\t8\t16\t24" << QString()
        << "01.03.2023 12:00:00\t60\t\t\t5\t\t1\t2\t3";
    write(QStringLiteral("own.txt"), own.join(QStringLiteral("\r\n")).toLatin1());
    QStringList verdanta{"[INFO]", "Product\tVerdanta 1", "[CHANNELDATA]", "4", "5"};
    write(QStringLiteral("verdanta.txt"), verdanta.join(QStringLiteral("\r\n")).toLatin1());
    auto external = [](int n) {
        QStringList l{"ADR 1"};
        while (l.size() < 13)
            l << QStringLiteral("x\t%1").arg(n);
        for (int i = 0; i < n; ++i)
            l << QStringLiteral("%1\t1").arg(i);
        return l.join(QStringLiteral("\r\n")).toLatin1();
    };
    write(QStringLiteral("external300.txt"), external(300));
    write(QStringLiteral("external4096.txt"), external(4096));

    const struct {
        const char* file;
        QString caption;
        double zoom;
        int32_t size;
    } cases[] = {
        {"own.txt", "Calibration - ZEMT", 8, 3},
        {"verdanta.txt", "Calibration - Verdanta", 5, 256},
        {"external300.txt", "Calibration - BELTRIX73xx", 1024.0 / 300, 300},
        {"external4096.txt", "Calibration - BELTRIX73xx", 1, 1024},
    };
    TCalibrationToolForm form;
    for (const auto& c : cases) {
        prompts.fileAnswers.enqueue(path(QString::fromLatin1(c.file)));
        form.OpenSpectrumButton->click();
        EXPECT_EQ(form.windowTitle(), c.caption) << c.file;
        EXPECT_DOUBLE_EQ(form.ZOOM, c.zoom) << c.file;
        EXPECT_EQ(form.SPECTRUM.Size, c.size) << c.file;
    }
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
    ASSERT_FALSE(prompts.recorded.isEmpty());
    EXPECT_TRUE(prompts.recorded[0].text.endsWith(QStringLiteral("|Spectrum text files (*.txt)|*.txt|All files (*.*)|*.*")));
    EXPECT_EQ(form.SPECTRUM.Channels[0], 4);
}

// An empty or unreadable file is refused with a message; the spectrum, zoom and caption stay.
TEST_F(CalibrationToolTest, FilesThatHoldNoSpectrumAreRefused)
{
    write(QStringLiteral("empty.txt"), QByteArray());
    write(QStringLiteral("text.txt"), "Just some notes\r\n");
    write(QStringLiteral("zero.txt"), "ADR\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nLive\t10\r\nChannels\t0\r\n");
    write(QStringLiteral("bad.txt"), "ADR\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nLive\tten\r\nChannels\t8\r\n");
    // An export whose channel table is not whole: the header row names its columns, the data row has
    // fewer of them.
    write(QStringLiteral("table.txt"),
          "ZEMT V1.1\r\n\r\n\r\n\r\nADC Ref.-Voltage [mV]:\t2500\r\n"
          "ADC resolution:\t256 channels\r\nWindow offset [channels]:\t4\r\n"
          "Pulse height [mV]\tSample Time [s]\tLatitude\tLongitude\tLo-E counts\t\t10\t20\r\n"
          "Channel\t\t\t\t\tSPECTRUM\t4\t5\r\nEnergy [keV]\t\t\t\t\t[counts]\t8\t16\r\n\r\n"
          "01.03.2023 12:00:00\t60\t\t\t5\t\t1\r\n");
    const struct {
        const char* file;
        QString message;
    } cases[] = {
        {"empty.txt", "empty.txt is no spectrum file of a known kind."},
        {"text.txt", "text.txt is no spectrum file of a known kind."},
        {"zero.txt", "zero.txt holds no spectrum channels."},
        {"bad.txt", "bad.txt, line 9: 'ten' is not a valid number."},
        {"table.txt", "table.txt holds no channel table of the program's spectrum export."},
        {"missing.txt", "Cannot open the file missing.txt."},
    };
    TCalibrationToolForm form;
    auto spectrum = flatSpectrum(512);
    form.SPECTRUM = *spectrum;
    form.ZOOM = 2;
    for (const auto& c : cases) {
        prompts.recorded.clear();
        prompts.fileAnswers.enqueue(path(QString::fromLatin1(c.file)));
        form.OpenSpectrumButton->click();
        EXPECT_EQ(prompts.messageTexts(), QStringList{c.message}) << c.file;
        EXPECT_EQ(form.SPECTRUM.Size, 512) << c.file;
        EXPECT_EQ(form.SPECTRUM.Channels[0], Baseline) << c.file;
        EXPECT_EQ(form.ZOOM, 2) << c.file;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("tJUSTAGE V1.0 beta")) << c.file;
    }
    // A cancelled dialog says nothing.
    prompts.recorded.clear();
    form.OpenSpectrumButton->click();
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
}

TEST_F(CalibrationToolTest, TheRegionByMouseAndButtons)
{
    TCalibrationToolForm form;
    auto spectrum = flatSpectrum(200);
    addPeak(*spectrum, 40, 20);
    show(form, *spectrum); // 200 channels: 4 pixels per channel
    ASSERT_EQ(form.ZOOM, 4);
    auto click = [&](Qt::MouseButton b, int x) { QTest::mouseClick(form.SpectrumPaintBox, b, {}, QPoint(x, 50)); };

    click(Qt::LeftButton, 100); // channel 25 behind the end (-1): undone
    EXPECT_EQ(form.MARKER1, -1);
    click(Qt::RightButton, 258); // 64.5 rounds to the even 64
    click(Qt::LeftButton, 162);  // 40.5 rounds to 40
    EXPECT_EQ(form.MARKER1, 40);
    EXPECT_EQ(form.MARKER2, 64);
    click(Qt::LeftButton, 300); // right of MARKER2: both stay
    click(Qt::MiddleButton, 10);
    EXPECT_EQ(form.MARKER1, 40);
    EXPECT_EQ(form.MARKER2, 64);
    EXPECT_EQ(form.ROI.Offset, 40);
    EXPECT_EQ(form.ROI.Size, 24);
    EXPECT_TRUE(form.peakFound());
    EXPECT_EQ(form.PeakPositionEdit->text(), QStringLiteral("52"));

    const struct {
        const char* what;
        QPushButton* button;
        int times;
        int32_t marker1, marker2;
    } steps[] = {
        {"< twice", form.RoiShiftLeftButton, 2, 38, 62},
        {"> once", form.RoiShiftRightButton, 1, 39, 63},
        {"<> three times", form.BiggerRoiButton, 3, 39, 66},
        {">< until one channel is left", form.SmallerRoiButton, 40, 65, 66},
        {"< to the first channel and no further", form.RoiShiftLeftButton, 80, 0, 1},
        {"<> to the last channel and no further", form.BiggerRoiButton, 250, 0, 199},
        {"> does not pass the last channel", form.RoiShiftRightButton, 3, 0, 199},
    };
    for (const auto& s : steps) {
        for (int i = 0; i < s.times; ++i)
            s.button->click();
        EXPECT_EQ(form.MARKER1, s.marker1) << s.what;
        EXPECT_EQ(form.MARKER2, s.marker2) << s.what;
        EXPECT_EQ(form.ROI.Offset, s.marker1) << s.what;
        EXPECT_EQ(form.ROI.Size, s.marker2 - s.marker1) << s.what;
    }
}

// Position = the region's first channel + MEAN; FWHM [%] = SIGMA * 235.5 / position: 4.71 % for a peak
// at 500 with a sigma of 10, and either side of it.
TEST_F(CalibrationToolTest, PeakPositionSigmaAndFwhm)
{
    const struct {
        int from, w;
        QString position, sigma, fwhm;
    } cases[] = {
        {488, 20, "500", "10", "4.71"},   // 10 * 235.5 / 500
        {487, 22, "500", "11", "5.181"},  // 11 * 235.5 / 500
        {588, 20, "600", "10", "3.925"},  // 10 * 235.5 / 600
        {493, 10, "500", "5", "2.355"},   // 5 * 235.5 / 500
        {196, 5, "200.5", "2.5", "2.93640897755611"}, // 2.5 * 235.5 / 200.5
    };
    TCalibrationToolForm form;
    auto base = flatSpectrum();
    show(form, *base);
    for (const auto& c : cases) {
        auto s = flatSpectrum();
        addPeak(*s, c.from, c.w);
        form.SPECTRUM = *s;
        selectRoi(form, c.from, c.from + c.w + 4);
        EXPECT_EQ(form.PeakPositionEdit->text(), c.position) << c.from;
        EXPECT_EQ(form.PeakWidthEdit->text(), c.sigma) << c.from;
        EXPECT_EQ(form.FWHMEdit->text(), c.fwhm) << c.from;
        EXPECT_NEAR(form.MEAN, 2 + c.w / 2.0, 1e-9) << c.from;
    }
}

// A library of which not one line can be read says so, by its name; the library list is empty then.
TEST_F(CalibrationToolTest, ALibraryOfWhichNothingCanBeReadSaysSo)
{
    TCalibrationToolForm form;
    loadLibrary(form);
    ASSERT_EQ(form.LibListBox->count(), 3);
    prompts.recorded.clear();
    write(QStringLiteral("names.txt"), "Cs-137\r\nCo-60\tenergy\tprobability\r\n");
    loadLibrary(form, QStringLiteral("names.txt"));
    EXPECT_EQ(prompts.messageTexts(), QStringList{"names.txt holds no nuclide that could be read."});
    ASSERT_EQ(prompts.recorded.size(), 2);
    EXPECT_EQ(prompts.recorded[1].caption, form.windowTitle());
    EXPECT_EQ(prompts.recorded[1].kind, PromptKind::Warning);
    EXPECT_EQ(form.NUCLIDELIST.Size, 0);
    EXPECT_EQ(form.LibListBox->count(), 0);
}

// A region without net counts, or of fewer than 3 channels, holds no peak: the edits keep their texts
// and no calibration point is taken from it.
TEST_F(CalibrationToolTest, NoPointFromARegionWithoutPeak)
{
    TCalibrationToolForm form;
    loadLibrary(form);
    auto s = flatSpectrum();
    addPeak(*s, 488, 20);
    show(form, *s);
    selectRoi(form, 488, 512);
    EXPECT_EQ(form.PeakPositionEdit->text(), QStringLiteral("500"));
    for (auto [lo, hi] : {std::pair{700, 720}, std::pair{490, 492}}) {
        selectRoi(form, lo, hi);
        EXPECT_FALSE(form.peakFound()) << lo;
        EXPECT_EQ(form.PeakPositionEdit->text(), QStringLiteral("500")) << lo;
        form.LibListBox->setCurrentRow(0);
        form.LibListBoxDblClick();
        EXPECT_EQ(form.CalPointsStringGrid->rowCount(), 0) << lo;
    }
    EXPECT_EQ(prompts.messageTexts(), (QStringList{"Mark a region of interest around a peak first.",
                                                   "Mark a region of interest around a peak first."}));
}

// Return, typed as the window system hands it, on a library line adds the point as a double click on the line
// does, and on a calibration point removes it as a double click on the point does; the arrow keys only move.
TEST_F(CalibrationToolTest, ReturnOnALineOrAPointActsAsADoubleClick)
{
    TCalibrationToolForm form;
    showTwoPeaks(form);
    QApplication::setActiveWindow(&form);
    addPoint(form, 488, 20, 1);
    selectRoi(form, 288, 312);

    form.LibListBox->setFocus(Qt::TabFocusReason);
    form.LibListBox->setCurrentRow(2);
    TypeKey(&form, Qt::Key_Up);
    TypeKey(&form, Qt::Key_Up);
    EXPECT_EQ(rows(form.CalPointsStringGrid), QStringList{"Test|1062|500|10"});
    TypeKey(&form, Qt::Key_Return);
    EXPECT_EQ(rows(form.CalPointsStringGrid), (QStringList{"Test|1062|500|10", "Cs-13|662|300|10"}));
    EXPECT_TRUE(form.RESULTS_VALID);

    form.CalPointsStringGrid->setFocus(Qt::TabFocusReason);
    form.CalPointsStringGrid->setCurrentCell(1, 1);
    TypeKey(&form, Qt::Key_Up);
    EXPECT_EQ(form.CalPointsStringGrid->rowCount(), 2);
    TypeKey(&form, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(rows(form.CalPointsStringGrid), QStringList{"Cs-13|662|300|10"});
    EXPECT_FALSE(form.RESULTS_VALID);
}

// Peaks at channels 300 and 500 of Cs-137 (662 keV) and the 1062 keV test line: E = 62 + 2 P, and with
// 2 mV per channel V = 2 P = E - 62. Sigma 10 both: in keV 662 * 10 / 300 and 1062 * 10 / 500.
TEST_F(CalibrationToolTest, CalibrationPointsAndTheFits)
{
    TCalibrationToolForm form;
    loadLibrary(form);
    ASSERT_EQ(form.LibListBox->count(), 3);
    EXPECT_EQ(form.LibListBox->item(0)->text(), QStringLiteral("Cs-13 - (662keV)"));
    EXPECT_EQ(form.LibListBox->item(2)->text(), QStringLiteral("Co-60 - (1173keV)"));
    EXPECT_EQ(form.NUCLIDELIST.List[2].Probability, 100);
    auto s = flatSpectrum();
    addPeak(*s, 288, 20);
    addPeak(*s, 488, 20);
    show(form, *s);

    // One point: no fit, OK stays disabled. A real double click on the entry adds it.
    selectRoi(form, 288, 312);
    const QRect entry = form.LibListBox->visualItemRect(form.LibListBox->item(0));
    QTest::mouseClick(form.LibListBox->viewport(), Qt::LeftButton, {}, entry.center());
    QTest::mouseDClick(form.LibListBox->viewport(), Qt::LeftButton, {}, entry.center());
    EXPECT_EQ(rows(form.CalPointsStringGrid), QStringList{"Cs-13|662|300|10"});
    EXPECT_TRUE(form.ResultsMemo->toPlainText().isEmpty());
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_FALSE(form.RESULTS_VALID);

    // Two points: six straight lines.
    addPoint(form, 488, 20, 1);
    EXPECT_EQ(rows(form.CalPointsStringGrid), (QStringList{"Cs-13|662|300|10", "Test|1062|500|10"}));
    EXPECT_TRUE(form.RESULTS_VALID);
    EXPECT_TRUE(form.ApplyButton->isEnabled());
    const struct {
        const char* what;
        const TPolynomCoefficients& c;
        double c0, c1;
    } fits[] = {
        {"EvsCh", form.COEF_EvsCh, 62, 2},
        {"SvsCh", form.COEF_SvsCh, 10, 0},
        {"ChvsE", form.COEF_ChvsE, -31, 0.5},
        {"EvsV", form.COEF_EvsV, 62, 1},
        {"VvsE", form.COEF_VvsE, -62, 1},
        // 22.0667 at 662 keV, 21.24 at 1062 keV
        {"SvsE", form.COEF_SvsE, 6620.0 / 300 + 662 * (6620.0 / 300 - 21.24) / 400, -(6620.0 / 300 - 21.24) / 400},
    };
    for (const auto& f : fits) {
        EXPECT_NEAR(f.c[0], f.c0, 1e-9 * std::max(1.0, std::fabs(f.c0))) << f.what;
        EXPECT_NEAR(f.c[1], f.c1, 1e-9 * std::max(1.0, std::fabs(f.c1))) << f.what;
        EXPECT_EQ(f.c[2], 0) << f.what;
    }
    const QStringList memo = form.ResultsMemo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(memo.size(), 32);
    EXPECT_EQ(memo[0], QStringLiteral("ADC:1024ch; Vref:2048mV;"));
    EXPECT_EQ(memo[1], QStringLiteral("Size:1024ch; Offset:0ch;"));
    for (int f = 0; f < 6; ++f) {
        EXPECT_TRUE(memo[2 + 5 * f + 2].startsWith(QStringLiteral("x^0 ->  "))) << f;
        EXPECT_TRUE(memo[2 + 5 * f + 3].startsWith(QStringLiteral("x^1 ->  "))) << f;
        EXPECT_TRUE(memo[2 + 5 * f + 4].startsWith(QStringLiteral("Correlation = "))) << f;
    }
    EXPECT_EQ(memo[4], QStringLiteral("x^0 ->  6.2000E+0001"));
    EXPECT_EQ(memo[5], QStringLiteral("x^1 ->  2.0000E+0000"));

    // A double click on a point removes it: one point, no results, the coefficients stay.
    const QRect cell = form.CalPointsStringGrid->visualItemRect(form.CalPointsStringGrid->item(0, 1));
    QTest::mouseClick(form.CalPointsStringGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(form.CalPointsStringGrid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(rows(form.CalPointsStringGrid), QStringList{"Test|1062|500|10"});
    EXPECT_FALSE(form.RESULTS_VALID);
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_TRUE(form.ResultsMemo->toPlainText().isEmpty());
    EXPECT_NEAR(form.COEF_EvsCh[1], 2, 1e-9);

    addPoint(form, 288, 20, 0);
    EXPECT_TRUE(form.RESULTS_VALID);
    form.ClearCalPointsButton->click();
    EXPECT_EQ(form.CalPointsStringGrid->rowCount(), 0);
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
}

// Nine points on E = 62 + 2 P and a tenth far off: only the first nine are fitted, with 4 terms and 3
// for the sigma fits.
TEST_F(CalibrationToolTest, TenPointsFitTheFirstNine)
{
    QByteArray library;
    for (int k = 1; k <= 9; ++k)
        library += QStringLiteral("L%1\t%2\t50\r\n").arg(k).arg(62 + 200 * k).toLatin1();
    library += "Far\t5000\t1\r\n";
    write(QStringLiteral("lines.txt"), library);
    TCalibrationToolForm form;
    loadLibrary(form, QStringLiteral("lines.txt"));
    auto s = flatSpectrum();
    for (int k = 1; k <= 9; ++k)
        addPeak(*s, 100 * k - 12, 20);
    show(form, *s);
    for (int k = 1; k <= 9; ++k)
        addPoint(form, 100 * k - 12, 20, k - 1);
    addPoint(form, 88, 20, 9);
    ASSERT_EQ(form.CalPointsStringGrid->rowCount(), 10);
    EXPECT_TRUE(form.RESULTS_VALID);
    const double line[] = {62, 2, 0, 0};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(form.COEF_EvsCh[size_t(k)], line[k], 1e-6) << k;
    EXPECT_NEAR(form.COEF_ChvsE[0], -31, 1e-6);
    EXPECT_NEAR(form.COEF_ChvsE[1], 0.5, 1e-9);
    const QStringList memo = form.ResultsMemo->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(memo.size(), 2 + 4 * 7 + 2 * 6);
    EXPECT_EQ(memo.filter(QStringLiteral("x^3 ->")).size(), 4);
    EXPECT_EQ(memo.filter(QStringLiteral("x^2 ->")).size(), 6);
}

// The grid's texts are written in the format record's separator and read back with "." or "," alike:
// points taken under one format record still count under the other. Three points at 100.5, 300.5 and
// 500.5 with energies 200, 400 and 600 lie on E = 99.5 + P.
TEST_F(CalibrationToolTest, GridTextsReadWithEitherSeparator)
{
    write(QStringLiteral("lines.txt"), "E-200\t200\t50\r\nE-400\t400\t50\r\nE-600\t600\t50\r\n");
    auto s = flatSpectrum();
    addPeak(*s, 96, 5);  // 100.5, sigma 2.5
    addPeak(*s, 296, 5); // 300.5
    addPeak(*s, 496, 5); // 500.5
    const QChar separators[] = {QLatin1Char('.'), QLatin1Char(',')};
    for (const QChar written : separators)
        for (const QChar reading : separators) {
            const std::string what = std::string("points taken with '") + char(written.unicode()) + "', read with '"
                                     + char(reading.unicode()) + "'";
            prompts.recorded.clear();
            FormatSettings().DecimalSeparator = written;
            TCalibrationToolForm form;
            loadLibrary(form, QStringLiteral("lines.txt"));
            show(form, *s);
            addPoint(form, 96, 5, 0);
            addPoint(form, 296, 5, 1);
            const QString w = QString(written);
            EXPECT_EQ(rows(form.CalPointsStringGrid),
                      (QStringList{"E-200|200|100" + w + "5|2" + w + "5", "E-400|400|300" + w + "5|2" + w + "5"}))
                << what;
            FormatSettings().DecimalSeparator = reading;
            addPoint(form, 496, 5, 2);
            EXPECT_EQ(rows(form.CalPointsStringGrid).last(), "E-600|600|500" + QString(reading) + "5|2" + QString(reading) + "5")
                << what;
            EXPECT_TRUE(prompts.messageTexts().isEmpty()) << what << ": " << prompts.messageTexts().join(';').toStdString();
            EXPECT_TRUE(form.RESULTS_VALID) << what;
            EXPECT_TRUE(form.ApplyButton->isEnabled()) << what;
            EXPECT_NEAR(form.COEF_EvsCh[0], 99.5, 1e-9) << what;
            EXPECT_NEAR(form.COEF_EvsCh[1], 1, 1e-12) << what;
            EXPECT_NEAR(form.COEF_EvsCh[2], 0, 1e-12) << what;
            EXPECT_NEAR(form.COEF_SvsCh[0], 2.5, 1e-9) << what;
            EXPECT_NEAR(form.COEF_ChvsE[0], -99.5, 1e-9) << what;
            form.hide();
        }
}

// A cell that is no number is reported and no fit runs; the coefficients stay and OK is disabled.
TEST_F(CalibrationToolTest, AGridTextThatIsNoNumberIsReported)
{
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    write(QStringLiteral("comma.txt"), "Cs-137\t661,657\t85,1\r\nTest\t1062\t50\r\nCo-60\t1173,2\t99,85\r\n");
    TCalibrationToolForm form;
    loadLibrary(form, QStringLiteral("comma.txt"));
    auto s = flatSpectrum();
    addPeak(*s, 96, 5);  // 100.5, sigma 2.5
    addPeak(*s, 296, 5); // 300.5
    addPeak(*s, 496, 5); // 500.5
    show(form, *s);
    addPoint(form, 96, 5, 0);
    addPoint(form, 296, 5, 2);
    addPoint(form, 496, 5, 1);
    EXPECT_EQ(rows(form.CalPointsStringGrid),
              (QStringList{"Cs-13|662|100,5|2,5", "Co-60|1173|300,5|2,5", "Test|1062|500,5|2,5"}));
    ASSERT_TRUE(form.RESULTS_VALID);
    const TPolynomCoefficients before = form.COEF_EvsCh;

    // Any cell: an energy that is no number.
    form.CalPointsStringGrid->item(1, 1)->setText(QStringLiteral("1173 keV"));
    form.CalculateRegressions();
    EXPECT_EQ(prompts.messageTexts(),
              QStringList{"Calibration point 2, Energy: '1173 keV' is not a valid floating point value"});
    EXPECT_FALSE(form.RESULTS_VALID);
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_TRUE(form.ResultsMemo->toPlainText().isEmpty());
    EXPECT_EQ(form.COEF_EvsCh, before);
    form.CalPointsStringGrid->item(1, 1)->setText(QStringLiteral("1173"));
    form.CalculateRegressions();
    EXPECT_TRUE(form.RESULTS_VALID);
    EXPECT_EQ(form.ResultsMemo->toPlainText().split(QLatin1Char('\n'))[0], QStringLiteral("ADC:1024ch; Vref:2048mV;"));
}

// Every cell shows its number whole and no column is scrolled out of view, measured with the grid's own
// font: positions and sigmas of 15 significant digits, a sigma below one channel among them.
TEST_F(CalibrationToolTest, EveryCellShowsItsNumberWhole)
{
    TCalibrationToolForm form;
    loadLibrary(form);
    auto s = flatSpectrum();
    for (int i = 0; i < 1024; ++i) {
        double c = 4000 * std::exp(-i / 150.0) + 60;
        for (auto [centre, height, width] : {std::tuple{150.45, 7000.0, 0.58}, {500.0, 1600.0, 15.0}, {803.7, 2500.0, 3.3}})
            c += height * std::exp(-(i - centre) * (i - centre) / (2 * width * width));
        s->Channels[size_t(i)] = int32_t(c);
    }
    show(form, *s);
    selectRoi(form, 146, 156);
    form.LibListBox->setCurrentRow(0);
    form.LibListBoxDblClick();
    selectRoi(form, 465, 535);
    form.LibListBox->setCurrentRow(1);
    form.LibListBoxDblClick();
    selectRoi(form, 790, 818);
    form.LibListBox->setCurrentRow(2);
    form.LibListBoxDblClick();
    QTableWidget* grid = form.CalPointsStringGrid;
    ASSERT_EQ(grid->rowCount(), 3);
    // The texts the fits left: 15 significant digits; the narrow peak's sigma is below one channel.
    EXPECT_TRUE(grid->item(0, 3)->text().startsWith(QStringLiteral("0."))) << grid->item(0, 3)->text().toStdString();
    EXPECT_EQ(grid->item(0, 3)->text().size(), 17) << grid->item(0, 3)->text().toStdString();
    for (int row = 0; row < 3; ++row)
        EXPECT_GE(grid->item(row, 2)->text().size(), 15) << grid->item(row, 2)->text().toStdString();
    ExpectEveryTextWhole(grid, "three points");
    ExpectEveryColumnInView(grid, "three points");
    for (int row = 0; row < 3; ++row) {
        const QRect cell = grid->visualItemRect(grid->item(row, 3));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(grid->currentRow(), row);
        ExpectEveryColumnInView(grid, "row " + std::to_string(row) + " clicked");
    }
    EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("CalibrationToolForm_Grid")).isEmpty());
}

// Two points at one energy: the fit of channel against energy has no result. It is shown, and
// RESULTS_VALID stays false with the coefficients of before.
TEST_F(CalibrationToolTest, AFitWithoutResultIsReported)
{
    TCalibrationToolForm form;
    showTwoPeaks(form);
    form.COEF_ChvsE = {1, 2, 3, 4, 5};
    form.COEF_EvsCh = {5, 4, 3, 2, 1};
    addPoint(form, 288, 20, 0);
    addPoint(form, 488, 20, 0);
    EXPECT_EQ(prompts.messageTexts(), QStringList{"Error in GaussJordan: matrix is singular"});
    EXPECT_FALSE(form.RESULTS_VALID);
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    EXPECT_EQ(form.COEF_ChvsE, (TPolynomCoefficients{1, 2, 3, 4, 5}));
    EXPECT_EQ(form.COEF_EvsCh, (TPolynomCoefficients{5, 4, 3, 2, 1})); // not half-way fitted
}

TEST_F(CalibrationToolTest, CalibrateHandsBackTheCoefficientSetAsked)
{
    TCalibrationToolForm form;
    loadLibrary(form);
    auto s = flatSpectrum();
    addPeak(*s, 288, 20);
    addPeak(*s, 488, 20);

    const TPolynomCoefficients untouched{9, 9, 9, 9, 9};
    const struct {
        const char* what;
        uint8_t set;
        bool ok;
        bool energyIsVvsE;
    } cases[] = {{"set 1", 1, true, false}, {"set 2", 2, true, true}, {"set 3", 3, true, false}, {"cancel", 2, false, false}};
    bool first = true;
    for (const auto& c : cases) {
        TPolynomCoefficients energy = untouched;
        TPolynomCoefficients sigma = untouched;
        ModalDriver modals;
        modals.then([&](QWidget* w) {
            EXPECT_EQ(w, &form);
            EXPECT_EQ(form.SPECTRUM.Size, 1024);
            if (first) {
                addPoint(form, 288, 20, 0);
                addPoint(form, 488, 20, 1);
                first = false;
            }
            if (c.ok)
                form.ApplyButton->click();
            else
                form.reject();
        });
        EXPECT_EQ(form.Calibrate(*s, c.set, energy, sigma), c.ok) << c.what;
        EXPECT_TRUE(modals.unexpected.isEmpty()) << c.what;
        if (c.set == 1 && c.ok) {
            EXPECT_EQ(energy, form.COEF_ChvsE) << c.what;
            EXPECT_EQ(sigma, form.COEF_SvsCh) << c.what;
            EXPECT_NEAR(energy[1], 0.5, 1e-9) << c.what;
        } else if (c.set == 2 && c.ok) {
            EXPECT_NEAR(energy[0], -62, 1e-9) << c.what;
            EXPECT_NEAR(energy[1], 1, 1e-12) << c.what;
            EXPECT_EQ(sigma, form.COEF_SvsE) << c.what;
        } else {
            EXPECT_EQ(energy, untouched) << c.what;
            EXPECT_EQ(sigma, untouched) << c.what;
        }
    }
    // The points stay between calls; the zoom follows the size up to 1024 channels.
    EXPECT_EQ(form.CalPointsStringGrid->rowCount(), 2);
    const struct {
        int32_t size;
        double zoom;
    } zooms[] = {{100, 8}, {2048, 8}, {1000, 1}, {2048, 1}, {300, 2}};
    for (const auto& z : zooms) {
        auto spectrum = flatSpectrum(z.size);
        ModalDriver modals;
        modals.then([&](QWidget*) { form.reject(); });
        TPolynomCoefficients e{}, g{};
        form.Calibrate(*spectrum, 1, e, g);
        EXPECT_EQ(form.ZOOM, z.zoom) << z.size;
    }
}

TEST_F(CalibrationToolTest, Screenshot)
{
    TCalibrationToolForm form;
    loadLibrary(form);
    // A falling background with three broad peaks, for a spectrum of the look of a NaI detector.
    auto s = flatSpectrum();
    for (int i = 0; i < 1024; ++i) {
        double c = 4000 * std::exp(-i / 150.0) + 60;
        for (auto [centre, height, width] : {std::tuple{300.0, 2500.0, 12.0}, {500.0, 1600.0, 15.0}, {560.0, 1200.0, 16.0}})
            c += height * std::exp(-(i - centre) * (i - centre) / (2 * width * width));
        s->Channels[size_t(i)] = int32_t(c);
    }
    show(form, *s);
    selectRoi(form, 270, 331);
    form.LibListBox->setCurrentRow(0);
    form.LibListBoxDblClick();
    selectRoi(form, 465, 535);
    form.LibListBox->setCurrentRow(1);
    form.LibListBoxDblClick();
    selectRoi(form, 530, 595);
    form.LibListBox->setCurrentRow(2);
    form.LibListBoxDblClick();
    selectRoi(form, 460, 540);
    form.CalPointsStringGrid->selectRow(1);
    EXPECT_TRUE(form.RESULTS_VALID);
    EXPECT_FALSE(SaveScreenshot(&form, QStringLiteral("CalibrationToolForm")).isEmpty());
    // The picture is of three calibration points, one at each peak (the falling background pulls the
    // fitted centres a little), the second chosen, and the fits' results.
    ASSERT_EQ(form.CalPointsStringGrid->rowCount(), 3);
    const struct {
        const char* name;
        const char* energy;
        double centre;
    } points[] = {{"Cs-13", "662", 300}, {"Test", "1062", 500}, {"Co-60", "1173", 560}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(form.CalPointsStringGrid->item(row, 0)->text(), QString::fromLatin1(points[row].name)) << row;
        EXPECT_EQ(form.CalPointsStringGrid->item(row, 1)->text(), QString::fromLatin1(points[row].energy)) << row;
        EXPECT_NEAR(form.CalPointsStringGrid->item(row, 2)->text().toDouble(), points[row].centre, 3) << row;
    }
    EXPECT_EQ(form.CalPointsStringGrid->currentRow(), 1);
    EXPECT_NEAR(form.PeakPositionEdit->text().toDouble(), 500, 3);
    EXPECT_TRUE(form.ResultsMemo->toPlainText().startsWith(QStringLiteral("ADC:1024ch; Vref:2048mV;\n")));
}

} // namespace
