/*
 * Simulates a module on the primary side of a serial line, driven by a thread started in the
 * constructor. The thread collects bytes, and takeFrames() cuts out each frame whose inverted
 * control byte, 16-bit sum and 'E' end byte all match. answer() records each frame meant for this
 * module. It then calls the intermediate handler for an unflagged request when one is set,
 * otherwise the handler keyed by the first payload byte, which reads or changes the shared Content
 * under the mutex. buildFrame() frames the reply, and send() writes it, after damaging, delaying,
 * splitting or dropping it when a ModuleFault is armed. Tests change Content and handlers through
 * locked setters and wait on m_replied for request and reply counts.
 */
#include "SimulatedModule.h"

#include "ModuleRecords.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

using sim::put16;
using sim::put32;

// Bytes past the end count as zero; e.g. 01 02 03 04 read little-endian gives 0x04030201,
// big-endian 0x01020304.
uint32_t get32(const std::vector<uint8_t>& b, size_t at, bool little)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = at + size_t(i) < b.size() ? b[at + size_t(i)] : 0;
        v |= byte << (little ? 8 * i : 8 * (3 - i));
    }
    return v;
}

// Writes the text's bytes in the module's code page into a field, without a terminating zero when it
// fills the field.
void putText(std::vector<uint8_t>& b, size_t at, size_t field, const QByteArray& bytes)
{
    // Field bytes beyond the text keep their previous value, which is zero in every buffer built
    // here.
    for (size_t i = 0; i < field && i < size_t(bytes.size()); ++i)
        b[at + i] = uint8_t(bytes[qsizetype(i)]);
}

// Both carry the flag set; an acceptance defaults to the single result byte 10, and a refusal is
// 11 followed by its sub-code.
SimulatedReply accepted(std::vector<uint8_t> payload = {10}) { return {std::move(payload), true}; }
SimulatedReply refused(uint8_t sub) { return {{11, sub}, true}; }

std::optional<SimulatedReply> refusalFor(uint8_t type, const SimulatedModule::Content& c)
{
    auto it = c.Refusals.find(type);
    if (it == c.Refusals.end())
        return std::nullopt;
    return refused(it->second);
}

// A component's block write: refused for every component, or for this one.
std::optional<SimulatedReply> blockRefusalFor(uint8_t type, const std::vector<uint8_t>& r,
                                              const SimulatedModule::Content& c)
{
    // A refusal for the whole message type comes first; the per-component one is keyed by type and
    // the component index in r[1].
    if (auto refusal = refusalFor(type, c))
        return refusal;
    if (r.size() < 2)
        return std::nullopt;
    auto it = c.ComponentRefusals.find({type, r[1]});
    if (it == c.ComponentRefusals.end())
        return std::nullopt;
    return refused(it->second);
}

} // namespace

SimulatedModule::SimulatedModule(int PrimaryFd)
    : m_fd(PrimaryFd)
{
    // Filled before the thread starts, because installStandardHandlers() writes the map without
    // taking the lock.
    installStandardHandlers();
    m_thread = std::thread([this] { run(); });
}

SimulatedModule::~SimulatedModule()
{
    m_stop = true;
    m_thread.join();
}

