/*
 * Writes the tracks of a diagram for a time period either as a tab-separated text table or as a
 * KML document of placemarks. Both exports choose the taking-part tracks with takingPart and then
 * walk their values in time order. nextRow yields the earliest pending time stamp, each entry
 * holding a value at exactly that time contributes it, and advance moves those entries on, so each
 * distinct time stamp becomes one row or one placemark. The position shown for a time comes from
 * the entry nextRow names as supplier, and in KML a selected track's mean value picks one of ten
 * colour classes. SaveExportLines writes the lines and throws EInOutError when the file cannot be
 * written.
 */
#include "ZEMT_AsciiExport.h"

#include "Exceptions.h"
#include "Format.h"
#include "Localizer.h"
#include "SPEC_DataExport.h"
#include "WholeFile.h"
#include "styleconfig.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <vector>

// Icon shared by all ten placemark styles that KmlLines declares.
const QString KmlIconAddress = QStringLiteral("http://maps.google.com/mapfiles/kml/paddle/wht-blank.png");

namespace {

const QChar Tab = QLatin1Char('\t');

// One taking-part track of an export: its values in the period and the one to be written next.
struct ExportEntry {
    PTrack Track = nullptr;
    QList<PTrackValue> Values;
    // Index into Values of the next value to write; it reaches Values.size() once all are written.
    qsizetype Next = 0;
    // Cleared by advance after the last value; inactive entries no longer take part in nextRow and
    // get empty cells.
    bool Active = true;
    // Bit mask of ExportColumn flags from ExportColumnMask; it decides how many table columns the
    // track fills.
    uint8_t Columns = 0;
    // Valid only while Active, since Next must be below Values.size(); takingPart admits only
    // entries with at least one value, so a new entry is valid.
    PTrackValue current() const { return Values[Next]; }
};

// The visible tracks with a value in the period before its end, in list order, at most MaxExportTracks;
// each with the values the diagram shows of it for the period, in the order of its chain.
std::vector<ExportEntry> takingPart(PTrack trackList, TDateTime startTime, TDateTime endTime)
{
    std::vector<ExportEntry> entries;
    // Only tracks actually taken count towards MaxExportTracks; invisible or empty tracks do not
    // use up the limit.
    for (PTrack track = trackList; track && entries.size() < size_t(MaxExportTracks); track = track->NextTrackPtr) {
        if (!track->Visible)
            continue;
        QList<PTrackValue> values = TTrackHolder(track).shownValues(startTime, endTime);
        // A track whose every shown value lies at or after endTime is left out entirely.
        if (std::none_of(values.cbegin(), values.cend(), [&](PTrackValue v) { return v->TimeStamp < endTime; }))
            continue;
        entries.push_back({track, std::move(values), 0, true, ExportColumnMask(track->Style.LineStyle)});
    }
    return entries;
}

// The earliest current time stamp of the active entries, and the entry that supplied it (the last one in
// list order when several share it); -1 when none is left.
int nextRow(const std::vector<ExportEntry>& entries, TDateTime& t)
{
    int supplier = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ExportEntry& e = entries[i];
        if (!e.Active)
            continue;
        // The first active entry always sets t, so the caller's incoming t is ignored; "<=" lets a
        // later entry win a tie, e.g. A and B both at 3 make B the supplier.
        if (supplier < 0 || e.current()->TimeStamp <= t) {
            t = e.current()->TimeStamp;
            supplier = int(i);
        }
    }
    return supplier;
}

// The entry moves on to its next value in the period; it ends with the last one.
void advance(ExportEntry& e)
{
    // Values is never empty, so the first call reaches at least index 1 and a one-value entry ends
    // immediately.
    if (++e.Next == e.Values.size())
        e.Active = false;
}

// The value an entry stands at: the next one to be written, or, once it has written all, the value that
// follows its last one in the chain (that one itself at the chain's end).
PTrackValue standing(const ExportEntry& e)
{
    if (e.Active)
        return e.current();
    const PTrackValue last = e.Values.back();
    return last->NextValue ? last->NextValue : last;
}

QString general(double v, int precision) { return FloatToStrF(v, TFloatFormat::General, precision, 0); }

// Header and rows both walk this order, which keeps each cell under the right heading.
const uint8_t ColumnOrder[] = {ExportColumnAverage, ExportColumnMinimum, ExportColumnMaximum, ExportColumnError};

