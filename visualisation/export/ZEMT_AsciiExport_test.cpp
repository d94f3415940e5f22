// The text table, the basic data branch and the KML file of the diagram's export.
#include "ZEMT_AsciiExport.h"

#include "DataFileBuilder.h"
#include "Exceptions.h"
#include "Format.h"
#include "SPEC_DataExport.h"
#include "SPEC_Definitions.h"
#include "TrackListBuilder.h"
#include "ZEMT_DataManagement.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

// Lets gtest print a QString in a failure message as its UTF-8 text between quotes, so a mismatch
// in the expected lines shows up as readable text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// 2023-03-15.
constexpr TDateTime Day0 = 45000;
// A time of day on Day0, so at(10, 0) + 1e-6 lies just after 10:00 and before any other value of
// the fixtures.
TDateTime at(int hour, int minute) { return Day0 + EncodeTime(hour, minute, 0); }

// GPS status 1 is the only status for which the KML export writes a placemark, so every value
// given this position yields one.
TGlobalPosition fix(double latitude, double longitude, double altitude = 0)
{
    TGlobalPosition p;
    p.GPS_Status = 1;
    p.Lattitude = latitude;
    p.Longitude = longitude;
    p.Altitude = altitude;
    return p;
}

// A file that cannot be opened reads as empty, so a missing export fails the byte comparisons
// instead of throwing inside the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of an export: the byte order mark, every line in UTF-8 followed by CR LF.
QByteArray exportBytes(const QStringList& lines)
{
    // The export's byte order mark comes first; the loop then ends every line, the last one too,
    // with CR LF, so an expected file always ends in "\r\n".
    QByteArray out("\xEF\xBB\xBF");
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

// Every test gets fixed date, time and decimal formats, so the expected text does not depend on
// the machine's regional settings.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FormatSettings() is shared by all tests: it is saved here and restored in TearDown, so a
        // test that changes the separator leaves no trace behind.
        saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
    }
    void TearDown() override { FormatSettings() = saved; }

    // Paths inside a temporary folder that is removed with the fixture, so files from one test
    // never reach the next.
    QString file(const QString& name) const { return dir.filePath(name); }

    TFormatSettings saved;
    QTemporaryDir dir;
    TrackListBuilder tracks;
};

// Two taking-part tracks over 10:00 to 10:04: a temperature without positions (style 3, minimum and
// maximum) listed before a radon track whose values carry positions (style 2, error bars). Around them
// tracks that must not show up: an invisible one, one whose only values lie outside the period, one
// whose first value in the period stands exactly at its end.
class TextExport : public ExportFixture {
protected:
    // The tracks that take part give their columns in list order: temperature before radon.
    // Hidden, Outside and AtEnd must leave no column.
    void SetUp() override
    {
        ExportFixture::SetUp();
        PTrack hidden = tracks.addTrack(QStringLiteral("Hidden"), QStringLiteral("V"), 0);
        // Invisible: its value at 10:00 lies in the period, yet it gets no column.
        hidden->Visible = false;
        tracks.addValue(hidden, at(10, 0), 1);

        temperature = tracks.addTrack(QStringLiteral("Temperature"), QStringLiteral("°C"), 0);
        temperature->TrackOrigin = QStringLiteral("TH 2");
        temperature->Style.LineStyle = 3;
        // Mean 21.5 with minimum 21 and maximum 22.25, the three columns that line style 3 shows.
        tracks.addValue(temperature, at(10, 0), 21.5, 0, 21, 22.25);
        tracks.addValue(temperature, at(10, 2), -0.125, 0, -1, 0.0001);
        // 10:05 lies after the period's end at 10:04, so 99 appears in no row.
        tracks.addValue(temperature, at(10, 5), 99, 0, 99, 99);

        PTrack outside = tracks.addTrack(QStringLiteral("Outside"), QStringLiteral("V"), 0);
        // Neither 9:00 nor 10:30 lies within 10:00 to 10:04, so this track takes no part.
        tracks.addValue(outside, at(9, 0), 1);
        tracks.addValue(outside, at(10, 30), 2);

        radon = tracks.addTrack(QStringLiteral("Radon"), QStringLiteral("Bq/m³"), 0);
        radon->TrackOrigin = QStringLiteral("RAD 1");
        radon->Style.LineStyle = 2;
        // The second number is the ERROR column (7.25). The position belongs to this value, and
        // since radon is the last track of the 10:00 row, it fills that row's GPS cells.
        tracks.addValue(radon, at(10, 0), 12.5, 7.25)->GlobalPosition = fix(47.5, 8.25);
        // An error of -1 turns the mean into "<3" in the table and "below 3" in the KML name.
        tracks.addValue(radon, at(10, 1), 3, -1)->GlobalPosition = fix(47.501, -8.2505);
        // No position: the 10:03 row's GPS cells stay empty. 1234567.891 comes out as "1234567.9".
        tracks.addValue(radon, at(10, 3), 1234567.891, 0.5);
        // 0.00001 comes out as "1E-5"; a position of 0, 0 is still written as 0.000000.
        tracks.addValue(radon, at(10, 4), 0.00001, 2)->GlobalPosition = fix(0, 0);

        // Its only value stands exactly at EndTime. A track takes part only with a value earlier
        // than EndTime, so it gets no column even though 10:04 lies in the period.
        PTrack atEnd = tracks.addTrack(QStringLiteral("AtEnd"), QStringLiteral("V"), 0);
        tracks.addValue(atEnd, at(10, 4), 5);
    }