SimulatedModule::Content SimulatedModule::typicalContent()
{
    Content c;
    c.ModuleID.DeviceType = 3;
    c.ModuleID.SoftwareVersion = 42;
    c.ModuleID.DeviceNumber = 1234;
    c.ModuleID.DateOfManufacturing = {15, 3, 2019};
    c.ModuleID.DateOfLastFirmwareUpdate = {2, 11, 2023};
    c.ModuleID.ModuleInformationBlockSize = 72;
    c.ModuleID.ComponentInformationBlockSize = 21;
    // Availability bit control 0x0B has bits 0, 1 and 3 set, matching the three components filled
    // in below. The block sizes 72, 21 and 28 match the replies that handlers 1, 3 and 6 build.
    c.ModuleID.ComponentCount = 4;
    c.ModuleID.ComponentAvailabilityBitControl = 0x0B;
    c.ModuleID.CycleInformationBlockSize = 28;
    c.ModuleID.CycleCountLimit = 4;
    c.ModuleID.StepCountLimit = 20;
    c.ModuleID.Language = 0;
    c.ModuleID.ModuleAvailability = 7;
    c.ModuleID.ByteOrder = 0;

    c.ModuleInfo.Address = 1;
    c.ModuleInfo.ModuleName = QStringLiteral("Radon monitor");
    c.ModuleInfo.ConfigurationName = QStringLiteral("Basement");
    c.ModuleInfo.LastConfigurationChange = {24, 12, 2023};

    c.Settings.SynchronStartMin = 30;
    c.Settings.SynchronStartHour = 6;
    c.Settings.EnableSynchronStart = 1;
    c.Settings.ClockSwitchOnMin = 5;
    c.Settings.ClockSwitchOnHour = 7;
    c.Settings.ClockSwitchOffMin = 55;
    c.Settings.ClockSwitchOffHour = 19;
    c.Settings.ClockSwitchMode = 2;
    c.Settings.DisplayOffTime = 60;
    // Its four bytes differ, so the order put32 writes them in is visible in the settings reply.
    c.Settings.ClockSwitchDelay = 0x01020304;
    c.Settings.ClockSwitchOnTime = 3600;
    // Sent as 0xFFFFFFFF through the uint32_t cast in the settings reply.
    c.Settings.ClockSwitchOffTime = -1;

    auto& spec = c.Components[0];
    spec.ComponentRevision = 2;
    spec.ComponentType = ctSPEC64;
    spec.ComponentAvailability = 0x88;
    spec.ComponentControlFormat = 1;
    spec.ComponentName = "Spectro";
    spec.ComponentConfigurationBlockSize = 100;
    spec.ComponentDataRecordSize = 296;
    spec.HardwareCapability = 0x00010203;
    for (size_t i = 0; i < ComponentBlockSize; ++i) {
        spec.ComponentConfiguration[i] = uint8_t(i + 1);
        spec.ExtComponentConfiguration[i] = uint8_t(200 - i);
    }
    auto& ain = c.Components[1];
    ain.ComponentRevision = 1;
    ain.ComponentType = ctAIN12;
    ain.ComponentAvailability = 0x08;
    ain.ComponentName = "Temp";
    ain.ComponentConfigurationBlockSize = 40;
    // A negative record size goes out through uint16_t as 0xFFF8.
    ain.ComponentDataRecordSize = -8;
    for (size_t i = 0; i < 40; ++i)
        ain.ComponentConfiguration[i] = uint8_t(0x40 + i);
    // Declares a 10-byte block while its configuration bytes stay zero.
    auto& unknown = c.Components[3];
    unknown.ComponentType = ctDIN;
    unknown.ComponentName = "?";
    unknown.ComponentConfigurationBlockSize = 10;

    TCycleInformation first;
    first.Valid = 1;
    first.Name = QStringLiteral("Radon 1h");
    first.CycleInterval = 3600;
    first.NumberOfRepeatations = 24;
    first.NumberOfSteps = 3;
    TCycleInformation second;
    second.Valid = 0;
    second.Name = QStringLiteral("Spare");
    second.CycleInterval = 600;
    second.NumberOfRepeatations = -1;
    second.NumberOfSteps = 1;
    c.Cycles = {first, second};

    c.ReadingsValueCount = 3;
    c.ReadingsTexts = {"Radon", "123.4", "Bq/m3", "12:15:30", "24.12.2023"};
    c.ReadingsPosition = QByteArray("50") + char(248) + "12.3'N";
    return c;
}

void SimulatedModule::configure(const std::function<void(Content&)>& Change)
{
    std::lock_guard lock(m_mutex);
    // Runs under the module mutex, so the reply thread never sees a half-made change; Change must
    // not call another locking member, because std::mutex is not recursive.
    Change(m_content);
}

SimulatedModule::Content SimulatedModule::content() const
{
    std::lock_guard lock(m_mutex);
    return m_content;
}

