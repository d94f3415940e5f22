#include "TTimeChartWindow.h"

#include "ComponentConfigurations.h"
#include "DialogActions.h"
#include "KeyboardWalk.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TAIN_ConfigurationWindow.h"
#include "TDIN_ConfigurationWindow.h"
#include "TDOUT_ConfigurationWindow.h"
#include "TSPEC_ConfigurationWindow.h"
#include "TTRMT_ConfigurationWindow.h"
#include "TTimeStampDialog.h"
#include "TextRecorder.h"
#include "TVREG_ConfigurationWindow.h"
#include "VREG_ConfigurationUnit.h"
#include "ZEMT_CycleFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using sim::ActOnModal;
using sim::Type;

namespace {

constexpr uint8_t TakesPart = 0x02;

// Rows of the fixture's module: header, 0 Pump, 1 Valve, header, 2 Door, header, 3 Radon, header,
// 4 Baro, header, 5 Limit, header, 6 Gamma, header, 32 Heater.
enum Row { PumpRow = 1, ValveRow = 2, DoorRow = 4, RadonRow = 6, BaroRow = 8, LimitRow = 10, GammaRow = 12, HeaterRow = 14 };
constexpr int RowCount = 15;

void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

// Where things are on the chart as it is laid out now.
int rowY(TTimeChartWindow* w, int row)
{
    const TTimeChartGeometry g = w->ChartGeometry();
    return g.OffsetY + row * g.ComponentSpace + g.ComponentSpace / 2;
}
int timeX(TTimeChartWindow* w, int32_t t)
{
    return TimeToX(w->ChartGeometry(), {w->Zoom.LeftBorderTime, w->Zoom.RightBorderTime}, t);
}
int32_t timeAt(TTimeChartWindow* w, int x)
{
    return XToTime(w->ChartGeometry(), {w->Zoom.LeftBorderTime, w->Zoom.RightBorderTime}, x);
}
int footerY(TTimeChartWindow* w)
{
    const TTimeChartGeometry g = w->ChartGeometry();
    return g.OffsetY + g.TableHeight + 10;
}

void clickChart(TTimeChartWindow* w, int x, int y, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QTest::mouseClick(w->TimeChart, Qt::LeftButton, keys, QPoint(x, y));
}

void moveOver(TTimeChartWindow* w, int x, int y)
{
    const QPointF p(x, y);
    QMouseEvent move(QEvent::MouseMove, p, w->TimeChart->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->TimeChart, &move);
}

// Plays the user on a dialog the chart opens; the dialog is closed without a change unless the action
// does something else. Returns the object names of the dialogs that were shown.
QStringList opened(const std::function<void()>& Click, const std::function<void(QWidget*)>& Action = {})
{
    ModalDriver inner;
    inner.then([&](QWidget* dialog) {
        if (Action)
            Action(dialog);
        else if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
    });
    Click();
    return inner.handled;
}

TZEMT_Cycle sampleCycle()
{
    TZEMT_Cycle c;
    c.CycleInformation.Valid = 1;
    c.CycleInformation.Name = QStringLiteral("Radon 1h");
    c.CycleInformation.CycleInterval = 3600;
    c.CycleInformation.NumberOfRepeatations = 24;
    c.CycleInformation.NumberOfSteps = 3;
    c.ActualSystemStatus[0] = {0, 0, 0x01, {}};
    c.ActualSystemStatus[1] = {600, 0, 0x03, {}};
    c.ActualSystemStatus[1].Values[0] = 1; // the heater's sampling on
    c.ActualSystemStatus[2] = {1200, 0, 0x00, {}};
    return c;
}

// The sample cycle as "Two" in slot 2 and as "Five" in slot 5.
TCycleDictionary twoAndFive()
{
    TCycleDictionary cycles;
    for (const auto& [slot, name] : {std::pair{2, "Two"}, std::pair{5, "Five"}}) {
        cycles[slot] = sampleCycle();
        cycles[slot].CycleInformation.Name = QLatin1String(name);
    }
    return cycles;
}

std::vector<int32_t> times(const TZEMT_Cycle& c)
{
    std::vector<int32_t> t;
    for (int s = 0; s < c.CycleInformation.NumberOfSteps; ++s)
        t.push_back(c.ActualSystemStatus[size_t(s)].TimeStamp);
    return t;
}

class TimeChart : public ::testing::Test {
protected:
    void SetUp() override
    {
        add(ctDOUT, "Pump");
        add(ctDOUT, "Valve");
        add(ctDIN, "Door");
        add(ctAIN12, "Radon");
        add(ctTransmitter, "Baro");
        add(ctCMP12, "Limit");
        add(ctSPEC64, "Gamma");
        while (module.Config.ZEMT_ModuleID.ComponentCount < 32)
            module.add(ctDOUT, "Spare").ComponentAvailability = 0x01; // switched by no cycle
        add(ctVREG, "Heater");
        TVREG_Configuration regulator;
        regulator.OperationMode = 2; // a sampling switch: a click toggles its step value
        regulator.RegulatorName = QStringLiteral("Heater");
        EncodeVREGConfiguration(regulator, module.Config.ZEMT_Components[32], 0, 0);
        module.Config.ZEMT_ModuleID.CycleCountLimit = 8;

        chart.TimeStampDialog = &stamps;
        chart.AIN_ConfigurationWindow = &ain;
        chart.DIN_ConfigurationWindow = &din;
        chart.DOUT_ConfigurationWindow = &dout;
        chart.VREG_ConfigurationWindow = &vreg;
        chart.TRMT_ConfigurationWindow = &trmt;
        chart.SPEC_ConfigurationWindow = &spec;
    }
    void add(uint8_t type, const QByteArray& name) { module.add(type, name).ComponentAvailability |= TakesPart; }
    void answers(std::initializer_list<int> Buttons)
    {
        prompts.buttonAnswers.clear();
        for (int b : Buttons)
            prompts.buttonAnswers.enqueue(b);
    }

    // Opens the chart on `cycle`; the action plays the user and ends with a button. The action's result.
    uint8_t edit(const std::function<void(TTimeChartWindow*)>& action, const TDisplayNames* names = nullptr)
    {
        uint8_t result = 0xFF;
        EXPECT_TRUE(ActOnModal<TTimeChartWindow>(
            [&] { chart.ShowTimeChart(module.Config, cycle, result, names); }, action));
        return result;
    }

    ScriptedPrompts prompts;
    sim::ModuleConfiguration module;
    TZEMT_Cycle cycle = sampleCycle();
    TTimeStampDialog stamps;
    TAIN_ConfigurationWindow ain;
    TDIN_ConfigurationWindow din;
    TDOUT_ConfigurationWindow dout;
    TVREG_ConfigurationWindow vreg;
    TTRMT_ConfigurationWindow trmt;
    TSPEC_ConfigurationWindow spec;
    TTimeChartWindow chart;
};

} // namespace

