// The memory card download of long cards over a pty line from the simulated module, with the communication
// window showing its progress and without: exchanges per second, CPU time per exchange (the whole process,
// which includes the simulated module's thread, and the download's own thread, split into user and system
// time), how often the window's label and bar were painted, and how far the memory grows while it runs.
// The module answers at once, or after a delay as a module at the far end of a real line does (the
// download then waits for each reply, and a wait costs more than finding the reply already there).
#include "ModuleLine.h"
#include "SimulatedMemoryCard.h"
#include "TDataAccessForm.h"
#include "ZEMT_Access.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

struct ThreadTimes {
    double user = 0, system = 0;
};

ThreadTimes threadTimes()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) * 1e-6,
            double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6};
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One data header with a single 6-byte record per block: each stored value is one block of 33 bytes, one
// record and one exchange.
SimulatedMemoryCard::Description longCard(int values)
{
    SimulatedMemoryCard::Description d = SimulatedMemoryCard::typicalCard();
    d.Items.clear();
    d.addHeader(0x01, 0);
    d.Items.reserve(size_t(values) + 1);
    for (int i = 0; i < values; ++i)
        d.addBlock({uint16_t(i % 60), uint16_t(i / 60 % 60), uint16_t(i / 3600 % 24), 1, 1, 2024}, uint32_t(i));
    return d;
}

// Only the data file: what the exchanges and the records cost without the communication window.
class FileOnlySink : public TCardDownloadSink {
public:
    explicit FileOnlySink(QFile& File)
        : m_file(File)
    {
    }
    void WriteRecord(const TDataFileRecord& Record) override
    {
        if (m_file.write(reinterpret_cast<const char*>(Record.data()), DataFileRecordSize) != DataFileRecordSize)
            throw EInOutError(m_file.errorString());
    }
    void LetMessagesRun() override { QCoreApplication::processEvents(); }

private:
    QFile& m_file;
};

// Counts the paints of the window's label and bar.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void download(bool window, const QString& folder, const TComPort& port, uint8_t& result, uint8_t& errorCode)
{
    if (window) {
        // As the program runs it: under the busy flag, its loop running between the frames and in the
        // reply waits, under the program's rules for the user's input.
        const TExchangeWaits waits;
        const TExchangeBusy busy;
        result = CmdLoadDataFromCard(folder, port, 0, {}, {}, errorCode);
        return;
    }
    QFile file(QDir(folder).filePath(TempDataFileName));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
    FileOnlySink sink(file);
    result = LoadDataFromCard(Transfer, sink, port, 0, {}, {}, errorCode);
}

void BM_DownloadOverPty(benchmark::State& state)
{
    const int values = int(state.range(0));
    const bool window = state.range(1) != 0;
    const auto delay = std::chrono::microseconds(state.range(2));
    ModuleLine line(std::chrono::milliseconds(500));
    SimulatedMemoryCard card(longCard(values));
    card.install(line.module);
    if (delay.count() > 0)
        card.setOnRequest([delay](const std::vector<uint8_t>&) { std::this_thread::sleep_for(delay); });
    PaintCounter painted;
    if (window) {
        TDataAccessForm& form = DataAccessForm(); // created at program start
        form.DataAccessLabel->installEventFilter(&painted);
        form.DataLoadProgressBar->installEventFilter(&painted);
    }
    QTemporaryDir folder;

    // The simulated module keeps every request it receives; the test side forgets them as the download
    // goes, so what grows is the download's own memory. The same turn of the message loop samples it.
    // The first thousand exchanges show the window and load its fonts; the growth after them is what a
    // longer card would add.
    long peakKiB = 0, warmKiB = 0;
    int repliesBefore = 0;
    QTimer sampler;
    sampler.setInterval(20);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        line.module.clearRequests();
        const long now = residentKiB();
        peakKiB = std::max(peakKiB, now);
        if (warmKiB == 0 && line.module.repliesWritten() - repliesBefore >= 1000)
            warmKiB = now;
    });

    uint8_t result = 0, errorCode = 0;
    double processCpu = 0, threadCpu = 0;
    ThreadTimes own;
    long startKiB = 0;
    int exchanges = 0;
    for (auto _ : state) {
        repliesBefore = line.module.repliesWritten();
        warmKiB = 0;
        line.module.clearRequests();
        startKiB = residentKiB();
        peakKiB = startKiB;
        sampler.start();
        const double p0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const ThreadTimes before = threadTimes();
        download(window, folder.path(), line.port, result, errorCode);
        threadCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        const ThreadTimes after = threadTimes();
        own.user += after.user - before.user;
        own.system += after.system - before.system;
        processCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
        sampler.stop();
        exchanges += line.module.repliesWritten() - repliesBefore;
    }
    if (result != 1 || errorCode != 0)
        state.SkipWithError("download failed");
    const qint64 fileBytes = QFile(folder.filePath(TempDataFileName)).size();
    state.counters["exchanges"] = exchanges;
    state.counters["exchanges_per_s"] = benchmark::Counter(exchanges, benchmark::Counter::kIsRate);
    state.counters["process_cpu_us_per_exchange"] = processCpu * 1e6 / exchanges;
    state.counters["download_cpu_us_per_exchange"] = threadCpu * 1e6 / exchanges;
    state.counters["download_user_us_per_exchange"] = own.user * 1e6 / exchanges;
    state.counters["download_system_us_per_exchange"] = own.system * 1e6 / exchanges;
    state.counters["paints_per_1000_exchanges"] = 1000.0 * painted.paints / exchanges;
    state.counters["file_MiB"] = double(fileBytes) / (1024.0 * 1024.0);
    state.counters["rss_growth_KiB"] = double(peakKiB - startKiB);
    state.counters["rss_growth_after_1000_KiB"] = double(peakKiB - (warmKiB ? warmKiB : startKiB));
    if (window) {
        DataAccessForm().DataAccessLabel->removeEventFilter(&painted);
        DataAccessForm().DataLoadProgressBar->removeEventFilter(&painted);
    }
}

} // namespace

// Arguments: stored values, with the communication window (1) or the data file only (0), the module's
// delay before each reply in microseconds (5200: the wire time of a whole frame at 256000 baud).
BENCHMARK(BM_DownloadOverPty)
    ->ArgNames({"values", "window", "delay_us"})
    ->Args({10000, 1, 0})
    ->Args({100000, 1, 0})
    ->Args({100000, 0, 0})
    ->Args({5000, 1, 5200})
    ->Args({5000, 0, 5200})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
