/*
 * Tests of the data file reader: DataFileBuilder assembles a file of 128-byte records (header
 * records, data headers whose two masks name components 0 to 31 and 32 to 61, and data blocks),
 * the Reader fixture saves it in a temporary folder and calls LoadDataFile, and each test walks
 * the returned linked list of tracks and their values. The cases cover track layout and values per
 * device type, blocks spanning several records, date repair, continuation and stray records,
 * malformed files and their result codes, a reference component, the style cache, spectrometer
 * tracks and the store that holds the values.
 */
#include "ZEMT_DataManagement.h"

#include "DataFileBuilder.h"
#include "SPEC_Definitions.h"
#include "TrackValueArena.h"
#include "styleconfig.h"

#include <cmath>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Copies the numbers without any check, so tests can hand the reader impossible dates such as
// month 0 or minute 61.
TRealTime stamp(int y, int mo, int d, int h, int mi, int s)
{
    TRealTime t;
    t.Year = uint16_t(y);
    t.Month = uint16_t(mo);
    t.Day = uint16_t(d);
    t.Hour = uint16_t(h);
    t.Min = uint16_t(mi);
    t.Sec = uint16_t(s);
    return t;
}

// A module of the given device type with a counter at 0, a status input at 3 and a second counter at 35
// (with an extended block).
DataFileBuilder typicalModule(uint8_t deviceType)
{
    DataFileBuilder b;
    b.ModuleID.DeviceType = deviceType;
    b.ModuleID.DeviceNumber = 4711;
    b.ModuleID.SoftwareVersion = 7;
    b.ModuleInfo.ModuleName = QStringLiteral("Cellar");
    b.ModuleInfo.ConfigurationName = QStringLiteral("Radon");
    // Encoding with the builder's own byte order keeps the configuration blocks readable for
    // whichever device type was chosen.
    const uint8_t order = b.byteOrder();
    b.component(0, ctCNT16, 14, "CNT A").ComponentConfiguration =
        SensorBlock(0, QStringLiteral("count rate"), QStringLiteral("cps"), 0, 1, order);
    b.component(3, ctDIN, 12, "DIN");
    auto& c35 = b.component(35, ctCNT16, 14, "CNT B");
    c35.ComponentConfiguration = SensorBlock(0, QStringLiteral("pulses"), QStringLiteral("cts"), 0, 2, order);
    // Bit 0x80 of the availability marks an extended block; filling it with 0x11 lets the tests
    // see whether the file's block or a reference's ends up in the configuration.
    c35.ComponentAvailability = 0x80;
    c35.ExtComponentConfiguration.fill(0x11);
    return b;
}

// Everything one LoadDataFile call gives back; code starts at 0xFF so a call that never happened
// cannot pass for success, which is 0.
struct ReadResult {
    TZEMT_Configuration configuration;
    PTrack tracks = nullptr;
    uint8_t code = 0xFF; // the reader's
};

class Reader : public ::testing::Test {
protected:
    ReadResult read(const DataFileBuilder& b, PComponentInformation reference = nullptr)
    {
        // Every read writes the same file name, so a second read in one test replaces the first
        // file.
        const QString path = m_dir.filePath(QStringLiteral("data.tgb"));
        EXPECT_TRUE(b.save(path));
        return readPath(path, reference);
    }
    ReadResult readPath(const QString& path, PComponentInformation reference = nullptr)
    {
        ReadResult r;
        // LoadDataFile takes the folder and the bare file name separately, so only the name part
        // of the path is passed.
        r.code = LoadDataFile(m_dir.path(), QFileInfo(path).fileName(), reference, r.configuration, r.tracks);
        return r;
    }
    static std::vector<PTrack> tracks(PTrack root)
    {
        std::vector<PTrack> out;
        for (PTrack t = root; t; t = t->NextTrackPtr)
            out.push_back(t);
        return out;
    }
    static std::vector<TTrackValue*> values(PTrack t)
    {
        std::vector<TTrackValue*> out;
        for (PTrackValue v = t->FirstValuePtr; v; v = v->NextValue)
            out.push_back(v);
        return out;
    }
    void TearDown() override
    {
        // FreeTrackList is given an empty list here; restoring the working directory saved at
        // construction keeps one test's change of it from reaching the next.
        PTrack none = nullptr;
        FreeTrackList(none);
        QDir::setCurrent(m_saved);
    }
    QTemporaryDir m_dir;
    QString m_saved = QDir::currentPath();
};

// One file read for each of a few device types (or reference kinds): each is its own test case.
class ReaderOfDeviceType : public Reader, public ::testing::WithParamInterface<uint8_t> {};
class BlocksOfDeviceType : public Reader, public ::testing::WithParamInterface<uint8_t> {};
class ReferenceWithOrWithoutExtendedBlock : public Reader, public ::testing::WithParamInterface<bool> {};

} // namespace