TEST_F(TimeChart, ANewCycleStartsWithTheDefaults)
{
    cycle = TZEMT_Cycle{};
    cycle.ActualSystemStatus[0].SwitchMask = 0xFF; // left over in an unassigned record
    const uint8_t action = edit([](TTimeChartWindow* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Component Time Chart"));
        EXPECT_EQ(w->CycleNameEdit->text(), QStringLiteral("New Cycle"));
        EXPECT_EQ(w->DurationEdit->text(), QStringLiteral("3600 Seconds"));
        EXPECT_TRUE(w->DurationEdit->isReadOnly());
        EXPECT_EQ(w->RepeatationsEdit->text(), QStringLiteral("0"));
        EXPECT_EQ(times(w->Cycle), (std::vector<int32_t>{0}));
        EXPECT_EQ(w->Cycle.ActualSystemStatus[0].SwitchMask, 0u);
        EXPECT_EQ(w->ControlTable.RowCount, RowCount);
        EXPECT_EQ(w->Zoom.LeftBorderTime, 0);
        EXPECT_EQ(w->Zoom.RightBorderTime, 3600);
        EXPECT_FALSE(w->CycleID->isVisible());
        EXPECT_FALSE(w->CycleList->isVisible());
        EXPECT_EQ(w->UploadButton->text(), QStringLiteral("UPLOLAD"));
        EXPECT_GE(w->width(), 640);
        EXPECT_GE(w->height(), 480);
        Click(w->CancelButton);
    });
    EXPECT_EQ(action, 0);
    EXPECT_EQ(cycle.CycleInformation.Valid, 0);
    EXPECT_EQ(cycle.ActualSystemStatus[0].SwitchMask, 0xFFu);
}

// Clicks into the rows toggle the component for the step under the pointer; SAVE hands the cycle back.
TEST_F(TimeChart, ClicksIntoTheRowsToggleTheStepUnderThePointer)
{
    const uint8_t action = edit([](TTimeChartWindow* w) {
        const struct {
            const char* what;
            int row;
            int32_t time;
            int step;
            uint32_t mask; // of that step afterwards
            int32_t heater; // its value 0 afterwards
        } cases[] = {
            {"the valve in step 1", ValveRow, 900, 1, 0x01, 1},
            {"the pump in step 0", PumpRow, 300, 0, 0x00, 0},
            {"the comparator in step 2 (a bit like any other below 32)", LimitRow, 2000, 2, 0x20, 0},
            {"the regulator's sampling in step 1", HeaterRow, 900, 1, 0x01, 0},
            {"a header row changes nothing", 0, 2000, 2, 0x20, 0},
            {"the valve again, in step 2", ValveRow, 3500, 2, 0x22, 0},
        };
        for (const auto& c : cases) {
            clickChart(w, timeX(w, c.time), rowY(w, c.row));
            EXPECT_EQ(w->Cycle.ActualSystemStatus[size_t(c.step)].SwitchMask, c.mask) << c.what;
            EXPECT_EQ(w->Cycle.ActualSystemStatus[size_t(c.step)].Values[0], c.heater) << c.what;
        }
        Click(w->SaveButton);
    });
    EXPECT_EQ(action, 1);
    EXPECT_EQ(cycle.CycleInformation.Valid, 1);
    EXPECT_EQ(cycle.ActualSystemStatus[0].SwitchMask, 0x00u);
    EXPECT_EQ(cycle.ActualSystemStatus[1].SwitchMask, 0x01u);
    EXPECT_EQ(cycle.ActualSystemStatus[1].Values[0], 0);
    EXPECT_EQ(cycle.ActualSystemStatus[2].SwitchMask, 0x22u);
}

TEST_F(TimeChart, ANameOpensTheDialogOfItsType)
{
    edit([](TTimeChartWindow* w) {
        const struct {
            int row;
            QStringList dialogs;
        } cases[] = {
            {PumpRow, {QStringLiteral("DOUT_ConfigurationWindow")}},
            {DoorRow, {QStringLiteral("DIN_ConfigurationWindow")}},
            {RadonRow, {QStringLiteral("AIN_ConfigurationWindow")}},
            {BaroRow, {QStringLiteral("TRMT_ConfigurationWindow")}},
            {HeaterRow, {QStringLiteral("VREG_ConfigurationWindow")}},
            {LimitRow, {}}, // the comparator's dialog is not offered here
            {GammaRow, {QStringLiteral("SPEC_ConfigurationWindow")}},
            {0, {}}, // a header
        };
        for (const auto& c : cases)
            EXPECT_EQ(opened([&] { clickChart(w, 3, rowY(w, c.row)); }), c.dialogs) << c.row;
        Click(w->CancelButton);
    });
}

// The name of a component whose blocks the program never received opens no dialog but says why.
TEST_F(TimeChart, ANameWhoseBlocksWereNotReadOpensNothing)
{
    TComponentBlocksRead held;
    held.set();
    held[2] = false; // Door
    held[6] = false; // Gamma
    chart.BlocksRead = &held;
    edit([&](TTimeChartWindow* w) {
        const struct {
            int row;
            QStringList dialogs;
            QStringList shown;
        } cases[] = {
            {PumpRow, {QStringLiteral("DOUT_ConfigurationWindow")}, {}},
            {DoorRow, {}, {QStringLiteral("The configuration of component Door could not be read from the module")}},
            {GammaRow, {}, {QStringLiteral("The configuration of component Gamma could not be read from the module")}},
            {LimitRow, {}, {}}, // no dialog to offer anyway
        };
        for (const auto& c : cases) {
            prompts.recorded.clear();
            EXPECT_EQ(opened([&] { clickChart(w, 3, rowY(w, c.row)); }), c.dialogs) << c.row;
            EXPECT_EQ(prompts.messageTexts(), c.shown) << c.row;
        }
        Click(w->CancelButton);
    });
}

// The component dialogs edit the chart's copy of the module: CANCEL drops what they changed, UPLOLAD
// and SAVE hand it back.
TEST_F(TimeChart, ComponentEditsReachTheCallerOnlyWithTheCycle)
{
    const struct {
        const char* button;
        uint8_t action;
        bool changed;
    } cases[] = {{"CANCEL", 0, false}, {"UPLOLAD", 2, true}, {"SAVE", 1, true}};
    for (const auto& c : cases) {
        module.putText(0, 1, "Pump");
        const TZEMT_Configuration before = module.Config;
        const uint8_t action = edit([&](TTimeChartWindow* w) {
            opened([&] { clickChart(w, 3, rowY(w, PumpRow)); },
                   [&](QWidget* d) {
                       auto* dialog = qobject_cast<TDOUT_ConfigurationWindow*>(d);
                       EXPECT_NE(dialog, nullptr) << c.button;
                       if (!dialog)
                           return;
                       Type(dialog->NameEdit, QStringLiteral("Blower"));
                       Click(dialog->OKButton);
                   });
            EXPECT_EQ(w->ModuleConfiguration.ZEMT_Components[0].ComponentConfiguration[1], 'B') << c.button;
            QPushButton* b = c.action == 2 ? w->UploadButton : c.action == 1 ? w->SaveButton : w->CancelButton;
            Click(b);
        });
        EXPECT_EQ(action, c.action) << c.button;
        EXPECT_EQ(module.Config.ZEMT_Components[0].ComponentConfiguration[1], c.changed ? 'B' : 'P') << c.button;
        EXPECT_EQ(module.Config == before, !c.changed) << c.button;
        module.Config = before;
    }
}

