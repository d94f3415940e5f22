#pragma once
// The temporary data file of one running program in its data folder: the file its read-outs are
// downloaded into, read back from and saved from. The first program to read out into a folder takes
// ZEMT_TempData.tgb. Another one reading out into the same folder while that one runs (whatever path
// leads it there: a symbolic link, another mount) takes ZEMT_TempData_2.tgb, a third ZEMT_TempData_3.tgb,
// and so on: the first of these names no running program holds (THeldFile). A program keeps the name it
// took until it ends, so no other program's read-out ever takes the place of its own. The file stays
// when the program ends, as the temporary data file always has (an unsaved read-out is still there); the
// next program to take the name replaces it with its own read-out.
//
// A file under one of these names that this user cannot replace (another user's file she may not
// write; in a shared folder with the sticky bit, another user's file) counts as held: her read-out goes
// into the next name, chosen before anything is downloaded.
//
// Where the folder's file system has no locks, every program uses ZEMT_TempData.tgb, as a single one
// does.
//
// No save or export of any program puts another file in the place of a file a running program holds as
// its read-out (ChooseFileBesideReadOuts).

#include "HeldFile.h"

#include <QString>
#include <functional>

inline const QString TempDataFileName = QStringLiteral("ZEMT_TempData.tgb");

// The temporary data file name of the n-th program on a folder, from 1: ZEMT_TempData.tgb for the
// first, ZEMT_TempData_<n>.tgb for the others.
QString TempDataFileNameOf(int Instance);

class TTempDataFile {
public:
    // This program's temporary data file in Folder, taken for it unless it holds one there already; its
    // full path. Empty when every name is held by others.
    QString Take(const QString& Folder);
    // The file taken last (empty before the first Take).
    const QString& Path() const { return m_path; }
    // Whether the file under Path is no longer the one this program took: removed, or replaced by
    // something other than its own read-outs.
    bool Lost() const { return m_held && !m_hold.Holds(); }
    // Whether FileName leads to this program's temporary data file itself.
    bool IsOwnFile(const QString& FileName) const { return m_held && m_hold.IsHeldFile(FileName); }

    // What the download needs of the hold: a new file put in the place of the old one stays held, and a
    // file made only for the hold goes again when nothing was written into it.
    THeldFile& Hold() { return m_hold; }

    // Why the last download could not write its file (the system's words), for the user; empty when it
    // could.
    const QString& Failure() const { return m_failure; }
    void SetFailure(const QString& Reason) { m_failure = Reason; }

private:
    THeldFile m_hold;
    QString m_folder;
    QString m_path;
    QString m_failure;
    bool m_held = false;
};

// Asks for the file to save into with Ask (empty: the user cancelled) until the answer is no file a
// running program holds as its read-out, its own (Own) excepted: for each one that is, the user is told
// so, with its name, and asked again. The answer, or empty.
QString ChooseFileBesideReadOuts(const std::function<QString()>& Ask, const TTempDataFile* Own = nullptr);
