#include "ZEMT_TcpIpDialog.h"

#include "Application.h"
#include "BlockingWait.h"
#include "DialogActions.h"
#include "ExchangeBusy.h"
#include "LoopbackListener.h"
#include "ScriptedInstrumentServer.h"
#include "ScriptedPrompts.h"
#include "TcpClient.h"
#include "WindowSystemInput.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {
QByteArray entryPayload(uint8_t port, uint8_t family, uint8_t type, const QByteArray& name)
{
    TConnectionEntry e;
    e.Port = port;
    e.DeviceFamily = family;
    e.DeviceType = type;
    e.SerialNumber = 4711;
    e.SoftwareVersion = 12;
    e.Name = name;
    return EncodeConnectionEntry(e);
}

// A server with an instrument on COM3 and a bus adapter "Hall" on COM5; it refuses COM9.
ServerAction serve(const ScriptedInstrumentServer::Request& r, int& next)
{
    const uint8_t type = uint8_t(r.payload[0]);
    QByteArray p;
    if (type == 0xE0 || type == 0xE1) {
        if (type == 0xE0)
            next = 0;
        const QByteArray entries[] = {entryPayload(3, 2, 6, ""), entryPayload(5, 4, 201, "Hall"),
                                      entryPayload(9, 1, 1, "")};
        p = next < 3 ? entries[next++] : QByteArray(1, char(0xE4));
    } else if (type == 0xE2) {
        p = QByteArray(1, char(uint8_t(r.payload[1]) == 9 ? 0xE6 : 0xE5));
    }
    return {MakeInstrumentFrame(p, true), false};
}
} // namespace

TEST(TcpIpDialog, ConnectListsTheServersPortsAndChoosingABusAdapter)
{
    int next = 0;
    ScriptedInstrumentServer server([&](const auto& r) { return serve(r, next); });
    TTcpIpDialogForm dialog;
    dialog.IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
    bool bus = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.PortEdit->setText(QString::number(server.port()));
        dialog.ConnectButtonClick();
        ASSERT_EQ(dialog.ConnectionsComboBox->count(), 3);
        EXPECT_EQ(dialog.ConnectionsComboBox->itemText(0), QStringLiteral("COM3: Ismera-Vexil, SN:4711, SW:12"));
        EXPECT_EQ(dialog.ConnectionsComboBox->itemText(1), QStringLiteral("COM5: RS485 Bus adapter \"Hall\""));
        EXPECT_EQ(dialog.ConnectionsComboBox->currentIndex(), 0);
        // A refused port keeps the dialog open with the failure in the box.
        dialog.ConnectionsComboBoxSelect(2);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.ConnectionsComboBox->currentText(), QStringLiteral("Access to COM9 failed"));
        dialog.ConnectionsComboBoxSelect(1);
    });
    ASSERT_TRUE(dialog.OpenTcpIpConnection(bus));
    EXPECT_TRUE(bus);
    EXPECT_TRUE(ServerConnected());
    dialog.CloseTcpIpConnection();
    EXPECT_FALSE(ServerConnected());
}

TEST(TcpIpDialog, CancelDisconnectsAndAnEmptyServerSaysSo)
{
    ScriptedInstrumentServer server([](const auto&) { return ServerAction{MakeInstrumentFrame(QByteArray(1, char(0xE4)), true), false}; });
    TTcpIpDialogForm dialog;
    dialog.IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
    bool bus = true;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.PortEdit->setText(QString::number(server.port()));
        dialog.ConnectButtonClick();
        EXPECT_EQ(dialog.ConnectionsComboBox->currentText(), QStringLiteral("No instrument connected"));
        dialog.reject();
    });
    EXPECT_FALSE(dialog.OpenTcpIpConnection(bus));
    EXPECT_TRUE(bus);
    EXPECT_FALSE(ServerConnected());
}