// A plain click into the strip adds a step there, Shift+click deletes the step at or before it,
// Ctrl+Shift+click adds.
TEST_F(TimeChart, TheTimeStampStripAddsAndDeletesSteps)
{
    edit([](TTimeChartWindow* w) {
        int32_t selected = 0;
        const QStringList added = opened([&] { clickChart(w, timeX(w, 300), 5); },
                                         [&](QWidget* d) {
                                             auto* s = qobject_cast<TTimeStampDialog*>(d);
                                             ASSERT_NE(s, nullptr);
                                             selected = w->TimeStampSelection;
                                             EXPECT_TRUE(s->AddButton->isEnabled());
                                             EXPECT_EQ(s->SecondsEdit->text().toInt() + 60 * s->MinutesEdit->text().toInt(),
                                                       selected);
                                             Click(s->AddButton);
                                         });
        EXPECT_EQ(added, QStringList{QStringLiteral("TimeStampDialog")});
        EXPECT_NEAR(selected, 300, 10);
        EXPECT_EQ(times(w->Cycle), (std::vector<int32_t>{0, selected, 600, 1200}));
        // The new step starts with the states of the step at 600 s.
        EXPECT_EQ(w->Cycle.ActualSystemStatus[1].SwitchMask, 0x03u);

        opened([&] { clickChart(w, timeX(w, 700), 5, Qt::ShiftModifier); },
               [&](QWidget* d) {
                   auto* s = qobject_cast<TTimeStampDialog*>(d);
                   ASSERT_NE(s, nullptr);
                   EXPECT_TRUE(s->DeleteButton->isEnabled());
                   EXPECT_EQ(s->TimeStampComboBox->currentText(), QStringLiteral("0:10:00"));
                   Click(s->DeleteButton);
               });
        EXPECT_EQ(times(w->Cycle), (std::vector<int32_t>{0, selected, 1200}));

        opened([&] { clickChart(w, timeX(w, 700), 5, Qt::ShiftModifier | Qt::ControlModifier); },
               [&](QWidget* d) {
                   auto* s = qobject_cast<TTimeStampDialog*>(d);
                   ASSERT_NE(s, nullptr);
                   EXPECT_TRUE(s->AddButton->isEnabled());
                   EXPECT_FALSE(s->DeleteButton->isEnabled());
                   Click(s->CancelButton);
               });
        EXPECT_EQ(times(w->Cycle), (std::vector<int32_t>{0, selected, 1200}));
        // Left of the axis the strip is no strip.
        EXPECT_EQ(opened([&] { clickChart(w, 3, 5); }), QStringList());
        Click(w->CancelButton);
    });
    EXPECT_EQ(times(cycle), (std::vector<int32_t>{0, 600, 1200}));
}

TEST_F(TimeChart, TwoMarksInTheAxisLabelsZoomAndTheRedBoxZoomsOut)
{
    edit([](TTimeChartWindow* w) {
        const int x600 = timeX(w, 600), x300 = timeX(w, 300);
        const int32_t t600 = timeAt(w, x600), t300 = timeAt(w, x300);
        clickChart(w, x600, footerY(w));
        EXPECT_EQ(w->Zoom.ZoomClickStatus, 1);
        EXPECT_EQ(w->Zoom.CapturedTimeStamp, t600);
        EXPECT_EQ(w->Zoom.RightBorderTime, 3600);
        clickChart(w, x300, footerY(w));
        EXPECT_EQ(w->Zoom.ZoomClickStatus, 0);
        EXPECT_EQ(w->Zoom.LeftBorderTime, t300);
        EXPECT_EQ(w->Zoom.RightBorderTime, t600);

        // The zoomed axis: the middle of the chart is the middle of the window, in step 0.
        const TTimeChartGeometry g = w->ChartGeometry();
        const int middle = (g.OffsetX + g.Width) / 2;
        EXPECT_NEAR(timeAt(w, middle), 450, 5);
        clickChart(w, middle, rowY(w, ValveRow));
        EXPECT_EQ(w->Cycle.ActualSystemStatus[0].SwitchMask, 0x03u);
        SaveScreenshot(w, QStringLiteral("TTimeChartWindow_Zoomed"));

        clickChart(w, 3, footerY(w));
        EXPECT_EQ(w->Zoom.LeftBorderTime, 0);
        EXPECT_EQ(w->Zoom.RightBorderTime, 3600);
        Click(w->CancelButton);
    });
}

TEST_F(TimeChart, SetAsksBeforeCuttingSteps)
{
    const QString question = QStringLiteral("One or more defined time stamps are out of the new cycle interval, remove them?");
    const struct {
        const char* what;
        const char* typed; // nullptr: the query is cancelled
        int answer;
        int32_t interval;
        std::vector<int32_t> steps;
        QStringList messages;
    } cases[] = {
        {"all steps inside", "1800", 0, 1800, {0, 600, 1200}, {}},
        {"a step cut, No", "900", pbNo, 3600, {0, 600, 1200}, {question}},
        {"a step cut, Yes", "900", pbYes, 900, {0, 600}, {question}},
        {"equal to the last step", "1200", pbYes, 1200, {0, 600}, {question}},
        {"no number", "abc", 0, 3600, {0, 600, 1200}, {QStringLiteral("Invalid value for cycle interval")}},
        {"zero", "0", 0, 3600, {0, 600, 1200}, {QStringLiteral("Invalid value for cycle interval")}},
        {"cancelled", nullptr, 0, 3600, {0, 600, 1200}, {}},
    };
    for (const auto& c : cases) {
        cycle = sampleCycle();
        prompts.recorded.clear();
        prompts.inputAnswers.clear();
        prompts.buttonAnswers.clear();
        if (c.typed)
            prompts.inputAnswers.enqueue(QLatin1String(c.typed));
        if (c.answer)
            prompts.buttonAnswers.enqueue(c.answer);
        edit([&](TTimeChartWindow* w) {
            clickChart(w, timeX(w, 600), footerY(w));
            clickChart(w, timeX(w, 300), footerY(w));
            Click(w->DefineIntervalButton);
            EXPECT_EQ(w->Cycle.CycleInformation.CycleInterval, c.interval) << c.what;
            EXPECT_EQ(times(w->Cycle), c.steps) << c.what;
            EXPECT_EQ(w->DurationEdit->text(), QString::number(c.interval) + QStringLiteral(" Seconds")) << c.what;
            EXPECT_EQ(w->Zoom.LeftBorderTime, 0) << c.what;
            EXPECT_EQ(w->Zoom.RightBorderTime, c.interval) << c.what;
            Click(w->UploadButton);
        });
        EXPECT_GE(prompts.recorded.size(), 1) << c.what;
        if (prompts.recorded.isEmpty())
            continue;
        EXPECT_EQ(prompts.recorded[0].caption, QStringLiteral("Define cycle interval")) << c.what;
        EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Enter new value in Seconds")) << c.what;
        EXPECT_EQ(prompts.messageTexts(), c.messages) << c.what;
        if (c.messages.value(0) == question && prompts.recorded.size() > 1) {
            EXPECT_EQ(prompts.recorded[1].caption, QStringLiteral("New definition affects time stamps!")) << c.what;
            EXPECT_EQ(prompts.recorded[1].buttons, pbYes | pbNo | pbDefaultNo) << c.what;
        }
        EXPECT_EQ(cycle.CycleInformation.CycleInterval, c.interval) << c.what;
    }
}

TEST_F(TimeChart, TheThreeButtonsAndTheFields)
{
    const struct {
        const char* what;
        std::function<void(TTimeChartWindow*)> close;
        uint8_t action;
    } cases[] = {
        {"UPLOLAD", [](TTimeChartWindow* w) { Click(w->UploadButton); }, 2},
        {"SAVE", [](TTimeChartWindow* w) { Click(w->SaveButton); }, 1},
        {"CANCEL", [](TTimeChartWindow* w) { Click(w->CancelButton); }, 0},
        {"closing the window", [](TTimeChartWindow* w) { w->close(); }, 0},
    };
    for (const auto& c : cases) {
        cycle = sampleCycle();
        const uint8_t action = edit([&](TTimeChartWindow* w) {
            Type(w->CycleNameEdit, QStringLiteral("Thoron"));
            Type(w->RepeatationsEdit, QStringLiteral("12"));
            EXPECT_EQ(w->Cycle.CycleInformation.NumberOfRepeatations, 12) << c.what;
            clickChart(w, timeX(w, 900), rowY(w, PumpRow));
            c.close(w);
        });
        EXPECT_EQ(action, c.action) << c.what;
        const bool kept = c.action != 0;
        EXPECT_EQ(cycle.CycleInformation.Name, kept ? QStringLiteral("Thoron") : QStringLiteral("Radon 1h")) << c.what;
        EXPECT_EQ(cycle.CycleInformation.NumberOfRepeatations, kept ? 12 : 24) << c.what;
        EXPECT_EQ(cycle.ActualSystemStatus[1].SwitchMask, kept ? 0x02u : 0x03u) << c.what;
    }

    // Repetitions that are no number count as none.
    edit([](TTimeChartWindow* w) {
        Type(w->RepeatationsEdit, QStringLiteral("many"));
        EXPECT_EQ(w->Cycle.CycleInformation.NumberOfRepeatations, 0);
        Click(w->CancelButton);
    });
}

