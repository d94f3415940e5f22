/*
 * Edits one spectrometer component, of type ctSPEC64 or ctSPEC256, in a modal dialog that works on
 * a decoded copy, SpectrometerConfiguration. SPEC_ConfigurationEdit decodes the block and fills
 * every widget while m_filling keeps the change handlers quiet. It records the shown texts in
 * m_shown, m_ecalShown, ECalRecent and CalibrationRecent, runs the dialog, and on OK lets
 * readControls merge into the copy only what the user changed before encoding it back. While the
 * dialog is open, list choices change the copy at once and rebuild the calibration table, after
 * readTableValues has saved the rows typed under the old layout. The calibration tools write their
 * results into the copy and the tables alike, and UpdateThresholdVoltages previews threshold
 * voltages from the copy plus unsaved entries.
 */
#include "TSPEC_ConfigurationWindow.h"

#include "ComponentDialogTools.h"
#include "Format.h"
#include "NamedWidget.h"
#include "SPEC_ConfigurationUnit.h"
#include "SPEC_ResultCalculations.h"
#include "SPEC_Tools.h"
#include "ScrollableContent.h"
#include "TCalibrationDialog.h"
#include "TCalibrationToolForm.h"
#include "TLibraryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>
#include <iterator>

namespace {

// Bits of the block's alert flag byte; readControls rebuilds the byte from these two alone.
constexpr uint8_t AlertFlagDisableAutoReset = 0x01;
constexpr uint8_t AlertFlagConfirmation = 0x02;
// Only the first 8 alarm sources have a bit in the block.
constexpr int AlertSourceBits = 8;
// Largest ADC resolution code offered, whatever the capability word holds.
constexpr int HighestAdcCode = 8;
// Entry counts of the lists; a stored code is a list position.
constexpr int CalculationModeCount = 12;
// "ppm" is no activity unit a spectrometer reports in.
constexpr int OfferedActivityUnits = 9;
constexpr int DetectorTypeCount = 5;

// Calibration table layouts.
constexpr int NaIColumns = 6, NaIRows = 7, NaIFixedRows = 2, NaIColumnWidth = 78;
// The constant table has four columns: a hidden format tag, the name, the value and the unit.
constexpr int ConstantColumns = 4, ConstantColumnWidth = 130;
constexpr int TagColumn = 0, NameColumn = 1, ValueColumn = 2, UnitColumn = 3;

// Energy table: row 1 holds C3, C2, C1 (gain), C0 (offset) in columns 0 to 3.
constexpr int EcalValueRow = 1;
constexpr int Ecal3Column = 0, ECal2Column = 1, GainColumn = 2, OffsetColumn = 3;
// Defaults handed to the reading helpers together with a field's text.
constexpr float DefaultEnergyGain = 0.2f;
constexpr float DefaultPeakThreshold = 200.0f;
constexpr float DefaultAlarm2Level = 1000.0f;
constexpr uint16_t DefaultTimeToPeak = 128;
constexpr float DefaultReferenceEfficiency = 1.0f;
constexpr uint8_t DefaultDoseRateCal = 1;
// The peak voltage label shows the threshold's pulse height five times over.
constexpr double PeakVoltageFactor = 5.0;

// Two-point presets: energies and pulse heights of Po-218 and Po-214.
constexpr double PresetEnergy1 = 6002, PresetEnergy2 = 7687, PresetVoltage1 = 1200, PresetVoltage2 = 1500;

// General format with Precision significant digits, used for values that come from the calibration
// tools.
QString General(double Value, int Precision) { return FloatToStrF(Value, TFloatFormat::General, Precision, 0); }

bool IsSpectrometer(uint8_t Type) { return Type == ctSPEC64 || Type == ctSPEC256; }

// Modes 8 and 11 keep a peak list; readControls reads the peak method only for them.
bool UsesPeakList(uint8_t Mode) { return Mode == 8 || Mode == 11; }
constexpr uint8_t CoreGammaLogMode = 11;

// Checks every change typed into a cell of a grid, and the cell once more when the user leaves it. A key
// the check refuses never reaches the cell's editor: its text, caret and selection stay as they were.
class CheckedCellDelegate : public QStyledItemDelegate {
public:
    // CheckedAgainst(row): the snapshot the row's cells are checked against, nullptr where they take any text.
    CheckedCellDelegate(QTableWidget* grid, std::function<void(int, int)> changed,
                        std::function<const TGridSnapshot*(int)> checkedAgainst)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
        , m_changed(std::move(changed))
        , m_checkedAgainst(std::move(checkedAgainst))
    {
    }

    // The base creates the editor; only a line edit is wired up. Rows whose snapshot is null get
    // no key filter but still report their changes.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const int row = index.row(), column = index.column();
            if (const TGridSnapshot* snapshot = m_checkedAgainst(row))
                KeepRefusedCellTextsOut(line, m_grid, column, row, *snapshot);
            // textEdited fires only on typing, not on setText. The editingFinished connection is
            // single-shot, so leaving the cell runs the check at most once per editor.
            QObject::connect(line, &QLineEdit::textEdited, line, [this, row, column] { m_changed(row, column); });
            // Leaving the cell checks it once more: unchanged, it is rewritten as its value's standard text.
            QObject::connect(
                line, &QLineEdit::editingFinished, line, [this, row, column] { m_changed(row, column); },
                Qt::SingleShotConnection);
        }
        return editor;
    }

private:
    // The grid is also the delegate's QObject parent.
    QTableWidget* m_grid;
    std::function<void(int, int)> m_changed;
    // Returns the snapshot for a row, or nullptr where that row is not checked.
    std::function<const TGridSnapshot*(int)> m_checkedAgainst;
};

// Fixed cells look like headings: grey and not editable.
void setFixedCellLook(QTableWidgetItem* Item, const QPalette& Palette)
{
    // Without ItemIsEditable the edit triggers never open an editor on headings, names or units.
    Item->setFlags(Item->flags() & ~Qt::ItemIsEditable);
    // darker(110) divides the button colour's brightness by 1.1.
    Item->setBackground(Palette.color(QPalette::Button).darker(110));
}

void SetTextColour(QLabel* Label, const QColor& Colour)
{
    // The label's palette is copied, changed and set back, so only its text colour differs.
    QPalette palette = Label->palette();
    palette.setColor(QPalette::WindowText, Colour);
    Label->setPalette(palette);
}

// The position of a list's selection, or Default without one.
int Position(const QComboBox* List, int Default)
{
    const int p = List->currentIndex();
    // For example, a list with nothing selected (-1) and Default 2 gives 2.
    return p < 0 ? Default : p;
}

} // namespace