TEST(TcpIpDialog, AServerThatDoesNotListTellsTheUser)
{
    ScriptedInstrumentServer server([](const auto&) { return ServerAction{MakeInstrumentFrame(QByteArray(1, char(0x0A)), true), false}; });
    ScriptedPrompts prompts;
    TTcpIpDialogForm dialog;
    dialog.IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
    dialog.PortEdit->setText(QString::number(server.port()));
    dialog.ConnectButtonClick();
    EXPECT_EQ(prompts.messageTexts(), QStringList{QStringLiteral("No server response")});
    dialog.CloseTcpIpConnection();
}

// A list the dialog gave up waiting for because the program is ending (the server is silent, the wait
// is cancelled) is no failure to tell the user of.
TEST(TcpIpDialog, AListCancelledBecauseTheProgramEndsSaysNothing)
{
    ScriptedInstrumentServer server([](const auto&) { return ServerAction{}; });
    ScriptedPrompts prompts;
    TTcpIpDialogForm dialog;
    dialog.IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
    dialog.PortEdit->setText(QString::number(server.port()));
    int turns = 0;
    {
        BlockingWait::TWaitHook hook([&] {
            if (++turns == 3)
                BlockingWait::RequestCancel();
        });
        dialog.ConnectButtonClick();
    }
    BlockingWait::WithdrawCancel();
    EXPECT_EQ(turns, 3);
    EXPECT_TRUE(prompts.recorded.isEmpty()) << prompts.messageTexts().join(u'|').toStdString();
    dialog.CloseTcpIpConnection();
}

namespace {
// Counts the paint events of the object it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};
// The dialog on the screen with the server's address filled in.
void showFor(TTcpIpDialogForm& Dialog, const HandshakeDroppingListener& Server)
{
    Dialog.IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
    Dialog.PortEdit->setText(QString::number(Server.port()));
    Dialog.show();
    QCoreApplication::processEvents();
}
} // namespace

// CONNECT to a server that drops the request waits for the connection in slices, and the program's
// message loop runs in between (here a wait hook lets it run, as the client programs' hooks do during an
// exchange): the dialog repaints, a second click on CONNECT is ignored rather than dropping the
// connection the first one waits for, and a cancel (the program is ending) ends the wait at once with
// the cancelled kind, which is no failure to tell the user of.
TEST(TcpIpDialog, AConnectToAServerThatDropsTheRequestLetsTheDialogRepaintAndACancelEndsIt)
{
    HandshakeDroppingListener server;
    ASSERT_TRUE(server.full());
    ScriptedPrompts prompts;
    TTcpIpDialogForm dialog;
    showFor(dialog, server);
    PaintCounter counter;
    dialog.installEventFilter(&counter);
    const struct Withdrawal {
        ~Withdrawal() { BlockingWait::WithdrawCancel(); }
    } withdrawal;
    int turns = 0;
    std::optional<QString> secondClickRaised;
    bool cancelled = false;
    {
        BlockingWait::TWaitHook hook([&] {
            ++turns;
            if (turns == 1)
                dialog.update();
            QCoreApplication::processEvents();
            if (turns == 2) {
                try {
                    dialog.ConnectButtonClick();
                } catch (const ETcpClientError& e) {
                    secondClickRaised = e.message();
                }
            }
            if (turns >= 3 && counter.paints > 0)
                BlockingWait::RequestCancel();
        });
        try {
            dialog.ConnectButtonClick();
        } catch (const ETcpReadCancelled& e) {
            cancelled = true;
            // What the application's handler does with it.
            ShowException(e);
        } catch (const ETcpClientError& e) {
            ADD_FAILURE() << "raised: " << e.message().toStdString();
        }
    }
    EXPECT_TRUE(cancelled);
    EXPECT_GT(counter.paints, 0);
    EXPECT_FALSE(secondClickRaised.has_value()) << secondClickRaised.value_or(QString()).toStdString();
    EXPECT_FALSE(ServerConnected());
    EXPECT_TRUE(prompts.recorded.isEmpty()) << prompts.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(dialog.ConnectionsComboBox->count(), 0);
}

