#pragma once
// A temporary home for one test: a fresh folder with HOME, the XDG folders, APPDATA and every ZEMT_COM<n>
// pointed into it (COM ports map to paths that do not exist until a test attaches a pty), so no test
// ever touches the user's files or a real serial device, and what the user's home holds or a variable
// naming a base folder (TGRAFIKBASE, cleared) changes no result. The previous values come back on
// destruction. The main of every test program makes one for the whole program before anything else, so
// that tests without one of their own are kept from the user's files too.

#include <QString>
#include <QTemporaryDir>
#include <map>
#include <optional>
#include <string>

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    // Sets a variable for the lifetime of this object.
    void set(const char* name, const QString& value);
    // Removes a variable for the lifetime of this object.
    void unset(const char* name);
    // Maps COMn to a device path (a pty's secondary side, usually).
    void mapComPort(int n, const QString& device);

private:
    void save(const char* name);

    QTemporaryDir m_dir;
    std::map<std::string, std::optional<std::string>> m_saved;
};
