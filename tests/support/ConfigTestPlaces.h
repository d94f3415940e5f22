#pragma once
// The places of the start-up configuration inside a TestEnvironment, for the tests of the configuration
// manager and of the application configuration: a program file "prog/bin/tGRAFIK_V3", the INI files of the
// file places and the registry keys, written as a user or an installer would leave them.

#include "RegistryStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace configtest {

// A message as the error window's memo shows it (its line breaks are plain line feeds).
inline QString shown(QString message)
{
    return message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

inline const QString product = QStringLiteral("tGRAFIK_V3");
inline const QString version = QStringLiteral("3.12.10");

inline QString programFile(const TestEnvironment& env)
{
    const QString path = env.path(QStringLiteral("prog/bin/") + product);
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
    return path;
}

// The INI file of place 2, 4, 5 or 6 (program folder, local, roaming, common application data).
inline QString iniPath(const TestEnvironment& env, int place, const QString& extension = QStringLiteral(".ini"))
{
    const QString name = QStringLiteral("ApplicationConfig") + version + extension;
    switch (place) {
    case 2:
        return env.path(QStringLiteral("prog/bin/") + name);
    case 4:
        return env.path(QStringLiteral("data/Tovak/") + product + QLatin1Char('/') + name);
    case 5:
        return env.path(QStringLiteral("config/Tovak/") + product + QLatin1Char('/') + name);
    case 6:
        return env.path(QStringLiteral("system/Tovak/") + product + QLatin1Char('/') + name);
    default:
        return QString();
    }
}

inline QString registryKey()
{
    return QStringLiteral("Software\\Tovak\\") + product + QLatin1Char('\\') + version;
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A complete [Directories] section with ConfigDirectory = Config.
inline QByteArray directoriesIni(const QString& config, const QByteArray& source = "APPDATA")
{
    return "[Directories]\r\nBaseDirectorySource=" + source + "\r\nBaseDirectory=Tovak\r\nConfigDirectory="
        + config.toUtf8()
        + "\r\nDataDirectory=data\r\nDefaultsDirectory=conf\\defaults\r\nExportDirectory=data\\export\r\n"
          "DirectoryAutoUpdate=1\r\nDirectoryHistory=10\r\n";
}

// The same section as registry values under the place's key.
inline void writeRegistryDirectories(RegistryRoot root, const QString& config, const QString& key = registryKey())
{
    Registry reg(root, false);
    reg.openKey(key + QStringLiteral("\\Directories"), true);
    reg.writeString(QStringLiteral("BaseDirectorySource"), QStringLiteral("APPDATA"));
    reg.writeString(QStringLiteral("BaseDirectory"), QStringLiteral("Tovak"));
    reg.writeString(QStringLiteral("ConfigDirectory"), config);
    reg.writeString(QStringLiteral("DataDirectory"), QStringLiteral("data"));
    reg.writeString(QStringLiteral("DefaultsDirectory"), QStringLiteral("conf\\defaults"));
    reg.writeString(QStringLiteral("ExportDirectory"), QStringLiteral("data\\export"));
    reg.writeInteger(QStringLiteral("DirectoryAutoUpdate"), 1);
    reg.writeInteger(QStringLiteral("DirectoryHistory"), 10);
}

// Settings at place 2 to 8 (3 is never used) with ConfigDirectory = Config.
inline void writeSettingsAt(const TestEnvironment& env, int place, const QString& config)
{
    if (place == 7)
        writeRegistryDirectories(RegistryRoot::CurrentUser, config);
    else if (place == 8)
        writeRegistryDirectories(RegistryRoot::LocalMachine, config);
    else
        writeFile(iniPath(env, place), directoriesIni(config));
}

} // namespace configtest
