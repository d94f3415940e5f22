#pragma once
// Stands in for the Windows profile functions behind the run-time library's INI file class, which the
// start-up configuration is stored with. Qt's QSettings does not fit: it escapes values, quotes keys and
// reorders the file; here a value is the text after "=" as it stands.
//
// Semantics kept:
// - Sections "[Name]" and keys "Name=Value" are found case-insensitively; names and values are trimmed of
//   blanks; the first occurrence of a section or key wins. Lines starting with ";" are comments; other
//   lines without "=" are ignored. A value ends at a NUL character (the profile functions return C strings).
// - A section exists only when it holds at least one key (as the run-time library tests it).
// - Typed reads are lenient: text that is no number (date, time) gives the default instead of an error.
//   Integers accept decimal and "$"/"0x" hexadecimal text; Booleans are integers, 0 false.
// - Every write reaches the file at once: the whole file is rewritten (through a temporary file in the same
//   folder, then renamed) with the other lines kept as they were. The file is created on the first write.
//   A write that cannot be completed (a full disk) leaves the file as it was and raises EIniFileError.
//   New keys go after the last key of their section, new sections at the end. Lines end with CR LF.
// - Text is UTF-8 (a leading byte order mark is skipped); line ends CR LF, LF or CR are all read.
// A file that cannot be read reads as empty; a write that cannot reach the file raises EIniFileError.

#include "DayNumber.h"
#include "Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class EIniFileError : public ZemtError {
public:
    explicit EIniFileError(const QString& message, const QString& reason = QString())
        : ZemtError(reason.isEmpty() ? message : message + QStringLiteral(": ") + reason), m_reason(reason)
    {
    }
    // The system's words for a file that could not be written ("No space left on device"); empty where
    // nothing was tried.
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

class IniFile {
public:
    // Reads the file when it exists; nothing is created until the first write.
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return m_fileName; }

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& name) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    QString readString(const QString& section, const QString& name, const QString& defaultValue) const;
    qint32 readInteger(const QString& section, const QString& name, qint32 defaultValue) const;
    bool readBool(const QString& section, const QString& name, bool defaultValue) const;
    double readFloat(const QString& section, const QString& name, double defaultValue) const;
    TDateTime readDate(const QString& section, const QString& name, TDateTime defaultValue) const;
    TDateTime readTime(const QString& section, const QString& name, TDateTime defaultValue) const;
    TDateTime readDateTime(const QString& section, const QString& name, TDateTime defaultValue) const;

    void writeString(const QString& section, const QString& name, const QString& value);
    void writeInteger(const QString& section, const QString& name, qint32 value);
    void writeBool(const QString& section, const QString& name, bool value); // "1" or "0"
    void writeFloat(const QString& section, const QString& name, double value);
    void writeDate(const QString& section, const QString& name, TDateTime value);
    void writeTime(const QString& section, const QString& name, TDateTime value);
    void writeDateTime(const QString& section, const QString& name, TDateTime value);

    // Replaces the content by parsing Data (used by the constructor; open for the fuzz target).
    void parse(const QByteArray& data);
    // The file's text as it would be written.
    QByteArray serialise() const;

private:
    struct Line {
        QString text;    // the line as read or written
        QString section; // for a header: the section name
        QString key;     // for a key line: the key
        QString value;   // for a key line: the value
        enum Kind { Other, Header, Key } kind = Other;
    };
    // Index of the first header of Section, or -1.
    int findSection(const QString& section) const;
    // Index of the key line within the first section of that name, or -1.
    int findKey(const QString& section, const QString& name) const;
    void save() const;

    QString m_fileName;
    std::vector<Line> m_lines;
};

// Conversions of the program's format record shared with the access managers.
QString IniFloatToText(double value);
bool IniTextToFloat(const QString& text, double& value);
QString IniDateToText(TDateTime value);
QString IniTimeToText(TDateTime value);
QString IniDateTimeToText(TDateTime value);
bool IniTextToDate(const QString& text, TDateTime& value);
bool IniTextToTime(const QString& text, TDateTime& value);
bool IniTextToDateTime(const QString& text, TDateTime& value);
// Decimal or "$"/"0x" hexadecimal 32-bit integer, surrounding blanks allowed.
bool IniTextToInteger(const QString& text, qint32& value);
