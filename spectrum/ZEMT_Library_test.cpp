// Peak list files and the nuclide library of the peak list editor.
#include "ZEMT_Library.h"

#include "Exceptions.h"
#include "DecimalPointFileTest.h"
#include "Format.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ZEMT_Library;

namespace {

TByteSpan span(const QByteArray& b) { return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())}; }

// Builds one peak record; Extra defaults to 0, as it is for every library entry.
TZEMTPeak peak(const QString& name, uint16_t energy, float probability, float extra = 0)
{
    TZEMTPeak p;
    p.Name = name;
    p.Energy = energy;
    p.Probability = probability;
    p.Extra = extra;
    return p;
}

// Compares two lists in all seven slots, whatever Size says. The floats are compared by their
// bits, so a value has to come back with exactly the same bit pattern, not merely as an equal
// number.
void expectSameList(const TZEMTPeakList& a, const TZEMTPeakList& b, const char* what)
{
    EXPECT_EQ(a.Size, b.Size) << what;
    EXPECT_EQ(a.Mode, b.Mode) << what;
    for (size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(a.Peak[k].Name, b.Peak[k].Name) << what << " slot " << k;
        EXPECT_EQ(a.Peak[k].Energy, b.Peak[k].Energy) << what << " slot " << k;
        EXPECT_EQ(std::bit_cast<uint32_t>(a.Peak[k].Probability), std::bit_cast<uint32_t>(b.Peak[k].Probability))
            << what << " slot " << k;
        EXPECT_EQ(std::bit_cast<uint32_t>(a.Peak[k].Extra), std::bit_cast<uint32_t>(b.Peak[k].Extra))
            << what << " slot " << k;
    }
}

// Fills all seven slots with awkward values: a name outside ASCII, an empty name, the largest
// 16-bit energy, a negative and a very small Extra, and an Extra made from a raw bit pattern. Any
// byte the codec fails to carry shows up in expectSameList.
TZEMTPeakList fullList()
{
    TZEMTPeakList l;
    l.Size = 7;
    l.Mode = 2;
    l.Peak = {peak("Cs137", 662, 85.1f), peak("Co60", 1332, 99.98f, 1.5f), peak(QString::fromUtf8("µ-Ä"), 0, 0),
              peak("K40", 1461, 10.66f, -2), peak("", 65535, -1), peak("Bi214", 609, 45.49f, 1e-30f),
              peak("Tl208", 2614, 35.85f, std::bit_cast<float>(0x7FC00001u))};
    return l;
}

// The peak list files of a test lie in a temporary folder.
using FileTest = DecimalPointFileTest;

// Checks the encoder against a record assembled by hand. Slot k starts at 4 + 16·k, so slot 0 is
// at 4 and slot 1 at 20; the five slots left empty must stay all zero.
TEST(PeakListFile, EveryOffsetOfTheRecord)
{
    TZEMTPeakList l;
    l.Size = 2;
    l.Mode = 1;
    l.Peak[0] = peak("Cs137", 662, 85.1f);
    l.Peak[1] = peak("Co60", 1332, 100, 1.5f);
    const QByteArray b = EncodePeakList(l);
    // Start from 116 zero bytes: bytes 2 and 3, unused name bytes and the default slots 2 to 6 are
    // all expected to stay 0.
    QByteArray expected(116, '\0');
    expected[0] = 2;
    expected[1] = 1;
    // Slot 0 at 4: length 5, "Cs137", 662 = 0x0296, 85.1f = 0x42AA3333, Extra 0.
    expected.replace(4, 12, QByteArray("\x05" "Cs137" "\x96\x02" "\x33\x33\xAA\x42", 12));
    // Slot 1 at 20: length 4, "Co60", byte 25 unused, 1332 = 0x0534, 100f = 0x42C80000, 1.5f = 0x3FC00000.
    expected.replace(20, 16, QByteArray("\x04" "Co60" "\x00" "\x34\x05" "\x00\x00\xC8\x42" "\x00\x00\xC0\x3F", 16));
    // Comparing hex texts with blanks makes a failure show which byte differs.
    EXPECT_EQ(b.toHex(' '), expected.toHex(' '));
}

