#pragma once
// Module configuration records as the configuration program holds them after reading a module, for the
// tests of the component dialogs: components appended one by one with a type, a name and whether they
// may be chosen as alarm targets (availability bit 3), and the bytes of their blocks written by hand.

#include "ZEMT_GlobalDefinitions.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace sim {

class ModuleConfiguration {
public:
    explicit ModuleConfiguration(uint8_t ByteOrder = 0, uint8_t Language = 0);

    // Appends a component; its index is the count before. The block starts as 0xEE in every byte, so
    // that a byte a dialog leaves alone shows.
    TComponentInformation& add(uint8_t Type, const QByteArray& Name, bool Target = true, uint8_t Revision = 1);

    // Writes bytes into a component's block at Position.
    void put(int Component, uint16_t Position, const std::vector<uint8_t>& Bytes);
    // Writes the bytes of Text, followed by one 0 byte when Terminated.
    void putText(int Component, uint16_t Position, const QByteArray& Text, bool Terminated = true);

    TComponentConfiguration& block(int Component) { return Config.ZEMT_Components[size_t(Component)].ComponentConfiguration; }

    TZEMT_Configuration Config;
};

} // namespace sim
