/*
 * Runs the port probe in a test environment that maps COM numbers to pseudo-terminal pairs,
 * checking which ports are offered, in what order, and under what element names.
 */
#include "USerialFunctions.h"

#include "PtyPair.h"
#include "SerialPort.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
QStringList descriptions(const ComPortList& list)
{
    QStringList out;
    for (const auto& e : list)
        out << e.getDescription();
    return out;
}
} // namespace

TEST(AvailableComPorts, OnlyPortsThatOpenNowFollowedByTcpIp)
{
    TestEnvironment env;
    // With no port mapped, only the pseudo port is offered.
    EXPECT_EQ(descriptions(CommonSerialFunctions::GetAvailableComPorts()), QStringList{"TCP-IP"});

    PtyPair com3, com12;
    env.mapComPort(3, QString::fromStdString(com3.secondaryPath()));
    env.mapComPort(12, QString::fromStdString(com12.secondaryPath()));
    const ComPortList list = CommonSerialFunctions::GetAvailableComPorts();
    // Ports follow in rising COM number, so COM12 comes after COM3, and TCP-IP is last.
    ASSERT_EQ(descriptions(list), QStringList({"COM3", "COM12", "TCP-IP"}));
    EXPECT_EQ(list[0].getElement(), QStringLiteral("\\\\.\\COM3"));
    EXPECT_EQ(list[0].getType(), ET_COM);
    EXPECT_EQ(list[1].getElement(), QStringLiteral("\\\\.\\COM12"));
    EXPECT_EQ(list[2].getElement(), QStringLiteral("TCP-IP"));
    EXPECT_EQ(list[2].getType(), ET_TCPIP);

    // A port held elsewhere is not offered; the probe itself leaves every port closed.
    const TPortHandle held = OpenComPort(3);
    ASSERT_NE(held, InvalidPortHandle);
    EXPECT_EQ(descriptions(CommonSerialFunctions::GetAvailableComPorts()), QStringList({"COM12", "TCP-IP"}));
    // Once the held port is closed, the next probe offers it again.
    CloseComPort(held);
    EXPECT_EQ(descriptions(CommonSerialFunctions::GetAvailableComPorts()), QStringList({"COM3", "COM12", "TCP-IP"}));
}
