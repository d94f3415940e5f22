/*
 * Runs a modal dialog in which the user fits a detector efficiency curve to calibration points and
 * edits its parameters. GetEfficiencyCurveFromSpectrum turns the found peaks of a spectrum into
 * points, fills the grid and the edits, shows the dialog and, on OK, copies the working
 * calibration RCal back to the caller with the cut point and gain taken from their edits. Grid
 * edits, the peak editor, Calibrate and Open each change CalPoints or RCal and then redraw. The
 * m_filling flag marks programmatic fills so that the change handlers skip them. The curve is
 * rendered once into the image m_curve, and each paint copies that image and overlays the cursor
 * line.
 */
#include "TEfficiencyForm.h"

#include "Application.h"
#include "CurveFit.h"
#include "Exceptions.h"
#include "Format.h"
#include "GammaToolsFont.h"
#include "GridColumns.h"
#include "PaintBox.h"
#include "Prompt.h"
#include "TLibraryForm.h"
#include "TypedDecimalField.h"
#include "ZEMT_Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace {

// Code handed to ShowFileErrorMessage when saving the calibration fails.
constexpr uint8_t ErrorUnableToSave = 19;
// Column order of the grid: the header labels, the texts built in ShowCalPoints and the reads in
// ReadCalPoints all follow it. Columns up to gcEnergy are read-only.
enum GridColumn { gcNuclide, gcEnergy, gcBranch, gcActivity, gcCountRate, GridColumnCount };

// A cell with no item reads as empty text.
QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// A cell's number, typed with "." or ","; 0 when it holds none.
double cellNumber(const QTableWidget* grid, int row, int column)
{
    return DecimalNumber(cellText(grid, row, column)).value_or(0);
}

// Formats a number with precision 6 in general form; every number in the grid and the gain edit is
// shown this way.
QString general6(double v) { return FloatToStrF(v, TFloatFormat::General, 6, 0); }

