/*
 * Draws a spectrometer value's spectrum on a QPainter canvas and exports a track's spectra over a
 * period as a tab-separated text file. Both paths start from a context built from the module ID
 * and component information (decoded configuration, capability word, hardware, usable channel
 * count). They then decode each value's raw record into a TSpectrum. Drawing places everything by
 * the layout from GetSpectrumViewLayout, and SpectrumCursorChannel applies to that layout the same
 * cursor test DrawSpectrumView uses for its highlight. The export writes header lines, the
 * calibration constants, three ROI and channel heading rows and one row per value, through a
 * buffered writer that commits the file only at the end.
 */
#include "SPEC_DataExport.h"

#include "AnsiCodePage.h"
#include "Exceptions.h"
#include "Format.h"
#include "SPEC_ResultCalculations.h"
#include "SPEC_Tools.h"
#include "WholeFile.h"
#include "styleconfig.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The ErrorCode value ExportSpectrumText reports for each failure that stops it before anything is
// written.
constexpr uint8_t ErrorUnableToSave = 19;

const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);
const QColor Red(255, 0, 0);
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Grey(0x80, 0x80, 0x80);

// std::nearbyint rounds in the current rounding mode; in the default mode halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int Round(double v) { return int(std::nearbyint(v)); }

// A pulse height or energy as the whole number it is shown as.
QString roundedText(double v)
{
    // 9.0e18 lies below the qint64 limit of about 9.22e18, so the conversion is defined; NaN,
    // infinities and larger magnitudes fall back to FloatToStr.
    if (std::isfinite(v) && std::fabs(v) < 9.0e18)
        return QString::number(qint64(std::nearbyint(v)));
    return FloatToStr(v);
}

// What every operation starts from: the configuration, the capability word, the hardware and n.
struct TSpectrometerContext {
    TSpectrometerConfiguration Config;
    int32_t Capability = 0;
    TSpectrometerHardware Hardware;
    uint16_t AdcChannels = 0;
    // The smaller of the ADC channel count and the hardware's spectrum channels; every per-channel
    // loop and the bar pitch use this bound.
    int Channels = 0;
    uint8_t Revision = 0;

    double pulseHeight(int i) const
    {
        // The index i is counted from the window start, so WindowOffset is added to get the ADC
        // channel; the uint16_t cast wraps any sum above 65535.
        return ChannelToPulseHeight(uint16_t(i + Config.WindowOffset), AdcChannels, Hardware.ReferenceVoltage, 1);
    }
    double energy(int i) const
    {
        return PulseHeightToEnergy(Revision, Hardware.ReferenceVoltage, pulseHeight(i), Config);
    }
};

// The steps run in dependency order: the capability word picks the hardware, the decoded ADC
// resolution gives the ADC channel count, and both bound Channels.
TSpectrometerContext context(const TZEMT_ModuleID& ModuleID, const TComponentInformation& Component)
{
    TSpectrometerContext c;
    DecodeSpectrometerConfiguration(Component, c.Config, ModuleID.Language, ModuleID.ByteOrder);
    // A module reporting software version 1 gets DefaultHardwareCapability in place of the
    // component's own word.
    c.Capability = ModuleID.SoftwareVersion == 1 ? DefaultHardwareCapability : Component.HardwareCapability;
    c.Hardware = GetSpectrometerHardware(c.Capability);
    c.AdcChannels = GetAdcChannelCount(c.Config.ADCResolution);
    c.Channels = std::min<int>(c.AdcChannels, c.Hardware.SpectrumChannels);
    c.Revision = Component.ComponentRevision;
    return c;
}

// The value's spectrum; all zero when it has no raw record or the record does not hold one.
std::unique_ptr<TSpectrum> decodeValue(const TTrackValue& Value, const TZEMT_ModuleID& ModuleID,
                                       int32_t Capability, std::unique_ptr<TSpectrum> Reuse = nullptr)
{
    // Reuse lets the export loop keep one allocation for all values; the reset on the next line
    // keeps counts of a previous value from surviving into one without a record.
    std::unique_ptr<TSpectrum> s = Reuse ? std::move(Reuse) : std::make_unique<TSpectrum>();
    *s = TSpectrum();
    if (Value.BasicData) {
        // The length is bounded by the buffer's real size, so the span never reaches past the
        // buffer even when Size claims more.
        const size_t size = std::min<size_t>(Value.BasicData->Size, Value.BasicData->Buffer.size());
        DecodeSpectrum(0, TByteSpan(Value.BasicData->Buffer.data(), size), ModuleID.ByteOrder, Capability, *s);
    }
    return s;
}

