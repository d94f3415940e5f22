/*
 * Stores track styles and display settings per device, plus named global settings, in an SQLite
 * cache file in the configuration folder, and splits a track's values into evenly spaced parts.
 * SetConfigPath creates or widens the cache's tables and then imports default rows from database
 * files in the defaults folders. Later reads and writes do nothing while configpath is empty; each
 * opens its own connection unless its Source carries an open one, and traces any ZemtError rather
 * than passing it on. Reads fall back from the user table to the default table and copy a default
 * that is found into the user table. Stores update a matching row or insert one; exportAll and the
 * defaults import reuse them on another file through Source.
 */
#include "styleconfig.h"

#include "Localizer.h"
#include "SqliteDatabase.h"
#include "tGRAFIK_Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTime>
#include <cmath>

Q_LOGGING_CATEGORY(lcStyleConfig, "zemt.styleconfig")

TDMStyleConfig* DMStyleConfig = nullptr;
// Both globals are shared with other code; DataModuleCreate replaces AppConfig, and FormDestroy
// deletes it only when this module created it.
TAppConfig* AppConfig = nullptr;

namespace {
// The gap is five seconds as a fraction of a day: 5000 / 86 400 000 ≈ 5.79e-5; the fallback is the
// same value should the text not parse.
TDateTime partGapFromText()
{
    const QTime time = QTime::fromString(QStringLiteral("00:00:05"), QStringLiteral("hh:mm:ss"));
    if (!time.isValid())
        return 5.0 / 86400.0;
    return time.msecsSinceStartOfDay() / 86400000.0;
}

// Writes one line, unquoted, to the styleconfig log category.
void trace(const QString& line) { qCDebug(lcStyleConfig).noquote() << line; }

// Time stamps are day numbers; comparing spacings in whole milliseconds keeps a change of exactly the
// gap from splitting because of rounding in the day fractions.
qint64 toMs(TDateTime days) { return std::llround(days * 86400000.0); }

// The number picks a name by position, so only 0 to 4 are valid.
QString tableName(int table)
{
    static const char* const names[] = {"style_v2", "default_style_v2", "settings_v1", "default_settings_v1",
                                        "global_settings"};
    return QString::fromLatin1(names[table]);
}

// The allowed values for the !table macro and for tableColumns, so no other name can reach the SQL
// text.
const QSet<QString>& knownTables()
{
    static const QSet<QString> tables{QStringLiteral("style_v2"), QStringLiteral("default_style_v2"),
                                      QStringLiteral("settings_v1"), QStringLiteral("default_settings_v1"),
                                      QStringLiteral("global_settings")};
    return tables;
}

// Puts table in place of !table in sql, allowing only the known tables.
QString withTable(const QString& sql, const QString& table)
{
    return ExpandSqlMacros(sql, {{QStringLiteral("table"), table}}, {{QStringLiteral("table"), knownTables()}});
}

// Both macros are limited: the table to the known tables and the column to the two columns that
// updateStyleTable adds.
QString addColumnSql(const QString& sql, const QString& table, const QString& column)
{
    static const QSet<QString> styleColumns{QStringLiteral("SmoothRange"), QStringLiteral("CalculateIntegral")};
    return ExpandSqlMacros(sql, {{QStringLiteral("table"), table}, {QStringLiteral("column"), column}},
                           {{QStringLiteral("table"), knownTables()}, {QStringLiteral("column"), styleColumns}});
}

// Binds the four key parameters that every style query uses, widening the narrow types to int.
void bindStyleKeys(SqliteQuery& query, uint8_t DeviceType, uint16_t DeviceNumber, uint8_t ComponentIndex,
                   uint8_t ComponentSubIndex)
{
    query.bind(QStringLiteral("devicetype"), int(DeviceType));
    query.bind(QStringLiteral("deviceid"), int(DeviceNumber));
    query.bind(QStringLiteral("componentid"), int(ComponentIndex));
    query.bind(QStringLiteral("subcomponentid"), int(ComponentSubIndex));
}

// withVisible false leaves :Visible unbound, since the update statement has no such parameter; an
// edit of a style therefore keeps the row's visibility.
void bindStyleValues(SqliteQuery& query, const TTrackStyle& style, bool withVisible)
{
    query.bind(QStringLiteral("LineColor"), style.LineColor);
    query.bind(QStringLiteral("LineWidth"), int(style.LineWidth));
    query.bind(QStringLiteral("LineStyle"), int(style.LineStyle));
    query.bind(QStringLiteral("YAxisPosition"), int(style.YAxisPosition));
    query.bind(QStringLiteral("AutoScale"), style.AutoScale);
    query.bind(QStringLiteral("ScaleMinimum"), style.ScaleMinimum);
    query.bind(QStringLiteral("ScaleMaximum"), style.ScaleMaximum);
    if (withVisible)
        query.bind(QStringLiteral("Visible"), style.Visible);
    query.bind(QStringLiteral("SmoothRange"), style.SmoothRange);
    query.bind(QStringLiteral("CalculateIntegral"), style.CalculateIntegral);
}

// A key column of a row read from a file: only values that fit the key's width are taken.
bool keyInRange(const QVariant& value, qint64 maximum, qint64& key)
{
    // key gets the value even when it is refused; e.g. 256 for a devicetype (maximum 0xFF) fails,
    // so the later casts never shorten a row's key into another device's key.
    key = SqlToInteger(value);
    return key >= 0 && key <= maximum;
}
} // namespace

