// Decoding one million regulator records, as the data file reader does for a long measurement.
#include "VREG_ConfigurationUnit.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
// The records are built once and reused in turn, so the timing measures decoding rather than data
// generation.
constexpr int Records = 4096;
constexpr int Million = 1000000;

// Argument 0 selects the transfer function and argument 1 the byte order.
void BM_DecodeVREGData(benchmark::State& state)
{
    const auto order = uint8_t(state.range(1));
    TVREG_Configuration config;
    config.InputCharacteristic.TransferFunction = uint8_t(state.range(0));
    config.InputCharacteristic.Cal0 = 0.5f;
    config.InputCharacteristic.Cal1 = 1.5f;
    config.InputCharacteristic.Cal2 = 0.25f;
    std::vector<uint8_t> block(size_t(Records) * VREGDataRecordSize);
    // A fixed seed gives the same records on every run.
    std::mt19937 random(5);
    for (int i = 0; i < Records; ++i) {
        TMutableByteSpan record(block.data() + size_t(i) * VREGDataRecordSize, VREGDataRecordSize);
        PutLongWord(uint32_t(random() % 100000), record, 1, order);
        // Counts below 50 include 0, so the zero-reading path is timed too.
        PutLongWord(uint32_t(random() % 50), record, 5, order);
        record[9] = uint8_t(random());
        record[10] = uint8_t(random());
    }
    for (auto _ : state) {
        for (int i = 0; i < Million; ++i) {
            // Each record is passed as its own 11-byte span at position 0, as after the caller
            // bounds Block to one component.
            const TByteSpan record(block.data() + size_t(i % Records) * VREGDataRecordSize, VREGDataRecordSize);
            PTrackValue value = nullptr;
            DecodeVREGData(config, record, 0, value, order);
            benchmark::DoNotOptimize(value->Result);
            delete value;
        }
    }
    state.SetItemsProcessed(state.iterations() * Million);
}
} // namespace

// Each of the four known transfer functions runs once, with byte orders alternating between runs.
BENCHMARK(BM_DecodeVREGData)
    ->ArgNames({"tf", "order"})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