    PTrack temperature = nullptr;
    PTrack radon = nullptr;
};

TEST_F(TextExport, WithPositionsByteForByte)
{
    uint8_t code = 0;
    // CreationTime is passed explicitly, so the "Created at" line is fixed. The code stays 0
    // because the export leaves it as it is.
    ExportTracksText(tracks.root(), at(10, 0), at(10, 4), file(QStringLiteral("tracks.txt")), true, code, at(9, 30));
    EXPECT_EQ(code, 0);
    // Seven header lines come before the data. Each track's origin stands over its first column
    // only. A row leaves the cells of tracks without a value at that time stamp empty.
    const QStringList expected = {
        QStringLiteral("Created at 15.03.2023 09:30:00"),
        QStringLiteral("Data from 15.03.2023 10:00:00 to 15.03.2023 10:04:00"),
        QString(),
        QStringLiteral("\t\t\tTH 2\t\t\tRAD 1\t"),
        QStringLiteral("Time stamp\tGPS\t\tTemperature\tTemperature\tTemperature\tRadon\tRadon"),
        QStringLiteral("\tLatitude\tLongitude\tAVG\tMIN\tMAX\tAVG\tERROR"),
        QStringLiteral("\t+/-(N/S)90°\t+/-(E/W)180°\t°C\t°C\t°C\tBq/m³\t%"),
        // Both tracks at the start; the position is the radon value's, the last track of the row.
        QStringLiteral("15.03.2023 10:00:00\t47.500000\t8.250000\t21.5\t21\t22.25\t12.5\t7.25"),
        QStringLiteral("15.03.2023 10:01:00\t47.501000\t-8.250500\t\t\t\t<3\t-1"),
        QStringLiteral("15.03.2023 10:02:00\t\t\t-0.125\t-1\t0.0001\t\t"),
        QStringLiteral("15.03.2023 10:03:00\t\t\t\t\t\t1234567.9\t0.5"),
        QStringLiteral("15.03.2023 10:04:00\t0.000000\t0.000000\t\t\t\t1E-5\t2"),
    };
    const QByteArray bytes = readFile(file(QStringLiteral("tracks.txt")));
    EXPECT_EQ(bytes, exportBytes(expected));
    // These checks pin down the byte order mark and the final CR LF separately, so a failure
    // points at them directly.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "Created at "));
    EXPECT_TRUE(bytes.endsWith("\t2\r\n"));
}