// Computed once during static initialisation.
const TDateTime TrackPartGap = partGapFromText();

// The cache file's name, joined onto configpath by cacheFile.
const QString TDMStyleConfig::CacheFileName = QStringLiteral("v3.64.settingscache");
const QString TDMStyleConfig::CatalogFileName = QStringLiteral("languages_tGtStQ.i18n");

// A part gathers values with one spacing: StartDate and EndDate bound it and Steps holds the
// spacing. A value joins when its spacing differs from the part's spacing by at most the gap.
// Example with a 5 s gap and values at 0, 10, 20, 40, 50 and 60 s: 10 joins and sets Steps 10, 20
// joins, 40 breaks (20 against 10), and 50 and 60 form a second part, giving [0 10 20] and [40 50
// 60].
PRangeList TTrackHolder::getTrackParts()
{
    // Built only while _TrackParts is empty; otherwise the stored list is returned as it is.
    if (_TrackParts)
        return _TrackParts.get();
    // A missing track, or one with no values, gives an empty list, which is still stored.
    _TrackParts = std::make_unique<TRangeList>();
    if (!Track || !Track->FirstValuePtr)
        return _TrackParts.get();

    // The gap in whole milliseconds, so a spacing that is off by exactly 5 s still joins.
    const qint64 gap = toMs(TrackPartGap);
    // A new part holds one value, has StartDate equal to EndDate, and Steps 0.
    auto startPart = [](PTrackValue v) {
        RTimeRange part;
        part.StartDate = part.EndDate = v->TimeStamp;
        part.Steps = 0;
        part.values.append(v);
        return part;
    };
    RTimeRange current = startPart(Track->FirstValuePtr);
    // Values form a singly linked list starting at FirstValuePtr.
    for (PTrackValue v = Track->FirstValuePtr->NextValue; v; v = v->NextValue) {
        const TDateTime t = v->TimeStamp;
        // The part already has a spacing: v joins while its distance from the part's end is within
        // the gap of Steps.
        if (current.EndDate != current.StartDate) {
            if (std::llabs(toMs(t - current.EndDate) - toMs(current.Steps)) > gap) {
                _TrackParts->append(current);
                current = startPart(v);
            } else {
                current.EndDate = t;
                current.values.append(v);
            }
        } else if (PTrackValue w = v->NextValue) {
            // A one-value part has no spacing yet: v joins only if the spacing after v matches the
            // spacing before it; otherwise v starts a new part. A repeated time stamp keeps
            // EndDate equal to StartDate, so the part stays in this branch.
            if (std::llabs(toMs(w->TimeStamp - t) - toMs(t - current.EndDate)) > gap) {
                _TrackParts->append(current);
                current = startPart(v);
            } else {
                current.Steps = t - current.EndDate;
                current.EndDate = t;
                current.values.append(v);
            }
        } else {
            // The track's last value after a one-value part joins without a check, as no later
            // spacing exists to compare.
            current.Steps = t - current.EndDate;
            current.EndDate = t;
            current.values.append(v);
        }
    }
    // The part still open at the end is appended too, so a track with values gives at least one
    // part.
    _TrackParts->append(current);
    return _TrackParts.get();
}

// Whole parts that reachesInto rejects are skipped; the values of the others are filtered one by
// one with InShownPeriod.
QList<PTrackValue> TTrackHolder::shownValues(TDateTime Start, TDateTime End)
{
    QList<PTrackValue> shown;
    for (const RTimeRange& part : *getTrackParts()) {
        if (!part.reachesInto(Start, End))
            continue;
        for (const PTrackValue value : part.values)
            if (InShownPeriod(value->TimeStamp, Start, End))
                shown.append(value);
    }
    return shown;
}

TDMStyleConfig::TDMStyleConfig() = default;

// Frees AppConfig and the localizer only where this module created them.
TDMStyleConfig::~TDMStyleConfig() { FormDestroy(); }

// An empty programFile takes the running program's path. Any previous AppConfig is deleted and
// replaced by one for this program, whose construction finds and loads the settings; its
// directories then set up the cache.
void TDMStyleConfig::DataModuleCreate(const QString& programFile)
{
    const QString program = programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile;
    delete AppConfig;
    AppConfig = new TAppConfig(program);
    m_ownsAppConfig = true;
    DataModuleCreate(AppConfig->ConfigDirectory(), AppConfig->DefaultsDirectory(), program);
}

void TDMStyleConfig::DataModuleCreate(const QString& configDirectory, const QString& defaultsDirectory,
                                      const QString& programFile)
{
    // Paths come first: the catalog is loaded from beside exePath, and SetConfigPath's defaults
    // import reads exePath and DefaultsDirectory.
    DefaultsDirectory = defaultsDirectory;
    findPaths(programFile);
    Localizer& localizer = Localizer::createShared();
    m_ownsLocalizer = true;
    localizer.load(QFileInfo(exePath).absoluteDir().filePath(CatalogFileName));
    // Last, because it opens the cache and imports the defaults.
    SetConfigPath(configDirectory);
}

