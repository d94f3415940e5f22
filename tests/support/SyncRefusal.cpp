#include "SyncRefusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Set from the test's thread, read by whatever thread syncs or closes: the errnos are looked at first,
// and only while one is set is the folder (under the lock) compared.
std::atomic<int> syncErrno{0};
std::atomic<int> closeErrno{0};
std::mutex folderLock;
std::string folder;

void refuseBelow(const QString& Folder, std::atomic<int>& Refusal, int Errno)
{
    // Compared with the names the system gives the open files: without links.
    const QString real = QFileInfo(Folder).canonicalFilePath();
    {
        const std::lock_guard<std::mutex> lock(folderLock);
        folder = QFile::encodeName(real.isEmpty() ? QDir::cleanPath(Folder) : real).toStdString();
    }
    Refusal.store(Errno);
}

// The errno to fail with when Fd is a regular file below the folder while Refusal is set, else 0.
int refusalFor(int Fd, const std::atomic<int>& Refusal)
{
    const int refused = Refusal.load();
    if (refused == 0)
        return 0;
    const int saved = errno;
    int result = 0;
    struct stat s {};
    if (::fstat(Fd, &s) == 0 && S_ISREG(s.st_mode)) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", Fd);
        char path[4096];
        const ssize_t n = ::readlink(link, path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            const std::lock_guard<std::mutex> lock(folderLock);
            if (!folder.empty() && std::strncmp(path, folder.c_str(), folder.size()) == 0 && path[folder.size()] == '/')
                result = refused;
        }
    }
    errno = saved;
    return result;
}

} // namespace

void RefuseSyncBelow(const QString& Folder, int Errno)
{
    refuseBelow(Folder, syncErrno, Errno);
}

void RefuseCloseBelow(const QString& Folder, int Errno)
{
    refuseBelow(Folder, closeErrno, Errno);
}

void RefuseNoSync()
{
    syncErrno.store(0);
    closeErrno.store(0);
}

// The system calls themselves, not the C library's functions, stand behind these: the library's are
// the very names defined here, and a sanitizer's run-time may have put its own in front of them.
extern "C" int fsync(int Fd)
{
    if (const int refused = refusalFor(Fd, syncErrno)) {
        errno = refused;
        return -1;
    }
    return int(::syscall(SYS_fsync, Fd));
}

extern "C" int fdatasync(int Fd)
{
    if (const int refused = refusalFor(Fd, syncErrno)) {
        errno = refused;
        return -1;
    }
    return int(::syscall(SYS_fdatasync, Fd));
}

extern "C" int close(int Fd)
{
    const int refused = refusalFor(Fd, closeErrno);
    const int closed = int(::syscall(SYS_close, Fd));
    if (refused) {
        errno = refused;
        return -1;
    }
    return closed;
}
