/*
 * Tests for TDMStyleConfig, a SQLite cache of track styles, per-instrument settings and named
 * global settings, which also imports defaults files from folders and exports them. It also tests
 * the start sequence and TTrackHolder's splitting of a track into parts. Each StyleConfig test
 * builds a temporary environment, a trace capture and a cache. open() starts the cache through
 * DataModuleCreate. The test then reads the cache file directly through RawDb and checks the
 * traces the cache wrote. DefaultsImport creates its four folders in SetUp, before any test calls
 * open(), so the import at start finds the files the test put there.
 */
#include "styleconfig.h"

#include "ConfigTestPlaces.h"
#include "ScriptedConfigDialogs.h"
#include "ScriptedPrompts.h"
#include "SqliteDatabase.h"
#include "TestEnvironment.h"
#include "tGRAFIK_Config.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Collects the lines of the settings cache's logging category while a test runs.
class TraceCapture {
public:
    // Clearing the shared list drops the lines of an earlier test. Installing the handler last
    // means only messages logged from now on are kept.
    TraceCapture()
    {
        // Without this rule the category's debug messages never reach the handler, and the tests
        // that expect an empty list would pass trivially.
        QLoggingCategory::setFilterRules(QStringLiteral("zemt.styleconfig.debug=true"));
        lines().clear();
        // The earlier handler is kept so the destructor can put it back. A capture made inside
        // runWithoutWriteAccess's scenario restores the fixture's capture this way.
        m_previous = qInstallMessageHandler(&TraceCapture::handler);
    }
    // Restores only the handler: the filter rule stays on and the captured lines stay readable.
    ~TraceCapture() { qInstallMessageHandler(m_previous); }
    // A function-local static, because the handler is a plain function with no object to write to.
    // Every instance shares this one list.
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }
    bool contains(const QString& line) const { return lines().contains(line); }
    bool anyStartsWith(const QString& prefix) const
    {
        for (const QString& line : lines())
            if (line.startsWith(prefix))
                return true;
        return false;
    }

private:
    // Keeps messages of exactly this category, whatever their type. Every other message is
    // dropped, not passed on to the earlier handler.
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && QLatin1String(context.category) == QLatin1String("zemt.styleconfig"))
            lines() << message;
    }
    QtMessageHandler m_previous = nullptr;
};

// Direct access to a SQLite file, as another tool would have it.
struct RawDb {
    // The connection is opened at once, so exec and count work right after construction.
    // writeDefaultsFile relies on this to create a new file.
    explicit RawDb(const QString& file)
        : connection({file, true, 1000})
    {
        connection.open();
    }
    void exec(const QString& sql) { connection.exec(sql); }
    // Returns the first column of the first row as an integer, or -1 when the query gives no row.
    // Tests also use it to read a single value, such as a LineColor.
    qint64 count(const QString& sql)
    {
        SqliteQuery q(connection, sql);
        return q.next() ? SqlToInteger(q.value(0)) : -1;
    }
    // Returns the columns in declaration order, since the tests compare ordered lists.
    QStringList columns(const QString& table) { return connection.tableColumns(table, {table}); }
    QStringList tables() { return connection.tableNames(); }
    SqliteConnection connection;
};

// The style layout without SmoothRange and CalculateIntegral: id plus twelve columns, against the
// fifteen of the upgraded layout. %1 takes the table name, so one text builds both style_v2 and
// default_style_v2.
const char* const OldStyleTable = "CREATE TABLE %1 (id integer PRIMARY KEY AUTOINCREMENT, devicetype integer NOT NULL, "
                                  "deviceid integer, componentid integer, subcomponentid integer, LineColor integer, "
                                  "LineWidth integer, LineStyle integer, YAxisPosition integer, AutoScale boolean, "
                                  "ScaleMinimum real, ScaleMaximum real, Visible boolean)";
// The settings layout, with %1 as the table name.
const char* const SettingsTable = "CREATE TABLE %1 (id integer PRIMARY KEY AUTOINCREMENT, devicetype integer NOT NULL, "
                                  "deviceid integer NOT NULL, GridTime boolean, GridValues boolean, BlackSheet boolean)";

// Writes a defaults file holding one style row (old layout: no smoothing and integral columns) and,
// when asked, one settings row.
void writeDefaultsFile(const QString& file, int type, int number, int component, int sub, int color,
                       bool withSettings = false, bool blackSheet = false)
{
    RawDb db(file);
    db.exec(QString::fromLatin1(OldStyleTable).arg(QStringLiteral("style_v2")));
    // The fixed values (width 2, minimum -1.5, maximum 99.25, visible) are what ExportedFile and
    // FoldersAndFiles check after the import.
    db.exec(QStringLiteral("INSERT INTO style_v2 (devicetype, deviceid, componentid, subcomponentid, LineColor, "
                           "LineWidth, LineStyle, YAxisPosition, AutoScale, ScaleMinimum, ScaleMaximum, Visible) "
                           "VALUES (%1, %2, %3, %4, %5, 2, 1, 1, 1, -1.5, 99.25, 1)")
                .arg(type)
                .arg(number)
                .arg(component)
                .arg(sub)
                .arg(color));
    // The settings row always has GridTime 1 and GridValues 0; only BlackSheet follows the
    // argument.
    if (withSettings) {
        db.exec(QString::fromLatin1(SettingsTable).arg(QStringLiteral("settings_v1")));
        db.exec(QStringLiteral("INSERT INTO settings_v1 (devicetype, deviceid, GridTime, GridValues, BlackSheet) "
                               "VALUES (%1, %2, 1, 0, %3)")
                    .arg(type)
                    .arg(number)
                    .arg(blackSheet ? 1 : 0));
    }
}

