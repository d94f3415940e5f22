// The spectrum painter and the spectrum text export.
#include "SPEC_DataExport.h"

#include "CalibrationTool.h"
#include "DataFileBuilder.h"
#include "Exceptions.h"
#include "FixedFormatSettings.h"
#include "Format.h"
#include "FullDisk.h"
#include "SPEC_ResultCalculations.h"
#include "Screenshot.h"
#include "TestFileWriting.h"
#include "ZEMT_DataManagement.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <memory>
#include <string>
#include <cmath>
#include <vector>

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Passed wherever a byte order is taken, so the records, the positions and the encoded
// configuration all agree.
constexpr uint8_t BigEndian = 0;

// A real-time stamp on 1 March 2023 at h:mi for the file builder; fields not set here keep their
// defaults.
TRealTime stamp(int h, int mi)
{
    TRealTime t;
    t.Year = 2023;
    t.Month = 3;
    t.Day = 1;
    t.Hour = uint16_t(h);
    t.Min = uint16_t(mi);
    return t;
}

// The same moment as a TDateTime, for export periods and hand-built values: at(12, 0) is written
// as "01.03.2023 12:00:00" like stamp(12, 0).
TDateTime at(int h, int mi) { return EncodeDate(2023, 3, 1) + EncodeTime(h, mi, 0); }

// One spectrometer data record of n channels (big-endian).
std::vector<uint8_t> spectrumRecord(int n, int32_t sampleTime, int32_t deadTimeMs, int32_t alpha, int32_t beta,
                                    const std::vector<int32_t>& counts, std::array<int32_t, 6> clipBoard = {})
{
    // Layout as written here: sample time, dead time in ms, alpha and beta at bytes 0, 4, 8 and
    // 12, channel counts from byte 16, then the six clipboard words right after the last channel.
    // Counts beyond n are dropped and channels without a count stay 0, so an empty list gives an
    // empty spectrum.
    std::vector<uint8_t> r(size_t(SpectrumRecordSize(n)), 0);
    PutLongWord(uint32_t(sampleTime), r, 0, BigEndian);
    PutLongWord(uint32_t(deadTimeMs), r, 4, BigEndian);
    PutLongWord(uint32_t(alpha), r, 8, BigEndian);
    PutLongWord(uint32_t(beta), r, 12, BigEndian);
    for (int i = 0; i < n && i < int(counts.size()); ++i)
        PutLongWord(uint32_t(counts[size_t(i)]), r, uint16_t(16 + 4 * i), BigEndian);
    for (int k = 0; k < 6; ++k)
        PutLongWord(uint32_t(clipBoard[size_t(k)]), r, uint16_t(16 + 4 * n + 4 * k), BigEndian);
    return r;
}

// The 20-byte position block of a data block.
std::vector<uint8_t> position(uint8_t status, float latitude, char ns, float longitude, char ew)
{
    // Status byte at 0, latitude float at 1 and its hemisphere letter at 5, longitude float at 6
    // and its letter at 10; the rest stays zero.
    std::vector<uint8_t> p(20, 0);
    p[0] = status;
    PutSingle(p, 1, BigEndian, latitude);
    p[5] = uint8_t(ns);
    PutSingle(p, 6, BigEndian, longitude);
    p[10] = uint8_t(ew);
    return p;
}

// f(i) for i = 0 .. n-1; f is a plain function pointer, so only lambdas without captures fit.
std::vector<int32_t> counts(int n, int32_t (*f)(int))
{
    std::vector<int32_t> c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        c[size_t(i)] = f(i);
    return c;
}

// A module of device type 2 (big-endian, with positions) carrying one spectrometer at component 5 of
// 64 channels: ADC code 0 (64 ADC channels), spectrum code 0 (64), reference code 3 (2048 mV), so one
// channel is 32 mV wide.
struct SpectrometerFile {
    DataFileBuilder b;
    TSpectrometerConfiguration cfg;
    TZEMT_Configuration configuration;
    // Head of the list the reader builds; the destructor frees it, so no test may keep a track
    // past its file object.
    PTrack tracks = nullptr;

    // The defaults give the 64-channel component described above; the revision chooses which
    // header lines the export writes.
    SpectrometerFile(uint8_t revision, int32_t capability = 0x030000, int16_t recordSize = int16_t(SpectrumRecordSize(64)))
    {
        b.ModuleID.DeviceType = 2;
        b.ModuleID.DeviceNumber = 4711;
        b.ModuleID.SoftwareVersion = 7;
        b.ModuleInfo.ModuleName = QStringLiteral("Cellar");
        b.ModuleInfo.ConfigurationName = QStringLiteral("Radon");
        // Component 5 is the only index that track() and exportTrack() look at.
        TComponentInformation& c = b.component(5, ctSPEC64, recordSize, "SPEC A");
        c.ComponentRevision = revision;
        c.HardwareCapability = capability;
    }
    ~SpectrometerFile() { FreeTrackList(tracks); }

    TComponentInformation& component() { return b.Components[5]; }

    // Writes the header with cfg, then one data block per record, and reads the file back.
    void read(const std::vector<std::pair<TRealTime, std::vector<uint8_t>>>& blocks,
              const std::vector<std::vector<uint8_t>>& positions)
    {
        // cfg is encoded only here, so whatever a test sets on it after construction and before
        // read() is what the file carries.
        EncodeSpectrometerConfiguration(cfg, component(), 0, BigEndian);
        b.writeHeaderRecords();
        b.dataHeader(1u << 5, 0);
        for (size_t k = 0; k < blocks.size(); ++k)
            b.block(blocks[k].first, {blocks[k].second}, k < positions.size() ? positions[k] : std::vector<uint8_t>{});
        QByteArray bytes = b.bytes();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The whole file goes through an in-memory buffer; configuration and tracks receive what
        // the reader decodes.
        LoadDataFromDevice(buffer, nullptr, configuration, tracks);
    }

    // The first track of component 5 with that sub-index, or nullptr when the reader made none.
    PTrack track(int subIndex) const
    {
        for (PTrack t = tracks; t; t = t->NextTrackPtr)
            if (t->ComponentIndex == 5 && t->ComponentSubIndex == subIndex)
                return t;
        return nullptr;
    }
};

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format record is global: it is saved here and restored in TearDown, so the '.'
        // separator and the date and time formats the expected texts rely on do not leak into
        // other tests.
        m_saved = FormatSettings();
        FormatSettings().DecimalSeparator = QLatin1Char('.');
        FormatSettings().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        FormatSettings().LongTimeFormat = QStringLiteral("HH:mm:ss");
    }
    void TearDown() override { FormatSettings() = m_saved; }

    // Exports and returns the file's bytes (empty when there is no file) and the code.
    QByteArray exportTrack(const SpectrometerFile& f, PTrack track, TDateTime start, TDateTime end, uint8_t& code,
                           const QString& name = QStringLiteral("spectrum.txt"))
    {
        // The export only ever sets the code, so it is cleared before each run.
        code = 0;
        const QString path = m_dir.filePath(name);
        // Module id and component come from what the reader decoded, not from the builder's own
        // fields.
        ExportSpectrumText(f.configuration.ZEMT_ModuleID, f.configuration.ZEMT_Components[5], track, start, end, path,
                           code);
        QFile file(path);
        // An empty array stands for no file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QByteArray lines(const QStringList& text)
    {
        QByteArray out;
        for (const QString& l : text)
            out += l.toLatin1() + "\r\n"; // Latin-1 characters only: Windows-1252 shares their bytes
        return out;
    }

    // "\t<f(i)>" for i = 0 .. n-1.
    template <typename F>
    static QString columns(int n, F f)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QLatin1Char('\t') + QString::number(f(i));
        return s;
    }

    // Exports go into this folder, which is removed with the fixture.
    QTemporaryDir m_dir;

private:
    TFormatSettings m_saved;
};

