/*
 * Answers a pseudo-terminal line through a SimulatedModule whose handlers for request types 0xC0,
 * 0xC1 and 0xC2 call list and select. Every setter, getter and handler takes the one mutex, so a
 * test thread may change faults while the module's thread answers. list moves the cursor m_next
 * through the instrument list, checking unexpected replies first, then silence, then the endless
 * mode. select records each address and, only on a confirming reply, rewrites the identification
 * the module reports.
 */
#include "SimulatedZigBeeCoordinator.h"

SimulatedZigBeeCoordinator::SimulatedZigBeeCoordinator(int PrimaryFd)
    : m_module(PrimaryFd)
{
    m_ownID.DeviceType = 200;
    m_ownID.DeviceNumber = 77;
    m_ownID.SoftwareVersion = 5;
    // The module starts out identifying as the coordinator itself; select replaces this while a
    // channel is open.
    m_module.configure([this](SimulatedModule::Content& c) { c.ModuleID = m_ownID; });
    m_module.setHandler(0xC0, [this](const auto&, auto&) { return list(true); });
    m_module.setHandler(0xC1, [this](const auto&, auto&) { return list(false); });
    m_module.setHandler(0xC2, [this](const auto& r, auto& c) { return select(r, c); });
}

void SimulatedZigBeeCoordinator::setInstruments(std::vector<Instrument> List)
{
    std::lock_guard lock(m_mutex);
    m_instruments = std::move(List);
}

void SimulatedZigBeeCoordinator::setUnexpectedListReplies(uint8_t Type, int Count)
{
    std::lock_guard lock(m_mutex);
    m_unexpectedType = Type;
    m_unexpectedCount = Count;
}

void SimulatedZigBeeCoordinator::setSilentAfter(int Count)
{
    std::lock_guard lock(m_mutex);
    m_silentAfter = Count;
}

void SimulatedZigBeeCoordinator::setEndlessList(bool Endless)
{
    std::lock_guard lock(m_mutex);
    m_endless = Endless;
}

void SimulatedZigBeeCoordinator::setSelectionReply(uint8_t Type)
{
    std::lock_guard lock(m_mutex);
    m_selectionReply = Type;
}

uint16_t SimulatedZigBeeCoordinator::selectedChannel() const
{
    std::lock_guard lock(m_mutex);
    return m_selected;
}

std::vector<uint16_t> SimulatedZigBeeCoordinator::selections() const
{
    std::lock_guard lock(m_mutex);
    return m_selections;
}

std::vector<uint8_t> SimulatedZigBeeCoordinator::entryPayload(const Instrument& I)
{
    // The short address goes low byte first, the serial number high byte first, and the requested
    // version as three bytes, high first. For example, ShortAddress 0x1234 becomes 0x34, 0x12.
    return {0xD0,
            uint8_t(I.ShortAddress & 0xFF),
            uint8_t(I.ShortAddress >> 8),
            I.DeviceType,
            I.SoftwareVersion,
            uint8_t(I.SerialNumber >> 8),
            uint8_t(I.SerialNumber & 0xFF),
            I.DeviceFamily,
            uint8_t(I.RequestedVersion >> 16),
            uint8_t(I.RequestedVersion >> 8),
            uint8_t(I.RequestedVersion)};
}

std::optional<SimulatedReply> SimulatedZigBeeCoordinator::list(bool First)
{
    std::lock_guard lock(m_mutex);
    // A first request restarts the walk; a next request continues from where the last one stopped.
    if (First)
        m_next = 0;
    if (m_unexpectedCount != 0) {
        // A count of -1 never reaches 0, so every request gets the unexpected type; a positive
        // count runs down to 0.
        if (m_unexpectedCount > 0)
            --m_unexpectedCount;
        return SimulatedReply{{m_unexpectedType}, true};
    }
    // With m_silentAfter 2, entries 0 and 1 are sent, and every later request, including the one
    // that would get the end marker 0xD1, gets no answer.
    if (m_silentAfter >= 0 && m_next >= size_t(m_silentAfter))
        return std::nullopt;
    if (m_endless) {
        Instrument i;
        // Endless entries carry address and serial 1, 2, 3 and so on, cut to 16 bits, and never an
        // end marker.
        i.ShortAddress = uint16_t(m_next + 1);
        i.SerialNumber = uint16_t(m_next + 1);
        ++m_next;
        return SimulatedReply{entryPayload(i), true};
    }
    if (m_next >= m_instruments.size())
        return SimulatedReply{{0xD1}, true};
    return SimulatedReply{entryPayload(m_instruments[m_next++]), true};
}

std::optional<SimulatedReply> SimulatedZigBeeCoordinator::select(const std::vector<uint8_t>& Request,
                                                                 SimulatedModule::Content& Content)
{
    std::lock_guard lock(m_mutex);
    // The address is read low byte first from bytes 1 and 2; a shorter request counts as address
    // 0.
    const uint16_t address = Request.size() >= 3 ? uint16_t(Request[1] | (Request[2] << 8)) : 0;
    m_selections.push_back(address);
    if (m_selectionReply == 0)
        return std::nullopt;
    if (m_selectionReply != 0xD2)
        return SimulatedReply{{m_selectionReply}, true};
    m_selected = address;
    // Resetting to the coordinator's own ID first means address 0 or an unknown address restores
    // it. The loop does not stop at a match, so with duplicate addresses the last instrument wins.
    Content.ModuleID = m_ownID;
    for (const Instrument& i : m_instruments) {
        if (address != 0 && i.ShortAddress == address) {
            Content.ModuleID.DeviceType = i.DeviceType;
            Content.ModuleID.DeviceNumber = i.SerialNumber;
            Content.ModuleID.SoftwareVersion = i.SoftwareVersion;
        }
    }
    return SimulatedReply{{0xD2}, true};
}
