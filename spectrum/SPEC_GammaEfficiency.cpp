/*
 * Stores a four-float efficiency calibration as a fixed little-endian file and fits it to measured
 * calibration points. Points above Ecut get a power fit, and points at or below it get a slope
 * through the junction on the fitted curve. The same point efficiency (count rate per activity per
 * branch) feeds the fit, the plot scale and the percent deviation labels, and the plot and the
 * cursor use the same linear map between pixel column and energy.
 */
#include "SPEC_GammaEfficiency.h"

#include "CurveFit.h"
#include "Exceptions.h"
#include "Format.h"
#include "GammaQuantifier.h"
#include "ZEMT_Tools.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The calibration file is written and read little-endian whatever the host byte order.
constexpr uint8_t LittleEndian = 1;

// Pixel coordinates from real numbers: not-a-number reads 0 and wild values are held at a bound.
int pixel(double v)
{
    // v == v is false only for NaN. The clamp keeps the int conversion within range for infinities
    // and huge values.
    if (!(v == v))
        return 0;
    return int(std::nearbyint(std::clamp(v, -1.0e6, 1.0e6)));
}

} // namespace

// Example: 50 cps from 1000 Bq with branch 0.5 gives 0.1. A non-positive activity or branch gives
// 0 instead of dividing by zero or by a negative value.
double PointEfficiency(const TCalPoint& Point)
{
    if (Point.Activity > 0 && Point.Branch > 0)
        return Point.CountRate / Point.Activity / Point.Branch;
    return 0;
}

QByteArray EncodeEfficiencyCalibration(const TEfficiencyCalibration& Calibration)
{
    // Zero-initialised, so every byte after the four floats is zero.
    std::array<uint8_t, EfficiencyCalibrationFileSize> b{};
    PutSingle(b, 0, LittleEndian, Calibration.A0);
    PutSingle(b, 4, LittleEndian, Calibration.B0);
    PutSingle(b, 8, LittleEndian, Calibration.Ecut);
    PutSingle(b, 12, LittleEndian, Calibration.m);
    return QByteArray(reinterpret_cast<const char*>(b.data()), EfficiencyCalibrationFileSize);
}

bool DecodeEfficiencyCalibration(const QByteArray& Bytes, TEfficiencyCalibration& Calibration)
{
    // A short buffer leaves Calibration untouched. Bytes past the file size are ignored.
    if (Bytes.size() < EfficiencyCalibrationFileSize)
        return false;
    const TByteSpan b(reinterpret_cast<const uint8_t*>(Bytes.constData()), size_t(EfficiencyCalibrationFileSize));
    Calibration.A0 = GetSingle(b, 0, LittleEndian);
    Calibration.B0 = GetSingle(b, 4, LittleEndian);
    Calibration.Ecut = GetSingle(b, 8, LittleEndian);
    Calibration.m = GetSingle(b, 12, LittleEndian);
    return true;
}

bool IsEfficiencyCalibrationFileName(const QString& FileName)
{
    const QString name = QFileInfo(FileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension test is case-sensitive and looks only at the file name part, so a dot in a
    // directory name does not count.
    return dot >= 0 && name.mid(dot) == QLatin1String(".rcal");
}

void LoadEfficiencyCalibrationFile(const QString& FileName, TEfficiencyCalibration& Calibration)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("I/O error: cannot open %1: %2").arg(FileName, file.errorString()));
    // Reads at most the file size, so a short file is reported as reading beyond the end.
    if (!DecodeEfficiencyCalibration(file.read(EfficiencyCalibrationFileSize), Calibration))
        throw EInOutError(QStringLiteral("I/O error: read beyond end of file %1").arg(FileName));
}

TWholeFileResult SaveEfficiencyCalibrationFile(const QString& FileName, const TEfficiencyCalibration& Calibration)
{
    return WriteWholeFile(FileName, EncodeEfficiencyCalibration(Calibration));
}

