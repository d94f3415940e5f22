/*
 * Runs the web map in a real web engine and reads back the page's state as a JSON object through
 * MapPageState. The tests check that the map loads from local Leaflet files without tiles and that
 * operations queued before the load arrive in order. They also cover titles holding quotes, markup
 * and separators, non-finite positions, and bounds that stay on screen when asked before the
 * window had its size. The last ones check the notice without Leaflet, refused navigation, and
 * bounds that follow resizes until the user takes the map. Results arrive asynchronously, so the
 * helpers wait with SpinUntil.
 */
#include "WebMapView.h"

#include "TestEnvironment.h"
#include "WebEngineTesting.h"
#include "WebMapProbe.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

ZEMT_WEB_ENGINE_SANITIZER_OPTIONS

namespace {

// Evaluated once when the program starts, before any test runs; the first test asserts it, so a
// failed engine setup shows there.
const bool engineReady = PrepareWebEngineForTests();

QJsonObject stateOf(WebMapView& map)
{
    // A missing state fails the current test but returns an empty object, so the checks after it
    // fail on their values instead of throwing.
    const std::optional<QJsonObject> state = MapPageState(map);
    EXPECT_TRUE(state.has_value()) << "the page gave no state";
    return state.value_or(QJsonObject());
}

QStringList titlesOf(const QJsonObject& state)
{
    // Titles come in the order the page stored them; a state without markers gives an empty list.
    QStringList titles;
    for (const QJsonValue& marker : state.value(QStringLiteral("markers")).toArray())
        titles << marker.toObject().value(QStringLiteral("title")).toString();
    return titles;
}

// What a script evaluates to in the page, as text.
QString evaluate(WebMapView& map, const QString& script)
{
    // Shared, so the callback may still write safely if it arrives after SpinUntil gave up and
    // this function returned.
    auto answer = std::make_shared<std::optional<QString>>();
    // toString gives the value as text: a count of zero comes back as "0".
    map.runScript(script, [answer](const QVariant& v) { *answer = v.toString(); });
    EXPECT_TRUE(SpinUntil([&] { return answer->has_value(); })) << script.toStdString();
    return answer->value_or(QString());
}

bool contains(const QJsonObject& box, double lat, double lon)
{
    // Inclusive on every side, so a point on an edge of the box counts as inside.
    return box.value(QStringLiteral("south")).toDouble() <= lat && lat <= box.value(QStringLiteral("north")).toDouble()
        && box.value(QStringLiteral("west")).toDouble() <= lon && lon <= box.value(QStringLiteral("east")).toDouble();
}

class WebMapViewTest : public ::testing::Test {
protected:
    void show(WebMapView& map)
    {
        // The size is set before showing, so the wait below has exact numbers to reach.
        map.widget()->resize(624, 441);
        map.widget()->show();
        // The map learns its size from the window a little later; wait until it knows it.
        ASSERT_TRUE(SpinUntil([&] {
            // Each poll asks the page for its whole state, so this waits until the page itself
            // reports 624 by 441.
            const QJsonObject size = stateOf(map).value(QStringLiteral("size")).toObject();
            return size.value(QStringLiteral("width")).toInt() == 624 && size.value(QStringLiteral("height")).toInt() == 441;
        }));
    }

    TestEnvironment env;
};

} // namespace

TEST_F(WebMapViewTest, DrawsLeafletFromTheInstalledFilesWithoutTilesInTests)
{
    ASSERT_TRUE(engineReady);
    WebMapView map;
    const QJsonObject state = stateOf(map);
    // stateOf's answer arrives only after the queue was flushed on load, so loadSucceeded is set
    // by then.
    EXPECT_TRUE(map.loadSucceeded());
    EXPECT_FALSE(state.value(QStringLiteral("leaflet")).toString().isEmpty()) << "Leaflet was not loaded";
    // Tiles are off in the test programs, so the default options made no tile layer.
    EXPECT_FALSE(state.value(QStringLiteral("tiles")).toBool());
    // Zoom 12 and the centre are the default options, since no operation moved the map.
    EXPECT_EQ(state.value(QStringLiteral("zoom")).toInt(), 12);
    const QJsonObject centre = state.value(QStringLiteral("centre")).toObject();
    EXPECT_DOUBLE_EQ(centre.value(QStringLiteral("lat")).toDouble(), 50.6036);
    EXPECT_DOUBLE_EQ(centre.value(QStringLiteral("lon")).toDouble(), 12.6731);
    EXPECT_TRUE(state.value(QStringLiteral("markers")).toArray().isEmpty());
    EXPECT_TRUE(state.value(QStringLiteral("bounds")).isNull());
    // No request leaves the page's own folder: no tile layer, no element with a remote source.
    EXPECT_EQ(evaluate(map, QStringLiteral("document.querySelectorAll('.leaflet-tile-pane img').length")), QStringLiteral("0"));
    EXPECT_EQ(evaluate(map, QStringLiteral("Array.from(document.querySelectorAll('[src], link[href]'))"
                                           ".filter(e => !/^file:/.test(e.src || e.href)).length")),
              QStringLiteral("0"));
}