// Mode 0, revision 5: the energy is 5 keV per mV (a quadratic calibration whose square term is 0), so
// channel i spans 32 i to 32 (i + 1) mV and 160 i to 160 (i + 1) keV. The ROIs of the mode at
// 5305-6089, 6089-6778, 6778-7687 and 7687-9200 keV start one channel after the one holding their
// lower energy: ADC channels 34-38 (1088-1248 mV), 39-42, 43-48 and 49-57 (up to 58 * 32 = 1856 mV).
TEST_F(ExportTest, Mode0ByteForByte)
{
    // Revision 5 writes the calibration as square, gain and offset lines, not as A0 to A3.
    SpectrometerFile f(5);
    f.cfg.SpectrometerName = QStringLiteral("Alpha 1");
    f.cfg.TimeToPeak = 2;
    f.cfg.EnergyGain = 5;
    f.cfg.PeakThreshold = 4500.5f;
    f.cfg.CalculationMode = 0;
    f.cfg.BetaThreshold = 100;
    f.cfg.CalibrationType = 1;
    // Nine constants, but mode 0 formats 8, so 99 never reaches the file; 12345678 and 1e-5 need
    // the exponent form of the 7-digit general format.
    f.cfg.CalibrationConstants = {0.8f, 0.25f, 1.5f, 2.5f, 3, 12345678, 1e-5f, -0.125f, 99};
    const auto rising = counts(64, [](int i) { return i + 1; });
    const auto doubled = counts(64, [](int i) { return 2 * (i + 1); });
    auto single = std::vector<int32_t>(64, 0);
    // Channel 35 lies in Po-218's ADC channels 34-38, so of the third row's ROI sums only the
    // first is 1000.
    single[35] = 1000;
    // The first position has status 1 and is written; the second has status 0 and leaves both
    // cells empty; the third, with 'W', writes a negative longitude.
    f.read({{stamp(12, 0), spectrumRecord(64, 600, 1500, 2000, 123, rising)},
            {stamp(12, 10), spectrumRecord(64, 600, 0, 2000, 246, doubled)},
            {stamp(12, 20), spectrumRecord(64, 300, 0, 10, 7, single)}},
           {position(1, 47.5f, 'N', 8.25f, 'E'), position(0, 0, 0, 0, 0), position(1, 47.25f, 'N', 8.5f, 'W')});
    PTrack t = f.track(0);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->BasicData);
    // The track's value name comes from calculation mode 0.
    EXPECT_EQ(t->TrackValue, QStringLiteral("Rn (fast)"));

    uint8_t code = 0;
    // 12:00 and 12:10 lie inside the period; 12:20 is the first value not earlier than 12:15 and
    // so is the last row.
    const QByteArray file = exportTrack(f, t, at(0, 0), at(12, 15), code);
    EXPECT_EQ(code, 0);
    // The five leading cells; data rows put the date and time, sample time, latitude, longitude
    // and beta count into them.
    const QString head = QStringLiteral("Pulse height [mV]\tSample Time [s]\tLatitude\tLongitude\tLo-E counts");
    // ROI cells give the lower edge of the first channel and the upper edge of the last: Po-218's
    // 34-38 gives 34 * 32 = 1088 to 39 * 32 = 1248 mV and five times that, 5440 - 6240 keV.
    const QByteArray expected = lines({
        t->TrackOrigin,
        QString(),
        QString::fromUtf8("Alpha 1: Rn (fast) [Bq/m³]"),
        QString(),
        QStringLiteral("ADC Ref.-Voltage [mV]:\t2048"),
        QStringLiteral("ADC resolution:\t64 channels"),
        QStringLiteral("Window offset [channels]:\t0"),
        QString::fromUtf8("Time to peak [µs]:\t2"),
        QString::fromUtf8("Energy square [keV/mV²]:\t0"),
        QStringLiteral("Energy gain [keV/mV]:\t5"),
        QStringLiteral("Energy offset [keV]:\t0"),
        QStringLiteral("Peak threshold [keV]:\t4500.5"),
        QStringLiteral("Beta threshold [keV]:\t100"),
        QStringLiteral("Calculation mode:\tRadon/Thoron"),
        QStringLiteral("Unit scheme:\tSI conform (Bq etc.)"),
        QString::fromUtf8("Radon (fast) [cpm/(Bq/m³)]: \t0.8"),
        QString::fromUtf8("Radon (slow) [cpm/(Bq/m³)]: \t0.25"),
        QString::fromUtf8("Thoron [cpm/(Bq/m³)]: \t1.5"),
        QStringLiteral("Tailing Po212 -> Po214 [%]: \t2.5"),
        QStringLiteral("Tailing Po212 -> Po216 [%]: \t3"),
        QStringLiteral("Tailing Po214 -> Po216 [%]: \t1.234568E0007"),
        QStringLiteral("Tailing Po216 -> Po218 [%]: \t1E-0005"),
        QStringLiteral("Ratio Po212/Bi212 [-]: \t-0.125"),
        QString(),
        head + QStringLiteral("\t1088 - 1248\t1248 - 1376\t1376 - 1568\t1568 - 1856\t") + columns(64, [](int i) { return 32 * (i + 1); }),
        QStringLiteral("Channel\t\t\t\t\tPo-218 [34:38]\tPo-216 [39:42]\tPo-214 [43:48]\tPo-212 [49:57]\tSPECTRUM")
            + columns(64, [](int i) { return i; }),
        QStringLiteral("Energy [keV]\t\t\t\t\t5440 - 6240\t6240 - 6880\t6880 - 7840\t7840 - 9280\t[counts]")
            + columns(64, [](int i) { return 160 * (i + 1); }),
        QString(),
        // Sums of channels 34-38, 39-42, 43-48, 49-57 of counts i + 1: 185, 166, 279, 486.
        QStringLiteral("01.03.2023 12:00:00\t600\t47.500000\t8.250000\t123\t185\t166\t279\t486\t")
            + columns(64, [](int i) { return i + 1; }),
        QStringLiteral("01.03.2023 12:10:00\t600\t\t\t246\t370\t332\t558\t972\t") + columns(64, [](int i) { return 2 * (i + 1); }),
        // The first value not earlier than the end time is the last row.
        QStringLiteral("01.03.2023 12:20:00\t300\t47.250000\t-8.500000\t7\t1000\t0\t0\t0\t")
            + columns(64, [](int i) { return i == 35 ? 1000 : 0; }),
    });
    // The whole file is compared first; the loop below only makes a mismatch easier to find.
    EXPECT_EQ(file, expected);
    // Line by line, for a readable failure.
    const QList<QByteArray> got = file.split('\n');
    const QList<QByteArray> want = expected.split('\n');
    // Only up to the shorter list, so a missing or extra line shows only in the comparison above.
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
}


// Reinterprets a bit pattern as a float, so names and packed integers can be stored in calibration
// constant slots.
float packed(uint32_t bits) { return std::bit_cast<float>(bits); }

// Mode 3, revision 6: the pulse height is 1 mV per keV, so energies equal pulse heights (the bisection
// lands within 0.12 keV). The constants pack names and peak windows: peak A "Cs137" at 1000 keV, width
// 64 per mille (64 keV), bands of 50 % (32 keV): background 936-968, peak 968-1032, background 1032-1064
// keV, i.e. ADC channels 30, 31-32 and 33; peak B empty (every bound at 0: channels 1 to 0, nothing
// summed); peak C "K40" at 1600 keV, 40 per mille, 100 %: 1504-1568, 1568-1632, 1632-1696 keV, channels
// 48-49, 50-51 and 52-53.
TEST_F(ExportTest, Mode3UnpacksNamesAndWindows)
{
    SpectrometerFile f(6);
    f.cfg.SpectrometerName = QStringLiteral("Gamma 1");
    f.cfg.TimeToPeak = 1;
    f.cfg.EnergyGain = 1;
    f.cfg.PeakThreshold = 50;
    f.cfg.CalculationMode = 3;
    // Sixteen slots, all of which mode 3 formats; the name and window slots are packed bit
    // patterns.
    f.cfg.CalibrationConstants = {0.0125f,           packed(0x6E53762F), packed(0x68000000), 2.5f,
                                  packed(0x42710000), 0,                  packed(0x43733133), packed(0x37000000),
                                  packed(0x324003E8), 0,                  0,                  0,
                                  packed(0x4B343000), 0,                  packed(0x64280640), 0};
    // With 100 in channels 30-33 and 5 elsewhere, peak A's windows sum 100, 200 and 100, and each
    // K40 window two channels of 5, that is 10.
    const auto peaks = counts(64, [](int i) { return i >= 30 && i <= 33 ? 100 : 5; });
    // A single block whose position has status 0, so the row's position cells are empty.
    f.read({{stamp(9, 30), spectrumRecord(64, 60, 0, 0, 11, peaks)}}, {position(0, 0, 0, 0, 0)});
    PTrack t = f.track(0);
    ASSERT_NE(t, nullptr);

    uint8_t code = 0;
    // The only value, at 9:30, follows the start and nothing comes after it, so it is the only
    // row.
    const QByteArray file = exportTrack(f, t, at(9, 0), at(23, 0), code);
    EXPECT_EQ(code, 0);
    // A1 is the energy gain 1 and A0 the offset 0, in revision 6's exponent format. Empty peak B
    // spans channels 1 to 0: its pulse height cell is 1 * 32 to 1 * 32, "32 - 32", its label an
    // empty name before " [1:0]", and its sums 0.
    const QByteArray expected = lines({
        t->TrackOrigin,
        QString(),
        QStringLiteral("Gamma 1: Dose rate [nSv/h]"),
        QString(),
        QStringLiteral("ADC Ref.-Voltage [mV]:\t2048"),
        QStringLiteral("ADC resolution:\t64 channels"),
        QStringLiteral("Window offset [channels]:\t0"),
        QString::fromUtf8("Time to peak [µs]:\t1"),
        QStringLiteral("A0:\t0.000000E+000"),
        QStringLiteral("A1:\t1.000000E+000"),
        QStringLiteral("A2:\t0.000000E+000"),
        QStringLiteral("A3:\t0.000000E+000"),
        QStringLiteral("Peak threshold [keV]:\t50"),
        QStringLiteral("Beta threshold [keV]:\t0"),
        QStringLiteral("Calculation mode:\tNet peak area"),
        QStringLiteral("Unit scheme:\tSI conform (Bq etc.)"),
        QStringLiteral("Dose Rate Coeff. [<Unit>/cps]: \t0.0125"),
        QStringLiteral("Dose Rate Unit [max. 8 chars]: \tnSv/h"),
        QStringLiteral("Activity Coeff. [<Unit>/cps]: \t2.5"),
        QStringLiteral("Activity Unit [max. 8 chars]: \tBq"),
        QStringLiteral("Peak A Name [max. 8 chars]: \tCs137"),
        QStringLiteral("Energy Peak A [keV]: \t1000"),
        QStringLiteral("Width Peak A [0/00 of Peak-Energy]: \t64"),
        QStringLiteral("Background Peak A [0/0 of Peak-Width]: \t50"),
        QStringLiteral("Peak B Name [max. 8 chars]: \t"),
        QStringLiteral("Energy Peak B [keV]: \t0"),
        QStringLiteral("Width Peak B [0/00 of Peak-Energy]: \t0"),
        QStringLiteral("Background Peak B [0/0 of Peak-Width]: \t0"),
        QStringLiteral("Peak C Name [max. 8 chars]: \tK40"),
        QStringLiteral("Energy Peak C [keV]: \t1600"),
        QStringLiteral("Width Peak C [0/00 of Peak-Energy]: \t40"),
        QStringLiteral("Background Peak C [0/0 of Peak-Width]: \t100"),
        QString(),
        QStringLiteral("Pulse height [mV]\tSample Time [s]\tLatitude\tLongitude\tLo-E counts"
                       "\t960 - 992\t992 - 1056\t1056 - 1088\t32 - 32\t32 - 32\t32 - 32\t1536 - 1600\t1600 - 1664\t1664 - 1728\t")
            + columns(64, [](int i) { return 32 * (i + 1); }),
        QStringLiteral("Channel\t\t\t\t\t [30:30]\tCs137 [31:32]\t [33:33]\t [1:0]\t [1:0]\t [1:0]\t [48:49]\tK40 [50:51]\t [52:53]"
                       "\tSPECTRUM")
            + columns(64, [](int i) { return i; }),
        QStringLiteral("Energy [keV]\t\t\t\t\t960 - 992\t992 - 1056\t1056 - 1088\t32 - 32\t32 - 32\t32 - 32\t1536 - 1600\t1600 - 1664"
                       "\t1664 - 1728\t[counts]")
            + columns(64, [](int i) { return 32 * (i + 1); }),
        QString(),
        // One value: a time stamp after the end time is never reached.
        QStringLiteral("01.03.2023 09:30:00\t60\t\t\t11\t100\t200\t100\t0\t0\t0\t10\t10\t10\t")
            + columns(64, [](int i) { return i >= 30 && i <= 33 ? 100 : 5; }),
    });
    EXPECT_EQ(file, expected);
    const QList<QByteArray> got = file.split('\n');
    const QList<QByteArray> want = expected.split('\n');
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
}

