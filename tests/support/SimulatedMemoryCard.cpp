/*
 * Simulates a memory card module that answers requests according to their first byte. A
 * Description holds the identity, the components and an ordered list of headers and time-stamped
 * blocks, and State turns it into reply payloads. Requests 14 and 28 start the data phase, for
 * every item or only for blocks inside a period. Each 15 then returns the next data frame: a
 * header, a block cut into pieces of at most 127 bytes, and finally a flagged end reply. Other
 * types get fixed payloads built from the Description unless Overrides replaces them, and every
 * public entry locks the one shared State.
 */
#include "SimulatedMemoryCard.h"

#include "ModuleRecords.h"

#include <algorithm>
#include <mutex>
#include <tuple>

namespace {

// With the one marker byte in front, a piece gives a frame payload of at most 128 bytes, the most
// MakeInstrumentFrame's seven length bits carry.
constexpr uint8_t MaxBlockBytesPerFrame = 127;

using sim::put16;
using sim::put32;

// Copies at most field bytes into the buffer, cutting longer text. Example: "Door" in the 9-byte
// name field fills 4 bytes and leaves the other 5 untouched.
void putText(std::vector<uint8_t>& b, size_t at, size_t field, const QByteArray& bytes)
{
    for (size_t i = 0; i < field && i < size_t(bytes.size()); ++i)
        b[at + i] = uint8_t(bytes[qsizetype(i)]);
}

// Bits 0 to 31 come from Low and bits from 32 on come from High; any i at or beyond MaxComponents
// counts as clear. Example: i = 40 reads bit 8 of High.
bool bitSet(uint32_t Low, uint32_t High, size_t i)
{
    return i < 32 ? (Low >> i) & 1u : i < MaxComponents ? (High >> (i - 32)) & 1u : false;
}

// A refusal is a flagged reply whose payload is 11 followed by the sub-code; answer always uses
// sub-code 0.
SimulatedReply refusal(uint8_t sub) { return {{11, sub}, true}; }

} // namespace

bool operator<(const TRealTime& A, const TRealTime& B)
{
    // Compares the year first, then month, day, hour, minute and second.
    return std::tie(A.Year, A.Month, A.Day, A.Hour, A.Min, A.Sec) < std::tie(B.Year, B.Month, B.Day, B.Hour, B.Min, B.Sec);
}

void SimulatedMemoryCard::Description::addHeader(uint32_t Low, uint32_t High, uint8_t Flags)
{
    Item h;
    h.Header = true;
    // Headers are numbered from 1 in the order they are added, so the third addHeader gets
    // HeaderCount 3.
    h.HeaderCount = uint16_t(std::count_if(Items.begin(), Items.end(), [](const Item& i) { return i.Header; }) + 1);
    h.Availability0to31 = Low;
    h.Availability32to61 = High;
    h.HeaderFlags = Flags;
    Items.push_back(h);
}

// A block belongs to the nearest header added before it, and Seed drives its generated bytes.
void SimulatedMemoryCard::Description::addBlock(const TRealTime& Time, uint32_t Seed)
{
    Item b;
    b.Time = Time;
    b.Seed = Seed;
    Items.push_back(b);
}

size_t SimulatedMemoryCard::Description::blockCount() const
{
    return size_t(std::count_if(Items.begin(), Items.end(), [](const Item& i) { return !i.Header; }));
}

