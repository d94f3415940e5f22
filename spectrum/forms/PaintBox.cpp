/*
 * Hands painting, mouse presses and mouse moves to the owner's handlers. With no paint handler set
 * it fills itself white, because the opaque-paint attribute means Qt clears nothing first.
 */
#include "PaintBox.h"

#include <QMouseEvent>
#include <QPainter>

PaintBox::PaintBox(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void PaintBox::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    if (OnPaint)
        OnPaint(canvas);
    else
        canvas.fillRect(rect(), Qt::white);
}

void PaintBox::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(event);
}

void PaintBox::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(event);
}