void SimulatedModule::setHandler(uint8_t MessageType, Handler H)
{
    std::lock_guard lock(m_mutex);
    m_handlers[MessageType] = std::move(H);
}

SimulatedModule::Handler SimulatedModule::handler(uint8_t MessageType) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_handlers.find(MessageType);
    // Returns an empty Handler when none is installed for the type.
    return it == m_handlers.end() ? Handler() : it->second;
}

void SimulatedModule::setIntermediateHandler(Handler H)
{
    std::lock_guard lock(m_mutex);
    m_intermediateHandler = std::move(H);
}

void SimulatedModule::setFault(ModuleFault Fault, int Count)
{
    std::lock_guard lock(m_mutex);
    m_fault = Fault;
    // Count is used up by answer(): a positive count arms the fault for that many replies, a
    // negative one keeps it for every reply, and zero applies it to none.
    m_faultCount = Count;
}

void SimulatedModule::setSplitPause(std::chrono::milliseconds Pause)
{
    std::lock_guard lock(m_mutex);
    m_splitPause = Pause;
}

void SimulatedModule::setLateDelay(std::chrono::milliseconds Delay)
{
    std::lock_guard lock(m_mutex);
    m_lateDelay = Delay;
}

std::vector<std::vector<uint8_t>> SimulatedModule::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<uint8_t> SimulatedModule::requestTypes() const
{
    std::lock_guard lock(m_mutex);
    std::vector<uint8_t> types;
    for (const auto& r : m_requests)
        types.push_back(r.empty() ? 0 : r[0]);
    return types;
}

std::vector<bool> SimulatedModule::requestFlags() const
{
    std::lock_guard lock(m_mutex);
    return m_requestFlags;
}

void SimulatedModule::clearRequests()
{
    // m_replies is left as is, so waitForReplies() keeps counting from the start.
    std::lock_guard lock(m_mutex);
    m_requests.clear();
    m_requestFlags.clear();
}

bool SimulatedModule::waitForReplies(int Count, std::chrono::milliseconds Timeout) const
{
    std::unique_lock lock(m_mutex);
    // m_replies counts replies actually written, damaged ones included; silent faults and missing
    // replies do not count.
    return m_replied.wait_for(lock, Timeout, [&] { return m_replies >= Count; });
}

bool SimulatedModule::waitForRequests(size_t Count, std::chrono::milliseconds Timeout) const
{
    std::unique_lock lock(m_mutex);
    // Uses the same condition variable, which answer() notifies as soon as it records a request.
    return m_replied.wait_for(lock, Timeout, [&] { return m_requests.size() >= Count; });
}

