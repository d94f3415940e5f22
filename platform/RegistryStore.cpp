/*
 * Keeps registry-style keys and values on disk: each key is a folder below a root folder, and a
 * key's values are one text file inside it. Registry remembers the open key both as a folder path
 * and as a backslash path. resolve walks a key path name by name, from the root or from the open
 * key, matching folders case-insensitively and creating missing ones when asked. Every value
 * access reloads that file into a RegistryValueTable; a write changes one entry and writes the
 * whole table back. Doubles and date-times are stored as 8-byte binary values.
 */
#include "RegistryStore.h"

#include "SpecialFolders.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <bit>
#include <cctype>
#include <cstdint>

namespace {

// The leading dot keeps this name out of the key namespace, since validKeyName rejects any name
// starting with ".".
const QString valuesFileName = QStringLiteral(".values");
// loadValues reads at most this many bytes, so only the first 4 MiB of a longer file are parsed.
constexpr qsizetype maxValueFileSize = 4 * 1024 * 1024;

// A leading dot also covers ".", ".." and ".values"; "/" and NUL cannot occur in a single folder
// name.
bool validKeyName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QChar(0));
}

// Empty parts are skipped, so "\\a\\\\b\\" yields [a, b]. Whether a path is absolute is decided in
// resolve, before the split.
QStringList splitKey(const QString& key)
{
    return key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The entry of Folder whose name matches Name case-insensitively, or empty.
QString findSubFolder(const QString& folder, const QString& name)
{
    // If two folders differ only in case, the first one listed wins.
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}

QByteArray doubleToBytes(double value)
{
    // For example, 1.0 has the bits 0x3FF0000000000000 and is stored as 00 00 00 00 00 00 F0 3F.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((bits >> (8 * i)) & 0xFF); // little-endian, as the registry keeps it
    return bytes;
}

// Expects at least 8 bytes; readDouble checks for exactly 8 before calling.
double bytesToDouble(const QByteArray& bytes)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t(std::uint8_t(bytes[i])) << (8 * i);
    return std::bit_cast<double>(bits);
}

} // namespace

// ---- value table ----

RegistryValueTable RegistryValueTable::parse(const QByteArray& data)
{
    RegistryValueTable table;
    const QList<QByteArray> lines = data.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line must look like "t:name=payload". For example, "d:Count=42" gives the name "Count"
        // and the integer 42; an empty name ("s:=x") is accepted.
        if (line.size() < 3 || line[1] != ':')
            continue;
        const qsizetype eq = line.indexOf('=', 2);
        if (eq < 0)
            continue;
        // toPercentEncoding escapes "=" in names, so the first "=" after the colon always ends the
        // name.
        const QString name = QUrl::fromPercentEncoding(line.mid(2, eq - 2));
        const QByteArray payload = line.mid(eq + 1);
        RegistryValue value;
        bool ok = true;
        switch (line[0]) {
        case 's':
            value.type = RegistryDataType::String;
            value.text = QUrl::fromPercentEncoding(payload);
            break;
        case 'd': {
            value.type = RegistryDataType::Integer;
            const qlonglong v = payload.toLongLong(&ok);
            // Values outside 32 bits are dropped, e.g. "d:x=3000000000", rather than wrapped.
            ok = ok && v >= INT32_MIN && v <= INT32_MAX;
            value.integer = qint32(v);
            break;
        }
        case 'b': {
            value.type = RegistryDataType::Binary;
            // An odd length or any non-hex character drops the line; an empty payload gives empty
            // bytes.
            if (payload.size() % 2 != 0)
                ok = false;
            for (char c : payload)
                if (!std::isxdigit(static_cast<unsigned char>(c)))
                    ok = false;
            if (ok)
                value.bytes = QByteArray::fromHex(payload);
            break;
        }
        default:
            ok = false;
        }
        // For duplicate names that differ only in case, the first line wins.
        if (ok && !table.entries.count(name.toLower()))
            table.entries[name.toLower()] = Entry{name, value};
    }
    return table;
}

