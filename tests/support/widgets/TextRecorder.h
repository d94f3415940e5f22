#pragma once
// A paint device that draws nothing and records the texts and lines painted on it, where they landed:
// what a painting routine wrote, read without fonts rendered or pixels compared (axis labels, a printed
// page's header lines, the lines a label belongs to).

#include <QFontMetricsF>
#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <climits>
#include <vector>

// A text as it landed on the device: its cell (the advance of the text by the font's height, from the
// ascent above the baseline) turned and moved as the painter had it.
struct DrawnText {
    QString text;
    QRectF box;
};

// A paint device of 96 dots per inch that draws nothing and records the texts and lines painted on it
// (lines drawn as lines: a rectangle's outline is no line here).
class TextRecorder : public QPaintDevice {
public:
    TextRecorder(int width, int height)
        : m_width(width), m_height(height), m_engine(this)
    {
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<DrawnText> texts;
    std::vector<QLineF> lines; // moved as the painter had them

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_width;
        case PdmHeight: return m_height;
        case PdmWidthMM: return m_width * 254 / 960;
        case PdmHeightMM: return m_height * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* device)
            : QPaintEngine(QPaintEngine::AllFeatures), m_device(device)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                m_device->lines.push_back(painter()->combinedTransform().map(lines[i]));
        }
        void drawLines(const QLine* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                m_device->lines.push_back(painter()->combinedTransform().map(QLineF(lines[i])));
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QFontMetricsF metrics(item.font(), m_device);
            const QRectF cell(p.x(), p.y() - metrics.ascent(), metrics.horizontalAdvance(item.text()),
                              metrics.height());
            m_device->texts.push_back({item.text(), painter()->combinedTransform().mapRect(cell)});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* m_device;
    };

    int m_width;
    int m_height;
    mutable Engine m_engine;
};

// The texts alone, in the order they were painted.
inline QStringList TextsOf(const std::vector<DrawnText>& Texts)
{
    QStringList out;
    for (const DrawnText& t : Texts)
        out << t.text;
    return out;
}
