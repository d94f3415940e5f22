#pragma once
// The data file reader: a data file of 128-byte records (as the memory card download writes it) becomes
// the configuration record of the module that wrote it and a list of tracks, one for every value a
// component delivers with each data block, each with its texts and its drawing style.
//
// The reader owns the list it built last: every call releases that list first, so a root handed out by
// an earlier call is invalid once the reader is called again. Releasing the list releases the values,
// the tracks and the raw spectrum records the values point to (each once). The values of a list are
// allocated together from a store its root carries (TrackValueArena.h) and go with it.

#include "Exceptions.h"
#include "ZEMT_Access.h"
#include "ZEMT_GlobalDefinitions.h"

#include <QString>
#include <array>
#include <cstdint>

constexpr int BlockBufferSize = 65536;
// At most this many values of one component record become track values.
constexpr int MaxValuesPerRecord = 10;

// Error codes the reader decides by (never shown by it).
constexpr uint8_t ReaderCannotOpen = 6;
constexpr uint8_t ReaderUnexpectedRecord = 17;
constexpr uint8_t ReaderCannotRead = 18;

struct TCycleComponentEntry {
    uint8_t EntryIndex = 0;
    uint8_t EntryType = 0;
    uint16_t RecordPosition = 0;
    uint16_t RecordSize = 0;
};

struct TCycleComponentList {
    uint8_t Count = 0;
    std::array<TCycleComponentEntry, MaxComponents> Entries{};
};

// Raised for a block whose repaired time stamp is no date; the block is dropped.
class EDateFormatException : public ZemtError {
public:
    EDateFormatException(int Year, int Month, int Day)
        : ZemtError(QStringLiteral("Impossible Date")), Year(Year), Month(Month), Day(Day)
    {
    }
    int Year;
    int Month;
    int Day;
};

struct TTrackPalette {
    uint8_t Count = 0;
    std::array<int32_t, 8> Colors{};
};

// Reads FileName (relative to Folder, which becomes the current folder when not empty). TrackList is the
// new list, or nil when nothing could be read (the file cannot be opened, a record is missing or of an
// unexpected type). Configuration is filled as far as the header records go. Reference, when given,
// replaces the file's component of the same type name, so its records are evaluated with the
// reference's configuration. The result is the reader's code: 0 when the file was read (its list may
// still hold no track), else ReaderCannotOpen, ReaderUnexpectedRecord or ReaderCannotRead; the reader
// shows nothing, a caller that must tell the user shows it.
uint8_t LoadDataFile(const QString& Folder, const QString& FileName, PComponentInformation Reference,
                     TZEMT_Configuration& Configuration, PTrack& TrackList);

// The reading itself, from any device positioned at the start of the records (LoadDataFile uses it on the
// opened file); the reader's code as LoadDataFile gives it.
class QIODevice;
uint8_t LoadDataFromDevice(QIODevice& Device, PComponentInformation Reference, TZEMT_Configuration& Configuration,
                           PTrack& TrackList);

// Whether two component type names denote the same component ("SPEC A_1" and "SPECA" do).
bool SameComponentName(const QString& A, const QString& B);

// The components of the blocks that follow a data header, with their record positions; returns the
// block length.
uint16_t BuildCycleComponentList(const TDataHeader& Header, const TZEMT_Configuration& Configuration,
                                 TCycleComponentList& List);

// Appends the values of one data block to the tracks (creating tracks as they first appear). Raises
// EDateFormatException for an impossible time stamp. Always 0.
uint8_t DecodeDataBlock(PTrack& Root, const TZEMT_Configuration& Configuration, const TCycleComponentList& List,
                        TByteSpan Block);

// The chain of values the component's decoder produced from its record in Block, Count their number.
// The caller releases the chain with FreeValueList (raw spectrum records are not released there).
PTrackValue DecodeComponentValues(const TCycleComponentEntry& Entry, const TZEMT_Configuration& Configuration,
                                  TByteSpan Block, uint8_t& Count);

void GetComponentTrackNames(uint8_t ComponentIndex, uint8_t SubIndex, const TZEMT_Configuration& Configuration,
                            QString& Name, QString& Unit);

PTrack CreateTrack(uint8_t ComponentIndex, uint8_t SubIndex, const TZEMT_Configuration& Configuration);

// Releases value nodes, not their raw records.
void FreeValueList(PTrackValue Head);
// Releases every track with its values and their raw records, and sets Root to nil. Values from the
// list's store go with the store; a value appended from elsewhere is deleted on its own.
void FreeTrackList(PTrack& Root);

void InitTrackColors(TTrackPalette& Palette);
// Takes every track's style from the settings cache, or gives it the default style and stores that.
void AssignTrackStyles(PTrack Root, const TZEMT_ModuleID& ModuleID);
