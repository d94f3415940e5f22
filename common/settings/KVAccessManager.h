/*
 * Declares the configuration error types and the managers through which the settings code reads
 * and writes one store. A caller first picks a section with InitReadLocation or InitWriteLocation;
 * the named Read and Write calls then act on that section. The typed base methods work through
 * ReadString and WriteString, so a subclass needs only the pure methods, while both shown
 * subclasses override every typed method with rules of their own. TINIAccessManager owns one
 * IniFile and TRegAccessManager one Registry, and each hands its store out so the load and save
 * code can fill or read it directly.
 */
#pragma once
// One interface over the two stores of the start-up configuration (an INI file or a registry key): open a
// section for reading or writing, then read or write typed values by name. A missing section or value is
// a load error carrying the caller's message; a key that cannot be opened for writing is a save error.

#include "DayNumber.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "RegistryStore.h"

#include <QString>
#include <QStringList>
#include <memory>

// Common base of load and save errors, so a handler such as ShowConfigErrorWindow can take either
// kind.
class EConfigException : public ZemtError {
public:
    using ZemtError::ZemtError;
};

// Raised when a section or value cannot be read; LoadCurrentSettings catches only this kind and
// turns it into a failed load.
class ELoadConfigException : public EConfigException {
public:
    using EConfigException::EConfigException;
};

// Raised when a section cannot be opened for writing or a file cannot be written;
// SaveCurrentSettings catches only this kind.
class ESaveConfigException : public EConfigException {
public:
    using EConfigException::EConfigException;
};

// Fills the "%s" of Format with Args in order ("%%" is a percent sign), as the messages are written.
QString FormatConfigMessage(const QString& format, const QStringList& args);

// The typed base reads are strict: a stored text such as "abc" read as integer, truth value, real,
// date or time raises ZemtError quoting it, e.g. "'abc' is not a valid integer value", with a
// value over 40 characters cut to 40 plus an ellipsis.
class TCustomAccessManager {
public:
    virtual ~TCustomAccessManager() = default;

    virtual void SaveToFile(const QString& AFileName, bool AExeStream) = 0;
    virtual bool InitReadLocation(const QString& ALocation, const QString& AErrorMessage) = 0;
    virtual QString ReadString(const QString& AName, const QString& AErrorMessage) = 0;
    virtual qint32 ReadInteger(const QString& AName, const QString& AErrorMessage);
    // Base version takes both "-1" and the word "True" as true.
    virtual bool ReadBool(const QString& AName, const QString& AErrorMessage);
    virtual double ReadFloat(const QString& AName, const QString& AErrorMessage);
    virtual TDateTime ReadDate(const QString& AName, const QString& AErrorMessage);
    virtual TDateTime ReadTime(const QString& AName, const QString& AErrorMessage);
    virtual TDateTime ReadDateTime(const QString& AName, const QString& AErrorMessage);
    virtual bool InitWriteLocation(const QString& ALocation, const QString& AErrorMessage) = 0;
    virtual void WriteString(const QString& AName, const QString& AValue) = 0;
    virtual void WriteInteger(const QString& AName, qint32 AValue);
    // Base version stores true as "-1" and false as "0".
    virtual void WriteBool(const QString& AName, bool AValue);
    virtual void WriteFloat(const QString& AName, double AValue);
    virtual void WriteDate(const QString& AName, TDateTime AValue);
    virtual void WriteTime(const QString& AName, TDateTime AValue);
    virtual void WriteDateTime(const QString& AName, TDateTime AValue);
};

// Reads here are lenient where the base is strict: "abc" read as an integer gives 0, and "-1"
// reads as true; WriteBool stores true as 1.
class TINIAccessManager : public TCustomAccessManager {
public:
    // AExeStream true (storage inside the program file) is not available and raises ZemtError.
    TINIAccessManager(const QString& AFileName, bool AExeStream);

