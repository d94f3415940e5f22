/*
 * Writes 16- and 32-bit values into a byte vector at a given offset in either byte order, and lays
 * out the 30-byte module identification payload with them.
 */
#include "ModuleRecords.h"

namespace sim {

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v, bool little)
{
    // For v = 0x1234 this writes 34 12 when little, else 12 34; operator[] checks no bounds, so b
    // must already hold at least at + 2 bytes.
    b[at] = uint8_t(little ? v : v >> 8);
    b[at + 1] = uint8_t(little ? v >> 8 : v);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v, bool little)
{
    // Byte i takes bits 8*i upward when little, else bits 8*(3-i), so 0x01020304 becomes 04 03 02
    // 01 or 01 02 03 04.
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (little ? 8 * i : 8 * (3 - i)));
}

std::vector<uint8_t> ModuleIdentificationPayload(const TZEMT_ModuleID& id, uint8_t Type, uint8_t OrderFlag)
{
    // Any flag other than 1 gives big-endian; the flag itself is stored in byte 29 so a reader can
    // tell which order was used.
    const bool little = OrderFlag == 1;
    std::vector<uint8_t> b(30, 0);
    b[0] = Type;
    b[1] = id.DeviceType;
    b[2] = id.SoftwareVersion;
    put16(b, 3, id.DeviceNumber, little);
    b[5] = id.DateOfManufacturing.Day;
    b[6] = id.DateOfManufacturing.Month;
    put16(b, 7, uint16_t(id.DateOfManufacturing.Year), little);
    b[9] = id.DateOfLastFirmwareUpdate.Day;
    b[10] = id.DateOfLastFirmwareUpdate.Month;
    put16(b, 11, uint16_t(id.DateOfLastFirmwareUpdate.Year), little);
    b[13] = id.ModuleInformationBlockSize;
    b[14] = id.ComponentInformationBlockSize;
    b[15] = id.ComponentCount;
    put32(b, 16, uint32_t(id.ComponentAvailabilityBitControl), little);
    put32(b, 20, uint32_t(id.ComponentAvailabilityValueControl), little);
    b[24] = id.CycleInformationBlockSize;
    b[25] = id.CycleCountLimit;
    b[26] = id.StepCountLimit;
    b[27] = id.Language;
    b[28] = id.ModuleAvailability;
    b[29] = OrderFlag;
    return b;
}

} // namespace sim