TSPEC_ConfigurationWindow::TSPEC_ConfigurationWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SPEC_ConfigurationWindow"));
    const auto tr = [this](const char* text) { return Trans.translate(QString::fromUtf8(text)); };
    const auto label = [this](const QString& text, const char* name = nullptr) {
        auto* l = new QLabel(text, this);
        if (name)
            l->setObjectName(QLatin1String(name));
        return l;
    };

    SpectrometerNameEdit = named(new QLineEdit(this), "SpectrometerNameEdit");
    // 16 characters and the closing zero fill the block's name field.
    SpectrometerNameEdit->setMaxLength(16);
    ADCResolutionComboBox = named(new QComboBox(this), "ADCResolutionComboBox");
    TimeToPeakEdit = named(new QLineEdit(this), "TimeToPeakEdit");
    WindowOffsetEdit = named(new QLineEdit(this), "WindowOffsetEdit");
    CalculationModeComboBox = named(new QComboBox(this), "CalculationModeComboBox");
    UnitSelectionLabel = label(tr("Unit Scheme"), "UnitSelectionLabel");
    UnitSelectionComboBox = named(new QComboBox(this), "UnitSelectionComboBox");
    RadUnitLabel = label(tr("Activity Unit"), "RadUnitLabel");
    RadUnitComboBox = named(new QComboBox(this), "RadUnitComboBox");
    DetectorTypeLabel = label(tr("Detector Type"), "DetectorTypeLabel");
    DetectorTypeComboBox = named(new QComboBox(this), "DetectorTypeComboBox");

    CalibrationTableLabel = label(QString(), "CalibrationTableLabel");
    // Two rows and four columns: headings in row 0, coefficients in row 1.
    EcalTable = named(new QTableWidget(2, 4, this), "EcalTable");
    Button1 = named(new QPushButton(tr("Energy  Calibration"), this), "Button1");
    // Not auto-default, so focusing this button does not take Enter away from OK.
    Button1->setAutoDefault(false);

    CalibrationTable = named(new QTableWidget(this), "CalibrationTable");
    EfficiencyLabel = label(tr("Ref. Efficiency [cps/Bq]"), "EfficiencyLabel");
    EfficiencyEdit = named(new QLineEdit(this), "EfficiencyEdit");
    DoseRateCalLabel = label(tr("Dose Rate Calibration [%]"), "DoseRateCalLabel");
    DoseRateCalEdit = named(new QLineEdit(this), "DoseRateCalEdit");
    PeakListButton = named(new QPushButton(tr("Edit Peak List"), this), "PeakListButton");
    PeakListButton->setAutoDefault(false);
    PeakListModeLabel = label(tr("Peak Evaluation"), "PeakListModeLabel");
    PeakListModeComboBox = named(new QComboBox(this), "PeakListModeComboBox");
    // Positions 0 to 2 match the peak list's Mode values; a stored Mode of 3 or more shows
    // position 0.
    PeakListModeComboBox->addItems({tr("Peak Shape"), tr("Trapezoid"), tr("Brutto ROI")});

    PeakThresholdEdit = named(new QLineEdit(this), "PeakThresholdEdit");
    PeakThresholdVoltageLabel = label(QString(), "PeakThresholdVoltageLabel");
    BetaThresholdEdit = named(new QLineEdit(this), "BetaThresholdEdit");
    BetaThresholdVoltageLabel = label(QString(), "BetaThresholdVoltageLabel");

    Alert1SourceCheckListBox = named(new QListWidget(this), "Alert1SourceCheckListBox");
    Alert2SourceCheckListBox = named(new QListWidget(this), "Alert2SourceCheckListBox");
    Alert1LevelEdit = named(new QLineEdit(this), "Alert1LevelEdit");
    Alert2LevelEdit = named(new QLineEdit(this), "Alert2LevelEdit");
    AlarmOutputIndexComboBox = named(new QComboBox(this), "AlarmOutputIndexComboBox");
    AlarmOutputIndexComboBox->setMinimumContentsLength(12);
    DisableAutoAlertResetCheckBox =
        named(new QCheckBox(tr("Disable Auto Alert Reset"), this), "DisableAutoAlertResetCheckBox");
    AlertConfirmationCheckBox = named(new QCheckBox(tr("Alert Confirmation"), this), "AlertConfirmationCheckBox");
    OKButton = named(new QPushButton(tr("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(tr("Cancel"), this), "CancelButton");
    OKButton->setDefault(true);

    for (QTableWidget* grid : {EcalTable, CalibrationTable}) {
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        // Row height is the font height plus 8 pixels; the height calculations below build on it.
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        // AnyKeyPressed lets typing into a selected cell start editing it.
        grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    }
    EcalTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Room for "-1.2345E-05" and "-1234.5678901" in every column, more when a text needs it.
    m_ecalColumnWidth = QFontMetrics(EcalTable->font()).horizontalAdvance(QStringLiteral("-1234.5678901")) + 12;
    fitColumnsToTexts(EcalTable);
    // Exactly two rows tall with both scroll bars off, so the table never scrolls.
    EcalTable->setFixedHeight(2 * EcalTable->verticalHeader()->defaultSectionSize() + 2 * EcalTable->frameWidth());
    EcalTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EcalTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ten rows: the constants of most modes without scrolling.
    CalibrationTable->setMinimumHeight(10 * CalibrationTable->verticalHeader()->defaultSectionSize() +
                                       2 * CalibrationTable->frameWidth());
    CalibrationTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every energy cell is checked against ECalRecent; in the constant table only rows tagged as
    // float are checked, and the others take any text.
    EcalTable->setItemDelegate(new CheckedCellDelegate(
        EcalTable, [this](int r, int c) { ecalCellChanged(r, c); }, [this](int) { return &ECalRecent; }));
    CalibrationTable->setItemDelegate(new CheckedCellDelegate(
        CalibrationTable, [this](int r, int c) { calibrationCellChanged(r, c); },
        [this](int r) { return checkedCalibrationRow(r) ? &CalibrationRecent : nullptr; }));
    // A text the user leaves in a cell is shown whole too.
    for (QTableWidget* grid : {EcalTable, CalibrationTable})
        connect(grid, &QTableWidget::itemChanged, this, [this, grid] { fitColumnsToTexts(grid); });

    // Number fields are right-aligned.
    for (QLineEdit* e : {TimeToPeakEdit, WindowOffsetEdit, PeakThresholdEdit, BetaThresholdEdit, Alert1LevelEdit,
                         Alert2LevelEdit, EfficiencyEdit, DoseRateCalEdit})
        e->setAlignment(Qt::AlignRight);

    // General settings.
    auto* general = new QGridLayout;
    int row = 0;
    const auto add = [&](QLabel* caption, QWidget* field) {
        general->addWidget(caption, row, 0);
        general->addWidget(field, row++, 1);
    };
    add(label(tr("Spectrometer Name")), SpectrometerNameEdit);
    add(label(tr("ADC Resolution")), ADCResolutionComboBox);
    add(label(tr("Time To Peak [µs]")), TimeToPeakEdit);
    add(label(tr("Offset [Channel]")), WindowOffsetEdit);
    add(label(tr("Calculation Mode")), CalculationModeComboBox);
    add(UnitSelectionLabel, UnitSelectionComboBox);
    add(RadUnitLabel, RadUnitComboBox);
    add(DetectorTypeLabel, DetectorTypeComboBox);
    general->setColumnStretch(1, 1);

    CalibrationTableLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* energy = new QVBoxLayout;
    energy->addWidget(CalibrationTableLabel);
    energy->addWidget(EcalTable);
    auto* energyButton = new QHBoxLayout;
    energyButton->addStretch();
    energyButton->addWidget(Button1);
    energy->addLayout(energyButton);

    auto* thresholds = new QGridLayout;
    thresholds->addWidget(label(tr("Peak Threshold [keV]")), 0, 0);
    thresholds->addWidget(PeakThresholdEdit, 0, 1);
    thresholds->addWidget(PeakThresholdVoltageLabel, 0, 2);
    thresholds->addWidget(label(tr("Beta threshold [keV]")), 1, 0);
    thresholds->addWidget(BetaThresholdEdit, 1, 1);
    thresholds->addWidget(BetaThresholdVoltageLabel, 1, 2);
    // Threshold fields are wide enough for a sign, five digits, a point and seven decimals.
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("-00000.0000000")) + 16;
    PeakThresholdEdit->setMinimumWidth(numberWidth);
    BetaThresholdEdit->setMinimumWidth(numberWidth);
    // The voltage labels keep their width as their texts change.
    const int voltageWidth = fontMetrics().horizontalAdvance(QStringLiteral("-00000.0000 mV"));
    PeakThresholdVoltageLabel->setMinimumWidth(voltageWidth);
    BetaThresholdVoltageLabel->setMinimumWidth(voltageWidth);
    thresholds->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(general);
    left->addSpacing(8);
    left->addLayout(energy);
    left->addSpacing(8);
    left->addLayout(thresholds);
    left->addStretch();

    // Calibration constants and the gamma settings below them.
    CalibrationGroupBox = named(new QGroupBox(tr("Calibration constants"), this), "CalibrationGroupBox");
    auto* constants = new QVBoxLayout(CalibrationGroupBox);
    constants->addWidget(CalibrationTable, 1);
    auto* gamma = new QGridLayout;
    gamma->addWidget(EfficiencyLabel, 0, 0);
    gamma->addWidget(EfficiencyEdit, 0, 1);
    gamma->addWidget(DoseRateCalLabel, 1, 0);
    gamma->addWidget(DoseRateCalEdit, 1, 1);
    gamma->addWidget(PeakListModeLabel, 2, 0);
    gamma->addWidget(PeakListModeComboBox, 2, 1);
    gamma->addWidget(PeakListButton, 3, 1);
    gamma->setColumnStretch(1, 1);
    constants->addLayout(gamma);

    // Alarms.
    auto* alarms = new QGroupBox(tr("Alarms"), this);
    auto* alarmGrid = new QGridLayout(alarms);
    alarmGrid->addWidget(label(tr("Alarm 1 Source")), 0, 0);
    alarmGrid->addWidget(label(tr("Alarm 2 Source")), 0, 1);
    alarmGrid->addWidget(Alert1SourceCheckListBox, 1, 0);
    alarmGrid->addWidget(Alert2SourceCheckListBox, 1, 1);
    for (QListWidget* list : {Alert1SourceCheckListBox, Alert2SourceCheckListBox})
        list->setFixedHeight(8 * (list->fontMetrics().height() + 4) + 2 * list->frameWidth());
    auto* levels = new QGridLayout;
    levels->addWidget(label(tr("Alarm 1 Threshold")), 0, 0);
    levels->addWidget(Alert1LevelEdit, 0, 1);
    levels->addWidget(label(tr("Alarm 2 Threshold")), 1, 0);
    levels->addWidget(Alert2LevelEdit, 1, 1);
    levels->addWidget(label(tr("Alarm Output")), 2, 0);
    levels->addWidget(AlarmOutputIndexComboBox, 2, 1);
    levels->setColumnStretch(1, 1);
    alarmGrid->addLayout(levels, 2, 0, 1, 2);
    auto* flags = new QHBoxLayout;
    flags->addWidget(DisableAutoAlertResetCheckBox);
    flags->addWidget(AlertConfirmationCheckBox);
    flags->addStretch();
    alarmGrid->addLayout(flags, 3, 0, 1, 2);

    auto* right = new QVBoxLayout;
    right->addWidget(CalibrationGroupBox, 1);
    right->addWidget(alarms);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns);
    all->addSpacing(8);
    all->addLayout(buttons);
    // On a small screen, or with a large font, the dialog can be taller than the screen: its content then
    // scrolls, and what Tab reaches comes into view.
    MakeContentScrollable(this);

    // Tab goes down the left column, then down the right one, then to OK and Cancel.
    QWidget* const tabOrder[] = {
        SpectrometerNameEdit, ADCResolutionComboBox, TimeToPeakEdit, WindowOffsetEdit, CalculationModeComboBox,
        UnitSelectionComboBox, RadUnitComboBox, DetectorTypeComboBox, EcalTable, Button1, PeakThresholdEdit,
        BetaThresholdEdit, CalibrationTable, EfficiencyEdit, DoseRateCalEdit, PeakListModeComboBox, PeakListButton,
        Alert1SourceCheckListBox, Alert2SourceCheckListBox, Alert1LevelEdit, Alert2LevelEdit,
        AlarmOutputIndexComboBox, DisableAutoAlertResetCheckBox, AlertConfirmationCheckBox, OKButton, CancelButton};
    // Each pair links one widget to the next, so Tab follows the array's order.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // Number fields.
    for (QLineEdit* e : {TimeToPeakEdit, WindowOffsetEdit}) {
        // Integer fields refuse other keys; every change goes through IntegerEditChange with
        // EditRecent.
        KeepRefusedIntegersOut(e);
        connect(e, &QLineEdit::textChanged, this, [this, e] { IntegerEditChange(e, EditRecent); });
    }
    // Decimal fields refuse keys that would not leave a decimal.
    for (QLineEdit* e : {Alert1LevelEdit, Alert2LevelEdit, EfficiencyEdit, DoseRateCalEdit, PeakThresholdEdit,
                         BetaThresholdEdit})
        KeepRefusedDecimalsOut(e);
    for (QLineEdit* e : {Alert1LevelEdit, Alert2LevelEdit, EfficiencyEdit, DoseRateCalEdit})
        connect(e, &QLineEdit::textChanged, this, [this, e] { RealEditChange(e, EditRecent); });
    // The threshold fields also redraw their voltage labels.
    for (QLineEdit* e : {PeakThresholdEdit, BetaThresholdEdit})
        connect(e, &QLineEdit::textChanged, this, [this, e] {
            RealEditChange(e, EditRecent);
            UpdateThresholdVoltages();
        });

    // Lists that change the working copy at once.
    connect(CalculationModeComboBox, &QComboBox::activated, this, &TSPEC_ConfigurationWindow::calculationModeChosen);
    // QComboBox::activated fires only on the user's choice, so filling the lists reaches no
    // handler; m_filling guards the remaining cases.
    connect(UnitSelectionComboBox, &QComboBox::activated, this, [this](int position) {
        if (m_filling || position < 0)
            return;
        // Rows typed under the current layout are saved first; the new scheme then lays the table
        // out again from the copy.
        readTableValues(SpectrometerConfiguration.CalculationMode, true);
        SpectrometerConfiguration.UnitScheme = uint8_t(position);
        relayTable();
        fillAlertSources();
    });
    connect(RadUnitComboBox, &QComboBox::activated, this, [this](int position) {
        if (m_filling || position < 0)
            return;
        // Writes the same UnitScheme field as the unit scheme list; readControls takes it from
        // whichever list the mode uses.
        SpectrometerConfiguration.UnitScheme = uint8_t(position);
        // The efficiency label names the chosen activity unit.
        EfficiencyLabel->setText(Trans.translate(QStringLiteral("Ref. efficiency [cps/")) +
                                 RadUnitComboBox->itemText(position) + QLatin1Char(']'));
        // The alert source names are computed from the copy, so they are rebuilt after each
        // choice.
        fillAlertSources();
    });
    connect(DetectorTypeComboBox, &QComboBox::activated, this, [this](int position) {
        if (m_filling || position < 0)
            return;
        // As with the unit scheme, edited rows are saved before the detector type changes the
        // layout.
        readTableValues(SpectrometerConfiguration.CalculationMode, true);
        SpectrometerConfiguration.DetectorType = uint8_t(position);
        relayTable();
        fillAlertSources();
    });
    // Ticks are written into the copy as the user makes them.
    connect(Alert1SourceCheckListBox, &QListWidget::itemChanged, this,
            [this] { alertSourceChanged(Alert1SourceCheckListBox, SpectrometerConfiguration.Alert1SourceIndex); });
    connect(Alert2SourceCheckListBox, &QListWidget::itemChanged, this,
            [this] { alertSourceChanged(Alert2SourceCheckListBox, SpectrometerConfiguration.Alert2SourceIndex); });
    connect(PeakListButton, &QPushButton::clicked, this, &TSPEC_ConfigurationWindow::EditPeakList);
    connect(Button1, &QPushButton::clicked, this, &TSPEC_ConfigurationWindow::EnergyCalibration);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TSPEC_ConfigurationWindow::~TSPEC_ConfigurationWindow() = default;

// Null when no record is set or the index lies past its components.
const TComponentInformation* TSPEC_ConfigurationWindow::component() const { return ComponentAt(Module, ComponentIndex); }

uint8_t TSPEC_ConfigurationWindow::revision() const
{
    const TComponentInformation* c = component();
    // Revision 0 without a component.
    return c ? c->ComponentRevision : 0;
}

bool TSPEC_ConfigurationWindow::checkedCalibrationRow(int Row) const
{
    // Only rows tagged as float are checked as they are typed.
    return cell(CalibrationTable, Row, TagColumn) == CalibrationRowTag::Float();
}

QString TSPEC_ConfigurationWindow::cell(const QTableWidget* Grid, int Row, int Column) const
{
    // A cell still being edited holds what its editor shows.
    if (auto* editor = qobject_cast<QLineEdit*>(Grid->indexWidget(Grid->model()->index(Row, Column))))
        return editor->text();
    // Without an open editor, the item's text counts; a cell with no item reads as empty.
    const QTableWidgetItem* item = Grid->item(Row, Column);
    return item ? item->text() : QString();
}

void TSPEC_ConfigurationWindow::setCell(QTableWidget* Grid, int Row, int Column, const QString& Text, bool Editable)
{
    // The blocker stops setItem from emitting itemChanged, which would re-fit the columns for
    // every cell filled.
    const QSignalBlocker block(Grid);
    // A new item every time; setItem hands it to the grid, which deletes the one it had.
    auto* item = new QTableWidgetItem(Text);
    if (!Editable)
        setFixedCellLook(item, palette());
    Grid->setItem(Row, Column, item);
}

void TSPEC_ConfigurationWindow::fitColumnsToTexts(QTableWidget* Grid)
{
    const QFontMetrics metrics(Grid->font());
    // The item view's text margins on both sides, and a little air.
    const int margin = 2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1) + 8;
    const auto needed = [&](int Column, int Least) {
        int width = Least;
        for (int row = 0; row < Grid->rowCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(cell(Grid, row, Column)) + margin);
        return width;
    };
    // All energy columns share one width: with a least width of 110 and a gain text needing 130,
    // all four get 130 and the table at least 520 plus both frames.
    if (Grid == EcalTable) {
        // Four columns of one width share the table.
        int width = 0;
        for (int column = 0; column < EcalTable->columnCount(); ++column)
            width = std::max(width, needed(column, m_ecalColumnWidth));
        // Stretch mode keeps the columns sharing the table, and the minimum section size keeps
        // each one at least this wide.
        EcalTable->horizontalHeader()->setMinimumSectionSize(width);
        EcalTable->setMinimumWidth(EcalTable->columnCount() * width + 2 * EcalTable->frameWidth());
    } else {
        // Other grids start from both frames and a vertical scroll bar's width, then add each
        // visible column set to its need; the hidden tag column adds nothing.
        int width = 2 * Grid->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        for (int column = 0; column < Grid->columnCount(); ++column) {
            if (Grid->isColumnHidden(column))
                continue;
            Grid->setColumnWidth(column, needed(column, m_calibrationColumnWidth));
            width += Grid->columnWidth(column);
        }
        Grid->setMinimumWidth(width);
    }
    // Laid out at once, so that the columns have their room before anything paints.
    ActivateLayoutsAround(Grid);
}

