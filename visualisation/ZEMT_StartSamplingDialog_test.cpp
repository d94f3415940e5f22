#include "ZEMT_StartSamplingDialog.h"

#include "ModalDriver.h"
#include "ModuleLine.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "WindowPlacement.h"
#include "WindowSystemInput.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;

namespace {

TCycleInformation cycle(uint8_t valid, const char* name)
{
    TCycleInformation c;
    c.Valid = valid;
    c.Name = QString::fromLatin1(name);
    c.CycleInterval = 3600;
    c.NumberOfRepeatations = 1;
    c.NumberOfSteps = 2;
    return c;
}

QStringList itemsOf(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

class StartSamplingTest : public ::testing::Test {
protected:
    // The module has exactly as many slots as it has cycles.
    void useCycles(const std::vector<TCycleInformation>& cycles)
    {
        line.module.configure([&](Content& c) {
            c.Cycles = cycles;
            c.ModuleID.CycleCountLimit = uint8_t(cycles.size());
        });
    }
    std::vector<Bytes> requestsOfType(uint8_t type) const
    {
        std::vector<Bytes> found;
        for (const Bytes& r : line.module.requests())
            if (!r.empty() && r[0] == type)
                found.push_back(r);
        return found;
    }

    ModuleLine line{ReplyTimeOut};
    ScriptedPrompts prompts;
    TStartSamplingDialog dialog;
};

} // namespace

TEST(CycleNames, ValidSlotsInSlotOrderAndTheSlotANameStarts)
{
    TZEMT_CycleInformationList list;
    list.List[0] = cycle(1, "Radon");
    list.List[1] = cycle(0, "Spare");
    list.List[2] = cycle(2, "Odd"); // only 1 counts as valid
    list.List[4] = cycle(1, "Thoron"); // after a slot the module skipped
    list.List[5] = cycle(0, "Radon");
    list.List[6] = cycle(1, "Thoron");
    list.NumberOfItems = 6;
    EXPECT_EQ(ValidCycleNames(list), (QStringList{"Radon", "Thoron", "Thoron"}));

    struct Case {
        const char* name;
        QString chosen;
        std::optional<uint8_t> slot;
    };
    const Case cases[] = {
        {"first valid", QStringLiteral("Radon"), 0},
        {"same name twice: the lower slot", QStringLiteral("Thoron"), 4},
        {"an invalid slot by its typed name", QStringLiteral("Spare"), 1},
        {"valid only when exactly 1, still reachable by name", QStringLiteral("Odd"), 2},
        {"case matters", QStringLiteral("radon"), std::nullopt},
        {"a name with a trailing blank is another name", QStringLiteral("Radon "), std::nullopt},
        {"an empty name never reaches an empty slot", QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CycleSlotForName(list, c.chosen), c.slot) << c.name;
}

TEST_F(StartSamplingTest, ThePayloadSentForEachChoice)
{
    enum class Act { Keep, Pick, Type, Cancel };
    struct Case {
        const char* name;
        std::vector<TCycleInformation> cycles;
        std::map<uint8_t, uint8_t> refusals;
        QStringList offered;
        Act act;
        int pick;
        QString typed;
        uint8_t error;
        std::vector<Bytes> starts; // requests of type 21, byte for byte
        QString startedName;       // "previous" when left unchanged
        std::optional<uint8_t> startedOnModule;
    };
    const std::vector<TCycleInformation> three = {cycle(1, "Radon 1h"), cycle(0, "Spare"), cycle(1, "Thoron")};
    const Case cases[] = {
        {"the first entry is preselected", three, {}, {"Radon 1h", "Thoron"}, Act::Keep, 0, {}, 0, {{21, 0}}, "Radon 1h", 0},
        {"the second entry starts slot 2", three, {}, {"Radon 1h", "Thoron"}, Act::Pick, 1, {}, 0, {{21, 2}}, "Thoron", 2},
        {"two valid cycles of one name: the lower slot", {cycle(0, "Spare"), cycle(1, "Dup"), cycle(1, "Dup")}, {},
         {"Dup", "Dup"}, Act::Pick, 1, {}, 0, {{21, 1}}, "Dup", 1},
        {"an invalid slot carrying a listed name is passed over", {cycle(0, "Radon"), cycle(1, "Radon")}, {}, {"Radon"},
         Act::Keep, 0, {}, 0, {{21, 1}}, "Radon", 1},
        {"a typed name of an invalid cycle", three, {}, {"Radon 1h", "Thoron"}, Act::Type, 0, "Spare", 0, {{21, 1}}, "Spare", 1},
        {"a typed name that matches nothing sends nothing and is no start", three, {}, {"Radon 1h", "Thoron"}, Act::Type,
         0, "Nothing", 16, {}, "previous", std::nullopt},
        {"Cancel sends nothing and gives 15", three, {}, {"Radon 1h", "Thoron"}, Act::Cancel, 0, {}, 15, {}, "previous",
         std::nullopt},
        {"no valid cycle: OK sends nothing and is no start", {cycle(0, ""), cycle(0, "Spare")}, {}, {}, Act::Keep, 0, {},
         16, {}, "previous", std::nullopt},
        {"refused, no such cycle: 16", three, {{21, 6}}, {"Radon 1h", "Thoron"}, Act::Pick, 1, {}, 16, {{21, 2}}, "previous",
         std::nullopt},
        {"refused, busy: 20", three, {{21, 1}}, {"Radon 1h", "Thoron"}, Act::Keep, 0, {}, 20, {{21, 0}}, "previous",
         std::nullopt},
    };
    for (const Case& c : cases) {
        useCycles(c.cycles);
        line.module.configure([&](Content& m) {
            m.Refusals = c.refusals;
            m.StartedCycle.reset();
        });
        line.module.clearRequests();

        QStringList offered;
        ModalDriver driver;
        driver.then([&](QWidget* window) {
            auto* d = qobject_cast<TStartSamplingDialog*>(window);
            EXPECT_NE(d, nullptr) << c.name;
            if (!d)
                return;
            offered = itemsOf(d->CycleSelectionComboBox);
            switch (c.act) {
            case Act::Keep: break;
            case Act::Pick: d->CycleSelectionComboBox->setCurrentIndex(c.pick); break;
            case Act::Type:
                d->CycleSelectionComboBox->lineEdit()->clear();
                QTest::keyClicks(d->CycleSelectionComboBox->lineEdit(), c.typed);
                break;
            case Act::Cancel: QTest::mouseClick(d->CancelButton, Qt::LeftButton); return;
            }
            QTest::mouseClick(d->OKButton, Qt::LeftButton);
        });
        QString name = QStringLiteral("previous");
        uint8_t error = 0xFF;
        dialog.StartSampling(line.port, name, error);

        EXPECT_TRUE(driver.unexpected.isEmpty()) << c.name;
        EXPECT_EQ(driver.pending(), 0) << c.name << ": the dialog was shown";
        EXPECT_EQ(offered, c.offered) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(requestsOfType(21), c.starts) << c.name;
        EXPECT_EQ(name, c.startedName) << c.name;
        EXPECT_EQ(line.module.content().StartedCycle, c.startedOnModule) << c.name;
        EXPECT_TRUE(prompts.recorded.isEmpty()) << c.name << ": the caller shows the result";
    }
}

// One Enter confirms the dialog as a click on OK does, wherever the focus is but on Cancel: on the dialog
// as it opens (the focus in the cycle box, its text selected when shown again), with the focus tabbed to
// the box (its text selected) or to OK, after an entry is chosen in the box with the arrow key, and after a
// name, whole or begun and completed by the box, is typed in it: the box's text as it stands is taken.
// Enter on Cancel cancels, as the focused button is the one Enter presses. The same on a dialog made once
// and shown again, as the program keeps it.
TEST_F(StartSamplingTest, OneEnterConfirmsAsOK)
{
    useCycles({cycle(1, "Radon 1h"), cycle(0, "Spare"), cycle(1, "Thoron")});
    struct Case {
        const char* name;
        std::function<void(TStartSamplingDialog*)> act; // before the confirmation, through the window system
        uint8_t error;
        std::vector<Bytes> starts;
        QString startedName; // "previous" when left unchanged
        bool alsoByOK;       // a click on OK instead of the Enter gives the same
    };
    using D = TStartSamplingDialog;
    // The user tabs round to the control (at least once, so also to the control that has the focus).
    auto tabTo = [](D* d, QWidget* control) {
        for (int presses = 0; presses < 6 && (presses == 0 || !control->hasFocus()); ++presses) {
            QueueWindowSystemKey(d, Qt::Key_Tab);
            while (!WindowSystemQueueEmpty())
                QApplication::processEvents();
        }
        EXPECT_TRUE(control->hasFocus()) << control->objectName().toStdString();
    };
    auto focus = [&](std::function<QWidget*(D*)> control) {
        return [&, control](D* d) { tabTo(d, control(d)); };
    };
    auto typed = [&](const char* text) {
        return [&, text](D* d) {
            // Tabbed to, the box has its text selected: the typing replaces it.
            tabTo(d, d->CycleSelectionComboBox);
            QueueWindowSystemTyping(d, QString::fromLatin1(text));
        };
    };
    const Case cases[] = {
        {"Enter where the dialog puts the focus", [](D*) {}, 0, {{21, 0}}, "Radon 1h", true},
        {"the focus tabbed to the cycle box", focus([](D* d) -> QWidget* { return d->CycleSelectionComboBox; }), 0,
         {{21, 0}}, "Radon 1h", true},
        {"the focus tabbed to OK", focus([](D* d) -> QWidget* { return d->OKButton; }), 0, {{21, 0}}, "Radon 1h", true},
        {"the focus tabbed to Cancel", focus([](D* d) -> QWidget* { return d->CancelButton; }), StartSamplingCancelled, {},
         "previous", false},
        {"the next entry chosen with the arrow key",
         [&](D* d) {
             tabTo(d, d->CycleSelectionComboBox);
             QueueWindowSystemKey(d, Qt::Key_Down);
         },
         0, {{21, 2}}, "Thoron", true},
        {"the name of a cycle not listed typed", typed("Spare"), 0, {{21, 1}}, "Spare", true},
        {"the start of a name typed and completed by the box", typed("Th"), 0, {{21, 2}}, "Thoron", true},
        {"a name that matches nothing typed", typed("Nothing"), StartSamplingNoSuchCycle, {}, "previous", true},
    };
    enum class Confirm { Enter, ClickOK };
    for (const Case& c : cases) {
        for (const Confirm confirm : {Confirm::Enter, Confirm::ClickOK}) {
            if (confirm == Confirm::ClickOK && !c.alsoByOK)
                continue;
            TStartSamplingDialog fresh; // made once, shown twice
            for (const char* showing : {"first showing", "shown again"}) {
                const std::string what = std::string(c.name) + (confirm == Confirm::Enter ? ", Enter, " : ", OK, ")
                                         + showing;
                line.module.configure([](Content& m) { m.StartedCycle.reset(); });
                line.module.clearRequests();

                bool closedByIt = false;
                QString shownText;
                ModalDriver driver;
                driver.then([&](QWidget* window) {
                    auto* d = qobject_cast<TStartSamplingDialog*>(window);
                    ASSERT_NE(d, nullptr) << what;
                    // The user acts on the dialog once it shows as the active window.
                    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000)) << what;
                    c.act(d);
                    if (confirm == Confirm::Enter)
                        QueueWindowSystemKey(d, Qt::Key_Return);
                    else
                        QueueWindowSystemClick(d->OKButton, d->OKButton->rect().center());
                    while (!WindowSystemQueueEmpty())
                        QApplication::processEvents();
                    shownText = d->CycleSelectionComboBox->currentText();
                    closedByIt = !d->isVisible();
                    // Left open, it is cancelled here, so that the test goes on.
                    if (!closedByIt)
                        d->reject();
                });
                QString name = QStringLiteral("previous");
                uint8_t error = 0xFF;
                fresh.StartSampling(line.port, name, error);

                EXPECT_TRUE(driver.unexpected.isEmpty()) << what;
                EXPECT_EQ(driver.pending(), 0) << what << ": the dialog was shown";
                EXPECT_TRUE(closedByIt) << what << ": still open with " << shownText.toStdString();
                EXPECT_EQ(error, c.error) << what;
                EXPECT_EQ(requestsOfType(21), c.starts) << what;
                EXPECT_EQ(name, c.startedName) << what;
                EXPECT_TRUE(prompts.recorded.isEmpty()) << what;
            }
        }
    }
}

