// The mouse on the diagram (cursor, marks, zoom, basic data, titles) and its output (printing, the
// text export, the view settings export).
#include "TDiagramForm.h"

#include "ApiKeySetup.h"
#include "DialogActions.h"
#include "Format.h"
#include "MapUnit.h"
#include "PromptedFullDiskSaves.h"
#include "RecordingMapView.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TTextExportDialog.h"
#include "TTrackStyleDialog.h"
#include "TestEnvironment.h"
#include "TestFileWriting.h"
#include "TrackListBuilder.h"
#include "ZEMT_BasicDataView.h"

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

constexpr TDateTime Day0 = 45000; // 2023-03-15
TDateTime at(int hour, int minute, int second = 0) { return Day0 + EncodeTime(hour, minute, second); }
constexpr TDateTime HalfMinute = 30 / SecsPerDay;
// A time the cursor reads is the column's share of the period rounded to 6 decimals of a day.
constexpr double Rounding = 1e-6;

class DiagramMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
        cache.BusyTimeoutMs = 200;
        cache.SetConfigPath(env.path(QStringLiteral("conf")));
        config.ZEMT_ModuleID.DeviceType = 2;
        config.ZEMT_ModuleID.DeviceNumber = 4711;
        config.ZEMT_ModuleInfo.ModuleName = QStringLiteral("Cellar");
        config.ZEMT_ModuleInfo.ConfigurationName = QStringLiteral("Radon");

        // One track, 08:00 to 12:30 every 10 minutes, on a fixed scale of -100 to 100.
        track = tracks.addTrack(QStringLiteral("Temperature"), QStringLiteral("°C"), 0x0000FF);
        track->TrackOrigin = QStringLiteral("TH 2");
        track->ComponentIndex = 3;
        config.ZEMT_Components[3].ComponentIndex = 3;
        config.ZEMT_Components[3].ComponentType = ctAIN12;
        config.ZEMT_Components[3].ComponentName = "TEMP";
        for (int k = 0; k <= 27; ++k)
            tracks.addValue(track, at(8 + k / 6, 10 * (k % 6)), k - 20, 5);

        mapForm = std::make_unique<TGoogleMapsForm>(std::make_unique<RecordingMapView>());
        TDiagramForm::TLinks links;
        links.StyleConfig = &cache;
        links.TrackStyleDialog = &styleDialog;
        links.GoogleMapsForm = mapForm.get();
        links.FormApiKeySetup = &keySetup;
        links.TextExportDialog = &exportDialog;
        links.BasicDataWindow = &basicData;
        form = std::make_unique<TDiagramForm>(nullptr, links);
        form->ShowGraphic(&config, tracks.root());
        paint();
    }
    void TearDown() override
    {
        form.reset();
        FormatSettings() = saved;
    }

    void paint()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        form->DiagramPaintBox->repaint();
    }
    const TPixelRect& plot() const { return form->State.DiagramRect; }
    int plotWidth() const { return plot().Right - plot().Left; }
    // A period in which column plot left + k reads Start + k half minutes (to a tenth of a second).
    void halfMinutePerPixel(TDateTime start)
    {
        form->SetSelectedStartTime(start);
        form->SetSelectedEndTime(start + plotWidth() * HalfMinute);
        paint();
        ASSERT_GT(plotWidth(), 700);
    }
    // A window height whose plot height is a multiple of 8, so that rows at eighths are whole pixels.
    void plotHeightInEighths()
    {
        for (int h = 650; h < 680; ++h) {
            form->resize(1000, h);
            paint();
            if ((plot().Bottom - plot().Top) % 8 == 0)
                return;
        }
        FAIL() << "no plot height divisible by 8";
    }
    QPoint column(int k, int y = -1) const { return QPoint(plot().Left + k, y < 0 ? (plot().Top + plot().Bottom) / 2 : y); }
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseClick(form->DiagramPaintBox, button, keys, p);
    }
    void move(QPoint p) { QTest::mouseMove(form->DiagramPaintBox, p); }
    const TDiagramCursor& cursor() const { return form->DiagramPaintBox->Cursor(); }

    TFormatSettings saved;
    TestEnvironment env;
    TDMStyleConfig cache;
    ScriptedPrompts prompts;
    TrackListBuilder tracks;
    PTrack track = nullptr;
    TZEMT_Configuration config;
    std::unique_ptr<TGoogleMapsForm> mapForm;
    TFormApiKeySetup keySetup;
    TTrackStyleDialog styleDialog{nullptr, &cache};
    TTextExportDialog exportDialog;
    TBasicDataWindow basicData;
    std::unique_ptr<TDiagramForm> form;
};

