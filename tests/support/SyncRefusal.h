#pragma once
// A folder whose files take every byte written and refuse them only at the sync (fsync, fdatasync) or at
// the close, as a network folder (NFS, SMB) does when its disk is full or the user's quota used up: the
// failure shows only when the data reach the server.
//
// The test program's own fsync, fdatasync and close stand in front of the C library's: this unit defines
// them, and as it is the first to offer these names, a test program linking the test support gets them
// whether or not it uses them. While a refusal is set, a regular file below the folder gets a real errno
// (EDQUOT, EIO, ENOSPC) from the very call the writer makes, after the bytes were taken by write; a close
// is done all the same (the descriptor is gone, as after a real failed close). Every other call, and
// every call while nothing is refused, goes straight to the system.

#include <QString>

// From now on the sync of every file below Folder fails with Errno.
void RefuseSyncBelow(const QString& Folder, int Errno);
// From now on the close of every file below Folder fails with Errno.
void RefuseCloseBelow(const QString& Folder, int Errno);
// Syncs and closes go through again.
void RefuseNoSync();
