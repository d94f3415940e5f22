/*
 * Tests for the configuration file code. They build one fully populated sample configuration and
 * check the encoder byte by byte at fixed offsets. They then save and load it through real files
 * in a fresh temporary directory per test. They feed in the earlier 40-byte variant, hand-built
 * old ".zmt" files, truncated files and oversized length bytes. They also cover exact extension
 * matching, saves that must fail without touching the record, and the proposed file name.
 */
#include "ZEMT_ConfigurationFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

namespace {

// Every field gets a distinct, recognisable value so a misplaced offset shows up. Components
// differ by index: odd ones set availability 0x88, record sizes are -i, and capabilities are
// 0x01020304+i. Both blocks count up and down from i.
TZEMT_Configuration sampleConfiguration()
{
    TZEMT_Configuration c;
    TZEMT_ModuleID& id = c.ZEMT_ModuleID;
    id.DeviceType = 3;
    id.DeviceNumber = 0x1234;
    id.SoftwareVersion = 42;
    id.DateOfManufacturing = {15, 3, 2019};
    id.DateOfLastFirmwareUpdate = {2, 11, 2023};
    id.ModuleInformationBlockSize = 72;
    id.ComponentInformationBlockSize = 21;
    id.ComponentCount = 40;
    // The top bit is set, so its little-endian bytes are 0x0B,0,0,0x80 and a sign error in the
    // 32-bit field would show.
    id.ComponentAvailabilityBitControl = int32_t(0x8000000B);
    id.ComponentAvailabilityValueControl = 0x00000101;
    id.CycleInformationBlockSize = 28;
    id.CycleCountLimit = 8;
    id.StepCountLimit = 64;
    id.Language = 0;
    id.ModuleAvailability = 7;
    id.ByteOrder = 0;
    c.ZEMT_ModuleInfo.Address = 17;
    c.ZEMT_ModuleInfo.ModuleName = QStringLiteral("Radon monitor");
    c.ZEMT_ModuleInfo.ConfigurationName = QStringLiteral("Basement");
    c.ZEMT_ModuleInfo.LastConfigurationChange = {24, 12, 2023};
    for (size_t i = 0; i < MaxComponents; ++i) {
        TComponentInformation& k = c.ZEMT_Components[i];
        k.ComponentIndex = uint8_t(i);
        k.ComponentRevision = uint8_t(i % 3);
        k.ComponentType = uint8_t(i % 13);
        // Only the name lengths vary otherwise: "K" plus the index is two or three bytes, so
        // component 5 below is the one that fills all nine.
        k.ComponentAvailability = i % 2 ? 0x88 : 0x08;
        k.ComponentControlFormat = 1;
        k.ComponentName = QByteArray("K") + QByteArray::number(int(i));
        k.ComponentConfigurationBlockSize = 100;
        k.ComponentDataRecordSize = int16_t(-int(i));
        k.HardwareCapability = int32_t(0x01020304 + i);
        k.NumberOfDataTracks = 1;
        for (size_t b = 0; b < ComponentBlockSize; ++b) {
            k.ComponentConfiguration[b] = uint8_t(i + b);
            k.ExtComponentConfiguration[b] = uint8_t(255 - i - b);
        }
    }
    // Nine bytes plus the length byte use the whole 10-byte name field, with no zero after them.
    c.ZEMT_Components[5].ComponentName = "NineChars"; // the whole 9-byte field
    return c;
}

// An empty array on an open failure, so a missing file compares unequal to any expected contents.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// Converts the signed char from QByteArray so bytes above 0x7F compare as 0 to 255.
uint8_t at(const QByteArray& d, int i) { return uint8_t(d[i]); }

void expectSameComponents(const TZEMT_Configuration& a, const TZEMT_Configuration& b, const char* what)
{
    for (size_t i = 0; i < MaxComponents; ++i) {
        const TComponentInformation& x = a.ZEMT_Components[i];
        const TComponentInformation& y = b.ZEMT_Components[i];
        EXPECT_EQ(x.ComponentIndex, y.ComponentIndex) << what << i;
        EXPECT_EQ(x.ComponentRevision, y.ComponentRevision) << what << i;
        EXPECT_EQ(x.ComponentType, y.ComponentType) << what << i;
        EXPECT_EQ(x.ComponentAvailability, y.ComponentAvailability) << what << i;
        EXPECT_EQ(x.ComponentControlFormat, y.ComponentControlFormat) << what << i;
        EXPECT_EQ(x.ComponentName, y.ComponentName) << what << i;
        EXPECT_EQ(x.ComponentConfigurationBlockSize, y.ComponentConfigurationBlockSize) << what << i;
        EXPECT_EQ(x.ComponentDataRecordSize, y.ComponentDataRecordSize) << what << i;
        EXPECT_EQ(x.HardwareCapability, y.HardwareCapability) << what << i;
        EXPECT_EQ(x.NumberOfDataTracks, y.NumberOfDataTracks) << what << i;
        EXPECT_EQ(x.ComponentConfiguration, y.ComponentConfiguration) << what << i;
        EXPECT_EQ(x.ExtComponentConfiguration, y.ExtComponentConfiguration) << what << i;
    }
}

// QTemporaryDir is a member, so every test gets a new empty directory that is removed afterwards;
// the entry-list checks rely on that.
class ConfigurationFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

// The file is 44 bytes of identification, 1 address byte, two 33-byte names, an 8-byte date (so
// components start at 119), then 62 records of 280 bytes, ending at 17478.
TEST(ConfigurationFileLayout, EveryFieldAtItsOffset)
{
    const QByteArray d = EncodeConfigurationFile(sampleConfiguration());
    ASSERT_EQ(d.size(), 17479);
    struct Field {
        const char* what;
        int offset;
        Bytes bytes;
    } fields[] = {
        {"device type, filler, device number", 0, {3, 0, 0x34, 0x12}},
        {"software version and filler", 4, {42, 0, 0, 0}},
        {"date of manufacturing", 8, {15, 3, 0, 0, 0xE3, 0x07, 0, 0}},
        {"date of the last firmware update", 16, {2, 11, 0, 0, 0xE7, 0x07, 0, 0}},
        {"block sizes, count, filler", 24, {72, 21, 40, 0}},
        {"availability bits", 28, {0x0B, 0, 0, 0x80}},
        {"availability values", 32, {0x01, 0x01, 0, 0}},
        {"cycle sizes, language, availability, byte order, filler", 36, {28, 8, 64, 0, 7, 0, 0, 0}},
        {"address and module name", 44, {17, 13, 'R', 'a', 'd', 'o', 'n', ' ', 'm'}},
        {"end of the module name field", 58, {'r', 0}},
        {"configuration name", 78, {8, 'B', 'a', 's', 'e', 'm', 'e', 'n', 't', 0}},
        {"date of last change", 111, {24, 12, 0, 0, 0xE7, 0x07, 0, 0}},
        {"component 0 head", 119, {0, 0, 0, 0x08, 1, 2, 'K', '0', 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 4, 3, 2, 1, 1, 0, 1}},
        {"component 0 blocks", 119 + 150, {125, 255}},
        {"component 0 filler", 119 + 276, {255 - 125, 0, 0, 0, 1}},
        {"component 1 head", 119 + 280, {1, 1, 1, 0x88, 1, 2, 'K', '1'}},
        {"component 1 record size -1", 119 + 280 + 16, {0xFF, 0xFF, 0, 0, 5, 3, 2, 1}},
        {"component 5 name", 119 + 5 * 280 + 5, {9, 'N', 'i', 'n', 'e', 'C', 'h', 'a', 'r', 's', 100}},
        {"last component's last byte", 17478, {0}},
    };
    // Dates are day, month, two filler bytes, then the year: 2019 is 0x07E3, written E3 07. In
    // component 0 the blocks run from record offset 25. Byte 150 is the first block's value 125,
    // and byte 151 starts the extended block with 255. Byte 276 holds 255-125, bytes 277 to 279
    // are filler, and the 1 at 280 is component 1's index.
    for (const auto& f : fields) {
        const Bytes got(d.begin() + f.offset, d.begin() + f.offset + qsizetype(f.bytes.size()));
        EXPECT_EQ(got, f.bytes) << f.what;
    }
}

// The name follows the proposed pattern; device number 0x1234 is 4660.
TEST_F(ConfigurationFileTest, SavedFileLoadsBackWithTheIdentityReset)
{
    TZEMT_Configuration saved = sampleConfiguration();
    const QString file = path("Radon monitor-4660-V3.12.10.zmtx");
    const TConfigurationFileResult s = SaveConfigurationFile(file, saved, QDate(2024, 3, 5));
    ASSERT_EQ(s.Outcome, TConfigurationFileResult::Done) << s.Reason.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), 17479);
    EXPECT_EQ(saved.ZEMT_ModuleInfo.LastConfigurationChange.Day, 5); // the record took today's date
    // A single entry shows that the save leaves no other file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});

    TZEMT_Configuration loaded;
    // Deliberately not 0, so reading 0 below proves the byte order came from the 44-byte file and
    // was not left as it was.
    loaded.ZEMT_ModuleID.ByteOrder = 9;
    ASSERT_EQ(LoadConfigurationFile(file, loaded).Outcome, TConfigurationFileResult::Done);
    const TZEMT_ModuleID& id = loaded.ZEMT_ModuleID;
    EXPECT_EQ(id.DeviceType, 1);
    EXPECT_EQ(id.DeviceNumber, 0);
    EXPECT_EQ(id.SoftwareVersion, 0);
    EXPECT_EQ(id.DateOfManufacturing.Day, 1);
    EXPECT_EQ(id.DateOfManufacturing.Month, 1);
    EXPECT_EQ(id.DateOfManufacturing.Year, 2000);
    EXPECT_EQ(id.DateOfLastFirmwareUpdate.Year, 2000);
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.Address, 0);
    EXPECT_EQ(id.ComponentCount, 40);
    EXPECT_EQ(id.ComponentAvailabilityBitControl, int32_t(0x8000000B));
    EXPECT_EQ(id.ComponentAvailabilityValueControl, 0x101);
    EXPECT_EQ(id.StepCountLimit, 64);
    EXPECT_EQ(id.ModuleAvailability, 7);
    // The identity fields above are reset after loading, while the counts, availability and limits
    // come from the file.
    EXPECT_EQ(id.ByteOrder, 0); // from the file
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.ModuleName, QStringLiteral("Radon monitor"));
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.ConfigurationName, QStringLiteral("Basement"));
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.LastConfigurationChange.Day, 5);
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.LastConfigurationChange.Month, 3);
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.LastConfigurationChange.Year, 2024);
    expectSameComponents(loaded, saved, "round trip ");
}

