#pragma once
// Stands in for the shell's special folders and the environment variables the configuration reads, mapped
// onto the XDG folders so that nothing ever becomes relative to the current folder:
// - roaming application data (CSIDL_APPDATA, 26)        -> $XDG_CONFIG_HOME, default ~/.config
// - local application data (CSIDL_LOCAL_APPDATA, 28)    -> $XDG_DATA_HOME, default ~/.local/share
// - common application data (CSIDL_COMMON_APPDATA, 35)  -> $ZEMT_SYSTEM_CONFIG_DIR, default /etc
// - the variable APPDATA, when it is not set or empty   -> the local application data folder above
// A relative XDG value is ignored (the XDG rule), so the default applies. Paths are returned with "/"
// and without a trailing separator.

#include <QString>

constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
constexpr int CSIDL_COMMON_APPDATA = 35;

// The folder of a CSIDL above; empty for any other number.
QString GetSpecialFolderPath(int csidl);

// The system-wide folder ($ZEMT_SYSTEM_CONFIG_DIR, default /etc).
QString SystemConfigFolder();

// The value of an environment variable, empty when unset; APPDATA falls back as described above.
QString GetEnvironmentVariable(const QString& name);

// A stored path written with "\" between names, read with "/".
QString StoredPathToNative(const QString& path);
