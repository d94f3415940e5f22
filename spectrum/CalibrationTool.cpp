/*
 * Reads spectrum text files of three layouts into a TCalSpectrum, reads the nuclide calibration
 * library, fits calibration polynomials through calibration points and paints the spectrum, peak
 * and regression views. ReadSpectrumText tells the kind from the first one or two lines, then the
 * matching reader pulls further lines through the same LineReader, whose line count lets it reach
 * fixed line numbers. A required value that fails throws ReadFailed, which ReadSpectrumText turns
 * into a TSpectrumReadFailure while the caller's spectrum stays as it was. CalculateRegressionFits
 * fills six polynomial fits that RegressionReport prints and DrawRegressionView plots; the drawing
 * functions pass their scaled coordinates through pixel().
 */
#include "CalibrationTool.h"

#include "AnsiCodePage.h"
#include "CurveFit.h"
#include "Format.h"
#include "Localizer.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <optional>
#include <cmath>
#include <limits>
#include <memory>

using namespace CalibrationToolMath;

namespace {

// A line longer than this is cut: even 4097 channels of ten digits fit many times.
constexpr qsizetype MaxLineLength = 1 << 20;
// FindSpectrumColumn compares only the first 29 fields that end in a tab, so the column it returns
// is at most 30.
constexpr int MaxSpectrumColumnFields = 29;
// Calibration points beyond the ninth take no part in any fit.
constexpr int MaxFitPoints = 9;

// Grey draws the frames and the ROI outlines, silver the marker band and the spectrum bars.
const QColor Grey(0x80, 0x80, 0x80);
const QColor Silver(0xC0, 0xC0, 0xC0);

// Reads the lines of a text file one by one, counting them; line ends CR LF, LF or CR.
class LineReader {
public:
    // Only a reference is kept: the device must stay open for reading as long as the reader is
    // used.
    explicit LineReader(QIODevice& Device)
        : m_device(Device)
    {
    }

    // The next line (in the ANSI code page); false at the end of the device.
    bool next(QString& Line)
    {
        // A lone CR also ends a line; an LF right after it is taken via peek so that CR LF counts
        // as one line. Bytes beyond MaxLineLength are read and dropped, so the next line still
        // starts after the real line end.
        QByteArray bytes;
        bool any = false;
        char c = 0;
        while (m_device.getChar(&c)) {
            any = true;
            if (c == '\n')
                break;
            if (c == '\r') {
                char following = 0;
                if (m_device.peek(&following, 1) == 1 && following == '\n')
                    m_device.getChar(&following);
                break;
            }
            if (bytes.size() < MaxLineLength)
                bytes += c;
        }
        // A last line without a line end still counts, and an empty line gives an empty Line; only
        // at the end of the device is false returned, with Line untouched. Example: "a\r\nb" gives
        // "a", then "b", then false.
        if (!any)
            return false;
        ++m_number;
        Line = FromAnsi(bytes);
        return true;
    }

    // Reads up to line Number (1-based); false when the file ends before it.
    bool skipTo(int Number, QString& Line)
    {
        // When the reader already stands at Number, Line is not touched and the caller keeps what
        // it passed in; beyond Number nothing is read and the result is false.
        while (m_number < Number)
            if (!next(Line))
                return false;
        return m_number == Number;
    }

