#pragma once
// A file name that several running programs may want at once, held by one of them at a time. The holder
// keeps an advisory lock (flock) on the file itself, not on its path: every path that leads to the file
// (a folder reached through a symbolic link or another mount of it) meets the same lock, and the kernel
// lets go of it when the holding program ends, however it ends. A program that crashed leaves its file
// behind, free for the next one to take.
//
// The holder may replace the file whole (a new file renamed over the name): the new file is locked
// before it takes the name (LockSuccessor), so that no other program finds the name free in between.
// Anything else that puts another file under the name (a copy, a deletion) ends the hold: Holds() then
// says so.
//
// Where the file system has no such locks, Take fails: the caller decides what to do without them.

#include <QString>

class THeldFile {
public:
    enum class TTake {
        Taken,         // this object holds the file now
        HeldElsewhere, // another running program (or another object) holds it, or this user may not put
                       // a new file in its place (another user's file she may not write; in a folder
                       // with the sticky bit, another user's file in a folder not hers)
        Failed,        // the file cannot be made or locked here (a missing or read-only folder, no locks)
    };

    THeldFile() = default;
    ~THeldFile();
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;

    // Takes FileName unless someone else holds it; an empty file is made when there is none. A hold this
    // object had before ends first.
    TTake Take(const QString& FileName);
    // Whether the file under the name is still the one this object holds.
    bool Holds() const;
    // The name taken last (also once the hold has ended).
    const QString& FileName() const { return m_fileName; }
    // Whether Take made the file (there was none under the name).
    bool MadeByTake() const { return m_made; }

    // A new file, open as Descriptor, that is about to be renamed over the held name: locked from now on.
    // False when it cannot be locked.
    bool LockSuccessor(int Descriptor);
    // After the rename: InPlace, the new file is the one held from now on; otherwise it is let go and the
    // hold stays with the file under the name.
    void SuccessorDone(bool InPlace);

    // Whether Path leads to the held file itself (the same file, by whatever name).
    bool IsHeldFile(const QString& Path) const;
    // Whether a running program (this one included) holds the file Path leads to. A file this user may
    // not read is taken as not held: whatever is to be done with it then says why not.
    static bool IsHeld(const QString& Path);

    // When Take made the file and it is still the held file, empty: removes it and lets go, so that a
    // write that never put a file in its place leaves nothing behind. Otherwise nothing changes.
    void DropIfMadeEmpty();
    // Lets go of the file; the file stays.
    void Release();

private:
    QString m_fileName;
    int m_fd = -1;
    int m_successor = -1;
    bool m_made = false;
};