// Language 2 chooses the code page the names are written in; the loader must read them back
// through the same page.
TEST_F(ConfigurationFileTest, NamesAreCutToThirtyTwoAndKeepTheirCodePage)
{
    TZEMT_Configuration c = sampleConfiguration();
    c.ZEMT_ModuleID.Language = 2;
    // 6 + 34 = 40 characters, of which only the first 32 are saved: the 6 non-Latin ones and 26
    // 'x'.
    c.ZEMT_ModuleInfo.ModuleName = QString::fromUtf8("Радон ") + QString(34, QLatin1Char('x')); // 40
    c.ZEMT_ModuleInfo.ConfigurationName = QString::fromUtf8("Подвал");
    const QString file = path("c.zmtx");
    ASSERT_EQ(SaveConfigurationFile(file, c, QDate(2024, 3, 5)).Outcome, TConfigurationFileResult::Done);
    const QByteArray d = readAll(file);
    // The length byte at 45 is clamped to 32, and each non-Latin character becomes exactly one
    // byte.
    EXPECT_EQ(at(d, 45), 32);
    EXPECT_EQ(Bytes(d.begin() + 46, d.begin() + 52), (Bytes{0xD0, 0xE0, 0xE4, 0xEE, 0xED, ' '}));
    // 45 + 32 = 77 is the last byte of the module name field, so the configuration name's length
    // byte directly follows at 78.
    EXPECT_EQ(at(d, 77), 'x');
    EXPECT_EQ(at(d, 78), 6);
    EXPECT_EQ(Bytes(d.begin() + 79, d.begin() + 85), (Bytes{0xCF, 0xEE, 0xE4, 0xE2, 0xE0, 0xEB}));

    TZEMT_Configuration loaded;
    ASSERT_EQ(LoadConfigurationFile(file, loaded).Outcome, TConfigurationFileResult::Done);
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.ModuleName, c.ZEMT_ModuleInfo.ModuleName.left(32));
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.ConfigurationName, QString::fromUtf8("Подвал"));
}

