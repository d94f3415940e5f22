/*
 * Tests the module settings dialog in two ways: the pure rules (WithTimesInRange and
 * ModuleSettingsFromEntries) are checked case by case without a window, and the dialog itself is
 * run against a simulated module on a serial line. In each dialog test the simulated module's
 * content is configured first, a ModalDriver step is queued to act on the modal window once
 * ChangeModuleSettings shows it, and then ChangeModuleSettings is called. The step ends by
 * clicking CANCEL so the modal run returns. Messages the dialog shows are recorded by
 * ScriptedPrompts and compared afterwards, and transfers are found among the module's recorded
 * requests by their first byte, 25.
 */
#include "ModuleSettingsUnit.h"

#include "ModalDriver.h"
#include "ModuleLine.h"
#include "ReturnInAField.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;

namespace {

// The settings of the simulated module's typical content, as they go out again unchanged (hand-worked):
// start 06:30 enabled, on 07:05, off 19:55, mode 2, display 60 s, delay 0x01020304, on period 3600 s,
// off period -1, shown without its sign and so sent as 1.
const Bytes typicalTransfer = {25, 30, 6, 1, 5, 7, 55, 19, 2, 60, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x0E, 0x10,
                               0x00, 0x00, 0x00, 0x01};

// Returns a copy of b with the given bytes replaced. at() throws on an index past the end, so a
// wrong index fails the test instead of writing outside the vector.
Bytes with(Bytes b, std::initializer_list<std::pair<size_t, uint8_t>> changes)
{
    for (const auto& [at, value] : changes)
        b.at(at) = value;
    return b;
}

class ModuleSettingsTest : public ::testing::Test {
protected:
    // Picks the requests the simulated module recorded whose first byte is the given type. Empty
    // requests are skipped, so r[0] is never read from an empty vector. Type 25 is the transfer,
    // as typicalTransfer's first byte shows.
    std::vector<Bytes> requestsOfType(uint8_t type) const
    {
        std::vector<Bytes> found;
        for (const Bytes& r : line.module.requests())
            if (!r.empty() && r[0] == type)
                found.push_back(r);
        return found;
    }
    // The byte order the module content reports; it is passed on to ChangeModuleSettings so the
    // dialog encodes the 32-bit periods the same way.
    uint8_t byteOrder() const { return line.module.content().byteOrder(); }

    // prompts records every message the dialog shows, and messageTexts() returns them in order;
    // the tests clear it before each run so only that run's messages are compared.
    ModuleLine line{ReplyTimeOut};
    ScriptedPrompts prompts;
    TModuleSettingsDialog dialog;
};

} // namespace

// Each case puts the same hour and minute into all three times, so one table covers the automatic
// start and both clock switch times.
TEST(ModuleSettingsRules, TimesOutOfRangeReadAsZero)
{
    struct Case {
        const char* name;
        uint8_t hour, minute;
        uint8_t shownHour, shownMinute;
    };
    const Case cases[] = {
        {"in range", 23, 59, 23, 59},
        {"hour 24", 24, 0, 0, 0},
        {"hour 25 and minute 61", 25, 61, 0, 0},
        {"minute 60", 12, 60, 12, 0},
        {"all bits set", 255, 255, 0, 0},
    };
    for (const Case& c : cases) {
        TModuleSettings s;
        s.SynchronStartHour = s.ClockSwitchOnHour = s.ClockSwitchOffHour = c.hour;
        s.SynchronStartMin = s.ClockSwitchOnMin = s.ClockSwitchOffMin = c.minute;
        // Mode and display-off time are set outside their own ranges on purpose: WithTimesInRange
        // must leave them as they are.
        s.ClockSwitchMode = 9;
        s.DisplayOffTime = 250;
        const TModuleSettings r = WithTimesInRange(s);
        for (uint8_t h : {r.SynchronStartHour, r.ClockSwitchOnHour, r.ClockSwitchOffHour})
            EXPECT_EQ(h, c.shownHour) << c.name;
        for (uint8_t m : {r.SynchronStartMin, r.ClockSwitchOnMin, r.ClockSwitchOffMin})
            EXPECT_EQ(m, c.shownMinute) << c.name;
        EXPECT_EQ(r.ClockSwitchMode, 9) << c.name << ": nothing else is touched";
        EXPECT_EQ(r.DisplayOffTime, 250) << c.name;
    }
}

