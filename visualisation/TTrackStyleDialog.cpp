/*
 * Edits one track's drawing style in a modal dialog. EditTrackStyle copies the track's Style into
 * the working copy TrackStyle and runs exec; showEvent fills every list and field from that copy,
 * and each control's handler writes its change back into TrackStyle and repaints the sample. On OK
 * the scale bounds are taken unless auto-scaling, ConfirmTrackStyle applies the chosen smoothing
 * and integral entries, and the result goes onto the track and into the style cache passed in, or
 * DMStyleConfig without one. Cancel leaves the track as it was; m_filling keeps the scale handlers
 * out while code fills the fields.
 */
#include "TTrackStyleDialog.h"

#include "Format.h"
#include "NamedWidget.h"
#include "TypedDecimalField.h"
#include "ZEMT_Diagram.h"
#include "ZEMT_TrackStyleDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

namespace {
// The sample box: paints through the dialog.
class SampleBox : public QWidget {
public:
    // Forwards painting to a callback, so the dialog draws the sample from its current working
    // copy; as the dialog's child it is destroyed with the dialog the callback captures.
    SampleBox(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), m_paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

// A 16 by 12 swatch of the color with a black frame; the rectangle ends at width - 1 and height -
// 1 so its right and bottom edges fall inside the pixmap.
QIcon colorIcon(int32_t color)
{
    QPixmap swatch(16, 12);
    swatch.fill(ColorFromTColor(color));
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    return QIcon(swatch);
}


// The form's geometry: client area 400 by 320, rows 22 high with 5 between.
constexpr int FieldHeight = 22;
constexpr int Gap = 5;
// Top of the first field row on both sides; captions sit one field height above it, at 88.
constexpr int FirstRow = 110;
constexpr int LeftColumn = 50;
constexpr int LeftWidth = 138;
constexpr int RightColumn = 250;
constexpr int RightWidth = 130;
constexpr int CaptionColumn = 20;

} // namespace

// cache may be null; EditTrackStyle then stores into DMStyleConfig on OK.
TTrackStyleDialog::TTrackStyleDialog(QWidget* parent, TDMStyleConfig* cache)
    : QDialog(parent), m_cache(cache)
{
    setObjectName(QStringLiteral("TrackStyleDialog"));
    setWindowTitle(Trans.translate(QStringLiteral("Track Style")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    TrackOriginLabel = named(new QLabel(Trans.translate(QStringLiteral("Track Origin / Info")), this), "TrackOriginLabel");
    TrackOriginMemo = named(new QPlainTextEdit(this), "TrackOriginMemo");
    TrackOriginMemo->setReadOnly(true);

    LineStyleLabel = named(new QLabel(Trans.translate(QStringLiteral("Line Style")), this), "LineStyleLabel");
    LineColorBox = named(new QComboBox(this), "LineColorBox");
    // Each entry keeps its color as item data, which ChangeLineColor reads and
    // InitTRackStyleDialog searches with findData.
    for (const TNamedColor& c : StandardColors())
        LineColorBox->addItem(colorIcon(c.Color), QLatin1String(c.Name), int(c.Color));
    LineWidthComboBox = named(new QComboBox(this), "LineWidthComboBox");
    LineStyleComboBox = named(new QComboBox(this), "LineStyleComboBox");
    LineStylePaintBoxBevel = named(new QFrame(this), "LineStylePaintBoxBevel");
    LineStylePaintBoxBevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // A child of the bevel frame, placed 2 pixels inside it by layoutControls.
    LineStylePaintBox =
        named(new SampleBox(LineStylePaintBoxBevel, [this](QPainter& canvas) { PaintLineStyleBox(canvas); }),
              "LineStylePaintBox");
    SmoothingRangeEdit = named(new QComboBox(this), "SmoothingRangeEdit");

    ScaleLabel = named(new QLabel(Trans.translate(QStringLiteral("Scale Y-axis")), this), "ScaleLabel");
    QFont bold = font();
    bold.setBold(true);
    ScaleLabel->setFont(bold);
    LineStyleLabel->setFont(bold);
    ScaleMaxLabel = named(new QLabel(Trans.translate(QStringLiteral("Max.")), this), "ScaleMaxLabel");
    ScaleMinLabel = named(new QLabel(Trans.translate(QStringLiteral("Min.")), this), "ScaleMinLabel");
    ScaleMaxEdit = named(new QLineEdit(this), "ScaleMaxEdit");
    ScaleMinEdit = named(new QLineEdit(this), "ScaleMinEdit");
    // The scale edits go through TypedDecimalField: filled by Show, read back by Changed, and
    // marked by Taken on OK.
    m_scaleMaximum = new TypedDecimalField(ScaleMaxEdit);
    m_scaleMinimum = new TypedDecimalField(ScaleMinEdit);
    ScaleMaxUnitLabel = named(new QLabel(this), "ScaleMaxUnitLabel");
    ScaleMinUnitLabel = named(new QLabel(this), "ScaleMinUnitLabel");
    // The track's unit comes from the data file: shown as written, never taken for markup.
    for (QLabel* unit : {ScaleMaxUnitLabel, ScaleMinUnitLabel})
        unit->setTextFormat(Qt::PlainText);
    AutoScaleBevel = named(new QFrame(this), "AutoScaleBevel");
    AutoScaleBevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    AutoScaleCheckBox = named(new QCheckBox(Trans.translate(QStringLiteral("Auto-Scale")), AutoScaleBevel), "AutoScaleCheckBox");
    AxisPositionRadioGroup =
        named(new QGroupBox(Trans.translate(QStringLiteral("Y-axis Position")), this), "AxisPositionRadioGroup");
    AxisLeftButton = named(new QRadioButton(Trans.translate(QStringLiteral("left")), AxisPositionRadioGroup), "AxisLeftButton");
    AxisRightButton = named(new QRadioButton(Trans.translate(QStringLiteral("right")), AxisPositionRadioGroup), "AxisRightButton");
    auto* axisLayout = new QHBoxLayout(AxisPositionRadioGroup);
    axisLayout->setContentsMargins(8, 0, 8, 0);
    axisLayout->addWidget(AxisLeftButton);
    axisLayout->addWidget(AxisRightButton);
    CalculateIntegralBox = named(new QComboBox(this), "CalculateIntegralBox");

    OKButton = named(new QPushButton(Trans.translate(QStringLiteral("OK")), this), "OKButton");
    CancelButton = named(new QPushButton(Trans.translate(QStringLiteral("Cancel")), this), "CancelButton");
    // Enter presses OK.
    OKButton->setDefault(true);

    layoutControls();

    connect(LineColorBox, &QComboBox::activated, this, &TTrackStyleDialog::ChangeLineColor);
    connect(LineWidthComboBox, &QComboBox::activated, this, &TTrackStyleDialog::ChangeLineWidth);
    // The smoothing and integral boxes only reread the width list and repaint the sample; their
    // choices are read once, on OK, by chosenSmoothRange and chosenCalculateIntegral.
    connect(SmoothingRangeEdit, &QComboBox::activated, this, &TTrackStyleDialog::ChangeLineWidth);
    connect(CalculateIntegralBox, &QComboBox::activated, this, &TTrackStyleDialog::ChangeLineWidth);
    connect(LineStyleComboBox, &QComboBox::activated, this, &TTrackStyleDialog::ChangeLineStyle);
    // textChanged also fires when code sets the text; readScaleField ignores those calls while
    // m_filling is set.
    connect(ScaleMaxEdit, &QLineEdit::textChanged, this, &TTrackStyleDialog::ChangeScaleMaximum);
    connect(ScaleMinEdit, &QLineEdit::textChanged, this, &TTrackStyleDialog::ChangeScaleMinimum);
    connect(AutoScaleCheckBox, &QCheckBox::toggled, this, &TTrackStyleDialog::ChangeScaleMode);
    connect(AxisLeftButton, &QRadioButton::clicked, this, &TTrackStyleDialog::ChangeYAxisPosition);
    connect(AxisRightButton, &QRadioButton::clicked, this, &TTrackStyleDialog::ChangeYAxisPosition);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // The bounds are taken as the user confirms, unless auto-scaling discards them.
        if (!TrackStyle.AutoScale) {
            m_scaleMaximum->Taken();
            m_scaleMinimum->Taken();
        }
        // EditTrackStyle compares exec's result with ResultOK; any other result is a cancel.
        done(ResultOK);
    });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(ResultCancel); });
}

