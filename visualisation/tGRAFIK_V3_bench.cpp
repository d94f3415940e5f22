// The start of the visualisation program: from the making of its forms to the first moment the message
// loop has nothing to do with the main window shown, as a user waits for it. Only the first start in a
// process is a start (the web engine, once running, stays), so each run of this program measures one
// start; run it several times for a figure. The counters give the resident memory then and the web
// engine's helper processes running.
#include "tGRAFIK_V3.h"

#include "TestEnvironment.h"
#include "WebEngineTesting.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_StartToIdleMainWindow(benchmark::State& state)
{
    TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("program")));
    const QString savedCurrent = QDir::currentPath();
    QDir::setCurrent(env.root());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const TVisualisationProgramStart start{env.path(QStringLiteral("program/tGRAFIK_V3")), {},
                                               env.path(QStringLiteral("Tovak/conf")),
                                               env.path(QStringLiteral("defaults")), {}};
        TVisualisationProgram program(start);
        program.MainWindow->show();
        QEventLoop loop;
        const auto idle = QObject::connect(QAbstractEventDispatcher::instance(),
                                           &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
                                               if (program.MainWindow->isVisible())
                                                   loop.quit();
                                           });
        loop.exec();
        QObject::disconnect(idle);
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
        state.counters["rss_MiB"] = residentMiB();
        state.counters["engine_helpers"] = WebEngineHelperProcesses();
        program.MainWindow->hide();
    }
    QDir::setCurrent(savedCurrent);
}

} // namespace

BENCHMARK(BM_StartToIdleMainWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program starts the map's engine (see tGRAFIK_V3.cpp): shared OpenGL contexts before the
    // application, and no sandbox, which the superuser cannot start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("ZEMT_MAP_NO_TILES", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
