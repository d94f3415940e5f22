#pragma once
// Cycle files of the configuration program:
//   ".cyc"  one cycle, 8475 bytes, integers little-endian: valid byte, 17-byte name (length byte 0..16
//           and the characters in the configuration's code page), interval, repetitions, step count,
//           then all 64 steps of 132 bytes, also those beyond the step count;
//   ".cyl"  a ZIP archive of ".cyc" files, each deflated and named by its cycle index ("3.cyc"), no
//           folders.
// Archives are built and read in memory through minizip: nothing of an archive reaches the file
// system but the archive itself, and only entries named "<index>.cyc" with an index of 0 to 255 are
// taken; every other entry is refused with a reason the window shows.

#include "ZEMT_Cycle.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

constexpr int CycleFileSize = 8475;
constexpr int CycleFileNameFieldSize = 17; // length byte and up to 16 characters
// Larger archives or entries are not cycle lists: they are refused before anything is inflated.
constexpr qint64 MaxCycleArchiveSize = 16 * 1024 * 1024;
constexpr int MaxCycleArchiveEntrySize = 64 * 1024;
constexpr int MaxCycleArchiveEntries = 1024;

QByteArray EncodeCycleFile(const TZEMT_Cycle& Cycle, uint8_t Language);
// False (Cycle untouched) when Data is shorter than a cycle file; bytes beyond it are not read. The
// name's length byte is clamped to 16, the step count to 64.
bool DecodeCycleFile(TByteSpan Data, uint8_t Language, TZEMT_Cycle& Cycle);

enum class TCycleFileKind { None, Cycle, CycleList };
// By the extension, compared exactly: ".cyc" or ".cyl".
TCycleFileKind CycleFileKindOf(const QString& FileName);
// The key of a single ".cyc" file: its name without folder and extension as a whole number, -1 when it
// is none (a key of -1 is never written to a module).
int CycleKeyFromFileName(const QString& FileName);

struct TCycleFileResult {
    // 0 done; 2 neither ".cyc" nor ".cyl"; 3 the file cannot be opened; 4 the file cannot be read or
    // written whole (Reason says why).
    uint8_t Result = 0;
    QString Reason;
};

TCycleFileResult ReadCycleFile(const QString& FileName, TZEMT_Cycle& Cycle, uint8_t Language);
// Whole or not at all.
TCycleFileResult SaveCycleFile(const QString& FileName, const TZEMT_Cycle& Cycle, uint8_t Language);

// ---- Archives

struct TCycleArchiveRefusal {
    enum Reason {
        NotPlainName,   // a folder, a path, or not "<something>.cyc"
        NoNumericKey,   // "<name>.cyc" whose name is no whole number
        KeyOutOfRange,  // above 255
        DuplicateKey,   // a second entry for a cycle index already taken
        Encrypted,
        TooLarge,
        TooShort,
        Damaged,        // cannot be inflated, or its checksum does not match
        TooManyEntries, // entries past the first 1024 are not looked at
    };
    QString EntryName;
    Reason Why = Damaged;
};

// English text of a refusal, for the window to translate and show.
QString CycleArchiveRefusalText(TCycleArchiveRefusal::Reason Why);

struct TCycleArchiveContents {
    bool Opened = false; // false: not an archive (or not readable); Reason says why
    QString Reason;
    TCycleDictionary Cycles;
    std::vector<TCycleArchiveRefusal> Refusals;
};

// The archive's bytes into cycles.
TCycleArchiveContents DecodeCycleArchive(const QByteArray& Archive, uint8_t Language);
// The archive of Cycles, one deflated "<key>.cyc" per cycle in key order. False when a key lies
// outside 0..255 or the archive cannot be built.
bool EncodeCycleArchive(const TCycleDictionary& Cycles, uint8_t Language, QByteArray& Archive);

TCycleArchiveContents ReadCycleArchive(const QString& FileName, uint8_t Language);
// Whole or not at all.
TCycleFileResult SaveCycleArchive(const QString& FileName, const TCycleDictionary& Cycles, uint8_t Language);

// What the user opened: one ".cyc" (under CycleKeyFromFileName) or a ".cyl" archive.
struct TCycleFilesContents {
    uint8_t Result = 0; // as TCycleFileResult; an archive that cannot be opened gives 0 with no cycles
    QString Reason;
    TCycleDictionary Cycles;
    std::vector<TCycleArchiveRefusal> Refusals;
};
TCycleFilesContents ReadCycleFiles(const QString& FileName, uint8_t Language);

// Proposed file names before sanitising: module name, "-", device number, "-cycle-", cycle name, "-V",
// version text; and for a list module name, "-", device number, "-V", version text.
QString ProposedCycleFileName(const TZEMT_Configuration& Configuration, const QString& CycleName,
                              const QString& VersionText);
QString ProposedCycleListFileName(const TZEMT_Configuration& Configuration, const QString& VersionText);