// Mode 7, revision 13, window offset 2: 0.25 mV per keV, so ADC channel a spans 128 a to 128 (a + 1)
// keV and spectrum channel i is ADC channel i + 2 (pulse height 32 (i + 3) mV at its upper edge). The
// ROIs (ADC channels): Po-218 5600-6089 keV 44-47, Pu+ 4800-5600 38-43, Po-214 6089-7687 48-60, Po-212
// 7687-9200 61-71 cut to 63 (spectrum channels 59-63), Unat 3000-4800 24-37, korr 7285-7687 57-60.
TEST_F(ExportTest, Mode7ConstantsAndWindowOffset)
{
    SpectrometerFile f(13);
    f.cfg.SpectrometerName = QStringLiteral("Aerosol");
    // Window offset 2: spectrum channel i is ADC channel i + 2, so the Channel row begins at 2 and
    // each ROI is summed two spectrum channels below its ADC bounds.
    f.cfg.WindowOffset = 2;
    f.cfg.TimeToPeak = 3;
    // 0.25 mV per keV is 4 keV per mV, so each 32 mV channel is 128 keV wide.
    f.cfg.EnergyGain = 0.25f;
    f.cfg.PeakThreshold = 3000;
    f.cfg.CalculationMode = 7;
    f.cfg.BetaThreshold = 250;
    f.cfg.DetectorType = 3;
    // Sixteen constants, but mode 7 formats 15, so the last one, 7, is left out. Within 7 digits
    // 1234567.8 prints as 1234568, while 12345678 needs the exponent.
    f.cfg.CalibrationConstants = {12.5f, 0.1f, 1e-5f, 1234567.8f, 12345678, -2.5f, 0, 100,
                                  0.0001f, 0.5f, 1, 2, 3, 4, 5, 7};
    // Two one-hour values: the first has 10 counts in every channel, the second count i in channel
    // i.
    f.read({{stamp(8, 0), spectrumRecord(64, 3600, 0, 0, 50, std::vector<int32_t>(64, 10))},
            {stamp(9, 0), spectrumRecord(64, 3600, 0, 0, 60, counts(64, [](int i) { return i; }))}},
           {position(1, 47.5f, 'N', 8.25f, 'E'), position(1, 47.5f, 'N', 8.25f, 'E')});
    PTrack t = f.track(0);
    ASSERT_NE(t, nullptr);

    uint8_t code = 0;
    // Both stamps lie inside 7:00 to 10:00, so both rows are written.
    const QByteArray file = exportTrack(f, t, at(7, 0), at(10, 0), code);
    EXPECT_EQ(code, 0);
    // ROI pulse heights use ADC edges: Po-218's 44-47 gives 44 * 32 = 1408 to 48 * 32 = 1536 mV,
    // times 4 for 5632 - 6144 keV; Po-212 stops at 64 * 32 = 2048 mV.
    const QByteArray expected = lines({
        t->TrackOrigin,
        QString(),
        QString::fromUtf8("Aerosol: EEC Radon [Bq/m³]"),
        QString(),
        QStringLiteral("ADC Ref.-Voltage [mV]:\t2048"),
        QStringLiteral("ADC resolution:\t64 channels"),
        QStringLiteral("Window offset [channels]:\t2"),
        QString::fromUtf8("Time to peak [µs]:\t3"),
        QStringLiteral("A0:\t0.000000E+000"),
        QStringLiteral("A1:\t2.500000E-001"),
        QStringLiteral("A2:\t0.000000E+000"),
        QStringLiteral("A3:\t0.000000E+000"),
        QStringLiteral("Peak threshold [keV]:\t3000"),
        QStringLiteral("Beta threshold [keV]:\t250"),
        QStringLiteral("Calculation mode:\tRadioactive Aerosols"),
        QStringLiteral("Unit scheme:\tSI conform (Bq etc.)"),
        QStringLiteral("Calibration Factor [min/L]: \t12.5"),
        QStringLiteral("Dose Coeff. (Rn) [%]: \t0.1"),
        QString::fromUtf8("Dose Coeff. (Tn) [Sv/(nJh/m³)]: \t1E-0005"),
        QStringLiteral("Tailing Po212 -> Po214 [%]: \t1234568"),
        QString::fromUtf8("Dose Coeff. (Unat) [µSv/(Bqh/m³)]: \t1.234568E0007"),
        QStringLiteral("Tailing Po218 -> Unat [%]: \t-2.5"),
        QStringLiteral("Ratio K218/K214 [-]: \t0"),
        QStringLiteral("Ratio Po212/Bi212 [-]: \t100"),
        QStringLiteral("Tailing Po218 -> LLRD [%]: \t0.0001"),
        QStringLiteral("Detection Rate Pb214 [%]: \t0.5"),
        QStringLiteral("Detection Rate Bi214 [%]: \t1"),
        QStringLiteral("Detection Rate Beta LLRD [%]: \t2"),
        QString::fromUtf8("Dose Coefficient Alpha [µSv/(Bqh/m³)]: \t3"),
        QString::fromUtf8("Dose Coefficient Beta [µSv/(Bqh/m³)]: \t4"),
        QStringLiteral("Ratio Gamma Filter/Compensation [-]: \t5"),
        QString(),
        QStringLiteral("Pulse height [mV]\tSample Time [s]\tLatitude\tLongitude\tLo-E counts"
                       "\t1408 - 1536\t1216 - 1408\t1536 - 1952\t1952 - 2048\t768 - 1216\t1824 - 1952\t")
            + columns(64, [](int i) { return 32 * (i + 3); }),
        QStringLiteral("Channel\t\t\t\t\tPo-218 [44:47]\tPu+ [38:43]\tPo-214 [48:60]\tPo-212 [61:63]\tUnat [24:37]\tkorr [57:60]"
                       "\tSPECTRUM")
            + columns(64, [](int i) { return i + 2; }),
        QStringLiteral("Energy [keV]\t\t\t\t\t5632 - 6144\t4864 - 5632\t6144 - 7808\t7808 - 8192\t3072 - 4864\t7296 - 7808"
                       "\t[counts]")
            + columns(64, [](int i) { return 128 * (i + 3); }),
        QString(),
        // Spectrum channels 42-45, 36-41, 46-58, 59-63, 22-35, 55-58.
        QStringLiteral("01.03.2023 08:00:00\t3600\t47.500000\t8.250000\t50\t40\t60\t130\t50\t140\t40\t")
            + columns(64, [](int) { return 10; }),
        QStringLiteral("01.03.2023 09:00:00\t3600\t47.500000\t8.250000\t60\t174\t231\t676\t305\t399\t226\t")
            + columns(64, [](int i) { return i; }),
    });
    // Sums of the second row, where channel i counts i: 42 to 45 give 174, 36 to 41 give 231, 46
    // to 58 give 676, 59 to 63 give 305, 22 to 35 give 399 and 55 to 58 give 226.
    EXPECT_EQ(file, expected);
    const QList<QByteArray> got = file.split('\n');
    const QList<QByteArray> want = expected.split('\n');
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "line " << i + 1;
}


// A spectrometer track built by hand: one component, values chained at the given times.
struct HandTrack {
    // All fields are set by hand; cfg reaches the component only when exportLines (or a test)
    // encodes it.
    TZEMT_ModuleID id;
    TComponentInformation component;
    TSpectrometerConfiguration cfg;
    TTrack track;
    // Owners of the chained values and of their records; the track holds raw pointers into both
    // vectors.
    std::vector<std::unique_ptr<TTrackValue>> values;
    std::vector<std::unique_ptr<TBasicData>> records;

