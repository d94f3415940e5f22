// Decoding one million sensor records, as the data file reader does for a long measurement: each
// iteration decodes 1,000,000 records taken in turn from a block of varied records.
#include "AIN_ConfigurationUnit.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {
namespace tf = SensorTransferFunction;
// Number of distinct records in the block. The inner loop cycles through them with i % Records, so
// each of the 1,000,000 decodes reuses one of 4096 records, each about 244 times.
constexpr int Records = 4096;
constexpr int Million = 1000000;

// Builds Records records of SensorDataRecordSize bytes each. Bytes 0 and 1 stay 0. The sum below
// 400000 goes at 2, the count n from 0 to 99 at 6, and two 12-bit readings at 10 and 12. The fixed
// seed 7 makes every run decode the same block.
std::vector<uint8_t> MakeBlock(uint8_t order)
{
    std::vector<uint8_t> block(size_t(Records) * SensorDataRecordSize);
    std::mt19937 random(7);
    for (int i = 0; i < Records; ++i) {
        TMutableByteSpan record(block.data() + size_t(i) * SensorDataRecordSize, SensorDataRecordSize);
        const int32_t n = int32_t(random() % 100);
        PutLongWord(uint32_t(random() % 400000), record, 2, order);
        PutLongWord(uint32_t(n), record, 6, order);
        PutWord(record, 10, order, uint16_t(random() % 4096));
        PutWord(record, 12, order, uint16_t(random() % 4096));
    }
    return block;
}

// The coefficients keep A1 * x positive for a positive x, so the logarithmic case 0.01 * ln(1.25 *
// x) + 0.5 is defined for most records.
TSensorConfiguration Config(uint8_t transferFunction, uint8_t inputConfiguration)
{
    TSensorConfiguration c;
    c.InputConfiguration = inputConfiguration;
    c.SensorCalibration.TransferFunction = transferFunction;
    c.SensorCalibration.A = {0.5f, 1.25f, 0.01f, 0};
    return c;
}

// Arguments: component type, transfer function, byte order.
void BM_DecodeSensorData(benchmark::State& state)
{
    const auto type = uint8_t(state.range(0));
    const auto order = uint8_t(state.range(2));
    // CNT16 takes input configuration 0 and the other types take 3. For AIN12, 3 is a known range
    // (2048 raw gives 5), so the timing covers real conversions rather than the NaN path.
    const TSensorConfiguration config = Config(uint8_t(state.range(1)), type == ctCNT16 ? 0 : 3);
    const std::vector<uint8_t> block = MakeBlock(order);
    for (auto _ : state) {
        for (int i = 0; i < Million; ++i) {
            // Each decode sees one bounded 14-byte span at Position 0.
            const TByteSpan record(block.data() + size_t(i % Records) * SensorDataRecordSize, SensorDataRecordSize);
            PTrackValue value = nullptr;
            DecodeSensorData(type, config, record, 0, value, order);
            benchmark::DoNotOptimize(value->Result);
            // DecodeSensorData allocates with new on every call, so the allocation and this delete
            // are part of what is timed.
            delete value;
        }
    }
    state.SetItemsProcessed(state.iterations() * Million);
}
} // namespace

// Covers both byte orders, each transfer function once, and each of the four component types.
BENCHMARK(BM_DecodeSensorData)
    ->ArgNames({"type", "tf", "order"})
    ->Args({ctAIN12, tf::Linear, 0})
    ->Args({ctAIN12, tf::Linear, 1})
    ->Args({ctAIN08, tf::Quadratic, 0})
    ->Args({ctAIN12, tf::Exponential, 1})
    ->Args({ctAIN12, tf::Logarithmic, 0})
    ->Args({ctAIN12, tf::Reciprocal, 1})
    ->Args({ctCNT16, tf::Linear, 0})
    ->Args({ctBinary16, tf::Linear, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
