#pragma once
// A map view for tests of the windows that show a map: it draws nothing and records what it was asked,
// both as the current state (markers, bounds, zoom) and as the list of calls in order.

#include "MapView.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <utility>

class RecordingMapView : public MapView {
public:
    struct Marker {
        MapCoordinate At;
        QString Title;
    };

    void clearMarkers() override;
    void addMarker(const MapCoordinate& at, const QString& title) override;
    void zoomToBounds(const MapCoordinate& first, const MapCoordinate& second) override;
    void setZoomLevel(int level) override;

    QList<Marker> markers;                                           // shown now
    std::optional<std::pair<MapCoordinate, MapCoordinate>> bounds;   // last zoom to bounds
    std::optional<int> zoomLevel;                                    // last zoom level set
    QStringList calls; // "clear", "marker <lat> <lon> <title>", "bounds ...", "zoom <n>"
};