SimulatedMemoryCard::Description SimulatedMemoryCard::typicalCard()
{
    Description d;
    auto& id = d.ModuleID;
    id.DeviceType = 3;
    id.SoftwareVersion = 17;
    id.DeviceNumber = 4711;
    id.DateOfManufacturing = {3, 4, 2020};
    id.DateOfLastFirmwareUpdate = {5, 6, 2023};
    id.ModuleInformationBlockSize = 72;
    id.ComponentInformationBlockSize = 21;
    id.ComponentCount = 41;
    id.ComponentAvailabilityBitControl = 0x29;
    id.CycleInformationBlockSize = 28;
    id.CycleCountLimit = 8;
    id.StepCountLimit = 16;
    id.Language = 0;
    id.ModuleAvailability = 3;
    id.ByteOrder = 0;

    d.ModuleInfo.Address = 7;
    d.ModuleInfo.ModuleName = QStringLiteral("Card monitor");
    d.ModuleInfo.ConfigurationName = QStringLiteral("Cellar");
    d.ModuleInfo.LastConfigurationChange = {1, 6, 2023};

    // Derives every field from the index so that each component differs. Example: component 3 gets
    // revision 4, control format 3 and first configuration byte 40.
    auto component = [&](size_t i, uint8_t type, uint8_t availability, const char* name, uint8_t blockSize,
                         int16_t recordSize) {
        auto& c = d.Components[i];
        c.ComponentRevision = uint8_t(i + 1);
        c.ComponentType = type;
        c.ComponentAvailability = availability;
        c.ComponentControlFormat = uint8_t(i);
        c.ComponentName = name;
        c.ComponentConfigurationBlockSize = blockSize;
        c.ComponentDataRecordSize = recordSize;
        // Puts the index in the top byte: component 5 gets 0x05000203.
        c.HardwareCapability = int32_t(0x01000000u * uint32_t(i) + 0x0203);
        for (size_t k = 0; k < ComponentBlockSize; ++k) {
            c.ComponentConfiguration[k] = uint8_t(i * 13 + k + 1);
            c.ExtComponentConfiguration[k] = uint8_t(255 - i - k);
        }
    };
    component(0, ctAIN12, 0x08, "Radon", 40, -6);
    component(3, ctDIN, 0x88, "Door", 20, 126);
    component(5, ctCNT16, 0x08, "Count", 30, 4);
    component(35, ctSPEC256, 0x88, "Gamma", 126, 300);
    component(40, ctTransmitter, 0x08, "Wind", 60, -10);

    d.InfoWord1 = 0x01020304;
    d.InfoWord2 = 0x0506;
    // Slots 0, 3, 35, 40 and 45 are reported as available. Component 5 is defined but not in this
    // list, and slot 45 has no component set.
    d.Availability0to31 = (1u << 0) | (1u << 3);
    d.Availability32to61 = (1u << (35 - 32)) | (1u << (40 - 32)) | (1u << (45 - 32));

    d.addHeader(0x09, 0);                                      // 0, 3: 27 + 6 + 126 = 159 bytes
    d.addBlock({0, 0, 10, 1, 6, 2023}, 1);
    d.addBlock({0, 0, 10, 5, 6, 2023}, 2);
    d.addHeader(0x01, 1u << (40 - 32));                        // 0, 40: 27 + 6 + 10 = 43 bytes
    d.addBlock({15, 30, 12, 8, 6, 2023}, 3);
    d.addBlock({59, 59, 23, 10, 6, 2023}, 4);
    d.addHeader(0x01, (1u << (35 - 32)) | (1u << (40 - 32)), 1); // 0, 35, 40: 27 + 6 + 300 + 10 = 343 bytes
    d.addBlock({0, 0, 6, 15, 6, 2023}, 5);
    d.addBlock({0, 0, 6, 20, 6, 2023}, 6);
    return d;
}

// Holds everything the replies depend on. install's handlers share it through m_state, and each of
// its methods expects the caller to hold mutex.
struct SimulatedMemoryCard::State {
    mutable std::mutex mutex;
    Description card;
    std::function<void(const std::vector<uint8_t>&)> onRequest;

    // The data phase.
    bool dataRequested = false;
    // When set, only blocks whose time lies in the period, both ends included, are sent.
    std::optional<std::pair<TRealTime, TRealTime>> period;
    size_t nextItem = 0;
    // Records the latest header passed and whether it has gone out. With a period, a header waits
    // until a block under it falls in the period, so headers with no such block are skipped.
    size_t headerInForce = 0;
    bool headerSent = false;
    std::vector<uint8_t> block;
    size_t blockSent = 0;
    // Counts type-15 requests that were not withheld as silence; that count keys
    // SilenceBeforeDataReply and ReplaceDataReply.
    size_t dataReplies = 0;

    // Device type 4 is the only one whose fields that take le are written little-endian.
    bool little() const { return card.ModuleID.DeviceType == 4; }

    size_t blockSize(const Item& header) const
    {
        // A block is 7 bytes for device type 1 and 27 bytes otherwise, plus the absolute record
        // size of each component the header lists. Example: Radon alone gives 27 + 6 = 33 bytes.
        size_t size = card.ModuleID.DeviceType == 1 ? 7 : 27;
        for (size_t i = 0; i < MaxComponents; ++i)
            if (bitSet(header.Availability0to31, header.Availability32to61, i))
                size += size_t(std::abs(int(card.Components[i].ComponentDataRecordSize)));
        return size;
    }

