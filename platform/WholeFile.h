#pragma once
// Files the programs write for the user (configurations, cycles, exports, calibrations, peak lists, the
// language file, settings files) are written whole or not at all. The bytes go into a new file beside
// the one they are for; only when every byte is written and the file is closed does it take the place
// of the old one, in one rename. A write that fails on the way (a full disk, a quota, an I/O error)
// leaves the old file as it was and no new one, and says why in the system's words ("No space left on
// device").
//
// The writes are unbuffered: a buffered write is taken by the buffer and fails only when the buffer is
// flushed at the close, where the toolkit's replace-in-one-piece file goes on to rename the cut-short
// file over the old one all the same.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

struct TWholeFileResult {
    bool Written = false;
    // Why the file was not written (empty when it was).
    QString Reason;
    explicit operator bool() const { return Written; }
};

// Replaces (or makes) FileName with exactly Data.
TWholeFileResult WriteWholeFile(const QString& FileName, const QByteArray& Data);

// For a file written piece by piece (records as they arrive): nothing of it is seen under FileName
// until Commit has succeeded; a writer destroyed uncommitted leaves nothing behind. After the first
// failure every further Write fails too, with the first reason.
class TWholeFileWriter {
public:
    explicit TWholeFileWriter(const QString& FileName);
    TWholeFileWriter(const TWholeFileWriter&) = delete;
    TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

    // Makes the new file beside FileName; false (with the reason) when it cannot be made.
    bool Open();
    // Gives the new file these permissions before anything goes into it (a private file is never
    // readable by others, not even while it is written); they are the file's once it is committed.
    bool SetPermissions(QFileDevice::Permissions Permissions);
    bool Write(const char* Data, qint64 Size);
    bool Write(const QByteArray& Data) { return Write(Data.constData(), Data.size()); }
    // Puts the new file in the place of FileName; false when anything written failed or the rename does.
    bool Commit();
    // Drops what was written; FileName stays as it was.
    void Discard();

    // The new file's descriptor while it is being written (-1 before Open and after Commit or Discard).
    int Handle() const { return m_file.isOpen() ? m_file.handle() : -1; }

    bool Failed() const { return !m_reason.isEmpty(); }
    const QString& Reason() const { return m_reason; }
    TWholeFileResult Result() const { return {m_committed, m_reason}; }

private:
    bool fail(const QString& Reason);

    QSaveFile m_file;
    QString m_reason;
    bool m_committed = false;
};
