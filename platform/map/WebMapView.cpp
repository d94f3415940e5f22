/*
 * Shows a map in a QWebEngineView by loading a page built in memory from a script and an HTML
 * template, then driving it through script calls run in that page. Each MapView operation becomes
 * a call to one of the page's window functions, with its arguments as a JSON array. enqueue()
 * gathers the calls and joins consecutive operations into one script. flush() hands the calls to
 * the page once loadFinished has fired, and later through a zero-delay timer. WebMapPage refuses
 * main-frame navigations after the first load so the map page stays. CreateMapView wraps the web
 * map in a DeferredMapView, so the web engine starts only when the map is first shown.
 */
#include "WebMapView.h"

#include "DeferredMapView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

// The page's console output, refused navigations and load warnings all go under this category.
Q_LOGGING_CATEGORY(lcWebMap, "zemt.map")

namespace {

// The page's own script. Each operation records what it was asked in `state` first, then draws it,
// so that the state holds also where Leaflet is missing. The last view asked for (bounds, then maybe a
// zoom level) is applied again whenever the map's size changes, until the user moves or zooms the map
// by hand: a window is asked to show its markers before it is shown and gets its size later.
const char pageScript[] = R"JS(
(function () {
  var options = %OPTIONS%;
  var state = { markers: [], bounds: null, zoom: options.zoom };
  var view = null;
  var map = null, markerLayer = null, tileLayer = null;

  function finite() {
    for (var i = 0; i < arguments.length; ++i)
      if (typeof arguments[i] !== 'number' || !isFinite(arguments[i])) return false;
    return true;
  }
  function hasSize() { var s = map.getSize(); return s.x > 0 && s.y > 0; }
  function applyView() {
    if (!map || !view) return;
    if (view.bounds) {
      var b = view.bounds;
      if (b.getNorth() === b.getSouth() && b.getEast() === b.getWest())
        map.setView(b.getCenter(), map.getMaxZoom(), { animate: false });
      else
        map.fitBounds(b, { animate: false });
    }
    if (view.zoom !== null) map.setZoom(view.zoom, { animate: false });
  }

  if (window.L) {
    map = L.map('map', { minZoom: 0, maxZoom: 19, fadeAnimation: false, zoomAnimation: false,
                         markerZoomAnimation: false });
    map.setView([options.lat, options.lon], options.zoom);
    if (options.tiles)
      tileLayer = L.tileLayer(options.tileUrl, { maxZoom: 19, attribution: options.attribution }).addTo(map);
    markerLayer = L.layerGroup().addTo(map);
    map.on('resize', applyView);
    ['mousedown', 'wheel', 'touchstart', 'keydown', 'dblclick'].forEach(function (name) {
      map.getContainer().addEventListener(name, function () { view = null; }, true);
    });
  } else {
    document.getElementById('map').textContent =
      'The map library is missing: install the package libjs-leaflet.';
  }

  window.zemtClearMarkers = function () {
    state.markers = [];
    if (markerLayer) markerLayer.clearLayers();
  };
  window.zemtAddMarker = function (lat, lon, title) {
    if (!finite(lat, lon)) return;
    title = String(title);
    state.markers.push({ lat: lat, lon: lon, title: title });
    if (markerLayer) L.marker([lat, lon], { title: title, alt: title }).addTo(markerLayer);
  };
  window.zemtZoomToBounds = function (lat1, lon1, lat2, lon2) {
    if (!finite(lat1, lon1, lat2, lon2)) return;
    state.bounds = { south: Math.min(lat1, lat2), west: Math.min(lon1, lon2),
                     north: Math.max(lat1, lat2), east: Math.max(lon1, lon2) };
    if (!map) return;
    view = { bounds: L.latLngBounds([lat1, lon1], [lat2, lon2]), zoom: null };
    map.invalidateSize(false);
    applyView();
  };
  window.zemtSetZoom = function (level) {
    if (!finite(level)) return;
    state.zoom = level;
    if (!map) return;
    view = view || { bounds: null, zoom: null };
    view.zoom = level;
    map.setZoom(level, { animate: false });
  };
  window.zemtState = function () {
    var result = { markers: state.markers, bounds: state.bounds, zoom: state.zoom, centre: null,
                   shown: null, size: null, tiles: !!tileLayer, leaflet: window.L ? L.version : '' };
    if (map) {
      var c = map.getCenter(), size = map.getSize();
      result.zoom = map.getZoom();
      result.centre = { lat: c.lat, lon: c.lng };
      result.size = { width: size.x, height: size.y };
      if (hasSize()) {
        var s = map.getBounds();
        result.shown = { south: s.getSouth(), west: s.getWest(), north: s.getNorth(), east: s.getEast() };
      }
    }
    return JSON.stringify(result);
  };
})();
)JS";

