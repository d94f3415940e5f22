// Tracks as a data file and a settings cache may deliver them - any style numbers, any scale bounds, any
// values the reader lets through, any period and canvas size - must paint without a crash, a hang or
// undefined behaviour.
#include "ZEMT_Diagram.h"

#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <deque>

namespace {

// Reads the fuzz bytes in order; past the end every byte reads 0, so an input of any length still
// yields every field.
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data), m_size(size)
    {
    }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int16_t int16() { return int16_t(uint16_t(byte()) << 8 | byte()); }
    int32_t int32() { return int32_t(uint32_t(int16() & 0xFFFF) << 16 | uint32_t(int16() & 0xFFFF)); }
    // Eight bytes with the first as the most significant, their bits taken as a double, so
    // not-a-number, infinities and denormals can all arrive (eight zero bytes give 0.0).
    double real()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | byte();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // True once every byte is consumed; the value loop stops there.
    bool done() const { return m_pos >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The reader replaces a mean, minimum or maximum that is not a finite number.
double asRead(double v) { return std::isfinite(v) ? v : -5; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "ZEMT_Diagram_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(QStringLiteral("zemt.diagram.debug=false"));
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    Input in(data, size);
    const double day0 = 45000;
    // Deques keep their elements in place while they grow, so the NextTrackPtr and NextValue links
    // into them stay valid.
    std::deque<TTrack> tracks;
    std::deque<TTrackValue> values;
    const int trackCount = 1 + in.byte() % 4;
    TDiagramState state;
    // The start lies within 32768 minutes (about 22.8 days) of day 45000; the end's offset may be
    // negative, giving a reversed or empty period.
    state.SelectedStartTime = day0 + in.int16() / 1440.0;
    state.SelectedEndTime = state.SelectedStartTime + in.int16() / 1440.0;
    // The diagram paints into a rectangle of any size; the canvas beyond it stays untouched.
    const int width = 8 + in.byte() + (in.byte() % 2) * 256;
    // Sizes run from 8 to 519 pixels (8 + 0..255 + 0 or 256), so the rectangle may reach past the
    // 300 x 300 image.
    const int height = 8 + in.byte() + (in.byte() % 2) * 256;
    const uint8_t flags = in.byte();
    state.TimeGrid = flags & 1;
    state.ValueGrid = flags & 2;
    state.BlackBackground = flags & 4;
    // The cursor track index (0..5) and the selected entry (-1..4) may name tracks beyond the 1 to
    // 4 that exist.
    state.CursorTrackIndex = uint16_t(in.byte() % 6);
    state.SelectedEntry = int(in.byte() % 6) - 1;
    state.DiagramTitle = QStringLiteral("Title");

    for (int k = 0; k < trackCount; ++k) {
        TTrack& t = tracks.emplace_back();
        if (k > 0)
            tracks[size_t(k) - 1].NextTrackPtr = &t;
        t.TrackValue = QStringLiteral("Track");
        t.TrackUnit = QStringLiteral("u");
        t.Style.LineColor = in.int32();
        t.Style.LineWidth = in.byte();
        t.Style.LineStyle = in.byte();
        t.Style.YAxisPosition = in.byte();
        // The byte is read as signed, so the smoothing range may be negative.
        t.Style.SmoothRange = int8_t(in.byte());
        const uint8_t trackFlags = in.byte();
        t.Visible = trackFlags & 1;
        t.Style.Visible = trackFlags & 2;
        t.Style.AutoScale = trackFlags & 4;
        t.Style.CalculateIntegral = trackFlags & 8;
        t.Style.ScaleMinimum = in.real();
        t.Style.ScaleMaximum = in.real();
        const int count = in.byte() % 64;
        double time = day0;
        for (int i = 0; i < count && !in.done(); ++i) {
            TTrackValue& v = values.emplace_back();
            // Steps of up to 32767 seconds either way, so time stamps need not rise.
            time += in.int16() / 86400.0;
            v.TimeStamp = time;
            v.Result.MeanValue = asRead(in.real());
            const int8_t deviation = int8_t(in.byte());
            // Deviations below -100 become -1, the mark of no deviation; others from -100 to 127
            // are kept.
            v.Result.Deviation = deviation < -100 ? -1 : deviation;
            v.Result.Minimum = asRead(v.Result.MeanValue - in.byte());
            v.Result.Maximum = asRead(v.Result.MeanValue + in.byte());
            if (!t.FirstValuePtr)
                t.FirstValuePtr = &v;
            else
                t.LastValuePtr->NextValue = &v;
            t.LastValuePtr = &v;
        }
    }
    state.TrackListRoot = &tracks.front();
    for (TTrack& t : tracks)
        state.TrackEntries.push_back(std::make_unique<TTrackHolder>(&t));

    // Auto-scaled tracks get fitted bounds first; the others keep their fuzzed bounds for the
    // paint.
    state.AutoScaleTracks();
    // One image serves every run; the fill clears what the last run painted.
    static QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    state.DrawDiagram(painter, TPixelRect{0, 0, width, height});
    return 0;
}
