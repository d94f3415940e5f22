// Building and reading a cycle list of 255 full cycles (every slot a module can have), the largest
// archive the configuration program writes, and one cycle file.
#include "ZEMT_CycleFile.h"

#include <benchmark/benchmark.h>

namespace {

// Keys 0 to 254, each with all 64 steps filled and a step count of 64, so every archive entry is a
// full cycle; values stay within 0..2000 through the modulus.
TCycleDictionary fullList()
{
    TCycleDictionary cycles;
    for (int key = 0; key < 255; ++key) {
        TZEMT_Cycle& c = cycles[key];
        c.CycleInformation.Valid = 1;
        c.CycleInformation.Name = QStringLiteral("Cycle %1").arg(key);
        c.CycleInformation.CycleInterval = 3600;
        c.CycleInformation.NumberOfSteps = 64;
        for (int s = 0; s < MaxCycleSteps; ++s) {
            TSystemStatus& st = c.ActualSystemStatus[size_t(s)];
            st.TimeStamp = 56 * s;
            st.SwitchMask = uint32_t(key * 7919 + s * 104729);
            for (int j = 0; j < MaxStepValues; ++j)
                st.Values[size_t(j)] = (key + 1) * (s + 1) * (j + 1) % 2001;
        }
    }
    return cycles;
}

void BM_EncodeCycleArchive(benchmark::State& state)
{
    const TCycleDictionary cycles = fullList();
    for (auto _ : state) {
        QByteArray archive;
        benchmark::DoNotOptimize(EncodeCycleArchive(cycles, 0, archive));
        // Set on every pass; the counter reported is the archive size from the last pass.
        state.counters["bytes"] = double(archive.size());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(cycles.size()));
}

void BM_DecodeCycleArchive(benchmark::State& state)
{
    QByteArray archive;
    // Built once outside the timed loop, so only reading is measured; the encoding result is not
    // checked.
    EncodeCycleArchive(fullList(), 0, archive);
    for (auto _ : state) {
        const TCycleArchiveContents contents = DecodeCycleArchive(archive, 0);
        benchmark::DoNotOptimize(contents.Cycles.size());
    }
    // 255 matches the number of cycles fullList builds.
    state.SetItemsProcessed(state.iterations() * 255);
}

void BM_CycleFileRoundTrip(benchmark::State& state)
{
    // Cycle 17 in language 2's code page; each pass encodes it and decodes the bytes back into a
    // fresh cycle.
    const TZEMT_Cycle cycle = fullList().at(17);
    for (auto _ : state) {
        const QByteArray file = EncodeCycleFile(cycle, 2);
        TZEMT_Cycle back;
        benchmark::DoNotOptimize(
            DecodeCycleFile(TByteSpan(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())), 2, back));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_EncodeCycleArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCycleArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CycleFileRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