    int number() const { return m_number; }

private:
    QIODevice& m_device;
    int m_number = 0;
};

// The text after the first tab; empty for a line without one.
QString lineValue(const QString& Line)
{
    const qsizetype tab = Line.indexOf(QLatin1Char('\t'));
    // Everything after the first tab, further tabs included.
    return tab < 0 ? QString() : Line.mid(tab + 1);
}

// A whole number in 32 bits (blanks around it allowed).
bool textToInt(const QString& Text, int32_t& Value)
{
    bool ok = false;
    // Base 10 only, with an optional sign: "1e3", "0x10" or a value beyond 32 bits fail and leave
    // Value unchanged.
    const int v = Text.trimmed().toInt(&ok, 10);
    if (ok)
        Value = v;
    return ok;
}

// Empty text or text that is no number reads as 0.
int32_t optionalInt(const QString& Text)
{
    int32_t v = 0;
    return textToInt(Text, v) ? v : 0;
}

// Adds through unsigned arithmetic so that an overflow wraps modulo 2^32 instead of overflowing a
// signed int, e.g. 2147483647 + 1 gives -2147483648.
int32_t wrappingAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// Reading of one file: a required value that fails ends it through this exception, caught below.
struct ReadFailed {
    TSpectrumReadFailure Failure;
};

[[noreturn]] void fail(TSpectrumReadError Error, int Line = 0, const QString& Text = QString())
{
    throw ReadFailed{TSpectrumReadFailure{Error, Line, Text}};
}

QString requiredLine(LineReader& Reader, int Number)
{
    QString line;
    if (!Reader.skipTo(Number, line))
        fail(TSpectrumReadError::MissingLine, Number);
    return line;
}

// Reports the text that failed together with its line number.
int32_t requiredInt(const QString& Text, int Line)
{
    int32_t v = 0;
    if (!textToInt(Text, v))
        fail(TSpectrumReadError::NotANumber, Line, Text);
    return v;
}

// A text that TryStrToFloat refuses ends the read with NotANumber.
double requiredReal(const QString& Text, int Line)
{
    double v = 0;
    if (!TryStrToFloat(Text, v))
        fail(TSpectrumReadError::NotANumber, Line, Text);
    return v;
}

// The number of tab-separated fields of a line.
qsizetype fieldCount(const QString& Line) { return Line.count(QLatin1Char('\t')) + 1; }

// The channel table of the program's own export: a row of pulse heights, the row that names the columns
// ("Channel", the ROIs, "SPECTRUM" and the channel numbers), a row of energies, an empty line and one row
// per value, all of one width. Where it starts depends on the component revision (two to four energy
// calibration lines) and on how many calibration constants the calculation mode writes, so it is found
// by its labels rather than by its line number, and a file whose table is not whole is refused: read at
// a fixed line, another layout gives another row and columns shifted without a word.
void readOwnExport(LineReader& Reader, TCalSpectrum& Spectrum)
{
    Spectrum.RefVoltage = requiredReal(lineValue(requiredLine(Reader, 5)), 5);
    const QString resolution = lineValue(requiredLine(Reader, 6));
    Spectrum.AdcResolution = requiredInt(resolution.section(QLatin1Char(' '), 0, 0), 6);
    Spectrum.Offset = requiredInt(lineValue(requiredLine(Reader, 7)), 7);

    // previous is updated only while no header is found, so after the loop it holds the line just
    // above the header, the pulse height row.
    QString previous;
    QString header;
    bool found = false;
    while (!found && Reader.next(header)) {
        found = header.startsWith(QLatin1String("Channel\t"))
            && previous.startsWith(QLatin1String("Pulse height [mV]\t"));
        if (!found)
            previous = header;
    }
    if (!found)
        fail(TSpectrumReadError::NoChannelTable);
    // The energies are at headerLine + 1, the empty gap at + 2 and the first data row at + 3, the
    // numbers the failures report.
    const int headerLine = Reader.number();
    const qsizetype width = fieldCount(header);
    const int column = FindSpectrumColumn(header);
    // The pulse height row must have exactly as many fields as the header, or the table counts as
    // not whole.
    if (column < 0 || fieldCount(previous) != width)
        fail(TSpectrumReadError::NoChannelTable, headerLine);
    QString energies, gap, row;
    if (!Reader.next(energies) || !Reader.next(gap) || !Reader.next(row))
        fail(TSpectrumReadError::MissingLine, headerLine + 3);
    if (!energies.startsWith(QLatin1String("Energy [keV]\t")) || fieldCount(energies) != width || !gap.isEmpty())
        fail(TSpectrumReadError::NoChannelTable, headerLine);
    // Only the first data row is read: its second field is the life time, and its channels start
    // at the column after "SPECTRUM".
    Spectrum.LifeTime = requiredInt(row.section(QLatin1Char('\t'), 1, 1), headerLine + 3);
    ParseSpectrumDataLine(row, column, Spectrum);
    if (Spectrum.Size < 1)
        fail(TSpectrumReadError::NoChannels);
    // Checked after parsing, but a failure here still discards the work copy, so the caller's
    // spectrum is untouched.
    if (fieldCount(row) != width)
        fail(TSpectrumReadError::NoChannelTable, headerLine + 3);
}

void readVerdanta(LineReader& Reader, TCalSpectrum& Spectrum)
{
    // This layout carries no calibration header, so size, offset, resolution and voltage are
    // fixed; Size stays 256 however many channel lines follow, and channels not read stay 0 from
    // the zeroed work copy.
    Spectrum.Size = 256;
    Spectrum.Offset = 0;
    Spectrum.AdcResolution = 256;
    Spectrum.RefVoltage = 2500;
    QString line;
    bool found = false;
    while (!found && Reader.next(line))
        found = line == QLatin1String("[CHANNELDATA]");
    // Without a [CHANNELDATA] line the reader is already at the end, so k stays 0 and the read
    // fails with NoChannels. After it, each line is one channel, with text that is no number
    // reading 0.
    int k = 0;
    while (k < MaxCalChannels && Reader.next(line))
        Spectrum.Channels[size_t(k++)] = optionalInt(line);
    if (k == 0)
        fail(TSpectrumReadError::NoChannels);
}

void readExternalList(LineReader& Reader, TCalSpectrum& Spectrum)
{
    Spectrum.Offset = 0;
    Spectrum.RefVoltage = 4096;
    Spectrum.LifeTime = requiredInt(lineValue(requiredLine(Reader, 9)), 9);
    const int32_t n = requiredInt(lineValue(requiredLine(Reader, 10)), 10);
    int factor = 1;
    int32_t size = n;
    if (n == 2048 || n == 4096) {
        factor = n / 1024;
        size = 1024;
    }
    Spectrum.AdcResolution = n;
    Spectrum.Size = std::min<int32_t>(size, MaxCalChannels);
    // A count of zero or below fails here, before any channel is read.
    if (Spectrum.Size < 1)
        fail(TSpectrumReadError::NoChannels);
    QString line;
    if (!Reader.skipTo(13, line))
        fail(TSpectrumReadError::NoChannels);
    int group = 0;
    int inGroup = 0;
    bool any = false;
    // Stops when all Size channels are filled or the file ends; a group cut short by the end keeps
    // its partial sum.
    while (group < Spectrum.Size && Reader.next(line)) {
        any = true;
        Spectrum.Channels[size_t(group)] = wrappingAdd(Spectrum.Channels[size_t(group)], optionalInt(lineValue(line)));
        if (++inGroup == factor) {
            inGroup = 0;
            ++group;
        }
    }
    if (!any)
        fail(TSpectrumReadError::NoChannels);
}

// Pixel coordinates from real numbers: not-a-number reads 0, and values far outside any canvas are
// held at a bound, so that a wild count or coefficient never overflows an integer.
int pixel(double v)
{
    // Only not-a-number compares unequal to itself. The clamp also holds infinities at ±1e6, and
    // nearbyint rounds to the nearest integer.
    if (!(v == v))
        return 0;
    return int(std::nearbyint(std::clamp(v, -1.0e6, 1.0e6)));
}

void frame(QPainter& Canvas, int W, int H, const QColor& Border)
{
    // The border is drawn just inside the W by H area. Pen and brush stay set afterwards, which is
    // why each drawing function saves and restores the painter around it.
    Canvas.fillRect(0, 0, W, H, Qt::white);
    Canvas.setPen(QPen(Border, 1));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(0, 0, W - 1, H - 1);
}

// A rectangle between two corners, outlined in the current pen and filled with the current brush.
void rectangle(QPainter& Canvas, int X1, int Y1, int X2, int Y2)
{
    // The corners are sorted first, so either order of the two points draws the same rectangle.
    Canvas.drawRect(QRect(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QPoint(std::max(X1, X2), std::max(Y1, Y2))));
}

} // namespace

