#pragma once
// The cases of the connect road, run for each main window that connects instruments: a serial module, a
// failed attempt, the RS485 bus question, an instrument server (to a module and to a bus, cancelled,
// dropping the connection), a ZigBee coordinator and a modem (dialled, cancelled). Both main windows
// connect through the same road; what they show of it may differ, and where it does the window's
// adapter supplies the expectation.
//
// A window's test program defines an adapter and instantiates the suite for it, in namespace
// connect_road:
//     namespace connect_road {
//     INSTANTIATE_TYPED_TEST_SUITE_P(ManagerWindow, ConnectRoad, ManagerWindowRoad);
//     }
// The adapter holds one program in a temporary home and provides:
//     TestEnvironment& env();  ScriptedPrompts& prompts();
//     void start();            the program and its window, with short waits: the window's closed read
//                              time-out ShortReadTimeOut, quick modem timings and settle time
//     void startWithAnEntryThatDoesNotOpen();   start() with the port list showing an entry chosen whose
//                              port does not open (the window's own way of getting there)
//     QWidget* window(); QComboBox* ports(); QCheckBox* busBox(); QToolButton* connectButton();
//     QToolButton* disconnectButton(); QPlainTextEdit* memoControl();
//     void connectInstrument(); void disconnectInstrument();   the window's handlers, called directly
//     TConnectionPanel* connectionPanel(); QString programDirectory();
//     static QString tcpIpLine(), modemLine(), zigBeeLine();   the window's memo lines of these routes
//     static QStringList notConnectedButtons(), connectedButtons();   what Enabled() lists (below) in
//                              these states
//     static QStringList offWhileConnecting();   names Enabled() must not list while the TCP/IP dialog is open
//     static QString screenshotName();   the window's pictures are <name>_not_connected, <name>_connected
//     static constexpr bool ForgetsTheBusFirst;   a connect drops the record's bus settings before it asks
//     static constexpr bool KeepsTheIdentifiedModule;   then also TZEMT_ModuleID identified();

#include "KeyboardWalk.h"
#include "ModalDriver.h"
#include "ModemTestLines.h"
#include "ModuleRelay.h"
#include "PortChoice.h"
#include "PtyPair.h"
#include "Screenshot.h"
#include "ScriptedInstrumentServer.h"
#include "ScriptedPrompts.h"
#include "SerialPort.h"
#include "SimulatedModem.h"
#include "SimulatedModule.h"
#include "SimulatedZigBeeCoordinator.h"
#include "TConnectionPanel.h"
#include "TZigBeeControlPanel.h"
#include "TcpClient.h"
#include "TestEnvironment.h"
#include "TestFileWriting.h"
#include "ZEMT_Access.h"
#include "ZEMT_TcpIpDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace connect_road {

// The closed read time-out the adapters give the window, so that the tests need not wait the real one.
constexpr int32_t ShortReadTimeOut = 300;

inline const QString NoAccessText =
    QStringLiteral("No access to COM Port! Selected port available at this PC? No access by another application?");
inline const QString NoResponseText =
    QStringLiteral("No response! Is the Instrument connected, picked the Right COM port? Is the Cable OK?");
inline const QString BadBusText = QStringLiteral("Invalid bus address (range 1..250)");
inline const QString UniversalKeyText = QStringLiteral("This address is used as universal key. Make sure that just "
                                                       "the desired instrument is connected to the bus. Otherwise, "
                                                       "bus conflicts will apear.");
inline const QString ServerCancelledText =
    QStringLiteral("TCP/IP connection could not be established or cancelled by user");
inline const QString ModemCancelledText =
    QStringLiteral("Modem connection could not be established or cancelled by user");
inline const QString NoConnectionText = QStringLiteral("No connection");

inline const QStringList TypicalModuleLines = {QStringLiteral("Radon monitor"), QStringLiteral("Basement"),
                                               QStringLiteral("ZEMT V2.0"), QStringLiteral("SN: 1234")};