// The file size alone decides the variant: below 17479 bytes a ".zmtx" is read with the 40-byte
// identification.
TEST_F(ConfigurationFileTest, TheEarlierVariantKeepsAvailabilityAndByteOrder)
{
    const TZEMT_Configuration sample = sampleConfiguration();
    QByteArray d = EncodeConfigurationFile(sample);
    // Bytes 40 to 43 are module availability, byte order and two filler bytes, so removing them
    // gives 17475 bytes.
    d.remove(40, 4); // the 40-byte identification
    ASSERT_EQ(d.size(), 17475);
    writeAll(path("old.zmtx"), d);

    TZEMT_Configuration loaded;
    loaded.ZEMT_ModuleID.ModuleAvailability = 9;
    loaded.ZEMT_ModuleID.ByteOrder = 1;
    ASSERT_EQ(LoadConfigurationFile(path("old.zmtx"), loaded).Outcome, TConfigurationFileResult::Done);
    // The 40-byte form does not carry these two, so the values set before loading survive.
    EXPECT_EQ(loaded.ZEMT_ModuleID.ModuleAvailability, 9);
    EXPECT_EQ(loaded.ZEMT_ModuleID.ByteOrder, 1);
    EXPECT_EQ(loaded.ZEMT_ModuleID.StepCountLimit, 64);
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.ModuleName, QStringLiteral("Radon monitor"));
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.LastConfigurationChange.Year, 2023);
    expectSameComponents(loaded, sample, "earlier variant ");

    // 17476 to 17478 bytes are still the earlier variant; a longer file is the current one.
    d.append(3, '\x55');
    writeAll(path("odd.zmtx"), d);
    // 17478 bytes, still short of 17479, so availability stays at 9.
    ASSERT_EQ(LoadConfigurationFile(path("odd.zmtx"), loaded).Outcome, TConfigurationFileResult::Done);
    EXPECT_EQ(loaded.ZEMT_ModuleID.ModuleAvailability, 9);
    QByteArray longer = EncodeConfigurationFile(sample);
    longer.append(100, '\x55');
    writeAll(path("long.zmtx"), longer);
    ASSERT_EQ(LoadConfigurationFile(path("long.zmtx"), loaded).Outcome, TConfigurationFileResult::Done);
    // With 17479 bytes or more the 44-byte form is read and its 7 replaces the 9, and the 100
    // trailing bytes are ignored.
    EXPECT_EQ(loaded.ZEMT_ModuleID.ModuleAvailability, 7);
}

