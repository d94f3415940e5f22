/*
 * Tests the recent-readings window and the free helpers it uses: parsing the instrument's position
 * text, building the byte stream forwarded to a second serial port, and reading forwarding port
 * names. The fixture connects a simulated module on a ModuleLine to a window drawing on a map form
 * that owns a RecordingMapView. Each test drives the window through its lists, buttons and check
 * boxes, then inspects the module's recorded requests, the labels, the map calls and the bytes
 * arriving on a pseudo-terminal mapped to COM12. Readings go out as type 26 requests carrying
 * component number, value index and result item; the scan asks type 3 per component. Tests that
 * need a reading to wait install their own handlers and queue window-system input from timers, so
 * the input lands during the wait.
 */
#include "ZEMT_RecentReadings.h"

#include "ExchangeBusy.h"
#include "Format.h"
#include "ModuleLine.h"
#include "PortChoice.h"
#include "RecordingMapView.h"
#include "Screenshot.h"
#include "ScriptedPrompts.h"
#include "ShownTexts.h"
#include "WindowSystemInput.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QGuiApplication>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using Content = SimulatedModule::Content;

namespace {

// Unicode degree sign, written after each coordinate in the position texts handed to ParseGpsText
// and expected back in the GPS label.
const QChar degree(0x00B0);

// Waits, letting the message loop run, until Condition holds; false when it never did within the
// (generous) limit.
bool waitFor(const std::function<bool()>& Condition, std::chrono::milliseconds Limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    // The condition is tested before the deadline, so one already true returns at once even with a
    // zero limit.
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // qWait runs the event loop, so timers, queued calls and window-system input are delivered
        // between checks.
        QTest::qWait(10);
    }
    return true;
}

QStringList itemsOf(const QComboBox* box)
{
    // Texts in index order, so comparing with a QStringList checks the order too; an empty box
    // yields an empty list.
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

TComponentInformation component(const char* name, int16_t dataRecordSize)
{
    // Every test component has type ctAIN12 and a configuration block of 4; only name and data
    // record size vary, and a record size of zero is what the scan leaves out.
    TComponentInformation c;
    c.ComponentType = ctAIN12;
    c.ComponentName = name;
    c.ComponentConfigurationBlockSize = 4;
    c.ComponentDataRecordSize = dataRecordSize;
    return c;
}

// A module of five components, of which the third has no data records, reading with a position.
void fiveComponents(Content& c)
{
    c.ModuleID.ComponentCount = 5;
    c.ModuleID.SoftwareVersion = 3;
    // Reset to default entries before the first five are filled, so nothing from an earlier
    // configuration lingers.
    c.Components = {};
    c.Components[0] = component("Radon", 12);
    // A negative record size still counts as having records: Temp is listed by the scan.
    c.Components[1] = component("Temp", -8);
    c.Components[2] = component("Relay", 0);
    c.Components[3] = component("Gamma", 20);
    c.Components[4] = component("Pressure", 8);
    // After a reading this becomes the value list, "Value 1" to "Value 3".
    c.ReadingsValueCount = 3;
    // Order: name, value label, result, time, date; the dated name label reads "Radon (24.12.2023,
    // 12:15:30)", date before time.
    c.ReadingsTexts = {"Radon", "Concentration", "123.4 Bq/m3", "12:15:30", "24.12.2023"};
    c.ReadingsPosition = QByteArray("45.25000\xF8N 9.50000\xF8" "E 123.4m 5.0m");
}

// The stream one reading of fiveComponents() forwards (hand-written).
const QByteArray fiveComponentsStream = QByteArray("24.12.2023\n12:15:30\n45.25000\xB0N 9.50000\xB0" "E 123.4m 5.0m\n"
                                                   "Radon\nConcentration\n123.4 Bq/m3\n\r");

// Fixture whose members hold one simulated module line, the recorded prompts, and the window wired
// to a map form.
class RecentReadingsTest : public ::testing::Test {
protected:
    RecentReadingsTest()
    {
        // Configured first, so every test starts from the five-component module and only changes
        // fields on top of it.
        line.module.configure(fiveComponents);
        auto recording = std::make_unique<RecordingMapView>();
        // Raw pointer kept before ownership moves into the form, so tests can read the recorded
        // map calls afterwards.
        map = recording.get();
        mapForm = std::make_unique<TGoogleMapsForm>(std::move(recording));
        // The window gets the form by pointer; window is declared after mapForm, so it is
        // destroyed first and never outlives the form.
        window = std::make_unique<TRecentResultsWindow>(mapForm.get());
    }

    std::vector<Bytes> requestsOfType(uint8_t type) const
    {
        // Requests are matched on their first byte; empty ones are skipped so r[0] is valid.
        std::vector<Bytes> found;
        for (const Bytes& r : line.module.requests())
            if (!r.empty() && r[0] == type)
                found.push_back(r);
        return found;
    }
    // Type 26 is the readings request; its count shows how many readings the window started.
    size_t readingRequests() const { return requestsOfType(26).size(); }

    // Opens the window, picks list entry Entry and clears what the scan sent.
    void openAndSelect(int Entry)
    {
        // Entry is a list position, not a component number: with Relay left out, entry 3 is
        // component 4.
        window->ShowRecentResultWindow(line.port);
        window->ComponentIndexComboBox->setCurrentIndex(Entry);
        // The handler is called as well as the box set, so the selection takes effect; clearing
        // afterwards leaves only the reading requests to check.
        window->SelectComponent(Entry);
        line.module.clearRequests();
    }

    // A second line for the forwarding port, mapped to COM12.
    void attachForwardLine()
    {
        // The test reads from this pair's primary end what the window writes to COM12.
        forward = std::make_unique<PtyPair>();
        // Numbers of 10 and above are offered as "//./COM12", which connectForwarding picks.
        line.env.mapComPort(12, QString::fromStdString(forward->secondaryPath()));
    }
    void connectForwarding()
    {
        ChoosePort(window->ComPortComboBox, QStringLiteral("//./COM12"));
        // On success the window shows "COM Port selected" and renames the button to Disconnect.
        QTest::mouseClick(window->ConnectButton, Qt::LeftButton);
    }

    // Members are built in this order and destroyed in reverse: forward first, the module line
    // last.
    ModuleLine line{ReplyTimeOut};
    ScriptedPrompts prompts;
    RecordingMapView* map = nullptr;
    std::unique_ptr<TGoogleMapsForm> mapForm;
    std::unique_ptr<TRecentResultsWindow> window;
    std::unique_ptr<PtyPair> forward;
};

} // namespace