// Each case changes one entry of a fixed base and checks the one field it affects; the clock
// switch ON time is then checked as a control that the rest came through unchanged.
TEST(ModuleSettingsRules, WhatATransferSendsForEachEntry)
{
    struct Case {
        const char* name;
        std::function<void(TModuleSettingsEntries&)> change;
        std::function<bool(const TModuleSettings&)> holds;
    };
    const Case cases[] = {
        {"empty display field", [](auto& e) { e.DisplayOff = ""; }, [](auto& s) { return s.DisplayOffTime == 60; }},
        {"display 300", [](auto& e) { e.DisplayOff = "300"; }, [](auto& s) { return s.DisplayOffTime == 60; }},
        {"display 0", [](auto& e) { e.DisplayOff = "0"; }, [](auto& s) { return s.DisplayOffTime == 0; }},
        {"display 255", [](auto& e) { e.DisplayOff = "255"; }, [](auto& s) { return s.DisplayOffTime == 255; }},
        {"display 256", [](auto& e) { e.DisplayOff = "256"; }, [](auto& s) { return s.DisplayOffTime == 60; }},
        {"display -1", [](auto& e) { e.DisplayOff = "-1"; }, [](auto& s) { return s.DisplayOffTime == 60; }},
        {"display a lone sign", [](auto& e) { e.DisplayOff = "+"; }, [](auto& s) { return s.DisplayOffTime == 60; }},
        {"empty delay", [](auto& e) { e.ClockSwitchDelay = ""; }, [](auto& s) { return s.ClockSwitchDelay == 0; }},
        {"delay a lone minus", [](auto& e) { e.ClockSwitchDelay = "-"; }, [](auto& s) { return s.ClockSwitchDelay == 0; }},
        {"empty on period", [](auto& e) { e.ClockSwitchOnTime = ""; }, [](auto& s) { return s.ClockSwitchOnTime == 60; }},
        {"empty off period", [](auto& e) { e.ClockSwitchOffTime = ""; }, [](auto& s) { return s.ClockSwitchOffTime == 60; }},
        {"periods as typed", [](auto& e) { e.ClockSwitchDelay = "+7"; e.ClockSwitchOnTime = "0"; e.ClockSwitchOffTime = "86400"; },
         [](auto& s) { return s.ClockSwitchDelay == 7 && s.ClockSwitchOnTime == 0 && s.ClockSwitchOffTime == 86400; }},
        {"seconds of a picker dropped", [](auto& e) { e.SynchronStart = QTime(23, 59, 45); },
         [](auto& s) { return s.SynchronStartHour == 23 && s.SynchronStartMin == 59; }},
        {"an invalid picker time is 00:00", [](auto& e) { e.ClockSwitchOff = QTime(); },
         [](auto& s) { return s.ClockSwitchOffHour == 0 && s.ClockSwitchOffMin == 0; }},
        {"mode 1", [](auto& e) { e.ClockSwitchMode = 1; }, [](auto& s) { return s.ClockSwitchMode == 1; }},
        {"no mode selected: deactivated", [](auto& e) { e.ClockSwitchMode = -1; }, [](auto& s) { return s.ClockSwitchMode == 0; }},
        {"no such mode: deactivated", [](auto& e) { e.ClockSwitchMode = 3; }, [](auto& s) { return s.ClockSwitchMode == 0; }},
        {"automatic start", [](auto& e) { e.AutoStart = true; }, [](auto& s) { return s.EnableSynchronStart == 1; }},
    };
    // The base entries differ from every default (10, 20, 30, 40), so a case that falls back to 0
    // or 60 is told apart from one that keeps the typed value.
    for (const Case& c : cases) {
        TModuleSettingsEntries e;
        e.SynchronStart = QTime(6, 30);
        e.ClockSwitchOn = QTime(7, 5);
        e.ClockSwitchOff = QTime(19, 55);
        e.ClockSwitchDelay = "10";
        e.ClockSwitchOnTime = "20";
        e.ClockSwitchOffTime = "30";
        e.DisplayOff = "40";
        e.ClockSwitchMode = 2;
        c.change(e);
        const TModuleSettings s = ModuleSettingsFromEntries(e);
        EXPECT_TRUE(c.holds(s)) << c.name;
        // The rest as entered.
        EXPECT_EQ(s.ClockSwitchOnHour, 7) << c.name;
        EXPECT_EQ(s.ClockSwitchOnMin, 5) << c.name;
    }
}

