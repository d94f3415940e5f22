/*
 * Keeps an INI file as a list of its lines, each tagged as a section header, a key line or other
 * text, so that a write changes one line and leaves the rest as read. The constructor fills the
 * list through parse. Reads find the first matching section, then the first matching key before
 * the next header. Each write edits the list and then rewrites the whole file through save. The
 * free functions turn integers, floats, dates and times to and from text in the format settings,
 * and the typed reads and writes go through them.
 */
#include "IniFile.h"

#include "Format.h"
#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace {

// Section and key names match without regard to case, so "[Main]" is found when "main" is asked
// for.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Keeps only the text before the first NUL; text without one comes back whole.
QString cutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

} // namespace

IniFile::IniFile(const QString& fileName)
    : m_fileName(fileName)
{
    // A file that is missing or cannot be opened leaves the list empty, so every read gives its
    // default.
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        parse(file.readAll());
}

void IniFile::parse(const QByteArray& data)
{
    m_lines.clear();
    QByteArray bytes = data;
    // Every leading byte order mark is dropped, not only the first, and serialise writes none
    // back.
    while (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);
    qsizetype start = 0;
    const qsizetype n = text.size();
    // The text is split at CR, LF or a CR LF pair, and a final line break adds no empty line:
    // "a\r\n" gives one line, and "a\n\n" gives two, the second empty.
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        Line line;
        line.text = text.mid(start, end - start);
        const QString trimmed = line.text.trimmed();
        // A header's name runs from after "[" to the first "]", or to the end of the line when
        // there is none. Anything after "]" is ignored, so "[Main] x" names the section "Main".
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            line.kind = Line::Header;
            line.section = cutAtNul(trimmed.mid(1, close < 0 ? -1 : close - 1)).trimmed();
        } else if (!trimmed.startsWith(QLatin1Char(';'))) {
            // With eq > 0, a line starting with "=" stays Other. The key ends at the first "=", so
            // a value may itself hold "=". A key left empty by the cut at a NUL (a line starting
            // with NUL) also falls back to Other.
            const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
            if (eq > 0) {
                line.kind = Line::Key;
                line.key = cutAtNul(trimmed.left(eq)).trimmed();
                line.value = cutAtNul(trimmed.mid(eq + 1)).trimmed();
                if (line.key.isEmpty())
                    line.kind = Line::Other;
            }
        }
        // Every line is kept, comments and blank lines included, so serialise gives the text back
        // with only its line ends changed.
        m_lines.push_back(std::move(line));
        // A CR followed directly by LF is one line end; without this skip the LF would start an
        // extra empty line.
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
}

QByteArray IniFile::serialise() const
{
    QByteArray out;
    for (const Line& line : m_lines) {
        out += line.text.toUtf8();
        // Every line, the last included, ends in CR LF, whatever ending it had when read.
        out += "\r\n";
    }
    return out;
}

int IniFile::findSection(const QString& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Header && sameName(m_lines[i].section, section))
            return int(i);
    return -1;
}

int IniFile::findKey(const QString& section, const QString& name) const
{
    const int header = findSection(section);
    if (header < 0)
        return -1;
    // Only the lines up to the next header are searched, so a key in a later section of the same
    // name is never found.
    for (size_t i = size_t(header) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Header)
            break;
        if (m_lines[i].kind == Line::Key && sameName(m_lines[i].key, name))
            return int(i);
    }
    return -1;
}

bool IniFile::sectionExists(const QString& section) const
{
    // A header without key lines does not count here, though sections() lists it.
    return !keys(section).isEmpty();
}

bool IniFile::valueExists(const QString& section, const QString& name) const
{
    return findKey(section, name) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList result;
    // A name repeated in another spelling is listed once, in the spelling met first.
    for (const Line& line : m_lines)
        if (line.kind == Line::Header && !result.contains(line.section, Qt::CaseInsensitive))
            result << line.section;
    return result;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList result;
    const int header = findSection(section);
    if (header < 0)
        return result;
    for (size_t i = size_t(header) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Line::Header)
            break;
        if (m_lines[i].kind == Line::Key && !result.contains(m_lines[i].key, Qt::CaseInsensitive))
            result << m_lines[i].key;
    }
    return result;
}

QString IniFile::readString(const QString& section, const QString& name, const QString& defaultValue) const
{
    const int i = findKey(section, name);
    return i < 0 ? defaultValue : m_lines[size_t(i)].value;
}