// A serial line on COMn with a simulated module (of the given device type) at its far end.
struct ModuleOnPort {
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    ModuleOnPort(TestEnvironment& env, int n, uint8_t deviceType = 3)
    {
        module.configure([&](SimulatedModule::Content& c) {
            c = SimulatedModule::typicalContent();
            c.ModuleID.DeviceType = deviceType;
        });
        env.mapComPort(n, QString::fromStdString(pty.secondaryPath()));
    }
};

// A serial line with a modem on COM6 whose telephone line leads to a module; the phone book in the
// current folder holds one entry.
struct ModemRoad {
    PtyPair pty;
    SimulatedModem modem{pty.primary()};
    ModuleRelay far;

    explicit ModemRoad(TestEnvironment& env)
    {
        env.mapComPort(6, QString::fromStdString(pty.secondaryPath()));
        modem.setRemoteLine(far.lineFd());
        WriteTestFile(env.path(QStringLiteral("Connections")), PhoneBookRecord("Hut", "0123"));
    }
};

// A server whose connection list offers one port and which closes the connection at the first frame
// it should relay: the identification fails with the TCP client's error.
inline ScriptedInstrumentServer::Handler DroppingServer()
{
    return [](const ScriptedInstrumentServer::Request& r) {
        const uint8_t type = uint8_t(r.payload[0]);
        if (type == 0xE0)
            return ServerAction{MakeInstrumentFrame(ModuleInstrumentServer::entryPayload({}), true), false};
        if (type == 0xE1)
            return ServerAction{MakeInstrumentFrame(QByteArray(1, char(0xE4)), true), false};
        if (type == 0xE2)
            return ServerAction{MakeInstrumentFrame(QByteArray(1, char(0xE5)), true), false};
        return ServerAction{QByteArray(), true};
    };
}

inline bool PortIsFree(int n)
{
    const TPortHandle h = OpenComPort(n);
    if (h == InvalidPortHandle)
        return false;
    CloseComPort(h);
    return true;
}

inline QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

// The lines of the window's memo.
template <class Window>
QStringList Memo(Window& h)
{
    return h.memoControl()->toPlainText().split(QLatin1Char('\n'));
}

// Starts the program and shows its window, as the user sees it before connecting (the configuration
// program's window sets its buttons when it shows).
template <class Window>
void StartShown(Window& h)
{
    h.start();
    h.window()->show();
}

// Chooses an entry of the port list as the user does: the list is rebuilt when it drops down.
template <class Window>
bool Choose(Window& h, const QString& entry)
{
    return ChoosePort(h.ports(), entry);
}

// The object names of the window's enabled tool buttons, and "ports" for the port list, sorted.
template <class Window>
QStringList Enabled(Window& h)
{
    QStringList out;
    for (QToolButton* b : h.window()->template findChildren<QToolButton*>())
        if (b->isEnabled())
            out << b->objectName();
    if (h.ports()->isEnabled())
        out << QStringLiteral("ports");
    out.sort();
    return out;
}

// The TCP/IP dialog's answer: the server on 127.0.0.1 at Port, its first connection.
inline void AnswerServerDialog(QWidget* w, quint16 port)
{
    auto* dialog = static_cast<TTcpIpDialogForm*>(w);
    dialog->IpAddressEdit->setText(QStringLiteral("127.0.0.1"));
    dialog->PortEdit->setText(QString::number(port));
    dialog->ConnectButtonClick();
    dialog->ConnectionsComboBoxSelect(0);
}

inline void ChooseServer(ModalDriver& driver, quint16 port)
{
    driver.then([port](QWidget* w) { AnswerServerDialog(w, port); });
}

template <class Window>
class ConnectRoad : public ::testing::Test {};

TYPED_TEST_SUITE_P(ConnectRoad);