TEST_F(ModuleSettingsTest, TheSettingsAsReadAreShown)
{
    struct Case {
        const char* name;
        std::function<void(TModuleSettings&)> read;
        QTime start, on, off;
        QString mode;
        bool pickers, fields;
        QStringList captions;
        bool autoStart;
        QStringList numbers; // delay, on, off, display
    };
    // The first case is the typical content as read: mode 2 shows the period fields. The third
    // shows that mode 7 falls back to deactivated and that an EnableSynchronStart of 5 counts as
    // checked.
    const Case cases[] = {
        {"periodical", [](TModuleSettings&) {}, QTime(6, 30), QTime(7, 5), QTime(19, 55), "periodical", false, true,
         {"Delay period (sec.)", "ON period (sec.)", "OFF period (sec.)"}, true, {"16909060", "3600", "1", "60"}},
        {"clock switch", [](TModuleSettings& s) { s.ClockSwitchMode = 1; s.EnableSynchronStart = 0; }, QTime(6, 30),
         QTime(7, 5), QTime(19, 55), "Clockswitch", true, false, {"Clock switch ON", "Clock switch OFF", ""}, false,
         {"16909060", "3600", "1", "60"}},
        {"mode 7 shows deactivated", [](TModuleSettings& s) { s.ClockSwitchMode = 7; s.EnableSynchronStart = 5; },
         QTime(6, 30), QTime(7, 5), QTime(19, 55), "deactivated", false, false, {"", "", ""}, true,
         {"16909060", "3600", "1", "60"}},
        {"hour 25 and minute 61 show 00:00",
         [](TModuleSettings& s) {
             // Worked: start 25:61 shows 00:00; on hour 24 becomes 0 with minute 5 kept, so 00:05;
             // off minute 60 becomes 0 with hour 19 kept, so 19:00.
             s.SynchronStartHour = 25;
             s.SynchronStartMin = 61;
             s.ClockSwitchOnHour = 24;
             s.ClockSwitchOffMin = 60;
             s.ClockSwitchDelay = 0;
             s.ClockSwitchOffTime = 120;
             s.DisplayOffTime = 255;
         },
         QTime(0, 0), QTime(0, 5), QTime(19, 0), "periodical", false, true,
         {"Delay period (sec.)", "ON period (sec.)", "OFF period (sec.)"}, true, {"0", "3600", "120", "255"}},
    };
    for (const Case& c : cases) {
        // The typical settings are put back before each case's change, so a change made by one
        // case never carries over into the next.
        line.module.configure([&](Content& m) {
            m.Settings = SimulatedModule::typicalContent().Settings;
            c.read(m.Settings);
        });
        prompts.recorded.clear();
        ModalDriver driver;
        // The step runs on the window that ChangeModuleSettings shows modally; the cast fails and
        // the case stops if another window came up.
        driver.then([&](QWidget* window) {
            auto* d = qobject_cast<TModuleSettingsDialog*>(window);
            EXPECT_NE(d, nullptr) << c.name;
            if (!d)
                return;
            // The read's message came before the dialog.
            EXPECT_EQ(prompts.messageTexts(), QStringList{"Settings have been read!"}) << c.name;
            EXPECT_EQ(d->SynchronStartTimePicker->time(), c.start) << c.name;
            EXPECT_EQ(d->ClockSwitchOnTimePicker->time(), c.on) << c.name;
            EXPECT_EQ(d->ClockSwitchOffTimePicker->time(), c.off) << c.name;
            // Hours, minutes and seconds, in the digits of the picker's language.
            EXPECT_EQ(d->ClockSwitchOnTimePicker->text(),
                      d->ClockSwitchOnTimePicker->locale().toString(c.on, QStringLiteral("HH:mm:ss")))
                << c.name;
            EXPECT_EQ(d->ClockSwitchModeComboBox->currentText(), c.mode) << c.name;
            EXPECT_EQ(d->ClockSwitchOnTimePicker->isVisible(), c.pickers) << c.name;
            EXPECT_EQ(d->ClockSwitchOffTimePicker->isVisible(), c.pickers) << c.name;
            EXPECT_EQ(d->ClockSwitchDelayEdit->isVisible(), c.fields) << c.name;
            EXPECT_EQ(d->ClockSwitchOnTimeEdit->isVisible(), c.fields) << c.name;
            EXPECT_EQ(d->ClockSwitchOffTimeEdit->isVisible(), c.fields) << c.name;
            EXPECT_EQ((QStringList{d->ClockSwitchLabel1->text(), d->ClockSwitchLabel2->text(), d->ClockSwitchLabel3->text()}),
                      c.captions) << c.name;
            EXPECT_EQ(d->AutoStartCheckBox->isChecked(), c.autoStart) << c.name;
            EXPECT_EQ((QStringList{d->ClockSwitchDelayEdit->text(), d->ClockSwitchOnTimeEdit->text(),
                                   d->ClockSwitchOffTimeEdit->text(), d->DisplayOffEdit->text()}),
                      c.numbers) << c.name;
            // CANCEL closes the dialog, which lets ChangeModuleSettings return to the next line.
            d->CancelButton->click();
        });
        dialog.ChangeModuleSettings(line.port, byteOrder());
        // No queued step left means the dialog really was shown; a failed read would leave the
        // step pending.
        EXPECT_EQ(driver.pending(), 0) << c.name << ": the dialog was shown";
        EXPECT_TRUE(driver.unexpected.isEmpty()) << c.name;
        EXPECT_TRUE(requestsOfType(25).empty()) << c.name << ": CANCEL sends nothing";
    }
}

