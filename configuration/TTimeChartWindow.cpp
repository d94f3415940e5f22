#include "TTimeChartWindow.h"

#include "ComponentDialogTools.h"
#include "ItemViewKeys.h"
#include "NamedWidget.h"
#include "ProgramEnd.h"
#include "Prompt.h"
#include "TAIN_ConfigurationWindow.h"
#include "TDIN_ConfigurationWindow.h"
#include "TDOUT_ConfigurationWindow.h"
#include "TSPEC_ConfigurationWindow.h"
#include "TTRMT_ConfigurationWindow.h"
#include "TTimeStampDialog.h"
#include "TVREG_ConfigurationWindow.h"
#include "TypeCodeTables.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QValidator>
#include <algorithm>
#include <functional>

namespace {

// Layout of the fields above the chart.
constexpr int FieldLabelTop = 10;
constexpr int FieldTop = 30;
constexpr int FieldHeight = 22;
constexpr int FieldGap = 10;
constexpr int CycleNameWidth = 110;
constexpr int RepeatationsWidth = 80;
constexpr int DurationWidth = 100;
constexpr int SetButtonWidth = 40;
constexpr int UseNamesGap = 20;
constexpr int ButtonWidth = 60;
constexpr int ButtonHeight = 24;
constexpr int PanelLeft = 10;
constexpr int MinimumWidth = 640;
constexpr int MinimumHeight = 480;
constexpr int PanelTop = 70;
constexpr int ChartInset = 10;
// The cycle list is at least as wide as designed, wider when its entries need it.
constexpr int CycleListWidth = 170;
constexpr int CycleIdGap = 20;

constexpr int KeyRole = Qt::UserRole;

// The name field takes only what the module keeps of a name, in the module's code page: what the user
// sees is what is written.
class TCycleNameValidator : public QValidator {
public:
    TCycleNameValidator(const TZEMT_Configuration& Module, QObject* Parent)
        : QValidator(Parent), m_module(Module)
    {
    }
    State validate(QString& Input, int&) const override
    {
        return CycleNameFits(Input, m_module.ZEMT_ModuleID.Language) ? Acceptable : Invalid;
    }

private:
    const TZEMT_Configuration& m_module;
};

} // namespace

// ---- Paint box

TTimeChartPaintBox::TTimeChartPaintBox(TTimeChartWindow* Owner, QWidget* parent)
    : QWidget(parent)
    , m_owner(Owner)
{
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTimeChartPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_owner->ShowGraphic(painter);
}

void TTimeChartPaintBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    m_pressed = event->button() == Qt::LeftButton;
    m_owner->TimeChartMouseDown(p.x(), p.y(), event->modifiers(), event->button());
}

void TTimeChartPaintBox::mouseReleaseEvent(QMouseEvent* event)
{
    // A click: the left button pressed and let go over the chart.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        m_owner->TimeChartClick();
}

void TTimeChartPaintBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    m_owner->TimeChartMouseMove(p.x(), p.y());
}

void TTimeChartPaintBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_owner->InvalidateChart();
}

// ---- Window

