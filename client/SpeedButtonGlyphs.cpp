/*
 * Draws the speed-button icons on transparent 32-by-32 pixmaps with antialiased painting, or takes
 * an icon from the widget's style. Each drawing function starts from blank(), paints in the shared
 * Ink colour with coordinates in pixels of that square (centre at 16,16), and returns the pixmap
 * wrapped in a QIcon. No state is kept between calls, so they can be called in any order.
 */
#include "SpeedButtonGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>
#include <QtMath>

namespace {

// The drawings use fixed pixel coordinates for a 32-pixel square, so changing this size crops or
// shrinks them instead of scaling them.
constexpr int GlyphSize = 32;

// Starts each glyph fully transparent so the unpainted corners show the button behind.
QPixmap blank()
{
    QPixmap pixmap(GlyphSize, GlyphSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

const QColor Ink(40, 40, 40);

} // namespace

QIcon StyleGlyph(const QWidget* Widget, QStyle::StandardPixmap Pixmap)
{
    // Passing Widget as the style's widget argument lets the style draw the icon for that widget;
    // Widget must not be null because its style() is called.
    return Widget->style()->standardIcon(Pixmap, nullptr, Widget);
}

QIcon ClockGlyph()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ink, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    // h takes 0, 3, 6 and 9, so the rotations are 0, 90, 180 and 270 degrees: four ticks at 12, 3,
    // 6 and 9 o'clock, each from radius 11 to 9 in the rotated frame; save and restore undo the
    // transform before the next tick.
    for (int h = 0; h < 12; h += 3) {
        p.save();
        p.translate(16, 16);
        p.rotate(h * 30);
        p.drawLine(QPointF(0, -11), QPointF(0, -9));
        p.restore();
    }
    // The dark hand points straight up to 12 o'clock; the red one points to the lower right.
    p.drawLine(QPointF(16, 16), QPointF(16, 8));
    p.setPen(QPen(QColor(180, 0, 0), 2));
    p.drawLine(QPointF(16, 16), QPointF(22, 19));
    return QIcon(pixmap);
}

QIcon MeterGlyph()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ink, 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
    // The scale: an arc with ticks from green to red.
    const QPointF centre(16, 24);
    const double radius = 13;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 150, 0), 2));
    // Qt arc angles are sixteenths of a degree, counted counterclockwise from 3 o'clock: green
    // covers 100 to 160 degrees (upper left), red 30 to 100 degrees (upper right).
    p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 100 * 16, 60 * 16);
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 30 * 16, 70 * 16);
    p.setPen(QPen(Ink, 2));
    const double needle = qDegreesToRadians(60.0);
    // The screen's y grows downward, hence the negated sine: at 60 degrees and length 11 the tip
    // is near (21.5, 14.5), inside the red part.
    p.drawLine(centre, centre + QPointF(std::cos(needle) * (radius - 2), -std::sin(needle) * (radius - 2)));
    p.setBrush(Ink);
    p.drawEllipse(centre, 2, 2);
    return QIcon(pixmap);
}

QIcon MemoryCardGlyph(bool Cross)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The card: a rectangle with its corner cut and contacts along the top.
    QPainterPath card;
    card.moveTo(8, 3);
    card.lineTo(24, 3);
    card.lineTo(27, 6);
    card.lineTo(27, 29);
    card.lineTo(5, 29);
    card.lineTo(5, 6);
    card.closeSubpath();
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(QColor(70, 110, 170));
    p.drawPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 190, 60));
    // Four contacts 3 pixels wide start at x = 8, 12.5, 17 and 21.5.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(8 + i * 4.5, 5, 3, 6));
    if (Cross) {
        p.setPen(QPen(QColor(210, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 14), QPointF(23, 27));
        p.drawLine(QPointF(23, 14), QPointF(9, 27));
    } else {
        // A circular arrow.
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF ring(10, 14, 12, 12);
        // The arc starts at 60 degrees and runs 280 degrees counterclockwise, leaving an 80-degree
        // gap where the arrowhead sits.
        p.drawArc(ring, 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The tip is the arc's start point on radius 6 around (16, 20), about (19, 14.8), so the
        // head joins the ring's end.
        const QPointF tip(16 + 6 * std::cos(qDegreesToRadians(60.0)), 20 - 6 * std::sin(qDegreesToRadians(60.0)));
        QPolygonF head;
        head << tip + QPointF(-4, -3) << tip + QPointF(3, -1) << tip + QPointF(-1, 5);
        p.drawPolygon(head);
    }
    return QIcon(pixmap);
}

QIcon GearGlyph()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(16, 16);
    QPainterPath gear;
    const int teeth = 8;
    // The 16 steps alternate between a tooth at radius 13.5 and a gap at 10.5, each spanning 8
    // degrees either side of i times 22.5 degrees; joining consecutive points gives the sloped
    // flanks.
    for (int i = 0; i < teeth * 2; ++i) {
        const double outer = (i % 2 == 0) ? 13.5 : 10.5;
        const double a0 = qDegreesToRadians(360.0 * i / (teeth * 2) - 8);
        const double a1 = qDegreesToRadians(360.0 * i / (teeth * 2) + 8);
        const QPointF p0(outer * std::cos(a0), outer * std::sin(a0));
        const QPointF p1(outer * std::cos(a1), outer * std::sin(a1));
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), 4.5, 4.5);
    p.setPen(QPen(Ink, 1.5));
    p.setBrush(QColor(150, 150, 150));
    // Subtracting the hole leaves the centre transparent instead of painting it over.
    p.drawPath(gear.subtracted(hole));
    return QIcon(pixmap);
}
