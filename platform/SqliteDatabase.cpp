/*
 * Wraps SQLite's C API. SqliteConnection owns one sqlite3 handle, which is opened with its
 * parameters and closed on reopen or destruction. SqliteQuery prepares a UTF-16 statement on that
 * handle, binds named values, steps through the rows and maps columns to QVariant. Failures from
 * either go through SqliteConnection::raise, which throws SqliteError with SQLite's message.
 * ExpandSqlMacros checks identifiers against allow-lists before they reach a statement, and the
 * SqlTo helpers coerce values other tools may have written. A query keeps a reference to its
 * connection, so the connection must outlive it.
 */
#include "SqliteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <sqlite3.h>

namespace {
qint64 realToInteger(double real)
{
    // Values come from files other tools may have written: NaN and out-of-range numbers read as 0.
    if (!std::isfinite(real) || real >= 9.2e18 || real <= -9.2e18)
        return 0;
    return qint64(real);
}

QString errorText(sqlite3* db, int rc)
{
    // When there is a handle, its last error message is more specific than the generic text for
    // the code.
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}
} // namespace

SqliteConnection::SqliteConnection(SqliteConnectionParams params)
    : m_params(std::move(params))
{
}

SqliteConnection::~SqliteConnection() { close(); }

void SqliteConnection::open()
{
    // Any earlier handle is dropped first, so open can be called again on the same object.
    close();
    const int flags = SQLITE_OPEN_READWRITE | (m_params.create ? SQLITE_OPEN_CREATE : 0);
    const QByteArray path = QFile::encodeName(m_params.database);
    // This is measured before opening, because opening with CREATE makes the file exist; a missing
    // file also reads as size 0.
    const bool empty = QFileInfo(m_params.database).size() == 0;
    const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The text is read before close, which frees the handle that holds the message.
        const QString text = errorText(m_db, rc);
        close();
        throw SqliteError(text);
    }
    sqlite3_busy_timeout(m_db, m_params.busyTimeoutMs);
    try {
        // Only a file without content takes the encoding; an existing database keeps its own.
        if (m_params.create && empty)
            exec(QStringLiteral("PRAGMA encoding = \"UTF-16\""));
        exec(QStringLiteral("PRAGMA locking_mode = NORMAL"));
        exec(QStringLiteral("PRAGMA synchronous = FULL"));
    } catch (...) {
        close();
        throw;
    }
}