// A whole number typed by the user; 0 when it is none.
int32_t integerAnswer(const QString& Text)
{
    bool ok = false;
    // Surrounding spaces are ignored. Empty text, a decimal such as "4.5", or a number too large
    // for int gives 0, which the callers treat as invalid.
    const int v = Text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

TEfficiencyForm::TEfficiencyForm(TLibraryForm& LibraryForm, QWidget* parent)
    : QDialog(parent)
    , m_libraryForm(LibraryForm)
{
    setObjectName(QStringLiteral("EfficiencyForm"));
    // Shadows QObject::tr so that every caption goes through Translator1.
    auto tr = [this](const char* text) { return Translator1.translate(QString::fromUtf8(text)); };
    // Returns the widget it was given, so it can wrap a new expression in one assignment.
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    setWindowTitle(tr("Efficiency Calibration"));
    // The size is fixed because every child is placed with absolute setGeometry coordinates.
    setFixedSize(895, 377);
    // Small type, so that the grid's five columns fit beside the curve.
    setFont(GammaToolsFont());

    CurvePaintBox = named(new PaintBox(this), "CurvePaintBox");
    CurvePaintBox->setGeometry(8, 8, 601, 293);
    CurvePaintBox->setCursor(Qt::CrossCursor);
    CurvePaintBox->OnPaint = [this](QPainter& c) { paintCurve(c); };
    // Only the x coordinate matters: it selects the energy shown in CursorInfoEdit and the place
    // of the cursor line.
    CurvePaintBox->OnMouseMove = [this](QMouseEvent* e) { CurvePaintBoxMouseMove(e->position().toPoint().x()); };
    auto* cursorLabel = new QLabel(tr("Cursor"), this);
    cursorLabel->setGeometry(8, 309, 200, 16);
    CursorInfoEdit = named(new QLineEdit(this), "CursorInfoEdit");
    CursorInfoEdit->setGeometry(8, 327, 601, 22);
    CursorInfoEdit->setReadOnly(true);

    CalPointStringGrid = named(new QTableWidget(0, GridColumnCount, this), "CalPointStringGrid");
    CalPointStringGrid->setGeometry(617, 8, 270, 160);
    // Not translated: the grid's headings are the record's field names.
    CalPointStringGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Nuclide"), QStringLiteral("Energy"), QStringLiteral("Branch"), QStringLiteral("Activity"),
         QStringLiteral("Count rate")});
    CalPointStringGrid->verticalHeader()->hide();
    CalPointStringGrid->verticalHeader()->setDefaultSectionSize(20);
    KeepColumnsFitted(CalPointStringGrid);
    // Any key typed in a selected cell starts editing it.
    CalPointStringGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                        | QAbstractItemView::AnyKeyPressed);
    CalPointStringGrid->setSelectionMode(QAbstractItemView::SingleSelection);

    // Puts a caption and, 17 px below the caption's top, a 130 px wide edit at the given spot.
    auto edit = [&](const char* label, const char* name, int x, int top, const QString& text) {
        auto* caption = new QLabel(tr(label), this);
        caption->setGeometry(x, top, 130, 16);
        auto* e = named(new QLineEdit(text, this), name);
        e->setGeometry(x, top + 17, 130, 22);
        return e;
    };
    A1Edit = edit("Parameter A", "A1Edit", 617, 176, QString());
    B1Edit = edit("Parameter B", "B1Edit", 757, 176, QString());
    // These starting texts equal the defaults that editNumber falls back to for the cut point
    // (150) and the gain (0).
    EcutEdit = edit("E cut point", "EcutEdit", 617, 221, QStringLiteral("150"));
    mEdit = edit("Gain < cut point", "mEdit", 757, 221, QStringLiteral("0"));
    // The A and B edits are read through these fields: Changed in the edit handlers, Taken on OK.
    m_parameterA = new TypedDecimalField(A1Edit);
    m_parameterB = new TypedDecimalField(B1Edit);

    OpenButton = named(new QPushButton(tr("Open..."), this), "OpenButton");
    OpenButton->setToolTip(tr("Open an efficiency calibration"));
    SaveButton = named(new QPushButton(tr("Save..."), this), "SaveButton");
    SaveButton->setToolTip(tr("Save the efficiency calibration"));
    AddButton = named(new QPushButton(tr("Peaks..."), this), "AddButton");
    AddButton->setToolTip(tr("Add or remove peaks"));
    CalibrateButton = named(new QPushButton(tr("Calibrate"), this), "CalibrateButton");
    CalibrateButton->setToolTip(tr("Fit the efficiency curve to the points"));
    // Four buttons 64 px wide in one row, 69 px apart, starting at x = 617, 686, 755 and 824.
    int x = 617;
    for (QPushButton* b : {OpenButton, SaveButton, AddButton, CalibrateButton}) {
        b->setGeometry(x, 272, 64, 25);
        x += 69;
    }
    OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    OKButton->setGeometry(807, 344, 80, 25);

    // Each guard skips changes that come from setText or setItem while the form fills itself.
    connect(A1Edit, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            A1EditChange();
    });
    connect(B1Edit, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            B1EditChange();
    });
    // cellChanged also fires for every setItem call in ShowCalPoints, which the m_filling guard
    // filters out.
    connect(CalPointStringGrid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!m_filling)
            CalPointStringGridSetEditText(row, column);
    });
    connect(AddButton, &QPushButton::clicked, this, &TEfficiencyForm::AddButtonClick);
    connect(CalibrateButton, &QPushButton::clicked, this, &TEfficiencyForm::CalibrateButtonClick);
    connect(OpenButton, &QPushButton::clicked, this, &TEfficiencyForm::OpenButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &TEfficiencyForm::SaveButtonClick);
    // The parameters are taken as the user confirms: a text without a number is reported then.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        m_parameterA->Taken();
        m_parameterB->Taken();
        accept();
    });
}

