#include "TSPEC_ConfigurationWindow.h"

#include "ComponentConfigurations.h"
#include "ComponentDialogTools.h"
#include "DialogActions.h"
#include "Format.h"
#include "Localizer.h"
#include "RealEditControl.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TCalibrationDialog.h"
#include "TCalibrationToolForm.h"
#include "TLibraryForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <bit>
#include <gtest/gtest.h>

using sim::BlockChanges;
using sim::Choose;
using sim::ExpectBlock;
using sim::Type;
using Dialog = TSPEC_ConfigurationWindow;

namespace {

constexpr int Spectrometer = 1;
// ADC channel code 6 (4096 channels), spectrum channel code 2 (256 channels), reference code 2 (2000 mV).
constexpr int32_t Capability = 0x020206;

// A module of a pump (0), the spectrometer "Gamma" (1), a valve (2) and a temperature input (3); the pump
// and the valve may be alarm outputs. The spectrometer carries an extended block. Both blocks start as
// 0xEE in every byte, so that a byte the dialog leaves alone shows.
class SpectrometerModule {
public:
    explicit SpectrometerModule(uint8_t Order, uint8_t Revision)
        : module(Order)
    {
        module.add(ctDOUT, "Pump");
        TComponentInformation& c = module.add(ctSPEC64, "Gamma", false, Revision);
        c.ComponentAvailability |= 0x80;
        c.HardwareCapability = Capability;
        c.ExtComponentConfiguration.fill(0xEE);
        module.add(ctDOUT, "Valve");
        module.add(ctAIN12, "Temp", false);
    }

    std::vector<uint8_t> W16(uint16_t v) const
    {
        return order() == 1 ? std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}
                            : std::vector<uint8_t>{uint8_t(v >> 8), uint8_t(v)};
    }
    // A single given by its bits.
    std::vector<uint8_t> F32(uint32_t v) const
    {
        const std::vector<uint8_t> big = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        return order() == 1 ? std::vector<uint8_t>(big.rbegin(), big.rend()) : big;
    }
    uint8_t order() const { return module.Config.ZEMT_ModuleID.ByteOrder; }

    void put(uint16_t Position, const std::vector<uint8_t>& Bytes) { module.put(Spectrometer, Position, Bytes); }
    void text(uint16_t Position, const QByteArray& Text, bool Terminated = true)
    {
        module.putText(Spectrometer, Position, Text, Terminated);
    }
    void ext(uint16_t Position, const std::vector<uint8_t>& Bytes)
    {
        for (size_t i = 0; i < Bytes.size(); ++i)
            component().ExtComponentConfiguration.at(Position + i) = Bytes[i];
    }
    void extText(uint16_t Position, const QByteArray& Text)
    {
        std::vector<uint8_t> bytes(Text.begin(), Text.end());
        bytes.push_back(0);
        ext(Position, bytes);
    }

    // Bytes 0 to 35.
    void head(const char* Name, uint8_t Adc, uint16_t TimeToPeak, uint32_t Gain, uint32_t Offset, uint32_t Threshold,
              uint8_t Mode, uint8_t Unit)
    {
        text(0, Name);
        put(17, {Adc});
        put(18, W16(0));
        put(20, W16(TimeToPeak));
        put(22, F32(Gain));
        put(26, F32(Offset));
        put(30, F32(Threshold));
        put(34, {Mode, Unit});
    }
    // Bytes 100 to 123 of revision 6 and above.
    void tail(uint8_t Alert1, uint8_t Alert2, uint8_t Output, uint32_t Level1, uint32_t Level2, uint16_t Beta,
              uint8_t Detector, uint8_t DoseRate, uint8_t Flags)
    {
        put(100, {Alert1, Alert2, Output});
        put(103, F32(Level1));
        put(107, F32(Level2));
        put(111, W16(Beta));
        put(113, F32(0));
        put(117, F32(0));
        put(121, {Detector, DoseRate, Flags});
    }
    void constants(std::initializer_list<uint32_t> Bits)
    {
        uint16_t p = 36;
        for (uint32_t b : Bits) {
            put(p, F32(b));
            p += 4;
        }
    }
    // Peak slot k of the extended block.
    void peak(int k, const QByteArray& Name, uint16_t Energy, uint32_t Probability, uint32_t Extra)
    {
        const uint16_t q = uint16_t(2 + 16 * k);
        extText(q, Name);
        ext(uint16_t(q + 6), W16(Energy));
        ext(uint16_t(q + 8), F32(Probability));
        ext(uint16_t(q + 12), F32(Extra));
    }
    // NaI peak definition slot k.
    void peakDef(int k, const QByteArray& Name, uint16_t Energy, uint8_t Width, uint8_t Efficiency, uint8_t Yield)
    {
        const uint16_t p = uint16_t(40 + 10 * k);
        text(p, Name, Name.size() < 5);
        put(uint16_t(p + 5), W16(Energy));
        put(uint16_t(p + 7), {Width, Efficiency, Yield});
    }

    TComponentInformation& component() { return module.Config.ZEMT_Components[Spectrometer]; }
    TComponentConfiguration& block() { return component().ComponentConfiguration; }
    TComponentConfiguration& extBlock() { return component().ExtComponentConfiguration; }

    sim::ModuleConfiguration module;
};

// The calculation mode families.
void AlphaBlock(SpectrometerModule& m)
{
    m.ext(0, {0, 0}); // an empty peak list
    m.head("Alpha 1", 2, 256, 0x3E800000 /* 0.25 */, 0xC1480000 /* -12.5 */, 0x447A0000 /* 1000 */, 0, 1);
    // Mode 0 shows constants 0 to 8; 9 to 15 stay 0xEE.
    m.constants({0x3FC00000, 0x40000000, 0x3F000000, 0x3E800000, 0x3E800000, 0x3E800000, 0x3E800000, 0x3E800000,
                 0x3E800000});
    m.tail(0x05, 0x02, 2, 0x42C80000 /* 100 */, 0x437A0000 /* 250 */, 300, 0, 100, 0xFD);
}

void NetPeakAreaBlock(SpectrometerModule& m)
{
    m.ext(0, {0, 0}); // an empty peak list
    m.head("Peaks", 2, 128, 0x3E800000, 0, 0x43480000, 3, 0);
    m.constants({0x40200000,             // 2.5
                 0x7553762F, 0x68000000, // "uSv/h"
                 0x3E800000,             // 0.25
                 0x42710000, 0,          // "Bq"
                 0x42693231, 0x34000000, // "Bi214"
                 0x1E0C06E4,             // 1764 keV, 12, 30
                 0x546C3230, 0x38000000, // "Tl208"
                 0x32080A37,             // 2615 keV, 8, 50
                 0x4B343000, 0,          // "K40"
                 0x320A05B5,             // 1461 keV, 10, 50
                 0x12345678});
    m.tail(0x01, 0x00, 0, 0, 0x447A0000, 300, 0, 100, 0x00);
}

void NaIBlock(SpectrometerModule& m)
{
    m.ext(0, {0, 0}); // an empty peak list
    m.head("NaI", 2, 128, 0x3F000000 /* 0.5 */, 0, 0x43480000 /* 200 */, 5, 1);
    m.put(36, m.F32(0x3F000000));
    m.peakDef(0, "K40", 1461, 10, 100, 11);
    m.peakDef(1, "Cs137", 662, 12, 80, 85);
    m.peakDef(2, "Tl208", 2615, 8, 50, 36);
    m.peakDef(3, "Bi214", 609, 15, 90, 46);
    m.peakDef(4, "", 0, 0, 0, 0);
    m.peakDef(5, "", 0, 0, 0, 0);
    m.tail(0x01, 0x00, 0, 0, 0x447A0000, 300, 1, 60, 0x02);
}

void GammaQuantifierBlock(SpectrometerModule& m)
{
    m.head("Gamma", 2, 128, 0x3F000000, 0, 0x43480000, 8, 2);
    m.constants({0x3F800000, 0x3F000000, 0, 0x40000000, 0x3E800000, 0x44FA0000, 0x3F400000});
    m.tail(0x03, 0x00, 2, 0, 0x447A0000, 300, 0, 100, 0x00);
    m.ext(0, {2, 1});
    m.peak(0, "Cs137", 662, 0x42AB0000 /* 85.5 */, 0);
    m.peak(1, "K-40", 1461, 0x41280000 /* 10.5 */, 0x40000000 /* 2 */);
}

void CoreLogBlock(SpectrometerModule& m)
{
    m.head("Core", 2, 128, 0x3F000000, 0, 0x43480000, 11, 1);
    m.constants({0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000,
                 0x3F800000, 0x3F800000});
    m.tail(0x00, 0x00, 0xFF, 0, 0x447A0000, 300, 1, 100, 0x01);
    m.ext(0, {3, 0});
    m.peak(0, "Bi214", 1764, 0x41700000 /* 15 */, 0);
    m.peak(1, "Tl208", 2614, 0x42C60000 /* 99 */, 0);
    m.peak(2, "K40", 1460, 0x41200000 /* 10 */, 0);
}

