/*
 * A fixed-layout dialog for calibrating a spectrum. The user marks a region of interest, the peak
 * in it is measured, and each measured peak is paired with a library nuclide as one row of the
 * calibration point grid; the regression fits are then computed from that grid. Calibrate runs the
 * dialog modally and hands out one pair of coefficient sets on OK. The members SPECTRUM, ROI,
 * NETROI, MEAN, SIGMA, the markers, ZOOM and the COEF_ sets are the shared state. The Draw methods
 * only schedule repaints; the paint handlers read this state and the grid, which stays the one
 * source of the points.
 */
#include "TCalibrationToolForm.h"

#include "Application.h"
#include "CurveFit.h"
#include "Exceptions.h"
#include "Format.h"
#include "GammaToolsFont.h"
#include "GridColumns.h"
#include "ItemViewKeys.h"
#include "PaintBox.h"
#include "Prompt.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

using namespace CalibrationToolMath;

namespace {

// The order matches the heading labels. Energy, Position and Sigma must stay consecutive, because
// readGridRow indexes its targets with c − gcEnergy.
enum GridColumn { gcName, gcEnergy, gcPosition, gcSigma, GridColumnCount };

// A cell that was never set has no item and reads as an empty text.
QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Reads one grid row as a calibration point; false (and Bad the text that failed, Column its column)
// when a number cell is no number. A number reads with "." or ",", whichever format record wrote it.
bool readGridRow(const QTableWidget* grid, int row, TCalibrationPoint& Point, QString& Bad, int& Column)
{
    // The name is taken as it stands; only the three number cells are checked.
    Point.Name = cellText(grid, row, gcName);
    double* targets[] = {&Point.Energy, &Point.Position, &Point.Sigma};
    for (int c = gcEnergy; c <= gcSigma; ++c) {
        const QString text = cellText(grid, row, c);
        const std::optional<double> number = DecimalNumber(text);
        // Stops at the first bad cell, so Point may be only partly filled then.
        if (!number) {
            Bad = text;
            Column = c;
            return false;
        }
        *targets[c - gcEnergy] = *number;
    }
    return true;
}

} // namespace

