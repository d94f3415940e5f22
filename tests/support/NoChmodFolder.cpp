#include "NoChmodFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/vfs.h>

namespace {

constexpr long FuseMagic = 0x65735546;

bool isFuseMount(const QString& Path)
{
    struct statfs s {};
    return ::statfs(QFile::encodeName(Path).constData(), &s) == 0 && long(s.f_type) == FuseMagic;
}

} // namespace

TNoChmodFolder::TNoChmodFolder()
{
    const QString source = m_dir.filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    QDir().mkpath(path());
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty()) {
        m_whyNot = QStringLiteral("bindfs is not installed (scripts/install-dependencies.sh installs it)");
        return;
    }
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        m_whyNot = QStringLiteral("there is no /dev/fuse here");
        return;
    }
    m_bindfs.setProgram(bindfs);
    // In the foreground, a child of the test program that the system ends with it.
    m_bindfs.setArguments({QStringLiteral("-f"), QStringLiteral("--chmod-deny"), source, path()});
    m_bindfs.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_bindfs.setProcessChannelMode(QProcess::MergedChannels);
    m_bindfs.start();
    if (!m_bindfs.waitForStarted()) {
        m_whyNot = QStringLiteral("bindfs does not start: ") + m_bindfs.errorString();
        return;
    }
    // Mounted once the folder is the FUSE file system; a bindfs that cannot mount ends and says why.
    while (!isFuseMount(path())) {
        if (m_bindfs.waitForFinished(20)) {
            m_whyNot = QStringLiteral("bindfs cannot mount here: ") + QString::fromLocal8Bit(m_bindfs.readAll()).trimmed();
            return;
        }
    }
    m_mounted = true;
}

TNoChmodFolder::~TNoChmodFolder()
{
    if (m_bindfs.state() == QProcess::NotRunning)
        return;
    // bindfs unmounts what it mounted when it is asked to end; a mount left by one that cannot is
    // detached, which ends bindfs too.
    m_bindfs.terminate();
    if (!m_bindfs.waitForFinished(60000)) {
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
        m_bindfs.kill();
        m_bindfs.waitForFinished();
    }
}

QString TNoChmodFolder::sourceFilePath(const QString& Name) const
{
    return m_dir.filePath(QStringLiteral("source/") + Name);
}