// Over the strip (and below the rows) the pointer's time shows in the strip; over a regulator's row the
// step value shows in a hint.
TEST_F(TimeChart, ThePointersTimeAndTheValueHint)
{
    const TDisplayNames names{{0, QStringLiteral("Radon pump")}, {1, QStringLiteral("Bypass valve")},
                              {2, QStringLiteral("Door contact")}, {3, QStringLiteral("Radon in air")},
                              {4, QStringLiteral("Barometer")}, {32, QStringLiteral("Heater sampling")}};
    cycle.CycleInformation.NumberOfSteps = 5;
    cycle.ActualSystemStatus[2].SwitchMask = 0x14;
    cycle.ActualSystemStatus[3] = {2400, 0, 0x0B, {}};
    cycle.ActualSystemStatus[3].Values[0] = 1;
    cycle.ActualSystemStatus[4] = {3000, 0, 0x01, {}};
    edit(
        [](TTimeChartWindow* w) {
            w->useNames->setChecked(true);
            const int x = timeX(w, 1800);
            moveOver(w, x, 5);
            EXPECT_TRUE(w->PointerTimeShown());
            EXPECT_EQ(w->PointerTimeText(), SecondsToTimeText(timeAt(w, x)));
            EXPECT_EQ(w->ValueHintText(), QString());

            moveOver(w, timeX(w, 900), rowY(w, HeaterRow));
            EXPECT_EQ(w->ValueHintText(), QStringLiteral("AIN sampling on"));
            const QRect hint = w->ValueHintBox();
            EXPECT_EQ(hint.left(), timeX(w, 900) + 5);
            EXPECT_EQ(hint.bottom() + 1, rowY(w, HeaterRow) - 5);
            moveOver(w, timeX(w, 300), rowY(w, HeaterRow));
            EXPECT_EQ(w->ValueHintText(), QStringLiteral("AIN sampling off"));
            moveOver(w, timeX(w, 300), rowY(w, PumpRow));
            EXPECT_EQ(w->ValueHintText(), QString());
            EXPECT_EQ(w->PointerTimeText(), SecondsToTimeText(timeAt(w, x))) << "the strip keeps the last time";

            moveOver(w, timeX(w, 2100), 2);
            moveOver(w, timeX(w, 2700), rowY(w, HeaterRow));
            EXPECT_EQ(w->ValueHintText(), QStringLiteral("AIN sampling on"));
            SaveScreenshot(w, QStringLiteral("TTimeChartWindow"));
            EXPECT_EQ(w->ControlTableOffsetX, w->NameWidth + 10);
            w->useNames->setChecked(false);
            w->ChartGeometry();
            EXPECT_EQ(w->ControlTableOffsetX, w->TypeWidth + 10);
            Click(w->CancelButton);
        },
        &names);
}

// List mode: every slot of the module in a check list; switching cycles keeps the edits of the one left.
TEST_F(TimeChart, TheListEditsTheCallersCyclesInPlace)
{
    TCycleDictionary cycles = twoAndFive();
    prompts.buttonAnswers.enqueue(pbNo);
    prompts.buttonAnswers.enqueue(pbYes);
    prompts.buttonAnswers.enqueue(pbYes); // CANCEL: the edits are discarded
    uint8_t action = 0xFF;
    const auto entries = [](TTimeChartWindow* w) {
        QStringList e;
        for (int i = 0; i < w->CycleList->count(); ++i)
            e << w->CycleList->item(i)->text() + (w->CycleList->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return e;
    };
    const auto clickEntry = [](TTimeChartWindow* w, int entry) {
        QListWidgetItem* item = w->CycleList->item(entry);
        QTest::mouseClick(w->CycleList->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w->CycleList->visualItemRect(item).center());
    };
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>(
        [&] { chart.ShowTimeChartList(module.Config, cycles, action, nullptr); },
        [&](TTimeChartWindow* w) {
            EXPECT_TRUE(w->CycleList->isVisible());
            EXPECT_FALSE(w->CycleID->isVisible());
            EXPECT_EQ(w->CycleID->text(), QStringLiteral("2"));
            EXPECT_EQ(w->CycleNameEdit->text(), QStringLiteral("Two"));
            EXPECT_EQ(entries(w), (QStringList{"(0) not assigned-", "(1) not assigned-", "(2) Two+", "(3) not assigned-",
                                               "(4) not assigned-", "(5) Five+", "(6) not assigned-",
                                               "(7) not assigned-"}));
            Type(w->CycleNameEdit, QStringLiteral("Two b"));
            clickChart(w, timeX(w, 900), rowY(w, PumpRow));
            EXPECT_EQ(w->CycleList->item(2)->text(), QStringLiteral("(2) Two b"));

            clickEntry(w, 5);
            EXPECT_EQ(w->CycleID->text(), QStringLiteral("5"));
            EXPECT_EQ(w->CycleNameEdit->text(), QStringLiteral("Five"));
            EXPECT_EQ(cycles.at(2).CycleInformation.Name, QStringLiteral("Two b"));
            EXPECT_EQ(cycles.at(2).ActualSystemStatus[1].SwitchMask, 0x02u);

            clickEntry(w, 4); // No: nothing loaded
            EXPECT_EQ(w->CycleID->text(), QStringLiteral("5"));
            EXPECT_EQ(w->CycleList->item(4)->checkState(), Qt::Unchecked);

            clickEntry(w, 3); // Yes: a new cycle at 3
            EXPECT_EQ(w->CycleID->text(), QStringLiteral("3"));
            EXPECT_EQ(w->CycleNameEdit->text(), QStringLiteral("New Cycle"));
            EXPECT_EQ(w->CycleList->item(3)->text(), QStringLiteral("(3) New Cycle"));
            EXPECT_EQ(w->CycleList->item(3)->checkState(), Qt::Checked);
            SaveScreenshot(w, QStringLiteral("TTimeChartWindow_List"));
            Click(w->CancelButton);
        }));
    EXPECT_EQ(action, 0);
    ASSERT_EQ(prompts.recorded.size(), 3);
    EXPECT_EQ(prompts.recorded[0].caption, QStringLiteral("Data transfer"));
    EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Create new Cycle at #\"4"));
    EXPECT_EQ(prompts.recorded[0].buttons, pbYes | pbNo | pbDefaultNo);
    // CANCEL names the cycles edited: the one renamed and the one made here, not the one only looked at.
    EXPECT_EQ(prompts.recorded[2].caption, QStringLiteral("Discard changes"));
    EXPECT_EQ(prompts.recorded[2].text, QStringLiteral("Discard the changes to these cycles?\n\n(2) Two b\n(3) New Cycle\n\n"
                                                       "No: back to the chart."));
    EXPECT_EQ(prompts.recorded[2].buttons, pbYes | pbNo | pbDefaultNo);
    // CANCEL still leaves every edit, the new cycle on screen too, in the caller's cycles.
    ASSERT_EQ(cycles.size(), 3u);
    EXPECT_EQ(cycles.at(2).CycleInformation.Name, QStringLiteral("Two b"));
    EXPECT_EQ(cycles.at(3).CycleInformation.Name, QStringLiteral("New Cycle"));
    EXPECT_EQ(cycles.at(3).CycleInformation.Valid, 1);
    EXPECT_EQ(cycles.at(5).CycleInformation.Name, QStringLiteral("Five"));
    EXPECT_FALSE(chart.CycleList->isVisibleTo(&chart));
}