    // Device type 2. The software version chooses whether the component's capability or 0x20002
    // applies.
    HandTrack(uint8_t softwareVersion, uint8_t revision, int32_t capability)
    {
        id.DeviceType = 2;
        id.SoftwareVersion = softwareVersion;
        component.ComponentType = ctSPEC64;
        component.ComponentRevision = revision;
        component.HardwareCapability = capability;
        // Marks the track as carrying raw spectra; without it the export gives code 19.
        track.BasicData = true;
        track.TrackOrigin = QStringLiteral("origin");
        track.TrackValue = QStringLiteral("value");
        track.TrackUnit = QStringLiteral("unit");
    }
    // Appends a value with its own copy of the record. gps is the position status; the coordinates
    // are always 47.5 and 8.25, so status 1 writes 47.500000 and 8.250000.
    void add(TDateTime time, const std::vector<uint8_t>& record, uint8_t gps = 0)
    {
        auto data = std::make_unique<TBasicData>();
        data->Buffer = record;
        data->Size = uint32_t(record.size());
        auto v = std::make_unique<TTrackValue>();
        v->TimeStamp = time;
        v->GlobalPosition.GPS_Status = gps;
        v->GlobalPosition.Lattitude = 47.5;
        v->GlobalPosition.Longitude = 8.25;
        v->BasicData = data.get();
        if (!values.empty())
            values.back()->NextValue = v.get();
        else
            track.FirstValuePtr = v.get();
        // LastValuePtr follows the newest value, as FirstValuePtr holds the oldest.
        track.LastValuePtr = v.get();
        values.push_back(std::move(v));
        records.push_back(std::move(data));
    }
    QStringList exportLines(const QString& path, TDateTime start, TDateTime end, uint8_t& code)
    {
        // Encoded on every call, so changes to cfg between two exports count.
        EncodeSpectrometerConfiguration(cfg, component, 0, BigEndian);
        code = 0;
        ExportSpectrumText(id, component, &track, start, end, path, code);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Read as Latin-1, which matches the ANSI bytes for every character these tests compare.
        QString text = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        // The final CR LF is removed, so the split leaves no empty last entry.
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
};

TEST_F(ExportTest, HeaderLinesByRevisionModeAndHardware)
{
    struct Case {
        const char* what;
        uint8_t softwareVersion, revision;
        int32_t capability;
        uint8_t adcResolution, calibrationType, mode;
        int recordChannels;
        QStringList from9; // lines 9 on, up to the constants block
        QString constants; // the first constants line
        int constantLines;
        int channels;        // columns of channels
        QString lastPulseHeight;
        int rois; // columns of ROIs: 4 of mode 0, 3 of mode 2; none of an empty peak list or NaI definitions of energy 0
    };
    const QString kev = QString::fromUtf8("Energy square [keV/mV²]:\t1.5E-005");
    // Gain 0.8138, offset -12.5, square 1.5e-5 and cubic -2e-9 are set in every case, so the cases
    // differ only in which lines the export writes.
    const Case cases[] = {
        {"revision 5, linear", 5, 5, 0x030000, 0, 0, 0, 64,
         {QStringLiteral("Energy gain [keV/mV]:\t0.8138"), QStringLiteral("Energy offset [keV]:\t-12.5")},
         QString::fromUtf8("Radon (fast) [cpm/(Bq/m³)]: \t0"), 8, 64, QStringLiteral("2048"), 4},
        {"revision 5, quadratic: the square line first", 5, 5, 0x030000, 0, 1, 0, 64,
         {kev, QStringLiteral("Energy gain [keV/mV]:\t0.8138"), QStringLiteral("Energy offset [keV]:\t-12.5")},
         QString::fromUtf8("Radon (fast) [cpm/(Bq/m³)]: \t0"), 8, 64, QStringLiteral("2048"), 4},
        {"revision 6: A0 to A3", 5, 6, 0x030000, 0, 1, 2, 64,
         {QStringLiteral("A0:\t-1.250000E+001"), QStringLiteral("A1:\t8.138000E-001"), QStringLiteral("A2:\t1.500000E-005"),
          QStringLiteral("A3:\t-2.000000E-009")},
         QStringLiteral("Calibration [min/L]: \t0"), 9, 64, QStringLiteral("2048"), 3},
        {"mode 8: one constants line with the name of constant 0", 5, 6, 0x030000, 0, 0, 8, 64,
         {QStringLiteral("A0:\t-1.250000E+001"), QStringLiteral("A1:\t8.138000E-001"), QStringLiteral("A2:\t1.500000E-005"),
          QStringLiteral("A3:\t-2.000000E-009")},
         QStringLiteral("Peak Width W0 []: \t"), 1, 64, QStringLiteral("2048"), 0},
        {"mode 5: one constants line without a name", 5, 6, 0x030000, 0, 0, 5, 64,
         {QStringLiteral("A0:\t-1.250000E+001"), QStringLiteral("A1:\t8.138000E-001"), QStringLiteral("A2:\t1.500000E-005"),
          QStringLiteral("A3:\t-2.000000E-009")},
         QStringLiteral(" []: \t"), 1, 64, QStringLiteral("2048"), 0},
        // Software version 1: 256 ADC channels, 64 spectrum channels and 2000 mV whatever the component
        // says; the configuration's 1024 ADC channels scale them: channel 63 ends at 2000 * 64 / 1024.
        {"software version 1", 1, 5, 0x040404, 4, 0, 8, 64,
         {QStringLiteral("Energy gain [keV/mV]:\t0.8138"), QStringLiteral("Energy offset [keV]:\t-12.5")},
         QStringLiteral("Peak Width W0 []: \t"), 1, 64, QStringLiteral("125"), 0},
        // ADC code 4 (1024 channels) on hardware of 256 spectrum channels and 2500 mV: 2500 * 256 / 1024.
        {"256 of 1024 channels", 7, 5, 0x040204, 4, 0, 8, 256,
         {QStringLiteral("Energy gain [keV/mV]:\t0.8138"), QStringLiteral("Energy offset [keV]:\t-12.5")},
         QStringLiteral("Peak Width W0 []: \t"), 1, 256, QStringLiteral("625"), 0},
    };
    for (const Case& c : cases) {
        HandTrack h(c.softwareVersion, c.revision, c.capability);
        h.cfg.ADCResolution = c.adcResolution;
        h.cfg.CalibrationType = c.calibrationType;
        h.cfg.CalculationMode = c.mode;
        h.cfg.EnergyGain = 0.8138f;
        h.cfg.EnergyOffset = -12.5f;
        h.cfg.ECal2 = 1.5e-5f;
        h.cfg.Ecal3 = -2e-9f;
        // One record at noon with the case's channel count, 3 in every channel.
        h.add(at(12, 0), spectrumRecord(c.recordChannels, 60, 0, 0, 1, std::vector<int32_t>(size_t(c.recordChannels), 3)));
        uint8_t code = 0;
        const QStringList l = h.exportLines(m_dir.filePath(QStringLiteral("variant.txt")), at(0, 0), at(23, 0), code);
        EXPECT_EQ(code, 0) << c.what;
        // At least 20 lines before indexing, so a short file fails here instead of reading past
        // the list.
        EXPECT_GE(l.size(), 20) << c.what;
        if (l.size() < 20)
            continue;
        EXPECT_EQ(l.mid(8, c.from9.size()), c.from9) << c.what;
        // After them come the peak threshold, beta threshold, calculation mode and unit scheme
        // lines, then the constants.
        const int constants = 8 + int(c.from9.size()) + 4;
        EXPECT_EQ(l[constants], c.constants) << c.what;
        // The constants block, an empty line, three header rows, an empty line, one data row.
        EXPECT_EQ(l.size(), constants + c.constantLines + 6) << c.what;
        if (l.size() != constants + c.constantLines + 6)
            continue;
        // The pulse height row: 5 leading cells, the ROIs, one cell before the channels, then one
        // cell per channel.
        const QStringList header1 = l[constants + c.constantLines + 1].split(QLatin1Char('\t'));
        const QStringList row = l.last().split(QLatin1Char('\t'));
        EXPECT_EQ(header1.size(), 5 + c.rois + 1 + c.channels) << c.what;
        // The data row has one cell per header cell.
        EXPECT_EQ(row.size(), header1.size()) << c.what;
        // The last cell is the last channel's upper edge in mV.
        EXPECT_EQ(header1.last(), c.lastPulseHeight) << c.what;
    }
    // Revision 6 with a mode without constants: header row 2 on line 20, the first data row on line 23.
    HandTrack h(5, 6, 0x030000);
    // Mode 11 writes no constants line.
    h.cfg.CalculationMode = 11;
    h.add(at(12, 0), spectrumRecord(64, 60, 0, 0, 1, {}));
    uint8_t code = 0;
    const QStringList l = h.exportLines(m_dir.filePath(QStringLiteral("core.txt")), at(0, 0), at(23, 0), code);
    ASSERT_EQ(l.size(), 23);
    EXPECT_TRUE(l[19].startsWith(QStringLiteral("Channel\t"))) << l[19].toStdString();
    // Status 0 leaves both position cells empty; 60 is the sample time and 1 the beta count.
    EXPECT_TRUE(l[22].startsWith(QStringLiteral("01.03.2023 12:00:00\t60\t\t\t1\t"))) << l[22].toStdString();
}

// The calibration tool reads the export back: whatever the revision (two, three or four energy
// calibration lines), the calculation mode (one to sixteen constants lines, none to many ROI columns) and
// the hardware, it finds the channel table and takes the first row's spectrum as it was measured.
TEST_F(ExportTest, EveryLayoutReadsBackInTheCalibrationTool)
{
    struct Layout {
        const char* what;
        uint8_t softwareVersion, revision, calibrationType;
        int32_t capability;
        uint8_t adcResolution;
        int channels;        // in the records and the file
        int32_t adcChannels; // as the file gives the resolution
        double refVoltage;
    };
    const Layout layouts[] = {
        {"revision 5, linear", 7, 5, 0, 0x030000, 0, 64, 64, 2048},
        {"revision 5, quadratic", 7, 5, 1, 0x030000, 0, 64, 64, 2048},
        {"revision 6", 7, 6, 0, 0x030000, 0, 64, 64, 2048},
        {"revision 10", 7, 10, 1, 0x030000, 0, 64, 64, 2048},
        {"revision 13", 7, 13, 0, 0x030000, 0, 64, 64, 2048},
        {"256 of 1024 channels", 7, 6, 0, 0x040204, 4, 256, 1024, 2500},
        {"software version 1", 1, 5, 0, 0x040404, 4, 64, 1024, 2000},
    };
    // Three different spectra; only the first must come back from the tool.
    const auto first = [](int i) { return 1000 + i * i; };
    const auto second = [](int i) { return 7 * i; };
    const auto third = [](int i) { return 64 - i; };
    for (const Layout& l : layouts) {
        // Modes 0 to 11 for each of the seven layouts, 84 exports through the same file name.
        for (uint8_t mode = 0; mode <= 11; ++mode) {
            const std::string what = std::string(l.what) + ", mode " + std::to_string(mode);
            HandTrack h(l.softwareVersion, l.revision, l.capability);
            // This text becomes the file's first line.
            h.track.TrackOrigin = QStringLiteral("ZEMT V1.1, SN:4711, SV:7, Cellar, Radon, SPEC A");
            h.cfg.CalculationMode = mode;
            h.cfg.CalibrationType = l.calibrationType;
            h.cfg.ADCResolution = l.adcResolution;
            // Window offset 6 must come back as the spectrum's Offset.
            h.cfg.WindowOffset = 6;
            h.cfg.EnergyGain = 5;
            // Sixteen constants, so every mode finds all those it formats.
            h.cfg.CalibrationConstants = {0.8f, 0.25f, 1.5f, 2.5f, 3, 12345678, 1e-5f, -0.125f,
                                          99,   1,     2,    3,    4, 5,        6,     7};
            // The later rows differ in every field, so that a row read in place of the first shows.
            h.add(at(12, 0), spectrumRecord(l.channels, 900, 0, 10, 20, counts(l.channels, first)), 1);
            h.add(at(12, 10), spectrumRecord(l.channels, 600, 0, 11, 21, counts(l.channels, second)));
            h.add(at(12, 20), spectrumRecord(l.channels, 111, 0, 12, 22, counts(l.channels, third)), 1);
            uint8_t code = 0;
            const QString file = m_dir.filePath(QStringLiteral("spectrum.txt"));
            const QStringList lines = h.exportLines(file, at(0, 0), at(23, 0), code);
            EXPECT_EQ(code, 0) << what;
            // With three rows, the first is the third line from the end; its second cell is the
            // sample time 900.
            EXPECT_EQ(lines.size() >= 3 ? lines[lines.size() - 3].section(QLatin1Char('\t'), 1, 1) : QString(),
                      QStringLiteral("900"))
                << what << ": three rows";

            auto s = std::make_unique<CalibrationToolMath::TCalSpectrum>();
            // Filled with -1 so that entries the reader never sets show; entry l.channels must
            // read 0 afterwards.
            s->Channels.fill(-1);
            uint8_t kind = SpectrumFileUnknown;
            TSpectrumReadFailure failure;
            // On failure the reader's reason is printed.
            EXPECT_TRUE(ReadSpectrumTextFile(file, kind, *s, &failure))
                << what << ": " << SpectrumReadFailureText(failure, QStringLiteral("spectrum.txt")).toStdString();
            EXPECT_EQ(kind, SpectrumFileZemt) << what;
            // Reference voltage and resolution as the header gives them: 2000 mV and 1024 ADC
            // channels for software version 1.
            EXPECT_EQ(s->RefVoltage, l.refVoltage) << what;
            EXPECT_EQ(s->AdcResolution, l.adcChannels) << what;
            EXPECT_EQ(s->Offset, 6) << what;
            // The first record's sample time 900, with dead time 0.
            EXPECT_EQ(s->LifeTime, 900) << what;
            EXPECT_EQ(s->Size, l.channels) << what;
            const std::vector<int32_t> read(s->Channels.begin(), s->Channels.begin() + l.channels);
            EXPECT_EQ(read, counts(l.channels, first)) << what;
            EXPECT_EQ(s->Channels[size_t(l.channels)], 0) << what;
        }
    }
}

TEST_F(ExportTest, RowsOfThePeriodAndTheFormatRecord)
{
    HandTrack h(5, 5, 0x030000);
    h.cfg.PeakThreshold = 4500.5f;
    // A value at midnight: its date cell holds the date alone, and its status 1 writes the
    // position.
    h.add(EncodeDate(2023, 3, 1), spectrumRecord(64, 1, 0, 0, 1, {}), 1); // midnight: the date alone
    h.add(at(12, 0), spectrumRecord(64, 2, 0, 0, 2, {}));
    h.add(at(12, 10), spectrumRecord(64, 3, 0, 0, 3, {}));
    const auto firstCells = [](const QStringList& l) {
        QStringList out;
        for (qsizetype i = 27; i < l.size(); ++i) // 8 constants lines: the first data row is line 28
            out << l[i].section(QLatin1Char('\t'), 0, 1);
        return out;
    };
    const QString path = m_dir.filePath(QStringLiteral("rows.txt"));
    uint8_t code = 0;
    const struct {
        const char* what;
        TDateTime start, end;
        QStringList rows;
    } periods[] = {
        {"all", 0, at(23, 0), {"01.03.2023\t1", "01.03.2023 12:00:00\t2", "01.03.2023 12:10:00\t3"}},
        {"the start is excluded", EncodeDate(2023, 3, 1), at(23, 0), {"01.03.2023 12:00:00\t2", "01.03.2023 12:10:00\t3"}},
        {"the end stops at its value", 0, at(12, 0), {"01.03.2023\t1", "01.03.2023 12:00:00\t2"}},
        {"an end before the first value still writes it", at(11, 0), at(1, 0), {"01.03.2023 12:00:00\t2"}},
    };
    // A value at the start time is not after it and is left out. The value at 12:00 is the first
    // not earlier than an end of 12:00 and closes the rows. An end before the start still writes
    // the first value after the start.
    for (const auto& p : periods) {
        const QStringList l = h.exportLines(path, p.start, p.end, code);
        EXPECT_EQ(code, 0) << p.what;
        EXPECT_EQ(firstCells(l), p.rows) << p.what;
    }

    // Numbers and dates follow the format record.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    // Both changed settings are restored by TearDown.
    FormatSettings().ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    // The period ends at the midnight value, the first not earlier than the end, so it is the only
    // row.
    const QStringList l = h.exportLines(path, 0, EncodeDate(2023, 3, 1), code);
    EXPECT_EQ(l[10], QStringLiteral("Peak threshold [keV]:\t4500,5"));
    // The comma also appears in the position cells, and the date takes the new short format.
    EXPECT_TRUE(l[27].startsWith(QStringLiteral("2023-03-01\t1\t47,500000\t8,250000\t1\t"))) << l[27].toStdString();
}

TEST_F(ExportTest, Code19AndNoFileWhenThereIsNothingToWriteOrNoPlaceForIt)
{
    HandTrack h(5, 5, 0x030000);
    h.add(at(12, 0), spectrumRecord(64, 1, 0, 0, 1, {}));
    // Encoded once here, since run calls the export directly.
    EncodeSpectrometerConfiguration(h.cfg, h.component, 0, BigEndian);
    const QString path = m_dir.filePath(QStringLiteral("out.txt"));
    // Each run starts from code 0 with the end at 23:00.
    const auto run = [&](PTrack track, TDateTime start, const QString& file) {
        uint8_t code = 0;
        ExportSpectrumText(h.id, h.component, track, start, at(23, 0), file, code);
        return code;
    };
    // No track at all.
    EXPECT_EQ(run(nullptr, 0, path), 19);
    // The only value lies at the start itself, not after it.
    EXPECT_EQ(run(&h.track, at(12, 0), path), 19); // no value after the start
    h.track.BasicData = false;
    // A track without basic data.
    EXPECT_EQ(run(&h.track, 0, path), 19);
    h.track.BasicData = true;
    // None of the three runs made a file.
    EXPECT_FALSE(QFile::exists(path));
    // A folder that does not exist: code 19 and nothing created.
    EXPECT_EQ(run(&h.track, 0, m_dir.filePath(QStringLiteral("missing/out.txt"))), 19);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("missing/out.txt"))));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.txt")));
    // The name of an existing folder: code 19, and it stays a folder.
    EXPECT_EQ(run(&h.track, 0, m_dir.filePath(QStringLiteral("folder.txt"))), 19);
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("folder.txt"))).isDir());

    // An earlier file is replaced whole; no temporary file stays behind.
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // 100000 bytes of 'x', far longer than the new export, so any tail of the old content
        // would show.
        old.write(QByteArray(100000, 'x'));
    }
    EXPECT_EQ(run(&h.track, 0, path), 0);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("origin\r\n"));
    // No byte of the earlier content remains.
    EXPECT_FALSE(bytes.contains('x'));
    // Only out.txt is in the folder, so no temporary name is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.txt")});
}

