// The calibration tool without its window: the three spectrum file kinds, its nuclide library, the six
// fits and their report, and its pictures.
#include "CalibrationTool.h"

#include "CurveFit.h"
#include "Format.h"
#include "SPEC_DataExport.h"
#include "ZEMT_Tools.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace CalibrationToolMath;

// Lets googletest print a QString in failure messages as quoted text; it sits beside QString in
// the global namespace, where argument-dependent lookup finds it.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Each line as Latin-1 bytes ended by CR LF; the LF case builds its bytes by itself.
QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}

// A spectrum whose every field holds a value no reader sets, so that what changed shows.
std::unique_ptr<TCalSpectrum> marked()
{
    auto s = std::make_unique<TCalSpectrum>();
    s->Size = 77;
    s->Offset = 77;
    s->AdcResolution = 77;
    s->RefVoltage = 77;
    s->LifeTime = 77;
    s->Channels.fill(77);
    return s;
}

struct ReadResult {
    bool ok = false;
    uint8_t kind = 0;
    TSpectrumReadFailure failure;
    // Preloaded with marked(), so a refused read can be checked as leaving the spectrum untouched.
    std::unique_ptr<TCalSpectrum> spectrum = marked();
};

// bytes is taken by value because QBuffer needs a modifiable QByteArray, even for reading.
ReadResult readBytes(QByteArray bytes)
{
    ReadResult r;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    r.ok = ReadSpectrumText(buffer, r.kind, *r.spectrum, &r.failure);
    return r;
}

std::vector<int32_t> channels(const TCalSpectrum& s, int from, int count)
{
    // The caller keeps from + count within the 4097 channels.
    return std::vector<int32_t>(s.Channels.begin() + from, s.Channels.begin() + from + count);
}

// The program's own export of a revision-6 mode-8 spectrometer with two ROIs and four channels, as
// written by hand: the channels follow the column after "SPECTRUM" (9).
QStringList ownExport()
{
    return {
        "ZEMT V1.1, SN:4711, SV:7, Cellar, Radon, SPEC A",
        "",
        "SPEC A: Dose rate [uSv/h]",
        "",
        "ADC Ref.-Voltage [mV]:\t2048.5",
        "ADC resolution:\t1024 channels",
        "Window offset [channels]:\t16",
        "Time to peak [\u00b5s]:\t2",
        "A0:\t-1.250000E+001",
        "A1:\t8.138000E-001",
        "A2:\t0.000000E+000",
        "A3:\t0.000000E+000",
        "Peak threshold [keV]:\t0",
        "Beta threshold [keV]:\t0",
        "Calculation mode:\tGamma Quantifier",
        "Unit scheme:\tBq",
        "Peak Width W0 []: \t",
        "",
        "Pulse height [mV]\tSample Time [s]\tLatitude\tLongitude\tLo-E counts\t100 - 200\t300 - 400\t\t34\t36\t38\t40",
        "Channel\t\t\t\t\tPo218 [10:20]\tPo214 [30:40]\tSPECTRUM\t16\t17\t18\t19",
        "Energy [keV]\t\t\t\t\t1 - 2\t3 - 4\t[counts]\t15\t16\t18\t19",
        "",
        "01.03.2023 12:00:00\t600\t\t\t5\t123\t456\t\t7\t8\t9\t10",
        "01.03.2023 12:10:00\t600\t\t\t5\t123\t456\t\t70\t80\t90\t100",
    };
}

QStringList verdanta(int channelLines)
{
    QStringList l{"[INFO]", "Product\tVerdanta RS-230", "Serial\t1234", "[CHANNELDATA]"};
    for (int i = 0; i < channelLines; ++i)
        l << QString::number(i + 1);
    return l;
}

// An external list of N input channels with the given channel lines (value after a tab).
QStringList externalList(const QString& n, int channelLines, int (*count)(int))
{
    QStringList l{"ADR\t1", "Device\tBELTRIX7310", "", "", "", "", "", "", "Live time\t300", "Channels\t" + n, "", "",
                  "Data"};
    for (int i = 0; i < channelLines; ++i)
        l << QStringLiteral("%1\t%2").arg(i).arg(count(i));
    return l;
}

class FormatFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format record is global: SetUp fixes the separator to '.', and TearDown puts back
        // the whole saved record, so a test that changes it, such as the comma test below, leaves
        // the others as they were.
        m_saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
    }
    void TearDown() override { FormatSettings() = m_saved; }

private:
    TFormatSettings m_saved;
};

using SpectrumFileTest = FormatFixture;

TEST_F(SpectrumFileTest, OwnExportGoldenFile)
{
    const ReadResult r = readBytes(crlf(ownExport()));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.kind, SpectrumFileZemt);
    // 2048.5 reads only because the fixture set '.'; LifeTime 600 is field 2 of the first data
    // row, and Size 4 counts the fields after SPECTRUM.
    EXPECT_EQ(r.spectrum->RefVoltage, 2048.5);
    EXPECT_EQ(r.spectrum->AdcResolution, 1024);
    EXPECT_EQ(r.spectrum->Offset, 16);
    EXPECT_EQ(r.spectrum->LifeTime, 600);
    EXPECT_EQ(r.spectrum->Size, 4);
    EXPECT_EQ(channels(*r.spectrum, 0, 5), (std::vector<int32_t>{7, 8, 9, 10, 0}));
    EXPECT_EQ(r.spectrum->Channels[4096], 0); // nothing of the earlier spectrum shows through
}

