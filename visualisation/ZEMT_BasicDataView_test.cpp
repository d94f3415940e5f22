/*
 * Checks the basic data view through its public members: value texts and GPS lines from hand-built
 * values, which spectrum controls appear for each component type and calculation mode, the zoom
 * bar and log view, the counting of cursor updates, printing to a PDF file and to a text-recording
 * page, and the entry to the gamma tools. Each test gets a fresh window from the fixture, shown
 * before any value is handed to it, as the diagram does. Spectrum tests write a probe file, read
 * it back with the data file reader and show its first value. The fixture destroys the window
 * before it frees that track list.
 */
#include "ZEMT_BasicDataView.h"

#include "DayNumber.h"
#include "Format.h"
#include "GammaProbeFile.h"
#include "ModalDriver.h"
#include "PaintBox.h"
#include "PromptedFullDiskSaves.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "ShownTexts.h"
#include "TGammaCalibrationForm.h"
#include "TestEnvironment.h"
#include "TestFileWriting.h"
#include "TextRecorder.h"
#include "ZEMT_DataManagement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>
#include <algorithm>

namespace {

// Only origin, value name and unit are set; the view does not follow the track's value chain, so
// nothing more is needed.
TTrack namedTrack(const char* origin, const char* value, const char* unit)
{
    TTrack t;
    t.TrackOrigin = QString::fromUtf8(origin);
    t.TrackValue = QString::fromUtf8(value);
    t.TrackUnit = QString::fromUtf8(unit);
    return t;
}

// The fixed time stamp is what every "06.05.2024 10:20:30" expectation reads, and GPS status 255
// means no position, so the position labels stay hidden.
TTrackValue plainValue(double mean, double deviation, double minimum, double maximum)
{
    TTrackValue v;
    v.TimeStamp = EncodeDate(2024, 5, 6) + EncodeTime(10, 20, 30);
    v.Result.MeanValue = mean;
    v.Result.Deviation = deviation;
    v.Result.Minimum = minimum;
    v.Result.Maximum = maximum;
    v.GlobalPosition.GPS_Status = 255;
    return v;
}

class BasicDataView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the number and date format, so the expected texts do not depend on settings a
        // previous test changed.
        FormatSettings() = TFormatSettings{};
        window = std::make_unique<TBasicDataWindow>();
        window->show();
    }
    void TearDown() override
    {
        // The window goes first: it may still borrow a raw data record from the track list, which
        // must not be freed while the view holds it.
        window.reset();
        FreeTrackList(tracks);
    }

    // The probe's file read by the data file reader; its first spectrometer track.
    void load(const TSpectrometerConfiguration& c = gammaprobe::Configuration())
    {
        const QString path = env.path(QStringLiteral("probe.tgb"));
        ASSERT_TRUE(gammaprobe::File(c).save(path));
        // Fills both configuration and tracks. The configuration later supplies the module ID and
        // the component for showSpectrum.
        LoadDataFile(QString(), path, nullptr, configuration, tracks);
        ASSERT_NE(tracks, nullptr);
        // The loop condition stops at the first track of the probe's component, so a later track
        // of the same component is never picked.
        for (PTrack t = tracks; t && !spectrumTrack; t = t->NextTrackPtr)
            if (t->ComponentIndex == gammaprobe::ComponentIndex)
                spectrumTrack = t;
        ASSERT_NE(spectrumTrack, nullptr);
        ASSERT_NE(spectrumTrack->FirstValuePtr, nullptr);
    }
    void showSpectrum()
    {
        // Hands over the component from the loaded configuration with the track and its first
        // value, then paints. The tests read HasSpectrum, Max and the zoom bar only after such a
        // painting.
        window->UpdateBasicDataView(configuration.ZEMT_ModuleID,
                                    configuration.ZEMT_Components[gammaprobe::ComponentIndex], *spectrumTrack,
                                    *spectrumTrack->FirstValuePtr);
        paint();
    }
    // grab() renders the paint box off-screen and runs its painting at once, without waiting for
    // the event loop.
    void paint() { window->BasicDataPaintBox->grab(); }
    // isVisibleTo asks whether the widget would be visible when the window is, so it does not
    // depend on the window's own state.
    bool shown(QWidget* w) const { return w->isVisibleTo(window.get()); }

    TestEnvironment env;
    ScriptedPrompts prompts;
    std::unique_ptr<TBasicDataWindow> window;
    TZEMT_Configuration configuration;
    PTrack tracks = nullptr;
    PTrack spectrumTrack = nullptr;
};

