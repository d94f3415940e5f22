#pragma once
// Builds data files record by record exactly as the memory card download writes them: identification,
// module information, data info, component information, configuration blocks (and extended blocks),
// a data header, then data blocks cut into a start record and continuation records, with further data
// headers between blocks. Each record is the 128-byte reply buffer, so its bytes behind the payload
// are left as they are (zero here).

#include "ZEMT_GlobalDefinitions.h"

#include <QByteArray>
#include <QString>
#include <vector>

class DataFileBuilder {
public:
    TZEMT_ModuleID ModuleID;
    TZEMT_ModuleInfo ModuleInfo;
    TZEMT_Components Components{};
    uint32_t StoredValues = 1;

    // Availability words of the data info (which components have header records).
    uint32_t Available0to31 = 0;
    uint32_t Available32to61 = 0;

    uint8_t byteOrder() const { return ModuleID.DeviceType == 4 ? 1 : 0; }

    // Component slot i with its type, record size and blocks; marks it available.
    TComponentInformation& component(int index, uint8_t type, int16_t recordSize, const QByteArray& name);

    // The header part: identification to the last configuration block.
    void writeHeaderRecords();
    void dataHeader(uint32_t available0to31, uint32_t available32to61);
    // A data block: the time stamp, the position block (not for device type 1), then the records.
    void block(const TRealTime& stamp, const std::vector<std::vector<uint8_t>>& componentRecords,
               const std::vector<uint8_t>& positionBlock = {});
    // Cuts ready block bytes into a start record and continuation records.
    void blockBytes(const std::vector<uint8_t>& bytes);
    void record(uint8_t type, const std::vector<uint8_t>& bytesFrom1 = {});

    QByteArray bytes() const { return m_bytes; }
    void truncate(int size) { m_bytes.truncate(size); }
    bool save(const QString& path) const;

    static std::vector<uint8_t> timeStampBytes(const TRealTime& t);

private:
    QByteArray m_bytes;
};

// A sensor or counter record (14 bytes): sum, count, minimum and maximum readings.
std::vector<uint8_t> SensorRecord(int32_t sum, int32_t count, uint16_t lo, uint16_t hi, uint8_t byteOrder);
// A status input record (12 bytes): active time, inactive time, transitions.
std::vector<uint8_t> StatusInputRecord(int32_t active, int32_t inactive, int32_t transitions, uint8_t byteOrder);
// A sensor configuration block with a linear transfer function Physical = A0 + A1 * x.
TComponentConfiguration SensorBlock(uint8_t inputConfiguration, const QString& value, const QString& unit, float a0,
                                    float a1, uint8_t byteOrder);