// Closing the dialog (its title bar's close button) while CONNECT waits for a server that drops the
// request gives the connection up at once, within the program's exchange (whose waits let the loop run):
// the wait ends with the cancelled kind, nothing is shown, and the cancel ends with it. (The connect used
// to run on unseen behind the closed dialog until its time-out.)
TEST(TcpIpDialog, ClosingTheDialogWhileItConnectsEndsTheWait)
{
    HandshakeDroppingListener server;
    ASSERT_TRUE(server.full());
    ScriptedPrompts prompts;
    TTcpIpDialogForm dialog;
    showFor(dialog, server);
    const TExchangeWaits waits;
    const TExchangeBusy exchange;
    // The connect would take 20 s to give up; half of that tells it ran on after the close.
    bool ranOn = false;
    QTimer ranOnGuard;
    ranOnGuard.setSingleShot(true);
    QObject::connect(&ranOnGuard, &QTimer::timeout, [&] { ranOn = true; });
    ranOnGuard.start(10000);
    QTimer::singleShot(0, &dialog, [&dialog] { QueueWindowSystemClose(&dialog); });
    bool cancelled = false;
    try {
        dialog.ConnectButtonClick();
    } catch (const ETcpReadCancelled&) {
        cancelled = true;
    } catch (const ETcpClientError& e) {
        ADD_FAILURE() << "raised: " << e.message().toStdString();
    }
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(ranOn);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(ServerConnected());
    EXPECT_FALSE(BlockingWait::CancelRequested());
    EXPECT_TRUE(prompts.recorded.isEmpty()) << prompts.messageTexts().join(u'|').toStdString();
}

TEST(TcpIpDialog, PortEditKeepsAValidPort)
{
    TTcpIpDialogForm dialog;
    const std::pair<const char*, const char*> cases[] = {
        {"-80", "80"}, {"70000", "65535"}, {"abc", "50000"}, {"8080", "8080"}, {"-", "-"}, {"99999999999", "50000"},
    };
    for (auto [typed, shown] : cases) {
        dialog.EditRecent.clear();
        dialog.PortEdit->setText(QStringLiteral("50000"));
        dialog.PortEdit->setText(QString::fromLatin1(typed));
        EXPECT_EQ(dialog.PortEdit->text(), QString::fromLatin1(shown)) << typed;
    }
}

// The port field keeps a refused key out from the first key typed after the dialog shows, before anything
// has changed it: "x" over the selected port leaves it selected, so that "-5" typed next replaces it (and
// becomes 5); "a" after the port is not taken, and Backspace then takes the port's last digit.
TEST(TcpIpDialog, PortEditKeepsARefusedKeyOutFromTheFirstKey)
{
    const struct {
        const char* name;
        bool selected;
        const char* keys; // '<' is Backspace
        const char* shown;
    } cases[] = {
        {"x-5 over the selected port", true, "x-5", "5"},
        {"a after the port", false, "a", "50000"},
        {"a and Backspace after the port", false, "a<", "5000"},
    };
    for (const auto& c : cases) {
        TTcpIpDialogForm dialog;
        bool bus = false;
        QString shown;
        EXPECT_TRUE(sim::ActOnModal<TTcpIpDialogForm>([&] { dialog.OpenTcpIpConnection(bus); },
                                                      [&](TTcpIpDialogForm* d) {
                                                          d->PortEdit->setFocus(Qt::TabFocusReason);
                                                          if (c.selected)
                                                              d->PortEdit->selectAll();
                                                          else
                                                              d->PortEdit->end(false);
                                                          for (const char* k = c.keys; *k; ++k) {
                                                              if (*k == '<')
                                                                  QTest::keyClick(d->PortEdit, Qt::Key_Backspace);
                                                              else
                                                                  QTest::keyClick(d->PortEdit, *k);
                                                          }
                                                          shown = d->PortEdit->text();
                                                          d->reject();
                                                      }))
            << c.name;
        EXPECT_EQ(shown.toStdString(), c.shown) << c.name;
    }
}
