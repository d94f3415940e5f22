/*
 * Decodes each component record of a module configuration into rows of text, one row builder per
 * component type, and drives the manager window's lower panel with them. ShowNewConfiguration
 * refills the type list from ComponentSelectionTypes, rebuilds DisplayNames and shows the first
 * type's table. ShowComponentTable turns ComponentTableContents into grid cells and then sizes the
 * columns with FitComponentTableColumns. A double click or Return maps the current row back to a
 * component through ComponentsOfType, the same index order the rows were built in. It then opens
 * that type's dialog on the window's record, but only for blocks ComponentBlocksRead marks as
 * held, and redraws the table from the record afterwards.
 */
#include "ComponentTable.h"

#include "AIN_ConfigurationUnit.h"
#include "CMP_ConfigurationUnit.h"
#include "ComponentDialogTools.h"
#include "DIN_ConfigurationUnit.h"
#include "DOUT_ConfigurationUnit.h"
#include "Format.h"
#include "ItemViewKeys.h"
#include "SPEC_Definitions.h"
#include "TAIN_ConfigurationWindow.h"
#include "TCMP_ConfigurationWindow.h"
#include "TDIN_ConfigurationWindow.h"
#include "TDOUT_ConfigurationWindow.h"
#include "TRMT_Configuration.h"
#include "TSPEC_ConfigurationWindow.h"
#include "TTRMT_ConfigurationWindow.h"
#include "TVREG_ConfigurationWindow.h"
#include "TZMT_ManagerWindow.h"
#include "TypeCodeTables.h"
#include "VREG_ConfigurationUnit.h"
#include "translations.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Counted once per column when the room for the columns is worked out, and once more inside each
// column's text margins.
constexpr int GridLineWidth = 1;
// The order of the type list; the 256-channel spectrometer is never listed.
constexpr uint8_t SelectionOrder[] = {ctAIN12, ctAIN08, ctCNT16, ctDIN, ctDOUT, ctSPEC64,
                                      ctDAC12, ctVREG,  ctCMP12, ctBinary16, ctTransmitter};

// Clamps the module's ComponentCount to the record array, so a count larger than MaxComponents
// never indexes past ZEMT_Components.
int listedCount(const TZEMT_Configuration& c) { return std::min<int>(c.ZEMT_ModuleID.ComponentCount, MaxComponents); }

// Sensor levels and range ends go through fixed. The regulator's start-up voltage and the
// transmitter's factor go through general.
QString fixed(double Value) { return FloatToStrF(Value, TFloatFormat::Fixed, 7, 3); }
QString general(double Value) { return FloatToStrF(Value, TFloatFormat::General, 7, 0); }

// Lets an empty decoded text show a placeholder: the translated "undefined" for sensors, or the
// untranslated "n.n." for status inputs and switch outputs.
QString orText(const QString& Text, const QString& Empty) { return Text.isEmpty() ? Empty : Text; }

// The characteristic of a sensor input applied to a signal as the range table gives it (volts,
// milliamperes, counts). Counters take their reading unscaled, so the decoder's conversion for them is
// the characteristic alone.
double physicalAtSignal(double Signal, const TSensorConfiguration& Config)
{
    return SensorRawToPhysical(ctCNT16, Signal, Config);
}

// The measured range: the physical values at both ends of the input's signal range, as the dialog's
// two-point view pairs them. A range without limit texts counts from signal 0 to 1, as there.
QString sensorRangeText(const TSensorConfiguration& Config, const TRangeSettings& Range)
{
    double lo = 0, hi = 1;
    // Both ends are reset when either text fails to parse, because the first call may already have
    // written lo. The range is therefore shown from a parsed pair or from 0 to 1, never from one
    // parsed end and one default.
    if (!RangeLimitValue(Range.LowerLimitText, lo) || !RangeLimitValue(Range.UpperLimitText, hi)) {
        lo = 0;
        hi = 1;
    }
    // Both ends are joined by " ... ", for example a signal range 4 to 20 reading as the two
    // physical values at those signals.
    return fixed(physicalAtSignal(lo, Config)) + QStringLiteral(" ... ") + fixed(physicalAtSignal(hi, Config));
}