TEST_F(TextExport, WithoutPositions)
{
    // Without positions only the two GPS columns and their header cells go away; every other cell
    // keeps its order.
    const QStringList lines = TracksTextLines(tracks.root(), at(10, 0), at(10, 4), false, at(9, 30));
    const QStringList expected = {
        QStringLiteral("Created at 15.03.2023 09:30:00"),
        QStringLiteral("Data from 15.03.2023 10:00:00 to 15.03.2023 10:04:00"),
        QString(),
        QStringLiteral("\tTH 2\t\t\tRAD 1\t"),
        QStringLiteral("Time stamp\tTemperature\tTemperature\tTemperature\tRadon\tRadon"),
        QStringLiteral("\tAVG\tMIN\tMAX\tAVG\tERROR"),
        QStringLiteral("\t°C\t°C\t°C\tBq/m³\t%"),
        QStringLiteral("15.03.2023 10:00:00\t21.5\t21\t22.25\t12.5\t7.25"),
        QStringLiteral("15.03.2023 10:01:00\t\t\t\t<3\t-1"),
        QStringLiteral("15.03.2023 10:02:00\t-0.125\t-1\t0.0001\t\t"),
        QStringLiteral("15.03.2023 10:03:00\t\t\t\t1234567.9\t0.5"),
        QStringLiteral("15.03.2023 10:04:00\t\t\t\t1E-5\t2"),
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(TextExport, PeriodBoundaries)
{
    struct Case {
        const char* name;
        TDateTime start, end;
        // Only the first cells of the data rows are compared.
        QStringList stamps; // first cell of each data row
    };
    // Start 1e-6 after 10:00 with end 10:02: only radon's 10:01 value lies between them.
    // Temperature's next value stands at the end. From 11:00 to 12:00 no track has a value, which
    // leaves only the seven header lines.
    const Case cases[] = {
        // The value standing exactly at the start is written (it used to be dropped).
        {"start on a value", at(10, 1), at(10, 4), {"15.03.2023 10:01:00", "15.03.2023 10:02:00", "15.03.2023 10:03:00", "15.03.2023 10:04:00"}},
        // The temperature's first value after this start stands exactly at the end: it takes no part.
        {"start between values", at(10, 0) + 1e-6, at(10, 2), {"15.03.2023 10:01:00"}},
        // Values exactly at the end are written; a later one is not.
        {"end on a value", at(10, 0), at(10, 2), {"15.03.2023 10:00:00", "15.03.2023 10:01:00", "15.03.2023 10:02:00"}},
        {"nothing in the period", at(11, 0), at(12, 0), {}},
    };
    for (const Case& c : cases) {
        const QStringList lines = TracksTextLines(tracks.root(), c.start, c.end, false, at(9, 30));
        QStringList stamps;
        // Data rows start at index 7, after the seven header lines. Section 0 is the text before
        // the first tab.
        for (qsizetype i = 7; i < lines.size(); ++i)
            stamps << lines[i].section(QLatin1Char('\t'), 0, 0);
        EXPECT_EQ(stamps, c.stamps) << c.name;
        // Checks that no lines follow the rows.
        EXPECT_EQ(lines.size(), 7 + c.stamps.size()) << c.name;
    }
}

TEST_F(TextExport, ColumnsByLineStyle)
{
    const struct {
        uint8_t style;
        uint8_t mask;
    } cases[] = {{0, ExportColumnAverage},
                 {1, ExportColumnAverage},
                 {2, ExportColumnAverage | ExportColumnError},
                 {3, ExportColumnAverage | ExportColumnMinimum | ExportColumnMaximum},
                 {4, ExportColumnAverage},
                 {255, ExportColumnAverage}};
    // Only styles 2 and 3 add columns; 0, 1, 4 and 255 give the mean alone.
    for (const auto& c : cases)
        EXPECT_EQ(int(ExportColumnMask(c.style)), int(c.mask)) << "line style " << int(c.style);
}

TEST_F(ExportFixture, AtMost256Tracks)
{
    // 300 tracks, each with one value at 10:00. That gives a single data row, so lines holds 7
    // header lines plus 1.
    for (int i = 0; i < 300; ++i)
        tracks.addValue(tracks.addTrack(QStringLiteral("T%1").arg(i), QStringLiteral("V"), 0), at(10, 0), i);
    const QStringList lines = TracksTextLines(tracks.root(), at(10, 0), at(11, 0), false, at(9, 0));
    ASSERT_EQ(lines.size(), 8);
    // lines[4] is the names row. 257 cells are the time stamp cell plus one column for each of T0
    // to T255, so tracks 256 to 299 are left out.
    const QStringList names = lines[4].split(QLatin1Char('\t'));
    ASSERT_EQ(names.size(), 1 + 256);
    EXPECT_EQ(names.last(), QStringLiteral("T255"));
    const QStringList row = lines[7].split(QLatin1Char('\t'));
    ASSERT_EQ(row.size(), 1 + 256);
    // The last cell of the row is T255's own value, 255.
    EXPECT_EQ(row.last(), QStringLiteral("255"));
}

TEST_F(ExportFixture, WrittenWholeOrNotAtAll)
{
    tracks.addValue(tracks.addTrack(QStringLiteral("A"), QStringLiteral("V"), 0), at(10, 0), 1);
    const QString path = file(QStringLiteral("old.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The earlier file is longer than the new export. If it were written over in place without
        // truncation, its tail would survive and the comparison below would fail.
        old.write("an earlier export that is much longer than the new one will be, line after line\r\n");
    }
    uint8_t code = 0;
    ExportTracksText(tracks.root(), at(10, 0), at(11, 0), path, false, code, at(9, 0));
    EXPECT_EQ(readFile(path), exportBytes(TracksTextLines(tracks.root(), at(10, 0), at(11, 0), false, at(9, 0))));

    // A folder in the way of the file: nothing is written, the failure is raised, nothing is left over.
    const QString blocked = file(QStringLiteral("blocked.txt"));
    // A folder of the target's name makes the file impossible to write.
    ASSERT_TRUE(QDir().mkdir(blocked));
    EXPECT_THROW(ExportTracksText(tracks.root(), at(10, 0), at(11, 0), blocked, false, code, at(9, 0)), EInOutError);
    // The KML writer raises as well, here for a folder that does not exist.
    EXPECT_THROW(CreateKmlFile(tracks.root(), tracks.root(), at(10, 0), at(11, 0), file(QStringLiteral("no/such.kml")), code),
                 EInOutError);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // Only old.txt is left: neither failed write leaves a temporary file or a partial export in
    // the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("old.txt")});
}

// ---------------------------------------------------------------------------------------------------------
// The basic data branch

// One spectrometer of 64 channels at component 5 of a module of device type 2, read from a data file
// of three blocks (12:00, 12:10, 12:20) as the data file reader reads it.
struct SpectrometerTrack {
    DataFileBuilder b;
    TZEMT_Configuration configuration;
    PTrack list = nullptr;

    // The data file is built in memory and read back through LoadDataFromDevice, so the track is
    // the one the reader makes, BasicData included.
    SpectrometerTrack()
    {
        b.ModuleID.DeviceType = 2;
        b.ModuleID.DeviceNumber = 4711;
        b.ModuleID.SoftwareVersion = 7;
        // Component index 5 with records sized for 64 channels.
        TComponentInformation& c = b.component(5, ctSPEC64, int16_t(SpectrumRecordSize(64)), "SPEC A");
        c.ComponentRevision = 5;
        c.HardwareCapability = 0x030000;
        TSpectrometerConfiguration cfg;
        cfg.SpectrometerName = QStringLiteral("Alpha 1");
        cfg.EnergyGain = 5;
        EncodeSpectrometerConfiguration(cfg, c, 0, 0);
        b.writeHeaderRecords();
        // The mask has only bit 5 set, the same number as the component index above.
        b.dataHeader(1u << 5, 0);
        for (int k = 0; k < 3; ++k) {
            std::vector<uint8_t> record(size_t(SpectrumRecordSize(64)), 0);
            // Each record holds 600 at offset 0, then 64 long words from offset 16. Channel i of
            // block k holds k + i, so the three spectra differ.
            PutLongWord(600, record, 0, 0);
            for (int i = 0; i < 64; ++i)
                PutLongWord(uint32_t(k + i), record, uint16_t(16 + 4 * i), 0);
            TRealTime stamp;
            stamp.Year = 2023;
            stamp.Month = 3;
            stamp.Day = 1;
            stamp.Hour = 12;
            // Blocks at 12:00, 12:10 and 12:20.
            stamp.Min = uint16_t(10 * k);
            b.block(stamp, {record}, std::vector<uint8_t>(20, 0));
        }
        QByteArray bytes = b.bytes();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        LoadDataFromDevice(buffer, nullptr, configuration, list);
    }
    // Releases the tracks the reader made.
    ~SpectrometerTrack() { FreeTrackList(list); }

    // The first track of component 5 that carries basic data, or nullptr when the reader made
    // none.
    PTrack track() const
    {
        for (PTrack t = list; t; t = t->NextTrackPtr)
            if (t->ComponentIndex == 5 && t->BasicData)
                return t;
        return nullptr;
    }
};

TEST_F(ExportFixture, BasicDataOfASpectrometerFromTheStart)
{
    SpectrometerTrack s;
    const PTrack track = s.track();
    ASSERT_NE(track, nullptr);
    const TDateTime first = EncodeDate(2023, 3, 1) + EncodeTime(12, 0, 0);
    // The first block is stamped 12:00, so a period starting there tests the StartTime boundary.
    ASSERT_EQ(track->FirstTimeStamp, first);
    const TZEMT_ModuleID& id = s.configuration.ZEMT_ModuleID;
    const TComponentInformation& component = s.configuration.ZEMT_Components[5];

    // The period starting at the first spectrum exports all three, as the spectrum export does for a
    // period that begins a minute earlier.
    uint8_t code = 0;
    ExportBasicDataText(id, component, track, first, first + EncodeTime(0, 20, 0), file(QStringLiteral("b.txt")), code);
    EXPECT_EQ(code, 0);
    uint8_t reference = 0;
    // The reference starts a minute before the first spectrum, so it holds all three. Matching
    // bytes show that the basic data export includes the spectrum stamped exactly at StartTime.
    ExportSpectrumText(id, component, track, first - EncodeTime(0, 1, 0), first + EncodeTime(0, 20, 0),
                       file(QStringLiteral("reference.txt")), reference);
    ASSERT_EQ(reference, 0);
    const QByteArray bytes = readFile(file(QStringLiteral("b.txt")));
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, readFile(file(QStringLiteral("reference.txt"))));
    EXPECT_TRUE(bytes.contains("01.03.2023 12:00:00"));

    // A start just after the first spectrum leaves it out.
    ExportBasicDataText(id, component, track, first + 1e-6, first + EncodeTime(0, 20, 0), file(QStringLiteral("c.txt")), code);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(readFile(file(QStringLiteral("c.txt"))).contains("01.03.2023 12:00:00"));
}

TEST_F(ExportFixture, BasicDataOfOtherComponentsIsNotSupported)
{
    SpectrometerTrack s;
    // ctSPEC256 is turned away too.
    for (uint8_t type : {ctAIN12, ctCNT16, ctSPEC256, ctTransmitter}) {
        // A copy with only the type changed: the module, the track and everything else stay those
        // of the real spectrometer.
        TComponentInformation component = s.configuration.ZEMT_Components[5];
        component.ComponentType = type;
        uint8_t code = 0;
        const QString path = file(QStringLiteral("type%1.txt").arg(type));
        // A period from 0 to 1e6 holds every spectrum. No file may be made all the same.
        ExportBasicDataText(s.configuration.ZEMT_ModuleID, component, s.track(), 0, 1e6, path, code);
        EXPECT_EQ(code, 26) << "type " << int(type);
        EXPECT_FALSE(QFile::exists(path)) << "type " << int(type);
    }
}

// ---------------------------------------------------------------------------------------------------------
// KML

struct ParsedKml {
    // Stays empty while the document parses cleanly and the root carries the KML 2.2 namespace.
    QString error;
    QStringList styleIds, styleColors, placemarkStyles, placemarkNames, placemarkDescriptions, coordinates;
    QString documentDescription;
};

// Collects texts in document order. readElementText resolves entities, so each field holds
// unescaped text. inPlacemark keeps the document's description apart from the placemarks' ones.
ParsedKml parseKml(const QByteArray& bytes)
{
    ParsedKml out;
    QXmlStreamReader xml(bytes);
    QString style;
    bool inPlacemark = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView n = xml.name();
            // A kml element outside the KML 2.2 namespace is recorded as an error.
            if (n == QLatin1String("kml") && xml.namespaceUri() != QLatin1String("http://www.opengis.net/kml/2.2"))
                out.error = QStringLiteral("kml namespace");
            else if (n == QLatin1String("Style"))
                out.styleIds << xml.attributes().value(QLatin1String("id")).toString();
            else if (n == QLatin1String("color"))
                out.styleColors << xml.readElementText();
            else if (n == QLatin1String("Placemark"))
                inPlacemark = true;
            else if (n == QLatin1String("styleUrl"))
                out.placemarkStyles << xml.readElementText();
            else if (n == QLatin1String("name") && inPlacemark)
                out.placemarkNames << xml.readElementText();
            else if (n == QLatin1String("description")) {
                const QString text = xml.readElementText();
                if (inPlacemark)
                    out.placemarkDescriptions << text;
                else
                    out.documentDescription = text;
            } else if (n == QLatin1String("coordinates"))
                out.coordinates << xml.readElementText().trimmed();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("Placemark")) {
            // Reset at the end of each placemark, so the elements after it count as document-level
            // again.
            inPlacemark = false;
        }
    }
    // A parse error replaces the namespace message and carries the line where reading stopped.
    if (xml.hasError())
        out.error = xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber());
    return out;
}

