/*
 * Shows one track value in its own window: labels for the value, time, mean, error, range and GPS
 * position, and, for a spectrometer component, the spectrum with a log-view box, a scale bar, and
 * calibrate and print buttons. UpdateBasicDataView takes a copy of the value, fills the labels and
 * lays them out, and ForgetTrackList clears all of it and closes the window. ShowBasicData keeps
 * the full spectrum painting as a cached image and draws the cursor read-out over it. The scale
 * bar and the log-view box set Zoom and bit 1 of ViewControlFlags, and both drop the cached image.
 * Printing paints the same spectrum on a page through PrintWholeOrShowWhy.
 */
#include "ZEMT_BasicDataView.h"

#include "Format.h"
#include "PaintBox.h"
#include "Prompt.h"
#include "SPEC_DataExport.h"
#include "SPEC_Definitions.h"
#include "TGammaCalibrationForm.h"
#include "WholePrint.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace {

// The component type this window treats as a spectrometer: only such a component gets the
// spectrum, the print button, the log-view box and the scale bar.
constexpr uint8_t SpectrometerType = 6;
// Width in pixels of the scale bar on the right edge; the paint box and the buttons are placed to
// the left of it.
constexpr int ScaleBarWidth = 30;

int Round(double v) { return int(std::nearbyint(v)); }

bool calibratable(uint8_t Mode)
{
    // Net peak area, the two NaI modes and the gamma quantifier have the gamma detector tools.
    return Mode == 3 || Mode == 5 || Mode == 6 || Mode == 8;
}

// A zero character gives an empty unit, so altitude and deviation then read without one.
QString unitIndicator(char c) { return c ? QString(QLatin1Char(c)) : QString(); }

// Value and unit are joined by one space, so an empty unit leaves a trailing space.
QString valueText(double Value, const QString& Unit)
{
    return FloatToStrF(Value, TFloatFormat::General, 8, 3) + QLatin1Char(' ') + Unit;
}

// The mean as the window shows it and the page prints it: below the detection limit (a negative
// deviation) the mean is only a limit, and reads "< " before it, never as a measured value.
QString meanText(const TResult& Result, const QString& Unit)
{
    const QString text = valueText(Result.MeanValue, Unit);
    return Result.Deviation < 0 ? QStringLiteral("< ") + text : text;
}

} // namespace