TEST_P(ReaderOfDeviceType, TracksValuesAndTextsOfAWholeFile)
{
    const uint8_t deviceType = GetParam();
    DataFileBuilder b = typicalModule(deviceType);
    const uint8_t order = b.byteOrder();
    b.writeHeaderRecords();
    // Masks: 0x9 sets bits 0 and 3 of the low word, components 0 and 3; 0x8 sets bit 3 of the high
    // word, component 32 + 3 = 35.
    b.dataHeader(0x9, 0x8);
    // Records follow the components in index order: 0, then 3, then 35.
    b.block(stamp(2023, 6, 4, 7, 5, 0),
            {SensorRecord(100, 4, 10, 40, order), StatusInputRecord(30, 570, 2, order), SensorRecord(9, 1, 0, 0, order)});
    b.block(stamp(2023, 6, 4, 7, 15, 0),
            {SensorRecord(50, 5, 10, 40, order), StatusInputRecord(60, 540, 4, order), SensorRecord(16, 1, 0, 0, order)});
    // The next header drops the status input.
    b.dataHeader(0x1, 0x8);
    b.block(stamp(2023, 6, 4, 7, 25, 0), {SensorRecord(300, 3, 0, 0, order), SensorRecord(25, 1, 0, 0, order)});

    ReadResult r = read(b);
    ASSERT_NE(r.tracks, nullptr) << int(deviceType);
    const auto list = tracks(r.tracks);
    // Five tracks: one for counter 0, three sub-tracks for status input 3 and one for counter 35;
    // TrackIndex counts them in list order.
    ASSERT_EQ(list.size(), 5u);
    const std::pair<int, int> ids[] = {{0, 0}, {3, 0}, {3, 1}, {3, 2}, {35, 0}};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->ComponentIndex, ids[i].first);
        EXPECT_EQ(list[i]->ComponentSubIndex, ids[i].second);
        EXPECT_EQ(list[i]->TrackIndex, i);
        // Only the first track has a grid, and the Y axis alternates 0, 1, 0, 1, 0.
        EXPECT_EQ(list[i]->Grid, i == 0);
        EXPECT_EQ(list[i]->Style.YAxisPosition, i % 2);
        EXPECT_TRUE(list[i]->Style.Valid);
        EXPECT_TRUE(list[i]->Style.AutoScale);
    }
    EXPECT_EQ(list[0]->Style.LineColor, 0xFF0000);
    EXPECT_EQ(list[1]->Style.LineColor, 0x0000FF);

    // Counter 0: mean sum / n, three blocks.
    auto v0 = values(list[0]);
    ASSERT_EQ(v0.size(), 3u);
    // SensorRecord(100, 4, ...) gives 100 / 4 = 25, then 50 / 5 = 10 and 300 / 3 = 100.
    EXPECT_DOUBLE_EQ(v0[0]->Result.MeanValue, 25.0);
    EXPECT_DOUBLE_EQ(v0[1]->Result.MeanValue, 10.0);
    EXPECT_DOUBLE_EQ(v0[2]->Result.MeanValue, 100.0);
    EXPECT_EQ(list[0]->FirstTimeStamp, EncodeDate(2023, 6, 4) + EncodeTime(7, 5, 0));
    EXPECT_EQ(list[0]->LastTimeStamp, EncodeDate(2023, 6, 4) + EncodeTime(7, 25, 0));
    EXPECT_EQ(v0[1]->TimeStamp, EncodeDate(2023, 6, 4) + EncodeTime(7, 15, 0));
    // TotalMaximum is the largest Maximum over all values of the track.
    EXPECT_DOUBLE_EQ(list[0]->TotalMaximum, std::max({v0[0]->Result.Maximum, v0[1]->Result.Maximum, v0[2]->Result.Maximum}));
    EXPECT_EQ(list[0]->TrackValue, QStringLiteral("count rate"));
    EXPECT_EQ(list[0]->TrackUnit, QStringLiteral("cps"));
    // The origin joins version text, serial number, software version, module name, configuration
    // name and component name.
    EXPECT_EQ(list[0]->TrackOrigin,
              GetModuleVersionText(deviceType) + QStringLiteral(", SN:4711, SV:7, Cellar, Radon, CNT A"));

    // Status input: two blocks only, three sub-tracks.
    auto active = values(list[1]);
    ASSERT_EQ(active.size(), 2u);
    // The first sub-track takes the record's first field, 60 in the second block; the third
    // sub-track takes the third field, 2 in the first block.
    EXPECT_DOUBLE_EQ(active[1]->Result.MeanValue, 60.0);
    EXPECT_DOUBLE_EQ(values(list[3])[0]->Result.MeanValue, 2.0);

    // Counter 35, linear factor 2.
    auto v35 = values(list[4]);
    ASSERT_EQ(v35.size(), 3u);
    // 25 counts over 1 times the factor 2 gives 50.
    EXPECT_DOUBLE_EQ(v35[2]->Result.MeanValue, 50.0);

    // Configuration from the header part.
    EXPECT_EQ(r.configuration.ZEMT_ModuleID.DeviceNumber, 4711);
    EXPECT_EQ(r.configuration.ZEMT_ModuleInfo.ModuleName, QStringLiteral("Cellar"));
    // The status input reports three data tracks, matching its three sub-tracks.
    EXPECT_EQ(r.configuration.ZEMT_Components[3].NumberOfDataTracks, 3);
    EXPECT_EQ(r.configuration.ZEMT_Components[0].NumberOfDataTracks, 1);
    EXPECT_EQ(r.configuration.ZEMT_Components[35].ExtComponentConfiguration[0], 0x11);
}

