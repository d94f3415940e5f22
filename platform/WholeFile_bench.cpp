// What writing a file whole costs: a configuration-sized file made or replaced, a read-out's records
// written one by one, and a save into a folder that holds many other files (every save looks through its
// folder for what a killed save left behind). Each write is synced to the disk, so the figures depend on
// the disk the temporary folder lies on.
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int RecordSize = 128;

// Arguments: bytes, whether a file of that name is there already.
void BM_WriteWholeFile(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("keep.zmtx"));
    const QByteArray data(qsizetype(state.range(0)), 'x');
    for (auto _ : state) {
        if (!state.range(1)) {
            state.PauseTiming();
            QFile::remove(name);
            state.ResumeTiming();
        }
        if (!WriteWholeFile(name, data))
            state.SkipWithError("the file was not written");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A read-out: records of 128 bytes written one by one, then committed. Argument: records.
void BM_ReadOutRecords(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("ZEMT_TempData.tgb"));
    const QByteArray record(RecordSize, 'r');
    for (auto _ : state) {
        TWholeFileWriter writer(name);
        bool written = writer.Open();
        for (int64_t i = 0; written && i < state.range(0); ++i)
            written = writer.Write(record);
        if (!written || !writer.Commit())
            state.SkipWithError("the read-out was not written");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * RecordSize);
}

// A small file replaced in a folder of other files. Argument: the other files.
void BM_SaveIntoAFullFolder(benchmark::State& state)
{
    QTemporaryDir folder;
    for (int64_t i = 0; i < state.range(0); ++i)
        QFile(folder.filePath(QStringLiteral("export_%1.txt").arg(i))).open(QIODevice::WriteOnly);
    const QString name = folder.filePath(QStringLiteral("keep.txt"));
    const QByteArray data(4096, 't');
    for (auto _ : state)
        if (!WriteWholeFile(name, data))
            state.SkipWithError("the file was not written");
}

} // namespace

BENCHMARK(BM_WriteWholeFile)->ArgNames({"bytes", "replaces"})->Args({17479, 0})->Args({17479, 1})->Args({3 << 20, 1});
BENCHMARK(BM_ReadOutRecords)->Arg(1000)->Arg(24000);
BENCHMARK(BM_SaveIntoAFullFolder)->Arg(0)->Arg(1000)->Arg(10000);

BENCHMARK_MAIN();
