/*
 * Builds a module configuration record for the component dialog tests. The constructor sets byte
 * order and language with no components. add appends components in order, and put and putText
 * overwrite bytes of a component's block, addressed by the index an earlier add returned.
 */
#include "ComponentConfigurations.h"

namespace sim {

ModuleConfiguration::ModuleConfiguration(uint8_t ByteOrder, uint8_t Language)
{
    Config.ZEMT_ModuleID.ByteOrder = ByteOrder;
    Config.ZEMT_ModuleID.Language = Language;
    Config.ZEMT_ModuleID.ComponentCount = 0;
}

TComponentInformation& ModuleConfiguration::add(uint8_t Type, const QByteArray& Name, bool Target, uint8_t Revision)
{
    const uint8_t index = Config.ZEMT_ModuleID.ComponentCount++;
    TComponentInformation& c = Config.ZEMT_Components.at(index);
    c.ComponentIndex = index;
    c.ComponentType = Type;
    c.ComponentRevision = Revision;
    // 0x08 sets availability bit 3, which marks a component that may be an alarm target; 0x01
    // marks one that may not.
    c.ComponentAvailability = Target ? 0x08 : 0x01;
    c.ComponentName = Name;
    c.ComponentConfiguration.fill(0xEE);
    return c;
}

void ModuleConfiguration::put(int Component, uint16_t Position, const std::vector<uint8_t>& Bytes)
{
    TComponentConfiguration& b = block(Component);
    for (size_t i = 0; i < Bytes.size(); ++i)
        b.at(Position + i) = Bytes[i];
}

void ModuleConfiguration::putText(int Component, uint16_t Position, const QByteArray& Text, bool Terminated)
{
    TComponentConfiguration& b = block(Component);
    for (int i = 0; i < Text.size(); ++i)
        b.at(Position + size_t(i)) = uint8_t(Text[i]);
    if (Terminated)
        b.at(Position + size_t(Text.size())) = 0;
}

} // namespace sim