// A disk that cannot take the whole export: the write's failure is raised with the disk's reason, and no
// file is left, or the earlier file stays byte for byte.
TEST_F(ExportTest, AFullDiskRaisesItsReasonAndKeepsTheEarlierFile)
{
    // 300 spectra of 64 six-digit counts: an export of well over 100 KB; and one spectrum alone, a few KB.
    HandTrack h(5, 5, 0x030000);
    // A single value, an export of a few KB.
    HandTrack one(5, 5, 0x030000);
    for (int k = 0; k < 300; ++k)
        h.add(at(0, 0) + k * EncodeTime(0, 1, 0), spectrumRecord(64, 60, 0, 0, 1, counts(64, [](int i) { return 100000 + i; })));
    one.add(at(0, 0), spectrumRecord(64, 60, 0, 0, 1, counts(64, [](int i) { return 100000 + i; })));
    EncodeSpectrometerConfiguration(h.cfg, h.component, 0, BigEndian);
    EncodeSpectrometerConfiguration(one.cfg, one.component, 0, BigEndian);
    // 2200 bytes of 'e', the earlier file in cases that ask for one.
    const QByteArray earlier(2200, 'e');
    const struct {
        const char* what;
        HandTrack* track;
        qint64 free;
        bool earlier;
    } cases[] = {
        {"a new file, nothing free", &h, 0, false},
        {"a new file, 4 KB free", &h, 4096, false},
        {"over an earlier file, 4 KB free", &h, 4096, true},
        {"over an earlier file, 64 KB free", &h, 65536, true},
        {"one spectrum, a new file, nothing free", &one, 0, false},
        {"one spectrum over an earlier file, nothing free", &one, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandTrack& t = *c.track;
        // A new disk per case, so neither free space nor files carry over.
        TFullDisk disk;
        const QString path = disk.filePath(QStringLiteral("spectrum.txt"));
        if (c.earlier)
            WriteTestFile(path, earlier);
        uint8_t code = 0;
        QString raised;
        // Space is limited only after the earlier file is in place.
        disk.LeaveFree(c.free);
        try {
            ExportSpectrumText(t.id, t.component, &t.track, 0, at(23, 0), path, code);
        } catch (const EInOutError& e) {
            raised = e.message();
        }
        disk.Release();
        // A failure once the file is made raises instead of setting the code.
        EXPECT_EQ(code, 0);
        // The message joins the path and the disk's own reason.
        EXPECT_EQ(raised, QStringLiteral("I/O error: cannot write ") + path + QStringLiteral(": ") + disk.Reason());
        // Either no file at all, or only the earlier one; no temporary file stays.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), c.earlier ? QStringList{QStringLiteral("spectrum.txt")} : QStringList{});
        QFile kept(path);
        // The earlier file is unchanged byte for byte; without one, nothing is left.
        EXPECT_EQ(kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray(), c.earlier ? earlier : QByteArray());
    }

    // With room for it, the same export is written whole.
    TFullDisk disk;
    const QString path = disk.filePath(QStringLiteral("spectrum.txt"));
    uint8_t code = 0;
    ExportSpectrumText(h.id, h.component, &h.track, 0, at(23, 0), path, code);
    EXPECT_EQ(code, 0);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Written whole, the export is well over 100000 bytes.
    EXPECT_GT(bytes.size(), 100000);
    // Each of the 300 rows begins a line with its date.
    EXPECT_EQ(bytes.count("\r\n01.03.2023"), 300);
    // The last cell of the last row is channel 63's count 100063, then the final CR LF.
    EXPECT_TRUE(bytes.endsWith(QByteArray::number(100063) + "\r\n"));
}

TEST(FormatCalibrationConstant, CountsAndTextsByMode)
{
    // A fixed format record for this test, so 0.5 prints with a point.
    const FixedFormatSettings format;
    TCalibrationConstants k{};
    // Slot i holds i + 0.5, so the text shows which slot was formatted.
    for (int i = 0; i < 16; ++i)
        k[size_t(i)] = float(i) + 0.5f;
    const struct {
        uint8_t mode;
        uint8_t count;
    } counts[] = {{0, 8}, {1, 8}, {2, 9}, {3, 16}, {4, 10}, {5, 0}, {6, 0}, {7, 15},
                  {8, 0}, {9, 4}, {10, 6}, {11, 0}, {12, 0}, {255, 0}};
    // By the table, modes 5, 6, 8, 11, 12 and 255 format nothing.
    for (const auto& c : counts) {
        QString text = QStringLiteral("kept");
        EXPECT_EQ(FormatCalibrationConstant(k, c.mode, 0, text), c.count) << int(c.mode);
        // Index 0 gives 0.5 in every mode with constants, mode 3 included; modes without constants
        // leave the text as it was.
        EXPECT_EQ(text, c.count && c.mode != 3 ? QStringLiteral("0.5") : c.count ? QStringLiteral("0.5") : QStringLiteral("kept"))
            << int(c.mode);
        text = QStringLiteral("kept");
        // The index equal to the count is out of range, so the text stays.
        FormatCalibrationConstant(k, c.mode, c.count, text); // one beyond the count
        EXPECT_EQ(text, QStringLiteral("kept")) << int(c.mode);
    }
    QString text;
    // Index 14, mode 7's last, formats slot 14.
    FormatCalibrationConstant(k, 7, 14, text);
    EXPECT_EQ(text, QStringLiteral("14.5"));

    // Mode 3: slot 8 holds 0x12345678 as its bit pattern: low 16 bits 0x5678 = 22136, then 0x34 = 52 and
    // 0x12 = 18; slots 6 and 7 the name "Ra226".
    k[6] = std::bit_cast<float>(0x52613232u);
    k[7] = std::bit_cast<float>(0x36000000u);
    k[8] = std::bit_cast<float>(0x12345678u);
    // Slot 3 holds 1e-5 for mode 3's index 2.
    k[3] = 1e-5f;
    const std::pair<uint8_t, const char*> mode3[] = {
        {2, "1E-0005"}, {4, "Ra226"}, {5, "22136"}, {6, "52"}, {7, "18"}, {0, "0.5"},
    };
    // Mode 3's indexes do not map one to one onto slots: index 2 formats slot 3, index 4 the name
    // in slots 6 and 7, and indexes 5 to 7 the three fields of slot 8. Every call returns 16.
    for (auto [index, expected] : mode3) {
        EXPECT_EQ(FormatCalibrationConstant(k, 3, index, text), 16);
        EXPECT_EQ(text, QString::fromLatin1(expected)) << int(index);
    }
}


// --- The painter ---------------------------------------------------------------------------------

struct DrawnText {
    QString text;
    QPoint at; // the start of the base line in canvas pixels
    bool rotated = false;
    QColor color;
};

// A canvas that keeps the texts painted on it (and nothing else).
class TextRecordingEngine : public QPaintEngine {
public:
    // Declares every feature, so QPainter hands its drawing straight to the overrides below.
    TextRecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    QList<DrawnText> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // drawTextItem receives points in painter coordinates, so the transform and pen are kept here
    // to record canvas positions and colours.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
        if (state.state() & DirtyPen)
            m_pen = state.pen();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // isRotating marks the turned scale labels.
        texts.append({item.text(), m_transform.map(p).toPoint(), m_transform.isRotating(), m_pen.color()});
    }
    // All other drawing is dropped, so only texts are recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    QTransform m_transform;
    QPen m_pen;
};