TTrackStyleDialog::~TTrackStyleDialog() = default;

void TTrackStyleDialog::layoutControls()
{
    setFixedSize(400, 320);
    TrackOriginMemo->setGeometry(50, 30, 330, 50);
    // The caption ends 2 pixels above the memo's top at 30: y 12, 16 high.
    TrackOriginLabel->setGeometry(50, 30 - 18, 330, 16);

    // A row step of 27 puts the right column's lists at 110, 137 and 164, the 44-high sample bevel
    // at 191 and the smoothing list at 191 + 44 + 5 = 240.
    const int step = FieldHeight + Gap;
    LineStyleLabel->setGeometry(RightColumn, FirstRow - FieldHeight, RightWidth, 18);
    LineColorBox->setGeometry(RightColumn, FirstRow, RightWidth, FieldHeight);
    LineWidthComboBox->setGeometry(RightColumn, FirstRow + step, RightWidth, FieldHeight);
    LineStyleComboBox->setGeometry(RightColumn, FirstRow + 2 * step, RightWidth, FieldHeight);
    const int bevelTop = FirstRow + 3 * step;
    LineStylePaintBoxBevel->setGeometry(RightColumn, bevelTop, RightWidth, 44);
    LineStylePaintBox->setGeometry(2, 2, RightWidth - 4, 44 - 4);
    const int smoothingTop = bevelTop + 44 + Gap;
    SmoothingRangeEdit->setGeometry(RightColumn, smoothingTop, RightWidth, FieldHeight);

    ScaleLabel->setGeometry(CaptionColumn, FirstRow - FieldHeight, LeftWidth, 18);
    ScaleMaxEdit->setGeometry(LeftColumn, FirstRow, LeftWidth, FieldHeight);
    ScaleMinEdit->setGeometry(LeftColumn, FirstRow + step, LeftWidth, FieldHeight);
    for (QLabel* caption : {ScaleMaxLabel, ScaleMinLabel})
        caption->setGeometry(CaptionColumn, caption == ScaleMaxLabel ? FirstRow : FirstRow + step,
                             LeftColumn - CaptionColumn - 2, FieldHeight);
    // Units start 5 pixels right of the edits at 193 and end 5 before the right column: width 250
    // - 193 - 5 = 52.
    const int unitLeft = LeftColumn + LeftWidth + Gap;
    ScaleMaxUnitLabel->setGeometry(unitLeft, FirstRow, RightColumn - unitLeft - Gap, FieldHeight);
    ScaleMinUnitLabel->setGeometry(unitLeft, FirstRow + step, RightColumn - unitLeft - Gap, FieldHeight);
    const int autoTop = FirstRow + 2 * step;
    AutoScaleBevel->setGeometry(LeftColumn, autoTop, LeftWidth, FieldHeight + 2);
    AutoScaleCheckBox->setGeometry(4, 1, LeftWidth - 8, FieldHeight);
    // The auto-scale bevel at 164 is 24 high, so the axis group starts at 164 + 24 + 5 = 193 and
    // the integral list at 193 + 44 + 5 = 242.
    const int axisTop = autoTop + FieldHeight + 2 + Gap;
    AxisPositionRadioGroup->setGeometry(LeftColumn, axisTop, LeftWidth, 2 * FieldHeight);
    CalculateIntegralBox->setGeometry(LeftColumn, axisTop + 2 * FieldHeight + Gap, LeftWidth, FieldHeight);

    // 240 + 22 + 20 = 282; the 36-high buttons end at 318, inside the fixed height of 320.
    const int buttonTop = smoothingTop + FieldHeight + 20;
    // OK spans 220 to 299 and Cancel 100 to 179, 40 pixels apart around the centre at 200.
    OKButton->setGeometry(width() / 2 + 20, buttonTop, 80, 36);
    CancelButton->setGeometry(width() / 2 - 20 - 80, buttonTop, 80, 36);
}