TCalibrationToolForm::TCalibrationToolForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CalibrationToolForm"));
    setWindowTitle(QStringLiteral("tJUSTAGE V1.0 beta"));
    // Every child below is placed by absolute coordinates within this fixed size.
    setFixedSize(1043, 597);
    // Small type, so that the texts fit the tool's fixed layout.
    setFont(GammaToolsFont());
    // Every caption passes through Translator1.
    auto tr = [this](const char* text) { return Translator1.translate(QString::fromUtf8(text)); };
    // Gives the widget an object name and returns it with its own type, so the member keeps that
    // type.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };

    SpectrumPaintBox = named(new PaintBox(this), "SpectrumPaintBox");
    SpectrumPaintBox->setGeometry(9, 8, 1024, 166);
    SpectrumPaintBox->setCursor(Qt::CrossCursor);
    SpectrumPaintBox->OnPaint = [this](QPainter& c) { paintSpectrum(c); };
    // Only the x coordinate counts; SpectrumPaintBoxMouseDown turns it into a channel through
    // ZOOM.
    SpectrumPaintBox->OnMouseDown = [this](QMouseEvent* e) { SpectrumPaintBoxMouseDown(e->button(), e->position().toPoint().x()); };

    // Left column: files, the view control, the peak found.
    OpenSpectrumButton = named(new QPushButton(tr("Open spectrum..."), this), "OpenSpectrumButton");
    OpenSpectrumButton->setGeometry(9, 182, 150, 25);
    OpenLibButton = named(new QPushButton(tr("Open library..."), this), "OpenLibButton");
    OpenLibButton->setGeometry(9, 212, 150, 25);

    ViewControlGroupBox = named(new QGroupBox(tr("Spectrum view contol"), this), "ViewControlGroupBox");
    ViewControlGroupBox->setGeometry(9, 244, 150, 84);
    LinLogCheckBox = named(new QCheckBox(tr("lin/log"), ViewControlGroupBox), "LinLogCheckBox");
    LinLogCheckBox->setGeometry(10, 22, 130, 20);
    RoiShiftLeftButton = named(new QPushButton(QStringLiteral("<"), ViewControlGroupBox), "RoiShiftLeftButton");
    RoiShiftRightButton = named(new QPushButton(QStringLiteral(">"), ViewControlGroupBox), "RoiShiftRightButton");
    BiggerRoiButton = named(new QPushButton(QStringLiteral("<>"), ViewControlGroupBox), "BiggerRoiButton");
    SmallerRoiButton = named(new QPushButton(QStringLiteral("><"), ViewControlGroupBox), "SmallerRoiButton");
    // The four buttons sit 33 pixels apart, at x = 10, 43, 76 and 109.
    int x = 10;
    for (QPushButton* b : {RoiShiftLeftButton, RoiShiftRightButton, BiggerRoiButton, SmallerRoiButton}) {
        b->setGeometry(x, 48, 30, 25);
        x += 33;
    }

    // The caption goes at top and the edit 17 pixels below it; the three tops are 44 pixels apart.
    auto readOnlyEdit = [&](const char* label, const char* name, int top) {
        auto* caption = new QLabel(tr(label), this);
        caption->setGeometry(9, top, 150, 16);
        auto* edit = named(new QLineEdit(this), name);
        edit->setReadOnly(true);
        edit->setGeometry(9, top + 17, 150, 22);
        return edit;
    };
    PeakPositionEdit = readOnlyEdit("Position (Channel)", "PeakPositionEdit", 336);
    PeakWidthEdit = readOnlyEdit("Sigma (Channels)", "PeakWidthEdit", 380);
    FWHMEdit = readOnlyEdit("FWHM [%]", "FWHMEdit", 424);
    ClearCalPointsButton = named(new QPushButton(tr("Clear calibration points"), this), "ClearCalPointsButton");
    ClearCalPointsButton->setGeometry(9, 564, 150, 25);

    // Middle: the peak and the calibration points under it.
    PeakPaintBox = named(new PaintBox(this), "PeakPaintBox");
    PeakPaintBox->setGeometry(167, 182, 350, 300);
    PeakPaintBox->OnPaint = [this](QPainter& c) { paintPeak(c); };
    // The grid starts with no rows; rows come only through LibListBoxDblClick.
    CalPointsStringGrid = named(new QTableWidget(0, GridColumnCount, this), "CalPointsStringGrid");
    CalPointsStringGrid->setGeometry(167, 490, 350, 99);
    CalPointsStringGrid->setHorizontalHeaderLabels({tr("Name"), tr("Energy"), tr("Position"), tr("Sigma")});
    CalPointsStringGrid->verticalHeader()->hide();
    CalPointsStringGrid->verticalHeader()->setDefaultSectionSize(20);
    // With the vertical bar always shown, the viewport keeps the same width as rows come and go.
    CalPointsStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    KeepColumnsFitted(CalPointsStringGrid);
    // Cells are never edited in place; a point is only added from the library and removed by
    // double click or Return.
    CalPointsStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CalPointsStringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CalPointsStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    CalPointsStringGrid->setToolTip(tr("Double click to remove calibration point"));

    // Right of it: the library and the fits.
    LibListBox = named(new QListWidget(this), "LibListBox");
    LibListBox->setGeometry(525, 182, 199, 150);
    LibListBox->setToolTip(tr("Double click to add calibration point"));
    ResultsMemo = named(new QPlainTextEdit(this), "ResultsMemo");
    ResultsMemo->setGeometry(525, 340, 199, 249);
    ResultsMemo->setReadOnly(true);
    ResultsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);

    RegressionPaintBox = named(new PaintBox(this), "RegressionPaintBox");
    RegressionPaintBox->setGeometry(732, 182, 302, 345);
    RegressionPaintBox->OnPaint = [this](QPainter& c) { paintRegression(c); };
    ApplyButton = named(new QPushButton(QStringLiteral("OK"), this), "ApplyButton");
    ApplyButton->setGeometry(954, 564, 80, 25);
    // OK stays disabled until setResultsValid(true) after a full set of fits.
    ApplyButton->setEnabled(false);

    // -1 sizes stand for nothing read yet; DrawPeakView shows nothing while ROI.Size is not
    // positive.
    SPECTRUM.Size = -1;
    ROI.Size = -1;

    connect(OpenSpectrumButton, &QPushButton::clicked, this, &TCalibrationToolForm::OpenSpectrumButtonClick);
    connect(OpenLibButton, &QPushButton::clicked, this, &TCalibrationToolForm::OpenLibButtonClick);
    connect(RoiShiftLeftButton, &QPushButton::clicked, this, &TCalibrationToolForm::RoiShiftLeftButtonClick);
    connect(RoiShiftRightButton, &QPushButton::clicked, this, &TCalibrationToolForm::RoiShiftRightButtonClick);
    connect(BiggerRoiButton, &QPushButton::clicked, this, &TCalibrationToolForm::BiggerRoiButtonClick);
    connect(SmallerRoiButton, &QPushButton::clicked, this, &TCalibrationToolForm::SmallerRoiButtonClick);
    connect(LibListBox, &QListWidget::itemDoubleClicked, this, &TCalibrationToolForm::LibListBoxDblClick);
    // A change of selection only repaints, so that the selected point is marked in both views.
    connect(CalPointsStringGrid, &QTableWidget::itemSelectionChanged, this,
            &TCalibrationToolForm::CalPointsStringGridClick);
    connect(CalPointsStringGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { CalPointsStringGridDblClick(row); });
    // Return on a library line or a calibration point does what a double click on it does.
    OnItemKeys(LibListBox, {Qt::Key_Return}, [this] { LibListBoxDblClick(); });
    // currentRow is -1 when no row is current, and CalPointsStringGridDblClick ignores that.
    OnItemKeys(CalPointsStringGrid, {Qt::Key_Return},
               [this] { CalPointsStringGridDblClick(CalPointsStringGrid->currentRow()); });
    connect(ClearCalPointsButton, &QPushButton::clicked, this, &TCalibrationToolForm::ClearCalPointsButtonClick);
    connect(LinLogCheckBox, &QCheckBox::clicked, this, &TCalibrationToolForm::LinLogCheckBoxClick);
    connect(ApplyButton, &QPushButton::clicked, this, &TCalibrationToolForm::ApplyButtonClick);
}