void SimulatedModule::installStandardHandlers()
{
    auto& h = m_handlers;

    h[12] = [](const std::vector<uint8_t>&, Content& c) -> std::optional<SimulatedReply> {
        // RequireLaterVersion answers with {27}, flag set, in place of the identification.
        if (c.RequireLaterVersion)
            return SimulatedReply{{27}, true};
        const std::vector<uint8_t> b = sim::ModuleIdentificationPayload(c.ModuleID, 10, c.IdentificationByteOrderFlag);
        return accepted(b);
    };

    h[1] = [](const std::vector<uint8_t>&, Content& c) -> std::optional<SimulatedReply> {
        const auto& info = c.ModuleInfo;
        // Layout: result byte, address, day, month, 16-bit year in module order, then two 33-byte
        // names at 6 and 39 in the module's code page.
        std::vector<uint8_t> b(72, 0);
        b[0] = 10;
        b[1] = info.Address;
        b[2] = info.LastConfigurationChange.Day;
        b[3] = info.LastConfigurationChange.Month;
        put16(b, 4, uint16_t(info.LastConfigurationChange.Year), c.byteOrder() == 1);
        putText(b, 6, 33, TextToCodePageString(c.ModuleID.Language, info.ModuleName));
        putText(b, 39, 33, TextToCodePageString(c.ModuleID.Language, info.ConfigurationName));
        return accepted(b);
    };

    h[24] = [](const std::vector<uint8_t>&, Content& c) -> std::optional<SimulatedReply> {
        const auto& s = c.Settings;
        const bool little = c.byteOrder() == 1;
        // Result byte, nine single bytes at 1 to 9, then three 32-bit values at 10, 14 and 18.
        std::vector<uint8_t> b(22, 0);
        b[0] = 10;
        b[1] = s.SynchronStartMin;
        b[2] = s.SynchronStartHour;
        b[3] = s.EnableSynchronStart;
        b[4] = s.ClockSwitchOnMin;
        b[5] = s.ClockSwitchOnHour;
        b[6] = s.ClockSwitchOffMin;
        b[7] = s.ClockSwitchOffHour;
        b[8] = s.ClockSwitchMode;
        b[9] = s.DisplayOffTime;
        put32(b, 10, uint32_t(s.ClockSwitchDelay), little);
        put32(b, 14, uint32_t(s.ClockSwitchOnTime), little);
        put32(b, 18, uint32_t(s.ClockSwitchOffTime), little);
        return accepted(b);
    };

    h[25] = [](const std::vector<uint8_t>& r, Content& c) -> std::optional<SimulatedReply> {
        // The request must hold the type byte and the 21 setting bytes at the same offsets as the
        // read reply; anything shorter is refused with sub-code 0.
        if (r.size() < 22)
            return refused(0);
        const bool little = c.byteOrder() == 1;
        auto& s = c.Settings;
        s.SynchronStartMin = r[1];
        s.SynchronStartHour = r[2];
        s.EnableSynchronStart = r[3];
        s.ClockSwitchOnMin = r[4];
        s.ClockSwitchOnHour = r[5];
        s.ClockSwitchOffMin = r[6];
        s.ClockSwitchOffHour = r[7];
        s.ClockSwitchMode = r[8];
        s.DisplayOffTime = r[9];
        s.ClockSwitchDelay = int32_t(get32(r, 10, little));
        s.ClockSwitchOnTime = int32_t(get32(r, 14, little));
        s.ClockSwitchOffTime = int32_t(get32(r, 18, little));
        return accepted();
    };

    h[3] = [](const std::vector<uint8_t>& r, Content& c) -> std::optional<SimulatedReply> {
        if (r.size() < 2 || r[1] >= MaxComponents)
            return refused(0);
        const auto& k = c.Components[r[1]];
        // Result byte, six single-byte or 16-bit fields, a 9-byte name at 8 and a 32-bit
        // capability at 17, 21 bytes in all.
        std::vector<uint8_t> b(21, 0);
        b[0] = 10;
        b[1] = k.ComponentRevision;
        b[2] = k.ComponentType;
        b[3] = k.ComponentAvailability;
        b[4] = k.ComponentControlFormat;
        b[5] = k.ComponentConfigurationBlockSize;
        put16(b, 6, uint16_t(k.ComponentDataRecordSize), c.byteOrder() != 0);
        putText(b, 8, 9, k.ComponentName);
        put32(b, 17, uint32_t(k.HardwareCapability), c.byteOrder() == 1);
        return accepted(b);
    };

    // The block as long as the module says it is, within the 128-byte payload; bytes the block does not
    // hold are sent as 0xEE.
    h[4] = [](const std::vector<uint8_t>& r, Content& c) -> std::optional<SimulatedReply> {
        if (r.size() < 2 || r[1] >= MaxComponents)
            return refused(0);
        const auto& k = c.Components[r[1]];
        // E.g. the typical component 0 declares 100 bytes, giving a 101-byte payload.
        const size_t size = std::min<size_t>(k.ComponentConfigurationBlockSize, MessageBufferSize - 1);
        std::vector<uint8_t> b(1 + size, 0xEE);
        b[0] = 10;
        for (size_t i = 0; i < size && i < ComponentBlockSize; ++i)
            b[1 + i] = k.ComponentConfiguration[i];
        return accepted(b);
    };

    h[29] = [](const std::vector<uint8_t>& r, Content& c) -> std::optional<SimulatedReply> {
        if (r.size() < 2 || r[1] >= MaxComponents)
            return refused(0);
        const auto& k = c.Components[r[1]];
        // Always the full ComponentBlockSize, whatever block size the component declares.
        std::vector<uint8_t> b(1 + ComponentBlockSize, 0);
        b[0] = 10;
        std::copy(k.ExtComponentConfiguration.begin(), k.ExtComponentConfiguration.end(), b.begin() + 1);
        return accepted(b);
    };

    h[5] = [](const std::vector<uint8_t>& r, Content& c) -> std::optional<SimulatedReply> {
        // Refusals are checked before the index, so a configured refusal answers even a short
        // request.
        if (auto refusal = blockRefusalFor(5, r, c))
            return refusal;
        if (r.size() < 2 || r[1] >= MaxComponents)
            return refused(0);
        auto& k = c.Components[r[1]];
        // Copies the bytes after the index; a shorter write leaves the tail of the block
        // unchanged, and extra bytes are dropped.
        for (size_t i = 2; i < r.size() && i - 2 < ComponentBlockSize; ++i)
            k.ComponentConfiguration[i - 2] = r[i];
        return accepted();
    };

    h[30] = [](const std::vector<uint8_t>& r, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = blockRefusalFor(30, r, c))
            return refusal;
        if (r.size() < 2 || r[1] >= MaxComponents)
            return refused(0);
        auto& k = c.Components[r[1]];
        for (size_t i = 2; i < r.size() && i - 2 < ComponentBlockSize; ++i)
            k.ExtComponentConfiguration[i - 2] = r[i];
        return accepted();
    };

    h[6] = [](const std::vector<uint8_t>& r, Content& c) -> std::optional<SimulatedReply> {
        if (r.size() < 2 || r[1] >= c.Cycles.size())
            return SimulatedReply{{24}, true};
        const auto& cy = c.Cycles[r[1]];
        const bool little = c.byteOrder() == 1;
        std::vector<uint8_t> b(28, 0);
        b[0] = 10;
        b[1] = cy.Valid;
        putText(b, 2, 17, TextToCodePageString(c.ModuleID.Language, cy.Name));
        put32(b, 19, uint32_t(cy.CycleInterval), little);
        b[23] = cy.NumberOfSteps;
        put32(b, 24, uint32_t(cy.NumberOfRepeatations), little);
        return accepted(b);
    };

    h[23] = [](const std::vector<uint8_t>&, Content& c) -> std::optional<SimulatedReply> {
        if (auto r = refusalFor(23, c))
            return r;
        // Counters that tests read back through content().
        ++c.CardResets;
        return accepted();
    };

    h[13] = [](const std::vector<uint8_t>&, Content& c) -> std::optional<SimulatedReply> {
        if (auto r = refusalFor(13, c))
            return r;
        ++c.DataClears;
        return accepted();
    };

    h[16] = [](const std::vector<uint8_t>& r, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(16, c))
            return refusal;
        // The clock bytes after the type byte are kept raw, whatever their number.
        c.Clock.assign(r.begin() + 1, r.end());
        return accepted();
    };

    h[21] = [](const std::vector<uint8_t>& r, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(21, c))
            return refusal;
        // A request with no cycle byte starts cycle 0.
        c.StartedCycle = r.size() > 1 ? r[1] : 0;
        c.Sampling = true;
        return accepted();
    };

    h[22] = [](const std::vector<uint8_t>&, Content& c) -> std::optional<SimulatedReply> {
        if (auto refusal = refusalFor(22, c))
            return refusal;
        c.Sampling = false;
        return accepted();
    };

    h[26] = [](const std::vector<uint8_t>&, Content& c) -> std::optional<SimulatedReply> {
        // No result byte 10 here: byte 0 is the value count, five 17-byte texts fill 1 to 85, and
        // the 41-byte position fills 86 to 126.
        std::vector<uint8_t> b(127, 0);
        b[0] = c.ReadingsValueCount;
        for (size_t t = 0; t < 5; ++t)
            putText(b, 1 + 17 * t, 17, c.ReadingsTexts[t]);
        putText(b, 86, 41, c.ReadingsPosition);
        return accepted(b);
    };
}

