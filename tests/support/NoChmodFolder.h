#pragma once
// A folder on a file system that keeps no permissions and has no unnamed files, as a FAT stick or a
// network share: every chmod below it (fchmod too) fails with EPERM, and a file opened with O_TMPFILE
// fails with EOPNOTSUPP. Files, their bytes, renames, links and locks (flock) work as on a local disk.
//
// It is a FUSE mount of a temporary folder of its own, through bindfs --chmod-deny, in the test
// program's own namespace of mounts (see FullDisk.h); bindfs is told to end with the test program, so
// nothing is left mounted however the program ends. Where bindfs or FUSE is missing, or the test may not
// mount, available() is false and whyNot() says why.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TNoChmodFolder {
public:
    TNoChmodFolder();
    ~TNoChmodFolder();
    TNoChmodFolder(const TNoChmodFolder&) = delete;
    TNoChmodFolder& operator=(const TNoChmodFolder&) = delete;

    bool available() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    // The mounted folder, where the file system refuses chmod.
    QString path() const { return m_dir.filePath(QStringLiteral("folder")); }
    QString filePath(const QString& Name) const { return path() + QLatin1Char('/') + Name; }
    // The same files seen from the folder behind the mount, where chmod works: how a test gives a file
    // the permissions it starts from.
    QString sourceFilePath(const QString& Name) const;

private:
    QTemporaryDir m_dir;
    QProcess m_bindfs;
    bool m_mounted = false;
    QString m_whyNot;
};
