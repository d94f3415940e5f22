#pragma once
// The settings cache of both client programs: a small SQLite file "v3.64.settingscache" in the
// configuration folder holding, per instrument, how each track is drawn and how the diagram is set up,
// program-wide named text settings, and default tables filled from defaults files, from which a style
// or setting is copied the first time an instrument is seen. Also the small types the diagram uses to
// draw a track in parts.
//
// Every operation opens the file, runs its statements and closes it again, so the other client program
// can share the file. No operation raises: failures become one debug line in the category
// "zemt.styleconfig" (the operation's tag followed by SQLite's error text) and the operation returns
// what it has.

#include "DayNumber.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <cstdint>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcStyleConfig)

class SqliteConnection;
class TAppConfig;

// The diagram settings of one instrument.
struct RSettings {
    bool Valid = false; // found in the cache; not stored
    bool GridTime = false;
    bool GridValues = false;
    bool BlackSheet = false;
};

// Item objects of the track style dialog's lists.
class IntegerHolder {
public:
    explicit IntegerHolder(int32_t v)
        : value(v)
    {
    }
    int32_t value;
};

class BooleanHolder {
public:
    explicit BooleanHolder(bool v)
        : value(v)
    {
    }
    bool value;
};

// A change of sample spacing larger than this starts a new part of a track.
extern const TDateTime TrackPartGap;

// Whether the diagram shows a value stamped Time in the period Start to End: both ends belong to the
// period. A track's stamps need not rise along its chain (a module on summer time stamps the hour at its
// end twice, and each pass is a part of its own): the period shows every value stamped inside it,
// wherever it stands in the chain. The diagram draws, and its exports write, by this rule.
inline bool InShownPeriod(TDateTime Time, TDateTime Start, TDateTime End) { return Start <= Time && Time <= End; }

// One part of a track drawn as a connected line; the values belong to the track.
struct RTimeRange {
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    TDateTime Steps = 0;
    QList<PTrackValue> values;
    bool isInRange(TDateTime time) const { return StartDate <= time && time <= EndDate; }
    // Whether the diagram looks at this part for the period Start to End.
    bool reachesInto(TDateTime Start, TDateTime End) const { return !(StartDate > End || EndDate < Start); }
};
using TRangeList = QList<RTimeRange>;
using PRangeList = TRangeList*;

// The item object of the diagram's track list. The track is borrowed.
class TTrackHolder {
public:
    explicit TTrackHolder(PTrack track)
        : Track(track)
    {
    }
    PTrack Track = nullptr;
    double current_integral = 0;
    // Built on the first call and kept: a later change of the value chain is not reflected.
    PRangeList getTrackParts();
    // The values the diagram shows of the track for the period Start to End, in the order of the chain:
    // those in the period of every part that reaches into it.
    QList<PTrackValue> shownValues(TDateTime Start, TDateTime End);

private:
    std::unique_ptr<TRangeList> _TrackParts;
};

// Screen coordinates of a drawn point.
struct TCoordinates {
    int32_t x = -1;
    int32_t y = -1;
    int32_t max = -1;
    int32_t min = -1;
    int32_t deviation = -1;
    int32_t distance = -1;
    static TCoordinates CreateNew() { return TCoordinates{}; }
};

class TDMStyleConfig {
public:
    static const QString CacheFileName;
    static const QString CatalogFileName;

    TDMStyleConfig();
    ~TDMStyleConfig();
    TDMStyleConfig(const TDMStyleConfig&) = delete;
    TDMStyleConfig& operator=(const TDMStyleConfig&) = delete;

    // The start sequence: the application configuration (which may run the setup wizard), then the rest
    // with its folders. ProgramFile empty means the running program.
    void DataModuleCreate(const QString& programFile = QString());
    // The start sequence after the application configuration: program paths, the shared localizer with
    // the catalog beside the program file, then the cache in ConfigDirectory.
    void DataModuleCreate(const QString& configDirectory, const QString& defaultsDirectory,
                          const QString& programFile);
    // Frees the application configuration and the shared localizer.
    void FormDestroy();

    void SetConfigPath(const QString& path);
    QString GetConfigPath() const { return configpath; }
    // Adds the missing style columns to the cache's style table.
    void UpdateStyleTable();

