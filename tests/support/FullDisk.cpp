#include "FullDisk.h"

#include "SyncRefusal.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const char* const FillerName = ".filler";

// The threads of the process, from the system's list of them.
int threadCount()
{
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(tasks);
    return count;
}

// Moves the program into a namespace of mounts of its own, so that what it mounts ends with it. Only
// while the program has this one thread: a thread started before would stay in the machine's namespace
// and see other folders than the rest. The mounts copied into the new namespace are then made private,
// or a mount below one shared with the machine (as systemd shares "/") would reach the machine all the
// same.
bool makeMountsPrivate()
{
    if (threadCount() != 1)
        return false;
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountsArePrivate()
{
    static const bool made = makeMountsPrivate();
    return made;
}

// Before main, while nothing has started a thread yet.
[[maybe_unused]] const bool mountsMadePrivate = mountsArePrivate();

qint64 freeBytesOf(const QString& Path)
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(Path).constData(), &s) != 0)
        return -1;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

} // namespace

TFullDisk::TFullDisk(qint64 SizeBytes)
{
    QTemporaryDir parent;
    parent.setAutoRemove(false);
    m_path = parent.path() + QStringLiteral("/disk");
    QDir().mkpath(m_path);
    // Made before main already, unless a disk is made by another unit's static initialisation.
    mountsArePrivate();
    const QByteArray options = "size=" + QByteArray::number(SizeBytes) + ",mode=0777";
    // ZEMT_FULL_DISK_BY_SIZE_LIMIT tries the size limit where the test could mount too.
    m_mounted = qEnvironmentVariableIsEmpty("ZEMT_FULL_DISK_BY_SIZE_LIMIT")
                && ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData())
                == 0;
    m_errno = m_mounted ? ENOSPC : EFBIG;
}

TFullDisk::~TFullDisk()
{
    Release();
    const QByteArray path = QFile::encodeName(m_path);
    if (m_mounted)
        ::umount2(path.constData(), MNT_DETACH);
    QDir(m_path).removeRecursively();
    QDir(QFileInfo(m_path).path()).removeRecursively();
}

QString TFullDisk::filePath(const QString& Name) const
{
    return QDir(m_path).filePath(Name);
}

void TFullDisk::LeaveFree(qint64 FreeBytes)
{
    m_errno = m_mounted ? ENOSPC : EFBIG;
    if (!m_mounted) {
        // A write past the limit must fail with EFBIG, not end the process.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        if (!m_limited)
            m_savedLimit = qint64(limit.rlim_cur);
        limit.rlim_cur = rlim_t(FreeBytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        m_limited = true;
        return;
    }
    const QByteArray filler = QFile::encodeName(filePath(QString::fromLatin1(FillerName)));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return;
    const qint64 fillerSize = ::lseek(fd, 0, SEEK_END);
    const qint64 wanted = qMax<qint64>(0, fillerSize + freeBytesOf(m_path) - FreeBytes);
    if (wanted < fillerSize) {
        if (::ftruncate(fd, wanted) != 0) {
            // left as it is; the test's check of what is free says so
        }
    } else {
        // Written, not merely sized: a tmpfs counts only the pages that hold data.
        static const char zeros[4096] = {};
        qint64 left = wanted - fillerSize;
        while (left > 0) {
            const ssize_t n = ::write(fd, zeros, size_t(qMin<qint64>(left, sizeof zeros)));
            if (n <= 0)
                break;
            left -= n;
        }
    }
    ::close(fd);
}

void TFullDisk::RefuseSync(int Errno)
{
    m_errno = Errno;
    m_refusing = true;
    RefuseSyncBelow(m_path, Errno);
}

void TFullDisk::RefuseClose(int Errno)
{
    m_errno = Errno;
    m_refusing = true;
    RefuseCloseBelow(m_path, Errno);
}

void TFullDisk::Release()
{
    if (m_refusing)
        RefuseNoSync();
    m_refusing = false;
    if (m_limited) {
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(m_savedLimit);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        m_limited = false;
    }
    if (m_mounted)
        QFile::remove(filePath(QString::fromLatin1(FillerName)));
}

QString TFullDisk::Reason() const
{
    // In the toolkit's words, as the writers' file devices give them.
    return qt_error_string(m_errno);
}
