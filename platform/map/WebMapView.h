#pragma once
// The real map control: a web view drawing the map with Leaflet, loaded from the files Debian's
// libjs-leaflet package installs (never from the network). With tiles on, OpenStreetMap's tiles are
// drawn under the markers when the machine is online; offline, or with tiles off, the markers and
// their titles are drawn on the plain background of the map.
//
// The page is built in memory; until it has loaded, the operations wait in a queue and reach it in
// order once it has (operations asked in one turn of the event loop go to the page together). Every
// argument reaches the page as a JSON literal, never as script text made from it, so a title is shown
// as it stands whatever it holds; coordinates that are not finite numbers are left out.
//
// The page keeps what it was asked, and zemtState() there returns it as a JSON text: "markers" (each
// {lat, lon, title}), "bounds" (the last bounds asked for as {south, west, north, east}, null before
// any), "zoom", "centre" ({lat, lon}), "shown" (the bounds on screen), "size" (the map's {width,
// height} in pixels), "tiles" (a tile layer is drawn) and "leaflet" (its version, empty when the
// library could not be loaded). The bounds asked for stay on screen when the window changes its size,
// until the user moves or zooms the map.

#include "MapView.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QWebEngineView;
class QWidget;
class WebMapPage;

// The point the map shows at its default zoom before any marker: Bad Schlema in the Ore Mountains of
// Saxony, a radon spa on a former uranium mining field.
inline constexpr MapCoordinate DefaultMapCentre{50.6036, 12.6731};
inline constexpr int DefaultMapZoom = 12;

// Whether the map draws tiles by default: yes, unless the environment variable ZEMT_MAP_NO_TILES is
// set (the test programs set it, so that no test reaches out for tiles).
bool MapTilesWanted();

struct WebMapOptions {
    MapCoordinate Centre = DefaultMapCentre;
    int Zoom = DefaultMapZoom;
    bool Tiles = MapTilesWanted();
    // The folder holding leaflet.js, leaflet.css and their images; empty for the installed one.
    QString LeafletFolder;
};

class WebMapView final : public MapView {
public:
    explicit WebMapView(QWidget* parent = nullptr, const WebMapOptions& options = {});
    ~WebMapView() override;

    void clearMarkers() override;
    void addMarker(const MapCoordinate& at, const QString& title) override;
    void zoomToBounds(const MapCoordinate& first, const MapCoordinate& second) override;
    void setZoomLevel(int level) override;
    QWidget* widget() override;

    // True once the page has finished loading (successfully or not).
    bool isLoaded() const { return m_loaded; }
    // False when the page itself could not be loaded.
    bool loadSucceeded() const { return m_loadSucceeded; }

    // Runs a script in the page after every operation asked before it; Result gets its value (an
    // invalid QVariant when the page could not be loaded or the view is gone).
    void runScript(const QString& script, std::function<void(const QVariant&)> result);

    QWebEngineView* view() const { return m_alive ? m_view : nullptr; }

    // The installed Leaflet folder (Debian's libjs-leaflet).
    static QString InstalledLeafletFolder();
    // The page's text: the map at the options' centre and zoom, with or without tiles.
    static QString PageHtml(const WebMapOptions& options);

private:
    struct Pending {
        QString Script;
        std::function<void(const QVariant&)> Result; // empty for operations
    };

    void call(const char* function, const QString& jsonArguments);
    void enqueue(Pending entry);
    void pageLoaded(bool ok);
    void flush();

    WebMapOptions m_options;
    QWebEngineView* m_view = nullptr;
    QPointer<QWidget> m_alive; // the view, until whoever holds it has deleted it
    WebMapPage* m_page = nullptr;
    bool m_loaded = false;
    bool m_loadSucceeded = false;
    bool m_flushScheduled = false;
    QList<Pending> m_queue;
};

// The map control the programs use: a web map with the default options, made when its widget is first
// shown (DeferredMapView.h).
std::unique_ptr<MapView> CreateMapView(QWidget* parent = nullptr);
