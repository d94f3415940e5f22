#include "ZEMT_ConfigurationTransfer.h"

#include "ZEMT_Access.h"
#include "ZEMT_Tools.h"

#include <algorithm>

namespace {

// Offsets of message 2.
constexpr size_t InfoAddressAt = 1;
constexpr size_t InfoDayAt = 2;
constexpr size_t InfoMonthAt = 3;
constexpr uint16_t InfoYearAt = 4;
constexpr size_t InfoModuleNameAt = 6;
constexpr size_t InfoModuleNameField = 33;
constexpr size_t InfoConfigurationNameAt = 39;

// The component type codes run from 1 to 12.
bool isValidComponentType(uint8_t Type) { return Type >= 1 && Type <= 12; }

QString componentName(const TComponentInformation& Component, uint8_t Language)
{
    return CodePageStringToText(Language, Component.ComponentName);
}

bool allZero(const TComponentConfiguration& Block)
{
    return std::all_of(Block.begin(), Block.end(), [](uint8_t b) { return b == 0; });
}

// A slot that holds nothing: no module reported it or the read did not reach it.
TComponentInformation emptyComponent(int Index)
{
    TComponentInformation k;
    k.ComponentIndex = uint8_t(Index);
    k.ComponentName = QByteArrayLiteral("?");
    return k;
}

uint8_t simpleRequest(const TComPort& Port, TMessageBuffer& Buffer, uint8_t Length)
{
    uint8_t flag = 1, replyLength = 0;
    return Transfer(Port, flag, Length, replyLength, Buffer);
}

} // namespace

uint8_t EncodeModuleInformation(const TZEMT_ModuleInfo& ModuleInfo, uint8_t CodePage, uint8_t ByteOrder,
                                TMessageBuffer& Buffer)
{
    const QByteArray moduleName = TextToCodePageString(CodePage, ModuleInfo.ModuleName.left(MaxModuleNameLength));
    const QByteArray configurationName =
        TextToCodePageString(CodePage, ModuleInfo.ConfigurationName.left(MaxModuleNameLength));
    const size_t n = std::min<size_t>(size_t(configurationName.size()), MaxModuleNameLength);

    std::fill(Buffer.begin(), Buffer.end(), uint8_t(0));
    Buffer[0] = msgTransmitModuleInformation;
    Buffer[InfoAddressAt] = ModuleInfo.Address;
    Buffer[InfoDayAt] = ModuleInfo.LastConfigurationChange.Day;
    Buffer[InfoMonthAt] = ModuleInfo.LastConfigurationChange.Month;
    PutWord(Buffer, InfoYearAt, ByteOrder, uint16_t(ModuleInfo.LastConfigurationChange.Year));
    for (size_t i = 0; i < size_t(moduleName.size()) && i < InfoModuleNameField - 1; ++i)
        Buffer[InfoModuleNameAt + i] = uint8_t(moduleName[qsizetype(i)]);
    for (size_t i = 0; i < n; ++i)
        Buffer[InfoConfigurationNameAt + i] = uint8_t(configurationName[qsizetype(i)]);
    // The zero byte behind the configuration name is already there.
    return uint8_t(InfoConfigurationNameAt + n + 1);
}

void CmdTransmitModuleInformation(TComPort Port, const TZEMT_ModuleID& ModuleID, const TZEMT_ModuleInfo& ModuleInfo,
                                  uint8_t& Result)
{
    TMessageBuffer buffer{};
    const uint8_t length = EncodeModuleInformation(ModuleInfo, ModuleID.Language, ModuleID.ByteOrder, buffer);
    Result = simpleRequest(Port, buffer, length);
}

void CmdResetComponentConfiguration(TComPort Port, uint8_t& Result)
{
    TMessageBuffer buffer{};
    buffer[0] = msgResetComponentConfiguration;
    Result = simpleRequest(Port, buffer, 1);
}

bool IsComponentPresent(const TZEMT_ModuleID& ModuleID, int Index)
{
    if (Index < 0 || Index >= MaxComponents)
        return false;
    if (Index < 32)
        return (uint32_t(ModuleID.ComponentAvailabilityBitControl) >> Index) & 1u;
    return (uint32_t(ModuleID.ComponentAvailabilityValueControl) >> (Index - 32)) & 1u;
}

TComponentBlocksRead BlocksHeldInFile(const TZEMT_Configuration& Configuration)
{
    TComponentBlocksRead held;
    for (int i = 0; i < MaxComponents; ++i) {
        const TComponentInformation& k = Configuration.ZEMT_Components[size_t(i)];
        const bool extended = (k.ComponentAvailability & ExtendedBlockBit) != 0;
        held[size_t(i)] = ComponentBlocksReadable(k) && !allZero(k.ComponentConfiguration)
            && !(extended && allZero(k.ExtComponentConfiguration));
    }
    return held;
}