    size_t headerBefore(size_t itemIndex) const
    {
        // Counts down from itemIndex itself, so a header's index returns itself. When no header
        // comes before, itemIndex is returned.
        for (size_t i = itemIndex + 1; i-- > 0;)
            if (card.Items[i].Header)
                return i;
        return itemIndex;
    }

    std::vector<uint8_t> headerPayload(size_t itemIndex) const
    {
        const Item& h = card.Items[itemIndex];
        std::vector<uint8_t> b(12, 0);
        // The header payload is 12 bytes: marker, count, both availability words and flags. It is
        // always written with the false byte-order argument, whatever the device type.
        b[0] = 0xA5;
        put16(b, 1, h.HeaderCount, false);
        put32(b, 3, h.Availability0to31, false);
        put32(b, 7, h.Availability32to61, false);
        b[11] = h.HeaderFlags;
        return b;
    }

    std::vector<uint8_t> blockBytes(size_t itemIndex) const
    {
        const Item& item = card.Items[itemIndex];
        const Item& header = card.Items[headerBefore(itemIndex)];
        std::vector<uint8_t> b;
        b.reserve(blockSize(header));
        const TRealTime& t = item.Time;
        // The time goes out in its field order, with the year in two bytes, high byte first.
        // Example: {0, 0, 10, 1, 6, 2023} gives 0, 0, 10, 1, 6, 0x07, 0xE7.
        for (uint16_t v : {t.Sec, t.Min, t.Hour, t.Day, t.Month})
            b.push_back(uint8_t(v));
        b.push_back(uint8_t(t.Year >> 8));
        b.push_back(uint8_t(t.Year));
        if (card.ModuleID.DeviceType != 1) {
            // A position block: status, then a recognisable pattern standing for the readings.
            b.push_back(uint8_t(item.Seed & 0x7F));
            for (size_t k = 1; k < 20; ++k)
                b.push_back(uint8_t(item.Seed * 31 + k));
        }
        for (size_t i = 0; i < MaxComponents; ++i) {
            if (!bitSet(header.Availability0to31, header.Availability32to61, i))
                continue;
            const size_t n = size_t(std::abs(int(card.Components[i].ComponentDataRecordSize)));
            for (size_t k = 0; k < n; ++k)
                b.push_back(uint8_t(item.Seed * 7 + i * 11 + k));
        }
        return b;
    }

    bool inPeriod(const Item& item) const
    {
        // Uses only operator<, so both ends of the period are included.
        return !period || (!(item.Time < period->first) && !(period->second < item.Time));
    }

    // The next data frame; the end of the data when there is none.
    SimulatedReply nextFrame()
    {
        // A longer block goes out over several frames: the first piece follows marker 0x55 and
        // later pieces follow 0xAA. Example: a 159-byte block is sent as 127 bytes, then 32.
        if (blockSent < block.size()) {
            const size_t chunk = std::min<size_t>(MaxBlockBytesPerFrame, block.size() - blockSent);
            std::vector<uint8_t> p;
            p.reserve(chunk + 1);
            p.push_back(blockSent == 0 ? 0x55 : 0xAA);
            p.insert(p.end(), block.begin() + ptrdiff_t(blockSent), block.begin() + ptrdiff_t(blockSent + chunk));
            blockSent += chunk;
            return {std::move(p), false};
        }
        // Without a period, each header is sent as soon as it is reached; with a period, it is
        // sent just before the first block under it that falls in the period.
        while (nextItem < card.Items.size()) {
            const Item& item = card.Items[nextItem];
            if (item.Header) {
                headerInForce = nextItem++;
                headerSent = !period.has_value();
                if (headerSent)
                    return {headerPayload(headerInForce), false};
                continue;
            }
            if (!inPeriod(item)) {
                ++nextItem;
                continue;
            }
            if (!headerSent) {
                headerSent = true;
                return {headerPayload(headerInForce), false};
            }
            block = blockBytes(nextItem++);
            blockSent = 0;
            // The recursive call sends the new block's first piece straight away.
            return nextFrame();
        }
        // Once every item has been passed, each further call returns this flagged end reply.
        return {{25}, true};
    }