QString SpectrumReadFailureText(const TSpectrumReadFailure& Failure, const QString& FileName)
{
    switch (Failure.Error) {
    case TSpectrumReadError::None:
        // No failure gives an empty text, as does an Error value outside the enumeration after the
        // switch.
        return QString();
    case TSpectrumReadError::CannotOpen:
        return Translate(QStringLiteral("Cannot open the file %1.")).arg(FileName);
    case TSpectrumReadError::UnknownKind:
        return Translate(QStringLiteral("%1 is no spectrum file of a known kind.")).arg(FileName);
    case TSpectrumReadError::NotANumber:
        // In one pass, so that a "%" in the file name or the line is shown as it is.
        return Translate(QStringLiteral("%1, line %2: '%3' is not a valid number."))
            .arg(FileName, QString::number(Failure.Line), QuotedExcerpt(Failure.Text));
    case TSpectrumReadError::MissingLine:
        return Translate(QStringLiteral("%1 ends before line %2.")).arg(FileName).arg(Failure.Line);
    case TSpectrumReadError::NoChannels:
        return Translate(QStringLiteral("%1 holds no spectrum channels.")).arg(FileName);
    case TSpectrumReadError::NoChannelTable:
        return Translate(QStringLiteral("%1 holds no channel table of the program's spectrum export.")).arg(FileName);
    }
    return QString();
}

