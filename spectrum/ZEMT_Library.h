#pragma once
// What the peak list editor keeps in files, apart from its window: peak list files (".zpe", one
// TZEMTPeakList record of 116 bytes, little-endian, no header) and the nuclide library (a text file of
// tab-separated lines: nuclide name, energy in keV, emission probability in percent).
//
// Peak list file, byte by byte:
//   0       Size, number of valid peaks (0 to 7; more reads as 0)
//   1       Mode, the peak evaluation method
//   2-3     not interpreted, written as 0
//   4+16k   peak k, k = 0 to 6, all seven always present:
//           +0 name length (0 to 5), +1..+5 the name in the ANSI code page (bytes past the length not
//           interpreted, written as 0), +6..+7 Energy (keV), +8..+11 Probability (single, percent),
//           +12..+15 Extra (single, carried unchanged)
// Slots at and above Size are written as the record holds them and read back the same.
//
// Library lines: only the first 5 characters of the name count; the energy is rounded to whole keV (half
// to even) and kept in 16 bits; a field that is missing or not a number (a decimal with "." or "," as
// separator, whatever the format record says, DecimalNumber of Format.h; for the probability, also one
// beyond the range of a single) counts as -1, and a line with an empty name, an energy of -1 or a
// probability of exactly -1 is skipped. At most 200 entries are taken.
//
// The records live in this namespace because the calibration tool has a nuclide list of its own.

#include "SPEC_Definitions.h"
#include "WholeFile.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class QIODevice;

namespace ZEMT_Library {

constexpr int PeakListFileSize = 116;
constexpr int PeakSlotSize = 16;
constexpr int MaxLibraryEntries = 200;

struct TNuclideList {
    int32_t Size = 0;
    std::array<TZEMTPeak, MaxLibraryEntries> Peak{}; // Extra of a library entry is 0
};

QByteArray EncodePeakList(const TZEMTPeakList& List);
// False (List untouched) when Bytes hold fewer than 116 bytes; bytes behind the record are ignored.
bool DecodePeakList(TByteSpan Bytes, TZEMTPeakList& List);

// Reads a peak list file into List. Raises EInOutError when the file cannot be opened or is shorter than
// one record; List is then untouched.
void LoadPeakListFile(const QString& FileName, TZEMTPeakList& List);
// Writes the file whole (through a temporary name in the same folder) or not at all. On failure an
// earlier file of that name stays as it was, and the result says why.
TWholeFileResult SavePeakListFile(const QString& FileName, const TZEMTPeakList& List);

// Replaces List by the entries read from Device, from its current position to its end or the 200th
// entry.
void ReadNuclideLibrary(QIODevice& Device, TNuclideList& List);
// False (List untouched) when the file cannot be opened.
bool LoadNuclideLibrary(const QString& FileName, TNuclideList& List);

// One line of the editor's lists: name, " - (", energy, the (translated) unit "keV", ")".
QString PeakListText(const TZEMTPeak& Peak, const QString& KeV);

} // namespace ZEMT_Library
