/*
 * Derives the name of the backup copy an updater leaves beside the program file and deletes that
 * copy when the first parameter asks for it. Failed deletions are retried at fixed intervals until
 * a deadline, after which the start goes on.
 */
#include "StartupCleanup.h"

#include <QFile>
#include <QFileInfo>
#include <thread>

QString BackupExecutableName(const QString& ProgramFile)
{
    const QFileInfo info(ProgramFile);
    const QString name = info.fileName();
    // dot > 0 keeps a name that only begins with a dot whole; "tSETUPS_V3.exe" gives the base
    // "tSETUPS_V3", and the folder part keeps its trailing separator.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString folder = ProgramFile.left(ProgramFile.size() - name.size());
    return folder + base + QStringLiteral(".exe.bak");
}

bool DeleteBackupExecutable(const QStringList& Parameters, const QString& ProgramFile,
                            std::chrono::milliseconds Limit, std::chrono::milliseconds RetryInterval)
{
    if (Parameters.isEmpty() || Parameters.first() != QLatin1String("/deledsbak"))
        return true;
    const QString backup = BackupExecutableName(ProgramFile);
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    while (QFileInfo::exists(backup)) {
        // After a successful removal the loop checks again whether the file exists, skipping the
        // sleep.
        if (QFile::remove(backup))
            continue;
        // The deadline is checked only after a failed removal, so even a zero Limit makes one
        // attempt.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(RetryInterval);
    }
    return true;
}