void TSPEC_ConfigurationWindow::showEcalCell(int Column, const QString& Text)
{
    setCell(EcalTable, EcalValueRow, Column, Text, true);
    // m_ecalShown keeps the text each column was given, so readEnergyCalibration can tell whether
    // the user changed it.
    m_ecalShown[size_t(Column)] = Text;
}

void TSPEC_ConfigurationWindow::readEnergyCalibration(TSpectrometerConfiguration& Config) const
{
    // Each column maps to its field in Config and to the default handed to ReadSingle.
    const std::pair<int, std::pair<float*, float>> cells[] = {{OffsetColumn, {&Config.EnergyOffset, 0.0f}},
                                                              {GainColumn, {&Config.EnergyGain, DefaultEnergyGain}},
                                                              {ECal2Column, {&Config.ECal2, 0.0f}},
                                                              {Ecal3Column, {&Config.Ecal3, 0.0f}}};
    for (const auto& [column, field] : cells) {
        const QString text = cell(EcalTable, EcalValueRow, column);
        // A gain shown as "0.2000000" and left alone keeps the copy's float bit for bit instead of
        // being re-read from seven decimals.
        if (text != m_ecalShown[size_t(column)])
            *field.first = ReadSingle(text, field.second);
    }
}

void TSPEC_ConfigurationWindow::SPEC_ConfigurationEdit(uint8_t SelectedComponent, PZEMT_Configuration ZEMT)
{
    EditRecent = TEditRecent();
    // Index and record are stored before the type check, so component() and revision() also work
    // in the handlers.
    ComponentIndex = SelectedComponent;
    Module = ZEMT;
    const TComponentInformation* c = component();
    // Another type, or no component at all, returns with nothing shown and the block untouched.
    if (!c || !IsSpectrometer(c->ComponentType))
        return;
    const TZEMT_ModuleID& module = ZEMT->ZEMT_ModuleID;
    const TSpectrometerHardware hardware = GetSpectrometerHardware(c->HardwareCapability);
    const uint8_t r = c->ComponentRevision;

    // Stays true until every widget is filled, so no handler writes into the copy halfway.
    m_filling = true;
    setWindowTitle(ComponentDialogCaption(*ZEMT, *c) + Trans.translate(QStringLiteral(" [Size=")) +
                   QString::number(hardware.SpectrumChannels) + Trans.translate(QStringLiteral("channels")) +
                   Trans.translate(QStringLiteral(", Vref=")) + FloatToStr(hardware.ReferenceVoltage) +
                   Trans.translate(QStringLiteral("mV]")));
    // Revisions above 5 hold the polynomial V = f(E); older ones E = f(V), flagged by a red label.
    if (r > 5) {
        CalibrationTableLabel->setText(Trans.translate(QStringLiteral("Calibration coefficients polynom V = f(E)")));
        SetTextColour(CalibrationTableLabel, Qt::black);
    } else {
        CalibrationTableLabel->setText(
            Trans.translate(QStringLiteral("Calibration coefficients E = f(V) (old version)")));
        SetTextColour(CalibrationTableLabel, Qt::red);
    }
    // Reset first, so the decode does not start from what the previous opening left.
    SpectrometerConfiguration = TSpectrometerConfiguration();
    DecodeSpectrometerConfiguration(*c, SpectrometerConfiguration, module.Language, module.ByteOrder);
    const TSpectrometerConfiguration& s = SpectrometerConfiguration;

    {
        const QSignalBlocker block(EcalTable);
        // Cleared with signals blocked, so no handler or column fitting runs.
        EcalTable->clearContents();
    }
    const char* headings[] = {"C3", "C2", "C1 (Gain)", "C0 (Offset)"};
    for (int column = 0; column < 4; ++column)
        setCell(EcalTable, 0, column, Trans.translate(QLatin1String(headings[column])), false);
    SpectrometerNameEdit->setText(s.SpectrometerName);
    // m_shown records each text exactly as shown; a field is read back only when its text differs.
    m_shown.Clear();
    m_shown.Show(TimeToPeakEdit, QString::number(s.TimeToPeak));
    m_shown.Show(WindowOffsetEdit, QString::number(s.WindowOffset));
    m_shown.Show(Alert1LevelEdit, General(s.Alarm1Level, 8));
    m_shown.Show(Alert2LevelEdit, General(s.Alarm2Level, 8));

    // Lists; a stored code the list does not hold selects nothing.
    const auto select = [](QComboBox* list, int code) { list->setCurrentIndex(code < list->count() ? code : -1); };
    // For example, a capability low byte of 3 offers codes 0 to 3; a stored resolution of 5 then
    // selects nothing, and readControls stores 2.
    ADCResolutionComboBox->clear();
    // Codes beyond the table name no resolution: a capability word never lists more than the table holds.
    const int adcCodes = std::min<int>(c->HardwareCapability & 0xFF, HighestAdcCode);
    for (int code = 0; code <= adcCodes; ++code)
        ADCResolutionComboBox->addItem(GetAdcResolutionText(uint8_t(code)));
    select(ADCResolutionComboBox, s.ADCResolution);
    CalculationModeComboBox->clear();
    for (int mode = 0; mode < CalculationModeCount; ++mode)
        CalculationModeComboBox->addItem(GetCalculationModeText(uint8_t(mode)));
    select(CalculationModeComboBox, s.CalculationMode);
    RadUnitComboBox->clear();
    for (int unit = 0; unit < OfferedActivityUnits; ++unit)
        RadUnitComboBox->addItem(GetActivityUnitText(uint8_t(unit)));
    select(RadUnitComboBox, s.UnitScheme);
    UnitSelectionComboBox->clear();
    for (int scheme = 0; scheme < 2; ++scheme)
        UnitSelectionComboBox->addItem(GetUnitSchemeText(uint8_t(scheme)));
    // Both unit lists show UnitScheme; a code of 2 or more selects nothing in this two-entry list.
    select(UnitSelectionComboBox, s.UnitScheme);
    DetectorTypeComboBox->clear();
    for (int type = 0; type < DetectorTypeCount; ++type)
        DetectorTypeComboBox->addItem(GetDetectorTypeText(uint8_t(type)));
    select(DetectorTypeComboBox, s.DetectorType);
    // The method of a stored list is shown whatever the mode, so that a mode chosen now finds it.
    PeakListModeComboBox->setCurrentIndex(s.PeakList.Mode < 3 ? s.PeakList.Mode : 0);
    // Reset to Bq, since only a choice in the activity unit list changes the label.
    EfficiencyLabel->setText(Trans.translate(QStringLiteral("Ref. Efficiency [cps/Bq]")));
    // Built after the decode, because the source names are computed from the copy.
    fillAlertSources();
    // Lays the table out for the stored mode and shows that mode's widgets; fillTableValues
    // further down puts in the values.
    ShowPeakTable();
    const QString inactive = Trans.translate(QStringLiteral("inactive"));
    FillTargetList(AlarmOutputIndexComboBox, *ZEMT, inactive, false);
    ShowTarget(AlarmOutputIndexComboBox, s.AlarmOutputIndex, *ZEMT, inactive, false);

    DisableAutoAlertResetCheckBox->setChecked(s.AlertFlags & AlertFlagDisableAutoReset);
    AlertConfirmationCheckBox->setChecked(s.AlertFlags & AlertFlagConfirmation);

    // The small higher coefficients are shown in exponent form with 5 digits, gain and offset
    // fixed with 7 decimals; showEcalCell records each text.
    showEcalCell(Ecal3Column, FloatToStrF(s.Ecal3, TFloatFormat::Exponent, 5, 2));
    showEcalCell(ECal2Column, FloatToStrF(s.ECal2, TFloatFormat::Exponent, 5, 2));
    showEcalCell(GainColumn, FloatToStrF(s.EnergyGain, TFloatFormat::Fixed, 7, 7));
    showEcalCell(OffsetColumn, FloatToStrF(s.EnergyOffset, TFloatFormat::Fixed, 7, 7));
    fitColumnsToTexts(EcalTable);
    // The peak threshold is shown with 7 decimals, while the beta threshold is an integer.
    m_shown.Show(PeakThresholdEdit, FloatToStrF(s.PeakThreshold, TFloatFormat::Fixed, 7, 7));
    m_shown.Show(BetaThresholdEdit, QString::number(s.BetaThreshold));

    fillTableValues();
    // These edits are filled at every opening, so that a mode chosen now never finds another
    // component's values in them.
    m_shown.Show(EfficiencyEdit, FloatToStr(s.NaIPeakDefs.ReferenceEfficiency));
    m_shown.Show(DoseRateCalEdit, QString::number(s.DoseRateCal));
    // Taken after every energy cell is filled: the baseline that a refused key falls back to.
    ECalRecent = SnapshotGridCells(EcalTable);
    m_filling = false;
    // With the fields filled, the labels show the stored thresholds' voltages.
    UpdateThresholdVoltages();
    SpectrometerNameEdit->setFocus();

    // Cancel leaves the block as it was.
    if (ExecComponentDialog(this) != QDialog::Accepted)
        return;
    readControls();
    // Looked up again as a modifiable component for the encode.
    TComponentInformation* target = ComponentAt(Module, ComponentIndex);
    EncodeSpectrometerConfiguration(SpectrometerConfiguration, *target, module.Language, module.ByteOrder);
}

