/*
 * Tests of the map window. Most tests give TGoogleMapsForm a RecordingMapView and compare the list
 * of control calls drawData and addValue make: clear, one marker per value, then bounds or zoom.
 * Tables cover the shown period's ends, positions at (0, 0), stamps that step back in the chain
 * and the marker titles' number format. A fixture with a real WebMapView reads the page's state as
 * JSON to check markers, bounds, zoom and painted icons. A last test checks that the default
 * control makes its web view only when the window is first shown.
 */
#include "MapUnit.h"

#include "DeferredMapView.h"
#include "FixedFormatSettings.h"
#include "Format.h"
#include "RecordingMapView.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "WebEngineTesting.h"
#include "WebMapProbe.h"

#include <QImage>
#include <QJsonArray>
#include <QWebEngineView>
#include <deque>
#include <gtest/gtest.h>
#include <optional>

ZEMT_WEB_ENGINE_SANITIZER_OPTIONS

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Evaluated once, before any test runs; the web engine tests assert it first.
const bool engineReady = PrepareWebEngineForTests();

struct Value {
    TDateTime time;
    double lat, lon;
    double mean;
};

// A track holding a chain of values, as the data file reader builds it.
struct TrackFixture {
    // The nodes live in a deque because emplace_back on a deque does not move existing elements,
    // so the NextValue pointers set here stay valid while later values are added.
    explicit TrackFixture(const std::vector<Value>& values)
    {
        track.TrackValue = QStringLiteral("Radon");
        track.TrackUnit = QStringLiteral("Bq/m\u00b3");
        for (const Value& v : values) {
            TTrackValue& node = storage.emplace_back();
            node.TimeStamp = v.time;
            node.GlobalPosition.Lattitude = v.lat;
            node.GlobalPosition.Longitude = v.lon;
            node.Result.MeanValue = v.mean;
            // The first node becomes FirstValuePtr. Each later one is hung on the previous
            // LastValuePtr, so the chain keeps the order of the table.
            if (track.LastValuePtr)
                track.LastValuePtr->NextValue = &node;
            else
                track.FirstValuePtr = &node;
            track.LastValuePtr = &node;
        }
    }
    std::deque<TTrackValue> storage;
    TTrack track;
};

// A day and the hours 0, 6, 12, 18 of it, and the next day.
constexpr TDateTime day = 45000.0;
// A TDateTime step of 1.0 is one day here, so 0.25 is six hours, 0.5 is noon and 0.75 is eighteen
// o'clock.
constexpr TDateTime six = day + 0.25, noon = day + 0.5, eighteen = day + 0.75, nextDay = day + 1.0;

// Before the period, at its start, a value without position at noon, at its end, after it.
const std::vector<Value> roadValues = {
    {day, 50.10, 12.10, 1.0},
    {six, 50.20, 12.20, 123.456},
    {noon, 0.0, 0.0, 5.0},
    {eighteen, 50.30, 12.35, 7.0},
    {nextDay, 51.00, 13.00, 9.0},
};

struct Marker {
    double lat, lon;
    QString title;
};

// Pixels of the blue of the map's default marker icon, of which one icon has some 600 (the map's
// other blue, the attribution's link, less than 100).
constexpr int markerIconPixels = 300;
// Counts pixels in a narrow blue band. With about 600 such pixels per icon, the 300 threshold per
// marker tolerates partly hidden icons without counting the attribution link.
int markerPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() > 170 && c.red() < 90 && c.green() > 100 && c.green() < 170;
        }
    return count;
}

} // namespace