// The extended block's bytes of the default peak list (Bi-21, Tl-20, K-40) in Module's byte order, with
// More besides.
BlockChanges DefaultPeaks(const SpectrometerModule& Module, BlockChanges More = {})
{
    const auto F32 = [&](uint32_t v) { return Module.F32(v); };
    const auto W16 = [&](uint16_t v) { return Module.W16(v); };
    BlockChanges changes = {{0, {3}},
                            {2, {'B', 'i', '-', '2', '1', 0}},
                            {8, W16(1764)},
                            {10, F32(0x4174CCCD)}, // 15.3
                            {14, F32(0x447A0000)}, // 1000
                            {18, {'T', 'l', '-', '2', '0', 0}},
                            {24, W16(2615)},
                            {26, F32(0x42C78000)}, // 99.75
                            {30, F32(0x447A0000)},
                            {34, {'K', '-', '4', '0', 0}},
                            {40, W16(1461)},
                            {42, F32(0x419C6666)}, // 19.55
                            {46, F32(0x447A0000)}};
    changes.merge(More);
    return changes;
}

void Ok(Dialog* d) { QTest::mouseClick(d->OKButton, Qt::LeftButton); }
void Cancel(Dialog* d) { QTest::mouseClick(d->CancelButton, Qt::LeftButton); }

// The user types Text into a cell and leaves it with Return.
void TypeCell(QTableWidget* Grid, int Row, int Column, const QString& Text)
{
    Grid->setFocus();
    Grid->setCurrentCell(Row, Column);
    Grid->editItem(Grid->item(Row, Column));
    QLineEdit* editor = GetGridInplaceEditor(Grid);
    ASSERT_NE(editor, nullptr) << "cell " << Row << ", " << Column;
    editor->selectAll();
    if (Text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text to the cell from the event queue.
    QCoreApplication::processEvents();
}

QString Cell(const QTableWidget* Grid, int Row, int Column)
{
    const QTableWidgetItem* item = Grid->item(Row, Column);
    return item ? item->text() : QString();
}

void Tick(QListWidget* List, int Row) { List->item(Row)->setCheckState(Qt::Checked); }

QStringList Items(const QComboBox* List)
{
    QStringList out;
    for (int i = 0; i < List->count(); ++i)
        out << List->itemText(i);
    return out;
}

QColor TextColour(const QLabel* Label) { return Label->palette().color(QPalette::WindowText); }

// Numbers are shown and read with a point as decimal separator; the dialogs it opens are at hand.
class SpectrometerDialogBase {
protected:
    SpectrometerDialogBase()
        : saved(FormatSettings())
    {
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        dialog.LibraryForm = &library;
        dialog.CalibrationDialog = &twoPoint;
        dialog.CalibrationTool = &tool;
    }
    ~SpectrometerDialogBase() { FormatSettings() = saved; }

    // Opens the dialog on component Index; the first action acts on it, the others, in turn, on the windows
    // it opens meanwhile.
    bool edit(SpectrometerModule& m, std::vector<ModalDriver::Action> Actions, int Index = Spectrometer)
    {
        ModalDriver modals;
        bool shown = false;
        if (!Actions.empty())
            modals.then([&](QWidget* w) {
                shown = qobject_cast<Dialog*>(w) != nullptr;
                QApplication::setActiveWindow(w);
                InnerModals inner(w, {Actions.begin() + 1, Actions.end()});
                Actions.front()(w);
                EXPECT_TRUE(inner.actions.empty()) << inner.actions.size() << " windows never shown";
            });
        dialog.SPEC_ConfigurationEdit(uint8_t(Index), &m.module.Config);
        EXPECT_TRUE(modals.unexpected.isEmpty()) << "windows nobody acted on: "
                                                 << modals.unexpected.join(u',').toStdString();
        return shown;
    }

    // The windows a modal window opens while its own action runs, which holds the outer driver's timer:
    // each new modal window other than Outer gets the next action (none left: it is closed).
    class InnerModals : public QObject {
    public:
        InnerModals(QWidget* Outer, std::vector<ModalDriver::Action> Actions)
            : actions(std::move(Actions))
            , m_outer(Outer)
        {
            connect(&m_timer, &QTimer::timeout, this, &InnerModals::poll);
            m_timer.start(5);
        }
        std::vector<ModalDriver::Action> actions;

    private:
        void poll()
        {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || !window->isVisible() || window == m_outer || window == m_last.data())
                return;
            m_last = window;
            if (actions.empty()) {
                ADD_FAILURE() << "unexpected window " << window->objectName().toStdString();
                window->close();
                return;
            }
            const ModalDriver::Action action = actions.front();
            actions.erase(actions.begin());
            action(window);
        }
        QTimer m_timer;
        QWidget* m_outer;
        QPointer<QWidget> m_last;
    };

    static ModalDriver::Action on(std::function<void(Dialog*)> Action)
    {
        return [Action](QWidget* w) {
            auto* d = qobject_cast<Dialog*>(w);
            ASSERT_NE(d, nullptr) << "the modal window is " << w->objectName().toStdString();
            Action(d);
        };
    }

    TFormatSettings saved;
    ScriptedPrompts prompts;
    TLibraryForm library;
    TCalibrationDialog twoPoint;
    TCalibrationToolForm tool;
    Dialog dialog;
};

class SpectrometerDialog : public SpectrometerDialogBase, public ::testing::Test {};

class SpectrometerFamilies : public SpectrometerDialogBase, public ::testing::TestWithParam<uint8_t> {};

} // namespace