class TextRecordingDevice : public QPaintDevice {
public:
    TextRecordingDevice(int width, int height)
        : m_width(width), m_height(height)
    {
    }
    // The engine is mutable because paintEngine is const.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<DrawnText>& texts() { return m_engine.texts; }
    // The first text beginning with Prefix, or nullptr.
    const DrawnText* find(const QString& prefix) const
    {
        for (const DrawnText& t : m_engine.texts)
            if (t.text.startsWith(prefix))
                return &t;
        return nullptr;
    }

protected:
    // A 96-dpi device; millimetres follow from 25.4 mm per inch (254 / 960 = 25.4 / 96).
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_width;
        case PdmHeight: return m_height;
        case PdmWidthMM: return m_width * 254 / 960;
        case PdmHeightMM: return m_height * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    int m_width;
    int m_height;
    mutable TextRecordingEngine m_engine;
};

// One spectrometer value to paint (component 64 channels of 32 mV unless told otherwise).
struct Paintable : HandTrack {
    // Software version 7, so the component's capability applies.
    explicit Paintable(uint8_t revision, int32_t capability = 0x030000)
        : HandTrack(7, revision, capability)
    {
    }
    int32_t paint(QPaintDevice& device, const QRect& rect, uint32_t flags, int32_t zoom, int32_t cursorX,
                  QString* suffix = nullptr)
    {
        // Encoded on every paint, so changes to cfg between paints count.
        EncodeSpectrometerConfiguration(cfg, component, 0, BigEndian);
        QPainter p(&device);
        // Suffix and maximum start from values the painter must overwrite: "unchanged" and -1.
        QString s = QStringLiteral("unchanged");
        int32_t max = -1;
        // Always paints the first value.
        DrawSpectrumView(p, rect, id, component, *values.front(), s, flags, max, zoom, cursorX);
        if (suffix)
            *suffix = s;
        return max;
    }
};

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);
const QColor Red(255, 0, 0);
const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Grey(0x80, 0x80, 0x80);

// A rectangle whose plot is 640 pixels wide (10 per channel of 64) and 400 high, whatever the font.
QRect roundRect(const QPaintDevice& device)
{
    // A first layout on 800 x 600 measures by how much the plot exceeds 640 x 400.
    const QRect first(0, 0, 800, 600);
    const TSpectrumViewLayout g = GetSpectrumViewLayout(device, first, 64);
    // Shrinks the rectangle by that excess; this holds while the plot changes pixel for pixel with
    // the rectangle, which the layout test checks.
    return QRect(0, 0, 800 - (g.PlotRight - g.PlotLeft - 640), 600 - (g.PlotBottom - g.PlotTop - 400));
}

class PainterTest : public ::testing::Test {
protected:
    PainterTest()
        : image(800, 600, QImage::Format_RGB32)
    {
        // Blue marks pixels the painter leaves untouched.
        image.fill(Qt::blue);
        rect = roundRect(image);
        g = GetSpectrumViewLayout(image, rect, 64);
    }
    // Bar centre of channel i: 10 pixels a channel, the bar 6 pixels wide (half width 5 - 2).
    int xc(int i) const { return g.PlotLeft + 10 * i + 5; }

    // The header's numbers follow the format record: fixed here, not taken from the machine's locale.
    const FixedFormatSettings format;
    QImage image;
    QRect rect;
    TSpectrumViewLayout g;
};

TEST_F(PainterTest, TheLayoutGivesWholePixelsPerChannel)
{
    EXPECT_EQ(g.PlotRight - g.PlotLeft, 640);
    EXPECT_EQ(g.PlotBottom - g.PlotTop, 400);
    // 640 pixels / 64 channels = 10.
    EXPECT_DOUBLE_EQ(g.BarPitch, 10);
    EXPECT_GT(g.PlotLeft, g.Margin);
    EXPECT_EQ(g.RowHeight, int(std::nearbyint(1.5 * g.TextHeight)));
    EXPECT_EQ(g.FontHeight, 11); // 8 points at 96 dots per inch

    Paintable v(6);
    v.cfg.CalculationMode = 8;
    v.add(at(12, 0), spectrumRecord(64, 60, 0, 0, 0, {}));
    v.paint(image, rect, 0, 0, 0);
    // The rectangle is white with a black frame; outside it nothing is touched.
    EXPECT_EQ(pixel(image, 0, 300), Black);
    EXPECT_EQ(pixel(image, rect.width() - 1, 300), Black);
    EXPECT_EQ(pixel(image, 5, rect.height() - 1), Black);
    EXPECT_EQ(pixel(image, 3, 3), White);
    if (rect.width() < image.width()) {
        // Only a rectangle narrower than the image leaves a column outside it to check.
        EXPECT_EQ(pixel(image, rect.width(), 300), QColor(Qt::blue));
    }
    // The plot frame.
    EXPECT_EQ(pixel(image, g.PlotLeft, 300), Black);
    EXPECT_EQ(pixel(image, g.PlotRight - 1, 300), Black);
    EXPECT_EQ(pixel(image, 400, g.PlotTop), Black);
    EXPECT_EQ(pixel(image, 400, g.PlotBottom - 1), Black);
    EXPECT_EQ(pixel(image, g.PlotLeft + 1, g.PlotTop + 1), White);
    // PlotRight is the first column outside the plot frame.
    EXPECT_EQ(pixel(image, g.PlotRight, 300), White);
}

struct BarCase {
    const char* what;
    uint32_t flags;
    int32_t zoom;
    std::vector<std::pair<int, int32_t>> counts; // channel, count
    int32_t max;
    std::vector<std::pair<int, int>> heights; // channel, bar height in pixels (0: no bar)
};

TEST_F(PainterTest, BarHeightsInLinearAndLogarithmicView)
{
    const BarCase cases[] = {
        // Linear, full scale the maximum 200: 2 pixels a count.
        {"linear", 0, 0, {{5, 200}, {6, 100}, {7, 3}, {8, 1}, {10, -50}}, 200, {{5, 400}, {6, 200}, {7, 6}, {8, 2}, {10, 0}, {11, 0}}},
        // Zoom 500: 0.8 pixels a count; counts above 500 stop at the plot height.
        {"linear, zoom 500", 0, 500, {{5, 1000}, {6, 250}, {7, 501}}, 1000, {{5, 400}, {6, 200}, {7, 400}}},
        // Logarithmic with zoom 0: base 2; the maximum 256 gives 8 decades of 50 pixels; a count of 1
        // has no height.
        {"log base 2", 1, 0, {{5, 256}, {6, 16}, {7, 2}, {8, 1}}, 256, {{5, 400}, {6, 200}, {7, 50}, {8, 0}}},
        // Base 10: the maximum 256 rounds up to 3 decades of 133.3 pixels.
        {"log base 10", 1, 10, {{5, 256}, {6, 100}, {7, 10}}, 256, {{5, 321}, {6, 267}, {7, 133}}},
        {"nothing counted", 0, 0, {}, 0, {{5, 0}, {6, 0}}},
        {"log of nothing", 1, 0, {{3, -7}}, 0, {{3, 0}}},
    };
    for (const BarCase& c : cases) {
        image.fill(Qt::blue);
        Paintable v(6);
        v.cfg.CalculationMode = 8;
        // Channels not listed count 0.
        std::vector<int32_t> counts(64, 0);
        for (auto [ch, n] : c.counts)
            counts[size_t(ch)] = n;
        v.add(at(12, 0), spectrumRecord(64, 60, 0, 0, 0, counts));
        // The returned maximum; negative counts never raise it.
        EXPECT_EQ(v.paint(image, rect, c.flags, c.zoom, 0), c.max) << c.what;
        const int PB = g.PlotBottom;
        for (auto [ch, h] : c.heights) {
            const int x = xc(ch);
            if (h == 0) {
                // Without a bar, the pixel three rows above the plot bottom stays white.
                EXPECT_EQ(pixel(image, x, PB - 3), White) << c.what << " channel " << ch;
                continue;
            }
            // The top outline row, white above it (or the frame), silver inside.
            EXPECT_EQ(pixel(image, x, PB - h), Black) << c.what << " channel " << ch;
            // At full height the row above the bar is the plot frame, not white.
            if (h < 400) {
                EXPECT_EQ(pixel(image, x, PB - h - 1), White) << c.what << " channel " << ch;
            }
            // A bar of 2 pixels or less has no silver inside its outline.
            if (h > 2) {
                EXPECT_EQ(pixel(image, x, PB - h + 1), Silver) << c.what << " channel " << ch;
            }
            // Six pixels wide: outlines at xc - 3 and xc + 2.
            EXPECT_EQ(pixel(image, x - 3, PB - 2), Black) << c.what << " channel " << ch;
            EXPECT_EQ(pixel(image, x + 2, PB - 2), Black) << c.what << " channel " << ch;
            // White one column left of the outline: the bar is exactly six pixels wide.
            EXPECT_EQ(pixel(image, x - 4, PB - 2), White) << c.what << " channel " << ch;
        }
    }
}