QString columnName(uint8_t column)
{
    switch (column) {
    case ExportColumnAverage: return Translate(QStringLiteral("AVG"));
    case ExportColumnMinimum: return Translate(QStringLiteral("MIN"));
    case ExportColumnMaximum: return Translate(QStringLiteral("MAX"));
    // Every flag other than the first three is named as the error column.
    default: return Translate(QStringLiteral("ERROR"));
    }
}

QString columnValue(uint8_t column, const TResult& r)
{
    switch (column) {
    case ExportColumnAverage:
        // A value below the detection limit carries a deviation of exactly -1.
        return (r.Deviation == -1 ? QStringLiteral("<") : QString()) + general(r.MeanValue, 8);
    case ExportColumnMinimum: return general(r.Minimum, 8);
    case ExportColumnMaximum: return general(r.Maximum, 8);
    default: return general(r.Deviation, 8);
    }
}

// Regional decimal commas would split the coordinate triple.
QString coordinate(double v, int precision)
{
    QString text = general(v, precision);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return text;
}

} // namespace

uint8_t ExportColumnMask(uint8_t LineStyle)
{
    switch (LineStyle) {
    case 2: return ExportColumnAverage | ExportColumnError;
    case 3: return ExportColumnAverage | ExportColumnMinimum | ExportColumnMaximum;
    default: return ExportColumnAverage;
    }
}

QStringList TracksTextLines(PTrack TrackList, TDateTime StartTime, TDateTime EndTime, bool WithPosition,
                            TDateTime CreationTime)
{
    QStringList lines;
    lines << Translate(QStringLiteral("Created at")) + QLatin1Char(' ') + DateTimeToStr(CreationTime);
    lines << Translate(QStringLiteral("Data from")) + QLatin1Char(' ') + DateTimeToStr(StartTime) + QLatin1Char(' ')
                 + Translate(QStringLiteral("to")) + QLatin1Char(' ') + DateTimeToStr(EndTime);
    lines << QString();

    std::vector<ExportEntry> entries = takingPart(TrackList, StartTime, EndTime);

    QStringList origin, name, quantity, unit;
    if (WithPosition) {
        origin << QString() << QString() << QString();
        // With a position the table has three leading columns; "GPS" heads the latitude column and
        // the longitude column's name cell stays empty.
        name << Translate(QStringLiteral("Time stamp")) << Translate(QStringLiteral("GPS")) << QString();
        quantity << QString() << Translate(QStringLiteral("Latitude")) << Translate(QStringLiteral("Longitude"));
        unit << QString()
             << QStringLiteral("+/-(") + Translate(QStringLiteral("N")) + QLatin1Char('/') + Translate(QStringLiteral("S"))
                    + QStringLiteral(")90°")
             << QStringLiteral("+/-(") + Translate(QStringLiteral("E")) + QLatin1Char('/') + Translate(QStringLiteral("W"))
                    + QStringLiteral(")180°");
    } else {
        origin << QString();
        name << Translate(QStringLiteral("Time stamp"));
        quantity << QString();
        unit << QString();
    }
    for (const ExportEntry& e : entries) {
        bool first = true;
        for (uint8_t column : ColumnOrder) {
            if (!(e.Columns & column))
                continue;
            // The origin is written only above a track's first column, so it spans its group.
            origin << (first ? e.Track->TrackOrigin : QString());
            first = false;
            name << e.Track->TrackValue;
            quantity << columnName(column);
            // The error column is in percent, all others in the track's unit.
            unit << (column == ExportColumnError ? Translate(QStringLiteral("%")) : e.Track->TrackUnit);
        }
    }
    lines << origin.join(Tab) << name.join(Tab) << quantity.join(Tab) << unit.join(Tab);

    // Its value is irrelevant: nextRow overwrites it before returning a supplier.
    TDateTime t = 0;
    // Example: A with values at 1 and 3, B at 2 and 3 give rows 1 (A only), 2 (B only) and 3
    // (both, position taken from B).
    for (int supplier; (supplier = nextRow(entries, t)) >= 0;) {
        QStringList row;
        row << DateTimeToStr(t);
        if (WithPosition) {
            const TGlobalPosition& p = entries[size_t(supplier)].current()->GlobalPosition;
            // Coordinates come only with GPS_Status 1; otherwise two empty cells keep the columns
            // aligned.
            if (p.GPS_Status == 1)
                row << FloatToStrF(p.Lattitude, TFloatFormat::Fixed, 9, 6) << FloatToStrF(p.Longitude, TFloatFormat::Fixed, 9, 6);
            else
                row << QString() << QString();
        }
        for (ExportEntry& e : entries) {
            // Entries without a value at t still emit one empty cell per column so every row
            // matches the header width.
            const bool here = e.Active && e.current()->TimeStamp == t;
            for (uint8_t column : ColumnOrder)
                if (e.Columns & column)
                    row << (here ? columnValue(column, e.current()->Result) : QString());
            if (here)
                advance(e);
        }
        lines << row.join(Tab);
    }
    return lines;
}