TEST_F(BasicDataView, ValueTexts)
{
    // Worked cases: a deviation of 5.25 is shown as "5.3 %", a negative deviation turns the mean
    // into "< 12.5" and error, minimum and maximum into "-", and 1e9 prints as "1E009".
    const struct {
        const char* name;
        TTrackValue value;
        const char* average;
        const char* error;
        const char* minimum;
        const char* maximum;
    } cases[] = {
        {"a value with its error", plainValue(1234.5, 5.25, 1100, 1300.25), "1234.5 Bq/m³", "5.3 %", "1100 Bq/m³",
         "1300.25 Bq/m³"},
        {"below the detection limit", plainValue(12.5, -1, 3, 20), "< 12.5 Bq/m³", "-", "-", "-"},
        {"a deviation of 0", plainValue(0.000123456789, 0, 0, 1e9), "0.00012345679 Bq/m³", "0 %", "0 Bq/m³",
         "1E009 Bq/m³"},
    };
    for (const auto& c : cases) {
        TComponentInformation counter;
        // Type 1 stands here for a component without a spectrum, so none of the spectrum controls
        // may appear.
        counter.ComponentType = 1;
        window->UpdateBasicDataView({}, counter, namedTrack("Cellar", "Radon", "Bq/m³"), c.value);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Cellar")) << c.name;
        EXPECT_EQ(window->ValueLabel->text(), QStringLiteral("Radon")) << c.name;
        EXPECT_EQ(window->TimeLabel->text(), QStringLiteral("06.05.2024 10:20:30")) << c.name;
        EXPECT_EQ(window->AverageLabel->text().toStdString(), c.average) << c.name;
        EXPECT_EQ(window->ErrorLabel->text().toStdString(), c.error) << c.name;
        EXPECT_EQ(window->MinimumLabel->text().toStdString(), c.minimum) << c.name;
        EXPECT_EQ(window->MaximumLabel->text().toStdString(), c.maximum) << c.name;
        // Not a spectrometer: no spectrum controls, nothing drawn.
        for (QWidget* w : {static_cast<QWidget*>(window->PrintButton), static_cast<QWidget*>(window->CalibrateButton),
                           static_cast<QWidget*>(window->LogViewCheckBox), static_cast<QWidget*>(window->ScaleBar)})
            EXPECT_FALSE(shown(w)) << c.name << " " << w->objectName().toStdString();
        // Painting without raw spectrum data must leave HasSpectrum false.
        paint();
        EXPECT_FALSE(window->HasSpectrum) << c.name;
        EXPECT_FALSE(shown(window->PositionLabel)) << c.name;
    }
}

// Names and units come from the data file: what looks like markup is shown as it stands.
TEST_F(BasicDataView, NamesAndUnitsAreShownAsWritten)
{
    TComponentInformation counter;
    counter.ComponentType = 1;
    window->UpdateBasicDataView({}, counter, namedTrack("<h1>Cellar</h1>", "<b>x</b>", "<i>u</i>"),
                                plainValue(1234.5, 5.25, 1100, 1300.25));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("<h1>Cellar</h1>"));
    // Each label must display its text literally, so markup in the file's names or units is never
    // rendered.
    ExpectShownAsPlainText({
        {window->ValueLabel, QStringLiteral("<b>x</b>")},
        {window->AverageLabel, QStringLiteral("1234.5 <i>u</i>")},
        {window->MinimumLabel, QStringLiteral("1100 <i>u</i>")},
        {window->MaximumLabel, QStringLiteral("1300.25 <i>u</i>")},
    });
}

