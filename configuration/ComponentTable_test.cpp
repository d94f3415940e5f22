#include "ComponentTable.h"

#include "ComponentConfigurations.h"
#include "DialogActions.h"
#include "Format.h"
#include "KeyboardWalk.h"
#include "ModalDriver.h"
#include "ProgramWindowChecks.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TAIN_ConfigurationWindow.h"
#include "TestEnvironment.h"
#include "TypeCodeTables.h"
#include "tSETUPS_V3.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A user's double click on a point of a view: press and release, then the second press that arrives as a
// double click, and its release.
void userDoubleClick(QWidget* viewport, const QPoint& at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// One component of every type, big-endian, Latin code page, their blocks written byte by byte:
//   0 AIN12 "Radon"     4..20 mA, linear A0 -25 (C1C80000) A1 6.25 (40C80000), alarms 0.5 (3F000000)
//                        and 1000.25 (447A1000), low alarm to component 5, high alarm none
//   1 CNT16 "Counter"   frequency, no texts, logarithmic with A1 0 (no value), alarms 1.5 (3FC00000) and
//                        -100 (C2C80000), low alarm STOP CYCLE, high alarm 99 (no component)
//   2 DIN   "Door"      texts, alarms 3, 0, 10 to components 1, none, STOP CYCLE
//   3 CMP12 "Cmp"       1500 mV (05DC), hysteresis codes 2 and 3
//   4 DOUT  "Pump"      reset status 5, no inactive text
//   5 VREG  "Heater"    analog output, start-up 2.5 (40200000) V, logging, alarm 127
//   6 TRMT  "Link"      factor 0.1 (3DCCCCCD)
//   7 SPEC64 "Spectro"  256 channels (code 2), offset 10, time to peak 300, radon progeny (mode 1)
//   8 DAC12, 9 SPEC256, 10 Binary16 "Internal" (range code 0, linear A1 2.0), 11 AIN08 beyond the count
sim::ModuleConfiguration everyType()
{
    sim::ModuleConfiguration m(0, 0);
    m.add(ctAIN12, "Radon");
    m.put(0, 0, {5});
    m.putText(0, 1, "RTM 2200");
    m.putText(0, 18, "Rn-222");
    m.putText(0, 35, "Bq/m3");
    m.put(0, 44, {0, 0xC1, 0xC8, 0, 0, 0x40, 0xC8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    m.put(0, 61, {0x3F, 0, 0, 0, 0x44, 0x7A, 0x10, 0, 5, 0xFF, 0});

    m.add(ctCNT16, "Counter");
    m.put(1, 0, {1, 0});
    m.put(1, 18, {0});
    m.put(1, 35, {0});
    m.put(1, 44, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    m.put(1, 61, {0x3F, 0xC0, 0, 0, 0xC2, 0xC8, 0, 0, 127, 99, 0});

    m.add(ctDIN, "Door");
    m.putText(2, 0, "Door contact");
    m.putText(2, 17, "open");
    m.put(2, 34, {0});
    m.putText(2, 51, "moved");
    m.put(2, 68, {0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 10, 1, 0xFF, 127, 0});

    m.add(ctCMP12, "Cmp");
    m.putText(3, 0, "Level");
    m.put(3, 17, {0x05, 0xDC, 2, 3});

    m.add(ctDOUT, "Pump");
    m.put(4, 0, {5});
    m.putText(4, 1, "Pump 1");
    m.putText(4, 18, "on");
    m.put(4, 35, {0});

    m.add(ctVREG, "Heater");
    m.put(5, 0, {1});
    m.putText(5, 1, "Heater");
    m.putText(5, 18, "Temp");
    m.putText(5, 35, "C");
    m.putText(5, 44, "Power");
    m.putText(5, 61, "V");
    m.put(5, 117, {0x40, 0x20, 0, 0, 1, 0, 127});

    m.add(ctTransmitter, "Link");
    m.putText(6, 0, "GasMeter");
    m.putText(6, 17, "CO2");
    m.putText(6, 34, "ppm");
    m.put(6, 43, {0x3D, 0xCC, 0xCC, 0xCD});

    m.add(ctSPEC64, "Spectro");
    m.putText(7, 0, "Alpha");
    m.put(7, 17, {2, 0, 10, 0x01, 0x2C});
    m.put(7, 34, {1});

    m.add(ctDAC12, "Dac");
    m.add(ctSPEC256, "Big");

    m.add(ctBinary16, "Internal");
    m.put(10, 0, {0});
    m.putText(10, 1, "internal");
    m.putText(10, 18, "Battery");
    m.putText(10, 35, "V");
    m.put(10, 44, {0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    m.put(10, 61, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0});

    m.add(ctAIN08, "Hidden");
    m.putText(11, 18, "Outside");
    m.Config.ZEMT_ModuleID.ComponentCount = 11;
    m.Config.ZEMT_Components[61].ComponentName = "Last";
    return m;
}

const FormTranslator Texts{QStringLiteral("ZMT_ManagerWindow")};

// The width a cell of a table needs to show its text whole, as the table's item painter measures it in
// the table's font.
int neededWidth(const QTableWidget* Table, int Row, int Column)
{
    QStyleOptionViewItem option;
    option.initFrom(Table);
    option.font = Table->font();
    option.widget = Table;
    return Table->itemDelegate()->sizeHint(option, Table->model()->index(Row, Column)).width();
}

// The cells of a table that show less than their whole text, as "row,column text".
QStringList cutCells(const QTableWidget* Table)
{
    QStringList cut;
    for (int row = 0; row < Table->rowCount(); ++row)
        for (int column = 0; column < Table->columnCount(); ++column) {
            const QTableWidgetItem* item = Table->item(row, column);
            if (item && Table->visualItemRect(item).width() < neededWidth(Table, row, column))
                cut << QStringLiteral("%1,%2 %3").arg(row).arg(column).arg(item->text());
        }
    return cut;
}

// The width of all columns together.
int columnsWidth(const QTableWidget* Table)
{
    int width = 0;
    for (int column = 0; column < Table->columnCount(); ++column)
        width += Table->columnWidth(column);
    return width;
}

void fixFormats()
{
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
}

} // namespace

TEST(ComponentTableContents, EveryTypeWithItsColumns)
{
    fixFormats();
    const sim::ModuleConfiguration m = everyType();
    const QStringList sensorHeaders = {"Channel", "Value",  "Range",  "Unit",  "Lower than",
                                       "Higher than", "Output", "Sensor", "Signal", "Transferfunction"};
    const struct Case {
        uint8_t type;
        QStringList headers;
        QList<QStringList> rows;
    } cases[] = {
        {ctAIN12,
         sensorHeaders,
         {{"Radon", "Rn-222", "0.000 ... 100.000", "Bq/m3", "0.500", "1000.250", "Heater/-", "RTM 2200",
           "4 ... 20mA", "linear"}}},
        {ctCNT16,
         sensorHeaders,
         {{"Counter", "undefined", "NAN ... NAN", "undefined", "1.500", "-100.000", "STOP CYCLE/", "undefined",
           "frequency", "logarithmic"}}},
        {ctBinary16,
         sensorHeaders,
         {{"Internal", "Battery", "0.000 ... 2.000", "V", "0.000", "0.000", "-/-", "internal", "0 ... 1Volt",
           "linear"}}},
        {ctDIN,
         {"Channel", "Name", "Text Active", "Text Inactive", "Text Transition", "Active Alarm", "Inactive Alarm",
          "Transition Alarm"},
         {{"Door", "Door contact", "open", "n.n.", "moved", "3/Counter", "0/-", "10/STOP CYCLE"}}},
        {ctCMP12,
         {"Channel", "Name", "Threshold", "Pos. hysteresis", "Neg. Hysteresis"},
         {{"Cmp", "Level", "1500mV", "10mV", "15mV"}}},
        {ctSPEC64,
         {"Channel", "Name", "Calculation mode", "ADC", "Time to peak", "Spectrum offset"},
         {{"Spectro", "Alpha", "Radon Progeny", "256 channels", "300", "10"}}},
        {ctDOUT,
         {"Channel", "Name", "Text Active", "Text Inactive", "Reset Status"},
         {{"Pump", "Pump 1", "on", "n.n.", "active"}}},
        {ctVREG,
         {"Channel", "Name", "Operation mode", "Input", "Output", "Reset Setpoint", "Log data", "Alarm"},
         {{"Heater", "Heater", "Analogous Output", "Temp", "Power", "2.5V", "YES", "-"}}},
        {ctTransmitter,
         {"Channel", "Name", "Value", "Unit", "Factor"},
         {{"Link", "GasMeter", "CO2", "ppm", "0.1"}}},
        // Beyond the component count: the only AIN08 is not listed.
        {ctAIN08, sensorHeaders, {}},
    };
    for (const Case& c : cases) {
        const TComponentTableContents t = ComponentTableContents(m.Config, c.type, Texts);
        EXPECT_TRUE(t.HasTable) << int(c.type);
        EXPECT_EQ(t.Headers, c.headers) << int(c.type);
        EXPECT_EQ(t.Rows, c.rows) << int(c.type);
        EXPECT_EQ(t.Components.size(), c.rows.size()) << int(c.type);
    }
    for (uint8_t type : {uint8_t(ctNone), uint8_t(ctDAC12), uint8_t(ctSPEC256), uint8_t(13)})
        EXPECT_FALSE(ComponentTableContents(m.Config, type, Texts).HasTable) << int(type);
}

TEST(ComponentTableContents, RowsInIndexOrderWithTheirComponents)
{
    sim::ModuleConfiguration m;
    for (const char* name : {"A", "B", "C", "D"})
        m.add(name[0] == 'B' ? ctDIN : ctAIN12, name);
    const TComponentTableContents t = ComponentTableContents(m.Config, ctAIN12, Texts);
    ASSERT_EQ(t.Rows.size(), 3);
    EXPECT_EQ(t.Components, (QList<int>{0, 2, 3}));
    EXPECT_EQ(t.Rows[1][0], QStringLiteral("C"));
    // A component count beyond the 62 records bounds nothing.
    m.Config.ZEMT_ModuleID.ComponentCount = 255;
    m.Config.ZEMT_Components[61].ComponentType = ctAIN12;
    EXPECT_EQ(ComponentsOfType(m.Config, ctAIN12), (QList<int>{0, 2, 3, 61}));
}

// A target names a component only within the 62 records; 127 stops the cycle; anything else names none
// and must not be read as a record.
TEST(ComponentTableContents, OutputReferences)
{
    const sim::ModuleConfiguration m = everyType();
    const struct {
        int target;
        const char* text;
    } cases[] = {{-1, "-"}, {0, "Radon"}, {5, "Heater"}, {61, "Last"}, {62, ""}, {99, ""},
                 {126, ""}, {127, "STOP CYCLE"}, {-128, ""}, {-2, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(OutputReferenceText(m.Config, c.target), QString::fromLatin1(c.text)) << c.target;

    // The regulator's alarm is a plain byte: only 0..61 name a component.
    sim::ModuleConfiguration r = everyType();
    const struct {
        uint8_t target;
        const char* text;
    } regulator[] = {{0, "Radon"}, {61, "Last"}, {62, "-"}, {127, "-"}, {255, "-"}};
    for (const auto& c : regulator) {
        r.put(5, 123, {c.target});
        const TComponentTableContents t = ComponentTableContents(r.Config, ctVREG, Texts);
        EXPECT_EQ(t.Rows.size(), 1) << int(c.target);
        if (t.Rows.isEmpty())
            continue;
        EXPECT_EQ(t.Rows[0].last(), QString::fromLatin1(c.text)) << int(c.target);
    }
}

TEST(ComponentTableContents, CyrillicModuleTexts)
{
    sim::ModuleConfiguration m(0, 2);
    const QByteArray radon("\xD0\xE0\xE4\xEE\xED"); // "Радон" in the Cyrillic code page
    m.add(ctDOUT, radon);
    m.put(0, 0, {0});
    m.putText(0, 1, radon);
    m.putText(0, 18, "\xC2\xEA\xEB"); // "Вкл"
    m.put(0, 35, {0});
    const TComponentTableContents t = ComponentTableContents(m.Config, ctDOUT, Texts);
    ASSERT_EQ(t.Rows.size(), 1);
    EXPECT_EQ(t.Rows[0], (QStringList{QString::fromUtf8("Радон"), QString::fromUtf8("Радон"),
                                      QString::fromUtf8("Вкл"), QStringLiteral("n.n."), QStringLiteral("inactive")}));
    EXPECT_EQ(ComponentDisplayNames(m.Config).value(0), QString::fromUtf8("Радон"));
}

TEST(ComponentTypeList, ListedTypesInTheirOrder)
{
    const sim::ModuleConfiguration m = everyType();
    EXPECT_EQ(ComponentSelectionTypes(m.Config),
              (QList<uint8_t>{ctAIN12, ctCNT16, ctDIN, ctDOUT, ctSPEC64, ctDAC12, ctVREG, ctCMP12, ctBinary16,
                              ctTransmitter}));

    // Only 256-channel spectrometers: nothing to choose.
    sim::ModuleConfiguration big;
    big.add(ctSPEC256, "Big");
    big.add(ctSPEC256, "Bigger");
    EXPECT_TRUE(ComponentSelectionTypes(big.Config).isEmpty());
    EXPECT_TRUE(ComponentSelectionTypes(TZEMT_Configuration{}).isEmpty());
}

TEST(ComponentDisplayNames, EveryRecordByItsType)
{
    const sim::ModuleConfiguration m = everyType();
    const QMap<int, QString> expected{{0, "Rn-222"},  {1, ""},        {2, "Door contact"}, {3, "Level"},
                                      {4, "Pump 1"},  {5, "Heater"},  {6, "GasMeter"},     {7, "Alpha"},
                                      {10, "Battery"}, {11, "Outside"}};
    EXPECT_EQ(ComponentDisplayNames(m.Config), expected);
}

// ---- the panel in the manager window

namespace {

// The configuration program with its dialogs, in a temporary home, its window shown.
class ProgramWithTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixFormats();
        QDir().mkpath(env.path(QStringLiteral("program")));
        QDir::setCurrent(env.root());
        startProgram();
        window->ZMTConfiguration = module.Config;
        window->ComponentBlocksRead.set(); // as a read that received every block leaves it
        program->ComponentTable->ShowNewConfiguration();
    }
    void TearDown() override
    {
        program.reset();
        QDir::setCurrent(m_savedCurrent);
    }

    // A program as it starts, its window shown, without a configuration.
    void startProgram()
    {
        program.reset();
        program = std::make_unique<TConfigurationProgram>(TConfigurationProgramStart{
            env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")),
            env.path(QStringLiteral("defaults"))});
        window = program->ManagerWindow.get();
        window->show();
        QApplication::processEvents();
    }
    QTableWidget* table() const { return window->ComponentTable; }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = table()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QStringList listEntries() const
    {
        QStringList out;
        for (int i = 0; i < window->ComponentSelectionComboBox->count(); ++i)
            out << window->ComponentSelectionComboBox->itemText(i);
        return out;
    }
    void choose(const QString& entry)
    {
        const int i = window->ComponentSelectionComboBox->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        // What the list does when the user picks an entry from its drop-down.
        window->ComponentSelectionComboBox->setCurrentIndex(i);
        Q_EMIT window->ComponentSelectionComboBox->activated(i);
    }
    QPoint at(int row, int column) const { return table()->visualRect(table()->model()->index(row, column)).center(); }
    // A double click on a cell; the objectNames of the dialogs it opened (each left with Cancel).
    QStringList doubleClick(int row, int column)
    {
        ModalDriver modals;
        modals.then([](QWidget* w) { QMetaObject::invokeMethod(w, "reject"); });
        userDoubleClick(table()->viewport(), at(row, column));
        QApplication::processEvents();
        QStringList shown = modals.handled + modals.unexpected;
        return shown;
    }

    TestEnvironment env;
    ScriptedPrompts prompts;
    sim::ModuleConfiguration module = everyType();
    std::unique_ptr<TConfigurationProgram> program;
    TZMT_ManagerWindow* window = nullptr;

private:
    QString m_savedCurrent = QDir::currentPath();
};

} // namespace

TEST_F(ProgramWithTable, ShowsTheFirstTypeAfterANewConfiguration)
{
    EXPECT_EQ(listEntries(), (QStringList{GetComponentTypeName(ctAIN12), GetComponentTypeName(ctCNT16),
                                          GetComponentTypeName(ctDIN), GetComponentTypeName(ctDOUT),
                                          GetComponentTypeName(ctSPEC64), GetComponentTypeName(ctDAC12),
                                          GetComponentTypeName(ctVREG), GetComponentTypeName(ctCMP12),
                                          GetComponentTypeName(ctBinary16), GetComponentTypeName(ctTransmitter)}));
    EXPECT_EQ(window->ComponentSelectionComboBox->currentIndex(), 0);
    ASSERT_EQ(table()->rowCount(), 2);
    ASSERT_EQ(table()->columnCount(), 10);
    EXPECT_EQ(cell(0, 0), QStringLiteral("Channel"));
    EXPECT_EQ(cell(0, 9), QStringLiteral("Transferfunction"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("Radon"));
    EXPECT_EQ(cell(1, 6), QStringLiteral("Heater/-"));
    EXPECT_EQ(window->DisplayNames, ComponentDisplayNames(module.Config));
    SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_ComponentTable_inputs"));
}

// Every table shows its headers and values whole, at the window's first size and at any other; where the
// texts leave room, the columns share the table's width.
TEST_F(ProgramWithTable, EveryTableShowsItsTextsWhole)
{
    ASSERT_EQ(window->size(), QSize(TZMT_ManagerWindow::DesignWidth, TZMT_ManagerWindow::DesignHeight));
    for (uint8_t type : ComponentSelectionTypes(module.Config)) {
        if (type == ctDAC12)
            continue; // no table of its own
        choose(GetComponentTypeName(type));
        EXPECT_EQ(cutCells(table()), QStringList()) << "type " << int(type);
    }

    // Wide enough for every text, with room to spare, in a column of the share the formula gives:
    // (table width - columns × grid line width - 3) / columns.
    choose(GetComponentTypeName(ctAIN12));
    const int columns = table()->columnCount();
    int widest = 0;
    for (int row = 0; row < table()->rowCount(); ++row)
        for (int column = 0; column < columns; ++column)
            widest = std::max(widest, neededWidth(table(), row, column) + 1);
    const int tableWidth = columns * (widest + 20) + columns + 3;
    window->resize(tableWidth + 40, 640);
    QApplication::processEvents();
    ASSERT_EQ(table()->width(), tableWidth);
    for (int c = 0; c < columns; ++c)
        EXPECT_EQ(table()->columnWidth(c), (tableWidth - columns - 3) / columns) << c;

    // Between the two: the texts whole, and the columns together as wide as the table, less the formula's
    // grid lines and frame, when that is room enough for them.
    const int needAll = [&] {
        int sum = 0;
        for (int column = 0; column < columns; ++column) {
            int need = 0;
            for (int row = 0; row < table()->rowCount(); ++row)
                need = std::max(need, neededWidth(table(), row, column) + 1);
            sum += need;
        }
        return sum;
    }();
    window->resize(std::max(TZMT_ManagerWindow::DesignWidth, needAll + 10 * columns + columns + 3 + 40), 640);
    QApplication::processEvents();
    EXPECT_EQ(cutCells(table()), QStringList());
    const int room = table()->width() - columns - 3;
    EXPECT_LE(columnsWidth(table()), room);
    EXPECT_GT(columnsWidth(table()), room - columns);

    // And back at the first size.
    window->resize(TZMT_ManagerWindow::DesignWidth, TZMT_ManagerWindow::DesignHeight);
    QApplication::processEvents();
    EXPECT_EQ(cutCells(table()), QStringList());
}

// The table's rows are 20 pixels high whatever font the machine gives the window, a tall one too.
class ProgramWithTableInATallFont : public ProgramWithTable {
protected:
    void SetUp() override
    {
        m_savedFont = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), 20));
        ProgramWithTable::SetUp();
    }
    void TearDown() override
    {
        ProgramWithTable::TearDown();
        QApplication::setFont(m_savedFont);
    }

private:
    QFont m_savedFont;
};

TEST_F(ProgramWithTableInATallFont, RowsAreTwentyPixelsHigh)
{
    ASSERT_GT(table()->fontMetrics().height(), 20);
    ASSERT_EQ(table()->rowCount(), 2);
    for (int row = 0; row < table()->rowCount(); ++row)
        EXPECT_EQ(table()->rowHeight(row), 20) << row;
    choose(GetComponentTypeName(ctDIN));
    ASSERT_GE(table()->rowCount(), 2);
    for (int row = 0; row < table()->rowCount(); ++row)
        EXPECT_EQ(table()->rowHeight(row), 20) << "status inputs, row " << row;
}

TEST_F(ProgramWithTable, ChoosingATypeShowsItsTableAndTheVoltageOutputLeavesIt)
{
    choose(GetComponentTypeName(ctDIN));
    ASSERT_EQ(table()->columnCount(), 8);
    EXPECT_EQ(cell(1, 7), QStringLiteral("10/STOP CYCLE"));
    EXPECT_EQ(cutCells(table()), QStringList());
    SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_ComponentTable_status"));

    choose(GetComponentTypeName(ctDAC12));
    EXPECT_EQ(window->ComponentSelectionComboBox->currentText(), GetComponentTypeName(ctDAC12));
    EXPECT_EQ(table()->columnCount(), 8);
    EXPECT_EQ(cell(1, 1), QStringLiteral("Door contact"));
    // Nothing opens from the status input rows left on the screen.
    EXPECT_TRUE(doubleClick(1, 2).isEmpty());
}

TEST_F(ProgramWithTable, AClickPutsTheCellsTextIntoTheHint)
{
    choose(GetComponentTypeName(ctDIN));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at(1, 5));
    EXPECT_EQ(table()->toolTip(), QStringLiteral("3/Counter"));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at(0, 2));
    EXPECT_EQ(table()->toolTip(), QStringLiteral("Text Active"));

    // The texts come from the module: one that looks like markup is hinted as it stands (a hint
    // that looks like markup is shown as markup).
    table()->item(1, 5)->setText(QStringLiteral("<b>x</b>"));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, at(1, 5));
    const QString hint = table()->toolTip();
    QTextDocument shown;
    if (Qt::mightBeRichText(hint))
        shown.setHtml(hint);
    else
        shown.setPlainText(hint);
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<b>x</b>")) << hint.toStdString();
}