TYPED_TEST_P(ConnectRoad, ASerialModuleShowsItselfAndTheButtonsFollow)
{
    TypeParam h;
    ModuleOnPort line(h.env(), 5);
    StartShown(h);
    EXPECT_EQ(Enabled(h), TypeParam::notConnectedButtons());
    EXPECT_EQ(Memo(h), (QStringList{QStringLiteral("No "), QStringLiteral("connection")}));
    SaveScreenshot(h.window(), TypeParam::screenshotName() + QStringLiteral("_not_connected"));

    ASSERT_TRUE(Choose(h, QStringLiteral("COM5")));
    h.connectButton()->click();
    EXPECT_EQ(Memo(h), QStringList{QStringLiteral("COM5 ->")} + TypicalModuleLines);
    const TComPort port = GetComPort();
    EXPECT_EQ(port.Bridge, BridgeSerial);
    EXPECT_NE(port.Handle, InvalidPortHandle);
    EXPECT_EQ(port.ReadTotalTimeOut, ShortReadTimeOut); // every connect closes first
    EXPECT_EQ(port.BaudRate, 9600);
    EXPECT_EQ(port.Protocol, 0);
    if constexpr (TypeParam::KeepsTheIdentifiedModule) {
        EXPECT_EQ(h.identified().DeviceNumber, 1234);
    }
    EXPECT_EQ(line.module.requestTypes(), (std::vector<uint8_t>{12, 12, 1}));
    EXPECT_TRUE(h.prompts().recorded.isEmpty());
    EXPECT_EQ(Enabled(h), TypeParam::connectedButtons());
    EXPECT_FALSE(PortIsFree(5));
    SaveScreenshot(h.window(), TypeParam::screenshotName() + QStringLiteral("_connected"));

    h.disconnectButton()->click();
    EXPECT_EQ(Memo(h), QStringList{NoConnectionText});
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_EQ(GetComPort().Handle, InvalidPortHandle);
    EXPECT_EQ(GetComPort().ReadTotalTimeOut, ShortReadTimeOut);
    if constexpr (TypeParam::KeepsTheIdentifiedModule) {
        EXPECT_EQ(h.identified().DeviceNumber, 0);
    }
    EXPECT_TRUE(PortIsFree(5));
    EXPECT_EQ(Enabled(h), TypeParam::notConnectedButtons());
}

TYPED_TEST_P(ConnectRoad, FailuresCloseTheRouteAndSayWhy)
{
    enum class Entry { Nothing, NotOpening, Com5 };
    struct Case {
        const char* name;
        Entry entry;
        std::function<void(SimulatedModule&)> setUp;
        QStringList messages;
        std::vector<uint8_t> requests; // what the module on COM5 saw
    };
    const Case cases[] = {
        {"nothing chosen", Entry::Nothing, nullptr, {NoAccessText}, {}},
        {"an entry whose port does not open", Entry::NotOpening, nullptr, {NoAccessText}, {}},
        {"a module that does not answer, and no modem either", Entry::Com5,
         [](SimulatedModule& m) { m.setFault(ModuleFault::Silence); }, {NoResponseText}, {12}},
        {"a module that refuses its information", Entry::Com5,
         [](SimulatedModule& m) {
             m.setHandler(1, [](const auto&, auto&) { return std::optional<SimulatedReply>(SimulatedReply{{11, 3}, true}); });
         },
         {QStringLiteral("Unexpected response!")}, {12, 12, 1}},
        // Not a module (device types 1 to 4): the code has no message, so only the memo tells.
        {"a device that is no module", Entry::Com5,
         [](SimulatedModule& m) { m.configure([](auto& c) { c.ModuleID.DeviceType = 7; }); }, {}, {12, 12}},
    };
    for (const Case& c : cases) {
        TypeParam h;
        ModuleOnPort line(h.env(), 5);
        if (c.setUp)
            c.setUp(line.module);
        if (c.entry == Entry::NotOpening) {
            h.startWithAnEntryThatDoesNotOpen();
            h.window()->show();
            EXPECT_FALSE(h.ports()->currentText().isEmpty()) << c.name;
        } else {
            StartShown(h);
        }
        if (c.entry == Entry::Nothing)
            h.ports()->setCurrentIndex(-1);
        if (c.entry == Entry::Com5) {
            const bool chosen = Choose(h, QStringLiteral("COM5"));
            EXPECT_TRUE(chosen) << c.name;
            if (!chosen)
                continue;
        }
        h.connectButton()->click();
        EXPECT_EQ(h.prompts().messageTexts(), c.messages) << c.name;
        EXPECT_EQ(Memo(h), QStringList{NoConnectionText}) << c.name;
        const TComPort port = GetComPort();
        EXPECT_EQ(port.Bridge, 0) << c.name;
        EXPECT_EQ(port.Handle, InvalidPortHandle) << c.name;
        EXPECT_EQ(port.ReadTotalTimeOut, ShortReadTimeOut) << c.name;
        EXPECT_TRUE(PortIsFree(5)) << c.name;
        EXPECT_EQ(line.module.requestTypes(), c.requests) << c.name;
        // Ready for the next attempt, and nothing of a connection offered.
        EXPECT_EQ(Enabled(h), TypeParam::notConnectedButtons()) << c.name;
    }
}

