/*
 * Stands in for a map until its holder widget is first shown. Before that, each MapView call goes
 * to keep(), which drops the earlier operations a new one makes pointless. On the holder's first
 * show event, make() builds the real map through the factory inside the holder, places the map's
 * widget in the holder's layout and replays the kept operations in order. After that, calls go
 * straight to the map. The holder is tracked by a QPointer, so a holder deleted with its parent
 * window leaves m_holder null, and make() then does nothing.
 */
#include "DeferredMapView.h"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <utility>

// The holder makes the map when it is first shown.
class DeferredMapView::Holder final : public QWidget {
public:
    Holder(DeferredMapView& owner, QWidget* parent)
        : QWidget(parent)
        , m_owner(&owner)
    {
        // The layout belongs to the holder; make() later reaches it through layout() to add the
        // map's widget, and zero margins let that widget fill the holder.
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The control's destructor sets this to nullptr before deleting the holder, so the holder
    // never calls back into a control being destroyed.
    DeferredMapView* m_owner;

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // Runs on every show; make() returns at once after the first map is made.
        if (m_owner)
            m_owner->make();
    }
};

DeferredMapView::DeferredMapView(Factory make, QWidget* parent)
    : m_make(std::move(make))
    , m_holder(new Holder(*this, parent))
{
}

DeferredMapView::~DeferredMapView()
{
    // The map first: its widget lies in the holder.
    m_map.reset();
    if (m_holder) {
        m_holder->m_owner = nullptr;
        delete m_holder.data();
    }
}

QWidget* DeferredMapView::widget()
{
    return m_holder;
}

void DeferredMapView::make()
{
    // Covers a second show and a holder already deleted with its window; in both cases the kept
    // operations stay untouched.
    if (m_map || !m_holder)
        return;
    m_map = m_make(m_holder);
    if (!m_map)
        return;
    if (QWidget* view = m_map->widget()) {
        m_holder->layout()->addWidget(view);
        view->show();
    }
    // std::exchange leaves m_pending empty while the kept operations are replayed in the order
    // they were kept.
    for (const Operation& o : std::exchange(m_pending, {})) {
        switch (o.What) {
        case Operation::Clear: m_map->clearMarkers(); break;
        case Operation::Marker: m_map->addMarker(o.First, o.Title); break;
        case Operation::Bounds: m_map->zoomToBounds(o.First, o.Second); break;
        case Operation::Zoom: m_map->setZoomLevel(o.Level); break;
        }
    }
}

void DeferredMapView::keep(Operation operation)
{
    const auto drop = [this](std::initializer_list<Operation::Kind> kinds) {
        std::erase_if(m_pending, [kinds](const Operation& o) {
            return std::find(kinds.begin(), kinds.end(), o.What) != kinds.end();
        });
    };
    // Example: Zoom(15), Bounds(a), Zoom(9) leaves Bounds(a), Zoom(9). The Bounds drops Zoom(15),
    // and Zoom(9) drops only earlier zooms. Markers are never dropped except by a later Clear.
    switch (operation.What) {
    case Operation::Clear: drop({Operation::Clear, Operation::Marker}); break;
    case Operation::Bounds: drop({Operation::Bounds, Operation::Zoom}); break;
    case Operation::Zoom: drop({Operation::Zoom}); break;
    case Operation::Marker: break;
    }
    m_pending.push_back(std::move(operation));
}

void DeferredMapView::clearMarkers()
{
    if (m_map)
        m_map->clearMarkers();
    else
        keep({Operation::Clear, {}, {}, {}, 0});
}

void DeferredMapView::addMarker(const MapCoordinate& at, const QString& title)
{
    if (m_map)
        m_map->addMarker(at, title);
    else
        keep({Operation::Marker, at, {}, title, 0});
}

void DeferredMapView::zoomToBounds(const MapCoordinate& first, const MapCoordinate& second)
{
    if (m_map)
        m_map->zoomToBounds(first, second);
    else
        keep({Operation::Bounds, first, second, {}, 0});
}

void DeferredMapView::setZoomLevel(int level)
{
    if (m_map)
        m_map->setZoomLevel(level);
    else
        keep({Operation::Zoom, {}, {}, {}, level});
}