// The nine cells follow the nine sensor headers in ComponentTableContents in the same order;
// changing one list without the other shifts every column.
QStringList sensorRow(const TZEMT_Configuration& c, const TComponentInformation& k, const FormTranslator& T)
{
    TSensorConfiguration s;
    DecodeSensorConfiguration(k, s, c.ZEMT_ModuleID.Language, c.ZEMT_ModuleID.ByteOrder);
    TRangeSettings range;
    // Only counters read their input configuration through the counter range table; ctAIN08,
    // ctAIN12 and ctBinary16 all use the analog one.
    if (k.ComponentType == ctCNT16)
        GetCounterRangeSettings(s.InputConfiguration, range);
    else
        GetAnalogRangeSettings(s.InputConfiguration, range);
    const QString undefined = T.translate(QStringLiteral("undefined"));
    return {orText(s.SensorValue, undefined),
            sensorRangeText(s, range),
            orText(s.PhysicalUnit, undefined),
            fixed(s.AlarmLevelLo),
            fixed(s.AlarmLevelHi),
            OutputReferenceText(c, s.AlarmIndexLo) + QLatin1Char('/') + OutputReferenceText(c, s.AlarmIndexHi),
            orText(s.SensorName, undefined),
            range.InputRangeText,
            GetTransferFunctionText(s.SensorCalibration.TransferFunction)};
}

// Seven cells, matching the seven status input headers. Each alarm cell is the level, "/", then
// its target's text, for example "1/-" for level 1 with no target.
QStringList statusInputRow(const TZEMT_Configuration& c, const TComponentInformation& k)
{
    TStatusInputConfiguration s;
    DecodeStatusInputConfiguration(k, s, c.ZEMT_ModuleID.Language, c.ZEMT_ModuleID.ByteOrder);
    const QString nn = QStringLiteral("n.n.");
    auto alarm = [&](int32_t Level, int8_t Target) {
        return QString::number(Level) + QLatin1Char('/') + OutputReferenceText(c, Target);
    };
    return {orText(s.InputName, nn),         orText(s.ActiveText, nn),
            orText(s.InactiveText, nn),      orText(s.TransitionText, nn),
            alarm(s.ActiveAlarm, s.ActiveAlarmIndex), alarm(s.InactiveAlarm, s.InactiveAlarmIndex),
            alarm(s.TransitionAlarm, s.TransitionAlarmIndex)};
}

// The name is shown as decoded, even when empty. The threshold is stored in millivolts already,
// while both hystereses are converted with HysteresisToMillivolts.
QStringList comparatorRow(const TZEMT_Configuration& c, const TComponentInformation& k)
{
    TComparatorConfiguration s;
    DecodeComparatorConfiguration(k, s, c.ZEMT_ModuleID.Language, c.ZEMT_ModuleID.ByteOrder);
    const QString mV = QStringLiteral("mV");
    return {s.Name, QString::number(s.ThresholdVoltage) + mV, QString::number(HysteresisToMillivolts(s.PosHysteresis)) + mV,
            QString::number(HysteresisToMillivolts(s.NegHysteresis)) + mV};
}

// Five cells; the calculation mode and ADC resolution codes are shown through their lookup texts.
QStringList spectrometerRow(const TZEMT_Configuration& c, const TComponentInformation& k)
{
    TSpectrometerConfiguration s;
    DecodeSpectrometerConfiguration(k, s, c.ZEMT_ModuleID.Language, c.ZEMT_ModuleID.ByteOrder);
    return {s.SpectrometerName, GetCalculationModeText(s.CalculationMode), GetAdcResolutionText(s.ADCResolution),
            QString::number(s.TimeToPeak), QString::number(s.WindowOffset)};
}

QStringList switchOutputRow(const TZEMT_Configuration& c, const TComponentInformation& k, const FormTranslator& T)
{
    TSwitchOutputConfiguration s;
    // Unlike the other decoders, this one takes no byte order.
    DecodeSwitchOutputConfiguration(k, s, c.ZEMT_ModuleID.Language);
    const QString nn = QStringLiteral("n.n.");
    return {orText(s.OutputName, nn), orText(s.ActiveText, nn), orText(s.InactiveText, nn),
            T.translate(s.ResetStatus != 0 ? QStringLiteral("active") : QStringLiteral("inactive"))};
}

