// The ZigBee panel: the instruments of a simulated coordinator on a pty line, chosen and selected.
#include "TZigBeeControlPanel.h"

#include "CoordinatorLine.h"
#include "KeyboardWalk.h"
#include "PtyPair.h"
#include "Screenshot.h"
#include "SimulatedZigBeeCoordinator.h"
#include "TestEnvironment.h"
#include "ZEMT_Access.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

using Instrument = SimulatedZigBeeCoordinator::Instrument;

// These are test instruments; the cases below treat a last field of 0x030C0A as the version this
// program provides and 0x030C0B as a later one.
const Instrument first{0x1234, 2, 3, 7, 12345, 0x030C0A};
const Instrument second{0x0042, 2, 4, 9, 4711, 0x030C0B};

} // namespace

TEST(ZigBeeControlPanel, HasTheNamedControls)
{
    TZigBeeControlPanel panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("ZigBeeControlPanel"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("ZigBeeControlPanel"));
    for (const char* name : {"Label1", "ChannelSelectionComboBox", "OKButton", "CancelButton"})
        EXPECT_NE(panel.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(panel.OKButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(panel.CancelButton->text(), QStringLiteral("CANCEL"));
    // The colour set in the constructor, read back as red, green and blue.
    EXPECT_EQ(panel.palette().color(QPalette::Window), QColor(255, 255, 102));
}

TEST(ZigBeeControlPanel, ChoosingAnInstrumentSelectsItsChannel)
{
    CoordinatorLine line;
    // The second entry matches second except for a last field of 0x030C0A, so choosing it is not
    // refused as needing a later program.
    line.coordinator.setInstruments({first, {0x0042, 2, 4, 9, 4711, 0x030C0A}});
    TZigBeeControlPanel panel;
    QStringList shown;
    QTimer::singleShot(0, &panel, [&] {
        for (int i = 0; i < panel.ChannelSelectionComboBox->count(); ++i)
            shown << panel.ChannelSelectionComboBox->itemText(i);
        // The first entry is offered before the user chooses.
        EXPECT_EQ(panel.ChannelSelectionComboBox->currentIndex(), 0);
        panel.ChannelSelectionComboBox->setCurrentIndex(1);
        panel.OKButton->click();
    });
    TZigBeeChannelInfo info;
    // 0 means the channel was selected, and info holds the chosen entry.
    EXPECT_EQ(panel.ZigBeeSelectChannel(line.port, info), 0);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ZEMT V2.0, SN: 12345, SV: 7"),
                                  QStringLiteral("ZEMT32 V1.0, SN: 4711, SV: 9")}));
    EXPECT_EQ(info.ShortAddress, 0x0042);
    EXPECT_EQ(line.coordinator.selectedChannel(), 0x0042);

    // The route now reaches the instrument behind the coordinator.
    TZEMT_ModuleID id;
    uint8_t result = 0xFF;
    // With the channel set, a module request on the same port is answered by the chosen
    // instrument, so its device number 4711 comes back.
    CmdGetModuleID(true, line.port, id, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(id.DeviceType, 4);
    EXPECT_EQ(id.DeviceNumber, 4711);

    // Closing selects address 0 on the coordinator.
    EXPECT_EQ(panel.ZigBeeCloseChannel(line.port), 0);
    EXPECT_EQ(line.coordinator.selectedChannel(), 0);
}

// The keyboard's way: an arrow key in the list, then Return, chooses the instrument shown, as OK does.
TEST(ZigBeeControlPanel, ReturnOnTheListChoosesTheInstrumentShown)
{
    CoordinatorLine line;
    line.coordinator.setInstruments({first, {0x0042, 2, 4, 9, 4711, 0x030C0A}});
    TZigBeeControlPanel panel;
    bool stayed = false;
    QTimer::singleShot(0, &panel, [&] {
        // Key events need an active window and a focused combo box to reach the list.
        QApplication::setActiveWindow(&panel);
        panel.ChannelSelectionComboBox->setFocus(Qt::TabFocusReason);
        // Down moves from the first entry to the second; Return then presses OK, the default
        // button.
        TypeKey(&panel, Qt::Key_Down);
        TypeKey(&panel, Qt::Key_Return);
        // If the dialog is still visible, Return did not close it; it is closed here so that exec
        // returns and the test fails instead of hanging.
        stayed = panel.isVisible();
        if (stayed)
            panel.reject();
    });
    TZigBeeChannelInfo info;
    EXPECT_EQ(panel.ZigBeeSelectChannel(line.port, info), 0);
    EXPECT_FALSE(stayed);
    EXPECT_EQ(info.ShortAddress, 0x0042);
    EXPECT_EQ(line.coordinator.selectedChannel(), 0x0042);
}