TYPED_TEST_P(ConnectRoad, BusAddressQuestion)
{
    // The record comes with bus address 9 from an earlier connection. A window that drops the bus
    // settings before it asks leaves 0 and 0 where the answer sets nothing.
    const bool forgets = TypeParam::ForgetsTheBusFirst;
    const uint8_t oldProtocol = forgets ? 0 : 1, oldAddress = forgets ? 0 : 9;
    struct Case {
        const char* name;
        const char* answer; // nullptr: cancelled
        int moduleAddress;  // the module listens on it and on 251, as every bus module does; -1: no bus
        bool connected;
        QStringList messages;
        int protocol, address; // -1: what the record is left with
    };
    const Case cases[] = {
        {"the record's own address 9", "9", 9, true, {}, 1, 9},
        {"another address, 7", "7", 7, true, {}, 1, 7},
        {"address 250", "250", 250, true, {}, 1, 250},
        {"the universal address warns", "251", 9, true, {UniversalKeyText}, 1, 251},
        {"0", "0", 9, false, {BadBusText}, -1, -1},
        {"252", "252", 9, false, {BadBusText}, -1, -1},
        {"-1", "-1", 9, false, {BadBusText}, -1, -1},
        {"abc", "abc", 9, false, {BadBusText}, -1, -1},
        // The module is reached with what the record is left with.
        {"cancelled: the bus settings stay as the record has them", nullptr, forgets ? -1 : 9, true, {}, -1, -1},
    };
    for (const Case& c : cases) {
        TypeParam h;
        ModuleOnPort line(h.env(), 5);
        line.module.configure([&](SimulatedModule::Content& m) {
            m.Bus = c.moduleAddress >= 0;
            if (c.moduleAddress >= 0)
                m.Address = uint8_t(c.moduleAddress);
        });
        StartShown(h);
        TComPort port = GetComPort();
        port.Protocol = 1;
        port.BusAddress = 9;
        SetComPort(port);
        h.busBox()->setChecked(true);
        if (c.answer)
            h.prompts().inputAnswers << QString::fromLatin1(c.answer);
        const bool chosen = Choose(h, QStringLiteral("COM5"));
        EXPECT_TRUE(chosen) << c.name;
        if (!chosen)
            continue;
        h.connectButton()->click();
        EXPECT_FALSE(h.prompts().recorded.isEmpty()) << c.name;
        if (h.prompts().recorded.isEmpty())
            continue;
        EXPECT_EQ(h.prompts().recorded[0].what, QStringLiteral("input")) << c.name;
        EXPECT_EQ(h.prompts().recorded[0].caption, QStringLiteral("RS485 Network")) << c.name;
        EXPECT_EQ(h.prompts().recorded[0].text, QStringLiteral("Enter bus address")) << c.name;
        EXPECT_EQ(h.prompts().messageTexts(), c.messages) << c.name;
        EXPECT_EQ(GetComPort().Bridge != 0, c.connected) << c.name;
        EXPECT_EQ(GetComPort().Protocol, c.protocol < 0 ? oldProtocol : uint8_t(c.protocol)) << c.name;
        EXPECT_EQ(GetComPort().BusAddress, c.address < 0 ? oldAddress : uint8_t(c.address)) << c.name;
        if (c.connected) {
            EXPECT_EQ(Memo(h), QStringList{QStringLiteral("COM5 ->")} + TypicalModuleLines) << c.name;
        } else {
            // The question comes before the port is opened: nothing was sent.
            EXPECT_TRUE(line.module.requests().empty()) << c.name;
            EXPECT_EQ(Memo(h), QStringList{NoConnectionText}) << c.name;
        }
    }
}

