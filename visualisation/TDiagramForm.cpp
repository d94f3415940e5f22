/*
 * Shows a linked list of measurement tracks as a diagram window: a left menu panel with a
 * checkable track list, period pickers, option boxes and output buttons, and a drawing area
 * holding a paint box and a part slider. ShowGraphic finds the data's first and last time stamps,
 * applies the instrument's stored options from the style cache, fills the list and sets the
 * pickers. Every later change of pickers, checks or options writes into the shared TDiagramState
 * and calls Repaint, which only marks the paint box dirty; its next paint redraws a cached picture
 * through State.DrawDiagram. Mouse moves build a crosshair from the plot rectangle the last
 * drawing left in the state, and clicks set a mark, zoom or open the basic data window. Period
 * changes made in several steps run inside a PeriodUpdate, so the pickers are read once at the
 * end.
 */
#include "TDiagramForm.h"

#include "ApiKeySetup.h"
#include "DateTimeFields.h"
#include "Format.h"
#include "ItemViewKeys.h"
#include "MapUnit.h"
#include "NamedWidget.h"
#include "Prompt.h"
#include "TTextExportDialog.h"
#include "TempDataFile.h"
#include "ZEMT_BasicDataView.h"
#include "TTrackStyleDialog.h"
#include "WholePrint.h"
#include "tGRAFIK_Config.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QFileInfo>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimeEdit>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>

namespace {

// The check list of tracks: the mouse and key handlers run after the list has moved its selection, so
// they see the entry the user pressed.
class CheckListBox : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Called with the pressed button after the base class has handled the press; while unset,
    // presses only move the selection.
    std::function<void(Qt::MouseButton)> onMouseDown;
    std::function<void()> onKeyUp;

protected:
    // The base handler runs first so the selection has already moved to the pressed row when
    // onMouseDown asks for it.
    void mousePressEvent(QMouseEvent* event) override
    {
        QListWidget::mousePressEvent(event);
        if (onMouseDown)
            onMouseDown(event->button());
    }
    // Key releases matter because arrow keys move the selection; the callback then treats the new
    // row like a left click.
    void keyReleaseEvent(QKeyEvent* event) override
    {
        QListWidget::keyReleaseEvent(event);
        // Auto-repeat releases are skipped, so holding an arrow key calls onKeyUp once, on the
        // final release, not for every row passed.
        if (onKeyUp && !event->isAutoRepeat())
            onKeyUp();
    }
};

// "Data from" and "Data to" answer a click.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    // Acting on release rather than press lets the user cancel by dragging off the label before
    // letting go.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // Only a left-button release that ends inside the label counts as a click.
        if (onClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick();
    }
};

// Pictograms of the two output buttons, drawn here: the platform's icon themes are not always there.
QIcon printerIcon()
{
    // 28 by 28 pixels, the same as the icon size the constructor gives both output buttons, so the
    // picture is not scaled.
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    // The half-pixel offsets put each one-pixel outline on pixel centres, so antialiasing does not
    // blur it across two pixels.
    p.drawRect(QRectF(8.5, 3.5, 11, 8));      // paper going in
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(3.5, 10.5, 21, 10), 2, 2); // body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7.5, 16.5, 13, 9));     // printed sheet
    p.setPen(QPen(QColor(40, 90, 200), 1));
    p.drawLine(QPointF(9.5, 20), QPointF(18.5, 20));
    p.drawLine(QPointF(9.5, 22.5), QPointF(16.5, 22.5));
    return QIcon(pixmap);
}

QIcon textFileIcon()
{
    // Drawn at the same size as the printer pictogram so both buttons look alike.
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    QPainterPath page;
    page.moveTo(6.5, 2.5);
    page.lineTo(17.5, 2.5);
    page.lineTo(22.5, 7.5);
    page.lineTo(22.5, 25.5);
    page.lineTo(6.5, 25.5);
    page.closeSubpath();
    p.drawPath(page);
    // These two lines draw the folded corner of the page outline traced above.
    p.drawLine(QPointF(17.5, 2.5), QPointF(17.5, 7.5));
    p.drawLine(QPointF(17.5, 7.5), QPointF(22.5, 7.5));
    p.setPen(QPen(QColor(40, 90, 200), 1));
    // Five text lines with alternating lengths: odd rows end at 17, even rows at 20, which gives
    // the page a ragged text look.
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(9, 11.5 + 3 * i), QPointF(i % 2 ? 17 : 20, 11.5 + 3 * i));
    return QIcon(pixmap);
}

// The date and time of a date-time as the locale writes them; a time of exactly midnight is left out.
QString dateTimeText(TDateTime t)
{
    // TDateTime is a day number with the time of day as its fraction.
    const QString date = DiagramDateText(t);
    // A whole number has no fraction and so is exactly midnight: 45000.0 gives the date alone,
    // 45000.5 the date followed by the noon time.
    if (t == std::trunc(t))
        return date;
    return date + QLatin1Char(' ') + DiagramTimeText(t);
}

// Sizes of the menu panel, in pixels.
constexpr int Margin = 5;
// The panel's width is derived from these in ResizeDiagram, so changing a button size changes
// where the drawing area begins.
constexpr int ListButtonWidth = 67;
constexpr int ListButtonHeight = 25;
constexpr int PickerHeight = 25;
constexpr int CheckBoxWidth = 175;
constexpr int CheckBoxHeight = 25;
constexpr int OutputButtonSize = 40;
// Height of the part slider below the diagram; it takes no room while the slider is hidden.
constexpr int TimeSelectBarHeight = 30;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The cursor

TDateTime DiagramTimeAt(const TDiagramState& State, int X, bool ForCursor)
{
    // For the crosshair the span is made positive and at least TrackPartGap, so a zero or reversed
    // period still yields a time; for clicks the signed span is used and an empty period gives the
    // start time.
    const TPixelRect& plot = State.DiagramRect;
    const double span = ForCursor ? std::max(std::fabs(State.SelectedEndTime - State.SelectedStartTime), TrackPartGap)
                                  : State.SelectedEndTime - State.SelectedStartTime;
    const int width = plot.Right - plot.Left;
    // Guards the division below: a collapsed plot or an empty span answers with the period's
    // start.
    if (width <= 0 || span == 0)
        return State.SelectedStartTime;
    // Pixels from the plot's left edge divided by pixels per day. Example: Left 100, Right 500, a
    // span of 2 days and X 300 give 200 / (400 / 2) = 1 day after the start.
    const double offset = (X - plot.Left) / (width / span);
    // The offset is rounded to a millionth of a day, so pixels that differ by less than that
    // return equal times.
    return State.SelectedStartTime + std::nearbyint(offset * 1e6) / 1e6;
}

// Builds everything the paint box needs to draw the crosshair and its text box, without painting;
// the plot rectangle and value scale come from the state the last drawing left.
TDiagramCursor DiagramCursorAt(const TDiagramState& State, int X, int Y, int LineHeight)
{
    TDiagramCursor c;
    const TPixelRect& plot = State.DiagramRect;
    c.X = X;
    c.Y = Y;
    c.Plot = plot;
    // An empty diagram has no period to read a time of.
    c.Visible = State.TrackListRoot && plot.ContainsStrictly(X, Y);
    if (!c.Visible)
        return c;
    // The text box sits 70 pixels above the pointer, or 5 below it when that would leave the top:
    // Y 50 gives a top of 55, Y 200 a top of 130.
    const int top = Y - 70 < 1 ? Y + 5 : Y - 70;
    // The box is 100 by 65 pixels, starting 5 pixels right of the pointer.
    c.Box = QRect(X + 5, top, 100, 65);
    // The box gets a frame only when both grids are off.
    c.Frame = !State.TimeGrid && !State.ValueGrid;
    c.FrameColor = State.LabelColor;
    c.TextColor = ColorFromTColor(State.SelectedTrackHeader.Style.LineColor);
    c.TextBackground = State.BackgroundColor;
    c.LineHeight = LineHeight;
    const TDateTime t = DiagramTimeAt(State, X, true);
    // Linear interpolation with ActualYScaleMin at the plot's bottom edge and ActualYScaleMax at
    // its top. Example: Bottom 400, Top 100, scale 0 to 30 and Y 250 give 0 + 150 × 30 / 300 = 15.
    const double value = State.ActualYScaleMin
        + double(plot.Bottom - Y) * (State.ActualYScaleMax - State.ActualYScaleMin) / double(plot.Bottom - plot.Top);
    // Four text lines: the date, the time, the value with up to 8 digits, and the unit of the
    // cursor track.
    c.Lines = QStringList{DateToStr(t), TimeToStr(t), FloatToStrF(value, TFloatFormat::General, 8, 3),
                          State.SelectedTrackHeader.TrackUnit};
    return c;
}

