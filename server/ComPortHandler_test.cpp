/*
 * Tests the bus-port text form, the lookups and the list entries on plain data, then opening and
 * probing a real serial route. That route is a pseudo-terminal pair whose secondary end the test
 * environment maps to COM4, with a simulated module answering on the primary end. Each ServerPorts
 * test gets a fresh pair and module set to its typical content, so faults and held ports from one
 * test do not reach the next.
 */
#include "ComPortHandler.h"

#include "PtyPair.h"
#include "SimulatedModule.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Fills entries in order with no bound on Count; callers pass at most eight items.
TRS485BusPortList busList(std::initializer_list<std::pair<int, const char*>> items)
{
    TRS485BusPortList l;
    for (const auto& [port, name] : items) {
        l.List[l.Count].Port = uint8_t(port);
        l.List[l.Count].Name = QString::fromUtf8(name);
        ++l.Count;
    }
    return l;
}

struct BusTextCase {
    const char* text;
    std::vector<std::pair<int, QString>> expected;
};

TEST(BusPortText, ParsesItemsAndSkipsBadOnes)
{
    // The cases cover a trailing item without a slash, '=' inside a name, ports outside 1..30 or
    // not numeric, an empty number, a ninth and tenth item beyond the eight kept, and a number too
    // large for int.
    const BusTextCase cases[] = {
        {"3=Hall/7=Cel=lar/x", {{3, "Hall"}, {7, "Cel=lar"}}},
        {"0=A/31=B/abc/5=C/", {{5, "C"}}},
        {"", {}},
        {"4=NoSlash", {}},
        {"=X/12=/", {{12, ""}}},
        {"1=a/2=b/3=c/4=d/5=e/6=f/7=g/8=h/9=i/10=j/", {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}, {7, "g"}, {8, "h"}}},
        {"-1=a/99999999999=b/30=z/", {{30, "z"}}},
    };
    for (const auto& c : cases) {
        // Each case starts from a list holding an old entry for port 9, so the expected counts
        // also show that reading replaces the list rather than appending to it.
        TRS485BusPortList l = busList({{9, "old"}});
        TextToBusPortList(QString::fromUtf8(c.text), l);
        EXPECT_EQ(l.Count, c.expected.size()) << c.text;
        // With a wrong count the per-entry checks would compare stale slots, so only the count
        // failure is reported.
        if (l.Count != c.expected.size())
            continue;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(l.List[i].Port, c.expected[i].first) << c.text;
            EXPECT_EQ(l.List[i].Name, c.expected[i].second) << c.text;
        }
    }
}

TEST(BusPortText, WritesEveryEntryAndReadsItBack)
{
    const TRS485BusPortList l = busList({{3, "Hall"}, {7, "Cellar"}});
    EXPECT_EQ(BusPortListToText(l), QStringLiteral("3=Hall/7=Cellar/"));
    EXPECT_EQ(BusPortListToText(TRS485BusPortList{}), QString());
    TRS485BusPortList back;
    TextToBusPortList(BusPortListToText(l), back);
    EXPECT_EQ(BusPortListToText(back), BusPortListToText(l));

    TRS485BusPortList broken = l;
    broken.Count = 200; // a count beyond the list's room reads as full
    EXPECT_EQ(BusPortListToText(broken).count(QLatin1Char('/')), MaxBusPorts);
}

TEST(BusPortLookup, FindsPortsAndTheLastName)
{
    // Port 3 appears twice, so the name lookup has to return the later Annex, not Hall.
    const TRS485BusPortList l = busList({{3, "Hall"}, {7, "Cellar"}, {3, "Annex"}});
    EXPECT_TRUE(IsBusPort(3, l));
    EXPECT_TRUE(IsBusPort(7, l));
    EXPECT_FALSE(IsBusPort(4, l));
    EXPECT_EQ(GetBusPortName(3, l), QStringLiteral("Annex"));
    EXPECT_EQ(GetBusPortName(4, l), QString());
}

TEST(ConnectionEntries, ModuleAndBusEntries)
{
    // Family 5 whenever the module reports components; otherwise 4 for type 200 and 2 for other
    // types, and only those two families get their number byte-swapped, 0x1234 to 0x3412.
    struct Case {
        uint8_t type, components;
        uint16_t number;
        uint8_t family;
        uint16_t serial;
    } cases[] = {
        {200, 0, 0x1234, 4, 0x3412},
        {200, 3, 0x1234, 5, 0x1234},
        {3, 0, 0x0102, 2, 0x0201},
        {3, 4, 0x0102, 5, 0x0102},
    };
    for (const auto& c : cases) {
        TZEMT_ModuleID id;
        id.DeviceType = c.type;
        id.ComponentCount = c.components;
        id.DeviceNumber = c.number;
        id.SoftwareVersion = 17;
        const TConnectionEntry e = ModuleConnectionEntry(6, id);
        EXPECT_EQ(e.Port, 6);
        EXPECT_EQ(e.DeviceType, c.type);
        EXPECT_EQ(e.SoftwareVersion, 17);
        EXPECT_EQ(e.DeviceFamily, c.family);
        EXPECT_EQ(e.SerialNumber, c.serial);
        EXPECT_TRUE(e.Name.isEmpty());
    }
    // A 40-character name comes out as 32 in the bus entry.
    const TConnectionEntry bus = BusPortConnectionEntry(3, QString(40, QLatin1Char('n')));
    EXPECT_EQ(bus.DeviceType, 201);
    EXPECT_EQ(bus.DeviceFamily, 4);
    EXPECT_EQ(bus.SoftwareVersion, 0);
    EXPECT_EQ(bus.SerialNumber, 0);
    EXPECT_EQ(bus.Name.size(), 32);
}