void SimulatedModule::run()
{
    std::vector<uint8_t> rx;
    auto lastByte = std::chrono::steady_clock::now();
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 10);
        if (ready <= 0 || !(p.revents & POLLIN)) {
            // A partial frame that stays incomplete is a broken request; forget it.
            if (!rx.empty() && std::chrono::steady_clock::now() - lastByte > std::chrono::milliseconds(100))
                rx.clear();
            if (ready > 0 && !(p.revents & POLLIN))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        uint8_t buf[512];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        rx.insert(rx.end(), buf, buf + n);
        lastByte = std::chrono::steady_clock::now();
        // An incomplete frame stays at the end of rx for the next read.
        takeFrames(rx);
    }
}

void SimulatedModule::takeFrames(std::vector<uint8_t>& rx)
{
    for (;;) {
        // Resynchronise on a start byte.
        size_t start = 0;
        while (start < rx.size() && rx[start] != 'B' && rx[start] != 'b')
            ++start;
        rx.erase(rx.begin(), rx.begin() + ptrdiff_t(start));
        if (rx.empty())
            return;
        const bool bus = rx[0] == 'b';
        // A bus frame carries an address byte after 'b', so its header is one byte longer.
        const size_t headerSize = bus ? 4 : 3;
        if (rx.size() < headerSize)
            return;
        const uint8_t control = rx[headerSize - 2];
        // Only the start byte is dropped, and the scan restarts after it, so a stray 'B' does not
        // swallow a real frame that follows.
        if (rx[headerSize - 1] != uint8_t(~control)) {
            rx.erase(rx.begin());
            continue;
        }
        // The low 7 bits hold length minus one (1 to 128 bytes) and the top bit is the flag; e.g.
        // control 0x85 means 6 bytes, flag set, and a 12-byte point-to-point frame.
        const size_t n = size_t(control & 0x7F) + 1;
        const size_t total = headerSize + n + 3;
        if (rx.size() < total)
            return;
        std::vector<uint8_t> payload(rx.begin() + ptrdiff_t(headerSize), rx.begin() + ptrdiff_t(headerSize + n));
        uint16_t sum = 0;
        for (uint8_t b : payload)
            sum = uint16_t(sum + b);
        // The 16-bit byte sum follows the payload low byte first, then the 'E'.
        const bool good = rx[headerSize + n] == (sum & 0xFF) && rx[headerSize + n + 1] == (sum >> 8)
                          && rx[headerSize + n + 2] == 'E';
        if (!good) {
            rx.erase(rx.begin());
            continue;
        }
        const uint8_t address = bus ? rx[1] : 0;
        rx.erase(rx.begin(), rx.begin() + ptrdiff_t(total));

        bool forMe = false;
        {
            std::lock_guard lock(m_mutex);
            // Only frames of the module's own kind are answered; a bus module also needs its own
            // address or 251.
            forMe = bus == m_content.Bus && (!bus || address == m_content.Address || address == 251);
        }
        if (forMe)
            answer(payload, (control & 0x80) != 0);
    }
}