qint32 IniFile::readInteger(const QString& section, const QString& name, qint32 defaultValue) const
{
    qint32 value = 0;
    // An empty default makes a missing key fail the conversion, so a missing key and unreadable
    // text both give defaultValue.
    return IniTextToInteger(readString(section, name, QString()), value) ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& name, bool defaultValue) const
{
    // The default goes in as 1 or 0. Any other nonzero number, such as "2" or "$FF", reads as
    // true.
    return readInteger(section, name, defaultValue ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& name, double defaultValue) const
{
    double value = 0;
    return IniTextToFloat(readString(section, name, QString()), value) ? value : defaultValue;
}

TDateTime IniFile::readDate(const QString& section, const QString& name, TDateTime defaultValue) const
{
    TDateTime value = 0;
    return IniTextToDate(readString(section, name, QString()), value) ? value : defaultValue;
}

TDateTime IniFile::readTime(const QString& section, const QString& name, TDateTime defaultValue) const
{
    TDateTime value = 0;
    return IniTextToTime(readString(section, name, QString()), value) ? value : defaultValue;
}

TDateTime IniFile::readDateTime(const QString& section, const QString& name, TDateTime defaultValue) const
{
    TDateTime value = 0;
    return IniTextToDateTime(readString(section, name, QString()), value) ? value : defaultValue;
}

void IniFile::writeString(const QString& section, const QString& name, const QString& value)
{
    // A line break or NUL in a name or value would change the file's structure; the profile functions
    // cannot store them either.
    auto clean = [](QString text) {
        text = cutAtNul(text);
        text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text.trimmed();
    };
    const QString cleanSection = clean(section);
    const QString cleanName = clean(name);
    const QString cleanValue = clean(value);
    // A name holding "=" would be split at its first "=" when read back, and an empty name is
    // never read as a key, so both are refused before anything changes.
    if (cleanName.isEmpty() || cleanName.contains(QLatin1Char('=')))
        throw EIniFileError(QStringLiteral("Unable to write to %1").arg(m_fileName));

    Line line;
    line.kind = Line::Key;
    line.key = cleanName;
    line.value = cleanValue;
    line.text = cleanName + QLatin1Char('=') + cleanValue;

    const int existing = findKey(cleanSection, cleanName);
    if (existing >= 0) {
        // An existing key keeps its stored spelling. The whole line is rebuilt, so "Name = old"
        // becomes "Name=new".
        line.key = m_lines[size_t(existing)].key;
        line.text = line.key + QLatin1Char('=') + cleanValue;
        m_lines[size_t(existing)] = line;
    } else {
        const int header = findSection(cleanSection);
        if (header < 0) {
            // A blank line goes before a new section unless the list is empty or already ends in a
            // blank line.
            if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
                m_lines.push_back(Line{});
            Line head;
            head.kind = Line::Header;
            head.section = cleanSection;
            head.text = QLatin1Char('[') + cleanSection + QLatin1Char(']');
            m_lines.push_back(head);
            m_lines.push_back(line);
        } else {
            // The new key goes right after the last key line of the section, ahead of any comments
            // or blank lines that follow it. In a section with no keys, it goes right after the
            // header.
            size_t insertAt = size_t(header) + 1;
            for (size_t i = size_t(header) + 1; i < m_lines.size() && m_lines[i].kind != Line::Header; ++i)
                if (m_lines[i].kind == Line::Key)
                    insertAt = i + 1;
            m_lines.insert(m_lines.begin() + std::ptrdiff_t(insertAt), line);
        }
    }
    // Each write reaches the file at once; nothing waits for a later flush.
    save();
}

void IniFile::writeInteger(const QString& section, const QString& name, qint32 value)
{
    writeString(section, name, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& name, bool value)
{
    writeString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& name, double value)
{
    writeString(section, name, IniFloatToText(value));
}

void IniFile::writeDate(const QString& section, const QString& name, TDateTime value)
{
    writeString(section, name, IniDateToText(value));
}

void IniFile::writeTime(const QString& section, const QString& name, TDateTime value)
{
    writeString(section, name, IniTimeToText(value));
}

void IniFile::writeDateTime(const QString& section, const QString& name, TDateTime value)
{
    writeString(section, name, IniDateTimeToText(value));
}

void IniFile::save() const
{
    // The file is replaced through a temporary one, which would get past a write-protected file.
    const QFileInfo info(m_fileName);
    // A name that exists but is a folder, or is not writable, is refused with an empty reason,
    // because no write was tried.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        throw EIniFileError(QStringLiteral("Unable to write to %1").arg(m_fileName));
    const TWholeFileResult written = WriteWholeFile(m_fileName, serialise());
    if (!written)
        throw EIniFileError(QStringLiteral("Unable to write to %1").arg(m_fileName), written.Reason);
}

// ---- conversions in the program's format ----

bool IniTextToInteger(const QString& text, qint32& value)
{
    QString t = text.trimmed();
    bool negative = false;
    // Only one sign is taken, so "+-5" fails at the character check below.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    // Only one prefix is taken: "$0x1" keeps its "0x" and fails on the "x".
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    // Only ASCII digits pass, plus the letters a to f after a hex prefix, so blanks inside the
    // number and digits of other scripts are refused.
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 128) && !(base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))
            return false;
    bool ok = false;
    const qint64 magnitude = t.toLongLong(&ok, base);
    // More than 64 bits fail here, for example sixteen hex F digits.
    if (!ok)
        return false;
    const qint64 signedValue = negative ? -magnitude : magnitude;
    // Unsigned hex up to 0xFFFFFFFF maps to its 32-bit pattern: "$FFFFFFFF" gives -1, and
    // "0x80000000" gives -2147483648. Signed hex and decimal must fit qint32 itself: "-$10" gives
    // -16, while "2147483648" fails.
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFLL) {
        value = qint32(quint32(magnitude)); // hexadecimal text may give the bit pattern
        return true;
    }
    if (signedValue < std::numeric_limits<qint32>::min() || signedValue > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(signedValue);
    return true;
}