class KmlExport : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // The name, unit and origin contain &, <, > and quotes, so escaping is checked in every
        // place they appear.
        radon = tracks.addTrack(QStringLiteral("Radon & Thoron"), QStringLiteral("µg/m³ <LOD>"), 0);
        radon->TrackOrigin = QStringLiteral("RAD \"1\"");
        temperature = tracks.addTrack(QStringLiteral("Temperature"), QStringLiteral("°C"), 0);
        // The radon track's totals 0 and 18: a class is two units of its value wide.
        tracks.addValue(radon, at(10, 0), 0)->GlobalPosition = fix(47.5, 8.25, 412.5);
        // Same time stamp and position as radon's first value: one placemark lists both values.
        tracks.addValue(temperature, at(10, 0), 21.5)->GlobalPosition = fix(47.5, 8.25, 412.5);
        tracks.addValue(radon, at(10, 1), 3, -1)->GlobalPosition = fix(47.25, -8.5, 400);
        // Status 0: no placemark for 10:02. Its 18 still sets the radon track's maximum.
        tracks.addValue(radon, at(10, 2), 18)->GlobalPosition.GPS_Status = 0; // no placemark
        tracks.addValue(temperature, at(10, 3), 22)->GlobalPosition = fix(-33.875, 151.2, 12.25);
        // 17.99 is just below the maximum 18.
        tracks.addValue(radon, at(10, 4), 17.99)->GlobalPosition = fix(1, 2, 3);
    }

    PTrack radon = nullptr;
    PTrack temperature = nullptr;
};

