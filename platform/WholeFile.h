#pragma once
// Files the programs write for the user (configurations, cycles, exports, calibrations, peak lists, the
// language file, settings files, the read-out's data file) are written whole or not at all. The bytes go
// into a new file in the folder of the one they are for; only when every byte is written, the new file
// is synced to the disk and closed, each without a failure, does it take the place of the old one, in
// one rename (or, for a file that is new, in one link); the folder is synced after it, so that the new
// name outlasts a power cut too. A write that fails on the way (a full disk, a quota, an I/O error)
// leaves the old file as it was and no new one, and says why in the system's words ("No space left on
// device").
//
// A program killed or crashed at any moment of a write leaves nothing behind either. Where the file
// system offers it, the new file has no name while it is written (the system drops it with the
// program); it gets one only to be renamed into place. Where it does not (a FAT stick, some network
// folders), the new file has a short name of its own from the start (".zemt-new." and eight letters or
// digits, whatever the name it is for, so that a name as long as the system allows can be written
// too), locked (flock) for as long as its writer lives. Each writer first removes from its folder the
// files of such names that no running writer holds: what a killed program left goes with the next save
// into the folder.
//
// The new file carries over the group and the permissions of the file it replaces where the file
// system and the user's rights allow it (as a copy does): a folder that refuses them (a FAT stick, a
// network share) does not refuse the save.
//
// A network folder (NFS, SMB) often takes the bytes and says that its disk is full, or the user's quota
// used up, only at the sync or the close, when they reach the server: those are failed writes like any
// other. The writes are unbuffered and checked one by one, for the same reason: a buffered write is
// taken by the buffer and fails only when the buffer is flushed.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>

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
//
// A FileName that is a symbolic link stays one: the file it leads to is the one replaced. The new file
// has the permissions of the file it replaces (or those of a new file), unless SetPermissions says
// otherwise.
class TWholeFileWriter {
public:
    explicit TWholeFileWriter(const QString& FileName);
    ~TWholeFileWriter();
    TWholeFileWriter(const TWholeFileWriter&) = delete;
    TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

    // Makes the new file beside FileName; false (with the reason) when it cannot be made.
    bool Open();
    // Gives the new file these permissions before anything goes into it (a private file is never
    // readable by others, not even while it is written); they are the file's once it is committed.
    bool SetPermissions(QFileDevice::Permissions Permissions);
    bool Write(const char* Data, qint64 Size);
    bool Write(const QByteArray& Data) { return Write(Data.constData(), Data.size()); }
    // Puts the new file in the place of FileName; false when anything written, the sync, the close or
    // the rename failed.
    bool Commit();
    // Drops what was written; FileName stays as it was.
    void Discard();

    // The new file's descriptor while it is being written (-1 before Open and after Commit or Discard).
    int Handle() const { return m_fd; }

    // The moments within Commit after which a crash leaves something else in the folder than before.
    enum class TCommitStep {
        Synced, // every byte is on the disk; the new file is open still
        Named,  // the new file is closed and has its short name beside the one it replaces
    };
    // Called at each of these moments (by a caller that must stop there, to see what a crash at that
    // moment leaves).
    void OnCommitStep(std::function<void(TCommitStep)> Step) { m_step = std::move(Step); }

    bool Failed() const { return !m_reason.isEmpty(); }
    const QString& Reason() const { return m_reason; }
    TWholeFileResult Result() const { return {m_committed, m_reason}; }

private:
    bool fail(const QString& Reason);
    bool failWith(int Errno);
    void dropNewFile();
    bool openUnnamed(unsigned Mode, bool& Offered);
    bool openNamed(unsigned Mode);
    void step(TCommitStep Step) const;

    QString m_fileName;
    // The file replaced in the end (FileName, or where its links lead), its folder, and the new file's
    // name beside it (none while the new file has no name).
    QByteArray m_target;
    QByteArray m_folder;
    QByteArray m_newFile;
    int m_fd = -1;
    // The new file open once more, to hold its lock from the close until it has taken the old one's place.
    int m_lockFd = -1;
    bool m_replaces = false;
    std::function<void(TCommitStep)> m_step;
    QString m_reason;
    bool m_committed = false;
};