// Decode, show, confirm, encode: for each family of calculation modes the bytes the edits stand for,
// every other byte of both blocks as it was.
TEST_P(SpectrometerFamilies, OkWritesTheEditedFieldsAtTheirPositions)
{
    SpectrometerModule probe(GetParam(), 7);
    const auto W16 = [&](uint16_t v) { return probe.W16(v); };
    const auto F32 = [&](uint32_t v) { return probe.F32(v); };
    struct Case {
        const char* name;
        uint8_t revision;
        void (*block)(SpectrometerModule&);
        std::vector<ModalDriver::Action> actions;
        BlockChanges changes;
        BlockChanges extChanges;
    };
    const Case cases[] = {
        // Only the alert flags change: the bits that are neither flag are cleared.
        {"alpha, untouched", 7, AlphaBlock, {on(Ok)}, {{123, {0x01}}}, {}},
        // A gain the single cannot hold is shown as "INF" and stored as the default 0.2.
        {"alpha, ADC, empty time to peak, gain beyond single precision, unit scheme, a constant",
         7,
         AlphaBlock,
         {on([](Dialog* d) {
             Choose(d->ADCResolutionComboBox, 6);
             Type(d->TimeToPeakEdit, QString());
             TypeCell(d->EcalTable, 1, 2, QStringLiteral("1e39"));
             EXPECT_EQ(Cell(d->EcalTable, 1, 2), QStringLiteral("INF"));
             Choose(d->UnitSelectionComboBox, 0);
             TypeCell(d->CalibrationTable, 2, 2, QStringLiteral("4"));
             Ok(d);
         })},
         {{17, {6}}, {20, W16(128)}, {22, F32(0x3E4CCCCD) /* 0.2 */}, {35, {0}}, {44, F32(0x40800000)}, {123, {0x01}}},
         {}},
        {"alpha, alarms and thresholds",
         7,
         AlphaBlock,
         {on([](Dialog* d) {
             Tick(d->Alert1SourceCheckListBox, 1);
             Choose(d->AlarmOutputIndexComboBox, 0);
             QTest::mouseClick(d->AlertConfirmationCheckBox, Qt::LeftButton);
             Type(d->BetaThresholdEdit, QString());
             Type(d->PeakThresholdEdit, QString());
             Type(d->Alert2LevelEdit, QString());
             Type(d->Alert1LevelEdit, QString());
             Ok(d);
         })},
         {{100, {0x07}},
          {102, {0xFF}},
          {123, {0x03}},
          {111, W16(1000)},
          {30, F32(0x43480000) /* 200 */},
          {107, F32(0x447A0000) /* 1000 */},
          {103, F32(0)}},
         {}},
        {"net peak area, untouched", 7, NetPeakAreaBlock, {on(Ok)}, {}, {}},
        // An Integer row is not checked while typing; what is no number gives the window's default.
        {"net peak area, energy of peak B no number",
         7,
         NetPeakAreaBlock,
         {on([](Dialog* d) {
             TypeCell(d->CalibrationTable, 9, 2, QStringLiteral("x"));
             Ok(d);
         })},
         {{80, F32(0x32080160) /* 352 keV, 8, 50 */}},
         {}},
        {"NaI, untouched", 8, NaIBlock, {on(Ok)}, {}, {}},
        {"NaI, a peak definition, activity unit, detector, dose rate and efficiency",
         8,
         NaIBlock,
         {on([](Dialog* d) {
             TypeCell(d->CalibrationTable, 3, 1, QStringLiteral("Ra-226ab"));
             TypeCell(d->CalibrationTable, 3, 2, QStringLiteral("186.5"));
             TypeCell(d->CalibrationTable, 3, 4, QString());
             Choose(d->RadUnitComboBox, 5);
             Choose(d->DetectorTypeComboBox, 2);
             Type(d->DoseRateCalEdit, QString());
             Type(d->EfficiencyEdit, QString());
             Ok(d);
         })},
         // The name's first 6 characters reach the record, 5 of them the block; 186.5 rounds to the even
         // 186; the emptied width is stored with all bits set.
         {{60, {'R', 'a', '-', '2', '2'}},
          {65, W16(186)},
          {67, {0xFF}},
          {35, {5}},
          {121, {2}},
          {122, {1}},
          {36, F32(0x3F800000)}},
         {}},
        {"gamma quantifier, untouched", 8, GammaQuantifierBlock, {on(Ok)}, {}, {}},
        {"gamma quantifier, peak list, method, activity unit, a constant",
         8,
         GammaQuantifierBlock,
         {on([](Dialog* d) {
              QTest::mouseClick(d->PeakListButton, Qt::LeftButton);
              Choose(d->PeakListModeComboBox, 2);
              Choose(d->RadUnitComboBox, 0);
              TypeCell(d->CalibrationTable, 6, 2, QStringLiteral("1.5"));
              Ok(d);
          }),
          [](QWidget* w) {
              auto* editor = qobject_cast<TLibraryForm*>(w);
              ASSERT_NE(editor, nullptr);
              editor->PeakListBox->setCurrentRow(0);
              QTest::mouseClick(editor->RemovePeakButton, Qt::LeftButton);
              QTest::mouseClick(editor->ApplyButton, Qt::LeftButton);
          }},
         {{35, {0}}, {60, F32(0x3FC00000)}},
         // K-40 moves to the first slot; the second is no longer written.
         {{0, {1}}, {1, {2}}, {2, {'K', '-', '4', '0', 0}}, {8, W16(1461)}, {10, F32(0x41280000)}, {14, F32(0x40000000)}}},
        // The core log evaluates its measurands from the three default peaks: OK puts them in place of
        // whatever the list held.
        {"core gamma log, untouched", 8, CoreLogBlock, {on(Ok)}, {}, DefaultPeaks(probe)},
        {"core gamma log, detector, dose rate and method",
         8,
         CoreLogBlock,
         {on([](Dialog* d) {
             Choose(d->DetectorTypeComboBox, 4);
             Type(d->DoseRateCalEdit, QStringLiteral("49.5"));
             Choose(d->PeakListModeComboBox, 2);
             TypeCell(d->CalibrationTable, 9, 2, QStringLiteral("2"));
             Ok(d);
         })},
         // 49.5 rounds to the even 50; the three default peaks replace the block's.
         {{121, {4}}, {122, {50}}, {72, F32(0x40000000)}},
         DefaultPeaks(probe, {{1, {2}}})},
    };
    for (const Case& c : cases) {
        SpectrometerModule m(GetParam(), c.revision);
        c.block(m);
        const TComponentConfiguration read = m.block(), readExt = m.extBlock();
        EXPECT_TRUE(edit(m, c.actions)) << c.name;
        ExpectBlock(m.block(), read, c.changes, c.name);
        ExpectBlock(m.extBlock(), readExt, c.extChanges, std::string(c.name) + ", extended block");
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SpectrometerFamilies, ::testing::Values(uint8_t(0), uint8_t(1)),
                         [](const auto& info) { return info.param == 1 ? "LittleEndian" : "BigEndian"; });

// OK without an edit keeps the energy calibration, the thresholds, the alarm levels and the constants bit
// for bit, although the table and the fields show them rounded (a gain of 0.0001234567 as 0.0001235,
// 1.19e-7 as 1.1921E-07); what the user types is read, the rest stays.
TEST_P(SpectrometerFamilies, OkKeepsTheValuesOfFieldsTheUserLeftAlone)
{
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    // Values no text of the dialog holds exactly.
    const auto unprintable = [&](SpectrometerModule& m) {
        m.put(22, m.F32(bits(0.0001234567f)));         // gain, 7 decimals
        m.put(26, m.F32(bits(-12.34567891f)));         // offset
        m.put(30, m.F32(bits(0.0123456789f)));         // peak threshold, 7 decimals
        m.put(103, m.F32(bits(1.1920928955078125e-7f))); // alarm 1, 8 digits
        m.put(107, m.F32(bits(1e30f)));                // alarm 2
        m.put(113, m.F32(bits(-3.3333333e-5f)));       // C2, 5 digits
        m.put(117, m.F32(bits(1.23456789e-9f)));       // C3
    };
    struct Case {
        const char* name;
        void (*block)(SpectrometerModule&);
        std::vector<ModalDriver::Action> actions;
        // Besides the alert flags' unused bits, which are cleared.
        std::function<BlockChanges(const SpectrometerModule&)> changes;
        BlockChanges extChanges;
    };
    const auto none = [](const SpectrometerModule&) { return BlockChanges{}; };
    const Case cases[] = {
        {"alpha", AlphaBlock, {on(Ok)}, none, {}},
        {"net peak area", NetPeakAreaBlock, {on(Ok)}, none, {}},
        {"NaI", NaIBlock, {on(Ok)}, none, {}},
        {"gamma quantifier", GammaQuantifierBlock, {on(Ok)}, none, {}},
        // Passing through the cells and the fields, or leaving a cell with Return, is no edit.
        {"gamma quantifier, passed through",
         GammaQuantifierBlock,
         {on([](Dialog* d) {
             for (int column = 0; column < 4; ++column) {
                 d->EcalTable->setFocus();
                 d->EcalTable->setCurrentCell(1, column);
             }
             for (QLineEdit* e : {d->PeakThresholdEdit, d->Alert1LevelEdit, d->Alert2LevelEdit, d->BetaThresholdEdit})
                 e->setFocus();
             d->SpectrometerNameEdit->setFocus();
             Ok(d);
         })},
         none,
         {}},
        {"gamma quantifier, the offset typed",
         GammaQuantifierBlock,
         {on([](Dialog* d) {
             EXPECT_EQ(Cell(d->EcalTable, 1, 2), QStringLiteral("0.0001235"));
             TypeCell(d->EcalTable, 1, 3, QStringLiteral("2.5"));
             Ok(d);
         })},
         [](const SpectrometerModule& m) { return BlockChanges{{26, m.F32(0x40200000)}}; },
         {}},
        {"alpha, a constant and alarm 2 typed",
         AlphaBlock,
         {on([](Dialog* d) {
             TypeCell(d->CalibrationTable, 2, 2, QStringLiteral("4"));
             Type(d->Alert2LevelEdit, QStringLiteral("250"));
             Ok(d);
         })},
         [](const SpectrometerModule& m) { return BlockChanges{{44, m.F32(0x40800000)}, {107, m.F32(0x437A0000)}}; },
         {}},
    };
    for (const Case& c : cases) {
        SpectrometerModule m(GetParam(), 8);
        c.block(m);
        unprintable(m);
        // Alpha constants that no 15-digit text holds either.
        if (c.block == AlphaBlock)
            m.constants({bits(0.1f), bits(1.0f / 3), bits(2.0f / 3), bits(1e-38f), bits(3.4e38f), bits(-0.0f),
                         bits(7.7777777f), bits(123456.789f), bits(0.3f)});
        m.put(123, {uint8_t(m.block()[123] & 0x03)});
        const TComponentConfiguration read = m.block(), readExt = m.extBlock();
        EXPECT_TRUE(edit(m, c.actions)) << c.name;
        ExpectBlock(m.block(), read, c.changes(m), c.name);
        ExpectBlock(m.extBlock(), readExt, c.extChanges, std::string(c.name) + ", extended block");
    }
}

// A core gamma log evaluates exactly three peaks: a list of another size gets the default peaks.
TEST_F(SpectrometerDialog, CoreGammaLogWithoutItsThreePeaksGetsTheDefaultPeaks)
{
    SpectrometerModule m(0, 8);
    CoreLogBlock(m);
    m.ext(0, {1, 2});
    const TComponentConfiguration readExt = m.extBlock();
    EXPECT_TRUE(edit(m, {on(Ok)}));
    ExpectBlock(m.extBlock(), readExt,
                {{0, {3}},
                 {2, {'B', 'i', '-', '2', '1', 0}},
                 {8, {0x06, 0xE4}},
                 {10, {0x41, 0x74, 0xCC, 0xCD}}, // 15.3
                 {14, {0x44, 0x7A, 0x00, 0x00}}, // 1000
                 {18, {'T', 'l', '-', '2', '0', 0}},
                 {24, {0x0A, 0x37}},
                 {26, {0x42, 0xC7, 0x80, 0x00}}, // 99.75
                 {30, {0x44, 0x7A, 0x00, 0x00}},
                 {34, {'K', '-', '4', '0', 0}},
                 {40, {0x05, 0xB5}},
                 {42, {0x41, 0x9C, 0x66, 0x66}}, // 19.55
                 {46, {0x44, 0x7A, 0x00, 0x00}}},
                "core gamma log with one peak");
}

TEST_F(SpectrometerDialog, ShowsTheDecodedConfiguration)
{
    SpectrometerModule m(0, 7);
    AlphaBlock(m);
    EXPECT_TRUE(edit(m, {on([](Dialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Spectrometer: Gamma [Size=256channels, Vref=2000mV]"));
        EXPECT_EQ(d->SpectrometerNameEdit->text(), QStringLiteral("Alpha 1"));
        EXPECT_EQ(d->TimeToPeakEdit->text(), QStringLiteral("256"));
        EXPECT_EQ(d->WindowOffsetEdit->text(), QStringLiteral("0"));
        EXPECT_EQ(d->Alert1LevelEdit->text(), QStringLiteral("100"));
        EXPECT_EQ(d->Alert2LevelEdit->text(), QStringLiteral("250"));
        EXPECT_EQ(d->PeakThresholdEdit->text(), QStringLiteral("1000.0000000"));
        EXPECT_EQ(d->BetaThresholdEdit->text(), QStringLiteral("300"));
        EXPECT_EQ(d->ADCResolutionComboBox->currentText(), QStringLiteral("256 channels"));
        EXPECT_EQ(d->CalculationModeComboBox->currentText(), QStringLiteral("Radon/Thoron"));
        EXPECT_EQ(d->UnitSelectionComboBox->currentText(), QStringLiteral("US style (pCi etc.)"));
        const QStringList ecal[] = {{"C3", "C2", "C1 (Gain)", "C0 (Offset)"},
                                    {"0.0000E+00", "0.0000E+00", "0.2500000", "-12.5000000"}};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(Cell(d->EcalTable, row, column), ecal[row][column]) << row << ", " << column;
        EXPECT_EQ(d->CalibrationTableLabel->text(), QStringLiteral("Calibration coefficients polynom V = f(E)"));
        EXPECT_EQ(TextColour(d->CalibrationTableLabel), QColor(Qt::black));
        // Mode 0: nine constants, name and unit beside each value, the tag in the hidden first column.
        ASSERT_EQ(d->CalibrationTable->rowCount(), 9);
        EXPECT_EQ(d->CalibrationTable->columnCount(), 4);
        EXPECT_TRUE(d->CalibrationTable->isColumnHidden(0));
        EXPECT_EQ(Cell(d->CalibrationTable, 0, 0), QStringLiteral("Float"));
        EXPECT_EQ(Cell(d->CalibrationTable, 0, 1), QStringLiteral("Radon (fast)"));
        EXPECT_EQ(Cell(d->CalibrationTable, 0, 2), QStringLiteral("1.5"));
        EXPECT_EQ(Cell(d->CalibrationTable, 2, 3), QStringLiteral("cps/(pCi/L)"));
        // Alert sources 0 and 2 of the first list, 1 of the second.
        ASSERT_EQ(d->Alert1SourceCheckListBox->count(), 3);
        EXPECT_EQ(d->Alert1SourceCheckListBox->item(0)->text(), QStringLiteral("Rn (fast) [pCi/L]"));
        const Qt::CheckState one[] = {Qt::Checked, Qt::Unchecked, Qt::Checked};
        const Qt::CheckState two[] = {Qt::Unchecked, Qt::Checked, Qt::Unchecked};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d->Alert1SourceCheckListBox->item(i)->checkState(), one[i]) << i;
            EXPECT_EQ(d->Alert2SourceCheckListBox->item(i)->checkState(), two[i]) << i;
        }
        EXPECT_EQ(Items(d->AlarmOutputIndexComboBox), (QStringList{"inactive", "Pump", "Valve"}));
        EXPECT_EQ(ShownTargetText(d->AlarmOutputIndexComboBox), QStringLiteral("Valve"));
        EXPECT_TRUE(d->DisableAutoAlertResetCheckBox->isChecked());
        EXPECT_FALSE(d->AlertConfirmationCheckBox->isChecked());
        // The alpha modes show the unit scheme, not the gamma settings.
        EXPECT_TRUE(d->UnitSelectionComboBox->isVisible());
        for (QWidget* w : std::initializer_list<QWidget*>{d->RadUnitComboBox, d->DetectorTypeComboBox,
                                                          d->DoseRateCalEdit, d->EfficiencyEdit, d->PeakListButton,
                                                          d->PeakListModeComboBox})
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        SaveScreenshot(d, QStringLiteral("TSPEC_ConfigurationWindow_Alpha"));
        Cancel(d);
    })}));
}