// Builds every label and control up front; the spectrum controls and the GPS labels start hidden
// until a value is shown that needs them.
TBasicDataWindow::TBasicDataWindow(TGammaCalibrationForm* GammaCalibrationForm, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_gammaForm(GammaCalibrationForm)
{
    setObjectName(QStringLiteral("BasicDataWindow"));
    auto tr = [this](const char* text) { return Translator1.translate(QString::fromUtf8(text)); };
    auto label = [this](const char* name, const QString& text, const QFont& font, const QColor& colour) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        // Track names and units come from the data file: shown as written, never taken for markup.
        l->setTextFormat(Qt::PlainText);
        l->setFont(font);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
        return l;
    };
    setWindowTitle(tr("Basic Data"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    resize(1000, 600);

    // Two pixel sizes: 13 for the top row and 11 for the smaller rows; ResizeBasicDataView takes
    // its row heights from these fonts.
    const QFont big = labelFont(13);
    const QFont small = labelFont(11);
    ValueLabel = label("ValueLabel", QString(), big, Qt::black);
    TimeLabel = label("TimeLabel", QString(), big, Qt::black);
    AverageTextLabel = label("AverageTextLabel", tr("Average"), small, Qt::gray);
    AverageLabel = label("AverageLabel", QString(), small, Qt::black);
    ErrorTextLabel = label("ErrorTextLabel", tr("Error"), small, Qt::gray);
    ErrorLabel = label("ErrorLabel", QString(), small, Qt::black);
    MaximumTextLabel = label("MaximumTextLabel", tr("Maximum"), small, Qt::gray);
    MaximumLabel = label("MaximumLabel", QString(), small, Qt::black);
    MinimumTextLabel = label("MinimumTextLabel", tr("Minimum"), small, Qt::gray);
    MinimumLabel = label("MinimumLabel", QString(), small, Qt::black);
    GPSLabel = label("GPSLabel", tr("GPS"), big, Qt::black);
    DeviationLabel = label("DeviationLabel", QString(), big, Qt::black);
    PositionTextLabel = label("PositionTextLabel", tr("Position"), small, Qt::gray);
    PositionLabel = label("PositionLabel", QString(), small, Qt::black);
    AltitudeTextLabel = label("AltitudeTextLabel", tr("Altitude"), small, Qt::gray);
    AltitudeLabel = label("AltitudeLabel", QString(), small, Qt::black);

    BasicDataPaintBox = new PaintBox(this);
    BasicDataPaintBox->setObjectName(QStringLiteral("BasicDataPaintBox"));
    // The paint box hands its painting and mouse moves to the window, so all drawing goes through
    // ShowBasicData.
    BasicDataPaintBox->OnPaint = [this](QPainter& c) { ShowBasicData(c); };
    BasicDataPaintBox->OnMouseMove = [this](QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        BasicDataPaintBoxMouseMove(p.x(), p.y());
    };

    LogViewCheckBox = new QCheckBox(tr("Log. View"), this);
    LogViewCheckBox->setObjectName(QStringLiteral("LogViewCheckBox"));
    LogViewCheckBox->setFont(small);
    connect(LogViewCheckBox, &QCheckBox::clicked, this, [this] { LogViewCheckBoxClick(); });

    CalibrateButton = new QPushButton(tr("Calibrate"), this);
    CalibrateButton->setObjectName(QStringLiteral("CalibrateButton"));
    CalibrateButton->setToolTip(tr("Gamma Detector Calibration/Setup"));
    CalibrateButton->setFont(small);
    connect(CalibrateButton, &QPushButton::clicked, this, [this] { CalibrateButtonClick(); });

    PrintButton = new QPushButton(tr("Print"), this);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    PrintButton->setToolTip(tr("Print Spectrum View"));
    PrintButton->setFont(small);
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButtonClick(); });

    ScaleBar = new QSlider(Qt::Vertical, this);
    ScaleBar->setObjectName(QStringLiteral("ScaleBar"));
    // The bar's minimum at the top, so that the top means full scale and moving the bar down enlarges
    // small peaks.
    ScaleBar->setInvertedAppearance(true);
    ScaleBar->setInvertedControls(true);
    ScaleBar->setTickPosition(QSlider::TicksBothSides);
    // A range of one position until ResizeScale sets it from the maximum found by the first full
    // painting.
    ScaleBar->setRange(1, 1);
    // Every value change sets Zoom and repaints; ResizeScale blocks this signal while it resets
    // the range, then calls ScaleBarChange once itself.
    connect(ScaleBar, &QSlider::valueChanged, this, [this] { ScaleBarChange(); });

    for (QWidget* w : {static_cast<QWidget*>(LogViewCheckBox), static_cast<QWidget*>(CalibrateButton),
                       static_cast<QWidget*>(PrintButton), static_cast<QWidget*>(ScaleBar)})
        w->hide();
    for (QLabel* l : {GPSLabel, DeviationLabel, PositionTextLabel, PositionLabel, AltitudeTextLabel, AltitudeLabel})
        l->hide();
    // Lays the widgets out once, so the window has its geometry before any value arrives.
    ResizeBasicDataView();
}

QFont TBasicDataWindow::labelFont(int PixelSize, bool Bold) const
{
    // Arial first, with Liberation Sans as the fallback family; a pixel size keeps the layout the
    // same whatever the screen's resolution.
    QFont font(QStringLiteral("Arial"));
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(PixelSize);
    font.setBold(Bold);
    return font;
}