void SqliteConnection::close()
{
    if (m_db) {
        // sqlite3_close_v2 allows statements that are still alive to be finalized later; the
        // handle is freed once the last of them is.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteConnection::raise(const QString& context) const
{
    // Context is prepended without a separator, so callers add their own; without a handle the
    // text is "not connected".
    throw SqliteError(context + (m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("not connected")));
}

void SqliteConnection::exec(const QString& sql)
{
    // A statement that returns rows is stepped to its end and its rows are dropped.
    SqliteQuery query(*this, sql);
    query.exec();
}

QStringList SqliteConnection::tableColumns(const QString& table, const QSet<QString>& allowedTables)
{
    SqliteQuery query(*this, ExpandSqlMacros(QStringLiteral("PRAGMA table_info(!table)"), {{QStringLiteral("table"), table}},
                                      {{QStringLiteral("table"), allowedTables}}));
    QStringList names;
    while (query.next())
        names << query.value(QStringLiteral("name")).toString();
    return names;
}

QStringList SqliteConnection::tableNames()
{
    // This excludes SQLite's internal tables, such as sqlite_sequence.
    SqliteQuery query(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QString ExpandSqlMacros(const QString& sql, const QHash<QString, QString>& macros,
                        const QHash<QString, QSet<QString>>& allowed)
{
    // Anchored at both ends, so a value with a space, a ';' or trailing text fails as a whole.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A macro is '!' directly followed by an identifier, so "!=" in SQL text is left alone.
    static const QRegularExpression macro(QStringLiteral("!([A-Za-z_][A-Za-z0-9_]*)"));
    QString result;
    qsizetype last = 0;
    auto it = macro.globalMatch(sql);
    while (it.hasNext()) {
        const auto match = it.next();
        const QString name = match.captured(1);
        // A macro in the SQL that has no value is an error rather than being left in place.
        if (!macros.contains(name))
            throw SqliteError(QStringLiteral("no value for macro !%1").arg(name));
        const QString value = macros.value(name);
        // Both checks must pass, the value's shape and its membership in this macro's set; a macro
        // name without a set gets an empty set, so every value fails.
        if (!identifier.match(value).hasMatch() || !allowed.value(name).contains(value))
            throw SqliteError(QStringLiteral("identifier not allowed: %1").arg(value));
        // This copies the text between the previous match and this one, then the value; e.g. "from
        // !table" with table=style_v2 becomes "from style_v2".
        result += sql.mid(last, match.capturedStart() - last);
        result += value;
        last = match.capturedEnd();
    }
    // This appends the tail after the last macro, or all of Sql when it has none.
    result += sql.mid(last);
    return result;
}

SqliteQuery::SqliteQuery(SqliteConnection& connection, const QString& sql)
    : m_connection(connection)
{
    if (!connection.isOpen())
        throw SqliteError(QStringLiteral("not connected"));
    // The length is in bytes, two per UTF-16 unit; with a null tail pointer only the first
    // statement is prepared.
    const int rc = sqlite3_prepare16_v2(connection.handle(), sql.utf16(), int(sql.size() * sizeof(char16_t)), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The failed statement is released before raise throws, and finalize accepts null.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        connection.raise();
    }
    // SQLite reports OK with no statement for input that holds only whitespace or comments.
    if (!m_stmt)
        throw SqliteError(QStringLiteral("empty statement"));
}

SqliteQuery::~SqliteQuery() { sqlite3_finalize(m_stmt); }

void SqliteQuery::bind(const QString& name, const QVariant& value)
{
    // Parameters are written ":name" in the SQL; a name the statement lacks gives index 0.
    const QByteArray key = ':' + name.toUtf8();
    const int index = sqlite3_bind_parameter_index(m_stmt, key.constData());
    if (index == 0)
        throw SqliteError(QStringLiteral("no parameter :%1").arg(name));
    int rc = SQLITE_OK;
    // Invalid and null variants both bind SQL NULL.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        default: {
            const QString text = value.toString();
            // SQLITE_TRANSIENT makes SQLite copy the text, because the QString ends with this
            // block. Types not listed, such as QByteArray, bind their toString text.
            rc = sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        m_connection.raise();
}

bool SqliteQuery::next()
{
    if (m_done)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // The query is marked done before raising, so a later next returns false instead of stepping a
    // finished or failed statement again.
    m_done = true;
    if (rc != SQLITE_DONE)
        m_connection.raise();
    return false;
}

void SqliteQuery::exec()
{
    // Runs until next returns false; any step error throws from next.
    while (next()) {
    }
}

int SqliteQuery::columnIndex(const QString& name) const
{
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const char* column = sqlite3_column_name(m_stmt, i);
        // Names compare without case, so "I" finds column "i"; when names repeat, the first match
        // wins.
        if (column && name.compare(QString::fromUtf8(column), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList SqliteQuery::columnNames() const
{
    QStringList names;
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i)
        names << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
    return names;
}

QVariant SqliteQuery::value(const QString& name) const
{
    const int column = columnIndex(name);
    if (column < 0)
        throw SqliteError(QStringLiteral("no column %1").arg(name));
    return value(column);
}

QVariant SqliteQuery::value(int column) const
{
    if (column < 0 || column >= sqlite3_column_count(m_stmt))
        throw SqliteError(QStringLiteral("no column %1").arg(column));
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, column));
        const int bytes = sqlite3_column_bytes16(m_stmt, column);
        // The byte count is halved to get UTF-16 units.
        return QVariant(QString::fromUtf16(text, bytes / 2));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        const int bytes = sqlite3_column_bytes(m_stmt, column);
        return QVariant(QByteArray(data, bytes));
    }
    default:
        // SQLITE_NULL gives an invalid QVariant, which isNull reports as null.
        return QVariant();
    }
}

qint64 SqlToInteger(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    // Reals go through the range check and truncate toward zero: 2.9 gives 2 and 0.5 gives 0.
    if (value.typeId() == QMetaType::Double)
        return realToInteger(value.toDouble());
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // Only "true" maps to 1; "false" and other words fail both number parses below and give 0.
        if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return 1;
        bool ok = false;
        // The integer parse comes first, so large integers in text keep full precision; then the
        // real parse runs, e.g. "2.5" gives 2.
        const qint64 number = text.toLongLong(&ok);
        if (ok)
            return number;
        const double real = text.toDouble(&ok);
        return ok ? realToInteger(real) : 0;
    }
    // Integers pass through, and other types use QVariant's own conversion, which gives 0 when
    // there is none.
    return value.toLongLong();
}

bool SqlToBool(const QVariant& value)
{
    // A real is tested directly, so 0.5 counts as true although it truncates to 0; NaN also
    // compares unequal to 0 and reads as true.
    if (value.typeId() == QMetaType::Double)
        return value.toDouble() != 0;
    return SqlToInteger(value) != 0;
}

double SqlToReal(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double real = value.toString().trimmed().toDouble(&ok);
        // Text that does not parse, such as "abc", gives 0.
        return ok ? real : 0;
    }
    return value.toDouble();
}