// Works on its own copy of the spectrum. The coefficients are written only when the dialog is
// accepted, and only for CoeffSet 1 (channel based) or 2; any other set returns true with both
// outputs untouched.
bool TCalibrationToolForm::Calibrate(const TCalSpectrum& ThisSpectrum, uint8_t CoeffSet,
                                     TPolynomCoefficients& EnergyCoeff, TPolynomCoefficients& SigmaCoeff)
{
    SPECTRUM = ThisSpectrum;
    ZOOM = SpectrumZoom(SPECTRUM.Size, ZOOM);
    DrawCalibrationSpectrum();
    // exec blocks until ApplyButtonClick accepts or the dialog is rejected.
    const bool confirmed = exec() == QDialog::Accepted;
    hide();
    if (!confirmed)
        return false;
    if (CoeffSet == 1) {
        EnergyCoeff = COEF_ChvsE;
        SigmaCoeff = COEF_SvsCh;
    } else if (CoeffSet == 2) {
        EnergyCoeff = COEF_VvsE;
        SigmaCoeff = COEF_SvsE;
    }
    return true;
}

void TCalibrationToolForm::OpenSpectrumButtonClick()
{
    // The folder of the last spectrum opened is offered again, otherwise the working folder.
    const QString folder = m_spectrumFolder.isEmpty() ? QDir::currentPath() : m_spectrumFolder;
    const QString file = Prompts().openFileName(
        Translator1.translate(QStringLiteral("Open")), folder, Translator1.translate(QStringLiteral("Spectrum text files (*.txt)|*.txt|All files (*.*)|*.*")));
    if (file.isEmpty())
        return;
    m_spectrumFolder = QFileInfo(file).absolutePath();
    uint8_t kind = SpectrumFileUnknown;
    TSpectrumReadFailure failure;
    // Read into a copy: a refused file leaves the spectrum shown as it was.
    auto spectrum = std::make_unique<TCalSpectrum>(SPECTRUM);
    if (!ReadSpectrumTextFile(file, kind, *spectrum, &failure)) {
        Prompts().messageBox(windowTitle(), SpectrumReadFailureText(failure, QFileInfo(file).fileName()),
                             PromptKind::Error, pbOk);
        return;
    }
    SPECTRUM = *spectrum;
    // The file kind picks the title and the zoom; an unknown kind keeps both as they were.
    switch (kind) {
    case SpectrumFileZemt:
        setWindowTitle(QStringLiteral("Calibration - ZEMT"));
        ZOOM = SpectrumZoom(SPECTRUM.Size, ZOOM);
        break;
    case SpectrumFileVerdanta:
        setWindowTitle(QStringLiteral("Calibration - Verdanta"));
        ZOOM = 5;
        break;
    case SpectrumFileBeltrix:
        setWindowTitle(QStringLiteral("Calibration - BELTRIX73xx"));
        // Spreads the channels over the 1024-pixel spectrum box: 512 channels give a zoom of 2.
        ZOOM = 1024.0 / SPECTRUM.Size; // the reader gives at least one channel
        break;
    default: break;
    }
    DrawCalibrationSpectrum();
}

