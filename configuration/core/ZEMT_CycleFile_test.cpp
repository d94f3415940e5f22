/*
 * Tests the cycle file and cycle archive functions against temporary files: the exact byte layout
 * of a cycle file, round trips through disk, clamping and refusal of damaged files, archives read
 * back entry by entry, hostile and damaged archives, empty archives, failed saves that leave the
 * old file alone, opening by extension, and the proposed names. Archives of any content are built
 * and listed with minizip directly, apart from the code under test. everythingUnder snapshots the
 * temporary folder before and after a read, so any file an archive read creates shows up. Each
 * CycleFileTest gets its own temporary folder from the fixture.
 */
#include "ZEMT_CycleFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <gtest/gtest.h>

using Bytes = std::vector<uint8_t>;

namespace {

// Fills all 64 steps whatever the step count, so round trips also cover steps beyond it; the seed
// tells cycles apart. With seed 1, step 0 holds time stamp 1, switch mask 1 and first value 1000.
TZEMT_Cycle sampleCycle(const QString& name, int steps, int seed)
{
    TZEMT_Cycle c;
    c.CycleInformation.Valid = 1;
    c.CycleInformation.Name = name;
    c.CycleInformation.CycleInterval = 3600 + seed;
    // -1 repetitions is written as four 0xFF bytes at offset 22.
    c.CycleInformation.NumberOfRepeatations = -1;
    c.CycleInformation.NumberOfSteps = uint8_t(steps);
    for (int s = 0; s < MaxCycleSteps; ++s) {
        TSystemStatus& st = c.ActualSystemStatus[size_t(s)];
        st.TimeStamp = 60 * s + seed;
        // Negative from step 1 on, so the signed encoding of this field is exercised.
        st.Reserved = -s;
        st.SwitchMask = uint32_t(seed) << (s % 8);
        for (int j = 0; j < MaxStepValues; ++j)
            st.Values[size_t(j)] = seed * 1000 + s * 30 + j;
    }
    return c;
}

// Compares every field of all 64 steps; what labels each failure.
void expectSameCycle(const TZEMT_Cycle& a, const TZEMT_Cycle& b, const std::string& what)
{
    EXPECT_EQ(a.CycleInformation.Valid, b.CycleInformation.Valid) << what;
    EXPECT_EQ(a.CycleInformation.Name, b.CycleInformation.Name) << what;
    EXPECT_EQ(a.CycleInformation.CycleInterval, b.CycleInformation.CycleInterval) << what;
    EXPECT_EQ(a.CycleInformation.NumberOfRepeatations, b.CycleInformation.NumberOfRepeatations) << what;
    EXPECT_EQ(a.CycleInformation.NumberOfSteps, b.CycleInformation.NumberOfSteps) << what;
    for (size_t s = 0; s < MaxCycleSteps; ++s) {
        EXPECT_EQ(a.ActualSystemStatus[s].TimeStamp, b.ActualSystemStatus[s].TimeStamp) << what << " step " << s;
        EXPECT_EQ(a.ActualSystemStatus[s].Reserved, b.ActualSystemStatus[s].Reserved) << what << " step " << s;
        EXPECT_EQ(a.ActualSystemStatus[s].SwitchMask, b.ActualSystemStatus[s].SwitchMask) << what << " step " << s;
        EXPECT_EQ(a.ActualSystemStatus[s].Values, b.ActualSystemStatus[s].Values) << what << " step " << s;
    }
}

// An empty array when the file cannot be opened, so a missing file compares like an empty one.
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

// An archive with entries of any name, written with minizip's own file functions.
struct Entry {
    std::string name;
    QByteArray data;
    bool stored = false;
};

// Lets tests write entries the encoder never would: paths, odd names, and stored (method 0) as
// well as deflated data.
void writeArchive(const QString& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(path.toLocal8Bit().constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        const int opened = zipOpenNewFileInZip64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                                 e.stored ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        EXPECT_EQ(opened, ZIP_OK) << e.name;
        if (opened != ZIP_OK)
            continue;
        EXPECT_EQ(zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())), ZIP_OK) << e.name;
        EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK) << e.name;
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

struct ListedEntry {
    std::string name;
    unsigned long method = 0;
    QByteArray data;
};

// Each entry's name, compression method and inflated bytes, in archive order; empty when the
// archive cannot be opened.
std::vector<ListedEntry> listArchive(const QString& path)
{
    std::vector<ListedEntry> list;
    unzFile zip = unzOpen64(path.toLocal8Bit().constData());
    if (!zip)
        return list;
    for (int s = unzGoToFirstFile(zip); s == UNZ_OK; s = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[256] = {};
        unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        ListedEntry e{name, info.compression_method, QByteArray(qsizetype(info.uncompressed_size), '\0')};
        unzOpenCurrentFile(zip);
        unzReadCurrentFile(zip, e.data.data(), unsigned(e.data.size()));
        unzCloseCurrentFile(zip);
        list.push_back(e);
    }
    unzClose(zip);
    return list;
}

