#pragma once
// A listening TCP socket on 127.0.0.1 at a free port, for the stand-in peers of the tests.

#include <QtGlobal>

#include <vector>

// The listening descriptor (or -1); Port receives the port chosen.
int ListenOnLoopback(quint16& Port, int Backlog = 8);
// Waits up to Ms for a connection; the accepted descriptor, or -1.
int AcceptWithin(int ListenFd, int Ms);

// A listening socket on 127.0.0.1 whose queue of waiting connections is full - a queue of one, taken by a
// connection of its own that it does not accept: the kernel drops every further handshake, so a connect
// to it waits until the queue has room again or the connect gives up, as one to a server that drops the
// request does.
class HandshakeDroppingListener {
public:
    HandshakeDroppingListener();
    ~HandshakeDroppingListener();
    HandshakeDroppingListener(const HandshakeDroppingListener&) = delete;
    HandshakeDroppingListener& operator=(const HandshakeDroppingListener&) = delete;

    // Whether the queue is full (the connection of its own waits in it).
    bool full() const { return m_full; }
    quint16 port() const { return m_port; }
    // Accepts what waits in the queue: the next handshake (the connecting side sends it again after a
    // second or so) is answered.
    void makeRoom();

private:
    quint16 m_port = 0;
    int m_fd = -1;
    int m_filler = -1;
    bool m_full = false;
    std::vector<int> m_accepted;
};