    TTrackStyle getStyle(const TZEMT_ModuleID& Device, PTrack Track, bool loadDefault);
    TTrackStyle getStyle(uint8_t DeviceType, uint16_t DeviceNumber, uint8_t ComponentIndex,
                         uint8_t ComponentSubIndex, bool loadDefault);
    void setStyle(const TZEMT_ModuleID& Device, PTrack Track, TTrackStyle& style);
    void setStyle(uint8_t DeviceType, uint16_t DeviceNumber, uint8_t ComponentIndex, uint8_t ComponentSubIndex,
                  TTrackStyle& style);
    void updateVisible(const TZEMT_ModuleID& Device, PTrack Track, bool visible);

    RSettings getSettings(const TZEMT_ModuleID& Device, bool loadDefault);
    RSettings getSettings(uint8_t DeviceType, uint16_t DeviceNumber, bool loadDefault);
    void setSettings(const TZEMT_ModuleID& Device, const RSettings& settings);
    void setSettings(uint8_t DeviceType, uint16_t DeviceNumber, const RSettings& settings);
    void updateGridTime(const TZEMT_ModuleID& Device, bool enabled);
    void updateGridValues(const TZEMT_ModuleID& Device, bool enabled);
    void updateBlackSheet(const TZEMT_ModuleID& Device, bool enabled);

    QString getGlobalSettings(const QString& settingname);
    void setGlobalSettings(const QString& settingname, const QString& value);

    static QString sanitizeFileName(const QString& filename);

    // Defaults files: every file of every defaults folder is imported into the default tables.
    void loadStandardDefaults();
    void loadDefaults(const QString& path);
    void loadDefaultsFile(const QString& filename);
    // Writes the instrument's settings and the styles of the listed tracks into a defaults file.
    // Entries without a holder are passed over. True when the file holds every row; false when the cache
    // is unavailable, the folder is missing, or the file or a row could not be written.
    bool exportAll(const TZEMT_ModuleID& ZEMT_ModuleID, const QList<TTrackHolder*>& List, const QString& filename);

    void findPaths(const QString& programFile);

    QString exePath;
    QString libPath;
    QString docPath;
    // Where the map view's browser engine loader is taken from (set by findPaths).
    QString BrowserEngineFolder;
    // The defaults folder of the application configuration, the first folder searched.
    QString DefaultsDirectory;
    // How long an operation waits for a lock the other client program holds.
    int BusyTimeoutMs = 10000;

private:
    enum class Table { Style, DefaultStyle, Settings, DefaultSettings, Global };
    // Where a statement runs: an already open connection (defaults file, export) or the cache file,
    // opened and closed around the statement.
    struct Source {
        SqliteConnection* open = nullptr;
        Table table = Table::Style;
    };

    QString cacheFile() const;
    // The store and update operations trace their own errors; they tell whether the row was written.
    template <typename Fn> void withConnection(const Source& source, Fn&& fn);
    void ForceConfigFolder(const QString& path);
    void createStyleTable(SqliteConnection& connection, Table table);
    void createSettingsTable(SqliteConnection& connection, Table table);
    void updateStyleTable(SqliteConnection& connection, Table table);

    TTrackStyle lookupStyle(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber, uint8_t ComponentIndex,
                            uint8_t ComponentSubIndex);
    bool storeStyle(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber, uint8_t ComponentIndex,
                    uint8_t ComponentSubIndex, const TTrackStyle& style);
    bool updateStyle(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber, uint8_t ComponentIndex,
                     uint8_t ComponentSubIndex, const TTrackStyle& style);
    RSettings lookupSettings(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber);
    bool storeSettings(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber, const RSettings& settings);
    bool updateSettings(const Source& source, uint8_t DeviceType, uint16_t DeviceNumber, const RSettings& settings);
    void updateSettingsFlag(const char* column, const char* tag, const TZEMT_ModuleID& Device, bool enabled);
    void updateGlobalSettings(const QString& settingname, const QString& value);
    void importStyles(SqliteConnection& file);
    void importSettings(SqliteConnection& file);

    QString configpath;
    bool m_ownsLocalizer = false;
    bool m_ownsAppConfig = false;
};

// The one instance of the program, created first and destroyed last.
extern TDMStyleConfig* DMStyleConfig;
// The application configuration, created by DataModuleCreate and freed by FormDestroy.
extern TAppConfig* AppConfig;