// Mode 0 at 5 keV/mV: Po-218 covers spectrum channels 34-38, Po-216 39-42, Po-214 43-48, Po-212 49-57.
TEST_F(PainterTest, RoiRowsAndBands)
{
    Paintable v(5);
    v.cfg.CalculationMode = 0;
    v.cfg.EnergyGain = 5;
    v.add(at(12, 0), spectrumRecord(64, 60, 0, 0, 0, std::vector<int32_t>(64, 1)));
    // Zoom 1000 makes 1 count 400 / 1000 = 0.4 pixels high, so no bar covers the bands.
    v.paint(image, rect, 0, 1000, 0); // bars of 0.4 pixels: none
    // The left edge of the ROI row frames.
    const int left = rect.left() + 2 * g.Margin;
    const struct {
        int lo, hi;
    } bands[] = {{34, 38}, {39, 42}, {43, 48}, {49, 57}};
    for (int k = 0; k < 4; ++k) {
        // Row k begins k row heights plus gaps below the plot top.
        const int y = g.PlotTop + k * (g.RowHeight + g.RowGap);
        const int xa = g.PlotLeft + 10 * bands[k].lo;
        // The band runs from channel lo's left slot edge to channel hi's right edge; xb is the
        // first column after it.
        const int xb = g.PlotLeft + 10 * (bands[k].hi + 1);
        EXPECT_EQ(pixel(image, left, y + g.RowHeight / 2), Black) << "row frame " << k;
        EXPECT_EQ(pixel(image, g.PlotRight - 1, y + g.RowHeight / 2), Black) << "row frame " << k;
        // Band edges are grey, the inside silver, and just outside white.
        EXPECT_EQ(pixel(image, xa, y + g.RowHeight / 2), Grey) << "band " << k;
        EXPECT_EQ(pixel(image, xb - 1, y + g.RowHeight / 2), Grey) << "band " << k;
        EXPECT_EQ(pixel(image, xa + 1, y + 1), Silver) << "band " << k;
        EXPECT_EQ(pixel(image, xa - 2, y + g.RowHeight / 2), White) << "band " << k;
        // The grey lines reach down to the plot's bottom.
        EXPECT_EQ(pixel(image, xa, g.PlotBottom - 2), Grey) << "line " << k;
        EXPECT_EQ(pixel(image, xb, g.PlotBottom - 2), Grey) << "line " << k;
        // The count sum in red inside the band, the label in the left column.
        bool red = false;
        for (int x = xa + 1; x < xb - 1 && !red; ++x)
            for (int yy = y + 1; yy < y + g.RowHeight - 1 && !red; ++yy)
                red = pixel(image, x, yy).red() > 200 && pixel(image, x, yy).green() < 100;
        EXPECT_TRUE(red) << "sum " << k;
        bool label = false;
        for (int x = left + 1; x < g.PlotLeft && !label; ++x)
            for (int yy = y + 1; yy < y + g.RowHeight - 1 && !label; ++yy)
                label = pixel(image, x, yy).lightness() < 100;
        EXPECT_TRUE(label) << "label " << k;
    }
    // No fifth row.
    EXPECT_EQ(pixel(image, left, g.PlotTop + 4 * (g.RowHeight + g.RowGap) + g.RowHeight / 2), White);

    // The texts: labels and sums (5 channels of 1 count in Po-218).
    TextRecordingDevice rec(800, 600);
    v.paint(rec, rect, 0, 0, 0);
    const DrawnText* label = rec.find(QStringLiteral("Po-216"));
    ASSERT_NE(label, nullptr);
    // Labels begin one margin right of the row frame.
    EXPECT_EQ(label->at.x(), rect.left() + 3 * g.Margin);
    ASSERT_NE(rec.find(QStringLiteral("5")), nullptr);
    // The first text starting with 5 is Po-218's sum of five counts of 1, painted red.
    EXPECT_EQ(rec.find(QStringLiteral("5"))->color, Red);

    // From mode 11 on there are no ROI rows.
    Paintable core(6);
    core.cfg.CalculationMode = 11;
    core.add(at(12, 0), spectrumRecord(64, 60, 0, 0, 0, {}));
    core.paint(image, rect, 0, 0, 0);
    // In mode 11 the first row's place stays white.
    EXPECT_EQ(pixel(image, left, g.PlotTop + g.RowHeight / 2), White);
}