INSTANTIATE_TEST_SUITE_P(DeviceTypes2And4, ReaderOfDeviceType, ::testing::Values(uint8_t(2), uint8_t(4)));

TEST_P(BlocksOfDeviceType, BlocksOverOneTwoAndThreeRecordsAndDeviceTypeOne)
{
    const uint8_t deviceType = GetParam();
    DataFileBuilder b;
    b.ModuleID.DeviceType = deviceType;
    const uint8_t order = b.byteOrder();
    b.component(0, ctCNT16, 14, "C").ComponentConfiguration = SensorBlock(0, "v", "u", 0, 1, order);
    b.component(1, ctDOUT, 250, "pad"); // no values, but it takes its room in the block
    b.component(2, ctDOUT, 110, "pad2");
    b.writeHeaderRecords();
    // Byte offset the test takes for the first component record inside a block: 7 for device type
    // 1, 27 for the others.
    const int start = deviceType == 1 ? 7 : 27;
    b.dataHeader(0x1, 0);
    const int before1 = b.bytes().size();
    b.block(stamp(2024, 1, 1, 0, 0, 0), {SensorRecord(7, 1, 0, 0, order)});
    // Counts the 128-byte records the block added: a single 14-byte record fits in one.
    EXPECT_EQ((b.bytes().size() - before1) / 128, 1);
    b.dataHeader(0x5, 0);
    const int before2 = b.bytes().size();
    b.block(stamp(2024, 1, 1, 0, 1, 0), {SensorRecord(8, 1, 0, 0, order), std::vector<uint8_t>(110, 0xEE)});
    // Counter plus component 2: 27 + 14 + 110 = 151 > 127 gives two records; for device type 1, 7
    // + 14 + 110 = 131 also gives two.
    EXPECT_EQ((b.bytes().size() - before2) / 128, start + 14 + 110 > 127 ? 2 : 1);
    b.dataHeader(0x3, 0);
    const int before3 = b.bytes().size();
    b.block(stamp(2024, 1, 1, 0, 2, 0), {SensorRecord(9, 1, 0, 0, order), std::vector<uint8_t>(250, 0xEE)});
    // Counter plus the 250-byte component 1: 27 + 14 + 250 = 291 and 7 + 14 + 250 = 271 both need
    // three records of 127 bytes each.
    EXPECT_EQ((b.bytes().size() - before3) / 128, 3);
    ReadResult r = read(b);
    ASSERT_NE(r.tracks, nullptr);
    auto v = values(r.tracks);
    ASSERT_EQ(v.size(), 3u);
    // The padding components yield no track, so the counter's values are 7, 8 and 9 across the
    // three layouts.
    EXPECT_DOUBLE_EQ(v[1]->Result.MeanValue, 8.0);
    EXPECT_DOUBLE_EQ(v[2]->Result.MeanValue, 9.0);
    if (deviceType == 1) {
        EXPECT_EQ(v[0]->GlobalPosition.GPS_Status, 255);
    }
    EXPECT_EQ(tracks(r.tracks).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(DeviceTypes1And3, BlocksOfDeviceType, ::testing::Values(uint8_t(1), uint8_t(3)));

TEST_F(Reader, DatesAreRepairedOrTheBlockDropped)
{
    DataFileBuilder b = typicalModule(2);
    b.writeHeaderRecords();
    b.dataHeader(0x1, 0);
    // Years 2000 and 0 both read as 2020, month and day 0 become 1, and minute 61 and second 75
    // become 0, giving 2020-01-01 12:00:00.
    b.block(stamp(2000, 0, 0, 12, 61, 75), {SensorRecord(1, 1, 0, 0, 0)});
    // Month 13 and 30 February cannot be repaired, so these two blocks are dropped.
    b.block(stamp(2023, 13, 1, 0, 0, 0), {SensorRecord(2, 1, 0, 0, 0)});
    b.block(stamp(2023, 2, 30, 0, 0, 0), {SensorRecord(3, 1, 0, 0, 0)});
    b.block(stamp(0, 5, 5, 25, 0, 0), {SensorRecord(4, 1, 0, 0, 0)});
    ReadResult r = read(b);
    ASSERT_NE(r.tracks, nullptr);
    auto v = values(r.tracks);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0]->TimeStamp, EncodeDate(2020, 1, 1) + EncodeTime(12, 0, 0));
    EXPECT_EQ(v[1]->TimeStamp, EncodeDate(2020, 5, 5));
    // Hour 25 became 0, and the mean 4 shows the kept value is the fourth block's.
    EXPECT_DOUBLE_EQ(v[1]->Result.MeanValue, 4.0);
}

