/*
 * Drives the clock button of a real manager window against a simulated module on a pseudo-terminal
 * that is mapped to COM5. Each case configures the module's identification and clock store,
 * connects, clears what the connection recorded and clicks once. It then checks the prompts shown
 * and the raw requests the module received. Global state (the current directory and the shared COM
 * port) is restored at the end of every case so that the next case starts unconnected.
 */
#include "ModuleClockHandler.h"

#include "Format.h"
#include "LocalClock.h"
#include "PortChoice.h"
#include "PtyPair.h"
#include "ScriptedPrompts.h"
#include "SimulatedModule.h"
#include "SimulatedSetupCommands.h"
#include "TestEnvironment.h"
#include "tSETUPS_V3.h"

#include <QDate>
#include <QDir>
#include <QTime>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

// Lets gtest print QString values readably in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;
using Store = SimulatedSetupCommands;

namespace {

// One click of the clock button. The clock is given in the store's own field order, seconds first
// and year last. `set` tells whether a setting request must follow the read.
struct Case {
    const char* name;
    uint8_t deviceType; // 4: little-endian
    Store::Clock clock;
    bool refuseRead;
    int answer;            // to the question, when one is asked
    QString question;      // empty: none asked
    bool set;
};

} // namespace

// The configuration program connected to a module on COM5 whose configuration was never read: the
// window's record knows no byte order.
TEST(ModuleClock, TheQuestionAndTheSettingFollowTheConnectedModule)
{
    // Fixes the date and time formats so that the shown question and result can be compared with
    // literal strings.
    FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
    const QString ask = QStringLiteral("Aktuelle Zeit der Geräteuhr: %1 Soll die Geräteuhr auf PC Zeit eingestellt werden?");
    // The day-0 and February-30 clocks are still asked about, but the question shows 01.01.2021
    // with the clock's own time. Hour 24 and a refused read ask nothing and set the clock
    // directly.
    const Case cases[] = {
        {"big-endian", 3, {30, 15, 12, 24, 12, 2024}, false, pbYes, QStringLiteral("24.12.2024 12:15:30"), true},
        {"little-endian", 4, {30, 15, 12, 24, 12, 2024}, false, pbYes, QStringLiteral("24.12.2024 12:15:30"), true},
        {"declined", 4, {0, 0, 8, 1, 2, 2023}, false, pbNo, QStringLiteral("01.02.2023 08:00:00"), false},
        {"day 0", 3, {5, 4, 3, 0, 6, 2022}, false, pbYes, QStringLiteral("01.01.2021 03:04:05"), true},
        {"month 2 day 30", 3, {5, 4, 3, 30, 2, 2022}, false, pbYes, QStringLiteral("01.01.2021 03:04:05"), true},
        {"hour 24", 3, {0, 0, 24, 1, 1, 2024}, false, pbYes, QString(), true},
        {"read refused", 4, {0, 0, 12, 1, 1, 2024}, true, pbYes, QString(), true},
    };
    // Every case builds its own environment, pseudo-terminal, module and program, so no case sees
    // another's requests or prompts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        ScriptedPrompts prompts;
        PtyPair pty;
        SimulatedModule module{pty.primary()};
        Store store;
        module.configure([&](Content& content) {
            content = SimulatedModule::typicalContent();
            content.ModuleID.DeviceType = c.deviceType;
            content.IdentificationByteOrderFlag = c.deviceType == 4 ? 1 : 0;
            // Refusing message 32 makes the clock read fail, which skips the question.
            if (c.refuseRead)
                content.Refusals[32] = 1;
        });
        store.install(module);
        store.configure([&](Store::State& s) { s.ModuleClock = c.clock; });
        env.mapComPort(5, QString::fromStdString(pty.secondaryPath()));
        QDir().mkpath(env.path(QStringLiteral("program")));
        const QString saved = QDir::currentPath();
        QDir::setCurrent(env.root());
        {
            TConfigurationProgram program({env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")),
                                           env.path(QStringLiteral("defaults"))});
            TZMT_ManagerWindow* window = program.ManagerWindow.get();
            // The program's own timeout is set explicitly for the exchanges in this test.
            window->ClosedReadTimeOut = 300;
            TComPort port = GetComPort();
            window->InitComPort(port);
            SetComPort(port);
            window->show();
            ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM5")));
            window->ConnectButton->click();
            ASSERT_EQ(GetComPort().Bridge, BridgeSerial);
            EXPECT_TRUE(window->SetTimeButton->isEnabled());
            // Drops the prompts and requests of the connection, so only those caused by the click
            // are checked.
            prompts.recorded.clear();
            module.clearRequests();

            // The answer is queued before the click because the scripted prompt answers from this
            // queue while the click runs.
            prompts.buttonAnswers.enqueue(c.answer);
            // The times taken around the click bracket the computer time that the handler sends.
            const QDateTime before = QDateTime::currentDateTime();
            window->SetTimeButton->click();
            const QDateTime after = QDateTime::currentDateTime();

            QStringList expected;
            if (!c.question.isEmpty()) {
                ASSERT_FALSE(prompts.recorded.isEmpty());
                const RecordedPrompt q = prompts.recorded.first();
                EXPECT_EQ(q.caption, c.question);
                EXPECT_EQ(q.text, ask.arg(c.question));
                EXPECT_EQ(q.buttons, pbYes | pbNo | pbDefaultNo);
                EXPECT_EQ(q.kind, PromptKind::Warning);
                expected << ask.arg(c.question);
            }
            // Message 32 is asked after the identification, whatever follows.
            const auto requests = module.requests();
            // Request 0 is the identification (type 12) and request 1 is the bare clock read,
            // whatever the case.
            ASSERT_GE(requests.size(), 2u);
            EXPECT_EQ(requests[0][0], 12);
            EXPECT_EQ(requests[1], Bytes{32});

            // Only the declined case ends after the read: no third request is sent, no result is
            // shown and the store's year is unchanged.
            if (!c.set) {
                EXPECT_EQ(requests.size(), 2u);
                EXPECT_EQ(prompts.messageTexts(), expected);
                EXPECT_EQ(store.state().ModuleClock.Year, c.clock.Year);
            } else {
                ASSERT_EQ(requests.size(), 3u);
                const Bytes& set = requests[2];
                ASSERT_EQ(set.size(), 8u);
                EXPECT_EQ(set[0], 16);
                // The year in the connected module's byte order.
                const int year = c.deviceType == 4 ? set[6] + 256 * set[7] : 256 * set[6] + set[7];
                // The computer's time of the click, whatever the date.
                EXPECT_TRUE(LocalClockSecondsBetween(before, after)
                                .contains(LocalClockText(year, set[5], set[4], set[3], set[2], set[1])));
                const QString sent = QDate(year, set[5], set[4]).toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ')
                                     + QTime(set[3], set[2], set[1]).toString(QStringLiteral("HH:mm:ss"));
                expected << QStringLiteral("Clock set to: ") + sent;
                EXPECT_EQ(prompts.messageTexts(), expected);
                EXPECT_EQ(store.state().ModuleClock.Year, year);
            }

            // Closes the connection through the window and stores the closed port back, so the
            // program is destroyed without an open port.
            TComPort open = GetComPort();
            window->CloseInstrumentConnection(open);
            SetComPort(open);
        }
        // Resets the shared port and the working directory for the next case.
        SetComPort(TComPort{});
        QDir::setCurrent(saved);
    }
}