// The cycle list from the keyboard, with keys as the window system hands them: Return on an entry does
// what a click on it does (the cycle shown, or the question for a free slot). Space on a cycle's entry
// ticks or unticks it and nothing more: the chart goes on showing the cycle being edited, the one of that
// entry too. A free slot's tick stands for a cycle there, so Space on it asks as a click does. The arrow
// keys only move.
TEST_F(TimeChart, ReturnOnAListEntryActsAsAClickAndSpaceOnlyTicksIt)
{
    TCycleDictionary cycles = twoAndFive();
    const QString createAt = QStringLiteral("Create new Cycle at #\"%1");
    const struct {
        const char* what;
        std::vector<int> keys;
        std::vector<int> buttons; // the answers to the questions asked
        QStringList asked;
        int row;          // the current entry afterwards
        const char* shown; // the cycle in the chart: its slot and name
        const char* ticks; // the ticked slots
    } cases[] = {
        {"arrows", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, {}, {}, 5, "2 Two", "25"},
        {"Return on a cycle", {Qt::Key_Return}, {}, {}, 5, "5 Five", "25"},
        {"Enter on a cycle", {Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter}, {}, {}, 2, "2 Two", "25"},
        {"Space on the cycle shown", {Qt::Key_Space}, {}, {}, 2, "2 Two", "5"},
        {"Space on it again", {Qt::Key_Space}, {}, {}, 2, "2 Two", "25"},
        {"Space on another cycle", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}, {}, {}, 5, "2 Two", "2"},
        {"Space on it again", {Qt::Key_Space}, {}, {}, 5, "2 Two", "25"},
        {"Return on a free slot, No", {Qt::Key_Up, Qt::Key_Return}, {pbNo}, {createAt.arg(4)}, 4, "2 Two", "25"},
        {"Space on a free slot, No", {Qt::Key_Space}, {pbNo}, {createAt.arg(4)}, 4, "2 Two", "25"},
        {"Space on a free slot, Yes", {Qt::Key_Up, Qt::Key_Space}, {pbYes}, {createAt.arg(3)}, 3, "3 New Cycle",
         "235"},
        {"Space on the new cycle", {Qt::Key_Space}, {}, {}, 3, "3 New Cycle", "25"},
        {"Return on a cycle, from the new one", {Qt::Key_Up, Qt::Key_Return}, {}, {}, 2, "2 Two", "25"},
    };
    uint8_t action = 0xFF;
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>(
        [&] { chart.ShowTimeChartList(module.Config, cycles, action, nullptr); },
        [&](TTimeChartWindow* w) {
            QListWidget* list = w->CycleList;
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentRow(2);
            for (const auto& c : cases) {
                prompts.buttonAnswers.clear();
                for (int b : c.buttons)
                    prompts.buttonAnswers.enqueue(b);
                prompts.recorded.clear();
                for (int key : c.keys)
                    TypeKey(w, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                QStringList asked;
                for (const auto& r : prompts.recorded)
                    asked << r.text;
                EXPECT_EQ(asked, c.asked) << c.what;
                EXPECT_EQ(list->currentRow(), c.row) << c.what;
                EXPECT_TRUE(list->currentItem() && list->currentItem()->isSelected()) << c.what;
                EXPECT_EQ(w->CycleID->text() + QLatin1Char(' ') + w->CycleNameEdit->text(), QLatin1String(c.shown))
                    << c.what;
                QString ticks;
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->checkState() == Qt::Checked)
                        ticks += QString::number(i);
                EXPECT_EQ(ticks, QLatin1String(c.ticks)) << c.what;
                EXPECT_EQ(QApplication::focusWidget(), list) << c.what;
            }
            answers({pbYes}); // CANCEL: the new cycle is discarded
            Click(w->CancelButton);
        }));
    EXPECT_EQ(action, 0);
}

TEST_F(TimeChart, TheListHandsBackTheTickedCycles)
{
    TCycleDictionary cycles;
    for (int key : {1, 5, 20}) { // 20: beyond the module's 8 slots, from an archive say
        cycles[key] = sampleCycle();
        cycles[key].CycleInformation.Name = QStringLiteral("C") + QString::number(key);
    }
    const struct {
        const char* what;
        bool upload;
        std::vector<int> keys;
        uint8_t action;
    } cases[] = {{"SAVE", false, {1, 20}, 1}, {"UPLOLAD", true, {1, 20}, 2}};
    for (const auto& c : cases) {
        TCycleDictionary set = cycles;
        uint8_t action = 0xFF;
        EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { chart.ShowTimeChartList(module.Config, set, action, nullptr); },
                                                 [&](TTimeChartWindow* w) {
                                                     EXPECT_EQ(w->CycleList->count(), 9) << c.what;
                                                     if (w->CycleList->count() < 9)
                                                         return;
                                                     EXPECT_EQ(w->CycleList->item(8)->text(), QStringLiteral("(20) C20"));
                                                     w->CycleList->item(5)->setCheckState(Qt::Unchecked);
                                                     Click(c.upload ? w->UploadButton : w->SaveButton);
                                                 }));
        EXPECT_EQ(action, c.action) << c.what;
        std::vector<int> keys;
        for (const auto& [key, cycle] : set)
            keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.what;
    }

    // An empty set shows nothing.
    TCycleDictionary none;
    uint8_t action = 0xFF;
    chart.ShowTimeChartList(module.Config, none, action, nullptr);
    EXPECT_EQ(action, 0);
}

namespace {

// The item painter's option for an entry of a list, as it paints it.
struct ItemPainter : QStyledItemDelegate {
    QStyleOptionViewItem optionFor(const QListWidget* List, const QModelIndex& Index) const
    {
        QStyleOptionViewItem option;
        option.initFrom(List->viewport());
        option.font = List->font();
        option.fontMetrics = QFontMetrics(List->font());
        option.widget = List;
        initStyleOption(&option, Index);
        option.rect = List->visualRect(Index);
        return option;
    }
};

// The entries of a list whose text the list shows cut: the room its painter gives the text (its text
// rectangle within the visible part of the entry, less the margins it keeps on both sides) is narrower
// than the text in the list's font.
QStringList cutEntries(const QListWidget* List)
{
    const ItemPainter painter;
    const QFontMetrics metrics(List->font());
    const int margin = List->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, List) + 1;
    QStringList cut;
    for (int i = 0; i < List->count(); ++i) {
        const QModelIndex index = List->model()->index(i, 0);
        QStyleOptionViewItem option = painter.optionFor(List, index);
        QRect text = List->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, List);
        text.setLeft(std::max(text.left(), 0));
        text.setRight(std::min(text.right(), List->viewport()->width() - 1));
        if (metrics.horizontalAdvance(option.text) > text.width() - 2 * margin)
            cut << option.text;
    }
    return cut;
}

} // namespace