TEST_F(KmlExport, FileByteForByte)
{
    uint8_t code = 0;
    // Radon is the selected track: it names each placemark and gives its colour class.
    CreateKmlFile(tracks.root(), radon, at(10, 0), at(10, 4), file(QStringLiteral("t.kml")), code);
    EXPECT_EQ(code, 0);
    QStringList expected = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">"),
        QStringLiteral("<Document>"),
        QStringLiteral("<name></name>"),
    };
    // Colours of classes 0 to 9 in KML's aabbggrr order; each style tints the same marker image.
    const char* colors[] = {"ffffff00", "ff00ff00", "ff00ff66", "ff00ff99", "ff00ffcc",
                            "ff00ffff", "ff00ccff", "ff0000ff", "ffcc00ff", "ffff00ff"};
    for (int i = 0; i < 10; ++i)
        expected << QStringLiteral("<Style id=\"Color%1\"><IconStyle><color>%2</color><Icon><href>"
                                   "http://maps.google.com/mapfiles/kml/paddle/wht-blank.png</href></Icon></IconStyle></Style>")
                        .arg(i)
                        .arg(QLatin1String(colors[i]));
    // The selected track's origin and name, comma-separated, escaped.
    expected << QStringLiteral("<description>RAD &quot;1&quot;, Radon &amp; Thoron</description>");
    // 10:00: radon 0 is class 0; both values in the description, the radon value names the placemark.
    expected << QStringLiteral("<Placemark><styleUrl>#Color0</styleUrl><name>0 µg/m³ &lt;LOD&gt;</name><description>"
                               "15.03.2023 10:00:00\r\rRadon &amp; Thoron: 0 µg/m³ &lt;LOD&gt;\rTemperature: 21.5 °C"
                               " </description> <Point> <coordinates> 8.25,47.5,412.5 </coordinates> </Point> </Placemark> ");
    // 10:01: 3 / 2 gives class 1; below the detection limit.
    expected << QStringLiteral("<Placemark><styleUrl>#Color1</styleUrl><name>below 3 µg/m³ &lt;LOD&gt;</name><description>"
                               "15.03.2023 10:01:00\r\rRadon &amp; Thoron: below 3 µg/m³ &lt;LOD&gt;"
                               " </description> <Point> <coordinates> -8.5,47.25,400 </coordinates> </Point> </Placemark> ");
    // 10:02 has no position: no placemark, its value consumed. 10:03: only the temperature; the class
    // comes from the radon track's next value (17.99 / 2 = 8.995, class 8).
    expected << QStringLiteral("<Placemark><styleUrl>#Color8</styleUrl><name></name><description>"
                               "15.03.2023 10:03:00\r\rTemperature: 22 °C"
                               " </description> <Point> <coordinates> 151.2,-33.875,12.25 </coordinates> </Point> </Placemark> ");
    // 17.99 * 9 / 18 = 8.995, so Trunc gives class 8. Coordinates are written longitude, latitude,
    // altitude, so fix(1, 2, 3) gives "2,1,3".
    expected << QStringLiteral("<Placemark><styleUrl>#Color8</styleUrl><name>17.99 µg/m³ &lt;LOD&gt;</name><description>"
                               "15.03.2023 10:04:00\r\rRadon &amp; Thoron: 17.99 µg/m³ &lt;LOD&gt;"
                               " </description> <Point> <coordinates> 2,1,3 </coordinates> </Point> </Placemark> ");
    expected << QStringLiteral("</Document>") << QStringLiteral("</kml>");
    const QByteArray bytes = readFile(file(QStringLiteral("t.kml")));
    // The description separates its parts with single CRs and ends with a space before its closing
    // tag.
    EXPECT_EQ(bytes, exportBytes(expected));

    // Parsed back, the file must be well formed, and the escaped texts must read as the originals.
    const ParsedKml kml = parseKml(bytes);
    EXPECT_EQ(kml.error, QString());
    EXPECT_EQ(kml.styleIds.size(), 10);
    EXPECT_EQ(kml.styleIds.value(9), QStringLiteral("Color9"));
    EXPECT_EQ(kml.styleColors.value(7), QStringLiteral("ff0000ff"));
    EXPECT_EQ(kml.documentDescription, QStringLiteral("RAD \"1\", Radon & Thoron"));
    EXPECT_EQ(kml.placemarkStyles,
              (QStringList{QStringLiteral("#Color0"), QStringLiteral("#Color1"), QStringLiteral("#Color8"), QStringLiteral("#Color8")}));
    EXPECT_EQ(kml.placemarkNames.value(1), QStringLiteral("below 3 µg/m³ <LOD>"));
    EXPECT_EQ(kml.coordinates.value(2), QStringLiteral("151.2,-33.875,12.25"));
}

