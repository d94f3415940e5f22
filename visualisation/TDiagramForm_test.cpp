/*
 * Tests the diagram window from outside, through controls found by their object names and through
 * its public State record. The DiagramWindow fixture wires a fresh form to a style cache in a test
 * folder, a style dialog on that cache, a map form around a recording view and a key setup. Each
 * test builds tracks with TrackListBuilder, calls show() (ShowGraphic, then event draining), acts
 * on the controls and checks the state, the pickers, the painted picture or the cache file.
 * DiagramMap adds tracks with positions. DiagramOfADataFile reads a generated data file instead
 * and must call ForgetTrackList before FreeTrackList releases the list. Global format settings are
 * saved in SetUp and restored in TearDown, so a test that changes them leaves the others
 * untouched.
 */
#include "TDiagramForm.h"

#include "ApiKeySetup.h"
#include "DataFileBuilder.h"
#include "DialogActions.h"
#include "Exceptions.h"
#include "Format.h"
#include "KeyboardWalk.h"
#include "MapUnit.h"
#include "ModalDriver.h"
#include "RecordingMapView.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "TTrackStyleDialog.h"
#include "TestEnvironment.h"
#include "TextRecorder.h"
#include "TrackListBuilder.h"
#include "WindowSystemInput.h"
#include "ZEMT_DataManagement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimeEdit>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <ostream>

// Dates in failure messages as dates.
inline void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }

namespace {

// 2023-03-15, any day serves; times are composed as the data file reader composes them.
constexpr TDateTime Day0 = 45000;
// Adds the time of day to Day0 as a fraction of a day, so at(12, 0) lies half a day after Day0.
// The helpers below compare these values with what the pickers show.
TDateTime at(int hour, int minute, int second = 0) { return Day0 + EncodeTime(hour, minute, second); }

// Colour values handed to addTrack. VisibilityChangesAreStoredAndOneTrackStaysShown expects pure
// red pixels where a RedT track is drawn.
constexpr int32_t RedT = 0x0000FF;
constexpr int32_t BlueT = 0xFF0000;
constexpr int32_t GreenT = 0x008000;

// The debug lines of the automatic scaling: one per auto-scaled visible track and scaling.
class ScalingLines {
public:
    // Starts each instance with an empty store, because the store is static and may still hold
    // lines from an earlier instance.
    ScalingLines()
    {
        lines().clear();
        // Without this rule the debug messages of the category are filtered out before any handler
        // sees them.
        QLoggingCategory::setFilterRules(QStringLiteral("zemt.diagram.debug=true"));
        // The previous handler is kept so that the destructor can put it back.
        m_previous = qInstallMessageHandler(&ScalingLines::handler);
    }
    ~ScalingLines()
    {
        // Restores the handler first, then clears the filter rules, so debug output after the
        // instance ends goes back to the normal path.
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    int count() const { return int(lines().size()); }
    void clear() { lines().clear(); }

private:
    // A function-local static, because the handler is a plain function pointer with no object to
    // reach; every instance shares this one list.
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Only debug messages of the "zemt.diagram" category whose text starts with "Min/Max" are
        // kept. All other messages are dropped here and are not passed on to the previous handler.
        if (type == QtDebugMsg && QLatin1String(context.category) == QLatin1String("zemt.diagram")
            && message.startsWith(QLatin1String("Min/Max")))
            lines().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

// Owns one diagram form plus everything it links to. The fields are declared so that the form is
// destroyed before the cache, the dialogs and the map form it points into.
class DiagramWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A full copy of the global format record; TearDown writes it back after the form is gone.
        saved = FormatSettings();
        // Fixed separator and formats, so texts such as "Set date to 15.03.2023 08:00:00" and
        // "Radon: 100.00Bq/m³" do not depend on the machine.
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
        cache.BusyTimeoutMs = 200;
        // The cache file goes into the test folder; the assert makes sure the path was taken
        // before any test relies on it.
        cache.SetConfigPath(env.path(QStringLiteral("conf")));
        ASSERT_FALSE(cache.GetConfigPath().isEmpty());
        // Settings and styles in the cache are keyed by this module ID. The name and configuration
        // also give the save dialog's preset name "Cellar-4711-Radon".
        config.ZEMT_ModuleID.DeviceType = 2;
        config.ZEMT_ModuleID.DeviceNumber = 4711;
        config.ZEMT_ModuleInfo.ModuleName = QStringLiteral("Cellar");
        config.ZEMT_ModuleInfo.ConfigurationName = QStringLiteral("Radon");

        // The map form takes ownership of the view. The raw pointer stays valid for as long as
        // mapForm lives, and tests read markers, bounds and calls through it.
        auto view = std::make_unique<RecordingMapView>();
        map = view.get();
        // The map form must exist before makeForm, since its pointer goes into the links.
        mapForm = std::make_unique<TGoogleMapsForm>(std::move(view));
        makeForm();
    }
    // The window (again), with the format record as it stands now.
    void makeForm()
    {
        // The old window is destroyed before the new one is built, so two forms never share the
        // cache and dialogs at the same time.
        form.reset();
        TDiagramForm::TLinks links;
        // Every link points at a fixture member; the form uses these objects and owns none of
        // them.
        links.StyleConfig = &cache;
        links.TrackStyleDialog = &styleDialog;
        links.GoogleMapsForm = mapForm.get();
        links.FormApiKeySetup = &keySetup;
        form = std::make_unique<TDiagramForm>(nullptr, links);
    }
    void TearDown() override
    {
        // The form goes first, while the format record it was built with is still in place.
        form.reset();
        FormatSettings() = saved;
    }

