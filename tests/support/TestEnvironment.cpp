/*
 * Each set or unset records the variable's earlier value in m_saved before changing it, and the
 * destructor puts every recorded value back, or removes the variable where none existed.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <cstdlib>

TestEnvironment::TestEnvironment()
{
    QDir root(m_dir.path());
    for (const char* sub : {"home", "config", "data", "cache", "state", "system", "appdata"})
        root.mkpath(QString::fromLatin1(sub));
    set("HOME", path("home"));
    set("XDG_CONFIG_HOME", path("config"));
    set("XDG_DATA_HOME", path("data"));
    set("XDG_CACHE_HOME", path("cache"));
    set("XDG_STATE_HOME", path("state"));
    unset("TGRAFIKBASE");
    set("ZEMT_SYSTEM_CONFIG_DIR", path("system"));
    set("APPDATA", path("appdata"));
    // Unmapped COM ports lead to paths in the temporary folder that do not exist, so opening one
    // fails instead of reaching a real device.
    for (int n = 1; n <= 30; ++n)
        mapComPort(n, path(QStringLiteral("no-such-port-COM%1").arg(n)));
}

TestEnvironment::~TestEnvironment()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

void TestEnvironment::save(const char* name)
{
    // Only the first save of a name counts, so several changes still restore the value from before
    // any of them.
    if (!m_saved.count(name)) {
        const char* old = std::getenv(name);
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
}

void TestEnvironment::set(const char* name, const QString& value)
{
    save(name);
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}

void TestEnvironment::unset(const char* name)
{
    save(name);
    ::unsetenv(name);
}

void TestEnvironment::mapComPort(int n, const QString& device)
{
    const std::string name = "ZEMT_COM" + std::to_string(n);
    set(name.c_str(), device);
}