// ---------------------------------------------------------------------------------------------------------
// The cursor

TEST_F(DiagramMouse, ReadOutBoxForAKnownPosition)
{
    plotHeightInEighths();
    halfMinutePerPixel(at(7, 0, 15));
    ASSERT_EQ(form->State.ActualYScaleMin, -100);
    ASSERT_EQ(form->State.ActualYScaleMax, 100);
    const int h = plot().Bottom - plot().Top;

    // 90 columns in: 07:45:15; three eighths of the way up from -100 to 100: -25.
    const QPoint p = column(90, plot().Bottom - 3 * h / 8);
    move(p);
    ASSERT_TRUE(cursor().Visible);
    EXPECT_EQ(cursor().Lines, (QStringList{QStringLiteral("15.03.2023"), QStringLiteral("07:45:15"),
                                           QStringLiteral("-25"), QStringLiteral("°C")}));
    EXPECT_EQ(cursor().Box, QRect(p.x() + 5, p.y() - 70, 100, 65));
    EXPECT_EQ(cursor().TextColor, QColor(255, 0, 0));
    EXPECT_EQ(form->State.CursorOldX, p.x());
    EXPECT_EQ(form->State.CursorOldY, p.y());

    // The crosshair inverts the picture under it.
    const QImage shownImage = form->DiagramPaintBox->grab().toImage();
    const QImage& picture = form->DiagramPaintBox->Picture();
    for (QPoint q : {QPoint(p.x(), plot().Top + 3), QPoint(plot().Left + 2, p.y()), QPoint(p.x(), plot().Bottom - 1)}) {
        const QRgb under = picture.pixel(q);
        EXPECT_EQ(shownImage.pixel(q) & 0xFFFFFF, ~under & 0xFFFFFF) << q.x() << "," << q.y();
    }
    form->State.DiagramTitle = QStringLiteral("Cellar temperature");
    form->Repaint();
    paint();
    move(p + QPoint(1, 0)); // the box follows a move, and only a move
    move(p);
    ASSERT_TRUE(cursor().Visible);
    SaveScreenshot(form.get(), QStringLiteral("DiagramForm_Cursor"));
}

TEST_F(DiagramMouse, BoxPlacementFrameAndLeavingThePlot)
{
    halfMinutePerPixel(at(7, 0, 15));
    struct Case {
        const char* name;
        QPoint at;
        bool visible;
        int boxTop; // relative to the cursor's row
    };
    const Case cases[] = {
        {"middle", column(50), true, -70},
        {"y = 71: above", QPoint(plot().Left + 50, 71), true, -70},
        {"y = 70: below, near the top", QPoint(plot().Left + 50, 70), true, 5},
        {"on the plot's left edge", QPoint(plot().Left, plot().Top + 100), false, 0},
        {"on the plot's bottom edge", QPoint(plot().Left + 50, plot().Bottom), false, 0},
        {"left of the plot", QPoint(plot().Left - 10, plot().Top + 100), false, 0},
    };
    ASSERT_LE(plot().Top, 69); // the near-top rows lie inside the plot
    for (const Case& c : cases) {
        move(column(60));
        ASSERT_TRUE(cursor().Visible) << c.name;
        move(c.at);
        EXPECT_EQ(cursor().Visible, c.visible) << c.name;
        if (c.visible) {
            EXPECT_EQ(cursor().Box.top(), c.at.y() + c.boxTop) << c.name;
        } else {
            // Nothing of the cursor is left on the picture.
            const QImage shownImage = form->DiagramPaintBox->grab().toImage();
            EXPECT_EQ(shownImage, form->DiagramPaintBox->Picture().convertToFormat(shownImage.format())) << c.name;
        }
    }

    // Both grids are shown: no frame. With neither: a frame in the label colour.
    move(column(50));
    EXPECT_FALSE(cursor().Frame);
    form->TimeGridCheckBox->click();
    form->ValueGridCheckBox->click();
    paint();
    EXPECT_FALSE(form->State.TimeGrid);
    EXPECT_FALSE(form->State.ValueGrid);
    EXPECT_FALSE(cursor().Visible); // a paint takes the cursor with the old picture
    move(column(52));
    EXPECT_TRUE(cursor().Frame);
    EXPECT_EQ(cursor().FrameColor, QColor(Qt::black));
    const QImage shownImage = form->DiagramPaintBox->grab().toImage();
    EXPECT_EQ(QColor(shownImage.pixel(cursor().Box.right(), cursor().Box.top() + 30)), QColor(Qt::black));
}