TEST_F(SpectrometerDialog, ShowsTheGammaSettingsOfTheGammaModes)
{
    SpectrometerModule gamma(0, 8);
    GammaQuantifierBlock(gamma);
    EXPECT_TRUE(edit(gamma, {on([](Dialog* d) {
        EXPECT_EQ(d->CalculationModeComboBox->currentText(), QStringLiteral("Gamma Quantifier"));
        EXPECT_EQ(d->RadUnitComboBox->count(), 9) << "every activity unit but ppm";
        EXPECT_EQ(d->RadUnitComboBox->currentText(), QStringLiteral("Bq/kg"));
        EXPECT_EQ(d->PeakListModeComboBox->currentText(), QStringLiteral("Trapezoid"));
        EXPECT_EQ(d->DoseRateCalEdit->text(), QStringLiteral("100"));
        ASSERT_EQ(d->CalibrationTable->rowCount(), 7);
        EXPECT_EQ(Cell(d->CalibrationTable, 0, 1), QStringLiteral("Peak Width W0"));
        EXPECT_EQ(Cell(d->CalibrationTable, 5, 2), QStringLiteral("2000"));
        // The count rate and one source per peak.
        ASSERT_EQ(d->Alert1SourceCheckListBox->count(), 3);
        EXPECT_EQ(d->Alert1SourceCheckListBox->item(1)->text(), QStringLiteral("Cs137 (662keV) [Bq/kg]"));
        for (QWidget* w : std::initializer_list<QWidget*>{d->RadUnitComboBox, d->DetectorTypeComboBox,
                                                          d->DoseRateCalEdit, d->PeakListButton,
                                                          d->PeakListModeComboBox})
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_FALSE(d->UnitSelectionComboBox->isVisible());
        EXPECT_FALSE(d->EfficiencyEdit->isVisible());
        SaveScreenshot(d, QStringLiteral("TSPEC_ConfigurationWindow_GammaQuantifier"));
        Cancel(d);
    })}));

    SpectrometerModule nai(0, 8);
    NaIBlock(nai);
    EXPECT_TRUE(edit(nai, {on([](Dialog* d) {
        ASSERT_EQ(d->CalibrationTable->rowCount(), 7);
        ASSERT_EQ(d->CalibrationTable->columnCount(), 6);
        const QStringList rows[] = {{"", "Name", "E [keV]", "P [0/0]", "W [0/00]", "S [0/0]"},
                                    {"Integer", "K40", "1461", "100", "10", "11"},
                                    {"Integer", "Cs137", "662", "80", "12", "85"}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 6; ++column)
                EXPECT_EQ(Cell(d->CalibrationTable, row, column), rows[row][column]) << row << ", " << column;
        // The first definition lies in a fixed row: shown, not editable; the next ones can be edited.
        EXPECT_FALSE(d->CalibrationTable->item(1, 2)->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(d->CalibrationTable->item(2, 2)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(d->EfficiencyEdit->text(), QStringLiteral("0.5"));
        EXPECT_EQ(d->DetectorTypeComboBox->currentText(), QStringLiteral("2\" x 2 \" NaI"));
        EXPECT_TRUE(d->EfficiencyEdit->isVisible());
        EXPECT_FALSE(d->PeakListButton->isVisible());
        SaveScreenshot(d, QStringLiteral("TSPEC_ConfigurationWindow_NaI"));
        Cancel(d);
    })}));
}

// Whatever the handlers, the peak list editor and the two-point calibration changed while the dialog was
// open, Cancel leaves both blocks as they were.
TEST_F(SpectrometerDialog, CancelChangesNothing)
{
    SpectrometerModule m(0, 8);
    GammaQuantifierBlock(m);
    const TComponentInformation before = m.component();
    EXPECT_TRUE(edit(m, {on([](Dialog* d) {
                              QTest::mouseClick(d->PeakListButton, Qt::LeftButton);
                              Choose(d->RadUnitComboBox, 4);
                              Choose(d->DetectorTypeComboBox, 3);
                              Choose(d->AlarmOutputIndexComboBox, 1);
                              Choose(d->CalculationModeComboBox, 0);
                              Choose(d->UnitSelectionComboBox, 1);
                              QTest::mouseClick(d->Button1, Qt::LeftButton);
                              Tick(d->Alert2SourceCheckListBox, 2);
                              Type(d->SpectrometerNameEdit, QStringLiteral("Changed"));
                              Cancel(d);
                          }),
                          [](QWidget* w) {
                              auto* editor = qobject_cast<TLibraryForm*>(w);
                              ASSERT_NE(editor, nullptr);
                              QTest::mouseClick(editor->ClearAllButton, Qt::LeftButton);
                              QTest::mouseClick(editor->ApplyButton, Qt::LeftButton);
                          },
                          [](QWidget* w) {
                              auto* calibration = qobject_cast<TCalibrationDialog*>(w);
                              ASSERT_NE(calibration, nullptr);
                              QTest::mouseClick(calibration->CalibrationButton, Qt::LeftButton);
                              QTest::mouseClick(calibration->OKButton, Qt::LeftButton);
                          }}));
    EXPECT_TRUE(m.component() == before);
    ExpectBlock(m.block(), before.ComponentConfiguration, {}, "cancel");
    ExpectBlock(m.extBlock(), before.ExtComponentConfiguration, {}, "cancel, extended block");
}

namespace {

// The English texts of the German catalog: the spectrometer tables go through the global translation,
// the dialog's own texts through its form translator.
const char* const GermanCatalog =
    "cultures\ten-US\tde-DE\n"
    "\t64 channels\t\t64 Kan\xC3\xA4le\n"
    "\t128 channels\t\t128 Kan\xC3\xA4le\n"
    "\t256 channels\t\t256 Kan\xC3\xA4le\n"
    "\t512 channels\t\t512 Kan\xC3\xA4le\n"
    "\t1024 channels\t\t1024 Kan\xC3\xA4le\n"
    "\t2048 channels\t\t2048 Kan\xC3\xA4le\n"
    "\t4096 channels\t\t4096 Kan\xC3\xA4le\n"
    "\tRadon/Thoron\t\tRadon/Thoron (Alpha)\n"
    "\tNaI - IDEA\t\tNaI - IDEE\n"
    "\tGamma Quantifier\t\tGammaquantifizierung\n"
    "\tCore Gamma Log\t\tKern-Gammalog\n"
    "\tSI conform (Bq etc.)\t\tSI-konform (Bq usw.)\n"
    "\tUS style (pCi etc.)\t\tUS-Einheiten (pCi usw.)\n"
    "\tcps\t\tImp/s\n"
    "\tDose rate\t\tDosisleistung\n"
    "\tCount rate\t\tZ\xC3\xA4hlrate\n"
    "SPEC_ConfigurationWindow\tinactive\t\tinaktiv\n"
    "SPEC_ConfigurationWindow\tPeak Shape\t\tPeakform\n"
    "SPEC_ConfigurationWindow\tTrapezoid\t\tTrapez\n"
    "SPEC_ConfigurationWindow\tSpectrometer Name\t\tSpektrometername\n"
    "SPEC_ConfigurationWindow\tEnergy  Calibration\t\tEnergiekalibrierung\n";

} // namespace

// The lists are read by position: the same choices store the same bytes in any language, where a lookup
// of the shown (translated) texts would have stored the defaults (ADC 2, mode 0, unit 0).
TEST_F(SpectrometerDialog, TheSameChoicesStoreTheSameBytesInEveryLanguage)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString catalog = QDir(folder.path()).filePath(QStringLiteral("languages_tGtStQ.i18n"));
    {
        QFile file(catalog);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GermanCatalog);
    }
    const auto choose = [](Dialog* d) {
        Choose(d->ADCResolutionComboBox, 6);
        Choose(d->CalculationModeComboBox, 8);
        Choose(d->RadUnitComboBox, 0);
        Choose(d->DetectorTypeComboBox, 2);
        Choose(d->PeakListModeComboBox, 1);
        Choose(d->AlarmOutputIndexComboBox, 0);
        Ok(d);
    };
    std::map<std::string, std::pair<TComponentConfiguration, TComponentConfiguration>> written;
    for (const char* language : {"en-US", "de-DE"}) {
        Localizer& localizer = Localizer::createShared();
        ASSERT_TRUE(localizer.load(catalog));
        localizer.setCurrentCultureIndex(std::string(language) == "de-DE" ? 1 : 0);
        {
            // Created in the language, as the program creates its forms after choosing it.
            TLibraryForm library;
            TCalibrationDialog twoPoint;
            Dialog d;
            d.LibraryForm = &library;
            d.CalibrationDialog = &twoPoint;
            SpectrometerModule m(0, 8);
            AlphaBlock(m);
            ModalDriver modals;
            modals.then([&](QWidget* w) {
                auto* shown = qobject_cast<Dialog*>(w);
                ASSERT_NE(shown, nullptr);
                QApplication::setActiveWindow(w);
                if (std::string(language) == "de-DE") {
                    EXPECT_EQ(shown->ADCResolutionComboBox->itemText(6), QString::fromUtf8("4096 Kanäle"));
                    EXPECT_EQ(shown->CalculationModeComboBox->itemText(8), QStringLiteral("Gammaquantifizierung"));
                    EXPECT_EQ(shown->RadUnitComboBox->itemText(0), QStringLiteral("Imp/s"));
                    EXPECT_EQ(shown->AlarmOutputIndexComboBox->itemText(0), QStringLiteral("inaktiv"));
                    EXPECT_EQ(shown->PeakListModeComboBox->itemText(1), QStringLiteral("Trapez"));
                    SaveScreenshot(shown, QStringLiteral("TSPEC_ConfigurationWindow_German"));
                }
                choose(shown);
            });
            d.SPEC_ConfigurationEdit(Spectrometer, &m.module.Config);
            EXPECT_TRUE(modals.unexpected.isEmpty());
            written[language] = {m.block(), m.extBlock()};
        }
        Localizer::destroyShared();
    }
    EXPECT_TRUE(written["de-DE"] == written["en-US"]);
    const TComponentConfiguration& b = written["de-DE"].first;
    EXPECT_EQ(b[17], 6) << "4096 channels";
    EXPECT_EQ(b[34], 8) << "gamma quantifier";
    EXPECT_EQ(b[35], 0) << "cps";
    EXPECT_EQ(b[102], 0xFF) << "inactive";
    EXPECT_EQ(b[121], 2) << "shock rejection";
    EXPECT_EQ(written["de-DE"].second[1], 1) << "trapezoid";
}