QStringList regulatorRow(const TZEMT_Configuration& c, const TComponentInformation& k, const FormTranslator& T)
{
    TVREG_Configuration s;
    DecodeVREGConfiguration(k, s, c.ZEMT_ModuleID.Language, c.ZEMT_ModuleID.ByteOrder);
    // The regulator's target is a plain byte: anything but a component index reads as none.
    const int target = s.OutOfRangeAlarmIndex;
    const QString alarm = target < MaxComponents ? OutputReferenceText(c, target) : QStringLiteral("-");
    return {s.RegulatorName,
            OperationModeName(s.OperationMode),
            s.InputValue,
            s.OutputValue,
            general(s.StartUpVoltage) + s.OutputUnit,
            T.translate(s.LogData != 0 ? QStringLiteral("YES") : QStringLiteral("NO")),
            alarm};
}

QStringList transmitterRow(const TZEMT_Configuration& c, const TComponentInformation& k)
{
    TTransmitterConfiguration s;
    DecodeTransmitterConfiguration(k, s, c.ZEMT_ModuleID.Language, c.ZEMT_ModuleID.ByteOrder);
    // Four cells, matching the transmitter headers.
    return {s.SensorName, s.SensorValue, s.PhysicalUnit, general(s.UnitFactor)};
}

// A fixed cell: the header row and the name column.
QTableWidgetItem* fixedCell(const QString& Text, const QTableWidget* Table)
{
    // Enabled but not selectable, drawn in button colours so the cell looks like a header. The
    // table takes the item over through setItem.
    auto* item = new QTableWidgetItem(Text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(Table->palette().button());
    item->setForeground(Table->palette().buttonText());
    return item;
}

QTableWidgetItem* dataCell(const QString& Text)
{
    auto* item = new QTableWidgetItem(Text);
    // Selectable but without Qt::ItemIsEditable, so a double click opens the component dialog
    // rather than an in-cell editor.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

QMap<int, QString> ComponentDisplayNames(const TZEMT_Configuration& Configuration)
{
    const uint8_t language = Configuration.ZEMT_ModuleID.Language;
    const uint8_t byteOrder = Configuration.ZEMT_ModuleID.ByteOrder;
    QMap<int, QString> names;
    // Runs over every record up to MaxComponents, ignoring ComponentCount. Empty decoded names are
    // still inserted.
    for (int i = 0; i < MaxComponents; ++i) {
        const TComponentInformation& k = Configuration.ZEMT_Components[size_t(i)];
        switch (k.ComponentType) {
        case ctAIN08:
        case ctAIN12:
        case ctCNT16:
        case ctBinary16: {
            TSensorConfiguration s;
            DecodeSensorConfiguration(k, s, language, byteOrder);
            names.insert(i, s.SensorValue);
            break;
        }
        case ctDIN: {
            TStatusInputConfiguration s;
            DecodeStatusInputConfiguration(k, s, language, byteOrder);
            names.insert(i, s.InputName);
            break;
        }
        case ctCMP12: {
            TComparatorConfiguration s;
            DecodeComparatorConfiguration(k, s, language, byteOrder);
            names.insert(i, s.Name);
            break;
        }
        case ctSPEC64: {
            TSpectrometerConfiguration s;
            DecodeSpectrometerConfiguration(k, s, language, byteOrder);
            names.insert(i, s.SpectrometerName);
            break;
        }
        case ctDOUT: {
            TSwitchOutputConfiguration s;
            DecodeSwitchOutputConfiguration(k, s, language);
            names.insert(i, s.OutputName);
            break;
        }
        case ctVREG: {
            TVREG_Configuration s;
            DecodeVREGConfiguration(k, s, language, byteOrder);
            names.insert(i, s.RegulatorName);
            break;
        }
        case ctTransmitter: {
            TTransmitterConfiguration s;
            DecodeTransmitterConfiguration(k, s, language, byteOrder);
            names.insert(i, s.SensorName);
            break;
        }
        default:
            break;
        }
    }
    return names;
}

QList<uint8_t> ComponentSelectionTypes(const TZEMT_Configuration& Configuration)
{
    QList<uint8_t> types;
    // Each type costs one scan of the listed records. A type absent from SelectionOrder is never
    // offered, however many records carry it.
    for (uint8_t type : SelectionOrder)
        if (!ComponentsOfType(Configuration, type).isEmpty())
            types.append(type);
    return types;
}

QList<int> ComponentsOfType(const TZEMT_Configuration& Configuration, uint8_t ComponentType)
{
    QList<int> indexes;
    // Ascending index order. Table row r (r ≥ 1) stands for entry r - 1 of this list, both when
    // drawing and on a double click.
    for (int i = 0; i < listedCount(Configuration); ++i)
        if (Configuration.ZEMT_Components[size_t(i)].ComponentType == ComponentType)
            indexes.append(i);
    return indexes;
}

QString OutputReferenceText(const TZEMT_Configuration& Configuration, int Target)
{
    // The two special codes are tested before ComponentAt, so 127 is never looked up as a record
    // index.
    if (Target == ComponentTarget::Inactive)
        return QStringLiteral("-");
    if (Target == ComponentTarget::StopCycle)
        return TTL::C_S_StopCycle();
    if (const TComponentInformation* k = ComponentAt(&Configuration, Target))
        return ComponentNameText(Configuration, *k);
    // A target ComponentAt does not resolve, such as an index past the records, gives the empty
    // text.
    return QString();
}

TComponentTableContents ComponentTableContents(const TZEMT_Configuration& Configuration, uint8_t ComponentType,
                                               const FormTranslator& Texts, const TComponentBlocksRead* Held)
{
    TComponentTableContents t;
    // "Channel" always comes first, then the translated headers, then those shown as written. Only
    // the comparator uses the last group.
    auto headers = [&](std::initializer_list<const char*> Translated, std::initializer_list<const char*> AsTheyStand) {
        t.Headers = {Texts.translate(QStringLiteral("Channel"))};
        for (const char* h : Translated)
            t.Headers << Texts.translate(QString::fromLatin1(h));
        for (const char* h : AsTheyStand)
            t.Headers << QString::fromLatin1(h);
    };
    switch (ComponentType) {
    case ctAIN08:
    case ctAIN12:
    case ctCNT16:
    case ctBinary16:
        headers({"Value", "Range", "Unit", "Lower than", "Higher than", "Output", "Sensor", "Signal",
                 "Transferfunction"},
                {});
        break;
    case ctDIN:
        headers({"Name", "Text Active", "Text Inactive", "Text Transition", "Active Alarm", "Inactive Alarm",
                 "Transition Alarm"},
                {});
        break;
    case ctCMP12:
        headers({"Name"}, {"Threshold", "Pos. hysteresis", "Neg. Hysteresis"});
        break;
    case ctSPEC64:
        headers({"Name", "Calculation mode", "ADC", "Time to peak", "Spectrum offset"}, {});
        break;
    case ctDOUT:
        headers({"Name", "Text Active", "Text Inactive", "Reset Status"}, {});
        break;
    case ctVREG:
        headers({"Name", "Operation mode", "Input", "Output", "Reset Setpoint", "Log data", "Alarm"}, {});
        break;
    case ctTransmitter:
        headers({"Name", "Value", "Unit", "Factor"}, {});
        break;
    default:
        // HasTable stays false and Rows stays empty; ShowComponentTable then leaves the grid
        // untouched.
        return t; // no table for this type
    }
    t.HasTable = true;

    for (int index : ComponentsOfType(Configuration, ComponentType)) {
        const TComponentInformation& k = Configuration.ZEMT_Components[size_t(index)];
        QStringList row{ComponentNameText(Configuration, k)};
        // With Held null every row is decoded. Otherwise a row whose blocks are missing keeps its
        // name and gets one empty text per remaining header, so every row still has as many cells
        // as there are headers.
        if (Held && !(*Held)[size_t(index)]) {
            for (qsizetype column = 1; column < t.Headers.size(); ++column)
                row << QString();
            t.Rows.append(row);
            t.Components.append(index);
            continue;
        }
        switch (ComponentType) {
        case ctDIN: row << statusInputRow(Configuration, k); break;
        case ctCMP12: row << comparatorRow(Configuration, k); break;
        case ctSPEC64: row << spectrometerRow(Configuration, k); break;
        case ctDOUT: row << switchOutputRow(Configuration, k, Texts); break;
        case ctVREG: row << regulatorRow(Configuration, k, Texts); break;
        case ctTransmitter: row << transmitterRow(Configuration, k); break;
        // Only the four sensor types reach here, since every other type without a case above
        // returned at the header switch.
        default: row << sensorRow(Configuration, k, Texts); break;
        }
        t.Rows.append(row);
        t.Components.append(index);
    }
    return t;
}

void FitComponentTableColumns(QTableWidget* Table)
{
    // The lower bound of 1 keeps the division below from dividing by zero for a table without
    // columns. For example, width 600 and 10 columns give room 587 and share 58.
    const int columns = std::max(1, Table->columnCount());
    const int room = Table->width() - columns * GridLineWidth - 3;
    const int share = std::max(1, room / columns);
    Table->horizontalHeader()->setDefaultSectionSize(share);

    // A cell's text between the item view's margins on both sides, a few pixels of air and the grid line.
    const QFontMetrics metrics(Table->font());
    // The focus frame margin plus one on each side, four pixels of air and the grid line.
    const int margins =
        2 * (Table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Table) + 1) + 4 + GridLineWidth;
    std::vector<int> needed(size_t(Table->columnCount()), 0);
    // Row 0 holds the headers, so header texts count toward a column's need like any cell. Empty
    // cells count for nothing.
    for (int column = 0; column < Table->columnCount(); ++column)
        for (int row = 0; row < Table->rowCount(); ++row)
            if (const QTableWidgetItem* item = Table->item(row, column); item && !item->text().isEmpty())
                needed[size_t(column)] =
                    std::max(needed[size_t(column)], metrics.horizontalAdvance(item->text()) + margins);

    // The widest common width the room holds beside the columns that need more.
    const auto total = [&needed](int Common) {
        int sum = 0;
        for (int need : needed)
            sum += std::max(need, Common);
        return sum;
    };
    // Steps the common width down from share until everything fits. With needs {0, 0, 200}, room
    // 300 and share 100, total(100) is 400; common 50 gives 300 and stops. If even 1 does not fit,
    // the columns keep their needs and the table scrolls.
    int common = share;
    while (common > 1 && total(common) > room)
        --common;
    for (int column = 0; column < Table->columnCount(); ++column)
        Table->setColumnWidth(column, std::max(needed[size_t(column)], common));
}

// ---- the panel

TComponentTable::TComponentTable(TZMT_ManagerWindow& Window)
    : QObject(&Window), m_window(Window)
{
    // activated is emitted only for a choice by the user, not for setCurrentIndex, so code that
    // sets the index must show the table itself.
    connect(m_window.ComponentSelectionComboBox, &QComboBox::activated, this,
            [this] { ComponentSelectionComboBoxSelect(); });
    // A single click only updates the hint.
    connect(m_window.ComponentTable, &QTableWidget::cellClicked, this, [this] { ComponentTableClick(); });
    connect(m_window.ComponentTable, &QTableWidget::cellDoubleClicked, this, [this](int Row, int Column) {
        // The cell double clicked is the one acted on, a name cell too, which takes no selection.
        m_window.ComponentTable->setCurrentCell(Row, Column);
        ComponentTableDblClick();
    });
    // Return (or Enter) on a row opens its dialog as a double click does.
    OnItemKeys(m_window.ComponentTable, {Qt::Key_Return}, [this] { ComponentTableDblClick(); });
}

uint8_t TComponentTable::SelectedType() const
{
    const QComboBox* list = m_window.ComponentSelectionComboBox;
    // The type is recovered from the shown name, so the list depends on GetComponentTypeFromName
    // reading each GetComponentTypeName text back to its type.
    return list->currentIndex() < 0 ? 0 : GetComponentTypeFromName(list->currentText());
}

void TComponentTable::UpdateComponentSelectionList()
{
    QComboBox* list = m_window.ComponentSelectionComboBox;
    // Clearing leaves no current entry, so SelectedType is 0 until an entry is set.
    list->clear();
    for (uint8_t type : ComponentSelectionTypes(m_window.ZMTConfiguration))
        list->addItem(GetComponentTypeName(type));
    // The list widens to its longest name; the window lays its panel out again.
    m_window.FormResize();
}

void TComponentTable::ComponentSelectionComboBoxSelect() { ShowComponentTable(SelectedType()); }

void TComponentTable::ShowComponentTable(uint8_t SelectedType)
{
    const TComponentTableContents contents = ComponentTableContents(m_window.ZMTConfiguration, SelectedType,
                                                                    m_window.Translator1, &m_window.ComponentBlocksRead);
    if (!contents.HasTable)
        return;

    QTableWidget* table = m_window.ComponentTable;
    // clearContents drops the old items but keeps the sizes, which are set next. For example,
    // three status inputs give 4 rows (header included) and 8 columns.
    table->clearContents();
    table->setColumnCount(int(contents.Headers.size()));
    table->setRowCount(int(contents.Rows.size()) + 1);
    for (int column = 0; column < contents.Headers.size(); ++column)
        table->setItem(0, column, fixedCell(contents.Headers[column], table));
    for (int row = 0; row < contents.Rows.size(); ++row) {
        const QStringList& cells = contents.Rows[row];
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row + 1, column, column == 0 ? fixedCell(cells[column], table) : dataCell(cells[column]));
    }
    // Widths are fitted only after every text is in place, since the fit measures them.
    FitComponentTableColumns(m_window.ComponentTable);
}