    // Three parts of four values every 10 minutes: 08:00-08:30, 10:00-10:30, 12:00-12:30.
    PTrack threePartTrack(const QString& name, int32_t color, double base)
    {
        // Values are base + hour + m/10: with base 0 the parts hold 8 to 11, 10 to 13 and 12 to
        // 15. The gaps of an hour and a half between them make three parts.
        PTrack t = tracks.addTrack(name, QStringLiteral("Bq/m³"), color);
        for (int hour : {8, 10, 12})
            for (int m = 0; m <= 30; m += 10)
                tracks.addValue(t, at(hour, m), base + hour + m / 10.0, 5);
        return t;
    }
    // One part: 08:00 to 12:30, every 10 minutes.
    PTrack onePartTrack(const QString& name, int32_t color, double base)
    {
        // 28 values, 08:00 plus k times 10 minutes, so the last one is at 12:30. With base 20 the
        // values run from 20 to 47, and with base 50 from 50 to 77.
        PTrack t = tracks.addTrack(name, QStringLiteral("°C"), color, 1);
        for (int k = 0; k <= 27; ++k)
            tracks.addValue(t, at(8, 0) + k * EncodeTime(0, 10, 0), base + k, 5);
        return t;
    }
    // The tracks' styles as the data file reader leaves them in the cache.
    void storeStyles()
    {
        // Walks the singly linked list through NextTrackPtr until it reaches null.
        for (PTrack t = tracks.root(); t; t = t->NextTrackPtr)
            cache.setStyle(config.ZEMT_ModuleID, t, t->Style);
    }
    void show()
    {
        form->ShowGraphic(&config, tracks.root());
        // Drains the events that ShowGraphic posted, so layout and painting are done before the
        // test looks.
        settle();
    }
    static void settle()
    {
        // Three passes, so that events posted while handling earlier ones, such as a repaint after
        // a resize, are delivered too.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // A control of the window, found as a test finds it: by its name.
    template <typename T> T* control(const char* name) const
    {
        // Searches all descendants by object name. A missing control is recorded as a failure and
        // null is returned.
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QListWidget* list() const { return control<QListWidget>("TrackSelectionCheckListBox"); }
    void clickEntry(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QListWidgetItem* item = list()->item(row);
        ASSERT_NE(item, nullptr);
        // The item rectangle is in viewport coordinates, so the click goes to the viewport and not
        // to the list widget itself.
        QTest::mouseClick(list()->viewport(), button, Qt::NoModifier, list()->visualItemRect(item).center());
    }
    // A click on a check box's mark (the box answers clicks on its mark and its text only).
    static void clickBox(QCheckBox* box)
    {
        // x = 8 lands on the indicator at the box's left edge. A click on empty space to the right
        // of the text would not toggle the box.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    }
    // The check mark of an entry changed as a click on its box changes it.
    void setCheck(int row, bool checked) { list()->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked); }
    bool isChecked(int row) const { return list()->item(row)->checkState() == Qt::Checked; }
    static TDateTime picked(const QDateEdit* date, const QTimeEdit* time)
    {
        // The picker's day number plus the elapsed part of its day, so 15.03.2023 with 12:30 gives
        // Day0 plus 12.5/24.
        return QDateToDayNumber(date->date()) + time->time().msecsSinceStartOfDay() / MSecsPerDay;
    }
    TDateTime fromPickers() const
    {
        return picked(control<QDateEdit>("DateFromPicker"), control<QTimeEdit>("TimeFromPicker"));
    }
    TDateTime toPickers() const
    {
        return picked(control<QDateEdit>("DateToPicker"), control<QTimeEdit>("TimeToPicker"));
    }
    // Reads the style back from the cache rather than from the track, which shows what the form
    // actually stored.
    TTrackStyle storedStyle(PTrack t) { return cache.getStyle(config.ZEMT_ModuleID, t, false); }

    // The format record as it was before SetUp changed it.
    TFormatSettings saved;
    TestEnvironment env;
    // The per-instrument options and track styles. The form and styleDialog point into it, and
    // DiagramOfADataFile also makes it the global DMStyleConfig.
    TDMStyleConfig cache;
    ScriptedPrompts prompts;
    TrackListBuilder tracks;
    TZEMT_Configuration config;
    RecordingMapView* map = nullptr;
    std::unique_ptr<TGoogleMapsForm> mapForm;
    TFormApiKeySetup keySetup;
    // Built on the same cache as the form, so styles confirmed in the dialog end up where
    // storedStyle reads them.
    TTrackStyleDialog styleDialog{nullptr, &cache};
    // Declared last, so it is destroyed before every member it links to, even if TearDown has not
    // run.
    std::unique_ptr<TDiagramForm> form;
};

// ---------------------------------------------------------------------------------------------------------
// Per-instrument options

TEST_F(DiagramWindow, AnInstrumentNeverSeenGetsBothGridsAndTheWhiteSheetStored)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    // The precondition: before the first show nothing is stored for this module.
    ASSERT_FALSE(cache.getSettings(config.ZEMT_ModuleID, false).Valid);
    show();

    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(control<QCheckBox>("TimeGridCheckBox")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("ValueGridCheckBox")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("BlackBackgroundCheckBox")->isChecked());
    EXPECT_TRUE(form->State.TimeGrid);
    EXPECT_TRUE(form->State.ValueGrid);
    EXPECT_EQ(form->State.BackgroundColor, QColor(Qt::white));
    EXPECT_EQ(form->State.LabelColor, QColor(Qt::black));

    // Stored in the cache file: another cache on the same folder reads them.
    TDMStyleConfig other;
    other.SetConfigPath(cache.GetConfigPath());
    const RSettings s = other.getSettings(config.ZEMT_ModuleID, false);
    EXPECT_TRUE(s.Valid);
    EXPECT_TRUE(s.GridTime);
    EXPECT_TRUE(s.GridValues);
    EXPECT_FALSE(s.BlackSheet);
    // The cache file name comes from TDMStyleConfig itself, so the test follows any change of that
    // name.
    EXPECT_TRUE(QFile::exists(QDir(cache.GetConfigPath()).filePath(TDMStyleConfig::CacheFileName)));
}

TEST_F(DiagramWindow, AKnownInstrumentGetsItsStoredOptionsBack)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    struct Case {
        const char* name;
        bool gridTime, gridValues, blackSheet;
    };
    // The four cases cover each option on its own and both all-off and all-on, so no option can be
    // read from another.
    const Case cases[] = {
        {"nothing on", false, false, false},
        {"time grid on a black sheet", true, false, true},
        {"value grid only", false, true, false},
        {"everything on", true, true, true},
    };
    for (const Case& c : cases) {
        RSettings stored;
        stored.GridTime = c.gridTime;
        stored.GridValues = c.gridValues;
        stored.BlackSheet = c.blackSheet;
        // The stored options must win over the defaults on every new ShowGraphic of the same
        // module.
        cache.setSettings(config.ZEMT_ModuleID, stored);
        form->ShowGraphic(&config, tracks.root());
        EXPECT_EQ(control<QCheckBox>("TimeGridCheckBox")->isChecked(), c.gridTime) << c.name;
        EXPECT_EQ(control<QCheckBox>("ValueGridCheckBox")->isChecked(), c.gridValues) << c.name;
        EXPECT_EQ(control<QCheckBox>("BlackBackgroundCheckBox")->isChecked(), c.blackSheet) << c.name;
        EXPECT_EQ(form->State.TimeGrid, c.gridTime) << c.name;
        EXPECT_EQ(form->State.ValueGrid, c.gridValues) << c.name;
        // The black sheet decides two colours: black background with white labels, or white
        // background with black labels.
        EXPECT_EQ(form->State.BackgroundColor, c.blackSheet ? QColor(Qt::black) : QColor(Qt::white)) << c.name;
        EXPECT_EQ(form->State.LabelColor, c.blackSheet ? QColor(Qt::white) : QColor(Qt::black)) << c.name;
        // Showing them does not store anything else.
        const RSettings after = cache.getSettings(config.ZEMT_ModuleID, false);
        EXPECT_EQ(after.GridTime, c.gridTime) << c.name;
        EXPECT_EQ(after.BlackSheet, c.blackSheet) << c.name;
    }
}

TEST_F(DiagramWindow, OptionsClickedByTheUserAreStoredAndPainted)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    show();
    // The paint count before the clicks; the clicks must cause at least one more paint.
    const int paints = control<TDiagramPaintBox>("DiagramPaintBox")->PaintCount();

    clickBox(control<QCheckBox>("TimeGridCheckBox"));
    clickBox(control<QCheckBox>("BlackBackgroundCheckBox"));
    settle();
    EXPECT_FALSE(form->State.TimeGrid);
    EXPECT_TRUE(form->State.ValueGrid);
    EXPECT_EQ(form->State.BackgroundColor, QColor(Qt::black));
    EXPECT_EQ(form->State.LabelColor, QColor(Qt::white));
    // The form must repaint on its own after an option changes, without the test asking for it.
    EXPECT_GT(control<TDiagramPaintBox>("DiagramPaintBox")->PaintCount(), paints);
    const QImage& picture = control<TDiagramPaintBox>("DiagramPaintBox")->Picture();
    // The point at mid-width, 20 pixels from the top, is expected to be plain background.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 20), QColor(Qt::black));

    // Read back with no settle in between: the option is expected to be written to the cache file
    // as the click is handled.
    clickBox(control<QCheckBox>("ValueGridCheckBox"));
    TDMStyleConfig other;
    other.SetConfigPath(cache.GetConfigPath());
    RSettings s = other.getSettings(config.ZEMT_ModuleID, false);
    EXPECT_FALSE(s.GridTime);
    EXPECT_FALSE(s.GridValues);
    EXPECT_TRUE(s.BlackSheet);

    // Back to white.
    clickBox(control<QCheckBox>("BlackBackgroundCheckBox"));
    settle();
    EXPECT_EQ(form->State.BackgroundColor, QColor(Qt::white));
    EXPECT_FALSE(other.getSettings(config.ZEMT_ModuleID, false).BlackSheet);
    // Fetches the picture again, since the repaint may have replaced it; only its width is taken
    // from the earlier reference.
    EXPECT_EQ(control<TDiagramPaintBox>("DiagramPaintBox")->Picture().pixelColor(picture.width() / 2, 20),
              QColor(Qt::white));
}

// ---------------------------------------------------------------------------------------------------------
// The track list

TEST_F(DiagramWindow, EntriesMirrorTheTracksAndTheirVisibility)
{
    PTrack a = threePartTrack(QStringLiteral("Radon"), RedT, 0);
    PTrack b = onePartTrack(QStringLiteral("Temperature"), BlueT, 20);
    // Both flags are cleared, as the data file reader leaves a hidden track; the first entry's
    // check mark must follow them.
    b->Visible = b->Style.Visible = false;
    show();
    ASSERT_EQ(list()->count(), 2);
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("Radon"));
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral("Temperature"));
    EXPECT_TRUE(isChecked(0));
    EXPECT_FALSE(isChecked(1));
    ASSERT_EQ(form->State.TrackEntries.size(), 2u);
    EXPECT_EQ(form->State.TrackEntries[0]->Track, a);
    EXPECT_EQ(form->State.TrackEntries[1]->Track, b);
    // Before any click the cursor is on the first track, its name is copied into the header, no
    // entry counts as handled (-1) and the part bar is off.
    EXPECT_EQ(form->State.CursorTrackIndex, 0);
    EXPECT_EQ(form->State.SelectedTrackHeader.TrackValue, QStringLiteral("Radon"));
    EXPECT_EQ(form->State.lastSelected, -1);
    EXPECT_FALSE(control<QSlider>("TimeSelectBar")->isEnabled());
    EXPECT_TRUE(form->State.DiagramTitle.isEmpty());
}

TEST_F(DiagramWindow, VisibilityChangesAreStoredAndOneTrackStaysShown)
{
    PTrack a = threePartTrack(QStringLiteral("Radon"), RedT, 0);
    PTrack b = onePartTrack(QStringLiteral("Temperature"), BlueT, 20);
    storeStyles();
    show();

    // Hiding a track updates the track, its style and the cached style all at once.
    setCheck(1, false);
    EXPECT_FALSE(b->Visible);
    EXPECT_FALSE(b->Style.Visible);
    EXPECT_FALSE(storedStyle(b).Visible);

    // Unchecking the only checked entry checks it again: the track stays drawn, and stored as shown.
    setCheck(0, false);
    EXPECT_TRUE(isChecked(0));
    EXPECT_TRUE(a->Visible);
    EXPECT_TRUE(a->Style.Visible);
    EXPECT_TRUE(storedStyle(a).Visible);
    settle();
    const QImage& picture = control<TDiagramPaintBox>("DiagramPaintBox")->Picture();
    // Counts pure red pixels over the whole picture; more than 100 means the kept track is really
    // drawn, not only marked visible.
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            red += picture.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
    EXPECT_GT(red, 100);

    // Checked again: visible, stored, scaled to the period.
    b->Style.AutoScale = true;
    b->Style.ScaleMinimum = -1000;
    setCheck(1, true);
    EXPECT_TRUE(b->Visible);
    EXPECT_TRUE(b->Style.Visible);
    EXPECT_TRUE(storedStyle(b).Visible);
    EXPECT_EQ(b->Style.ScaleMinimum, 20);
    EXPECT_EQ(b->Style.ScaleMaximum, 47);
}