QString IniFloatToText(double value)
{
    // Fifteen significant digits in 'g' form, so very large or small values take an exponent. The
    // "." becomes the decimal separator, so 1.5 is written as "1,5" where the separator is ",".
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return text;
}

bool IniTextToFloat(const QString& text, double& value)
{
    QString t = text.trimmed();
    // Under a separator other than ".", text holding "." is refused rather than read in C form, so
    // "1.5" fails where "," is the separator.
    if (t.isEmpty() || (t.contains(QLatin1Char('.')) && FormatSettings().DecimalSeparator != QLatin1Char('.')))
        return false;
    t.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that does not parse, and values that are not finite, both fail, so the caller's default
    // stands.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

QString IniDateToText(TDateTime value)
{
    return DayNumberToQDate(value).toString(FormatSettings().ShortDateFormat);
}

QString IniTimeToText(TDateTime value)
{
    return DayNumberToQDateTime(value).time().toString(FormatSettings().LongTimeFormat);
}

QString IniDateTimeToText(TDateTime value)
{
    // The time is left out at midnight, as the run-time library writes it.
    const QDateTime dt = DayNumberToQDateTime(value);
    if (dt.time() == QTime(0, 0))
        return IniDateToText(value);
    return IniDateToText(value) + QLatin1Char(' ') + IniTimeToText(value);
}

bool IniTextToDate(const QString& text, TDateTime& value)
{
    const QDate date = QDate::fromString(text.trimmed(), FormatSettings().ShortDateFormat);
    if (!date.isValid())
        return false;
    value = QDateToDayNumber(date);
    return true;
}

bool IniTextToTime(const QString& text, TDateTime& value)
{
    const QTime time = QTime::fromString(text.trimmed(), FormatSettings().LongTimeFormat);
    if (!time.isValid())
        return false;
    value = time.msecsSinceStartOfDay() / MSecsPerDay;
    return true;
}

bool IniTextToDateTime(const QString& text, TDateTime& value)
{
    const QString t = text.trimmed();
    // Text with no space is a date alone, the form written at midnight. Otherwise the date is what
    // precedes the first space and the time what follows it.
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    TDateTime date = 0;
    if (space < 0)
        return IniTextToDate(t, value);
    TDateTime time = 0;
    if (!IniTextToDate(t.left(space), date) || !IniTextToTime(t.mid(space + 1), time))
        return false;
    // The time part moves away from zero along with the date's sign: date -1 with time part t
    // gives -1 - t.
    value = date >= 0 ? date + time : date - time;
    return true;
}
