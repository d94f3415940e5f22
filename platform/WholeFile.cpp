#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How many links are followed from the name given to the file they lead to (the system's own limit).
constexpr int MaxLinks = 40;

// The file a name stands for: a symbolic link is followed to the file it leads to, also where that file
// is not there yet, so that the link stays and the file it names is the one written.
QString targetOf(const QString& FileName)
{
    QFileInfo info(FileName);
    for (int n = 0; n < MaxLinks && info.isSymLink(); ++n)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? FileName : info.filePath();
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
    const qsizetype slash = File.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : File.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// What a file system says that does not keep what a copy carries over (the group, the permissions): the
// file is written all the same.
bool carryingOverRefused(int Errno)
{
    return Errno == EPERM || Errno == EACCES || Errno == ENOTSUP || Errno == EOPNOTSUPP || Errno == EINVAL;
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
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_newFile.isEmpty())
        ::unlink(m_newFile.constData());
    m_newFile.clear();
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

bool TWholeFileWriter::Open()
{
    dropNewFile();
    m_reason.clear();
    m_committed = false;
    const QString target = targetOf(m_fileName);
    m_target = QFile::encodeName(target);
    if (m_target.isEmpty())
        return failWith(ENOENT);
    // A folder, or a name that ends in one, is no file to write (the rename would say so only after
    // everything is written).
    if (QFileInfo(target).isDir())
        return failWith(EISDIR);
    // The new file gets the old one's permissions; an old file the user may not write is not replaced.
    // Made with the umask's bits taken away, the new file is given the old one's in full afterwards.
    mode_t mode = 0666;
    bool replaces = false;
    struct stat old {};
    if (::stat(m_target.constData(), &old) == 0) {
        if (::faccessat(AT_FDCWD, m_target.constData(), W_OK, AT_EACCESS) != 0)
            return failWith(errno);
        mode = old.st_mode & 0777;
        replaces = true;
    }
    // A name of its own beside the file, as no other writer makes it.
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = m_target + '.';
        for (int i = 0; i < 6; ++i)
            name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_fd = fd;
            m_newFile = name;
            if (replaces) {
                // The group first: a new group may take bits that the permissions then give back. Each
                // as far as the user may set it and the file system keeps it.
                struct stat made {};
                if (::fstat(fd, &made) == 0 && made.st_gid != old.st_gid
                    && ::fchown(fd, uid_t(-1), old.st_gid) != 0 && !carryingOverRefused(errno))
                    return failWith(errno);
                if (::fchmod(fd, mode) != 0 && !carryingOverRefused(errno))
                    return failWith(errno);
            }
            return true;
        }
        if (errno != EEXIST)
            return failWith(errno);
    }
    return failWith(EEXIST);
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
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return failWith(errno);
    if (::rename(m_newFile.constData(), m_target.constData()) != 0)
        return failWith(errno);
    m_newFile.clear();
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
