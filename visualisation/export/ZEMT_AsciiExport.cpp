#include "ZEMT_AsciiExport.h"

#include "Exceptions.h"
#include "Format.h"
#include "Localizer.h"
#include "SPEC_DataExport.h"
#include "WholeFile.h"

#include <QFileInfo>
#include <cmath>
#include <vector>

const QString KmlIconAddress = QStringLiteral("http://maps.google.com/mapfiles/kml/paddle/wht-blank.png");

namespace {

const QChar Tab = QLatin1Char('\t');

// One taking-part track of an export: the value to be written next and what the table shows of it.
struct ExportEntry {
    PTrack Track = nullptr;
    PTrackValue Current = nullptr;
    bool Active = true;
    uint8_t Columns = 0;
};

// The first value at or after Time. (A search for the first value strictly after the period's start
// would drop the value standing exactly at it, which the diagram draws.)
PTrackValue firstValueFrom(PTrack track, TDateTime time)
{
    for (PTrackValue v = track->FirstValuePtr; v; v = v->NextValue)
        if (v->TimeStamp >= time)
            return v;
    return nullptr;
}

// The visible tracks with a value in the period, in list order, at most MaxExportTracks.
std::vector<ExportEntry> takingPart(PTrack trackList, TDateTime startTime, TDateTime endTime)
{
    std::vector<ExportEntry> entries;
    for (PTrack track = trackList; track && entries.size() < size_t(MaxExportTracks); track = track->NextTrackPtr) {
        if (!track->Visible)
            continue;
        const PTrackValue first = firstValueFrom(track, startTime);
        if (!first || !(first->TimeStamp < endTime))
            continue;
        entries.push_back({track, first, true, ExportColumnMask(track->Style.LineStyle)});
    }
    return entries;
}

// The earliest current time stamp of the active entries not later than EndTime, and the entry that
// supplied it (the last one in list order when several share it); -1 when none is left.
int nextRow(const std::vector<ExportEntry>& entries, TDateTime endTime, TDateTime& t)
{
    int supplier = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ExportEntry& e = entries[i];
        if (!e.Active || !(e.Current->TimeStamp <= endTime))
            continue;
        if (supplier < 0 || e.Current->TimeStamp <= t) {
            t = e.Current->TimeStamp;
            supplier = int(i);
        }
    }
    return supplier;
}

// The entry moves on to its next value; it ends with its chain or past EndTime.
void advance(ExportEntry& e, TDateTime endTime)
{
    const PTrackValue next = e.Current->NextValue;
    if (!next) {
        e.Active = false;
        return;
    }
    e.Current = next;
    if (next->TimeStamp > endTime)
        e.Active = false;
}

QString general(double v, int precision) { return FloatToStrF(v, TFloatFormat::General, precision, 0); }

const uint8_t ColumnOrder[] = {ExportColumnAverage, ExportColumnMinimum, ExportColumnMaximum, ExportColumnError};

QString columnName(uint8_t column)
{
    switch (column) {
    case ExportColumnAverage: return Translate(QStringLiteral("AVG"));
    case ExportColumnMinimum: return Translate(QStringLiteral("MIN"));
    case ExportColumnMaximum: return Translate(QStringLiteral("MAX"));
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
            origin << (first ? e.Track->TrackOrigin : QString());
            first = false;
            name << e.Track->TrackValue;
            quantity << columnName(column);
            unit << (column == ExportColumnError ? Translate(QStringLiteral("%")) : e.Track->TrackUnit);
        }
    }
    lines << origin.join(Tab) << name.join(Tab) << quantity.join(Tab) << unit.join(Tab);

    TDateTime t = 0;
    for (int supplier; (supplier = nextRow(entries, EndTime, t)) >= 0;) {
        QStringList row;
        row << DateTimeToStr(t);
        if (WithPosition) {
            const TGlobalPosition& p = entries[size_t(supplier)].Current->GlobalPosition;
            if (p.GPS_Status == 1)
                row << FloatToStrF(p.Lattitude, TFloatFormat::Fixed, 9, 6) << FloatToStrF(p.Longitude, TFloatFormat::Fixed, 9, 6);
            else
                row << QString() << QString();
        }
        for (ExportEntry& e : entries) {
            const bool here = e.Active && e.Current->TimeStamp == t;
            for (uint8_t column : ColumnOrder)
                if (e.Columns & column)
                    row << (here ? columnValue(column, e.Current->Result) : QString());
            if (here)
                advance(e, EndTime);
        }
        lines << row.join(Tab);
    }
    return lines;
}