// Each type's rows open their own dialog, from any of their cells, the name too; the header row opens
// nothing.
TEST_F(ProgramWithTable, ADoubleClickOpensTheDialogOfTheType)
{
    const struct {
        uint8_t type;
        QStringList dialogs;
    } cases[] = {
        {ctAIN12, {QStringLiteral("AIN_ConfigurationWindow")}},
        {ctCNT16, {QStringLiteral("AIN_ConfigurationWindow")}},
        {ctBinary16, {QStringLiteral("AIN_ConfigurationWindow")}},
        {ctDIN, {QStringLiteral("DIN_ConfigurationWindow")}},
        {ctDOUT, {QStringLiteral("DOUT_ConfigurationWindow")}},
        {ctVREG, {QStringLiteral("VREG_ConfigurationWindow")}},
        {ctCMP12, {QStringLiteral("CMP_ConfigurationWindow")}},
        {ctTransmitter, {QStringLiteral("TRMT_ConfigurationWindow")}},
        {ctSPEC64, {QStringLiteral("SPEC_ConfigurationWindow")}},
    };
    for (const auto& c : cases) {
        choose(GetComponentTypeName(c.type));
        EXPECT_EQ(doubleClick(1, 1), c.dialogs) << int(c.type);
        EXPECT_EQ(doubleClick(1, 0), c.dialogs) << int(c.type);
        EXPECT_TRUE(doubleClick(0, 1).isEmpty()) << int(c.type);
    }
}