void TBasicDataWindow::UpdateBasicDataView(TZEMT_ModuleID ModuleInfo, TComponentInformation ComponentInfo,
                                           TTrack TrackHeaderToShow, TTrackValue TrackValueToShow)
{
    ModuleInformation = ModuleInfo;
    ComponentInformation = ComponentInfo;
    TrackHeader = TrackHeaderToShow;
    // The copies keep their own fields but none of the list links, so the window does not reach
    // into the list the value came from.
    TrackHeader.FirstValuePtr = nullptr;
    TrackHeader.LastValuePtr = nullptr;
    TrackHeader.NextTrackPtr = nullptr;
    TrackHeader.ValueArena = nullptr;
    TrackValue = TrackValueToShow;
    TrackValue.NextValue = nullptr;
    // No cached picture and no cursor, and LastX -1 so that the next mouse move counts at any
    // column.
    m_pictureValid = false;
    m_cursorX = 0;
    LastX = -1;

    // Only a spectrometer shows the spectrum tools; among those, only calculation modes 3, 5, 6
    // and 8 show the calibrate button.
    const bool spectrometer = ComponentInformation.ComponentType == SpectrometerType;
    PrintButton->setVisible(spectrometer);
    LogViewCheckBox->setVisible(spectrometer);
    ScaleBar->setVisible(spectrometer);
    bool calibrate = false;
    if (spectrometer) {
        TSpectrometerConfiguration config;
        DecodeSpectrometerConfiguration(ComponentInformation, config, ModuleInformation.Language,
                                        ModuleInformation.ByteOrder);
        calibrate = calibratable(config.CalculationMode);
    }
    CalibrateButton->setVisible(calibrate);

    fillLabels();
    ResizeBasicDataView();
    update();
    BasicDataPaintBox->update();
}

void TBasicDataWindow::ForgetTrackList()
{
    // The value shown belongs to the list about to be released. The view lets go of all of it, its
    // texts too (they would describe a value of a file no longer shown), and closes: nothing of it may
    // stay on the screen or reach the gamma tools, which would calibrate with an empty spectrum.
    ModuleInformation = TZEMT_ModuleID{};
    ComponentInformation = TComponentInformation{};
    TrackHeader = TTrack{};
    TrackValue = TTrackValue{};
    // With HasSpectrum false, mouse moves are ignored until a painting finds a spectrum again.
    HasSpectrum = false;
    m_pictureValid = false;
    m_cursorX = 0;
    LastX = -1;
    for (QWidget* w : {static_cast<QWidget*>(LogViewCheckBox), static_cast<QWidget*>(CalibrateButton),
                       static_cast<QWidget*>(PrintButton), static_cast<QWidget*>(ScaleBar)})
        w->hide();
    for (QLabel* l : {GPSLabel, DeviationLabel, PositionTextLabel, PositionLabel, AltitudeTextLabel, AltitudeLabel})
        l->hide();
    for (QLabel* l : {ValueLabel, TimeLabel, AverageLabel, ErrorLabel, MinimumLabel, MaximumLabel, PositionLabel,
                      AltitudeLabel, DeviationLabel})
        l->clear();
    setWindowTitle(Translator1.translate(QStringLiteral("Basic Data")));
    close();
    BasicDataPaintBox->update();
}

bool TBasicDataWindow::hasRawSpectrum() const
{
    // Needs both the basic data on the value and the spectrometer type; painting, printing and
    // calibrating all check this first.
    return TrackValue.BasicData && ComponentInformation.ComponentType == SpectrometerType;
}