class ServerPorts : public ::testing::Test {
protected:
    TestEnvironment env;
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    void SetUp() override
    {
        // COM4 is the only port mapped, so COM5 leads nowhere in the tests below.
        env.mapComPort(4, QString::fromStdString(pty.secondaryPath()));
        module.configure([](SimulatedModule::Content& c) { c = SimulatedModule::typicalContent(); });
    }
};

TEST_F(ServerPorts, OpenSetsTheServerRouteAndHoldsThePortExclusively)
{
    TComPort port;
    // Protocol and BusAddress are set beforehand to check that opening leaves them alone.
    port.Protocol = 1;
    port.BusAddress = 9;
    ASSERT_TRUE(OpenComPort(4, port));
    EXPECT_NE(port.Handle, InvalidPortHandle);
    EXPECT_EQ(port.ReadTotalTimeOut, 5111);
    EXPECT_EQ(port.Bridge, 1);
    EXPECT_EQ(port.BaudRate, 9600);
    EXPECT_EQ(port.Protocol, 1);
    EXPECT_EQ(port.BusAddress, 9);

    TComPort second;
    // While the first route holds COM4, a second open fails and leaves an invalid handle.
    EXPECT_FALSE(OpenComPort(4, second));
    EXPECT_EQ(second.Handle, InvalidPortHandle);

    CloseComPort(port);
    EXPECT_EQ(port.Handle, InvalidPortHandle);
    CloseComPort(port); // closing a closed route is harmless
    // Once closed, the port opens again for another route.
    ASSERT_TRUE(OpenComPort(4, second));
    CloseComPort(second);

    // Numbers outside 1..30 fail, and 5 fails below because nothing is mapped to it.
    for (int n : {0, -1, 31, 255}) {
        TComPort p;
        EXPECT_FALSE(OpenComPort(n, p)) << n;
        EXPECT_EQ(p.Handle, InvalidPortHandle);
    }
    TComPort missing;
    EXPECT_FALSE(OpenComPort(5, missing));
}

TEST_F(ServerPorts, ProbeListsAnAnsweringModule)
{
    TConnectionList list;
    ProbeComPort(4, {}, list, 2000); // the module answers: its reply is waited long
    ASSERT_EQ(list.NumberOfConnections, 1);
    EXPECT_EQ(list.Connection[0].Port, 4);
    EXPECT_EQ(list.Connection[0].DeviceType, 3);
    EXPECT_EQ(list.Connection[0].SoftwareVersion, 42);
    EXPECT_EQ(list.Connection[0].DeviceFamily, 5);
    // A family 5 entry keeps its serial unswapped, so the module's 1234 arrives as it is.
    EXPECT_EQ(list.Connection[0].SerialNumber, 1234);
    // Asked without the program's protocol version, and the port is free again afterwards.
    ASSERT_EQ(module.requests().size(), 1u);
    EXPECT_EQ(module.requests()[0], (std::vector<uint8_t>{12, 255, 255, 255}));
    TComPort again;
    EXPECT_TRUE(OpenComPort(4, again));
    CloseComPort(again);
}

TEST_F(ServerPorts, ProbeSkipsSilentMissingAndHeldPorts)
{
    TConnectionList list;
    module.setFault(ModuleFault::Silence);
    // A short probe wait keeps the silent case quick.
    ProbeComPort(4, {}, list, 100);
    ProbeComPort(5, {}, list, 100); // mapped to nothing
    EXPECT_EQ(list.NumberOfConnections, 0);

    module.clearFault();
    TComPort held;
    ASSERT_TRUE(OpenComPort(4, held));
    // A port already held by another route cannot be opened, so the probe lists nothing even
    // though the module answers again.
    ProbeComPort(4, {}, list, 100);
    EXPECT_EQ(list.NumberOfConnections, 0);
    CloseComPort(held);
}

TEST_F(ServerPorts, BusPortIsListedWithoutProbing)
{
    TConnectionList list;
    module.setFault(ModuleFault::Silence);
    // The module is silent, yet the bus port is listed, and no request reaches the module.
    ProbeComPort(4, busList({{4, "Hall"}}), list, 100);
    ASSERT_EQ(list.NumberOfConnections, 1);
    const TConnectionEntry& e = list.Connection[0];
    EXPECT_EQ(e.Port, 4);
    EXPECT_EQ(e.DeviceType, 201);
    EXPECT_EQ(e.DeviceFamily, 4);
    EXPECT_EQ(e.SoftwareVersion, 0);
    EXPECT_EQ(e.SerialNumber, 0);
    EXPECT_EQ(e.Name, QByteArray("Hall"));
    EXPECT_TRUE(module.requests().empty());
}

TEST_F(ServerPorts, AFullListTakesNoMoreEntries)
{
    TConnectionList list;
    // A full count and a negative count both leave the list unchanged; the negative case also
    // passes a bus port, the path that needs no answer.
    list.NumberOfConnections = MaxServerConnections;
    ProbeComPort(4, {}, list, 200);
    EXPECT_EQ(list.NumberOfConnections, MaxServerConnections);
    list.NumberOfConnections = -3;
    ProbeComPort(4, busList({{4, "x"}}), list, 200);
    EXPECT_EQ(list.NumberOfConnections, -3);
}

} // namespace