TEST_F(Reader, ContinuationsAfterACompleteBlockAreIgnored)
{
    DataFileBuilder b = typicalModule(2);
    b.writeHeaderRecords();
    b.dataHeader(0x1, 0);
    b.block(stamp(2023, 1, 1, 0, 0, 0), {SensorRecord(5, 1, 0, 0, 0)});
    // Two continuation records with no block to continue; their bytes must not show up as values.
    b.record(0xAA, std::vector<uint8_t>(127, 0x99));
    b.record(0xAA, std::vector<uint8_t>(127, 0x98));
    b.block(stamp(2023, 1, 1, 0, 1, 0), {SensorRecord(6, 1, 0, 0, 0)});
    ReadResult r = read(b);
    ASSERT_NE(r.tracks, nullptr);
    auto v = values(r.tracks);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_DOUBLE_EQ(v[0]->Result.MeanValue, 5.0);
    EXPECT_DOUBLE_EQ(v[1]->Result.MeanValue, 6.0);
}

TEST_F(Reader, DataBeforeTheFirstHeaderAndATruncatedEnd)
{
    DataFileBuilder b = typicalModule(2);
    b.writeHeaderRecords();
    b.block(stamp(2023, 1, 1, 0, 0, 0), {SensorRecord(1, 1, 0, 0, 0)}); // no header yet
    b.record(0xAA);
    b.dataHeader(0x1, 0);
    b.block(stamp(2023, 1, 1, 0, 1, 0), {SensorRecord(2, 1, 0, 0, 0)});
    b.dataHeader(0x1, 0x8 | 0x10000000); // a bit beyond the component count is no component
    // The second record belongs to component 35, whose factor 2 turns 30 into the 60 checked
    // below.
    b.block(stamp(2023, 1, 1, 0, 2, 0), {SensorRecord(3, 1, 0, 0, 0), SensorRecord(30, 1, 0, 0, 0)});
    QByteArray bytes = b.bytes();
    bytes.append(QByteArray(60, '\x55')); // half a record at the end is not read
    DataFileBuilder truncated = b;
    ReadResult r;
    {
        QFile f(m_dir.filePath(QStringLiteral("t.tgb")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The file is written by hand so the 60 trailing bytes reach the reader.
    r = readPath(m_dir.filePath(QStringLiteral("t.tgb")));
    ASSERT_NE(r.tracks, nullptr);
    auto list = tracks(r.tracks);
    ASSERT_EQ(list.size(), 2u);
    // Counter 0 has only the two blocks after the first data header; the block before it is
    // dropped.
    EXPECT_EQ(values(list[0]).size(), 2u);
    EXPECT_DOUBLE_EQ(values(list[1])[0]->Result.MeanValue, 60.0);
}

TEST_F(Reader, MalformedFilesGiveNoList)
{
    // Header records, one data header and 300 one-record blocks: the base each case corrupts.
    auto header = [] {
        DataFileBuilder b = typicalModule(2);
        b.writeHeaderRecords();
        b.dataHeader(0x1, 0);
        for (int i = 0; i < 300; ++i)
            b.block(stamp(2023, 1, 1, 0, i % 60, 0), {SensorRecord(i, 1, 0, 0, 0)});
        return b;
    };
    struct Case {
        const char* what;
        std::function<QByteArray()> make;
        uint8_t code; // the reader's result: a record missing 18, one of an unexpected type 17
    };
    // Offsets count 128-byte records from the file start: byte 0 begins the first record, byte 256
    // the third and byte 128 * 6 the seventh, and each case overwrites the byte there.
    const Case cases[] = {
        {"empty file", [] { return QByteArray(); }, ReaderCannotRead},
        {"identification only", [] { return typicalModule(2).bytes().left(0) + QByteArray(128, '\x33'); },
         ReaderCannotRead},
        {"half a header record", [&] { return header().bytes().left(128 + 64); }, ReaderCannotRead},
        {"module record of the wrong type", [&] { QByteArray b = header().bytes(); b[0] = char(0xCC); return b; },
         ReaderCannotRead},
        {"data info out of place", [&] { QByteArray b = header().bytes(); b[256] = char(0xCC); return b; },
         ReaderUnexpectedRecord},
        {"a configuration block missing", [&] { QByteArray b = header().bytes(); b[128 * 6] = char(0xA5); return b; },
         ReaderUnexpectedRecord},
        {"identification record in the data", [&] { DataFileBuilder b = header(); b.record(0x33); return b.bytes(); },
         ReaderUnexpectedRecord},
        {"unknown record in the data", [&] { DataFileBuilder b = header(); b.record(0x01); return b.bytes(); },
         ReaderUnexpectedRecord},
    };
    for (const Case& c : cases) {
        QFile f(m_dir.filePath(QStringLiteral("bad.tgb")));
        const bool opened = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        EXPECT_TRUE(opened) << c.what;
        if (!opened)
            continue;
        f.write(c.make());
        f.close();
        ReadResult r = readPath(f.fileName());
        EXPECT_EQ(r.tracks, nullptr) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what;
    }
    // A file that does not exist gives ReaderCannotOpen and no list.
    ReadResult missing = readPath(m_dir.filePath(QStringLiteral("missing.tgb")));
    EXPECT_EQ(missing.tracks, nullptr);
    EXPECT_EQ(missing.code, ReaderCannotOpen);
    // The same file whole is read.
    ReadResult whole = read(header());
    EXPECT_NE(whole.tracks, nullptr);
    EXPECT_EQ(whole.code, 0);
}

TEST_F(Reader, HugeCountsAndSizesStayInBounds)
{
    DataFileBuilder b;
    b.ModuleID.DeviceType = 2;
    // 62 components with record sizes alternating 32767 and -32768, a component count of 255 and
    // every bit of both masks set push each size and index to its limit.
    for (int i = 0; i < 62; ++i)
        b.component(i, ctCNT16, int16_t(i % 2 ? -32768 : 32767), "X");
    b.ModuleID.ComponentCount = 255;
    b.writeHeaderRecords();
    b.dataHeader(0xFFFFFFFF, 0xFFFFFFFF);
    for (int k = 0; k < 600; ++k)
        b.record(k == 0 ? 0x55 : 0xAA, std::vector<uint8_t>(127, uint8_t(k)));
    ReadResult r = read(b);
    // Whatever the values, the reading ends and the list can be released.
    PTrack root = r.tracks;
    // FreeTrackList takes the root by reference and sets it to null, whether or not a list was
    // read.
    FreeTrackList(root);
    EXPECT_EQ(root, nullptr);
}

TEST_P(ReferenceWithOrWithoutExtendedBlock, ReferenceComponentReplacesTheFilesRecord)
{
    const bool referenceHasExtended = GetParam();
    DataFileBuilder b = typicalModule(2);
    // The file's name carries a space and a _1 suffix, which SameComponentName still matches to
    // SPECA.
    b.Components[35].ComponentName = "SPEC A_1";
    b.writeHeaderRecords();
    b.dataHeader(0x1, 0x8);
    b.block(stamp(2023, 1, 1, 0, 0, 0), {SensorRecord(10, 1, 0, 0, 0), SensorRecord(10, 1, 0, 0, 0)});
    TComponentInformation reference = b.Components[35];
    reference.ComponentName = "SPECA";
    // Factor 3 in the reference makes the counter's 10 read as 30, showing the reference block
    // replaced the file's factor 2.
    reference.ComponentConfiguration = SensorBlock(0, "ref", "u", 0, 3, 0);
    reference.ComponentAvailability = referenceHasExtended ? 0x80 : 0;
    reference.ExtComponentConfiguration.fill(0x22);
    ReadResult r = read(b, &reference);
    ASSERT_NE(r.tracks, nullptr);
    const TComponentInformation& slot = r.configuration.ZEMT_Components[35];
    EXPECT_EQ(slot.ComponentName, QByteArray("SPECA"));
    // With its extended bit set, the reference's block (0x22) replaces the file's; without it the
    // file's 0x11 stays.
    EXPECT_EQ(slot.ExtComponentConfiguration[0], referenceHasExtended ? 0x22 : 0x11);
    auto list = tracks(r.tracks);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(values(list[1])[0]->Result.MeanValue, 30.0);
}

INSTANTIATE_TEST_SUITE_P(Extended, ReferenceWithOrWithoutExtendedBlock, ::testing::Bool());

TEST(SameComponentName, Table)
{
    struct Case {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"SPEC A_1", "SPECA", true}, {"SPECX_12", "SPECX", true}, {"SPEC A", "spec A", false},
        {"DIN 1", "DIN1", false},    {"DIN1", "DIN1", true},     {"SPEC", "SPEC", true},
        {"SPEC B", "SPECA", false},  {"", "", true},
    };
    // The table fixes the rule by example: case matters and DIN 1 differs from DIN1, yet SPEC A_1
    // and SPECX_12 match the names without the space and suffix.
    for (const auto& c : cases)
        EXPECT_EQ(SameComponentName(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.same) << c.a << " / " << c.b;
}

TEST(TrackPalette, EightColours)
{
    TTrackPalette p;
    InitTrackColors(p);
    EXPECT_EQ(p.Count, 8);
    EXPECT_EQ(p.Colors[0], 0xFF0000);
    EXPECT_EQ(p.Colors[7], 0x008080);
}

TEST_F(Reader, StylesComeFromTheSettingsCacheOrAreStoredThere)
{
    TDMStyleConfig cache;
    cache.SetConfigPath(m_dir.filePath(QStringLiteral("conf")));
    // The reader consults the global DMStyleConfig; it points at this local cache and is reset to
    // null at the end, before the cache is destroyed.
    DMStyleConfig = &cache;

    DataFileBuilder b = typicalModule(2);
    b.writeHeaderRecords();
    // Components 0 and 3: one counter track and three status input sub-tracks, four in all.
    b.dataHeader(0x9, 0);
    b.block(stamp(2023, 1, 1, 0, 0, 0), {SensorRecord(10, 1, 0, 0, 0), StatusInputRecord(1, 2, 3, 0)});
    ReadResult first = read(b);
    ASSERT_NE(first.tracks, nullptr);
    // The default style was stored: change the second track's there.
    PTrack second = first.tracks->NextTrackPtr;
    TTrackStyle changed = second->Style;
    changed.LineColor = 0x123456;
    changed.YAxisPosition = 0;
    // Style and visibility are stored per module ID and track, so the second read of the same
    // module finds them.
    cache.setStyle(first.configuration.ZEMT_ModuleID, second, changed);
    cache.updateVisible(first.configuration.ZEMT_ModuleID, second, false);

    ReadResult again = read(b);
    ASSERT_NE(again.tracks, nullptr);
    auto list = tracks(again.tracks);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1]->Style.LineColor, 0x123456);
    EXPECT_FALSE(list[1]->Visible);
    EXPECT_EQ(list[1]->Style.YAxisPosition, 0);
    EXPECT_EQ(list[0]->Style.LineColor, 0xFF0000);
    // Tracks without a stored change keep their default palette colours.
    EXPECT_EQ(list[2]->Style.LineColor, 0x008000);
    DMStyleConfig = nullptr;
}

TEST_F(Reader, ASpectrometerYieldsOneTrackPerMeasurandSharingOneRawRecord)
{
    constexpr int32_t capability = 0x040404; // 1024 channels
    DataFileBuilder b;
    b.ModuleID.DeviceType = 2;
    b.ModuleID.SoftwareVersion = 5;
    const uint16_t recordSize = uint16_t(SpectrumRecordSize(1024));
    TComponentInformation& spec = b.component(5, ctSPEC64, int16_t(recordSize), "SPEC A");
    spec.HardwareCapability = capability;
    spec.ComponentRevision = 7;
    spec.ComponentAvailability = 0x80; // the peak list lives in the extended block
    TSpectrometerConfiguration cfg;
    cfg.ADCResolution = 4;
    cfg.EnergyGain = float(2500.0 / 3072.0);
    cfg.CalculationMode = 8;
    cfg.CalibrationConstants[0] = 10;
    cfg.CalibrationConstants[1] = 0.05f;
    cfg.CalibrationConstants[3] = 5.0f;
    cfg.CalibrationConstants[5] = 100;
    cfg.DetectorType = 1;
    cfg.DoseRateCal = 100;
    cfg.PeakList.Size = 7;
    for (int i = 0; i < 7; ++i) {
        cfg.PeakList.Peak[size_t(i)].Name = QStringLiteral("P%1").arg(i);
        cfg.PeakList.Peak[size_t(i)].Energy = uint16_t(300 + 250 * i);
        cfg.PeakList.Peak[size_t(i)].Probability = 20;
    }
    // Writes the configuration, peak list included, into the component's configuration blocks.
    EncodeSpectrometerConfiguration(cfg, spec, 0, 0);
    b.writeHeaderRecords();
    // Mask 1 << 5 names component 5 only.
    b.dataHeader(1u << 5, 0);
    std::vector<uint8_t> record(recordSize, 0);
    PutLongWord(600, record, 0, 0);   // sample time
    PutLongWord(2000, record, 4, 0);
    // Channel k holds a falling exponential plus 40 as a long word at byte 16 + 4 * k; channel
    // 1023 ends at byte 4112.
    for (int k = 0; k < 1024; ++k)
        PutLongWord(uint32_t(1000 * std::exp(-(k + 0.5) / 200) + 40), record, uint16_t(16 + 4 * k), 0);
    b.block(stamp(2023, 3, 1, 12, 0, 0), {record});
    b.block(stamp(2023, 3, 1, 12, 10, 0), {record});

    ReadResult r = read(b);
    ASSERT_NE(r.tracks, nullptr);
    auto list = tracks(r.tracks);
    // Eight tracks: one for the dose rate and one for each of the seven peaks.
    ASSERT_EQ(list.size(), 8u);
    for (size_t j = 0; j < list.size(); ++j) {
        EXPECT_EQ(list[j]->ComponentIndex, 5);
        EXPECT_EQ(list[j]->ComponentSubIndex, j);
        EXPECT_FALSE(list[j]->TrackValue.isEmpty()) << j;
        EXPECT_EQ(values(list[j]).size(), 2u) << "track " << j;
        for (TTrackValue* v : values(list[j])) {
            EXPECT_TRUE(std::isfinite(v->Result.MeanValue)) << "track " << j;
            EXPECT_NE(v->BasicData, nullptr) << "track " << j;
            if (v->BasicData) {
                EXPECT_EQ(v->BasicData->Size, recordSize) << "track " << j;
            }
        }
    }
    // The values one record produced share its raw copy; the next record has its own.
    EXPECT_EQ(values(list[0])[0]->BasicData, values(list[7])[0]->BasicData);
    EXPECT_NE(values(list[0])[0]->BasicData, values(list[0])[1]->BasicData);
    // Peak tracks are named after their peak, P0 first.
    EXPECT_TRUE(list[1]->TrackValue.startsWith(QStringLiteral("P0"))) << list[1]->TrackValue.toStdString();
}

// The extended block record carries all 126 bytes of the extended block, whatever the size of the main
// block: a spectrometer with a 100-byte main block keeps the end of its peak list (peak 6 lies at bytes
// 98 to 113 of the extended block).
TEST_F(Reader, ExtendedBlockIsReadWholeBehindAShortMainBlock)
{
    auto build = [](uint8_t mainBlockSize) {
        DataFileBuilder b;
        b.ModuleID.DeviceType = 2;
        b.ModuleID.SoftwareVersion = 5;
        const uint16_t recordSize = uint16_t(SpectrumRecordSize(1024));
        TComponentInformation& spec = b.component(5, ctSPEC64, int16_t(recordSize), "SPEC A");
        spec.HardwareCapability = 0x040404; // 1024 channels
        spec.ComponentRevision = 7;
        spec.ComponentAvailability = 0x80;
        TSpectrometerConfiguration cfg;
        cfg.ADCResolution = 4;
        cfg.EnergyGain = float(2500.0 / 3072.0);
        cfg.CalculationMode = 8;
        cfg.CalibrationConstants[0] = 10;
        cfg.CalibrationConstants[1] = 0.05f;
        cfg.CalibrationConstants[3] = 5.0f;
        cfg.CalibrationConstants[5] = 100;
        cfg.DetectorType = 1;
        cfg.DoseRateCal = 100;
        cfg.PeakList.Size = 7;
        for (int i = 0; i < 7; ++i) {
            cfg.PeakList.Peak[size_t(i)].Name = QStringLiteral("P%1").arg(i);
            cfg.PeakList.Peak[size_t(i)].Energy = uint16_t(300 + 250 * i);
            cfg.PeakList.Peak[size_t(i)].Probability = 20;
        }
        EncodeSpectrometerConfiguration(cfg, spec, 0, 0);
        // Both files carry the same main block: the bytes a 100-byte block cannot hold are 0 in both.
        std::fill(spec.ComponentConfiguration.begin() + 100, spec.ComponentConfiguration.end(), uint8_t(0));
        // Only the declared main block size differs between the two files: 126 or 100.
        spec.ComponentConfigurationBlockSize = mainBlockSize;
        b.writeHeaderRecords();
        b.dataHeader(1u << 5, 0);
        std::vector<uint8_t> record(recordSize, 0);
        PutLongWord(600, record, 0, 0); // sample time
        for (int k = 0; k < 1024; ++k)
            PutLongWord(uint32_t(1000 * std::exp(-(k + 0.5) / 200) + 40), record, uint16_t(16 + 4 * k), 0);
        b.block(stamp(2023, 3, 1, 12, 0, 0), {record});
        return b;
    };

    const DataFileBuilder full = build(126);
    // Kept to compare with what the reader stores for the short-block file.
    const TComponentConfiguration written = full.Components[5].ExtComponentConfiguration;
    ReadResult whole = read(full);
    ASSERT_NE(whole.tracks, nullptr);
    std::vector<TResult> expected;
    for (PTrack t : tracks(whole.tracks))
        expected.push_back(t->FirstValuePtr->Result); // dose rate, then the peaks
    ASSERT_EQ(expected.size(), 8u);

    ReadResult shortBlock = read(build(100));
    ASSERT_NE(shortBlock.tracks, nullptr);
    const TComponentInformation& c = shortBlock.configuration.ZEMT_Components[5];
    EXPECT_EQ(c.ComponentConfigurationBlockSize, 100);
    // The extended block arrives whole although the main block is 100 bytes.
    EXPECT_EQ(c.ExtComponentConfiguration, written);
    TSpectrometerConfiguration decoded;
    DecodeSpectrometerConfiguration(c, decoded, 0, 0);
    EXPECT_EQ(decoded.PeakList.Peak[6].Name, QStringLiteral("P6"));
    EXPECT_EQ(decoded.PeakList.Peak[6].Energy, 1800);
    EXPECT_EQ(decoded.PeakList.Peak[6].Probability, 20.0f);
    const auto list = tracks(shortBlock.tracks);
    ASSERT_EQ(list.size(), 8u);
    for (size_t j = 0; j < list.size(); ++j) {
        // Equal results show the short main block loses nothing the tracks use.
        EXPECT_EQ(list[j]->FirstValuePtr->Result.MeanValue, expected[j].MeanValue) << "track " << j;
        EXPECT_EQ(list[j]->FirstValuePtr->Result.Maximum, expected[j].Maximum) << "track " << j;
        EXPECT_EQ(list[j]->FirstValuePtr->Result.Minimum, expected[j].Minimum) << "track " << j;
    }
    EXPECT_GT(expected[7].Maximum, 0); // the last peak's limit is an activity
}

// The values of a list live in one store that the list's root carries and that is released with the list;
// a value someone appended from elsewhere is released on its own.
TEST_F(Reader, ValuesLiveInAStoreReleasedWithTheList)
{
    DataFileBuilder b = typicalModule(2);
    b.writeHeaderRecords();
    b.dataHeader(0x9, 0x8);
    const uint8_t order = b.byteOrder();
    // 300 blocks of three records give 1 + 3 + 1 = 5 values each, 1500 in all.
    for (int i = 0; i < 300; ++i)
        b.block(stamp(2023, 5, 1, 10, i / 60, i % 60),
                {SensorRecord(i, 2, 0, 1, order), StatusInputRecord(1, 2, 3, order), SensorRecord(3, 1, 3, 3, order)});
    ReadResult r = read(b);
    ASSERT_NE(r.tracks, nullptr);
    const auto list = tracks(r.tracks);
    ASSERT_EQ(list.size(), 5u); // counter 0, three status input values, counter 35
    // Only the root carries the store; every other track has none.
    const TTrackValueArena* store = r.tracks->ValueArena;
    ASSERT_NE(store, nullptr);
    size_t count = 0;
    for (PTrack t : list) {
        if (t != r.tracks) {
            EXPECT_EQ(t->ValueArena, nullptr);
        }
        for (TTrackValue* v : values(t)) {
            EXPECT_TRUE(store->contains(v));
            ++count;
        }
    }
    EXPECT_EQ(count, 5u * 300);
    // The store holds exactly the values in the list, with no spare nodes.
    EXPECT_EQ(store->nodeCount(), count);

    // A node from elsewhere at the end of a chain: released on its own, the store's nodes with the store.
    auto* foreign = new TTrackValue;
    // Appending by hand needs both the last value's link and LastValuePtr set.
    list[1]->LastValuePtr->NextValue = foreign;
    list[1]->LastValuePtr = foreign;
    EXPECT_FALSE(store->contains(foreign));
    // Releases the foreign node on its own and the store's nodes with the store, leaving the root
    // null.
    FreeTrackList(r.tracks);
    EXPECT_EQ(r.tracks, nullptr);
}