void TSPEC_ConfigurationWindow::ShowPeakTable()
{
    // m_filling is saved and restored, so a call from inside SPEC_ConfigurationEdit leaves it
    // true.
    const bool was = m_filling;
    m_filling = true;
    const TSpectrometerConfiguration& s = SpectrometerConfiguration;
    const uint8_t mode = s.CalculationMode;
    const QSignalBlocker block(CalibrationTable);
    // clear() removes the previous layout's items, headings included.
    CalibrationTable->clear();
    if (ShowsNaIPeakDefs(mode)) {
        CalibrationTable->setColumnCount(NaIColumns);
        // One heading row and one row per peak definition below it; the headings go in columns 1
        // to 5.
        CalibrationTable->setRowCount(NaIRows);
        m_calibrationColumnWidth = NaIColumnWidth;
        const char* headings[] = {"Name", "E [keV]", "P [0/0]", "W [0/00]", "S [0/0]"};
        for (int column = 1; column < NaIColumns; ++column)
            setCell(CalibrationTable, 0, column, Trans.translate(QLatin1String(headings[column - 1])), false);
    } else {
        QString name, unit;
        // Called for row 0, it also returns how many constant rows this revision and configuration
        // have.
        const int rows = GetCalibrationConstantName(revision(), s, 0, name, unit);
        CalibrationTable->setColumnCount(ConstantColumns);
        CalibrationTable->setRowCount(rows);
        m_calibrationColumnWidth = ConstantColumnWidth;
        for (int row = 0; row < rows; ++row) {
            name.clear();
            unit.clear();
            GetCalibrationConstantName(revision(), s, uint8_t(row), name, unit);
            setCell(CalibrationTable, row, NameColumn, name, false);
            setCell(CalibrationTable, row, UnitColumn, unit, false);
        }
    }
    // The first column holds each row's format tag and is never shown.
    CalibrationTable->setColumnHidden(TagColumn, true);
    fitColumnsToTexts(CalibrationTable);

    // Every gamma widget is hidden first and then only the mode's set is shown, so nothing of the
    // previous mode stays visible.
    for (QWidget* w : std::initializer_list<QWidget*>{EfficiencyEdit, EfficiencyLabel, DetectorTypeComboBox,
                                                      DetectorTypeLabel, DoseRateCalEdit, DoseRateCalLabel,
                                                      RadUnitComboBox, RadUnitLabel, PeakListButton,
                                                      PeakListModeComboBox, PeakListModeLabel, UnitSelectionComboBox,
                                                      UnitSelectionLabel})
        w->hide();
    QList<QWidget*> shown;
    // Mode 7, for example, shows detector type and unit scheme; a mode without a case shows only
    // the unit scheme list.
    switch (mode) {
    case 5:
    case 6:
        shown = {EfficiencyEdit, EfficiencyLabel, RadUnitComboBox, RadUnitLabel, DetectorTypeComboBox,
                 DetectorTypeLabel, DoseRateCalEdit, DoseRateCalLabel};
        break;
    case 7: shown = {DetectorTypeComboBox, DetectorTypeLabel, UnitSelectionComboBox, UnitSelectionLabel}; break;
    case 8:
        shown = {DetectorTypeComboBox, DetectorTypeLabel, DoseRateCalEdit, DoseRateCalLabel, RadUnitComboBox,
                 RadUnitLabel, PeakListButton, PeakListModeComboBox, PeakListModeLabel};
        break;
    case 11:
        shown = {DetectorTypeComboBox, DetectorTypeLabel, DoseRateCalEdit, DoseRateCalLabel, PeakListModeComboBox,
                 PeakListModeLabel};
        break;
    default: shown = {UnitSelectionComboBox, UnitSelectionLabel}; break;
    }
    for (QWidget* w : shown)
        w->show();
    m_filling = was;
}