bool TEfficiencyForm::GetEfficiencyCurveFromSpectrum(const TZEMTPeakList& ThisPeakList,
                                                     const TGammaQuantifierResultList& BasicResults,
                                                     int32_t ThisSampleTime, const QString& RadUnit,
                                                     TEfficiencyCalibration& EfficiencyCalibration)
{
    // The dialog works on the copy RCal; the caller's calibration changes only when the user
    // confirms.
    RCal = EfficiencyCalibration;
    const QString warning = Translator1.translate(QStringLiteral("Warning"));

    int32_t time = ThisSampleTime;
    // A sample time of 0 or less is asked for again. A cancelled or non-numeric answer falls back
    // to 3600 s.
    if (time <= 0) {
        QString answer;
        Prompts().inputQuery(Translator1.translate(QStringLiteral("Invalid sample interval!")),
                             Translator1.translate(QStringLiteral("Enter correct interval [sec.]")), answer);
        time = integerAnswer(answer);
        if (time <= 0) {
            Prompts().messageBox(warning, Translator1.translate(QStringLiteral("Invalid input - interval set to 3600 sec.")),
                                 PromptKind::Warning, pbOk);
            time = 3600;
        }
    }

    QString answer;
    Prompts().inputQuery(Translator1.translate(QStringLiteral("Source activity")),
                         Translator1.translate(QStringLiteral("Enter reference activity [")) + RadUnit + QLatin1Char(']'),
                         answer); // a cancelled query counts as the same (empty) answer
    // Only a whole positive number is accepted: "2.5", an empty answer or a cancel all give 1000.
    int32_t activity = integerAnswer(answer);
    if (activity <= 0) {
        Prompts().messageBox(warning,
                             Translator1.translate(QStringLiteral("Invalid input - reference activity set to 1000 "))
                                 + RadUnit,
                             PromptKind::Warning, pbOk);
        activity = 1000;
    }

    CalPoints = TCalPointList();
    // Bounded by both lists' sizes, so a shorter result list leaves the later peaks unused.
    const int peaks = std::min<int>(ThisPeakList.Size, MaxPeakListSize);
    for (int j = 0; j < peaks && j < BasicResults.Size; ++j) {
        // Only found peaks become points, so a point's index can differ from its peak's index.
        if (BasicResults.Peak[size_t(j)].Status != gpsFound)
            continue;
        const TZEMTPeak& peak = ThisPeakList.Peak[size_t(j)];
        TCalPoint& point = CalPoints.Point[size_t(CalPoints.Size++)];
        point.Name = peak.Name.left(CalPointNameLength);
        point.Energy = peak.Energy;
        // The peak's probability is in percent and the point's branch is a fraction: 85.1 becomes
        // 0.851.
        point.Branch = double(peak.Probability) / 100;
        // Counts per second: 7200 net counts over 3600 s give 2.
        point.CountRate = double(BasicResults.Peak[size_t(j)].NetCounts) / time;
        // Every point gets the same reference activity.
        point.Activity = activity;
    }

    ShowCalPoints();
    ShowEfficiencyParameters();
    DrawEfficiencyCurve();
    const bool confirmed = exec() == QDialog::Accepted;
    // hide runs on both paths so that the dialog is gone before the caller goes on.
    hide();
    if (!confirmed)
        return false;
    // Cut point and gain come from their edits at this moment, so values typed without pressing
    // Calibrate still reach the caller; text that is not a number gives 0 and 150.
    RCal.m = float(editNumber(mEdit, 0));
    RCal.Ecut = float(editNumber(EcutEdit, 150));
    EfficiencyCalibration = RCal;
    return true;
}

double TEfficiencyForm::editNumber(QLineEdit* Edit, double Default) const
{
    // Falls back to Default when the text holds no number: an EcutEdit holding "abc" yields 150.
    return DecimalNumber(Edit->text()).value_or(Default);
}