TEST(ParseGpsText, PositionsFromTheInstrumentsText)
{
    struct Case {
        const char* name;
        QString text;
        uint8_t status;
        double lat;
        char ns;
        double lon;
        char ew;
        double altitude;
        char unit;
        double deviation;
    };
    const QString d = degree;
    // Status is 1 whenever the text starts with a digit after leading blanks, even when nothing
    // else parses; a sign, a degree sign, letters or no text give status 0 and all fields zero.
    // Partly read texts keep the defaults 'N', 'E' and zeros. The character before the blank
    // ending altitude is taken as its unit: "123 5.0" gives altitude 12 with unit '3', and a
    // deviation with no unit reads 0.
    const Case cases[] = {
        {"north and east", "45.25000" + d + "N 9.50000" + d + "E 123.4m 5.0m", 1, 45.25, 'N', 9.5, 'E', 123.4, 'm', 5.0},
        {"south and west", "45.25000" + d + "S 9.50000" + d + "W 123.4m 5.0m", 1, -45.25, 'S', -9.5, 'W', 123.4, 'm', 5.0},
        {"blanks between the fields", "1.5" + d + "N   2.5" + d + "E  10f   0.5f", 1, 1.5, 'N', 2.5, 'E', 10, 'f', 0.5},
        {"leading blanks are skipped", "   50.1" + d + "N 12.2" + d + "E 300m 2m", 1, 50.1, 'N', 12.2, 'E', 300, 'm', 2},
        {"any other hemisphere letter is N and E", "5.5" + d + "X 6.5" + d + "Y 1m 1m", 1, 5.5, 'N', 6.5, 'E', 1, 'm', 1},
        {"no deviation", "5.5" + d + "N 6.5" + d + "E 7.5m ", 1, 5.5, 'N', 6.5, 'E', 7.5, 'm', 0},
        {"the deviation without its unit", "5.5" + d + "N 6.5" + d + "E 7.5m 2.5", 1, 5.5, 'N', 6.5, 'E', 7.5, 'm', 0},
        {"latitude only, no blank after it", "45.25000" + d + "N", 1, 0, 'N', 0, 'E', 0, 0, 0},
        {"a blank right after the first digit", "4 N 9 E", 1, 0, 'N', 0, 'E', 0, '9', 0},
        {"no room for the latitude, the rest reads on", "45 9.5" + d + "W 1m 1m", 1, 0, 'N', -9.5, 'W', 1, 'm', 1},
        {"a lone digit", "7", 1, 0, 'N', 0, 'E', 0, 0, 0},
        {"malformed numbers", "4x.5" + d + "S 9..5" + d + "W 1a2m 3b4m", 1, 0, 'S', 0, 'W', 0, 'm', 0},
        {"a unit that is a digit", "1.0" + d + "N 2.0" + d + "E 123 5.0", 1, 1.0, 'N', 2.0, 'E', 12, '3', 0},
        {"a lone altitude character", "1.0" + d + "N 2.0" + d + "E m 5.0m", 1, 1.0, 'N', 2.0, 'E', 0, 'm', 5.0},
        {"no fix", "No GPS fix", 0, 0, 0, 0, 0, 0, 0, 0},
        {"a sign first", "-45.2" + d + "N 9.5" + d + "E 1m 1m", 0, 0, 0, 0, 0, 0, 0, 0},
        {"the degree sign first", d + "N", 0, 0, 0, 0, 0, 0, 0, 0},
        {"empty", "", 0, 0, 0, 0, 0, 0, 0, 0},
        {"blanks only", "    ", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each field is checked on its own with the case name, so a failure names the case and the
        // field.
        const TGlobalPosition p = ParseGpsText(c.text);
        EXPECT_EQ(p.GPS_Status, c.status) << c.name;
        EXPECT_DOUBLE_EQ(p.Lattitude, c.lat) << c.name;
        EXPECT_EQ(p.NS_Indicator, c.ns) << c.name;
        EXPECT_DOUBLE_EQ(p.Longitude, c.lon) << c.name;
        EXPECT_EQ(p.EW_Indicator, c.ew) << c.name;
        EXPECT_DOUBLE_EQ(p.Altitude, c.altitude) << c.name;
        EXPECT_EQ(p.Unit_Indicator, c.unit) << c.name;
        EXPECT_DOUBLE_EQ(p.Deviation, c.deviation) << c.name;
    }
}

TEST(ParseGpsText, NumbersFollowTheRegionalDecimalSeparator)
{
    TFormatSettings& format = FormatSettings();
    // The global settings are copied so the comma separator can be undone once both texts are
    // parsed.
    const TFormatSettings saved = format;
    format.DecimalSeparator = QLatin1Char(',');
    // The first "." stands for the separator; a text written with it reads the same.
    const TGlobalPosition dotted = ParseGpsText(QStringLiteral("45.25\u00b0N 9.5\u00b0E 123.4m 5.0m"));
    // Same numbers written with the configured comma; both texts must yield identical values.
    const TGlobalPosition comma = ParseGpsText(QStringLiteral("45,25\u00b0N 9,5\u00b0E 123,4m 5,0m"));
    // Restored before any check, so a failing expectation cannot leave the comma in effect for
    // later tests.
    format = saved;
    for (const TGlobalPosition& p : {dotted, comma}) {
        EXPECT_DOUBLE_EQ(p.Lattitude, 45.25);
        EXPECT_DOUBLE_EQ(p.Longitude, 9.5);
        EXPECT_DOUBLE_EQ(p.Altitude, 123.4);
        EXPECT_DOUBLE_EQ(p.Deviation, 5.0);
    }
}

TEST(ForwardingStream, SixLinesEndingInLineFeedAndTheLastInLineFeedCarriageReturn)
{
    TResultStrings s;
    s.DateString = QStringLiteral("24.12.2023");
    s.TimeString = QStringLiteral("12:15:30");
    s.GpsString = QStringLiteral("50.1\u00b0N 12.2\u00b0E 300m 2m");
    s.NameString = QStringLiteral("Radon");
    s.ValueString = QStringLiteral("Value");
    s.ResultString = QStringLiteral("12 Bq/m\u00b3");
    // Date, time, position, name, value and result, each followed by a line feed, then one
    // carriage return.
    const QByteArray stream = ReadingsStreamBytes(s);
    EXPECT_EQ(stream, QByteArray("24.12.2023\n12:15:30\n50.1\xB0N 12.2\xB0" "E 300m 2m\nRadon\nValue\n12 Bq/m\xB3\n\r"));
    // A ten-character date: those ten bytes and one line feed first.
    EXPECT_EQ(stream.left(11), QByteArray("24.12.2023\n"));
    // Empty strings still give six line feeds and the closing carriage return, seven bytes in all;
    // a failed reading forwards exactly these.
    EXPECT_EQ(ReadingsStreamBytes(TResultStrings{}), QByteArray("\n\n\n\n\n\n\r"));
    // One byte per character: the low 8 bits of its code.
    EXPECT_EQ(StringToPortBytes(QStringLiteral("\u0141\u20ac"), QByteArray("\n")), QByteArray("\x41\xAC\n"));
}

TEST(ForwardingPorts, NamesAndNumbers)
{
    struct Case {
        const char* name;
        int number;
    };
    // Accepted: exact upper-case "COM" or "//./COM" followed by 1 to 30 with no leading zero,
    // space or trailing text; everything else, backslash form included, gives 0.
    const Case cases[] = {{"COM1", 1},      {"COM9", 9},     {"//./COM10", 10}, {"//./COM30", 30}, {"COM12", 12},
                          {"//./COM3", 3},  {"COM31", 0},    {"COM0", 0},       {"COM", 0},        {"Select COM", 0},
                          {"", 0},          {"COM1x", 0},    {"com2", 0},       {"COM 2", 0},      {"COM007", 0},
                          {"\\\\.\\COM4", 0}, {"COM+4", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(OutputPortNumber(QString::fromLatin1(c.name)), c.number) << c.name;

    TestEnvironment env;
    PtyPair low, high, busy;
    // The test environment makes COM numbers open these pseudo-terminals.
    env.mapComPort(3, QString::fromStdString(low.secondaryPath()));
    env.mapComPort(12, QString::fromStdString(high.secondaryPath()));
    env.mapComPort(20, QString::fromStdString(busy.secondaryPath()));
    // Holding COM20 open makes it unopenable for the listing, which therefore leaves it out.
    const TPortHandle held = OpenComPort(20);
    ASSERT_NE(held, InvalidPortHandle);
    // Numbers below 10 are listed bare, 10 and above with the "//./" prefix.
    EXPECT_EQ(AvailableOutputPortNames(), (QStringList{"COM3", "//./COM12"}));
    // Listing closed them again.
    const TPortHandle again = OpenComPort(12);
    EXPECT_NE(again, InvalidPortHandle);
    CloseComPort(again);
    // Both handles are closed so the pseudo-terminals can be torn down.
    CloseComPort(held);
}

TEST_F(RecentReadingsTest, TheScanListsTheComponentsWithDataRecords)
{
    struct Case {
        const char* name;
        uint8_t softwareVersion;
        QString gps;
    };
    // Before any reading, version 3 leaves the GPS label empty while version 2 shows that it has
    // no position.
    const Case cases[] = {{"version 3", 3, ""}, {"version 2", 2, "No GPS information"}};
    for (const Case& c : cases) {
        // Only the version changes; the five components stay as fiveComponents set them.
        line.module.configure([&](Content& m) { m.ModuleID.SoftwareVersion = c.softwareVersion; });
        window->ShowRecentResultWindow(line.port);
        EXPECT_TRUE(window->isVisible()) << c.name;
        // Relay, with a record size of zero, is left out, so four entries remain.
        EXPECT_EQ(itemsOf(window->ComponentIndexComboBox), (QStringList{"Radon", "Temp", "Gamma", "Pressure"})) << c.name;
        EXPECT_EQ(window->ComponentCount, 4) << c.name;
        // ComponentIndexList maps list entries to component numbers; entries after Relay shift by
        // one.
        EXPECT_EQ(window->ComponentIndexList[0], 0) << c.name;
        EXPECT_EQ(window->ComponentIndexList[1], 1) << c.name;
        EXPECT_EQ(window->ComponentIndexList[2], 3) << c.name;
        EXPECT_EQ(window->ComponentIndexList[3], 4) << c.name;
        EXPECT_EQ(window->ComponentIndexComboBox->currentIndex(), 0) << c.name;
        EXPECT_EQ(itemsOf(window->ResultItemComboBox), (QStringList{"Recent", "Average", "Minimum", "Maximum"})) << c.name;
        EXPECT_EQ(itemsOf(window->ResultIndexComboBox), QStringList{"Value 1"}) << c.name;
        EXPECT_EQ(window->NameLabel->text(), QStringLiteral("Select component")) << c.name;
        EXPECT_EQ(window->GpsLabel->text(), c.gps) << c.name;
        EXPECT_TRUE(window->ValueLabel->text().isEmpty()) << c.name;
        // UPDATE stays hidden until a component has been picked.
        EXPECT_FALSE(window->ReadResultButton->isVisible()) << c.name;

        // Picking the third entry asks for component 3.
        window->ComponentIndexComboBox->setCurrentIndex(2);
        window->SelectComponent(2);
        EXPECT_EQ(window->SelectedComponent, 3) << c.name;
        EXPECT_EQ(window->NameLabel->text(), QStringLiteral("Click UPDATE to get readings")) << c.name;
        EXPECT_TRUE(window->ReadResultButton->isVisible()) << c.name;
        line.module.clearRequests();
        QTest::mouseClick(window->ReadResultButton, Qt::LeftButton);
        // Bytes are type, component number, value index and result item: entry 2 asks for
        // component 3, first value, Recent.
        EXPECT_EQ(requestsOfType(26), std::vector<Bytes>{Bytes({26, 3, 0, 0})}) << c.name;
    }
}

TEST_F(RecentReadingsTest, ThreeFailuresInARowEndTheScan)
{
    struct Case {
        const char* name;
        int failuresOfComponent1;
        QStringList listed;
        size_t requestsFor1;
    };
    const Case cases[] = {
        {"two failures, then an answer", 2, {"Radon", "Temp", "Gamma", "Pressure"}, 3},
        {"three failures", 3, {"Radon"}, 3},
        {"failing always", 1000, {"Radon"}, 3},
    };
    for (const Case& c : cases) {
        // Shared so the failure count survives copies of the handler the module keeps.
        auto failures = std::make_shared<int>(0);
        line.module.setHandler(3, [failures, limit = c.failuresOfComponent1](const Bytes& r, Content& m) -> std::optional<SimulatedReply> {
            // The counter only advances for component 1 requests, because the && stops before it
            // for other components.
            if (r.at(1) == 1 && (*failures)++ < limit)
                return SimulatedReply{{11, 0}, true};
            // A 21-byte info reply: record size big-endian in bytes 6 and 7, name from byte 8;
            // Temp's -8 goes out as 0xFF, 0xF8.
            std::vector<uint8_t> b(21, 0);
            const auto& k = m.Components.at(r.at(1));
            b[0] = 10;
            b[2] = k.ComponentType;
            b[5] = k.ComponentConfigurationBlockSize;
            b[6] = uint8_t(uint16_t(k.ComponentDataRecordSize) >> 8);
            b[7] = uint8_t(k.ComponentDataRecordSize);
            for (int i = 0; i < k.ComponentName.size(); ++i)
                b[8 + size_t(i)] = uint8_t(k.ComponentName[i]);
            return SimulatedReply{b, true};
        });
        line.module.clearRequests();
        window->ShowRecentResultWindow(line.port);
        // Two failures followed by an answer continue the scan; a third failure in a row ends it
        // with only Radon listed.
        EXPECT_EQ(itemsOf(window->ComponentIndexComboBox), c.listed) << c.name;
        size_t asked1 = 0, asked2 = 0;
        for (const Bytes& r : requestsOfType(3)) {
            asked1 += r.at(1) == 1;
            asked2 += r.at(1) == 2;
        }
        // Three requests in every case: after a third failure no fourth try is made.
        EXPECT_EQ(asked1, c.requestsFor1) << c.name;
        // Component 2 (Relay) is still asked during a full scan though it is not listed, exactly
        // once.
        EXPECT_EQ(asked2, c.listed.size() > 1 ? 1u : 0u) << c.name << ": nothing after the scan ended";
        EXPECT_EQ(window->NameLabel->text(), QStringLiteral("Select component")) << c.name;
    }
}

TEST_F(RecentReadingsTest, TheLabelsOfEachResultItem)
{
    struct Case {
        const char* name;
        uint8_t softwareVersion;
        int item;
        QString nameLabel;
        QString gpsLabel;
    };
    const QString gps = "GPS: 45.25000" + QString(degree) + "N 9.50000" + QString(degree) + "E 123.4m 5.0m";
    // Recent shows the bare name and, from version 2, an empty GPS label; the other items add date
    // and time and a "GPS: " position; version 1 has no position for any item.
    const Case cases[] = {
        {"recent", 3, 0, "Radon", ""},
        {"average", 3, 1, "Radon (24.12.2023, 12:15:30)", gps},
        {"minimum", 2, 2, "Radon (24.12.2023, 12:15:30)", gps},
        {"maximum, version 1: no position", 1, 3, "Radon (24.12.2023, 12:15:30)", "No GPS information"},
        {"recent, version 1", 1, 0, "Radon", "No GPS information"},
    };
    for (const Case& c : cases) {
        line.module.configure([&](Content& m) { m.ModuleID.SoftwareVersion = c.softwareVersion; });
        // List entry 3 is component 4, hence the 4 in the expected request; the result item is
        // sent as the last byte.
        openAndSelect(3);
        window->ResultItemComboBox->setCurrentIndex(c.item);
        window->ReadResultButton->click();
        EXPECT_EQ(requestsOfType(26), std::vector<Bytes>{Bytes({26, 4, 0, uint8_t(c.item)})}) << c.name;
        EXPECT_EQ(window->NameLabel->text(), c.nameLabel) << c.name;
        EXPECT_EQ(window->GpsLabel->text(), c.gpsLabel) << c.name;
        EXPECT_EQ(window->ValueLabel->text(), QStringLiteral("Concentration")) << c.name;
        EXPECT_EQ(window->ResultLabel->text(), QStringLiteral("123.4 Bq/m3")) << c.name;
        EXPECT_EQ(window->SelectedResultItem, c.item) << c.name;
    }
}

// The module's texts are shown as it sends them, even where they look like markup.
TEST_F(RecentReadingsTest, TheModulesTextsAreShownAsSent)
{
    line.module.configure([](Content& m) {
        m.ReadingsTexts = {"<b>Radon</b>", "<i>Conc.</i>", "<h1>12</h1> Bq/m3", "12:15:30", "24.12.2023"};
    });
    openAndSelect(3);
    window->ResultItemComboBox->setCurrentIndex(0);
    window->ReadResultButton->click();
    // Each label must show its text literally, not render the tags.
    ExpectShownAsPlainText({
        {window->NameLabel, QStringLiteral("<b>Radon</b>")},
        {window->ValueLabel, QStringLiteral("<i>Conc.</i>")},
        {window->ResultLabel, QStringLiteral("<h1>12</h1> Bq/m3")},
        {window->GpsLabel, QString()},
    });
}

TEST_F(RecentReadingsTest, TheValueListFollowsTheCountTheModuleOffers)
{
    openAndSelect(0);
    window->ReadResultButton->click();
    // The first reading grows the one-entry list to the module's three values and keeps the first
    // selected.
    EXPECT_EQ(itemsOf(window->ResultIndexComboBox), (QStringList{"Value 1", "Value 2", "Value 3"}));
    EXPECT_EQ(window->ResultIndexComboBox->currentIndex(), 0);

    window->ResultIndexComboBox->setCurrentIndex(2);
    window->SelectResultIndex(2);
    window->ReadResultButton->click();
    // The third byte carries the chosen value index.
    EXPECT_EQ(requestsOfType(26).back(), (Bytes{26, 0, 2, 0}));
    EXPECT_EQ(window->ResultIndexComboBox->currentIndex(), 2);

    // The module now offers two values: the third is gone and the first is asked for next.
    line.module.configure([](Content& m) { m.ReadingsValueCount = 2; });
    // This request still asks for index 2; the reply, offering only two values, shrinks the list
    // and resets the choice to the first.
    window->ReadResultButton->click();
    EXPECT_EQ(requestsOfType(26).back(), (Bytes{26, 0, 2, 0}));
    EXPECT_EQ(itemsOf(window->ResultIndexComboBox), (QStringList{"Value 1", "Value 2"}));
    EXPECT_EQ(window->ResultIndexComboBox->currentIndex(), 0);
    EXPECT_EQ(window->SelectedResultIndex, 0);
    window->ReadResultButton->click();
    EXPECT_EQ(requestsOfType(26).back(), (Bytes{26, 0, 0, 0}));

    // A new component starts at the first value again.
    window->ResultIndexComboBox->setCurrentIndex(1);
    window->SelectResultIndex(1);
    // Choosing another component shrinks the list to one entry before any reading, so the earlier
    // choice of index 1 is dropped.
    window->ComponentIndexComboBox->setCurrentIndex(1);
    window->SelectComponent(1);
    EXPECT_EQ(itemsOf(window->ResultIndexComboBox), QStringList{"Value 1"});
    window->ReadResultButton->click();
    EXPECT_EQ(requestsOfType(26).back(), (Bytes{26, 1, 0, 0}));
}

TEST_F(RecentReadingsTest, AFailedReadingEmptiesTheLabelsAndForwardsEmptyLines)
{
    attachForwardLine();
    openAndSelect(0);
    connectForwarding();
    window->ReadResultButton->click();
    ASSERT_EQ(window->ResultLabel->text(), QStringLiteral("123.4 Bq/m3"));
    // The good reading is read off first, so only the failed reading's bytes remain to be
    // compared.
    EXPECT_EQ(forward->read(size_t(fiveComponentsStream.size()), 5s).size(), size_t(fiveComponentsStream.size()));

    // Shortened to the silence limit so the silent reply fails within the test rather than after
    // the usual reply time.
    window->ComPort.ReadTotalTimeOut = int32_t(SilenceTimeOut.count());
    // One silent reply, so only the next reading fails.
    line.module.setFault(ModuleFault::Silence, 1);
    window->ReadResultButton->click();
    EXPECT_TRUE(window->NameLabel->text().isEmpty());
    EXPECT_TRUE(window->ValueLabel->text().isEmpty());
    EXPECT_TRUE(window->ResultLabel->text().isEmpty());
    // The value list stays as the last good reading left it.
    EXPECT_EQ(itemsOf(window->ResultIndexComboBox), (QStringList{"Value 1", "Value 2", "Value 3"}));
    // The failed reading forwards the empty-string stream: six line feeds and a carriage return.
    EXPECT_EQ(forward->read(7, 5s), (Bytes{'\n', '\n', '\n', '\n', '\n', '\n', '\r'}));
    EXPECT_TRUE(prompts.messageTexts().endsWith(QStringLiteral("COM Port selected"))) << "no message of the failure";
    // Only the connect message was shown; the failure added none.
    EXPECT_EQ(prompts.recorded.size(), 1);
}

TEST_F(RecentReadingsTest, TheTimerReadsAgainUntilTheWindowCloses)
{
    openAndSelect(0);
    // Entry 0 becomes 20 ms so several readings happen quickly.
    window->IntervalMilliseconds = {20, 40, 60, 80, 100, 120};
    QTest::mouseClick(window->AutoCheckBox, Qt::LeftButton);
    ASSERT_TRUE(window->AutoCheckBox->isChecked());
    EXPECT_EQ(window->IntervalTimer->interval(), 20);
    // At least three requests show the timer restarting readings, not firing once.
    EXPECT_TRUE(waitFor([&] { return readingRequests() >= 3; }));
    EXPECT_EQ(window->NameLabel->text(), QStringLiteral("Radon"));

    window->close();
    EXPECT_FALSE(window->IntervalTimer->isActive());
    EXPECT_FALSE(window->AutoCheckBox->isChecked());
    const size_t atClose = readingRequests();
    // Two hundred milliseconds span ten intervals; no request may appear in them.
    QTest::qWait(200);
    EXPECT_EQ(readingRequests(), atClose);

    // Showing the window again stops a running timer as well.
    window->ShowRecentResultWindow(line.port);
    QTest::mouseClick(window->AutoCheckBox, Qt::LeftButton);
    ASSERT_TRUE(window->IntervalTimer->isActive());
    // Showing the window again while the timer runs stops it and unticks Auto.
    window->ShowRecentResultWindow(line.port);
    EXPECT_FALSE(window->IntervalTimer->isActive());
    EXPECT_FALSE(window->AutoCheckBox->isChecked());

    // Unticking stops it.
    QTest::mouseClick(window->AutoCheckBox, Qt::LeftButton);
    ASSERT_TRUE(window->IntervalTimer->isActive());
    QTest::mouseClick(window->AutoCheckBox, Qt::LeftButton);
    EXPECT_FALSE(window->IntervalTimer->isActive());
}

// A reading takes the program's exchange flag like every other exchange: while another exchange holds
// the line (a read-out letting the message loop run, say), neither a tick of the timer nor UPDATE sends
// anything; the ticks go on and the next free one reads.
TEST_F(RecentReadingsTest, NoReadingWhileAnotherExchangeHoldsTheLine)
{
    openAndSelect(0);
    window->IntervalMilliseconds = {20, 40, 60, 80, 100, 120};
    int ticks = 0;
    // Counts ticks separately from requests, proving the timer keeps running while readings are
    // refused.
    QObject::connect(window->IntervalTimer, &QTimer::timeout, [&] { ++ticks; });
    {
        // Holds the exchange flag until the block ends; the window must neither queue nor send
        // while it is held.
        const TExchangeBusy other;
        ASSERT_TRUE(other.Acquired());
        window->ReadResultButton->click();
        QTest::mouseClick(window->AutoCheckBox, Qt::LeftButton);
        ASSERT_TRUE(window->AutoCheckBox->isChecked());
        EXPECT_TRUE(waitFor([&] { return ticks >= 5; }));
        EXPECT_EQ(readingRequests(), 0u);
        // No request of any type, not just no reading.
        EXPECT_TRUE(line.module.requests().empty());
        EXPECT_TRUE(window->AutoCheckBox->isChecked());
    }
    // Releasing the flag lets the next tick read without any further action by the user.
    EXPECT_TRUE(waitFor([&] { return readingRequests() >= 1; }));
    EXPECT_EQ(window->NameLabel->text(), QStringLiteral("Radon"));
    window->close();
}

// The module stops answering the readings request: each reading waits the port's whole reply time, and the
// next starts an interval later, so the program would refuse the user's input nearly all the time. The
// readings can still be stopped: a click on "Auto" while a reading waits (from the window system, as the
// user's) is taken at once - the box unticks, the timer stops, and the waiting reading ends where it
// stands: nothing more is sent, nothing is shown of it (the labels keep the last reading, nothing is
// forwarded). The interval list takes the user's input as well; the rest of the program still refuses it,
// and shows the busy cursor for as long as the reading waits.
TEST_F(RecentReadingsTest, UntickingAutoWhileAReadingWaitsStopsTheReadingsAtOnce)
{
    const TExchangeWaits waits; // as the program's main window holds it
    attachForwardLine();
    openAndSelect(0);
    connectForwarding();
    window->ReadResultButton->click();
    ASSERT_EQ(window->ResultLabel->text(), QStringLiteral("123.4 Bq/m3"));
    ASSERT_EQ(forward->read(size_t(fiveComponentsStream.size()), 5s).size(), size_t(fiveComponentsStream.size()));
    // The window must be active for the queued window-system clicks to reach it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Only the click can end a reading before the test gives up.
    window->ComPort.ReadTotalTimeOut = 20000;
    window->IntervalMilliseconds = {20, 40, 60, 80, 100, 120};
    std::atomic<int> unanswered = 0;
    // No reply to any reading; the counter is atomic because the handler writes it while the user
    // timer reads it.
    line.module.setHandler(26, [&](const Bytes&, Content&) -> std::optional<SimulatedReply> {
        ++unanswered;
        return std::nullopt;
    });
    line.module.clearRequests();

    // The user's steps, each once the one before has shown its effect; all of them in the reading's wait.
    int cursorInTheWait = -1;
    bool intervalListDropped = false;
    bool componentListDropped = false;
    QWidget* intervalList = window->IntervalComboBox->view()->window();
    std::vector<std::function<bool()>> steps = {
        [&] {
            // Waits until the reading has been sent, so all input below falls within its wait.
            if (unanswered == 0)
                return false;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            // The cursor shape is captured now, mid-wait, for checking after the reading ends.
            cursorInTheWait = cursor ? int(cursor->shape()) : -1;
            QueueWindowSystemClick(window->ComponentIndexComboBox, window->ComponentIndexComboBox->rect().center());
            QueueWindowSystemClick(window->IntervalComboBox, window->IntervalComboBox->rect().center());
            return true;
        },
        [&] {
            // Proceeds only when the queued clicks are delivered and the interval popup shows.
            if (!WindowSystemQueueEmpty() || !intervalList->isVisible())
                return false;
            intervalListDropped = true;
            // The component list had the same chance to open; recording it now shows whether it
            // took the click.
            componentListDropped = window->ComponentIndexComboBox->view()->isVisible();
            QueueWindowSystemKey(intervalList, Qt::Key_Escape);
            return true;
        },
        [&] {
            if (intervalList->isVisible())
                return false;
            // A click near the left edge, on the check indicator, to untick Auto.
            QueueWindowSystemClick(window->AutoCheckBox, QPoint(4, window->AutoCheckBox->height() / 2));
            return true;
        },
    };
    QTimer user;
    // Every 5 ms the front step runs; it is removed only once it returns true, so each step waits
    // for the effect of the one before.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!steps.empty() && steps.front()())
            steps.erase(steps.begin());
    });
    user.start(5);

    // Ticking Auto starts the timer whose first reading never gets an answer.
    QTest::mouseClick(window->AutoCheckBox, Qt::LeftButton);
    ASSERT_TRUE(window->AutoCheckBox->isChecked());
    // The reading waits 20 s for its reply, so finishing long before the 60 s limit requires the
    // click to have ended it.
    EXPECT_TRUE(waitFor([&] { return steps.empty() && !TExchangeBusy::Busy(); }, 60s));
    user.stop();

    EXPECT_TRUE(intervalListDropped) << "the interval list takes the user's input";
    EXPECT_FALSE(componentListDropped) << "the component list does not";
    EXPECT_FALSE(window->AutoCheckBox->isChecked());
    EXPECT_FALSE(window->IntervalTimer->isActive());
    QTest::qWait(200);
    // Exactly one reading: the one that waited, and nothing after it.
    EXPECT_EQ(readingRequests(), 1u) << "no reading after the one that waited";
    EXPECT_EQ(window->ResultLabel->text(), QStringLiteral("123.4 Bq/m3")) << "the labels keep the last reading";
    EXPECT_EQ(window->NameLabel->text(), QStringLiteral("Radon"));
    EXPECT_TRUE(forward->drain(100ms).empty()) << "nothing forwarded of the stopped reading";
    EXPECT_TRUE(prompts.messageTexts().endsWith(QStringLiteral("COM Port selected"))) << "nothing shown of it";

    // The program showed the busy cursor while the reading waited.
    EXPECT_EQ(cursorInTheWait, int(Qt::BusyCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is back once the reading is over";
}

// Buttons, sliders and keys the user holds when a reading begins (here, on a window that has nothing to do
// with it) are released once the reading is over, though the user let go of them while it waited: the
// release is not dropped with the rest of the input, so that nothing stays held. A button let go over it
// then acts, as its click would.
TEST_F(RecentReadingsTest, WhatTheUserHeldWhenAReadingBeganIsReleasedOnceItIsOver)
{
    const TExchangeWaits waits;
    openAndSelect(0);
    QWidget other;
    // Children of other, deleted with it at the end of the test.
    auto* button = new QPushButton(QStringLiteral("Held"), &other);
    auto* keyed = new QPushButton(QStringLiteral("Keyed"), &other);
    auto* slider = new QSlider(Qt::Horizontal, &other);
    auto* layout = new QVBoxLayout(&other);
    for (QWidget* w : std::initializer_list<QWidget*>{button, keyed, slider})
        layout->addWidget(w);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    int clicks = 0;
    int keyedClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(keyed, &QPushButton::clicked, [&] { ++keyedClicks; });
    // The handle's centre is computed from the slider's style so the press grabs the handle rather
    // than the groove.
    QStyleOptionSlider handle;
    handle.initFrom(slider);
    handle.orientation = Qt::Horizontal;
    handle.minimum = slider->minimum();
    handle.maximum = slider->maximum();
    handle.sliderPosition = slider->sliderPosition();
    const QPoint onTheHandle =
        slider->style()->subControlRect(QStyle::CC_Slider, &handle, QStyle::SC_SliderHandle, slider).center();

    struct Case {
        const char* name;
        std::function<void()> press;
        std::function<void()> release;
        std::function<bool()> held;
    };
    const Case cases[] = {
        {"a button", [&] { QueueWindowSystemPress(button, button->rect().center()); },
         [&] { QueueWindowSystemRelease(button, button->rect().center()); }, [&] { return button->isDown(); }},
        {"a slider", [&] { QueueWindowSystemPress(slider, onTheHandle); },
         [&] { QueueWindowSystemRelease(slider, onTheHandle); }, [&] { return slider->isSliderDown(); }},
        {"a key", [&] {
             keyed->setFocus();
             QueueWindowSystemKeyPress(&other, Qt::Key_Space);
         },
         [&] {
             // An auto-repeat press precedes the release, as a held key produces.
             QueueWindowSystemKeyPress(&other, Qt::Key_Space, true);
             QueueWindowSystemKeyRelease(&other, Qt::Key_Space);
         },
         [&] { return keyed->isDown(); }},
    };
    // Saved so each replacement handler can answer normally once the release has been taken.
    const SimulatedModule::Handler usual = line.module.handler(26);
    for (const Case& c : cases) {
        c.press();
        ASSERT_TRUE(waitFor([&] { return WindowSystemQueueEmpty() && c.held(); })) << c.name;

        // The user lets go while the reading waits for its reply, which comes once the program has taken
        // the release from the window system.
        std::atomic<bool> released = false;
        // Queues the release on the window's thread, then polls until it is delivered and the
        // window-system queue is empty, or 10 s pass, before answering; the release thus lands
        // during the wait.
        line.module.setHandler(26, [&](const Bytes& r, Content& m) {
            QMetaObject::invokeMethod(window.get(), [&] {
                c.release();
                released = true;
            }, Qt::QueuedConnection);
            const auto giveUp = std::chrono::steady_clock::now() + 10s;
            while (!(released && WindowSystemQueueEmpty()) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(5ms);
            return usual(r, m);
        });
        // The click returns only after the reading has ended.
        window->ReadResultButton->click();
        EXPECT_TRUE(released) << c.name;
        EXPECT_EQ(window->ResultLabel->text(), QStringLiteral("123.4 Bq/m3")) << c.name;
        // The held state must clear once the reading is over, though the release came during it.
        EXPECT_TRUE(waitFor([&] { return !c.held(); }, 5s)) << c.name << " stays held";
    }
    // The button and the key, released over their widgets, each act once; the slider has no click.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(keyedClicks, 1);
}

TEST_F(RecentReadingsTest, TheIntervalOfEachEntry)
{
    // Milliseconds for each entry: 1 s, 5 s, 10 s, 30 s, 1 min and 15 min.
    const int expected[] = {1000, 5000, 10000, 30000, 60000, 900000};
    EXPECT_EQ(itemsOf(window->IntervalComboBox), (QStringList{"1 sec", "5 sec", "10 sec", "30 sec", "1 min", "15 min"}));
    EXPECT_EQ(window->IntervalComboBox->currentText(), QStringLiteral("1 sec"));
    EXPECT_FALSE(window->IntervalTimer->isActive());
    for (int i = 0; i < 6; ++i) {
        window->IntervalComboBox->setCurrentIndex(i);
        window->AutoCheckBox->setChecked(true);
        // The box is set directly, so the click handler is called to act on it.
        window->AutoCheckBoxClick();
        EXPECT_EQ(window->IntervalTimer->interval(), expected[i]) << i;
        EXPECT_TRUE(window->IntervalTimer->isActive()) << i;
        window->AutoCheckBox->setChecked(false);
        window->AutoCheckBoxClick();
        EXPECT_FALSE(window->IntervalTimer->isActive()) << i;
    }
}

TEST_F(RecentReadingsTest, TheLatestReadingOnTheMap)
{
    struct Case {
        const char* name;
        bool viewMap;
        QByteArray position;
        QStringList calls;
    };
    const Case cases[] = {
        {"a position", true, QByteArray("45.25000\xF8N 9.50000\xF8W 123.4m 5.0m"),
         {"clear", "marker 45.25 -9.5 Radon: 123.4 Bq/m3", "bounds 45.25 -9.5 45.25 -9.5", "zoom 15"}},
        {"no position text", true, QByteArray("no fix"), {"clear"}},
        {"View Map not ticked", false, QByteArray("45.25000\xF8N 9.50000\xF8W 123.4m 5.0m"), {}},
    };
    for (const Case& c : cases) {
        line.module.configure([&](Content& m) { m.ReadingsPosition = c.position; });
        openAndSelect(0);
        // Hidden and cleared so each case sees only the calls and the showing caused by its own
        // reading.
        mapForm->hide();
        map->calls.clear();
        window->ViewMapCheckBox->setChecked(c.viewMap);
        window->ReadResultButton->click();
        EXPECT_EQ(map->calls, c.calls) << c.name;
        // Only a ticked View Map shows the form; unticked, nothing reaches the map.
        EXPECT_EQ(mapForm->isVisible(), c.viewMap) << c.name;
    }
}

TEST_F(RecentReadingsTest, EachReadingIsForwardedToTheSecondPort)
{
    attachForwardLine();
    openAndSelect(0);

    // The instrument's own port is open and so not offered.
    window->ComPortComboBox->showPopup();
    window->ComPortComboBox->hidePopup();
    EXPECT_EQ(itemsOf(window->ComPortComboBox), QStringList{"//./COM12"});
    connectForwarding();
    EXPECT_EQ(prompts.messageTexts(), QStringList{"COM Port selected"});
    EXPECT_EQ(window->ConnectButton->text(), QStringLiteral("Disconnect"));
    ASSERT_NE(window->OutputPort, InvalidPortHandle);
    TDeviceControl control;
    // The forwarding port uses 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control,
    // with DTR and RTS on.
    ASSERT_TRUE(GetPortDeviceControl(window->OutputPort, control));
    EXPECT_EQ(control.BaudRate, 115200u);
    EXPECT_EQ(control.Parity, 'N');
    EXPECT_EQ(control.DataBits, 8);
    EXPECT_EQ(control.StopBits, 1);
    EXPECT_FALSE(control.OutxCtsFlow);
    EXPECT_FALSE(control.OutxDsrFlow);
    EXPECT_FALSE(control.XonXoff);
    EXPECT_EQ(control.Dtr, TDtrControl::On);
    EXPECT_EQ(control.Rts, TRtsControl::On);

    window->ReadResultButton->click();
    window->ReadResultButton->click();
    const QByteArray twice = fiveComponentsStream + fiveComponentsStream;
    // One byte more than expected is asked for, so an extra byte would show as a mismatch once the
    // one-second limit passes.
    const Bytes got = forward->read(size_t(twice.size()) + 1, 1s);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(got.data()), qsizetype(got.size())), twice);

    // The port stays open across closing and reopening the window.
    window->close();
    window->ShowRecentResultWindow(line.port);
    EXPECT_EQ(window->ConnectButton->text(), QStringLiteral("Disconnect"));

    QTest::mouseClick(window->ConnectButton, Qt::LeftButton);
    EXPECT_EQ(prompts.messageTexts().last(), QStringLiteral("COM Port wurde deaktiviert"));
    EXPECT_EQ(window->ConnectButton->text(), QStringLiteral("Connect"));
    EXPECT_EQ(window->OutputPort, InvalidPortHandle);
    // Opening COM12 succeeding proves Disconnect released it.
    const TPortHandle reopened = OpenComPort(12);
    EXPECT_NE(reopened, InvalidPortHandle) << "the port was closed";
    CloseComPort(reopened);

    // Nothing is forwarded any more.
    window->ComponentIndexComboBox->setCurrentIndex(0);
    window->SelectComponent(0);
    window->ReadResultButton->click();
    EXPECT_TRUE(forward->drain(100ms).empty());
}

TEST_F(RecentReadingsTest, APortThatCannotBeOpenedIsReported)
{
    attachForwardLine();
    struct Case {
        const char* name;
        bool holdIt;
        bool pick;
    };
    // With no entry picked, and with the port held by the test, the window must report the same
    // failure.
    const Case cases[] = {{"nothing selected", false, false}, {"held by someone else", true, true}};
    for (const Case& c : cases) {
        prompts.recorded.clear();
        window->ComPortComboBox->showPopup();
        window->ComPortComboBox->hidePopup();
        // After the refresh, index 0 is COM12; -1 leaves nothing selected.
        window->ComPortComboBox->setCurrentIndex(c.pick ? 0 : -1);
        const TPortHandle held = c.holdIt ? OpenComPort(12) : InvalidPortHandle;
        QTest::mouseClick(window->ConnectButton, Qt::LeftButton);
        // The port is released only after the click, so the window's open attempt fails.
        if (held != InvalidPortHandle)
            CloseComPort(held);
        EXPECT_EQ(prompts.messageTexts(), QStringList{"No access to COM Port"}) << c.name;
        EXPECT_EQ(window->OutputPort, InvalidPortHandle) << c.name;
        EXPECT_EQ(window->ConnectButton->text(), QStringLiteral("Connect")) << c.name;
    }
}

TEST_F(RecentReadingsTest, AForwardingPortThatVanishedStopsNothing)
{
    attachForwardLine();
    openAndSelect(0);
    connectForwarding();
    ASSERT_NE(window->OutputPort, InvalidPortHandle);
    forward.reset(); // the adapter is pulled: the far end is gone

    window->ReadResultButton->click();
    EXPECT_EQ(window->ResultLabel->text(), QStringLiteral("123.4 Bq/m3"));
    // Only the first interval is shortened, which is the one Auto uses with the default entry.
    window->IntervalMilliseconds[0] = 20;
    QTest::mouseClick(window->AutoCheckBox, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return readingRequests() >= 4; }));
    window->close();
    // Only the connect message: failed writes to the vanished port raise none.
    EXPECT_EQ(prompts.recorded.size(), 1) << "no message for failed writes";

    // The button still reads Disconnect, so this click closes the handle even though the far end
    // is gone.
    QTest::mouseClick(window->ConnectButton, Qt::LeftButton);
    EXPECT_EQ(prompts.messageTexts().last(), QStringLiteral("COM Port wurde deaktiviert"));
    EXPECT_EQ(window->OutputPort, InvalidPortHandle);
}