TEST(PeakListFile, AllSevenSlotsSurviveARoundTrip)
{
    const TZEMTPeakList l = fullList();
    const QByteArray b = EncodePeakList(l);
    ASSERT_EQ(b.size(), 116);
    // Slot 2 starts at 4 + 16·2 = 36: a length byte of 3, the three ANSI bytes of the name, then
    // two zero bytes for the unused name room.
    EXPECT_EQ(b.mid(36, 6), QByteArray("\x03\xB5-\xC4\0\0", 6)); // the name in the ANSI code page
    TZEMTPeakList back;
    ASSERT_TRUE(DecodePeakList(span(b), back));
    expectSameList(back, l, "decoded");
    // Encoding the decoded list again must give the very same 116 bytes.
    EXPECT_EQ(EncodePeakList(back), b);

    // Slots at and above Size are carried as they are.
    TZEMTPeakList partial = l;
    // Size 1 leaves slots 1 to 6 beyond the count, yet they are still compared, since both codecs
    // carry every slot.
    partial.Size = 1;
    ASSERT_TRUE(DecodePeakList(span(EncodePeakList(partial)), back));
    expectSameList(back, partial, "partial");
}

TEST(PeakListFile, DamagedRecords)
{
    const QByteArray good = EncodePeakList(fullList());
    // ok says whether decoding must succeed. size and name0 are checked only when it does;
    // otherwise the list must keep the values it was given beforehand.
    const struct {
        const char* what;
        QByteArray bytes;
        bool ok;
        int size;
        const char* name0;
    } cases[] = {
        {"empty", QByteArray(), false, 0, nullptr},
        {"one byte short", good.left(115), false, 0, nullptr},
        {"size 8 reads as 0", QByteArray(1, '\x08') + good.mid(1), true, 0, "Cs137"},
        {"size 255 reads as 0", QByteArray(1, '\xFF') + good.mid(1), true, 0, "Cs137"},
        {"size 7 stays", good, true, 7, "Cs137"},
        {"a name length beyond 5 takes 5", good.left(4) + QByteArray(1, '\xC8') + good.mid(5), true, 7, "Cs137"},
        {"bytes behind the record are ignored", good + QByteArray(20, 'x'), true, 7, "Cs137"},
        {"a zero length gives an empty name", good.left(4) + QByteArray(1, '\0') + good.mid(5), true, 7, ""},
    };
    for (const auto& c : cases) {
        // Preset values that a successful decode must overwrite and a failed one must leave alone.
        TZEMTPeakList l;
        l.Size = 3;
        l.Peak[0].Name = QStringLiteral("keep");
        EXPECT_EQ(DecodePeakList(span(c.bytes), l), c.ok) << c.what;
        // Size 8 and 255 both exceed the seven slots and read as 0. The slots are still decoded,
        // so name0 stays "Cs137".
        EXPECT_EQ(l.Size, c.ok ? c.size : 3) << c.what;
        EXPECT_EQ(l.Peak[0].Name, c.ok ? QString::fromLatin1(c.name0) : QStringLiteral("keep")) << c.what;
    }
}

// Saves through the temporary-name path, reads the raw file back and opens it again through
// LoadPeakListFile.
TEST_F(FileTest, SavedAndOpenedAgainByteForByte)
{
    const TZEMTPeakList l = fullList();
    // The save result is tested as a bool: true when the whole file was written.
    ASSERT_TRUE(SavePeakListFile(path("list.zpe"), l));
    QFile f(path("list.zpe"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), EncodePeakList(l));
    TZEMTPeakList back;
    LoadPeakListFile(path("list.zpe"), back);
    expectSameList(back, l, "file");
    // Only the record is left in the folder: no temporary file stays behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list.zpe")});
}