TEST_F(BasicDataView, GpsLines)
{
    TTrackValue v = plainValue(1, 0, 1, 1);
    v.GlobalPosition.GPS_Status = 1;
    v.GlobalPosition.Lattitude = 50.6036;
    v.GlobalPosition.Longitude = 12.6731;
    v.GlobalPosition.Altitude = 412.4;
    v.GlobalPosition.Unit_Indicator = 'M';
    v.GlobalPosition.Deviation = 3.25;
    window->UpdateBasicDataView({}, {}, namedTrack("Car", "Dose rate", "µSv/h"), v);
    // Latitude and longitude are printed with six decimals. The altitude 412.4 is shown as a whole
    // number followed by the unit indicator, and the deviation 3.25 as "3.3M".
    EXPECT_EQ(window->PositionLabel->text(), QString::fromUtf8("Latitude: 50.603600° / Longitude: 12.673100°"));
    EXPECT_EQ(window->AltitudeLabel->text(), QStringLiteral("412M"));
    EXPECT_EQ(window->DeviationLabel->text(), QStringLiteral("(Dev. 3.3M)"));
    for (QLabel* l : {window->GPSLabel, window->DeviationLabel, window->PositionTextLabel, window->PositionLabel,
                      window->AltitudeTextLabel, window->AltitudeLabel})
        EXPECT_TRUE(shown(l)) << l->objectName().toStdString();

    // Without a fix (status 0, and 255 for no position) every position label goes.
    for (uint8_t status : {uint8_t(0), uint8_t(255)}) {
        // The same value with only the status changed; both 0 and 255 must hide all six position
        // labels.
        v.GlobalPosition.GPS_Status = status;
        window->UpdateBasicDataView({}, {}, namedTrack("Car", "Dose rate", "µSv/h"), v);
        for (QLabel* l : {window->GPSLabel, window->DeviationLabel, window->PositionTextLabel, window->PositionLabel,
                          window->AltitudeTextLabel, window->AltitudeLabel})
            EXPECT_FALSE(shown(l)) << int(status) << " " << l->objectName().toStdString();
    }
}

TEST_F(BasicDataView, SpectrumControlsByTypeAndMode)
{
    // Type 6 with raw data shows print, log view and zoom bar. The calibrate button also needs
    // calculation mode 8, 3, 5 or 6 (mode 0 hides it), and type 11 shows no spectrum controls.
    const struct {
        const char* name;
        uint8_t type;
        uint8_t mode;
        bool controls;
        bool calibrate;
    } cases[] = {
        {"gamma quantifier", 6, 8, true, true},  {"net peak area", 6, 3, true, true},
        {"NaI - IDEA", 6, 5, true, true},        {"NaI - Trapez", 6, 6, true, true},
        {"calculation mode 0", 6, 0, true, false}, {"256-channel module", 11, 8, false, false},
    };
    for (const auto& c : cases) {
        TSpectrometerConfiguration config = gammaprobe::Configuration();
        config.CalculationMode = c.mode;
        TComponentInformation component;
        // Encode writes the configuration, with its calculation mode, into the component. The type
        // is set afterwards, so only the case's type decides.
        gammaprobe::Encode(config, component);
        component.ComponentType = c.type;
        // The raw record lives on the stack for one pass only, which is why each pass ends with
        // ForgetTrackList before the record is gone.
        TBasicData raw;
        raw.Buffer = gammaprobe::SpectrumRecord(gammaprobe::Channels());
        raw.Size = uint32_t(raw.Buffer.size());
        TTrackValue v = plainValue(1, 0, 1, 1);
        v.BasicData = &raw;
        window->UpdateBasicDataView({}, component, namedTrack("Probe", "Dose rate", "µSv/h"), v);
        EXPECT_EQ(shown(window->PrintButton), c.controls) << c.name;
        EXPECT_EQ(shown(window->LogViewCheckBox), c.controls) << c.name;
        EXPECT_EQ(shown(window->ScaleBar), c.controls) << c.name;
        EXPECT_EQ(shown(window->CalibrateButton), c.calibrate) << c.name;
        paint();
        EXPECT_EQ(window->HasSpectrum, c.type == 6) << c.name;
        window->ForgetTrackList();
    }
}