TEST_F(RecentReadingsTest, Looks)
{
    openAndSelect(0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Recent Readings"));
    EXPECT_EQ(window->ReadResultButton->text(), QStringLiteral("UPDATE"));
    EXPECT_EQ(window->ReadResultButton->toolTip(), QStringLiteral("Read resullt from instrument"));
    EXPECT_EQ(window->AutoCheckBox->text(), QStringLiteral("Auto"));
    EXPECT_EQ(window->ViewMapCheckBox->text(), QStringLiteral("View Map"));
    EXPECT_EQ(window->ComPortComboBox->placeholderText(), QStringLiteral("Select COM"));
    EXPECT_EQ(window->ConnectButton->text(), QStringLiteral("Connect"));
    // Background colour of the window.
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(255, 255, 102));
    EXPECT_EQ(window->NameLabel->font().pixelSize(), 15);
    EXPECT_EQ(window->GpsLabel->font().pixelSize(), 13);
    EXPECT_EQ(window->ValueLabel->font().pixelSize(), 17);
    EXPECT_TRUE(window->ValueLabel->font().bold());
    EXPECT_EQ(window->ResultLabel->font().pixelSize(), 20);
    EXPECT_TRUE(window->ResultLabel->font().bold());

    // Average shows the dated name and the GPS label, so the screenshot has every label filled.
    window->ResultItemComboBox->setCurrentIndex(1);
    window->ReadResultButton->click();
    // SaveScreenshot returns an empty string when nothing was saved.
    EXPECT_FALSE(SaveScreenshot(window.get(), QStringLiteral("RecentResultsWindow")).isEmpty());
}