// ---------------------------------------------------------------------------------------------------------
// The paint box

TDiagramPaintBox::TDiagramPaintBox(TDiagramState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    // Each paint covers the whole widget with the cached picture, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse tracking makes moves without a pressed button reach onMouseMove, so the crosshair
    // follows the pointer.
    setMouseTracking(true);
}

void TDiagramPaintBox::Invalidate()
{
    // The cursor is hidden because its plot rectangle and texts came from the previous layout; the
    // next mouse move builds it again.
    m_dirty = true;
    m_cursor.Visible = false;
    update();
}

void TDiagramPaintBox::SetCursor(const TDiagramCursor& cursor)
{
    // Setting the cursor leaves the picture clean: the next paint only lays the crosshair over the
    // cached image.
    m_cursor = cursor;
    update();
}

// The same 8-point diagram font that paintEvent writes the cursor text in, so the line stride
// matches the drawn lines.
int TDiagramPaintBox::CursorLineHeight() const { return DiagramFont(8, logicalDpiY()).pixelSize(); }

void TDiagramPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (onMouseMove) {
        const QPoint at = event->position().toPoint();
        onMouseMove(at.x(), at.y());
    }
}

void TDiagramPaintBox::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (onMouseDown) {
        const QPoint at = event->position().toPoint();
        onMouseDown(event->button(), event->modifiers(), at.x(), at.y());
    }
}

void TDiagramPaintBox::paintPicture()
{
    // The picture is kept in device pixels: at a ratio of 2 a 500 × 300 widget gets a 1000 × 600
    // image.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A new image is allocated only when the pixel size changes; otherwise the old one is filled
    // and drawn over again.
    if (m_picture.size() != pixels)
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    // The picture has the window's resolution, so the diagram's fonts come out as they would on it.
    m_picture.setDotsPerMeterX(std::lround(logicalDpiX() / 0.0254));
    m_picture.setDotsPerMeterY(std::lround(logicalDpiY() / 0.0254));
    m_picture.fill(m_state.BackgroundColor);
    QPainter painter(&m_picture);
    // Drawn in logical coordinates over the whole widget; the drawing also records the plot
    // rectangle and value scale in the state that the cursor reads.
    m_state.DrawDiagram(painter, TPixelRect{0, 0, width(), height()});
    m_dirty = false;
    // Counts full redraws of the picture, as opposed to paints that only composite the cursor.
    ++m_paintCount;
}

void TDiagramPaintBox::paintEvent(QPaintEvent*)
{
    // A zero-sized widget would need a null image; nothing is painted until it has an area.
    if (width() <= 0 || height() <= 0)
        return;
    // The picture is redrawn when the state was invalidated or when its pixel size no longer fits,
    // for example after a move to a screen with another pixel ratio.
    if (m_dirty || m_picture.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        paintPicture();
    QPainter painter(this);
    // The image carries the device pixel ratio, so it is drawn at the widget's logical size.
    painter.drawImage(0, 0, m_picture);
    if (!m_cursor.Visible)
        return;

    // The crosshair inverts what lies under it, so it shows on any sheet and over any track.
    const TDiagramCursor& c = m_cursor;
    painter.save();
    // NotDestination ignores the pen colour and inverts each pixel; since the picture is drawn
    // fresh under it on every paint, no erasing pass is needed.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 1));
    // The plot's Right and Bottom are treated as just outside it, so the lines end one pixel short
    // of them.
    painter.drawLine(c.X, c.Plot.Top, c.X, c.Plot.Bottom - 1);
    painter.drawLine(c.Plot.Left, c.Y, c.Plot.Right - 1, c.Y);
    painter.restore();

    if (c.Frame) {
        painter.setPen(c.FrameColor);
        painter.setBrush(Qt::NoBrush);
        // Shrunk by one so the outline of a 100 by 65 box covers exactly 100 by 65 pixels.
        painter.drawRect(c.Box.adjusted(0, 0, -1, -1));
    }
    QFont font = DiagramFont(8, logicalDpiY());
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (int k = 0; k < c.Lines.size(); ++k) {
        // Each line starts LineHeight further down and is exactly as wide as its text, so the
        // background fill hides the grid and tracks only behind the letters.
        const QRect line(c.Box.left() + 5, c.Box.top() + 5 + k * c.LineHeight, metrics.horizontalAdvance(c.Lines[k]),
                         metrics.height());
        painter.fillRect(line, c.TextBackground);
        painter.setPen(c.TextColor);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop, c.Lines[k]);
    }
}

void TDiagramPaintBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The new size makes the picture stale; paintEvent would also notice the size change, but
    // marking it here is explicit.
    m_dirty = true;
}

// ---------------------------------------------------------------------------------------------------------
// The form

class TDiagramForm::PeriodUpdate {
public:
    // Holds back reading the pickers while it lives. Updates may nest: only the outermost one,
    // when it ends, reads the pickers once if any ReadPeriodPickers call was put off meanwhile.
    explicit PeriodUpdate(TDiagramForm& form)
        : m_form(form)
    {
        ++m_form.m_periodUpdates;
    }
    ~PeriodUpdate()
    {
        // The pending flag is cleared before reading so that the read itself, which may repaint,
        // starts from a clean flag.
        if (--m_form.m_periodUpdates == 0 && m_form.m_periodPending) {
            m_form.m_periodPending = false;
            m_form.ReadPeriodPickers();
        }
    }
    PeriodUpdate(const PeriodUpdate&) = delete;
    PeriodUpdate& operator=(const PeriodUpdate&) = delete;

private:
    TDiagramForm& m_form;
};