void SimulatedModule::answer(const std::vector<uint8_t>& Request, bool Flag)
{
    std::optional<SimulatedReply> reply;
    ModuleFault fault = ModuleFault::None;
    bool bus = false;
    uint8_t address = 0;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the handler runs, so requests that get no reply are listed too.
        m_requests.push_back(Request);
        m_requestFlags.push_back(Flag);
        m_replied.notify_all();
        auto it = m_handlers.find(Request[0]);
        // An unflagged request goes to the intermediate handler, whatever its type, when one is
        // set; an unknown type is refused with sub-code 0.
        if (!Flag && m_intermediateHandler)
            reply = m_intermediateHandler(Request, m_content);
        else if (it != m_handlers.end())
            reply = it->second(Request, m_content);
        else
            reply = refused(0);
        bus = m_content.Bus;
        address = m_content.Address;
        if (m_faultCount != 0) {
            fault = m_fault;
            // The fault is read once per answer, so the count drops only for requests that reach
            // this point.
            if (m_faultCount > 0 && --m_faultCount == 0)
                m_fault = ModuleFault::None;
        }
    }
    // A handler may return nothing to stay silent; empty or oversized payloads are not sent
    // either, and none of these counts as a reply.
    if (!reply || reply->Payload.empty() || reply->Payload.size() > MessageBufferSize)
        return;
    if (fault == ModuleFault::WrongBusAddress)
        address = address == 250 ? 249 : uint8_t(address + 1);
    send(buildFrame(*reply, bus, address), fault, reply->Payload.size(), bus);
}