TEST(MapUnit, DrawDataMarksTheValuesOfThePeriodAndSpansFirstToLastPosition)
{
    const FixedFormatSettings format; // the titles' numbers, not the machine's locale
    struct Case {
        const char* name;
        std::vector<Value> values;
        TDateTime start, end;
        std::vector<Marker> markers;
        std::optional<std::pair<MapCoordinate, MapCoordinate>> bounds;
    };
    // Trace of the first case: six, noon and eighteen lie in six..eighteen. Noon's (0, 0) gets no
    // marker. The bounds run from the day value, which lies outside the period but is first in the
    // chain, to eighteen. In the second case the period ends at noon, and the last corner is (0,
    // 0) because it is taken before the position check.
    const Case cases[] = {
        {"both ends of the period included, (0, 0) left out", roadValues, six, eighteen,
         {{50.20, 12.20, QStringLiteral("Radon: 123.46Bq/m\u00b3")}, {50.30, 12.35, QStringLiteral("Radon: 7.00Bq/m\u00b3")}},
         std::make_pair(MapCoordinate{50.10, 12.10}, MapCoordinate{50.30, 12.35})},
        {"the last value in the period has no position", roadValues, six, noon,
         {{50.20, 12.20, QStringLiteral("Radon: 123.46Bq/m\u00b3")}},
         std::make_pair(MapCoordinate{50.10, 12.10}, MapCoordinate{0, 0})},
        {"a track without positions", {{six, 0, 0, 1}, {noon, 0, 0, 2}}, day, nextDay, {},
         std::make_pair(MapCoordinate{0, 0}, MapCoordinate{0, 0})},
        {"only latitude or longitude 0 is a position", {{six, 0, 8.5, -12.5}, {noon, 47.0, 0, 0.125}}, day, nextDay,
         // 0.125 is exact in binary: its half goes away from zero, as in the number formats.
         {{0, 8.5, QStringLiteral("Radon: -12.50Bq/m\u00b3")}, {47.0, 0, QStringLiteral("Radon: 0.13Bq/m\u00b3")}},
         std::make_pair(MapCoordinate{0, 8.5}, MapCoordinate{47.0, 0})},
        {"no value in the period: the first position alone", roadValues, day + 5, day + 6, {},
         std::make_pair(MapCoordinate{50.10, 12.10}, MapCoordinate{50.10, 12.10})},
        {"a track without values: an empty map", {}, day, nextDay, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto fake = std::make_unique<RecordingMapView>();
        RecordingMapView* map = fake.get();
        TGoogleMapsForm form(std::move(fake));
        // A marker placed before drawData. The expected count holds only if drawData clears it
        // first.
        map->markers.append({{1, 1}, QStringLiteral("an old marker")});
        TrackFixture fixture(c.values);
        form.drawData(&fixture.track, fixture.track, c.start, c.end);

        // value(0) gives an empty string when no call was recorded, so the check fails instead of
        // reading past the list.
        EXPECT_EQ(map->calls.value(0), QStringLiteral("clear")) << c.name;
        EXPECT_EQ(map->markers.size(), qsizetype(c.markers.size())) << c.name;
        for (size_t i = 0; i < c.markers.size() && qsizetype(i) < map->markers.size(); ++i) {
            EXPECT_EQ(map->markers[i].At, (MapCoordinate{c.markers[i].lat, c.markers[i].lon})) << c.name << " marker " << i;
            EXPECT_EQ(map->markers[i].Title, c.markers[i].title) << c.name << " marker " << i;
        }
        // With no values, zoomToBounds is never called, so the recorded bounds stay nullopt.
        EXPECT_EQ(map->bounds, c.bounds) << c.name;
        if (c.bounds) {
            EXPECT_TRUE(map->calls.last().startsWith(QStringLiteral("bounds"))) << c.name << ": the zoom comes last";
        }
        // drawData never sets a zoom level; only addValue sets 15.
        EXPECT_FALSE(map->zoomLevel.has_value()) << c.name;
    }
}

// Stamps need not rise along the chain: a module on summer time stamps the hour before the clock goes
// back twice, and a clock set back leaves a later value stamped before the one ahead of it. The map marks
// every value of the chain stamped in the period, in chain order: the values the diagram shows of it, and
// a value stamped back behind a jump, whose part of the track the diagram passes over.
TEST(MapUnit, DrawDataMarksEveryValueStampedInThePeriodWhereverItStandsInTheChain)
{
    const FixedFormatSettings format;
    // Hours and minutes as a fraction of the day: hm(2, 20) is day + 140/1440.
    const auto hm = [](int h, int m) { return day + (h * 60 + m) / 1440.0; };
    // The value at index k stands at latitude 50 + k, longitude 10 + k with the mean k.
    const auto chain = [](const std::vector<TDateTime>& stamps) {
        std::vector<Value> values;
        for (size_t k = 0; k < stamps.size(); ++k)
            values.push_back({stamps[k], 50.0 + double(k), 10.0 + double(k), double(k)});
        return values;
    };
    // Indexes 0 to 8 carry 1:40, 2:00, 2:20, 2:40, 2:00, 2:20, 2:40, 3:00, 3:20. The window
    // 2:00..2:20 therefore takes 1, 2, 4 and 5, both ends included.
    const std::vector<Value> summerTimeEnds =
        chain({hm(1, 40), hm(2, 0), hm(2, 20), hm(2, 40), hm(2, 0), hm(2, 20), hm(2, 40), hm(3, 0), hm(3, 20)});
    // Indexes 0 to 4 carry 1:00, 1:10, 1:20, 5:00, 4:00. In 3:30..4:30 only index 4 falls, stamped
    // before the value ahead of it.
    const std::vector<Value> clockSetBack = chain({hm(1, 0), hm(1, 10), hm(1, 20), hm(5, 0), hm(4, 0)});
    struct Case {
        const char* name;
        const std::vector<Value>* values;
        TDateTime start, end;
        std::vector<int> marked; // indexes, in chain order
    };
    const Case cases[] = {
        {"inside the repeated hour", &summerTimeEnds, hm(2, 0), hm(2, 20), {1, 2, 4, 5}},
        {"reaching out of the repeated hour", &summerTimeEnds, hm(2, 20), hm(3, 0), {2, 3, 5, 6, 7}},
        {"reaching into the repeated hour", &summerTimeEnds, hm(1, 40), hm(2, 0), {0, 1, 4}},
        {"the last value stamped back behind a jump", &clockSetBack, hm(3, 30), hm(4, 30), {4}},
    };
    for (const Case& c : cases) {
        auto fake = std::make_unique<RecordingMapView>();
        RecordingMapView* map = fake.get();
        TGoogleMapsForm form(std::move(fake));
        TrackFixture fixture(*c.values);
        form.drawData(&fixture.track, fixture.track, c.start, c.end);
        QStringList calls{QStringLiteral("clear")};
        for (int k : c.marked)
            calls << QStringLiteral("marker %1 %2 Radon: %3.00Bq/m\u00b3").arg(50 + k).arg(10 + k).arg(k);
        // The first corner is always index 0, the head of the chain (50, 10), whatever the period.
        // The second is the last marked index, for example "bounds 50 10 55 15" when 5 is last.
        calls << QStringLiteral("bounds 50 10 %1 %2").arg(50 + c.marked.back()).arg(10 + c.marked.back());
        EXPECT_EQ(map->calls, calls) << c.name;
    }
}

TEST(MapUnit, TitlesFollowTheDecimalSeparator)
{
    const QChar before = FormatSettings().DecimalSeparator;
    // The global separator is changed and restored by hand. A failed EXPECT does not leave the
    // test, so the restore still runs.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    EXPECT_EQ(TrackValueTitle(QStringLiteral("Radon"), 123.456, QStringLiteral("Bq/m\u00b3")), QStringLiteral("Radon: 123,46Bq/m\u00b3"));
    // No grouping is added to large numbers: 1234567 becomes "1234567,00". The unit is appended as
    // given, including its leading blank.
    EXPECT_EQ(TrackValueTitle(QStringLiteral("Dose rate"), 1234567.0, QStringLiteral(" nSv/h")), QStringLiteral("Dose rate: 1234567,00 nSv/h"));
    FormatSettings().DecimalSeparator = before;
}

TEST(MapUnit, AddValueShowsOneReadingZoomedIn)
{
    struct Case {
        const char* name;
        double lat, lon;
        QString name_, value;
        QStringList calls;
    };
    // An empty value and (0, 0) each leave only the clear call. Latitude 0 alone is still a
    // position and gets marker, bounds and zoom.
    const Case cases[] = {
        {"a reading", 47.5, 8.25, QStringLiteral("Radon"), QStringLiteral("123,4 Bq/m\u00b3"),
         {QStringLiteral("clear"), QStringLiteral("marker 47.5 8.25 Radon: 123,4 Bq/m\u00b3"),
          QStringLiteral("bounds 47.5 8.25 47.5 8.25"), QStringLiteral("zoom 15")}},
        {"an empty value", 47.5, 8.25, QStringLiteral("Radon"), QString(), {QStringLiteral("clear")}},
        {"no position", 0, 0, QStringLiteral("Radon"), QStringLiteral("5"), {QStringLiteral("clear")}},
        {"on the equator", 0, 8.25, QStringLiteral("Radon"), QStringLiteral("5"),
         {QStringLiteral("clear"), QStringLiteral("marker 0 8.25 Radon: 5"), QStringLiteral("bounds 0 8.25 0 8.25"),
          QStringLiteral("zoom 15")}},
    };
    for (const Case& c : cases) {
        auto fake = std::make_unique<RecordingMapView>();
        RecordingMapView* map = fake.get();
        TGoogleMapsForm form(std::move(fake));
        form.addValue(c.lat, c.lon, c.name_, c.value);
        EXPECT_EQ(map->calls, c.calls) << c.name;
    }
}

TEST(MapUnit, TheFormIsTheMapWindow)
{
    auto fake = std::make_unique<RecordingMapView>();
    TGoogleMapsForm form(std::move(fake));
    EXPECT_EQ(form.objectName(), QStringLiteral("GoogleMapsForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("GoogleMapsForm"));
    EXPECT_EQ(form.size(), QSize(624, 441));
    EXPECT_TRUE(form.isWindow());
}

class MapUnitWithTheWebEngine : public ::testing::Test {
protected:
    MapUnitWithTheWebEngine()
    {
        // The form owns the control, and web keeps a plain pointer for page queries. The form sits
        // in an optional, so it is built in the body from the control just made, and as the last
        // member it is destroyed before the environment.
        auto map = std::make_unique<WebMapView>();
        web = map.get();
        form.emplace(std::move(map));
    }

    QJsonObject state()
    {
        // With no page state, an empty object is returned and an expectation fails, so the lookups
        // that follow find nothing rather than stopping the test.
        const std::optional<QJsonObject> s = MapPageState(*web);
        EXPECT_TRUE(s.has_value()) << "the page gave no state";
        return s.value_or(QJsonObject());
    }

    void showAndSettle()
    {
        form->show();
        // Waits until the page reports the widget's own size, so bounds and the shown extent are
        // read after the page has laid itself out.
        ASSERT_TRUE(SpinUntil([&] {
            const QJsonObject size = state().value(QStringLiteral("size")).toObject();
            return size.value(QStringLiteral("width")).toInt() == web->widget()->width()
                && size.value(QStringLiteral("height")).toInt() == web->widget()->height();
        }));
    }

    const FixedFormatSettings format; // the titles' numbers, not the machine's locale
    TestEnvironment env;
    WebMapView* web = nullptr;
    std::optional<TGoogleMapsForm> form;
};

TEST_F(MapUnitWithTheWebEngine, DrawDataPutsTheMarkersAndTheBoundsOnThePage)
{
    ASSERT_TRUE(engineReady);
    TrackFixture fixture(roadValues);
    form->drawData(&fixture.track, fixture.track, six, eighteen);
    showAndSettle();
    const QJsonObject page = state();

    const QJsonArray markers = page.value(QStringLiteral("markers")).toArray();
    ASSERT_EQ(markers.size(), 2);
    const Marker expected[] = {{50.20, 12.20, QStringLiteral("Radon: 123.46Bq/m\u00b3")},
                               {50.30, 12.35, QStringLiteral("Radon: 7.00Bq/m\u00b3")}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject m = markers[i].toObject();
        EXPECT_DOUBLE_EQ(m.value(QStringLiteral("lat")).toDouble(), expected[i].lat) << i;
        EXPECT_DOUBLE_EQ(m.value(QStringLiteral("lon")).toDouble(), expected[i].lon) << i;
        EXPECT_EQ(m.value(QStringLiteral("title")).toString(), expected[i].title) << i;
    }
    const QJsonObject bounds = page.value(QStringLiteral("bounds")).toObject();
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("south")).toDouble(), 50.10);
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("west")).toDouble(), 12.10);
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("north")).toDouble(), 50.30);
    EXPECT_DOUBLE_EQ(bounds.value(QStringLiteral("east")).toDouble(), 12.35);
    // The window shows all of it.
    const QJsonObject shown = page.value(QStringLiteral("shown")).toObject();
    // The extent actually shown must enclose the requested bounds on all four sides.
    EXPECT_LE(shown.value(QStringLiteral("south")).toDouble(), 50.10);
    EXPECT_LE(shown.value(QStringLiteral("west")).toDouble(), 12.10);
    EXPECT_GE(shown.value(QStringLiteral("north")).toDouble(), 50.30);
    EXPECT_GE(shown.value(QStringLiteral("east")).toDouble(), 12.35);
    EXPECT_FALSE(page.value(QStringLiteral("tiles")).toBool());

    // The markers are painted a little after the page has them: wait until the window shows them.
    EXPECT_TRUE(SpinUntil([&] { return markerPixels(form->grab().toImage()) >= 2 * markerIconPixels; }))
        << "the markers were not painted";
    EXPECT_FALSE(SaveScreenshot(&*form, QStringLiteral("GoogleMapsForm")).isEmpty());
}