// The canvas's rectangle of a Windows-style call: the outline on the first and last column and row
// inside L..R-1, T..B-1, the inside filled with the brush.
void rectangle(QPainter& p, int L, int T, int R, int B)
{
    // A QRect of width R-L-1 drawn with a one-pixel pen covers columns L..L+width, so L=10, R=20
    // gives width 9 and an outline on columns 10 to 19.
    if (L > R)
        std::swap(L, R);
    if (T > B)
        std::swap(T, B);
    // With under one pixel in either direction, the width or height passed to QRect would be
    // negative, so nothing is drawn.
    if (R - L < 1 || B - T < 1)
        return;
    p.drawRect(QRect(L, T, R - L - 1, B - T - 1));
}

// Text with its cell's top-left corner at (X, Y).
void textOut(QPainter& p, int X, int Y, const QString& Text)
{
    // drawText at a point places the baseline there; adding the ascent moves the top of the text
    // to Y.
    p.drawText(QPoint(X, Y + p.fontMetrics().ascent()), Text);
}

// Text turned by 90 degrees: it runs upward from (X, Y), its cell to the right of X.
void rotatedTextOut(QPainter& p, int X, int Y, const QString& Text)
{
    // save and restore keep the translation and rotation from reaching later drawing on the same
    // painter.
    p.save();
    p.translate(X, Y);
    p.rotate(-90);
    p.drawText(QPoint(0, p.fontMetrics().ascent()), Text);
    p.restore();
}

// With ClipBoard[1] above zero, j is its relative excess over ClipBoard[2] times constant 6;
// otherwise constant 8 is used as j. The share is 100·j/(j+1): ClipBoard[1]=150, ClipBoard[2]=100
// and constant 6 of 1 give j=0.5 and t=33.33.
QString tailingText(const TSpectrum& S, const TSpectrometerConfiguration& Config)
{
    double j = 0;
    if (S.ClipBoard[1] > 0) {
        // No value when the reference count is 0: the ratio would be infinite.
        if (S.ClipBoard[2] == 0)
            return QStringLiteral("-");
        j = (double(S.ClipBoard[1]) - double(S.ClipBoard[2])) / double(S.ClipBoard[2]) * Config.CalibrationConstants[6];
    } else {
        j = Config.CalibrationConstants[8];
    }
    const double t = 100 * j / (j + 1);
    // j = -1 makes the division infinite or NaN; either case yields "-" in place of a number.
    if (j + 1 == 0 || !std::isfinite(t))
        return QStringLiteral("-");
    return FloatToStrF(t, TFloatFormat::Fixed, 3, 1) + QStringLiteral(" %");
}

// Two text lines, y1 and y2, one FontHeight apart, in columns ColumnWidth wide; the fourth column
// sits one extra margin further right.
void drawHeaderValues(QPainter& p, const TSpectrumViewLayout& g, const QRect& Rect, const TSpectrum& S,
                      const TSpectrometerContext& c)
{
    const int L = Rect.left();
    const int T = Rect.top();
    const int m = g.Margin;
    const int C = g.ColumnWidth;
    const int y1 = T + m;
    const int y2 = T + m + g.FontHeight;
    const auto cts = [](int32_t v) { return QString::number(v) + QStringLiteral(" cts"); };
    p.setPen(Black);
    textOut(p, L + 2 * m, y1, QStringLiteral("Sample Time: ") + QString::number(S.SampleTime) + QStringLiteral(" sec."));
    textOut(p, L + 2 * m, y2, QStringLiteral("Life Time: ") + FloatToStr(S.LifeTime) + QStringLiteral(" sec."));
    textOut(p, L + 2 * m + C, y1, QStringLiteral("Total Hi-E: ") + cts(S.TotalCountsAlpha));
    textOut(p, L + 2 * m + C, y2, QStringLiteral("Total Lo-E: ") + cts(S.TotalCountsBeta));
    const uint8_t mode = c.Config.CalculationMode;
    // The calculation mode decides what the ClipBoard slots hold: modes 1, 4 and 7 keep the
    // previous Po212 count in slot 0, mode 9 keeps three previous counts in slots 0 to 2.
    if (mode == 1 || mode == 4 || mode == 7) {
        textOut(p, L + 2 * m + 2 * C, y1, QStringLiteral("Po212(n-1): ") + cts(S.ClipBoard[0]));
        // Tailing, gamma background and cumulative period appear only in mode 7 from component
        // revision 10; the period, from revision 13, is ClipBoard[4] in seconds shown in hours, so
        // 7200 gives 2.00 hrs.
        if (mode == 7 && c.Revision >= 10) {
            textOut(p, L + 2 * m + 2 * C, y2, QStringLiteral("Tailing: ") + tailingText(S, c.Config));
            if (c.Config.DetectorType == 3 || c.Config.DetectorType == 4)
                textOut(p, L + 3 * m + 3 * C, y1, QStringLiteral("Gamma background: ") + cts(S.ClipBoard[3]));
            if (c.Revision >= 13)
                textOut(p, L + 3 * m + 3 * C, y2,
                        QStringLiteral("Commulative Period: ")
                            + FloatToStrF(S.ClipBoard[4] / 3600.0, TFloatFormat::Fixed, 10, 2) + QStringLiteral(" hrs"));
        }
    } else if (mode == 9) {
        textOut(p, L + 2 * m + 2 * C, y1, QStringLiteral("Ra223(n-1): ") + cts(S.ClipBoard[0]));
        textOut(p, L + 2 * m + 2 * C, y2, QStringLiteral("Th227(n-1): ") + cts(S.ClipBoard[1]));
        textOut(p, L + 3 * m + 3 * C, y1, QStringLiteral("Po212(n-1): ") + cts(S.ClipBoard[2]));
    }
}