TEST_F(BasicDataView, LinearAndLogarithmicZoom)
{
    load();
    showSpectrum();
    ASSERT_TRUE(window->HasSpectrum);
    // The largest count of the spectrum the file holds.
    const std::vector<int32_t> channels = gammaprobe::Channels();
    const int top = *std::max_element(channels.begin(), channels.end());
    // Max is the largest channel count. In the linear view the bar runs from 1 to Max and Zoom =
    // Max + 1 - bar value, so the bar's bottom, 1, gives full scale.
    EXPECT_EQ(window->Max, top);
    EXPECT_EQ(window->ScaleBar->minimum(), 1);
    EXPECT_EQ(window->ScaleBar->maximum(), top);
    EXPECT_EQ(window->ScaleBar->value(), 1);
    EXPECT_EQ(window->Zoom, top); // the top of the bar: full scale

    // Down the bar: a smaller full scale.
    window->ScaleBar->setValue(top - 100);
    // Worked number: with the bar at top - 100, Zoom = top + 1 - (top - 100) = 101.
    EXPECT_EQ(window->Zoom, 101); // top + 1 - (top - 100)
    paint();

    // The logarithmic view: the bar chooses the logarithm's base, 2 to 20.
    window->LogViewCheckBox->click();
    // Bit 0 of ViewControlFlags follows the log view check box.
    EXPECT_EQ(window->ViewControlFlags & 1, 1);
    EXPECT_EQ(window->ScaleBar->minimum(), 2);
    EXPECT_EQ(window->ScaleBar->maximum(), 20);
    window->ScaleBar->setValue(10);
    EXPECT_EQ(window->Zoom, 10);
    paint();

    // Back to the linear view: full scale again.
    window->LogViewCheckBox->click();
    EXPECT_EQ(window->ViewControlFlags & 1, 0);
    EXPECT_EQ(window->ScaleBar->maximum(), top);
    EXPECT_EQ(window->Zoom, top);

    // The log view and the zoom stay for the next value.
    window->LogViewCheckBox->click();
    window->ScaleBar->setValue(5);
    showSpectrum();
    EXPECT_EQ(window->ViewControlFlags & 1, 1);
    EXPECT_EQ(window->Zoom, 5);
}

TEST_F(BasicDataView, CursorReadOut)
{
    // Over a window without a spectrum the mouse does nothing.
    window->UpdateBasicDataView({}, {}, namedTrack("Cellar", "Radon", "Bq/m³"), plainValue(1, 0, 1, 1));
    paint();
    // A real mouse event and a direct call are both tried, and neither may count a cursor update
    // without a spectrum.
    QTest::mouseMove(window->BasicDataPaintBox, QPoint(300, 100));
    window->BasicDataPaintBoxMouseMove(300, 100);
    EXPECT_EQ(window->CursorUpdateCount(), 0);

    load();
    showSpectrum();
    // The first painting sizes the zoom bar, and that change causes one more full painting; the
    // count is taken only after it.
    paint(); // the first painting sized the zoom bar, which asked for one more
    const int full = window->FullPaintCount();
    window->BasicDataPaintBoxMouseMove(300, 100);
    // Only the column matters: a move to the same X is skipped through LastX, and a move one
    // column on counts again.
    window->BasicDataPaintBoxMouseMove(300, 140); // the same column
    EXPECT_EQ(window->CursorUpdateCount(), 1);
    window->BasicDataPaintBoxMouseMove(301, 140);
    EXPECT_EQ(window->CursorUpdateCount(), 2);
    // A painting after cursor updates must draw from the stored picture, so the full paint count
    // stays as it was.
    paint();
    // A cursor update draws over the last full painting.
    EXPECT_EQ(window->FullPaintCount(), full);
}