// The list shows every cycle's name whole at the window's first size, with the most characters a cycle
// keeps, in wide letters too, whether the module's slots fit the list's height or make it scroll.
TEST_F(TimeChart, TheListShowsEveryNameWhole)
{
    const struct {
        const char* what;
        uint8_t slotCount;
    } cases[] = {{"8 slots", 8}, {"60 slots", 60}};
    for (const auto& c : cases) {
        module.Config.ZEMT_ModuleID.CycleCountLimit = c.slotCount;
        TCycleDictionary cycles;
        const QString names[] = {QStringLiteral("Gamma survey lon"), QStringLiteral("WWWWWWWWWWWWWWWW"),
                                 QStringLiteral("Gamma survey long")};
        for (int i = 0; i < 3; ++i) {
            const int key = c.slotCount - 3 + i; // the widest numbers of the module's slots
            cycles[key] = sampleCycle();
            cycles[key].CycleInformation.Name = names[i];
        }
        uint8_t action = 0xFF;
        EXPECT_TRUE(ActOnModal<TTimeChartWindow>(
            [&] { chart.ShowTimeChartList(module.Config, cycles, action, nullptr); },
            [&](TTimeChartWindow* w) {
                EXPECT_EQ(w->size(), QSize(800, 560)) << c.what;
                ASSERT_EQ(w->CycleList->count(), c.slotCount) << c.what;
                EXPECT_EQ(w->CycleList->item(c.slotCount - 1)->text(),
                          QStringLiteral("(%1) Gamma survey long").arg(c.slotCount - 1))
                    << c.what;
                EXPECT_EQ(cutEntries(w->CycleList), QStringList()) << c.what;
                // Nothing of the list lies beyond its right edge, and the chart stays beside it.
                EXPECT_EQ(w->CycleList->horizontalScrollBar()->maximum(), 0) << c.what;
                EXPECT_LE(w->TimeChartPanel->geometry().right(), w->CycleList->x()) << c.what;
                SaveScreenshot(w, QStringLiteral("TTimeChartWindow_ListNames_%1").arg(c.slotCount));
                // A name typed longer still shows whole.
                Type(w->CycleNameEdit, QStringLiteral("WWWWWWWWWWWWWWWWWW"));
                EXPECT_EQ(cutEntries(w->CycleList), QStringList()) << c.what;
                Click(w->CancelButton);
            }));
    }
}

// A caller proposes the cycle's index in the Cycle ID field; the panel makes room for it below.
TEST_F(TimeChart, TheCycleIdFieldShowsBelowThePanel)
{
    chart.CycleID->setText(QStringLiteral("3"));
    chart.CycleID->show();
    chart.ResizeView();
    edit([](TTimeChartWindow* w) {
        EXPECT_TRUE(w->CycleID->isVisible());
        EXPECT_TRUE(w->CycleIDLabel->isVisible());
        EXPECT_EQ(w->CycleIDLabel->text(), QStringLiteral("Cycle ID"));
        EXPECT_EQ(w->TimeChartPanel->geometry(), QRect(10, 70, w->width() - 20, w->height() - 120));
        EXPECT_EQ(w->CycleID->y(), 70 + w->height() - 120 + 20);
        EXPECT_EQ(w->CycleID->text(), QStringLiteral("3"));
        SaveScreenshot(w, QStringLiteral("TTimeChartWindow_CycleID"));
        Click(w->UploadButton);
    });
    EXPECT_EQ(chart.CycleID->text(), QStringLiteral("3")); // only shown, never changed in single mode
    chart.CycleID->hide();
    chart.ResizeView();
    EXPECT_FALSE(chart.CycleIDLabel->isVisibleTo(&chart));
    EXPECT_EQ(chart.TimeChartPanel->height(), chart.height() - 100);
}

namespace {

// The step times as the chart paints them below its rows: each label's text cell widened by the
// 2 pixels its box reaches beyond the text on either side.
std::vector<DrawnText> FooterLabels(const TextRecorder& Page, const TTimeChartGeometry& G)
{
    std::vector<DrawnText> out;
    for (const DrawnText& t : Page.texts)
        if (t.box.top() >= G.OffsetY + G.TableHeight)
            out.push_back({t.text, t.box.adjusted(-2, 0, 2, 0)});
    return out;
}

bool HasStepLine(const TextRecorder& Page, const TTimeChartGeometry& G, int X)
{
    return std::any_of(Page.lines.begin(), Page.lines.end(), [&](const QLineF& l) {
        return l.x1() == X && l.x2() == X && l.y1() == G.OffsetY && l.y2() == G.OffsetY + G.TableHeight;
    });
}

} // namespace

// A day's cycle with steps an hour apart puts their times closer than the times are wide: a time that
// would overlap the one shown before it is left out, and its step keeps its line; where the times have
// room, every one shows. The widths come from the font the chart paints with, so the chart's width is
// chosen from them: the steps lie 0.4 (crowded) or 2 (roomy) times a label's box apart.
TEST(TimeChartLabels, ATimeThatWouldOverlapTheOneBeforeIsLeftOutItsLineStays)
{
    TZEMT_Cycle cycle;
    cycle.CycleInformation.Valid = 1;
    cycle.CycleInformation.CycleInterval = 86400;
    cycle.CycleInformation.NumberOfSteps = 3;
    cycle.ActualSystemStatus[0].TimeStamp = 0;
    cycle.ActualSystemStatus[1].TimeStamp = 3600;
    cycle.ActualSystemStatus[2].TimeStamp = 7200;
    const QFont font(QStringLiteral("Liberation Sans"), 9);
    const double label = QFontMetricsF(font).horizontalAdvance(QStringLiteral("0:00:00")) + 4;

    const struct {
        const char* name;
        double spacing; // in label widths
        QStringList shown;
    } cases[] = {
        {"crowded", 0.4, {QStringLiteral("0:00:00"), QStringLiteral("24:00:00")}},
        {"roomy", 2.0,
         {QStringLiteral("0:00:00"), QStringLiteral("1:00:00"), QStringLiteral("2:00:00"), QStringLiteral("24:00:00")}},
    };
    for (const auto& c : cases) {
        // 24 hours over the axis: an hour is a 24th of it.
        const int axis = int(std::lround(24 * c.spacing * label));
        TTimeChartPicture picture;
        picture.Geometry = TimeChartGeometry(40 + axis, 200, 1, 30);
        ASSERT_EQ(picture.Geometry.Width - picture.Geometry.OffsetX, axis) << c.name;
        picture.Rows = {{QStringLiteral("Pump"), false, 0}};
        picture.Cycle = &cycle;
        ResetZoom(picture.Zoom, 86400);
        picture.Font = font;
        TextRecorder page(picture.Geometry.Width, 200);
        {
            QPainter p(&page);
            DrawTimeChart(p, picture);
        }
        const TTimeChartGeometry& g = picture.Geometry;
        const std::vector<DrawnText> labels = FooterLabels(page, g);
        EXPECT_EQ(TextsOf(labels), c.shown) << c.name;
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].box.intersects(labels[j].box))
                    << c.name << ": " << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
        // Every step keeps its line, and a step's time that shows is centred on it.
        for (int s = 0; s < 3; ++s) {
            const int32_t t = cycle.ActualSystemStatus[size_t(s)].TimeStamp;
            const int x = TimeToX(g, {0, 86400}, t);
            EXPECT_TRUE(HasStepLine(page, g, x)) << c.name << ", step " << s;
            for (const DrawnText& l : labels)
                if (l.text == SecondsToTimeText(t)) {
                    EXPECT_NEAR(l.box.center().x(), x, 1.0) << c.name << ", step " << s;
                }
        }
    }
}

// The window paints the crowded day as the chart routine does.
TEST_F(TimeChart, ADaysCycleWithHourlySteps)
{
    cycle.CycleInformation.CycleInterval = 86400;
    cycle.ActualSystemStatus[1].TimeStamp = 3600;
    cycle.ActualSystemStatus[2].TimeStamp = 7200;
    edit([](TTimeChartWindow* w) {
        SaveScreenshot(w, QStringLiteral("TTimeChartWindow_Day"));
        Click(w->CancelButton);
    });
}