// Each flag is cleared after its release, so a second call, or one made without DataModuleCreate,
// does nothing.
void TDMStyleConfig::FormDestroy()
{
    if (m_ownsAppConfig) {
        delete AppConfig;
        AppConfig = nullptr;
        m_ownsAppConfig = false;
    }
    if (m_ownsLocalizer) {
        Localizer::destroyShared();
        m_ownsLocalizer = false;
    }
}

// libPath and docPath lie beside the program; the browser engine folder is lib when that exists,
// otherwise a fixed path below the program folder's parent.
void TDMStyleConfig::findPaths(const QString& programFile)
{
    const QFileInfo program(programFile);
    exePath = program.absoluteFilePath();
    const QDir folder = program.absoluteDir();
    libPath = folder.filePath(QStringLiteral("lib"));
    docPath = folder.filePath(QStringLiteral("doc"));
    if (QFileInfo(libPath).isDir()) {
        BrowserEngineFolder = libPath;
    } else {
        QDir parent = folder;
        parent.cdUp();
        BrowserEngineFolder = parent.filePath(QStringLiteral("extern/TMS/FNC_Core/Edge Support/x64"));
    }
}

// Only meaningful once configpath is set.
QString TDMStyleConfig::cacheFile() const { return QDir(configpath).filePath(CacheFileName); }

// With an open connection in source, fn runs on it and the caller keeps it open; otherwise a
// connection to the cache file is opened for this one call. An exception from fn passes out before
// close().
template <typename Fn> void TDMStyleConfig::withConnection(const Source& source, Fn&& fn)
{
    if (source.open) {
        fn(*source.open);
        return;
    }
    SqliteConnection connection({cacheFile(), true, BusyTimeoutMs});
    connection.open();
    fn(connection);
    connection.close();
}

// mkpath creates all missing parents; a failure shows only through SetConfigPath's second isDir
// check.
void TDMStyleConfig::ForceConfigFolder(const QString& path) { QDir().mkpath(path); }

// Creates the base columns only; SmoothRange and CalculateIntegral come from updateStyleTable, so
// a new table needs both calls, in this order.
void TDMStyleConfig::createStyleTable(SqliteConnection& connection, Table table)
{
    connection.exec(withTable(QStringLiteral("CREATE TABLE IF NOT EXISTS !table ("
                                             "id integer PRIMARY KEY AUTOINCREMENT, "
                                             "devicetype integer NOT NULL, "
                                             "deviceid integer, "
                                             "componentid integer, "
                                             "subcomponentid integer, "
                                             "LineColor integer, "
                                             "LineWidth integer, "
                                             "LineStyle integer, "
                                             "YAxisPosition integer, "
                                             "AutoScale boolean, "
                                             "ScaleMinimum real, "
                                             "ScaleMaximum real, "
                                             "Visible boolean)"),
                              tableName(int(table))));
}

// Settings are keyed by devicetype and deviceid, without component keys.
void TDMStyleConfig::createSettingsTable(SqliteConnection& connection, Table table)
{
    connection.exec(withTable(QStringLiteral("CREATE TABLE IF NOT EXISTS !table ("
                                             "id integer PRIMARY KEY AUTOINCREMENT, "
                                             "devicetype integer NOT NULL, "
                                             "deviceid integer NOT NULL, "
                                             "GridTime boolean, "
                                             "GridValues boolean, "
                                             "BlackSheet boolean)"),
                              tableName(int(table))));
}

// Adds each missing column with its default, so older tables gain them and their existing rows
// read 0 and FALSE. A failure is traced here and not passed on, so SetConfigPath and exportAll go
// on to create the other tables.
void TDMStyleConfig::updateStyleTable(SqliteConnection& connection, Table table)
{
    try {
        const QString name = tableName(int(table));
        const QStringList columns = connection.tableColumns(name, knownTables());
        if (!columns.contains(QStringLiteral("SmoothRange")))
            connection.exec(addColumnSql(QStringLiteral("alter table !table add column !column integer Default 0;"), name,
                                         QStringLiteral("SmoothRange")));
        if (!columns.contains(QStringLiteral("CalculateIntegral")))
            connection.exec(addColumnSql(QStringLiteral("alter table !table add column !column boolean Default FALSE;"),
                                         name, QStringLiteral("CalculateIntegral")));
    } catch (const ZemtError& e) {
        trace(QStringLiteral("UpdateStyleTable (") + configpath + QStringLiteral(")") + e.message());
    }
}

// Runs updateStyleTable on the user table with its own connection; the outer catch covers a
// failure to open the cache.
void TDMStyleConfig::UpdateStyleTable()
{
    if (configpath.isEmpty())
        return;
    try {
        // An empty Source: the cache connection is opened for this call.
        withConnection({}, [&](SqliteConnection& c) { updateStyleTable(c, Table::Style); });
    } catch (const ZemtError& e) {
        trace(QStringLiteral("UpdateStyleTable (") + configpath + QStringLiteral(")") + e.message());
    }
}