TEST_F(BasicDataView, PrintsOneLandscapePage)
{
    load();
    showSpectrum();
    const QString pdf = env.path(QStringLiteral("spectrum.pdf"));
    int asked = 0;
    // The scripted print dialog answers once, writing to a PDF file; it asks for portrait, yet the
    // page must come out landscape.
    prompts.printAnswer = [&](QPrinter& printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Portrait); // the window prints landscape all the same
        return true;
    };
    window->PrintButton->click();
    EXPECT_EQ(asked, 1);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // "/Type /Page" is counted only before a newline, return, slash or space, so "/Type /Pages" of
    // the page tree is not counted too.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page/") +
                  bytes.count("/Type /Page "),
              1);
    // The page box is wider than high.
    const int box = bytes.indexOf("/MediaBox");
    ASSERT_GE(box, 0);
    // Takes the text between "/MediaBox" and the next "]", keeps what follows "[", and splits it
    // into the four box numbers; the third is the width and the fourth the height.
    const QList<QByteArray> numbers =
        bytes.mid(box, bytes.indexOf(']', box) - box).split('[').last().simplified().split(' ');
    ASSERT_EQ(numbers.size(), 4);
    EXPECT_GT(numbers[2].toDouble(), numbers[3].toDouble());

    // Cancelling the dialog prints nothing.
    QFile::remove(pdf);
    // A dialog that sets a file name but returns false must write no file at all.
    prompts.printAnswer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return false;
    };
    window->PrintButton->click();
    EXPECT_FALSE(QFile::exists(pdf));
}

// A spectrum printed into a PDF file that the disk cannot take whole: the failure is shown with the
// disk's reason, and no cut-short file is left, or the earlier file stays byte for byte.
TEST_F(BasicDataView, APrintTheDiskCannotTakeLeavesNoBrokenFileAndSaysWhy)
{
    load();
    showSpectrum();
    // The helper drives the print through the print dialog against a disk that cannot take the
    // whole file, starting from an earlier file with the given content. The last function builds
    // the message expected for a path and the disk's reason.
    CheckPromptedSavesOnAFullDisk(prompts, TSaveChoice::PrintDialog, QStringLiteral("spectrum.pdf"),
                                  "%PDF-1.4 an earlier print\n%%EOF\n", 4096, [&] { window->PrintButton->click(); },
                                  [](const QString& pdf, const QString& reason) {
                                      return QStringLiteral("Cannot create file \"") + pdf + QStringLiteral("\". ") + reason;
                                  });
}

// The printed page's header names the value as the window shows it: a mean below the detection limit
// is printed as the limit it is ("< "), never as a measured value.
TEST_F(BasicDataView, ThePrintedHeaderReadsTheMeanAsTheWindowShowsIt)
{
    TComponentInformation spectrometer;
    gammaprobe::Encode(gammaprobe::Configuration(), spectrometer);
    // A spectrometer component built by hand; the raw record below is shared by both cases and
    // dropped with ForgetTrackList at the end of each pass.
    spectrometer.ComponentType = 6;
    TBasicData raw;
    raw.Buffer = gammaprobe::SpectrumRecord(gammaprobe::Channels());
    raw.Size = uint32_t(raw.Buffer.size());
    const struct {
        const char* name;
        double deviation;
        const char* mean;
    } cases[] = {
        {"below the detection limit", -1, "< 0.4 Bq/m3"},
        {"measured", 12.5, "0.4 Bq/m3"},
    };
    for (const auto& c : cases) {
        // Mean 0.4 with deviation -1 must read "< 0.4 Bq/m3" on the window and in the printed
        // header; with 12.5 it reads "0.4 Bq/m3".
        TTrackValue v = plainValue(0.4, c.deviation, 0.1, 0.9);
        v.BasicData = &raw;
        window->UpdateBasicDataView({}, spectrometer, namedTrack("Cellar", "Radon", "Bq/m3"), v);
        paint();
        ASSERT_TRUE(window->HasSpectrum) << c.name;
        EXPECT_EQ(window->AverageLabel->text().toStdString(), c.mean) << c.name;
        // An A4 page, landscape, at 96 dots per inch.
        TextRecorder page(1123, 794);
        window->PrintPage(page);
        const QStringList texts = TextsOf(page.texts);
        ASSERT_GE(texts.size(), 2) << c.name;
        EXPECT_EQ(texts[0], QStringLiteral("Cellar")) << c.name;
        EXPECT_EQ(texts[1], QStringLiteral("Radon 06.05.2024: ") + QString::fromUtf8(c.mean)) << c.name;
        // Only the case below the detection limit is also drawn into an image and saved as a
        // picture of the printed page.
        if (c.deviation < 0) {
            QImage picture(1123, 794, QImage::Format_RGB32);
            // 3780 dots per meter is about 96 dots per inch: 3780 / 39.37 ≈ 96.
            picture.setDotsPerMeterX(3780); // 96 dots per inch
            picture.setDotsPerMeterY(3780);
            picture.fill(Qt::white);
            window->PrintPage(picture);
            picture.save(QDir(ScreenshotFolder()).filePath(QStringLiteral("TBasicDataWindow_PrintedPage.png")));
        }
        window->ForgetTrackList();
    }
}

