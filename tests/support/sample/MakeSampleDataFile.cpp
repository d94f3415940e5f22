// Writes a sample data file, as the memory card read-out of a radon monitor would leave it: three days
// of half-hourly values of a radon and a thoron counter, each a daily rise and fall with some scatter.
//
//   zemt_sample_datafile <file.tgb>
#include "DataFileBuilder.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// A fixed pseudo-random scatter, so that every run writes the same file.
class Scatter {
public:
    double next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return double((m_state >> 16) & 0x7FFF) / 32767.0 - 0.5;
    }

private:
    uint32_t m_state = 20240501u;
};

TRealTime stampAt(int minutes)
{
    TRealTime t;
    t.Year = 2024;
    t.Month = 5;
    t.Day = uint16_t(1 + minutes / (24 * 60));
    t.Hour = uint16_t(minutes / 60 % 24);
    t.Min = uint16_t(minutes % 60);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.tgb>\n", argv[0]);
        return 2;
    }
    DataFileBuilder b;
    b.ModuleID.DeviceType = 3;
    b.ModuleID.DeviceNumber = 1234;
    b.ModuleID.SoftwareVersion = 42;
    b.ModuleInfo.ModuleName = QStringLiteral("Radon monitor");
    b.ModuleInfo.ConfigurationName = QStringLiteral("Basement");
    const uint8_t order = b.byteOrder();
    // Ten readings per value; the mean is the sum over the count.
    b.component(0, ctCNT16, 14, "Radon").ComponentConfiguration =
        SensorBlock(0, QStringLiteral("Radon"), QStringLiteral("Bq/m\u00b3"), 0, 1, order);
    b.component(1, ctCNT16, 14, "Thoron").ComponentConfiguration =
        SensorBlock(0, QStringLiteral("Thoron"), QStringLiteral("Bq/m\u00b3"), 0, 1, order);
    b.writeHeaderRecords();
    b.dataHeader(0x3, 0);

    Scatter scatter;
    constexpr int readings = 10;
    for (int minutes = 0; minutes < 3 * 24 * 60; minutes += 30) {
        const double day = std::sin(2 * std::numbers::pi * (minutes / 60.0 - 9) / 24);
        const double radon = 420 + 180 * day + 40 * scatter.next();
        const double thoron = 60 + 25 * day + 15 * scatter.next();
        auto record = [&](double mean) {
            return SensorRecord(int32_t(std::lround(mean * readings)), readings, uint16_t(mean * 0.8),
                                uint16_t(mean * 1.25), order);
        };
        b.block(stampAt(minutes), {record(radon), record(thoron)});
    }
    if (!b.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
