#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many links are followed from the name given to the file they lead to (the system's own limit).
constexpr int MaxLinks = 40;

// The short names of new files (see the header): the same length whatever the name they are for.
constexpr char NewFilePrefix[] = ".zemt-new.";
constexpr int NewFileLetters = 8;
constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Attempts at a name no other writer has just taken.
constexpr int NameAttempts = 100;

// The file a name stands for: a symbolic link is followed to the file it leads to, also where that file
// is not there yet, so that the link stays and the file it names is the one written.
QString targetOf(const QString& FileName)
{
    QFileInfo info(FileName);
    for (int n = 0; n < MaxLinks && info.isSymLink(); ++n)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? FileName : info.filePath();
}

QByteArray folderOf(const QByteArray& File)
{
    const qsizetype slash = File.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : File.left(slash);
}

QByteArray newFileName(const QByteArray& Folder)
{
    QByteArray name = Folder + '/' + NewFilePrefix;
    for (int i = 0; i < NewFileLetters; ++i)
        name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return name;
}

bool isNewFileName(const char* Name)
{
    const size_t prefix = sizeof NewFilePrefix - 1;
    if (std::strncmp(Name, NewFilePrefix, prefix) != 0 || std::strlen(Name) != prefix + NewFileLetters)
        return false;
    for (const char* c = Name + prefix; *c; ++c)
        if (!std::strchr(Letters, *c))
            return false;
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void closeDescriptor(int& Descriptor)
{
    if (Descriptor >= 0)
        ::close(Descriptor);
    Descriptor = -1;
}

// Removes the new file Name of the folder open as Folder, left by a writer that was killed, unless a
// running writer holds it (its lock). The lock taken here keeps a writer that has just made the file,
// and not locked it yet, from going on with it: it finds the name gone and takes another.
void removeIfLeft(int Folder, const char* Name)
{
    const int fd = ::openat(Folder, Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat open {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open) == 0 && S_ISREG(open.st_mode)
        && ::fstatat(Folder, Name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(open, named))
        ::unlinkat(Folder, Name, 0);
    ::close(fd);
}

void removeLeftNewFiles(const QByteArray& Folder)
{
    DIR* dir = ::opendir(Folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
        if (isNewFileName(entry->d_name))
            removeIfLeft(::dirfd(dir), entry->d_name);
    ::closedir(dir);
}

// Gives the unnamed file open as Descriptor the name Name; 0, or why not.
int linkUnnamed(int Descriptor, const QByteArray& Name)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", Descriptor);
    if (::linkat(AT_FDCWD, path, AT_FDCWD, Name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    if (error != ENOENT)
        return error;
    // Without the process's folder of descriptors, the system may link the descriptor itself.
    return ::linkat(Descriptor, "", AT_FDCWD, Name.constData(), AT_EMPTY_PATH) == 0 ? 0 : error;
}

// What a file system says that does not keep what a copy carries over (the group, the permissions): the
// file is written all the same.
bool carryingOverRefused(int Errno)
{
    return Errno == EPERM || Errno == EACCES || Errno == ENOTSUP || Errno == EOPNOTSUPP || Errno == EINVAL;
}

mode_t modeOf(QFileDevice::Permissions Permissions)
{
    // The owner's bits are the user's: the program writes its own files.
    static const struct {
        QFileDevice::Permissions Given;
        mode_t Bit;
    } bits[] = {
        {QFileDevice::ReadOwner | QFileDevice::ReadUser, S_IRUSR},
        {QFileDevice::WriteOwner | QFileDevice::WriteUser, S_IWUSR},
        {QFileDevice::ExeOwner | QFileDevice::ExeUser, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP},
        {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},
        {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    mode_t mode = 0;
    for (const auto& b : bits)
        if (Permissions & b.Given)
            mode |= b.Bit;
    return mode;
}

// A file system that keeps nothing to sync says so with these; the bytes it took are all the same where
// they go, and nothing failed.
bool syncNotOffered(int Errno)
{
    return Errno == EINVAL || Errno == ENOTSUP || Errno == EOPNOTSUPP || Errno == ENOSYS;
}

// Makes the folder's entries, the new name among them, as lasting as the file's bytes. Nothing is given
// back when this fails: the file has taken the old one's place by then, whole.
void syncFolderOf(const QByteArray& File)
{
    const int fd = ::open(folderOf(File).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

TWholeFileWriter::TWholeFileWriter(const QString& FileName)
    : m_fileName(FileName)
{
}

TWholeFileWriter::~TWholeFileWriter()
{
    dropNewFile();
}

void TWholeFileWriter::dropNewFile()
{
    closeDescriptor(m_fd);
    // The name goes while the lock is held still: no other writer finds it free to remove in between.
    if (!m_newFile.isEmpty())
        ::unlink(m_newFile.constData());
    m_newFile.clear();
    closeDescriptor(m_lockFd);
}

bool TWholeFileWriter::fail(const QString& Reason)
{
    if (m_reason.isEmpty())
        m_reason = Reason;
    dropNewFile();
    return false;
}

bool TWholeFileWriter::failWith(int Errno)
{
    // The system's words, as the toolkit's file devices give them.
    return fail(qt_error_string(Errno));
}

void TWholeFileWriter::step(TCommitStep Step) const
{
    if (m_step)
        m_step(Step);
}

bool TWholeFileWriter::openUnnamed(unsigned Mode, bool& Offered)
{
    // An unnamed file gets its name through the process's folder of descriptors: without it (no /proc
    // mounted), the ordinary user could not link it, and the new file has its short name from the start.
    Offered = ::access("/proc/self/fd", X_OK) == 0;
    if (!Offered)
        return false;
    const int fd = ::open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_t(Mode));
    if (fd < 0) {
        const int error = errno;
        // A file system without unnamed files (or a system that does not know them) says so with these.
        Offered = !(error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL);
        return Offered ? failWith(error) : false;
    }
    // Locked as the named ones are, for the moment it has its short name before the rename.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    m_fd = fd;
    return true;
}

bool TWholeFileWriter::openNamed(unsigned Mode)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QByteArray name = newFileName(m_folder);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(Mode));
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return failWith(errno);
        // Locked before anything goes into it, and still under its name once locked: another writer
        // removing what a killed one left may have taken it between the open and the lock. Where the
        // file system has no locks, the file is written all the same; a crash then leaves it for good.
        struct stat open {}, named {};
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (taken && ::fstat(fd, &open) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(open, named)) {
            m_fd = fd;
            m_newFile = name;
            return true;
        }
        ::close(fd);
    }
    return failWith(EEXIST);
}

bool TWholeFileWriter::Open()
{
    dropNewFile();
    m_reason.clear();
    m_committed = false;
    m_replaces = false;
    const QString target = targetOf(m_fileName);
    m_target = QFile::encodeName(target);
    if (m_target.isEmpty())
        return failWith(ENOENT);
    m_folder = folderOf(m_target);
    // A folder, or a name that ends in one, is no file to write (the rename would say so only after
    // everything is written).
    if (QFileInfo(target).isDir())
        return failWith(EISDIR);
    // The new file gets the old one's permissions; an old file the user may not write is not replaced.
    // Made with the umask's bits taken away, the new file is given the old one's in full afterwards.
    mode_t mode = 0666;
    struct stat old {};
    if (::stat(m_target.constData(), &old) == 0) {
        if (::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0)
            return failWith(errno);
        mode = old.st_mode & 0777;
        m_replaces = true;
    }
    removeLeftNewFiles(m_folder);
    bool unnamedOffered = true;
    if (!openUnnamed(mode, unnamedOffered) && (unnamedOffered || !openNamed(mode)))
        return false;
    if (m_replaces) {
        // The group first: a new group may take bits that the permissions then give back. Each as far
        // as the user may set it and the file system keeps it.
        struct stat made {};
        if (::fstat(m_fd, &made) == 0 && made.st_gid != old.st_gid && ::fchown(m_fd, uid_t(-1), old.st_gid) != 0
            && !carryingOverRefused(errno))
            return failWith(errno);
        if (::fchmod(m_fd, mode) != 0 && !carryingOverRefused(errno))
            return failWith(errno);
    }
    return true;
}

bool TWholeFileWriter::SetPermissions(QFileDevice::Permissions Permissions)
{
    if (Failed())
        return false;
    if (m_fd < 0)
        return fail(QStringLiteral("The file is not open"));
    if (::fchmod(m_fd, modeOf(Permissions)) != 0)
        return failWith(errno);
    return true;
}

bool TWholeFileWriter::Write(const char* Data, qint64 Size)
{
    if (Failed())
        return false;
    if (m_fd < 0)
        return fail(QStringLiteral("The file is not open"));
    // A write the disk can take only in part returns what it took; the rest is tried again, and a disk
    // that takes nothing more says why.
    while (Size > 0) {
        const ssize_t n = ::write(m_fd, Data, size_t(Size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWith(errno);
        if (n == 0)
            return fail(QStringLiteral("Nothing more could be written"));
        Data += n;
        Size -= n;
    }
    return true;
}

bool TWholeFileWriter::Commit()
{
    if (Failed())
        return false;
    if (m_fd < 0)
        return fail(QStringLiteral("The file is not open"));
    // The bytes on the disk, then the file closed, each checked: a full disk or a used-up quota on a
    // network folder shows only here.
    if (::fsync(m_fd) != 0 && !syncNotOffered(errno))
        return failWith(errno);
    step(TCommitStep::Synced);
    // The file stays open once more past the close: the lock that keeps other writers from removing it
    // under its short name, and the way to give an unnamed file a name.
    m_lockFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (m_lockFd < 0)
        return failWith(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return failWith(errno);
    bool inPlace = false;
    if (m_newFile.isEmpty()) {
        // A file that is new takes its name at once; one that replaces another gets its short name first.
        const int linked = m_replaces ? EEXIST : linkUnnamed(m_lockFd, m_target);
        if (linked != 0 && linked != EEXIST)
            return failWith(linked);
        inPlace = linked == 0;
        for (int attempt = 0; !inPlace && m_newFile.isEmpty(); ++attempt) {
            if (attempt == NameAttempts)
                return failWith(EEXIST);
            const QByteArray name = newFileName(m_folder);
            const int named = linkUnnamed(m_lockFd, name);
            if (named == 0)
                m_newFile = name;
            else if (named != EEXIST)
                return failWith(named);
        }
    }
    if (!inPlace) {
        step(TCommitStep::Named);
        if (::rename(m_newFile.constData(), m_target.constData()) != 0)
            return failWith(errno);
        m_newFile.clear();
    }
    closeDescriptor(m_lockFd);
    m_committed = true;
    syncFolderOf(m_target);
    return true;
}

void TWholeFileWriter::Discard()
{
    dropNewFile();
}

TWholeFileResult WriteWholeFile(const QString& FileName, const QByteArray& Data)
{
    TWholeFileWriter writer(FileName);
    if (writer.Open() && writer.Write(Data))
        writer.Commit();
    return writer.Result();
}