// The old layout has a 40-byte identification, address at 40, names at 41 and 74, and components
// from 116 (116 + 62 * 280 = 17476).
TEST_F(ConfigurationFileTest, OldFormatWithWesternAndCyrillicNames)
{
    // An old file as written on a Western computer and one on a Cyrillic computer: the names are the
    // computer's 8-bit code page, read here as Windows-1252.
    QByteArray d(17476, '\0');
    d[0] = 2;           // device type
    d[2] = 0x39;        // device number 0x3039
    d[3] = 0x30;
    d[26] = 12;         // component count
    d[28] = 0x0F;       // availability
    d[38] = 32;         // step count limit
    // Byte 39 is ignored; the loaded Language comes out as 0 either way.
    d[39] = 2;          // not read
    d[40] = 9;          // address
    const Bytes western{'P', 'r', 0xFC, 'f', 's', 't', 'a', 'n', 'd', ' ', 0x80, 0x8C, 0x9A};
    d[41] = char(western.size());
    std::copy(western.begin(), western.end(), d.begin() + 42);
    const Bytes cyrillic{0xD0, 0xE0, 0xE4, 0xEE, 0xED}; // "Радон" in Windows-1251
    d[74] = char(cyrillic.size());
    std::copy(cyrillic.begin(), cyrillic.end(), d.begin() + 75);
    // Day at 108, month at 109, and the year 0x07E6 at 112 and 113.
    d[108] = 1; // 1 June 2022
    d[109] = 6;
    d[112] = char(0xE6);
    d[113] = 0x07;
    // Type at record offset 2, name length at 5, characters from 6, and the block from 25, the
    // same record layout as the current format.
    d[116 + 2] = ctDIN; // component 0
    d[116 + 5] = 3;
    d[116 + 6] = 'D';
    d[116 + 7] = 'I';
    d[116 + 8] = 'N';
    d[116 + 25] = 0x5A; // first byte of its block
    writeAll(path("legacy.zmt"), d);

    TZEMT_Configuration loaded;
    // These are set so the test can show what the old format does not carry: Language becomes 0,
    // while availability and byte order keep these values.
    loaded.ZEMT_ModuleID.Language = 2;
    loaded.ZEMT_ModuleID.ModuleAvailability = 4;
    loaded.ZEMT_ModuleID.ByteOrder = 1;
    ASSERT_EQ(LoadConfigurationFile(path("legacy.zmt"), loaded).Outcome, TConfigurationFileResult::Done);
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.ModuleName, QString::fromUtf8("Prüfstand €Œš"));
    // The same bytes written in another code page are still read as Windows-1252, giving Latin-1
    // letters.
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.ConfigurationName, QString::fromUtf8("Ðàäîí"));
    EXPECT_EQ(loaded.ZEMT_ModuleID.Language, 0);
    EXPECT_EQ(loaded.ZEMT_ModuleID.ModuleAvailability, 4);
    EXPECT_EQ(loaded.ZEMT_ModuleID.ByteOrder, 1);
    EXPECT_EQ(loaded.ZEMT_ModuleID.ComponentCount, 12);
    EXPECT_EQ(loaded.ZEMT_ModuleID.ComponentAvailabilityBitControl, 0x0F);
    EXPECT_EQ(loaded.ZEMT_ModuleID.StepCountLimit, 32);
    EXPECT_EQ(loaded.ZEMT_ModuleID.DeviceNumber, 0); // reset
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.Address, 0);     // reset
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.LastConfigurationChange.Year, 2022);
    EXPECT_EQ(loaded.ZEMT_Components[0].ComponentType, ctDIN);
    EXPECT_EQ(loaded.ZEMT_Components[0].ComponentName, QByteArray("DIN"));
    EXPECT_EQ(loaded.ZEMT_Components[0].ComponentConfiguration[0], 0x5A);

    // Saved again with language 0, the Cyrillic bytes come out as they went in.
    ASSERT_EQ(SaveConfigurationFile(path("legacy.zmtx"), loaded, QDate(2024, 3, 5)).Outcome,
              TConfigurationFileResult::Done);
    // Language 0 maps the characters back to the very bytes the old file held, so nothing is lost
    // on resave.
    const QByteArray again = readAll(path("legacy.zmtx"));
    EXPECT_EQ(Bytes(again.begin() + 79, again.begin() + 84), cyrillic);
}

