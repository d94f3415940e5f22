#include "WaitCursor.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCoreApplication>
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

// For as long as it lives, events of one type reach one object only: any other that an event of the
// type is sent to meanwhile (a widget an ignored release goes on to) is passed over. The application's
// filter made last is asked first, so the others never see what it holds back.
class TOnlyTo : public QObject {
public:
    TOnlyTo(const QObject& Receiver, QEvent::Type Type)
        : m_receiver(&Receiver), m_type(Type)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TOnlyTo() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        return Event->type() == m_type && Watched != m_receiver;
    }

private:
    const QObject* m_receiver;
    QEvent::Type m_type;
};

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

void TWaitCursor::DeliverOwedRelease(QObject& Target, QEvent& Release)
{
    if (!Target.isWidgetType() || !blockedByModalWindow(static_cast<QWidget&>(Target))) {
        QCoreApplication::sendEvent(&Target, &Release);
        return;
    }
    QWidget& widget = static_cast<QWidget&>(Target);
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
    // The release reaches the control alone. A release the control leaves (as a button does once it is up)
    // would go on to the widgets it lies in, up to its window, each taking it at the same place of the
    // screen: a window that shows something on a click of its background would show it under the box.
    const TOnlyTo onlyTo(widget, Release.type());
    // Whatever else acts on a release of the mouse over where it was pressed (a list's row clicks) finds it
    // let go away from there.
    if (const auto* mouse = dynamic_cast<const QMouseEvent*>(&Release)) {
        const QPointF away(-1, -1);
        QMouseEvent awayRelease(mouse->type(), away, widget.mapTo(widget.window(), away), widget.mapToGlobal(away),
                                mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        QCoreApplication::sendEvent(&widget, &awayRelease);
    } else {
        QCoreApplication::sendEvent(&widget, &Release);
    }
}

void InstallWaitCursor()
{
    static TWaitCursor cursor;
    SetWaitWindowSide(&cursor);
}