QStringList everythingUnder(const QString& folder)
{
    QStringList all;
    // Hidden entries and subfolders included, sorted so two snapshots compare as plain lists.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    all.sort();
    return all;
}

class CycleFileTest : public ::testing::Test {
protected:
    // A path inside this test's own temporary folder, which goes away with the fixture.
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST(CycleFileLayout, EveryFieldAtItsOffsetAndAllSixtyFourSteps)
{
    // 18 characters: only the first 16 are written, so the name field holds length 16 and
    // "Radon-Messzyklus".
    TZEMT_Cycle c = sampleCycle(QStringLiteral("Radon-Messzyklus17"), 2, 1);
    c.ActualSystemStatus[63].TimeStamp = 0x01020304;
    c.ActualSystemStatus[63].Values[29] = -2;
    const QByteArray d = EncodeCycleFile(c, 0);
    // 1 valid byte, 17 name bytes, 4 interval, 4 repetitions, 1 step count, then 64 steps of 132
    // bytes: 27 + 64 * 132 = 8475.
    ASSERT_EQ(d.size(), 8475);
    // A step is time stamp, reserved and switch mask of 4 bytes each, then 30 values of 4 bytes.
    // Interval 3601 is 0x0E11, written 0x11 0x0E; step 1 has time stamp 61, reserved -1 and mask 1
    // << 1; step 63 has reserved -63 (0xFFFFFFC1) and mask 1 << 7 (0x80).
    struct Field {
        const char* what;
        int offset;
        Bytes bytes;
    } fields[] = {
        {"valid and name", 0, {1, 16, 'R', 'a', 'd', 'o', 'n', '-', 'M', 'e', 's', 's', 'z', 'y', 'k', 'l', 'u', 's'}},
        {"interval, repetitions, steps", 18, {0x11, 0x0E, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2}},
        {"step 0", 27, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xE8, 0x03, 0, 0}},
        {"step 1", 27 + 132, {61, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}},
        {"step 63", 27 + 63 * 132, {4, 3, 2, 1, 0xC1, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0}},
        {"last value of step 63", 8471, {0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& f : fields) {
        const Bytes got(d.begin() + f.offset, d.begin() + f.offset + qsizetype(f.bytes.size()));
        EXPECT_EQ(got, f.bytes) << f.what;
    }

    // Two characters, one byte each in language 2's code page, and the next name byte is 0; a step
    // count of 200 is written as 64.
    c.CycleInformation.Name = QString::fromUtf8("Рн");
    c.CycleInformation.NumberOfSteps = 200;
    const QByteArray cyrillic = EncodeCycleFile(c, 2);
    EXPECT_EQ(Bytes(cyrillic.begin(), cyrillic.begin() + 5), (Bytes{1, 2, 0xD0, 0xED, 0}));
    EXPECT_EQ(uint8_t(cyrillic[26]), 64);
}

TEST_F(CycleFileTest, CycleFileRoundTrip)
{
    const TZEMT_Cycle c = sampleCycle(QString::fromUtf8("Радон"), 5, 3);
    // Saved and read back in language 2's code page.
    ASSERT_EQ(SaveCycleFile(path("3.cyc"), c, 2).Result, 0);
    EXPECT_EQ(QFileInfo(path("3.cyc")).size(), 8475);
    TZEMT_Cycle back;
    ASSERT_EQ(ReadCycleFile(path("3.cyc"), back, 2).Result, 0);
    expectSameCycle(back, c, "round trip");

    // The same bytes in another code page: one character per byte.
    ASSERT_EQ(ReadCycleFile(path("3.cyc"), back, 0).Result, 0);
    EXPECT_EQ(back.CycleInformation.Name, QString::fromUtf8("Ðàäîí"));
}

TEST_F(CycleFileTest, DamagedCycleFiles)
{
    QByteArray d = EncodeCycleFile(sampleCycle(QStringLiteral("Name"), 3, 1), 0);
    // Length byte and step count 200, both past their limits; the 16 name bytes become 'N' so the
    // clamped name is easy to check.
    d[1] = char(200);
    d[26] = char(200);
    std::fill(d.begin() + 2, d.begin() + 18, 'N');
    writeAll(path("huge.cyc"), d);
    TZEMT_Cycle c;
    ASSERT_EQ(ReadCycleFile(path("huge.cyc"), c, 0).Result, 0);
    EXPECT_EQ(c.CycleInformation.Name, QString(16, QLatin1Char('N')));
    EXPECT_EQ(c.CycleInformation.NumberOfSteps, 64);

    // One byte short of 8475: result 4 with a reason, and the cycle keeps its earlier name.
    writeAll(path("short.cyc"), d.left(8474));
    c.CycleInformation.Name = QStringLiteral("unchanged");
    const TCycleFileResult r = ReadCycleFile(path("short.cyc"), c, 0);
    EXPECT_EQ(r.Result, 4);
    EXPECT_FALSE(r.Reason.isEmpty());
    EXPECT_EQ(c.CycleInformation.Name, QStringLiteral("unchanged"));
    // A file that cannot be opened gives result 3.
    EXPECT_EQ(ReadCycleFile(path("missing.cyc"), c, 0).Result, 3);
}

TEST_F(CycleFileTest, ArchiveOfSeveralCyclesReadsBack)
{
    TCycleDictionary cycles;
    cycles[0] = sampleCycle(QStringLiteral("Zero"), 1, 1);
    cycles[3] = sampleCycle(QStringLiteral("Three"), 4, 2);
    // Key 12 after 3: entries follow numeric key order, not the text order of their names.
    cycles[12] = sampleCycle(QStringLiteral("Twelve"), 64, 3);
    const QString file = path("list.cyl");
    ASSERT_EQ(SaveCycleArchive(file, cycles, 0).Result, 0);
    // Only the archive is left in the folder: no temporary or extracted file remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.cyl")});

    const auto entries = listArchive(file);
    ASSERT_EQ(entries.size(), 3u);
    const std::pair<const char*, int> expected[] = {{"0.cyc", 0}, {"3.cyc", 3}, {"12.cyc", 12}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].name, expected[i].first);
        EXPECT_EQ(entries[i].method, unsigned(Z_DEFLATED)) << entries[i].name;
        // Each entry inflates to exactly the single-file encoding of its cycle.
        EXPECT_EQ(entries[i].data, EncodeCycleFile(cycles[expected[i].second], 0)) << entries[i].name;
    }