// The program makes the dialog once and shows it again. Each showing starts in the cycle box, wherever the
// user left the focus the time before: the user who cancelled with Enter on Cancel types a name the next
// time and starts it with one Enter, and Enter alone starts the cycle chosen.
TEST_F(StartSamplingTest, EachShowingStartsInTheCycleBoxWhereverTheUserLeftTheFocus)
{
    const TWindowPlacement placement; // the program's
    useCycles({cycle(1, "Radon 1h"), cycle(0, "Spare"), cycle(1, "Thoron")});
    using D = TStartSamplingDialog;
    struct Case {
        const char* name;
        std::function<QWidget*(D*)> left; // where the user tabs to in the first showing
        int closeKey;                     // and the key that closes it there
    };
    const Case cases[] = {
        {"Cancel, Enter", [](D* d) -> QWidget* { return d->CancelButton; }, Qt::Key_Return},
        {"OK, Escape", [](D* d) -> QWidget* { return d->OKButton; }, Qt::Key_Escape},
    };
    struct Second {
        const char* name;
        QString typed;
        std::vector<Bytes> starts;
        QString startedName;
    };
    const Second seconds[] = {
        {"a name typed", QStringLiteral("Thoron"), {{21, 2}}, QStringLiteral("Thoron")},
        {"Enter alone", QString(), {{21, 0}}, QStringLiteral("Radon 1h")},
    };
    for (const Case& c : cases) {
        for (const Second& second : seconds) {
            const std::string what = std::string(c.name) + ", then " + second.name;
            TStartSamplingDialog fresh;
            auto start = [&](const std::function<void(D*)>& act, QString& name) {
                line.module.clearRequests();
                ModalDriver driver;
                driver.then([&](QWidget* window) {
                    auto* d = qobject_cast<D*>(window);
                    ASSERT_NE(d, nullptr) << what;
                    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 30000)) << what;
                    act(d);
                    while (!WindowSystemQueueEmpty())
                        QApplication::processEvents();
                    if (d->isVisible()) {
                        ADD_FAILURE() << what << ": still open";
                        d->reject();
                    }
                });
                uint8_t error = 0xFF;
                fresh.StartSampling(line.port, name, error);
                EXPECT_EQ(driver.pending(), 0) << what;
                return error;
            };

            QString name = QStringLiteral("previous");
            const uint8_t firstError = start(
                [&](D* d) {
                    for (int presses = 0; presses < 6 && !c.left(d)->hasFocus(); ++presses) {
                        QueueWindowSystemKey(d, Qt::Key_Tab);
                        while (!WindowSystemQueueEmpty())
                            QApplication::processEvents();
                    }
                    ASSERT_TRUE(c.left(d)->hasFocus()) << what;
                    QueueWindowSystemKey(d, c.closeKey);
                },
                name);
            EXPECT_EQ(firstError, StartSamplingCancelled) << what;
            EXPECT_TRUE(requestsOfType(21).empty()) << what;

            bool inTheBox = false;
            const uint8_t error = start(
                [&](D* d) {
                    inTheBox = d->CycleSelectionComboBox->hasFocus();
                    if (!second.typed.isEmpty())
                        QueueWindowSystemTyping(d, second.typed);
                    QueueWindowSystemKey(d, Qt::Key_Return);
                },
                name);
            EXPECT_TRUE(inTheBox) << what;
            EXPECT_EQ(error, 0) << what;
            EXPECT_EQ(requestsOfType(21), second.starts) << what;
            EXPECT_EQ(name, second.startedName) << what;
        }
    }
    EXPECT_TRUE(prompts.recorded.isEmpty());
}

