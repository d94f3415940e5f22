#pragma once
// Stands in for the Windows registry as the run-time library's registry class uses it: a hierarchy of keys
// under two roots, each key holding named values of three types (text, signed 32-bit integer, binary; the
// configuration stores doubles and date-times as 8-byte binary values).
//
// Storage: every key is a folder, its values live in the file ".values" of that folder.
// - The per-user root (HKEY_CURRENT_USER) is "zemt-registry/HKEY_CURRENT_USER" below $XDG_CONFIG_HOME
//   (default ~/.config); the machine root (HKEY_LOCAL_MACHINE) is "zemt-registry/HKEY_LOCAL_MACHINE"
//   below $ZEMT_SYSTEM_CONFIG_DIR (default /etc).
// - Key paths use "\" between names. A path starting with "\" starts at the root, any other path below the
//   open key (at the root when none is open). Names are found case-insensitively and keep the case they
//   were created with. A name that is empty, ".", "..", starts with "." or holds "/" cannot be a key here.
// - ".values" is a text file, one value a line: a type letter ("s" text, "d" integer, "b" binary), ":",
//   the percent-encoded name, "=", then the percent-encoded UTF-8 text, the decimal integer, or the bytes
//   as hexadecimal digits. Lines that do not parse are ignored. The file is rewritten whole (temporary file
//   and rename) at every write.
// Reading a value as another type than it is stored raises ERegistryError, as does a write through a
// read-only registry object or one that cannot reach the disk.

#include "DayNumber.h"
#include "Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

class ERegistryError : public ZemtError {
public:
    using ZemtError::ZemtError;
};

enum class RegistryRoot { CurrentUser, LocalMachine };

enum class RegistryDataType { String, Integer, Binary };

struct RegistryValue {
    RegistryDataType type = RegistryDataType::String;
    QString text;
    qint32 integer = 0;
    QByteArray bytes;
};

// The values of one key as stored in ".values"; names compare case-insensitively, so the map key is the
// lower-case name and the value remembers the name as written.
struct RegistryValueTable {
    struct Entry {
        QString name;
        RegistryValue value;
    };
    std::map<QString, Entry> entries;

    static RegistryValueTable parse(const QByteArray& data);
    QByteArray serialise() const;
};

// The folder of a root (not created).
QString RegistryRootFolder(RegistryRoot root);

class Registry {
public:
    // ReadOnly: the access of KEY_READ (writes and key creation raise ERegistryError).
    explicit Registry(RegistryRoot root = RegistryRoot::CurrentUser, bool readOnly = false);

    RegistryRoot rootKey() const { return m_root; }
    void setRootKey(RegistryRoot root);

    bool openKey(const QString& key, bool canCreate);
    bool openKeyReadOnly(const QString& key);
    void closeKey();
    // The open key's path below the root ("" at the root / when none is open).
    QString currentPath() const { return m_currentPath; }

    bool keyExists(const QString& key) const;
    bool hasSubKeys() const;
    QStringList keyNames() const;
    // Deletes the key with everything below it; false when it does not exist or cannot be removed.
    bool deleteKey(const QString& key);

    bool valueExists(const QString& name) const;
    std::optional<RegistryDataType> dataType(const QString& name) const;
    QStringList valueNames() const;

    QString readString(const QString& name) const;
    qint32 readInteger(const QString& name) const;
    bool readBool(const QString& name) const;
    double readFloat(const QString& name) const;
    TDateTime readDate(const QString& name) const;
    TDateTime readTime(const QString& name) const;
    TDateTime readDateTime(const QString& name) const;
    QByteArray readBinaryData(const QString& name) const;

    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, qint32 value);
    void writeBool(const QString& name, bool value); // integer 1 or 0
    void writeFloat(const QString& name, double value);
    void writeDate(const QString& name, TDateTime value);
    void writeTime(const QString& name, TDateTime value);
    void writeDateTime(const QString& name, TDateTime value);
    void writeBinaryData(const QString& name, const QByteArray& value);

private:
    // Resolves Key to a folder; with Create the missing keys are made. Empty when it fails.
    QString resolve(const QString& key, bool create, QString* logicalPath) const;
    RegistryValueTable loadValues() const;
    void storeValue(const QString& name, const RegistryValue& value);
    const RegistryValue& fetch(const QString& name, RegistryDataType type, RegistryValueTable& holder) const;
    double readDouble(const QString& name) const;
    void writeDouble(const QString& name, double value);

    RegistryRoot m_root;
    bool m_readOnly;
    QString m_currentFolder; // empty: no key open
    QString m_currentPath;
};