TTimeChartWindow::TTimeChartWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TimeChartWindow"));
    setWindowTitle(translated("Component Time Chart"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(800, 560);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 102));
    setPalette(pal);
    setAutoFillBackground(true);

    CycleNameLabel = named(new QLabel(translated("Cycle Name"), this), "CycleNameLabel");
    CycleNameEdit = named(new QLineEdit(this), "CycleNameEdit");
    CycleNameEdit->setValidator(new TCycleNameValidator(ModuleConfiguration, CycleNameEdit));
    RepeatationsLabel = named(new QLabel(translated("Repeatations"), this), "RepeatationsLabel");
    RepeatationsEdit = named(new QLineEdit(this), "RepeatationsEdit");
    DurationLabel = named(new QLabel(translated("Cycle Interval"), this), "DurationLabel");
    DurationEdit = named(new QLineEdit(this), "DurationEdit");
    DurationEdit->setReadOnly(true);
    DefineIntervalButton = named(new QPushButton(translated("SET"), this), "DefineIntervalButton");
    useNames = named(new QCheckBox(translated("Use Names"), this), "useNames");
    UploadButton = named(new QPushButton(translated("UPLOLAD"), this), "UploadButton");
    SaveButton = named(new QPushButton(translated("SAVE"), this), "SaveButton");
    CancelButton = named(new QPushButton(translated("CANCEL"), this), "CancelButton");
    for (QPushButton* b : {DefineIntervalButton, UploadButton, SaveButton, CancelButton})
        b->setAutoDefault(false);
    TimeChartPanel = named(new QFrame(this), "TimeChartPanel");
    TimeChartPanel->setFrameShape(QFrame::StyledPanel);
    TimeChart = named(new TTimeChartPaintBox(this, TimeChartPanel), "TimeChart");
    CycleIDLabel = named(new QLabel(translated("Cycle ID"), this), "CycleIDLabel");
    CycleID = named(new QLineEdit(this), "CycleID");
    CycleList = named(new QListWidget(this), "CycleList");
    CycleIDLabel->hide();
    CycleID->hide();
    CycleList->hide();
    CycleID->installEventFilter(this);

    connect(useNames, &QCheckBox::toggled, this, &TTimeChartWindow::useNamesClick);
    connect(UploadButton, &QPushButton::clicked, this, [this] { done(mrUpload); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { done(mrSave); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(DefineIntervalButton, &QPushButton::clicked, this, &TTimeChartWindow::DefineIntervalButtonClick);
    connect(CycleNameEdit, &QLineEdit::textChanged, this, &TTimeChartWindow::CycleNameEditChange);
    connect(RepeatationsEdit, &QLineEdit::textChanged, this, &TTimeChartWindow::RepeatationsEditChange);
    connect(CycleList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { CycleListClick(CycleList->row(item)); });
    // From the keyboard: Return on an entry does what a click on it does. Space ticks or unticks a cycle's
    // entry and does nothing more, so that the cycles to hand back are chosen without a mouse while the chart
    // stays on the cycle being edited. A free slot's tick stands for a cycle there: Space on it asks as a
    // click does.
    OnItemKeys(CycleList, {Qt::Key_Return}, [this] { CycleListClick(CycleList->currentRow()); });
    OnItemKeys(CycleList, {Qt::Key_Space}, [this] {
        QListWidgetItem* item = CycleList->currentItem();
        if (!listAsNow().count(item->data(KeyRole).toInt()))
            return CycleListClick(CycleList->row(item));
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    ResetZoom(Zoom, 0);
    ResizeView();
}

TTimeChartWindow::~TTimeChartWindow() = default;

bool TTimeChartWindow::listMode() const { return Cycles != nullptr; }

void TTimeChartWindow::loadModule(const TZEMT_Configuration& Module, const TDisplayNames* Names)
{
    ModuleConfiguration = Module;
    DisplayNames = Names ? *Names : TDisplayNames();
    const QFontMetrics fm(TimeChart->font());
    for (const QString& name : std::as_const(DisplayNames))
        NameWidth = std::max(NameWidth, fm.horizontalAdvance(name));
    for (const TComponentInformation& c : ModuleConfiguration.ZEMT_Components)
        if (c.ComponentType != 0 && !c.ComponentName.isEmpty())
            TypeWidth = std::max(TypeWidth, fm.horizontalAdvance(ComponentNameText(ModuleConfiguration, c)));
    ControlTable = BuildControlTable(ModuleConfiguration);
}

TZEMT_Cycle TTimeChartWindow::chartCycleOf(const TZEMT_Cycle& Source) const
{
    TZEMT_Cycle c = Source;
    PrepareChartCycle(c, translated("New Cycle"));
    // A longer name (17 characters come from a module) would be cut when written: the field shows what
    // the module keeps.
    c.CycleInformation.Name = StoredCycleName(c.CycleInformation.Name, ModuleConfiguration.ZEMT_ModuleID.Language);
    return c;
}

void TTimeChartWindow::loadCycle(const TZEMT_Cycle& Source)
{
    Cycle = chartCycleOf(Source);
    showInterval();
    CycleNameEdit->setText(Cycle.CycleInformation.Name);
    CycleNameEditChange(); // also when the text stays the same: the list entry follows the name
    RepeatationsEdit->setText(QString::number(Cycle.CycleInformation.NumberOfRepeatations));
    ResetZoom(Zoom, Cycle.CycleInformation.CycleInterval);
    m_pointerShown = false;
    m_hintShown = false;
    InvalidateChart();
}

void TTimeChartWindow::showInterval()
{
    DurationEdit->setText(QString::number(Cycle.CycleInformation.CycleInterval) + translated(" Seconds"));
    // The field widens to show a longer interval whole.
    ResizeView();
}

void TTimeChartWindow::ShowTimeChart(TZEMT_Configuration& ActualModuleConfiguration, TZEMT_Cycle& ActualCycle,
                                     uint8_t& Action, const TDisplayNames* Names, TChartRoad* Road)
{
    loadModule(ActualModuleConfiguration, Names);
    loadCycle(ActualCycle);
    if (listMode()) {
        Cycle.CycleInformation.Valid = 1;
        ActualCycle = Cycle;
        return;
    }
    if (Road && Road->Begun) {
        m_loadedModule = Road->BeganWithModule;
        m_loadedCycle = Road->BeganWithCycle;
    } else {
        m_loadedModule = ModuleConfiguration;
        m_loadedCycle = Cycle;
        if (Road) {
            Road->Begun = true;
            Road->BeganWithModule = m_loadedModule;
            Road->BeganWithCycle = m_loadedCycle;
        }
    }
    m_keptNowhereElse = Road && Road->KeptNowhereElse;
    m_closedHoldingEdits = false;
    const int result = exec();
    m_keptNowhereElse = false;
    if (Road)
        Road->HeldEdits = m_closedHoldingEdits;
    if (result == mrUpload || result == mrSave) {
        ActualModuleConfiguration = ModuleConfiguration;
        Cycle.CycleInformation.Valid = 1;
        ActualCycle = Cycle;
        Action = result == mrUpload ? UploadAction : SaveAction;
    } else {
        Action = NoAction;
    }
}

void TTimeChartWindow::ShowTimeChartList(TZEMT_Configuration& ActualModuleConfiguration, TCycleDictionary& ActualCycles,
                                         uint8_t& Action, const TDisplayNames* Names, TChartRoad* Road)
{
    Action = NoAction;
    if (ActualCycles.empty())
        return;
    Cycles = &ActualCycles;
    CycleList->show();
    CycleIDLabel->hide();
    CycleID->hide();
    loadModule(ActualModuleConfiguration, Names);
    if (Road && Road->Begun) {
        m_loadedModule = Road->BeganWithModule;
        m_loadedCycles = Road->BeganWithCycles;
    } else {
        m_loadedModule = ModuleConfiguration;
        m_loadedCycles.clear();
        for (const auto& [key, cycle] : ActualCycles) {
            TZEMT_Cycle loaded = chartCycleOf(cycle);
            loaded.CycleInformation.Valid = 1;
            m_loadedCycles[key] = {cycle, loaded};
        }
        if (Road) {
            Road->Begun = true;
            Road->BeganWithModule = m_loadedModule;
            Road->BeganWithCycles = m_loadedCycles;
        }
    }
    m_keptNowhereElse = Road && Road->KeptNowhereElse;
    ReloadList();
    if (Road)
        for (int i = 0; i < CycleList->count(); ++i)
            if (Road->Unticked.count(CycleList->item(i)->data(KeyRole).toInt()))
                CycleList->item(i)->setCheckState(Qt::Unchecked);

    // Opened again on a road, the chart shows the cycle the user was editing; else the first.
    const int first = Road && Road->ShownKey && ActualCycles.count(*Road->ShownKey) ? *Road->ShownKey
                                                                                    : ActualCycles.begin()->first;
    CycleID->setText(QString::number(first));
    loadCycle(ActualCycles.at(first));
    Cycle.CycleInformation.Valid = 1;
    ActualCycles[first] = Cycle;

    m_closedHoldingEdits = false;
    const int result = exec();
    m_keptNowhereElse = false;
    // Whatever closed the window, the cycle on screen keeps its edits.
    storeShownCycle();
    if (Road) {
        Road->HeldEdits = m_closedHoldingEdits;
        Road->Cycles = ActualCycles;
        Road->ShownKey = cycleIdValue();
        Road->Unticked.clear();
        for (int i = 0; i < CycleList->count(); ++i) {
            const int key = CycleList->item(i)->data(KeyRole).toInt();
            if (CycleList->item(i)->checkState() != Qt::Checked && ActualCycles.count(key))
                Road->Unticked.insert(key);
        }
    }
    if (result == mrUpload || result == mrSave) {
        ActualModuleConfiguration = ModuleConfiguration;
        TCycleDictionary ticked;
        for (int i = 0; i < CycleList->count(); ++i) {
            const QListWidgetItem* item = CycleList->item(i);
            const int key = item->data(KeyRole).toInt();
            if (item->checkState() == Qt::Checked && ActualCycles.count(key))
                ticked[key] = ActualCycles.at(key);
        }
        ActualCycles = ticked;
        Action = result == mrUpload ? UploadAction : SaveAction;
    }
    Cycles = nullptr;
    CycleList->hide();
    ResizeView();
}

TZEMT_Cycle TTimeChartWindow::handedBack(const TZEMT_Cycle& Shown)
{
    TZEMT_Cycle c = Shown;
    c.CycleInformation.Valid = 1;
    return c;
}

bool TTimeChartWindow::HoldsEdits() const
{
    if (m_keptNowhereElse || !(ModuleConfiguration == m_loadedModule))
        return true;
    if (!listMode())
        return !(handedBack(Cycle) == handedBack(m_loadedCycle));
    return !editedListKeys().empty();
}

TCycleDictionary TTimeChartWindow::listAsNow() const
{
    if (!Cycles)
        return {};
    // A cycle just made here is not stored yet.
    TCycleDictionary cycles = *Cycles;
    cycles[cycleIdValue()] = Cycle;
    return cycles;
}

std::vector<int> TTimeChartWindow::editedListKeys() const
{
    std::vector<int> keys;
    for (const auto& [key, now] : listAsNow()) {
        const auto loaded = m_loadedCycles.find(key);
        // A cycle looked at but not changed is the one handed in as the window loads it.
        if (loaded == m_loadedCycles.end() || !(now == loaded->second.first || now == loaded->second.second))
            keys.push_back(key);
    }
    return keys;
}

bool TTimeChartWindow::discardConfirmed()
{
    // Also in a program that is being closed: what is asked keeps the user's edits.
    const ProgramEnd::TKeepingData keeping;
    QString text;
    if (!listMode()) {
        text = m_keptNowhereElse ? translated("The save or write of this cycle did not go through: the chart alone "
                                              "holds it as edited. Discard it?")
                                 : translated("Discard the changes to this cycle?");
    } else {
        const TCycleDictionary cycles = listAsNow();
        QStringList names;
        if (m_keptNowhereElse) {
            for (const auto& [key, cycle] : cycles)
                names << entryText(key, cycle.CycleInformation.Name);
            text = translated("The save or write of these cycles did not go through as a whole: the chart alone "
                              "holds them as edited:")
                + QStringLiteral("\n\n") + names.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                + translated("Discard them?");
        } else {
            for (const int key : editedListKeys())
                names << entryText(key, cycles.at(key).CycleInformation.Name);
            text = translated("Discard the changes to these cycles?");
            if (!names.isEmpty())
                text += QStringLiteral("\n\n") + names.join(QLatin1Char('\n'));
        }
    }
    text += QStringLiteral("\n\n") + translated("No: back to the chart.");
    return Prompts().messageBox(translated("Discard changes"), text, PromptKind::Warning, pbYes | pbNo | pbDefaultNo)
        == pbYes;
}

bool TTimeChartWindow::leavingOutConfirmed()
{
    if (!listMode())
        return true;
    const TCycleDictionary cycles = listAsNow();
    QStringList names;
    for (const int key : editedListKeys()) {
        const int entry = entryOfKey(key);
        if (entry >= 0 && CycleList->item(entry)->checkState() != Qt::Checked)
            names << entryText(key, cycles.at(key).CycleInformation.Name);
    }
    if (names.isEmpty())
        return true;
    const ProgramEnd::TKeepingData keeping;
    const QString text = translated("These cycles hold changes but are not ticked, so they are left out and their "
                                    "changes are lost:")
        + QStringLiteral("\n\n") + names.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
        + translated("Leave them out?") + QStringLiteral("\n\n") + translated("No: back to the chart.");
    return Prompts().messageBox(translated("Discard changes"), text, PromptKind::Warning, pbYes | pbNo | pbDefaultNo)
        == pbYes;
}

void TTimeChartWindow::done(int Result)
{
    const bool edits = isVisible() && HoldsEdits();
    if (Result != mrUpload && Result != mrSave && edits && !discardConfirmed())
        return;
    // Only the ticked cycles are handed back: an edited one left unticked goes only when the user says so.
    if ((Result == mrUpload || Result == mrSave) && edits && !leavingOutConfirmed())
        return;
    // Told to the caller, who may open the window again: an upload or save declined on the way leaves
    // edits kept nowhere else only where there were edits.
    m_closedHoldingEdits = edits;
    QDialog::done(Result);
}

QString TTimeChartWindow::entryText(int Key, const QString& Name) const
{
    return QStringLiteral("(") + QString::number(Key) + QStringLiteral(") ") + Name;
}

int TTimeChartWindow::entryOfKey(int Key) const
{
    for (int i = 0; i < CycleList->count(); ++i)
        if (CycleList->item(i)->data(KeyRole).toInt() == Key)
            return i;
    return -1;
}

void TTimeChartWindow::ReloadList()
{
    CycleList->clear();
    if (!Cycles)
        return;
    const auto add = [this](int key) {
        const auto it = Cycles->find(key);
        const bool assigned = it != Cycles->end();
        auto* item = new QListWidgetItem(
            entryText(key, assigned ? it->second.CycleInformation.Name : translated("not assigned")), CycleList);
        item->setData(KeyRole, key);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(assigned ? Qt::Checked : Qt::Unchecked);
    };
    const int limit = ModuleConfiguration.ZEMT_ModuleID.CycleCountLimit;
    for (int k = 0; k < limit; ++k)
        add(k);
    // Cycles under keys the module has no slot for (from an archive, say) are listed too, so that none
    // is dropped unseen from what the window hands back.
    for (const auto& [key, cycle] : *Cycles)
        if (key < 0 || key >= limit)
            add(key);
    // The list widens to its entries.
    ResizeView();
}

int TTimeChartWindow::cycleIdValue() const
{
    return IntegerTextValue(CycleID->text()).value_or(0);
}

void TTimeChartWindow::storeShownCycle()
{
    if (Cycles)
        (*Cycles)[cycleIdValue()] = Cycle;
}

void TTimeChartWindow::CycleListClick(int Entry)
{
    if (!Cycles || Entry < 0 || Entry >= CycleList->count())
        return;
    QListWidgetItem* item = CycleList->item(Entry);
    const int key = item->data(KeyRole).toInt();
    storeShownCycle();
    // Whether the slot holds a cycle is told by the dictionary, not by the entry's text: a cycle may
    // well be named "not assigned".
    if (!Cycles->count(key)) {
        const int answer = Prompts().messageBox(translated("Data transfer"),
                                                translated("Create new Cycle at #") + QLatin1Char('"') + QString::number(key),
                                                PromptKind::Warning, pbYes | pbNo | pbDefaultNo);
        if (answer == pbYes) {
            CycleID->setText(QString::number(key));
            loadCycle(TZEMT_Cycle{});
            Cycle.CycleInformation.Valid = 1;
            item->setCheckState(Qt::Checked);
        } else {
            item->setCheckState(Qt::Unchecked);
        }
    } else {
        CycleID->setText(QString::number(key));
        loadCycle(Cycles->at(key));
        Cycle.CycleInformation.Valid = 1;
        (*Cycles)[key] = Cycle;
    }
    update();
}

void TTimeChartWindow::CycleNameEditChange()
{
    Cycle.CycleInformation.Name = CycleNameEdit->text();
    if (!listMode())
        return;
    const int key = cycleIdValue();
    const int entry = entryOfKey(key);
    if (entry >= 0) {
        CycleList->item(entry)->setText(entryText(key, Cycle.CycleInformation.Name));
        ResizeView();
    }
}

void TTimeChartWindow::RepeatationsEditChange()
{
    Cycle.CycleInformation.NumberOfRepeatations = IntegerTextValue(RepeatationsEdit->text()).value_or(0);
}

void TTimeChartWindow::DefineIntervalButtonClick()
{
    QString text = QString::number(Cycle.CycleInformation.CycleInterval);
    if (Prompts().inputQuery(translated("Define cycle interval"), translated("Enter new value in Seconds"), text)) {
        const int64_t value = IntervalTextValue(text);
        switch (CheckCycleInterval(Cycle, value)) {
        case TIntervalCheck::Invalid:
            ShowMessage(translated("Invalid value for cycle interval"));
            break;
        case TIntervalCheck::Fits:
            Cycle.CycleInformation.CycleInterval = int32_t(value);
            break;
        case TIntervalCheck::CutsSteps:
            if (Prompts().messageBox(translated("New definition affects time stamps!"),
                                     translated("One or more defined time stamps are out of the new cycle interval, "
                                                "remove them?"),
                                     PromptKind::Warning, pbYes | pbNo | pbDefaultNo)
                == pbYes)
                CutCycleAtInterval(Cycle, int32_t(value));
            break;
        }
    }
    Zoom.LeftBorderTime = 0;
    Zoom.RightBorderTime = Cycle.CycleInformation.CycleInterval;
    InvalidateChart();
    showInterval();
}

void TTimeChartWindow::useNamesClick() { InvalidateChart(); }

TTimeChartGeometry TTimeChartWindow::ChartGeometry()
{
    const TTimeChartGeometry g = TimeChartGeometry(TimeChart->width(), TimeChart->height(), ControlTable.RowCount,
                                                   useNames->isChecked() ? NameWidth : TypeWidth);
    ComponentSpace = g.ComponentSpace;
    ControlTableOffsetX = g.OffsetX;
    ControlTableOffsetY = g.OffsetY;
    ControlTableHeight = g.TableHeight;
    return g;
}

void TTimeChartWindow::InvalidateChart()
{
    m_pictureValid = false;
    TimeChart->update();
}

void TTimeChartWindow::ShowGraphic(QPainter& Painter)
{
    const TTimeChartGeometry g = ChartGeometry();
    if (!m_pictureValid || m_picture.size() != TimeChart->size() * TimeChart->devicePixelRatioF()) {
        m_picture = QPixmap(TimeChart->size() * TimeChart->devicePixelRatioF());
        m_picture.setDevicePixelRatio(TimeChart->devicePixelRatioF());
        m_picture.fill(TimeChartPanel->palette().color(QPalette::Window));
        TTimeChartPicture picture;
        picture.Geometry = g;
        picture.Cycle = &Cycle;
        picture.Zoom = Zoom;
        picture.Font = TimeChart->font();
        const TZEMT_Components& components = ModuleConfiguration.ZEMT_Components;
        for (int i = 0; i < ControlTable.RowCount; ++i) {
            const int c = ControlTable.Rows[size_t(i)];
            TTimeChartRow row;
            row.Component = c;
            if (c == HeaderRow) {
                row.Header = true;
                const int next = i + 1 < ControlTable.RowCount ? ControlTable.Rows[size_t(i + 1)] : HeaderRow;
                if (next >= 0)
                    row.Text = GetComponentTypeName(components[size_t(next)].ComponentType);
            } else {
                const QString name = DisplayNames.value(c);
                row.Text = useNames->isChecked() && !name.isEmpty()
                    ? name
                    : ComponentNameText(ModuleConfiguration, components[size_t(c)]);
            }
            picture.Rows.push_back(row);
        }
        QPainter p(&m_picture);
        DrawTimeChart(p, picture);
        m_pictureValid = true;
    }
    Painter.drawPixmap(0, 0, m_picture);
    if (m_pointerShown)
        DrawPointerTime(Painter, g, TimeChart->font(), m_pointerX, m_pointerText);
    if (m_hintShown)
        DrawValueHint(Painter, m_hintBox, TimeChart->font(), m_hintText);
}

void TTimeChartWindow::TimeChartMouseDown(int X, int Y, Qt::KeyboardModifiers Keys, Qt::MouseButton Button)
{
    PointerPosX = X;
    PointerPosY = Y;
    KeyWhenMouseDown = Keys;
    ButtonWhenMouseDown = Button;
    const TTimeChartGeometry g = ChartGeometry();
    TimeStampSelection = XToTime(g, {Zoom.LeftBorderTime, Zoom.RightBorderTime}, X);
}

void TTimeChartWindow::TimeChartMouseMove(int X, int Y)
{
    const TTimeChartGeometry g = ChartGeometry();
    const TTimeWindow window{Zoom.LeftBorderTime, Zoom.RightBorderTime};
    if (X > g.OffsetX && (Y < g.OffsetY || Y > g.OffsetY + g.TableHeight)) {
        m_pointerShown = true;
        m_pointerX = X;
        m_pointerText = SecondsToTimeText(XToTime(g, window, X));
    }
    m_hintShown = false;
    const int row = RowAt(g, Y);
    if (row >= 0 && row < ControlTable.RowCount && X >= g.OffsetX) {
        const int c = ControlTable.Rows[size_t(row)];
        if (c >= FirstValueComponent && c < MaxComponents) {
            const int s = StepBefore(Cycle, XToTime(g, window, X));
            const QString text =
                RegulatorStepValueText(Cycle.ActualSystemStatus[size_t(s)].Values[size_t(c - FirstValueComponent)],
                                       uint8_t(c), &ModuleConfiguration);
            // A value component that is no regulator has no text to show: no empty box either.
            if (!text.isEmpty()) {
                m_hintShown = true;
                m_hintText = text;
                m_hintBox = ValueHintRect(X, Y, TimeChart->font(), text);
            }
        }
    }
    TimeChart->update();
}

void TTimeChartWindow::TimeChartClick()
{
    const TTimeChartGeometry g = ChartGeometry();
    const int X = PointerPosX, Y = PointerPosY;
    const int row = RowAt(g, Y);
    const int c = row >= 0 && row < ControlTable.RowCount ? ControlTable.Rows[size_t(row)] : HeaderRow;
    switch (ChartRegionAt(g, X, Y)) {
    case TChartRegion::TimeStampStrip:
        if (TimeStampDialog) {
            const bool shiftOnly = KeyWhenMouseDown == Qt::ShiftModifier && ButtonWhenMouseDown == Qt::LeftButton;
            TimeStampDialog->ShowTimeStampDialog(shiftOnly ? TTimeStampDialog::DeleteTimeStampMode
                                                           : TTimeStampDialog::AddTimeStampMode,
                                                 TimeStampSelection, Cycle);
        }
        break;
    case TChartRegion::NameColumn:
        if (c >= 0)
            OpenComponentDialog(c);
        break;
    case TChartRegion::Chart:
        if (c >= 0 && c < MaxComponents) {
            TSystemStatus& step = Cycle.ActualSystemStatus[size_t(StepBefore(Cycle, TimeStampSelection))];
            if (c < FirstValueComponent)
                ToggleSwitch(step, c);
            else if (ModuleConfiguration.ZEMT_Components[size_t(c)].ComponentType == ctVREG)
                EditRegulatorStepValue(step.Values[size_t(c - FirstValueComponent)], uint8_t(c), &ModuleConfiguration);
        }
        break;
    case TChartRegion::ZoomReset:
        Zoom.LeftBorderTime = 0;
        Zoom.RightBorderTime = Cycle.CycleInformation.CycleInterval;
        break;
    case TChartRegion::AxisLabels:
        ZoomMark(Zoom, TimeStampSelection);
        break;
    case TChartRegion::None:
        break;
    }
    m_pointerShown = false;
    m_hintShown = false;
    InvalidateChart();
}

void TTimeChartWindow::OpenComponentDialog(int Component)
{
    if (Component < 0 || Component >= MaxComponents)
        return;
    const uint8_t index = uint8_t(Component);
    // The dialog of the component's type, and its entry operation on a module record.
    QDialog* dialog = nullptr;
    std::function<void(PZEMT_Configuration)> edit;
    switch (ModuleConfiguration.ZEMT_Components[size_t(Component)].ComponentType) {
    case ctAIN12:
    case ctCNT16:
        if (auto* d = AIN_ConfigurationWindow)
            dialog = d, edit = [d, index](PZEMT_Configuration m) { d->AIN_ConfigurationEdit(index, m); };
        break;
    case ctDIN:
        if (auto* d = DIN_ConfigurationWindow)
            dialog = d, edit = [d, index](PZEMT_Configuration m) { d->DIN_ConfigurationEdit(index, m); };
        break;
    case ctSPEC64:
        if (auto* d = SPEC_ConfigurationWindow)
            dialog = d, edit = [d, index](PZEMT_Configuration m) { d->SPEC_ConfigurationEdit(index, m); };
        break;
    case ctDOUT:
        if (auto* d = DOUT_ConfigurationWindow)
            dialog = d, edit = [d, index](PZEMT_Configuration m) { d->DOUT_ConfigurationEdit(index, m); };
        break;
    case ctVREG:
        if (auto* d = VREG_ConfigurationWindow)
            dialog = d, edit = [d, index](PZEMT_Configuration m) { d->VREG_ConfigurationEdit(index, m); };
        break;
    case ctTransmitter:
        if (auto* d = TRMT_ConfigurationWindow)
            dialog = d, edit = [d, index](PZEMT_Configuration m) { d->TRMT_ConfigurationEdit(index, m); };
        break;
    default:
        break;
    }
    // Blocks the program never received are not offered for editing.
    if (!dialog || !ComponentBlocksHeld(BlocksRead, ModuleConfiguration, Component, Trans))
        return;
    const TZEMT_Configuration before = ModuleConfiguration;
    edit(&ModuleConfiguration);
    if (ModuleConfiguration == before)
        return;
    // An OK without an edit is no edit, also where the dialog writes fields back in the form it shows them:
    // the chart would otherwise hold changes the user never made, and ask before dropping them. What the
    // dialog wrote stands only where it is not what it writes on an OK without an edit. (The record stays
    // a member: a dialog may keep the record it was last given.)
    m_uneditedOk = before;
    {
        const TConfirmedUnseen unseen(dialog);
        edit(&m_uneditedOk);
    }
    if (m_uneditedOk == ModuleConfiguration)
        ModuleConfiguration = before;
}

bool TTimeChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CycleID && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        CycleIDLabel->setVisible(event->type() == QEvent::ShowToParent);
    return QDialog::eventFilter(watched, event);
}

void TTimeChartWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ResizeView();
}

void TTimeChartWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The controls' sizes follow their texts in the font shown.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        ResizeView();
}

int TTimeChartWindow::cycleListWidth() const
{
    // The widest entry as the list's own painter lays it out in the list's font (check box, text and
    // margins), inside the frame and beside a vertical scroll bar, which a module with many cycle slots
    // brings; so that no cycle name is cut.
    const int entries = std::max(0, CycleList->sizeHintForColumn(0));
    const int scrollBar = CycleList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, CycleList);
    return std::max(CycleListWidth, entries + 2 * CycleList->frameWidth() + scrollBar);
}

