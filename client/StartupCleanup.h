#pragma once
// The clean-up both client programs run first at start: an updater that replaced the program leaves the
// old program file behind as "<program>.exe.bak" and restarts the program with "/deledsbak" as its first
// parameter; the copy is deleted then. The old program may still be ending, so a failed deletion is
// retried, but not for ever: a copy that cannot be deleted at all must not keep the program from starting.

#include <QString>
#include <QStringList>
#include <chrono>

// The program file's name with its extension replaced by ".exe.bak" (appended when it has none).
QString BackupExecutableName(const QString& ProgramFile);

// Parameters are the command-line parameters after the program name. Only "/deledsbak" as the first one
// deletes. Retries every RetryInterval while the copy exists, for at most Limit. True when no copy is
// left (or none was asked for).
bool DeleteBackupExecutable(const QStringList& Parameters, const QString& ProgramFile,
                            std::chrono::milliseconds Limit = std::chrono::milliseconds(5000),
                            std::chrono::milliseconds RetryInterval = std::chrono::milliseconds(50));