TEST_F(WebMapViewTest, OperationsAskedBeforeThePageLoadedArriveInOrder)
{
    WebMapView map;
    // All six calls come before the load. The first four are consecutive operations and join one
    // queued script, which replays in order, so only "third" is left.
    map.addMarker({50.1, 12.1}, QStringLiteral("first"));
    map.addMarker({50.2, 12.2}, QStringLiteral("second"));
    map.clearMarkers();
    map.addMarker({50.3, 12.3}, QStringLiteral("third"));
    // Corners given north-east first; the page sorts them into south 50.3, west 12.3, north 50.5,
    // east 12.9.
    map.zoomToBounds({50.5, 12.9}, {50.3, 12.3});
    map.setZoomLevel(7);
    const QJsonObject state = stateOf(map);
    EXPECT_EQ(titlesOf(state), QStringList{QStringLiteral("third")});
    const QJsonObject bounds = state.value(QStringLiteral("bounds")).toObject();
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("south")).toDouble(), 50.3);
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("west")).toDouble(), 12.3);
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("north")).toDouble(), 50.5);
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("east")).toDouble(), 12.9);
    // The zoom asked after the bounds replaces the fitted zoom.
    EXPECT_EQ(state.value(QStringLiteral("zoom")).toInt(), 7);
    // Each marker is drawn with the default icon, its title on the icon.
    EXPECT_EQ(evaluate(map, QStringLiteral("Array.from(document.querySelectorAll('.leaflet-marker-icon')).map(e => e.title).join('|')")),
              QStringLiteral("third"));
}