// Builds every child widget, wires their signals to the form's handlers and then blanks the
// period, so the window is usable without a track list.
TDiagramForm::TDiagramForm(QWidget* parent, const TLinks& links)
    : QWidget(parent, Qt::Window), m_links(links)
{
    setObjectName(QStringLiteral("DiagramForm"));
    setMinimumSize(600, 450);
    resize(1000, 650);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromTColor(6750207));
    setPalette(pal);
    setAutoFillBackground(true);

    // named() gives each widget an object name and returns it, so the widgets can be found by
    // name.
    pnlMenu = named(new QWidget(this), "pnlMenu");
    auto* list = named(new CheckListBox(pnlMenu), "TrackSelectionCheckListBox");
    TrackSelectionCheckListBox = list;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    ShowAllButton = named(new QPushButton(Trans.translate(QStringLiteral("Show all")), pnlMenu), "ShowAllButton");
    HideAllButton = named(new QPushButton(Trans.translate(QStringLiteral("Hide all")), pnlMenu), "HideAllButton");
    auto* fromLabel = named(new ClickLabel(Trans.translate(QStringLiteral("Data from")), pnlMenu), "DataFromLabel");
    DataFromLabel = fromLabel;
    DateFromPicker = named(new QDateEdit(pnlMenu), "DateFromPicker");
    TimeFromPicker = named(new QTimeEdit(pnlMenu), "TimeFromPicker");
    auto* toLabel = named(new ClickLabel(Trans.translate(QStringLiteral("Data to")), pnlMenu), "DataToLabel");
    DataToLabel = toLabel;
    DateToPicker = named(new QDateEdit(pnlMenu), "DateToPicker");
    TimeToPicker = named(new QTimeEdit(pnlMenu), "TimeToPicker");
    // Both date pickers open a calendar to choose from.
    for (QDateEdit* picker : {DateFromPicker, DateToPicker})
        picker->setCalendarPopup(true);
    // A click into a picker selects the part under it, so that a date or a time can be typed; a date
    // typed in full inside the data's days is taken as typed (29 February too, while the picker still
    // shows a year without one or a day after the data's last on the way).
    for (QDateTimeEdit* picker : std::initializer_list<QDateTimeEdit*>{DateFromPicker, TimeFromPicker, DateToPicker,
                                                                        TimeToPicker})
        SelectPartOnClick(picker);
    // See the comment above the previous loop for what TakeDatesAsTyped changes.
    for (QDateEdit* picker : {DateFromPicker, DateToPicker})
        TakeDatesAsTyped(picker);
    TimeGridCheckBox =
        named(new QCheckBox(Trans.translate(QStringLiteral("Grid (Time)")), pnlMenu), "TimeGridCheckBox");
    ValueGridCheckBox =
        named(new QCheckBox(Trans.translate(QStringLiteral("Grid (Values)")), pnlMenu), "ValueGridCheckBox");
    BlackBackgroundCheckBox =
        named(new QCheckBox(Trans.translate(QStringLiteral("Black sheet")), pnlMenu), "BlackBackgroundCheckBox");
    MapViewCheckBox = named(new QCheckBox(Trans.translate(QStringLiteral("Map view")), pnlMenu), "MapViewCheckBox");
    PrintGraphicButton = named(new QPushButton(pnlMenu), "PrintGraphicButton");
    PrintGraphicButton->setToolTip(Trans.translate(QStringLiteral("Print diagram")));
    PrintGraphicButton->setIcon(printerIcon());
    TextExportButton = named(new QPushButton(pnlMenu), "TextExportButton");
    TextExportButton->setToolTip(Trans.translate(QStringLiteral("Export text file")));
    TextExportButton->setIcon(textFileIcon());
    for (QPushButton* button : {PrintGraphicButton, TextExportButton})
        button->setIconSize(QSize(28, 28));
    // Hidden, yet ResizeDiagram still places it and uses its right edge for the panel width, so
    // the panel keeps room for a third output button.
    ExportButton = named(new QPushButton(pnlMenu), "ExportButton");
    ExportButton->hide();
    btnSettings = named(new QPushButton(pnlMenu), "btnSettings");
    btnSettings->hide();

    pnlDraw = named(new QWidget(this), "pnlDraw");
    DiagramPaintBox = named(new TDiagramPaintBox(State, pnlDraw), "DiagramPaintBox");
    TimeSelectBar = named(new QSlider(Qt::Horizontal, pnlDraw), "TimeSelectBar");
    TimeSelectBar->setTickPosition(QSlider::TicksBelow);
    // One step per part; the range 0..0 and the disabled, hidden state last until a checked track
    // with at least two parts is selected, and position 0 stands for all data.
    TimeSelectBar->setPageStep(1);
    TimeSelectBar->setRange(0, 0);
    TimeSelectBar->setEnabled(false);
    TimeSelectBar->hide();

    PopupMinDate = named(new QMenu(this), "PopupMinDate");
    PopupMaxDate = named(new QMenu(this), "PopupMaxDate");
    // Each menu holds a "set date" action at index 0, a separator at 1 and an "all data" action at
    // 2; the connections here, fillPopupMenus and showNoPeriod all rely on those indices.
    for (QMenu* menu : {PopupMinDate, PopupMaxDate}) {
        menu->addAction(QString());
        menu->addSeparator();
        menu->addAction(QString());
    }
    connect(PopupMinDate->actions().at(0), &QAction::triggered, this, &TDiagramForm::SetStartToMinDate);
    connect(PopupMaxDate->actions().at(0), &QAction::triggered, this, &TDiagramForm::SetEndToMaxDate);
    connect(PopupMinDate->actions().at(2), &QAction::triggered, this, &TDiagramForm::ShowAllData);
    connect(PopupMaxDate->actions().at(2), &QAction::triggered, this, &TDiagramForm::ShowAllData);
    // A right click on a picker opens the menu at the pointer; the date and time picker of one end
    // share that end's menu.
    auto popupOn = [this](QWidget* picker, QMenu* menu) {
        picker->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(picker, &QWidget::customContextMenuRequested, this,
                [picker, menu](const QPoint& at) { menu->popup(picker->mapToGlobal(at)); });
    };
    popupOn(DateFromPicker, PopupMinDate);
    popupOn(TimeFromPicker, PopupMinDate);
    popupOn(DateToPicker, PopupMaxDate);
    popupOn(TimeToPicker, PopupMaxDate);

    // Runs after the list has moved its selection, so SelectCursor sees the pressed row.
    list->onMouseDown = [this](Qt::MouseButton button) { SelectCursor(button); };
    list->onKeyUp = [this] { SelectCursor(Qt::LeftButton); };
    // Check changes made by the program happen with m_filling set; only the user's clicks on a
    // check box reach ChangeVisibility.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_filling)
            ChangeVisibility(TrackSelectionCheckListBox->row(item));
    });
    connect(list, &QListWidget::itemDoubleClicked, this, &TDiagramForm::OpenTrackStyleDialog);
    // Return on a track opens its style dialog, as a double click does.
    OnItemKeys(list, {Qt::Key_Return}, [this] { OpenTrackStyleDialog(); });
    // Both signals keep State.SelectedEntry equal to the selected row, whichever of them the list
    // emits first.
    connect(list, &QListWidget::currentRowChanged, this, [this] { State.SelectedEntry = selectedEntry(); });
    connect(list, &QListWidget::itemSelectionChanged, this, [this] { State.SelectedEntry = selectedEntry(); });
    connect(ShowAllButton, &QPushButton::clicked, this, &TDiagramForm::ShowAllButtonClick);
    connect(HideAllButton, &QPushButton::clicked, this, &TDiagramForm::HideAllButtonClick);
    fromLabel->onClick = [this] { SetGlobalStartTime(); };
    toLabel->onClick = [this] { SetGlobalEndTime(); };
    connect(DateFromPicker, &QDateEdit::dateChanged, this, &TDiagramForm::ChangeStartDate);
    connect(TimeFromPicker, &QTimeEdit::timeChanged, this, &TDiagramForm::ChangeStartTime);
    connect(DateToPicker, &QDateEdit::dateChanged, this, &TDiagramForm::ChangeEndDate);
    connect(TimeToPicker, &QTimeEdit::timeChanged, this, &TDiagramForm::ChangeEndTime);
    connect(TimeSelectBar, &QSlider::valueChanged, this, &TDiagramForm::TimeSelectBarChange);
    // Only the user's clicks: the program sets the boxes with the options it applies itself.
    connect(TimeGridCheckBox, &QCheckBox::clicked, this, &TDiagramForm::ToggleTimeGrid);
    connect(ValueGridCheckBox, &QCheckBox::clicked, this, &TDiagramForm::ToggleValueGrid);
    connect(BlackBackgroundCheckBox, &QCheckBox::clicked, this, &TDiagramForm::ChangeBackgroundColor);
    connect(MapViewCheckBox, &QCheckBox::clicked, this, &TDiagramForm::MapViewCheckBoxClick);
    connect(PrintGraphicButton, &QPushButton::clicked, this, &TDiagramForm::PrintDiagram);
    connect(TextExportButton, &QPushButton::clicked, this, &TDiagramForm::TextExportButtonClick);
    connect(ExportButton, &QPushButton::clicked, this, &TDiagramForm::ExportButtonClick);
    // Moves build a new crosshair; presses set a mark, zoom, open the basic data window or ask for
    // a title.
    DiagramPaintBox->onMouseMove = [this](int x, int y) { MoveCursor(x, y); };
    DiagramPaintBox->onMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
        PlaceCursorMark(button, shift, x, y);
    };

    // The form starts with a blank period and laid out, before any list is shown.
    InitDiagramForm();
    ResizeDiagram();
}

TDiagramForm::~TDiagramForm() = default;

void TDiagramForm::InitDiagramForm()
{
    BlackBackgroundCheckBox->setChecked(false);
    // A white sheet with black labels, matching the unchecked "Black sheet" box.
    State.BackgroundColor = Qt::white;
    State.LabelColor = Qt::black;
    State.BlackBackground = false;
    // The pickers write dates and times in the formats of the format settings.
    DateFromPicker->setDisplayFormat(FormatSettings().ShortDateFormat);
    DateToPicker->setDisplayFormat(FormatSettings().ShortDateFormat);
    TimeFromPicker->setDisplayFormat(FormatSettings().LongTimeFormat);
    TimeToPicker->setDisplayFormat(FormatSettings().LongTimeFormat);
    showNoPeriod();
}

