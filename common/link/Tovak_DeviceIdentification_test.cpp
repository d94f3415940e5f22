/*
 * Checks the device description text for each family and type pair in a table, then the
 * exact-match lookup in a port list and the updating of a copied element.
 */
#include "Tovak_DeviceIdentification.h"
#include "UTypes.h"

#include <gtest/gtest.h>

// Pairs the table does not name (family 1 type 7, family 4 type 5, family 0, family 99) fall back
// to the serial number and software version alone; every type of family 3 and type 201 of family 4
// give a fixed text with no numbers.
TEST(DeviceDescription, EveryRowOfTheDeviceTable)
{
    struct Case {
        uint8_t family, type;
        const char* expected;
    } cases[] = {
        {1, 1, "BRAXvel, SN:4711, SW:12"},
        {1, 2, "BRAXvel-PRO, SN:4711, SW:12"},
        {1, 3, "ElPARN, SN:4711, SW:12"},
        {1, 4, "GWL5204, SN:4711, SW:12"},
        {1, 5, "Analogous Radon Sensor, SN:4711, SW:12"},
        {1, 6, "Analogous Progeny Sensor, SN:4711, SW:12"},
        {1, 7, "4711, SW:12"},
        {2, 1, "Orvel-Vexil (1), SN:4711, SW:12"},
        {2, 2, "Orvel-Vexil, SN:4711, SW:12"},
        {2, 3, "Orvel-Vexil Plus, SN:4711, SW:12"},
        {2, 4, "GWL5204-2, SN:4711, SW:12"},
        {2, 5, "Orvel-Vexil PMT, SN:4711, SW:12"},
        {2, 6, "Ismera-Vexil, SN:4711, SW:12"},
        {2, 7, "Orvel-Vexil Home, SN:4711, SW:12"},
        {2, 8, "Orvel-Vexil Home P, SN:4711, SW:12"},
        {2, 9, "Orvel-Vexil Home CO2, SN:4711, SW:12"},
        {2, 10, "4711, SW:12"},
        {2, 11, "Orvel-Vexil Pro, SN:4711, SW:12"},
        {2, 12, "Orvel-Vexil Pro P, SN:4711, SW:12"},
        {2, 13, "Orvel-Vexil Pro CO2, SN:4711, SW:12"},
        {2, 14, "Brisk Gas Tracer, SN:4711, SW:12"},
        {3, 0, "MODEM, controlled by AT command set"},
        {3, 77, "MODEM, controlled by AT command set"},
        {4, 200, "Loom Beacons ZigBee coordinator, SN:4711, SW:12"},
        {4, 201, "RS485 Bus adapter"},
        {4, 5, "4711, SW:12"},
        {5, 9, "ZEMT based instrument, SN:4711, SW:12"},
        {0, 0, "4711, SW:12"},
        {99, 1, "4711, SW:12"},
    };
    // The family and type are streamed as int so that a failing row names its pair in numbers
    // instead of as raw characters.
    for (const auto& c : cases)
        EXPECT_EQ(GetDeviceDescription(c.family, c.type, 4711, 12), QString::fromLatin1(c.expected))
            << int(c.family) << "/" << int(c.type);
    // A second serial number and version show that the numbers come from the arguments and not
    // from the table.
    EXPECT_EQ(GetDeviceDescription(7, 1, 815, 3), QStringLiteral("815, SW:3"));
}

TEST(PortList, FindComPortElementMatchesExactDescriptions)
{
    ComPortList list;
    list << ComPortElement(QStringLiteral("\\\\.\\COM3"), ET_COM, QStringLiteral("COM3"))
         << ComPortElement(QStringLiteral("TCP-IP"), ET_TCPIP, QStringLiteral("TCP-IP"));
    EXPECT_EQ(FindComPortElement(list, QStringLiteral("TCP-IP")).getType(), ET_TCPIP);
    EXPECT_EQ(FindComPortElement(list, QStringLiteral("COM3")).getElement(), QStringLiteral("\\\\.\\COM3"));
    // The lookup is case-sensitive, so "com3" finds nothing and yields the empty ET_NOTHING
    // element, as an empty list does.
    const ComPortElement none = FindComPortElement(list, QStringLiteral("com3"));
    EXPECT_EQ(none.getType(), ET_NOTHING);
    EXPECT_TRUE(none.getDescription().isEmpty());
    EXPECT_TRUE(none.getElement().isEmpty());
    EXPECT_EQ(FindComPortElement({}, QStringLiteral("COM1")).getType(), ET_NOTHING);

    // Only this copy is changed; the element in the list keeps its description and type.
    ComPortElement e = list[0];
    e.updateDescription(QStringLiteral("COM3 - BRAXvel"));
    e.updateType(ET_ZEMT);
    EXPECT_EQ(e.getDescription(), QStringLiteral("COM3 - BRAXvel"));
    EXPECT_EQ(e.getType(), ET_ZEMT);
}