TEST_F(StartSamplingTest, AFailedReadOfTheCycleListIsReturnedWithoutShowingTheDialog)
{
    useCycles({cycle(1, "Radon 1h")});
    line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    line.module.setFault(ModuleFault::Silence);
    ModalDriver driver;
    QString name = QStringLiteral("previous");
    uint8_t error = 0;
    dialog.StartSampling(line.port, name, error);
    EXPECT_EQ(error, 3);
    EXPECT_TRUE(driver.handled.isEmpty());
    EXPECT_TRUE(driver.unexpected.isEmpty());
    EXPECT_EQ(name, QStringLiteral("previous"));
    EXPECT_TRUE(requestsOfType(21).empty());
}

TEST_F(StartSamplingTest, TheStartWaitsLongerForItsReplyThanTheRoute)
{
    useCycles({cycle(1, "Radon 1h")});
    line.module.setLateDelay(600ms);
    ModalDriver driver;
    driver.then([&](QWidget* window) {
        // Only the reply to the start comes late: far beyond the short route wait below, well within the
        // start's own.
        line.module.setFault(ModuleFault::LateReply, 1);
        static_cast<TStartSamplingDialog*>(window)->OKButton->click();
    });
    QString name;
    uint8_t error = 0xFF;
    dialog.StartSampling(line.port, name, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(name, QStringLiteral("Radon 1h"));
    EXPECT_EQ(line.module.content().StartedCycle, std::optional<uint8_t>(0));
    // The dialog's copy of the port has its own time-out back.
    EXPECT_EQ(dialog.ComPort.ReadTotalTimeOut, int32_t(ReplyTimeOut.count()));

    // The same late reply with a route's short time-out is missed.
    line.port.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    line.module.setFault(ModuleFault::LateReply, 1);
    uint8_t direct = 0xFF;
    CmdStartSampling(line.port, 0, direct);
    EXPECT_EQ(direct, 3);
}

TEST_F(StartSamplingTest, Looks)
{
    useCycles({cycle(1, "Radon 1h"), cycle(1, "Thoron 10 min"), cycle(1, "Gamma 24h")});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Start sampling"));
    EXPECT_EQ(dialog.SelectCycleLabel->text(), QStringLiteral("Select cycle to start"));
    EXPECT_EQ(dialog.OKButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.CancelButton->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(255, 255, 102));

    ModalDriver driver;
    QString screenshot;
    driver.then([&](QWidget* window) {
        screenshot = SaveScreenshot(window, QStringLiteral("StartSamplingDialog"));
        static_cast<TStartSamplingDialog*>(window)->CancelButton->click();
    });
    QString name;
    uint8_t error = 0;
    dialog.StartSampling(line.port, name, error);
    EXPECT_EQ(error, StartSamplingCancelled);
    EXPECT_FALSE(screenshot.isEmpty());
}
