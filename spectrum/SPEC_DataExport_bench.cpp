// The spectrum text export of a track of 16384-channel spectra (as a long gamma measurement gives it) and
// the painter's full paint and cursor update of one such spectrum.
#include "SPEC_DataExport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Passed as the component's capability; the modules below use software version 7, so it applies
// instead of 0x20002.
constexpr int32_t Capability = 0x020808; // 16384 ADC and spectrum channels, 2000 mV
constexpr int Channels = 16384;

// Owns everything one export or paint needs: module id, component, track, values and one record.
// Every value points at that same record, so each row of an export holds the same spectrum. The
// values are chained by raw pointers into the vector's objects, so the vector must live as long as
// the track is used.
struct Track {
    TZEMT_ModuleID id;
    TComponentInformation component;
    TTrack track;
    std::vector<std::unique_ptr<TTrackValue>> values;
    TBasicData record;

    // Builds count values one minute apart (1/1440 of a day) from day 45000; with count 0 no value
    // is chained.
    explicit Track(int count)
    {
        id.SoftwareVersion = 7;
        component.ComponentType = ctSPEC64;
        component.ComponentRevision = 13;
        component.HardwareCapability = Capability;
        TSpectrometerConfiguration cfg;
        cfg.SpectrometerName = QStringLiteral("Gamma");
        cfg.ADCResolution = 8;
        cfg.EnergyGain = 0.6f;
        cfg.CalculationMode = 7;
        // The configuration goes into the component with language 0 and byte order 0, the byte
        // order the counts below are written in.
        EncodeSpectrometerConfiguration(cfg, component, 0, 0);
        record.Buffer.assign(size_t(SpectrumRecordSize(Channels)), 0);
        for (int i = 0; i < Channels; ++i)
            PutLongWord(uint32_t(100000 / (i + 10)), record.Buffer, uint16_t(16 + 4 * i), 0);
        record.Size = uint32_t(record.Buffer.size());
        track.BasicData = true;
        track.TrackOrigin = QStringLiteral("bench");
        for (int k = 0; k < count; ++k) {
            auto v = std::make_unique<TTrackValue>();
            v->TimeStamp = 45000 + k / 1440.0;
            v->BasicData = &record;
            if (!values.empty())
                values.back()->NextValue = v.get();
            else
                track.FirstValuePtr = v.get();
            values.push_back(std::move(v));
        }
    }
};

void BM_ExportSpectrumText(benchmark::State& state)
{
    // Built once, outside the timed loop, so only the export is measured.
    Track t(int(state.range(0)));
    QTemporaryDir dir;
    // Every iteration writes the same path, so each export replaces the file of the one before.
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    for (auto _ : state) {
        uint8_t code = 0;
        // Start 0 and end 1e6 enclose every time stamp from day 45000 on, so every value is
        // written.
        ExportSpectrumText(t.id, t.component, &t.track, 0, 1e6, path, code);
        benchmark::DoNotOptimize(code);
    }
    // One item per value in the track, so the rate reads as spectra per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportSpectrumText)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_DrawSpectrumView(benchmark::State& state)
{
    Track t(1);
    QImage image(1200, 800, QImage::Format_RGB32);
    const bool cursor = state.range(0) != 0;
    for (auto _ : state) {
        QPainter p(&image);
        QString suffix;
        int32_t max = 0;
        // Cursor 0 is the full paint; column 600 makes each iteration a cursor update that
        // repaints the bars and, when a channel is selected there, the read-out.
        DrawSpectrumView(p, image.rect(), t.id, t.component, *t.values.front(), suffix, 0, max, 0, cursor ? 600 : 0);
        benchmark::DoNotOptimize(max);
    }
}
BENCHMARK(BM_DrawSpectrumView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set before the application exists, so fonts and painting work
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