TEST_F(ModuleSettingsTest, ThePayloadOfATransferByteForByte)
{
    using Edit = std::function<void(TModuleSettingsDialog*)>;
    // Clears the field and then types the text key by key, so the field's key filtering applies as
    // it would to a user; an empty text only clears.
    auto type = [](QLineEdit* field, const char* text) {
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(text));
    };
    struct Case {
        const char* name;
        bool littleEndian;
        std::function<void(TModuleSettings&)> read;
        Edit edit;
        Bytes sent;
    };
    const Case cases[] = {
        {"unchanged", false, nullptr, nullptr, typicalTransfer},
        {"empty display field sends 60", false, nullptr, [&](auto* d) { type(d->DisplayOffEdit, ""); }, typicalTransfer},
        {"display 300 sends 60", false, nullptr, [&](auto* d) { type(d->DisplayOffEdit, "300"); }, typicalTransfer},
        {"display 0 sends 0", false, nullptr, [&](auto* d) { type(d->DisplayOffEdit, "0"); }, with(typicalTransfer, {{9, 0}})},
        {"display 17", false, nullptr, [&](auto* d) { type(d->DisplayOffEdit, "17"); }, with(typicalTransfer, {{9, 17}})},
        {"typing -15 leaves 15", false, nullptr, [&](auto* d) { type(d->ClockSwitchDelayEdit, "-15"); },
         with(typicalTransfer, {{10, 0}, {11, 0}, {12, 0}, {13, 15}})},
        {"letters are not taken", false, nullptr, [&](auto* d) { type(d->ClockSwitchOnTimeEdit, "1x2"); },
         with(typicalTransfer, {{14, 0}, {15, 0}, {16, 0}, {17, 12}})},
        {"empty periods: delay 0, on and off 60", false, nullptr,
         [&](auto* d) {
             type(d->ClockSwitchDelayEdit, "");
             type(d->ClockSwitchOnTimeEdit, "");
             type(d->ClockSwitchOffTimeEdit, "");
         },
         with(typicalTransfer, {{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 60}, {18, 0}, {19, 0}, {20, 0}, {21, 60}})},
        {"mode 7 read, list untouched: 0", false, [](TModuleSettings& s) { s.ClockSwitchMode = 7; }, nullptr,
         with(typicalTransfer, {{8, 0}})},
        {"mode chosen in the list", false, nullptr,
         [](auto* d) {
             d->ClockSwitchModeComboBox->setCurrentIndex(1);
             // setCurrentIndex alone does not run the handler here, so the test calls it as the
             // list's selection would.
             d->ClockSwitchModeComboBoxSelect(1);
         },
         with(typicalTransfer, {{8, 1}})},
        {"automatic start off, pickers moved", false, nullptr,
         [](auto* d) {
             d->AutoStartCheckBox->setChecked(false);
             d->SynchronStartTimePicker->setTime(QTime(23, 59, 45));
             d->ClockSwitchOffTimePicker->setTime(QTime(0, 1, 0));
         },
         with(typicalTransfer, {{1, 59}, {2, 23}, {3, 0}, {6, 1}, {7, 0}})},
        {"hour 25 minute 61 read go out as 00:00", false,
         [](TModuleSettings& s) {
             s.SynchronStartHour = 25;
             s.SynchronStartMin = 61;
         },
         nullptr, with(typicalTransfer, {{1, 0}, {2, 0}})},
        {"a little-endian module", true, nullptr, nullptr,
         with(typicalTransfer, {{10, 0x04}, {11, 0x03}, {12, 0x02}, {13, 0x01}, {14, 0x10}, {15, 0x0E}, {16, 0}, {17, 0},
                                {18, 0x01}, {19, 0}, {20, 0}, {21, 0}})},
    };
    for (const Case& c : cases) {
        line.module.configure([&](Content& m) {
            // DeviceType 4 makes the simulated module little-endian and 3 big-endian, as the last
            // case's reversed period bytes show.
            m.ModuleID.DeviceType = c.littleEndian ? 4 : 3;
            m.Settings = SimulatedModule::typicalContent().Settings;
            if (c.read)
                c.read(m.Settings);
        });
        line.module.clearRequests();
        prompts.recorded.clear();
        ModalDriver driver;
        driver.then([&](QWidget* window) {
            auto* d = static_cast<TModuleSettingsDialog*>(window);
            if (c.edit)
                c.edit(d);
            // A real mouse click on UPLOAD, unlike click(), goes through the widget's event
            // handling.
            QTest::mouseClick(d->UploadButton, Qt::LeftButton);
            // The dialog must still be open after a transfer so that settings can be changed and
            // sent again.
            EXPECT_TRUE(d->isVisible()) << c.name << ": the dialog stays open";
            d->CancelButton->click();
        });
        dialog.ChangeModuleSettings(line.port, byteOrder());
        EXPECT_EQ(driver.pending(), 0) << c.name;
        // Exactly one transfer per case, byte for byte; a second UPLOAD or a send on CANCEL would
        // show up here.
        EXPECT_EQ(requestsOfType(25), std::vector<Bytes>{c.sent}) << c.name;
        EXPECT_EQ(prompts.messageTexts(), (QStringList{"Settings have been read!", "Settings have been transferred!"}))
            << c.name;
    }
}