// ---------------------------------------------------------------------------------------------------------
// Collaborators

TDMStyleConfig* TDiagramForm::cache() const { return m_links.StyleConfig ? m_links.StyleConfig : DMStyleConfig; }

TZEMT_ModuleID TDiagramForm::moduleID() const
{
    // Without a configuration a default-constructed ID is used, so stored options go under that
    // ID.
    return State.ModuleConfiguration ? State.ModuleConfiguration->ZEMT_ModuleID : TZEMT_ModuleID();
}

// Each collaborator comes from the links when one is given; otherwise the form creates its own on
// first use and owns it for its lifetime.
TTrackStyleDialog& TDiagramForm::trackStyleDialog()
{
    if (m_links.TrackStyleDialog)
        return *m_links.TrackStyleDialog;
    if (!m_ownStyleDialog)
        m_ownStyleDialog = std::make_unique<TTrackStyleDialog>(nullptr, cache());
    return *m_ownStyleDialog;
}

TGoogleMapsForm& TDiagramForm::googleMapsForm()
{
    if (m_links.GoogleMapsForm)
        return *m_links.GoogleMapsForm;
    if (!m_ownMapForm)
        m_ownMapForm = std::make_unique<TGoogleMapsForm>();
    return *m_ownMapForm;
}

TFormApiKeySetup& TDiagramForm::formApiKeySetup()
{
    if (m_links.FormApiKeySetup)
        return *m_links.FormApiKeySetup;
    if (!m_ownKeySetup)
        m_ownKeySetup = std::make_unique<TFormApiKeySetup>();
    return *m_ownKeySetup;
}

TTextExportDialog& TDiagramForm::textExportDialog()
{
    if (m_links.TextExportDialog)
        return *m_links.TextExportDialog;
    if (!m_ownExportDialog)
        m_ownExportDialog = std::make_unique<TTextExportDialog>();
    return *m_ownExportDialog;
}

TBasicDataWindow& TDiagramForm::basicDataWindow()
{
    if (m_links.BasicDataWindow)
        return *m_links.BasicDataWindow;
    if (!m_ownBasicDataWindow)
        m_ownBasicDataWindow = std::make_unique<TBasicDataWindow>();
    return *m_ownBasicDataWindow;
}

void TDiagramForm::basicDataForgetsList()
{
    // Only a window that already exists is told; this never creates one.
    if (TBasicDataWindow* window = m_links.BasicDataWindow ? m_links.BasicDataWindow : m_ownBasicDataWindow.get())
        window->ForgetTrackList();
}

bool TDiagramForm::mapFormVisible() const
{
    // Checking visibility never creates the map form.
    const TGoogleMapsForm* form = m_links.GoogleMapsForm ? m_links.GoogleMapsForm : m_ownMapForm.get();
    return form && form->isVisible();
}

void TDiagramForm::drawMapData()
{
    // The map gets the whole list, the cursor track and the selected period.
    googleMapsForm().drawData(State.TrackListRoot, State.SelectedTrackHeader, State.SelectedStartTime,
                              State.SelectedEndTime);
}

// ---------------------------------------------------------------------------------------------------------
// Showing a list

void TDiagramForm::ShowGraphic(PZEMT_Configuration ThisModuleConfig, PTrack ThisTrackList)
{
    // Without a list the form keeps the configuration, drops the old list and shows an empty
    // diagram.
    if (!ThisTrackList) {
        State.ModuleConfiguration = ThisModuleConfig;
        ForgetTrackList();
        show();
        return;
    }
    // Nothing of the old list is touched from here on: the reader may release it once this returns.
    basicDataForgetsList();
    releaseEntries();
    State.ModuleConfiguration = ThisModuleConfig;
    State.TrackListRoot = ThisTrackList;
    // With -1 no row counts as already handled, so the next SelectCursor acts on any row.
    State.lastSelected = -1;
    TimeSelectBar->setEnabled(false);

    // The earliest first and the latest last time stamp. A track without values has no time stamps:
    // its zeros would stretch "all data" back to the origin of the calendar.
    bool anyValues = false;
    // Both stay 0 when no track has values.
    State.MinDate = State.MaxDate = 0;
    for (PTrack track = ThisTrackList; track; track = track->NextTrackPtr) {
        track->TrackUnit = Translate(track->TrackUnit, QStringLiteral("*"));
        track->TrackValue = Translate(track->TrackValue, QStringLiteral("*"));
        if (!track->FirstValuePtr)
            continue;
        // The first track with values sets both ends, later ones widen them. Example: tracks from
        // 10 to 12, one without values, and from 9 to 11 give MinDate 9 and MaxDate 12.
        State.MinDate = anyValues ? std::min(State.MinDate, track->FirstTimeStamp) : track->FirstTimeStamp;
        State.MaxDate = anyValues ? std::max(State.MaxDate, track->LastTimeStamp) : track->LastTimeStamp;
        anyValues = true;
    }

    // The options of this instrument, or the defaults stored for it.
    const TZEMT_ModuleID device = moduleID();
    RSettings settings;
    // Without a cache the settings keep their default-constructed values.
    if (TDMStyleConfig* c = cache())
        settings = c->getSettings(device, true);
    if (settings.Valid) {
        TimeGridCheckBox->setChecked(settings.GridTime);
        ValueGridCheckBox->setChecked(settings.GridValues);
        BlackBackgroundCheckBox->setChecked(settings.BlackSheet);
    } else {
        TimeGridCheckBox->setChecked(true);
        ValueGridCheckBox->setChecked(true);
        BlackBackgroundCheckBox->setChecked(false);
        RSettings defaults;
        defaults.GridTime = true;
        defaults.GridValues = true;
        defaults.BlackSheet = false;
        if (TDMStyleConfig* c = cache())
            c->setSettings(device, defaults);
    }
    // Called after the boxes are set, because it reads the sheet colour from the box.
    applySheetColors();

    // FillTrackList widens this range again if the span it computes reaches past these dates.
    setPickerRange(State.MinDate, State.MaxDate);
    fillPopupMenus();
    FillTrackList();
    State.DiagramTitle.clear();

    // The temporary default lives as long as the reference, so the name below can be built without
    // a configuration.
    const TZEMT_ModuleInfo& info = ThisModuleConfig ? ThisModuleConfig->ZEMT_ModuleInfo : TZEMT_ModuleInfo();
    // The name is made of texts the instrument sent: no separator or other character of them may
    // take the proposed file out of the folder the user is shown.
    FileSaveDialog.FileName = TDMStyleConfig::sanitizeFileName(
        QStringLiteral("%1-%2-%3").arg(info.ModuleName).arg(device.DeviceNumber).arg(info.ConfigurationName));
    FileSaveDialog.Filter = Trans.translate(QStringLiteral("ZEMT View Settings (*.tgs)|*.tgs"));
    FileSaveDialog.DefaultExt = QStringLiteral(".tgs");

    // Scaled after FillTrackList has set the selected period to the list's whole span.
    State.AutoScaleTracks();
    Repaint();
    // An open map shows the new list's cursor track, not markers of the list it replaced.
    if (mapFormVisible())
        drawMapData();
    show();
    // Raised and activated so a window already open comes to the front with the new list.
    raise();
    activateWindow();
}

void TDiagramForm::releaseEntries()
{
    {
        // m_filling stays set only while the list is cleared and is restored when the block ends.
        const QScopedValueRollback<bool> filling(m_filling, true);
        TrackSelectionCheckListBox->clear();
    }
    // The holders' parts point into the list they were made of: they go with the entries.
    State.TrackEntries.clear();
    State.SelectedEntry = -1;
    // The cursor track's header is reset to an empty track.
    State.SelectedTrackHeader = TTrack();
}