// PageHtml puts the finished script in place of %SCRIPT%. leaflet.js and leaflet.css are relative
// links, resolved against the base URL setHtml is given, which is the Leaflet folder.
const char pageTemplate[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<link rel="stylesheet" href="leaflet.css">
<script src="leaflet.js"></script>
<style>
html, body { margin: 0; padding: 0; width: 100%; height: 100%; }
#map { width: 100%; height: 100%; background: #e6e6e6; font: 12px sans-serif; }
</style>
</head><body><div id="map"></div>
<script>%SCRIPT%</script>
</body></html>
)HTML";

// JSON is a JavaScript literal, except that two line separators may stand unescaped in its strings.
QString scriptLiteral(const QJsonDocument& document)
{
    QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return text;
}

} // namespace

// Keeps the map on its page: links (the attribution's, for instance) do not navigate the view away.
class WebMapPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    // Stays false during the first load, so the page's own setHtml load is accepted; pageLoaded()
    // sets it.
    bool pageLoaded = false;

protected:
    // Once the page has loaded, every main-frame request is refused and logged, which keeps the
    // map page. Requests in subframes always pass. Example: a script setting location.href after
    // load is refused, and the markers stay.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (pageLoaded && isMainFrame) {
            qCDebug(lcWebMap) << "navigation refused:" << url.toDisplayString() << type;
            return false;
        }
        return true;
    }

    // The page's console output goes to the debug log, including the errors that call() catches.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override
    {
        qCDebug(lcWebMap) << "page" << level << source << line << message;
    }
};

bool MapTilesWanted()
{
    return !qEnvironmentVariableIsSet("ZEMT_MAP_NO_TILES");
}

QString WebMapView::InstalledLeafletFolder()
{
    return QStringLiteral(ZEMT_LEAFLET_DIR);
}

// Centre, zoom and whether tiles are drawn come from the options; the tile URL and attribution are
// fixed. The options go into the script as one JSON object, and the script then goes into the
// template.
QString WebMapView::PageHtml(const WebMapOptions& options)
{
    QJsonObject settings{
        {QStringLiteral("lat"), options.Centre.Latitude},
        {QStringLiteral("lon"), options.Centre.Longitude},
        {QStringLiteral("zoom"), options.Zoom},
        {QStringLiteral("tiles"), options.Tiles},
        {QStringLiteral("tileUrl"), QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png")},
        {QStringLiteral("attribution"),
         QStringLiteral("&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors")},
    };
    QString script = QString::fromLatin1(pageScript);
    script.replace(QStringLiteral("%OPTIONS%"), scriptLiteral(QJsonDocument(settings)));
    QString html = QString::fromLatin1(pageTemplate);
    html.replace(QStringLiteral("%SCRIPT%"), script);
    return html;
}

WebMapView::WebMapView(QWidget* parent, const WebMapOptions& options)
    : m_options(options)
{
    // An empty folder means the installed one. A missing leaflet.js is only logged; the page
    // itself then shows its notice about the missing library.
    if (m_options.LeafletFolder.isEmpty())
        m_options.LeafletFolder = InstalledLeafletFolder();
    if (!QFile::exists(m_options.LeafletFolder + QStringLiteral("/leaflet.js")))
        qCWarning(lcWebMap) << "Leaflet not found in" << m_options.LeafletFolder;

    // The view is a child of parent, which may delete it first. m_alive then turns null, and
    // enqueue() stops queueing.
    m_view = new QWebEngineView(parent);
    m_alive = m_view;
    m_view->setObjectName(QStringLiteral("WebMapView"));
    // The page is a child of the view and is deleted with it.
    m_page = new WebMapPage(m_view);
    QWebEngineSettings* settings = m_page->settings();
    // The page's base URL is a file URL, so Leaflet's files load as local files; remote URLs are
    // reachable only when tiles are on.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // The page is a local one; only the tiles come from outside, and only when they are wanted.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, m_options.Tiles);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);

    // With the view as context object, the connection goes when the view is deleted, so pageLoaded
    // never runs for a deleted view.
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [this](bool ok) { pageLoaded(ok); });
    // The trailing slash makes relative links resolve inside the folder: with folder /x,
    // leaflet.js is read as /x/leaflet.js, not /leaflet.js.
    m_page->setHtml(PageHtml(m_options), QUrl::fromLocalFile(m_options.LeafletFolder + QLatin1Char('/')));
}