void TSPEC_ConfigurationWindow::fillTableValues()
{
    const bool was = m_filling;
    m_filling = true;
    const TSpectrometerConfiguration& s = SpectrometerConfiguration;
    if (ShowsNaIPeakDefs(s.CalculationMode)) {
        for (int k = 0; k < int(s.NaIPeakDefs.PeakDef.size()); ++k) {
            // Peak definition k sits in row k + 1: k = 0 lands in row 1 and stays read-only below
            // the fixed-row limit of 2, while k = 1 in row 2 is editable.
            const int row = k + 1;
            const QStringList cells = NaIPeakDefCells(s.NaIPeakDefs.PeakDef[size_t(k)]);
            // The integer tag keeps these rows out of the float check.
            setCell(CalibrationTable, row, TagColumn, CalibrationRowTag::Integer(), false);
            for (int i = 0; i < cells.size(); ++i)
                setCell(CalibrationTable, row, i + 1, cells[i], row >= NaIFixedRows);
        }
    } else {
        for (int row = 0; row < CalibrationTable->rowCount(); ++row) {
            // ConstantRow gives each row's tag and value text for the mode.
            const TConstantRow r = ConstantRow(s.CalculationMode, row, s.CalibrationConstants);
            setCell(CalibrationTable, row, TagColumn, r.Tag, false);
            setCell(CalibrationTable, row, ValueColumn, r.Value, true);
        }
    }
    // New baseline and no edited rows, because the table now mirrors the copy.
    CalibrationRecent = SnapshotGridCells(CalibrationTable);
    m_editedRows.clear();
    fitColumnsToTexts(CalibrationTable);
    m_filling = was;
}

