#include "ZEMT_Library.h"

#include "AnsiCodePage.h"
#include "Exceptions.h"
#include "Format.h"

#include <QFile>
#include <QStringList>

#include <cmath>
#include <limits>

namespace ZEMT_Library {

namespace {

constexpr uint8_t LittleEndian = 1;
constexpr int NameBytes = 5;
// A library line longer than this is cut: the three fields that count come first.
constexpr qsizetype MaxLineLength = 65536;

int slotStart(int k) { return 4 + PeakSlotSize * k; }

// The next line of Device without its end (CR LF, LF or CR); false at the end of the device.
bool nextLine(QIODevice& Device, QByteArray& Line)
{
    Line.clear();
    bool any = false;
    char c = 0;
    while (Device.getChar(&c)) {
        any = true;
        if (c == '\n')
            return true;
        if (c == '\r') {
            char next = 0;
            if (Device.peek(&next, 1) == 1 && next == '\n')
                Device.getChar(&next);
            return true;
        }
        if (Line.size() < MaxLineLength)
            Line += c;
    }
    return any;
}

// A number field, or -1 when it is missing or not a number. Libraries are written by hand and handed
// round between computers: a point and a comma are both read as the separator, whatever the format
// record says.
double numberField(const QStringList& Fields, int Index)
{
    if (Index >= Fields.size())
        return -1;
    return DecimalNumber(Fields[Index]).value_or(-1);
}

} // namespace

QByteArray EncodePeakList(const TZEMTPeakList& List)
{
    std::array<uint8_t, PeakListFileSize> b{};
    b[0] = List.Size;
    b[1] = List.Mode;
    for (int k = 0; k < MaxPeakListSize; ++k) {
        const TZEMTPeak& peak = List.Peak[size_t(k)];
        const int q = slotStart(k);
        const QByteArray name = ToAnsi(peak.Name).left(NameBytes);
        b[size_t(q)] = uint8_t(name.size());
        for (int i = 0; i < name.size(); ++i)
            b[size_t(q + 1 + i)] = uint8_t(name[i]);
        PutWord(b, uint16_t(q + 6), LittleEndian, peak.Energy);
        PutSingle(b, uint16_t(q + 8), LittleEndian, peak.Probability);
        PutSingle(b, uint16_t(q + 12), LittleEndian, peak.Extra);
    }
    return QByteArray(reinterpret_cast<const char*>(b.data()), PeakListFileSize);
}

bool DecodePeakList(TByteSpan Bytes, TZEMTPeakList& List)
{
    if (Bytes.size() < size_t(PeakListFileSize))
        return false;
    TZEMTPeakList out;
    out.Size = Bytes[0] > MaxPeakListSize ? 0 : Bytes[0];
    out.Mode = Bytes[1];
    for (int k = 0; k < MaxPeakListSize; ++k) {
        TZEMTPeak& peak = out.Peak[size_t(k)];
        const int q = slotStart(k);
        const int length = std::min<int>(Bytes[size_t(q)], NameBytes);
        peak.Name = FromAnsi(reinterpret_cast<const char*>(Bytes.data()) + q + 1, length);
        peak.Energy = GetWord(Bytes, uint16_t(q + 6), LittleEndian);
        peak.Probability = GetSingle(Bytes, uint16_t(q + 8), LittleEndian);
        peak.Extra = GetSingle(Bytes, uint16_t(q + 12), LittleEndian);
    }
    List = out;
    return true;
}

void LoadPeakListFile(const QString& FileName, TZEMTPeakList& List)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("I/O error: cannot open %1: %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.read(PeakListFileSize);
    const TByteSpan span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (!DecodePeakList(span, List))
        throw EInOutError(QStringLiteral("I/O error: read beyond end of file %1").arg(FileName));
}

TWholeFileResult SavePeakListFile(const QString& FileName, const TZEMTPeakList& List)
{
    return WriteWholeFile(FileName, EncodePeakList(List));
}

void ReadNuclideLibrary(QIODevice& Device, TNuclideList& List)
{
    TNuclideList out;
    QByteArray line;
    while (out.Size < MaxLibraryEntries && nextLine(Device, line)) {
        const QStringList fields = FromAnsi(line).split(QLatin1Char('\t'));
        const QString name = fields[0].left(NameBytes);
        const double energy = numberField(fields, 1);
        double probability = numberField(fields, 2);
        if (std::fabs(probability) > std::numeric_limits<float>::max())
            probability = -1; // no single holds it: not a number for this file
        // Round half to even; an energy beyond any whole number counts as not a number.
        const double rounded = std::fabs(energy) < 9.0e18 ? std::nearbyint(energy) : -1;
        if (name.isEmpty() || rounded == -1 || probability == -1)
            continue;
        TZEMTPeak& peak = out.Peak[size_t(out.Size++)];
        peak.Name = name;
        peak.Energy = uint16_t(int64_t(rounded)); // kept in 16 bits, as the record holds it
        peak.Probability = float(probability);
        peak.Extra = 0;
    }
    List = out;
}

bool LoadNuclideLibrary(const QString& FileName, TNuclideList& List)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ReadNuclideLibrary(file, List);
    return true;
}

QString PeakListText(const TZEMTPeak& Peak, const QString& KeV)
{
    return Peak.Name + QStringLiteral(" - (") + QString::number(Peak.Energy) + KeV + QLatin1Char(')');
}

} // namespace ZEMT_Library
