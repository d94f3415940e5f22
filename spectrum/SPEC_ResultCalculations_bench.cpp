// Evaluation of gamma spectrometer data records of 1024 channels through the dispatch, as the data file
// reader does it for every data block: decode, quantify, copy the raw record, release the nodes.
#include "SPEC_ResultCalculations.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Passed as Capability to every EvaluateSpectrum call, matching the 1024 channels each block is
// built with.
constexpr int32_t Capability = 0x040404; // 1024 ADC and spectrum channels, 2500 mV
constexpr int Channels = 1024;
// Passed to EvaluateSpectrum as Position, so the record starts this many bytes into each block.
constexpr size_t Lead = 27; // time stamp and position of the data block
// Each timed iteration evaluates this many records, cycling through the DistinctRecords prepared
// blocks so that spectrum generation stays outside the timed loop.
constexpr int Records = 100000;
constexpr int DistinctRecords = 256;

// The configuration uses calculation mode 8 with seven peaks; only PeakList.Mode changes between
// the three benchmarks.
TSpectrometerConfiguration Configuration(uint8_t method)
{
    TSpectrometerConfiguration c;
    c.ADCResolution = 4;
    c.EnergyGain = float(2500.0 / 3072.0);
    c.CalculationMode = 8;
    c.CalibrationConstants = {10, 0.05f, 0, 5.0f, -0.9f, 100, 1e-4f};
    c.DetectorType = 1;
    c.DoseRateCal = 100;
    c.PeakList.Mode = method;
    const uint16_t energies[] = {662, 1460, 1764, 2204, 356, 1120, 911};
    c.PeakList.Size = 7;
    for (int i = 0; i < 7; ++i) {
        c.PeakList.Peak[size_t(i)].Name = "P";
        c.PeakList.Peak[size_t(i)].Energy = energies[i];
        c.PeakList.Peak[size_t(i)].Probability = 30;
    }
    return c;
}

// Blocks with a falling background and three lines, Poisson noise, big-endian.
std::vector<std::vector<uint8_t>> MakeBlocks()
{
    // A fixed seed makes every run evaluate the same Poisson counts.
    std::mt19937 rng(12345);
    std::vector<std::vector<uint8_t>> blocks;
    for (int r = 0; r < DistinctRecords; ++r) {
        std::vector<uint8_t> b(Lead + size_t(SpectrumRecordSize(Channels)), 0);
        // The first two long words of the record are written with byte order 0, as the
        // EvaluateSpectrum calls below use; the two words before the counts stay zero.
        PutLongWord(600, b, uint16_t(Lead), 0);
        PutLongWord(1500, b, uint16_t(Lead + 4), 0);
        for (int k = 0; k < Channels; ++k) {
            const double x = k + 0.5;
            double mean = 2000 * std::exp(-x / 200) + 50;
            // Each tuple is centre channel, sigma and area; dividing the area by s·sqrt(2π) gives
            // the line height, so each line adds about `a` counts in total.
            for (auto [c, s, a] : {std::tuple{220.7, 13.0, 60000.0}, {486.7, 25.0, 20000.0}, {734.7, 38.0, 15000.0}})
                mean += a / (s * std::sqrt(2 * M_PI)) * std::exp(-0.5 * (x - c) * (x - c) / (s * s));
            std::poisson_distribution<int32_t> poisson(mean);
            // Channel counts start 16 bytes into the record, four bytes per channel.
            PutLongWord(uint32_t(poisson(rng)), b, uint16_t(Lead + 16 + 4 * size_t(k)), 0);
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

void Evaluate(benchmark::State& state, uint8_t method)
{
    // Blocks and configuration are built once, before the state loop, so only evaluation and
    // release are timed.
    const auto blocks = MakeBlocks();
    const TSpectrometerConfiguration cfg = Configuration(method);
    const uint16_t size = uint16_t(SpectrumRecordSize(Channels));
    int64_t evaluated = 0;
    for (auto _ : state) {
        for (int i = 0; i < Records; ++i) {
            PTrackValue head = nullptr;
            const uint8_t n = EvaluateSpectrum(0, Capability, 7, cfg, blocks[size_t(i % DistinctRecords)],
                                               uint16_t(Lead), size, head);
            benchmark::DoNotOptimize(n);
            // The record copy is taken before ReleaseResultChain, which deletes only the nodes;
            // with a result of 0 the head stays nil and nothing is deleted.
            PBasicData copy = head ? head->BasicData : nullptr;
            ReleaseResultChain(head);
            delete copy;
        }
        evaluated += Records;
    }
    state.SetItemsProcessed(evaluated);
    // kIsRate together with kInvert reports seconds per record instead of records per second.
    state.counters["per_record"] =
        benchmark::Counter(double(evaluated), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The three benchmarks differ only in the PeakList.Mode value 0, 1 or 2.
void BM_GammaRecords100k_PeakShape(benchmark::State& state) { Evaluate(state, 0); }
void BM_GammaRecords100k_SideBands(benchmark::State& state) { Evaluate(state, 1); }
void BM_GammaRecords100k_GrossWindow(benchmark::State& state) { Evaluate(state, 2); }

// Three fixed iterations of 100000 records each keep the total time bounded.
BENCHMARK(BM_GammaRecords100k_PeakShape)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GammaRecords100k_SideBands)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GammaRecords100k_GrossWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
