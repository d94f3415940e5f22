#pragma once
// A stand-in instrument server on 127.0.0.1 for the client side of the TCP route: it reads the client's
// frames and answers each through a handler the test supplies, which may also misbehave (stay silent,
// send malformed bytes, close mid-reply). Runs on its own thread; one client at a time.

#include <QByteArray>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A frame as the instrument protocol builds it: "B" (or "b" + address), control, complement, payload,
// sum low, sum high, "E".
QByteArray MakeInstrumentFrame(const QByteArray& payload, bool flag, int busAddress = -1);

struct ServerAction {
    QByteArray bytes;       // sent as they are
    bool closeAfter = false;
};

class ScriptedInstrumentServer {
public:
    struct Request {
        QByteArray payload;
        bool flag = false;
        int busAddress = -1; // -1 for a plain frame
    };
    using Handler = std::function<ServerAction(const Request&)>;

    explicit ScriptedInstrumentServer(Handler handler);
    ~ScriptedInstrumentServer();

    quint16 port() const { return m_port; }
    std::vector<Request> requests() const;

private:
    void run();
    void serve(int fd);

    Handler m_handler;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};
