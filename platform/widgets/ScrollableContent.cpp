#include "ScrollableContent.h"

#include "WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The scroll area that holds a window's content. Its size hints are the content's (a scroll area's own
// stop at a few dozen lines of text), bounded by the room the window has on its screen.
class TContentScrollArea : public QScrollArea {
public:
    explicit TContentScrollArea(QWidget* Parent)
        : QScrollArea(Parent)
    {
        setObjectName(QStringLiteral("ContentScrollArea"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // No stop of Tab's: the controls inside are.
        setFocusPolicy(Qt::NoFocus);
        // The window's own background shows through, as it did behind the controls.
        viewport()->setAutoFillBackground(false);
    }

    QSize sizeHint() const override { return fitted(widget() ? widget()->sizeHint() : QSize()); }
    QSize minimumSizeHint() const override
    {
        return fitted(widget() ? widget()->minimumSizeHint().expandedTo(widget()->minimumSize()) : QSize());
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // The content's hints changed: so did this area's, and the window's layout asks again.
        if (Watched == widget() && Event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(Watched, Event);
    }

private:
    // The room for the area: the available area of the window's screen less the window's frame.
    QSize room() const
    {
        const QWidget* w = window();
        const QRect area = AvailableAreaAt(w, w->geometry().center());
        const QMargins frame = FrameMarginsOf(w);
        return area.isValid() ? area.size().shrunkBy(frame) : QSize();
    }

    // Content of size Wanted, in the room there is: cut where it does not fit, with room for the scroll bar
    // that then shows beside (or below) it.
    QSize fitted(const QSize& Wanted) const
    {
        const QSize r = room();
        if (!Wanted.isValid() || !r.isValid())
            return Wanted;
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        int width = Wanted.width();
        int height = Wanted.height();
        bool vertical = height > r.height();
        if (vertical)
            width += bar;
        if (width > r.width()) {
            height += bar;
            if (!vertical && height > r.height())
                width += bar;
        }
        return QSize(std::min(width, r.width()), std::min(height, r.height()));
    }
};

// Scrolls Control into view, whole where the area has room for it; a larger one (a long list, say) with the
// part that has the keyboard's attention (its current row).
void showWhole(QScrollArea* Area, QWidget* Control)
{
    constexpr int margin = 8;
    const QRect r(Control->mapTo(Area->widget(), QPoint(0, 0)), Control->size());
    const QSize room = Area->viewport()->size();
    if (r.width() + 2 * margin <= room.width() && r.height() + 2 * margin <= room.height())
        Area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + margin, r.height() / 2 + margin);
    else
        Area->ensureWidgetVisible(Control, margin, margin);
}

} // namespace

QScrollArea* MakeContentScrollable(QWidget* Window)
{
    QLayout* layout = Window ? Window->layout() : nullptr;
    if (!layout)
        return nullptr;
    // The margins a window's layout keeps by default are wider than a child's: the content keeps the window's.
    const QMargins margins = layout->contentsMargins();
    // The area and its content are the window's children before the controls move into them, so that the
    // controls stay in the window's tab order as they were.
    auto* area = new TContentScrollArea(Window);
    auto* content = new QWidget(area);
    content->setObjectName(QStringLiteral("ScrolledContent"));
    // Takes the layout over, and with it the controls it lays out.
    content->setLayout(layout);
    layout->setContentsMargins(margins);
    area->setWidget(content);
    auto* outer = new QVBoxLayout(Window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);

    // The control the focus goes to comes into view; one the user clicked is in view already.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* Now) {
        if (Now && area->widget() && area->widget()->isAncestorOf(Now) && QGuiApplication::mouseButtons() == Qt::NoButton)
            showWhole(area, Now);
    });
    return area;
}

void ActivateLayoutsAround(QWidget* Widget)
{
    for (QWidget* w = Widget; w; w = w->parentWidget()) {
        if (QLayout* layout = w->layout())
            layout->activate();
        if (w->isWindow())
            break;
        // The layout that holds it asks again.
        w->updateGeometry();
    }
}