TEST_F(WebMapViewTest, TitlesArriveAsTheyStand)
{
    // Track names and units come from data files: whatever they hold is shown, never run.
    const QStringList titles = {
        QStringLiteral("Radon: 123.46Bq/m\u00b3"),
        QStringLiteral("quote \" and ' and \\ backslash"),
        QStringLiteral("</script><script>window.hacked=1</script>"),
        QStringLiteral("<b>bold</b> & <img src=x onerror=\"window.hacked=2\">"),
        QStringLiteral("line\u2028separator\u2029and\nnewline"),
        QStringLiteral("\"); window.hacked=3; (\""),
        QStringLiteral("%1 %2 100% %OPTIONS%"),
        QString(),
    };
    WebMapView map;
    for (const QString& title : titles)
        map.addMarker({48.0, 11.0}, title);
    const QJsonObject state = stateOf(map);
    const QStringList shown = titlesOf(state);
    ASSERT_EQ(shown.size(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(shown[i], titles[i]) << "title " << i;
    // window.hacked stays undefined, so no title ran as script.
    EXPECT_EQ(evaluate(map, QStringLiteral("String(window.hacked)")), QStringLiteral("undefined"));
    EXPECT_EQ(evaluate(map, QStringLiteral("document.querySelectorAll('.leaflet-marker-pane b, .leaflet-marker-pane script').length")),
              QStringLiteral("0"));
    // The fourth title's markup sits in the icon's title attribute as plain text; no elements were
    // made from it.
    EXPECT_EQ(evaluate(map, QStringLiteral("document.querySelectorAll('.leaflet-marker-icon')[3].title")), titles[3]);
}

TEST_F(WebMapViewTest, PositionsThatAreNoNumbersAreLeftOutAndTheRestStillDrawn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    WebMapView map;
    map.addMarker({nan, 12.0}, QStringLiteral("no latitude"));
    map.addMarker({50.0, -inf}, QStringLiteral("no longitude"));
    // One non-finite corner drops the whole zoomToBounds, and no bounds were asked before it, so
    // the state's bounds stay null.
    map.zoomToBounds({nan, 1}, {2, 3});
    // The rejected calls return early in the page without throwing, so the marker after them in
    // the same script is still drawn.
    map.addMarker({50.0, 12.0}, QStringLiteral("kept"));
    const QJsonObject state = stateOf(map);
    EXPECT_EQ(titlesOf(state), QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(state.value(QStringLiteral("bounds")).isNull());
}

TEST_F(WebMapViewTest, BoundsAskedForAreOnScreenAlsoWhenAskedBeforeTheWindowShowed)
{
    struct Case {
        const char* name;
        MapCoordinate first, second;
        std::optional<int> zoom;
    };
    const Case cases[] = {
        {"a stretch of road", {50.60, 12.60}, {50.70, 12.75}, std::nullopt},
        {"across the equator and the meridian", {-1.5, -2.0}, {1.0, 3.0}, std::nullopt},
        {"one point, then zoom 15", {47.3769, 8.5417}, {47.3769, 8.5417}, 15},
    };
    for (const Case& c : cases) {
        WebMapView map;
        map.zoomToBounds(c.first, c.second);
        if (c.zoom)
            map.setZoomLevel(*c.zoom);
        // Asked while hidden; the view must hold once the window has its size.
        const bool loaded = map.isLoaded() || SpinUntil([&] { return map.isLoaded(); });
        EXPECT_TRUE(loaded) << c.name;
        if (!loaded)
            continue;
        // Showing gives the map its size, and the page's resize handler applies the kept view
        // again.
        show(map);
        const QJsonObject state = stateOf(map);
        const QJsonObject shown = state.value(QStringLiteral("shown")).toObject();
        EXPECT_TRUE(contains(shown, c.first.Latitude, c.first.Longitude)) << c.name;
        EXPECT_TRUE(contains(shown, c.second.Latitude, c.second.Longitude)) << c.name;
        if (c.zoom)
            EXPECT_EQ(state.value(QStringLiteral("zoom")).toInt(), *c.zoom) << c.name;
        else
            EXPECT_GE(state.value(QStringLiteral("zoom")).toInt(), 5) << c.name << ": the bounds fill the window";
    }
}

TEST_F(WebMapViewTest, WithoutLeafletTheOperationsAreKeptAndTheUserTold)
{
    // An empty temporary folder holds no leaflet.js, so the page finds no window.L.
    QTemporaryDir empty;
    WebMapOptions options;
    options.LeafletFolder = empty.path();
    WebMapView map(nullptr, options);
    map.addMarker({50.0, 12.0}, QStringLiteral("still known"));
    map.setZoomLevel(9);
    const QJsonObject state = stateOf(map);
    // No Leaflet version and no map, yet the page's state keeps the marker and the zoom 9 asked.
    EXPECT_EQ(state.value(QStringLiteral("leaflet")).toString(), QString());
    EXPECT_EQ(titlesOf(state), QStringList{QStringLiteral("still known")});
    EXPECT_EQ(state.value(QStringLiteral("zoom")).toInt(), 9);
    // Without Leaflet the page replaced the map with its notice naming the package.
    EXPECT_TRUE(evaluate(map, QStringLiteral("document.body.textContent")).contains(QStringLiteral("libjs-leaflet")));
}

TEST_F(WebMapViewTest, ThePageStaysWhenSomethingTriesToNavigateAway)
{
    WebMapView map;
    map.addMarker({50.0, 12.0}, QStringLiteral("stays"));
    ASSERT_EQ(titlesOf(stateOf(map)), QStringList{QStringLiteral("stays")});
    // Asked after the page has loaded, so WebMapPage refuses the navigation.
    evaluate(map, QStringLiteral("location.href = 'file:///etc/hostname'; 'asked'"));
    // Give a navigation every chance to happen before asking again.
    SpinUntil([] { return false; }, 500);
    // The same marker is still there, so the page was not replaced.
    EXPECT_EQ(titlesOf(stateOf(map)), QStringList{QStringLiteral("stays")});
}

TEST_F(WebMapViewTest, TheBoundsFollowTheWindowsSizeUntilTheUserTakesTheMap)
{
    // Runs twice: in one pass the map keeps fitting the bounds; in the other a mousedown first
    // clears the page's kept view.
    for (const bool userTookIt : {false, true}) {
        WebMapView map;
        show(map);
        // The window is shown first, so the fit happens at 624 by 441; the zoom it reaches is the
        // reference.
        map.zoomToBounds({50.60, 12.60}, {50.70, 12.75});
        const int fitted = stateOf(map).value(QStringLiteral("zoom")).toInt();
        if (userTookIt)
            evaluate(map, QStringLiteral("document.getElementById('map').dispatchEvent(new MouseEvent('mousedown')); 1"));
        // A smaller window needs a lower zoom to fit the same bounds.
        map.widget()->resize(200, 150);
        const bool resized = SpinUntil([&] {
            return stateOf(map).value(QStringLiteral("size")).toObject().value(QStringLiteral("width")).toInt() == 200;
        });
        EXPECT_TRUE(resized) << (userTookIt ? "the user took the map" : "the map fitted");
        if (!resized)
            continue;
        const QJsonObject state = stateOf(map);
        if (userTookIt) {
            EXPECT_EQ(state.value(QStringLiteral("zoom")).toInt(), fitted) << "the user's view stays";
        } else {
            // Fitted again at 200 by 150, so the zoom drops below the reference while both corners
            // stay on screen.
            EXPECT_LT(state.value(QStringLiteral("zoom")).toInt(), fitted) << "fitted again into the smaller window";
            const QJsonObject shown = state.value(QStringLiteral("shown")).toObject();
            EXPECT_TRUE(contains(shown, 50.60, 12.60) && contains(shown, 50.70, 12.75));
        }
    }
}
