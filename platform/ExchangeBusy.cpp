#include "ExchangeBusy.h"

#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {
// Only the user-interface thread starts exchanges, so plain variables will do.
bool busyFlag = false;
std::vector<const TExchangeControls*> exchangeControls;
TWaitWindowSide* windowSide = nullptr;

bool isUserInput(QEvent::Type Type)
{
    switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::FileOpen:
    case QEvent::EnterWhatsThisMode:
    case QEvent::WhatsThis:
        return true;
    default:
        return false;
    }
}

bool isPress(QEvent::Type Type)
{
    return Type == QEvent::MouseButtonPress || Type == QEvent::MouseButtonDblClick || Type == QEvent::KeyPress
        || Type == QEvent::NonClientAreaMouseButtonPress || Type == QEvent::NonClientAreaMouseButtonDblClick;
}

bool isRelease(QEvent::Type Type)
{
    return Type == QEvent::MouseButtonRelease || Type == QEvent::KeyRelease
        || Type == QEvent::NonClientAreaMouseButtonRelease;
}

// The user's input around the waits, one for the program while a TExchangeWaits lives: the application's
// event filter, from the first wait on. Outside the waits it only notes which presses were taken; in a
// wait it refuses what the user does, keeps the releases owed, and shows the sign of the wait.
class TWaitInput : public QObject {
public:
    static TWaitInput* instance;
    int users = 0;

    // From the start: a press taken before the program's first wait is owed its release all the same.
    TWaitInput()
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~TWaitInput() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        showSign(false);
    }

    // One turn of the loop in a wait.
    void turn()
    {
        showSign(true);
        // First in line for every event of every window (a filter installed again moves to the front).
        QCoreApplication::instance()->installEventFilter(this);
        struct Turn {
            TWaitInput* input;
            bool before;
            ~Turn()
            {
                input->m_inWait = before;
                input->expectEnd();
            }
        } turning{this, m_inWait};
        m_inWait = true;
        QCoreApplication::processEvents();
    }

    // The exchange is over: its waits are.
    void exchangeOver() { showSign(false); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        const QEvent::Type type = Event->type();
        if (!isUserInput(type))
            return QObject::eventFilter(Watched, Event);
        const bool press = isPress(type);
        const bool release = isRelease(type);
        bool autoRepeat = false;
        const quint64 key = windowSide && (press || release) ? windowSide->InputKey(*Event, autoRepeat) : 0;
        if (m_inWait && !TExchangeControls::Accepts(Watched)) {
            if (key != 0 && !autoRepeat) {
                if (press) {
                    m_taken.erase(key); // nor is its release taken
                } else if (release && m_taken.count(key) != 0) {
                    // The window hands it on to the widget that holds the press (the mouse grabber, the
                    // widget pressed, the focus), which it is owed to: kept for the window, it would be
                    // handed on only where no modal window blocks it by then, and a box the exchange's
                    // handler shows after the wait does.
                    if (windowSide->HandsOnInput(*Watched))
                        return QObject::eventFilter(Watched, Event);
                    m_owed.emplace_back(QPointer<QObject>(Watched), std::unique_ptr<QEvent>(Event->clone()));
                }
            }
            return true;
        }
        // A press that its window takes: its release is owed to it, whenever it comes.
        if (press && key != 0 && !autoRepeat)
            m_taken.insert(key);
        return QObject::eventFilter(Watched, Event);
    }

