#pragma once
// A folder on a disk as full as a test needs it, so that the programs' writers meet a write that fails
// part-way as on a real full disk.
//
// Where the test may mount (root, as on the build machines), the folder is a small tmpfs of its own,
// filled by a hidden filler file until only the bytes asked for are free: every write beyond them fails
// with ENOSPC, "No space left on device", for whatever file of the folder. Where it may not, the same
// failure is injected by the file size limit of the process (RLIMIT_FSIZE): while the disk is "full",
// no file of the process grows beyond the bytes asked for, and a write past them fails with EFBIG, "File
// too large" (ZEMT_FULL_DISK_BY_SIZE_LIMIT set in the environment chooses this also where the test could
// mount). Either way the failure comes from the kernel, in the writer's real write.
//
// A disk on a network folder often takes every byte and says that it is full, or the quota used up, only
// when the file is synced or closed: RefuseSync and RefuseClose make the folder's files fail so (see
// SyncRefusal.h), with nothing mounted and no limit set; one disk of the program at a time.
//
// A test therefore writes the files it starts from first, then calls LeaveFree (or RefuseSync,
// RefuseClose), does what it tests, and calls Release (or lets the object go) before it writes anything
// else of its own. Reason() is the text a writer reports for the failure.
//
// The tmpfs is mounted in a namespace of mounts of the test program's own, made before its main runs, so
// that it ends with the program however that ends (a time-out's kill, a sanitizer's abort): nothing is
// left mounted on the machine. Where the program may not have a namespace of its own, the tmpfs is
// mounted in the machine's, and unmounted when the object goes.

#include <QString>
#include <QtGlobal>

class TFullDisk {
public:
    // A disk of SizeBytes (tmpfs) with everything free.
    explicit TFullDisk(qint64 SizeBytes = 256 * 1024);
    ~TFullDisk();
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

    // The folder; it exists from the construction on.
    QString path() const { return m_path; }
    QString filePath(const QString& Name) const;
    // Whether the folder is a file system of its own (else writes fail by the size limit).
    bool mounted() const { return m_mounted; }

    // From now on, only FreeBytes more can be written (rounded down to whole pages on a tmpfs).
    void LeaveFree(qint64 FreeBytes);
    // From now on every byte written to a file of the folder is taken, and its sync fails with Errno.
    void RefuseSync(int Errno);
    // From now on every byte written to a file of the folder is taken, and its close fails with Errno.
    void RefuseClose(int Errno);
    // Everything free again (tmpfs), no size limit any more, syncs and closes as they come.
    void Release();
    // The system's words for the failure the writers meet here.
    QString Reason() const;

private:
    QString m_path;
    bool m_mounted = false;
    bool m_limited = false;
    qint64 m_savedLimit = -1;
    // What the writers meet: a full tmpfs, the size limit, or a refusal.
    int m_errno = 0;
    bool m_refusing = false;
};
