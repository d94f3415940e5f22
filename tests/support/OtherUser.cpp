/*
 * Lets a test run one of its own test cases in a child process as another user. Unavailable says
 * why that cannot work here. Start relaunches this test program through setpriv with the other
 * user's IDs and a gtest filter. AllowThrough and GiveTo prepare the folders and files that user
 * must reach.
 */
#include "OtherUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace OtherUser {

namespace {

QString setprivProgram() { return QStandardPaths::findExecutable(QStringLiteral("setpriv")); }

} // namespace

QString Unavailable()
{
    // Changing the real and effective user and group IDs needs the superuser, so any other
    // effective user is reported rather than tried.
    if (::geteuid() != 0)
        return QStringLiteral("acting as another user needs the superuser; this test runs as user %1").arg(::geteuid());
    if (setprivProgram().isEmpty())
        return QStringLiteral("acting as another user needs setpriv (util-linux), which is not installed");
    return QString();
}

void Start(QProcess& Process, uid_t User, gid_t Group, const QString& Test, const QProcessEnvironment& Extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Extra is laid over the current environment, so its value wins wherever both have the same
    // name.
    for (const QString& name : Extra.keys())
        environment.insert(name, Extra.value(name));
    Process.setProcessEnvironment(environment);
    Process.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same program limited to the named test; --groups leaves it only the given
    // group, and the disabled-tests flag lets the named test run even when it is marked disabled.
    Process.start(setprivProgram(),
                  {QStringLiteral("--reuid=%1").arg(User), QStringLiteral("--regid=%1").arg(Group),
                   QStringLiteral("--groups=%1").arg(Group), QStringLiteral("--"),
                   QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + Test,
                   QStringLiteral("--gtest_also_run_disabled_tests")});
}

bool AllowThrough(const QString& Folder)
{
    // Walks from the folder up to the root, adding search permission for others wherever it is
    // missing, so the other user can reach the folder by path. It stops at the first failing stat
    // or chmod and leaves the levels already changed as they are.
    for (QDir dir(QFileInfo(Folder).absoluteFilePath());; ) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(dir.path());
        if (::stat(path.constData(), &st) != 0)
            return false;
        // Only the permission bits (07777) are kept when S_IXOTH is added, and a level that
        // already has it is not touched.
        if ((st.st_mode & S_IXOTH) == 0 && ::chmod(path.constData(), (st.st_mode & 07777) | S_IXOTH) != 0)
            return false;
        if (dir.isRoot())
            return true;
        dir.cdUp();
    }
}

bool GiveTo(const QString& Path, uid_t User, gid_t Group, mode_t Mode)
{
    const QByteArray path = QFile::encodeName(Path);
    // The owner first: a change of owner takes the set-group-ID bit away.
    return ::chown(path.constData(), User, Group) == 0 && ::chmod(path.constData(), Mode) == 0;
}

} // namespace OtherUser