void TBasicDataWindow::fillLabels()
{
    const TResult& r = TrackValue.Result;
    setWindowTitle(TrackHeader.TrackOrigin);
    ValueLabel->setText(TrackHeader.TrackValue);
    // Date and time of the value's time stamp, joined by one space.
    TimeLabel->setText(DateToStr(TrackValue.TimeStamp) + QLatin1Char(' ') + TimeToStr(TrackValue.TimeStamp));

    AverageLabel->setText(meanText(r, TrackHeader.TrackUnit));
    // A non-negative deviation is shown as a percentage with two significant digits, beside the
    // measured range.
    if (r.Deviation >= 0) {
        ErrorLabel->setText(FloatToStrF(r.Deviation, TFloatFormat::General, 2, 0) + QStringLiteral(" %"));
        MinimumLabel->setText(valueText(r.Minimum, TrackHeader.TrackUnit));
        MaximumLabel->setText(valueText(r.Maximum, TrackHeader.TrackUnit));
    } else {
        // Below the detection limit there is no error or range.
        ErrorLabel->setText(QStringLiteral("-"));
        MinimumLabel->setText(QStringLiteral("-"));
        MaximumLabel->setText(QStringLiteral("-"));
    }

    const TGlobalPosition& g = TrackValue.GlobalPosition;
    // GPS_Status 1 shows the position labels; for any other status they are only hidden, and their
    // old texts are not replaced.
    const bool gps = g.GPS_Status == 1;
    if (gps) {
        const QString unit = unitIndicator(g.Unit_Indicator);
        PositionLabel->setText(Translate(QStringLiteral("Latitude")) + QStringLiteral(": ") +
                               FloatToStrF(g.Lattitude, TFloatFormat::Fixed, 9, 6) + QStringLiteral("° / ") +
                               Translate(QStringLiteral("Longitude")) + QStringLiteral(": ") +
                               FloatToStrF(g.Longitude, TFloatFormat::Fixed, 9, 6) + QStringLiteral("°"));
        AltitudeLabel->setText(FloatToStrF(g.Altitude, TFloatFormat::Fixed, 5, 0) + unit);
        DeviationLabel->setText(QStringLiteral("(") + Translate(QStringLiteral("Dev.")) + QLatin1Char(' ') +
                                FloatToStrF(g.Deviation, TFloatFormat::Fixed, 3, 1) + unit + QStringLiteral(")"));
    }
    for (QLabel* l : {GPSLabel, DeviationLabel, PositionTextLabel, PositionLabel, AltitudeTextLabel, AltitudeLabel})
        l->setVisible(gps);
    // Each label is sized again after its text changes, so that a longer text is not cut off at
    // the old width.
    for (QLabel* l : {ValueLabel, TimeLabel, AverageLabel, ErrorLabel, MinimumLabel, MaximumLabel, PositionLabel,
                      AltitudeLabel, DeviationLabel})
        l->adjustSize();
}

void TBasicDataWindow::ShowBasicData(QPainter& Canvas)
{
    const QRect area = BasicDataPaintBox->rect();
    // Cleared first, so that the early return for a value without a spectrum leaves mouse tracking
    // off.
    HasSpectrum = false;
    if (!hasRawSpectrum()) {
        Canvas.fillRect(area, palette().color(QPalette::Window));
        return;
    }
    const qreal dpr = BasicDataPaintBox->devicePixelRatioF();
    // The cache is kept in device pixels: a box of 800×400 at a ratio of 1.5 gives a 1200×600
    // image, drawn anew only when invalid or when that size changes.
    const QSize pixels = (QSizeF(area.size()) * dpr).toSize();
    if (!m_pictureValid || m_picture.size() != pixels) {
        m_picture = QImage(pixels, QImage::Format_RGB32);
        m_picture.setDevicePixelRatio(dpr);
        m_picture.fill(Qt::white);
        QPainter picture(&m_picture);
        QString suffix;
        int32_t max = 0;
        DrawSpectrumView(picture, area, ModuleInformation, ComponentInformation, TrackValue, suffix,
                         uint32_t(ViewControlFlags), max, Zoom, 0);
        // The maximum of the full painting becomes the top of the scale bar in the linear view.
        Max = max;
        m_pictureValid = true;
        ++m_fullPaints;
        // The painter's suffix is added to the value label after each full painting.
        ValueLabel->setText(TrackHeader.TrackValue + QLatin1Char(' ') + suffix);
        ValueLabel->adjustSize();
    }
    Canvas.drawImage(0, 0, m_picture);
    // A non-zero column means a cursor: the painter draws only the bars and the channel read-out
    // over the cached image.
    if (m_cursorX != 0) {
        // Only the bars and the channel read-out, over the last full painting.
        QString suffix;
        int32_t max = 0;
        DrawSpectrumView(Canvas, area, ModuleInformation, ComponentInformation, TrackValue, suffix,
                         uint32_t(ViewControlFlags), max, Zoom, m_cursorX);
    }
    HasSpectrum = true;
    // In the linear view a changed Max resets the bar, which repaints once more; on that painting
    // the range matches and ResizeScale returns at once.
    if ((ViewControlFlags & 1) == 0)
        ResizeScale();
}

void TBasicDataWindow::repaintSpectrum()
{
    // Drops both the cached picture and the cursor overlay, so the next paint is a full one.
    m_pictureValid = false;
    m_cursorX = 0;
    BasicDataPaintBox->update();
}