bool ReadSpectrumTextFile(const QString& FileName, uint8_t& Kind, TCalSpectrum& Spectrum, TSpectrumReadFailure* Failure)
{
    QFile file(FileName);
    // On failure to open, Kind is reset and Failure holds CannotOpen with no line; the spectrum is
    // untouched, and Failure may be null.
    if (!file.open(QIODevice::ReadOnly)) {
        Kind = SpectrumFileUnknown;
        if (Failure)
            *Failure = TSpectrumReadFailure{TSpectrumReadError::CannotOpen, 0, QString()};
        return false;
    }
    return ReadSpectrumText(file, Kind, Spectrum, Failure);
}

bool ReadSpectrumText(QIODevice& Device, uint8_t& Kind, TCalSpectrum& Spectrum, TSpectrumReadFailure* Failure)
{
    Kind = SpectrumFileUnknown;
    LineReader reader(Device);
    // A copy, so that a file that fails half-way leaves the caller's spectrum as it was; the channels
    // start at 0 so that no count of an earlier spectrum shows through.
    auto work = std::make_unique<TCalSpectrum>(Spectrum);
    work->Channels.fill(0);
    try {
        QString last;
        if (reader.next(last)) {
            // "ZEMT" at the start marks the program's own export; "[INFO]" followed by a value
            // starting "Verdanta" marks that layout.
            if (last.startsWith(QLatin1String("ZEMT"))) {
                Kind = SpectrumFileZemt;
            } else if (last == QLatin1String("[INFO]")) {
                if (reader.next(last) && lineValue(last).left(8) == QLatin1String("Verdanta"))
                    Kind = SpectrumFileVerdanta;
            }
            // Checked against the last line read, the first or, after "[INFO]", the second, so
            // such a file can still start with "ADR" on its second line.
            if (Kind == SpectrumFileUnknown && last.startsWith(QLatin1String("ADR")))
                Kind = SpectrumFileBeltrix;
        }
        // Each reader continues from where the sniffing stopped; those that use fixed line numbers
        // rely on the reader's count, which already includes the one or two sniffed lines.
        switch (Kind) {
        case SpectrumFileZemt: readOwnExport(reader, *work); break;
        case SpectrumFileVerdanta: readVerdanta(reader, *work); break;
        case SpectrumFileBeltrix: readExternalList(reader, *work); break;
        default: fail(TSpectrumReadError::UnknownKind);
        }
        // A final guard for every kind: a reader that ends with no channels still fails.
        if (work->Size < 1)
            fail(TSpectrumReadError::NoChannels);
    } catch (const ReadFailed& f) {
        if (Failure)
            *Failure = f.Failure;
        return false;
    }
    // Only a successful read replaces the caller's spectrum and resets Failure to its default.
    Spectrum = *work;
    if (Failure)
        *Failure = TSpectrumReadFailure();
    return true;
}