int TTrackStyleDialog::EditTrackStyle(const TZEMT_ModuleID& Device, PTrack DataTrack)
{
    // Without a track the dialog is not shown and the call counts as cancelled.
    if (!DataTrack)
        return ResultCancel;
    // The device is kept as part of the cache entry written on OK.
    m_device = Device;
    ThisTrack = DataTrack;
    setWindowTitle(ThisTrack->TrackValue);
    TrackOriginMemo->clear();
    TrackOriginMemo->setPlainText(ThisTrack->TrackOrigin);
    ScaleMaxUnitLabel->setText(ThisTrack->TrackUnit);
    ScaleMinUnitLabel->setText(ThisTrack->TrackUnit);
    // The working copy: every handler edits it, and the track changes only on OK.
    TrackStyle = ThisTrack->Style;

    const int result = exec();
    if (result != ResultOK)
        return ResultCancel;

    // Completes the working copy with the chosen smoothing and integral entries before it replaces
    // the track's style.
    ConfirmTrackStyle(TrackStyle, *ThisTrack, chosenSmoothRange(), chosenCalculateIntegral());
    ThisTrack->Style = TrackStyle;
    if (TDMStyleConfig* cache = m_cache ? m_cache : DMStyleConfig)
        cache->setStyle(m_device, ThisTrack, ThisTrack->Style);
    return ResultOK;
}

