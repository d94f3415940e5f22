#pragma once
// A program's message loop run by a test that expects it to end by itself (its main window was closed):
// one that does not is ended after a generous time, and the test learns so instead of hanging.

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>

struct TLoopEnd {
    int ExitCode = -1;
    bool Stuck = false; // did not end by itself: ended after the guard's time
    std::chrono::steady_clock::time_point At;
};

// Loop runs the loop and gives its exit code (QCoreApplication::exec, or a program's own Exec).
inline TLoopEnd RunGuardedLoop(const std::function<int()>& Loop, std::chrono::milliseconds Guard)
{
    TLoopEnd end;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&end] {
        end.Stuck = true;
        QCoreApplication::exit(1);
    });
    guard.start(Guard);
    end.ExitCode = Loop();
    end.At = std::chrono::steady_clock::now();
    return end;
}