void TDiagramForm::ForgetTrackList()
{
    basicDataForgetsList();
    releaseEntries();
    State.TrackListRoot = nullptr;
    State.lastSelected = -1;
    State.CursorTrackIndex = 0;
    {
        // Without blocking, setting the range could move the slider to 0, and its handler would
        // show all data of a list that is gone.
        const QSignalBlocker blocker(TimeSelectBar);
        TimeSelectBar->setEnabled(false);
        TimeSelectBar->setRange(0, 0);
    }
    showNoPeriod();
    Repaint();
    // An open map keeps no markers of a list that is about to be released.
    if (mapFormVisible())
        drawMapData();
}

void TDiagramForm::showNoPeriod()
{
    // All period times and the cursor mark go back to 0.
    State.GlobalStartTime = State.GlobalEndTime = 0;
    State.SelectedStartTime = State.SelectedEndTime = 0;
    State.MinDate = State.MaxDate = 0;
    State.CursorTimeStamp = 0;
    // The pickers hold the origin as their only value and show it as a blank: whatever sets them, they
    // show no date or time until a list brings its period.
    const QDate origin = DayNumberToQDate(0);
    for (QDateEdit* picker : {DateFromPicker, DateToPicker}) {
        const QSignalBlocker blocker(picker);
        picker->setDateRange(origin, origin);
        // A later date than the origin is kept at the end of its day; the blank is for the lowest value.
        picker->setDateTime(picker->minimumDateTime());
    }
    for (QTimeEdit* picker : {TimeFromPicker, TimeToPicker}) {
        const QSignalBlocker blocker(picker);
        // The time pickers are limited to midnight alone, the value that the blank text stands
        // for.
        picker->setTimeRange(QTime(0, 0), QTime(0, 0));
    }
    for (QDateTimeEdit* picker : pickers()) {
        // Qt shows the special value text while a picker holds its minimum, and here the minimum
        // is its only value, so every picker reads as a blank.
        picker->setSpecialValueText(QStringLiteral(" "));
        picker->setEnabled(false);
    }
    DataFromLabel->setEnabled(false);
    DataToLabel->setEnabled(false);
    for (QMenu* menu : {PopupMinDate, PopupMaxDate})
        for (int entry : {0, 2})
            menu->actions().at(entry)->setText(QString());
}

std::array<QDateTimeEdit*, 4> TDiagramForm::pickers() const
{
    return {DateFromPicker, TimeFromPicker, DateToPicker, TimeToPicker};
}

// Fills the check list from the list in State.TrackListRoot and sets the whole span, the selected
// period and the pickers from the data.
void TDiagramForm::FillTrackList()
{
    const PTrack root = State.TrackListRoot;
    // Nothing is done without a list.
    if (!root)
        return;
    releaseEntries();

    // The span starts as the first track's; a track without values has none.
    PTrack first = root;
    // Skips tracks without values to find the first one that has time stamps.
    while (first && !first->FirstValuePtr)
        first = first->NextTrackPtr;
    if (first) {
        State.GlobalStartTime = first->FirstValuePtr->TimeStamp;
        // A track with a first but no last value is taken to span just its first stamp.
        State.GlobalEndTime = first->LastValuePtr ? first->LastValuePtr->TimeStamp : first->FirstValuePtr->TimeStamp;
    } else {
        State.GlobalStartTime = State.MinDate;
        State.GlobalEndTime = State.MaxDate;
    }
    // A span of a single stamp is widened by one minute, 1/1440 of a day, on each side, so the
    // diagram has a period to draw: a stamp at 45000.5 gives about 45000.4993 to 45000.5007.
    if (State.GlobalStartTime == State.GlobalEndTime) {
        State.GlobalStartTime -= 1.0 / 1440;
        State.GlobalEndTime += 1.0 / 1440;
    }

    {
        const QScopedValueRollback<bool> filling(m_filling, true);
        // One holder and one list item are made per track in list order, so a row number, an index
        // into TrackEntries and the track's place in the list stay the same.
        for (PTrack track = root; track; track = track->NextTrackPtr) {
            if (track->FirstValuePtr) {
                State.GlobalStartTime = std::min(State.GlobalStartTime, track->FirstValuePtr->TimeStamp);
                if (track->LastValuePtr)
                    State.GlobalEndTime = std::max(State.GlobalEndTime, track->LastValuePtr->TimeStamp);
            }
            // Every track gets an entry, even one without values, so rows and entries keep
            // matching.
            State.TrackEntries.push_back(std::make_unique<TTrackHolder>(track));
            auto* item = new QListWidgetItem(track->TrackValue);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // The check box starts as the track's stored visibility.
            item->setCheckState(track->Visible ? Qt::Checked : Qt::Unchecked);
            TrackSelectionCheckListBox->addItem(item);
        }
    }

    // A period again: the pickers show it and take the user's choice.
    for (QDateTimeEdit* picker : pickers()) {
        const QSignalBlocker blocker(picker);
        picker->setSpecialValueText(QString());
        picker->setEnabled(true);
    }
    for (QTimeEdit* picker : {TimeFromPicker, TimeToPicker}) {
        const QSignalBlocker blocker(picker);
        // The limits showNoPeriod set on the time pickers are removed so they accept any time
        // again.
        picker->clearMinimumTime();
        picker->clearMaximumTime();
    }
    DataFromLabel->setEnabled(true);
    DataToLabel->setEnabled(true);
    // The widened span may begin the day before the first time stamp.
    setPickerRange(std::min(State.MinDate, State.GlobalStartTime), std::max(State.MaxDate, State.GlobalEndTime));
    // Both ends start at the whole span; the pickers are set with their signals blocked.
    setPickers(DateFromPicker, TimeFromPicker, State.GlobalStartTime);
    setPickers(DateToPicker, TimeToPicker, State.GlobalEndTime);
    State.SelectedStartTime = State.GlobalStartTime;
    State.SelectedEndTime = State.GlobalEndTime;
    State.TimeGrid = TimeGridCheckBox->isChecked();
    State.ValueGrid = ValueGridCheckBox->isChecked();
    State.CursorTrackIndex = 0;
    // The first track is the cursor track, and its header is copied into the state.
    State.SelectedTrackHeader = *root;
}

// ---------------------------------------------------------------------------------------------------------
// Pickers and the period

void TDiagramForm::setPickerRange(TDateTime first, TDateTime last)
{
    // Both ends are turned from day numbers into calendar dates for the date pickers.
    const QDate from = DayNumberToQDate(first);
    const QDate to = DayNumberToQDate(last);
    for (QDateEdit* picker : {DateFromPicker, DateToPicker}) {
        const QSignalBlocker blocker(picker);
        // With a last date before the first the range becomes the first day alone, never a
        // reversed range.
        picker->setDateRange(from, std::max(from, to));
    }
}

// Shows a time stamp in a date and a time picker without emitting their change signals, so the
// caller decides when the period is read.
void TDiagramForm::setPickers(QDateEdit* date, QTimeEdit* time, TDateTime t)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    // Splits the day fraction into hours, minutes, seconds and milliseconds for the time picker.
    DecodeTime(t, hour, minute, second, msec);
    const QSignalBlocker dateBlocker(date);
    const QSignalBlocker timeBlocker(time);
    date->setDate(DayNumberToQDate(t));
    time->setTime(QTime(hour, minute, second, msec));
}

TDateTime TDiagramForm::pickerTime(const QDateEdit* date, const QTimeEdit* time)
{
    // Composed as the data file reader composes time stamps, so a stamp shown in the pickers reads back
    // as the same number.
    const TDateTime day = QDateToDayNumber(date->date());
    // Milliseconds of the day over milliseconds per day: 12:00 gives 43,200,000 / 86,400,000 =
    // 0.5.
    const TDateTime fraction = time->time().msecsSinceStartOfDay() / MSecsPerDay;
    // Before the origin the fraction is subtracted from the negative day number: day -1 at 06:00
    // reads as -1.25.
    return day >= 0 ? day + fraction : day - fraction;
}

// Writes the data's first and last stamps into the menus; midnight stamps show the date alone.
void TDiagramForm::fillPopupMenus()
{
    const QString setDate = QStringLiteral("Set date to %1");
    PopupMaxDate->actions().at(0)->setText(setDate.arg(dateTimeText(State.MaxDate)));
    PopupMinDate->actions().at(0)->setText(setDate.arg(dateTimeText(State.MinDate)));
    const QString allData =
        QStringLiteral("All data: %1 to %2").arg(dateTimeText(State.MinDate), dateTimeText(State.MaxDate));
    PopupMaxDate->actions().at(2)->setText(allData);
    PopupMinDate->actions().at(2)->setText(allData);
}