// The peak voltage is five times the threshold's pulse height; red at or above the reference voltage
// (2000 mV) or at or below 0. Energy calibration of revision 7: V = 0.5 mV/keV * E + offset.
TEST_F(SpectrometerDialog, ThresholdVoltages)
{
    SpectrometerModule m(0, 7);
    AlphaBlock(m);
    m.put(22, m.F32(0x3F000000)); // gain 0.5
    m.put(26, m.F32(0));          // offset 0
    EXPECT_TRUE(edit(m, {on([](Dialog* d) {
        struct Case {
            const char* name;
            const char* peak;
            const char* beta;
            const char* offset;
            const char* peakText;
            bool peakRed;
            const char* betaText;
            bool betaRed;
        };
        const Case cases[] = {
            // At opening: 1000 keV give 500 mV, five times 2500 mV; 300 keV give 150 mV.
            {"as opened", nullptr, nullptr, nullptr, "2500 mV", true, "150 mV", false},
            {"450 mV pulse height", "900", "300", "0", "2250 mV", true, "150 mV", false},
            {"below the reference", "300", "3999", "0", "750 mV", false, "1999.5 mV", false},
            {"beta at the reference", "300", "4000", "0", "750 mV", false, "2000 mV", true},
            {"at or below 0", "200", "200", "-100", "0 mV", true, "0 mV", true},
            // An empty beta threshold stands for 1000 keV, as on OK.
            {"empty beta threshold", "300", "", "0", "750 mV", false, "500 mV", false},
            // The offset cell's change reaches the labels at once.
            {"offset", "300", "300", "50", "1000 mV", false, "200 mV", false},
        };
        for (const Case& c : cases) {
            if (c.peak) {
                TypeCell(d->EcalTable, 1, 3, QLatin1String(c.offset));
                Type(d->PeakThresholdEdit, QLatin1String(c.peak));
                Type(d->BetaThresholdEdit, QLatin1String(c.beta));
            }
            EXPECT_EQ(d->PeakThresholdVoltageLabel->text(), QLatin1String(c.peakText)) << c.name;
            EXPECT_EQ(TextColour(d->PeakThresholdVoltageLabel), c.peakRed ? QColor(Qt::red) : QColor(Qt::black))
                << c.name;
            EXPECT_EQ(d->BetaThresholdVoltageLabel->text(), QLatin1String(c.betaText)) << c.name;
            EXPECT_EQ(TextColour(d->BetaThresholdVoltageLabel), c.betaRed ? QColor(Qt::red) : QColor(Qt::black))
                << c.name;
        }
        Type(d->BetaThresholdEdit, QString());
        Ok(d);
    })}));
    // The empty beta threshold is stored as the 1000 keV its label showed.
    EXPECT_EQ(m.block()[111], 0x03);
    EXPECT_EQ(m.block()[112], 0xE8);
}

