#pragma once
// For test programs that run the real web engine (the map view) on the offscreen platform. Call
// PrepareWebEngineForTests() before the QApplication exists, from a namespace-scope initialiser of the
// test file: the engine wants shared OpenGL contexts set before the application is made, and reads its
// flags once, when the first page is created. Only these test programs get the flags, not the programs.
//
// - The sandbox is off: it cannot start when the tests run as root, nor under the sanitizers.
// - Rendering is done in software: no GPU is there to use.
//
// Under AddressSanitizer the engine's own library (Chromium inside Qt WebEngine, built without the
// sanitizer) frees some objects with a sized delete of another size than they were made with, which
// the sanitizer reports as a new-delete-type-mismatch before the first page has loaded. A test program
// of the engine states ZEMT_WEB_ENGINE_SANITIZER_OPTIONS once, at namespace scope, to switch that one
// check off for itself (options given in ASAN_OPTIONS still take precedence); every other check stays.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

inline bool PrepareWebEngineForTests()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --no-sandbox --disable-gpu --disable-gpu-compositing";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // Whatever the platform, never reach out for map tiles from a test.
    qputenv("ZEMT_MAP_NO_TILES", "1");
    return true;
}

// The web engine's helper processes among this process's children, counted from /proc.
inline int WebEngineHelperProcesses()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    int count = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> after = line.mid(close + 2).split(' ');
        count += after.size() > 1 && after[1] == self && line.mid(open + 1, close - open - 1).startsWith("QtWebEngine");
    }
    return count;
}

#define ZEMT_WEB_ENGINE_SANITIZER_OPTIONS                                                              \
    extern "C" const char* __asan_default_options()                                                   \
    {                                                                                                 \
        return "new_delete_type_mismatch=0";                                                          \
    }