// One labelled row per ROI, stacked downward from PlotTop at RowHeight plus RowGap, with a silver
// band over the ROI's channels holding its summed counts.
void drawRois(QPainter& p, const TSpectrumViewLayout& g, const QRect& Rect, const TSpectrum& S,
              const TSpectrometerContext& c)
{
    TROIList rois;
    BuildRoiList(c.Capability, c.Revision, c.Config, rois);
    const int L = Rect.left();
    const int m = g.Margin;
    // k is also bounded by MaxRois so List is never indexed past its fixed size whatever RoiCount
    // says.
    for (int k = 0; k < rois.RoiCount && k < MaxRois; ++k) {
        const TROI& roi = rois.List[size_t(k)];
        const int y = g.PlotTop + k * (g.RowHeight + g.RowGap);
        p.setPen(Black);
        p.setBrush(Qt::NoBrush);
        rectangle(p, L + 2 * m, y, g.PlotRight, y + g.RowHeight);
        textOut(p, L + 3 * m, y + m, roi.RoiLabel);
        const int xa = g.PlotLeft + Round(roi.SpecChannelLo * g.BarPitch);
        // Hi+1 makes the band end at the right edge of the last channel's bar: with a pitch of
        // 2.5, Lo 4 and Hi 7 the band runs from PlotLeft+10 to PlotLeft+20.
        const int xb = g.PlotLeft + Round((roi.SpecChannelHi + 1) * g.BarPitch);
        p.setPen(Grey);
        p.setBrush(Silver);
        rectangle(p, xa, y, xb, y + g.RowHeight);
        p.setPen(Red);
        textOut(p, xa + m, y + m, QString::number(SumChannels(roi.SpecChannelLo, roi.SpecChannelHi, S)));
        p.setPen(Grey);
        // The grey band edges continue down to PlotBottom, through the bars of the spectrum drawn
        // later.
        p.drawLine(xa, y, xa, g.PlotBottom);
        p.drawLine(xb, y, xb, g.PlotBottom);
    }
}

} // namespace

// Arial, falling back to Liberation Sans, at 8 points in pixels of the given resolution: at 96 dpi
// that is 10.67, rounded to 11 pixels, never under 1.
QFont SpectrumViewFont(int DotsPerInchY)
{
    QFont font(QStringLiteral("Arial"));
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    // 8 points as a whole number of pixels, so that the printed text keeps its size on every canvas.
    font.setPixelSize(std::max(1, Round(8.0 * DotsPerInchY / 72)));
    return font;
}