uint8_t ReadModuleConfiguration(TComPort Port, TZEMT_Configuration& Configuration, TComponentBlocksRead& BlocksRead,
                                TModuleDataHeld& Held, TConfigurationTransferSink& Sink)
{
    // Nothing is emptied before the module has answered: a read that receives nothing leaves what the
    // user had, a loaded file or unsaved edits.
    TZEMT_ModuleID answered;
    uint8_t result = 0;
    CmdGetModuleID(true, Port, answered, result);
    if (result != 0)
        return result;
    Sink.ModuleAnswered();
    Configuration.ZEMT_ModuleID = answered;
    Configuration.ZEMT_ModuleInfo = TZEMT_ModuleInfo{};
    Held = TModuleDataHeld{true, false, TConfigurationSource::Module};
    for (int i = 0; i < MaxComponents; ++i)
        Configuration.ZEMT_Components[size_t(i)] = emptyComponent(i);
    BlocksRead.reset();
    const TZEMT_ModuleID& id = Configuration.ZEMT_ModuleID;
    CmdGetModuleInformation(Port, Configuration.ZEMT_ModuleInfo, id.Language, result);
    if (result != 0)
        return result;
    Held.Information = true;

    // Components 0..31 follow the bit field whatever the count; from 32 on the count (outside input,
    // at most 62 slots) bounds the loop.
    const int end = std::max(32, std::min<int>(id.ComponentCount, MaxComponents));
    for (int i = 0; i < end && result == 0; ++i) {
        if (IsComponentPresent(id, i)) {
            TComponentInformation& component = Configuration.ZEMT_Components[size_t(i)];
            bool blocksRead = false;
            CmdGetComponentInformation(Port, uint8_t(i), component, result, &blocksRead);
            BlocksRead[size_t(i)] = blocksRead;
            if (result == 0 && isValidComponentType(component.ComponentType))
                Sink.ComponentRead(i, componentName(component, id.Language));
        }
        Sink.LetMessagesRun();
    }
    return result;
}

uint8_t WriteModuleConfiguration(TComPort Port, TZEMT_Configuration& Configuration,
                                 const TComponentBlocksRead& BlocksRead, TModuleDataHeld& Held, const QDate& Today,
                                 TConfigurationTransferSink& Sink)
{
    uint8_t result = 0;
    CmdGetModuleID(true, Port, Configuration.ZEMT_ModuleID, result);
    if (result != 0)
        return result;
    Held.Identification = true;
    const TZEMT_ModuleID& id = Configuration.ZEMT_ModuleID;

    // An information never received stays the module's own.
    if (Held.Information) {
        TDateRecord& changed = Configuration.ZEMT_ModuleInfo.LastConfigurationChange;
        changed.Day = uint8_t(Today.day());
        changed.Month = uint8_t(Today.month());
        changed.Year = Today.year();
        CmdTransmitModuleInformation(Port, id, Configuration.ZEMT_ModuleInfo, result);
        if (result != 0)
            return result;
        Sink.ModuleInformationWritten();
    } else {
        Sink.ModuleInformationNotWritten();
    }

    // The components up to the count are written; a component the bit field reports beyond the count
    // is read but not written, so it is told as left out.
    const int count = std::min<int>(id.ComponentCount, MaxComponents);
    const int end = std::max(32, count);
    // A refusal ends the write, but not the account of it: the components after the refused one are
    // told as the module keeps them. Any other error leaves unknown what the module took.
    bool refused = false;
    for (int i = 0; i < end && (result == 0 || refused); ++i) {
        const bool present = IsComponentPresent(id, i);
        if (i >= count && !present)
            continue;
        const TComponentInformation& component = Configuration.ZEMT_Components[size_t(i)];
        const QString name = componentName(component, id.Language);
        const bool valid = isValidComponentType(component.ComponentType);
        // Blocks this program never had are the module's own: they stay there.
        const bool written = i < count && valid && BlocksRead[size_t(i)];
        if (written && refused) {
            Sink.ComponentNotReached(i, name);
            continue;
        }
        if (written) {
            CmdSetComponentConfiguration(Port, uint8_t(i), component, result, &refused);
            if (refused)
                Sink.ComponentRefused(i, name);
        }
        // A component the module has keeps its own blocks whenever none were sent: a read that an error
        // ended early, or a record of another module, holds nothing for it, and the user is to learn it.
        else if (valid || present)
            Sink.ComponentNotWritten(i, component.ComponentType == 0 ? QString() : name);
        // The status line follows the write; after a refusal there is none left to show.
        if (i < count && (written || !refused))
            Sink.ComponentWritten(i, name);
    }
    return result;
}
