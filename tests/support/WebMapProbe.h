#pragma once
// Asks a real map view's page what it shows (zemtState(), see WebMapView.h) for tests that link the map
// view library. The page answers asynchronously: the event loop runs until the answer comes, or until a
// generous limit, only there so that a broken engine fails the test instead of hanging it.

#include "WebMapView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

inline constexpr int WebMapProbeLimitMs = 120000;

// Runs the event loop until Done is true or the limit passes; returns Done().
inline bool SpinUntil(const std::function<bool()>& done, int limitMs = WebMapProbeLimitMs)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// The page's state after every operation asked so far; nullopt when no answer came.
inline std::optional<QJsonObject> MapPageState(WebMapView& map)
{
    if (!SpinUntil([&] { return map.isLoaded(); }))
        return std::nullopt;
    // Shared with the callback, which may come after a test gave up waiting.
    auto answer = std::make_shared<std::optional<QString>>();
    map.runScript(QStringLiteral("window.zemtState ? zemtState() : ''"),
                  [answer](const QVariant& value) { *answer = value.toString(); });
    if (!SpinUntil([&] { return answer->has_value(); }) || (*answer)->isEmpty())
        return std::nullopt;
    return QJsonDocument::fromJson((*answer)->toUtf8()).object();
}
