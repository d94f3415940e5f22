#pragma once
// A listening TCP socket on 127.0.0.1 at a free port, for the stand-in peers of the tests.

#include <QtGlobal>

// The listening descriptor (or -1); Port receives the port chosen.
int ListenOnLoopback(quint16& Port, int Backlog = 8);
// Waits up to Ms for a connection; the accepted descriptor, or -1.
int AcceptWithin(int ListenFd, int Ms);