// Measures with the same font on the target device as the drawing, so printed and screen layouts
// match their own text sizes.
TSpectrumViewLayout GetSpectrumViewLayout(const QPaintDevice& Canvas, const QRect& Rect, int Channels)
{
    const QFont font = SpectrumViewFont(Canvas.logicalDpiY());
    const QFontMetrics fm(font, &Canvas);
    TSpectrumViewLayout g;
    g.FontHeight = font.pixelSize();
    g.TextHeight = fm.height();
    g.RowHeight = Round(1.5 * g.TextHeight);
    g.RowGap = Round(0.15 * g.RowHeight);
    g.Margin = Round(0.25 * g.TextHeight);
    // One header column is wide enough for a sample time of thirteen digits.
    g.ColumnWidth = fm.horizontalAdvance(QStringLiteral("SampleTime: 9999999999999 sec."));
    const int L = Rect.left();
    const int T = Rect.top();
    // R and B are one past the last pixel, unlike QRect::right() and bottom(), which match the
    // exclusive ends rectangle takes.
    const int R = Rect.left() + Rect.width();
    const int B = Rect.top() + Rect.height();
    const int m = g.Margin;
    // The room left of the plot holds ROI labels up to the width of eight wide letters.
    g.PlotLeft = L + fm.horizontalAdvance(QStringLiteral("ZZZZZZZZ")) + 2 * m;
    g.PlotRight = R - 2 * m;
    // Above the plot sit two header lines and the rotated energy labels, whose length is reserved
    // as height; below it the rotated mV and channel labels.
    g.PlotTop = T + 2 * g.TextHeight + 3 * m + fm.horizontalAdvance(QStringLiteral("10000 keV"));
    g.PlotBottom = B - fm.horizontalAdvance(QStringLiteral("9999 mV")) - fm.horizontalAdvance(QStringLiteral("16384")) - 3 * m;
    g.Channels = Channels;
    // With 800 pixels of plot and 1024 channels each bar gets 0.78 pixels; zero channels leave the
    // pitch at 0, which DrawSpectrumView takes as nothing to draw.
    g.BarPitch = Channels > 0 ? double(g.PlotRight - g.PlotLeft) / Channels : 0;
    return g;
}

// Returns channel i+1 when the cursor lies from the left edge of its bar to half a pitch beyond,
// else -1; channel 0 is never chosen. With PlotLeft 50 and pitch 4, channel 3 starts at 62 and
// cursor positions 62 to 64 select it. Where ranges overlap, the highest channel wins.
int32_t SpectrumCursorChannel(const TSpectrumViewLayout& Layout, int32_t CursorX)
{
    int32_t selected = -1;
    const double P = Layout.BarPitch;
    for (int i = 0; i + 1 < Layout.Channels; ++i) {
        const int xe = Layout.PlotLeft + Round((i + 1) * P);
        if (xe <= CursorX && CursorX <= xe + Round(P / 2))
            selected = i + 1;
    }
    return selected;
}

