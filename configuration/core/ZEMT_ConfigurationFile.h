#pragma once
// The configuration program's own files of a whole module configuration:
//   ".zmtx"  17479 bytes: 44-byte identification, address, two 33-byte names, date, 62 components;
//   ".zmtx"  17475 bytes, the earlier variant with a 40-byte identification (up to Language);
//   ".zmt"   17476 bytes, the old format, read only, names in the computer's 8-bit code page
//            (Windows-1252 here).
// Integers are little-endian; filler bytes are written as 0 and ignored when read. Names are a length
// byte and the characters; a length byte read from a file is clamped to its field.

#include "ZEMT_GlobalDefinitions.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>

constexpr int ModuleIDFileSize = 44;
constexpr int EarlierModuleIDFileSize = 40;
constexpr int ComponentRecordFileSize = 280;
constexpr int ComponentRecordsFileSize = MaxComponents * ComponentRecordFileSize; // 17360
constexpr int ConfigurationFileSize = 17479;
constexpr int EarlierConfigurationFileSize = 17475;
constexpr int OldConfigurationFileSize = 17476;
constexpr int FileNameFieldSize = 33;      // length byte and up to 32 characters
constexpr int FileComponentNameSize = 10;  // length byte and 9 bytes

// The 44-byte identification. Decoding the 40-byte earlier form leaves ModuleAvailability and
// ByteOrder as Into held them.
void EncodeModuleIDRecord(const TZEMT_ModuleID& ModuleID, TMutableByteSpan Data);
void DecodeModuleIDRecord(TByteSpan Data, int Size, TZEMT_ModuleID& Into);

// The 280-byte component record.
void EncodeComponentRecord(const TComponentInformation& Component, TMutableByteSpan Data);
TComponentInformation DecodeComponentRecord(TByteSpan Data);

// A 33-byte name field: length byte L (at most 32), L bytes, zero filler.
void EncodeNameField(const QByteArray& Bytes, TMutableByteSpan Data);
QByteArray DecodeNameField(TByteSpan Data);

// Windows-1252, the 8-bit code page the old files were written in.
QString Windows1252ToText(const QByteArray& Bytes);

// The whole ".zmtx" file (17479 bytes), names in the code page of the identification's Language.
QByteArray EncodeConfigurationFile(const TZEMT_Configuration& Configuration);

enum class TConfigurationFileKind { None, Zmtx, Zmt };
// By the file name's extension, compared exactly (".ZMTX" is none).
TConfigurationFileKind ConfigurationFileKindOf(const QString& FileName);

// Decodes file contents into Into, which keeps what a format does not carry. False (Into untouched)
// when Data is too short: a ".zmtx" needs at least 17475 bytes (at least 17479 for the 44-byte form),
// a ".zmt" at least 17476.
bool DecodeConfigurationFile(TByteSpan Data, TConfigurationFileKind Kind, TZEMT_Configuration& Into);

// A loaded configuration is not that of a connected module: device type 1, device number 0, software
// version 0, both dates 1 January 2000, address 0.
void ResetConfigurationIdentity(TZEMT_Configuration& Configuration);

struct TConfigurationFileResult {
    enum Status {
        Done,
        NotLoaded, // not a configuration file by its extension, or it cannot be opened: nothing happens
        Failed,    // it cannot be read or written whole: Reason says why
    };
    Status Outcome = NotLoaded;
    QString Reason;
};

// Loads a ".zmtx" or ".zmt" file into Configuration and resets the identity. Nothing changes unless
// the whole file is read.
TConfigurationFileResult LoadConfigurationFile(const QString& FileName, TZEMT_Configuration& Configuration);

// Writes Configuration as a ".zmtx" file with Today as the date of last change, whole or not at all;
// only on success does the record take the date.
TConfigurationFileResult SaveConfigurationFile(const QString& FileName, TZEMT_Configuration& Configuration,
                                               const QDate& Today);

// The proposed file name before sanitising: module name, "-", device number, "-V", version text.
QString ProposedConfigurationFileName(const TZEMT_Configuration& Configuration, const QString& VersionText);
