// Reading a data file of about 100 MB (800 000 records, two analog inputs per block) into tracks,
// against reading the same file's bytes; peak memory is reported as a counter.
#include "ZEMT_DataManagement.h"

#include "DataFileBuilder.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Count of data blocks written after the header part; the data header's mask 0x3 names components
// 0 and 1, so each block carries two records.
constexpr int Blocks = 800000;

// Writes the header part once, then appends the blocks one by one to the file, so the whole file
// never has to sit in one builder.
QString buildFile(const QTemporaryDir& dir)
{
    DataFileBuilder b;
    b.ModuleID.DeviceType = 2;
    b.component(0, ctAIN12, 14, "T").ComponentConfiguration = SensorBlock(0, "temperature", "C", 0, 1, 0);
    b.component(1, ctAIN12, 14, "P").ComponentConfiguration = SensorBlock(0, "pressure", "hPa", 0, 1, 0);
    b.StoredValues = Blocks;
    b.writeHeaderRecords();
    b.dataHeader(0x3, 0);
    const QString path = dir.filePath(QStringLiteral("big.tgb"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b.bytes());
    for (int i = 0; i < Blocks; ++i) {
        // Each block is built in a copy of the builder emptied by truncate(0), so bytes() gives
        // only that block's records and memory does not grow with the block count.
        DataFileBuilder block = b;
        block.truncate(0);
        TRealTime t;
        t.Year = 2023;
        // Every field stays in range, so no block is repaired or dropped: for i = 100000 the stamp
        // is 2023-03-14 10:40, and the day never passes 28.
        t.Month = 1 + (i / 40000) % 12;
        t.Day = 1 + (i / 1440) % 28;
        t.Hour = (i / 60) % 24;
        t.Min = i % 60;
        block.block(t, {SensorRecord(i % 5000, 4, 10, 20, 0), SensorRecord(1000 + i % 7, 2, 1, 2, 0)});
        f.write(block.bytes());
    }
    return path;
}

// Peak resident set size of the process, which getrusage reports in kilobytes on Linux; hence the
// divisions by 1024.
long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

const QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& file()
{
    // Built once on first use and shared by both benchmarks, inside a folder that lives as long as
    // the process.
    static QString path = buildFile(folder());
    return path;
}

void BM_RawRead(benchmark::State& state)
{
    const QString path = file();
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        qint64 total = 0;
        while (!f.atEnd())
            total += f.read(1 << 20).size();
        benchmark::DoNotOptimize(total);
        state.counters["MB"] = double(total) / (1 << 20);
    }
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadDataFile(benchmark::State& state)
{
    const QString path = file();
    // Taken before the loop: the peak can only grow, so the difference to later readings is what
    // reading added.
    const long before = peakKilobytes();
    for (auto _ : state) {
        TZEMT_Configuration configuration;
        PTrack root = nullptr;
        LoadDataFile(folder().path(), QStringLiteral("big.tgb"), nullptr, configuration, root);
        long values = 0;
        for (PTrack t = root; t; t = t->NextTrackPtr)
            for (PTrackValue v = t->FirstValuePtr; v; v = v->NextValue)
                ++values;
        state.counters["values"] = double(values);
        state.counters["peakMB"] = double(peakKilobytes()) / 1024;
        state.counters["peakMB_before"] = double(before) / 1024;
        // What the values themselves take, and the growth of the peak against it.
        const double valuesMB = double(values) * sizeof(TTrackValue) / (1 << 20);
        state.counters["valuesMB"] = valuesMB;
        // Ratio of peak growth to the values' own size: a 150 MB rise against 100 MB of values
        // reads 1.5.
        state.counters["peakGrowthPerValuesMB"] = (double(peakKilobytes() - before) / 1024) / valuesMB;
    }
    PTrack none = nullptr;
    FreeTrackList(none);
}
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