std::vector<uint8_t> SimulatedModule::buildFrame(const SimulatedReply& Reply, bool Bus, uint8_t Address) const
{
    std::vector<uint8_t> f;
    f.push_back(Bus ? 'b' : 'B');
    if (Bus)
        f.push_back(Address);
    // The inverse of the decoding in takeFrames(): 6 bytes with the flag give 0x85.
    const uint8_t control = uint8_t((Reply.Payload.size() - 1) | (Reply.Flag ? 0x80 : 0));
    f.push_back(control);
    f.push_back(uint8_t(~control));
    uint16_t sum = 0;
    for (uint8_t b : Reply.Payload) {
        f.push_back(b);
        sum = uint16_t(sum + b);
    }
    f.push_back(uint8_t(sum & 0xFF));
    f.push_back(uint8_t(sum >> 8));
    f.push_back('E');
    return f;
}

void SimulatedModule::send(std::vector<uint8_t> Frame, ModuleFault Fault, size_t PayloadSize, bool Bus)
{
    const size_t headerSize = Bus ? 4 : 3;
    std::chrono::milliseconds pause, late;
    {
        std::lock_guard lock(m_mutex);
        pause = m_splitPause;
        late = m_lateDelay;
    }
    switch (Fault) {
    case ModuleFault::Silence:
        return;
    case ModuleFault::TruncatedHeader:
        // Only the start byte and the next byte are sent.
        Frame.resize(2);
        break;
    case ModuleFault::ShortPayload:
        // Header and half the payload, with no checksum or end byte.
        Frame.resize(headerSize + PayloadSize / 2);
        break;
    case ModuleFault::WrongChecksum:
        // Flips the lowest bit of the checksum's low byte.
        Frame[headerSize + PayloadSize] ^= 0x01;
        break;
    case ModuleFault::WrongEndByte:
        Frame.back() = 'F';
        break;
    case ModuleFault::TrailingGarbage:
        Frame.push_back(0x55);
        break;
    case ModuleFault::LateReply:
        // The sleep holds the reply thread, so later requests wait in the descriptor meanwhile.
        std::this_thread::sleep_for(late);
        break;
    case ModuleFault::SplitReply: {
        // Header, payload and trailer each in their own write, the payload itself in two halves.
        const size_t cuts[] = {0, headerSize - 1, headerSize + PayloadSize / 2, headerSize + PayloadSize + 1, Frame.size()};
        // E.g. a 12-byte point-to-point frame with 6 payload bytes has cuts 0, 2, 6, 10, 12: four
        // writes of 2, 4, 4 and 2 bytes.
        for (size_t i = 0; i + 1 < std::size(cuts); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(pause);
            writeAll(Frame.data() + cuts[i], cuts[i + 1] - cuts[i]);
        }
        // A split reply counts as one reply.
        countReply();
        return;
    }
    default:
        break;
    }
    writeAll(Frame.data(), Frame.size());
    // Corrupted and padded frames count as replies; only a silent fault returns before this.
    countReply();
}

void SimulatedModule::countReply()
{
    std::lock_guard lock(m_mutex);
    ++m_replies;
    m_replied.notify_all();
}

void SimulatedModule::writeAll(const uint8_t* Data, size_t Size)
{
    size_t done = 0;
    while (done < Size) {
        // Retries EINTR and EAGAIN at once; any other error drops the rest of the frame.
        const ssize_t n = ::write(m_fd, Data + done, Size - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        done += size_t(n);
    }
}