int FindSpectrumColumn(const QString& Line)
{
    // Returns the 1-based number of the field after "SPECTRUM"; e.g. "Channel\tROI1\tSPECTRUM\t0"
    // gives 4. -1 when it is not among the first 29 fields.
    qsizetype start = 0;
    for (int field = 1; field <= MaxSpectrumColumnFields; ++field) {
        const qsizetype tab = Line.indexOf(QLatin1Char('\t'), start);
        if (tab < 0)
            return -1; // the text after the last tab is never compared
        if (QStringView(Line).mid(start, tab - start) == QLatin1String("SPECTRUM"))
            return field + 1;
        start = tab + 1;
    }
    return -1;
}

void ParseSpectrumDataLine(const QString& Line, int FirstColumn, TCalSpectrum& Spectrum)
{
    // A FirstColumn below 1 reads from field 1. Each field from there on is one channel, including
    // the last one without a tab; text that is no number reads 0. Example: "a\tb\t5\t7" with
    // FirstColumn 3 gives channels 5 and 7 and Size 2.
    const int first = std::max(FirstColumn, 1);
    int column = 1;
    int count = 0;
    qsizetype start = 0;
    while (count < MaxCalChannels) {
        const qsizetype tab = Line.indexOf(QLatin1Char('\t'), start);
        const qsizetype end = tab < 0 ? Line.size() : tab;
        if (column >= first)
            Spectrum.Channels[size_t(count++)] = optionalInt(Line.mid(start, end - start));
        if (tab < 0)
            break;
        start = tab + 1;
        ++column;
    }
    // Size can be 0 when the line has fewer fields than FirstColumn; channels beyond Size are not
    // cleared here.
    Spectrum.Size = count;
}

void ReadCalibrationLibrary(QIODevice& Device, TNuclideList& List)
{
    // The list is built anew and assigned whole, so the caller's entries are always replaced, by
    // an empty list for a file without any valid line.
    auto out = std::make_unique<TNuclideList>();
    LineReader reader(Device);
    QString line;
    // A field that is missing, no number or beyond 32 bits after rounding counts as -1. The file is the
    // peak list editor's library: "." and "," are read alike, as there.
    auto whole = [](const QStringList& fields, int index) -> int32_t {
        const std::optional<double> v = index < fields.size() ? DecimalNumber(fields[index]) : std::nullopt;
        if (!v)
            return -1;
        const double r = std::nearbyint(*v);
        if (!(r >= double(std::numeric_limits<int32_t>::min()) && r <= double(std::numeric_limits<int32_t>::max())))
            return -1;
        return int32_t(r);
    };
    while (out->Size < MaxCalibrationLibraryEntries && reader.next(line)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // split always yields at least one field, so fields[0] exists; the name is cut to five
        // characters.
        const QString name = fields[0].left(5);
        const int32_t energy = whole(fields, 1);
        const int32_t probability = whole(fields, 2);
        // A line with an empty name or a -1 energy or probability is skipped, so a value that
        // really is -1 is skipped as well.
        if (name.isEmpty() || energy == -1 || probability == -1)
            continue;
        TNuclide& n = out->List[size_t(out->Size++)];
        n.Name = name;
        n.Energy = energy;
        n.Probability = probability;
    }
    List = *out;
}

bool LoadCalibrationLibrary(const QString& FileName, TNuclideList& List)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ReadCalibrationLibrary(file, List);
    return true;
}

QString CalibrationLibraryText(const TNuclide& Nuclide, const QString& KeVClose)
{
    // Example: name "Co60", energy 1332 and KeVClose " keV)" give "Co60 - (1332 keV)".
    return Nuclide.Name + QStringLiteral(" - (") + QString::number(Nuclide.Energy) + KeVClose;
}