// An empty path, or one that cannot be made a folder, keeps the previous configpath.
void TDMStyleConfig::SetConfigPath(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isDir())
        ForceConfigFolder(path);
    // Checked again because ForceConfigFolder reports no failure.
    if (!QFileInfo(path).isDir())
        return;
    // Set before the connection, because cacheFile and the defaults import read it; any error
    // below clears it again, and every method that checks configpath then does nothing.
    configpath = path;
    try {
        SqliteConnection connection({cacheFile(), true, BusyTimeoutMs});
        connection.open();
        createStyleTable(connection, Table::Style);
        updateStyleTable(connection, Table::Style);
        createSettingsTable(connection, Table::Settings);
        connection.exec(withTable(QStringLiteral("CREATE TABLE IF NOT EXISTS !table ("
                                                 "id integer PRIMARY KEY AUTOINCREMENT, "
                                                 "settingname string, "
                                                 "value string)"),
                                  tableName(int(Table::Global))));
        createStyleTable(connection, Table::DefaultStyle);
        updateStyleTable(connection, Table::DefaultStyle);
        createSettingsTable(connection, Table::DefaultSettings);
        connection.close();
        // Runs only after the default tables exist, since the import stores into them.
        loadStandardDefaults();
    } catch (const ZemtError& e) {
        trace(QStringLiteral("SetConfigPath (") + path + QStringLiteral(")") + e.message());
        configpath.clear();
    }
}

// Reads the first matching row of source.table; no row or an error gives a default-built
// TTrackStyle whose Valid stays unset.
TTrackStyle TDMStyleConfig::lookupStyle(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber,
                                        uint8_t ComponentIndex, uint8_t ComponentSubIndex)
{
    TTrackStyle style;
    try {
        withConnection(source, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("select * from !table where devicetype = :devicetype "
                                                          "and deviceid = :deviceid and componentid = :componentid "
                                                          "and subcomponentid = :subcomponentid"),
                                           tableName(int(source.table))));
            bindStyleKeys(query, DeviceType, DeviceNumber, ComponentIndex, ComponentSubIndex);
            // No matching row: style stays as it was built, and not Valid.
            if (!query.next())
                return;
            style.LineColor = int32_t(SqlToInteger(query.value(QStringLiteral("LineColor"))));
            style.LineWidth = uint8_t(SqlToInteger(query.value(QStringLiteral("LineWidth"))));
            style.LineStyle = uint8_t(SqlToInteger(query.value(QStringLiteral("LineStyle"))));
            style.YAxisPosition = uint8_t(SqlToInteger(query.value(QStringLiteral("YAxisPosition"))));
            style.AutoScale = SqlToBool(query.value(QStringLiteral("AutoScale")));
            style.ScaleMinimum = SqlToReal(query.value(QStringLiteral("ScaleMinimum")));
            style.ScaleMaximum = SqlToReal(query.value(QStringLiteral("ScaleMaximum")));
            style.Visible = SqlToBool(query.value(QStringLiteral("Visible")));
            style.Valid = true;
            // The two later columns are read only when the row has them, so a file whose table
            // lacks them still loads, with the struct's values for those two fields.
            if (query.hasColumn(QStringLiteral("SmoothRange")))
                style.SmoothRange = int32_t(SqlToInteger(query.value(QStringLiteral("SmoothRange"))));
            if (query.hasColumn(QStringLiteral("CalculateIntegral")))
                style.CalculateIntegral = SqlToBool(query.value(QStringLiteral("CalculateIntegral")));
        });
    } catch (const ZemtError& e) {
        trace(QStringLiteral("GetStyle: ") + e.message());
    }
    return style;
}

// An empty configpath gives a default-built style without opening anything.
TTrackStyle TDMStyleConfig::getStyle(uint8_t DeviceType, uint16_t DeviceNumber, uint8_t ComponentIndex,
                                     uint8_t ComponentSubIndex, bool loadDefault)
{
    if (configpath.isEmpty())
        return {};
    TTrackStyle style = lookupStyle({nullptr, Table::Style}, DeviceType, DeviceNumber, ComponentIndex, ComponentSubIndex);
    // A row in the user table is returned as it is; without loadDefault a missing row gives an
    // invalid style.
    if (style.Valid || !loadDefault)
        return style;
    // A default that is found is copied into the user table, so the next read finds it there.
    style = lookupStyle({nullptr, Table::DefaultStyle}, DeviceType, DeviceNumber, ComponentIndex, ComponentSubIndex);
    if (style.Valid)
        setStyle(DeviceType, DeviceNumber, ComponentIndex, ComponentSubIndex, style);
    return style;
}

// A null track gives a default-built, invalid style.
TTrackStyle TDMStyleConfig::getStyle(const TZEMT_ModuleID& Device, PTrack Track, bool loadDefault)
{
    if (!Track)
        return {};
    return getStyle(Device.DeviceType, Device.DeviceNumber, Track->ComponentIndex, Track->ComponentSubIndex,
                    loadDefault);
}