void TSPEC_ConfigurationWindow::readTableValues(uint8_t Mode, bool EditedOnly)
{
    TSpectrometerConfiguration& s = SpectrometerConfiguration;
    // wanted takes every row, or with EditedOnly only the rows in m_editedRows.
    const auto wanted = [&](int row) { return !EditedOnly || m_editedRows.contains(row); };
    if (ShowsNaIPeakDefs(Mode)) {
        // A column count of the other layout means the table does not show Mode's layout, so
        // nothing is read.
        if (CalibrationTable->columnCount() != NaIColumns)
            return;
        for (int k = 0; k < int(s.NaIPeakDefs.PeakDef.size()); ++k) {
            if (!wanted(k + 1))
                continue;
            QStringList cells;
            for (int column = 1; column < NaIColumns; ++column)
                cells.append(cell(CalibrationTable, k + 1, column));
            // Columns 1 to 5 of the row are parsed back into the same peak definition.
            ReadNaIPeakDefCells(cells, s.NaIPeakDefs.PeakDef[size_t(k)]);
        }
    } else {
        if (CalibrationTable->columnCount() != ConstantColumns)
            return;
        QStringList values;
        for (int row = 0; row < CalibrationTable->rowCount(); ++row)
            values.append(cell(CalibrationTable, row, ValueColumn));
        TCalibrationConstants read = s.CalibrationConstants;
        // Every row is parsed into a copy, but only the constants of wanted rows are taken over;
        // if row 2 held constants 2 and 3 and was the only one edited, just those two would
        // change.
        ReadConstantRows(Mode, values, read);
        for (int row = 0; row < CalibrationTable->rowCount(); ++row)
            if (wanted(row))
                for (int constant : ConstantsOfRow(Mode, row))
                    s.CalibrationConstants[size_t(constant)] = read[size_t(constant)];
    }
}

void TSPEC_ConfigurationWindow::relayTable()
{
    // ShowPeakTable creates the rows that fillTableValues then writes into, so the order matters.
    ShowPeakTable();
    fillTableValues();
}

void TSPEC_ConfigurationWindow::calculationModeChosen(int Position)
{
    if (m_filling || Position < 0)
        return;
    // What the user typed into the table is kept under the mode it was typed for; the new mode's table
    // then shows the working copy's values in its own layout.
    readTableValues(SpectrometerConfiguration.CalculationMode, true);
    SpectrometerConfiguration.CalculationMode = uint8_t(Position);
    // The table is rebuilt for the new mode from the copy's values.
    relayTable();
    // The source names are computed from the copy, mode included, so the lists are rebuilt.
    fillAlertSources();
}