void CalculateRegressionFits(const std::vector<TCalibrationPoint>& Points, const TCalSpectrum& Spectrum,
                             TRegressionResults& Results)
{
    const int n = std::min<int>(int(Points.size()), MaxFitPoints);
    // Up to two points give a straight line, three a quadratic, four or more a cubic; the sigma
    // fits go no higher than quadratic. E.g. 5 points: 4 terms for the energy fits, 3 for the
    // sigma fits.
    const int terms = n <= 2 ? 2 : (n == 3 ? 3 : 4);
    const int sigmaTerms = std::min(terms, 3);
    std::vector<double> e(static_cast<size_t>(n)), p(static_cast<size_t>(n)), s(static_cast<size_t>(n)),
        v(static_cast<size_t>(n)), sk(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const TCalibrationPoint& point = Points[size_t(k)];
        e[size_t(k)] = point.Energy;
        p[size_t(k)] = point.Position;
        s[size_t(k)] = point.Sigma;
        // The peak position as a voltage; e.g. 2500 mV, 256 channels and position 128 give 1250
        // mV. A resolution below 1 gives 0.
        v[size_t(k)] = Spectrum.AdcResolution < 1 ? 0 : Spectrum.RefVoltage * point.Position / Spectrum.AdcResolution;
        sk[size_t(k)] = point.Energy * point.Sigma / point.Position;
    }
    struct Fit {
        const std::vector<double>& x;
        const std::vector<double>& y;
        int terms;
    };
    // The order of x and y pairs matches the headings of RegressionReport. The coefficients are
    // zeroed before PolyFit, so terms beyond a fit's count read 0 when Cubic evaluates all four.
    const Fit fits[RegressionFitCount] = {
        {p, e, terms}, {p, s, sigmaTerms}, {e, p, terms}, {v, e, terms}, {e, v, terms}, {e, sk, sigmaTerms},
    };
    TRegressionResults out;
    for (int f = 0; f < RegressionFitCount; ++f) {
        out.Coefficients[size_t(f)].fill(0);
        PolyFit(fits[f].x, fits[f].y, out.Coefficients[size_t(f)], out.Correlation[size_t(f)], n, fits[f].terms);
        out.Terms[size_t(f)] = fits[f].terms;
    }
    Results = out;
}

QStringList RegressionReport(const TCalSpectrum& Spectrum, const TRegressionResults& Results,
                             const QString& TranslationDomain)
{
    static const char* const headings[RegressionFitCount] = {
        "Energy [keV] vs. Channels",     "Sigma [ch] vs. Channels",        "Channel [ch] vs. Energy [keV]",
        "Energy [keV] vs. Voltage [mV]", "Voltage [mV] vs. Energy [keV]", "Sigma rel [keV] vs. Energy [keV]",
    };
    QStringList lines;
    lines << QStringLiteral("ADC:") + QString::number(Spectrum.AdcResolution) + QStringLiteral("ch; Vref:")
            + FloatToStr(Spectrum.RefVoltage) + QStringLiteral("mV;");
    lines << QStringLiteral("Size:") + QString::number(Spectrum.Size) + QStringLiteral("ch; Offset:")
            + QString::number(Spectrum.Offset) + QStringLiteral("ch;");
    for (int f = 0; f < RegressionFitCount; ++f) {
        lines << QStringLiteral("---------------------------------");
        const QString heading = QString::fromLatin1(headings[f]);
        // The first heading is shown as it is; the other headings and the correlation label are
        // translated in TranslationDomain.
        lines << (f == 0 ? heading : Translate(heading, TranslationDomain));
        for (int k = 0; k < Results.Terms[size_t(f)]; ++k)
            lines << QStringLiteral("x^") + QString::number(k) + QStringLiteral(" ->  ")
                    + FloatToStrF(Results.Coefficients[size_t(f)][size_t(k)], TFloatFormat::Exponent, 5, 5);
        lines << Translate(QStringLiteral("Correlation = "), TranslationDomain)
                + FloatToStrF(Results.Correlation[size_t(f)], TFloatFormat::Fixed, 6, 6);
    }
    return lines;
}

// 235.5 is 2.355 times 100: a Gaussian's full width at half maximum is about 2.355 sigma, given in
// percent of the position; e.g. position 600 and sigma 10 give 3.925.
double FwhmPercent(double Position, double Sigma) { return Sigma * 235.5 / Position; }

double Cubic(const TPolynomCoefficients& Coefficients, double X)
{
    return Coefficients[0] + Coefficients[1] * X + Coefficients[2] * X * X + Coefficients[3] * X * X * X;
}

double SpectrumZoom(int32_t Size, double Previous)
{
    // Pixels per channel, so that up to 1024 channels span roughly 1024 pixels; e.g. 300 channels
    // give 2. Above 1024 the previous zoom is kept.
    if (Size <= 128)
        return 8;
    if (Size <= 256)
        return 4;
    if (Size <= 512)
        return 2;
    if (Size <= 1024)
        return 1;
    return Previous;
}

