#pragma once
// The names under which the configuration program lists serial ports: "COM1" to "COM9", and from 10 on
// the device-namespace form "//./COM10" that port numbers above 9 need.

#include <QString>

constexpr int FirstListedPort = 1;
constexpr int LastListedPort = 30;

// The list name of port N (1..30); empty for any other number.
QString PortListEntry(int N);
// The port number a list name stands for, 0 when it names no port.
int PortListEntryNumber(const QString& Entry);
