// The phone book dialog: editing the connections and dialling, hanging up, through a simulated modem on
// a pty line.
#include "TConnectionPanel.h"

#include "TestFileWriting.h"
#include "ModemTestLines.h"
#include "PtyPair.h"
#include "QuickModemTimings.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "SimulatedModem.h"
#include "TModemParameterPanel.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "WindowSystemInput.h"
#include "ExchangeBusy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

} // namespace

// Checks that the dialog builds its controls under the names that findChild looks up. The command
// and response fields must be read-only, and the dial button must carry its label.
TEST(ConnectionPanel, HasTheNamedControls)
{
    TConnectionPanel panel;
    for (const char* name : {"SelectionBox", "DialNumberEdit", "CommandEdit", "ResponseEdit", "TestModeCheckBox",
                             "NewButton", "RemoveButton", "ModemButton", "DialButton"})
        EXPECT_NE(panel.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_TRUE(panel.CommandEdit->isReadOnly());
    EXPECT_TRUE(panel.ResponseEdit->isReadOnly());
    EXPECT_EQ(panel.DialButton->text(), QStringLiteral("DIAL"));
}

// The phone book file gets two records before the dialog opens. The work runs in a zero-delay
// timer, so it happens inside exec's event loop. The checks on the files come after exec returns,
// once the dialog has closed.
TEST(ConnectionPanel, EditsThePhoneBookAndSavesItOnClose)
{
    ModemSetup s;
    WriteTestFile(s.env.path(QStringLiteral("Connections")), PhoneBookRecord("A", "1") + PhoneBookRecord("B", "2"));
    ScriptedPrompts prompts;
    TConnectionPanel panel;
    panel.ApplicationDirectory = s.folder();
    QTimer::singleShot(0, &panel, [&] {
        EXPECT_EQ(panel.windowTitle(), QStringLiteral("Standard Modem 56k"));
        ASSERT_EQ(panel.SelectionBox->count(), 2);
        // Loading the book chooses nothing: the box has no current entry until one is selected.
        EXPECT_EQ(panel.SelectionBox->currentIndex(), -1);
        // ADD: both answers given, then one cancelled at the number.
        prompts.inputAnswers.append({QStringLiteral("C"), QString(300, QLatin1Char('7')), QStringLiteral("D")});
        panel.NewButtonClick();
        panel.NewButtonClick();
        // This is the two loaded records plus "C"; "D" was never added, because its number prompt
        // was cancelled.
        EXPECT_EQ(panel.SelectionBox->count(), 3);
        // Choose B, then remove A: B stays the chosen connection.
        panel.SelectionBoxSelect(1);
        EXPECT_EQ(panel.DialNumberEdit->text(), QStringLiteral("2"));
        // Removal acts on the box's current index (A), not on CurrentConnection. B then moves from
        // index 1 to 0, and CurrentConnection follows it to 0.
        panel.SelectionBox->setCurrentIndex(0);
        panel.RemoveButtonClick();
        EXPECT_EQ(panel.CurrentConnection, 0);
        // Removing the chosen one leaves nothing chosen.
        panel.SelectionBox->setCurrentIndex(0);
        panel.RemoveButtonClick();
        EXPECT_EQ(panel.CurrentConnection, -1);
        EXPECT_TRUE(panel.DialNumberEdit->text().isEmpty());
        panel.reject();
    });
    panel.exec();
    // A rejected dialog still writes the changed book. Only C is left, and the 300 digits typed
    // for its number come back as 255.
    EXPECT_EQ(ReadFileBytes(s.env.path(QStringLiteral("Connections"))), PhoneBookRecord("C", QByteArray(255, '7')));
    EXPECT_EQ(ReadFileBytes(s.env.path(QStringLiteral("Modem"))).size(), 1028);
    ASSERT_GE(prompts.recorded.size(), 2);
    EXPECT_EQ(prompts.recorded[0].caption, QStringLiteral("Modem Connection"));
    EXPECT_EQ(prompts.recorded[0].text, QStringLiteral("Enter location"));
    EXPECT_EQ(prompts.recorded[1].text, QStringLiteral("Enter dial number"));

    // Shown again without changes, the phone book file is left alone.
    QFile::remove(s.env.path(QStringLiteral("Connections")));
    QTimer::singleShot(0, &panel, [&] { panel.reject(); });
    panel.exec();
    EXPECT_FALSE(QFile::exists(s.env.path(QStringLiteral("Connections"))));
}

TEST(ConnectionPanel, ModemButtonEditsTheModemAndTheCaptionFollows)
{
    ModemSetup s;
    ScriptedPrompts prompts;
    prompts.buttonAnswers.enqueue(pbNo);
    TModemParameterPanel parameters;
    TConnectionPanel panel(nullptr, &parameters);
    panel.ApplicationDirectory = s.folder();
    QTimer::singleShot(0, &panel, [&] {
        // ModemButtonClick opens the parameter dialog modally, so the edit has to be queued to run
        // inside that dialog's own loop. The outer lambda resumes only after OK has closed it.
        QTimer::singleShot(0, &parameters, [&] {
            parameters.NameEdit->setText(QStringLiteral("Lab modem"));
            parameters.OKButton->click();
        });
        panel.ModemButtonClick();
        EXPECT_EQ(panel.windowTitle(), QStringLiteral("Lab modem"));
        panel.reject();
    });
    panel.exec();
    // Reading the parameters back from the folder shows that the new name was stored by the time
    // the panel closed.
    TModem saved;
    LoadModemParameters(s.folder(), saved);
    EXPECT_EQ(saved.Name, QByteArray("Lab modem"));
}

TEST(ConnectionPanel, Dialling)
{
    using Outcome = SimulatedModem::DialOutcome;
    struct Case {
        const char* name;
        QByteArray dialIn;
        Outcome outcome;
        bool silentModem;
        int result;
        std::vector<std::string> commands;
    };
    // Each case gives the modem file's dial sequence and what the simulated modem should receive.
    // Every entry before atdt is sent as it stands, and atdt gets the book's number appended, e.g.
    // "atdt" becomes "atdt0123". A sequence of atdt alone sends nothing, and a silent modem gets
    // its setup commands but never the dial.
    const Case cases[] = {
        {"connects", "at&f; atq0; atv1; atm1; atx3; atdt;", Outcome::Connect, false, QDialog::Accepted,
         {"at&f", "atq0", "atv1", "atm1", "atx3", "atdt0123"}},
        {"no carrier", "at&f; atq0; atdt;", Outcome::NoCarrier, false, TConnectionPanel::ModalAbort,
         {"at&f", "atq0", "atdt0123"}},
        {"no answer to the dial command", "at&f; atq0; atdt;", Outcome::Silent, false, TConnectionPanel::ModalAbort,
         {"at&f", "atq0", "atdt0123"}},
        {"the dial command alone never dials", "atdt;", Outcome::Connect, false, TConnectionPanel::ModalAbort, {}},
        {"the answer just before the dial command comes too late", "atz; atdt;", Outcome::Connect, false,
         TConnectionPanel::ModalAbort, {"atz"}},
        {"a silent modem is never dialled", "at&f; atq0; atdt;", Outcome::Connect, true, TConnectionPanel::ModalAbort,
         {"at&f", "atq0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemSetup s;
        s.modemFile(c.dialIn, 3);
        WriteTestFile(s.env.path(QStringLiteral("Connections")), PhoneBookRecord("Hut", "0123"));
        s.modem.setDialOutcome(c.outcome, 60ms);
        s.modem.setSilent(c.silentModem);
        TConnectionPanel panel;
        panel.ApplicationDirectory = s.folder();
        panel.ComPort = s.handle;
        panel.Timings = QuickModemTimings();
        QTimer::singleShot(0, &panel, [&] {
            // Choosing entry 0 makes Hut the connection; the click then dials inside the exec
            // loop, and the dialog ends itself with Accepted or ModalAbort.
            panel.SelectionBoxSelect(0);
            panel.DialButton->click();
        });
        EXPECT_EQ(panel.exec(), c.result);
        // Commands may still be arriving when exec returns, so the test waits up to 500 ms for the
        // expected count before comparing.
        s.modem.waitForCommands(c.commands.size(), 500ms);
        EXPECT_EQ(s.modem.commands(), c.commands);
        // Only a connection leaves the last exchange on show: the dial command with its number,
        // and the modem's CONNECT reply.
        if (c.result == QDialog::Accepted) {
            EXPECT_EQ(s.modem.dialledNumber(), "0123");
            EXPECT_EQ(panel.CommandEdit->text(), QStringLiteral("atdt0123"));
            EXPECT_EQ(panel.ResponseEdit->text(), QStringLiteral("CONNECT 9600"));
        }
    }
}

// The panel dials inside the program's exchange, whose waits let the loop run. Closing the panel then (its
// title bar's close button) stops the dialling where it waits for the modem - a dial command that would
// be retried for two minutes - and the panel ends without a connection. (The close used to wait for the
// dialling to run out.)
TEST(ConnectionPanel, ClosingThePanelStopsTheDialling)
{
    ModemSetup s;
    s.modemFile("at&f; atq0; atdt;", 120);
    WriteTestFile(s.env.path(QStringLiteral("Connections")), PhoneBookRecord("Hut", "0123"));
    s.modem.setDialOutcome(SimulatedModem::DialOutcome::Silent, 60ms);
    TConnectionPanel panel;
    panel.ApplicationDirectory = s.folder();
    panel.ComPort = s.handle;
    panel.Timings = QuickModemTimings();
    // A one-second read timeout, with a dial that is never answered, keeps the dialling waiting in
    // reads, which is where the close has to reach it.
    panel.Timings.ReadTotalTimeoutConstant = 1000;
    const TExchangeWaits waits;
    const TExchangeBusy exchange;
    QTimer::singleShot(0, &panel, [&] {
        panel.SelectionBoxSelect(0);
        // The click is queued again so that this lambda returns and the polling timer starts; a
        // direct click would block here until the dialling ran out.
        QTimer::singleShot(0, &panel, [&] { panel.DialButton->click(); });
        // Once the dial command is out, the user closes the panel.
        auto* closer = new QTimer(&panel);
        QObject::connect(closer, &QTimer::timeout, &panel, [&, closer] {
            const auto commands = s.modem.commands();
            // Polls every 5 ms until the last command received is the dial with the number, so the
            // close hits the dial and not the setup commands.
            if (!commands.empty() && commands.back() == "atdt0123") {
                closer->stop();
                // The close goes through the window system, as the title bar's button would,
                // rather than through reject.
                QueueWindowSystemClose(&panel);
            }
        });
        closer->start(5);
    });
    // The dialling would take two minutes to run out; half of that after the close tells it ran on.
    bool ranOn = false;
    QTimer ranOnGuard;
    ranOnGuard.setSingleShot(true);
    QObject::connect(&ranOnGuard, &QTimer::timeout, [&] { ranOn = true; });
    // A single-shot guard of 60 seconds: if it fires before exec returns, the dialling outlived
    // the close.
    ranOnGuard.start(60000);
    EXPECT_NE(panel.exec(), QDialog::Accepted);
    EXPECT_FALSE(ranOn) << "the dialling ran on after the panel was closed";
    // No command follows the dial, so closing the panel sends no hang-up.
    EXPECT_EQ(s.modem.commands(), (std::vector<std::string>{"at&f", "atq0", "atdt0123"}));
    EXPECT_FALSE(panel.isVisible());
    // Stopping the dial must not leave a cancel request standing for later waits.
    EXPECT_FALSE(BlockingWait::CancelRequested());
}

// Three cases: -1 chooses nothing, 0 is "Nowhere" with an empty number, and 1 is "Hut" but with no
// valid port. In each, the click must return with the dialog still open and nothing sent to the
// modem.
TEST(ConnectionPanel, DialDoesNothingWithoutAChosenNumberOrPort)
{
    ModemSetup s;
    WriteTestFile(s.env.path(QStringLiteral("Connections")), PhoneBookRecord("Nowhere", "") + PhoneBookRecord("Hut", "0123"));
    for (int chosen : {-1, 0, 1}) {
        SCOPED_TRACE(chosen);
        TConnectionPanel panel;
        panel.ApplicationDirectory = s.folder();
        panel.ComPort = chosen == 1 ? InvalidPortHandle : s.handle;
        bool stillOpen = false;
        QTimer::singleShot(0, &panel, [&] {
            if (chosen >= 0)
                panel.SelectionBoxSelect(chosen);
            panel.DialButton->click();
            // Read straight after the click, before reject, so it tells whether the click itself
            // closed the dialog.
            stillOpen = panel.isVisible();
            panel.reject();
        });
        panel.exec();
        EXPECT_TRUE(stillOpen);
    }
    EXPECT_TRUE(s.modem.commands().empty());
}

TEST(ConnectionPanel, DisconnectEscapesAndHangsUp)
{
    ModemSetup s;
    s.modemFile("at&f; atq0; atdt;", 3);
    WriteTestFile(s.env.path(QStringLiteral("Connections")), PhoneBookRecord("Hut", "0123"));
    TConnectionPanel panel;
    panel.ApplicationDirectory = s.folder();
    panel.ComPort = s.handle;
    panel.Timings = QuickModemTimings();
    QTimer::singleShot(0, &panel, [&] {
        panel.SelectionBoxSelect(0);
        panel.DialButton->click();
    });
    ASSERT_EQ(panel.exec(), QDialog::Accepted);
    // The connection is established first, so there is a data-mode line to hang up.
    ASSERT_TRUE(s.modem.dataMode());

    // The modem answers the escape only after its own guard time, so the escape needs its retries.
    s.modem.setEscapeDelay(400ms);
    panel.TestModeCheckBox->setChecked(true);
    panel.DisconnectModem();
    EXPECT_FALSE(s.modem.online());
    const auto commands = s.modem.commands();
    ASSERT_GE(commands.size(), 2u);
    // Only the last two commands are checked, which leaves room for retried escapes before them;
    // the escape must still come directly before the hang-up.
    EXPECT_EQ(commands[commands.size() - 2], "+++");
    EXPECT_EQ(commands.back(), "ath0");
    // The fields show the last exchange of the hang-up, not the dial.
    EXPECT_EQ(panel.CommandEdit->text(), QStringLiteral("ath0"));
    EXPECT_EQ(panel.ResponseEdit->text(), QStringLiteral("OK"));
}

TEST(ConnectionPanel, Screenshot)
{
    ModemSetup s;
    WriteTestFile(s.env.path(QStringLiteral("Connections")), PhoneBookRecord("Hut", "0123") + PhoneBookRecord("Lab", "0456"));
    TConnectionPanel panel;
    panel.ApplicationDirectory = s.folder();
    panel.ComPort = s.handle;
    QString shot;
    QTimer::singleShot(0, &panel, [&] {
        // The user picks the second line of the phone book.
        panel.SelectionBox->setCurrentIndex(1);
        panel.SelectionBoxSelect(1);
        shot = SaveScreenshot(&panel, QStringLiteral("ConnectionPanel"));
        // The picture is of the modem's phone book with "Lab" chosen.
        EXPECT_EQ(panel.windowTitle(), QStringLiteral("Standard Modem 56k"));
        EXPECT_EQ(panel.SelectionBox->count(), 2);
        EXPECT_EQ(panel.SelectionBox->currentText(), QStringLiteral("Lab"));
        EXPECT_EQ(panel.DialNumberEdit->text(), QStringLiteral("0456"));
        EXPECT_EQ(panel.DialButton->text(), QStringLiteral("DIAL"));
        panel.reject();
    });
    panel.exec();
    // A non-empty path is taken as the picture having been saved.
    EXPECT_FALSE(shot.isEmpty());
}