// The two-point calibration by revision: V = f(E) from revision 6 on, E = f(V) before, with the presets
// of Po-218 and Po-214; its gain and offset reach the energy table (7 digits) and, on OK, the block as
// the dialog gave them, not as the table rounds them.
TEST_F(SpectrometerDialog, TwoPointCalibrationByRevision)
{
    struct Case {
        uint8_t revision;
        const char* headline;
        const char* x1Label;
        const char* y1Label;
        const char* x1;
        const char* x2;
        const char* y1;
        const char* y2;
        const char* gainText;
        const char* offsetText;
        uint32_t gainBits;
        uint32_t offsetBits;
    };
    const Case cases[] = {
        // 300 / 1685 and 1500 - 7687 * 300 / 1685.
        {7, "V = Gain * E + Offset", "Energy [keV] P1", "Voltage [mV] P1", "6002", "7687", "1200", "1500",
         "0.1780415", "131.3947", std::bit_cast<uint32_t>(float(300.0 / 1685)),
         std::bit_cast<uint32_t>(float(1500 - 7687 * (300.0 / 1685)))},
        // 1685 / 300 and 7687 - 1500 * 1685 / 300.
        {5, "E = Gain * V + Offset", "Voltage [mV] P1", "Energy [keV] P1", "1200", "1500", "6002", "7687",
         "5.616667", "-738", 0x40B3BBBC, 0xC4388000},
    };
    for (const Case& c : cases) {
        SpectrometerModule m(0, c.revision);
        AlphaBlock(m);
        if (c.revision < 6)
            m.put(111, m.F32(0x43960000)); // beta threshold 300 as a single
        EXPECT_TRUE(edit(m, {on([&](Dialog* d) {
                                  if (c.revision < 6) {
                                      EXPECT_EQ(d->CalibrationTableLabel->text(),
                                                QStringLiteral("Calibration coefficients E = f(V) (old version)"));
                                      EXPECT_EQ(TextColour(d->CalibrationTableLabel), QColor(Qt::red));
                                  }
                                  QTest::mouseClick(d->Button1, Qt::LeftButton);
                                  EXPECT_EQ(Cell(d->EcalTable, 1, 2), QLatin1String(c.gainText)) << c.revision;
                                  EXPECT_EQ(Cell(d->EcalTable, 1, 3), QLatin1String(c.offsetText)) << c.revision;
                                  Ok(d);
                              }),
                              [&](QWidget* w) {
                                  auto* t = qobject_cast<TCalibrationDialog*>(w);
                                  ASSERT_NE(t, nullptr);
                                  EXPECT_EQ(t->windowTitle(), QLatin1String(c.headline));
                                  EXPECT_EQ(t->X1Label->text(), QLatin1String(c.x1Label));
                                  EXPECT_EQ(t->Y1Label->text(), QLatin1String(c.y1Label));
                                  EXPECT_EQ(t->X1Edit->text(), QLatin1String(c.x1));
                                  EXPECT_EQ(t->X2Edit->text(), QLatin1String(c.x2));
                                  EXPECT_EQ(t->Y1Edit->text(), QLatin1String(c.y1));
                                  EXPECT_EQ(t->Y2Edit->text(), QLatin1String(c.y2));
                                  QTest::mouseClick(t->CalibrationButton, Qt::LeftButton);
                                  QTest::mouseClick(t->OKButton, Qt::LeftButton);
                              }}));
        const auto& b = m.block();
        const uint32_t gain = uint32_t(b[22]) << 24 | uint32_t(b[23]) << 16 | uint32_t(b[24]) << 8 | b[25];
        const uint32_t offset = uint32_t(b[26]) << 24 | uint32_t(b[27]) << 16 | uint32_t(b[28]) << 8 | b[29];
        EXPECT_EQ(gain, c.gainBits) << int(c.revision);
        EXPECT_EQ(offset, c.offsetBits) << int(c.revision);
    }
}

// A cancelled two-point calibration leaves the energy table as it was.
TEST_F(SpectrometerDialog, CancelledTwoPointCalibrationKeepsTheTable)
{
    SpectrometerModule m(0, 7);
    AlphaBlock(m);
    EXPECT_TRUE(edit(m, {on([](Dialog* d) {
                              TypeCell(d->EcalTable, 1, 2, QStringLiteral("0.75"));
                              QTest::mouseClick(d->Button1, Qt::LeftButton);
                              EXPECT_EQ(Cell(d->EcalTable, 1, 2), QStringLiteral("0.75"));
                              EXPECT_EQ(Cell(d->EcalTable, 1, 3), QStringLiteral("-12.5"));
                              Ok(d);
                          }),
                          [](QWidget* w) {
                              auto* t = qobject_cast<TCalibrationDialog*>(w);
                              ASSERT_NE(t, nullptr);
                              // The dialog starts from what the table holds.
                              EXPECT_EQ(t->GainEdit->text(), QStringLiteral("0.75"));
                              QTest::mouseClick(t->CancelButton, Qt::LeftButton);
                          }}));
    EXPECT_EQ(m.block()[22], 0x3F);
    EXPECT_EQ(m.block()[23], 0x40);
}

// The ADC list offers the codes up to the capability word's ADC code, and never more than the table has.
TEST_F(SpectrometerDialog, AdcResolutionsByCapability)
{
    struct Case {
        int32_t capability;
        int entries;
        const char* last;
    };
    const Case cases[] = {{0x020206, 7, "4096 channels"}, {0x020200, 1, "64 channels"}, {0x0202C8, 9, "16384 channels"}};
    for (const Case& c : cases) {
        SpectrometerModule m(0, 7);
        AlphaBlock(m);
        m.component().HardwareCapability = c.capability;
        EXPECT_TRUE(edit(m, {on([&](Dialog* d) {
            EXPECT_EQ(d->ADCResolutionComboBox->count(), c.entries) << std::hex << c.capability;
            EXPECT_EQ(d->ADCResolutionComboBox->itemText(d->ADCResolutionComboBox->count() - 1),
                      QLatin1String(c.last));
            Cancel(d);
        })}));
    }
}

// Each of the first 8 alarm sources has a bit; ticks survive the lists being rebuilt by another choice.
TEST_F(SpectrometerDialog, AlertSourcesAreBitsAndKeepTheirTicks)
{
    SpectrometerModule m(0, 13);
    AlphaBlock(m);
    m.put(34, {7});
    m.put(100, {0x00, 0x81});
    EXPECT_TRUE(edit(m, {on([](Dialog* d) {
        ASSERT_EQ(d->Alert1SourceCheckListBox->count(), 8);
        EXPECT_EQ(d->Alert2SourceCheckListBox->item(7)->checkState(), Qt::Checked);
        Tick(d->Alert1SourceCheckListBox, 7);
        Tick(d->Alert1SourceCheckListBox, 1);
        Choose(d->UnitSelectionComboBox, 0);
        Choose(d->DetectorTypeComboBox, 3);
        EXPECT_EQ(d->Alert1SourceCheckListBox->item(1)->checkState(), Qt::Checked);
        EXPECT_EQ(d->Alert1SourceCheckListBox->item(7)->checkState(), Qt::Checked);
        d->Alert2SourceCheckListBox->item(0)->setCheckState(Qt::Unchecked);
        Ok(d);
    })}));
    EXPECT_EQ(m.block()[100], 0x82);
    EXPECT_EQ(m.block()[101], 0x80);
    EXPECT_EQ(m.block()[121], 3);
    // Bits without a source are not kept: mode 0 has three.
    SpectrometerModule alpha(0, 7);
    AlphaBlock(alpha);
    alpha.put(100, {0xF1});
    EXPECT_TRUE(edit(alpha, {on(Ok)}));
    EXPECT_EQ(alpha.block()[100], 0x01);
}