void TEfficiencyForm::A1EditChange()
{
    // RCal.A0 changes, and the curve is redrawn, only when Changed yields a value; otherwise A0
    // keeps its last value.
    if (const std::optional<double> v = m_parameterA->Changed()) {
        RCal.A0 = float(*v);
        DrawEfficiencyCurve();
    }
}

void TEfficiencyForm::B1EditChange()
{
    if (const std::optional<double> v = m_parameterB->Changed()) {
        RCal.B0 = float(*v);
        DrawEfficiencyCurve();
    }
}

void TEfficiencyForm::ShowEfficiencyParameters()
{
    // The edits are the calibration's source: A0 and B0 come back from their texts, rounded to 6
    // decimals, also when a text stays the same.
    m_filling = true;
    A1Edit->setText(FloatToStrF(RCal.A0, TFloatFormat::Fixed, 6, 6));
    B1Edit->setText(FloatToStrF(RCal.B0, TFloatFormat::Fixed, 6, 6));
    mEdit->setText(general6(RCal.m));
    m_filling = false;
    // Called after m_filling is cleared, because the guard would otherwise block them.
    A1EditChange();
    B1EditChange();
}

void TEfficiencyForm::ShowCalPoints()
{
    m_filling = true;
    // Guards against a negative Size and caps the rows at MaxCalPoints.
    const int n = std::clamp<int32_t>(CalPoints.Size, 0, MaxCalPoints);
    CalPointStringGrid->setRowCount(n);
    for (int k = 0; k < n; ++k) {
        const TCalPoint& p = CalPoints.Point[size_t(k)];
        // Energy is shown rounded to whole keV, so 661.657 appears as "662". After any grid edit,
        // ReadCalPoints stores 662.
        const QString texts[GridColumnCount] = {p.Name, general6(std::nearbyint(p.Energy)), general6(p.Branch),
                                                general6(p.Activity), general6(p.CountRate)};
        for (int c = 0; c < GridColumnCount; ++c) {
            // setItem hands the item to the grid, which owns it from then on.
            auto* item = new QTableWidgetItem(texts[c]);
            // Nuclide and energy cannot be edited and are shaded with the button colour; branch,
            // activity and count rate stay editable.
            if (c <= gcEnergy) {
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setBackground(palette().button());
            }
            CalPointStringGrid->setItem(k, c, item);
        }
    }
    m_filling = false;
}

void TEfficiencyForm::ReadCalPoints()
{
    // Rebuilds every point from the grid: an empty or non-numeric cell becomes 0, and the point
    // count becomes the row count capped at MaxCalPoints.
    const int rows = std::min(CalPointStringGrid->rowCount(), MaxCalPoints);
    for (int k = 0; k < rows; ++k) {
        TCalPoint& p = CalPoints.Point[size_t(k)];
        p.Name = cellText(CalPointStringGrid, k, gcNuclide).left(CalPointNameLength);
        p.Energy = cellNumber(CalPointStringGrid, k, gcEnergy);
        p.Branch = cellNumber(CalPointStringGrid, k, gcBranch);
        p.Activity = cellNumber(CalPointStringGrid, k, gcActivity);
        p.CountRate = cellNumber(CalPointStringGrid, k, gcCountRate);
    }
    CalPoints.Size = rows;
}

void TEfficiencyForm::CalPointStringGridSetEditText(int, int)
{
    // The whole grid is re-read on every change, so the row and column of the edited cell are not
    // needed.
    ReadCalPoints();
    DrawEfficiencyCurve();
}

bool TEfficiencyForm::SamePeak(const TZEMTPeak& A, const TZEMTPeak& B)
{
    // Name, energy and probability must all match exactly for a peak to keep its old point.
    return A.Name == B.Name && A.Energy == B.Energy && A.Probability == B.Probability;
}

