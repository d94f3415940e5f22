// What one check of a typed administrator code costs at the stored iteration count: the form checks the
// text at every keystroke.
#include "AdministratorAccess.h"

#include <benchmark/benchmark.h>

static void BM_VerifyAdministratorCode(benchmark::State& state)
{
    const TAccessCodeHash hash = HashAdministratorCode(QStringLiteral("OpenSesameGamma"), int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VerifyAdministratorCode(QStringLiteral("OpenSesameGammb"), hash));
}
BENCHMARK(BM_VerifyAdministratorCode)->Arg(1000)->Arg(AccessCodeDefaultIterations)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