TEST_F(ModuleSettingsTest, TransferAgainAfterAChange)
{
    ModalDriver driver;
    driver.then([&](QWidget* window) {
        auto* d = static_cast<TModuleSettingsDialog*>(window);
        d->UploadButton->click();
        d->DisplayOffEdit->setText(QStringLiteral("0"));
        d->UploadButton->click();
        d->CancelButton->click();
    });
    dialog.ChangeModuleSettings(line.port, byteOrder());
    // The second transfer differs from the first only in byte 9, the display-off time typed in
    // between.
    EXPECT_EQ(requestsOfType(25), (std::vector<Bytes>{typicalTransfer, with(typicalTransfer, {{9, 0}})}));
    EXPECT_EQ(line.module.content().Settings.DisplayOffTime, 0);
    // What the dialog keeps is what it read.
    EXPECT_EQ(dialog.Settings.DisplayOffTime, 60);
}

TEST_F(ModuleSettingsTest, AFailedReadIsShownAndTheDialogDoesNotOpen)
{
    // The read timeout is set to the silence timeout, so the read gives up once the silent module
    // has not answered in that time.
    line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    line.module.setFault(ModuleFault::Silence);
    ModalDriver driver;
    dialog.ChangeModuleSettings(line.port, byteOrder());
    // No window reached the driver, so the dialog was never shown after the failed read.
    EXPECT_TRUE(driver.handled.isEmpty());
    EXPECT_TRUE(driver.unexpected.isEmpty());
    EXPECT_EQ(prompts.messageTexts(),
              QStringList{"No response! Is the Instrument connected, picked the Right COM port? Is the Cable OK?"});
    EXPECT_TRUE(requestsOfType(25).empty());
}