void ExportTracksText(PTrack TrackList, TDateTime StartTime, TDateTime EndTime, const QString& FileName,
                      bool WithPosition, uint8_t& ErrorCode, TDateTime CreationTime)
{
    Q_UNUSED(ErrorCode);
    SaveExportLines(TracksTextLines(TrackList, StartTime, EndTime, WithPosition, CreationTime), FileName);
}

void ExportBasicDataText(const TZEMT_ModuleID& ModuleID, const TComponentInformation& ComponentInfo,
                         PTrack SelectedTrack, TDateTime StartTime, TDateTime EndTime, const QString& FileName,
                         uint8_t& ErrorCode)
{
    if (ComponentInfo.ComponentType != ctSPEC64) {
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
    if (ColorClass < 0 || ColorClass > 9)
        return QStringLiteral("ffffffff");
    return QLatin1String(colors[ColorClass]);
}

int KmlColorClass(double Mean, double TotalMinimum, double TotalMaximum)
{
    if (TotalMaximum == TotalMinimum)
        return 0;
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
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            out += c;
            out += Text[++i];
            continue;
        }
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
    const QString origin = SelectedTrack ? SelectedTrack->TrackOrigin : QString();
    const QString quantity = SelectedTrack ? SelectedTrack->TrackValue : QString();
    lines << QStringLiteral("<description>") + KmlText(origin) + QStringLiteral(", ") + KmlText(quantity)
                 + QStringLiteral("</description>");

    std::vector<ExportEntry> entries = takingPart(TrackList, StartTime, EndTime);
    // The entry of the selected track: its values give the colour and the name of a placemark.
    int selected = -1;
    for (size_t i = 0; i < entries.size() && SelectedTrack; ++i)
        if (entries[i].Track->TrackIndex == SelectedTrack->TrackIndex) {
            selected = int(i);
            break;
        }

    TDateTime t = 0;
    for (int supplier; (supplier = nextRow(entries, EndTime, t)) >= 0;) {
        const TGlobalPosition position = entries[size_t(supplier)].Current->GlobalPosition;
        const int colorClass =
            selected < 0 ? 0
                         : KmlColorClass(entries[size_t(selected)].Current->Result.MeanValue,
                                         SelectedTrack->TotalMinimum, SelectedTrack->TotalMaximum);
        QString name;
        QString description = KmlText(DateTimeToStr(t)) + QLatin1Char('\r');
        for (size_t i = 0; i < entries.size(); ++i) {
            ExportEntry& e = entries[i];
            if (!e.Active || e.Current->TimeStamp != t)
                continue;
            const TResult& r = e.Current->Result;
            QString value = KmlText(general(r.MeanValue, 5) + QLatin1Char(' ') + e.Track->TrackUnit);
            if (r.Deviation == -1)
                value = KmlText(Translate(QStringLiteral("below "))) + value;
            description += QLatin1Char('\r') + KmlText(e.Track->TrackValue) + QStringLiteral(": ") + value;
            if (int(i) == selected)
                name += value;
            advance(e, EndTime);
        }
        if (position.GPS_Status != 1)
            continue;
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
    Q_UNUSED(Error);
    SaveExportLines(KmlLines(TrackList, SelectedTrack, StartTime, EndTime), DataFileName);
}

void SaveExportLines(const QStringList& Lines, const QString& FileName)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : Lines)
        bytes += line.toUtf8() + "\r\n";
    const TWholeFileResult written = WriteWholeFile(FileName, bytes);
    if (!written)
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2")
                              .arg(QFileInfo(FileName).absoluteFilePath(), written.Reason));
}