TYPED_TEST_P(ConnectRoad, WithoutTheBusBoxNoQuestionAndNoAddressing)
{
    TypeParam h;
    ModuleOnPort line(h.env(), 5);
    StartShown(h);
    TComPort port = GetComPort();
    port.Protocol = 1;
    port.BusAddress = 7;
    SetComPort(port);
    ASSERT_TRUE(Choose(h, QStringLiteral("COM5")));
    h.connectButton()->click();
    EXPECT_TRUE(h.prompts().recorded.isEmpty());
    EXPECT_EQ(GetComPort().Protocol, 0);
    EXPECT_EQ(GetComPort().BusAddress, 0);
    EXPECT_EQ(GetComPort().Bridge, BridgeSerial);
}

TYPED_TEST_P(ConnectRoad, ThroughTheInstrumentServer)
{
    TypeParam h;
    ModuleInstrumentServer server;
    StartShown(h);
    ASSERT_TRUE(Choose(h, QStringLiteral("TCP-IP")));
    std::optional<QStringList> enabledWhileConnecting;
    ModalDriver driver;
    driver.then([&](QWidget* w) {
        enabledWhileConnecting = Enabled(h);
        AnswerServerDialog(w, server.port());
    });
    h.connectButton()->click();
    EXPECT_EQ(driver.handled, QStringList{QStringLiteral("TcpIpDialogForm")});
    ASSERT_TRUE(enabledWhileConnecting.has_value());
    for (const QString& off : TypeParam::offWhileConnecting())
        EXPECT_FALSE(enabledWhileConnecting->contains(off)) << off.toStdString() << " while connecting";
    EXPECT_EQ(Memo(h), QStringList{TypeParam::tcpIpLine()} + TypicalModuleLines);
    EXPECT_EQ(GetComPort().Bridge, BridgeInstrumentServer);
    EXPECT_EQ(GetComPort().Handle, InvalidPortHandle);
    EXPECT_TRUE(ServerConnected());
    EXPECT_TRUE(h.prompts().recorded.isEmpty());
    EXPECT_EQ(server.relay.module.requestTypes(), (std::vector<uint8_t>{12, 12, 1}));
    EXPECT_EQ(Enabled(h), TypeParam::connectedButtons());

    h.disconnectButton()->click();
    EXPECT_FALSE(ServerConnected());
    EXPECT_EQ(Memo(h), QStringList{NoConnectionText});
    EXPECT_EQ(GetComPort().Bridge, 0);
}

TYPED_TEST_P(ConnectRoad, ThroughTheInstrumentServerToABus)
{
    TypeParam h;
    ModuleInstrumentServer::Entry adapter;
    adapter.Port = 5;
    adapter.DeviceFamily = 4;
    adapter.DeviceType = 201;
    adapter.Name = "Hall";
    ModuleInstrumentServer server({adapter});
    server.relay.module.configure([](SimulatedModule::Content& c) {
        c.Bus = true;
        c.Address = 9;
    });
    StartShown(h);
    ASSERT_TRUE(Choose(h, QStringLiteral("TCP-IP")));
    h.prompts().inputAnswers << QStringLiteral("9");
    ModalDriver driver;
    ChooseServer(driver, server.port());
    h.connectButton()->click();
    EXPECT_EQ(Memo(h), QStringList{TypeParam::tcpIpLine()} + TypicalModuleLines);
    EXPECT_EQ(GetComPort().Protocol, 1);
    EXPECT_EQ(GetComPort().BusAddress, 9);
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().busAddress, 9);
}

TYPED_TEST_P(ConnectRoad, TheInstrumentServerDialogCancelled)
{
    TypeParam h;
    StartShown(h);
    ASSERT_TRUE(Choose(h, QStringLiteral("TCP-IP")));
    ModalDriver driver;
    driver.then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    h.connectButton()->click();
    EXPECT_EQ(driver.handled, QStringList{QStringLiteral("TcpIpDialogForm")});
    EXPECT_EQ(h.prompts().messageTexts(), QStringList{ServerCancelledText});
    EXPECT_EQ(Memo(h), QStringList{NoConnectionText});
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_EQ(Enabled(h), TypeParam::notConnectedButtons());
}