void TDiagramForm::ReadPeriodPickers()
{
    // Inside a PeriodUpdate the read is only recorded; the update's end reads the pickers once.
    if (m_periodUpdates > 0) {
        m_periodPending = true;
        return;
    }
    State.SelectedStartTime = pickerTime(DateFromPicker, TimeFromPicker);
    State.SelectedEndTime = pickerTime(DateToPicker, TimeToPicker);
    // An end chosen before the start is swapped, so the state always holds start ≤ end.
    if (State.SelectedStartTime > State.SelectedEndTime)
        std::swap(State.SelectedStartTime, State.SelectedEndTime);
    // The tracks are scaled to the new period before the diagram is redrawn.
    State.AutoScaleTracks();
    Repaint();
}

// All four picker signals lead to the same read of both ends, so any picker may change the period.
void TDiagramForm::ChangeStartDate() { ReadPeriodPickers(); }
void TDiagramForm::ChangeStartTime() { ReadPeriodPickers(); }
void TDiagramForm::ChangeEndDate() { ReadPeriodPickers(); }
void TDiagramForm::ChangeEndTime() { ReadPeriodPickers(); }

// The state takes the time as read back from the pickers, rounded to their millisecond, and the
// read through ChangeStartDate then covers both ends or is put off inside a PeriodUpdate.
void TDiagramForm::SetSelectedStartTime(TDateTime t)
{
    setPickers(DateFromPicker, TimeFromPicker, t);
    State.SelectedStartTime = pickerTime(DateFromPicker, TimeFromPicker);
    ChangeStartDate();
}

void TDiagramForm::SetSelectedEndTime(TDateTime t)
{
    setPickers(DateToPicker, TimeToPicker, t);
    State.SelectedEndTime = pickerTime(DateToPicker, TimeToPicker);
    ChangeEndDate();
}

void TDiagramForm::ShowAllData()
{
    // Both ends are set inside one update, so the period is read and redrawn once, not after each
    // end.
    const PeriodUpdate update(*this);
    SetSelectedEndTime(State.MaxDate);
    SetSelectedStartTime(State.MinDate);
}

void TDiagramForm::SetEndToMaxDate() { SetSelectedEndTime(State.MaxDate); }

void TDiagramForm::SetStartToMinDate() { SetSelectedStartTime(State.MinDate); }

// A click on "Data from" puts the start back to the first stamp of the whole span.
void TDiagramForm::SetGlobalStartTime()
{
    State.SelectedStartTime = State.GlobalStartTime;
    setPickers(DateFromPicker, TimeFromPicker, State.GlobalStartTime);
    ChangeStartTime();
}

// A click on "Data to" puts the end back to the last stamp of the span; ChangeStartTime reads both
// ends.
void TDiagramForm::SetGlobalEndTime()
{
    State.SelectedEndTime = State.GlobalEndTime;
    setPickers(DateToPicker, TimeToPicker, State.GlobalEndTime);
    ChangeStartTime();
}

// Position 0 shows all data; position n shows the n-th part of the selected track. Example: with 3
// parts the bar runs 0..3 and position 2 selects parts->at(1).
void TDiagramForm::TimeSelectBarChange(int position)
{
    if (position <= 0) {
        ShowAllData();
        return;
    }
    const int entry = selectedEntry();
    // Without a selected entry or with a stale row the bar has nothing to act on.
    if (entry < 0 || size_t(entry) >= State.TrackEntries.size())
        return;
    const PRangeList parts = State.TrackEntries[size_t(entry)]->getTrackParts();
    // A track without parts, or a position past its last part, changes nothing.
    if (!parts || position > parts->size())
        return;
    const RTimeRange& part = parts->at(position - 1);
    // The part, held inside the span of all data.
    const PeriodUpdate update(*this);
    SetSelectedStartTime(std::max(part.StartDate, State.MinDate));
    SetSelectedEndTime(std::min(part.EndDate, State.MaxDate));
}

// ---------------------------------------------------------------------------------------------------------
// The track list

PTrack TDiagramForm::trackAt(int entry) const
{
    // Any row outside the entries, -1 for no selection included, gives a null track.
    if (entry < 0 || size_t(entry) >= State.TrackEntries.size())
        return nullptr;
    return State.TrackEntries[size_t(entry)]->Track;
}

int TDiagramForm::selectedEntry() const
{
    // The list allows one selection at most, so the first selected item is the selected row; -1
    // means none.
    const QList<QListWidgetItem*> selected = TrackSelectionCheckListBox->selectedItems();
    return selected.isEmpty() ? -1 : TrackSelectionCheckListBox->row(selected.first());
}

