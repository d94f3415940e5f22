#pragma once
// A text-line peer on 127.0.0.1 for the registration protocols: it reads lines (CR LF or LF) and
// answers each through a handler; an empty optional means no answer (a silent server). It also keeps
// every line it received, so a test can check what a client announced. Runs on its own thread.

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class LineServer {
public:
    using Handler = std::function<std::optional<QString>(const QString& line)>;
    explicit LineServer(Handler handler);
    ~LineServer();

    quint16 port() const { return m_port; }
    QStringList received() const;
    // Waits up to Ms for at least Count lines.
    bool waitForLines(int count, int ms) const;

    // The registration server's list protocol over the given entry lines: "FirstItem" and "NextItem"
    // walk the entries, then "EndOfList".
    static Handler registrationList(const QStringList& entries);

private:
    void run();
    Handler m_handler;
    int m_listenFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_received;
};