TEST_F(KmlExport, ColourClasses)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double mean, minimum, maximum;
        int colorClass;
    } cases[] = {
        {"lowest", 0, 0, 18, 0},       {"just below a class", 3.99, 0, 18, 1}, {"middle", 9, 0, 18, 4},
        {"highest", 18, 0, 18, 9},     {"negative totals", -1, -2, 0, 4},      {"flat track", 5, 5, 5, 0},
        {"below the totals", -3, 0, 18, 0}, {"above the totals", 40, 0, 18, 9}, {"not a number", nan, 0, 18, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KmlColorClass(c.mean, c.minimum, c.maximum), c.colorClass) << c.name;

    const struct {
        int colorClass;
        const char* color;
    } colors[] = {{0, "ffffff00"}, {1, "ff00ff00"}, {2, "ff00ff66"}, {3, "ff00ff99"}, {4, "ff00ffcc"}, {5, "ff00ffff"},
                  {6, "ff00ccff"}, {7, "ff0000ff"}, {8, "ffcc00ff"}, {9, "ffff00ff"}, {-1, "ffffffff"}, {10, "ffffffff"}};
    for (const auto& c : colors)
        EXPECT_EQ(KmlColorOfClass(c.colorClass), QLatin1String(c.color)) << "class " << c.colorClass;
}