void TBasicDataWindow::ResizeScale()
{
    // In the log view the bar runs from 2 to 20 and its value becomes Zoom directly; setRange
    // moves a value outside that range into it without a repaint, because the signal is blocked.
    if (ViewControlFlags & 1) {
        const QSignalBlocker quiet(ScaleBar);
        ScaleBar->setRange(2, 20);
        ScaleBar->setTickInterval(1);
        ScaleBarChange();
        return;
    }
    // A spectrum without counts still gets a bar of one position, so that the comparison settles.
    const int top = std::max<int32_t>(Max, 1);
    if (top == ScaleBar->maximum() && ScaleBar->minimum() == 1)
        return;
    {
        const QSignalBlocker quiet(ScaleBar);
        ScaleBar->setRange(1, top);
        // About twenty ticks: a top of 1000 gives a tick every 50, and a top below 40 gives a tick
        // every position.
        ScaleBar->setTickInterval(std::max(1, top / 20));
        // Position 1 is the top of the bar, which ScaleBarChange turns into Zoom = top.
        ScaleBar->setValue(1);
    }
    ScaleBarChange();
}

void TBasicDataWindow::ScaleBarChange()
{
    // In the linear view the position is mirrored: with a range of 1 to 1000, position 1 gives
    // Zoom 1000 and position 1000 gives Zoom 1, so moving down lowers Zoom.
    if (ViewControlFlags & 1)
        Zoom = ScaleBar->value();
    else
        Zoom = ScaleBar->maximum() + ScaleBar->minimum() - ScaleBar->value();
    repaintSpectrum();
}

void TBasicDataWindow::LogViewCheckBoxClick()
{
    // Bit 1 of ViewControlFlags is the log view, read by ShowBasicData, ResizeScale and the
    // spectrum painter.
    if (LogViewCheckBox->isChecked())
        ViewControlFlags |= 1;
    else
        ViewControlFlags &= ~1;
    repaintSpectrum();
    // Called after the repaint request, so the bar gets the range of the view just chosen.
    ResizeScale();
}

void TBasicDataWindow::BasicDataPaintBoxMouseMove(int X, int Y)
{
    // A move that stays in the same column or happens without a painted spectrum causes no
    // repaint.
    if (!HasSpectrum || X == LastX)
        return;
    LastX = X;
    // A column of 0 would mean a full painting to the spectrum painter: no channel lies there.
    m_cursorX = X == 0 ? -1 : X;
    m_cursorY = Y;
    ++m_cursorUpdates;
    BasicDataPaintBox->update();
}

void TBasicDataWindow::PrintButtonClick()
{
    if (!hasRawSpectrum())
        return;
    // The dialog may be cancelled, and then nothing is printed.
    QPrinter printer(QPrinter::HighResolution);
    if (!Prompts().printDialog(printer))
        return;
    // The spectrum is wide: always landscape, whatever was chosen in the dialog.
    printer.setPageOrientation(QPageLayout::Landscape);
    // For a PDF file the page is caught in memory and written whole, and a failure is shown in a
    // message box; any other printer prints directly.
    PrintWholeOrShowWhy(printer, [&] { PrintPage(printer); });
}