// ---------------------------------------------------------------------------------------------------------
// Marks and zoom

TEST_F(DiagramMouse, RightClickZoomsBetweenMarkAndClickWithinTheData)
{
    struct Case {
        const char* name;
        TDateTime shownFrom;
        int mark;  // column of the left click, -1 for none
        int click; // column of the right click
        Qt::KeyboardModifiers markKeys;
        TDateTime start, end; // expected period; 0: the clicked time (column `click`) or the mark
    };
    // Data from 08:00 to 12:30.
    // Columns are half minutes from 07:00:15 (or 12:00:15): 30 is 07:15:15, 180 08:30:15, 200 08:40:15,
    // 300 09:30:15; from 12:00:15, 20 is 12:10:15 and 120 13:00:15.
    const Case cases[] = {
        {"no mark yet: from the first value", at(7, 0, 15), -1, 180, Qt::NoModifier, at(8, 0), at(8, 30, 15)},
        {"mark before the data", at(7, 0, 15), 30, 180, Qt::NoModifier, at(8, 0), at(8, 30, 15)},
        {"inside the data", at(7, 0, 15), 200, 300, Qt::NoModifier, at(8, 40, 15), at(9, 30, 15)},
        {"click before the mark", at(7, 0, 15), 300, 200, Qt::NoModifier, at(8, 40, 15), at(9, 30, 15)},
        {"beyond the last value", at(12, 0, 15), 20, 120, Qt::NoModifier, at(12, 10, 15), at(12, 30)},
        {"mark beyond, click inside", at(12, 0, 15), 120, 20, Qt::NoModifier, at(12, 10, 15), at(12, 30)},
        {"Ctrl with Shift marks", at(7, 0, 15), 200, 300, Qt::ControlModifier | Qt::ShiftModifier, at(8, 40, 15), at(9, 30, 15)},
    };
    for (const Case& c : cases) {
        halfMinutePerPixel(c.shownFrom);
        if (c.mark >= 0) {
            click(column(c.mark), Qt::LeftButton, c.markKeys);
            EXPECT_NEAR(form->State.CursorTimeStamp, c.shownFrom + c.mark * HalfMinute, Rounding) << c.name;
        }
        click(column(c.click), Qt::RightButton);
        EXPECT_NEAR(form->State.SelectedStartTime, c.start, Rounding) << c.name;
        EXPECT_NEAR(form->State.SelectedEndTime, c.end, Rounding) << c.name;
        // The pickers show the new period.
        EXPECT_NEAR(QDateToDayNumber(form->DateFromPicker->date()) + form->TimeFromPicker->time().msecsSinceStartOfDay() / MSecsPerDay,
                    c.start, Rounding)
            << c.name;
        EXPECT_NEAR(QDateToDayNumber(form->DateToPicker->date()) + form->TimeToPicker->time().msecsSinceStartOfDay() / MSecsPerDay,
                    c.end, Rounding)
            << c.name;
    }
    EXPECT_TRUE(basicData.isHidden());
}