QByteArray RegistryValueTable::serialise() const
{
    QByteArray out;
    // The map is ordered by lower-case name, so lines are written in that order, not in write
    // order.
    for (const auto& [lower, entry] : entries) {
        const QByteArray name = QUrl::toPercentEncoding(entry.name);
        switch (entry.value.type) {
        case RegistryDataType::String:
            out += "s:" + name + '=' + QUrl::toPercentEncoding(entry.value.text);
            break;
        case RegistryDataType::Integer:
            out += "d:" + name + '=' + QByteArray::number(entry.value.integer);
            break;
        case RegistryDataType::Binary:
            out += "b:" + name + '=' + entry.value.bytes.toHex();
            break;
        }
        out += '\n';
    }
    return out;
}

// ---- registry object ----

QString RegistryRootFolder(RegistryRoot root)
{
    if (root == RegistryRoot::LocalMachine)
        return SystemConfigFolder() + QStringLiteral("/zemt-registry/HKEY_LOCAL_MACHINE");
    return GetSpecialFolderPath(CSIDL_APPDATA) + QStringLiteral("/zemt-registry/HKEY_CURRENT_USER");
}

Registry::Registry(RegistryRoot root, bool readOnly)
    : m_root(root)
    , m_readOnly(readOnly)
{
}

void Registry::setRootKey(RegistryRoot root)
{
    // The open folder belongs to the old root, so it is dropped before the root changes.
    closeKey();
    m_root = root;
}

QString Registry::resolve(const QString& key, bool create, QString* logicalPath) const
{
    // With no key open, a relative path is taken from the root as well.
    const bool absolute = key.startsWith(QLatin1Char('\\')) || m_currentFolder.isEmpty();
    QString folder = absolute ? RegistryRootFolder(m_root) : m_currentFolder;
    QStringList path = absolute ? QStringList() : splitKey(m_currentPath);
    if (create) {
        if (m_readOnly)
            return QString();
        // Only the starting folder is made with mkpath; the keys below it are made one at a time
        // so that each name is validated and matched first.
        if (!QDir().mkpath(folder))
            return QString();
    } else if (!QFileInfo(folder).isDir()) {
        return QString();
    }
    for (const QString& name : splitKey(key)) {
        if (!validKeyName(name))
            return QString();
        QString next = findSubFolder(folder, name);
        if (next.isEmpty()) {
            if (!create)
                return QString();
            next = folder + QLatin1Char('/') + name;
            if (!QDir().mkdir(next))
                return QString();
        }
        // The on-disk folder name is used, so the logical path keeps the case the key was created
        // with, not the case the caller typed.
        path << QFileInfo(next).fileName();
        folder = next;
    }
    if (logicalPath)
        *logicalPath = path.join(QLatin1Char('\\'));
    return folder;
}

// On failure the previously open key stays open.
bool Registry::openKey(const QString& key, bool canCreate)
{
    QString logical;
    const QString folder = resolve(key, canCreate, &logical);
    if (folder.isEmpty())
        return false;
    m_currentFolder = folder;
    m_currentPath = logical;
    return true;
}

bool Registry::openKeyReadOnly(const QString& key)
{
    return openKey(key, false);
}

void Registry::closeKey()
{
    m_currentFolder.clear();
    m_currentPath.clear();
}

bool Registry::keyExists(const QString& key) const
{
    return !resolve(key, false, nullptr).isEmpty();
}

// Lists the open key's sub-keys, or the root's when none is open.
bool Registry::hasSubKeys() const
{
    return !keyNames().isEmpty();
}