void TBasicDataWindow::PrintPage(QPaintDevice& Page)
{
    QPainter canvas;
    // A device that cannot be painted on gets no page, and no error is raised.
    if (!canvas.begin(&Page))
        return;
    const int pageWidth = Page.width();
    const int pageHeight = Page.height();
    const int left = Round(0.1 * pageWidth);
    const int right = Round(pageWidth - 0.1 * pageWidth);
    const int top = Round(0.15 * pageHeight);
    const int bottom = Round(pageHeight - 0.15 * pageHeight);

    // The family passes through Translate, so a translation may choose another font; a point size
    // keeps the text the same size at any printer resolution.
    QFont font(Translate(QStringLiteral("Arial")));
    font.setFamilies({Translate(QStringLiteral("Arial")), QStringLiteral("Liberation Sans")});
    font.setPointSize(12);
    canvas.setFont(font);
    const QFontMetrics fm = canvas.fontMetrics();
    const int textHeight = fm.height();
    canvas.setPen(Qt::black);
    // Texts placed by their top edge: each line starts a fixed step below the one above.
    canvas.drawText(left, top / 2 + fm.ascent(), TrackHeader.TrackOrigin);
    // The second line starts 1.25 text heights below the first, which starts at half the top
    // margin.
    canvas.drawText(left, top / 2 + Round(1.25 * textHeight) + fm.ascent(),
                    TrackHeader.TrackValue + QLatin1Char(' ') + DateToStr(TrackValue.TimeStamp) +
                        QStringLiteral(": ") + meanText(TrackValue.Result, TrackHeader.TrackUnit));
    QString suffix;
    int32_t max = 0;
    // Column 0 asks for a full painting without a cursor; the page uses the window's current flags
    // and Zoom, so it shows the same scale as the screen.
    DrawSpectrumView(canvas, QRect(left, top, right - left, bottom - top), ModuleInformation, ComponentInformation,
                     TrackValue, suffix, uint32_t(ViewControlFlags), max, Zoom, 0);
    canvas.end();
}

void TBasicDataWindow::CalibrateButtonClick()
{
    // Only a value with its spectrum can be calibrated with.
    if (m_gammaForm && hasRawSpectrum())
        m_gammaForm->CalibrateGammaProbe(ModuleInformation, ComponentInformation, TrackHeader, TrackValue);
}

void TBasicDataWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize places the labels, the paint box, the bar and the buttons again.
    ResizeBasicDataView();
}

void TBasicDataWindow::ResizeBasicDataView()
{
    // Rows follow the font heights: with heights of 15 and 13, the second row is at 31, the third
    // at 48 and the paint box starts at 66.
    const int firstRow = 10;
    const int rowHeight = QFontMetrics(ValueLabel->font()).height();
    const int smallHeight = QFontMetrics(AverageLabel->font()).height();
    const int secondRow = firstRow + rowHeight + 6;
    const int thirdRow = secondRow + smallHeight + 4;
    ValueLabel->move(10, firstRow);
    TimeLabel->move(240, firstRow);
    GPSLabel->move(500, firstRow);
    DeviationLabel->move(550, firstRow);
    AverageTextLabel->move(10, secondRow);
    AverageLabel->move(60, secondRow);
    ErrorTextLabel->move(10, thirdRow);
    ErrorLabel->move(60, thirdRow);
    MaximumTextLabel->move(240, secondRow);
    MaximumLabel->move(300, secondRow);
    MinimumTextLabel->move(240, thirdRow);
    MinimumLabel->move(300, thirdRow);
    PositionTextLabel->move(500, secondRow);
    PositionLabel->move(550, secondRow);
    AltitudeTextLabel->move(500, thirdRow);
    AltitudeLabel->move(550, thirdRow);
    // All labels are sized to their current texts before anything is placed beside them.
    for (QLabel* l : findChildren<QLabel*>())
        l->adjustSize();

    ScaleBar->setGeometry(width() - ScaleBarWidth, 0, ScaleBarWidth, height());
    const int boxTop = thirdRow + smallHeight + 5;
    // Clamped to zero, so that a window narrower than the bar and the margins gives an empty box,
    // not a negative width.
    const int boxWidth = std::max(0, width() - ScaleBarWidth - 20);
    BasicDataPaintBox->setGeometry(10, boxTop, boxWidth, std::max(0, height() - 10 - boxTop));

    // The buttons stand at the top, right-aligned with the paint box.
    for (QWidget* w : {static_cast<QWidget*>(PrintButton), static_cast<QWidget*>(CalibrateButton),
                       static_cast<QWidget*>(LogViewCheckBox)})
        w->adjustSize();
    // The buttons are placed from right to left, 5 pixels apart, starting from the paint box's
    // right edge.
    int right = 10 + boxWidth;
    PrintButton->move(right - PrintButton->width(), firstRow);
    right = PrintButton->x() - 5;
    CalibrateButton->move(right - CalibrateButton->width(), firstRow);
    right = CalibrateButton->x() - 5;
    LogViewCheckBox->move(right - LogViewCheckBox->width(), firstRow);
}