TEST_F(DiagramWindow, ShowAllAndHideAll)
{
    PTrack tracksShown[3] = {threePartTrack(QStringLiteral("Radon"), RedT, 0),
                             onePartTrack(QStringLiteral("Temperature"), BlueT, 20),
                             onePartTrack(QStringLiteral("Humidity"), GreenT, 50)};
    storeStyles();
    show();

    // Without a selection "Hide all" keeps the first.
    QTest::mouseClick(control<QPushButton>("HideAllButton"), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(isChecked(i), i == 0) << "entry " << i;
        EXPECT_EQ(tracksShown[i]->Visible, i == 0) << "entry " << i;
        EXPECT_EQ(tracksShown[i]->Style.Visible, i == 0) << "entry " << i;
        EXPECT_EQ(storedStyle(tracksShown[i]).Visible, i == 0) << "entry " << i;
    }

    // "Show all" shows every track again, fitting the ones hidden so far to the period.
    tracksShown[2]->Style.AutoScale = true;
    tracksShown[2]->Style.ScaleMaximum = 1000;
    QTest::mouseClick(control<QPushButton>("ShowAllButton"), Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(isChecked(i)) << "entry " << i;
        EXPECT_TRUE(tracksShown[i]->Visible) << "entry " << i;
        EXPECT_TRUE(storedStyle(tracksShown[i]).Visible) << "entry " << i;
    }
    EXPECT_EQ(tracksShown[2]->Style.ScaleMaximum, 77);

    // With a selection "Hide all" keeps the selected one.
    clickEntry(2);
    QTest::mouseClick(control<QPushButton>("HideAllButton"), Qt::LeftButton);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(isChecked(i), i == 2) << "entry " << i;
}

TEST_F(DiagramWindow, RightClickThenLeftClickOnTheSameEntryLeavesTheCursorTrack)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    onePartTrack(QStringLiteral("Temperature"), BlueT, 20);
    onePartTrack(QStringLiteral("Humidity"), GreenT, 50);
    show();

    // A right click records the entry as the last handled one (lastSelected) but leaves the cursor
    // on track 0.
    clickEntry(1, Qt::RightButton);
    EXPECT_EQ(form->State.lastSelected, 1);
    EXPECT_EQ(form->State.CursorTrackIndex, 0);
    // A left click directly after a right click on the same entry does not move the cursor track.
    clickEntry(1, Qt::LeftButton);
    EXPECT_EQ(form->State.CursorTrackIndex, 0);
    EXPECT_EQ(form->State.SelectedTrackHeader.TrackValue, QStringLiteral("Radon"));

    // Once another entry has been handled, a left click takes.
    clickEntry(2, Qt::LeftButton);
    EXPECT_EQ(form->State.CursorTrackIndex, 2);
    clickEntry(1, Qt::LeftButton);
    EXPECT_EQ(form->State.CursorTrackIndex, 1);
    EXPECT_EQ(form->State.SelectedTrackHeader.TrackValue, QStringLiteral("Temperature"));

    // A key released in the list counts as a left click on the entry it moved to.
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(form->State.CursorTrackIndex, 2);
}

// Return, typed as the window system hands it, on a track opens its style dialog as a double click does; the
// arrow keys alone open nothing.
TEST_F(DiagramWindow, ReturnOnATrackOpensItsStyleDialog)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    threePartTrack(QStringLiteral("Thoron"), RedT, 1);
    storeStyles();
    show();
    // The window is made active and the list gets the focus, so the typed keys reach the list.
    QApplication::setActiveWindow(form.get());
    list()->setFocus(Qt::TabFocusReason);
    list()->setCurrentRow(0);
    ModalDriver modals;
    // The handler rejects the first modal window that opens and fails if that window is not a
    // style dialog.
    modals.then([](QWidget* window) {
        auto* d = qobject_cast<TTrackStyleDialog*>(window);
        ASSERT_NE(d, nullptr);
        d->reject();
    });
    // The down arrow must only move the row. A pending count of 1 shows that the handler has not
    // been used yet.
    TypeKey(form.get(), Qt::Key_Down);
    settle();
    EXPECT_EQ(modals.pending(), 1) << "an arrow key opened a dialog";
    TypeKey(form.get(), Qt::Key_Return);
    settle();
    // Return opened exactly one style dialog; the row is 1 because of the earlier down arrow.
    EXPECT_EQ(modals.handled, QStringList{QStringLiteral("TrackStyleDialog")});
    EXPECT_EQ(list()->currentRow(), 1);
}

TEST_F(DiagramWindow, TheStyleDialogOpensOnADoubleClickAndAConfirmedStyleRescales)
{
    PTrack a = threePartTrack(QStringLiteral("Radon"), RedT, 0);
    storeStyles();
    show();
    // Period 10:00 to 12:10: means 10 to 13, then 12 and 13.
    form->SetSelectedStartTime(at(10, 0));
    form->SetSelectedEndTime(at(12, 10));
    ASSERT_FALSE(a->Style.AutoScale);

    // The click makes the entry the selected one before the double clicks.
    clickEntry(0);
    settle();
    {
        ModalDriver modals;
        modals.then([](QWidget* window) {
            auto* d = qobject_cast<TTrackStyleDialog*>(window);
            ASSERT_NE(d, nullptr);
            // Cancel must leave the style as the builder set it, a scale of -100 to 100.
            QTest::mouseClick(d->CancelButton, Qt::LeftButton);
        });
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list()->visualItemRect(list()->item(0)).center());
        settle();
        EXPECT_EQ(modals.handled, QStringList{QStringLiteral("TrackStyleDialog")});
        EXPECT_EQ(a->Style.ScaleMinimum, -100);
        EXPECT_EQ(a->Style.ScaleMaximum, 100);
    }
    {
        ModalDriver modals;
        modals.then([](QWidget* window) {
            auto* d = qobject_cast<TTrackStyleDialog*>(window);
            ASSERT_NE(d, nullptr);
            // Auto scaling is switched on in the dialog and confirmed. The period holds the values
            // 10 to 13 of the second part and 12 and 13 of the third, so the scale becomes 10 to
            // 13.
            d->AutoScaleCheckBox->setChecked(true);
            QTest::mouseClick(d->OKButton, Qt::LeftButton);
        });
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           list()->visualItemRect(list()->item(0)).center());
        settle();
        EXPECT_EQ(modals.handled, QStringList{QStringLiteral("TrackStyleDialog")});
    }
    EXPECT_TRUE(a->Style.AutoScale);
    EXPECT_EQ(a->Style.ScaleMinimum, 10);
    EXPECT_EQ(a->Style.ScaleMaximum, 13);
    // The confirmed style is also written to the cache, not only kept on the track.
    EXPECT_TRUE(storedStyle(a).AutoScale);
}

TEST_F(DiagramWindow, TranslatedTrackTexts)
{
    const QString catalog = env.path(QStringLiteral("catalog.i18n"));
    QFile file(catalog);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A tab-separated catalog written into the test folder, with a row for the track name and one
    // for the unit.
    file.write("cultures\ten-US\tde-DE\n*\tTemperature\t\tTemperatur\n*\tdegrees\t\tGrad\n");
    file.close();
    Localizer& localizer = Localizer::createShared();
    ASSERT_TRUE(localizer.load(catalog));
    // Selects the second culture of the catalog for the texts the form translates.
    localizer.setCurrentCultureIndex(1);
    PTrack t = tracks.addTrack(QStringLiteral("Temperature"), QStringLiteral("degrees"), RedT);
    tracks.addValue(t, at(8, 0), 1);
    tracks.addValue(t, at(8, 10), 2);
    show();
    // The shared localizer is destroyed before the checks: the translation must already be written
    // into the track and the list entry.
    Localizer::destroyShared();
    EXPECT_EQ(t->TrackValue, QStringLiteral("Temperatur"));
    EXPECT_EQ(t->TrackUnit, QStringLiteral("Grad"));
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("Temperatur"));
}

// ---------------------------------------------------------------------------------------------------------
// The period

TEST_F(DiagramWindow, TheShownPeriodStartsAsTheSpanOfAllValues)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    // A second track extends the span to 14:15:30, and the empty track adds nothing to the span
    // but still gets its own entry (three in all).
    PTrack late = tracks.addTrack(QStringLiteral("Late"), QStringLiteral("x"), BlueT);
    tracks.addValue(late, at(13, 0), 1);
    tracks.addValue(late, at(14, 15, 30), 2);
    tracks.addTrack(QStringLiteral("Empty"), QStringLiteral("x"), GreenT);
    show();
    EXPECT_EQ(form->State.GlobalStartTime, at(8, 0));
    EXPECT_EQ(form->State.GlobalEndTime, at(14, 15, 30));
    EXPECT_EQ(form->State.SelectedStartTime, at(8, 0));
    EXPECT_EQ(form->State.SelectedEndTime, at(14, 15, 30));
    EXPECT_EQ(fromPickers(), at(8, 0));
    EXPECT_EQ(toPickers(), at(14, 15, 30));
    // The pickers are limited to the data's days; here both ends fall on Day0.
    EXPECT_EQ(control<QDateEdit>("DateFromPicker")->minimumDate(), QDate(2023, 3, 15));
    EXPECT_EQ(control<QDateEdit>("DateToPicker")->maximumDate(), QDate(2023, 3, 15));
    EXPECT_EQ(list()->count(), 3);
}

