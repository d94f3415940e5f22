/*
 * Assembles a module data file as a run of 128-byte records, each starting with a type byte.
 * component registers components and their availability bits, and writeHeaderRecords emits the
 * identification, module, availability, per-component description and configuration records from
 * them. dataHeader and block then append the data part, and save writes everything. Records pile
 * up in m_bytes in call order, so the header must be written before any data block. SensorRecord,
 * StatusInputRecord and SensorBlock build payloads for block or for a component's configuration.
 */
#include "DataFileBuilder.h"

#include "ModuleRecords.h"

#include <QFile>

namespace {
using Record = std::array<uint8_t, 128>;
}

// Fills slot index and sets its availability bit: index 5 sets bit 5 of Available0to31, index 40
// sets bit 8 of Available32to61. ComponentCount only grows, to one past the highest index, so
// slots may be filled out of order and gaps stay unavailable.
TComponentInformation& DataFileBuilder::component(int index, uint8_t type, int16_t recordSize, const QByteArray& name)
{
    TComponentInformation& c = Components[index];
    c.ComponentIndex = uint8_t(index);
    c.ComponentType = type;
    c.ComponentDataRecordSize = recordSize;
    c.ComponentName = name;
    c.ComponentConfigurationBlockSize = 126;
    if (index < 32)
        Available0to31 |= 1u << index;
    else
        Available32to61 |= 1u << (index - 32);
    if (ModuleID.ComponentCount <= index)
        ModuleID.ComponentCount = uint8_t(index + 1);
    return c;
}

// Byte 0 is the type and up to 127 payload bytes follow; a longer payload is cut, a shorter one
// ends in zeros.
void DataFileBuilder::record(uint8_t type, const std::vector<uint8_t>& bytesFrom1)
{
    Record r{};
    r[0] = type;
    for (size_t i = 0; i < bytesFrom1.size() && i < 127; ++i)
        r[1 + i] = bytesFrom1[i];
    m_bytes.append(reinterpret_cast<const char*>(r.data()), 128);
}

void DataFileBuilder::writeHeaderRecords()
{
    const uint8_t order = byteOrder();
    // The payload's first byte becomes the record type, the rest its body.
    const std::vector<uint8_t> id = sim::ModuleIdentificationPayload(ModuleID, 0x33, order);
    record(id[0], std::vector<uint8_t>(id.begin() + 1, id.end()));

    Record r{};
    r.fill(0);
    r[0] = 0xCC;
    r[1] = ModuleInfo.Address;
    TextToBytes(ModuleInfo.ModuleName, ModuleID.Language, r, 6, 39);
    TextToBytes(ModuleInfo.ConfigurationName, ModuleID.Language, r, 39, 72);
    m_bytes.append(reinterpret_cast<const char*>(r.data()), 128);

    r.fill(0);
    r[0] = 0xC3;
    // These three words use byte order 0 whatever the module's order is.
    PutLongWord(StoredValues, r, 5, 0);
    PutLongWord(Available0to31, r, 11, 0);
    PutLongWord(Available32to61, r, 15, 0);
    m_bytes.append(reinterpret_cast<const char*>(r.data()), 128);

    auto available = [&](int i) {
        return i < 32 ? (Available0to31 >> i) & 1u : (Available32to61 >> (i - 32)) & 1u;
    };
    // Only available components below both ComponentCount and MaxComponents are written: all
    // description records first, then the configuration records in the same order.
    for (int i = 0; i < ModuleID.ComponentCount && i < MaxComponents; ++i) {
        if (!available(i))
            continue;
        const TComponentInformation& c = Components[i];
        r.fill(0);
        r[0] = 0xCC;
        r[1] = c.ComponentRevision;
        r[2] = c.ComponentType;
        r[3] = c.ComponentAvailability;
        r[4] = c.ComponentControlFormat;
        r[5] = c.ComponentConfigurationBlockSize;
        // Any nonzero module byte order is passed as 1 here.
        PutWord(r, 6, order != 0 ? 1 : 0, uint16_t(c.ComponentDataRecordSize));
        for (int k = 0; k < c.ComponentName.size() && k < 9; ++k)
            r[8 + k] = uint8_t(c.ComponentName[k]);
        PutLongWord(uint32_t(c.HardwareCapability), r, 17, order);
        m_bytes.append(reinterpret_cast<const char*>(r.data()), 128);
    }
    for (int i = 0; i < ModuleID.ComponentCount && i < MaxComponents; ++i) {
        if (!available(i))
            continue;
        const TComponentInformation& c = Components[i];
        record(0x5A, std::vector<uint8_t>(c.ComponentConfiguration.begin(),
                                          c.ComponentConfiguration.begin() + c.ComponentConfigurationBlockSize));
        // Availability bit 7 adds a 0x3C record with the extended configuration right after the
        // component's 0x5A record.
        if (c.ComponentAvailability & 0x80)
            record(0x3C, std::vector<uint8_t>(c.ExtComponentConfiguration.begin(), c.ExtComponentConfiguration.end()));
    }
}

