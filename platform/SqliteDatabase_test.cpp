/*
 * Exercises the SQLite wrapper against real files in temporary folders. It covers macro expansion
 * and its refusals, a round trip of each kind of value through named parameters, open failures for
 * missing and non-database files, and the coercion of values other tools may write.
 */
#include "SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SqlMacros, OnlyAllowedPlainIdentifiersAreExpanded)
{
    // Each macro name has its own set, so a name allowed for "column" is refused as a table.
    const QHash<QString, QSet<QString>> allowed{{"table", {"style_v2", "settings_v1"}}, {"column", {"SmoothRange"}}};
    EXPECT_EQ(ExpandSqlMacros("alter table !table add column !column integer", {{"table", "style_v2"}, {"column", "SmoothRange"}},
                              allowed),
              "alter table style_v2 add column SmoothRange integer");
    const struct {
        const char* table;
    } refused[] = {{"style_v2; DROP TABLE settings_v1"}, {"other"}, {"SmoothRange"}, {""}, {"style_v2 "}};
    for (const auto& c : refused)
        EXPECT_THROW(ExpandSqlMacros("select * from !table", {{"table", c.table}}, allowed), SqliteError) << c.table;
    EXPECT_THROW(ExpandSqlMacros("select * from !missing", {}, allowed), SqliteError);
    // "!=" is not a macro, so SQL without macros passes even with an empty map.
    EXPECT_EQ(ExpandSqlMacros("select 'a != b'", {}, allowed), "select 'a != b'");
}

TEST(SqliteConnection, NamedParametersRoundTripEveryKindOfValue)
{
    QTemporaryDir dir;
    SqliteConnection db({dir.filePath("new.db"), true, 100});
    db.open();
    db.exec("CREATE TABLE t (i integer, r real, s string, b boolean, n integer)");
    {
        SqliteQuery insert(db, "INSERT INTO t VALUES (:i, :r, :s, :b, :n)");
        // -5000000000 does not fit in 32 bits, so this checks the 64-bit binding.
        insert.bind("i", qint64(-5000000000));
        insert.bind("r", 2.5);
        insert.bind("s", QString::fromUtf8("Größe ∑ 'quoted'"));
        insert.bind("b", true);
        insert.bind("n", QVariant());
        // The missing parameter throws before binding anything, so the bindings already made stay
        // for exec.
        EXPECT_THROW(insert.bind("nope", 1), SqliteError);
        insert.exec();
    }
    SqliteQuery select(db, "SELECT * FROM t WHERE s = :s");
    select.bind("s", QString::fromUtf8("Größe ∑ 'quoted'"));
    ASSERT_TRUE(select.next());
    // Upper-case "I" finds column "i" through the case-insensitive lookup.
    EXPECT_EQ(select.value("I").toLongLong(), -5000000000);
    EXPECT_DOUBLE_EQ(select.value("r").toDouble(), 2.5);
    // true was stored as the integer 1.
    EXPECT_TRUE(SqlToBool(select.value("b")));
    EXPECT_TRUE(select.value("n").isNull());
    EXPECT_FALSE(select.hasColumn("missing"));
    EXPECT_THROW(select.value("missing"), SqliteError);
    // Only one row matches, so the second step ends the query.
    EXPECT_FALSE(select.next());
    EXPECT_EQ(db.tableColumns("t", {"t"}), (QStringList{"i", "r", "s", "b", "n"}));
    // sqlite_master is a real table but is not in the allow-list, so the macro check throws.
    EXPECT_THROW(db.tableColumns("sqlite_master", {"t"}), SqliteError);
    EXPECT_EQ(db.tableNames(), QStringList{"t"});
}

TEST(SqliteConnection, OpenFailsForMissingOrForeignFiles)
{
    QTemporaryDir dir;
    SqliteConnection missing({dir.filePath("missing.db"), false, 100});
    // With create false, the missing file is not created.
    EXPECT_THROW(missing.open(), SqliteError);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.db")));
    EXPECT_FALSE(missing.isOpen());

    QFile text(dir.filePath("text.db"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(2048, 'a'));
    text.close();
    SqliteConnection foreign({text.fileName(), true, 100});
    try {
        foreign.open();
        FAIL() << "opened a text file";
    } catch (const SqliteError& e) {
        // The message is SQLite's own text, without any added context.
        EXPECT_EQ(e.message(), "file is not a database");
    }
    // The failed open leaves the connection closed.
    EXPECT_FALSE(foreign.isOpen());
}

TEST(SqlValues, TextsAndRealsFromOtherToolsAreRead)
{
    const struct {
        QVariant in;
        qint64 integer;
        bool boolean;
    } cases[] = {
        {QVariant(), 0, false},
        {QVariant(qint64(3)), 3, true},
        {QVariant(QString("True")), 1, true},
        {QVariant(QString("false")), 0, false},
        {QVariant(QString(" 12 ")), 12, true},
        {QVariant(2.9), 2, true},
        {QVariant(0.5), 0, true},
        {QVariant(1e300), 0, true},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), 0, true},
    };
    // Each case checks both conversions; 1e300 and NaN read as integer 0 but as Boolean true,
    // since SqlToBool tests reals directly.
    for (const auto& c : cases) {
        EXPECT_EQ(SqlToInteger(c.in), c.integer) << c.in.toString().toStdString();
        EXPECT_EQ(SqlToBool(c.in), c.boolean) << c.in.toString().toStdString();
    }
    EXPECT_DOUBLE_EQ(SqlToReal(QVariant(QString("1.25"))), 1.25);
    // Text that is not a number reads as 0 rather than throwing.
    EXPECT_DOUBLE_EQ(SqlToReal(QVariant(QString("abc"))), 0);
}

} // namespace