void TDiagramForm::setEntryChecked(int entry, bool checked)
{
    if (QListWidgetItem* item = TrackSelectionCheckListBox->item(entry)) {
        // m_filling keeps this programmed check change from reaching ChangeVisibility through
        // itemChanged.
        const QScopedValueRollback<bool> filling(m_filling, true);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Makes the selected row the cursor track: the slider is set up for its parts, the layout adjusted
// when the slider appears or goes, and the diagram and an open map redrawn.
void TDiagramForm::SelectCursor(Qt::MouseButton button)
{
    const int entry = selectedEntry();
    State.SelectedEntry = entry;
    // Selecting the row handled last does nothing more, so repeated presses and key releases on
    // one row cost nothing.
    if (entry == State.lastSelected)
        return;
    State.lastSelected = entry;
    // Remembered to tell below whether the slider's change of state needs a new layout.
    const bool wasEnabled = TimeSelectBar->isEnabled();
    // Only a left click or a key release makes the row the cursor track.
    if (button != Qt::LeftButton || entry < 0)
        return;
    const PTrack track = trackAt(entry);
    if (!track)
        return;

    State.CursorTrackIndex = uint16_t(entry);
    const QListWidgetItem* item = TrackSelectionCheckListBox->item(entry);
    const qsizetype parts = State.TrackEntries[size_t(entry)]->getTrackParts()->size();
    {
        // Setting the range is the program's doing, not a move of the bar.
        const QSignalBlocker blocker(TimeSelectBar);
        // The slider works only for a checked track with at least two parts, one step per part: 4
        // parts give the range 0..4.
        if (item && item->checkState() == Qt::Checked && parts >= 2) {
            TimeSelectBar->setEnabled(true);
            TimeSelectBar->setRange(0, int(std::min<qsizetype>(parts, INT_MAX)));
        } else {
            TimeSelectBar->setEnabled(false);
        }
    }
    // The layout changes only when the slider's state flips; ResizeDiagram gives it height only
    // while it is shown.
    if (TimeSelectBar->isEnabled() != wasEnabled) {
        if (TimeSelectBar->isEnabled())
            TimeSelectBar->show();
        ResizeDiagram();
    }

    // The header copy is what the cursor text and the map read for the cursor track.
    State.SelectedTrackHeader = *track;
    Repaint();
    if (mapFormVisible())
        drawMapData();
}

// Applies the check of one row to its track, stores it in the style cache and redraws.
void TDiagramForm::ChangeVisibility(int entry)
{
    const PTrack track = trackAt(entry);
    const QListWidgetItem* item = TrackSelectionCheckListBox->item(entry);
    if (!track || !item)
        return;
    const bool checked = item->checkState() == Qt::Checked;
    bool visible = checked;
    // When unchecking leaves no checked row, the row is checked again, so the diagram always has
    // at least one track.
    if (!visible) {
        bool anyChecked = false;
        for (int i = 0; i < TrackSelectionCheckListBox->count(); ++i)
            anyChecked = anyChecked || TrackSelectionCheckListBox->item(i)->checkState() == Qt::Checked;
        // One track is always shown.
        if (!anyChecked) {
            setEntryChecked(entry, true);
            visible = true;
        }
    }
    // What the window shows is what is stored: a track checked again stays visible next time too.
    if (TDMStyleConfig* c = cache())
        c->updateVisible(moduleID(), track, visible);
    track->Visible = visible;
    track->Style.Visible = visible;
    // Only a track that became visible needs the scaling to include it; a hidden one is simply
    // left out of the drawing.
    if (checked)
        State.AutoScaleTracks();
    Repaint();
}

void TDiagramForm::ShowAllButtonClick()
{
    if (!State.TrackListRoot)
        return;
    // Checks every row and stores every track as visible for this instrument.
    for (int i = 0; i < int(State.TrackEntries.size()); ++i) {
        setEntryChecked(i, true);
        const PTrack track = trackAt(i);
        track->Visible = true;
        track->Style.Visible = true;
        if (TDMStyleConfig* c = cache())
            c->updateVisible(moduleID(), track, true);
    }
    // Tracks hidden until now were left out of the scaling: they are fitted to the period as well.
    State.AutoScaleTracks();
    Repaint();
}

void TDiagramForm::HideAllButtonClick()
{
    if (!State.TrackListRoot)
        return;
    // Keeps the selected row, or the first when none is selected: with 5 tracks and row 3 selected
    // only row 3 stays checked.
    int keep = selectedEntry();
    if (keep < 0)
        keep = 0;
    for (int i = 0; i < int(State.TrackEntries.size()); ++i) {
        const bool checked = i == keep;
        setEntryChecked(i, checked);
        const PTrack track = trackAt(i);
        track->Visible = checked;
        track->Style.Visible = checked;
        if (TDMStyleConfig* c = cache())
            c->updateVisible(moduleID(), track, checked);
    }
    State.AutoScaleTracks();
    Repaint();
}

void TDiagramForm::OpenTrackStyleDialog()
{
    const PTrack track = trackAt(selectedEntry());
    if (!track)
        return;
    // Scaling and redrawing follow only when the dialog ends with OK.
    if (trackStyleDialog().EditTrackStyle(moduleID(), track) == TTrackStyleDialog::ResultOK) {
        State.AutoScaleTracks();
        Repaint();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Options

void TDiagramForm::applySheetColors()
{
    // Sheet and label colours follow the box: black with white labels, or white with black.
    State.BlackBackground = BlackBackgroundCheckBox->isChecked();
    State.BackgroundColor = State.BlackBackground ? QColor(Qt::black) : QColor(Qt::white);
    State.LabelColor = State.BlackBackground ? QColor(Qt::white) : QColor(Qt::black);
}

void TDiagramForm::ToggleTimeGrid()
{
    // The grid option is applied at once and stored for the instrument.
    State.TimeGrid = TimeGridCheckBox->isChecked();
    if (TDMStyleConfig* c = cache())
        c->updateGridTime(moduleID(), TimeGridCheckBox->isChecked());
    Repaint();
}

void TDiagramForm::ToggleValueGrid()
{
    State.ValueGrid = ValueGridCheckBox->isChecked();
    if (TDMStyleConfig* c = cache())
        c->updateGridValues(moduleID(), ValueGridCheckBox->isChecked());
    Repaint();
}

// The new colours are applied, stored for the instrument and drawn.
void TDiagramForm::ChangeBackgroundColor()
{
    applySheetColors();
    if (TDMStyleConfig* c = cache())
        c->updateBlackSheet(moduleID(), BlackBackgroundCheckBox->isChecked());
    Repaint();
}

void TDiagramForm::MapViewCheckBoxClick()
{
    // Unchecking hides the map form if it is showing; it is never created for that.
    if (!MapViewCheckBox->isChecked()) {
        if (mapFormVisible())
            googleMapsForm().hide();
        return;
    }
    bool ready = false;
    // If the key setup throws, the box is unchecked before the exception goes on, so it never
    // shows a map as open that was not opened.
    try {
        ready = formApiKeySetup().SetupGoogleApiKey();
    } catch (...) {
        MapViewCheckBox->setChecked(false);
        throw;
    }
    // Without a key the box goes back to unchecked and no map is shown.
    if (!ready) {
        MapViewCheckBox->setChecked(false);
        return;
    }
    // The data is handed over before the form is shown, so it opens with the current track and
    // period.
    drawMapData();
    googleMapsForm().show();
}

// Runs on each activation change; the box is unchecked when the map form was closed meanwhile.
void TDiagramForm::ActivateDiagramForm()
{
    Repaint();
    if (!mapFormVisible())
        MapViewCheckBox->setChecked(false);
}

// Only marks the picture stale; the paint box redraws on its next paint, so many calls in a row
// draw once.
void TDiagramForm::Repaint() { DiagramPaintBox->Invalidate(); }

// ---------------------------------------------------------------------------------------------------------
// Layout

void TDiagramForm::ResizeDiagram()
{
    const int h = height();
    // The list buttons are first placed at the top only so their right edges can set the panel
    // width; they are moved to their real place further down.
    ShowAllButton->setGeometry(Margin, 0, ListButtonWidth, ListButtonHeight);
    HideAllButton->setGeometry(Margin + ListButtonWidth + Margin, 0, ListButtonWidth, ListButtonHeight);
    const int buttonTop = h - Margin - OutputButtonSize;
    int left = Margin;
    for (QPushButton* button : {PrintGraphicButton, TextExportButton, ExportButton}) {
        button->setGeometry(left, buttonTop, OutputButtonSize, OutputButtonSize);
        left += OutputButtonSize + Margin;
    }
    // The panel is as wide as the wider of the list-button row and the output-button row, plus a
    // margin: the Hide button ends at 144 and the hidden export button at 135, giving 149 pixels
    // and pickers 139 wide.
    const int panelWidth =
        Margin + std::max(HideAllButton->geometry().right() + 1, ExportButton->geometry().right() + 1);
    const int pickerWidth = panelWidth - Margin - Margin;

    // Upwards from the buttons.
    int top = buttonTop - Margin - CheckBoxHeight;
    MapViewCheckBox->setGeometry(Margin, top, CheckBoxWidth, CheckBoxHeight);
    for (QCheckBox* box : {BlackBackgroundCheckBox, ValueGridCheckBox, TimeGridCheckBox}) {
        top -= CheckBoxHeight;
        box->setGeometry(Margin, top, CheckBoxWidth, CheckBoxHeight);
    }
    // Moves top up by the gap and the height and places the widget there.
    auto above = [&top](QWidget* w, int gap, int width, int height) {
        top -= gap + height;
        w->setGeometry(Margin, top, width, height);
    };
    const int labelHeight = DataFromLabel->sizeHint().height();
    above(TimeToPicker, Margin, pickerWidth, PickerHeight);
    above(DateToPicker, Margin, pickerWidth, PickerHeight);
    above(DataToLabel, 3, pickerWidth, labelHeight);
    above(TimeFromPicker, Margin, pickerWidth, PickerHeight);
    above(DateFromPicker, Margin, pickerWidth, PickerHeight);
    above(DataFromLabel, 3, pickerWidth, labelHeight);
    // The list buttons sit 6 pixels above the "Data from" label.
    const int listButtonTop = top - 6 - ListButtonHeight;
    ShowAllButton->move(Margin, listButtonTop);
    HideAllButton->move(Margin + ListButtonWidth + Margin, listButtonTop);
    // The list fills from the top margin to above the list buttons; in a very low window its
    // height stops at 0.
    TrackSelectionCheckListBox->setGeometry(Margin, Margin, pickerWidth, std::max(0, listButtonTop - Margin - Margin));

    pnlMenu->setGeometry(0, 0, panelWidth, h);
    pnlDraw->setGeometry(panelWidth, 0, std::max(0, width() - panelWidth), h);
    // The hidden slider gets no height, and the paint box takes the full height of the drawing
    // area.
    const int barHeight = TimeSelectBar->isHidden() ? 0 : TimeSelectBarHeight;
    TimeSelectBar->setGeometry(0, h - barHeight, pnlDraw->width(), barHeight);
    DiagramPaintBox->setGeometry(0, 0, pnlDraw->width(), h - barHeight);
}

void TDiagramForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is computed by hand and must be redone on every resize.
    ResizeDiagram();
}

void TDiagramForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Activation changes repaint the diagram and bring the map box in line with the map form.
    if (event->type() == QEvent::ActivationChange)
        ActivateDiagramForm();
}

// ---------------------------------------------------------------------------------------------------------
// The mouse on the diagram

void TDiagramForm::MoveCursor(int x, int y)
{
    // Cleared on every move over the diagram.
    State.DiagramRefreshed = false;
    // The cursor is built from the plot rectangle and scale left by the last drawing of the
    // window.
    DiagramPaintBox->SetCursor(DiagramCursorAt(State, x, y, DiagramPaintBox->CursorLineHeight()));
    // Positions far outside the box are of no use to anyone; the fields keep what fits.
    State.CursorOldX = uint16_t(std::clamp(x, 0, 65535));
    State.CursorOldY = uint16_t(std::clamp(y, 0, 65535));
    const QRect box = DiagramPaintBox->Cursor().Box;
    // The box position is only recorded while the cursor shows.
    if (DiagramPaintBox->Cursor().Visible) {
        State.CursorRectOldX = uint16_t(std::clamp(box.left(), 0, 65535));
        State.CursorRectOldY = uint16_t(std::clamp(box.top(), 0, 65535));
    }
}

TComponentInformation TDiagramForm::cursorComponent() const
{
    // An index past MaxComponents, like a missing configuration, gives a default component instead
    // of reading outside the array.
    const uint8_t index = State.SelectedTrackHeader.ComponentIndex;
    if (!State.ModuleConfiguration || index >= MaxComponents)
        return TComponentInformation();
    return State.ModuleConfiguration->ZEMT_Components[index];
}

// Inside the plot a click works on the time under the pointer; above or below it, it asks for the
// title or the subtitle.
void TDiagramForm::PlaceCursorMark(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    const TPixelRect& plot = State.DiagramRect;
    if (plot.ContainsStrictly(x, y)) {
        // Without a list there is no value to show, and no span of data to zoom within.
        if (!State.TrackListRoot)
            return;
        const TDateTime t = DiagramTimeAt(State, x, false);
        // Only Shift, Ctrl, Alt and Meta are compared, so other modifier flags do not spoil a Ctrl
        // click; Ctrl with Shift is not a Ctrl click and falls through to setting the mark.
        const Qt::KeyboardModifiers keys = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Ctrl and the left button open the basic data; the left button alone sets the mark; the
        // right button zooms between mark and click, but not on the mark's own time, which would
        // give an empty period.
        if (keys == Qt::ControlModifier && button == Qt::LeftButton)
            showBasicData(t);
        else if (button == Qt::LeftButton)
            State.CursorTimeStamp = t;
        else if (button == Qt::RightButton && t != State.CursorTimeStamp)
            zoomTo(t);
        return;
    }
    // Clicks left or right of the plot, within its height, do nothing.
    if (y < plot.Top) {
        QString title = State.DiagramTitle;
        if (Prompts().inputQuery(Trans.translate(QStringLiteral("Diagram title")),
                                 Trans.translate(QStringLiteral("Enter diagram title")) + QLatin1Char(':'), title)) {
            State.DiagramTitle = title;
            Repaint();
        }
    } else if (y > plot.Bottom) {
        QString subtitle = State.DiagramSubTitle;
        if (Prompts().inputQuery(Trans.translate(QStringLiteral("Diagram title")),
                                 Trans.translate(QStringLiteral("Enter diagram subtitle:")), subtitle)) {
            State.DiagramSubTitle = subtitle;
            Repaint();
        }
    }
}

// The window is shown even when no value is found after t; it is updated only when one is.
void TDiagramForm::showBasicData(TDateTime t)
{
    TBasicDataWindow& window = basicDataWindow();
    if (window.isHidden())
        window.show();
    const TComponentInformation component = cursorComponent();
    TTrackValue value;
    if (FindTrackValueAfter(&State.SelectedTrackHeader, t, value))
        window.UpdateBasicDataView(moduleID(), component, State.SelectedTrackHeader, value);
}

// Selects the period between the mark and the clicked time, clamped to the data's span. Example:
// mark 10.2, click 10.5, data from 10 to 11 give 10.2 to 10.5; a click before the mark gives the
// same period with the ends swapped.
void TDiagramForm::zoomTo(TDateTime t)
{
    const TDateTime mark = State.CursorTimeStamp;
    TDateTime start = 0;
    TDateTime end = 0;
    if (t < mark) {
        start = std::max(State.MinDate, t);
        end = std::min(mark, State.MaxDate);
    } else {
        start = std::max(mark, State.MinDate);
        end = std::min(t, State.MaxDate);
    }
    // The start, the end and the final read all fall inside one update, so the pickers are read
    // and the diagram redrawn once.
    const PeriodUpdate update(*this);
    SetSelectedStartTime(start);
    SetSelectedEndTime(end);
    ChangeStartTime();
}

void TDiagramForm::PrintDiagram()
{
    QPrinter printer;
    if (!Prompts().printDialog(printer))
        return;
    // Landscape is set after the dialog, so it applies whatever orientation was chosen there.
    printer.setPageOrientation(QPageLayout::Landscape);
    // PrintPage draws the one page; PrintWholeOrShowWhy decides what happens when printing fails.
    PrintWholeOrShowWhy(printer, [&] { PrintPage(printer); });
}

TPixelRect TDiagramForm::PrintPage(QPaintDevice& page)
{
    const int width = page.width();
    const int height = page.height();
    // A margin of 5% of the page on each side: a 3000 × 2000 page gives the rectangle 150, 100 to
    // 2850, 1900.
    const TPixelRect rect{int(std::nearbyint(0.05 * width)), int(std::nearbyint(0.05 * height)),
                          int(std::nearbyint(width - 0.05 * width)), int(std::nearbyint(height - 0.05 * height))};
    // The painting lays the page out in the state; the screen's layout is what the mouse works with
    // until the next paint of the window.
    const TPixelRect screenRect = State.DiagramRect;
    const double screenMin = State.ActualYScaleMin;
    const double screenMax = State.ActualYScaleMax;
    const bool refreshed = State.DiagramRefreshed;
    QPainter painter;
    // If the painter cannot start on the page nothing is drawn, and the state is still restored
    // below.
    if (painter.begin(&page)) {
        State.DrawDiagram(painter, rect);
        painter.end();
    }
    const TPixelRect pagePlot = State.DiagramRect;
    State.DiagramRect = screenRect;
    State.ActualYScaleMin = screenMin;
    State.ActualYScaleMax = screenMax;
    State.DiagramRefreshed = refreshed;
    // The plot rectangle the page was drawn with, for the caller.
    return pagePlot;
}

void TDiagramForm::TextExportButtonClick()
{
    if (!State.TrackListRoot)
        return;
    // Local copies, because the dialog takes pointers to them.
    TZEMT_ModuleID module = moduleID();
    TComponentInformation component = cursorComponent();
    textExportDialog().AsciiExport(State.TrackListRoot, &State.SelectedTrackHeader, &module, &component,
                                   State.SelectedStartTime, State.SelectedEndTime);
}

void TDiagramForm::ExportButtonClick()
{
    // Without a style cache there is nowhere to read the folder from or to export with.
    TDMStyleConfig* c = cache();
    if (!c)
        return;
    QString folder = c->getGlobalSettings(QStringLiteral("exportdir-view"));
    // The stored folder is used unless it is empty or the application does not update folders
    // automatically; then the defaults folder is taken, when there is an application
    // configuration.
    if ((AppConfig && !AppConfig->DirectoryAutoUpdate()) || folder.isEmpty())
        folder = AppConfig ? AppConfig->DefaultsDirectory() : folder;
    // Without a folder the proposed name alone is offered.
    const QString start = folder.isEmpty() ? FileSaveDialog.FileName : folder + QLatin1Char('/') + FileSaveDialog.FileName;
    // A running program's read-out is never replaced by the view's export: the user chooses another name.
    const QString file = ChooseFileBesideReadOuts([&] {
        return Prompts().saveFileName(Trans.translate(QStringLiteral("Save As")), start, FileSaveDialog.Filter,
                                      FileSaveDialog.DefaultExt);
    });
    // An empty name means the user cancelled.
    if (file.isEmpty())
        return;
    // The chosen file's folder is stored so the next export starts there.
    c->setGlobalSettings(QStringLiteral("exportdir-view"), QFileInfo(file).absolutePath());
    c->exportAll(moduleID(), State.trackHolders(), file);
}
