#include "WaitCursor.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Whether a modal window other than the one Widget is in holds the user's input now: Widget's window is
// neither that window nor one opened from it, and that window is modal to the whole program or to a
// window it was opened from that Widget's is.
bool blockedByModalWindow(const QWidget& Widget)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    if (!modal)
        return false;
    const QWindow* own = Widget.window()->windowHandle();
    for (const QWindow* w = own; w; w = w->transientParent())
        if (w == modal)
            return false;
    if (modal->modality() == Qt::ApplicationModal)
        return true;
    for (const QWindow* w = modal->transientParent(); w; w = w->transientParent())
        if (w == own)
            return true;
    return false;
}

} // namespace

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

std::unique_ptr<QEvent> TWaitCursor::OwedRelease(QObject& Target, const QEvent& Release)
{
    if (!Target.isWidgetType())
        return nullptr;
    QWidget& widget = static_cast<QWidget&>(Target);
    if (!blockedByModalWindow(widget))
        return nullptr;
    // A button (push button, tool button, check box) clicks, and a check box toggles, on a release while it
    // is down, of the mouse button or of the space bar: it is up before the release arrives, as when the
    // user's pointer left it first, and the release then sets nothing off.
    if (auto* button = qobject_cast<QAbstractButton*>(&widget))
        button->setDown(false);
    // A slider or scroll bar let go after a drag takes the value it was dragged to (where it does not
    // follow the drag on the way): it goes back to the value it holds and lets go quietly. An arrow or a
    // page of the bar acts on its press and on the repeats while it is held; the release stops the repeats
    // as it arrives.
    if (auto* slider = qobject_cast<QAbstractSlider*>(&widget); slider && slider->isSliderDown()) {
        const QSignalBlocker quiet(slider);
        slider->setSliderPosition(slider->value());
        slider->setSliderDown(false);
    }
    // Whatever else acts on a release of the mouse over where it was pressed (a list's row clicks) finds it
    // let go away from there.
    if (const auto* mouse = dynamic_cast<const QMouseEvent*>(&Release)) {
        const QPointF away(-1, -1);
        return std::make_unique<QMouseEvent>(mouse->type(), away, widget.mapTo(widget.window(), away),
                                             widget.mapToGlobal(away), mouse->button(), mouse->buttons(),
                                             mouse->modifiers(), mouse->pointingDevice());
    }
    return nullptr;
}

void InstallWaitCursor()
{
    static TWaitCursor cursor;
    SetWaitWindowSide(&cursor);
}