void CalculateEfficiencyCurve(const TCalPointList& Points, TEfficiencyCalibration& Calibration)
{
    std::vector<double> upperEnergy, upperEfficiency, lowerEnergy, lowerEfficiency;
    const int n = std::clamp<int32_t>(Points.Size, 0, MaxCalPoints);
    for (int k = 0; k < n; ++k) {
        const TCalPoint& p = Points.Point[size_t(k)];
        // Points with a non-positive rate, activity or branch are left out of both fits. A point
        // exactly at Ecut goes to the lower set.
        if (!(p.CountRate > 0 && p.Activity > 0 && p.Branch > 0))
            continue;
        if (p.Energy > double(Calibration.Ecut)) {
            upperEnergy.push_back(p.Energy);
            upperEfficiency.push_back(PointEfficiency(p));
        } else {
            lowerEnergy.push_back(p.Energy);
            lowerEfficiency.push_back(PointEfficiency(p));
        }
    }
    TEfficiencyCalibration fitted = Calibration;
    // A power fit needs at least two upper points; with fewer, A0 and B0 stay as they were.
    if (upperEnergy.size() >= 2)
        PowerFit(upperEnergy, upperEfficiency, int(upperEnergy.size()), fitted.A0, fitted.B0);
    if (!lowerEnergy.empty()) {
        // The lower slope is fitted through the point where the upper curve reaches Ecut, so the
        // two branches meet there.
        const float x0 = fitted.Ecut;
        const float y0 = float(GetEfficiency(x0, fitted));
        SlopeThroughPoint(x0, y0, lowerEnergy, lowerEfficiency, int(lowerEnergy.size()), fitted.m);
    }
    // The fits work on a copy, so Calibration changes only once both fits have finished.
    Calibration = fitted;
}

void DrawEfficiencyCurve(QPainter& Canvas, int W, int H, const TEfficiencyCalibration& Calibration,
                         const TCalPointList& Points)
{
    Canvas.save();
    Canvas.fillRect(0, 0, W, H, Qt::white);
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(0, 0, W - 1, H - 1);
    // The background and frame are drawn first, so an empty canvas still gets them.
    if (W < 1 || H < 1) {
        Canvas.restore();
        return;
    }
    const int n = std::clamp<int32_t>(Points.Size, 0, MaxCalPoints);
    auto energyAt = [W](int x) { return x * EfficiencyAxisEnergy / W; };

    // The vertical scale is the largest finite efficiency of the curve columns and the points,
    // falling back to 1 when none is positive. The tallest of them reaches the top edge.
    double fullScale = 0;
    for (int x = 0; x < W; ++x) {
        const double e = GetEfficiency(energyAt(x), Calibration);
        if (std::isfinite(e))
            fullScale = std::max(fullScale, e);
    }
    for (int k = 0; k < n; ++k) {
        const double e = PointEfficiency(Points.Point[size_t(k)]);
        if (std::isfinite(e))
            fullScale = std::max(fullScale, e);
    }
    if (!(fullScale > 0))
        fullScale = 1;
    const double scale = H / fullScale;

    // Each column gets a bar from the curve height down to the bottom, so the area under the curve
    // is filled.
    for (int x = 0; x < W; ++x)
        Canvas.drawLine(x, H - pixel(GetEfficiency(energyAt(x), Calibration) * scale), x, H);

    Canvas.setPen(QPen(Qt::red, 3));
    const QFontMetrics metrics(Canvas.font());
    for (int k = 0; k < n; ++k) {
        const TCalPoint& p = Points.Point[size_t(k)];
        const double efficiency = PointEfficiency(p);
        const int x = pixel(p.Energy * W / EfficiencyAxisEnergy);
        const int y = H - pixel(efficiency * scale);
        Canvas.drawLine(x - 3, y - 3, x + 3, y + 3);
        Canvas.drawLine(x - 3, y + 3, x + 3, y - 3);
        // A point with zero efficiency still gets its cross on the baseline, but no label, because
        // the deviation would divide by zero.
        if (efficiency == 0)
            continue;
        const double deviation = 100 * (efficiency - GetEfficiency(p.Energy, Calibration)) / efficiency;
        const QString label = FloatToStrF(deviation, TFloatFormat::Fixed, 3, 2) + QLatin1Char('%');
        int top = y - metrics.height() - 2;
        // The label goes above the cross unless that would leave the top edge; then it goes below.
        if (top < 0)
            top = y + 2;
        Canvas.drawText(QPoint(x + 2, top + metrics.ascent()), label);
    }
    Canvas.restore();
}

// Inverse of the plot's column-to-energy map, rounded to whole energy. For example, X = W/2 gives
// half of EfficiencyAxisEnergy, and a non-positive width gives 0.
int32_t EfficiencyCursorEnergy(int X, int W)
{
    if (W <= 0)
        return 0;
    return int32_t(std::nearbyint(X * EfficiencyAxisEnergy / W));
}
