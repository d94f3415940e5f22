// Reading the styles of the tracks of a data file at start: every lookup opens and closes the cache.
#include "styleconfig.h"

#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {
constexpr int Tracks = 1000;

uint8_t componentOf(int i) { return uint8_t(i / 16); }
uint8_t subOf(int i) { return uint8_t(i % 16); }

// Tracks the instrument has been seen with before: every style is the instrument's own row.
void BM_ReadOwnStylesOf1000Tracks(benchmark::State& state)
{
    TestEnvironment env;
    TDMStyleConfig cache;
    cache.SetConfigPath(env.path("conf"));
    for (int i = 0; i < Tracks; ++i) {
        TTrackStyle style;
        style.LineColor = i;
        style.Visible = true;
        cache.setStyle(4, 4711, componentOf(i), subOf(i), style);
    }
    for (auto _ : state) {
        for (int i = 0; i < Tracks; ++i)
            benchmark::DoNotOptimize(cache.getStyle(4, 4711, componentOf(i), subOf(i), true));
    }
    state.counters["tracks"] = Tracks;
}
BENCHMARK(BM_ReadOwnStylesOf1000Tracks)->Unit(benchmark::kMillisecond);

// An instrument seen for the first time without defaults: two lookups per track, nothing written.
void BM_ReadUnknownStylesOf1000Tracks(benchmark::State& state)
{
    TestEnvironment env;
    TDMStyleConfig cache;
    cache.SetConfigPath(env.path("conf"));
    for (auto _ : state) {
        for (int i = 0; i < Tracks; ++i)
            benchmark::DoNotOptimize(cache.getStyle(5, 1, componentOf(i), subOf(i), true));
    }
}
BENCHMARK(BM_ReadUnknownStylesOf1000Tracks)->Unit(benchmark::kMillisecond);

// An instrument seen for the first time with a default row per track: each default is copied into the
// instrument's own table (one more lookup and one insert, written through to disk).
void BM_CopyDefaultStylesOf1000Tracks(benchmark::State& state)
{
    TestEnvironment env;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = env.path(QStringLiteral("conf%1").arg(++round));
        {
            TDMStyleConfig seed;
            seed.SetConfigPath(folder);
            QDir().mkpath(folder + QStringLiteral("/d"));
            std::vector<TTrack> tracks(Tracks);
            std::vector<TTrackHolder> holders;
            holders.reserve(Tracks);
            QList<TTrackHolder*> list;
            for (int i = 0; i < Tracks; ++i) {
                tracks[i].ComponentIndex = componentOf(i);
                tracks[i].ComponentSubIndex = subOf(i);
                tracks[i].Style.LineColor = i;
                holders.emplace_back(&tracks[i]);
                list << &holders.back();
            }
            TZEMT_ModuleID id;
            id.DeviceType = 4;
            id.DeviceNumber = 4711;
            seed.exportAll(id, list, folder + QStringLiteral("/d/view.tgs"));
        }
        TDMStyleConfig cache;
        cache.DefaultsDirectory = folder + QStringLiteral("/d");
        cache.SetConfigPath(folder);
        QFile::remove(folder + QStringLiteral("/d/view.tgs"));
        state.ResumeTiming();
        for (int i = 0; i < Tracks; ++i)
            benchmark::DoNotOptimize(cache.getStyle(4, 4711, componentOf(i), subOf(i), true));
    }
}
BENCHMARK(BM_CopyDefaultStylesOf1000Tracks)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
