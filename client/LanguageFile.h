#pragma once
// The "lang" file of the client programs: a text file whose first line is the localizer's culture index
// in decimal ASCII digits. The visualisation program keeps it in its configuration folder and writes it
// at every close; the configuration program only reads one beside the program.

#include "WholeFile.h"

#include <QString>
#include <optional>

// The first line of a "lang" file as a whole number (blanks around it allowed); anything else raises
// ZemtError, as any number read from a text would.
int CultureIndexFromLine(const QString& Line);

// The index in the file at Path; nothing when the file does not exist. Raises ZemtError when its first
// line is no number (an unreadable file counts as an empty line). Only the first 256 bytes are read.
std::optional<int> ReadLanguageFile(const QString& Path);

// Replaces the file at Path whole with the index and CR LF. Not written (with the reason) when it could
// not be written whole: an earlier file then stays as it was, so that a full disk never leaves an empty
// file that no later start could read.
TWholeFileResult WriteLanguageFile(const QString& Path, int CultureIndex);