    // Restarts from the first item for every new data request; dataReplies keeps counting.
    void startData(std::optional<std::pair<TRealTime, TRealTime>> p)
    {
        dataRequested = true;
        period = p;
        nextItem = 0;
        headerInForce = 0;
        headerSent = false;
        block.clear();
        blockSent = 0;
    }

    std::optional<std::vector<uint8_t>> fixedPayload(const std::vector<uint8_t>& r) const
    {
        const auto& id = card.ModuleID;
        const bool le = little();
        switch (r[0]) {
        case 17:
            return sim::ModuleIdentificationPayload(id, 0x33, le ? 1 : 0);
        case 27: {
            const auto& info = card.ModuleInfo;
            std::vector<uint8_t> b(72, 0);
            b[0] = 0xCC;
            b[1] = info.Address;
            b[2] = info.LastConfigurationChange.Day;
            b[3] = info.LastConfigurationChange.Month;
            put16(b, 4, uint16_t(info.LastConfigurationChange.Year), le);
            // Names are converted for the card's language and cut to 33-byte fields.
            putText(b, 6, 33, TextToCodePageString(id.Language, info.ModuleName));
            putText(b, 39, 33, TextToCodePageString(id.Language, info.ConfigurationName));
            return b;
        }
        case 20: {
            std::vector<uint8_t> b(19, 0);
            b[0] = 0xC3;
            put32(b, 1, card.InfoWord1, false);
            // StoredValues, when set, replaces the block count; the typical card reports 6.
            put32(b, 5, card.StoredValues.value_or(uint32_t(card.blockCount())), false);
            put16(b, 9, card.InfoWord2, false);
            put32(b, 11, card.Availability0to31, false);
            put32(b, 15, card.Availability32to61, false);
            return b;
        }
        case 19:
        case 18:
        case 31: {
            // Component requests need an index byte below MaxComponents; otherwise answer refuses
            // them.
            if (r.size() < 2 || r[1] >= MaxComponents)
                return std::nullopt;
            const auto& k = card.Components[r[1]];
            if (r[0] == 19) {
                std::vector<uint8_t> b(21, 0);
                b[0] = 0xCC;
                b[1] = k.ComponentRevision;
                b[2] = k.ComponentType;
                b[3] = k.ComponentAvailability;
                b[4] = k.ComponentControlFormat;
                b[5] = k.ComponentConfigurationBlockSize;
                put16(b, 6, uint16_t(k.ComponentDataRecordSize), le);
                putText(b, 8, 9, k.ComponentName);
                put32(b, 17, uint32_t(k.HardwareCapability), le);
                return b;
            }
            if (r[0] == 18) {
                // Sends at most 127 bytes; bytes beyond ComponentBlockSize stay 0xEE.
                const size_t size = std::min<size_t>(k.ComponentConfigurationBlockSize, MaxBlockBytesPerFrame);
                std::vector<uint8_t> b(1 + size, 0xEE);
                b[0] = 0x5A;
                for (size_t i = 0; i < size && i < ComponentBlockSize; ++i)
                    b[1 + i] = k.ComponentConfiguration[i];
                return b;
            }
            std::vector<uint8_t> b(1 + ComponentBlockSize, 0);
            b[0] = 0x3C;
            std::copy(k.ExtComponentConfiguration.begin(), k.ExtComponentConfiguration.end(), b.begin() + 1);
            return b;
        }
        default:
            return std::nullopt;
        }
    }

    // Type 15 is handled before Overrides, so Overrides cannot replace data replies. nullopt means
    // the card stays silent.
    std::optional<SimulatedReply> answer(const std::vector<uint8_t>& r)
    {
        if (r.empty())
            return refusal(0);
        const uint8_t type = r[0];
        if (type == 15) {
            // An entry n at index k withholds n requests before reply k, counting down once per
            // request. Example: {0: 2} gives nothing to the first two type-15 requests and reply 0
            // to the third.
            auto silence = card.SilenceBeforeDataReply.find(dataReplies);
            if (silence != card.SilenceBeforeDataReply.end() && silence->second > 0) {
                --silence->second;
                return std::nullopt;
            }
            const size_t k = dataReplies++;
            // A replacement uses up its index but leaves the data position where it was.
            if (auto replaced = card.ReplaceDataReply.find(k); replaced != card.ReplaceDataReply.end())
                return replaced->second;
            // A type-15 request refused here, before 14 or 28 started the data phase, still counts
            // in dataReplies.
            if (!dataRequested)
                return refusal(0);
            return nextFrame();
        }
        if (auto o = card.Overrides.find(type); o != card.Overrides.end())
            return o->second;
        if (type == 14) {
            startData(std::nullopt);
            return nextFrame();
        }
        if (type == 28) {
            if (r.size() < 15)
                return refusal(0);
            // The period request is 15 bytes: the type, then two 7-byte times, each year high byte
            // first.
            auto time = [&](size_t at) {
                return TRealTime{r[at], r[at + 1], r[at + 2], r[at + 3], r[at + 4], uint16_t(r[at + 5] << 8 | r[at + 6])};
            };
            startData(std::make_pair(time(1), time(8)));
            SimulatedReply first = nextFrame();
            if (first.Flag && !card.Items.empty()) // nothing stored in the period: a header, then the end
                return SimulatedReply{headerPayload(0), false};
            return first;
        }
        if (auto p = fixedPayload(r))
            return SimulatedReply{std::move(*p), false};
        return refusal(0);
    }
};