// A server that drops the connection in the middle of the identification raises the TCP client's
// failure; the attempt ends with the route closed and the window ready for the next attempt.
TYPED_TEST_P(ConnectRoad, AServerThatDropsTheConnectionLeavesNothingHalfOpen)
{
    TypeParam h;
    ScriptedInstrumentServer server(DroppingServer());
    StartShown(h);
    ASSERT_TRUE(Choose(h, QStringLiteral("TCP-IP")));
    ModalDriver driver;
    ChooseServer(driver, server.port());
    EXPECT_THROW(h.connectInstrument(), ETcpClientError);
    EXPECT_FALSE(ServerConnected());
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_EQ(Memo(h), QStringList{NoConnectionText});
    EXPECT_EQ(Enabled(h), TypeParam::notConnectedButtons());
}

TYPED_TEST_P(ConnectRoad, AnInstrumentBehindAZigBeeCoordinator)
{
    TypeParam h;
    PtyPair pty;
    SimulatedZigBeeCoordinator coordinator(pty.primary());
    SimulatedZigBeeCoordinator::Instrument first, second;
    first.ShortAddress = 0x1234;
    first.DeviceType = 3;
    first.SerialNumber = 4711;
    second.ShortAddress = 0x0042;
    second.DeviceType = 4;
    second.SerialNumber = 815;
    coordinator.setInstruments({first, second});
    h.env().mapComPort(5, QString::fromStdString(pty.secondaryPath()));
    StartShown(h);
    ASSERT_TRUE(Choose(h, QStringLiteral("COM5")));
    ModalDriver driver;
    driver.then([](QWidget* w) {
        auto* panel = static_cast<TZigBeeControlPanel*>(w);
        panel->ChannelSelectionComboBox->setCurrentIndex(1);
        panel->OKButton->click();
    });
    h.connectButton()->click();
    EXPECT_EQ(driver.handled, QStringList{QStringLiteral("ZigBeeControlPanel")});
    EXPECT_EQ(Memo(h), (QStringList{QStringLiteral("COM5 ->"), TypeParam::zigBeeLine(), QString(), QString(),
                                    QStringLiteral("ZEMT32 V1.0"), QStringLiteral("SN: 815")}));
    EXPECT_EQ(GetComPort().Bridge, BridgeZigBee);
    EXPECT_EQ(GetComPort().ReadTotalTimeOut, ShortReadTimeOut);
    EXPECT_EQ(coordinator.selectedChannel(), 0x0042);
    // The module behind the coordinator, a little-endian one, is the connected module.
    if constexpr (TypeParam::KeepsTheIdentifiedModule) {
        EXPECT_EQ(h.identified().DeviceType, 4);
        EXPECT_EQ(h.identified().ByteOrder, 1);
    }
    EXPECT_TRUE(h.prompts().recorded.isEmpty());

    h.disconnectInstrument();
    EXPECT_EQ(coordinator.selections(), (std::vector<uint16_t>{0x0042, 0}));
    EXPECT_EQ(coordinator.selectedChannel(), 0);
    EXPECT_EQ(Memo(h), QStringList{NoConnectionText});
    EXPECT_TRUE(PortIsFree(5));
}

