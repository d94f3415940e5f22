#pragma once
// The map control the visualisation program draws its markers on. The program asks only this of it: clear the markers, add a marker with a title at a coordinate,
// zoom to the bounds two coordinates span, set the zoom level. The real one is a web view drawing the
// map; tests of the windows that use a map hand them a recording one (tests/support).

#include <QString>
#include <memory>

class QWidget;

struct MapCoordinate {
    double Latitude = 0;  // degrees, south negative
    double Longitude = 0; // degrees, west negative
    bool operator==(const MapCoordinate&) const = default;
};

class MapView {
public:
    virtual ~MapView() = default;

    virtual void clearMarkers() = 0;
    virtual void addMarker(const MapCoordinate& at, const QString& title) = 0;
    virtual void zoomToBounds(const MapCoordinate& first, const MapCoordinate& second) = 0;
    virtual void setZoomLevel(int level) = 0;

    // The widget that shows the map, to be placed in a window; nullptr for a view without one.
    virtual QWidget* widget() { return nullptr; }
};