TEST_F(MapUnitWithTheWebEngine, AddValueZoomsInOnOneReadingAndAnEmptyValueClears)
{
    TrackFixture fixture(roadValues);
    form->drawData(&fixture.track, fixture.track, day, nextDay);
    // addValue after drawData: its clear removes the track's markers, leaving the one reading at
    // zoom 15 and centred on it.
    form->addValue(47.3769, 8.5417, QStringLiteral("Radon"), QStringLiteral("88.0 Bq/m\u00b3"));
    showAndSettle();
    QJsonObject page = state();
    const QJsonArray markers = page.value(QStringLiteral("markers")).toArray();
    ASSERT_EQ(markers.size(), 1);
    EXPECT_EQ(markers[0].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Radon: 88.0 Bq/m\u00b3"));
    EXPECT_EQ(page.value(QStringLiteral("zoom")).toInt(), 15);
    const QJsonObject centre = page.value(QStringLiteral("centre")).toObject();
    EXPECT_NEAR(centre.value(QStringLiteral("lat")).toDouble(), 47.3769, 1e-6);
    EXPECT_NEAR(centre.value(QStringLiteral("lon")).toDouble(), 8.5417, 1e-6);

    // An empty value clears the map and adds nothing.
    form->addValue(47.3769, 8.5417, QStringLiteral("Radon"), QString());
    page = state();
    EXPECT_TRUE(page.value(QStringLiteral("markers")).toArray().isEmpty());
}

// The window made with the real map control has no web view until it is first shown; what it was asked
// before reaches the page then.
TEST(MapUnitWithTheRealControl, MakesItsWebViewWhenFirstShown)
{
    ASSERT_TRUE(engineReady);
    const FixedFormatSettings format; // the titles' numbers, not the machine's locale
    TestEnvironment env;
    TGoogleMapsForm form;
    TrackFixture fixture(roadValues);
    form.drawData(&fixture.track, fixture.track, six, eighteen);
    EXPECT_TRUE(form.findChildren<QWebEngineView*>().isEmpty());
    // With no control passed in, map1 is a DeferredMapView, and its map() stays null until the
    // window is shown.
    auto* deferred = dynamic_cast<DeferredMapView*>(form.map1);
    ASSERT_NE(deferred, nullptr);
    EXPECT_EQ(deferred->map(), nullptr);

    form.show();
    EXPECT_EQ(form.findChildren<QWebEngineView*>().size(), 1);
    auto* web = dynamic_cast<WebMapView*>(deferred->map());
    ASSERT_NE(web, nullptr);
    const std::optional<QJsonObject> page = MapPageState(*web);
    ASSERT_TRUE(page.has_value());
    const QJsonArray markers = page->value(QStringLiteral("markers")).toArray();
    ASSERT_EQ(markers.size(), 2);
    // The second marker is the value at eighteen, so the calls made before showing reach the page
    // in their original order.
    EXPECT_EQ(markers[1].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Radon: 7.00Bq/m\u00b3"));
    EXPECT_DOUBLE_EQ(page->value(QStringLiteral("bounds")).toObject().value(QStringLiteral("north")).toDouble(), 50.30);
    // Later operations go straight to the page.
    form.addValue(47.3769, 8.5417, QStringLiteral("Radon"), QStringLiteral("88.0 Bq/m\u00b3"));
    const std::optional<QJsonObject> after = MapPageState(*web);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->value(QStringLiteral("markers")).toArray().size(), 1);
    EXPECT_EQ(after->value(QStringLiteral("zoom")).toInt(), 15);
}