TEST_F(KmlExport, FlatAndAbsentSelectedTracks)
{
    // A flat selected track: every placemark class 0, still named by its values.
    PTrack flat = tracks.addTrack(QStringLiteral("Flat"), QStringLiteral("V"), 0);
    // Listed last, its positions are the ones of its time stamps.
    tracks.addValue(flat, at(10, 0), 7)->GlobalPosition = fix(47.5, 8.25, 412.5);
    // Both values are 7, so the total minimum equals the maximum.
    tracks.addValue(flat, at(10, 1), 7)->GlobalPosition = fix(47.25, -8.5, 400);
    ParsedKml kml = parseKml(exportBytes(KmlLines(tracks.root(), flat, at(10, 0), at(10, 4))));
    EXPECT_EQ(kml.error, QString());
    // Four placemarks: 10:00, 10:01, 10:03 and 10:04 from all tracks, not only the selected one.
    // 10:02 has no position.
    EXPECT_EQ(kml.placemarkStyles.size(), 4);
    for (const QString& s : kml.placemarkStyles)
        EXPECT_EQ(s, QStringLiteral("#Color0")) << "flat";
    // Class 0 does not clear the name: it is the flat track's value and unit.
    EXPECT_EQ(kml.placemarkNames.value(0), QStringLiteral("7 V"));

    // A hidden selected track takes no part: class 0 and no names, whatever the other tracks hold.
    radon->Visible = false;
    // With radon hidden, 10:04 has no value left, and 10:01 takes the flat track's position.
    kml = parseKml(exportBytes(KmlLines(tracks.root(), radon, at(10, 0), at(10, 4))));
    EXPECT_EQ(kml.error, QString());
    EXPECT_EQ(kml.placemarkStyles.size(), 3); // 10:00, 10:01 and 10:03
    for (const QString& s : kml.placemarkStyles)
        EXPECT_EQ(s, QStringLiteral("#Color0")) << "absent";
    for (const QString& n : kml.placemarkNames)
        EXPECT_EQ(n, QString()) << "absent";
}