void TCalibrationToolForm::OpenLibButtonClick()
{
    const QString folder = m_libraryFolder.isEmpty() ? QDir::currentPath() : m_libraryFolder;
    // Suggests NaI_Library.txt in the last library folder.
    const QString file =
        Prompts().openFileName(Translator1.translate(QStringLiteral("Open")), QDir(folder).filePath(QStringLiteral("NaI_Library.txt")),
                               Translator1.translate(QStringLiteral("NaI library files (*.txt)|*.txt")));
    if (file.isEmpty())
        return;
    QString name = file;
    // A chosen name that does not exist is tried again with the extension .txt added.
    if (!QFileInfo::exists(name))
        name = WithDefaultExtension(name, QStringLiteral("txt"));
    auto library = std::make_unique<TNuclideList>();
    // On failure nothing changes: not the list, the box or the remembered folder.
    if (!LoadCalibrationLibrary(name, *library))
        return;
    m_libraryFolder = QFileInfo(name).absolutePath();
    NUCLIDELIST = *library;
    LibListBox->clear();
    // The translated unit text carries the closing parenthesis itself.
    const QString kev = Translator1.translate(QStringLiteral("keV)"));
    for (int k = 0; k < NUCLIDELIST.Size; ++k)
        LibListBox->addItem(CalibrationLibraryText(NUCLIDELIST.List[size_t(k)], kev));
    // An empty list alone would not tell a file of other lines from a library without entries.
    if (NUCLIDELIST.Size == 0)
        Prompts().messageBox(windowTitle(),
                             Translator1.translate(QStringLiteral("%1 holds no nuclide that could be read."))
                                 .arg(QFileInfo(name).fileName()),
                             PromptKind::Warning, pbOk);
}

// The left button sets the start marker and the right button the end marker. X is turned into a
// channel by dividing by ZOOM and rounding: with ZOOM 2, X = 101 gives 50.5, which rounds to 50 in
// the default rounding mode.
void TCalibrationToolForm::SpectrumPaintBoxMouseDown(Qt::MouseButton Button, int X)
{
    const int32_t marker1 = MARKER1;
    const int32_t marker2 = MARKER2;
    const int32_t channel = int32_t(std::nearbyint(X / ZOOM));
    if (Button == Qt::LeftButton)
        MARKER1 = channel;
    else if (Button == Qt::RightButton)
        MARKER2 = channel;
    else
        return;
    // A click that would put the end before the start restores both markers, so the region stays
    // as it was.
    if (MARKER2 < MARKER1) {
        MARKER1 = marker1;
        MARKER2 = marker2;
    }
    UpdateRoi();
}

void TCalibrationToolForm::RoiShiftLeftButtonClick()
{
    // Moves the whole region one channel left, keeping its width, until its start reaches channel
    // 0.
    if (MARKER1 > 0) {
        --MARKER1;
        --MARKER2;
    }
    UpdateRoi();
}

void TCalibrationToolForm::RoiShiftRightButtonClick()
{
    // Moves the region right until its end reaches the last channel.
    if (MARKER2 < SPECTRUM.Size - 1) {
        ++MARKER1;
        ++MARKER2;
    }
    UpdateRoi();
}

void TCalibrationToolForm::BiggerRoiButtonClick()
{
    // Grows the region at its right end only.
    if (MARKER2 < SPECTRUM.Size - 1)
        ++MARKER2;
    UpdateRoi();
}

void TCalibrationToolForm::SmallerRoiButtonClick()
{
    // Shrinks from the left, keeping MARKER1 at least one channel below MARKER2.
    if (MARKER1 < MARKER2 - 1)
        ++MARKER1;
    UpdateRoi();
}