TEST_F(BasicDataView, CalibrateOpensTheGammaTools)
{
    // A gamma tools form with its files in the test environment, lent to the window.
    TGammaCalibrationForm gamma({}, nullptr, env.path(QStringLiteral("access.ini")), env.path(QStringLiteral("cal")));
    window->SetGammaCalibrationForm(&gamma);
    load();
    showSpectrum();
    ASSERT_TRUE(shown(window->CalibrateButton));
    ModalDriver modals;
    // The modal handler checks the dose rate the form received from the shown value, then rejects
    // the dialog so the click returns.
    modals.then([&](QWidget* w) {
        EXPECT_EQ(gamma.DoseRateEdit->text(), QString::fromUtf8("6.226µSv/h"));
        static_cast<QDialog*>(w)->reject();
    });
    window->CalibrateButton->click();
    EXPECT_EQ(modals.handled, QStringList{QStringLiteral("GammaCalibrationForm")});
    // The form lives on the stack, while the window outlives this test body until TearDown, so the
    // window must let go of it here.
    window->SetGammaCalibrationForm(nullptr);
}

TEST_F(BasicDataView, Screenshot)
{
    load();
    window->resize(1000, 600);
    // A copy of the probe's first value with a GPS fix added, so the picture shows the spectrum
    // and the position lines together.
    TTrackValue v = *spectrumTrack->FirstValuePtr;
    v.GlobalPosition.GPS_Status = 1;
    v.GlobalPosition.Lattitude = 50.6036;
    v.GlobalPosition.Longitude = 12.6731;
    v.GlobalPosition.Altitude = 412;
    v.GlobalPosition.Unit_Indicator = 'M';
    v.GlobalPosition.Deviation = 3.5;
    window->UpdateBasicDataView(configuration.ZEMT_ModuleID, configuration.ZEMT_Components[gammaprobe::ComponentIndex],
                                *spectrumTrack, v);
    paint();
    window->BasicDataPaintBoxMouseMove(400, 200);
    EXPECT_FALSE(SaveScreenshot(window.get(), QStringLiteral("TBasicDataWindow")).isEmpty());
    // The picture is of the probe's first spectrum with its value, its GPS fix and the cursor's read-out.
    EXPECT_TRUE(window->HasSpectrum);
    // The mouse move at X 400 is recorded in LastX and counted as one cursor update.
    EXPECT_EQ(window->LastX, 400);
    EXPECT_EQ(window->CursorUpdateCount(), 1);
    // The value name ends in a space because an empty suffix is appended to it.
    EXPECT_EQ(window->ValueLabel->text(), QStringLiteral("Dose rate ")); // the painted spectrum's suffix: none
    EXPECT_EQ(window->TimeLabel->text(), QStringLiteral("06.05.2024 10:20:30")); // the probe file's block
    EXPECT_EQ(window->PositionLabel->text(), QString::fromUtf8("Latitude: 50.603600° / Longitude: 12.673100°"));
    EXPECT_EQ(window->AltitudeLabel->text(), QStringLiteral("412M"));
    EXPECT_EQ(window->DeviationLabel->text(), QStringLiteral("(Dev. 3.5M)"));
    for (QWidget* w : {static_cast<QWidget*>(window->PrintButton), static_cast<QWidget*>(window->CalibrateButton),
                       static_cast<QWidget*>(window->LogViewCheckBox), static_cast<QWidget*>(window->ScaleBar),
                       static_cast<QWidget*>(window->PositionLabel)})
        EXPECT_TRUE(shown(w)) << w->objectName().toStdString();
    EXPECT_FALSE(window->LogViewCheckBox->isChecked());
}

} // namespace