// Every field differs from a plain TTrackStyle, including SmoothRange 7 and CalculateIntegral. A
// round trip therefore proves the two upgraded columns are written and read.
TTrackStyle sampleStyle(int32_t color)
{
    TTrackStyle s;
    s.LineColor = color;
    s.LineWidth = 3;
    s.LineStyle = 2;
    s.YAxisPosition = 1;
    s.AutoScale = true;
    s.ScaleMinimum = -12.5;
    s.ScaleMaximum = 1e6;
    s.Visible = true;
    s.SmoothRange = 7;
    s.CalculateIntegral = true;
    return s;
}

// Every field but the validity flag, which only the reader sets.
void expectSameStyle(TTrackStyle a, TTrackStyle b)
{
    // Both parameters are copies, so clearing Valid leaves the caller's styles untouched. A style
    // built by hand then compares equal to one read back.
    a.Valid = b.Valid = false;
    EXPECT_EQ(a, b);
}

TZEMT_ModuleID module(uint8_t type, uint16_t number)
{
    TZEMT_ModuleID id;
    id.DeviceType = type;
    id.DeviceNumber = number;
    return id;
}

// Members are destroyed in reverse order: the cache closes first, then the capture, and the
// temporary folder goes last.
class StyleConfig : public ::testing::Test {
protected:
    QString conf() const { return env.path(QStringLiteral("conf")); }
    // The cache file sits directly in the conf folder under TDMStyleConfig::CacheFileName.
    QString cacheFile() const { return QDir(conf()).filePath(TDMStyleConfig::CacheFileName); }
    // A program file in its own folder of the temporary home, so the "default" folders beside it and in
    // its parent are the test's own.
    QString programFile() const { return env.path(QStringLiteral("install/bin/tGRAFIK_V3")); }
    // The busy timeout is set before DataModuleCreate so the value is in place when the cache
    // opens. An empty config path is how an unavailable cache shows, so the assertion checks that
    // opening worked.
    void open()
    {
        cache.BusyTimeoutMs = 200;
        // conf/defaults is the same folder as DefaultsImport's folder(1).
        cache.DataModuleCreate(conf(), env.path(QStringLiteral("conf/defaults")), programFile());
        ASSERT_EQ(cache.GetConfigPath(), conf());
    }

    TestEnvironment env;
    TraceCapture traces;
    TDMStyleConfig cache;
};

// A new folder gets all five tables. Both style tables end in the two upgraded columns, the file
// is UTF-16, and nothing is traced.
TEST_F(StyleConfig, NewFolderGetsEveryTableWithTheUpgradedColumns)
{
    open();
    RawDb db(cacheFile());
    QStringList tables = db.tables();
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"default_settings_v1", "default_style_v2", "global_settings", "settings_v1", "style_v2"}));
    const QStringList styleColumns{"id", "devicetype", "deviceid", "componentid", "subcomponentid", "LineColor",
                                   "LineWidth", "LineStyle", "YAxisPosition", "AutoScale", "ScaleMinimum",
                                   "ScaleMaximum", "Visible", "SmoothRange", "CalculateIntegral"};
    EXPECT_EQ(db.columns("style_v2"), styleColumns);
    EXPECT_EQ(db.columns("default_style_v2"), styleColumns);
    EXPECT_EQ(db.columns("settings_v1"),
              (QStringList{"id", "devicetype", "deviceid", "GridTime", "GridValues", "BlackSheet"}));
    SqliteQuery encoding(db.connection, "PRAGMA encoding");
    ASSERT_TRUE(encoding.next());
    // SQLite reports the encoding as UTF-16le or UTF-16be, so a prefix check accepts either byte
    // order.
    EXPECT_TRUE(encoding.value(0).toString().startsWith("UTF-16"));
    EXPECT_TRUE(traces.lines().isEmpty()) << traces.lines().join('\n').toStdString();
}

// A cache file built in the old layout, with one row, gains the two columns in both style tables
// when opened. Its row then reads 0 and false for them.
TEST_F(StyleConfig, OlderStyleTablesGainTheMissingColumns)
{
    // SQLite does not create missing folders, so the conf folder must exist before RawDb writes
    // the file.
    QDir().mkpath(conf());
    {
        // Scoped, so this connection is closed before the cache opens the file.
        RawDb db(cacheFile());
        db.exec(QString::fromLatin1(OldStyleTable).arg("style_v2"));
        db.exec(QString::fromLatin1(OldStyleTable).arg("default_style_v2"));
        db.exec("INSERT INTO style_v2 (devicetype, deviceid, componentid, subcomponentid, LineColor, LineWidth, "
                "LineStyle, YAxisPosition, AutoScale, ScaleMinimum, ScaleMaximum, Visible) "
                "VALUES (4, 1234, 5, 1, 255, 2, 0, 1, 1, 0.5, 8.5, 1)");
    }
    open();
    RawDb db(cacheFile());
    for (const char* table : {"style_v2", "default_style_v2"}) {
        const QStringList columns = db.columns(table);
        EXPECT_EQ(columns.size(), 15) << table;
        EXPECT_TRUE(columns.contains("SmoothRange") && columns.contains("CalculateIntegral")) << table;
    }
    // loadDefault is false, so only style_v2 is read.
    const TTrackStyle style = cache.getStyle(4, 1234, 5, 1, false);
    ASSERT_TRUE(style.Valid);
    EXPECT_EQ(style.LineColor, 255);
    EXPECT_DOUBLE_EQ(style.ScaleMaximum, 8.5);
    EXPECT_EQ(style.SmoothRange, 0);
    EXPECT_FALSE(style.CalculateIntegral);
}