TEST(ZigBeeControlPanel, CancelAndLaterVersionsSelectNothing)
{
    struct Case {
        const char* name;
        uint32_t requested;
        bool ok;
        uint8_t result;
        bool selected;
    };
    // The three cases are cancel, a requested version above this program's, and one equal to it.
    const Case cases[] = {
        {"cancel", 0x030C0A, false, 0, false},
        {"requires a later program", 0x030C0B, true, 34, false},
        {"requires exactly this program", 0x030C0A, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorLine line;
        Instrument i = first;
        i.RequestedVersion = c.requested;
        line.coordinator.setInstruments({i});
        TZigBeeControlPanel panel;
        QTimer::singleShot(0, &panel, [&] { (c.ok ? panel.OKButton : panel.CancelButton)->click(); });
        TZigBeeChannelInfo info;
        // A marker that shows whether ChannelInfo was written: cancel keeps it, while both OK
        // cases overwrite it, even the refused one.
        info.ShortAddress = 0x7777;
        EXPECT_EQ(panel.ZigBeeSelectChannel(line.port, info), c.result);
        // Only the accepted case sends a selection to the coordinator.
        EXPECT_EQ(line.coordinator.selections().size(), c.selected ? 1u : 0u);
        EXPECT_EQ(info.ShortAddress, c.ok ? 0x1234 : 0x7777);
    }
}

TEST(ZigBeeControlPanel, NoInstrumentsShowsNoDialog)
{
    CoordinatorLine line;
    TZigBeeControlPanel panel;
    bool shown = false;
    // Should the panel ever show, this closes it so the test ends and fails rather than hangs.
    QTimer guard;
    guard.setInterval(50);
    QObject::connect(&guard, &QTimer::timeout, &panel, [&] {
        if (panel.isVisible()) {
            shown = true;
            panel.reject();
        }
    });
    guard.start();
    TZigBeeChannelInfo info;
    // With no instruments, the list request itself fails with 28, so no dialog is shown.
    EXPECT_EQ(panel.ZigBeeSelectChannel(line.port, info), 28);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(panel.isVisible());
}

TEST(ZigBeeControlPanel, CloseChannelSelectsAddressZero)
{
    CoordinatorLine line;
    TZigBeeControlPanel panel;
    EXPECT_EQ(panel.ZigBeeCloseChannel(line.port), 0);
    // The close is the first request the coordinator sees, and its bytes are checked as sent.
    EXPECT_EQ(line.coordinator.requests().at(0), (std::vector<uint8_t>{0xC2, 0, 0}));
}

TEST(ZigBeeControlPanel, Screenshot)
{
    CoordinatorLine line;
    line.coordinator.setInstruments({first, second});
    TZigBeeControlPanel panel;
    QString shot;
    QTimer::singleShot(0, &panel, [&] {
        // The screenshot is taken while exec runs, so the picture shows the filled list.
        shot = SaveScreenshot(&panel, QStringLiteral("ZigBeeControlPanel"));
        // The picture is of the two instruments behind the coordinator, the first one offered.
        EXPECT_EQ(panel.Label1->text(), QStringLiteral("Select instrument"));
        EXPECT_EQ(panel.ChannelSelectionComboBox->count(), 2);
        EXPECT_EQ(panel.ChannelSelectionComboBox->currentText(), QStringLiteral("ZEMT V2.0, SN: 12345, SV: 7"));
        EXPECT_EQ(panel.ChannelSelectionComboBox->itemText(1), QStringLiteral("ZEMT32 V1.0, SN: 4711, SV: 9"));
        panel.reject();
    });
    TZigBeeChannelInfo info;
    // The result is not checked; the dialog is shown only for the picture.
    panel.ZigBeeSelectChannel(line.port, info);
    EXPECT_FALSE(shot.isEmpty());
}
