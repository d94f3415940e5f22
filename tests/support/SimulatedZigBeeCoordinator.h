#pragma once
// A simulated ZigBee coordinator at the far end of a pseudo-terminal line. It identifies itself with
// device type 200, walks its list of associated instruments on 0xC0 (first) and 0xC1 (next) with one
// 0xD0 entry each and 0xD1 at the end, and confirms a channel selection 0xC2 with 0xD2. While a channel
// is selected it stands for the chosen instrument: the identification reply then carries that
// instrument's device type, serial number and software version; address 0 closes the channel.
//
// Faults for the tests: answer list requests with another message type a number of times, stay silent
// on list or selection requests, refuse selections, or offer an endless list.

#include "SimulatedModule.h"

#include <cstdint>
#include <mutex>
#include <vector>

class SimulatedZigBeeCoordinator {
public:
    struct Instrument {
        uint16_t ShortAddress = 0;
        uint8_t DeviceFamily = 2;
        uint8_t DeviceType = 3;
        uint8_t SoftwareVersion = 1;
        uint16_t SerialNumber = 0;
        uint32_t RequestedVersion = 0; // 24 bits
    };

    explicit SimulatedZigBeeCoordinator(int PrimaryFd);

    void setInstruments(std::vector<Instrument> List);
    // The next Count list requests are answered with message type Type instead (-1: always).
    void setUnexpectedListReplies(uint8_t Type, int Count);
    // List requests after the first Count entries get no answer at all.
    void setSilentAfter(int Count);
    // Every list request is answered with a fresh entry; the end never comes.
    void setEndlessList(bool Endless);
    // Selections are answered with this type (0xD2 confirms); 0 means no answer.
    void setSelectionReply(uint8_t Type);

    // The short address of the open channel (0: none) and every selection address received.
    uint16_t selectedChannel() const;
    std::vector<uint16_t> selections() const;
    std::vector<std::vector<uint8_t>> requests() const { return m_module.requests(); }
    std::vector<uint8_t> requestTypes() const { return m_module.requestTypes(); }
    void clearRequests() { m_module.clearRequests(); }

    // Raw frame payload of an entry, as the coordinator sends it.
    static std::vector<uint8_t> entryPayload(const Instrument& I);

private:
    std::optional<SimulatedReply> list(bool First);
    std::optional<SimulatedReply> select(const std::vector<uint8_t>& Request, SimulatedModule::Content& Content);

    SimulatedModule m_module;
    mutable std::mutex m_mutex;
    std::vector<Instrument> m_instruments;
    size_t m_next = 0;
    uint8_t m_unexpectedType = 0;
    int m_unexpectedCount = 0;
    int m_silentAfter = -1;
    bool m_endless = false;
    uint8_t m_selectionReply = 0xD2;
    uint16_t m_selected = 0;
    std::vector<uint16_t> m_selections;
    TZEMT_ModuleID m_ownID;
};