// CursorX 0 asks for a full paint: background, header values, plot frame, ROIs and axis labels.
// Any other value redraws only the bars and the selection box over what is already there. MaxCount
// receives the largest count of the shown channels.
void DrawSpectrumView(QPainter& Canvas, const QRect& Rect, const TZEMT_ModuleID& ModuleID,
                      const TComponentInformation& Component, const TTrackValue& Value, QString& ValueSuffix,
                      uint32_t ViewFlags, int32_t& MaxCount, int32_t Zoom, int32_t CursorX)
{
    const TSpectrometerContext c = context(ModuleID, Component);
    const std::unique_ptr<TSpectrum> spectrum = decodeValue(Value, ModuleID, c.Capability);
    const TSpectrum& S = *spectrum;
    const int n = c.Channels;
    const bool fullPaint = CursorX == 0;
    const bool logarithmic = (ViewFlags & SpectrumViewLogarithmic) != 0;

    // Mode 7 values with result specifier 4 get the "(Unat)" suffix; all others an empty one.
    ValueSuffix = (c.Config.CalculationMode == 7 && Value.Result.Specifier == 4) ? QStringLiteral("(Unat)") : QString();

    // The matching restore at the end returns pen, brush and font to the caller's state.
    Canvas.save();
    const QFont font = SpectrumViewFont(Canvas.device()->logicalDpiY());
    Canvas.setFont(font);
    const TSpectrumViewLayout g = GetSpectrumViewLayout(*Canvas.device(), Rect, n);
    const int L = Rect.left();
    const int T = Rect.top();
    const int R = Rect.left() + Rect.width();
    const int B = Rect.top() + Rect.height();
    const int m = g.Margin;
    const int PB = g.PlotBottom;
    const int PH = g.PlotBottom - g.PlotTop;
    const double P = g.BarPitch;

    if (fullPaint) {
        Canvas.setPen(Black);
        Canvas.setBrush(White);
        rectangle(Canvas, L, T, R, B);
        drawHeaderValues(Canvas, g, Rect, S, c);
        Canvas.setPen(Black);
        Canvas.setBrush(White);
        rectangle(Canvas, g.PlotLeft, g.PlotTop, g.PlotRight, g.PlotBottom);
        // ROIs are drawn only for calculation modes below 11.
        if (c.Config.CalculationMode < 11)
            drawRois(Canvas, g, Rect, S, c);
    }

    int32_t max = 0;
    for (int i = 0; i < n; ++i)
        max = std::max(max, S.Channel[size_t(i)]);
    MaxCount = max;

    // Full scale F and pixels per unit.
    double base = 0;
    double scale = 0;
    if (logarithmic) {
        // The base is Zoom but at least 2, and full scale is the whole number of powers reaching
        // the maximum: base 10 and a maximum of 5000 give ceil(3.7)=4, so a count of 100 reaches
        // half the plot. A maximum of 1 gives F=0 and no bars.
        base = std::max(Zoom, 2);
        if (max > 0) {
            const double F = std::ceil(std::log(double(max)) / std::log(base));
            if (F > 0)
                scale = PH / F;
        }
    } else {
        // A positive Zoom fixes the linear full scale; larger counts are cut at the plot top by
        // the clamp below.
        const double F = Zoom > 0 ? Zoom : max;
        if (F > 0)
            scale = PH / F;
    }

    // Nothing to place bars in (a rectangle too small for the scales).
    if (P > 0 && PH > 0) {
        const QFontMetrics fm = Canvas.fontMetrics();
        const int th = fm.height();
        // Labels go on every step-th channel so the rotated labels, one text height wide, do not
        // overlap: a height of 13 and a pitch of 0.78 give trunc(16.67)+1 = 17.
        const int step = int(std::min<double>(std::trunc(fm.height() / P) + 1, n));
        // Two pixels are taken off each side of a bar to leave a gap to its neighbours, but a bar
        // keeps a half-width of at least 1.
        const int halfWidth = std::max(Round(P / 2) - 2, 1);
        const int w99999 = fm.horizontalAdvance(QStringLiteral("99999"));
        QColor pen = Black;
        for (int i = 0; i < n; ++i) {
            const int32_t count = S.Channel[size_t(i)];
            const int xc = g.PlotLeft + Round(i * P) + Round(P / 2);
            double height = 0;
            if (logarithmic)
                height = count > 0 ? std::nearbyint(std::log(double(count)) / std::log(base) * scale) : 0;
            else
                height = std::nearbyint(count * scale);
            // The clamp keeps bars inside the plot; only positive heights are drawn, the bar
            // rising from PB because rectangle swaps the reversed top and bottom.
            const int H = int(std::clamp<double>(height, -1, PH));
            if (H > 0) {
                Canvas.setPen(pen);
                Canvas.setBrush(Silver);
                rectangle(Canvas, xc - halfWidth, PB, xc + halfWidth, PB - H);
            }
            // The red pen set for a selected channel lasts for that channel's bar only, which is
            // the next iteration.
            pen = Black;

            // The right edge of bar i, which is the left edge of bar i+1; the mV and keV labels
            // sit on these edges.
            const int xe = g.PlotLeft + Round((i + 1) * P);
            if (fullPaint && i % step == 0) {
                Canvas.setPen(Black);
                const QString channel = QString::number(i + c.Config.WindowOffset);
                // The channel label starts one margin plus its own width below the plot and runs
                // upward, ending one margin below PlotBottom.
                rotatedTextOut(Canvas, xc - th / 2, PB + fm.horizontalAdvance(channel) + m, channel);
                const QString mv = roundedText(c.pulseHeight(i)) + QStringLiteral(" mV");
                // The extra width of five digits puts the mV labels below the band of channel
                // numbers.
                rotatedTextOut(Canvas, xe - th / 2, PB + m + fm.horizontalAdvance(mv) + w99999, mv);
                const QString kev = roundedText(c.energy(i)) + QStringLiteral(" keV");
                rotatedTextOut(Canvas, xe - th / 2, g.PlotTop - m, kev);
            }

            const int s = i + 1;
            // The same test as SpectrumCursorChannel; the box overdraws header columns three and
            // four with the selected channel's pulse height, energy and count.
            if (s < n && xe <= CursorX && CursorX <= xe + Round(P / 2)) {
                const int C = g.ColumnWidth;
                Canvas.setPen(White);
                Canvas.setBrush(Silver);
                rectangle(Canvas, L + 2 * m + 2 * C, T + m, L + 2 * m + 4 * C, T + 2 * m + 2 * g.FontHeight);
                Canvas.setPen(Red);
                textOut(Canvas, L + 2 * m + 2 * C, T + m,
                        QStringLiteral("Selected: (%1) %2 mv / %3 keV")
                            .arg(s)
                            .arg(roundedText(c.pulseHeight(s)), roundedText(c.energy(s))));
                textOut(Canvas, L + 2 * m + 2 * C, T + m + g.FontHeight,
                        QStringLiteral("Counts: %1 cts").arg(S.Channel[size_t(s)]));
                pen = Red;
            }
        }
    }
    Canvas.restore();
}