TEST_F(DiagramMouse, RightClickOnTheMarkDoesNothing)
{
    halfMinutePerPixel(at(7, 0, 15));
    const TDateTime start = form->State.SelectedStartTime;
    const TDateTime end = form->State.SelectedEndTime;
    click(column(120));
    click(column(120), Qt::RightButton);
    EXPECT_EQ(form->State.SelectedStartTime, start);
    EXPECT_EQ(form->State.SelectedEndTime, end);
    // Other buttons neither mark nor zoom.
    const TDateTime mark = form->State.CursorTimeStamp;
    click(column(200), Qt::MiddleButton);
    EXPECT_EQ(form->State.CursorTimeStamp, mark);
    EXPECT_EQ(form->State.SelectedStartTime, start);
}

// ---------------------------------------------------------------------------------------------------------
// Basic data

TEST_F(DiagramMouse, CtrlClickShowsTheNextValueOfTheCursorTrack)
{
    halfMinutePerPixel(at(7, 0, 15));
    struct Case {
        const char* name;
        int column;
        bool hasValue;
        TDateTime stamp;
        double mean;
    };
    // Each click finds the window hidden (as the user left it) and the value of the case before.
    const Case cases[] = {
        {"between values", 190, true, at(8, 40), -16},      // 08:35:15 -> the value of 08:40
        {"before the first value", 20, true, at(8, 0), -20}, // 07:10:15 -> 08:00
        {"just before the last", 658, true, at(12, 30), 7},   // 12:29:15 -> 12:30
        {"after the last value", 680, false, at(12, 30), 7},  // 12:40:15: shown, content unchanged
    };
    for (const Case& c : cases) {
        basicData.hide();
        const TDateTime mark = form->State.CursorTimeStamp;
        click(column(c.column), Qt::LeftButton, Qt::ControlModifier);
        EXPECT_TRUE(basicData.isVisible()) << c.name;
        EXPECT_EQ(basicData.TrackValue.TimeStamp, c.stamp) << c.name;
        EXPECT_EQ(basicData.TrackValue.Result.MeanValue, c.mean) << c.name;
        EXPECT_EQ(basicData.ModuleInformation.DeviceNumber, 4711) << c.name;
        EXPECT_EQ(basicData.ComponentInformation.ComponentName, QByteArray("TEMP")) << c.name;
        EXPECT_EQ(basicData.TrackHeader.TrackValue, QStringLiteral("Temperature")) << c.name;
        // A Ctrl click is no mark.
        EXPECT_EQ(form->State.CursorTimeStamp, mark) << c.name;
    }
    SaveScreenshot(&basicData, QStringLiteral("DiagramForm_CtrlClickBasicData"));

    // A new list: the window lets go of the old list's raw data.
    TTrackValue withRaw = basicData.TrackValue;
    TBasicData raw;
    withRaw.BasicData = &raw;
    basicData.UpdateBasicDataView(basicData.ModuleInformation, basicData.ComponentInformation, basicData.TrackHeader, withRaw);
    form->ForgetTrackList();
    EXPECT_EQ(basicData.TrackValue.BasicData, nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Titles

TEST_F(DiagramMouse, TitleAndSubtitleByClick)
{
    const int middle = (plot().Left + plot().Right) / 2;
    prompts.inputAnswers.enqueue(QStringLiteral("Cellar, March"));
    click(QPoint(middle, plot().Top - 10));
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].caption, QStringLiteral("Diagram title"));
    EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Enter diagram title:"));
    EXPECT_EQ(form->State.DiagramTitle, QStringLiteral("Cellar, March"));

    // Cancelled: the subtitle stays as it was.
    form->State.DiagramSubTitle = QStringLiteral("old");
    click(QPoint(middle, plot().Bottom + 20));
    ASSERT_EQ(prompts.recorded.size(), 2);
    EXPECT_EQ(prompts.recorded[1].caption, QStringLiteral("Diagram title"));
    EXPECT_EQ(prompts.recorded[1].text, QStringLiteral("Enter diagram subtitle:"));
    EXPECT_EQ(form->State.DiagramSubTitle, QStringLiteral("old"));
    prompts.inputAnswers.enqueue(QStringLiteral("Sensor TH 2"));
    click(QPoint(middle, plot().Bottom + 20), Qt::RightButton);
    EXPECT_EQ(form->State.DiagramSubTitle, QStringLiteral("Sensor TH 2"));

    // Clicks inside the plot and on its edges ask nothing.
    click(column(10));
    click(QPoint(middle, plot().Top));
    click(QPoint(middle, plot().Bottom));
    EXPECT_EQ(prompts.recorded.size(), 3);
    paint();
    SaveScreenshot(form.get(), QStringLiteral("DiagramForm_Titles"));
}