    const TCycleArchiveContents read = ReadCycleArchive(file, 0);
    EXPECT_TRUE(read.Opened);
    EXPECT_TRUE(read.Refusals.empty());
    ASSERT_EQ(read.Cycles.size(), 3u);
    for (const auto& [key, cycle] : cycles)
        expectSameCycle(read.Cycles.at(key), cycle, "entry " + std::to_string(key));

    // ReadCycleFiles on the ".cyl" name yields the same three cycles.
    const TCycleFilesContents opened = ReadCycleFiles(file, 0);
    EXPECT_EQ(opened.Result, 0);
    EXPECT_EQ(opened.Cycles.size(), 3u);
}

TEST_F(CycleFileTest, HostileArchiveChangesNothingOutsideAndIsReported)
{
    const QByteArray cycle = EncodeCycleFile(sampleCycle(QStringLiteral("Good"), 2, 5), 0);
    QDir(dir.path()).mkdir(QStringLiteral("inbox"));
    // In a subfolder, so "../evil.cyc" would land in the temporary folder itself, where it is
    // looked for at the end.
    const QString file = path("inbox/hostile.cyl");
    writeArchive(file, {
                           {"../evil.cyc", cycle},
                           {"/abs.cyc", cycle},
                           {"a/b.cyc", cycle},
                           {"a/", {}},
                           {"..\\win.cyc", cycle},
                           {"x.cyc", cycle},
                           {"-1.cyc", cycle},
                           {"3.cyc", cycle},
                           {"03.cyc", cycle},
                           {"300.cyc", cycle},
                           {"7.CYC", cycle},
                           {"8.cyc", cycle.left(100)},
                       });
    const QStringList before = everythingUnder(dir.path());

    const TCycleArchiveContents read = ReadCycleArchive(file, 0);
    EXPECT_TRUE(read.Opened);
    ASSERT_EQ(read.Cycles.size(), 1u);
    EXPECT_EQ(read.Cycles.begin()->first, 3);
    EXPECT_EQ(read.Cycles.at(3).CycleInformation.Name, QStringLiteral("Good"));

    using R = TCycleArchiveRefusal;
    // In archive order; only "3.cyc" is taken. "03.cyc" reads as key 3, already taken; "-1.cyc" is
    // no whole number because of its sign; "7.CYC" fails the exact extension; the 100-byte "8.cyc"
    // is shorter than a cycle file.
    const std::vector<std::pair<QString, R::Reason>> expected = {
        {"../evil.cyc", R::NotPlainName}, {"/abs.cyc", R::NotPlainName},   {"a/b.cyc", R::NotPlainName},
        {"a/", R::NotPlainName},          {"..\\win.cyc", R::NotPlainName}, {"x.cyc", R::NoNumericKey},
        {"-1.cyc", R::NoNumericKey},      {"03.cyc", R::DuplicateKey},      {"300.cyc", R::KeyOutOfRange},
        {"7.CYC", R::NotPlainName},       {"8.cyc", R::TooShort},
    };
    ASSERT_EQ(read.Refusals.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.Refusals[i].EntryName, expected[i].first) << i;
        EXPECT_EQ(read.Refusals[i].Why, expected[i].second) << expected[i].first.toStdString();
        EXPECT_FALSE(CycleArchiveRefusalText(read.Refusals[i].Why).isEmpty());
    }

    EXPECT_EQ(everythingUnder(dir.path()), before);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/abs.cyc")));
    EXPECT_FALSE(QFile::exists(path("evil.cyc")));
}