TEST_F(DiagramWindow, DataAtOneInstantIsShownOverTwoMinutes)
{
    struct Case {
        const char* name;
        TDateTime instant;
        TDateTime start, end;
    };
    // A single instant is widened by one minute each way, two minutes in all, which is 2/1440 of a
    // day.
    const Case cases[] = {
        {"mid-morning", at(9, 30), at(9, 29), at(9, 31)},
        // The widened span reaches into the day before: the pickers can show it.
        {"half a minute after midnight", at(0, 0, 30), Day0 - 1 + EncodeTime(23, 59, 30), at(0, 1, 30)},
    };
    for (const Case& c : cases) {
        TrackListBuilder oneInstant;
        PTrack a = oneInstant.addTrack(QStringLiteral("A"), QStringLiteral("x"), RedT);
        PTrack b = oneInstant.addTrack(QStringLiteral("B"), QStringLiteral("x"), BlueT);
        oneInstant.addValue(a, c.instant, 5);
        oneInstant.addValue(b, c.instant, 6);
        form->ShowGraphic(&config, oneInstant.root());
        EXPECT_NEAR(form->State.GlobalStartTime, c.start, 1e-9) << c.name;
        EXPECT_NEAR(form->State.GlobalEndTime, c.end, 1e-9) << c.name;
        EXPECT_NEAR(form->State.SelectedEndTime - form->State.SelectedStartTime, 2.0 / 1440, 1e-9) << c.name;
        // The pickers hold whole milliseconds, so they are compared with a looser tolerance than
        // the state.
        EXPECT_NEAR(fromPickers(), c.start, 1e-8) << c.name;
        EXPECT_NEAR(toPickers(), c.end, 1e-8) << c.name;
        // The list is forgotten before oneInstant goes out of scope at the end of the loop body
        // and releases its tracks.
        form->ForgetTrackList();
    }
}

TEST_F(DiagramWindow, AnEndBeforeTheStartIsSwappedWhileThePickersShowTheChoice)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    show();
    // The start moves to 11:00 and the end stays at the end of the data, 12:30.
    control<QTimeEdit>("TimeFromPicker")->setTime(QTime(11, 0));
    EXPECT_EQ(form->State.SelectedStartTime, at(11, 0));
    EXPECT_EQ(form->State.SelectedEndTime, at(12, 30));
    // An end of 09:00 lies before the 11:00 start, so the state holds 09:00 to 11:00, while each
    // picker keeps the time that was set in it.
    control<QTimeEdit>("TimeToPicker")->setTime(QTime(9, 0));
    EXPECT_EQ(form->State.SelectedStartTime, at(9, 0));
    EXPECT_EQ(form->State.SelectedEndTime, at(11, 0));
    EXPECT_EQ(control<QTimeEdit>("TimeFromPicker")->time(), QTime(11, 0));
    EXPECT_EQ(control<QTimeEdit>("TimeToPicker")->time(), QTime(9, 0));
}

TEST_F(DiagramWindow, PopupEntriesAndTheLabelsSetThePeriod)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    show();
    // Each popup has three entries: the data's bound at that end, a separator, and all data.
    ASSERT_EQ(control<QMenu>("PopupMinDate")->actions().size(), 3);
    ASSERT_EQ(control<QMenu>("PopupMaxDate")->actions().size(), 3);
    // The times are written with the fixed format set in SetUp.
    EXPECT_EQ(control<QMenu>("PopupMinDate")->actions()[0]->text(), QStringLiteral("Set date to 15.03.2023 08:00:00"));
    EXPECT_EQ(control<QMenu>("PopupMaxDate")->actions()[0]->text(), QStringLiteral("Set date to 15.03.2023 12:30:00"));
    EXPECT_TRUE(control<QMenu>("PopupMinDate")->actions()[1]->isSeparator());
    const QString all = QStringLiteral("All data: 15.03.2023 08:00:00 to 15.03.2023 12:30:00");
    EXPECT_EQ(control<QMenu>("PopupMinDate")->actions()[2]->text(), all);
    EXPECT_EQ(control<QMenu>("PopupMaxDate")->actions()[2]->text(), all);

    // The popups belong to the pickers of their end of the period.
    struct Popup {
        QWidget* picker;
        QMenu* menu;
    };
    QMenu* const minMenu = control<QMenu>("PopupMinDate");
    QMenu* const maxMenu = control<QMenu>("PopupMaxDate");
    const Popup popups[] = {{control<QDateEdit>("DateFromPicker"), minMenu},
                            {control<QTimeEdit>("TimeFromPicker"), minMenu},
                            {control<QDateEdit>("DateToPicker"), maxMenu},
                            {control<QTimeEdit>("TimeToPicker"), maxMenu}};
    for (const Popup& p : popups) {
        // The context menu event goes to the picker's inner line edit, where a right click on the
        // field would land.
        QWidget* edit = p.picker->findChild<QLineEdit*>();
        if (!edit) {
            ADD_FAILURE() << "no text field in " << p.picker->objectName().toStdString();
            continue;
        }
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit, &event);
        EXPECT_TRUE(p.menu->isVisible()) << p.picker->objectName().toStdString();
        // Only the popup of the picker's own end may open.
        EXPECT_FALSE((p.menu == minMenu ? maxMenu : minMenu)->isVisible())
            << p.picker->objectName().toStdString();
        // The menu is hidden so that the next picker starts with both menus closed.
        p.menu->hide();
    }

    control<QTimeEdit>("TimeFromPicker")->setTime(QTime(10, 0));
    control<QTimeEdit>("TimeToPicker")->setTime(QTime(11, 0));
    // The end popup's first entry sets only the end, to the data's last value at 12:30; the start
    // stays at 10:00.
    control<QMenu>("PopupMaxDate")->actions()[0]->trigger();
    EXPECT_EQ(form->State.SelectedStartTime, at(10, 0));
    EXPECT_EQ(form->State.SelectedEndTime, at(12, 30));
    control<QMenu>("PopupMinDate")->actions()[0]->trigger();
    EXPECT_EQ(form->State.SelectedStartTime, at(8, 0));

    control<QTimeEdit>("TimeFromPicker")->setTime(QTime(10, 0));
    control<QTimeEdit>("TimeToPicker")->setTime(QTime(11, 0));
    // "All data" sets both ends and the pickers together.
    control<QMenu>("PopupMinDate")->actions()[2]->trigger();
    EXPECT_EQ(form->State.SelectedStartTime, at(8, 0));
    EXPECT_EQ(form->State.SelectedEndTime, at(12, 30));
    EXPECT_EQ(toPickers(), at(12, 30));

    control<QTimeEdit>("TimeFromPicker")->setTime(QTime(10, 0));
    control<QTimeEdit>("TimeToPicker")->setTime(QTime(11, 0));
    // A click on a label sets only its own end to the data's bound, and its picker follows.
    QTest::mouseClick(control<QLabel>("DataFromLabel"), Qt::LeftButton);
    EXPECT_EQ(form->State.SelectedStartTime, at(8, 0));
    EXPECT_EQ(fromPickers(), at(8, 0));
    EXPECT_EQ(form->State.SelectedEndTime, at(11, 0));
    QTest::mouseClick(control<QLabel>("DataToLabel"), Qt::LeftButton);
    EXPECT_EQ(form->State.SelectedEndTime, at(12, 30));
    EXPECT_EQ(toPickers(), at(12, 30));
}

TEST_F(DiagramWindow, ThePartBarFollowsTheSelectedTrack)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    onePartTrack(QStringLiteral("Temperature"), BlueT, 20);
    show();
    // Before any entry is clicked the bar is hidden.
    EXPECT_TRUE(control<QSlider>("TimeSelectBar")->isHidden());

    // One part: the bar stays off.
    clickEntry(1);
    EXPECT_FALSE(control<QSlider>("TimeSelectBar")->isEnabled());
    EXPECT_TRUE(control<QSlider>("TimeSelectBar")->isHidden());

    // Three parts: 0 to 3, shown under the diagram.
    clickEntry(0);
    // Three parts give positions 0 to 3, and the bar sits directly below the paint box.
    ASSERT_TRUE(control<QSlider>("TimeSelectBar")->isEnabled());
    EXPECT_FALSE(control<QSlider>("TimeSelectBar")->isHidden());
    EXPECT_EQ(control<QSlider>("TimeSelectBar")->minimum(), 0);
    EXPECT_EQ(control<QSlider>("TimeSelectBar")->maximum(), 3);
    EXPECT_EQ(control<QSlider>("TimeSelectBar")->y(), control<TDiagramPaintBox>("DiagramPaintBox")->height());

    struct Case {
        int position;
        TDateTime start, end;
    };
    // Position 0 is the whole span, and 1 to 3 are the parts in time order; the positions are
    // visited out of order so that each one is set from another.
    const Case cases[] = {{2, at(10, 0), at(10, 30)}, {1, at(8, 0), at(8, 30)}, {3, at(12, 0), at(12, 30)},
                          {0, at(8, 0), at(12, 30)}};
    for (const Case& c : cases) {
        control<QSlider>("TimeSelectBar")->setValue(c.position);
        EXPECT_EQ(form->State.SelectedStartTime, c.start) << "position " << c.position;
        EXPECT_EQ(form->State.SelectedEndTime, c.end) << "position " << c.position;
        EXPECT_EQ(fromPickers(), c.start) << "position " << c.position;
        EXPECT_EQ(toPickers(), c.end) << "position " << c.position;
    }

    // An unchecked track gets no bar either; the bar stays in its place, switched off.
    clickEntry(1);
    setCheck(0, false);
    clickEntry(0);
    EXPECT_FALSE(control<QSlider>("TimeSelectBar")->isEnabled());
}

TEST_F(DiagramWindow, APartAfterTheFirstTrackEndsIsShownWhole)
{
    // This track ends at 08:30, long before the Radon track's last part starts.
    PTrack early = tracks.addTrack(QStringLiteral("Early"), QStringLiteral("x"), BlueT);
    for (int m = 0; m <= 30; m += 10)
        tracks.addValue(early, at(8, m), m);
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    show();
    clickEntry(1);
    ASSERT_EQ(control<QSlider>("TimeSelectBar")->maximum(), 3);
    // The third part of the second track is selected in full, 12:00 to 12:30, and not cut at the
    // end of the first track.
    control<QSlider>("TimeSelectBar")->setValue(3);
    EXPECT_EQ(form->State.SelectedStartTime, at(12, 0));
    EXPECT_EQ(form->State.SelectedEndTime, at(12, 30));
}