// The module's explicit refusal of the setting fails it with the message of any refused command; a
// module that answers the setting in its own way has set its clock, as before.
TEST(ModuleClock, ASettingTheModuleRefusesIsNoClockSet)
{
    FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
    // The two refusal sub-codes map to their fixed texts. A module that answers message 16 with
    // its own reply (type 16 flagged, or type 11 unflagged) counts as having set its clock.
    const struct {
        const char* name;
        std::optional<uint8_t> refusal; // sub-code of the refusal of message 16
        std::optional<SimulatedReply> ownReply;
        QString shown; // empty: the success text
    } cases[] = {
        {"refused, sub-code 1", 1, std::nullopt, QStringLiteral("Memory card access failed")},
        {"refused, sub-code 3", 3, std::nullopt, QStringLiteral("Unknown error")},
        {"its own message type", std::nullopt, SimulatedReply{{16}, true}, QString()},
        {"a refusal without the flag", std::nullopt, SimulatedReply{{11, 1}, false}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        ScriptedPrompts prompts;
        PtyPair pty;
        SimulatedModule module{pty.primary()};
        Store store;
        module.configure([&](Content& content) {
            content = SimulatedModule::typicalContent();
            if (c.refusal)
                content.Refusals[16] = *c.refusal;
        });
        store.install(module);
        if (c.ownReply)
            module.setHandler(16, [reply = *c.ownReply](const Bytes&, Content&) { return std::optional(reply); });
        store.configure([](Store::State& s) { s.ModuleClock = {30, 15, 12, 24, 12, 2024}; });
        env.mapComPort(5, QString::fromStdString(pty.secondaryPath()));
        QDir().mkpath(env.path(QStringLiteral("program")));
        const QString saved = QDir::currentPath();
        QDir::setCurrent(env.root());
        {
            TConfigurationProgram program({env.path(QStringLiteral("program/tSETUPS_V3")), {},
                                           env.path(QStringLiteral("conf0")), env.path(QStringLiteral("defaults"))});
            TZMT_ManagerWindow* window = program.ManagerWindow.get();
            window->ClosedReadTimeOut = 300;
            TComPort port = GetComPort();
            window->InitComPort(port);
            SetComPort(port);
            window->show();
            ASSERT_TRUE(ChoosePort(window->ComPortComboBox, QStringLiteral("COM5")));
            window->ConnectButton->click();
            ASSERT_EQ(GetComPort().Bridge, BridgeSerial);
            prompts.recorded.clear();
            module.clearRequests();

            // The clock reads in range, so the question is asked first and answered yes. This
            // makes the result the second of exactly two messages.
            prompts.buttonAnswers.enqueue(pbYes);
            window->SetTimeButton->click();
            // Identification, read and setting are each sent exactly once, refused or not.
            EXPECT_EQ(module.requestTypes(), (Bytes{12, 32, 16}));
            const QStringList shown = prompts.messageTexts();
            ASSERT_EQ(shown.size(), 2);
            if (c.shown.isEmpty()) {
                EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Clock set to: "))) << shown[1].toStdString();
                // A success text must carry a date after the prefix, not only the prefix that a
                // failed setting would also start with.
                EXPECT_GT(shown[1].size(), QStringLiteral("Clock set to: ").size());
            } else {
                EXPECT_EQ(shown[1], c.shown);
                // The module kept its own clock.
                EXPECT_TRUE(module.content().Clock.empty());
            }

            // Same teardown as the first test: close through the window, then reset the shared
            // port and directory.
            TComPort open = GetComPort();
            window->CloseInstrumentConnection(open);
            SetComPort(open);
        }
        SetComPort(TComPort{});
        QDir::setCurrent(saved);
    }
}