// True when the statement ran, even if no row matched; Visible is not changed.
bool TDMStyleConfig::updateStyle(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber,
                                 uint8_t ComponentIndex, uint8_t ComponentSubIndex, const TTrackStyle& style)
{
    try {
        withConnection(source, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("update !table set LineColor = :LineColor, LineWidth = :LineWidth, "
                                                          "LineStyle = :LineStyle, YAxisPosition = :YAxisPosition, "
                                                          "AutoScale = :AutoScale, ScaleMinimum = :ScaleMinimum, "
                                                          "ScaleMaximum = :ScaleMaximum, SmoothRange = :SmoothRange, "
                                                          "CalculateIntegral = :CalculateIntegral "
                                                          "where devicetype = :devicetype and deviceid = :deviceid "
                                                          "and componentid = :componentid "
                                                          "and subcomponentid = :subcomponentid"),
                                           tableName(int(source.table))));
            bindStyleKeys(query, DeviceType, DeviceNumber, ComponentIndex, ComponentSubIndex);
            // false: the update keeps the stored visibility.
            bindStyleValues(query, style, false);
            query.exec();
        });
        return true;
    } catch (const ZemtError& e) {
        trace(QStringLiteral("updateStyle: ") + e.message());
        return false;
    }
}

// Updates when a row with the key exists in the same source, otherwise inserts with Visible; each
// step opens its own connection when source carries none.
bool TDMStyleConfig::storeStyle(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber,
                                uint8_t ComponentIndex, uint8_t ComponentSubIndex, const TTrackStyle& style)
{
    // A failed lookup also reads as not Valid, so an insert is then tried.
    if (lookupStyle(source, DeviceType, DeviceNumber, ComponentIndex, ComponentSubIndex).Valid)
        return updateStyle(source, DeviceType, DeviceNumber, ComponentIndex, ComponentSubIndex, style);
    try {
        withConnection(source, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("insert into !table (devicetype, deviceid, componentid, "
                                                          "subcomponentid, LineColor, LineWidth, LineStyle, "
                                                          "YAxisPosition, AutoScale, ScaleMinimum, ScaleMaximum, "
                                                          "Visible, SmoothRange, CalculateIntegral) values "
                                                          "(:devicetype, :deviceid, :componentid, :subcomponentid, "
                                                          ":LineColor, :LineWidth, :LineStyle, :YAxisPosition, "
                                                          ":AutoScale, :ScaleMinimum, :ScaleMaximum, :Visible, "
                                                          ":SmoothRange, :CalculateIntegral)"),
                                           tableName(int(source.table))));
            bindStyleKeys(query, DeviceType, DeviceNumber, ComponentIndex, ComponentSubIndex);
            bindStyleValues(query, style, true);
            query.exec();
        });
        return true;
    } catch (const ZemtError& e) {
        trace(QStringLiteral("setStyle: ") + e.message());
        return false;
    }
}

// Stores into the user table only; the result is dropped, so a failure shows only in the trace.
void TDMStyleConfig::setStyle(uint8_t DeviceType, uint16_t DeviceNumber, uint8_t ComponentIndex,
                              uint8_t ComponentSubIndex, TTrackStyle& style)
{
    if (configpath.isEmpty())
        return;
    storeStyle({nullptr, Table::Style}, DeviceType, DeviceNumber, ComponentIndex, ComponentSubIndex, style);
}

void TDMStyleConfig::setStyle(const TZEMT_ModuleID& Device, PTrack Track, TTrackStyle& style)
{
    if (!Track)
        return;
    setStyle(Device.DeviceType, Device.DeviceNumber, Track->ComponentIndex, Track->ComponentSubIndex, style);
}

// Changes only an existing row; for a track without a stored style nothing is written.
void TDMStyleConfig::updateVisible(const TZEMT_ModuleID& Device, PTrack Track, bool visible)
{
    if (configpath.isEmpty() || !Track)
        return;
    try {
        withConnection({}, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("update !table set Visible = :Visible "
                                                          "where devicetype = :devicetype and deviceid = :deviceid "
                                                          "and componentid = :componentid "
                                                          "and subcomponentid = :subcomponentid"),
                                           tableName(int(Table::Style))));
            bindStyleKeys(query, Device.DeviceType, Device.DeviceNumber, Track->ComponentIndex,
                          Track->ComponentSubIndex);
            query.bind(QStringLiteral("Visible"), visible);
            query.exec();
        });
    } catch (const ZemtError& e) {
        trace(QStringLiteral("updateVisible: ") + e.message());
    }
}

// Same pattern as lookupStyle, for the settings tables keyed by devicetype and deviceid.
RSettings TDMStyleConfig::lookupSettings(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber)
{
    RSettings settings;
    try {
        withConnection(source, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("select * from !table where devicetype = :devicetype "
                                                          "and deviceid = :deviceid"),
                                           tableName(int(source.table))));
            query.bind(QStringLiteral("devicetype"), int(DeviceType));
            query.bind(QStringLiteral("deviceid"), int(DeviceNumber));
            if (!query.next())
                return;
            settings.GridTime = SqlToBool(query.value(QStringLiteral("GridTime")));
            settings.GridValues = SqlToBool(query.value(QStringLiteral("GridValues")));
            settings.BlackSheet = SqlToBool(query.value(QStringLiteral("BlackSheet")));
            settings.Valid = true;
        });
    } catch (const ZemtError& e) {
        trace(QStringLiteral("GetStyle: ") + e.message());
        // Reset because an error could come after Valid was set.
        settings.Valid = false;
    }
    return settings;
}