TEST_F(FileTest, OpeningAMissingOrShortFileRaisesAndKeepsTheList)
{
    // 100 bytes are fewer than the 116 of one record, so DecodePeakList refuses and
    // LoadPeakListFile raises.
    write(QStringLiteral("short.zpe"), EncodePeakList(fullList()).left(100));
    for (const QString& name : {QStringLiteral("missing.zpe"), QStringLiteral("short.zpe")}) {
        TZEMTPeakList l;
        l.Size = 1;
        l.Peak[0].Name = QStringLiteral("keep");
        // Both a file that cannot be opened and one that is too short must raise the same
        // exception type and leave the list untouched.
        EXPECT_THROW(LoadPeakListFile(path(name), l), EInOutError) << name.toStdString();
        EXPECT_EQ(l.Size, 1);
        EXPECT_EQ(l.Peak[0].Name, QStringLiteral("keep"));
    }
}

TEST_F(FileTest, AFailedSaveLeavesNothingBehind)
{
    // A missing folder makes the save fail before any file appears under the target name.
    EXPECT_FALSE(SavePeakListFile(path("no/such/folder/list.zpe"), fullList()));
    EXPECT_FALSE(QFile::exists(path("no/such/folder/list.zpe")));
    // A folder in the file's place: the name cannot become the file.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken.zpe")));
    // A folder under the target name cannot be replaced by the file, so the save fails and the
    // folder stays.
    EXPECT_FALSE(SavePeakListFile(path("taken.zpe"), fullList()));
    EXPECT_TRUE(QFileInfo(path("taken.zpe")).isDir());
    // No regular file at all may be left behind, neither the record nor a temporary.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
}

// separator is put into the format settings before the line is read. name is the expected name in
// UTF-8, and nullptr means the line must be skipped.
struct LibraryLine {
    const char* what;
    const char* line; // ANSI bytes
    char separator;
    const char* name; // nullptr: skipped
    uint16_t energy;
    float probability;
};