// Return (or Enter), typed as the window system hands it, on a row of each type opens the dialog a double
// click opens, also where the keyboard's cell is in the name column, which stands for its row; on the header
// row it opens nothing, and the arrow keys only move.
TEST_F(ProgramWithTable, ReturnOnARowOpensTheDialogOfTheType)
{
    ShowAndActivate(window);
    const auto press = [&](int row, int column, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        table()->setFocus(Qt::TabFocusReason);
        table()->setCurrentCell(row, column);
        ModalDriver modals;
        modals.then([](QWidget* w) { QMetaObject::invokeMethod(w, "reject"); });
        TypeKey(window, key, modifiers);
        return modals.handled + modals.unexpected;
    };
    const struct {
        uint8_t type;
        const char* dialog;
    } types[] = {
        {ctAIN12, "AIN_ConfigurationWindow"}, {ctCNT16, "AIN_ConfigurationWindow"},
        {ctBinary16, "AIN_ConfigurationWindow"}, {ctDIN, "DIN_ConfigurationWindow"},
        {ctDOUT, "DOUT_ConfigurationWindow"}, {ctVREG, "VREG_ConfigurationWindow"},
        {ctCMP12, "CMP_ConfigurationWindow"}, {ctTransmitter, "TRMT_ConfigurationWindow"},
        {ctSPEC64, "SPEC_ConfigurationWindow"},
    };
    for (const auto& t : types) {
        choose(GetComponentTypeName(t.type));
        const QStringList opened{QString::fromLatin1(t.dialog)};
        EXPECT_EQ(press(1, 1, Qt::Key_Return), opened) << int(t.type) << ", a setting";
        EXPECT_EQ(press(1, 0, Qt::Key_Return), opened) << int(t.type) << ", the name";
        EXPECT_EQ(press(1, 2, Qt::Key_Enter, Qt::KeypadModifier), opened) << int(t.type) << ", Enter";
        EXPECT_EQ(press(0, 1, Qt::Key_Return), QStringList()) << int(t.type) << ", the header row";
        EXPECT_EQ(press(0, 1, Qt::Key_Down), QStringList()) << int(t.type) << ", an arrow key";
        EXPECT_EQ(table()->currentRow(), 1) << int(t.type);
    }
}