void ExportTracksText(PTrack TrackList, TDateTime StartTime, TDateTime EndTime, const QString& FileName,
                      bool WithPosition, uint8_t& ErrorCode, TDateTime CreationTime)
{
    // Failures are reported by the exception from SaveExportLines, not through ErrorCode.
    Q_UNUSED(ErrorCode);
    SaveExportLines(TracksTextLines(TrackList, StartTime, EndTime, WithPosition, CreationTime), FileName);
}

void ExportBasicDataText(const TZEMT_ModuleID& ModuleID, const TComponentInformation& ComponentInfo,
                         PTrack SelectedTrack, TDateTime StartTime, TDateTime EndTime, const QString& FileName,
                         uint8_t& ErrorCode)
{
    if (ComponentInfo.ComponentType != ctSPEC64) {
        // Any component type other than ctSPEC64 sets ErrorCode 26 and writes no file.
        ErrorCode = 26;
        return;
    }
    // The spectrum export begins strictly after the time it is given; the next smaller double lies
    // below StartTime with no time stamp between, so a value exactly at StartTime is written as well.
    ExportSpectrumText(ModuleID, ComponentInfo, SelectedTrack, std::nextafter(StartTime, -INFINITY), EndTime,
                       FileName, ErrorCode);
}

QString KmlColorOfClass(int ColorClass)
{
    static const char* const colors[] = {"ffffff00", "ff00ff00", "ff00ff66", "ff00ff99", "ff00ffcc",
                                         "ff00ffff", "ff00ccff", "ff0000ff", "ffcc00ff", "ffff00ff"};
    // Classes outside 0 to 9 fall back to a fixed colour string.
    if (ColorClass < 0 || ColorClass > 9)
        return QStringLiteral("ffffffff");
    return QLatin1String(colors[ColorClass]);
}

int KmlColorClass(double Mean, double TotalMinimum, double TotalMaximum)
{
    // Equal totals give class 0 and avoid a division by zero.
    if (TotalMaximum == TotalMinimum)
        return 0;
    // Linear mapping onto 0..9: with totals 0 and 90, mean 45 gives trunc(4.5) = 4, mean 90 gives
    // 9, and means outside the range clamp to 0 or 9.
    const double scale = 9 / (TotalMaximum - TotalMinimum);
    const double k = std::trunc((Mean - TotalMinimum) * scale);
    if (!(k > 0))
        return 0; // also not-a-number
    return k >= 9 ? 9 : int(k);
}

QString KmlText(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    const QChar replacement(0xFFFD);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        const char16_t u = c.unicode();
        // A well-formed surrogate pair is copied unchanged as one character.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            out += c;
            out += Text[++i];
            continue;
        }
        // Lone surrogates, U+FFFE, U+FFFF and control characters other than tab, LF and CR are not
        // allowed in XML 1.0 and become U+FFFD.
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != '\t' && u != '\n' && u != '\r')) {
            out += replacement;
            continue;
        }
        switch (u) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