// Falls back to the default table and copies a default that is found into the user table, as
// getStyle does.
RSettings TDMStyleConfig::getSettings(uint8_t DeviceType, uint16_t DeviceNumber, bool loadDefault)
{
    if (configpath.isEmpty())
        return {};
    RSettings settings = lookupSettings({nullptr, Table::Settings}, DeviceType, DeviceNumber);
    if (settings.Valid || !loadDefault)
        return settings;
    settings = lookupSettings({nullptr, Table::DefaultSettings}, DeviceType, DeviceNumber);
    if (settings.Valid)
        setSettings(DeviceType, DeviceNumber, settings);
    return settings;
}

RSettings TDMStyleConfig::getSettings(const TZEMT_ModuleID& Device, bool loadDefault)
{
    return getSettings(Device.DeviceType, Device.DeviceNumber, loadDefault);
}

// True when the statement ran, even if no row matched.
bool TDMStyleConfig::updateSettings(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber,
                                    const RSettings& settings)
{
    try {
        withConnection(source, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("update !table set GridTime = :GridTime, GridValues = :GridValues, "
                                                          "BlackSheet = :BlackSheet where devicetype = :devicetype "
                                                          "and deviceid = :deviceid"),
                                           tableName(int(source.table))));
            query.bind(QStringLiteral("devicetype"), int(DeviceType));
            query.bind(QStringLiteral("deviceid"), int(DeviceNumber));
            query.bind(QStringLiteral("GridTime"), settings.GridTime);
            query.bind(QStringLiteral("GridValues"), settings.GridValues);
            query.bind(QStringLiteral("BlackSheet"), settings.BlackSheet);
            query.exec();
        });
        return true;
    } catch (const ZemtError& e) {
        trace(QStringLiteral("updateGridTime") + e.message());
        return false;
    }
}

// Updates an existing row in source or inserts one, as storeStyle does.
bool TDMStyleConfig::storeSettings(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber,
                                   const RSettings& settings)
{
    if (lookupSettings(source, DeviceType, DeviceNumber).Valid)
        return updateSettings(source, DeviceType, DeviceNumber, settings);
    try {
        withConnection(source, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("insert into !table (devicetype, deviceid, GridTime, GridValues, "
                                                          "BlackSheet) values (:devicetype, :deviceid, :GridTime, "
                                                          ":GridValues, :BlackSheet)"),
                                           tableName(int(source.table))));
            query.bind(QStringLiteral("devicetype"), int(DeviceType));
            query.bind(QStringLiteral("deviceid"), int(DeviceNumber));
            query.bind(QStringLiteral("GridTime"), settings.GridTime);
            query.bind(QStringLiteral("GridValues"), settings.GridValues);
            query.bind(QStringLiteral("BlackSheet"), settings.BlackSheet);
            query.exec();
        });
        return true;
    } catch (const ZemtError& e) {
        trace(QStringLiteral("setSettings:") + e.message());
        return false;
    }
}

void TDMStyleConfig::setSettings(uint8_t DeviceType, uint16_t DeviceNumber, const RSettings& settings)
{
    if (configpath.isEmpty())
        return;
    storeSettings({nullptr, Table::Settings}, DeviceType, DeviceNumber, settings);
}

void TDMStyleConfig::setSettings(const TZEMT_ModuleID& Device, const RSettings& settings)
{
    setSettings(Device.DeviceType, Device.DeviceNumber, settings);
}

// column fills the !column macro, which accepts only the three flag columns; tag names only the
// trace line. Like updateVisible, it changes an existing row only.
void TDMStyleConfig::updateSettingsFlag(const char* column, const char* tag, const TZEMT_ModuleID& Device,
                                        bool enabled)
{
    if (configpath.isEmpty())
        return;
    try {
        withConnection({}, [&](SqliteConnection& c) {
            // The allowed values for !column.
            static const QSet<QString> flags{QStringLiteral("GridTime"), QStringLiteral("GridValues"),
                                             QStringLiteral("BlackSheet")};
            SqliteQuery query(c, ExpandSqlMacros(QStringLiteral("update !table set !column = :enabled "
                                                                "where devicetype = :devicetype and deviceid = :deviceid"),
                                                 {{QStringLiteral("table"), tableName(int(Table::Settings))},
                                                  {QStringLiteral("column"), QLatin1String(column)}},
                                                 {{QStringLiteral("table"), knownTables()}, {QStringLiteral("column"), flags}}));
            query.bind(QStringLiteral("devicetype"), int(Device.DeviceType));
            query.bind(QStringLiteral("deviceid"), int(Device.DeviceNumber));
            query.bind(QStringLiteral("enabled"), enabled);
            query.exec();
        });
    } catch (const ZemtError& e) {
        trace(QLatin1String(tag) + e.message());
    }
}