private:
    void showSign(bool Waiting)
    {
        if (m_signShown == Waiting)
            return;
        m_signShown = Waiting;
        if (windowSide)
            windowSide->ShowWaiting(Waiting);
    }

    // The loop's next turn tells whether the wait is over: a turn in a wait does not, any other does.
    void expectEnd()
    {
        if (m_endExpected)
            return;
        m_endExpected = true;
        QMetaObject::invokeMethod(this, [this] {
            m_endExpected = false;
            if (m_inWait)
                return; // the wait's own turn: it expects the end again when it is over
            waitOver();
        }, Qt::QueuedConnection);
    }

    void waitOver()
    {
        showSign(false);
        // Queued, not sent at once: each arrives as the window system's would, in the loop that runs now,
        // and the windows' side sees it as it arrives, when it can tell which window is modal by then.
        std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> owed;
        owed.swap(m_owed);
        for (auto& [target, event] : owed)
            if (target)
                QMetaObject::invokeMethod(
                    target.data(),
                    [target = target.data(), event = std::shared_ptr<QEvent>(std::move(event))] {
                        if (windowSide)
                            windowSide->DeliverOwedRelease(*target, *event);
                        else
                            QCoreApplication::sendEvent(target, event.get());
                    },
                    Qt::QueuedConnection);
    }

    bool m_inWait = false;
    bool m_signShown = false;
    bool m_endExpected = false;
    std::set<quint64> m_taken;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_owed;
};

TWaitInput* TWaitInput::instance = nullptr;

} // namespace

TExchangeBusy::TExchangeBusy()
    : m_acquired(!busyFlag)
{
    busyFlag = true;
}

TExchangeBusy::~TExchangeBusy()
{
    if (!m_acquired)
        return;
    busyFlag = false;
    if (TWaitInput::instance)
        TWaitInput::instance->exchangeOver();
    // A cancel concerns the exchange that was running; the next one runs as usual. Once the program is
    // ending, it holds until the program's loop has ended: nothing started after the close sends anything.
    if (!ProgramEnd::Requested())
        BlockingWait::WithdrawCancel();
}

bool TExchangeBusy::Busy() { return busyFlag; }

TExchangeWaits::TExchangeWaits()
    : m_hook([] {
          if (!busyFlag)
              return;
          TWaitInput::instance->turn();
      })
{
    if (!TWaitInput::instance)
        TWaitInput::instance = new TWaitInput;
    ++TWaitInput::instance->users;
}

TExchangeWaits::~TExchangeWaits()
{
    if (--TWaitInput::instance->users == 0) {
        delete TWaitInput::instance;
        TWaitInput::instance = nullptr;
    }
}

void TWaitWindowSide::DeliverOwedRelease(QObject& Target, QEvent& Release)
{
    QCoreApplication::sendEvent(&Target, &Release);
}

void SetWaitWindowSide(TWaitWindowSide* Side) { windowSide = Side; }

TExchangeControls::TExchangeControls(QObject* Window, QObject* WindowHandle)
    : m_window(Window), m_handle(WindowHandle)
{
    exchangeControls.push_back(this);
}

TExchangeControls::TExchangeControls(std::function<bool(const QObject*)> Accepts)
    : m_accepts(std::move(Accepts))
{
    exchangeControls.push_back(this);
}

TExchangeControls::~TExchangeControls()
{
    exchangeControls.erase(std::remove(exchangeControls.begin(), exchangeControls.end(), this), exchangeControls.end());
}

bool TExchangeControls::Accepts(const QObject* Target)
{
    for (const TExchangeControls* controls : exchangeControls)
        if (controls->takes(Target))
            return true;
    return false;
}

bool TExchangeControls::takes(const QObject* Target) const
{
    if (m_accepts)
        return m_accepts(Target);
    for (const QObject* o = Target; o; o = o->parent())
        if (o == m_window.data() || o == m_handle.data())
            return true;
    return false;
}

TExchangeWindow::TExchangeWindow(QObject* Window, std::function<void()> OnClose)
    : m_window(Window), m_onClose(std::move(OnClose))
{
    if (Window)
        Window->installEventFilter(this);
}

TExchangeWindow::~TExchangeWindow()
{
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_closed && !ProgramEnd::Requested())
        BlockingWait::WithdrawCancel();
}

void TExchangeWindow::Stop()
{
    if (m_closed)
        return;
    m_closed = true;
    BlockingWait::RequestCancel();
}

bool TExchangeWindow::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == m_window && Event->type() == QEvent::Close && !m_closed) {
        m_closed = true;
        BlockingWait::RequestCancel();
        if (m_onClose)
            m_onClose();
    }
    return QObject::eventFilter(Watched, Event);
}