void DataFileBuilder::dataHeader(uint32_t available0to31, uint32_t available32to61)
{
    Record r{};
    r[0] = 0xA5;
    PutLongWord(available0to31, r, 3, 0);
    PutLongWord(available32to61, r, 7, 0);
    m_bytes.append(reinterpret_cast<const char*>(r.data()), 128);
}

std::vector<uint8_t> DataFileBuilder::timeStampBytes(const TRealTime& t)
{
    // The year goes high byte first, after six single bytes.
    return {uint8_t(t.Sec), uint8_t(t.Min), uint8_t(t.Hour), uint8_t(t.Day), uint8_t(t.Month), uint8_t(t.Year >> 8),
            uint8_t(t.Year & 0xFF)};
}

void DataFileBuilder::block(const TRealTime& stamp, const std::vector<std::vector<uint8_t>>& componentRecords,
                            const std::vector<uint8_t>& positionBlock)
{
    std::vector<uint8_t> bytes = timeStampBytes(stamp);
    // DeviceType 1 gets no position block; any other type gets positionBlock padded or cut to 20
    // bytes after the 7-byte time stamp.
    if (ModuleID.DeviceType != 1) {
        std::vector<uint8_t> pos = positionBlock;
        pos.resize(20, 0);
        bytes.insert(bytes.end(), pos.begin(), pos.end());
    }
    for (const auto& r : componentRecords)
        bytes.insert(bytes.end(), r.begin(), r.end());
    blockBytes(bytes);
}

void DataFileBuilder::blockBytes(const std::vector<uint8_t>& bytes)
{
    // Splits the bytes into 127-byte chunks, the first in a 0x55 record and later ones in 0xAA
    // records: 300 bytes give 127, 127 and 46. An empty vector still gives one empty 0x55 record
    // through the at == 0 term and the break.
    for (size_t at = 0; at < bytes.size() || at == 0; at += 127) {
        const size_t n = std::min<size_t>(127, bytes.size() - at);
        record(at == 0 ? 0x55 : 0xAA, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n));
        if (bytes.empty())
            break;
    }
}

bool DataFileBuilder::save(const QString& path) const
{
    QFile f(path);
    // Truncates an earlier file; false when opening fails or fewer bytes than held are written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(m_bytes) == m_bytes.size();
}

std::vector<uint8_t> SensorRecord(int32_t sum, int32_t count, uint16_t lo, uint16_t hi, uint8_t byteOrder)
{
    // Bytes 0 and 1 stay zero; sum at 2, count at 6, then the low and high words at 10 and 12, all
    // in the given byte order.
    std::vector<uint8_t> r(14, 0);
    PutLongWord(uint32_t(sum), r, 2, byteOrder);
    PutLongWord(uint32_t(count), r, 6, byteOrder);
    PutWord(r, 10, byteOrder, lo);
    PutWord(r, 12, byteOrder, hi);
    return r;
}

std::vector<uint8_t> StatusInputRecord(int32_t active, int32_t inactive, int32_t transitions, uint8_t byteOrder)
{
    std::vector<uint8_t> r(12, 0);
    PutLongWord(uint32_t(active), r, 0, byteOrder);
    PutLongWord(uint32_t(inactive), r, 4, byteOrder);
    PutLongWord(uint32_t(transitions), r, 8, byteOrder);
    return r;
}

TComponentConfiguration SensorBlock(uint8_t inputConfiguration, const QString& value, const QString& unit, float a0,
                                    float a1, uint8_t byteOrder)
{
    TComponentConfiguration b{};
    b[0] = inputConfiguration;
    TextToBytes(QStringLiteral("Sensor"), 0, b, 1, 18);
    TextToBytes(value, 0, b, 18, 35);
    TextToBytes(unit, 0, b, 35, 44);
    b[44] = 0; // linear
    // The two coefficients of the conversion follow the type byte at 45 and 49.
    PutSingle(b, 45, byteOrder, a0);
    PutSingle(b, 49, byteOrder, a1);
    return b;
}
