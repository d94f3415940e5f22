#pragma once
// Other users of the machine, for the tests of folders a group of users shares: one test of this test
// program run again in a process of its own as another user. The superuser starts it through setpriv
// with numeric ids (no entry in the user database is needed) and the one group given, no other; the
// process then has none of the superuser's powers. A test that cannot act as another user (it does not
// run as the superuser, or setpriv is missing) skips with the reason Unavailable() gives.
//
// Such a process reaches only what the other user may reach: AllowThrough opens the way to a test's own
// folder (its temporary folders are the superuser's alone), and a pseudo-terminal it is to use must be
// opened to it too.

#include <QProcess>
#include <QString>
#include <sys/types.h>

namespace OtherUser {

// Two users of a lab and the lab's group.
constexpr uid_t Alice = 61001;
constexpr uid_t Bob = 61002;
constexpr gid_t Lab = 61000;

// Why no test here can act as another user; empty when one can.
QString Unavailable();

// Starts Test (usually a DISABLED_ one, which runs only when started so) of this test program as User,
// with the group Group, this process's environment and Extra on top of it; its output merged.
void Start(QProcess& Process, uid_t User, gid_t Group, const QString& Test, const QProcessEnvironment& Extra);

// Lets every user pass through Folder and the folders above it (search permission only).
bool AllowThrough(const QString& Folder);

// Gives Path to User and Group with the permission bits Mode (set-group-ID and sticky bits included).
bool GiveTo(const QString& Path, uid_t User, gid_t Group, mode_t Mode);

} // namespace OtherUser