namespace {

// The width a one-line field needs to show Text whole in its own font: the text, the margins the field
// keeps around it inside its frame, and the cursor.
int fieldWidthFor(const QLineEdit* Edit, const QString& Text)
{
    QStyleOptionFrame option;
    option.initFrom(Edit);
    option.rect = QRect(0, 0, 1000, 100);
    option.lineWidth = Edit->hasFrame() ? Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, Edit) : 0;
    const QRect contents = Edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, Edit);
    const QMargins margins = Edit->textMargins();
    constexpr int LineEditHorizontalMargin = 2; // on each side of the text, inside the contents
    return option.rect.width() - contents.width() + margins.left() + margins.right() + 2 * LineEditHorizontalMargin
        + Edit->fontMetrics().horizontalAdvance(Text) + 1;
}

// The least size at which a push button shows its text whole in its own font: the text and the frame its
// style draws around the contents. (Not its size hint, which some styles widen to a width of their liking.)
QSize buttonSizeFor(const QPushButton* Button)
{
    QStyleOptionButton option;
    option.initFrom(Button);
    option.text = Button->text();
    option.rect = QRect(0, 0, 1000, 100);
    const QRect contents = Button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, Button);
    const QFontMetrics metrics = Button->fontMetrics();
    return {option.rect.width() - contents.width() + metrics.horizontalAdvance(Button->text()),
            option.rect.height() - contents.height() + metrics.height()};
}

