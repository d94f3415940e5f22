/*
 * Maps shell-style special folders and environment lookups onto XDG and system folders. Each CSIDL
 * goes through xdgFolder or SystemConfigFolder, which take an absolute environment value or else
 * fall back to a fixed folder, and every result passes through cleanFolder.
 */
#include "SpecialFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString homeFolder()
{
    // An unset or empty HOME falls back to Qt's own home path, so a fallback below home is never
    // relative.
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QDir::homePath() : home;
}

QString cleanFolder(const QString& path)
{
    // cleanPath drops "." parts, doubled separators and a trailing separator; e.g.
    // "/home/u//.config/" becomes "/home/u/.config".
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// An XDG variable's value when it is an absolute path, else Fallback below the home folder.
QString xdgFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QFileInfo(value).isAbsolute())
        return cleanFolder(value);
    // Example: HOME=/home/u with fallback ".local/share" gives "/home/u/.local/share".
    return cleanFolder(homeFolder() + QLatin1Char('/') + fallback);
}

} // namespace

QString SystemConfigFolder()
{
    // Same rule as xdgFolder, but the fallback is the absolute /etc rather than a folder below
    // home.
    const QString value = qEnvironmentVariable("ZEMT_SYSTEM_CONFIG_DIR");
    if (!value.isEmpty() && QFileInfo(value).isAbsolute())
        return cleanFolder(value);
    return QStringLiteral("/etc");
}

QString GetSpecialFolderPath(int csidl)
{
    switch (csidl) {
    case CSIDL_APPDATA:
        return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    case CSIDL_LOCAL_APPDATA:
        return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    case CSIDL_COMMON_APPDATA:
        return SystemConfigFolder();
    default:
        // Any other number, e.g. 5, gives an empty string.
        return QString();
    }
}

QString GetEnvironmentVariable(const QString& name)
{
    // Empty names and names holding '=' or a NUL give an empty result without any lookup.
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.contains(QChar(0)))
        return QString();
    const QString value = qEnvironmentVariable(name.toLocal8Bit().constData());
    // Only APPDATA, matched in any case, falls back, and it falls back to the local data folder,
    // not the roaming one.
    if (value.isEmpty() && name.compare(QLatin1String("APPDATA"), Qt::CaseInsensitive) == 0)
        return GetSpecialFolderPath(CSIDL_LOCAL_APPDATA);
    return value;
}

QString StoredPathToNative(const QString& path)
{
    QString result = path;
    // Only backslashes change; no cleaning is applied, so "/a/b" comes back as it is.
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}
