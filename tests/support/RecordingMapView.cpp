/*
 * Each override updates the recorded state and appends one line to calls, so a test can check
 * either the final picture or the order of requests.
 */
#include "RecordingMapView.h"

void RecordingMapView::clearMarkers()
{
    // Only the markers are emptied; bounds and zoomLevel keep their last values.
    markers.clear();
    calls << QStringLiteral("clear");
}

void RecordingMapView::addMarker(const MapCoordinate& at, const QString& title)
{
    markers.append({at, title});
    calls << QStringLiteral("marker %1 %2 %3").arg(at.Latitude).arg(at.Longitude).arg(title);
}

void RecordingMapView::zoomToBounds(const MapCoordinate& first, const MapCoordinate& second)
{
    bounds = std::make_pair(first, second);
    calls << QStringLiteral("bounds %1 %2 %3 %4")
                 .arg(first.Latitude).arg(first.Longitude).arg(second.Latitude).arg(second.Longitude);
}

void RecordingMapView::setZoomLevel(int level)
{
    zoomLevel = level;
    calls << QStringLiteral("zoom %1").arg(level);
}