// With several components of one type, the row double clicked, on its name or on a setting, is the one
// whose dialog opens; once the dialog is closed, by OK or by Cancel, the keyboard's cell is still on that
// row, and Return opens the same component's dialog again.
TEST_F(ProgramWithTable, TheRowDoubleClickedIsTheOneOpenedAndReturnOpensItAgain)
{
    sim::ModuleConfiguration three = everyType();
    three.Config.ZEMT_ModuleID.ComponentCount = 12;
    three.add(ctAIN12, "Thoron");
    three.add(ctAIN12, "Actinon");
    window->ZMTConfiguration = three.Config;
    program->ComponentTable->ShowNewConfiguration();
    ShowAndActivate(window);
    ASSERT_EQ(table()->rowCount(), 4);

    // The caption of each dialog opened, left by the given button.
    const auto opened = [&](const std::function<void()>& input, bool ok) {
        QStringList captions;
        ModalDriver modals;
        modals.then([&captions, ok](QWidget* w) {
            captions << w->windowTitle();
            auto* dialog = qobject_cast<TAIN_ConfigurationWindow*>(w);
            if (!dialog)
                return QMetaObject::invokeMethod(w, "reject"), void();
            QTest::mouseClick(ok ? dialog->OKButton : dialog->CancelButton, Qt::LeftButton);
        });
        input();
        QApplication::processEvents();
        return captions + modals.unexpected;
    };
    const auto caption = [](const char* name) {
        return QStringList{GetComponentTypeName(ctAIN12) + QStringLiteral(": ") + QString::fromLatin1(name)};
    };
    const struct {
        int row, column;
        bool ok;
        const char* name;
    } cases[] = {
        {2, 0, false, "Thoron"}, {3, 0, true, "Actinon"}, {1, 0, false, "Radon"},
        {3, 4, false, "Actinon"}, {2, 7, true, "Thoron"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(opened([&] { userDoubleClick(table()->viewport(), at(c.row, c.column)); }, c.ok), caption(c.name))
            << c.row << "," << c.column;
        EXPECT_EQ(table()->currentRow(), c.row) << c.row << "," << c.column;
        EXPECT_EQ(opened([&] { TypeKey(window, Qt::Key_Return); }, false), caption(c.name))
            << c.row << "," << c.column << ", Return after";
    }
}

TEST_F(ProgramWithTable, AnEditShowsInTheTableButNotInTheDisplayNames)
{
    sim::ModuleConfiguration two = everyType();
    two.Config.ZEMT_ModuleID.ComponentCount = 12;
    two.add(ctAIN12, "Thoron");
    two.putText(12, 18, "Rn-220");
    window->ZMTConfiguration = two.Config;
    program->ComponentTable->ShowNewConfiguration();
    ASSERT_EQ(table()->rowCount(), 3);

    // The second row is component 12, beyond the others.
    EXPECT_TRUE(sim::ActOnModal<TAIN_ConfigurationWindow>(
        [&] { userDoubleClick(table()->viewport(), at(2, 3)); },
        [](TAIN_ConfigurationWindow* d) {
            EXPECT_EQ(d->windowTitle(), GetComponentTypeName(ctAIN12) + QStringLiteral(": Thoron"));
            sim::Type(d->ValueEdit, QStringLiteral("Thoron 220"));
            QTest::mouseClick(d->OKButton, Qt::LeftButton);
        }));
    EXPECT_EQ(cell(2, 1), QStringLiteral("Thoron 220"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Rn-222"));
    TSensorConfiguration edited;
    DecodeSensorConfiguration(window->ZMTConfiguration.ZEMT_Components[12], edited, 0, 0);
    EXPECT_EQ(edited.SensorValue, QStringLiteral("Thoron 220"));
    EXPECT_EQ(window->DisplayNames.value(12), QStringLiteral("Rn-220"));
}

// A component whose blocks were not read (refused by the module, or never handed out for a slot named
// "?") holds zeros, which decode to settings the module never had: a counter's alarms to "Radon/Radon",
// a status input's to "0/Radon". In every type's table its row shows its name and no other cell, and it
// has no display name; the components whose blocks were read go on showing theirs.
TEST_F(ProgramWithTable, ComponentsWhoseBlocksWereNotReadShowNoSettings)
{
    for (uint8_t type : ComponentSelectionTypes(module.Config)) {
        if (type == ctDAC12)
            continue; // no table of its own
        const int index = ComponentsOfType(module.Config, type).first();
        TZEMT_Configuration record = module.Config;
        record.ZEMT_Components[size_t(index)].ComponentConfiguration = {};
        record.ZEMT_Components[size_t(index)].ExtComponentConfiguration = {};
        window->ZMTConfiguration = record;
        window->ComponentBlocksRead.set();
        window->ComponentBlocksRead.reset(size_t(index));
        program->ComponentTable->ShowNewConfiguration();
        choose(GetComponentTypeName(type));
        ASSERT_EQ(table()->rowCount(), 2) << int(type);
        QStringList row;
        for (int column = 0; column < table()->columnCount(); ++column)
            row << cell(1, column);
        QStringList expected(table()->columnCount(), QString());
        expected[0] = QString::fromLatin1(record.ZEMT_Components[size_t(index)].ComponentName);
        EXPECT_EQ(row, expected) << int(type);
        EXPECT_FALSE(window->DisplayNames.contains(index)) << int(type);
        if (type == ctCNT16)
            SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_ComponentTable_BlockNotRead"));
        // The others are as they were read.
        const uint8_t other = type == ctAIN12 ? ctDIN : ctAIN12;
        choose(GetComponentTypeName(other));
        EXPECT_FALSE(cell(1, 1).isEmpty()) << int(type);
        EXPECT_EQ(window->DisplayNames.value(ComponentsOfType(module.Config, other).first()),
                  ComponentDisplayNames(module.Config).value(ComponentsOfType(module.Config, other).first()))
            << int(type);
    }
}

namespace {

// Whether a list has done what it puts off: it adjusts its size on a timer of its popup (20 ms after
// its entries change), and its geometry follows posted events.
bool settled(QComboBox* List)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const bool done = QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents();
            return dispatcher->registeredTimers(List).isEmpty()
                   && dispatcher->registeredTimers(List->view()->parentWidget()).isEmpty();
        },
        60000);
    QCoreApplication::sendPostedEvents();
    return done;
}

} // namespace