// Returns the number of constants the mode has, or 0 for an unknown mode; Text is set only when
// Index is below that number, so an out-of-range Index just reports the count.
uint8_t FormatCalibrationConstant(const TCalibrationConstants& Constants, uint8_t Mode, uint8_t Index,
                                  QString& Text)
{
    const auto number = [](float v) { return FloatToStrF(v, TFloatFormat::General, 7, 6); };
    uint8_t count = 0;
    switch (Mode) {
    case 0:
    case 1: count = 8; break;
    case 2: count = 9; break;
    case 3: count = 16; break;
    case 4: count = 10; break;
    case 7: count = 15; break;
    case 9: count = 4; break;
    case 10: count = 6; break;
    default: return 0;
    }
    if (Index >= count)
        return count;
    // Every mode but 3 shows constant Index as a plain number.
    if (Mode != 3) {
        Text = number(Constants[Index]);
        return count;
    }
    // Names and packed integers: a dose rate coefficient and its unit, an activity coefficient and its
    // unit, then for each of three peaks a name and a packed energy / width / background.
    const auto& k = Constants;
    // Mode 3's sixteen entries read the fifteen floats k[0] to k[14]: pairs of floats become names
    // and single floats are split into packed parts.
    switch (Index) {
    case 0: Text = number(k[0]); break;
    case 1: Text = FloatsToName(k[1], k[2]); break;
    case 2: Text = number(k[3]); break;
    case 3: Text = FloatsToName(k[4], k[5]); break;
    case 4: Text = FloatsToName(k[6], k[7]); break;
    case 5: Text = QString::number(SplitSingle(k[8]).Low); break;
    case 6: Text = QString::number(SplitSingle(k[8]).Byte3); break;
    case 7: Text = QString::number(SplitSingle(k[8]).Byte4); break;
    case 8: Text = FloatsToName(k[9], k[10]); break;
    case 9: Text = QString::number(SplitSingle(k[11]).Low); break;
    case 10: Text = QString::number(SplitSingle(k[11]).Byte3); break;
    case 11: Text = QString::number(SplitSingle(k[11]).Byte4); break;
    case 12: Text = FloatsToName(k[12], k[13]); break;
    case 13: Text = QString::number(SplitSingle(k[14]).Low); break;
    case 14: Text = QString::number(SplitSingle(k[14]).Byte3); break;
    case 15: Text = QString::number(SplitSingle(k[14]).Byte4); break;
    }
    return count;
}

namespace {

// Lines go out in the ANSI code page, each with CR LF, gathered into pieces of 64 KB. After the first
// failure nothing more is written.
class TTextWriter {
public:
    explicit TTextWriter(TWholeFileWriter& File)
        : m_file(File)
    {
    }
    void line(const QString& Text)
    {
        // Once the file reports a failure, further lines are dropped without being converted.
        if (m_file.Failed())
            return;
        m_pending += ToAnsi(Text);
        m_pending += "\r\n";
        // Output goes to the file whenever 64 KB or more has gathered, keeping memory bounded for
        // long exports.
        if (m_pending.size() >= PieceSize)
            write();
    }
    // Writes what is left and puts the file in the place of the old one; false when any of it failed.
    bool finish()
    {
        write();
        return m_file.Commit();
    }

private:
    static constexpr qsizetype PieceSize = 64 * 1024;
    void write()
    {
        m_file.Write(m_pending);
        m_pending.clear();
    }