void TComponentTable::UpdateDisplayNames()
{
    QMap<int, QString> names = ComponentDisplayNames(m_window.ZMTConfiguration);
    // A name decoded from blocks the program never received is none the module gave.
    for (auto it = names.begin(); it != names.end();)
        it = m_window.ComponentBlocksRead[size_t(it.key())] ? std::next(it) : names.erase(it);
    m_window.DisplayNames = names;
}

void TComponentTable::ComponentTableClick()
{
    const QTableWidgetItem* item = m_window.ComponentTable->currentItem();
    const QString text = item ? item->text() : QString();
    // Names come from the module; a tooltip would take one that looks like markup for markup.
    m_window.ComponentTable->setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text);
}

void TComponentTable::ComponentTableDblClick()
{
    QTableWidget* table = m_window.ComponentTable;
    const uint8_t type = SelectedType();
    const QList<int> components = ComponentsOfType(m_window.ZMTConfiguration, type);
    // Row 1 is the first component of the type; row 0 holds the headers.
    const int row = table->currentRow();
    // Row 0 (the headers), -1 (no current cell) and any row past the list are ignored. For
    // example, with components {4, 9, 17}, row 2 opens component 9.
    if (row < 1 || row > components.size())
        return;
    const uint8_t index = uint8_t(components[row - 1]);
    TZEMT_Configuration* record = &m_window.ZMTConfiguration;
    // Blocks the program never received are not offered for editing.
    const auto held = [&] {
        // Called only after the dialog pointer has been checked, so the "could not be read"
        // message appears only when there is a dialog to withhold.
        return ComponentBlocksHeld(&m_window.ComponentBlocksRead, *record, index, m_window.Translator1);
    };

    switch (type) {
    case ctAIN08:
    case ctAIN12:
    case ctCNT16:
    case ctBinary16:
        if (AIN_ConfigurationWindow && held())
            AIN_ConfigurationWindow->AIN_ConfigurationEdit(index, record);
        break;
    case ctDIN:
        if (DIN_ConfigurationWindow && held())
            DIN_ConfigurationWindow->DIN_ConfigurationEdit(index, record);
        break;
    case ctDOUT:
        if (DOUT_ConfigurationWindow && held())
            DOUT_ConfigurationWindow->DOUT_ConfigurationEdit(index, record);
        break;
    case ctSPEC64:
        if (SPEC_ConfigurationWindow && held())
            SPEC_ConfigurationWindow->SPEC_ConfigurationEdit(index, record);
        break;
    case ctVREG:
        if (VREG_ConfigurationWindow && held())
            VREG_ConfigurationWindow->VREG_ConfigurationEdit(index, record);
        break;
    case ctCMP12:
        if (CMP_ConfigurationWindow && held())
            CMP_ConfigurationWindow->CMP_ConfigurationEdit(index, record);
        break;
    case ctTransmitter:
        if (TRMT_ConfigurationWindow && held())
            TRMT_ConfigurationWindow->TRMT_ConfigurationEdit(index, record);
        break;
    default:
        break; // voltage outputs and 256-channel spectrometers have no dialog
    }
    // Whatever the dialog did; the display names follow only the next read or file load. The keyboard's
    // cell stays where it was, on the row just edited, which Return opens again.
    const int column = table->currentColumn();
    // Redrawn whether the dialog was confirmed or cancelled.
    ShowComponentTable(type);
    table->setCurrentCell(row, column);
}

void TComponentTable::ShowNewConfiguration()
{
    UpdateComponentSelectionList();
    UpdateDisplayNames();
    // The rows of the configuration before must not stand for this one's when its first type has no
    // table or it lists no type at all: the table starts empty, as when the window opened.
    QTableWidget* table = m_window.ComponentTable;
    // Cleared to an empty 2×2 grid first, so a configuration whose type list is empty shows no
    // stale rows.
    table->clearContents();
    table->setRowCount(2);
    table->setColumnCount(2);
    table->setToolTip(QString());
    FitComponentTableColumns(m_window.ComponentTable);
    QComboBox* list = m_window.ComponentSelectionComboBox;
    // Setting the index emits no activated, so the first type's table is shown explicitly.
    if (list->count() > 0) {
        list->setCurrentIndex(0);
        ShowComponentTable(SelectedType());
    }
}