TYPED_TEST_P(ConnectRoad, TheModemRoadDialsAndIdentifiesTheModuleAgain)
{
    TypeParam h;
    ModemRoad road(h.env());
    StartShown(h);
    ASSERT_TRUE(Choose(h, QStringLiteral("COM6")));
    ModalDriver driver;
    driver.then([](QWidget* w) {
        auto* panel = static_cast<TConnectionPanel*>(w);
        panel->SelectionBoxSelect(0);
        panel->DialButton->click();
    });
    h.connectButton()->click();
    EXPECT_EQ(driver.handled, QStringList{QStringLiteral("ConnectionPanel")});
    EXPECT_EQ(h.connectionPanel()->ApplicationDirectory, h.programDirectory());
    EXPECT_EQ(road.modem.dialledNumber(), "0123");
    EXPECT_EQ(Memo(h), QStringList({QStringLiteral("COM6 ->"), TypeParam::modemLine()}) + TypicalModuleLines);
    EXPECT_EQ(GetComPort().Bridge, BridgeModem);
    EXPECT_EQ(GetComPort().ReadTotalTimeOut, ShortReadTimeOut);
    EXPECT_TRUE(h.prompts().recorded.isEmpty());
    EXPECT_EQ(road.far.module.requestTypes(), (std::vector<uint8_t>{12, 12, 1}));

    h.disconnectInstrument();
    EXPECT_FALSE(road.modem.online());
    const auto commands = road.modem.commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], "+++");
    EXPECT_EQ(commands.back(), "ath0");
    EXPECT_EQ(Memo(h), QStringList{NoConnectionText});
    EXPECT_TRUE(PortIsFree(6));
}

TYPED_TEST_P(ConnectRoad, TheModemPanelCancelled)
{
    TypeParam h;
    ModemRoad road(h.env());
    StartShown(h);
    ASSERT_TRUE(Choose(h, QStringLiteral("COM6")));
    ModalDriver driver;
    driver.then([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    h.connectButton()->click();
    EXPECT_EQ(driver.handled, QStringList{QStringLiteral("ConnectionPanel")});
    EXPECT_EQ(h.prompts().messageTexts(), QStringList{ModemCancelledText});
    EXPECT_EQ(Memo(h), QStringList{NoConnectionText});
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_TRUE(PortIsFree(6));
    EXPECT_TRUE(road.far.module.requests().empty());
    EXPECT_EQ(Enabled(h), TypeParam::notConnectedButtons());
}

// Connected from the keyboard, the user who presses Space once more (a second press of a key held too
// long, or typed twice) keeps the connection: the focus leaves the connect button for a control that does
// nothing on Space, not for the disconnect button beside it.
TYPED_TEST_P(ConnectRoad, ASecondSpaceAfterAKeyboardConnectKeepsTheConnection)
{
    TypeParam h;
    ModuleOnPort line(h.env(), 5);
    StartShown(h);
    ASSERT_TRUE(Choose(h, QStringLiteral("COM5")));
    h.window()->activateWindow();
    QApplication::setActiveWindow(h.window());
    QCoreApplication::processEvents();
    h.connectButton()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), h.connectButton());

    TypeKey(h.window(), Qt::Key_Space);
    ASSERT_NE(GetComPort().Bridge, 0);
    const QStringList connected = Memo(h);
    EXPECT_EQ(connected, QStringList{QStringLiteral("COM5 ->")} + TypicalModuleLines);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, h.disconnectButton());
    EXPECT_TRUE(focus->isEnabled()) << FocusName().toStdString();

    TypeKey(h.window(), Qt::Key_Space);
    EXPECT_NE(GetComPort().Bridge, 0) << "Space on " << FocusName().toStdString();
    EXPECT_EQ(Memo(h), connected);
    EXPECT_EQ(line.module.requestTypes(), (std::vector<uint8_t>{12, 12, 1}));
    EXPECT_TRUE(h.prompts().recorded.isEmpty());
}

REGISTER_TYPED_TEST_SUITE_P(ConnectRoad, ASerialModuleShowsItselfAndTheButtonsFollow,
                            ASecondSpaceAfterAKeyboardConnectKeepsTheConnection, FailuresCloseTheRouteAndSayWhy,
                            BusAddressQuestion, WithoutTheBusBoxNoQuestionAndNoAddressing, ThroughTheInstrumentServer,
                            ThroughTheInstrumentServerToABus, TheInstrumentServerDialogCancelled,
                            AServerThatDropsTheConnectionLeavesNothingHalfOpen, AnInstrumentBehindAZigBeeCoordinator,
                            TheModemRoadDialsAndIdentifiesTheModuleAgain, TheModemPanelCancelled);

} // namespace connect_road