void TDMStyleConfig::updateGridTime(const TZEMT_ModuleID& Device, bool enabled)
{
    updateSettingsFlag("GridTime", "updateGridTime", Device, enabled);
}

void TDMStyleConfig::updateGridValues(const TZEMT_ModuleID& Device, bool enabled)
{
    updateSettingsFlag("GridValues", "updateGridValues", Device, enabled);
}

void TDMStyleConfig::updateBlackSheet(const TZEMT_ModuleID& Device, bool enabled)
{
    updateSettingsFlag("BlackSheet", "updateBlackSheet", Device, enabled);
}

// An empty result stands for no configpath, no row or an error, and cannot be told apart from an
// empty value that is stored.
QString TDMStyleConfig::getGlobalSettings(const QString& settingname)
{
    QString result;
    if (configpath.isEmpty())
        return result;
    try {
        withConnection({}, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("select * from !table where settingname = :settingname"),
                                           tableName(int(Table::Global))));
            query.bind(QStringLiteral("settingname"), settingname);
            if (query.next())
                result = query.value(QStringLiteral("value")).toString();
        });
    } catch (const ZemtError& e) {
        trace(QStringLiteral("GetStyle: ") + e.message());
    }
    return result;
}

// Checks no configpath of its own; setGlobalSettings calls it only after its own check and a found
// row.
void TDMStyleConfig::updateGlobalSettings(const QString& settingname, const QString& value)
{
    try {
        withConnection({}, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("update !table set value = :value where settingname = :settingname"),
                                           tableName(int(Table::Global))));
            query.bind(QStringLiteral("settingname"), settingname);
            query.bind(QStringLiteral("value"), value);
            query.exec();
        });
    } catch (const ZemtError& e) {
        trace(QStringLiteral("updateGlobalSettings") + e.message());
    }
}

// Looks the name up first, then updates or inserts, so repeated calls keep one row per name.
void TDMStyleConfig::setGlobalSettings(const QString& settingname, const QString& value)
{
    if (configpath.isEmpty())
        return;
    bool exists = false;
    try {
        withConnection({}, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("select * from !table where settingname = :settingname"),
                                           tableName(int(Table::Global))));
            query.bind(QStringLiteral("settingname"), settingname);
            exists = query.next();
        });
    } catch (const ZemtError& e) {
        trace(QStringLiteral("GetStyle: ") + e.message());
        // When the lookup fails, nothing is written: an insert after an unknown state could add a
        // second row for the name.
        return;
    }
    if (exists) {
        updateGlobalSettings(settingname, value);
        return;
    }
    try {
        withConnection({}, [&](SqliteConnection& c) {
            SqliteQuery query(c, withTable(QStringLiteral("insert into !table (settingname, value) values (:settingname, :value)"),
                                           tableName(int(Table::Global))));
            query.bind(QStringLiteral("settingname"), settingname);
            query.bind(QStringLiteral("value"), value);
            query.exec();
        });
    } catch (const ZemtError& e) {
        trace(QStringLiteral("setGlobalSettings: ") + e.message());
    }
}

// Each listed character becomes '_'; e.g. "a b.db" gives "a_b_db".
QString TDMStyleConfig::sanitizeFileName(const QString& filename)
{
    // Space and the dot are in the list as well.
    static const QString forbidden = QStringLiteral("#%&{}\\<>*?/ $!'\":@+`|=.");
    QString result = filename;
    for (const QChar c : forbidden)
        result.replace(c, QLatin1Char('_'));
    return result;
}

// Folders are read in the order DefaultsDirectory, "default" beside the program, "default" in its
// parent folder, then the folder stored as the global setting defaultsFolder. storeStyle and
// storeSettings update keys that already exist, so for the same key a later folder overwrites an
// earlier one.
void TDMStyleConfig::loadStandardDefaults()
{
    QStringList folders{DefaultsDirectory};
    // Without known program paths the current folder must not pass for the program's folder.
    if (!exePath.isEmpty()) {
        const QDir programFolder = QFileInfo(exePath).absoluteDir();
        QDir parent = programFolder;
        parent.cdUp();
        folders << programFolder.filePath(QStringLiteral("default")) << parent.filePath(QStringLiteral("default"));
    }
    // Read from the cache, whose tables SetConfigPath has just created.
    const QString extra = getGlobalSettings(QStringLiteral("defaultsFolder"));
    if (!extra.isEmpty())
        folders << extra;
    for (const QString& folder : folders) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            loadDefaults(folder);
    }
}

// Every file is tried, hidden and system files too, in name order, so within one folder a later
// name overwrites an earlier one for the same key.
void TDMStyleConfig::loadDefaults(const QString& path)
{
    const QDir folder(path);
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : files) {
        const QString file = folder.filePath(name);
        // Checked again, as a file can vanish between the listing and the read.
        if (QFileInfo::exists(file))
            loadDefaultsFile(file);
    }
}