// A new calculation mode lays the table out and shows the working copy's values in it; what the user
// typed under one mode is kept when the mode changes back.
TEST_F(SpectrometerDialog, ChangingTheCalculationModeShowsTheNewModesValues)
{
    SpectrometerModule m(0, 8);
    AlphaBlock(m);
    EXPECT_TRUE(edit(m, {on([](Dialog* d) {
        TypeCell(d->CalibrationTable, 0, 2, QStringLiteral("4"));
        Choose(d->CalculationModeComboBox, 5);
        ASSERT_EQ(d->CalibrationTable->columnCount(), 6);
        // The block held constants, no peak definitions: the definitions are empty.
        EXPECT_EQ(Cell(d->CalibrationTable, 2, 1), QString());
        EXPECT_EQ(Cell(d->CalibrationTable, 2, 2), QStringLiteral("0"));
        EXPECT_TRUE(d->EfficiencyEdit->isVisible());
        Choose(d->CalculationModeComboBox, 3);
        EXPECT_EQ(Cell(d->CalibrationTable, 1, 0), QStringLiteral("2Floats"));
        Choose(d->CalculationModeComboBox, 0);
        EXPECT_EQ(Cell(d->CalibrationTable, 0, 2), QStringLiteral("4"));
        EXPECT_EQ(Cell(d->CalibrationTable, 1, 2), QStringLiteral("2"));
        Ok(d);
    })}));
    EXPECT_EQ(m.block()[36], 0x40);
    EXPECT_EQ(m.block()[37], 0x80);
    EXPECT_EQ(m.block()[40], 0x40) << "constant 1 kept";

    // Mode 0 chosen for a NaI block and confirmed: the constants the record holds, none typed over.
    SpectrometerModule nai(0, 8);
    NaIBlock(nai);
    EXPECT_TRUE(edit(nai, {on([](Dialog* d) {
        Choose(d->CalculationModeComboBox, 0);
        EXPECT_EQ(d->CalibrationTable->rowCount(), 9);
        EXPECT_EQ(Cell(d->CalibrationTable, 0, 2), QStringLiteral("0"));
        Ok(d);
    })}));
    EXPECT_EQ(nai.block()[34], 0);
    for (int i = 36; i < 72; ++i)
        EXPECT_EQ(nai.block()[size_t(i)], 0) << "constant bytes " << i;
}

// A cell is checked as it is typed; a row's tag says how.
TEST_F(SpectrometerDialog, CellsAreCheckedByTheirRowsTag)
{
    SpectrometerModule m(0, 7);
    NetPeakAreaBlock(m);
    EXPECT_TRUE(edit(m, {on([](Dialog* d) {
        // A Float row refuses a letter and normalises the text it is left with.
        TypeCell(d->CalibrationTable, 0, 2, QStringLiteral("1.5x"));
        EXPECT_EQ(Cell(d->CalibrationTable, 0, 2), QStringLiteral("1.50000000745058"));
        // An Integer row takes what is typed.
        TypeCell(d->CalibrationTable, 5, 2, QStringLiteral("abc"));
        EXPECT_EQ(Cell(d->CalibrationTable, 5, 2), QStringLiteral("abc"));
        // The energy table refuses it too; the text left is rewritten by the check's own rule, whose
        // powers of ten are single-precision values.
        TypeCell(d->EcalTable, 1, 2, QStringLiteral("q"));
        EXPECT_EQ(Cell(d->EcalTable, 1, 2), QStringLiteral("0.250000002921524"));
        Cancel(d);
    })}));
}

// A key the check of a cell refuses leaves the cell's editor as it was before that key, text, caret and
// selection included, so that the keys typed next go where the user meant them: "x-5" typed over a
// selected cell gives -5, not a number made of the old text. In every checked cell of both tables, whether
// the refused key opens the editor or comes into an open one; a row that takes any text takes the key.
TEST_F(SpectrometerDialog, ARefusedKeyInACheckedCellLeavesItsEditorAsItWas)
{
    enum Table { Energy, Constants };
    constexpr int OnTheCell = -1; // the key is typed on the current cell, which opens its editor
    constexpr int All = 100;
    struct Case {
        const char* what;
        void (*block)(SpectrometerModule&);
        Table table;
        int row, column;
        int start, length; // the selection in the open editor, or the caret where the length is 0
        bool checked;
        char key;
        const char* next;
        const char* typed; // the editor's text once the next keys are typed
        const char* left;  // the cell's text once the editor is left with Return: a decimal by the check's rule
        uint16_t position; // where OK stores the cell's value
        uint32_t stored;
    };
    const Case cases[] = {
        {"gain, typed on the cell", AlphaBlock, Energy, 1, 2, OnTheCell, 0, true, 'x', "-5", "-5", "-5", 22,
         0xC0A00000},
        {"offset, the fraction selected, a second separator", AlphaBlock, Energy, 1, 3, 4, 7, true, ',', "75",
         "-12.75", "-12.7499999832362", 26, 0xC14C0000},
        {"C3, all selected, a letter", AlphaBlock, Energy, 1, 0, 0, All, true, 'q', "1", "1", "1", 117, 0x3F800000},
        {"a constant, the caret before its digits", AlphaBlock, Constants, 2, 2, 0, 0, true, 'x', "1", "10.5",
         "10.5000000074506", 44, 0x41280000},
        {"a constant of the peak area mode, typed on the cell", NetPeakAreaBlock, Constants, 0, 2, OnTheCell, 0, true,
         'k', "-0,5", "-0,5", "-0.500000007450581", 36, 0xBF000000},
        // Its text is no number: the default energy of peak B.
        {"a row of whole numbers takes a letter", NetPeakAreaBlock, Constants, 9, 2, OnTheCell, 0, false, 'x', "", "x",
         "x", 80, 0x32080160},
    };
    for (const Case& c : cases) {
        SpectrometerModule m(0, 7);
        c.block(m);
        const TComponentConfiguration read = m.block();
        EXPECT_TRUE(edit(m, {on([&c](Dialog* d) {
            QTableWidget* grid = c.table == Energy ? d->EcalTable : d->CalibrationTable;
            const QString before = Cell(grid, c.row, c.column);
            grid->setFocus();
            grid->setCurrentCell(c.row, c.column);
            QLineEdit* editor = nullptr;
            if (c.start == OnTheCell) {
                QTest::keyClick(grid, c.key);
                editor = GetGridInplaceEditor(grid);
                ASSERT_NE(editor, nullptr) << c.what;
            } else {
                grid->editItem(grid->item(c.row, c.column));
                editor = GetGridInplaceEditor(grid);
                ASSERT_NE(editor, nullptr) << c.what;
                if (c.length > 0)
                    editor->setSelection(c.start, c.length);
                else
                    editor->setCursorPosition(c.start);
            }
            // Opened by the key, the editor holds the cell's text selected.
            const QString selected = c.start == OnTheCell ? before : editor->selectedText();
            const int caret = c.start == OnTheCell ? int(before.size()) : editor->cursorPosition();
            if (c.start != OnTheCell)
                QTest::keyClick(editor, c.key);
            if (!c.checked) {
                EXPECT_EQ(editor->text(), QString(QLatin1Char(c.key))) << c.what;
            } else {
                EXPECT_EQ(editor->text(), before) << c.what;
                EXPECT_EQ(editor->selectedText(), selected) << c.what;
                EXPECT_EQ(editor->cursorPosition(), caret) << c.what;
            }
            QTest::keyClicks(editor, QString::fromLatin1(c.next));
            EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed)) << c.what;
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(GetGridInplaceEditor(grid), nullptr) << c.what;
            EXPECT_EQ(Cell(grid, c.row, c.column), QString::fromLatin1(c.left)) << c.what;
            Ok(d);
        })})) << c.what;
        BlockChanges changes = {{c.position, m.F32(c.stored)}};
        if (c.block == AlphaBlock)
            changes.insert({123, {0x01}}); // the flags' unused bits, cleared
        ExpectBlock(m.block(), read, changes, c.what);
    }
}

// A cell showing a text its check would not take (a gain beyond single precision shows as "INF", from the
// module or typed) opens its editor on that text and is left with Return as any other cell.
TEST_F(SpectrometerDialog, ACellShowingNoDecimalIsLeftWithReturn)
{
    SpectrometerModule m(0, 7);
    AlphaBlock(m);
    m.put(22, m.F32(0x7F800000)); // an infinite gain
    EXPECT_TRUE(edit(m, {on([](Dialog* d) {
        for (const char* typed : {"", "1e39"}) {
            if (*typed)
                TypeCell(d->EcalTable, 1, 2, QLatin1String(typed));
            ASSERT_EQ(Cell(d->EcalTable, 1, 2), QStringLiteral("INF")) << typed;
            d->EcalTable->setFocus();
            d->EcalTable->setCurrentCell(1, 2);
            QTest::keyClick(d->EcalTable, Qt::Key_F2);
            QLineEdit* editor = GetGridInplaceEditor(d->EcalTable);
            ASSERT_NE(editor, nullptr) << typed;
            EXPECT_EQ(editor->text(), QStringLiteral("INF")) << typed;
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(GetGridInplaceEditor(d->EcalTable), nullptr) << typed;
        }
        Cancel(d);
    })}));
}

