#include "ExchangeBusy.h"

#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <vector>

namespace {
// Only the user-interface thread starts exchanges, so plain variables will do.
bool busyFlag = false;
std::vector<const TExchangeControls*> exchangeControls;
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
    // A cancel concerns the exchange that was running; the next one runs as usual. Once the program is
    // ending, it holds until the program's loop has ended: nothing started after the close sends anything.
    if (!ProgramEnd::Requested())
        BlockingWait::WithdrawCancel();
}

bool TExchangeBusy::Busy() { return busyFlag; }

// Installed on the application while the loop runs in a wait: sees every event of every window first.
class TExchangeWaits::TInputRefusal : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (isUserInput(Event->type()) && !TExchangeControls::Accepts(Watched))
            return true;
        return QObject::eventFilter(Watched, Event);
    }

private:
    static bool isUserInput(QEvent::Type Type)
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
};

TExchangeWaits::TExchangeWaits()
    : m_refusal(std::make_unique<TInputRefusal>()),
      m_hook([this] {
          if (!busyFlag)
              return;
          // Only while the loop runs here: a dialog the exchange's handler opens itself takes the user's
          // input as usual.
          QCoreApplication::instance()->installEventFilter(m_refusal.get());
          struct Removal {
              QObject* filter;
              ~Removal() { QCoreApplication::instance()->removeEventFilter(filter); }
          } removal{m_refusal.get()};
          QCoreApplication::processEvents();
      })
{
}

TExchangeWaits::~TExchangeWaits() = default;

TExchangeControls::TExchangeControls(QObject* Window, QObject* WindowHandle)
    : m_window(Window), m_handle(WindowHandle)
{
    exchangeControls.push_back(this);
}

TExchangeControls::~TExchangeControls()
{
    exchangeControls.erase(std::remove(exchangeControls.begin(), exchangeControls.end(), this), exchangeControls.end());
}

bool TExchangeControls::Accepts(const QObject* Target)
{
    for (const QObject* o = Target; o; o = o->parent())
        for (const TExchangeControls* controls : exchangeControls)
            if (o == controls->m_window.data() || o == controls->m_handle.data())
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
