/*
 * Checks DeferredMapView with a factory that builds a recording map and notes how often it ran,
 * which map it made and which parent it got. The tests cover making the map on first show inside
 * the holder and the pruning and ordered replay of operations asked before the map exists. They
 * also cover what is left when the control, or the window holding the holder, is deleted first.
 */
#include "DeferredMapView.h"

#include "RecordingMapView.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A recording map with a widget of its own, as the real one has.
class MapWithWidget : public RecordingMapView {
public:
    // The label is a child of the parent the factory receives, which is the holder, so deleting
    // the holder also deletes the label.
    explicit MapWithWidget(QWidget* parent)
        : m_widget(new QLabel(QStringLiteral("map"), parent))
    {
    }
    QWidget* widget() override { return m_widget; }

private:
    QWidget* m_widget;
};

// Filled in by the factory; count shows whether and how often the control made its map.
struct Made {
    int count = 0;
    MapWithWidget* map = nullptr;
    QWidget* parent = nullptr;
};

DeferredMapView::Factory factory(Made& made)
{
    // Captures made by reference, so made must outlive every call the control makes to the
    // factory.
    return [&made](QWidget* parent) {
        auto map = std::make_unique<MapWithWidget>(parent);
        ++made.count;
        made.map = map.get();
        made.parent = parent;
        return map;
    };
}

} // namespace

TEST(DeferredMapView, MakesTheMapWhenFirstShownInsideItsHolder)
{
    Made made;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    DeferredMapView deferred(factory(made));
    layout->addWidget(deferred.widget());
    // Adding the holder to the window's layout reparents it to the window, so showing the window
    // shows the holder.
    EXPECT_EQ(deferred.widget()->parentWidget(), &window);
    deferred.zoomToBounds({1, 2}, {3, 4});
    // Asked while hidden, so the call is only kept and the factory has not run yet.
    EXPECT_EQ(made.count, 0);
    EXPECT_EQ(deferred.map(), nullptr);

    // Showing the window shows the holder, whose show event runs make().
    window.show();
    ASSERT_EQ(made.count, 1);
    EXPECT_EQ(deferred.map(), made.map);
    EXPECT_EQ(made.parent, deferred.widget());
    EXPECT_EQ(made.map->widget()->parentWidget(), deferred.widget());
    EXPECT_TRUE(made.map->widget()->isVisible());
    // The bounds asked before showing reached the new map as its only call.
    EXPECT_EQ(made.map->calls, QStringList{QStringLiteral("bounds 1 2 3 4")});

    // From now on straight to the map; showing again makes no second one.
    deferred.setZoomLevel(7);
    EXPECT_EQ(made.map->calls.last(), QStringLiteral("zoom 7"));
    // Hiding and showing again sends the holder another show event; make() returns because the map
    // exists, so count stays 1.
    window.hide();
    window.show();
    EXPECT_EQ(made.count, 1);
}

// What is asked before the map exists reaches it in order, without what later operations undo.
TEST(DeferredMapView, KeepsWhatDecidesTheMapUntilItIsMade)
{
    // Each case asks operations on the hidden control, then make() runs, and the recorded calls
    // must match exactly.
    const struct {
        const char* name;
        std::function<void(MapView&)> ask;
        QStringList calls;
    } cases[] = {
        {"nothing", [](MapView&) {}, {}},
        {"markers and a view",
         [](MapView& m) {
             m.clearMarkers();
             m.addMarker({1, 2}, QStringLiteral("a"));
             m.addMarker({3, 4}, QStringLiteral("b"));
             m.zoomToBounds({1, 2}, {3, 4});
         },
         {"clear", "marker 1 2 a", "marker 3 4 b", "bounds 1 2 3 4"}},
        {"a clearing drops the markers before it",
         [](MapView& m) {
             m.addMarker({1, 2}, QStringLiteral("a"));
             m.clearMarkers();
             m.addMarker({3, 4}, QStringLiteral("b"));
             m.clearMarkers();
             m.addMarker({5, 6}, QStringLiteral("c"));
         },
         {"clear", "marker 5 6 c"}},
        {"a zoom to bounds drops the zooms before it",
         [](MapView& m) {
             m.zoomToBounds({1, 2}, {3, 4});
             m.setZoomLevel(15);
             m.addMarker({5, 6}, QStringLiteral("c"));
             m.zoomToBounds({5, 6}, {5, 6});
         },
         {"marker 5 6 c", "bounds 5 6 5 6"}},
        {"a zoom level drops the levels before it, not the bounds",
         [](MapView& m) {
             m.zoomToBounds({1, 2}, {3, 4});
             m.setZoomLevel(15);
             m.setZoomLevel(9);
         },
         {"bounds 1 2 3 4", "zoom 9"}},
        {"a reading asked again and again while hidden",
         [](MapView& m) {
             // The 1000 rounds shrink to one of each. Each clear drops the earlier clear and
             // marker, each bounds drops the earlier bounds and zoom, and each zoom drops the
             // earlier zoom. What is left is clear, marker 999, bounds 999, zoom 15.
             for (int i = 0; i < 1000; ++i) {
                 m.clearMarkers();
                 m.addMarker({double(i), 1}, QStringLiteral("r"));
                 m.zoomToBounds({double(i), 1}, {double(i), 1});
                 m.setZoomLevel(15);
             }
         },
         {"clear", "marker 999 1 r", "bounds 999 1 999 1", "zoom 15"}},
    };
    for (const auto& c : cases) {
        Made made;
        DeferredMapView deferred(factory(made));
        c.ask(deferred);
        EXPECT_EQ(made.count, 0) << c.name;
        // No window is shown here, so make() is called directly.
        deferred.make();
        ASSERT_NE(made.map, nullptr) << c.name;
        EXPECT_EQ(made.map->calls, c.calls) << c.name;
    }
}

// The holder and the map go with the control, also when the holder's window is still there; a holder
// deleted with its window leaves the control nothing to make the map in.
TEST(DeferredMapView, TheHolderGoesWithTheControlAndTheWindow)
{
    Made made;
    QWidget window;
    // The holder becomes a child of window, and make() then puts the QLabel into it.
    auto deferred = std::make_unique<DeferredMapView>(factory(made), &window);
    deferred->make();
    ASSERT_EQ(made.count, 1);
    EXPECT_EQ(window.findChildren<QLabel*>().size(), 1);
    // The destructor deletes the map first, then the holder, so the window has no child widgets
    // left.
    deferred.reset();
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());

    Made later;
    auto window2 = std::make_unique<QWidget>();
    DeferredMapView orphan(factory(later), window2.get());
    // Deleting the window deletes its child, the holder; the QPointer turns null, so widget()
    // returns nullptr.
    window2.reset();
    EXPECT_EQ(orphan.widget(), nullptr);
    // The marker is kept, but make() returns at once without a holder, so the factory never runs
    // and the marker never reaches a map.
    orphan.addMarker({1, 2}, QStringLiteral("a"));
    orphan.make();
    EXPECT_EQ(later.count, 0);
}