// A cell the user opens and leaves with Return without typing is no edit: OK keeps the module's value
// bytes, whatever the cell shows (an infinite gain shown as "INF", a constant whose shown text is its
// value rounded).
TEST_F(SpectrometerDialog, ACellOpenedAndLeftWithoutTypingKeepsTheModulesValue)
{
    SpectrometerModule m(0, 7);
    AlphaBlock(m);
    m.put(22, m.F32(0x7F800000)); // an infinite gain
    m.put(40, m.F32(0x3F800001)); // constant 1: 1.00000012, more digits than the table shows
    const TComponentConfiguration read = m.block();
    EXPECT_TRUE(edit(m, {on([](Dialog* d) {
        const struct {
            QTableWidget* grid;
            int row, column;
        } cells[] = {{d->EcalTable, 1, 2}, {d->EcalTable, 1, 3}, {d->CalibrationTable, 1, 2}};
        for (const auto& c : cells) {
            const QString shown = Cell(c.grid, c.row, c.column);
            c.grid->setFocus();
            c.grid->setCurrentCell(c.row, c.column);
            QTest::keyClick(c.grid, Qt::Key_F2);
            QLineEdit* editor = GetGridInplaceEditor(c.grid);
            ASSERT_NE(editor, nullptr) << shown.toStdString();
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(GetGridInplaceEditor(c.grid), nullptr) << shown.toStdString();
        }
        EXPECT_EQ(Cell(d->EcalTable, 1, 2), QStringLiteral("INF"));
        Ok(d);
    })}));
    ExpectBlock(m.block(), read, {{123, {0x01}}}, "cells left without typing"); // the flags' unused bits, cleared
}

// Every cell of both tables shows its whole text: the columns widen to the longest, such as the 15-digit
// standard texts a checked cell is rewritten with, never cut to "0.2...".
TEST_F(SpectrometerDialog, CellsShowTheirWholeTexts)
{
    const auto expectWhole = [](const QTableWidget* grid, const char* what) {
        const QFontMetrics metrics(grid->font());
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); ++column) {
                if (grid->isColumnHidden(column))
                    continue;
                const QString text = Cell(grid, row, column);
                EXPECT_GE(grid->columnWidth(column), metrics.horizontalAdvance(text) + margins)
                    << what << ", row " << row << ", column " << column << ": " << text.toStdString();
            }
    };
    SpectrometerModule m(0, 7);
    NetPeakAreaBlock(m);
    EXPECT_TRUE(edit(m, {on([&](Dialog* d) {
        expectWhole(d->EcalTable, "energy table at opening");
        expectWhole(d->CalibrationTable, "constants at opening");
        TypeCell(d->EcalTable, 1, 2, QStringLiteral("q"));
        TypeCell(d->EcalTable, 1, 3, QStringLiteral("-0.333333333"));
        TypeCell(d->CalibrationTable, 3, 2, QStringLiteral("0.333333333"));
        EXPECT_EQ(Cell(d->EcalTable, 1, 2), QStringLiteral("0.250000002921524"));
        EXPECT_EQ(Cell(d->EcalTable, 1, 3), QStringLiteral("-0.33333332357269"));
        EXPECT_EQ(Cell(d->CalibrationTable, 3, 2), QStringLiteral("0.333333333"));
        expectWhole(d->EcalTable, "energy table typed in");
        expectWhole(d->CalibrationTable, "constants typed in");
        SaveScreenshot(d, QStringLiteral("TSPEC_ConfigurationWindow_LongNumbers"));
        Cancel(d);
    })}));
}

TEST_F(SpectrometerDialog, OtherComponentsShowNothing)
{
    SpectrometerModule m(0, 7);
    AlphaBlock(m);
    const struct {
        const char* name;
        int index;
    } cases[] = {{"a switch output", 0}, {"an analog input", 3}, {"past the 62 records", 62}, {"index 255", 255}};
    for (const auto& c : cases) {
        const TZEMT_Configuration before = m.module.Config;
        EXPECT_FALSE(edit(m, {on(Ok)}, c.index)) << c.name;
        EXPECT_TRUE(m.module.Config == before) << c.name;
    }
    // A component of type 11 is a spectrometer too.
    m.component().ComponentType = ctSPEC256;
    EXPECT_TRUE(edit(m, {on(Cancel)}));
    ModalDriver modals;
    modals.then([](QWidget* w) { ADD_FAILURE() << w->objectName().toStdString(); });
    dialog.SPEC_ConfigurationEdit(1, nullptr);
    EXPECT_EQ(modals.pending(), 1);
}

namespace {

// Two calibration points in the tool, as a spectrum of 1024 channels at 2000 mV would give them: 600 keV
// at channel 256 (500 mV) and 1100 keV at channel 512 (1000 mV), sigma 8 and 12 channels. Fitted:
// V = 1 * E - 100; sigma in keV 600 * 8 / 256 = 18.75 and 1100 * 12 / 512 = 25.78125, so
// S = 0.0140625 * E + 10.3125.
void FitTwoPoints(TCalibrationToolForm* Tool)
{
    Tool->SPECTRUM.Size = 1024;
    Tool->SPECTRUM.Offset = 0;
    Tool->SPECTRUM.AdcResolution = 1024;
    Tool->SPECTRUM.RefVoltage = 2000;
    const char* const points[2][4] = {{"Ba-13", "600", "256", "8"}, {"Co-60", "1100", "512", "12"}};
    Tool->CalPointsStringGrid->setRowCount(2);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            Tool->CalPointsStringGrid->setItem(row, column, new QTableWidgetItem(QLatin1String(points[row][column])));
    Tool->CalculateRegressions();
}

ModalDriver::Action OnTool(bool Confirm)
{
    return [Confirm](QWidget* w) {
        auto* tool = qobject_cast<TCalibrationToolForm*>(w);
        ASSERT_NE(tool, nullptr) << "the modal window is " << w->objectName().toStdString();
        FitTwoPoints(tool);
        ASSERT_TRUE(tool->RESULTS_VALID);
        ASSERT_TRUE(tool->ApplyButton->isEnabled());
        if (Confirm)
            QTest::mouseClick(tool->ApplyButton, Qt::LeftButton);
        else
            tool->reject();
    };
}

} // namespace

// In the gamma modes the energy calibration comes from the calibration tool: the pulse height as a
// polynomial of the energy goes into the energy table, the peak width's into the first three constants
// of the gamma quantifier; the NaI modes' table holds peak definitions there and keeps them.
TEST_F(SpectrometerDialog, EnergyCalibrationThroughTheCalibrationTool)
{
    struct Case {
        const char* name;
        void (*block)(SpectrometerModule&);
        bool confirm;
        const char* ecal[4];
        BlockChanges changes;
    };
    // Big-endian singles: 1 = 3F800000, -100 = C2C80000, 10.3125 = 41250000, 0.0140625 = 3C666666.
    const Case cases[] = {
        {"gamma quantifier",
         GammaQuantifierBlock,
         true,
         {"0", "0", "1", "-100"},
         {{22, {0x3F, 0x80, 0x00, 0x00}},
          {26, {0xC2, 0xC8, 0x00, 0x00}},
          {36, {0x41, 0x25, 0x00, 0x00}},
          {40, {0x3C, 0x66, 0x66, 0x66}},
          {44, {0x00, 0x00, 0x00, 0x00}}}},
        {"NaI", NaIBlock, true, {"0", "0", "1", "-100"}, {{22, {0x3F, 0x80, 0x00, 0x00}}, {26, {0xC2, 0xC8, 0x00, 0x00}}}},
        // The tool closed without OK: nothing it fitted is taken.
        {"gamma quantifier, tool cancelled", GammaQuantifierBlock, false, {"0.0000E+00", "0.0000E+00", "0.5000000", "0.0000000"}, {}},
    };
    for (const Case& c : cases) {
        SpectrometerModule m(0, 8);
        c.block(m);
        const TComponentConfiguration read = m.block(), readExt = m.extBlock();
        QStringList constants;
        EXPECT_TRUE(edit(m, {on([&](Dialog* d) {
                                  QTest::mouseClick(d->Button1, Qt::LeftButton);
                                  for (int column = 0; column < 4; ++column)
                                      EXPECT_EQ(Cell(d->EcalTable, 1, column), QLatin1String(c.ecal[column]))
                                          << c.name << ", column " << column;
                                  for (int row = 0; row < 3; ++row)
                                      constants << Cell(d->CalibrationTable, row, 2);
                                  Ok(d);
                              }),
                              OnTool(c.confirm)}))
            << c.name;
        if (std::string(c.name) == "gamma quantifier") {
            EXPECT_EQ(constants, (QStringList{"10.3125", "0.0140625", "0"})) << c.name;
        } else if (std::string(c.name) == "NaI") {
            EXPECT_EQ(constants, (QStringList{"E [keV]", "1461", "662"})) << "peak energies kept";
        }
        ExpectBlock(m.block(), read, c.changes, c.name);
        ExpectBlock(m.extBlock(), readExt, {}, std::string(c.name) + ", extended block");
    }
}