void TCalibrationToolForm::UpdateRoi()
{
    // Schedules the repaint first; the paint itself comes later and draws the new markers.
    DrawCalibrationSpectrum();
    // The order matters: NETROI is made from the ROI just extracted, and the peak is measured on
    // NETROI.
    ExtractSubSpectrum(MARKER1, MARKER2, SPECTRUM, ROI);
    SubtractLinearBaseline(ROI, NETROI);
    // Fewer than 3 channels have no baseline and hold no peak; a net region without counts has no
    // position. The position and sigma of an earlier region then stay, but are not taken as a point.
    m_peakFound = false;
    if (ROI.Size >= 3) {
        try {
            // MEAN counts from the region's first channel; ROI.Offset must be added for a spectrum
            // channel.
            PeakPositionAndSigma(NETROI, MEAN, SIGMA);
            m_peakFound = true;
        } catch (const EMathError&) {
        }
    }
    DrawPeakView();
}

void TCalibrationToolForm::DrawPeakView()
{
    PeakPaintBox->update();
    int32_t index = -1;
    int32_t netMax = 0;
    FindPeakMaximum(NETROI, index, netMax);
    // The peak box is repainted in any case; the three edits change only for a found peak with a
    // positive net maximum.
    if (!m_peakFound || netMax <= 0 || ROI.Size <= 0)
        return; // the edits keep what they showed
    // With an Offset of 640 and a MEAN of 21.7, the peak lies at channel 661.7.
    const double position = ROI.Offset + MEAN;
    PeakPositionEdit->setText(FloatToStr(position));
    PeakWidthEdit->setText(FloatToStr(SIGMA));
    FWHMEdit->setText(FloatToStr(FwhmPercent(position, SIGMA)));
}

void TCalibrationToolForm::LibListBoxDblClick()
{
    const int index = LibListBox->currentRow();
    // The current row is -1 when nothing is current.
    if (index < 0 || index >= NUCLIDELIST.Size)
        return;
    // Without a found peak, MEAN and SIGMA may belong to an earlier region, so no point is taken.
    if (!m_peakFound) {
        Prompts().messageBox(windowTitle(),
                             Translator1.translate(QStringLiteral("Mark a region of interest around a peak first.")),
                             PromptKind::Warning, pbOk);
        return;
    }
    const TNuclide& nuclide = NUCLIDELIST.List[size_t(index)];
    const int row = CalPointsStringGrid->rowCount();
    CalPointsStringGrid->insertRow(row);
    // The grid holds only texts; readGridRow parses them again for every fit and every paint.
    const QString texts[GridColumnCount] = {nuclide.Name, QString::number(nuclide.Energy), FloatToStr(ROI.Offset + MEAN),
                                            FloatToStr(SIGMA)};
    for (int c = 0; c < GridColumnCount; ++c)
        CalPointsStringGrid->setItem(row, c, new QTableWidgetItem(texts[c]));
    // The fits are redone from the whole grid, not only from the new row.
    CalculateRegressions();
    DrawCalibrationSpectrum();
    DrawRegressionView();
}

void TCalibrationToolForm::CalPointsStringGridClick()
{
    DrawCalibrationSpectrum();
    DrawRegressionView();
}

void TCalibrationToolForm::CalPointsStringGridDblClick(int Row)
{
    if (Row < 0 || Row >= CalPointsStringGrid->rowCount())
        return;
    CalPointsStringGrid->removeRow(Row);
    CalculateRegressions();
    DrawCalibrationSpectrum();
    DrawRegressionView();
}

void TCalibrationToolForm::ClearCalPointsButtonClick()
{
    CalPointsStringGrid->setRowCount(0);
    CalculateRegressions();
    DrawCalibrationSpectrum();
    DrawRegressionView();
}

void TCalibrationToolForm::LinLogCheckBoxClick() { DrawCalibrationSpectrum(); }

void TCalibrationToolForm::ApplyButtonClick() { accept(); }

// Keeps RESULTS_VALID and the OK button in step.
void TCalibrationToolForm::setResultsValid(bool Valid)
{
    RESULTS_VALID = Valid;
    ApplyButton->setEnabled(Valid);
}