    // AExeStream true raises ZemtError, as in the constructor; each Write call already reaches the
    // file, so an unwritable path fails in the Write call itself.
    void SaveToFile(const QString& AFileName, bool AExeStream) override;
    // An absent section raises ELoadConfigException, e.g. "Sektion %s fehlt" for Missing gives
    // "Sektion Missing fehlt".
    bool InitReadLocation(const QString& ALocation, const QString& AErrorMessage) override;
    QString ReadString(const QString& AName, const QString& AErrorMessage) override;
    qint32 ReadInteger(const QString& AName, const QString& AErrorMessage) override;
    bool ReadBool(const QString& AName, const QString& AErrorMessage) override;
    double ReadFloat(const QString& AName, const QString& AErrorMessage) override;
    TDateTime ReadDate(const QString& AName, const QString& AErrorMessage) override;
    TDateTime ReadTime(const QString& AName, const QString& AErrorMessage) override;
    TDateTime ReadDateTime(const QString& AName, const QString& AErrorMessage) override;
    bool InitWriteLocation(const QString& ALocation, const QString& AErrorMessage) override;
    void WriteString(const QString& AName, const QString& AValue) override;
    void WriteInteger(const QString& AName, qint32 AValue) override;
    void WriteBool(const QString& AName, bool AValue) override;
    void WriteFloat(const QString& AName, double AValue) override;
    void WriteDate(const QString& AName, TDateTime AValue) override;
    void WriteTime(const QString& AName, TDateTime AValue) override;
    void WriteDateTime(const QString& AName, TDateTime AValue) override;

    // The reference is to the object FCurrentIni owns, so it stays valid as long as this manager
    // lives, even after the manager itself is moved into another unique_ptr.
    IniFile& Ini() { return *FCurrentIni; }

private:
    void requireValue(const QString& AName, const QString& AErrorMessage) const;
    // Runs a write; a file that cannot be written becomes a save error.
    template <typename F> void guardedWrite(F&& write);

    std::unique_ptr<IniFile> FCurrentIni;
    // Section picked by the last Init call; a missing value is reported as "In <section> fehlt
    // <name>".
    QString FCurrentIniSection;
};

class TRegAccessManager : public TCustomAccessManager {
public:
    // AReadMode true leaves absent keys uncreated, so reading a missing section changes nothing;
    // false creates the key in InitWriteLocation and turns a key that cannot be made into
    // ESaveConfigException. Messages name the full key, AParentPath plus the section.
    TRegAccessManager(RegistryRoot ARootKey, const QString& AParentPath, bool AReadMode);

    void SaveToFile(const QString& AFileName, bool AExeStream) override;
    bool InitReadLocation(const QString& ALocation, const QString& AErrorMessage) override;
    QString ReadString(const QString& AName, const QString& AErrorMessage) override;
    // A text where an integer belongs gives the same load error as a missing value.
    qint32 ReadInteger(const QString& AName, const QString& AErrorMessage) override;
    bool ReadBool(const QString& AName, const QString& AErrorMessage) override;
    double ReadFloat(const QString& AName, const QString& AErrorMessage) override;
    TDateTime ReadDate(const QString& AName, const QString& AErrorMessage) override;
    TDateTime ReadTime(const QString& AName, const QString& AErrorMessage) override;
    TDateTime ReadDateTime(const QString& AName, const QString& AErrorMessage) override;
    bool InitWriteLocation(const QString& ALocation, const QString& AErrorMessage) override;
    void WriteString(const QString& AName, const QString& AValue) override;
    void WriteInteger(const QString& AName, qint32 AValue) override;
    // Stored with the registry's integer data type, not as text.
    void WriteBool(const QString& AName, bool AValue) override;
    void WriteFloat(const QString& AName, double AValue) override;
    void WriteDate(const QString& AName, TDateTime AValue) override;
    void WriteTime(const QString& AName, TDateTime AValue) override;
    void WriteDateTime(const QString& AName, TDateTime AValue) override;

    Registry& Reg() { return *FCurrentReg; }
    const QString& ParentPath() const { return FParentPath; }

private:
    template <typename R> R guardedRead(const QString& AName, const QString& AErrorMessage, R (Registry::*read)(const QString&) const);
    template <typename F> void guardedWrite(const QString& AName, F&& write);

    std::unique_ptr<Registry> FCurrentReg;
    QString FParentPath;
};