// Filled on every show, so a reopened dialog reflects the current working copy rather than earlier
// choices.
void TTrackStyleDialog::showEvent(QShowEvent* event)
{
    InitTRackStyleDialog();
    QDialog::showEvent(event);
}

void TTrackStyleDialog::InitTRackStyleDialog()
{
    // Set while code fills the fields, so the scale handlers do not take the shown text as user
    // input.
    m_filling = true;
    LineWidthComboBox->clear();
    LineWidthComboBox->addItems(LineWidthTexts());
    LineWidthComboBox->setCurrentIndex(LineWidthEntry(TrackStyle.LineWidth));

    LineStyleComboBox->clear();
    for (const QString& text : LineStyleTexts())
        LineStyleComboBox->addItem(Trans.translate(text));
    LineStyleComboBox->setCurrentIndex(LineStyleEntry(TrackStyle.LineStyle));
    // The working copy holds what the lists show, so OK stores a width or style the lists offer.
    TrackStyle.LineWidth = uint8_t(LineWidthComboBox->currentIndex() + 1);
    TrackStyle.LineStyle = uint8_t(LineStyleComboBox->currentIndex());

    // A color outside the standard list selects no entry; the stored color stays until the user
    // picks one.
    LineColorBox->setCurrentIndex(LineColorBox->findData(int(TrackStyle.LineColor)));
    AutoScaleCheckBox->setChecked(TrackStyle.AutoScale);
    (TrackStyle.YAxisPosition != 0 ? AxisRightButton : AxisLeftButton)->setChecked(true);
    ScaleMaxEdit->setEnabled(!TrackStyle.AutoScale);
    ScaleMinEdit->setEnabled(!TrackStyle.AutoScale);
    // Shown rounded; the stored value changes only when the user edits the text into a number.
    const double maximum = ThisTrack ? ThisTrack->Style.ScaleMaximum : TrackStyle.ScaleMaximum;
    const double minimum = ThisTrack ? ThisTrack->Style.ScaleMinimum : TrackStyle.ScaleMinimum;
    m_scaleMaximum->Show(FloatToStrF(maximum, TFloatFormat::Fixed, 5, 5), maximum);
    m_scaleMinimum->Show(FloatToStrF(minimum, TFloatFormat::Fixed, 5, 5), minimum);

    // Both lists are rebuilt on each show, together with the value holders their entries map to.
    GetSmoothingRange();
    GetCalculateIntegral();
    m_filling = false;
    // Repaints the sample with the style just filled in.
    LineStylePaintBox->update();
}

