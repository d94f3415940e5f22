#pragma once
// The device identification text by which an instrument found on a port is named: model, serial number
// and software version.

#include <QString>
#include <cstdint>

QString GetDeviceDescription(uint8_t Family, uint8_t Type, uint16_t SerialNumber, uint8_t SoftwareVersion);