void DrawCalibrationSpectrum(QPainter& Canvas, int W, int H, const TCalSpectrum& Spectrum, int32_t Marker1,
                             int32_t Marker2, double Zoom, bool Logarithmic, const std::vector<double>& Positions,
                             int Selected)
{
    Canvas.save();
    frame(Canvas, W, H, Grey);
    const int bandLeft = pixel(Marker1 * Zoom);
    const int bandRight = pixel(Marker2 * Zoom);
    // The band between the two markers is filled only when the right marker lies right of the left
    // one.
    if (bandRight > bandLeft)
        Canvas.fillRect(QRect(QPoint(bandLeft, 0), QPoint(bandRight - 1, H - 1)), Silver);

    int32_t peakIndex = -1;
    int32_t max = 0;
    FindPeakMaximum(Spectrum, peakIndex, max);
    if (max > 0) {
        // On the logarithmic scale the full height stands for log10 of the maximum; e.g. a maximum
        // of 1000 gives 3, so a count of 100 reaches two thirds of H.
        double fullScale = Logarithmic ? (max < 1 ? 1 : std::log10(double(max))) : double(max);
        if (!(fullScale > 0))
            fullScale = 1;
        Canvas.setPen(QPen(Qt::black, 1));
        Canvas.setBrush(Silver);
        const int n = std::clamp<int32_t>(Spectrum.Size, 0, MaxCalChannels);
        for (int i = 0; i < n; ++i) {
            const int x = pixel(i * Zoom);
            if (x > W)
                break; // the rest lies right of the view
            const int32_t count = Spectrum.Channels[size_t(i)];
            int height = 0;
            // On the logarithmic scale counts below 2 get no height, as log10 of 1 is 0.
            if (!Logarithmic)
                height = pixel(double(count) * H / fullScale);
            else if (count >= 2)
                height = pixel(std::log10(double(count)) * H / fullScale);
            // Above a zoom of 1 each channel is a filled bar Zoom pixels wide, otherwise a single
            // line.
            if (Zoom > 1)
                rectangle(Canvas, x, H, pixel(x + Zoom), H - height);
            else
                Canvas.drawLine(x, H, x, H - height);
        }
        for (int k = 0; k < int(Positions.size()); ++k) {
            // Positions are absolute channel numbers, so the spectrum offset is subtracted before
            // zooming; the selected one is drawn red and thicker.
            const int x = pixel((Positions[size_t(k)] - Spectrum.Offset) * Zoom);
            Canvas.setPen(k == Selected ? QPen(Qt::red, 2) : QPen(Qt::blue, 1));
            Canvas.drawLine(x, 0, x, H);
        }
    }
    Canvas.restore();
}

bool DrawPeakView(QPainter& Canvas, int W, int H, const TCalSpectrum& Roi, const TCalSpectrum& NetRoi, double Mean,
                  double Sigma, bool ShowPeak)
{
    Canvas.save();
    frame(Canvas, W, H, Grey);
    int32_t index = -1;
    int32_t roiMax = 0;
    int32_t netMax = 0;
    FindPeakMaximum(Roi, index, roiMax);
    // The index is only an output both calls overwrite; only the two maxima are used.
    FindPeakMaximum(NetRoi, index, netMax);
    const int n = std::min<int32_t>(Roi.Size, MaxCalChannels);
    const bool drawn = ShowPeak && netMax > 0 && n > 0;
    if (drawn) {
        // The whole-pixel bar width; e.g. W 300 and 40 channels give 7, leaving 20 pixels on the
        // right.
        const int b = W / n;
        Canvas.setBrush(Qt::white);
        for (int j = 0; j < n; ++j) {
            const int x = j * b;
            // Each of the two spectra is scaled to its own maximum, the full ROI outlined grey and
            // the net counts blue.
            const int roiHeight = roiMax > 0 ? pixel(double(Roi.Channels[size_t(j)]) * H / roiMax) : 0;
            const int netHeight = pixel(double(NetRoi.Channels[size_t(j)]) * H / netMax);
            Canvas.setPen(QPen(Grey, 1));
            rectangle(Canvas, x, H, x + b, H - roiHeight);
            Canvas.setPen(QPen(Qt::blue, 1));
            rectangle(Canvas, x, H, x + b, H - netHeight);
        }
        Canvas.setPen(QPen(Qt::red, 1));
        // Mean and Sigma are in ROI channels, so they are scaled by the bar width.
        const int meanX = pixel(Mean * b);
        Canvas.drawLine(meanX, 0, meanX, H);
        // The curve is scaled so that its top at Mean reaches H; a zero density there is replaced
        // by 1.
        double g0 = GaussDensity(Mean, Sigma, Mean);
        if (g0 == 0)
            g0 = 1;
        Canvas.setPen(QPen(Qt::red, 2));
        QPolygon curve;
        for (int k = 0; k < 50; ++k) {
            const double d = (k - 25) / 10.0; // -2.5, -2.4, ... 2.4
            const double at = Mean + d * Sigma;
            curve << QPoint(pixel(at * b), H - pixel(GaussDensity(Mean, Sigma, at) * H / g0));
        }
        Canvas.drawPolyline(curve);
    }
    Canvas.restore();
    return drawn;
}