    TWholeFileWriter& m_file;
    QByteArray m_pending;
};

// The values whose spectra a period's rows hold, in the order of the chain: those the diagram shows of
// the period (a track's stamps need not rise: a module on summer time stamps the hour at its end twice),
// but for any stamped at StartTime itself. A value before EndTime whose next one in the chain lies beyond
// it brings that next one along, the spectrum measured over the end; in time order that is the first
// value past the end, and never one the chain steps back to. Where the diagram shows nothing of the
// period, the first value after StartTime stands alone. Empty when no value lies after StartTime.
QList<PTrackValue> rowValues(PTrack Track, TDateTime StartTime, TDateTime EndTime)
{
    QList<PTrackValue> rows;
    for (const PTrackValue v : TTrackHolder(Track).shownValues(StartTime, EndTime)) {
        // The strict comparison leaves out a value stamped exactly at StartTime.
        if (!(v->TimeStamp > StartTime))
            continue;
        rows.append(v);
        const PTrackValue next = v->NextValue;
        if (v->TimeStamp < EndTime && next && next->TimeStamp > EndTime)
            rows.append(next);
    }
    // The fallback walks the chain from its first value in chain order, not in time order.
    if (rows.isEmpty())
        for (PTrackValue v = Track->FirstValuePtr; v; v = v->NextValue)
            if (v->TimeStamp > StartTime) {
                rows.append(v);
                break;
            }
    return rows;
}

} // namespace