TEST_F(CycleFileTest, DamagedArchives)
{
    // Not an archive at all.
    writeAll(path("text.cyl"), "this is no archive");
    // Bytes that are no archive still give result 0, with a reason and no cycles.
    TCycleFilesContents opened = ReadCycleFiles(path("text.cyl"), 0);
    EXPECT_EQ(opened.Result, 0);
    EXPECT_FALSE(opened.Reason.isEmpty());
    EXPECT_TRUE(opened.Cycles.empty());
    EXPECT_FALSE(ReadCycleArchive(path("missing.cyl"), 0).Opened);

    // An entry whose bytes were changed after it was written: its checksum no longer matches.
    const QByteArray cycle = EncodeCycleFile(sampleCycle(QStringLiteral("Good"), 2, 5), 0);
    // "4.cyc" is stored uncompressed so its bytes can be found and changed in the archive; "5.cyc"
    // is deflated and left intact.
    writeArchive(path("crc.cyl"), {{"4.cyc", cycle, true}, {"5.cyc", cycle}});
    QByteArray archive = readAll(path("crc.cyl"));
    // First copy of the cycle's opening bytes: the stored entry's data, after its local header.
    const qsizetype data = archive.indexOf(cycle.left(64));
    ASSERT_GT(data, 0);
    // One bit flipped 1000 bytes into the data breaks only the checksum of "4.cyc", so "5.cyc" is
    // still taken.
    archive[data + 1000] = char(archive[data + 1000] ^ 0x01);
    writeAll(path("crc.cyl"), archive);
    const TCycleArchiveContents read = ReadCycleArchive(path("crc.cyl"), 0);
    EXPECT_EQ(read.Cycles.size(), 1u);
    EXPECT_EQ(read.Cycles.count(5), 1u);
    ASSERT_EQ(read.Refusals.size(), 1u);
    EXPECT_EQ(read.Refusals[0].EntryName, QStringLiteral("4.cyc"));
    EXPECT_EQ(read.Refusals[0].Why, TCycleArchiveRefusal::Damaged);

    // An entry inflating to more than a cycle may hold.
    writeArchive(path("big.cyl"), {{"6.cyc", QByteArray(MaxCycleArchiveEntrySize + 10, 'z')}});
    // 64 KiB plus 10 of one repeated byte deflates to very little, so the refusal rests on the
    // inflated size.
    const TCycleArchiveContents big = ReadCycleArchive(path("big.cyl"), 0);
    ASSERT_EQ(big.Refusals.size(), 1u);
    EXPECT_EQ(big.Refusals[0].Why, TCycleArchiveRefusal::TooLarge);
}

