#pragma once
// A map control that makes the real one only when the map is first shown. The web view behind the map
// starts the web engine (its helper processes, some 180 MB, and most of a third of a second), which a
// program that creates its map window at start would otherwise pay for on every start, also for users
// who never open the map.
//
// Its widget is an empty holder until it is first shown; then the map is made inside it and is given,
// in order, what was asked before. Of that only what decides what the map will show is kept: a
// clearing of the markers drops the markers asked before it, a zoom to bounds drops the earlier zooms
// (to bounds or to a level), a zoom level the earlier levels. So a window that is asked again and again
// while hidden holds no more than one map's worth of operations.

#include "MapView.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

class DeferredMapView final : public MapView {
public:
    // Makes the map inside the holder widget it is given.
    using Factory = std::function<std::unique_ptr<MapView>(QWidget* parent)>;

    explicit DeferredMapView(Factory make, QWidget* parent = nullptr);
    ~DeferredMapView() override;
    DeferredMapView(const DeferredMapView&) = delete;
    DeferredMapView& operator=(const DeferredMapView&) = delete;

    void clearMarkers() override;
    void addMarker(const MapCoordinate& at, const QString& title) override;
    void zoomToBounds(const MapCoordinate& first, const MapCoordinate& second) override;
    void setZoomLevel(int level) override;
    // The holder: the map's widget is placed in it once the map is made.
    QWidget* widget() override;

    // The map, once it has been made; nullptr before.
    MapView* map() const { return m_map.get(); }
    // Makes the map now, if it has not been made (showing the holder does this).
    void make();

private:
    class Holder;
    struct Operation {
        enum Kind { Clear, Marker, Bounds, Zoom } What;
        MapCoordinate First;
        MapCoordinate Second;
        QString Title;
        int Level = 0;
    };
    void keep(Operation operation);

    Factory m_make;
    QPointer<Holder> m_holder; // until whoever holds it has deleted it
    std::unique_ptr<MapView> m_map;
    std::vector<Operation> m_pending;
};