void TSPEC_ConfigurationWindow::fillAlertSources()
{
    const bool was = m_filling;
    m_filling = true;
    const TSpectrometerConfiguration& s = SpectrometerConfiguration;
    const std::pair<QListWidget*, uint8_t> lists[] = {{Alert1SourceCheckListBox, s.Alert1SourceIndex},
                                                      {Alert2SourceCheckListBox, s.Alert2SourceIndex}};
    for (const auto& [list, bits] : lists) {
        // Blocked, so building the items reaches no alertSourceChanged.
        const QSignalBlocker block(list);
        list->clear();
        QString name, unit;
        // Called for track 0, it also returns how many tracks there are.
        const int count = GetSpectrumTrackName(0, revision(), s, name, unit);
        for (int i = 0; i < count; ++i) {
            name.clear();
            unit.clear();
            GetSpectrumTrackName(uint8_t(i), revision(), s, name, unit);
            auto* item = new QListWidgetItem(name + QStringLiteral(" [") + unit + QLatin1Char(']'), list);
            if (i < AlertSourceBits) {
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // For example, bits 0x05 tick items 0 and 2.
                item->setCheckState(bits & (1u << i) ? Qt::Checked : Qt::Unchecked);
            } else {
                // No bit of the block stands for this source: it cannot be ticked.
                item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            }
        }
    }
    m_filling = was;
}

void TSPEC_ConfigurationWindow::alertSourceChanged(QListWidget* List, uint8_t& Bits)
{
    // No bits are written while lists are being filled.
    if (m_filling)
        return;
    // Kept at once, so that a list rebuilt by another choice shows the ticks the user made.
    uint8_t bits = 0;
    // Only the first eight items count: items 1 and 3 ticked give 0x0A.
    for (int i = 0; i < std::min(List->count(), AlertSourceBits); ++i)
        if (List->item(i)->checkState() == Qt::Checked)
            bits |= uint8_t(1u << i);
    Bits = bits;
}

void TSPEC_ConfigurationWindow::ecalCellChanged(int Row, int Column)
{
    if (m_filling)
        return;
    // Checks the typed change against ECalRecent, then re-fits the columns and redraws the
    // voltages, which depend on the coefficients.
    RealGridCellChange(EcalTable, Column, Row, ECalRecent);
    fitColumnsToTexts(EcalTable);
    UpdateThresholdVoltages();
}

void TSPEC_ConfigurationWindow::calibrationCellChanged(int Row, int Column)
{
    if (m_filling)
        return;
    // A row is marked edited whether or not it is checked, so readTableValues takes it on a mode
    // change or OK.
    m_editedRows.insert(Row);
    const QString tag = cell(CalibrationTable, Row, TagColumn);
    // Rows tagged as integer or not tagged at all pass unchecked; any other tag is traced.
    if (checkedCalibrationRow(Row))
        RealGridCellChange(CalibrationTable, Column, Row, CalibrationRecent);
    else if (!tag.isEmpty() && tag != CalibrationRowTag::Integer())
        DebugTrace(QStringLiteral("Unknown format:") + tag);
    fitColumnsToTexts(CalibrationTable);
}

void TSPEC_ConfigurationWindow::UpdateThresholdVoltages()
{
    const TComponentInformation* c = component();
    if (!c)
        return;
    // A copy, so the preview changes nothing in the working copy.
    TSpectrometerConfiguration copy = SpectrometerConfiguration;
    readEnergyCalibration(copy);
    if (m_shown.Changed(PeakThresholdEdit))
        copy.PeakThreshold = ReadSingle(PeakThresholdEdit->text(), DefaultPeakThreshold);
    if (m_shown.Changed(BetaThresholdEdit))
        copy.BetaThreshold = uint16_t(ReadRounded(BetaThresholdEdit->text(), 0, 0xFFFF, DefaultBetaThreshold));
    const uint8_t r = c->ComponentRevision;
    const double reference = GetSpectrometerHardware(c->HardwareCapability).ReferenceVoltage;
    // The peak label shows five times the pulse height.
    const double peak = PeakVoltageFactor * EnergyToPulseHeight(r, copy.PeakThreshold, copy);
    const double beta = EnergyToPulseHeight(r, copy.BetaThreshold, copy);
    const QString mV = Trans.translate(QStringLiteral(" mV"));
    for (auto [label, volts] : {std::pair{PeakThresholdVoltageLabel, peak}, std::pair{BetaThresholdVoltageLabel, beta}}) {
        label->setText(FloatToStr(volts) + mV);
        // With a reference of 2500 mV, for example, 2600 mV shows red and 1200 mV black; !(volts >
        // 0) also makes zero, negative and NaN red.
        const bool outside = volts >= reference || !(volts > 0);
        SetTextColour(label, outside ? Qt::red : Qt::black);
    }
}

void TSPEC_ConfigurationWindow::EditPeakList()
{
    // Without a library form, nothing happens.
    if (!LibraryForm)
        return;
    // The library form fills the copy's peak list directly.
    LibraryForm->GetPeakList(SpectrometerConfiguration.PeakList);
    // A peak list file brings its own evaluation method along.
    const uint8_t mode = SpectrometerConfiguration.PeakList.Mode;
    // A Mode of 3 or more shows position 0.
    PeakListModeComboBox->setCurrentIndex(mode < 3 ? mode : 0);
    // The source names are computed from the copy, which now holds the new list.
    fillAlertSources();
}

void TSPEC_ConfigurationWindow::EnergyCalibration()
{
    const uint8_t mode = SpectrometerConfiguration.CalculationMode;
    // Modes 5, 6 and 8 use the fitting tool; every other mode uses the two-point dialog.
    if (mode == 5 || mode == 6 || mode == 8) {
        // The user opens a spectrum file in the tool and fits there; its coefficients count only when it
        // closed with OK over a complete set of fits.
        if (!CalibrationTool)
            return;
        // The fit is applied only when the tool closed with OK and RESULTS_VALID is set.
        if (CalibrationTool->exec() == QDialog::Accepted && CalibrationTool->RESULTS_VALID)
            ApplyToolCalibration(CalibrationTool->COEF_VvsE, CalibrationTool->COEF_SvsE);
        return;
    }
    // Without a two-point dialog, nothing happens.
    if (!CalibrationDialog)
        return;
    TSpectrometerConfiguration& s = SpectrometerConfiguration;
    // The dialog starts from what the energy table holds now.
    readEnergyCalibration(s);
    const auto tr = [this](const char* text) { return Trans.translate(QLatin1String(text)); };
    // Revisions above 5 ask for V from E with the energy presets first; older ones ask for E from
    // V with the voltage presets first.
    if (revision() > 5)
        CalibrationDialog->GetCalibration(tr("V = Gain * E + Offset"), tr("Energy"), tr("Voltage"), tr("keV"),
                                          tr("mV"), PresetEnergy1, PresetEnergy2, PresetVoltage1, PresetVoltage2,
                                          s.EnergyGain, s.EnergyOffset);
    else
        CalibrationDialog->GetCalibration(tr("E = Gain * V + Offset"), tr("Voltage"), tr("Energy"), tr("mV"),
                                          tr("keV"), PresetVoltage1, PresetVoltage2, PresetEnergy1, PresetEnergy2,
                                          s.EnergyGain, s.EnergyOffset);
    // The working copy holds gain and offset as the two-point dialog gave them; the table shows them.
    showEcalCell(GainColumn, General(s.EnergyGain, 7));
    showEcalCell(OffsetColumn, General(s.EnergyOffset, 7));
    fitColumnsToTexts(EcalTable);
    // New baseline after the update; because showEcalCell recorded the texts, the dialog's floats
    // stay unless the user edits these cells.
    ECalRecent = SnapshotGridCells(EcalTable);
    UpdateThresholdVoltages();
}