// Each file is shorter than its format needs: 17474 < 17475 for ".zmtx", 17475 < 17476 for ".zmt",
// and 119 is just the head.
TEST_F(ConfigurationFileTest, DamagedFilesChangeNothingAndSayWhy)
{
    const QByteArray good = EncodeConfigurationFile(sampleConfiguration());
    struct Case {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty.zmtx", QByteArray()},
        {"short.zmtx", good.left(17474)},
        {"short.zmt", good.left(17475)},
        {"header-only.zmtx", good.left(119)},
    };
    // The record starts as the sample with a marker name, so any partial decode would overwrite
    // the name or the device number 0x1234.
    for (const auto& c : cases) {
        writeAll(path(c.name), c.data);
        TZEMT_Configuration record = sampleConfiguration();
        record.ZEMT_ModuleInfo.ModuleName = QStringLiteral("unchanged");
        const TConfigurationFileResult r = LoadConfigurationFile(path(c.name), record);
        EXPECT_EQ(r.Outcome, TConfigurationFileResult::Failed) << c.name;
        EXPECT_FALSE(r.Reason.isEmpty()) << c.name;
        EXPECT_EQ(record.ZEMT_ModuleInfo.ModuleName, QStringLiteral("unchanged")) << c.name;
        EXPECT_EQ(record.ZEMT_ModuleID.DeviceNumber, 0x1234) << c.name;
    }
}