// A second setStyle for the same key updates the one row. It takes over every field but Visible,
// which keeps the stored value; only updateVisible changes it.
TEST_F(StyleConfig, StylesRoundTripAndKeepOneRowPerTrack)
{
    open();
    TTrackStyle first = sampleStyle(0x123456);
    cache.setStyle(3, 40000, 61, 2, first);
    expectSameStyle(cache.getStyle(3, 40000, 61, 2, false), first);
    EXPECT_TRUE(cache.getStyle(3, 40000, 61, 2, false).Valid);

    TTrackStyle second = sampleStyle(0x00FF00);
    second.LineWidth = 1;
    second.SmoothRange = 0;
    second.CalculateIntegral = false;
    second.Visible = false;
    cache.setStyle(3, 40000, 61, 2, second);
    const TTrackStyle stored = cache.getStyle(3, 40000, 61, 2, false);
    EXPECT_EQ(stored.LineColor, 0x00FF00);
    EXPECT_EQ(stored.LineWidth, 1);
    EXPECT_EQ(stored.SmoothRange, 0);
    EXPECT_FALSE(stored.CalculateIntegral);
    // The second style asked for false, but the row keeps true from the first write.
    EXPECT_TRUE(stored.Visible) << "an update keeps the row's visibility";
    EXPECT_EQ(RawDb(cacheFile()).count("SELECT count(*) FROM style_v2"), 1);

    // Visibility changes through its own operation only, and only for a row that exists.
    TTrack track;
    track.ComponentIndex = 61;
    track.ComponentSubIndex = 2;
    cache.updateVisible(module(3, 40000), &track, false);
    EXPECT_FALSE(cache.getStyle(module(3, 40000), &track, false).Visible);
    // Sub-index 3 has no row, so updateVisible must not create one: the row count stays 1.
    track.ComponentSubIndex = 3;
    cache.updateVisible(module(3, 40000), &track, true);
    EXPECT_FALSE(cache.getStyle(module(3, 40000), &track, false).Valid);
    EXPECT_EQ(RawDb(cacheFile()).count("SELECT count(*) FROM style_v2"), 1);
    EXPECT_TRUE(traces.lines().isEmpty()) << traces.lines().join('\n').toStdString();
}

// The default row is written straight into default_style_v2 after open, so no file import is
// involved.
TEST_F(StyleConfig, DefaultStyleIsCopiedOnFirstUseOnly)
{
    open();
    RawDb(cacheFile()).exec("INSERT INTO default_style_v2 (devicetype, deviceid, componentid, subcomponentid, LineColor, "
                            "LineWidth, LineStyle, YAxisPosition, AutoScale, ScaleMinimum, ScaleMaximum, Visible, "
                            "SmoothRange, CalculateIntegral) VALUES (7, 77, 3, 0, 4242, 4, 3, 1, 0, 1.0, 2.0, 0, 5, 1)");
    EXPECT_FALSE(cache.getStyle(7, 77, 3, 0, false).Valid) << "without loadDefault only the own table is read";

    // With loadDefault the missing own row is filled from the default row, which is copied into
    // style_v2 with its Visible 0.
    const TTrackStyle found = cache.getStyle(7, 77, 3, 0, true);
    ASSERT_TRUE(found.Valid);
    EXPECT_EQ(found.LineColor, 4242);
    EXPECT_EQ(found.SmoothRange, 5);
    EXPECT_TRUE(found.CalculateIntegral);
    EXPECT_FALSE(found.Visible);
    RawDb db(cacheFile());
    EXPECT_EQ(db.count("SELECT count(*) FROM style_v2 WHERE devicetype = 7 AND LineColor = 4242 AND Visible = 0"), 1);
    expectSameStyle(cache.getStyle(7, 77, 3, 0, false), found);
    // The second lookup finds the own row, so no second copy is made.
    cache.getStyle(7, 77, 3, 0, true);
    EXPECT_EQ(db.count("SELECT count(*) FROM style_v2"), 1);

    // No wildcard: another serial number or sub-index finds nothing and stores nothing.
    EXPECT_FALSE(cache.getStyle(7, 78, 3, 0, true).Valid);
    EXPECT_FALSE(cache.getStyle(7, 77, 3, 1, true).Valid);
    EXPECT_EQ(db.count("SELECT count(*) FROM style_v2"), 1);
}

// Checks settings rows: Valid comes from a row existing, not from its flags. Each flag updater
// changes only a row that already exists.
TEST_F(StyleConfig, SettingsRoundTripDefaultsAndSingleFlags)
{
    open();
    const TZEMT_ModuleID dev = module(12, 65535);
    cache.updateGridTime(dev, true);
    EXPECT_FALSE(cache.getSettings(dev, false).Valid) << "a flag update stores nothing without a row";

    // A default RSettings has every flag false, yet the row it stores still reads as Valid.
    cache.setSettings(dev, RSettings{});
    RSettings s = cache.getSettings(dev, false);
    EXPECT_TRUE(s.Valid) << "an all-false record is stored as such";
    EXPECT_FALSE(s.GridTime || s.GridValues || s.BlackSheet);

    // As the check below shows, the flags take the last three values here: GridTime true,
    // GridValues false, BlackSheet true.
    cache.setSettings(dev, RSettings{false, true, false, true});
    s = cache.getSettings(dev, false);
    EXPECT_TRUE(s.GridTime && !s.GridValues && s.BlackSheet);

    // Pairs each updater with the field it should change, so one loop covers all three.
    struct FlagCase {
        void (TDMStyleConfig::*update)(const TZEMT_ModuleID&, bool);
        bool RSettings::*field;
    };
    for (const FlagCase& c : {FlagCase{&TDMStyleConfig::updateGridTime, &RSettings::GridTime},
                              FlagCase{&TDMStyleConfig::updateGridValues, &RSettings::GridValues},
                              FlagCase{&TDMStyleConfig::updateBlackSheet, &RSettings::BlackSheet}}) {
        // The flag is read fresh each time, so flipping it to the other value works whatever it
        // held before.
        const bool before = cache.getSettings(dev, false).*c.field;
        (cache.*c.update)(dev, !before);
        EXPECT_EQ(cache.getSettings(dev, false).*c.field, !before);
    }
    // Three single-flag updates and two setSettings calls still leave one settings row.
    EXPECT_EQ(RawDb(cacheFile()).count("SELECT count(*) FROM settings_v1"), 1);

    // Instrument 9/1 has only a default row. It shows up only with loadDefault, which also copies
    // it.
    RawDb(cacheFile()).exec("INSERT INTO default_settings_v1 (devicetype, deviceid, GridTime, GridValues, BlackSheet) "
                            "VALUES (9, 1, 0, 1, 1)");
    EXPECT_FALSE(cache.getSettings(9, 1, false).Valid);
    s = cache.getSettings(9, 1, true);
    EXPECT_TRUE(s.Valid && !s.GridTime && s.GridValues && s.BlackSheet);
    EXPECT_TRUE(cache.getSettings(9, 1, false).Valid) << "the default became the instrument's own row";
    EXPECT_TRUE(traces.lines().isEmpty()) << traces.lines().join('\n').toStdString();
}