// An archive without entries is an archive all the same: it opens and holds no cycle, whether the program
// wrote it (a list of no cycles) or another ZIP tool did; bytes that are no archive stay refused.
TEST_F(CycleFileTest, AnEmptyArchiveOpensWithoutCycles)
{
    // EncodeCycleArchive, SaveCycleArchive and minizip each write an archive with no entries.
    QByteArray ours;
    ASSERT_TRUE(EncodeCycleArchive({}, 0, ours));
    writeAll(path("ours.cyl"), ours);
    ASSERT_EQ(SaveCycleArchive(path("saved.cyl"), {}, 0).Result, 0);
    writeArchive(path("minizip.cyl"), {});
    // 4096 bytes from a fixed formula, the case that must not open as an archive.
    QByteArray noise(4096, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    writeAll(path("noise.cyl"), noise);

    const struct {
        const char* name;
        bool archive;
    } cases[] = {{"ours.cyl", true}, {"saved.cyl", true}, {"minizip.cyl", true}, {"noise.cyl", false}};
    for (const auto& c : cases) {
        const TCycleArchiveContents read = ReadCycleArchive(path(c.name), 0);
        EXPECT_EQ(read.Opened, c.archive) << c.name;
        // Opened and an empty Reason go together.
        EXPECT_EQ(read.Reason.isEmpty(), c.archive) << c.name << ": " << read.Reason.toStdString();
        EXPECT_TRUE(read.Cycles.empty()) << c.name;
        EXPECT_TRUE(read.Refusals.empty()) << c.name;
        const TCycleFilesContents opened = ReadCycleFiles(path(c.name), 0);
        // Result 0 whether or not the archive opened; only Reason tells the cases apart.
        EXPECT_EQ(opened.Result, 0) << c.name;
        EXPECT_EQ(opened.Reason.isEmpty(), c.archive) << c.name;
        EXPECT_TRUE(opened.Cycles.empty()) << c.name;
    }
}

TEST_F(CycleFileTest, ArchivesAreWrittenWholeAndOnlyWithCycleIndexes)
{
    writeAll(path("kept.cyl"), "old");
    TCycleDictionary cycles;
    // A key of -1 lies outside 0..255, so the whole save fails and "old" stays.
    cycles[-1] = sampleCycle(QStringLiteral("NoKey"), 1, 1);
    cycles[2] = sampleCycle(QStringLiteral("Two"), 1, 2);
    const TCycleFileResult r = SaveCycleArchive(path("kept.cyl"), cycles, 0);
    EXPECT_EQ(r.Result, 4);
    EXPECT_FALSE(r.Reason.isEmpty());
    EXPECT_EQ(readAll(path("kept.cyl")), QByteArray("old"));

    cycles.erase(-1);
    // A folder that does not exist also gives result 4.
    EXPECT_EQ(SaveCycleArchive(path("no/such/folder/x.cyl"), cycles, 0).Result, 4);
    ASSERT_EQ(SaveCycleArchive(path("kept.cyl"), cycles, 0).Result, 0);
    EXPECT_EQ(ReadCycleArchive(path("kept.cyl"), 0).Cycles.count(2), 1u);
}

TEST_F(CycleFileTest, OpeningFilesByTheirKind)
{
    const TZEMT_Cycle c = sampleCycle(QStringLiteral("One"), 1, 1);
    struct Case {
        const char* name;
        uint8_t result;
        // -2 marks cases that load nothing; -1 is the key of a ".cyc" whose name is no whole
        // number.
        int key; // -2: no cycle
    } cases[] = {
        {"5.cyc", 0, 5},
        {"Radon monitor-1234-cycle-One-V3.12.10.cyc", 0, -1},
        {"5.CYC", 2, -2},
        {"5.txt", 2, -2},
        {"missing.cyc", 3, -2},
    };
    // The long file name loads one cycle under key -1; "5.CYC" gives result 2 since the extension
    // is compared exactly, and a missing file gives 3.
    for (const auto& k : cases) {
        if (QString::fromLatin1(k.name) != QStringLiteral("missing.cyc")) {
            EXPECT_EQ(SaveCycleFile(path(k.name), c, 0).Result, 0) << k.name;
        }
        const TCycleFilesContents opened = ReadCycleFiles(path(k.name), 0);
        EXPECT_EQ(opened.Result, k.result) << k.name;
        EXPECT_EQ(opened.Cycles.size(), k.key == -2 ? 0u : 1u) << k.name;
        if (k.key != -2 && !opened.Cycles.empty()) {
            EXPECT_EQ(opened.Cycles.begin()->first, k.key) << k.name;
        }
    }
}

TEST(CycleFileNames, ProposedNames)
{
    TZEMT_Configuration c;
    c.ZEMT_ModuleInfo.ModuleName = QStringLiteral("Radon monitor");
    // The configuration name must not show up in proposed names.
    c.ZEMT_ModuleInfo.ConfigurationName = QStringLiteral("skipped");
    c.ZEMT_ModuleID.DeviceNumber = 1234;
    // Spaces are kept, since the name comes before sanitising, and it has no extension.
    EXPECT_EQ(ProposedCycleFileName(c, QStringLiteral("Radon 1h"), QStringLiteral("3.12.10")),
              QStringLiteral("Radon monitor-1234-cycle-Radon 1h-V3.12.10"));
    EXPECT_EQ(ProposedCycleListFileName(c, QStringLiteral("3.12.10")), QStringLiteral("Radon monitor-1234-V3.12.10"));
}