void TTrackStyleDialog::GetSmoothingRange()
{
    SmoothingRangeEdit->clear();
    m_smoothingValues.clear();
    // Entry n holds range n, from 0 to SmoothingEntryCount - 1; SmoothingEntry maps the stored
    // range to its entry.
    for (int range = 0; range < SmoothingEntryCount; ++range) {
        SmoothingRangeEdit->addItem(SmoothingText(range));
        m_smoothingValues.push_back(std::make_unique<IntegerHolder>(range));
    }
    SmoothingRangeEdit->setCurrentIndex(SmoothingEntry(TrackStyle.SmoothRange));
}

void TTrackStyleDialog::GetCalculateIntegral()
{
    CalculateIntegralBox->clear();
    m_integralValues.clear();
    // Entry 0 stands for false and entry 1 for true.
    for (bool calculate : {false, true}) {
        CalculateIntegralBox->addItem(IntegralText(calculate));
        m_integralValues.push_back(std::make_unique<BooleanHolder>(calculate));
    }
    CalculateIntegralBox->setCurrentIndex(TrackStyle.CalculateIntegral ? 1 : 0);
}

int32_t TTrackStyleDialog::chosenSmoothRange() const
{
    const int entry = SmoothingRangeEdit->currentIndex();
    // A stored range above what the list offers selects no entry: the widest smoothing is kept.
    if (entry < 0 || size_t(entry) >= m_smoothingValues.size())
        return m_smoothingValues.empty() ? 0 : m_smoothingValues.back()->value;
    return m_smoothingValues[size_t(entry)]->value;
}

bool TTrackStyleDialog::chosenCalculateIntegral() const
{
    const int entry = CalculateIntegralBox->currentIndex();
    // With no entry selected the integral is not calculated.
    if (entry < 0 || size_t(entry) >= m_integralValues.size())
        return false;
    return m_integralValues[size_t(entry)]->value;
}

void TTrackStyleDialog::ChangeLineColor()
{
    const int entry = LineColorBox->currentIndex();
    // An entry of -1 (nothing selected) leaves the stored color unchanged; the width and style
    // handlers below do the same.
    if (entry >= 0)
        TrackStyle.LineColor = LineColorBox->itemData(entry).toInt();
    LineStylePaintBox->update();
}

void TTrackStyleDialog::ChangeLineWidth()
{
    const int entry = LineWidthComboBox->currentIndex();
    if (entry >= 0)
        TrackStyle.LineWidth = uint8_t(entry + 1);
    LineStylePaintBox->update();
}

void TTrackStyleDialog::ChangeLineStyle()
{
    const int entry = LineStyleComboBox->currentIndex();
    if (entry >= 0)
        TrackStyle.LineStyle = uint8_t(entry);
    LineStylePaintBox->update();
}

void TTrackStyleDialog::readScaleField(TypedDecimalField* field, double& value)
{
    if (m_filling)
        return;
    // When Changed yields no number, the bound keeps its previous value.
    if (const std::optional<double> number = field->Changed())
        value = *number;
}

void TTrackStyleDialog::ChangeScaleMaximum() { readScaleField(m_scaleMaximum, TrackStyle.ScaleMaximum); }

void TTrackStyleDialog::ChangeScaleMinimum() { readScaleField(m_scaleMinimum, TrackStyle.ScaleMinimum); }

// With auto-scaling the bound edits are disabled, and OK does not take their text.
void TTrackStyleDialog::ChangeScaleMode()
{
    TrackStyle.AutoScale = AutoScaleCheckBox->isChecked();
    ScaleMaxEdit->setEnabled(!TrackStyle.AutoScale);
    ScaleMinEdit->setEnabled(!TrackStyle.AutoScale);
}

// 1 for right and 0 for left, matching the non-zero test that selects the button when the dialog
// is filled.
void TTrackStyleDialog::ChangeYAxisPosition() { TrackStyle.YAxisPosition = AxisRightButton->isChecked() ? 1 : 0; }

// Draws from the working copy, so the sample shows choices not yet confirmed.
void TTrackStyleDialog::PaintLineStyleBox(QPainter& canvas)
{
    DrawLineStyleSample(canvas, LineStylePaintBox->width(), LineStylePaintBox->height(), TrackStyle);
}
