// Decoding one million status input records (three chained values each), as the data file reader
// does for a long measurement.
#include "DIN_ConfigurationUnit.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
// 4096 distinct records are cycled, so the block stays at 4096 × 12 = 49152 bytes while a million
// decodes run per iteration.
constexpr int Records = 4096;
constexpr int Million = 1000000;

void BM_DecodeStatusInputData(benchmark::State& state)
{
    // The argument is 0 or 1, so each byte order's decode path is timed separately.
    const auto order = uint8_t(state.range(0));
    std::vector<uint8_t> block(size_t(Records) * StatusInputDataRecordSize);
    // Seed 3 makes the record bytes the same in every run, so timings compare across runs.
    std::mt19937 random(3);
    for (auto& b : block)
        b = uint8_t(random());
    for (auto _ : state) {
        for (int i = 0; i < Million; ++i) {
            const TByteSpan record(block.data() + size_t(i % Records) * StatusInputDataRecordSize,
                                   StatusInputDataRecordSize);
            PTrackValue first = nullptr;
            DecodeStatusInputData(record, 0, first, order);
            benchmark::DoNotOptimize(first->Result);
            // Each decode allocates three values with new. Freeing the chain keeps memory flat,
            // and its cost is part of the measured time.
            while (first) {
                const PTrackValue next = first->NextValue;
                delete first;
                first = next;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * Million);
}
} // namespace

BENCHMARK(BM_DecodeStatusInputData)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