void TEfficiencyForm::AddButtonClick()
{
    // The peak list editor holds at most 7 peaks; the points come from such lists.
    TZEMTPeakList before;
    // Rebuilds the peak list from the grid, converting back to peak units: names cut to 5
    // characters, energy 661.657 rounded to 662 and kept within 0..65535, branch 0.851 turned into
    // 85.1 percent.
    const int rows = std::min(CalPointStringGrid->rowCount(), MaxPeakListSize);
    for (int k = 0; k < rows; ++k) {
        TZEMTPeak& peak = before.Peak[size_t(k)];
        peak.Name = cellText(CalPointStringGrid, k, gcNuclide).left(5);
        peak.Energy = uint16_t(std::clamp(std::nearbyint(cellNumber(CalPointStringGrid, k, gcEnergy)), 0.0, 65535.0));
        peak.Probability = float(cellNumber(CalPointStringGrid, k, gcBranch) * 100);
    }
    before.Size = uint8_t(rows);
    // The points at this moment, indexed like the rows of before, so a matched peak can get back
    // its point.
    const TCalPointList kept = CalPoints;

    TZEMTPeakList after = before;
    // The library form edits the list in place, starting from the current peaks.
    m_libraryForm.GetPeakList(after);

    TCalPointList points;
    const int n = std::min<int>(after.Size, MaxPeakListSize);
    for (int j = 0; j < n; ++j) {
        const TZEMTPeak& peak = after.Peak[size_t(j)];
        TCalPoint& point = points.Point[size_t(j)];
        int same = -1;
        // The first match wins, so a duplicated peak maps to its earliest row.
        for (int k = 0; k < before.Size && same < 0; ++k)
            if (SamePeak(peak, before.Peak[size_t(k)]))
                same = k;
        // same must also lie within kept, because the grid can have more rows than stored points.
        if (same >= 0 && same < kept.Size) {
            point = kept.Point[size_t(same)];
        } else {
            point.Name = peak.Name;
            point.Energy = peak.Energy;
            point.Branch = double(peak.Probability) / 100;
            // A new peak gets 1 as its count rate and activity until the user types real values in
            // the grid.
            point.CountRate = 1;
            point.Activity = 1;
        }
    }
    points.Size = n;
    CalPoints = points;
    DrawEfficiencyCurve();
    // Drawn first, then the grid is rebuilt under m_filling, so the rebuild does not trigger a
    // re-read.
    ShowCalPoints();
}

void TEfficiencyForm::CalibrateButtonClick() { CalculateEfficiencyCalibration(); }

void TEfficiencyForm::CalculateEfficiencyCalibration()
{
    // Cut point, gain and grid points are all read before fitting, so the fit uses what is on
    // screen.
    RCal.Ecut = float(editNumber(EcutEdit, 150));
    RCal.m = float(editNumber(mEdit, 0));
    ReadCalPoints();
    try {
        CalculateEfficiencyCurve(CalPoints, RCal);
    } catch (const EMathError& e) {
        // After a math error the message is shown and the edits and the curve are left as they
        // were.
        ShowException(e);
        return;
    }
    // Shows the fitted A0 and B0, which then come back from the edits rounded to 6 decimals.
    ShowEfficiencyParameters();
    DrawEfficiencyCurve();
}

void TEfficiencyForm::OpenButtonClick()
{
    // Starts in the folder of the last file opened or saved, or in the current folder the first
    // time.
    const QString folder = m_folder.isEmpty() ? QDir::currentPath() : m_folder;
    const QString file = Prompts().openFileName(
        Translator1.translate(QStringLiteral("Open")), folder, Translator1.translate(QStringLiteral("Detector efficiency calibrations (*.rcal)|*.rcal")));
    if (file.isEmpty())
        return;
    QString name = file;
    // A name that does not exist as typed is tried with the rcal extension added.
    if (!QFileInfo::exists(name))
        name = WithDefaultExtension(name, QStringLiteral("rcal"));
    // The folder is remembered even when the name is then rejected below.
    m_folder = QFileInfo(name).absolutePath();
    // A name that is not taken as an efficiency calibration file is dropped without a message.
    if (!IsEfficiencyCalibrationFileName(name))
        return;
    try {
        LoadEfficiencyCalibrationFile(name, RCal);
    } catch (const EInOutError& e) {
        ShowException(e);
        return;
    }
    // Refreshes the A, B and gain edits from the loaded RCal; the cut point edit keeps its text.
    ShowEfficiencyParameters();
    DrawEfficiencyCurve();
}