void TCalibrationToolForm::CalculateRegressions()
{
    ResultsMemo->clear();
    const int n = CalPointsStringGrid->rowCount();
    // Until all six fits stand, the coefficients do not belong to the points shown.
    setResultsValid(false);
    // With fewer than two points the results stay invalid and the memo stays empty.
    if (n < 2)
        return;
    std::vector<TCalibrationPoint> points;
    // Only the first nine rows go into the fits; further rows are still shown and drawn.
    for (int row = 0; row < n && row < 9; ++row) {
        TCalibrationPoint point;
        QString bad;
        int column = 0;
        // The first unreadable row stops the fits with a message that gives the row counted from 1
        // and the column heading.
        if (!readGridRow(CalPointsStringGrid, row, point, bad, column)) {
            // The heading item exists, set by setHorizontalHeaderLabels in the constructor.
            const QString heading = CalPointsStringGrid->horizontalHeaderItem(column)->text();
            ShowException(ZemtError(Translator1.translate(QStringLiteral("Calibration point %1, %2: '%3' is not a valid "
                                                                         "floating point value"))
                                        .arg(row + 1)
                                        .arg(heading, bad)));
            return;
        }
        points.push_back(point);
    }
    TRegressionResults results;
    try {
        CalculateRegressionFits(points, SPECTRUM, results);
    } catch (const EMathError& e) {
        // A failed fit is shown and the results stay invalid.
        ShowException(e);
        return;
    }
    // The coefficients are taken only after all fits have succeeded, so a failure keeps the
    // earlier sets.
    COEF_EvsCh = results.Coefficients[rfEvsCh];
    COEF_SvsCh = results.Coefficients[rfSvsCh];
    COEF_ChvsE = results.Coefficients[rfChvsE];
    COEF_EvsV = results.Coefficients[rfEvsV];
    COEF_VvsE = results.Coefficients[rfVvsE];
    COEF_SvsE = results.Coefficients[rfSvsE];
    setResultsValid(true);
    ResultsMemo->setPlainText(RegressionReport(SPECTRUM, results, Translator1.domain()).join(QLatin1Char('\n')));
}

// Only schedules a repaint; paintSpectrum draws it.
void TCalibrationToolForm::DrawCalibrationSpectrum() { SpectrumPaintBox->update(); }

void TCalibrationToolForm::DrawRegressionView() { RegressionPaintBox->update(); }

// Rows that do not read are skipped. Selected is therefore an index into the returned vector, not
// a grid row: with row 2 selected and row 1 unreadable it is 1. It is -1 when nothing is selected.
std::vector<TCalibrationPoint> TCalibrationToolForm::gridPoints(int& Selected) const
{
    std::vector<TCalibrationPoint> points;
    Selected = -1;
    const int current = CalPointsStringGrid->selectionModel()->hasSelection() ? CalPointsStringGrid->currentRow() : -1;
    for (int row = 0; row < CalPointsStringGrid->rowCount(); ++row) {
        TCalibrationPoint point;
        QString bad;
        int column = 0;
        if (!readGridRow(CalPointsStringGrid, row, point, bad, column))
            continue; // drawn once it reads; the fits report it
        if (row == current)
            Selected = int(points.size());
        points.push_back(point);
    }
    return points;
}

// The :: prefix calls the free drawing routine of that name, not this member.
void TCalibrationToolForm::paintSpectrum(QPainter& Canvas)
{
    int selected = -1;
    std::vector<double> positions;
    for (const TCalibrationPoint& p : gridPoints(selected))
        positions.push_back(p.Position);
    ::DrawCalibrationSpectrum(Canvas, SpectrumPaintBox->width(), SpectrumPaintBox->height(), SPECTRUM, MARKER1, MARKER2,
                              ZOOM, LinLogCheckBox->isChecked(), positions, selected);
}

void TCalibrationToolForm::paintPeak(QPainter& Canvas)
{
    ::DrawPeakView(Canvas, PeakPaintBox->width(), PeakPaintBox->height(), ROI, NETROI, MEAN, SIGMA, m_peakFound);
}

// Draws with the channel coefficients of the last fits that succeeded, whether the current results
// are valid or not.
void TCalibrationToolForm::paintRegression(QPainter& Canvas)
{
    int selected = -1;
    const std::vector<TCalibrationPoint> points = gridPoints(selected);
    ::DrawRegressionView(Canvas, RegressionPaintBox->width(), RegressionPaintBox->height(), SPECTRUM, points, selected,
                         COEF_EvsCh, COEF_SvsCh);
}