QStringList KmlLines(PTrack TrackList, PTrack SelectedTrack, TDateTime StartTime, TDateTime EndTime)
{
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    lines << QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">");
    lines << QStringLiteral("<Document>");
    lines << QStringLiteral("<name></name>");
    for (int i = 0; i <= 9; ++i)
        lines << QStringLiteral("<Style id=\"Color%1\"><IconStyle><color>%2</color><Icon><href>%3</href></Icon>"
                                "</IconStyle></Style>")
                     .arg(i)
                     .arg(KmlColorOfClass(i), KmlIconAddress);
    // Without a selected track the description holds only the separator.
    const QString origin = SelectedTrack ? SelectedTrack->TrackOrigin : QString();
    const QString quantity = SelectedTrack ? SelectedTrack->TrackValue : QString();
    lines << QStringLiteral("<description>") + KmlText(origin) + QStringLiteral(", ") + KmlText(quantity)
                 + QStringLiteral("</description>");

    std::vector<ExportEntry> entries = takingPart(TrackList, StartTime, EndTime);
    // The entry of the selected track: its values give the colour and the name of a placemark.
    int selected = -1;
    // Entries are matched by TrackIndex; if the selected track is not taking part, selected stays
    // -1, and every placemark then gets class 0 and an empty name.
    for (size_t i = 0; i < entries.size() && SelectedTrack; ++i)
        if (entries[i].Track->TrackIndex == SelectedTrack->TrackIndex) {
            selected = int(i);
            break;
        }

    TDateTime t = 0;
    for (int supplier; (supplier = nextRow(entries, t)) >= 0;) {
        const TGlobalPosition position = entries[size_t(supplier)].current()->GlobalPosition;
        // Computed before the loop below advances entries: when the selected track has a value at
        // t this is that value, otherwise the value it stands at next.
        const int colorClass =
            selected < 0 ? 0
                         : KmlColorClass(standing(entries[size_t(selected)])->Result.MeanValue,
                                         SelectedTrack->TotalMinimum, SelectedTrack->TotalMaximum);
        QString name;
        // The description is the time followed by one CR-separated "quantity: value unit" line per
        // value at t.
        QString description = KmlText(DateTimeToStr(t)) + QLatin1Char('\r');
        for (size_t i = 0; i < entries.size(); ++i) {
            ExportEntry& e = entries[i];
            if (!e.Active || e.current()->TimeStamp != t)
                continue;
            const TResult& r = e.current()->Result;
            QString value = KmlText(general(r.MeanValue, 5) + QLatin1Char(' ') + e.Track->TrackUnit);
            // A deviation of -1 marks a value below the detection limit, shown with a translated
            // "below " prefix.
            if (r.Deviation == -1)
                value = KmlText(Translate(QStringLiteral("below "))) + value;
            description += QLatin1Char('\r') + KmlText(e.Track->TrackValue) + QStringLiteral(": ") + value;
            if (int(i) == selected)
                name += value;
            // Entries advance before the GPS check, so a time without a position fix still
            // consumes its values; skipping that would make nextRow return the same time forever.
            advance(e);
        }
        // Times without GPS_Status 1 produce no placemark.
        if (position.GPS_Status != 1)
            continue;
        // KML coordinates are ordered longitude, latitude, altitude; coordinate() keeps the comma
        // as the only separator.
        lines << QStringLiteral("<Placemark><styleUrl>#Color") + QString::number(colorClass)
                     + QStringLiteral("</styleUrl><name>") + name + QStringLiteral("</name><description>") + description
                     + QStringLiteral(" </description> <Point> <coordinates> ") + coordinate(position.Longitude, 10)
                     + QLatin1Char(',') + coordinate(position.Lattitude, 10) + QLatin1Char(',')
                     + coordinate(position.Altitude, 4) + QStringLiteral(" </coordinates> </Point> </Placemark> ");
    }
    lines << QStringLiteral("</Document>") << QStringLiteral("</kml>");
    return lines;
}

void CreateKmlFile(PTrack TrackList, PTrack SelectedTrack, TDateTime StartTime, TDateTime EndTime,
                   const QString& DataFileName, uint8_t& Error)
{
    // Errors surface as the exception from SaveExportLines; Error is left untouched.
    Q_UNUSED(Error);
    SaveExportLines(KmlLines(TrackList, SelectedTrack, StartTime, EndTime), DataFileName);
}

void SaveExportLines(const QStringList& Lines, const QString& FileName)
{
    // UTF-8 byte order mark, then every line, the last included, ends in CR LF.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : Lines)
        bytes += line.toUtf8() + "\r\n";
    const TWholeFileResult written = WriteWholeFile(FileName, bytes);
    // On failure the message names the absolute path and the reason WriteWholeFile reports.
    if (!written)
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2")
                              .arg(QFileInfo(FileName).absoluteFilePath(), written.Reason));
}