TEST_F(KmlExport, AwkwardNamesStayWellFormed)
{
    const QChar replacement(0xFFFD);
    const struct {
        const char* name;
        QString text;
        // The text an XML reader must give back after unescaping.
        QString parsed; // what an XML reader reads back
    } cases[] = {
        {"markup", QStringLiteral("<b>a</b> & \"c\" 'd'"), QStringLiteral("<b>a</b> & \"c\" 'd'")},
        {"entity text", QStringLiteral("&amp;&#x41;"), QStringLiteral("&amp;&#x41;")},
        {"closing tags", QStringLiteral("</name></description></Placemark>"), QStringLiteral("</name></description></Placemark>")},
        {"cdata end", QStringLiteral("]]>"), QStringLiteral("]]>")},
        {"comment", QStringLiteral("<!-- x -->"), QStringLiteral("<!-- x -->")},
        {"control characters", QStringLiteral("a\x01" "b\x1b" "c"), QStringLiteral("a") + replacement + QStringLiteral("b") + replacement + QStringLiteral("c")},
        {"nul", QString(QChar(0)) + QStringLiteral("x"), QString(replacement) + QStringLiteral("x")},
        {"lone surrogate", QString(QChar(0xD800)) + QStringLiteral("y"), QString(replacement) + QStringLiteral("y")},
        {"non-character", QString(QChar(0xFFFF)), QString(replacement)},
        {"outside the basic plane", QString::fromUcs4(U"\U0001F600 \U00010348"), QString::fromUcs4(U"\U0001F600 \U00010348")},
        {"empty", QString(), QString()},
        {"tab", QStringLiteral("a\tb"), QStringLiteral("a\tb")},
    };
    for (const auto& c : cases) {
        TrackListBuilder list;
        // The same text serves as name, unit and origin, so one case checks every place it is
        // written.
        PTrack t = list.addTrack(c.text, c.text, 0);
        t->TrackOrigin = c.text;
        list.addValue(t, at(10, 0), 1)->GlobalPosition = fix(1, 2, 3);
        const ParsedKml kml = parseKml(exportBytes(KmlLines(list.root(), t, at(10, 0), at(11, 0))));
        EXPECT_EQ(kml.error, QString()) << c.name;
        // The document description is origin, comma, name.
        EXPECT_EQ(kml.documentDescription, c.parsed + QStringLiteral(", ") + c.parsed) << c.name;
        // The placemark name is the value 1, a space and the unit.
        EXPECT_EQ(kml.placemarkNames.value(0), QStringLiteral("1 ") + c.parsed) << c.name;
        // The description ends with "name: 1 unit" and the space before its closing tag.
        EXPECT_TRUE(kml.placemarkDescriptions.value(0).endsWith(c.parsed + QStringLiteral(": 1 ") + c.parsed + QLatin1Char(' ')))
            << c.name;
    }
}

TEST_F(KmlExport, DecimalCommasInCoordinates)
{
    // A decimal comma, which in KML coordinates would run into the commas between fields.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    // The period ends at 10:01, so only the 10:00 and 10:01 placemarks are written.
    const QStringList lines = KmlLines(tracks.root(), radon, at(10, 0), at(10, 1));
    const ParsedKml kml = parseKml(exportBytes(lines));
    EXPECT_EQ(kml.error, QString());
    // The coordinates keep the point whatever the regional separator.
    EXPECT_EQ(kml.coordinates, (QStringList{QStringLiteral("8.25,47.5,412.5"), QStringLiteral("-8.5,47.25,400")}));
    // The values in the description keep the regional separator.
    EXPECT_TRUE(kml.placemarkDescriptions.value(0).contains(QStringLiteral("Temperature: 21,5 °C")));
}

} // namespace
