#pragma once
// A plain drawing surface for the forms of the gamma tools: it hands its painting and mouse events to
// the form that owns it, which draws through the widget-free painting routines.

#include <QWidget>
#include <functional>

class QPainter;

class PaintBox : public QWidget {
public:
    using PaintHandler = std::function<void(QPainter&)>;
    using MouseHandler = std::function<void(QMouseEvent*)>;

    explicit PaintBox(QWidget* parent = nullptr);

    PaintHandler OnPaint;
    MouseHandler OnMouseDown;
    MouseHandler OnMouseMove; // also without a button pressed

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