// Leaving the chart by CANCEL, Escape or its close button drops what was edited in it: with edits it asks
// first (Yes and No, No the default), and No goes back to the chart with the edits as they were. A chart
// without edits, or whose edits were undone, closes at once.
TEST_F(TimeChart, LeavingWithEditsAsksFirst)
{
    const QString question = QStringLiteral("Discard the changes to this cycle?\n\nNo: back to the chart.");
    const struct {
        const char* what;
        std::function<void(TTimeChartWindow*)> edit;
        bool edited;
    } edits[] = {
        {"nothing", [](TTimeChartWindow*) {}, false},
        {"a bar", [](TTimeChartWindow* w) { clickChart(w, timeX(w, 900), rowY(w, PumpRow)); }, true},
        {"a bar and back",
         [](TTimeChartWindow* w) {
             clickChart(w, timeX(w, 900), rowY(w, PumpRow));
             clickChart(w, timeX(w, 900), rowY(w, PumpRow));
         },
         false},
        {"the name", [](TTimeChartWindow* w) { Type(w->CycleNameEdit, QStringLiteral("Thoron")); }, true},
        {"the repetitions", [](TTimeChartWindow* w) { Type(w->RepeatationsEdit, QStringLiteral("12")); }, true},
        {"the interval",
         [this](TTimeChartWindow* w) {
             prompts.inputAnswers.enqueue(QStringLiteral("1800"));
             Click(w->DefineIntervalButton);
         },
         true},
        {"a time stamp",
         [](TTimeChartWindow* w) {
             opened([&] { clickChart(w, timeX(w, 300), 5); },
                    [](QWidget* d) { Click(qobject_cast<TTimeStampDialog*>(d)->AddButton); });
         },
         true},
        {"a component's configuration",
         [](TTimeChartWindow* w) {
             opened([&] { clickChart(w, 3, rowY(w, PumpRow)); },
                    [](QWidget* d) {
                        auto* dialog = qobject_cast<TDOUT_ConfigurationWindow*>(d);
                        Type(dialog->NameEdit, QStringLiteral("Blower"));
                        Click(dialog->OKButton);
                    });
         },
         true},
    };
    const struct {
        const char* what;
        std::function<void(TTimeChartWindow*)> leave;
    } ways[] = {
        {"CANCEL", [](TTimeChartWindow* w) { Click(w->CancelButton); }},
        {"Escape", [](TTimeChartWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"the close button", [](TTimeChartWindow* w) { w->close(); }},
    };
    const TZEMT_Configuration moduleBefore = module.Config;
    for (const auto& e : edits)
        for (const auto& way : ways) {
            const std::string what = std::string(e.what) + ", " + way.what;
            cycle = sampleCycle();
            prompts.recorded.clear();
            answers({pbNo, pbYes});
            TZEMT_Cycle edited;
            bool stayed = false;
            const uint8_t action = edit([&](TTimeChartWindow* w) {
                e.edit(w);
                edited = w->Cycle;
                EXPECT_EQ(w->HoldsEdits(), e.edited) << what;
                way.leave(w);
                if (!e.edited)
                    return;
                // No: the chart again, its edits as they were.
                stayed = w->isVisible();
                EXPECT_TRUE(w->Cycle == edited) << what;
                way.leave(w);
            });
            EXPECT_EQ(action, 0) << what;
            EXPECT_EQ(stayed, e.edited) << what;
            EXPECT_FALSE(chart.isVisible()) << what;
            QStringList asked;
            for (const RecordedPrompt& p : prompts.recorded)
                if (p.caption == QStringLiteral("Discard changes")) {
                    asked << p.text;
                    EXPECT_EQ(p.buttons, pbYes | pbNo | pbDefaultNo) << what;
                }
            EXPECT_EQ(asked, e.edited ? QStringList(2, question) : QStringList()) << what;
            // Discarded: the caller's records as they were.
            EXPECT_TRUE(cycle == sampleCycle()) << what;
            EXPECT_TRUE(module.Config == moduleBefore) << what;
            module.Config = moduleBefore;
        }
}

// OK in a component dialog opened from the chart without an edit is no edit: the chart closes at Escape at
// once and the caller's records stay as they were. So also where the dialog writes some fields back in the
// form it shows them: the fixture's blocks hold 0xEE in every byte (flags the dialog has no box for, texts
// without their end, codes its lists do not hold). What the user edits in a dialog still counts.
TEST_F(TimeChart, OkInAComponentDialogWithoutAnEditIsNoEdit)
{
    const struct {
        const char* what;
        int row;
        const char* nameField;
    } dialogs[] = {
        {"switch output", PumpRow, "NameEdit"},         {"status input", DoorRow, "NameEdit"},
        {"analog input", RadonRow, "SensorEdit"},       {"transmitter", BaroRow, "TransmitterNameEdit"},
        {"spectrometer", GammaRow, "SpectrometerNameEdit"}, {"regulator", HeaterRow, "RegulatorNameEdit"},
    };
    const TZEMT_Configuration moduleBefore = module.Config;
    for (const auto& d : dialogs)
        for (const bool edited : {false, true}) {
            const std::string what = std::string(d.what) + (edited ? ", a name typed" : ", untouched");
            cycle = sampleCycle();
            prompts.recorded.clear();
            answers({pbYes});
            QStringList shown;
            bool held = !edited;
            bool closed = false;
            const uint8_t action = edit([&](TTimeChartWindow* w) {
                shown = opened([&] { clickChart(w, 3, rowY(w, d.row)); },
                               [&](QWidget* dialog) {
                                   QApplication::setActiveWindow(dialog);
                                   if (edited) {
                                       auto* name = dialog->findChild<QLineEdit*>(QLatin1String(d.nameField));
                                       ASSERT_NE(name, nullptr);
                                       Type(name, QStringLiteral("Renamed"));
                                   }
                                   auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKButton"));
                                   ASSERT_NE(ok, nullptr);
                                   Click(ok);
                               });
                held = w->HoldsEdits();
                // Untouched: closed at once; edited: closed once the user agreed.
                QTest::keyClick(w, Qt::Key_Escape);
                closed = !w->isVisible();
            });
            EXPECT_EQ(shown.size(), 1) << what;
            EXPECT_EQ(held, edited) << what;
            EXPECT_TRUE(closed) << what;
            EXPECT_EQ(prompts.messageTexts(),
                      edited ? QStringList{QStringLiteral("Discard the changes to this cycle?\n\nNo: back to the chart.")}
                             : QStringList())
                << what;
            EXPECT_EQ(action, 0) << what;
            EXPECT_TRUE(module.Config == moduleBefore) << what;
            module.Config = moduleBefore;
        }
}

// In list mode the edits are the cycles edited in it: looking at cycles, or ticking them, is none.
TEST_F(TimeChart, TheListAsksOnlyForTheCyclesEdited)
{
    TCycleDictionary cycles = twoAndFive();
    cycles[5].CycleInformation.NumberOfSteps = 70; // shown as its 64 steps: looked at, not edited
    const auto clickEntry = [](TTimeChartWindow* w, int entry) {
        QListWidgetItem* item = w->CycleList->item(entry);
        QTest::mouseClick(w->CycleList->viewport(), Qt::LeftButton, Qt::NoModifier,
                          w->CycleList->visualItemRect(item).center());
    };
    uint8_t action = 0xFF;
    bool closedAtOnce = false;
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { chart.ShowTimeChartList(module.Config, cycles, action, nullptr); },
                                             [&](TTimeChartWindow* w) {
                                                 clickEntry(w, 5);
                                                 clickEntry(w, 2);
                                                 w->CycleList->item(5)->setCheckState(Qt::Unchecked);
                                                 EXPECT_FALSE(w->HoldsEdits());
                                                 QTest::keyClick(w, Qt::Key_Escape);
                                                 closedAtOnce = !w->isVisible();
                                             }));
    EXPECT_TRUE(closedAtOnce);
    EXPECT_TRUE(prompts.recorded.isEmpty());

    answers({pbNo, pbYes});
    EXPECT_TRUE(ActOnModal<TTimeChartWindow>([&] { chart.ShowTimeChartList(module.Config, cycles, action, nullptr); },
                                             [&](TTimeChartWindow* w) {
                                                 clickEntry(w, 5);
                                                 Type(w->RepeatationsEdit, QStringLiteral("7"));
                                                 clickEntry(w, 2);
                                                 w->close();
                                                 EXPECT_TRUE(w->isVisible());
                                                 EXPECT_EQ(w->CycleNameEdit->text(), QStringLiteral("Two"));
                                                 Click(w->CancelButton);
                                             }));
    EXPECT_EQ(action, 0);
    EXPECT_EQ(prompts.messageTexts(),
              QStringList(2, QStringLiteral("Discard the changes to these cycles?\n\n(5) Five\n\nNo: back to the chart.")));
}

