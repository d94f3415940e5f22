#include "WaitCursor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

void TWaitCursor::ShowWaiting(bool Waiting)
{
    // BusyCursor, not WaitCursor: the pointer still points, at a window's close button or at the running
    // exchange's own controls, which take the user's input meanwhile.
    if (Waiting)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

quint64 TWaitCursor::InputKey(const QEvent& Event, bool& AutoRepeat) const
{
    AutoRepeat = false;
    constexpr quint64 mouseButton = 1ull << 32;
    constexpr quint64 keyCode = 2ull << 32;
    constexpr quint64 scanCode = 3ull << 32;
    if (const auto* mouse = dynamic_cast<const QMouseEvent*>(&Event)) {
        const quint64 button = quint64(mouse->button());
        return button != 0 ? mouseButton | button : 0;
    }
    if (const auto* key = dynamic_cast<const QKeyEvent*>(&Event)) {
        AutoRepeat = key->isAutoRepeat();
        if (key->key() != 0)
            return keyCode | quint32(key->key());
        return key->nativeScanCode() != 0 ? scanCode | key->nativeScanCode() : 0;
    }
    return 0;
}

bool TWaitCursor::HandsOnInput(const QObject& Target) const
{
    if (!Target.isWindowType())
        return false;
    // A widget's window: it hands a release to the widget that holds the press.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const QWidget* w) { return w->windowHandle() == &Target; });
}

void InstallWaitCursor()
{
    static TWaitCursor cursor;
    SetWaitWindowSide(&cursor);
}
