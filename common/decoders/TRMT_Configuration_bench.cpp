// Decoding one million transmitter records, as the data file reader does for a long measurement.
#include "TRMT_Configuration.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
constexpr int Records = 4096;
constexpr int Million = 1000000;

void BM_DecodeTransmitterData(benchmark::State& state)
{
    const auto order = uint8_t(state.range(0));
    TTransmitterConfiguration config;
    // Sums from -2000 can push the scaled mean below -100, for example -2000 / 1 × 0.1 = -200.
    // Those records take the invalid early return, and the rest take the valid path.
    config.UnitFactor = 0.1f;
    std::vector<uint8_t> block(size_t(Records) * TransmitterDataRecordSize);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> values(-2000.0f, 1e5f);
    for (int i = 0; i < Records; ++i) {
        // Only offsets 4, 8, 12 and 16 are filled, the fields TransmitterDataResult reads; bytes 0
        // to 3 stay 0.
        TMutableByteSpan record(block.data() + size_t(i) * TransmitterDataRecordSize, TransmitterDataRecordSize);
        PutSingle(record, 4, order, values(random));
        // Counts run from 0 to 19; a count of 0 takes the zero-mean branch instead of a division.
        PutLongWord(uint32_t(random() % 20), record, 8, order);
        PutSingle(record, 12, order, values(random));
        PutSingle(record, 16, order, values(random));
    }
    for (auto _ : state) {
        for (int i = 0; i < Million; ++i) {
            const TByteSpan record(block.data() + size_t(i % Records) * TransmitterDataRecordSize,
                                   TransmitterDataRecordSize);
            PTrackValue value = nullptr;
            DecodeTransmitterData(order, config, record, 0, value);
            benchmark::DoNotOptimize(value->Result);
            // Each call allocates a single value without NextValue, so one delete releases it.
            delete value;
        }
    }
    state.SetItemsProcessed(state.iterations() * Million);
}
} // namespace

BENCHMARK(BM_DecodeTransmitterData)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