// The name field takes only what the module keeps of a name, 16 characters in its code page, so that the
// name written is the name the user sees; a longer name read from a module shows as the module keeps it.
TEST_F(TimeChart, TheNameFieldTakesWhatTheModuleKeeps)
{
    const QString typed = QStringLiteral("Grün a/b:c*?\"<>|ЖxyzLONGER");
    const struct {
        const char* what;
        uint8_t language;
        QString loaded;
        QString shown;   // when the chart opens
        QString written; // after typing
    } cases[] = {
        {"a Latin module", 0, QStringLiteral("Radon 1h"), QStringLiteral("Radon 1h"), QStringLiteral("Grün a/b:c*?\"<>|")},
        {"a Cyrillic module", 2, QStringLiteral("Радон 1ч"), QStringLiteral("Радон 1ч"),
         QStringLiteral("Grn a/b:c*?\"<>|Ж")},
        {"17 characters from a module", 0, QStringLiteral("Gamma survey long"), QStringLiteral("Gamma survey lon"),
         QStringLiteral("Grün a/b:c*?\"<>|")},
    };
    for (const auto& c : cases) {
        module.Config.ZEMT_ModuleID.Language = c.language;
        cycle = sampleCycle();
        cycle.CycleInformation.Name = c.loaded;
        QString shown;
        bool editsAtOnce = true;
        const uint8_t action = edit([&](TTimeChartWindow* w) {
            shown = w->CycleNameEdit->text();
            editsAtOnce = w->HoldsEdits();
            w->CycleNameEdit->setFocus();
            w->CycleNameEdit->selectAll();
            QTest::keyClick(w->CycleNameEdit, Qt::Key_Delete);
            sim::KeyClicks(w->CycleNameEdit, typed);
            EXPECT_EQ(w->CycleNameEdit->text(), c.written) << c.what;
            Click(w->UploadButton);
        });
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_FALSE(editsAtOnce) << c.what;
        EXPECT_EQ(action, 2) << c.what;
        EXPECT_EQ(cycle.CycleInformation.Name, c.written) << c.what;
        // What a cycle file (and a module) keeps is the name as the user saw it.
        TZEMT_Cycle stored;
        const QByteArray file = EncodeCycleFile(cycle, c.language);
        ASSERT_TRUE(DecodeCycleFile(TByteSpan(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())),
                                    c.language, stored))
            << c.what;
        EXPECT_EQ(stored.CycleInformation.Name, c.written) << c.what;
    }
}

namespace {

// Where a control shows its text, and the text: a label's contents, a button's or check box's contents as
// its style lays them out, a one-line field's contents less the margins it keeps beside the text.
struct ShownText {
    QRect room;
    QString text;
};
ShownText shownText(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return {label->contentsRect(), label->text()};
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.rect = button->rect();
        const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
        return {w->style()->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, w),
                button->text()};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        return {contents.adjusted(2, 0, -2, 0), edit->text()};
    }
    return {};
}

} // namespace

// At its smallest size, in each of its modes and with a larger font too, no control of the chart covers
// another or reaches beyond the window, and each shows its text whole in its own font.
TEST_F(TimeChart, AtItsSmallestSizeNoControlCoversAnotherAndNoTextIsCut)
{
    enum Mode { Single, WithCycleId, List };
    const QFont usual = chart.font();
    QFont larger = usual;
    larger.setPointSizeF(usual.pointSizeF() * 1.6);
    for (const Mode mode : {Single, WithCycleId, List})
        for (const bool large : {false, true}) {
            const std::string what = std::string(mode == Single ? "single" : mode == WithCycleId ? "with the cycle index" : "list")
                + (large ? ", a larger font" : "");
            chart.setFont(large ? larger : usual);
            chart.CycleID->setText(QStringLiteral("3"));
            chart.CycleID->setVisible(mode == WithCycleId);
            chart.ResizeView();
            const auto check = [&](TTimeChartWindow* w) {
                w->resize(w->minimumSize());
                EXPECT_EQ(w->size(), w->minimumSize()) << what;
                EXPECT_GE(w->minimumWidth(), 640) << what;
                EXPECT_GE(w->minimumHeight(), 480) << what;
                const QList<QWidget*> controls = {w->CycleNameLabel, w->CycleNameEdit, w->RepeatationsLabel,
                                                  w->RepeatationsEdit, w->DurationLabel, w->DurationEdit,
                                                  w->DefineIntervalButton, w->useNames, w->UploadButton,
                                                  w->SaveButton, w->CancelButton, w->TimeChartPanel,
                                                  w->CycleIDLabel, w->CycleID, w->CycleList};
                QList<QWidget*> shown;
                for (QWidget* c : controls)
                    if (c->isVisible())
                        shown << c;
                EXPECT_EQ(shown.contains(w->CycleID), mode == WithCycleId) << what;
                EXPECT_EQ(shown.contains(w->CycleList), mode == List) << what;
                for (QWidget* c : shown) {
                    EXPECT_TRUE(w->rect().contains(c->geometry())) << what << ": " << c->objectName().toStdString();
                    for (QWidget* other : shown)
                        if (other != c && other->geometry().intersects(c->geometry())) {
                            ADD_FAILURE() << what << ": " << c->objectName().toStdString() << " covers "
                                          << other->objectName().toStdString();
                        }
                    const ShownText t = shownText(c);
                    if (t.text.isEmpty())
                        continue;
                    const QFontMetrics metrics(c->font());
                    EXPECT_GE(t.room.width(), metrics.horizontalAdvance(t.text))
                        << what << ": " << c->objectName().toStdString() << " shows " << t.text.toStdString() << " cut";
                    EXPECT_GE(t.room.height(), metrics.height())
                        << what << ": " << c->objectName().toStdString() << " shows " << t.text.toStdString() << " cut";
                }
                if (mode == List) {
                    EXPECT_EQ(cutEntries(w->CycleList), QStringList()) << what;
                }
                SaveScreenshot(w, QStringLiteral("TTimeChartWindow_Smallest_%1%2")
                                      .arg(mode == Single ? "Single" : mode == WithCycleId ? "CycleID" : "List")
                                      .arg(large ? "_Large" : ""));
                Click(w->CancelButton);
            };
            if (mode == List) {
                TCycleDictionary cycles;
                cycles[2] = sampleCycle();
                cycles[7] = sampleCycle();
                cycles[7].CycleInformation.Name = QStringLiteral("Gamma survey lon");
                uint8_t action = 0xFF;
                EXPECT_TRUE(ActOnModal<TTimeChartWindow>(
                    [&] { chart.ShowTimeChartList(module.Config, cycles, action, nullptr); }, check))
                    << what;
            } else {
                edit(check);
            }
        }
    chart.setFont(usual);
    chart.CycleID->hide();
}