// The least height of a one-line field that shows its text whole.
int fieldHeightFor(const QLineEdit* Edit)
{
    QStyleOptionFrame option;
    option.initFrom(Edit);
    option.rect = QRect(0, 0, 1000, 100);
    option.lineWidth = Edit->hasFrame() ? Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, Edit) : 0;
    const QRect contents = Edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, Edit);
    const QMargins margins = Edit->textMargins();
    constexpr int LineEditVerticalMargin = 1; // above and below the text, inside the contents
    return option.rect.height() - contents.height() + margins.top() + margins.bottom() + 2 * LineEditVerticalMargin
        + Edit->fontMetrics().height();
}

} // namespace

void TTimeChartWindow::ResizeView()
{
    // Every size below comes from the controls' own fonts, so that no control covers another and no text
    // is cut, whatever font the window shows; the designed sizes are the least ones.
    int labelHeight = 0;
    for (const QLabel* label : {CycleNameLabel, RepeatationsLabel, DurationLabel})
        labelHeight = std::max(labelHeight, label->sizeHint().height());
    const int fieldTop = std::max(FieldTop, FieldLabelTop + labelHeight);
    int fieldHeight = std::max({FieldHeight, buttonSizeFor(DefineIntervalButton).height(), useNames->sizeHint().height()});
    for (const QLineEdit* edit : {CycleNameEdit, RepeatationsEdit, DurationEdit})
        fieldHeight = std::max(fieldHeight, fieldHeightFor(edit));

    int x = PanelLeft;
    int labelsRight = 0;
    const auto field = [&](QLabel* label, QWidget* edit, int w) {
        const QSize text = label->sizeHint();
        label->setGeometry(x, FieldLabelTop, text.width(), text.height());
        labelsRight = x + text.width();
        edit->setGeometry(x, fieldTop, w, fieldHeight);
        x += std::max(w, text.width()) + FieldGap;
    };
    field(CycleNameLabel, CycleNameEdit, CycleNameWidth);
    field(RepeatationsLabel, RepeatationsEdit, RepeatationsWidth);
    field(DurationLabel, DurationEdit, std::max(DurationWidth, fieldWidthFor(DurationEdit, DurationEdit->text())));
    const int setWidth = std::max(SetButtonWidth, buttonSizeFor(DefineIntervalButton).width());
    DefineIntervalButton->setGeometry(x, fieldTop, setWidth, fieldHeight);
    x += setWidth + UseNamesGap;
    const QSize checkSize = useNames->sizeHint();
    useNames->setGeometry(x, fieldTop + (fieldHeight - checkSize.height()) / 2, checkSize.width(), checkSize.height());
    const int fieldsRight = x + checkSize.width();

    // The three buttons right-aligned above the panel's right edge: in the row of the fields when they fit
    // beside them, else up beside the field labels.
    int buttonWidth = ButtonWidth, buttonHeight = ButtonHeight;
    for (const QPushButton* b : {UploadButton, SaveButton, CancelButton}) {
        buttonWidth = std::max(buttonWidth, buttonSizeFor(b).width());
        buttonHeight = std::max(buttonHeight, buttonSizeFor(b).height());
    }
    const int buttonsWidth = 3 * buttonWidth + 2 * FieldGap;
    const int besideLabelsTop = fieldTop - 2 - buttonHeight;
    const bool besideLabelsFits = besideLabelsTop >= 0;

    // The window is never narrower than its controls need: the fields, and the buttons beside them or
    // beside the labels, with the cycle list beside the panel in list mode.
    const int fittedListWidth = cycleListWidth();
    const int listWidth = CycleList->isVisibleTo(this) ? fittedListWidth : 0;
    const int inRowNeed = fieldsRight + FieldGap + buttonsWidth;
    const int besideLabelsNeed = std::max(labelsRight + FieldGap + buttonsWidth, fieldsRight);
    const int controlsNeed = besideLabelsFits ? std::min(inRowNeed, besideLabelsNeed) : inRowNeed;
    const int leastWidth = std::max(MinimumWidth, controlsNeed + PanelLeft + listWidth);
    if (minimumWidth() != leastWidth)
        setMinimumWidth(leastWidth); // a narrower window grows
    const int cw = width();
    const int ch = height();

    CycleList->setGeometry(cw - fittedListWidth, 0, fittedListWidth, ch);
    const bool idShown = CycleID->isVisibleTo(this);
    const QSize idLabel = CycleIDLabel->sizeHint();
    const int idHeight = std::max(FieldHeight, fieldHeightFor(CycleID));
    const int panelTop = std::max(PanelTop, fieldTop + fieldHeight + FieldLabelTop);
    const int panelWidth = std::max(0, cw - 2 * PanelLeft - listWidth);
    // Below the panel 30 pixels, or the Cycle ID field 20 pixels below it and 8 above the bottom.
    const int below = idShown ? CycleIdGap + idHeight + 8 : 30;
    const int panelHeight = std::max(0, ch - panelTop - below);
    TimeChartPanel->setGeometry(PanelLeft, panelTop, panelWidth, panelHeight);
    TimeChart->setGeometry(ChartInset, ChartInset, std::max(0, panelWidth - 2 * ChartInset),
                           std::max(0, panelHeight - 2 * ChartInset));

    int right = PanelLeft + panelWidth;
    const int buttonsLeft = right - buttonsWidth;
    const int buttonTop = buttonsLeft >= fieldsRight + FieldGap || !besideLabelsFits
                              ? fieldTop + (fieldHeight - buttonHeight) / 2
                              : besideLabelsTop;
    for (QPushButton* b : {CancelButton, SaveButton, UploadButton}) {
        b->setGeometry(right - buttonWidth, buttonTop, buttonWidth, buttonHeight);
        right -= buttonWidth + FieldGap;
    }
    const int idTop = panelTop + panelHeight + CycleIdGap;
    CycleIDLabel->setGeometry(PanelLeft, idTop + (idHeight - idLabel.height()) / 2, idLabel.width(), idLabel.height());
    CycleID->setGeometry(PanelLeft + idLabel.width() + 6, idTop, std::max(60, fieldWidthFor(CycleID, QStringLiteral("255"))),
                         idHeight);
    InvalidateChart();
}