TEST_F(PainterTest, TheCursorSelectsTheChannelRightOfASlotEdge)
{
    // Slot edges at PlotLeft + 10 (i + 1); half a slot is 5 pixels.
    const struct {
        int dx;
        int32_t channel;
    } cases[] = {{5, -1}, {10, 1}, {15, 1}, {16, -1}, {100, 10}, {105, 10}, {106, -1}, {109, -1}, {110, 11}, {630, 63}, {640, -1}, {645, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(SpectrumCursorChannel(g, g.PlotLeft + c.dx), c.channel) << c.dx;

    Paintable v(5);
    v.cfg.CalculationMode = 0;
    v.cfg.EnergyGain = 5;
    std::vector<int32_t> counts(64, 100);
    counts[10] = 77;
    v.add(at(12, 0), spectrumRecord(64, 60, 0, 0, 0, counts));
    // Zoom 100 gives 4 pixels a count, so 100 counts fill the plot; a full paint without a cursor
    // leaves every outline black.
    v.paint(image, rect, 0, 100, 0);
    EXPECT_EQ(pixel(image, xc(10) - 3, g.PlotBottom - 2), Black);

    // Moving to the left half of channel 10's slot outlines bar 10 in red and shows the read-out.
    v.paint(image, rect, 0, 100, g.PlotLeft + 100);
    EXPECT_EQ(pixel(image, xc(10) - 3, g.PlotBottom - 2), Red);
    EXPECT_EQ(pixel(image, xc(10) - 3, g.PlotBottom - 300), Red); // 77 counts: 308 pixels
    EXPECT_EQ(pixel(image, xc(11) - 3, g.PlotBottom - 2), Black);
    EXPECT_EQ(pixel(image, xc(9) - 3, g.PlotBottom - 2), Black);
    // The right edge of the read-out box, four columns to the right of the row frame's left edge.
    const int boxRight = rect.left() + 2 * g.Margin + 4 * g.ColumnWidth;
    // Silver inside the box; its last column is white.
    EXPECT_EQ(pixel(image, boxRight - 2, rect.top() + g.Margin + 2), Silver);
    EXPECT_EQ(pixel(image, boxRight - 1, rect.top() + g.Margin + 2), White);
    // The next move gives bar 10 its black outline back.
    v.paint(image, rect, 0, 100, g.PlotLeft + 110);
    EXPECT_EQ(pixel(image, xc(10) - 3, g.PlotBottom - 2), Black);
    EXPECT_EQ(pixel(image, xc(11) - 3, g.PlotBottom - 2), Red);

    // The read-out: the plot index, and pulse height and energy of its upper edge with the window
    // offset: channel 10 + 2 ends at 13 * 32 = 416 mV, 2080 keV.
    v.cfg.WindowOffset = 2;
    TextRecordingDevice rec(800, 600);
    // dx 102 still selects channel 10, within half a slot of slot 9's right edge.
    v.paint(rec, rect, 0, 100, g.PlotLeft + 102);
    const DrawnText* selected = rec.find(QStringLiteral("Selected"));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->text, QStringLiteral("Selected: (10) 416 mv / 2080 keV"));
    EXPECT_EQ(selected->color, Red);
    // The read-out begins at the third header column.
    EXPECT_EQ(selected->at.x(), rect.left() + 2 * g.Margin + 2 * g.ColumnWidth);
    ASSERT_NE(rec.find(QStringLiteral("Counts")), nullptr);
    EXPECT_EQ(rec.find(QStringLiteral("Counts"))->text, QStringLiteral("Counts: 77 cts"));
    // A cursor update paints no frame, header, ROI or scale texts.
    for (const DrawnText& t : rec.texts())
        EXPECT_TRUE(t.text.startsWith(QStringLiteral("Selected")) || t.text.startsWith(QStringLiteral("Counts")))
            << t.text.toStdString();
}

TEST_F(PainterTest, ScalesRunUpwardUnderAndOverThePlot)
{
    Paintable v(5);
    v.cfg.CalculationMode = 0;
    v.cfg.EnergyGain = 5;
    v.add(at(12, 0), spectrumRecord(64, 60, 0, 0, 0, {}));
    TextRecordingDevice rec(800, 600);
    // A full paint, so every scale is drawn.
    v.paint(rec, rect, 0, 0, 0);
    // Channel 0: its number under its bar, 32 mV below that and 160 keV over the plot at its slot's edge.
    const DrawnText* channel = nullptr;
    for (const DrawnText& t : rec.texts())
        if (t.text == QStringLiteral("0") && t.rotated)
            channel = &t;
    ASSERT_NE(channel, nullptr);
    const int th = g.TextHeight;
    // Metrics of the painter's font on this device, to predict where turned text begins.
    const QFontMetrics fm(SpectrumViewFont(96), &rec);
    // Turned text: its base line lies ascent pixels right of the cell's left edge.
    EXPECT_EQ(channel->at.x(), xc(0) - th / 2 + fm.ascent());
    // Turned text reads upward, so its base line starts below: the text's width plus a margin
    // under the plot.
    EXPECT_EQ(channel->at.y(), g.PlotBottom + fm.horizontalAdvance(QStringLiteral("0")) + g.Margin);
    const DrawnText* mv = rec.find(QStringLiteral("32 mV"));
    ASSERT_NE(mv, nullptr);
    EXPECT_TRUE(mv->rotated);
    // The pulse height sits at channel 0's upper slot edge, PlotLeft + 10.
    EXPECT_EQ(mv->at.x(), g.PlotLeft + 10 - th / 2 + fm.ascent());
    const DrawnText* kev = rec.find(QStringLiteral("160 keV"));
    ASSERT_NE(kev, nullptr);
    // Energy labels stand one margin above the plot.
    EXPECT_EQ(kev->at.y(), g.PlotTop - g.Margin);
    // The label step: text height / 10 pixels + 1 channels.
    const int step = th / 10 + 1;
    EXPECT_NE(rec.find(QString::number(32 * (step + 1)) + QStringLiteral(" mV")), nullptr);
    // With a step above 1, channel 1's 64 mV gets no label.
    if (step > 1) {
        EXPECT_EQ(rec.find(QStringLiteral("64 mV")), nullptr);
    }
}

struct HeaderCase {
    const char* what;
    uint8_t mode, revision, detector;
    std::array<int32_t, 6> clipBoard;
    float c6, c8;
    std::vector<const char*> present;
    std::vector<const char*> absent;
};

TEST_F(PainterTest, HeaderValuesByMode)
{
    // Clipboard words in mode 7: 0 is the Po212(n-1) count, 1 and 2 give J = (w1 - w2) / w2 *
    // constant 6, 3 the gamma background and 4 the period in seconds (5400 s = 1.50 hrs); the
    // tailing is 100 J / (1 + J). Mode 9 shows words 0, 1 and 2 as Ra223, Th227 and Po212.
    const HeaderCase cases[] = {
        {"mode 0", 0, 13, 3, {7, 300, 100, 9, 5400, 0}, 0.5f, 0,
         {"Sample Time: 600 sec.", "Life Time: 598.5 sec.", "Total Hi-E: 2000 cts", "Total Lo-E: 123 cts"},
         {"Po212", "Tailing", "Gamma", "Commulative", "Ra223"}},
        {"mode 1", 1, 13, 3, {7, 300, 100, 9, 5400, 0}, 0.5f, 0, {"Po212(n-1): 7 cts"}, {"Tailing", "Gamma"}},
        {"mode 7, revision 9", 7, 9, 3, {7, 300, 100, 9, 5400, 0}, 0.5f, 0, {"Po212(n-1): 7 cts"}, {"Tailing", "Gamma"}},
        // J = (300 - 100) / 100 * 0.5 = 1: 100 * 1 / 2 = 50.
        {"mode 7, revision 13", 7, 13, 3, {7, 300, 100, 9, 5400, 0}, 0.5f, 0,
         {"Po212(n-1): 7 cts", "Tailing: 50.0 %", "Gamma background: 9 cts", "Commulative Period: 1.50 hrs"}, {}},
        {"mode 7, revision 12, detector 2", 7, 12, 2, {7, 300, 100, 9, 5400, 0}, 0.5f, 0, {"Tailing: 50.0 %"},
         {"Gamma", "Commulative"}},
        // Without counts the constant 8 is J: 25 / 1.25 = 20.
        {"tailing from constant 8", 7, 10, 4, {0, 0, 0, 1, 0, 0}, 0.5f, 0.25f, {"Tailing: 20.0 %", "Gamma background: 1 cts"}, {}},
        // J = 0.5: 33.33.
        {"tailing a third", 7, 10, 0, {0, 150, 100, 0, 0, 0}, 1, 0, {"Tailing: 33.3 %"}, {}},
        {"tailing over a count of 0", 7, 10, 0, {0, 300, 0, 0, 0, 0}, 0.5f, 0, {"Tailing: -"}, {"Tailing: -N", "Tailing: I", "Tailing: N"}},
        {"tailing of J = -1 from constant 8", 7, 10, 0, {0, 0, 0, 0, 0, 0}, 0, -1, {"Tailing: -"}, {"Tailing: -I", "Tailing: N"}},
        {"tailing of J = -1 from counts", 7, 10, 0, {0, 100, 300, 0, 0, 0}, 1.5f, 0, {"Tailing: -"}, {"Tailing: -I", "Tailing: N"}},
        {"mode 9", 9, 13, 0, {11, 12, 13, 0, 0, 0}, 0, 0, {"Ra223(n-1): 11 cts", "Th227(n-1): 12 cts", "Po212(n-1): 13 cts"}, {"Tailing"}},
    };
    const QFontMetrics fm(SpectrumViewFont(96), &image);
    for (const HeaderCase& c : cases) {
        Paintable v(c.revision);
        v.cfg.CalculationMode = c.mode;
        v.cfg.DetectorType = c.detector;
        v.cfg.CalibrationConstants[6] = c.c6;
        v.cfg.CalibrationConstants[8] = c.c8;
        // Sample time 600 and dead time 1500 ms give a life time of 598.5; alpha 2000 and beta 123
        // are the Hi-E and Lo-E totals.
        v.add(at(12, 0), spectrumRecord(64, 600, 1500, 2000, 123, {}, c.clipBoard));
        TextRecordingDevice rec(800, 600);
        v.paint(rec, rect, 0, 0, 0);
        for (const char* text : c.present)
            EXPECT_NE(rec.find(QString::fromLatin1(text)), nullptr) << c.what << ": " << text;
        // The absent prefixes make sure the "-" of a tailing without value stands alone.
        for (const char* text : c.absent)
            EXPECT_EQ(rec.find(QString::fromLatin1(text)), nullptr) << c.what << ": " << text;
    }
    // Places: two lines a font height apart, columns C apart.
    Paintable v(13);
    v.cfg.CalculationMode = 7;
    v.cfg.DetectorType = 3;
    v.add(at(12, 0), spectrumRecord(64, 600, 1500, 2000, 123, {}, {7, 300, 100, 9, 5400, 0}));
    TextRecordingDevice rec(800, 600);
    v.paint(rec, rect, 0, 0, 0);
    const int m = g.Margin;
    const int C = g.ColumnWidth;
    // The first base line is one margin below the top plus the ascent; the second lies one font
    // height lower.
    const int y1 = rect.top() + m + fm.ascent();
    const int y2 = y1 + g.FontHeight;
    const struct {
        const char* text;
        int x, y;
    } places[] = {
        {"Sample Time", 2 * m, y1},           {"Life Time", 2 * m, y2},         {"Total Hi-E", 2 * m + C, y1},
        {"Total Lo-E", 2 * m + C, y2},        {"Po212", 2 * m + 2 * C, y1},     {"Tailing", 2 * m + 2 * C, y2},
        {"Gamma background", 3 * m + 3 * C, y1}, {"Commulative", 3 * m + 3 * C, y2},
    };
    for (const auto& p : places) {
        const DrawnText* t = rec.find(QString::fromLatin1(p.text));
        EXPECT_NE(t, nullptr) << p.text;
        if (!t)
            continue;
        // Each text starts at its column and line, in black.
        EXPECT_EQ(t->at, QPoint(rect.left() + p.x, p.y)) << p.text;
        EXPECT_EQ(t->color, Black) << p.text;
    }
}

TEST_F(PainterTest, ValueSuffixAndMaximum)
{
    const struct {
        uint8_t mode;
        int32_t specifier;
        const char* suffix;
    } cases[] = {{7, 4, "(Unat)"}, {7, 3, ""}, {0, 4, ""}, {8, 4, ""}};
    // Only mode 7 with specifier 4 gives "(Unat)".
    for (const auto& c : cases) {
        Paintable v(13);
        v.cfg.CalculationMode = c.mode;
        // Counts 1, 9 and 4 in channels 0 to 2: the maximum is 9.
        v.add(at(12, 0), spectrumRecord(64, 60, 0, 0, 0, {1, 9, 4}));
        v.values.front()->Result.Specifier = c.specifier;
        QString suffix;
        EXPECT_EQ(v.paint(image, rect, 0, 0, 0, &suffix), 9);
        EXPECT_EQ(suffix, QString::fromLatin1(c.suffix)) << int(c.mode) << " " << c.specifier;
    }
    // A value without its raw record paints an empty spectrum.
    Paintable v(6);
    v.add(at(12, 0), spectrumRecord(64, 60, 0, 0, 0, {1, 9, 4}));
    // Without the record the spectrum is empty and the maximum 0.
    v.values.front()->BasicData = nullptr;
    EXPECT_EQ(v.paint(image, rect, 0, 0, 0), 0);
    // So does a rectangle too small for the scales.
    v.values.front()->BasicData = v.records.front().get();
    // A 40 x 30 rectangle with a cursor update still reports the maximum 9.
    EXPECT_EQ(v.paint(image, QRect(0, 0, 40, 30), 0, 0, 7), 9);
}

// A 1024-channel spectrum of a radon and thoron measurement (2500 mV, 4 keV per mV).
TEST_F(PainterTest, Screenshot)
{
    // Capability 0x040404 with ADC resolution 4 gives n = 1024.
    Paintable v(5, 0x040404);
    v.cfg.SpectrometerName = QStringLiteral("Alpha");
    v.cfg.ADCResolution = 4;
    v.cfg.EnergyGain = 4;
    v.cfg.CalculationMode = 0;
    std::vector<int32_t> counts(1024);
    const struct {
        double energy, height;
    } peaks[] = {{6002, 900}, {6778, 260}, {7687, 700}, {8785, 150}};
    for (int i = 0; i < 1024; ++i) {
        // Energy of channel i's centre: (i + 0.5) * 2500 / 1024 mV at 4 keV per mV.
        const double e = (i + 0.5) * 2500.0 / 1024 * 4;
        // A falling background plus four peaks, each with an exponential tail below its energy and
        // a Gaussian of 40 keV above it.
        double c = 20 * std::exp(-e / 3000);
        for (const auto& p : peaks) {
            const double d = e - p.energy;
            c += p.height * (d < 0 ? std::exp(d / 120) : std::exp(-d * d / (2 * 40 * 40)));
        }
        counts[size_t(i)] = int32_t(c);
    }
    // Dead time 12000 ms, alpha 64000 and beta 2100 fill the header values.
    v.add(at(12, 0), spectrumRecord(1024, 3600, 12000, 64000, 2100, counts, {5, 0, 0, 0, 0, 0}));
    QImage shot(1000, 640, QImage::Format_RGB32);
    shot.fill(Qt::white);
    const QRect all(0, 0, 1000, 640);
    const int32_t top = *std::max_element(counts.begin(), counts.end());
    // The full scale is the spectrum's largest count (the Po-218 peak's).
    EXPECT_EQ(v.paint(shot, all, 0, 0, 0), top);
    const TSpectrumViewLayout layout = GetSpectrumViewLayout(shot, all, 1024);
    // The read-out is of channel 615: the cursor stands on the right edge of channel 614's slot.
    const int32_t cursorX = layout.PlotLeft + int(std::nearbyint(615 * layout.BarPitch));
    EXPECT_EQ(SpectrumCursorChannel(layout, cursorX), 615);
    // A cursor update over the full paint just made, drawing the read-out for channel 615.
    v.paint(shot, all, 0, 0, cursorX);
    EXPECT_TRUE(shot.save(QDir(ScreenshotFolder()).filePath(QStringLiteral("SpectrumView.png"))));
    shot.fill(Qt::white);
    // Logarithmic with zoom 10, that is base 10, after clearing the image for a new full paint.
    EXPECT_EQ(v.paint(shot, all, SpectrumViewLogarithmic, 10, 0), top);
    EXPECT_TRUE(shot.save(QDir(ScreenshotFolder()).filePath(QStringLiteral("SpectrumViewLogarithmic.png"))));
}

} // namespace