// ---------------------------------------------------------------------------------------------------------
// Printing

// The pages of a PDF file and the media box of the first.
struct PdfPages {
    int count = 0;
    double width = 0;
    double height = 0;
};

PdfPages readPdf(const QString& path)
{
    QFile file(path);
    PdfPages out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF"))
        return out;
    out.count = int(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]")).match(QString::fromLatin1(bytes));
    if (box.hasMatch()) {
        out.width = box.captured(1).toDouble();
        out.height = box.captured(2).toDouble();
    }
    return out;
}

TEST_F(DiagramMouse, PrintsOneLandscapePageAndTheCursorStillReadsTheScreen)
{
    halfMinutePerPixel(at(7, 0, 15));
    const QPoint p = column(90, plot().Top + 100);
    move(p);
    const QStringList before = cursor().Lines;
    const TPixelRect screen = plot();

    // Cancelled: nothing printed.
    const QString pdf = env.path(QStringLiteral("diagram.pdf"));
    QTest::mouseClick(form->PrintGraphicButton, Qt::LeftButton);
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].what, QStringLiteral("print"));
    EXPECT_FALSE(QFile::exists(pdf));

    prompts.printAnswer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageOrientation(QPageLayout::Portrait); // the diagram turns it
        return true;
    };
    QTest::mouseClick(form->PrintGraphicButton, Qt::LeftButton);
    const PdfPages pages = readPdf(pdf);
    EXPECT_EQ(pages.count, 1);
    EXPECT_GT(pages.width, pages.height);

    // The page's layout is gone again: the same position reads the same as before.
    EXPECT_EQ(plot(), screen);
    move(p + QPoint(1, 0));
    move(p);
    EXPECT_EQ(cursor().Lines, before);
}

// A print into a PDF file that the disk cannot take whole: the failure is shown with the disk's reason,
// and no cut-short file is left, or the earlier file stays byte for byte.
TEST_F(DiagramMouse, APrintTheDiskCannotTakeLeavesNoBrokenFileAndSaysWhy)
{
    CheckPromptedSavesOnAFullDisk(
        prompts, TSaveChoice::PrintDialog, QStringLiteral("p.pdf"), "%PDF-1.4 an earlier print\n%%EOF\n", 4096,
        [&] { QTest::mouseClick(form->PrintGraphicButton, Qt::LeftButton); },
        [](const QString& pdf, const QString& reason) { return QStringLiteral("Cannot create file \"") + pdf + QStringLiteral("\". ") + reason; },
        [&] {
            for (const RecordedPrompt& p : prompts.recorded)
                if (p.what == QLatin1String("message")) {
                    EXPECT_EQ(p.kind, PromptKind::Error);
                }
        });

    // With room for it, the whole document, and nothing to say.
    TFullDisk disk;
    const QString pdf = disk.filePath(QStringLiteral("p.pdf"));
    prompts.recorded.clear();
    prompts.printAnswer = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    QTest::mouseClick(form->PrintGraphicButton, Qt::LeftButton);
    EXPECT_TRUE(prompts.messageTexts().isEmpty());
    const PdfPages pages = readPdf(pdf);
    EXPECT_EQ(pages.count, 1);
    EXPECT_GT(pages.width, pages.height);
    QFile whole(pdf);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_TRUE(whole.readAll().trimmed().endsWith("%%EOF"));
}

