// A repaint of the diagram with one visible track of a million values (a value every 10 s for 116 days)
// into a 1600 x 900 picture: what the user waits for while dragging the period. And the diagram window
// with a data file's worth of tracks: showing it, and changing its period.
#include "ZEMT_Diagram.h"

#include "TDiagramForm.h"
#include "TestEnvironment.h"
#include "TrackListBuilder.h"

#include <QApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int ValueCount = 1000000;
constexpr double Start = 45000;
constexpr double Spacing = 10.0 / 86400;

struct Diagram {
    Diagram(uint8_t lineStyle, int smoothRange)
    {
        track = tracks.addTrack(QStringLiteral("Radon"), QStringLiteral("Bq/m3"), 0x0000FF);
        track->Style.LineStyle = lineStyle;
        track->Style.SmoothRange = smoothRange;
        track->Style.AutoScale = true;
        uint32_t seed = 1;
        double mean = 500;
        for (int i = 0; i < ValueCount; ++i) {
            seed = seed * 1103515245u + 12345u;
            mean = std::clamp(mean + double(int((seed >> 16) % 201) - 100) / 10, 0.0, 1000.0);
            tracks.addValue(track, Start + i * Spacing, mean, 5, mean * 0.9, mean * 1.1);
        }
        state.TrackListRoot = tracks.root();
        state.TrackEntries.push_back(std::make_unique<TTrackHolder>(track));
        state.TrackEntries.front()->getTrackParts();
        state.SelectedStartTime = Start;
        state.SelectedEndTime = Start + (ValueCount - 1) * Spacing;
        state.TimeGrid = state.ValueGrid = true;
        state.AutoScaleTracks();
    }
    TrackListBuilder tracks;
    PTrack track = nullptr;
    TDiagramState state;
    QImage image{1600, 900, QImage::Format_ARGB32_Premultiplied};
};

void BM_Repaint(benchmark::State& s)
{
    Diagram d(uint8_t(s.range(0)), int(s.range(1)));
    const int shownPercent = int(s.range(2));
    d.state.SelectedEndTime = Start + (ValueCount - 1) * Spacing * shownPercent / 100;
    for (auto _ : s) {
        QPainter painter(&d.image);
        d.state.DrawDiagram(painter, TPixelRect{0, 0, 1600, 900});
    }
}

// A change of period: automatic scaling, then the repaint.
void BM_AutoScaleAndRepaint(benchmark::State& s)
{
    Diagram d(0, 0);
    for (auto _ : s) {
        d.state.AutoScaleTracks();
        QPainter painter(&d.image);
        d.state.DrawDiagram(painter, TPixelRect{0, 0, 1600, 900});
    }
}

// Where the track's values land in the diagram's space, as the track drawing places them.
std::vector<TCoordinates> ValuePoints(const Diagram& d)
{
    TDrawTrackContext context;
    context.StartTime = d.state.SelectedStartTime;
    context.EndTime = d.state.SelectedEndTime;
    context.LowerScale = d.track->Style.ScaleMinimum;
    context.UpperScale = d.track->Style.ScaleMaximum;
    context.DiagramSpace = TPixelRect{76, 72, 1585, 765};
    std::vector<TCoordinates> points;
    for (PTrackValue v = d.track->FirstValuePtr; v; v = v->NextValue)
        points.push_back(context.ValueToPoint(*v, Spacing));
    return points;
}

