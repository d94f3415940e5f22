#include "HeldFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Between our open and our lock the holder may put a new file under the name (and let go of the old
// one) or remove it; each time we start again. A name that keeps changing under us counts as held.
constexpr int TakeAttempts = 16;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the file open as Descriptor is the one under Path.
bool isUnder(int Descriptor, const QByteArray& Path)
{
    struct stat open {}, named {};
    return Descriptor >= 0 && ::fstat(Descriptor, &open) == 0 && ::stat(Path.constData(), &named) == 0
        && sameFile(open, named);
}

// Whether this user may put a new file in the place of the file open as Descriptor under Path. In a
// folder with the sticky bit (a shared folder such as /tmp), only the file's owner, the folder's owner
// and the superuser may rename over another user's file, even one the group may write.
bool mayReplace(int Descriptor, const QByteArray& Path)
{
    const uid_t me = ::geteuid();
    struct stat file {}, folder {};
    if (me == 0 || ::fstat(Descriptor, &file) != 0 || file.st_uid == me)
        return true;
    QByteArray folderPath = Path.left(Path.lastIndexOf('/') + 1);
    if (folderPath.isEmpty())
        folderPath = ".";
    if (::stat(folderPath.constData(), &folder) != 0)
        return true; // the writer then says what is wrong with the folder
    return !(folder.st_mode & S_ISVTX) || folder.st_uid == me;
}

void closeDescriptor(int& Descriptor)
{
    if (Descriptor >= 0)
        ::close(Descriptor);
    Descriptor = -1;
}

} // namespace

THeldFile::~THeldFile() { Release(); }

THeldFile::TTake THeldFile::Take(const QString& FileName)
{
    Release();
    m_fileName = FileName;
    const QByteArray path = QFile::encodeName(FileName);
    for (int attempt = 0; attempt < TakeAttempts; ++attempt) {
        bool made = true;
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue; // removed between the two opens
                // Another user's file we may not write is not ours to take: its holder could not put a
                // new file in its place.
                return errno == EACCES || errno == EPERM ? TTake::HeldElsewhere : TTake::Failed;
            }
            if (!mayReplace(fd, path)) {
                ::close(fd);
                return TTake::HeldElsewhere;
            }
        }
        if (fd < 0)
            return TTake::Failed;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return TTake::HeldElsewhere;
            // No locks here: the file made for the hold goes again.
            if (made)
                ::unlink(path.constData());
            return TTake::Failed;
        }
        if (isUnder(fd, path)) {
            m_fd = fd;
            m_made = made;
            return TTake::Taken;
        }
        ::close(fd);
    }
    return TTake::HeldElsewhere;
}

bool THeldFile::Holds() const { return isUnder(m_fd, QFile::encodeName(m_fileName)); }

bool THeldFile::LockSuccessor(int Descriptor)
{
    closeDescriptor(m_successor);
    if (m_fd < 0 || Descriptor < 0)
        return false;
    // A descriptor of our own: the lock lasts when the writer closes its one after the rename.
    m_successor = ::fcntl(Descriptor, F_DUPFD_CLOEXEC, 0);
    if (m_successor < 0)
        return false;
    if (::flock(m_successor, LOCK_EX | LOCK_NB) != 0) {
        closeDescriptor(m_successor);
        return false;
    }
    return true;
}

void THeldFile::SuccessorDone(bool InPlace)
{
    if (m_successor < 0)
        return;
    if (InPlace) {
        closeDescriptor(m_fd);
        m_fd = m_successor;
        m_successor = -1;
        m_made = false;
    } else {
        closeDescriptor(m_successor);
    }
}

bool THeldFile::IsHeldFile(const QString& Path) const { return isUnder(m_fd, QFile::encodeName(Path)); }

bool THeldFile::IsHeld(const QString& Path)
{
    const QByteArray path = QFile::encodeName(Path);
    struct stat named {};
    if (::stat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A shared lock for the look only: it meets a holder's exclusive one, and lookers do not meet
    // each other.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void THeldFile::DropIfMadeEmpty()
{
    struct stat held {};
    if (!m_made || !Holds() || ::fstat(m_fd, &held) != 0 || held.st_size != 0)
        return;
    // Still locked while it goes: a program that opened it meanwhile finds, once it has the lock, that
    // the name no longer leads to it.
    ::unlink(QFile::encodeName(m_fileName).constData());
    Release();
}

void THeldFile::Release()
{
    closeDescriptor(m_successor);
    closeDescriptor(m_fd);
    m_made = false;
}