// Only the style_v2 and settings_v1 tables of the file are imported, both into the cache's default
// tables; other tables are ignored.
void TDMStyleConfig::loadDefaultsFile(const QString& filename)
{
    if (!QFileInfo::exists(filename) || configpath.isEmpty())
        return;
    // A file that is no database, or that another program keeps locked, is passed over so that the rest
    // of the defaults and the cache itself stay usable.
    try {
        SqliteConnection file({filename, false, BusyTimeoutMs});
        file.open();
        const QStringList tables = file.tableNames();
        for (const QString& table : tables) {
            if (table == QLatin1String("style_v2"))
                importStyles(file);
            else if (table == QLatin1String("settings_v1"))
                importSettings(file);
        }
        file.close();
    } catch (const ZemtError& e) {
        trace(QStringLiteral("loadDefaultsFile (") + filename + QStringLiteral(")") + e.message());
    }
}

// Collects the keys of all rows first; the block ends the rows query before the lookups run
// further queries on the same file connection.
void TDMStyleConfig::importStyles(SqliteConnection& file)
{
    struct Key {
        uint8_t type;
        uint16_t number;
        uint8_t component;
        uint8_t sub;
    };
    // Duplicate keys are kept; for each, lookupStyle takes the first matching row, so that row is
    // stored again.
    QList<Key> keys;
    {
        SqliteQuery rows(file, withTable(QStringLiteral("select * from !table;"), tableName(int(Table::Style))));
        while (rows.next()) {
            qint64 type, number, component, sub;
            if (keyInRange(rows.value(QStringLiteral("devicetype")), 0xFF, type) &&
                keyInRange(rows.value(QStringLiteral("deviceid")), 0xFFFF, number) &&
                keyInRange(rows.value(QStringLiteral("componentid")), 0xFF, component) &&
                keyInRange(rows.value(QStringLiteral("subcomponentid")), 0xFF, sub))
                keys.append({uint8_t(type), uint16_t(number), uint8_t(component), uint8_t(sub)});
        }
    }
    // Each row is read again through lookupStyle and stored into DefaultStyle, updating any
    // default already there.
    for (const Key& key : keys) {
        const TTrackStyle style = lookupStyle({&file, Table::Style}, key.type, key.number, key.component, key.sub);
        if (style.Valid)
            storeStyle({nullptr, Table::DefaultStyle}, key.type, key.number, key.component, key.sub, style);
    }
}

// The same two steps as importStyles, for the settings keys only.
void TDMStyleConfig::importSettings(SqliteConnection& file)
{
    QList<QPair<uint8_t, uint16_t>> keys;
    {
        SqliteQuery rows(file, withTable(QStringLiteral("select * from !table;"), tableName(int(Table::Settings))));
        while (rows.next()) {
            qint64 type, number;
            if (keyInRange(rows.value(QStringLiteral("devicetype")), 0xFF, type) &&
                keyInRange(rows.value(QStringLiteral("deviceid")), 0xFFFF, number))
                keys.append({uint8_t(type), uint16_t(number)});
        }
    }
    for (const auto& key : keys) {
        const RSettings settings = lookupSettings({&file, Table::Settings}, key.first, key.second);
        if (settings.Valid)
            storeSettings({nullptr, Table::DefaultSettings}, key.first, key.second, settings);
    }
}

// Writes this device's settings and each track's current style into filename, creating the tables
// as the cache has them. The folder must exist; an existing file gets rows updated or added.
bool TDMStyleConfig::exportAll(const TZEMT_ModuleID& ZEMT_ModuleID, const QList<TTrackHolder*>& List,
                               const QString& filename)
{
    if (configpath.isEmpty() || filename.isEmpty() || !QFileInfo(filename).absoluteDir().exists())
        return false;
    // With loadDefault, a default that is found is also copied into the cache; when no row exists
    // anywhere, the default-built values are still written.
    const RSettings settings = getSettings(ZEMT_ModuleID, true);
    // True only when every row reached the file; a failed row is traced by its store and the others are
    // still written.
    bool written = false;
    // The export file is opened directly, not through withConnection, and every store below gets
    // it through its Source.
    try {
        SqliteConnection file({filename, true, BusyTimeoutMs});
        file.open();
        createStyleTable(file, Table::Style);
        updateStyleTable(file, Table::Style);
        createSettingsTable(file, Table::Settings);
        // The settings store decides the starting value; each style store can then only keep it or
        // clear it.
        written = storeSettings({&file, Table::Settings}, ZEMT_ModuleID.DeviceType, ZEMT_ModuleID.DeviceNumber,
                                settings);
        for (TTrackHolder* holder : List) {
            // A null holder or a holder without a track is skipped and does not affect the result.
            if (!holder || !holder->Track)
                continue;
            written &= storeStyle({&file, Table::Style}, ZEMT_ModuleID.DeviceType, ZEMT_ModuleID.DeviceNumber,
                                  holder->Track->ComponentIndex, holder->Track->ComponentSubIndex,
                                  holder->Track->Style);
        }
        file.close();
    } catch (const ZemtError& e) {
        trace(QStringLiteral("exportAll (") + filename + QStringLiteral(")") + e.message());
        written = false;
    }
    return written;
}