// For comparison: the same points drawn with one line call per value, as the track drawing did before
// it collected its lines.
void BM_OneLineCallPerValue(benchmark::State& s)
{
    Diagram d(0, 0);
    std::vector<QPoint> points;
    for (const TCoordinates& p : ValuePoints(d))
        points.push_back(QPoint(p.x, p.y));
    for (auto _ : s) {
        QPainter painter(&d.image);
        painter.setPen(QPen(Qt::red, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (size_t i = 1; i < points.size(); ++i)
            painter.drawLine(points[i], points[i - 1]);
    }
}

// For comparison: the error bars of the same values drawn with one line call per value (its bar and two
// caps), each after the line drawn so far, as the track drawing did before it collected its bars.
void BM_OneErrorBarCallPerValue(benchmark::State& s)
{
    Diagram d(2, 0);
    const std::vector<TCoordinates> points = ValuePoints(d);
    const QPen grey(QColor(128, 128, 128), 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen line(Qt::red, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (auto _ : s) {
        QPainter painter(&d.image);
        for (size_t i = 0; i < points.size(); ++i) {
            const TCoordinates& p = points[i];
            const int half = std::min(std::abs(p.distance) / 2, 5);
            const QLine bar[3] = {QLine(p.x, p.y + p.deviation, p.x, p.y - p.deviation),
                                  QLine(p.x + half, p.y + p.deviation, p.x - half, p.y + p.deviation),
                                  QLine(p.x + half, p.y - p.deviation, p.x - half, p.y - p.deviation)};
            painter.setPen(grey);
            painter.drawLines(bar, 3);
            if (i > 0) {
                painter.setPen(line);
                painter.drawLine(p.x, p.y, points[i - 1].x, points[i - 1].y);
            }
        }
    }
}

// The diagram window over 100 000 values in 10 tracks (10 000 each, a value a minute for a week),
// auto-scaled and on alternate sides as the data file reader leaves them, in a 1600 x 900 window with
// its settings cache in a folder of its own.
struct Window {
    static constexpr int TrackCount = 10;
    static constexpr int ValuesPerTrack = 10000;
    static constexpr double Minute = 1.0 / 1440;

    Window()
    {
        cache.SetConfigPath(env.path(QStringLiteral("conf")));
        config.ZEMT_ModuleID.DeviceType = 2;
        config.ZEMT_ModuleID.DeviceNumber = 4711;
        const int32_t colors[] = {0xFF0000, 0x0000FF, 0x008000, 0x800080, 0x008080,
                                  0x000080, 0x808000, 0x800000, 0x00FF00, 0x808080};
        for (int t = 0; t < TrackCount; ++t) {
            PTrack track = tracks.addTrack(QStringLiteral("Track %1").arg(t), QStringLiteral("u"), colors[t],
                                           uint8_t(t % 2));
            track->Style.AutoScale = true;
            uint32_t seed = uint32_t(t + 1);
            double mean = 100 * (t + 1);
            for (int i = 0; i < ValuesPerTrack; ++i) {
                seed = seed * 1103515245u + 12345u;
                mean = std::max(0.0, mean + double(int((seed >> 16) % 201) - 100) / 20);
                tracks.addValue(track, Start + i * Minute, mean, 5, mean * 0.9, mean * 1.1);
            }
        }
        TDiagramLinks links;
        links.StyleConfig = &cache;
        form = std::make_unique<TDiagramForm>(nullptr, links);
        form->resize(1600, 900);
        form->show();
        QApplication::processEvents();
    }
    void showAndPaint()
    {
        form->ShowGraphic(&config, tracks.root());
        form->DiagramPaintBox->repaint();
    }

    TestEnvironment env;
    TDMStyleConfig cache;
    TrackListBuilder tracks;
    TZEMT_Configuration config;
    std::unique_ptr<TDiagramForm> form;
};

void BM_WindowShowGraphicAndFirstPaint(benchmark::State& s)
{
    Window w;
    const int before = w.form->DiagramPaintBox->PaintCount();
    for (auto _ : s)
        w.showAndPaint();
    s.counters["paints"] = double(w.form->DiagramPaintBox->PaintCount() - before) / double(s.iterations());
}

// The user picks another start: the pickers are read, the tracks scaled to the period, the diagram
// painted. The start moves between the first day and the fourth.
void BM_WindowPeriodChange(benchmark::State& s)
{
    Window w;
    w.showAndPaint();
    const int before = w.form->DiagramPaintBox->PaintCount();
    bool late = false;
    for (auto _ : s) {
        late = !late;
        w.form->SetSelectedStartTime(Start + (late ? 3 : 0) + 0.5);
        w.form->DiagramPaintBox->repaint();
    }
    s.counters["paints"] = double(w.form->DiagramPaintBox->PaintCount() - before) / double(s.iterations());
}

} // namespace

// Arguments: line style, smoothing range, percent of the data shown.
BENCHMARK(BM_Repaint)
    ->ArgNames({"style", "smooth", "shown%"})
    ->Args({0, 0, 100})
    ->Args({0, 2, 100})
    ->Args({1, 0, 100})
    ->Args({2, 0, 100})
    ->Args({2, 2, 100})
    ->Args({3, 0, 100})
    ->Args({0, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_AutoScaleAndRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneLineCallPerValue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneErrorBarCallPerValue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowShowGraphicAndFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowPeriodChange)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zemt.diagram.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