TEST_F(FileTest, LibraryLines)
{
    // Worked cases: "Cs-137" keeps 5 characters and becomes "Cs-13"; 661.657 rounds to 662; -1.5
    // rounds half to even to -2, which 16 bits hold as 65534; 70000 − 65536 gives 4464; -0.6
    // rounds to -1 and the line is skipped; 1e30 is past 9e18 and 1e40 is past the largest single,
    // so both count as -1.
    const LibraryLine cases[] = {
        {"a full line", "Cs-137\t661.657\t85.1", '.', "Cs-13", 662, 85.1f},
        {"the same line with a comma as separator", "Cs-137\t661.657\t85.1", ',', "Cs-13", 662, 85.1f},
        {"comma numbers with a comma separator", "Cs-137\t661,657\t85,1", ',', "Cs-13", 662, 85.1f},
        {"comma numbers with a point as separator", "Cs-137\t661,657\t85,1", '.', "Cs-13", 662, 85.1f},
        {"numbers with both separators", "Cs-137\t661.657\t85,1", ',', "Cs-13", 662, 85.1f},
        {"a number with two separators", "Cs-137\t1,173.2\t85.1", '.', nullptr, 0, 0},
        {"further fields are ignored", "K40\t1460.8\t10.66\tprimordial\t1", '.', "K40", 1461, 10.66f},
        {"only a name", "Co-60", '.', nullptr, 0, 0},
        {"probability not a number", "Co-60\t1332\tmany", '.', nullptr, 0, 0},
        {"probability missing", "Co-60\t1332", '.', nullptr, 0, 0},
        {"empty name", "\t1332\t99", '.', nullptr, 0, 0},
        {"empty line", "", '.', nullptr, 0, 0},
        {"energy -1", "X\t-1\t5", '.', nullptr, 0, 0},
        {"energy rounding to -1", "X\t-0.6\t5", '.', nullptr, 0, 0},
        {"energy -1.5 rounds to -2, kept in 16 bits", "X\t-1.5\t5", '.', "X", 65534, 5},
        {"energy half rounds to even", "X\t2.5\t5", '.', "X", 2, 5},
        {"energy 0.5 rounds to 0", "X\t0.5\t5", '.', "X", 0, 5},
        {"energy beyond 16 bits wraps", "X\t70000\t5", '.', "X", 4464, 5},
        {"energy beyond any whole number", "X\t1e30\t5", '.', nullptr, 0, 0},
        {"probability exactly -1", "X\t100\t-1", '.', nullptr, 0, 0},
        {"probability -1.0 is exactly -1", "X\t100\t-1.0", '.', nullptr, 0, 0},
        {"probability -0.5 is kept", "X\t100\t-0.5", '.', "X", 100, -0.5f},
        {"probability beyond a single", "X\t100\t1e40", '.', nullptr, 0, 0},
        {"probability with exponent", "X\t100\t1.5E1", '.', "X", 100, 15},
        {"a name in the ANSI code page", "\xB5Sv-1\t10\t1", '.', "\xC2\xB5Sv-1", 10, 1},
        {"blanks around numbers", "Am241\t 59.54 \t 35.9", '.', "Am241", 60, 35.9f},
    };
    for (const auto& c : cases) {
        // The reader accepts either separator whatever this setting is, so each line is tried with
        // both.
        FormatSettings().DecimalSeparator = QLatin1Char(c.separator);
        QByteArray bytes(c.line);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TNuclideList list;
        // A preset Size of 5 shows that reading replaces the list rather than adding to it.
        list.Size = 5;
        ReadNuclideLibrary(buffer, list);
        if (!c.name) {
            EXPECT_EQ(list.Size, 0) << c.what;
            continue;
        }
        EXPECT_EQ(list.Size, 1) << c.what;
        // Without an entry there is no Peak[0] to check.
        if (list.Size < 1)
            continue;
        EXPECT_EQ(list.Peak[0].Name, QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(list.Peak[0].Energy, c.energy) << c.what;
        EXPECT_EQ(list.Peak[0].Probability, c.probability) << c.what;
        // A library entry never carries an Extra.
        EXPECT_EQ(list.Peak[0].Extra, 0) << c.what;
    }
}

TEST_F(FileTest, LibraryFilesOfManyLines)
{
    // Line ends of every kind; skipped lines in between keep the order of the rest.
    QByteArray mixed("A\t1\t1\r\nskip\r\nB\t2\t2\nC\t3\t3\rD\t4\t4");
    QBuffer buffer(&mixed);
    buffer.open(QIODevice::ReadOnly);
    TNuclideList list;
    ReadNuclideLibrary(buffer, list);
    // "skip" has no tab and so no energy or probability; it is dropped. CR LF, LF, CR and a last
    // line without an end all count as line ends, giving entries A to D in order.
    ASSERT_EQ(list.Size, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.Peak[size_t(i)].Name, QString(QChar('A' + i))) << i;
        EXPECT_EQ(list.Peak[size_t(i)].Energy, i + 1) << i;
    }

    // 250 valid lines: 200 entries.
    QByteArray many;
    for (int i = 0; i < 250; ++i)
        many += "N" + QByteArray::number(i) + "\t" + QByteArray::number(100 + i) + "\t50\r\n";
    // Each of the 250 lines is valid, with energies 100 to 349.
    write(QStringLiteral("NaI_Library.txt"), many);
    ASSERT_TRUE(LoadNuclideLibrary(path("NaI_Library.txt"), list));
    // Reading stops once 200 entries are taken; the other 50 lines are not read.
    EXPECT_EQ(list.Size, 200);
    EXPECT_EQ(list.Peak[199].Name, QStringLiteral("N199"));
    EXPECT_EQ(list.Peak[199].Energy, 299);

    // A file that cannot be opened leaves the list as it was.
    EXPECT_FALSE(LoadNuclideLibrary(path("missing.txt"), list));
    // The failed open leaves the 200 entries from the load before.
    EXPECT_EQ(list.Size, 200);
}

TEST(PeakListText, NameEnergyAndUnitWithoutBlank)
{
    EXPECT_EQ(PeakListText(peak("Cs-13", 662, 85.1f), QStringLiteral("keV")), QStringLiteral("Cs-13 - (662keV)"));
    // An empty name still gives the " - (" joint, and no blank goes between the energy and the
    // unit.
    EXPECT_EQ(PeakListText(peak("", 0, 0), QStringLiteral("keV")), QStringLiteral(" - (0keV)"));
}

} // namespace