TEST_F(ModuleSettingsTest, AFailedTransferIsShownAndTheDialogStaysOpen)
{
    // The module answers the transfer with a reply the dialog does not accept, so the transfer is
    // reported as failed.
    line.module.setHandler(25, [](const Bytes&, Content&) { return std::optional<SimulatedReply>(SimulatedReply{{11, 1}, true}); });
    ModalDriver driver;
    bool openAfter = false;
    driver.then([&](QWidget* window) {
        auto* d = static_cast<TModuleSettingsDialog*>(window);
        d->UploadButton->click();
        // Taken before CANCEL: a failed transfer must leave the dialog open.
        openAfter = d->isVisible();
        d->CancelButton->click();
    });
    dialog.ChangeModuleSettings(line.port, byteOrder());
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(prompts.messageTexts(), (QStringList{"Settings have been read!", "Unexpected response!"}));
}

TEST_F(ModuleSettingsTest, Looks)
{
    // Checked on the dialog as constructed, before any read, so these texts and the palette come
    // from the dialog's own setup.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Module Settings"));
    EXPECT_EQ(dialog.AutoStartCheckBox->text(), QStringLiteral("Automatic start"));
    EXPECT_EQ(dialog.SynchronStartLabel->text(), QStringLiteral("Synchronised start at:"));
    EXPECT_EQ(dialog.ClockSwitchModeLabel->text(), QStringLiteral("Clock switch mode"));
    EXPECT_EQ(dialog.DisplayOffLabel->text(), QStringLiteral("Display off [sec.]"));
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("CANCEL"));
    QStringList modes;
    for (int i = 0; i < dialog.ClockSwitchModeComboBox->count(); ++i)
        modes << dialog.ClockSwitchModeComboBox->itemText(i);
    EXPECT_EQ(modes, (QStringList{"deactivated", "Clockswitch", "periodical"}));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(255, 255, 102));
    // Every caption fits before the column of pickers and fields.
    for (QLabel* label : {dialog.SynchronStartLabel, dialog.ClockSwitchModeLabel, dialog.DisplayOffLabel})
        EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(label->text()), dialog.SynchronStartTimePicker->x())
            << label->objectName().toStdString();

    // Mode 2 gives the layout with the period fields and mode 1 the one with the time pickers;
    // both are measured and saved as screenshots.
    for (uint8_t mode : {uint8_t(2), uint8_t(1)}) {
        line.module.configure([&](Content& m) { m.Settings.ClockSwitchMode = mode; });
        ModalDriver driver;
        QString screenshot;
        driver.then([&](QWidget* window) {
            auto* d = static_cast<TModuleSettingsDialog*>(window);
            for (QLabel* label : {d->ClockSwitchLabel1, d->ClockSwitchLabel2, d->ClockSwitchLabel3})
                EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(label->text()), d->ClockSwitchOnTimePicker->x())
                    << label->text().toStdString();
            // The screenshot name tells the two layouts apart; an empty returned path fails the
            // test below.
            screenshot = SaveScreenshot(window, mode == 2 ? QStringLiteral("ModuleSettingsDialog")
                                                          : QStringLiteral("ModuleSettingsDialog_Clockswitch"));
            d->CancelButton->click();
        });
        dialog.ChangeModuleSettings(line.port, byteOrder());
        EXPECT_FALSE(screenshot.isEmpty());
    }
}

