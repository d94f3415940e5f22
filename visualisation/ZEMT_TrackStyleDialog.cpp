/*
 * Supplies the track style dialog's list texts and maps stored style values to list entries, with
 * out-of-range values falling back to the first entry (or to -1 for a smoothing range above the
 * list). DrawLineStyleSample paints a preview of a style on a white box, and ConfirmTrackStyle
 * completes a confirmed style by ordering and widening its scale bounds before the track's totals
 * override them under AutoScale.
 */
#include "ZEMT_TrackStyleDialog.h"

#include "ZEMT_Diagram.h"

#include <QPainter>
#include <utility>

const std::array<TNamedColor, 16>& StandardColors()
{
    // A function-local static, built on the first call and shared by every later caller.
    static const std::array<TNamedColor, 16> colors{{
        {0x000000, "Black"},
        {0x000080, "Maroon"},
        {0x008000, "Green"},
        {0x008080, "Olive"},
        {0x800000, "Navy"},
        {0x800080, "Purple"},
        {0x808000, "Teal"},
        {0x808080, "Gray"},
        {0xC0C0C0, "Silver"},
        {0x0000FF, "Red"},
        {0x00FF00, "Lime"},
        {0x00FFFF, "Yellow"},
        {0xFF0000, "Blue"},
        {0xFF00FF, "Fuchsia"},
        {0xFFFF00, "Aqua"},
        {0xFFFFFF, "White"},
    }};
    return colors;
}

QStringList LineWidthTexts()
{
    QStringList texts;
    for (int width = 1; width <= 5; ++width)
        texts << QString::number(width) + QStringLiteral(" pt");
    return texts;
}

// Width 4 gives entry 3; 0 or 6 falls back to entry 0, the "1 pt" text.
int LineWidthEntry(int width) { return width >= 1 && width <= 5 ? width - 1 : 0; }

QStringList LineStyleTexts()
{
    return {QStringLiteral("Line"), QStringLiteral("Marking"), QStringLiteral("Error bars"), QStringLiteral("Min/Max")};
}

int LineStyleEntry(int lineStyle) { return lineStyle >= 0 && lineStyle <= 3 ? lineStyle : 0; }

QString SmoothingText(int range)
{
    if (range == 0)
        return QStringLiteral("No Smoothing");
    // Range d smooths over 2d+1 values: range 2 gives "Smoothing over 5 values".
    return QStringLiteral("Smoothing over %1 values").arg(2 * range + 1);
}

int SmoothingEntry(int32_t smoothRange)
{
    // Takes the first entry not below the range: -3 and 0 give 0, 3 gives 3, and 6 passes every
    // entry and gives -1.
    for (int entry = 0; entry < SmoothingEntryCount; ++entry)
        if (entry >= smoothRange)
            return entry;
    return -1;
}

QString IntegralText(bool calculate)
{
    return calculate ? QStringLiteral("Calculate Integral") : QStringLiteral("No Integral");
}

void DrawLineStyleSample(QPainter& canvas, int w, int h, const TTrackStyle& style)
{
    canvas.save();
    // Off, so that every shape lands on whole pixels, which the exact pixel probes in the tests
    // rely on.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.fillRect(0, 0, w, h, Qt::white);
    const QColor color = ColorFromTColor(style.LineColor);
    const int midX = w / 2;
    const int midY = h / 2;
    canvas.setPen(QPen(color, style.LineWidth, Qt::SolidLine, Qt::RoundCap));
    canvas.drawLine(5, midY, w - 5, midY);

    canvas.setPen(QPen(color, 1));
    if (style.LineStyle == 1 || style.LineStyle == 2) {
        // Width 3 in a 126-wide box gives side 9 and x0 = 63 - 4 = 59, so the square spans pixels
        // 59 to 67.
        const int side = 3 * style.LineWidth;
        const int x0 = midX - side / 2;
        const int y0 = midY - side / 2;
        canvas.setBrush(color);
        // The square covers x0 to x0 + side - 1 with its outline.
        canvas.drawRect(QRect(x0, y0, side - 1, side - 1));
        if (style.LineStyle == 2) {
            canvas.drawLine(midX, midY + 10, midX, midY - 10);
            canvas.drawLine(x0, midY + 10, x0 + side, midY + 10);
            canvas.drawLine(x0, midY - 10, x0 + side, midY - 10);
        }
    } else if (style.LineStyle == 3) {
        canvas.drawLine(5, midY + 10, w - 5, midY + 10);
        canvas.drawLine(5, midY - 10, w - 5, midY - 10);
    }
    canvas.restore();
}

void ConfirmTrackStyle(TTrackStyle& style, const TTrack& track, int32_t smoothRange, bool calculateIntegral)
{
    // The order matters. The swap and widening come first, so an auto-scaled style takes the track
    // totals as they are, even equal ones. 10 and 5 become 5 and 10; 7 and 7 become 7 and 8.
    if (style.ScaleMinimum > style.ScaleMaximum)
        std::swap(style.ScaleMinimum, style.ScaleMaximum);
    if (style.ScaleMinimum == style.ScaleMaximum)
        style.ScaleMaximum = style.ScaleMinimum + 1;
    if (style.AutoScale) {
        style.ScaleMinimum = track.TotalMinimum;
        style.ScaleMaximum = track.TotalMaximum;
    }
    style.SmoothRange = smoothRange;
    style.CalculateIntegral = calculateIntegral;
    // Visibility comes from the track and overwrites whatever the style held.
    style.Visible = track.Visible;
}
