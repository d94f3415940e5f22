#pragma once
// Byte layouts the simulated peers of the tests write, kept apart from the code under test on purpose:
// multi-byte values in either byte order, and the module identification payload that a module sends in
// reply to message 12 (type 10) and a memory card in reply to message 17 (type 0x33).

#include "ZEMT_GlobalDefinitions.h"

#include <cstdint>
#include <vector>

namespace sim {

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v, bool little);
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v, bool little);

// 30 bytes: Type, then the identification with its 16- and 32-bit values in the byte order OrderFlag
// names (1 little-endian), which byte 29 carries.
std::vector<uint8_t> ModuleIdentificationPayload(const TZEMT_ModuleID& Id, uint8_t Type, uint8_t OrderFlag);

} // namespace sim