// Oversized length bytes must yield at most 32 name characters and 9 component name bytes.
TEST_F(ConfigurationFileTest, LengthBytesAreClampedToTheirFields)
{
    QByteArray d = EncodeConfigurationFile(sampleConfiguration());
    d[45] = char(255); // module name
    d[78] = char(33);  // configuration name
    // Record offset 5 is component 0's name length; 200 is clamped to 9, so the seven zero filler
    // bytes after "K0" become part of the name.
    d[119 + 5] = char(200); // component 0's name
    std::fill(d.begin() + 46, d.begin() + 78, 'M');
    std::fill(d.begin() + 79, d.begin() + 111, 'C');
    writeAll(path("huge.zmtx"), d);
    TZEMT_Configuration loaded;
    ASSERT_EQ(LoadConfigurationFile(path("huge.zmtx"), loaded).Outcome, TConfigurationFileResult::Done);
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.ModuleName, QString(32, QLatin1Char('M')));
    EXPECT_EQ(loaded.ZEMT_ModuleInfo.ConfigurationName, QString(32, QLatin1Char('C')));
    EXPECT_EQ(loaded.ZEMT_Components[0].ComponentName, QByteArray("K0\0\0\0\0\0\0\0", 9));
    // Component 1's length byte is untouched, which shows the clamp stays within component 0's
    // field.
    EXPECT_EQ(loaded.ZEMT_Components[1].ComponentName, QByteArray("K1"));
}

TEST_F(ConfigurationFileTest, OnlyExactExtensionsAreLoaded)
{
    const QByteArray good = EncodeConfigurationFile(sampleConfiguration());
    for (const char* name : {"a.ZMTX", "a.Zmt", "a.zmtx.bak", "a.txt", "missing.zmtx"}) {
        // "missing.zmtx" has the right extension but no file, so it covers the case of a file that
        // cannot be opened.
        if (QString::fromLatin1(name) != QStringLiteral("missing.zmtx"))
            writeAll(path(name), good);
        TZEMT_Configuration record;
        record.ZEMT_ModuleID.DeviceNumber = 4711;
        // Neither a wrong extension nor an unopenable file may change the record; the device
        // number stays at 4711.
        EXPECT_EQ(LoadConfigurationFile(path(name), record).Outcome, TConfigurationFileResult::NotLoaded) << name;
        EXPECT_EQ(record.ZEMT_ModuleID.DeviceNumber, 4711) << name;
    }
    EXPECT_EQ(ConfigurationFileKindOf(QStringLiteral("/x/a.zmtx")), TConfigurationFileKind::Zmtx);
    EXPECT_EQ(ConfigurationFileKindOf(QStringLiteral("/x/a.zmt")), TConfigurationFileKind::Zmt);
}

TEST_F(ConfigurationFileTest, AFailedSaveIsReportedAndChangesNothing)
{
    TZEMT_Configuration c = sampleConfiguration();
    const QString existing = path("kept.zmtx");
    writeAll(existing, "old contents");
    QDir(dir.path()).mkdir(QStringLiteral("folder.zmtx"));
    // One path's folder does not exist, and the other names an existing directory, so neither can
    // be written.
    for (const QString& target : {path("no/such/folder/c.zmtx"), path("folder.zmtx")}) {
        const TConfigurationFileResult r = SaveConfigurationFile(target, c, QDate(2024, 3, 5));
        EXPECT_EQ(r.Outcome, TConfigurationFileResult::Failed) << target.toStdString();
        EXPECT_FALSE(r.Reason.isEmpty()) << target.toStdString();
        // The record's date stays the sample's 2023 because only a successful save sets it.
        EXPECT_EQ(c.ZEMT_ModuleInfo.LastConfigurationChange.Year, 2023) << target.toStdString();
    }
    EXPECT_EQ(readAll(existing), QByteArray("old contents"));
    ASSERT_EQ(SaveConfigurationFile(existing, c, QDate(2024, 3, 5)).Outcome, TConfigurationFileResult::Done);
    EXPECT_EQ(readAll(existing).size(), 17479);
    // After overwriting kept.zmtx, no other file is left in the folder, and the failed targets
    // created no file either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.zmtx")});
}

TEST(ConfigurationFileName, ModuleNameDeviceNumberAndVersion)
{
    TZEMT_Configuration c = sampleConfiguration();
    c.ZEMT_ModuleInfo.ModuleName = QStringLiteral("Lab %1");
    // "%1" appears unchanged in the result, so the module name is not used as a format string;
    // 0x1234 is written in decimal as 4660.
    EXPECT_EQ(ProposedConfigurationFileName(c, QStringLiteral("3.12.10")), QStringLiteral("Lab %1-4660-V3.12.10"));
}