// Return in a number field neither cancels the dialog nor sends anything: the dialog, which has no
// default button, stays open with what was typed, and UPLOAD then sends it.
TEST_F(ModuleSettingsTest, ReturnInANumberFieldKeepsTheDialogAndTheTypedValue)
{
    // Runs once for each of the four number fields through a pointer to member, so the same steps
    // apply to each.
    for (QLineEdit* TModuleSettingsDialog::*field :
         {&TModuleSettingsDialog::DisplayOffEdit, &TModuleSettingsDialog::ClockSwitchDelayEdit,
          &TModuleSettingsDialog::ClockSwitchOnTimeEdit, &TModuleSettingsDialog::ClockSwitchOffTimeEdit}) {
        line.module.clearRequests();
        prompts.recorded.clear();
        TReturnOutcome outcome;
        QString name;
        ModalDriver driver;
        driver.then([&](QWidget* window) {
            auto* d = static_cast<TModuleSettingsDialog*>(window);
            name = (d->*field)->objectName();
            // TypeAndReturn reports whether the dialog is still open and what the field holds
            // after Return was pressed.
            outcome = TypeAndReturn(d, d->*field, QStringLiteral("45"));
            EXPECT_TRUE(requestsOfType(25).empty()) << name.toStdString() << ": nothing is sent";
            // UPLOAD and CANCEL are clicked only when the dialog is still open; if Return closed
            // it, outcome.open fails below.
            if (d->isVisible()) {
                QTest::mouseClick(d->UploadButton, Qt::LeftButton);
                d->CancelButton->click();
            }
        });
        dialog.ChangeModuleSettings(line.port, byteOrder());
        EXPECT_TRUE(outcome.open) << name.toStdString();
        EXPECT_EQ(outcome.text, QStringLiteral("45")) << name.toStdString();
        EXPECT_TRUE(driver.unexpected.isEmpty()) << name.toStdString();
        EXPECT_EQ(prompts.messageTexts(), (QStringList{"Settings have been read!", "Settings have been transferred!"}))
            << name.toStdString();
        // Only the display-off field maps "45" to a single byte; the other fields take four bytes,
        // so their payload is not compared.
        if (field == &TModuleSettingsDialog::DisplayOffEdit) {
            EXPECT_EQ(requestsOfType(25), std::vector<Bytes>{with(typicalTransfer, {{9, 45}})});
        }
    }
}

// A number field keeps a refused key out from the first key typed after the dialog shows: a letter after
// the number, or over the number selected, leaves it as it was.
TEST_F(ModuleSettingsTest, ANumberFieldKeepsARefusedKeyOutFromTheFirstKey)
{
    for (QLineEdit* TModuleSettingsDialog::*field :
         {&TModuleSettingsDialog::DisplayOffEdit, &TModuleSettingsDialog::ClockSwitchDelayEdit,
          &TModuleSettingsDialog::ClockSwitchOnTimeEdit, &TModuleSettingsDialog::ClockSwitchOffTimeEdit}) {
        for (const bool selected : {false, true}) {
            QString shown, before;
            ModalDriver driver;
            driver.then([&](QWidget* window) {
                auto* d = static_cast<TModuleSettingsDialog*>(window);
                QLineEdit* e = d->*field;
                // The dialog is made the active window so that focus and the key presses really
                // reach the field.
                QApplication::setActiveWindow(d);
                e->setFocus(Qt::TabFocusReason);
                before = e->text();
                if (selected)
                    e->selectAll();
                else
                    e->end(false);
                QTest::keyClick(e, 'x');
                shown = e->text();
                d->CancelButton->click();
            });
            dialog.ChangeModuleSettings(line.port, byteOrder());
            // The field must hold a number as read, or the check that the letter left it unchanged
            // would prove nothing.
            EXPECT_FALSE(before.isEmpty());
            EXPECT_EQ(shown, before) << (selected ? "over the selected number" : "after the number");
        }
    }
}