// Temperature (-20 to 7) on a fixed scale of -0.3 to 0.3 runs far beyond the plot. Nothing of it is
// drawn outside the plot, on the screen or on the printed page: outside, its colour shows only in its
// axis column left of the plot (axis, ticks, labels).
TEST_F(DiagramMouse, TracksStayInsideThePlotOnScreenAndOnPaper)
{
    const QColor color(255, 0, 0); // the track's, and nothing else's
    track->Style.ScaleMinimum = -0.3;
    track->Style.ScaleMaximum = 0.3;
    track->Style.LineStyle = 1; // marks at every value, the first and last on the plot's edges
    track->Style.LineWidth = 3;
    form->ShowAllData();
    form->Repaint();
    paint();
    ASSERT_FALSE(track->Style.AutoScale);
    ASSERT_EQ(form->State.SelectedStartTime, at(8, 0));

    // Pixels of the track's colour right of the plot's left edge: outside the plot, and inside.
    const auto count = [&](const QImage& image, const TPixelRect& plot, bool inside) {
        const QRect area(QPoint(plot.Left, plot.Top), QPoint(plot.Right, plot.Bottom));
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = plot.Left; x < image.width(); ++x)
                if (area.contains(x, y) == inside && image.pixelColor(x, y) == color)
                    ++n;
        return n;
    };

    const QImage& screen = form->DiagramPaintBox->Picture();
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(count(screen, plot(), false), 0) << "on the screen";
    EXPECT_GT(count(screen, plot(), true), 100) << "on the screen";
    SaveScreenshot(form.get(), QStringLiteral("DiagramForm_NarrowFixedScale"));

    // The page as printing paints it, at the printer's size and resolution.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(env.path(QStringLiteral("page.pdf")));
    printer.setPageOrientation(QPageLayout::Landscape);
    QImage page(printer.width(), printer.height(), QImage::Format_ARGB32);
    page.setDotsPerMeterX(std::lround(printer.logicalDpiX() / 0.0254));
    page.setDotsPerMeterY(std::lround(printer.logicalDpiY() / 0.0254));
    page.fill(Qt::white);
    const TPixelRect screenPlot = plot();
    const TPixelRect pagePlot = form->PrintPage(page);
    EXPECT_EQ(plot(), screenPlot);
    EXPECT_GT(pagePlot.Left, printer.width() / 20);
    EXPECT_EQ(count(page, pagePlot, false), 0) << "on the page";
    EXPECT_GT(count(page, pagePlot, true), 100) << "on the page";
    page.save(QDir(ScreenshotFolder()).filePath(QStringLiteral("DiagramForm_PrintedPage.png")));
}

// ---------------------------------------------------------------------------------------------------------
// Exports

TEST_F(DiagramMouse, TextExportOfTheShownPeriodBeginsAtItsFirstValue)
{
    form->ShowAllData();
    paint();
    ASSERT_EQ(form->State.SelectedStartTime, at(8, 0));
    const QString path = env.path(QStringLiteral("shown.txt"));
    prompts.fileAnswers.enqueue(path);
    const bool opened = sim::ActOnModal<TTextExportDialog>([&] { QTest::mouseClick(form->TextExportButton, Qt::LeftButton); },
                                                           [](TTextExportDialog* d) {
                                                               EXPECT_EQ(d->ExportSelectionItems[1]->text(),
                                                                         QStringLiteral("Basic data of: Temperature (TH 2)"));
                                                               QTest::mouseClick(d->OKButton, Qt::LeftButton);
                                                           });
    EXPECT_TRUE(opened);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 8 + 27);
    EXPECT_EQ(lines[1], QByteArray("Data from 15.03.2023 08:00:00 to 15.03.2023 12:30:00\r"));
    EXPECT_EQ(lines[7], QByteArray("15.03.2023 08:00:00\t\t\t-20\r"));
    EXPECT_EQ(lines[7 + 27], QByteArray("15.03.2023 12:30:00\t\t\t7\r"));
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("File saved as:") + path});
}