void TSPEC_ConfigurationWindow::ApplyToolCalibration(const std::array<double, 5>& VvsE,
                                                     const std::array<double, 5>& SvsE)
{
    // The working copy takes the fitted coefficients as singles; the tables show them with 7 digits.
    TSpectrometerConfiguration& s = SpectrometerConfiguration;
    // VvsE indices 0 to 3 are C0 (offset), C1 (gain), C2 and C3.
    s.EnergyOffset = float(VvsE[0]);
    s.EnergyGain = float(VvsE[1]);
    s.ECal2 = float(VvsE[2]);
    s.Ecal3 = float(VvsE[3]);
    // Shown with 7 significant digits, while the copy keeps the full floats until a cell is
    // edited.
    showEcalCell(OffsetColumn, General(VvsE[0], 7));
    showEcalCell(GainColumn, General(VvsE[1], 7));
    showEcalCell(ECal2Column, General(VvsE[2], 7));
    showEcalCell(Ecal3Column, General(VvsE[3], 7));
    fitColumnsToTexts(EcalTable);
    ECalRecent = SnapshotGridCells(EcalTable);
    // The peak width constants are the first three of the gamma quantifier's; the NaI modes' table holds
    // peak definitions, which a peak width must not overwrite.
    if (!ShowsNaIPeakDefs(s.CalculationMode)) {
        // Rows 0 to 2, or fewer when the table is shorter.
        for (int row = 0; row < 3 && row < CalibrationTable->rowCount(); ++row) {
            // Tagged as float, so later edits of these rows are checked.
            setCell(CalibrationTable, row, TagColumn, CalibrationRowTag::Float(), false);
            setCell(CalibrationTable, row, ValueColumn, General(SvsE[size_t(row)], 7), true);
            // A row that holds just its own constant takes the fitted value itself; any other layout
            // reads the row's text on OK.
            if (ConstantsOfRow(s.CalculationMode, row) == QList<int>{row}) {
                // For example, a row 1 holding only constant 1 takes float(SvsE[1]) and leaves
                // m_editedRows, so OK does not re-read its seven digits.
                s.CalibrationConstants[size_t(row)] = float(SvsE[size_t(row)]);
                m_editedRows.remove(row);
            } else {
                m_editedRows.insert(row);
            }
        }
        // New baseline after the peak width rows were written.
        CalibrationRecent = SnapshotGridCells(CalibrationTable);
        fitColumnsToTexts(CalibrationTable);
    }
    UpdateThresholdVoltages();
}

void TSPEC_ConfigurationWindow::readControls()
{
    TSpectrometerConfiguration& s = SpectrometerConfiguration;
    // The table is laid out for the working copy's mode; it is read by that layout.
    const uint8_t shownMode = s.CalculationMode;
    // The number fields and cells show their values rounded to the digits of their formats: only those the
    // user changed are read, the others keep the working copy's values bit for bit.
    const auto changed = [this](const QLineEdit* Edit) { return m_shown.Changed(Edit); };
    s.SpectrometerName = SpectrometerNameEdit->text();
    // Then the copy takes the list's mode; 0 when nothing is selected.
    s.CalculationMode = uint8_t(Position(CalculationModeComboBox, 0));
    // Code 2 when no resolution is selected.
    s.ADCResolution = uint8_t(Position(ADCResolutionComboBox, 2));
    if (changed(TimeToPeakEdit))
        s.TimeToPeak = uint16_t(ReadInteger(TimeToPeakEdit->text(), 0, 0xFFFF, DefaultTimeToPeak));
    if (changed(WindowOffsetEdit))
        s.WindowOffset = uint16_t(ReadInteger(WindowOffsetEdit->text(), 0, 0xFFFF, 0));
    // Only energy cells whose text changed are parsed.
    readEnergyCalibration(s);
    if (changed(PeakThresholdEdit))
        s.PeakThreshold = ReadSingle(PeakThresholdEdit->text(), DefaultPeakThreshold);
    if (changed(BetaThresholdEdit))
        s.BetaThreshold = uint16_t(ReadRounded(BetaThresholdEdit->text(), 0, 0xFFFF, DefaultBetaThreshold));
    if (changed(Alert1LevelEdit))
        s.Alarm1Level = ReadSingle(Alert1LevelEdit->text(), 0.0f);
    if (changed(Alert2LevelEdit))
        s.Alarm2Level = ReadSingle(Alert2LevelEdit->text(), DefaultAlarm2Level);
    // The source bits are rebuilt from the current ticks.
    alertSourceChanged(Alert1SourceCheckListBox, s.Alert1SourceIndex);
    alertSourceChanged(Alert2SourceCheckListBox, s.Alert2SourceIndex);
    // Only the two flag bits survive; a stored 0xFD with the boxes as shown becomes 0x01.
    s.AlertFlags = uint8_t((DisableAutoAlertResetCheckBox->isChecked() ? AlertFlagDisableAutoReset : 0) |
                           (AlertConfirmationCheckBox->isChecked() ? AlertFlagConfirmation : 0));
    // The alarm output comes from the list, with the stored index passed along.
    s.AlarmOutputIndex = SelectedTarget(AlarmOutputIndexComboBox, s.AlarmOutputIndex);

    const auto readGammaSettings = [&] {
        // In the gamma settings the unit scheme comes from the activity unit list.
        s.UnitScheme = uint8_t(Position(RadUnitComboBox, 0));
        s.DetectorType = uint8_t(Position(DetectorTypeComboBox, 0));
        if (changed(DoseRateCalEdit))
            s.DoseRateCal = uint8_t(ReadRounded(DoseRateCalEdit->text(), 0, 0xFF, DefaultDoseRateCal));
    };
    // Edited rows are read by the layout shown, before the mode-dependent settings below.
    readTableValues(shownMode, true);
    if (ShowsNaIPeakDefs(shownMode)) {
        if (changed(EfficiencyEdit))
            s.NaIPeakDefs.ReferenceEfficiency = ReadSingle(EfficiencyEdit->text(), DefaultReferenceEfficiency);
        readGammaSettings();
    } else {
        // Without NaI peak definitions the unit scheme comes from the scheme list; for peak list
        // modes readGammaSettings then replaces it from the activity unit list.
        s.UnitScheme = uint8_t(Position(UnitSelectionComboBox, 0));
        if (UsesPeakList(shownMode)) {
            // The core gamma log evaluates its measurands from exactly the three default peaks, whatever
            // the peak list editor produced.
            if (shownMode == CoreGammaLogMode)
                SetDefaultPeakList(s.PeakList);
            readGammaSettings();
            // The peak method comes from its list, 0 when nothing is selected.
            s.PeakList.Mode = uint8_t(Position(PeakListModeComboBox, 0));
        }
    }
}