// ErrorCode is set only for the failures before anything is written: no track or raw data, no rows
// for the period, or a file that cannot be opened. It is left untouched on success, and write
// failures are thrown.
void ExportSpectrumText(const TZEMT_ModuleID& ModuleID, const TComponentInformation& Component, PTrack Track,
                        TDateTime StartTime, TDateTime EndTime, const QString& FileName, uint8_t& ErrorCode)
{
    if (!Track || !Track->BasicData) {
        ErrorCode = ErrorUnableToSave;
        return;
    }
    const QList<PTrackValue> values = rowValues(Track, StartTime, EndTime);
    if (values.isEmpty()) {
        ErrorCode = ErrorUnableToSave;
        return;
    }
    TWholeFileWriter file(FileName);
    if (!file.Open()) {
        ErrorCode = ErrorUnableToSave;
        return;
    }

    const TSpectrometerContext c = context(ModuleID, Component);
    const TSpectrometerConfiguration& cfg = c.Config;
    const int n = c.Channels;
    const QString tab = QStringLiteral("\t");
    const auto general73 = [](double v) { return FloatToStrF(v, TFloatFormat::General, 7, 3); };
    TTextWriter out(file);

    out.line(Track->TrackOrigin);
    out.line(QString());
    out.line(cfg.SpectrometerName + QStringLiteral(": ") + Track->TrackValue + QStringLiteral(" [") + Track->TrackUnit
             + QLatin1Char(']'));
    out.line(QString());
    out.line(QStringLiteral("ADC Ref.-Voltage [mV]:\t") + FloatToStr(c.Hardware.ReferenceVoltage));
    out.line(QStringLiteral("ADC resolution:\t") + GetAdcResolutionText(cfg.ADCResolution));
    out.line(QStringLiteral("Window offset [channels]:\t") + QString::number(cfg.WindowOffset));
    out.line(QString::fromUtf8("Time to peak [µs]:\t") + QString::number(cfg.TimeToPeak));
    // From revision 6, four calibration coefficients A0 to A3 are written in exponent form; older
    // components write gain and offset, with the square term only for calibration type 1.
    if (c.Revision >= 6) {
        const float a[] = {cfg.EnergyOffset, cfg.EnergyGain, cfg.ECal2, cfg.Ecal3};
        for (int j = 0; j < 4; ++j)
            out.line(QStringLiteral("A%1:\t").arg(j) + FloatToStrF(a[j], TFloatFormat::Exponent, 7, 3));
    } else {
        if (cfg.CalibrationType == 1)
            out.line(QString::fromUtf8("Energy square [keV/mV²]:\t") + general73(cfg.ECal2));
        out.line(QStringLiteral("Energy gain [keV/mV]:\t") + general73(cfg.EnergyGain));
        out.line(QStringLiteral("Energy offset [keV]:\t") + general73(cfg.EnergyOffset));
    }
    out.line(QStringLiteral("Peak threshold [keV]:\t") + general73(cfg.PeakThreshold));
    out.line(QStringLiteral("Beta threshold [keV]:\t") + general73(cfg.BetaThreshold));
    out.line(QStringLiteral("Calculation mode:\t") + GetCalculationModeText(cfg.CalculationMode));
    out.line(QStringLiteral("Unit scheme:\t") + GetUnitSchemeText(cfg.UnitScheme));

    // At least one line, even for a mode that formats no constant: the reader of these files counts on
    // the line numbers that follow.
    uint8_t i = 0;
    uint8_t count = 0;
    do {
        QString name;
        QString unit;
        QString text;
        GetCalibrationConstantName(c.Revision, cfg, i, name, unit);
        // Each call returns the mode's count, which ends the loop; an unknown mode returns 0, so
        // one line with an empty value is written.
        count = FormatCalibrationConstant(cfg.CalibrationConstants, cfg.CalculationMode, i, text);
        out.line(name + QStringLiteral(" [") + unit + QStringLiteral("]: ") + tab + text);
        ++i;
    } while (i < count);
    out.line(QString());

    TROIList rois;
    BuildRoiList(c.Capability, c.Revision, cfg, rois);
    const int roiCount = std::min<int>(rois.RoiCount, MaxRois);
    // The heading rows line up with the data rows: five leading columns (time stamp, sample time,
    // latitude, longitude, Lo-E counts), one column per ROI, an empty column, then one per
    // channel.
    QString row1 = QStringLiteral("Pulse height [mV]\tSample Time [s]\tLatitude\tLongitude\tLo-E counts");
    QString row2 = QStringLiteral("Channel\t\t\t\t");
    QString row3 = QStringLiteral("Energy [keV]\t\t\t\t");
    for (int k = 0; k < roiCount; ++k) {
        const TROI& r = rois.List[size_t(k)];
        // ROI columns are headed by their adjusted pulse-height and energy bounds and by their ADC
        // channel range.
        row1 += tab + roundedText(r.V_MinAdjusted) + QStringLiteral(" - ") + roundedText(r.V_MaxAdjusted);
        row2 += tab + r.RoiLabel + QStringLiteral(" [") + QString::number(r.AdcChannelLo) + QLatin1Char(':')
            + QString::number(r.AdcChannelHi) + QLatin1Char(']');
        row3 += tab + roundedText(r.E_MinAdjusted) + QStringLiteral(" - ") + roundedText(r.E_MaxAdjusted);
    }
    row1 += tab;
    row2 += QStringLiteral("\tSPECTRUM");
    row3 += QStringLiteral("\t[counts]");
    for (int ch = 0; ch < n; ++ch) {
        row1 += tab + roundedText(c.pulseHeight(ch));
        row2 += tab + QString::number(ch + cfg.WindowOffset);
        row3 += tab + roundedText(c.energy(ch));
    }
    out.line(row1);
    out.line(row2);
    out.line(row3);
    out.line(QString());

    // One spectrum object is handed back to decodeValue for each value, so it is allocated once.
    std::unique_ptr<TSpectrum> spectrum;
    for (const PTrackValue v : values) {
        const TTrackValue& value = *v;
        spectrum = decodeValue(value, ModuleID, c.Capability, std::move(spectrum));
        const TSpectrum& S = *spectrum;
        QString row = DateTimeToStr(value.TimeStamp) + tab + QString::number(S.SampleTime);
        // Only GPS status 1 writes coordinates; any other status leaves both columns empty so the
        // columns stay aligned.
        if (value.GlobalPosition.GPS_Status == 1)
            row += tab + FloatToStrF(value.GlobalPosition.Lattitude, TFloatFormat::Fixed, 9, 6) + tab
                + FloatToStrF(value.GlobalPosition.Longitude, TFloatFormat::Fixed, 9, 6);
        else
            row += QStringLiteral("\t\t");
        row += tab + QString::number(S.TotalCountsBeta);
        for (int k = 0; k < roiCount; ++k) {
            const TROI& r = rois.List[size_t(k)];
            row += tab + QString::number(SumChannels(r.SpecChannelLo, r.SpecChannelHi, S));
        }
        // The empty column that separates the ROI sums from the channel counts, matching the
        // heading rows.
        row += tab;
        for (int ch = 0; ch < n; ++ch)
            row += tab + QString::number(S.Channel[size_t(ch)]);
        out.line(row);
    }

    // A write that fails once the file is made (a full disk) is raised with its reason; the old file
    // stays as it was.
    if (!out.finish())
        throw EInOutError(QStringLiteral("I/O error: cannot write %1: %2").arg(FileName, file.Reason()));
}