TEST_F(DiagramWindow, ThePickersSetByTheProgramScaleAndPaintOnce)
{
    PTrack a = threePartTrack(QStringLiteral("Radon"), RedT, 0);
    PTrack b = onePartTrack(QStringLiteral("Temperature"), BlueT, 20);
    // Both tracks auto-scale, so every period change writes one scaling line per track.
    a->Style.AutoScale = b->Style.AutoScale = true;
    show();
    // Installed after show, so the scaling done while showing is not counted.
    ScalingLines scaling;
    const int paints = control<TDiagramPaintBox>("DiagramPaintBox")->PaintCount();

    control<QTimeEdit>("TimeFromPicker")->setTime(QTime(10, 0));
    control<QTimeEdit>("TimeToPicker")->setTime(QTime(11, 0));
    // Two changes of the pickers times two tracks give four lines; the two changes together cause
    // one paint after settling.
    EXPECT_EQ(scaling.count(), 4) << "each change of the user's is one scaling of the two tracks";
    settle();
    EXPECT_EQ(control<TDiagramPaintBox>("DiagramPaintBox")->PaintCount(), paints + 1);

    struct Case {
        const char* name;
        std::function<void()> command;
    };
    // Each way the program sets the pickers must scale each track once (two lines) and paint once.
    const Case cases[] = {
        {"all data", [&] { form->ShowAllData(); }},
        {"part bar", [&] {
             // The click selects track 0 for the bar and may scale on its own, so those lines are
             // cleared before the bar moves.
             clickEntry(0);
             scaling.clear();
             control<QSlider>("TimeSelectBar")->setValue(2);
         }},
        {"popup entry", [&] { control<QMenu>("PopupMinDate")->actions()[2]->trigger(); }},
    };
    for (const Case& c : cases) {
        settle();
        scaling.clear();
        const int before = control<TDiagramPaintBox>("DiagramPaintBox")->PaintCount();
        c.command();
        EXPECT_EQ(scaling.count(), 2) << c.name;
        settle();
        EXPECT_EQ(control<TDiagramPaintBox>("DiagramPaintBox")->PaintCount(), before + 1) << c.name;
    }
    // The last case shows all data, so Radon's scale covers all of its values, 8 to 15.
    EXPECT_EQ(a->Style.ScaleMinimum, 8);
    EXPECT_EQ(a->Style.ScaleMaximum, 15);
}

// Typing into the period pickers works as in any date field: a click into a part of a picker selects
// it, the digits typed replace it and the next part, and the diagram shows the period typed.
TEST_F(DiagramWindow, APeriodTypedIntoThePickersIsShown)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    show();
    // A click between the first two characters a picker shows (into its first part), then the keys.
    auto type = [this](const char* picker, const QString& keys) {
        // The pickers are looked up as their common base class; a picker without an inner line
        // edit stops the lambda with a failure.
        auto* field = control<QDateTimeEdit>(picker);
        auto* edit = field ? field->findChild<QLineEdit*>() : nullptr;
        ASSERT_NE(edit, nullptr) << picker;
        const int y = edit->height() / 2;
        int x = 0;
        // Scans from the left edge for the first x whose cursor position is past the first
        // character, so the click lands inside the first section.
        while (x < edit->width() && edit->cursorPositionAt(QPoint(x, y)) < 1)
            ++x;
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        QTest::keyClicks(field, keys);
    };
    // "0915" fills hours and minutes; "114530" fills hours, minutes and seconds.
    type("TimeFromPicker", QStringLiteral("0915"));
    type("TimeToPicker", QStringLiteral("114530"));
    EXPECT_EQ(control<QTimeEdit>("TimeFromPicker")->time(), QTime(9, 15, 0));
    EXPECT_EQ(control<QTimeEdit>("TimeToPicker")->time(), QTime(11, 45, 30));
    EXPECT_NEAR(form->State.SelectedStartTime, at(9, 15), 1e-9);
    EXPECT_NEAR(form->State.SelectedEndTime, at(11, 45, 30), 1e-9);
}

// A locale that writes the halves of the day in its own words (Korean "오전" and "오후"): the time axis
// and the cursor's read-out write them as the period pickers show them, not as the English "AM" and
// "PM". The locale is made here, whatever the machine's.
TEST_F(DiagramWindow, TimesReadAsThePickersShowThem)
{
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    // The global format record takes the Korean locale; TearDown restores the saved one.
    LoadFormatSettingsFromLocale(korean);
    const QLocale saved;
    // The default locale must be set while makeForm builds the pickers, and it is reset right
    // after so that the rest of the process keeps its own.
    QLocale::setDefault(korean); // the pickers take the locale they are made in
    makeForm();
    QLocale::setDefault(saved);
    threePartTrack(QStringLiteral("Radon"), RedT, 0); // 08:00 to 12:30
    show();
    const QString morning = QString::fromUtf8("오전");
    const QString afternoon = QString::fromUtf8("오후");
    EXPECT_EQ(control<QTimeEdit>("TimeFromPicker")->text(), morning + QString::fromUtf8(" 8시 0분 0초"));
    EXPECT_EQ(control<QTimeEdit>("TimeToPicker")->text(), afternoon + QString::fromUtf8(" 12시 30분 0초"));
    // The diagram's time text must equal the picker's text for the same times, in both halves of
    // the day.
    EXPECT_EQ(DiagramTimeText(at(8, 0)), control<QTimeEdit>("TimeFromPicker")->text());
    EXPECT_EQ(DiagramTimeText(at(12, 30)), control<QTimeEdit>("TimeToPicker")->text());

    // The axis as it is painted: times of both halves of the day, in the locale's words. (Where a text
    // is cut into pieces depends on the fonts at hand: the pieces are read as one.)
    TextRecorder page(1200, 800);
    // The page records each drawn text. The texts are joined into one string, because one label
    // may be drawn in several pieces.
    form->PrintPage(page);
    const QString painted = TextsOf(page.texts).join(QString());
    EXPECT_TRUE(painted.contains(morning + QLatin1Char(' '))) << painted.toStdString();
    EXPECT_TRUE(painted.contains(afternoon + QLatin1Char(' '))) << painted.toStdString();
    EXPECT_FALSE(painted.contains(QLatin1String("AM")) || painted.contains(QLatin1String("PM"))) << painted.toStdString();

    // The cursor's read-out over the first column of the plot.
    settle();
    // A synchronous repaint lays out DiagramRect before it is used to place the cursor.
    form->DiagramPaintBox->repaint();
    const TPixelRect& plot = form->State.DiagramRect;
    // One pixel inside the plot's left edge, at mid-height, the cursor lies over the first time
    // column.
    form->MoveCursor(plot.Left + 1, (plot.Top + plot.Bottom) / 2);
    const TDiagramCursor& cursor = form->DiagramPaintBox->Cursor();
    ASSERT_TRUE(cursor.Visible);
    // value(1) gives an empty string when there is no second line, so the check fails instead of
    // reading past the end.
    EXPECT_TRUE(cursor.Lines.value(1).startsWith(morning + QLatin1Char(' '))) << cursor.Lines.value(1).toStdString();
    SaveScreenshot(form.get(), QStringLiteral("DiagramForm_Korean"));
}

// ---------------------------------------------------------------------------------------------------------
// The map

class DiagramMap : public DiagramWindow {
protected:
    // Radon at 08:00 to 08:30 with positions (one at 0, 0), temperature without.
    void SetUp() override
    {
        // The base fixture's window comes first; show() at the end displays both tracks.
        DiagramWindow::SetUp();
        radon = tracks.addTrack(QStringLiteral("Radon"), QStringLiteral("Bq/m³"), RedT);
        const double lat[] = {50.1, 50.2, 0, 50.4};
        const double lon[] = {12.1, 12.2, 0, 12.4};
        for (int k = 0; k < 4; ++k) {
            // Radon values 100, 112.25, 124.5 and 136.75 at 08:00, 08:10, 08:20 and 08:30.
            PTrackValue v = tracks.addValue(radon, at(8, 10 * k), 100 + k * 12.25);
            v->GlobalPosition.Lattitude = lat[k];
            v->GlobalPosition.Longitude = lon[k];
        }
        temperature = tracks.addTrack(QStringLiteral("Temperature"), QStringLiteral("°C"), BlueT);
        for (int k = 0; k < 4; ++k)
            tracks.addValue(temperature, at(8, 10 * k), 20 + k);
        show();
    }
    // Toggles the map box with a real click, which runs the form's click handling.
    void tick() { clickBox(control<QCheckBox>("MapViewCheckBox")); }
    PTrack radon = nullptr;
    PTrack temperature = nullptr;
};

TEST_F(DiagramMap, TickedShowsTheCursorTracksMarkersOfTheShownPeriod)
{
    // The end moves to 08:20, so the period holds the first three values. The one at 0, 0 gets no
    // marker, which leaves two.
    control<QTimeEdit>("TimeToPicker")->setTime(QTime(8, 20));
    tick();
    EXPECT_TRUE(control<QCheckBox>("MapViewCheckBox")->isChecked());
    EXPECT_TRUE(mapForm->isVisible());
    ASSERT_EQ(map->markers.size(), 2);
    // Titles are written with two decimals and the '.' separator from SetUp, with the unit
    // attached directly.
    EXPECT_EQ(map->markers[0].Title, QStringLiteral("Radon: 100.00Bq/m³"));
    EXPECT_EQ(map->markers[1].Title, QStringLiteral("Radon: 112.25Bq/m³"));
    EXPECT_EQ(map->markers[1].At, (MapCoordinate{50.2, 12.2}));
    ASSERT_TRUE(map->bounds.has_value());
    EXPECT_EQ(map->bounds->first, (MapCoordinate{50.1, 12.1}));
    EXPECT_EQ(map->bounds->second, (MapCoordinate{0, 0}));

    // A new cursor track replaces the markers: the temperature has no positions.
    clickEntry(1);
    EXPECT_TRUE(map->markers.isEmpty());
    EXPECT_EQ(map->calls.last(), QStringLiteral("bounds 0 0 0 0"));
    clickEntry(0);
    EXPECT_EQ(map->markers.size(), 2);

    // Unticked: the map goes away.
    tick();
    EXPECT_FALSE(control<QCheckBox>("MapViewCheckBox")->isChecked());
    EXPECT_FALSE(mapForm->isVisible());
}