// The type list shows its placeholder "Select Components" whole when the program starts, each type name
// once a configuration is there, and the placeholder again without one, also after the list has settled
// (its own adjusting to its entries, 20 ms after a change, cut the placeholder to "Select Co").
TEST_F(ProgramWithTable, TheTypeListShowsItsTextsWhole)
{
    startProgram();
    QComboBox* list = window->ComponentSelectionComboBox;
    const auto fieldWidth = [&list] {
        QStyleOptionComboBox option;
        option.initFrom(list);
        return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
    };
    const auto expectWhole = [&](const QString& text, const char* what) {
        EXPECT_GE(fieldWidth(), list->fontMetrics().horizontalAdvance(text)) << what << ": " << text.toStdString();
    };
    // What the user sees once the list has settled.
    ASSERT_TRUE(settled(list));
    ASSERT_EQ(list->count(), 0);
    EXPECT_EQ(list->placeholderText(), QStringLiteral("Select Components"));
    expectWhole(list->placeholderText(), "at the start");
    SaveScreenshot(window, QStringLiteral("ZMT_ManagerWindow_Start"));

    window->ZMTConfiguration = module.Config;
    program->ComponentTable->ShowNewConfiguration();
    ASSERT_TRUE(settled(list));
    ASSERT_EQ(list->count(), 10);
    for (int i = 0; i < list->count(); ++i)
        expectWhole(list->itemText(i), "a type");

    sim::ModuleConfiguration big;
    big.add(ctSPEC256, "Big");
    window->ZMTConfiguration = big.Config;
    program->ComponentTable->ShowNewConfiguration();
    ASSERT_TRUE(settled(list));
    ASSERT_EQ(list->count(), 0);
    expectWhole(list->placeholderText(), "no configuration");
}

// A configuration without a type to list leaves no rows of the one before.
TEST_F(ProgramWithTable, ANewConfigurationWithoutTypesEmptiesTheTable)
{
    sim::ModuleConfiguration big;
    big.add(ctSPEC256, "Big");
    window->ZMTConfiguration = big.Config;
    program->ComponentTable->ShowNewConfiguration();
    EXPECT_EQ(window->ComponentSelectionComboBox->count(), 0);
    EXPECT_EQ(table()->rowCount(), 2);
    EXPECT_EQ(table()->columnCount(), 2);
    EXPECT_EQ(cell(1, 0), QStringLiteral("<none>"));
    EXPECT_TRUE(doubleClick(1, 1).isEmpty());
}