WebMapView::~WebMapView()
{
    delete m_alive.data();
}

QWidget* WebMapView::widget()
{
    return m_alive;
}

void WebMapView::clearMarkers()
{
    // An empty array: apply calls the page function with no arguments.
    call("zemtClearMarkers", QStringLiteral("[]"));
}

void WebMapView::addMarker(const MapCoordinate& at, const QString& title)
{
    // Example: at {50.1, 12.1} with title a queues try { zemtAddMarker.apply(null,
    // [50.1,12.1,"a"]); } catch ...
    call("zemtAddMarker", scriptLiteral(QJsonDocument(QJsonArray{at.Latitude, at.Longitude, title})));
}

void WebMapView::zoomToBounds(const MapCoordinate& first, const MapCoordinate& second)
{
    call("zemtZoomToBounds", scriptLiteral(QJsonDocument(
                                 QJsonArray{first.Latitude, first.Longitude, second.Latitude, second.Longitude})));
}

void WebMapView::setZoomLevel(int level)
{
    call("zemtSetZoom", scriptLiteral(QJsonDocument(QJsonArray{level})));
}

void WebMapView::runScript(const QString& script, std::function<void(const QVariant&)> result)
{
    // A missing callback becomes an empty one. Entries with a callback are never merged in
    // enqueue(), so the script keeps its place after the operations asked before it and runs
    // through runJavaScript's callback form.
    enqueue({script, result ? std::move(result) : [](const QVariant&) {}});
}

void WebMapView::call(const char* function, const QString& jsonArguments)
{
    // One failing operation must not keep the ones after it from running.
    enqueue({QStringLiteral("try { %1.apply(null, %2); } catch (e) { console.error('%1: ' + e); }\n")
                 .arg(QLatin1String(function), jsonArguments),
             {}});
}

void WebMapView::enqueue(Pending entry)
{
    // With the view gone nothing is queued: a script's callback gets an invalid QVariant at once,
    // and an operation is dropped.
    if (!m_alive) {
        if (entry.Result)
            entry.Result(QVariant());
        return;
    }
    // Consecutive operations are joined into one script; an entry with a result stays separate
    // because it needs its own callback. Example: clear, marker, marker make one entry; a
    // runScript after them makes a second, and an operation after that a third.
    if (!entry.Result && !m_queue.isEmpty() && !m_queue.last().Result)
        m_queue.last().Script += entry.Script;
    else
        m_queue.append(std::move(entry));
    // Before the load the queue only grows, and pageLoaded() flushes it. After the load, one
    // zero-delay timer per turn of the event loop sends what was queued meanwhile;
    // m_flushScheduled keeps a second timer from starting.
    if (m_loaded && !m_flushScheduled) {
        m_flushScheduled = true;
        // The timer has the view as context, so it does not fire once the view is deleted.
        QTimer::singleShot(0, m_view, [this] { flush(); });
    }
}

void WebMapView::pageLoaded(bool ok)
{
    // Only the first loadFinished counts; later ones change nothing.
    if (m_loaded)
        return;
    m_loaded = true;
    m_loadSucceeded = ok;
    m_page->pageLoaded = true;
    if (!ok)
        qCWarning(lcWebMap) << "the map page could not be loaded";
    // Sends what waited for the load at once, not through the timer.
    flush();
}

void WebMapView::flush()
{
    m_flushScheduled = false;
    // The queue is taken whole before running, so anything enqueued meanwhile starts a fresh queue
    // and a new timer.
    const QList<Pending> queue = std::exchange(m_queue, {});
    for (const Pending& entry : queue) {
        // After a failed load or once the view is gone, each script's callback still runs, with an
        // invalid QVariant and in queue order; operations are dropped.
        if (!m_loadSucceeded || !m_alive) {
            if (entry.Result)
                entry.Result(QVariant());
            continue;
        }
        if (entry.Result)
            m_page->runJavaScript(entry.Script, entry.Result);
        else
            m_page->runJavaScript(entry.Script);
    }
}

std::unique_ptr<MapView> CreateMapView(QWidget* parent)
{
    // The factory gets the holder as parent, so the web view is created inside the holder when it
    // is first shown.
    return std::make_unique<DeferredMapView>([](QWidget* holder) { return std::make_unique<WebMapView>(holder); },
                                             parent);
}