TEST_F(SpectrumFileTest, VerdantaGoldenFile)
{
    const ReadResult r = readBytes(crlf(verdanta(256)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.kind, SpectrumFileVerdanta);
    EXPECT_EQ(r.spectrum->Size, 256);
    EXPECT_EQ(r.spectrum->Offset, 0);
    EXPECT_EQ(r.spectrum->AdcResolution, 256);
    EXPECT_EQ(r.spectrum->RefVoltage, 2500);
    EXPECT_EQ(r.spectrum->LifeTime, 77); // the sample text gives none
    EXPECT_EQ(channels(*r.spectrum, 0, 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(channels(*r.spectrum, 254, 3), (std::vector<int32_t>{255, 256, 0}));
}

TEST_F(SpectrumFileTest, ExternalListGoldenFile)
{
    // Counts 0, 10, ..., 70; 8 input channels are fewer than the 2048 and 4096 that get summed, so
    // they are taken as they stand and AdcResolution is the count itself; 4096 mV is fixed by the
    // kind.
    const ReadResult r = readBytes(crlf(externalList("8", 8, [](int i) { return 10 * i; })));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.kind, SpectrumFileBeltrix);
    EXPECT_EQ(r.spectrum->Size, 8);
    EXPECT_EQ(r.spectrum->AdcResolution, 8);
    EXPECT_EQ(r.spectrum->Offset, 0);
    EXPECT_EQ(r.spectrum->RefVoltage, 4096);
    EXPECT_EQ(r.spectrum->LifeTime, 300);
    EXPECT_EQ(channels(*r.spectrum, 0, 9), (std::vector<int32_t>{0, 10, 20, 30, 40, 50, 60, 70, 0}));
}

// Variants of the three kinds: what is read, or why the file is refused (the spectrum then untouched).
TEST_F(SpectrumFileTest, VariantsAndDamagedFiles)
{
    // line is 1-based, as in the reader's failures.
    auto replace = [](QStringList l, int line, const QString& text) {
        l[line - 1] = text;
        return l;
    };
    // 300 channel lines after a header that fixes 256 channels.
    QStringList tooLong = verdanta(300);
    QStringList infoThenAdr = externalList("4", 4, [](int i) { return i + 1; });
    infoThenAdr.prepend(QStringLiteral("[INFO]"));
    infoThenAdr.removeAt(2); // "ADR" on line 2: the line numbers stay those of the list
    QStringList lf = ownExport();
    QStringList revision5 = ownExport();
    revision5.removeAt(11);
    revision5.removeAt(10);
    revision5[8] = QStringLiteral("Energy gain [keV/mV]:\t0.8138");
    revision5[9] = QStringLiteral("Energy offset [keV]:\t-12.5");
    QStringList noGap = ownExport();
    noGap.removeAt(21);
    struct Case {
        const char* what;
        QByteArray bytes;
        uint8_t kind;
        TSpectrumReadError error;
        int line;
        int32_t size;
        std::vector<int32_t> first; // the first channels
    };
    using E = TSpectrumReadError;
    // line is the line the failure names. For NoChannelTable the cases expect 0 when no header row
    // under a pulse height row was found, 20 when the header row was found but its column or the
    // rows around it fail, and 23 for a data row of another width; MissingLine names the required
    // line the file ends before (23, the data row; 10, the channel count).
    const Case cases[] = {
        // The program's own export.
        // Not compared: the table names no channel column.
        {"own: SPECTRUM as the last field is never compared",
         crlf(replace(ownExport(), 20, "Channel\t\t\t\t\tPo218\tPo214\tSPECTRUM")), 0, E::NoChannelTable, 20, 0, {}},
        // No fixed column stands in for the missing one: column 13 would take ROI sums for channels here.
        {"own: a header row without a SPECTRUM column",
         crlf(replace(replace(replace(replace(ownExport(), 19, "Pulse height [mV]\t\t\t\t\t\t\t\t\t\t\t\t\t"), 20,
                                              "Channel\t\t\t\t\tA\tB\tC\tD\tE\tF\tX\t16\t17"),
                              21, "Energy [keV]\t\t\t\t\t\t\t\t\t\t\t\t\t"),
                      23, "01.03.2023 12:00:00\t600\t\t\t5\t1\t2\t3\t4\t5\t6\t\t21\t22")),
         0, E::NoChannelTable, 20, 0, {}},
        // Revision 5 writes two energy calibration lines where revision 6 writes four: the table starts
        // two lines higher up and is read there.
        {"own: the table of a revision-5 export, two lines higher up", crlf(revision5), 0, E::None, 0, 4,
         {7, 8, 9, 10}},
        {"own: no channel table", crlf(ownExport().mid(0, 18)), 0, E::NoChannelTable, 0, 0, {}},
        {"own: no pulse height row above the header row", crlf(replace(ownExport(), 19, "")), 0, E::NoChannelTable,
         0, 0, {}},
        {"own: no energy row below it", crlf(replace(ownExport(), 21, "")), 0, E::NoChannelTable, 20, 0, {}},
        {"own: no empty line before the data rows", crlf(noGap), 0, E::NoChannelTable, 20, 0, {}},
        {"own: a pulse height row of another width",
         crlf(replace(ownExport(), 19, ownExport()[18] + "\t42")), 0, E::NoChannelTable, 20, 0, {}},
        {"own: a data row with a channel fewer",
         crlf(replace(ownExport(), 23, "01.03.2023 12:00:00\t600\t\t\t5\t123\t456\t\t7\t8\t9")), 0,
         E::NoChannelTable, 23, 0, {}},
        {"own: a data row with a channel more",
         crlf(replace(ownExport(), 23, "01.03.2023 12:00:00\t600\t\t\t5\t123\t456\t\t7\t8\t9\t10\t11")), 0,
         E::NoChannelTable, 23, 0, {}},
        {"own: a count that is no number reads 0",
         crlf(replace(ownExport(), 23, "01.03.2023 12:00:00\t600\t\t\t5\t123\t456\t\t7\tx\t9\t10")), 0, E::None, 0, 4,
         {7, 0, 9, 10}},
        {"own: LF line ends", lf.join('\n').toLatin1(), 0, E::None, 0, 4, {7, 8, 9, 10}},
        {"own: too few lines", crlf(ownExport().mid(0, 21)), 0, E::MissingLine, 23, 0, {}},
        {"own: reference voltage no number", crlf(replace(ownExport(), 5, "ADC Ref.-Voltage [mV]:\t2048,5")), 0,
         E::NotANumber, 5, 0, {}},
        {"own: resolution no number", crlf(replace(ownExport(), 6, "ADC resolution:\tmany channels")), 0,
         E::NotANumber, 6, 0, {}},
        {"own: offset line without a tab", crlf(replace(ownExport(), 7, "Window offset 16")), 0, E::NotANumber, 7, 0,
         {}},
        {"own: sample time no number",
         crlf(replace(ownExport(), 23, "01.03.2023 12:00:00\tsoon\t\t\t5\t123\t456\t\t7\t8\t9\t10")), 0, E::NotANumber,
         23, 0, {}},
        {"own: a data row without channels", crlf(replace(ownExport(), 23, "01.03.2023 12:00:00\t600\t\t\t5")), 0,
         E::NoChannels, 0, 0, {}},
        {"own: a wrong header", crlf(replace(ownExport(), 1, "XEMT V1.1")), SpectrumFileUnknown, E::UnknownKind, 0, 0,
         {}},
        // Verdanta.
        {"verdanta: 300 lines fill 300 channels, Size stays 256", crlf(tooLong), 1, E::None, 0, 256, {1, 2, 3}},
        {"verdanta: a count that is no number reads 0", crlf(replace(verdanta(3), 6, "n/a")), 1, E::None, 0, 256,
         {1, 0, 3, 0}},
        {"verdanta: no channel data", crlf(verdanta(0)), 1, E::NoChannels, 0, 0, {}},
        {"verdanta: another product word", crlf(replace(verdanta(3), 2, "Product\tVerdant RS")), SpectrumFileUnknown,
         E::UnknownKind, 0, 0, {}},
        {"verdanta: [INFO] then ADR is an external list", crlf(infoThenAdr), 2, E::None, 0, 4, {1, 2, 3, 4}},
        // External lists.
        {"external: fewer lines than channels leave 0", crlf(externalList("6", 4, [](int i) { return i + 1; })), 2,
         E::None, 0, 6, {1, 2, 3, 4, 0, 0}},
        {"external: a count that is no number reads 0",
         crlf(replace(externalList("3", 3, [](int i) { return i + 1; }), 15, "1\tlots")), 2, E::None, 0, 3, {1, 0, 3}},
        {"external: a channel count above 4097", crlf(externalList("5000", 3, [](int i) { return i + 1; })), 2,
         E::None, 0, 4097, {1, 2, 3, 0}},
        {"external: no channels", crlf(externalList("0", 3, [](int i) { return i; })), 2, E::NoChannels, 0, 0, {}},
        {"external: a negative channel count", crlf(externalList("-5", 3, [](int i) { return i; })), 2, E::NoChannels,
         0, 0, {}},
        {"external: the channel count no number", crlf(externalList("1k", 3, [](int i) { return i; })), 2,
         E::NotANumber, 10, 0, {}},
        {"external: no channel lines", crlf(externalList("8", 0, [](int i) { return i; })), 2, E::NoChannels, 0, 0,
         {}},
        {"external: too few lines", crlf(externalList("8", 0, [](int i) { return i; }).mid(0, 9)), 2,
         E::MissingLine, 10, 0, {}},
        {"external: live time no number",
         crlf(replace(externalList("8", 1, [](int i) { return i; }), 9, "Live time\t1.5")), 2, E::NotANumber, 9, 0,
         {}},
        // Nothing known.
        {"an empty file", QByteArray(), SpectrumFileUnknown, E::UnknownKind, 0, 0, {}},
        {"[INFO] alone", QByteArray("[INFO]\r\n"), SpectrumFileUnknown, E::UnknownKind, 0, 0, {}},
        {"ADR in lower case", QByteArray("adr\r\n"), SpectrumFileUnknown, E::UnknownKind, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const ReadResult r = readBytes(c.bytes);
        // Kind is checked for refused files too: it is set as soon as the first lines match.
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(r.ok, c.error == E::None) << c.what;
        EXPECT_EQ(int(r.failure.Error), int(c.error)) << c.what;
        EXPECT_EQ(r.failure.Line, c.line) << c.what;
        // A refused read must leave the marked spectrum as it was; three fields stand for all of
        // them.
        if (c.error != E::None) {
            EXPECT_EQ(r.spectrum->Size, 77) << c.what; // untouched
            EXPECT_EQ(r.spectrum->RefVoltage, 77) << c.what;
            EXPECT_EQ(r.spectrum->Channels[0], 77) << c.what;
            continue;
        }
        // A size of 0 or an empty first in the table means that part is not checked.
        if (c.size != 0) {
            EXPECT_EQ(r.spectrum->Size, c.size) << c.what;
        }
        if (!c.first.empty()) {
            EXPECT_EQ(channels(*r.spectrum, 0, int(c.first.size())), c.first) << c.what;
        }
    }
    const ReadResult tooLongFile = readBytes(crlf(tooLong));
    // The 44 lines beyond Size 256 still fill channels 256 to 299; channel 300, never in the file,
    // reads 0, not the earlier 77.
    EXPECT_EQ(tooLongFile.spectrum->Channels[299], 300);
    EXPECT_EQ(tooLongFile.spectrum->Channels[300], 0);
}

TEST_F(SpectrumFileTest, ExternalListsSumLargeResolutionsInto1024Channels)
{
    // AdcResolution keeps the input count while Size becomes 1024; 512 inputs are not summed, so
    // channel k counts k.
    const struct {
        const char* n;
        int lines;
        int32_t size, adc;
        std::vector<int32_t> first;
        int32_t last;
    } cases[] = {
        // Input i counts i: group k of F holds F k F + (0 + 1 + ... + F - 1).
        {"4096", 4096, 1024, 4096, {6, 22, 38}, 4 * 4 * 1023 + 6},
        {"2048", 2048, 1024, 2048, {1, 5, 9}, 2 * 2 * 1023 + 1},
        {"512", 512, 512, 512, {0, 1, 2}, 511},
    };
    for (const auto& c : cases) {
        const ReadResult r = readBytes(crlf(externalList(QString::fromLatin1(c.n), c.lines, [](int i) { return i; })));
        EXPECT_TRUE(r.ok) << c.n;
        // Skips the probes when reading failed, so a failed read gives one failure per case and
        // not a row of follow-on ones.
        if (!r.ok || !r.spectrum)
            continue;
        EXPECT_EQ(r.spectrum->Size, c.size) << c.n;
        EXPECT_EQ(r.spectrum->AdcResolution, c.adc) << c.n;
        EXPECT_EQ(channels(*r.spectrum, 0, 3), c.first) << c.n;
        EXPECT_EQ(r.spectrum->Channels[size_t(c.size - 1)], c.last) << c.n;
        // The channel just past Size was cleared by the read.
        EXPECT_EQ(r.spectrum->Channels[size_t(c.size)], 0) << c.n;
    }
}

TEST_F(SpectrumFileTest, FilesThatCannotBeOpened)
{
    QTemporaryDir dir;
    auto s = marked();
    uint8_t kind = 0;
    TSpectrumReadFailure failure;
    // A file name inside an empty temporary directory, so opening fails.
    EXPECT_FALSE(ReadSpectrumTextFile(dir.filePath(QStringLiteral("missing.txt")), kind, *s, &failure));
    // Kind is Unknown: no line was read to match.
    EXPECT_EQ(kind, SpectrumFileUnknown);
    EXPECT_EQ(failure.Error, TSpectrumReadError::CannotOpen);
    EXPECT_EQ(s->Size, 77);
    EXPECT_EQ(SpectrumReadFailureText(failure, QStringLiteral("missing.txt")),
              QStringLiteral("Cannot open the file missing.txt."));
    const TSpectrumReadFailure notNumber{TSpectrumReadError::NotANumber, 5, QStringLiteral("2048,5")};
    EXPECT_EQ(SpectrumReadFailureText(notNumber, QStringLiteral("a.txt")),
              QStringLiteral("a.txt, line 5: '2048,5' is not a valid number."));
}

// A required value that is no number is quoted in the message, a long one shortened to its first 40
// characters and "…": a damaged line of 1.5 MB gives a short message, not one of a megabyte. What
// looks like markup is quoted as it stands.
TEST_F(SpectrumFileTest, TheMessageQuotesAShortPartOfAValueThatIsNoNumber)
{
    auto replace = [](QStringList l, int line, const QString& text) {
        l[line - 1] = text;
        return l;
    };
    // Starts with a digit, yet must be refused as a whole; its 1.5 Mi characters must not reach
    // the message.
    const QString huge = QStringLiteral("1") + QString(1536 * 1024, QLatin1Char('x'));
    // Must appear in the message character for character.
    const QString markup = QStringLiteral("<b>x</b>");
    const QString row = QStringLiteral("01.03.2023 12:00:00\t%1\t\t\t5\t123\t456\t\t7\t8\t9\t10");
    const struct {
        const char* name;
        std::function<QStringList(const QString&)> file;
        int line;
    } places[] = {
        {"own export, reference voltage", [&](const QString& v) { return replace(ownExport(), 5, "ADC Ref.-Voltage [mV]:\t" + v); }, 5},
        {"own export, resolution", [&](const QString& v) { return replace(ownExport(), 6, "ADC resolution:\t" + v); }, 6},
        {"own export, offset", [&](const QString& v) { return replace(ownExport(), 7, "Window offset [channels]:\t" + v); }, 7},
        {"own export, sample time", [&](const QString& v) { return replace(ownExport(), 23, row.arg(v)); }, 23},
        {"external list, live time", [&](const QString& v) { return replace(externalList("8", 8, [](int i) { return i; }), 9, "Live time\t" + v); }, 9},
        {"external list, channels", [&](const QString& v) { return replace(externalList("8", 8, [](int i) { return i; }), 10, "Channels\t" + v); }, 10},
    };
    // A single character U+2026, not three dots.
    const QString ellipsis(QChar(0x2026));
    for (const auto& place : places) {
        // Every place is a required header or data value; the expected text keeps only the first
        // 40 characters of the value, then the ellipsis.
        const ReadResult longValue = readBytes(crlf(place.file(huge)));
        ASSERT_EQ(longValue.failure.Error, TSpectrumReadError::NotANumber) << place.name;
        const QString text = SpectrumReadFailureText(longValue.failure, QStringLiteral("a.txt"));
        EXPECT_EQ(text, QStringLiteral("a.txt, line %1: '").arg(place.line) + huge.left(40) + ellipsis
                            + QStringLiteral("' is not a valid number."))
            << place.name << ": " << text.left(200).toStdString();

        const ReadResult markupValue = readBytes(crlf(place.file(markup)));
        ASSERT_EQ(markupValue.failure.Error, TSpectrumReadError::NotANumber) << place.name;
        EXPECT_EQ(SpectrumReadFailureText(markupValue.failure, QStringLiteral("a.txt")),
                  QStringLiteral("a.txt, line %1: '<b>x</b>' is not a valid number.").arg(place.line))
            << place.name;
    }
    // A file name with a "%" in it stands as it is, and takes nothing of the rest.
    const TSpectrumReadFailure percent{TSpectrumReadError::NotANumber, 5, QStringLiteral("%1")};
    // Neither the "%2" of the file name nor the "%1" of the value is filled in by the other.
    EXPECT_EQ(SpectrumReadFailureText(percent, QStringLiteral("100%2.txt")),
              QStringLiteral("100%2.txt, line 5: '%1' is not a valid number."));
}

TEST_F(SpectrumFileTest, TheDecimalSeparatorOfTheFormatRecord)
{
    // The fixture puts '.' back afterwards.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    QStringList l = ownExport();
    EXPECT_FALSE(readBytes(crlf(l)).ok); // "2048.5" is no number now
    l[4] = QStringLiteral("ADC Ref.-Voltage [mV]:\t2048,5");
    const ReadResult r = readBytes(crlf(l));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.spectrum->RefVoltage, 2048.5);
}

// The program's own export of a 64-channel mode-8 spectrum (revision 6) reads back whole.
TEST_F(SpectrumFileTest, OwnExportRoundTrip)
{
    // The same byte-order value goes to EncodeSpectrometerConfiguration and to every PutLongWord,
    // so the record and the configuration agree.
    constexpr uint8_t BigEndian = 0;
    TZEMT_ModuleID id;
    id.DeviceType = 2;
    id.SoftwareVersion = 7;
    TComponentInformation component;
    component.ComponentType = ctSPEC64;
    component.ComponentRevision = 6;
    component.HardwareCapability = 0x030000; // 64 ADC and spectrum channels, 2048 mV
    TSpectrometerConfiguration cfg;
    cfg.SpectrometerName = QStringLiteral("Gamma");
    cfg.CalculationMode = 8;
    cfg.WindowOffset = 12;
    EncodeSpectrometerConfiguration(cfg, component, 0, BigEndian);

    // The record: sample time 900 at byte 0 and channel i at byte 16 + 4 i holding 1000 + i * i,
    // each a 32-bit word.
    std::vector<uint8_t> record(size_t(SpectrumRecordSize(64)), 0);
    PutLongWord(900, record, 0, BigEndian); // sample time
    for (int i = 0; i < 64; ++i)
        PutLongWord(uint32_t(1000 + i * i), record, uint16_t(16 + 4 * i), BigEndian);
    TBasicData data;
    data.Buffer = record;
    data.Size = uint32_t(record.size());
    TTrackValue value;
    // 45000.5 lies inside the range 45000 to 45001 given to ExportSpectrumText.
    value.TimeStamp = 45000.5;
    value.BasicData = &data;
    TTrack track;
    track.BasicData = true;
    track.TrackOrigin = QStringLiteral("ZEMT V1.1, SN:4711");
    track.FirstValuePtr = &value;
    track.LastValuePtr = &value;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.txt"));
    uint8_t code = 0;
    ExportSpectrumText(id, component, &track, 45000, 45001, file, code);
    ASSERT_EQ(code, 0);
    uint8_t kind = 99;
    auto s = marked();
    // The reader has to find the table wherever the writer put it: Offset 12 from WindowOffset,
    // 900 from the sample time, 64 channels from the header.
    ASSERT_TRUE(ReadSpectrumTextFile(file, kind, *s));
    EXPECT_EQ(kind, SpectrumFileZemt);
    EXPECT_EQ(s->Offset, 12);
    EXPECT_EQ(s->AdcResolution, 64);
    EXPECT_EQ(s->RefVoltage, 2048);
    EXPECT_EQ(s->LifeTime, 900);
    EXPECT_EQ(s->Size, 64);
    EXPECT_EQ(s->Channels[0], 1000);
    EXPECT_EQ(s->Channels[1], 1001);
    EXPECT_EQ(s->Channels[63], 1000 + 63 * 63);
}

TEST(FindSpectrumColumn, OnlyTheFirst29FieldsBeforeTheLastTab)
{
    // fields(n) is n fields "x", each with its tab, so SPECTRUM follows as field n + 1 and the
    // column returned is n + 2: 7 gives 9, 28 gives 30, and 29 puts it past the searched fields.
    auto fields = [](int before) {
        QString l;
        for (int i = 0; i < before; ++i)
            l += QStringLiteral("x\t");
        return l;
    };
    const struct {
        const char* what;
        QString line;
        int column;
    } cases[] = {
        {"first field", "SPECTRUM\t1\t2", 2},
        {"after 7 fields", fields(7) + "SPECTRUM\t1", 9},
        {"the 29th field", fields(28) + "SPECTRUM\t1", 30},
        {"the 30th field is not looked at", fields(29) + "SPECTRUM\t1", -1},
        {"after the last tab", fields(3) + "SPECTRUM", -1},
        {"no tab", "SPECTRUM", -1},
        {"the first of two", "SPECTRUM\tSPECTRUM\t1", 2},
        {"only the whole field", "SPECTRUMS\t SPECTRUM\tspectrum\t1", -1},
        {"empty", "", -1},
    };
    // The match is exact and case-sensitive: "SPECTRUMS", " SPECTRUM" with its blank and
    // "spectrum" do not count.
    for (const auto& c : cases)
        EXPECT_EQ(FindSpectrumColumn(c.line), c.column) << c.what;
}

TEST(ParseSpectrumDataLine, FieldsFromTheColumnOnToTheLastOne)
{
    // "1.5" and " x " read 0 while " 8 " reads 8, so blanks around a whole number are accepted; a
    // column past the last field gives Size 0; column 0 acts as column 1; 2147483648 is beyond 32
    // bits and reads 0.
    const struct {
        const char* what;
        QString line;
        int column;
        std::vector<int32_t> counts;
    } cases[] = {
        {"from column 3", "a\tb\t1\t2\t3", 3, {1, 2, 3}},
        {"a trailing tab gives an empty last field", "a\t1\t2\t", 2, {1, 2, 0}},
        {"not numbers read 0", "a\t1.5\t-7\t x \t 8 ", 2, {0, -7, 0, 8}},
        {"beyond the line", "a\tb", 5, {}},
        {"column 0 is the first", "4\t5", 0, {4, 5}},
        {"beyond 32 bits", "a\t2147483648\t2147483647", 2, {0, 2147483647}},
    };
    for (const auto& c : cases) {
        auto s = marked();
        ParseSpectrumDataLine(c.line, c.column, *s);
        EXPECT_EQ(s->Size, int32_t(c.counts.size())) << c.what;
        EXPECT_EQ(channels(*s, 0, int(c.counts.size())), c.counts) << c.what;
        // Offset keeps its 77: only Size and channels are written.
        EXPECT_EQ(s->Offset, 77) << c.what;
    }
    // At most 4097 channels.
    QString many = QStringLiteral("row");
    for (int i = 0; i < 5000; ++i)
        many += QStringLiteral("\t%1").arg(i);
    auto s = marked();
    // 5000 fields from column 2: the first 4097 are kept, channel 4096 holding the value 4096.
    ParseSpectrumDataLine(many, 2, *s);
    EXPECT_EQ(s->Size, 4097);
    EXPECT_EQ(s->Channels[4096], 4096);
}

using CalibrationLibraryTest = FormatFixture;

TEST_F(CalibrationLibraryTest, RoundedEnergiesAndProbabilities)
{
    // Traced: Cs-137 keeps 5 characters and 661.657 rounds to 662; Co-60's fourth field is ignored
    // and 99.85 gives 100; "only a name" lacks the energy and K-40's "unknown" is no probability;
    // 59.5 and 35.5 go to the even 60 and 36, and 2.5 goes to 2; the empty name, 1e12 (beyond 32
    // bits) and the energies -1 and -0.7 (rounding to -1) are skipped.
    QByteArray bytes = crlf({"Cs-137\t661.657\t85.1", "Co-60\t1173.2\t99.85\tgamma", "only a name", "K-40\t1460.8\tunknown",
                             "Am-241\t59.5\t35.5", "\t100\t10", "Big\t70000\t2.5", "Huge\t1e12\t1", "Neg\t-1\t10",
                             "Low\t-0.7\t10"});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TNuclideList list;
    ReadCalibrationLibrary(buffer, list);
    const struct {
        const char* name;
        int32_t energy, probability;
    } expected[] = {
        {"Cs-13", 662, 85}, {"Co-60", 1173, 100}, {"Am-24", 60, 36}, {"Big", 70000, 2},
    };
    ASSERT_EQ(list.Size, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.List[size_t(i)].Name, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_EQ(list.List[size_t(i)].Energy, expected[i].energy) << i;
        EXPECT_EQ(list.List[size_t(i)].Probability, expected[i].probability) << i;
    }
    // Name, " - (", energy and the given closing text, with no space before it.
    EXPECT_EQ(CalibrationLibraryText(list.List[0], QStringLiteral("keV)")), QStringLiteral("Cs-13 - (662keV)"));

    // At most 200 entries.
    QStringList many;
    for (int i = 0; i < 250; ++i)
        many << QStringLiteral("N%1\t%1\t1").arg(i + 1);
    QByteArray manyBytes = crlf(many);
    QBuffer manyBuffer(&manyBytes);
    manyBuffer.open(QIODevice::ReadOnly);
    // Reading into the filled list starts afresh: 250 lines give 200 entries, the last from the
    // 200th line with energy 200.
    ReadCalibrationLibrary(manyBuffer, list);
    EXPECT_EQ(list.Size, 200);
    EXPECT_EQ(list.List[199].Energy, 200);

    QTemporaryDir dir;
    // A file that cannot be opened leaves the list as it was.
    EXPECT_FALSE(LoadCalibrationLibrary(dir.filePath(QStringLiteral("missing.txt")), list));
    EXPECT_EQ(list.Size, 200);
}

// The library reads a point and a comma alike, under either format record.
TEST_F(CalibrationLibraryTest, EitherSeparatorUnderEitherFormatRecord)
{
    for (const char separator : {'.', ','})
        for (const char* line : {"Cs-137\t661.657\t85.5", "Cs-137\t661,657\t85,5"}) {
            const std::string what = std::string(line) + " under '" + separator + "'";
            // Each line is read under both records; the fixture restores the record after the
            // test.
            FormatSettings().DecimalSeparator = QLatin1Char(separator);
            QByteArray bytes = crlf({QString::fromLatin1(line)});
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            TNuclideList list;
            ReadCalibrationLibrary(buffer, list);
            ASSERT_EQ(list.Size, 1) << what;
            EXPECT_EQ(list.List[0].Energy, 662) << what;
            EXPECT_EQ(list.List[0].Probability, 86) << what; // 85.5 to the even neighbour
        }
}

// Points on known curves: the fits give the curves back.
TEST(CalculateRegressionFits, KnownCoefficientsComeBack)
{
    auto spectrum = std::make_unique<TCalSpectrum>();
    spectrum->RefVoltage = 2048;
    // 2048 mV over 1024 channels gives the pulse height V = 2 P that the EvsV and VvsE fits use.
    spectrum->AdcResolution = 1024; // 2 mV per channel
    spectrum->Size = 1024;

    // Two points: every fit is a line. E = 10 + 0.5 P, S = 1 + 0.01 P, V = 2 P.
    std::vector<TCalibrationPoint> two{{"a", 60, 100, 2}, {"b", 160, 300, 4}};
    TRegressionResults r;
    CalculateRegressionFits(two, *spectrum, r);
    // E = 10 + 0.5 P gives 60 at 100 and 160 at 300; inverted, P = -20 + 2 E; with V = 2 P, E = 10
    // + 0.25 V and V = -40 + 4 E.
    const struct {
        TRegressionFit fit;
        double c0, c1;
    } lines[] = {
        {rfEvsCh, 10, 0.5},
        {rfSvsCh, 1, 0.01},
        {rfChvsE, -20, 2},
        {rfEvsV, 10, 0.25},
        {rfVvsE, -40, 4},
        // Sigma in keV E S / P: 1.2 at 60 keV, 2.1333 at 160 keV.
        {rfSvsE, 1.2 - 60 * (0.8 + 2.0 / 15) / 100, (0.8 + 2.0 / 15) / 100},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(r.Terms[l.fit], 2) << l.fit;
        EXPECT_NEAR(r.Coefficients[l.fit][0], l.c0, 1e-9 * std::max(1.0, std::fabs(l.c0))) << l.fit;
        EXPECT_NEAR(r.Coefficients[l.fit][1], l.c1, 1e-9 * std::fabs(l.c1)) << l.fit;
        // Coefficients past the two fitted terms stay 0, and points on a line correlate fully.
        EXPECT_EQ(r.Coefficients[l.fit][2], 0) << l.fit;
        EXPECT_EQ(r.Coefficients[l.fit][4], 0) << l.fit;
        EXPECT_NEAR(r.Correlation[l.fit], 1, 1e-12) << l.fit;
    }

    // Five points on a cubic (only channel and energy matter for it); sigmas on a parabola.
    auto energy = [](double p) { return 5 + 0.3 * p + 1e-4 * p * p + 2e-8 * p * p * p; };
    auto sigma = [](double p) { return 2 + 0.004 * p + 3e-6 * p * p; };
    std::vector<TCalibrationPoint> five;
    for (double p : {100.0, 250.0, 400.0, 700.0, 1000.0})
        five.push_back({"n", energy(p), p, sigma(p)});
    CalculateRegressionFits(five, *spectrum, r);
    // Five points allow four terms for EvsCh, but the sigma fits stop at three, so the parabola is
    // found and its cubic term stays 0.
    EXPECT_EQ(r.Terms[rfEvsCh], 4);
    EXPECT_EQ(r.Terms[rfSvsCh], 3);
    EXPECT_EQ(r.Terms[rfSvsE], 3);
    const double cubic[] = {5, 0.3, 1e-4, 2e-8};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(r.Coefficients[rfEvsCh][size_t(k)], cubic[k], 1e-6 * cubic[k]) << k;
    const double parabola[] = {2, 0.004, 3e-6};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(r.Coefficients[rfSvsCh][size_t(k)], parabola[k], 1e-6 * parabola[k]) << k;
    EXPECT_EQ(r.Coefficients[rfSvsCh][3], 0);
    // E against V = 2 P: the cubic in V / 2.
    EXPECT_NEAR(r.Coefficients[rfEvsV][1], 0.15, 1e-7);
    EXPECT_NEAR(r.Coefficients[rfEvsV][3], 2e-8 / 8, 1e-14);

    // Three points: quadratics; an ADC resolution below 1 gives pulse heights 0 and a singular fit.
    CalculateRegressionFits({five[0], five[2], five[4]}, *spectrum, r);
    EXPECT_EQ(r.Terms[rfEvsCh], 3);
    EXPECT_EQ(r.Coefficients[rfEvsCh][3], 0);
    const TRegressionResults before = r;
    // With no ADC channels every pulse height is 0, the voltage fits are singular and PolyFit
    // raises EMathError; Results keeps what the three-point fit wrote.
    spectrum->AdcResolution = 0;
    EXPECT_THROW(CalculateRegressionFits(five, *spectrum, r), EMathError);
    EXPECT_EQ(r.Coefficients, before.Coefficients); // nothing written

    // Only the first 9 points count: a tenth far off the line changes nothing.
    spectrum->AdcResolution = 1024;
    std::vector<TCalibrationPoint> ten;
    // Nine points on E = 62 + 2 P with sigma 10; the tenth would pull the fits if it were counted.
    for (int k = 1; k <= 9; ++k)
        ten.push_back({"n", 62 + 2.0 * 100 * k, 100.0 * k, 10});
    ten.push_back({"far", 5000, 150, 40});
    CalculateRegressionFits(ten, *spectrum, r);
    EXPECT_NEAR(r.Coefficients[rfEvsCh][0], 62, 1e-6);
    EXPECT_NEAR(r.Coefficients[rfEvsCh][1], 2, 1e-9);
    EXPECT_NEAR(r.Coefficients[rfEvsCh][2], 0, 1e-10);
    EXPECT_NEAR(r.Coefficients[rfSvsCh][0], 10, 1e-9);
}

// The report's numbers follow the format record: fixed here, not taken from the machine's locale.
using RegressionReportTest = FormatFixture;

TEST_F(RegressionReportTest, LinesOfTwoPoints)
{
    auto spectrum = std::make_unique<TCalSpectrum>();
    spectrum->RefVoltage = 2048.5;
    spectrum->AdcResolution = 1024;
    spectrum->Size = 1024;
    spectrum->Offset = 16;
    TRegressionResults r;
    // Two terms for every fit: 2 header lines plus 6 fits of 5 lines each (rule, heading, two
    // terms, correlation) make 32.
    r.Terms.fill(2);
    r.Coefficients[rfEvsCh] = {10, 0.5, 0, 0, 0};
    r.Coefficients[rfSvsE] = {-1234.5, 0.000123456, 0, 0, 0};
    r.Correlation[rfEvsCh] = 1;
    r.Correlation[rfSvsE] = 0.9876543;
    const QStringList lines = RegressionReport(*spectrum, r, QStringLiteral("CalibrationToolForm"));
    ASSERT_EQ(lines.size(), 2 + 6 * 5);
    // The voltage 2048.5 is printed with the fixture's '.'.
    EXPECT_EQ(lines[0], QStringLiteral("ADC:1024ch; Vref:2048.5mV;"));
    EXPECT_EQ(lines[1], QStringLiteral("Size:1024ch; Offset:16ch;"));
    // Terms print as d.dddd E with a signed four-digit exponent, rounded to four decimals
    // (0.000123456 gives 1.2346E-0004); correlations print with six decimals.
    EXPECT_EQ(lines.mid(2, 5), (QStringList{"---------------------------------", "Energy [keV] vs. Channels",
                                            "x^0 ->  1.0000E+0001", "x^1 ->  5.0000E-0001", "Correlation = 1.000000"}));
    EXPECT_EQ(lines.mid(27, 5), (QStringList{"---------------------------------", "Sigma rel [keV] vs. Energy [keV]",
                                             "x^0 ->  -1.2345E+0003", "x^1 ->  1.2346E-0004", "Correlation = 0.987654"}));
    // Headings sit at 3 + 5 f for fit f in the enum's order.
    EXPECT_EQ(lines[8], QStringLiteral("Sigma [ch] vs. Channels"));
    EXPECT_EQ(lines[13], QStringLiteral("Channel [ch] vs. Energy [keV]"));
    EXPECT_EQ(lines[18], QStringLiteral("Energy [keV] vs. Voltage [mV]"));
    EXPECT_EQ(lines[23], QStringLiteral("Voltage [mV] vs. Energy [keV]"));
}

TEST(SpectrumZoom, BySize)
{
    const struct {
        int32_t size;
        double zoom;
    } cases[] = {{100, 8}, {128, 8}, {129, 4}, {256, 4}, {300, 2}, {512, 2}, {513, 1}, {1024, 1}, {1025, 3}, {2048, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumZoom(c.size, 3), c.zoom) << c.size;
}

TEST(FwhmPercent, SigmaOverPosition)
{
    // 10 * 235.5 / 500 = 4.71; over 600, 3.925.
    EXPECT_DOUBLE_EQ(FwhmPercent(500, 10), 4.71);
    EXPECT_DOUBLE_EQ(FwhmPercent(600, 10), 3.925);
}

// The pictures, probed where the drawing fixes a colour.
TEST(CalibrationPictures, SpectrumBandBarsAndPoints)
{
    auto s = std::make_unique<TCalSpectrum>();
    s->Size = 100;
    s->Offset = 50;
    s->Channels[10] = 100; // the full scale
    s->Channels[20] = 50;  // half height
    // At zoom 8 channel c spans x 8 c to 8 c + 8; the markers 30 and 40 are channels of the
    // record, while the positions 110 and 120 are absolute and lose the Offset 50 to land on
    // channels 60 and 70.
    QImage image(800, 100, QImage::Format_RGB32);
    {
        QPainter p(&image);
        DrawCalibrationSpectrum(p, 800, 100, *s, 30, 40, 8, false, {50 + 60.0, 50 + 70.0}, 1);
    }
    EXPECT_EQ(image.pixel(250, 5), QColor(0xC0, 0xC0, 0xC0).rgb()); // the band 240 .. 320
    EXPECT_EQ(image.pixel(200, 5), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(84, 2), QColor(0xC0, 0xC0, 0xC0).rgb());  // channel 10: full height at 80 .. 88
    EXPECT_EQ(image.pixel(164, 45), QColor(Qt::white).rgb());       // channel 20: half height
    EXPECT_EQ(image.pixel(164, 60), QColor(0xC0, 0xC0, 0xC0).rgb());
    EXPECT_EQ(image.pixel(480, 50), QColor(Qt::blue).rgb()); // point at channel 60
    EXPECT_EQ(image.pixel(560, 50), QColor(Qt::red).rgb());  // the selected one at 70
    // x 0 lies on the frame, drawn grey.
    EXPECT_EQ(image.pixel(0, 50), QColor(0x80, 0x80, 0x80).rgb());

    // Logarithmic: log10(50) / log10(100) of the height.
    image.fill(Qt::black);
    {
        QPainter p(&image);
        DrawCalibrationSpectrum(p, 800, 100, *s, 0, 0, 8, true, {}, -1);
    }
    // log10(50) / log10(100) is about 0.85, so the bar of channel 20 rises 85 of 100 pixels to y
    // 15; the probes sit 2 pixels either side.
    EXPECT_EQ(image.pixel(164, 100 - 85 + 2), QColor(0xC0, 0xC0, 0xC0).rgb());
    EXPECT_EQ(image.pixel(164, 100 - 85 - 2), QColor(Qt::white).rgb());

    // No positive channel: only the frame.
    s->Channels.fill(0);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        DrawCalibrationSpectrum(p, 800, 100, *s, 0, 0, 8, false, {60}, 0);
    }
    // The position 60 is channel 10, at x 80: white there shows the position lines are left out
    // too, not just the bars.
    EXPECT_EQ(image.pixel(80, 50), QColor(Qt::white).rgb());
}

TEST(CalibrationPictures, PeakAndRegressionViewsStayInsideWithWildValues)
{
    auto roi = std::make_unique<TCalSpectrum>();
    roi->Size = 5;
    roi->Offset = 100;
    roi->Channels = {};
    for (int i = 0; i < 5; ++i)
        roi->Channels[size_t(i)] = std::vector<int32_t>{0, 10, 20, 10, 0}[size_t(i)];
    // The counts 0 10 20 10 0 with Mean 2.5 and Sigma 0.864, the quantile results for them; 350
    // pixels over 5 channels give 70 per channel.
    QImage image(350, 300, QImage::Format_RGB32);
    {
        QPainter p(&image);
        EXPECT_TRUE(DrawPeakView(p, 350, 300, *roi, *roi, 2.5, 0.864, true));
        // With ShowPeak false only the frame is drawn and the result is false, so the peak is
        // drawn again before probing.
        EXPECT_FALSE(DrawPeakView(p, 350, 300, *roi, *roi, 2.5, 0.864, false));
    }
    // The mean line at 2.5 * 70 = 175 after the drawn peak.
    {
        QPainter p(&image);
        DrawPeakView(p, 350, 300, *roi, *roi, 2.5, 0.864, true);
    }
    EXPECT_EQ(image.pixel(175, 5), QColor(Qt::red).rgb());

    auto spectrum = std::make_unique<TCalSpectrum>();
    spectrum->Size = 1024;
    // A point at channel 0, one at a negative channel, values of 1e300 and curves of 1e300: the
    // test passes when drawing finishes; the second call, with no channels, draws only the frame.
    std::vector<TCalibrationPoint> points{{"a", 0, 0, 0}, {"b", 1e300, -5, 1e300}};
    TPolynomCoefficients wild{1e300, -1e300, 1e300, 1e300, 0};
    {
        QPainter p(&image);
        DrawRegressionView(p, 302, 300, *spectrum, points, 0, wild, wild);
        spectrum->Size = 0;
        DrawRegressionView(p, 302, 300, *spectrum, points, 0, wild, wild);
    }
    SUCCEED();
}

} // namespace