QStringList Registry::keyNames() const
{
    const QString folder = m_currentFolder.isEmpty() ? RegistryRootFolder(m_root) : m_currentFolder;
    QStringList names;
    for (const QString& entry : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (validKeyName(entry))
            names << entry;
    return names;
}

bool Registry::deleteKey(const QString& key)
{
    // An empty path ("" or "\\") is refused, so the root itself cannot be deleted this way.
    if (m_readOnly || splitKey(key).isEmpty())
        return false;
    const QString folder = resolve(key, false, nullptr);
    if (folder.isEmpty())
        return false;
    // The open key itself or one above it cannot be deleted while it is open.
    if (!m_currentFolder.isEmpty() && (m_currentFolder == folder || m_currentFolder.startsWith(folder + QLatin1Char('/'))))
        return false;
    return QDir(folder).removeRecursively();
}

RegistryValueTable Registry::loadValues() const
{
    // No open key or no file both give an empty table, so reads then throw "Failed to get data"
    // and writes start afresh.
    if (m_currentFolder.isEmpty())
        return {};
    QFile file(m_currentFolder + QLatin1Char('/') + valuesFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return RegistryValueTable::parse(file.read(maxValueFileSize));
}

void Registry::storeValue(const QString& name, const RegistryValue& value)
{
    if (m_readOnly)
        throw ERegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
    if (m_currentFolder.isEmpty())
        throw ERegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
    // This is a read-modify-write: the new value replaces any entry of the same name in any case
    // or type, and takes the new spelling of the name.
    RegistryValueTable table = loadValues();
    table.entries[name.toLower()] = RegistryValueTable::Entry{name, value};
    // Whole or not at all: a full disk must not cut off the key's other values.
    if (!WriteWholeFile(m_currentFolder + QLatin1Char('/') + valuesFileName, table.serialise()))
        throw ERegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
}

// The table is loaded into the caller's holder so that the returned reference stays valid; callers
// copy the field out while their local holder lives.
const RegistryValue& Registry::fetch(const QString& name, RegistryDataType type, RegistryValueTable& holder) const
{
    holder = loadValues();
    const auto it = holder.entries.find(name.toLower());
    if (it == holder.entries.end())
        throw ERegistryError(QStringLiteral("Failed to get data for '%1'").arg(name));
    // There is no conversion between types, so an integer read as a string throws.
    if (it->second.value.type != type)
        throw ERegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return it->second.value;
}

bool Registry::valueExists(const QString& name) const
{
    // Each query rereads the values file from disk.
    return loadValues().entries.count(name.toLower()) > 0;
}

std::optional<RegistryDataType> Registry::dataType(const QString& name) const
{
    const RegistryValueTable table = loadValues();
    const auto it = table.entries.find(name.toLower());
    if (it == table.entries.end())
        return std::nullopt;
    return it->second.value.type;
}

QStringList Registry::valueNames() const
{
    QStringList names;
    for (const auto& [lower, entry] : loadValues().entries)
        names << entry.name;
    return names;
}

QString Registry::readString(const QString& name) const
{
    RegistryValueTable holder;
    const QString text = fetch(name, RegistryDataType::String, holder).text;
    // Text is cut at the first NUL, so "ab\0cd" is read as "ab".
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

qint32 Registry::readInteger(const QString& name) const
{
    RegistryValueTable holder;
    return fetch(name, RegistryDataType::Integer, holder).integer;
}

bool Registry::readBool(const QString& name) const
{
    // Any nonzero integer reads as true, not only the 1 that writeBool stores.
    return readInteger(name) != 0;
}

QByteArray Registry::readBinaryData(const QString& name) const
{
    RegistryValueTable holder;
    return fetch(name, RegistryDataType::Binary, holder).bytes;
}

double Registry::readDouble(const QString& name) const
{
    const QByteArray bytes = readBinaryData(name);
    // A binary value of another length throws the same type error as a non-binary one.
    if (bytes.size() != 8)
        throw ERegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return bytesToDouble(bytes);
}

// Float and the date-time reads all share the 8-byte double encoding.
double Registry::readFloat(const QString& name) const { return readDouble(name); }
TDateTime Registry::readDate(const QString& name) const { return readDouble(name); }
TDateTime Registry::readTime(const QString& name) const { return readDouble(name); }
TDateTime Registry::readDateTime(const QString& name) const { return readDouble(name); }

void Registry::writeString(const QString& name, const QString& value)
{
    RegistryValue v;
    v.type = RegistryDataType::String;
    v.text = value;
    storeValue(name, v);
}

void Registry::writeInteger(const QString& name, qint32 value)
{
    RegistryValue v;
    v.type = RegistryDataType::Integer;
    v.integer = value;
    storeValue(name, v);
}

void Registry::writeBool(const QString& name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void Registry::writeBinaryData(const QString& name, const QByteArray& value)
{
    RegistryValue v;
    v.type = RegistryDataType::Binary;
    v.bytes = value;
    storeValue(name, v);
}

void Registry::writeDouble(const QString& name, double value)
{
    writeBinaryData(name, doubleToBytes(value));
}

// Each of these writes an 8-byte binary value that the matching read accepts.
void Registry::writeFloat(const QString& name, double value) { writeDouble(name, value); }
void Registry::writeDate(const QString& name, TDateTime value) { writeDouble(name, value); }
void Registry::writeTime(const QString& name, TDateTime value) { writeDouble(name, value); }
void Registry::writeDateTime(const QString& name, TDateTime value) { writeDouble(name, value); }