void DrawRegressionView(QPainter& Canvas, int W, int H, const TCalSpectrum& Spectrum,
                        const std::vector<TCalibrationPoint>& Points, int Selected, const TPolynomCoefficients& EvsCh,
                        const TPolynomCoefficients& SvsCh)
{
    Canvas.save();
    frame(Canvas, W, H, Grey);
    const int size = std::min<int32_t>(Spectrum.Size, MaxCalChannels);
    // With no points or no channels only the frame is drawn, and the painter is still restored.
    if (Points.empty() || size < 1) {
        Canvas.restore();
        return;
    }
    double maxEnergy = 0;
    double maxFwhm = 0;
    for (const TCalibrationPoint& p : Points) {
        maxEnergy = std::max(maxEnergy, p.Energy);
        maxFwhm = std::max(maxFwhm, FwhmPercent(p.Position, p.Sigma));
    }
    // The energy axis reaches 1.5 times and the FWHM axis 1.2 times the largest point value,
    // leaving room above the highest point.
    const double eMax = 1.5 * maxEnergy;
    const double fMax = 1.2 * maxFwhm;
    Canvas.setBrush(Qt::NoBrush);
    for (int k = 0; k < int(Points.size()); ++k) {
        const TCalibrationPoint& p = Points[size_t(k)];
        Canvas.setPen(k == Selected ? QPen(Qt::red, 2) : QPen(Qt::blue, 1));
        // Each point is a circle at its energy and a square at its FWHM in percent, both at the
        // same channel position.
        const int x = pixel(W * (p.Position - Spectrum.Offset) / size);
        const int yEnergy = H - pixel(H * p.Energy / eMax);
        const int yFwhm = H - pixel(H * FwhmPercent(p.Position, p.Sigma) / fMax);
        Canvas.drawEllipse(QPoint(x, yEnergy), 3, 3);
        rectangle(Canvas, x - 3, yFwhm - 3, x + 3, yFwhm + 3);
    }
    if (Points.size() >= 2) {
        Canvas.setPen(QPen(Qt::black, 1));
        QPolygon energy;
        QPolygon fwhm;
        for (int i = 0; i < size; ++i) {
            // The curves are evaluated at absolute channel numbers, offset included, like the
            // fits.
            const double c = double(i) + Spectrum.Offset;
            const int x = pixel(double(i) * W / size);
            energy << QPoint(x, H - pixel(H * Cubic(EvsCh, c) / eMax));
            // The FWHM curve starts at i = 1, so that with Offset 0 its division never meets
            // channel 0; it is drawn only when it has more than one point.
            if (i >= 1)
                fwhm << QPoint(x, H - pixel(H * (Cubic(SvsCh, c) * 235.5 / c) / fMax));
        }
        Canvas.drawPolyline(energy);
        if (fwhm.size() > 1)
            Canvas.drawPolyline(fwhm);
    }
    Canvas.restore();
}
