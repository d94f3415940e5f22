#pragma once
// The database access the settings cache needs, over SQLite: a connection to one SQLite file with the cache's connection parameters, statements with named
// parameters (":name") and "!name" macros for identifiers, the table-information query and the list of
// tables. Failures raise SqliteError carrying SQLite's own error text.
//
// Identifiers cannot be bound, so a macro value is accepted only when it is a plain identifier and
// belongs to the allow-list the caller gives; values always go through parameters.

#include "Exceptions.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>

struct sqlite3;
struct sqlite3_stmt;

class SqliteError : public ZemtError {
public:
    using ZemtError::ZemtError;
};

struct SqliteConnectionParams {
    QString database;
    // A new file gets UTF-16 text encoding; false opens an existing file only.
    bool create = true;
    // How long a statement waits for a lock another connection holds before it fails.
    int busyTimeoutMs = 10000;
};

class SqliteConnection {
public:
    explicit SqliteConnection(SqliteConnectionParams params);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file and applies the parameters: NORMAL locking (the file lock goes with each
    // transaction), FULL synchronous writes, the busy time-out. A file that is not a database fails here.
    void open();
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const SqliteConnectionParams& params() const { return m_params; }

    // Runs a statement without parameters and without result rows.
    void exec(const QString& sql);
    // The column names of a table ("PRAGMA table_info"), in table order; empty when there is no table.
    QStringList tableColumns(const QString& table, const QSet<QString>& allowedTables);
    // The names of all tables that are not SQLite's own.
    QStringList tableNames();

    sqlite3* handle() const { return m_db; }
    [[noreturn]] void raise(const QString& context = QString()) const;

private:
    SqliteConnectionParams m_params;
    sqlite3* m_db = nullptr;
};

// Replaces each "!name" of Sql by its value; every value must be a plain identifier from the allow-list
// given for that macro name.
QString ExpandSqlMacros(const QString& sql, const QHash<QString, QString>& macros,
                        const QHash<QString, QSet<QString>>& allowed);

class SqliteQuery {
public:
    SqliteQuery(SqliteConnection& connection, const QString& sql);
    ~SqliteQuery();
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;

    // Binds a named parameter (given without its ':'). Booleans are stored as 0 and 1.
    void bind(const QString& name, const QVariant& value);
    // Steps once: true while there is a row to read.
    bool next();
    // Runs a statement to its end.
    void exec();

    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }
    int columnIndex(const QString& name) const;
    QStringList columnNames() const;
    // The value of a column of the current row: integer, real, text or null.
    QVariant value(const QString& name) const;
    QVariant value(int column) const;

private:
    SqliteConnection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_done = false;
};

// Reads an integer or Boolean column written by this program or by another tool: integers, reals and
// the texts "true"/"false" (any case) or digits.
qint64 SqlToInteger(const QVariant& value);
double SqlToReal(const QVariant& value);
bool SqlToBool(const QVariant& value);