TEST_F(DiagramMouse, ViewSettingsExport)
{
    const QString folder = env.path(QStringLiteral("views"));
    ASSERT_TRUE(QDir().mkpath(folder));
    prompts.fileAnswers.enqueue(folder + QStringLiteral("/cellar"));
    form->ExportButton->click();
    ASSERT_EQ(prompts.recorded.size(), 1);
    EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Cellar-4711-Radon|ZEMT View Settings (*.tgs)|*.tgs"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/cellar.tgs")).size() > 0);
    EXPECT_EQ(cache.getGlobalSettings(QStringLiteral("exportdir-view")), folder);

    // Cancelled: nothing.
    prompts.recorded.clear();
    form->ExportButton->click();
    EXPECT_EQ(prompts.recorded.size(), 1);
}

// The diagram's saves with "keep" typed into Qt's own file dialog, where "keep" with the save's extension
// exists: the view settings export gives the name its ".tgs" and its dialog asks before it writes into
// "keep.tgs", naming it in full; the text export asks once, itself, not a second time in its dialog. No
// leaves the file byte for byte as it was (the view settings' dialog comes back, and a cancel there is a
// cancel); Yes writes it. (The view settings export wrote into "keep.tgs" without a word: its dialog asked
// about "keep", which did not exist.)
TEST_F(DiagramMouse, ASaveNamedWithoutItsExtensionAsksOnceBeforeAnExistingFileIsWritten)
{
    SetPromptService(nullptr); // the user answers in Qt's own windows
    form->ShowAllData();
    paint();
    const QString folder = env.path(QStringLiteral("saves"));
    ASSERT_TRUE(QDir().mkpath(folder));
    using Act = std::function<void(QWidget*)>;
    const Act ok = [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr) << w->metaObject()->className();
        box->button(QMessageBox::Ok)->click();
    };
    const Act cancel = [](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr) << "the dialog did not come back: " << w->metaObject()->className();
        dialog->reject();
    };
    // What the files hold before: view settings of another module, and a text.
    TZEMT_ModuleID other = config.ZEMT_ModuleID;
    other.DeviceNumber = 815;
    const auto viewSettings = [&](const QString& File) { ASSERT_TRUE(cache.exportAll(other, {}, File)); };
    const auto text = [](const QString& File) { WriteTestFile(File, "8 bytes."); };
    const struct {
        const char* name;
        QString file;
        std::function<void(const QString&)> make;
        std::function<void()> start;
        std::vector<Act> before;   // the windows before the save dialog
        QString question;          // what the one question says
        std::vector<Act> afterNo;  // the windows after it, answered No
        std::vector<Act> afterYes; // answered Yes
    } cases[] = {
        {"view settings", "keep.tgs", viewSettings, [&] { form->ExportButton->click(); }, {}, "keep.tgs", {cancel}, {}},
        {"text export", "keep.txt", text, [&] { QTest::mouseClick(form->TextExportButton, Qt::LeftButton); },
         {[](QWidget* w) {
             auto* dialog = qobject_cast<TTextExportDialog*>(w);
             ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
             QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
         }},
         "File already exists, overwrite?", {}, {ok}},
    };
    for (const auto& c : cases) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (replace ? ", written" : ", kept"));
            const QString file = folder + u'/' + c.file;
            QFile::remove(file);
            c.make(file);
            QFile before(file);
            ASSERT_TRUE(before.open(QIODevice::ReadOnly));
            const QByteArray stored = before.readAll();
            before.close();
            ModalDriver modals;
            for (const Act& a : c.before)
                modals.then(a);
            modals.then([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
                sim::TypeIntoFileDialog(dialog, folder, QStringLiteral("keep"));
            });
            QStringList asked;
            modals.then([&](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                ASSERT_NE(box, nullptr) << "no question: " << w->metaObject()->className();
                asked << box->text();
                EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            for (const Act& a : replace ? c.afterYes : c.afterNo)
                modals.then(a);
            c.start();
            EXPECT_EQ(modals.pending(), 0);
            EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
            EXPECT_EQ(asked.size(), 1) << asked.join(u'|').toStdString();
            EXPECT_TRUE(asked.value(0).contains(c.question)) << asked.value(0).toStdString();
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/keep")));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray now = f.readAll();
            if (replace) {
                EXPECT_FALSE(now == stored);
            } else {
                EXPECT_EQ(now.size(), stored.size());
                EXPECT_TRUE(now == stored);
            }
        }
    }
}

} // namespace