void TEfficiencyForm::SaveButtonClick()
{
    const QString folder = m_folder.isEmpty() ? QDir::currentPath() : m_folder;
    const QString file = Prompts().saveFileName(
        Translator1.translate(QStringLiteral("Save")), folder, Translator1.translate(QStringLiteral("Detector efficiency calibrations (*.rcal)|*.rcal")),
        QStringLiteral("rcal"), ReplaceQuestion::ByCaller);
    if (file.isEmpty())
        return;
    // The dialog gave a name typed without an extension the default one.
    const QString& name = file;
    m_folder = QFileInfo(name).absolutePath();
    // The overwrite question defaults to No, and any answer other than Yes cancels the save.
    if (QFileInfo::exists(name)
        && Prompts().messageBox(QStringLiteral("Save file"), QStringLiteral("File already exists, overwrite?"),
                                PromptKind::Warning, pbYes | pbNo | pbDefaultNo)
               != pbYes)
        return;
    // Saves RCal as it stands: A0 and B0 follow their edits, but the cut point and gain are only
    // as set by the last Calibrate or load, not by the current edit texts.
    const TWholeFileResult saved = SaveEfficiencyCalibrationFile(name, RCal);
    if (!saved)
        ShowFileErrorMessage(ErrorUnableToSave, name, saved.Reason);
}

void TEfficiencyForm::DrawEfficiencyCurve()
{
    renderCurve();
    // m_cursorX = -1 means no line is drawn; the next mouse move sets it again.
    m_cursorX = -1; // a new picture holds no cursor line; the next mouse move draws one
    CurvePaintBox->update();
}

void TEfficiencyForm::renderCurve()
{
    const QSize size = CurvePaintBox->size();
    // The image always matches the box's current size and is created anew for each render.
    m_curve = QImage(size, QImage::Format_RGB32);
    // The leading :: below calls the free DrawEfficiencyCurve, not this class's member of the same
    // name.
    QPainter canvas(&m_curve);
    canvas.setFont(CurvePaintBox->font());
    ::DrawEfficiencyCurve(canvas, size.width(), size.height(), RCal, CalPoints);
}

void TEfficiencyForm::CurvePaintBoxMouseMove(int X)
{
    const int w = CurvePaintBox->width();
    // Stored for paintCurve, which draws the line at this x; update only schedules that repaint.
    m_cursorX = X;
    CurvePaintBox->update();
    // The energy comes from the x position relative to the box width, and the efficiency shown is
    // computed from RCal at that energy.
    const int32_t energy = EfficiencyCursorEnergy(X, w);
    CursorInfoEdit->setText(QString::number(energy) + QLatin1Char(' ') + Translator1.translate(QStringLiteral("keV"))
                            + QStringLiteral("; ") + FloatToStrF(GetEfficiency(energy, RCal), TFloatFormat::Fixed, 4, 4)
                            + QStringLiteral(" cps/(Bq/kg)"));
}

void TEfficiencyForm::paintCurve(QPainter& Canvas)
{
    // When the box size differs from the image, for example on the first paint, the image is
    // rendered again so that it never has a stale size.
    if (m_curve.size() != CurvePaintBox->size())
        renderCurve();
    Canvas.drawImage(0, 0, m_curve);
    // Skips the line when no cursor is set (-1) or when the stored x lies outside the image.
    if (m_cursorX >= 0 && m_cursorX < m_curve.width()) {
        // The line inverts what lies under it, as the cursor of a drawing program does.
        Canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
        Canvas.setPen(QPen(Qt::black, 1));
        Canvas.drawLine(m_cursorX, 0, m_cursorX, m_curve.height() - 1);
    }
}