TEST_F(DiagramMap, AMapClosedByTheUserUnticksTheBoxOnTheNextActivation)
{
    tick();
    ASSERT_TRUE(mapForm->isVisible());
    // With the map still open, activation keeps the box ticked.
    form->ActivateDiagramForm();
    EXPECT_TRUE(control<QCheckBox>("MapViewCheckBox")->isChecked());
    mapForm->close();
    // After the map was closed, the next activation unticks the box to match.
    form->ActivateDiagramForm();
    EXPECT_FALSE(control<QCheckBox>("MapViewCheckBox")->isChecked());
}

TEST_F(DiagramMap, AFailingKeySetupUnticksTheBox)
{
    // No known application data folder: the setup reports failure.
    env.set("APPDATA", QStringLiteral("relative/appdata"));
    tick();
    EXPECT_FALSE(control<QCheckBox>("MapViewCheckBox")->isChecked());
    EXPECT_FALSE(mapForm->isVisible());
    // No call at all reached the map view.
    EXPECT_TRUE(map->calls.isEmpty());

    // A file where the key folder should be: the setup raises; the box is unticked all the same.
    const QString blocker = env.path(QStringLiteral("blocker"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An existing file stands where the key folder's parent should be, so creating the folder
    // fails.
    env.set("APPDATA", blocker);
    control<QCheckBox>("MapViewCheckBox")->setChecked(true);
    // The exception comes out of the click handler, but the box is already unticked and the map
    // was never shown.
    EXPECT_THROW(form->MapViewCheckBoxClick(), EInOutError);
    EXPECT_FALSE(control<QCheckBox>("MapViewCheckBox")->isChecked());
    EXPECT_FALSE(mapForm->isVisible());
    EXPECT_TRUE(map->calls.isEmpty());
}

// ---------------------------------------------------------------------------------------------------------
// Lists come and go

TEST_F(DiagramWindow, AForgottenListIsNeverTouchedAgain)
{
    // The old list is heap-owned, so the test can release it while the form lives on.
    auto old = std::make_unique<TrackListBuilder>();
    PTrack t = old->addTrack(QStringLiteral("Old"), QStringLiteral("x"), RedT);
    for (int hour : {8, 10})
        for (int m = 0; m <= 30; m += 10)
            old->addValue(t, at(hour, m), m);
    form->ShowGraphic(&config, old->root());
    settle();
    // Selecting the two-part track switches the bar on, which the forgetting must undo.
    clickEntry(0);
    ASSERT_TRUE(control<QSlider>("TimeSelectBar")->isEnabled());

    form->ForgetTrackList();
    // From here on any read of the old list by the form would touch released memory.
    old.reset(); // the reader releases the list
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(form->State.TrackListRoot, nullptr);
    EXPECT_TRUE(form->State.TrackEntries.empty());
    EXPECT_EQ(form->State.SelectedTrackHeader.FirstValuePtr, nullptr);
    EXPECT_FALSE(control<QSlider>("TimeSelectBar")->isEnabled());
    // Everything the user can still do touches no released value.
    form->ActivateDiagramForm();
    form->ShowAllData();
    QTest::mouseClick(control<QPushButton>("ShowAllButton"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>("HideAllButton"), Qt::LeftButton);
    control<QSlider>("TimeSelectBar")->setValue(1);
    clickBox(control<QCheckBox>("MapViewCheckBox"));
    EXPECT_TRUE(map->markers.isEmpty());
    control<TDiagramPaintBox>("DiagramPaintBox")->repaint();
    EXPECT_FALSE(form->grab().isNull());

    // A new list after the old one is gone.
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    show();
    EXPECT_EQ(list()->count(), 1);
    EXPECT_EQ(form->State.GlobalStartTime, at(8, 0));
}

TEST_F(DiagramWindow, ANewListReplacesTheOldBeforeTheOldIsReleased)
{
    auto old = std::make_unique<TrackListBuilder>();
    PTrack t = old->addTrack(QStringLiteral("Old"), QStringLiteral("x"), RedT);
    old->addValue(t, at(7, 0), 1);
    old->addValue(t, at(7, 10), 2);
    form->ShowGraphic(&config, old->root());
    clickEntry(0);
    // The new list is shown while the old one still exists; the old one is released only
    // afterwards.
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    form->ShowGraphic(&config, tracks.root());
    old.reset();
    settle();
    control<TDiagramPaintBox>("DiagramPaintBox")->repaint();
    // Nothing of the old track is left: the header, the dates and the list entries all belong to
    // the new list.
    EXPECT_EQ(form->State.SelectedTrackHeader.TrackValue, QStringLiteral("Radon"));
    EXPECT_EQ(form->State.MinDate, at(8, 0));
    clickEntry(0);
    EXPECT_EQ(form->State.CursorTrackIndex, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Save dialog preset and layout

TEST_F(DiagramWindow, TheSaveDialogIsPresetForTheInstrument)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    struct Case {
        const char* name;
        QString module, configuration;
        QString fileName;
    };
    // Every '.', '/' and space in the module and configuration names becomes '_', so
    // "../lab/cellar 2" becomes "___lab_cellar_2". The device number goes between the two names.
    const Case cases[] = {
        {"plain names", QStringLiteral("Cellar"), QStringLiteral("Radon"), QStringLiteral("Cellar-4711-Radon")},
        {"separators and dots from the instrument stay in the name",
         QStringLiteral("../lab/cellar 2"), QStringLiteral("Rn.v2"), QStringLiteral("___lab_cellar_2-4711-Rn_v2")},
    };
    for (const Case& c : cases) {
        config.ZEMT_ModuleInfo.ModuleName = c.module;
        config.ZEMT_ModuleInfo.ConfigurationName = c.configuration;
        // The preset is set anew by each ShowGraphic, from the configuration as it is at that
        // moment.
        form->ShowGraphic(&config, tracks.root());
        EXPECT_EQ(form->FileSaveDialog.FileName, c.fileName) << c.name;
        EXPECT_EQ(form->FileSaveDialog.Filter, QStringLiteral("ZEMT View Settings (*.tgs)|*.tgs")) << c.name;
        EXPECT_EQ(form->FileSaveDialog.DefaultExt, QStringLiteral(".tgs")) << c.name;
    }
}

TEST_F(DiagramWindow, TheLayoutStacksTheMenuFromTheBottom)
{
    threePartTrack(QStringLiteral("Radon"), RedT, 0);
    show();
    // The resize happens after show, so the checks see the layout for exactly 800 by 600.
    form->resize(800, 600);
    settle();
    ASSERT_EQ(form->size(), QSize(800, 600));
    // The label height depends on the font, so the expected rows above the labels are computed
    // from it.
    const int label = control<QLabel>("DataFromLabel")->height();
    ASSERT_GT(label, 0);
    struct Case {
        const char* name;
        QWidget* widget;
        QRect geometry;
    };
    // The menu panel is 149 wide and the drawing panel takes the other 651. The controls stack
    // upward from the bottom: buttons 40 high at 600 - 5 - 40 = 555, then boxes of 25 each, with
    // the track list filling what is left from the top.
    const Case cases[] = {
        {"menu panel", control<QWidget>("pnlMenu"), QRect(0, 0, 149, 600)},
        {"drawing panel", control<QWidget>("pnlDraw"), QRect(149, 0, 651, 600)},
        {"paint box", control<TDiagramPaintBox>("DiagramPaintBox"), QRect(0, 0, 651, 600)},
        {"print", control<QPushButton>("PrintGraphicButton"), QRect(5, 555, 40, 40)},
        {"text export", control<QPushButton>("TextExportButton"), QRect(50, 555, 40, 40)},
        {"export", control<QPushButton>("ExportButton"), QRect(95, 555, 40, 40)},
        {"map", control<QCheckBox>("MapViewCheckBox"), QRect(5, 525, 175, 25)},
        {"black sheet", control<QCheckBox>("BlackBackgroundCheckBox"), QRect(5, 500, 175, 25)},
        {"value grid", control<QCheckBox>("ValueGridCheckBox"), QRect(5, 475, 175, 25)},
        {"time grid", control<QCheckBox>("TimeGridCheckBox"), QRect(5, 450, 175, 25)},
        {"time to", control<QTimeEdit>("TimeToPicker"), QRect(5, 420, 139, 25)},
        {"date to", control<QDateEdit>("DateToPicker"), QRect(5, 390, 139, 25)},
        {"data to", control<QLabel>("DataToLabel"), QRect(5, 387 - label, 139, label)},
        {"time from", control<QTimeEdit>("TimeFromPicker"), QRect(5, 357 - label, 139, 25)},
        {"date from", control<QDateEdit>("DateFromPicker"), QRect(5, 327 - label, 139, 25)},
        {"data from", control<QLabel>("DataFromLabel"), QRect(5, 324 - 2 * label, 139, label)},
        {"show all", control<QPushButton>("ShowAllButton"), QRect(5, 293 - 2 * label, 67, 25)},
        {"hide all", control<QPushButton>("HideAllButton"), QRect(77, 293 - 2 * label, 67, 25)},
        {"track list", control<QListWidget>("TrackSelectionCheckListBox"), QRect(5, 5, 139, 283 - 2 * label)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.name;
    // The export and settings buttons exist but stay hidden.
    EXPECT_TRUE(control<QPushButton>("ExportButton")->isHidden());
    EXPECT_TRUE(control<QPushButton>("btnSettings")->isHidden());
    EXPECT_EQ(control<QPushButton>("PrintGraphicButton")->toolTip(), QStringLiteral("Print diagram"));
    EXPECT_EQ(control<QPushButton>("TextExportButton")->toolTip(), QStringLiteral("Export text file"));

    // The part bar takes its room at the bottom of the drawing panel.
    clickEntry(0);
    EXPECT_EQ(control<QSlider>("TimeSelectBar")->geometry(), QRect(0, 570, 651, 30));
    EXPECT_EQ(control<TDiagramPaintBox>("DiagramPaintBox")->geometry(), QRect(0, 0, 651, 570));

    // The window does not get smaller than 600 by 450.
    form->resize(300, 200);
    settle();
    EXPECT_EQ(form->size(), QSize(600, 450));
}

// ---------------------------------------------------------------------------------------------------------
// A read data file, on both sheets

TRealTime stamp(TDateTime t)
{
    // Splits a TDateTime into calendar fields and drops the milliseconds, giving the time stamp
    // form used by data blocks.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDate(t, y, mo, d);
    DecodeTime(t, h, mi, s, ms);
    TRealTime r;
    r.Year = uint16_t(y);
    r.Month = uint16_t(mo);
    r.Day = uint16_t(d);
    r.Hour = uint16_t(h);
    r.Min = uint16_t(mi);
    r.Sec = uint16_t(s);
    return r;
}

// The cellar's module with its radon counter and thermometer, header records written: the data blocks
// are the caller's (one record each, radon first).
DataFileBuilder cellarFile()
{
    // A data file with the fixture's module ID and names, so the reader's configuration matches
    // the cache keys used by the fixture.
    DataFileBuilder b;
    b.ModuleID.DeviceType = 2;
    b.ModuleID.DeviceNumber = 4711;
    b.ModuleID.SoftwareVersion = 7;
    b.ModuleInfo.ModuleName = QStringLiteral("Cellar");
    b.ModuleInfo.ConfigurationName = QStringLiteral("Radon");
    // Component 0 is the radon counter and component 1 the thermometer; each block below gives its
    // records in that order.
    b.component(0, ctCNT16, 14, "RN").ComponentConfiguration =
        SensorBlock(0, QStringLiteral("Radon"), QStringLiteral("Bq/m3"), 0, 1, 0);
    b.component(1, ctCNT16, 14, "TEMP").ComponentConfiguration =
        SensorBlock(0, QStringLiteral("Temperature"), QStringLiteral("°C"), -40, 0.1f, 0);
    // The header records are written before the data header and the caller's blocks.
    b.writeHeaderRecords();
    b.dataHeader(0x3, 0);
    return b;
}

// A fixture whose track list comes from a data file read through LoadDataFile, with the global
// style cache pointed at the fixture's own cache.
class DiagramOfADataFile : public DiagramWindow {
protected:
    void SetUp() override
    {
        DiagramWindow::SetUp();
        // The global pointer is saved so TearDown can put it back; meanwhile the reader stores
        // styles in the fixture cache.
        previousCache = DMStyleConfig;
        DMStyleConfig = &cache;
        DataFileBuilder b = cellarFile();
        // A day and a half every 15 minutes, with the instrument off for three hours in the middle.
        for (int k = 0; k < 144; ++k) {
            if (k >= 60 && k < 72)
                continue;
            // 96 quarter hours make one full turn, so the curves repeat daily.
            const double phase = k * 2 * std::numbers::pi / 96;
            const int radon = int(400 + 250 * std::sin(phase) + 60 * std::sin(phase * 7.3));
            const int temperature = int(600 + 40 * std::cos(phase));
            b.block(stamp(EncodeDate(2023, 6, 4) + k * EncodeTime(0, 15, 0)),
                    {SensorRecord(radon * 4, 4, uint16_t(radon - 50), uint16_t(radon + 50), 0),
                     SensorRecord(temperature, 1, 0, 0, 0)});
        }
        read(b);
    }
    void TearDown() override
    {
        // The list is released before the global cache pointer is restored, and both happen before
        // the base fixture destroys the form.
        forget();
        DMStyleConfig = previousCache;
        DiagramWindow::TearDown();
    }
    // The file B makes, read as the main window reads it into the configuration and the track list.
    void read(const DataFileBuilder& b)
    {
        // A list from an earlier read is let go of and released before a new one is read.
        forget();
        const QString folder = env.path(QStringLiteral("data"));
        ASSERT_TRUE(b.save(QDir(folder).filePath(QStringLiteral("read.tgb"))));
        // The configuration and root are filled as the main window fills them.
        LoadDataFile(folder, QStringLiteral("read.tgb"), nullptr, config, root);
        // Puts the working folder back as it was when the fixture was made, since later file paths
        // may be relative.
        QDir::setCurrent(savedFolder);
        ASSERT_NE(root, nullptr);
    }
    // The diagram lets go of the track list before it is released.
    void forget()
    {
        // The form must stop referring to the tracks before FreeTrackList releases them.
        form->ForgetTrackList();
        FreeTrackList(root);
        root = nullptr;
    }
    TDMStyleConfig* previousCache = nullptr;
    // Taken when the fixture is constructed, before SetUp or any read.
    QString savedFolder = QDir::currentPath();
    PTrack root = nullptr;
};

TEST_F(DiagramOfADataFile, ScreenshotsOnTheWhiteAndTheBlackSheet)
{
    form->ShowGraphic(&config, root);
    form->resize(1000, 650);
    settle();
    ASSERT_EQ(list()->count(), 2);
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("Radon"));
    // The last block, 143 quarter hours after midnight on 4 June, lies at 11:45 on 5 June.
    EXPECT_EQ(form->State.SelectedStartTime, EncodeDate(2023, 6, 4));
    EXPECT_EQ(form->State.SelectedEndTime, EncodeDate(2023, 6, 5) + EncodeTime(11, 45, 0));
    clickEntry(0);
    // The three-hour gap makes two parts, so the bar's positions run from 0 to 2.
    EXPECT_EQ(control<QSlider>("TimeSelectBar")->maximum(), 2);
    EXPECT_FALSE(SaveScreenshot(form.get(), QStringLiteral("DiagramForm")).isEmpty());

    clickBox(control<QCheckBox>("BlackBackgroundCheckBox"));
    settle();
    EXPECT_FALSE(SaveScreenshot(form.get(), QStringLiteral("DiagramForm_BlackSheet")).isEmpty());
    const QImage& picture = control<TDiagramPaintBox>("DiagramPaintBox")->Picture();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 20), QColor(Qt::black));
}

// A date typed in full into a period picker, key by key, is the one the picker ends on and the diagram
// shows when it lies inside the data's days: also where the picker would refuse or shorten it on the
// way (the 29th typed while it shows March and the data end on 2 March; 29 February typed while it
// shows a year without one; February typed while it shows November). The picker redraws the diagram
// at every change: every period shown on the way lies inside the data's days, and no message comes.
TEST_F(DiagramOfADataFile, ADateTypedInFullIntoAPickerIsThePeriodShown)
{
    // Six-hourly values from 27 February at noon to 2 March at 18:00, eighteen in all.
    const TDateTime sixHourlyFrom = EncodeDate(2024, 2, 27) + EncodeTime(12, 0, 0);
    const TDateTime last = EncodeDate(2024, 3, 2) + EncodeTime(18, 0, 0);
    const TDateTime leapDayNoon = EncodeDate(2024, 2, 29) + EncodeTime(12, 0, 0);
    const TDateTime leapDayEvening = EncodeDate(2024, 2, 29) + EncodeTime(18, 0, 0);
    const struct {
        const char* name;
        // Where firstDay lies before 27 February, one extra value at its noon moves the data's
        // start back.
        QDate firstDay; // a value at noon; then every 6 hours from 27 February 2024, noon, to 2 March, 18:00
        const char* picker;
        TDateTime start, end; // the period shown after the typing
    } cases[] = {
        {"the end, the data ending on 2 March", {2024, 2, 27}, "DateToPicker", sixHourlyFrom, leapDayEvening},
        {"the start, in a year without 29 February", {2023, 2, 27}, "DateFromPicker", leapDayNoon, last},
        {"the start, in November", {2023, 11, 30}, "DateFromPicker", leapDayNoon, last},
    };
    QApplication::setActiveWindow(form.get());
    for (const auto& c : cases) {
        DataFileBuilder b = cellarFile();
        const TDateTime first = QDateToDayNumber(c.firstDay) + EncodeTime(12, 0, 0);
        auto value = [&b](TDateTime t, int radon) {
            b.block(stamp(t), {SensorRecord(radon, 1, 0, 0, 0), SensorRecord(600, 1, 0, 0, 0)});
        };
        // In the first case first equals sixHourlyFrom, so no extra value is added.
        if (first < sixHourlyFrom)
            value(first, 100);
        // The 1e-9 allows for rounding in the sum of six-hour steps, so the value at 2 March,
        // 18:00 is not lost.
        for (int k = 0; sixHourlyFrom + k * EncodeTime(6, 0, 0) <= last + 1e-9; ++k)
            value(sixHourlyFrom + k * EncodeTime(6, 0, 0), 200 + 10 * k);
        read(b);
        form->ShowGraphic(&config, root);
        settle();
        ASSERT_NEAR(form->State.SelectedStartTime, first, 1e-9) << c.name;
        ASSERT_NEAR(form->State.SelectedEndTime, last, 1e-9) << c.name;

        // The periods shown on the way, as the picker's change left them.
        auto* picker = control<QDateEdit>(c.picker);
        ASSERT_NE(picker, nullptr);
        std::vector<std::pair<TDateTime, TDateTime>> shown;
        // Records the period after every date change of the picker; the connection is removed once
        // the typing is done.
        const QMetaObject::Connection watch = QObject::connect(picker, &QDateEdit::dateChanged, [&] {
            shown.emplace_back(form->State.SelectedStartTime, form->State.SelectedEndTime);
        });
        picker->setFocus();
        sim::ClickIntoFirstPart(picker);
        // The digits are converted to the picker's locale before they are typed, so the test does
        // not depend on the machine's digits.
        sim::KeyClicks(picker, sim::InLocaleDigits(picker->locale(), QStringLiteral("29022024")));
        // Moving the focus away lets the picker finish the date it was given.
        list()->setFocus();
        settle();
        QObject::disconnect(watch);

        EXPECT_EQ(picker->date(), QDate(2024, 2, 29)) << c.name << ", shown " << picker->text().toStdString();
        EXPECT_NEAR(form->State.SelectedStartTime, c.start, 1e-9) << c.name;
        EXPECT_NEAR(form->State.SelectedEndTime, c.end, 1e-9) << c.name;
        EXPECT_FALSE(shown.empty()) << c.name;
        for (const auto& [from, to] : shown) {
            // Each period shown on the way must run forward and stay between the data's first day
            // and the end of its last day.
            EXPECT_TRUE(std::floor(first) <= from && from <= to && to < std::floor(last) + 1)
                << c.name << ": shown " << from << " to " << to;
        }
        // No prompt was raised during the typing.
        EXPECT_TRUE(prompts.recorded.isEmpty()) << c.name;
    }
}

// A date typed into a period picker as people write dates in the picker's language (its separators, a
// two- or four-digit year, a month's short name) is the day the diagram's period starts or ends on, inside
// the data's days. A text that is no date (30 February) is refused: the picker shows its day as before,
// and so does the diagram. The pickers' language and format are set here, not the machine's.
TEST_F(DiagramOfADataFile, ADateTypedWithItsSeparatorsIntoAPickerIsThePeriodShown)
{
    DataFileBuilder b = cellarFile();
    const TDateTime from = EncodeDate(2024, 2, 20) + EncodeTime(12, 0, 0);
    // Six-hourly values from 20 February at noon to 5 March at 18:00.
    for (int k = 0; from + k * EncodeTime(6, 0, 0) <= EncodeDate(2024, 3, 5) + EncodeTime(18, 0, 0) + 1e-9; ++k)
        b.block(stamp(from + k * EncodeTime(6, 0, 0)), {SensorRecord(200 + k, 1, 0, 0, 0), SensorRecord(600, 1, 0, 0, 0)});
    read(b);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const struct {
        const char* picker;
        QLocale language;
        const char* format;
        const char* typed;
        QDate day; // the picker's day after the typing, and the period's first or last day
    } cases[] = {
        {"DateFromPicker", german, "dd.MM.yy", "28.02.2024", {2024, 2, 28}},
        {"DateToPicker", german, "dd.MM.yy", "29.02.24", {2024, 2, 29}},
        {"DateFromPicker", american, "M/d/yy", "2/29/24", {2024, 2, 29}},
        {"DateToPicker", american, "M/d/yy", "3/1/2024", {2024, 3, 1}},
        {"DateFromPicker", QLocale::c(), "d MMM yyyy", "27 Feb 2024", {2024, 2, 27}},
        {"DateToPicker", german, "dd.MM.yy", "30.02.2024", {2024, 3, 5}},
    };
    QApplication::setActiveWindow(form.get());
    for (const auto& c : cases) {
        const std::string what = std::string(c.picker) + ", " + c.language.name().toStdString() + ", " + c.typed;
        // Shown again for each case, so every case starts from the full period.
        form->ShowGraphic(&config, root);
        settle();
        auto* picker = control<QDateEdit>(c.picker);
        ASSERT_NE(picker, nullptr);
        picker->setLocale(c.language);
        picker->setDisplayFormat(QString::fromLatin1(c.format));
        picker->setFocus();
        sim::ClickIntoFirstPart(picker);
        sim::KeyClicks(picker, QString::fromLatin1(c.typed));
        list()->setFocus();
        settle();
        EXPECT_EQ(picker->date(), c.day) << what << ", shown " << picker->text().toStdString();
        // Whatever was typed, the picker redisplays the date in its format, so "3/1/2024" is shown
        // as "3/1/24".
        EXPECT_EQ(picker->text(), c.language.toString(c.day, QString::fromLatin1(c.format))) << what;
        const bool start = c.picker == std::string("DateFromPicker");
        // The whole day number of the period's start or end is compared with the picker's day.
        const TDateTime shownDay = std::floor(start ? form->State.SelectedStartTime : form->State.SelectedEndTime);
        EXPECT_EQ(shownDay, QDateToDayNumber(c.day)) << what;
        EXPECT_TRUE(prompts.recorded.isEmpty()) << what;
    }
}

// A click elsewhere in the window after a text that is no date (30 February, a month 13) typed into a period
// picker keeps the period: the picker refuses the text, shows its day as before and keeps the focus, and
// the diagram shows the period it showed before the typing, also where the click lands on a control that
// takes no focus (the diagram itself). The click does nothing else: the user sees the refusal first. The
// clicks and the keys come as the window system hands them to the program; the pickers' language and
// format are set here.
TEST_F(DiagramOfADataFile, AClickElsewhereAfterATextThatIsNoDateKeepsThePeriod)
{
    DataFileBuilder b = cellarFile();
    const TDateTime from = EncodeDate(2024, 2, 20) + EncodeTime(12, 0, 0);
    const TDateTime last = EncodeDate(2024, 3, 5) + EncodeTime(18, 0, 0);
    for (int k = 0; from + k * EncodeTime(6, 0, 0) <= last + 1e-9; ++k)
        b.block(stamp(from + k * EncodeTime(6, 0, 0)), {SensorRecord(200 + k, 1, 0, 0, 0), SensorRecord(600, 1, 0, 0, 0)});
    read(b);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Place {
        const char* name;
        std::function<std::pair<QWidget*, QPoint>()> at; // the widget clicked and where
    };
    // The four places to click: the paint box, which takes no focus, an entry of the list, the
    // start's time picker, and the time grid box.
    const Place places[] = {
        {"the diagram", [&] {
             QWidget* box = control<TDiagramPaintBox>("DiagramPaintBox");
             return std::pair(box, box->rect().center());
         }},
        {"the track list", [&] { return std::pair(list()->viewport(), list()->visualItemRect(list()->item(0)).center()); }},
        {"the start's time", [&] {
             QWidget* time = control<QTimeEdit>("TimeFromPicker");
             return std::pair(time, time->rect().center());
         }},
        {"the time grid's box", [&] {
             QWidget* box = control<QCheckBox>("TimeGridCheckBox");
             return std::pair(box, QPoint(8, box->height() / 2));
         }},
    };
    // Delivers everything queued as window system input, then drains what handling it posted.
    auto deliver = [] {
        while (!WindowSystemQueueEmpty())
            QApplication::processEvents();
        settle();
    };
    QApplication::setActiveWindow(form.get());
    // Two pickers times two non-dates times four places make sixteen runs, each starting from a
    // fresh ShowGraphic.
    for (const char* pickerName : {"DateFromPicker", "DateToPicker"}) {
        for (const char* typed : {"30.02.2024", "28.13.24"}) {
            for (const Place& place : places) {
                const std::string what = std::string(pickerName) + ", " + typed + ", " + place.name;
                form->ShowGraphic(&config, root);
                settle();
                auto* picker = control<QDateEdit>(pickerName);
                ASSERT_NE(picker, nullptr);
                picker->setLocale(german);
                picker->setDisplayFormat(QStringLiteral("dd.MM.yy"));
                // The day, the period and the time grid option before the typing; the click must
                // leave all of them as they were.
                const QDate day = picker->date();
                const TDateTime start = form->State.SelectedStartTime;
                const TDateTime end = form->State.SelectedEndTime;
                const bool timeGrid = control<QCheckBox>("TimeGridCheckBox")->isChecked();
                auto* edit = picker->findChild<QLineEdit*>();
                // The click into the first part and the typing go through the window system queue,
                // as a user's input would.
                QueueWindowSystemClick(edit, sim::FirstPartPoint(edit));
                QueueWindowSystemTyping(form.get(), QString::fromLatin1(typed));
                deliver();
                // The picker must hold the focus while the text is typed, or the test would not be
                // typing into it.
                ASSERT_TRUE(picker->hasFocus()) << what;
                const auto [widget, at] = place.at();
                QueueWindowSystemClick(widget, at);
                deliver();
                EXPECT_EQ(picker->date(), day) << what << ", shown " << picker->text().toStdString();
                EXPECT_EQ(picker->text(), german.toString(day, QStringLiteral("dd.MM.yy"))) << what;
                // After a refused text the picker keeps the focus, even when the click lands on a
                // control that takes the focus.
                EXPECT_TRUE(picker->hasFocus()) << what << ", the focus on " << FocusName().toStdString();
                EXPECT_NEAR(form->State.SelectedStartTime, start, 1e-9) << what;
                EXPECT_NEAR(form->State.SelectedEndTime, end, 1e-9) << what;
                // The click on the time grid box must not toggle the box while the picker refuses
                // the text.
                EXPECT_EQ(control<QCheckBox>("TimeGridCheckBox")->isChecked(), timeGrid) << what;
                EXPECT_TRUE(prompts.recorded.isEmpty()) << what;
            }
        }
    }
}

} // namespace
