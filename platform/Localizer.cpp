#include "Localizer.h"

#include <QFile>
#include <QStringDecoder>

#include <memory>
#include <optional>

// Catalog file format ("languages_tGtStQ.i18n")
// ---------------------------------------------
// UTF-8 text (a leading byte order mark is allowed), one record per line, LF or CR LF line ends.
// Blank lines and lines starting with '#' are ignored. Fields are separated by a tab.
//
//   cultures <TAB> en-US <TAB> de-DE ...
//   <domain> <TAB> <English text> <TAB> <text in culture 0> <TAB> <text in culture 1> ...
//
// The first record must be the "cultures" header: the keyword followed by at least one culture name,
// none of them empty. Every later record is an entry. The domain is a form name, "*" for the texts all
// forms share, or empty for texts translated without a domain. An entry may give fewer translations
// than there are cultures; a missing or empty translation leaves the text in English for that culture.
// A later entry for the same domain and text replaces an earlier one.
//
// Inside a field a backslash starts an escape: \t tab, \n line feed, \r carriage return, \\ backslash.
//
// The file comes from outside, so a record that does not fit is skipped and the rest still loads:
// invalid UTF-8, an unknown escape or a trailing backslash, an entry with no English text or with more
// translations than cultures. Only a missing, oversized or unreadable file, or one without a valid
// header, fails the whole load.

namespace {

constexpr qint64 maxCatalogBytes = 64 * 1024 * 1024;

std::unique_ptr<Localizer>& sharedStorage()
{
    static std::unique_ptr<Localizer> instance;
    return instance;
}

QString key(const QString& domain, const QString& text) { return domain + QChar(0x1f) + text; }

// Undoes the escapes of one field; nothing when the field holds a bad escape.
std::optional<QString> unescape(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        QChar c = field[i];
        if (c != QLatin1Char('\\')) {
            out.append(c);
            continue;
        }
        if (++i >= field.size())
            return std::nullopt;
        switch (field[i].unicode()) {
        case 't': out.append(QLatin1Char('\t')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        default: return std::nullopt;
        }
    }
    return out;
}

// Splits one line into unescaped fields; nothing when the line is not valid UTF-8 or holds a bad escape.
std::optional<QStringList> fields(QByteArrayView line)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(line);
    if (decoder.hasError())
        return std::nullopt;
    QStringList out;
    for (QStringView raw : QStringView(text).split(QLatin1Char('\t'))) {
        auto f = unescape(raw);
        if (!f)
            return std::nullopt;
        out.append(*f);
    }
    return out;
}

} // namespace

Localizer* Localizer::shared() { return sharedStorage().get(); }

Localizer& Localizer::createShared()
{
    if (!sharedStorage())
        sharedStorage() = std::make_unique<Localizer>();
    return *sharedStorage();
}

void Localizer::destroyShared() { sharedStorage().reset(); }

bool Localizer::load(const QString& path)
{
    m_cultures.clear();
    m_entries.clear();
    m_current = 0;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxCatalogBytes)
        return false;
    // Read in pieces: a read of the whole limit at once would reserve it for every catalog, and a path
    // that is not a plain file may report no size at all.
    QByteArray content;
    while (!file.atEnd()) {
        const QByteArray piece = file.read(64 * 1024);
        if (piece.isEmpty() || content.size() + piece.size() > maxCatalogBytes)
            break;
        content += piece;
    }
    if (file.error() != QFileDevice::NoError || !file.atEnd())
        return false;

    QByteArrayView rest(content);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);

    QStringList cultures;
    QHash<QString, QStringList> entries;
    bool haveHeader = false;
    while (!rest.isEmpty()) {
        qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;

        auto record = fields(line);
        if (!haveHeader) {
            // Without a readable header no column can be trusted: the whole catalog is refused.
            if (!record || record->size() < 2 || record->first() != QLatin1String("cultures"))
                return false;
            record->removeFirst();
            for (const QString& culture : *record)
                if (culture.isEmpty())
                    return false;
            cultures = *record;
            haveHeader = true;
            continue;
        }

        if (!record || record->size() < 2 || record->size() > cultures.size() + 2 || record->at(1).isEmpty())
            continue;
        const QString k = key(record->at(0), record->at(1));
        entries.insert(k, record->sliced(2));
    }
    if (!haveHeader)
        return false;

    m_cultures = cultures;
    m_entries = entries;
    return true;
}

void Localizer::setCurrentCultureIndex(int index)
{
    if (index >= 0 && index < m_cultures.size())
        m_current = index;
}

QString Localizer::translate(const QString& text, const QString& domain) const
{
    if (m_entries.isEmpty() || m_current < 0 || m_current >= m_cultures.size())
        return text;
    auto it = m_entries.constFind(key(domain, text));
    if (it != m_entries.constEnd() && m_current < it->size() && !it->at(m_current).isEmpty())
        return it->at(m_current);
    return text;
}

QString Translate(const QString& text, const QString& domain)
{
    Localizer* l = Localizer::shared();
    return l ? l->translate(text, domain) : text;
}