TEST_F(StyleConfig, GlobalSettingsKeepOneRowPerName)
{
    open();
    EXPECT_EQ(cache.getGlobalSettings("exportdir-tgb"), QString());
    // Setting the name to an empty value and then to another value still leaves one row, as the
    // count checks. The non-ASCII value must come back unchanged.
    cache.setGlobalSettings("exportdir-tgb", "");
    cache.setGlobalSettings("exportdir-tgb", "/home/ÿser/Daten ü");
    EXPECT_EQ(cache.getGlobalSettings("exportdir-tgb"), "/home/ÿser/Daten ü");
    EXPECT_EQ(cache.getGlobalSettings("ExportDir-TGB"), QString()) << "names compare case-sensitively";
    EXPECT_EQ(RawDb(cacheFile()).count("SELECT count(*) FROM global_settings"), 1);
    // A name that tries to end the statement is only ever a value.
    cache.setGlobalSettings("x'; DROP TABLE style_v2; --", "TRUE");
    EXPECT_EQ(cache.getGlobalSettings("x'; DROP TABLE style_v2; --"), "TRUE");
    // After the call, style_v2 still exists.
    EXPECT_TRUE(RawDb(cacheFile()).tables().contains("style_v2"));
}

// Each reserved character, space and dot included, becomes one underscore, so 23 characters give
// 23 underscores. Letters, digits, hyphen, underscore and non-ASCII letters stay, and an empty
// name stays empty.
TEST(SanitizeFileName, ReplacesEachReservedCharacter)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"ab c.d#e", "ab_c_d_e"},
        {"Module-01_x", "Module-01_x"},
        {"#%&{}\\<>*?/ $!'\":@+`|=.", "_______________________"},
        {"", ""},
        {"Zürich 2026", "Zürich_2026"},
    };
    // The literals are UTF-8 in the source, so fromUtf8 is needed for the non-ASCII case.
    for (const auto& c : cases)
        EXPECT_EQ(TDMStyleConfig::sanitizeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// No config path was ever set. Every write is ignored, and every read gives an empty string or an
// invalid record.
TEST_F(StyleConfig, UnavailableCacheDoesNothing)
{
    TTrackStyle style = sampleStyle(1);
    cache.setStyle(1, 1, 1, 1, style);
    cache.setGlobalSettings("a", "b");
    EXPECT_EQ(cache.getGlobalSettings("a"), QString());
    EXPECT_FALSE(cache.getStyle(1, 1, 1, 1, true).Valid);
    EXPECT_FALSE(cache.getSettings(1, 1, true).Valid);

    // A folder that cannot be created (a file stands in its path) leaves the cache unavailable, silently.
    QFile blocker(env.path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    cache.SetConfigPath(env.path("blocker/conf"));
    EXPECT_EQ(cache.GetConfigPath(), QString());
    // Unlike a corrupt cache file, this failure writes no trace.
    EXPECT_TRUE(traces.lines().isEmpty());
}

// 4096 bytes of 'x' are no SQLite file. Opening fails, the config path is emptied, and the trace
// is the method name, the folder in brackets and SQLite's message, with no separator.
TEST_F(StyleConfig, CorruptCacheFileMakesTheCacheUnavailableWithATrace)
{
    QDir().mkpath(conf());
    QFile file(cacheFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    cache.BusyTimeoutMs = 100;
    cache.SetConfigPath(conf());
    EXPECT_EQ(cache.GetConfigPath(), QString());
    EXPECT_TRUE(traces.contains("SetConfigPath (" + conf() + ")file is not a database"))
        << traces.lines().join('\n').toStdString();
    // Once unavailable, the cache drops the write and finds nothing.
    TTrackStyle style = sampleStyle(1);
    cache.setStyle(1, 1, 1, 1, style);
    EXPECT_FALSE(cache.getStyle(1, 1, 1, 1, true).Valid);
}

// BEGIN IMMEDIATE takes SQLite's write lock but still lets others read. Writes wait out the 200 ms
// busy timeout and are traced, while reads keep working.
TEST_F(StyleConfig, CacheLockedByAnotherProgramTracesFailedWrites)
{
    open();
    TTrackStyle style = sampleStyle(10);
    cache.setStyle(1, 2, 3, 4, style);
    RawDb other(cacheFile());
    other.exec("BEGIN IMMEDIATE");
    TTrackStyle changed = sampleStyle(20);
    // The row exists, so this setStyle is traced under the name updateStyle.
    cache.setStyle(1, 2, 3, 4, changed);
    cache.setGlobalSettings("QuietMode", "TRUE");
    EXPECT_TRUE(traces.contains("updateStyle: database is locked")) << traces.lines().join('\n').toStdString();
    EXPECT_TRUE(traces.contains("setGlobalSettings: database is locked"));
    EXPECT_EQ(cache.getStyle(1, 2, 3, 4, false).LineColor, 10) << "reading goes on while another program writes";
    // COMMIT frees the lock, so the same setStyle now succeeds.
    other.exec("COMMIT");
    cache.setStyle(1, 2, 3, 4, changed);
    EXPECT_EQ(cache.getStyle(1, 2, 3, 4, false).LineColor, 20);
}

// Runs Scenario where the cache file and its folder cannot be written. Root may write anything, so
// there the scenario runs in a child process that has given up root.
bool runWithoutWriteAccess(const QString& root, const QString& folder, const std::function<bool()>& scenario)
{
    // Permissions are replaced, not added. The file becomes read-only for everyone, and the folder
    // loses its write bit, so SQLite cannot create a journal beside the file either.
    const QString file = QDir(folder).filePath(TDMStyleConfig::CacheFileName);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::ExeOther);
    bool ok = false;
    // A normal user is refused the writes, so the scenario runs right here in this process.
    if (geteuid() != 0) {
        ok = scenario();
    } else {
        // The temporary home must be passable for others, or the unprivileged child could not
        // reach the folder.
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const pid_t child = fork();
        // The group is dropped before the user, because once the user is no longer root setgid
        // would be refused. Exit code 3 means dropping failed, 1 that the scenario failed and 0
        // that it passed. _exit skips the destructors of the objects the child copied from the
        // parent.
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            _exit(scenario() ? 0 : 1);
        }
        int status = 0;
        // Only a normal exit with code 0 counts as success.
        waitpid(child, &status, 0);
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The owner gets write access back to the folder, so the temporary home can be removed
    // afterwards.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return ok;
}

TEST_F(StyleConfig, ReadOnlyCacheServesReadsAndTracesWrites)
{
    open();
    TTrackStyle style = sampleStyle(10);
    cache.setStyle(1, 2, 3, 4, style);
    cache.setGlobalSettings("CultureIndex", "2");

    const QString folder = conf();
    // The lambda builds its own capture and cache, because in the root case it runs in another
    // process. Only its returned bool comes back.
    const bool ok = runWithoutWriteAccess(env.root(), folder, [folder] {
        TraceCapture capture;
        TDMStyleConfig readOnly;
        readOnly.BusyTimeoutMs = 100;
        readOnly.SetConfigPath(folder);
        TTrackStyle changed = sampleStyle(20);
        readOnly.setStyle(1, 2, 3, 5, changed);
        readOnly.setGlobalSettings("CultureIndex", "3");
        // The read-only file still opens, so the path stays set. The stored row and value are
        // read, the new row is missing, and both writes are traced, under setStyle and
        // updateGlobalSettings.
        const bool result = readOnly.GetConfigPath() == folder && readOnly.getStyle(1, 2, 3, 4, false).LineColor == 10 &&
                            !readOnly.getStyle(1, 2, 3, 5, false).Valid &&
                            readOnly.getGlobalSettings("CultureIndex") == "2" &&
                            capture.contains("setStyle: attempt to write a readonly database") &&
                            capture.contains("updateGlobalSettingsattempt to write a readonly database");
        // In the child process a failed expectation would not reach the parent, so the traces go
        // to stderr.
        if (!result)
            fprintf(stderr, "%s\n", qPrintable(capture.lines().join('\n')));
        return result;
    });
    EXPECT_TRUE(ok);
}

class DefaultsImport : public StyleConfig {
protected:
    // Folder 1 is the one open() passes to DataModuleCreate. Folder 2 is "default" beside the
    // program file, folder 3 is "default" in its parent, and any other number gives the extra
    // folder.
    QString folder(int n) const
    {
        switch (n) {
        case 1:
            return env.path("conf/defaults");
        case 2:
            return env.path("install/bin/default");
        case 3:
            return env.path("install/default");
        default:
            return env.path("extra defaults");
        }
    }
    // Runs after the base fixture is built and before each test writes its files.
    void SetUp() override
    {
        for (int n = 1; n <= 4; ++n)
            QDir().mkpath(folder(n));
    }
};

// Going by the checks, folders are read in the order 1 to 3, then the extra folder when one is
// set. Files are read in name order, and a later row replaces an earlier one.
TEST_F(DefaultsImport, FoldersAndFilesAreImportedInOrderAndTheLaterWins)
{
    // One key present in every folder (the last folder must win), and within the first folder two files
    // of which the later in name order wins.
    for (int n = 1; n <= 4; ++n)
        writeDefaultsFile(QDir(folder(n)).filePath("shared.tgs"), 4, 100, 1, 0, 1000 + n);
    writeDefaultsFile(QDir(folder(1)).filePath("a.tgs"), 4, 100, 2, 0, 1);
    // "b" has no .tgs suffix and is still imported, as its colour 2 winning shows.
    writeDefaultsFile(QDir(folder(1)).filePath("b"), 4, 100, 2, 0, 2, true, true);

    open();
    // shared.tgs of folder n has colour 1000 + n, so 1003 means folder 3 was read last.
    EXPECT_EQ(cache.getStyle(4, 100, 1, 0, true).LineColor, 1003) << "the extra folder is read only when set";
    EXPECT_EQ(cache.getStyle(4, 100, 2, 0, true).LineColor, 2);
    EXPECT_TRUE(cache.getSettings(4, 100, true).BlackSheet);

    // DataModuleCreate opens conf2 and imports folders 1 to 3. The global setting then names the
    // extra folder, and the second SetConfigPath imports again, this time with folder 4.
    TDMStyleConfig second;
    second.DataModuleCreate(env.path("conf2"), folder(1), programFile());
    second.setGlobalSettings("defaultsFolder", folder(4));
    second.SetConfigPath(env.path("conf2"));
    EXPECT_EQ(second.getStyle(4, 100, 1, 0, true).LineColor, 1004);
    // Values from an old-layout file: width 2 and minimum -1.5 as writeDefaultsFile writes them.
    const TTrackStyle imported = second.getStyle(4, 100, 2, 0, true);
    EXPECT_EQ(imported.LineWidth, 2);
    EXPECT_DOUBLE_EQ(imported.ScaleMinimum, -1.5);
    EXPECT_EQ(imported.SmoothRange, 0) << "an old-layout defaults file reads 0 and false";
    EXPECT_FALSE(imported.CalculateIntegral);
    EXPECT_TRUE(traces.lines().isEmpty()) << traces.lines().join('\n').toStdString();
}

// On the next SetConfigPath, the changed file updates the existing default row in place. Its
// colour becomes 6, while the Visible the cache holds stays 0.
TEST_F(DefaultsImport, ReimportUpdatesDefaultsAndKeepsTheirVisibility)
{
    writeDefaultsFile(QDir(folder(1)).filePath("d.tgs"), 4, 1, 1, 0, 5);
    open();
    RawDb(cacheFile()).exec("UPDATE default_style_v2 SET Visible = 0");
    RawDb(QDir(folder(1)).filePath("d.tgs")).exec("UPDATE style_v2 SET LineColor = 6");
    cache.SetConfigPath(conf());
    RawDb db(cacheFile());
    EXPECT_EQ(db.count("SELECT count(*) FROM default_style_v2"), 1);
    EXPECT_EQ(db.count("SELECT count(*) FROM default_style_v2 WHERE LineColor = 6 AND Visible = 0"), 1);
}

TEST_F(DefaultsImport, TablesOtherThanStylesAndSettingsAreIgnored)
{
    {
        // A file with only a settings table still gives its settings row.
        RawDb settingsOnly(QDir(folder(1)).filePath("settings-only"));
        settingsOnly.exec(QString::fromLatin1(SettingsTable).arg("settings_v1"));
        settingsOnly.exec("INSERT INTO settings_v1 (devicetype, deviceid, GridTime, GridValues, BlackSheet) "
                          "VALUES (1, 2, 1, 1, 1)");
        RawDb other(QDir(folder(1)).filePath("other"));
        // This style table has only devicetype, and no default style row comes from it.
        other.exec("CREATE TABLE Style_V2 (devicetype integer)");
        other.exec("INSERT INTO Style_V2 VALUES (1)");
        // Keys outside the widths of the record are not taken.
        RawDb wide(QDir(folder(1)).filePath("wide"));
        wide.exec(QString::fromLatin1(OldStyleTable).arg("style_v2"));
        // 300 does not fit the uint8_t device type, 70000 not the uint16_t number, and -1 not the
        // unsigned component index, so none of the three rows is taken.
        wide.exec("INSERT INTO style_v2 (devicetype, deviceid, componentid, subcomponentid, LineColor) "
                  "VALUES (300, 1, 1, 1, 9), (1, 70000, 1, 1, 9), (1, 1, -1, 1, 9)");
    }
    open();
    RawDb db(cacheFile());
    EXPECT_EQ(db.count("SELECT count(*) FROM default_style_v2"), 0);
    // The single settings row comes from the settings-only file.
    EXPECT_EQ(db.count("SELECT count(*) FROM default_settings_v1"), 1);
    EXPECT_TRUE(cache.getSettings(1, 2, true).GridValues);
}

TEST_F(DefaultsImport, TextFileInADefaultsFolderIsSkippedAndTheRestImported)
{
    QFile text(QDir(folder(1)).filePath("a-readme.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // A hundred lines of text, about 4.6 KB, that sort before z.tgs in name order.
    text.write(QByteArray("These files hold the standard track styles.\r\n").repeated(100));
    text.close();
    writeDefaultsFile(QDir(folder(1)).filePath("z.tgs"), 2, 2, 2, 2, 77);

    open();
    // The bad file is traced as loadDefaultsFile, its path in brackets and SQLite's message, and
    // the import goes on with z.tgs.
    EXPECT_TRUE(traces.contains("loadDefaultsFile (" + text.fileName() + ")file is not a database"))
        << traces.lines().join('\n').toStdString();
    EXPECT_EQ(cache.getStyle(2, 2, 2, 2, true).LineColor, 77);
    // And again at the next start: the cache stays available.
    TDMStyleConfig next;
    next.DataModuleCreate(conf(), folder(1), programFile());
    EXPECT_EQ(next.GetConfigPath(), conf());
}

TEST_F(DefaultsImport, LockedDefaultsFileIsSkippedAndTheRestImported)
{
    const QString locked = QDir(folder(1)).filePath("a-locked.tgs");
    writeDefaultsFile(locked, 1, 1, 1, 1, 11);
    writeDefaultsFile(QDir(folder(1)).filePath("b.tgs"), 1, 1, 1, 2, 12);
    RawDb holder(locked);
    // The exclusive transaction with a pending update keeps the cache from reading the file. After
    // the busy timeout the file is skipped and traced.
    holder.exec("BEGIN EXCLUSIVE");
    holder.exec("UPDATE style_v2 SET LineColor = 13");

    open();
    EXPECT_TRUE(traces.contains("loadDefaultsFile (" + locked + ")database is locked"))
        << traces.lines().join('\n').toStdString();
    // Sub-index 1 existed only in the locked file, so there is no default for it; sub-index 2 came
    // from b.tgs.
    EXPECT_FALSE(cache.getStyle(1, 1, 1, 1, true).Valid);
    EXPECT_EQ(cache.getStyle(1, 1, 1, 2, true).LineColor, 12);
    // ROLLBACK drops the pending colour 13 and frees the file.
    holder.exec("ROLLBACK");
}

TEST_F(DefaultsImport, ExportedFileGivesAnotherInstallationTheSameLook)
{
    open();
    const TZEMT_ModuleID dev = module(4, 4711);
    cache.setSettings(dev, RSettings{true, true, false, true});
    std::vector<TTrack> tracks(3);
    for (size_t i = 0; i < tracks.size(); ++i) {
        // The tracks get component indices 10, 11 and 12 and colours 0x100, 0x200 and 0x300.
        tracks[i].ComponentIndex = uint8_t(10 + i);
        tracks[i].Style = sampleStyle(int32_t(0x100 * (i + 1)));
    }
    TTrackHolder h0(&tracks[0]), h1(&tracks[1]), h2(&tracks[2]);
    const QString file = env.path("export/view.tgs");

    // The export creates no folder: it fails and leaves no file behind.
    EXPECT_FALSE(cache.exportAll(dev, {&h0}, file)) << "missing folder";
    EXPECT_FALSE(QFile::exists(file));
    QDir().mkpath(env.path("export"));
    // Rows of another instrument already in the file stay.
    writeDefaultsFile(file, 9, 9, 9, 9, 99);
    // The null entry is skipped: three tracks plus the row already in the file make four rows.
    EXPECT_TRUE(cache.exportAll(dev, {&h0, nullptr, &h1, &h2}, file));

    RawDb exported(file);
    EXPECT_EQ(exported.count("SELECT count(*) FROM style_v2"), 4);
    EXPECT_EQ(exported.count("SELECT count(*) FROM style_v2 WHERE devicetype = 9"), 1);
    // This query runs only if the file's old-layout style_v2 gained the upgraded columns during
    // the export. Otherwise count would return -1.
    EXPECT_EQ(exported.count("SELECT count(*) FROM style_v2 WHERE SmoothRange = 7 AND CalculateIntegral = 1"), 3);
    EXPECT_EQ(exported.count("SELECT count(*) FROM settings_v1 WHERE deviceid = 4711 AND BlackSheet = 1"), 1);

    tracks[1].Style.LineColor = 0xABCDEF;
    // Exporting one track again updates its row: the count stays 4 and component 11 takes the new
    // colour.
    EXPECT_TRUE(cache.exportAll(dev, {&h1}, file));
    EXPECT_EQ(exported.count("SELECT count(*) FROM style_v2"), 4);
    EXPECT_EQ(exported.count("SELECT LineColor FROM style_v2 WHERE componentid = 11"), 0xABCDEF);

    QDir().mkpath(env.path("other/defaults"));
    // A fresh cache whose defaults folder holds this file should show the same styles and
    // settings.
    ASSERT_TRUE(QFile::copy(file, env.path("other/defaults/view.tgs")));
    TDMStyleConfig other;
    other.DataModuleCreate(env.path("other/conf"), env.path("other/defaults"), programFile());
    expectSameStyle(other.getStyle(dev, &tracks[2], true), tracks[2].Style);
    EXPECT_EQ(other.getStyle(dev, &tracks[1], true).LineColor, 0xABCDEF);
    const RSettings s = other.getSettings(dev, true);
    EXPECT_TRUE(s.Valid && s.GridTime && !s.GridValues && s.BlackSheet);
    EXPECT_TRUE(traces.lines().isEmpty()) << traces.lines().join('\n').toStdString();
}

// The export tells whether the file was written: a cache that is unavailable, a folder that is missing,
// or a file that cannot take the tables all give false.
TEST_F(DefaultsImport, ExportReportsWhetherTheFileWasWritten)
{
    const TZEMT_ModuleID dev = module(4, 4711);
    TTrack track;
    track.Style = sampleStyle(0x123456);
    TTrackHolder holder(&track);
    const QString folder = env.path("export");
    QDir().mkpath(folder);
    const QString notADatabase = QDir(folder).filePath("text.tgs");
    {
        QFile text(notADatabase);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
    }
    const QString readOnly = QDir(folder).filePath("read-only.tgs");
    writeDefaultsFile(readOnly, 9, 9, 9, 9, 99);
    QFile::setPermissions(readOnly, QFile::ReadOwner);

    // Before open() the cache is unavailable, so the export fails.
    EXPECT_FALSE(cache.exportAll(dev, {&holder}, QDir(folder).filePath("a.tgs"))) << "cache not open yet";
    open();
    const struct {
        const char* what;
        QString file;
        bool written;
        bool needsPermissions;
    } cases[] = {
        {"a new file", QDir(folder).filePath("new.tgs"), true, false},
        {"a missing folder", env.path("missing/new.tgs"), false, false},
        {"a file that is no database", notADatabase, false, false},
        {"a read-only database", readOnly, false, true},
    };
    for (const auto& c : cases) {
        // Root may write a read-only file, so that case cannot fail there and is skipped.
        if (c.needsPermissions && ::geteuid() == 0)
            continue; // the superuser writes every file
        EXPECT_EQ(cache.exportAll(dev, {&holder}, c.file), c.written) << c.what;
    }
    // Only the new file was written; it holds the one track's colour.
    RawDb exported(QDir(folder).filePath("new.tgs"));
    EXPECT_EQ(exported.count("SELECT LineColor FROM style_v2"), 0x123456);
    // The owner gets write access back.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner);
}

// Each path comes from the program file's folder app/bin: lib, created beforehand, and doc, which
// need not exist. The browser engine folder is lib when it exists. DataModuleCreate creates the
// shared Localizer and FormDestroy clears it.
TEST(StartSequence, FindsProgramPathsAndSharesTheLocalizer)
{
    TestEnvironment env;
    QDir().mkpath(env.path("app/bin/lib"));
    {
        TDMStyleConfig module;
        module.DataModuleCreate(env.path("conf"), QString(), env.path("app/bin/tSETUPS_V3"));
        EXPECT_EQ(module.exePath, env.path("app/bin/tSETUPS_V3"));
        EXPECT_EQ(module.libPath, env.path("app/bin/lib"));
        EXPECT_EQ(module.docPath, env.path("app/bin/doc"));
        EXPECT_EQ(module.BrowserEngineFolder, module.libPath);
        EXPECT_NE(Localizer::shared(), nullptr);
        EXPECT_EQ(module.GetConfigPath(), env.path("conf"));
        module.FormDestroy();
        EXPECT_EQ(Localizer::shared(), nullptr);
    }
    TDMStyleConfig dev;
    // findPaths alone opens no cache. With no lib folder beside the program, the engine folder
    // lies under "extern" in the parent of the program's folder.
    dev.findPaths(env.path("app/other/prog"));
    EXPECT_EQ(dev.BrowserEngineFolder, env.path("app/extern/TMS/FNC_Core/Edge Support/x64"));
}

// The one-argument DataModuleCreate takes its folders from the stored settings, so no wizard
// dialog opens. It opens the cache there and imports that folder's defaults. FormDestroy clears
// AppConfig and the Localizer.
TEST(StartSequence, OpensTheCacheInTheConfiguredFoldersAndImportsTheirDefaults)
{
    TestEnvironment env;
    ScriptedPrompts prompts;
    ScriptedConfigDialogs dialogs;
    const QString program = configtest::programFile(env);
    configtest::writeSettingsAt(env, 5, "conf");
    const QString conf = env.path("appdata/Tovak/conf");
    QDir().mkpath(conf + "/defaults");
    writeDefaultsFile(conf + "/defaults/view.tgs", 4, 4711, 1, 0, 321);

    TDMStyleConfig module;
    module.DataModuleCreate(program);
    EXPECT_TRUE(dialogs.calls.isEmpty()) << "stored settings need no wizard";
    ASSERT_NE(AppConfig, nullptr);
    EXPECT_EQ(module.GetConfigPath(), conf);
    EXPECT_EQ(module.DefaultsDirectory, conf + "/defaults");
    EXPECT_TRUE(QFile::exists(conf + "/" + TDMStyleConfig::CacheFileName));
    EXPECT_EQ(module.getStyle(4, 4711, 1, 0, true).LineColor, 321);
    EXPECT_NE(Localizer::shared(), nullptr);
    module.FormDestroy();
    EXPECT_EQ(AppConfig, nullptr);
    EXPECT_EQ(Localizer::shared(), nullptr);
}

// Builds a track whose values lie at the given seconds from a fixed day.
struct TrackOfSeconds {
    explicit TrackOfSeconds(const std::vector<double>& seconds)
        : values(seconds.size())
    {
        for (size_t i = 0; i < seconds.size(); ++i) {
            values[i].TimeStamp = 46000.25 + seconds[i] / 86400.0;
            values[i].NextValue = i + 1 < seconds.size() ? &values[i + 1] : nullptr;
        }
        track.FirstValuePtr = values.empty() ? nullptr : &values[0];
        track.LastValuePtr = values.empty() ? nullptr : &values.back();
    }
    std::vector<TTrackValue> values;
    TTrack track;
};

// For example, every(0, 10, 4) gives 0, 10, 20 and 30.
std::vector<double> every(double from, double step, int count)
{
    std::vector<double> s;
    for (int i = 0; i < count; ++i)
        s.push_back(from + step * i);
    return s;
}

std::vector<double> join(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Going by the cases, a new part starts where the spacing differs by more than TrackPartGap (5 s)
// from the spacing of the part so far. With 10 s then 14 s the change of 4 s keeps one part with
// step 10, and an exactly 5 s change does not split. With 10 s then 16 s the change of 6 s gives
// parts of 4 and 3. A single gap of any size does not split. A value between two changes forms a
// part with step 0.
TEST(TrackHolder, SplitsWhereTheSampleSpacingChanges)
{
    const struct {
        const char* name;
        std::vector<double> seconds;
        std::vector<int> valuesPerPart;
        std::vector<double> stepsPerPart;
    } cases[] = {
        {"hour gap", join(every(0, 10, 6), every(3650, 10, 3)), {6, 3}, {10, 10}},
        {"10 s then 14 s", join(every(0, 10, 4), every(44, 14, 3)), {7}, {10}},
        {"10 s then 16 s", join(every(0, 10, 4), every(46, 16, 3)), {4, 3}, {10, 16}},
        {"change of exactly 5 s", join(every(0, 10, 4), every(45, 15, 3)), {7}, {10}},
        {"lone value", {0, 10, 20, 100, 300, 310}, {3, 1, 2}, {10, 0, 10}},
        {"one value", {0}, {1}, {0}},
        {"two values", {0, 3600}, {2}, {3600}},
        {"no values", {}, {}, {}},
    };
    for (const auto& c : cases) {
        TrackOfSeconds t(c.seconds);
        TTrackHolder holder(&t.track);
        // The result is a shared pointer-like handle, so a second call can be compared with the
        // first to show the parts are built only once.
        const PRangeList parts = holder.getTrackParts();
        EXPECT_EQ(parts->size(), qsizetype(c.valuesPerPart.size())) << c.name;
        // A wrong part count would index past the expected vectors, so that case stops here.
        if (parts->size() != qsizetype(c.valuesPerPart.size()))
            continue;
        // Index of the first value of the current part, advanced by each part's value count.
        size_t first = 0;
        for (qsizetype p = 0; p < parts->size(); ++p) {
            const RTimeRange& part = parts->at(p);
            EXPECT_EQ(part.values.size(), c.valuesPerPart[p]) << c.name << " part " << p;
            EXPECT_NEAR(part.Steps * 86400.0, c.stepsPerPart[p], 1e-3) << c.name << " part " << p;
            EXPECT_EQ(part.StartDate, t.values[first].TimeStamp) << c.name;
            EXPECT_EQ(part.values.front(), &t.values[first]) << c.name;
            first += size_t(c.valuesPerPart[p]);
            EXPECT_EQ(part.EndDate, t.values[first - 1].TimeStamp) << c.name;
            // isInRange includes both end dates. It excludes a point 1e-6 days, about 0.09 s, past
            // the end.
            EXPECT_TRUE(part.isInRange(part.StartDate) && part.isInRange(part.EndDate));
            EXPECT_FALSE(part.isInRange(part.EndDate + 1e-6));
        }
        EXPECT_EQ(holder.getTrackParts(), parts) << "built once";
    }
    // A holder without a track gives an empty list, not a null one.
    TTrackHolder none(nullptr);
    EXPECT_TRUE(none.getTrackParts()->isEmpty());
}

TEST(TrackHolder, UnitValues)
{
    // TrackPartGap is kept in days: 5 / 86400 of a day is 5 s.
    EXPECT_NEAR(TrackPartGap * 86400.0, 5.0, 1e-9);
    const TCoordinates c = TCoordinates::CreateNew();
    EXPECT_EQ(c.x, -1);
    EXPECT_EQ(c.y, -1);
    EXPECT_EQ(c.max, -1);
    EXPECT_EQ(c.min, -1);
    EXPECT_EQ(c.deviation, -1);
    EXPECT_EQ(c.distance, -1);
    EXPECT_EQ(IntegerHolder(-7).value, -7);
    EXPECT_TRUE(BooleanHolder(true).value);
}

} // namespace