SimulatedMemoryCard::SimulatedMemoryCard(Description Card)
    : m_state(std::make_shared<State>())
{
    m_state->card = std::move(Card);
    // ByteOrder is forced to match the device type, whatever the Description said.
    m_state->card.ModuleID.ByteOrder = m_state->card.ModuleID.DeviceType == 4 ? 1 : 0;
}

void SimulatedMemoryCard::install(SimulatedModule& Module) const
{
    // Registers the same answer for every type the card handles. Each lambda holds a share of the
    // state, which keeps the state alive for as long as the module keeps the handler.
    for (uint8_t type : {14, 15, 17, 18, 19, 20, 27, 28, 31}) {
        Module.setHandler(type, [state = m_state](const std::vector<uint8_t>& r, SimulatedModule::Content&) {
            // The callback is copied under the lock and run without it, so it can call the card's
            // other methods, which lock the same non-recursive mutex.
            std::function<void(const std::vector<uint8_t>&)> callback;
            {
                std::lock_guard lock(state->mutex);
                callback = state->onRequest;
            }
            if (callback)
                callback(r);
            std::lock_guard lock(state->mutex);
            return state->answer(r);
        });
    }
}

std::optional<SimulatedReply> SimulatedMemoryCard::reply(const std::vector<uint8_t>& Request) const
{
    std::function<void(const std::vector<uint8_t>&)> callback;
    {
        std::lock_guard lock(m_state->mutex);
        callback = m_state->onRequest;
    }
    if (callback)
        callback(Request);
    std::lock_guard lock(m_state->mutex);
    return m_state->answer(Request);
}

ServerAction SimulatedMemoryCard::serverAction(const ScriptedInstrumentServer::Request& Request) const
{
    const std::vector<uint8_t> r(Request.payload.begin(), Request.payload.end());
    const auto answer = reply(r);
    // When the card stays silent, the TCP route still replies, with a flagged one-byte 0xE8 frame
    // addressed like the request.
    if (!answer)
        return {MakeInstrumentFrame(QByteArray(1, char(0xE8)), true, Request.busAddress), false};
    const QByteArray payload(reinterpret_cast<const char*>(answer->Payload.data()), qsizetype(answer->Payload.size()));
    return {MakeInstrumentFrame(payload, answer->Flag, Request.busAddress), false};
}

void SimulatedMemoryCard::setOnRequest(std::function<void(const std::vector<uint8_t>&)> Callback) const
{
    std::lock_guard lock(m_state->mutex);
    m_state->onRequest = std::move(Callback);
}

const SimulatedMemoryCard::Description& SimulatedMemoryCard::description() const { return m_state->card; }

std::vector<uint8_t> SimulatedMemoryCard::payloadFor(const std::vector<uint8_t>& Request) const
{
    std::lock_guard lock(m_state->mutex);
    // Types without a fixed payload give an empty vector.
    return m_state->fixedPayload(Request).value_or(std::vector<uint8_t>{});
}

std::vector<uint8_t> SimulatedMemoryCard::headerPayload(size_t ItemIndex) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->headerPayload(ItemIndex);
}

std::vector<uint8_t> SimulatedMemoryCard::blockBytes(size_t ItemIndex) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->blockBytes(ItemIndex);
}

size_t SimulatedMemoryCard::blockSize(const Item& Header) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->blockSize(Header);
}

size_t SimulatedMemoryCard::dataReplies() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->dataReplies;
}
