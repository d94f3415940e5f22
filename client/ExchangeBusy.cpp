#include "ExchangeBusy.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
// Only the user-interface thread starts exchanges, so a plain flag will do.
bool busyFlag = false;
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
    // A cancel concerns the exchange that was running; the next one runs as usual.
    BlockingWait::WithdrawCancel();
}

bool TExchangeBusy::Busy() { return busyFlag; }

void TExchangeBusy::CancelRunning()
{
    if (busyFlag)
        BlockingWait::RequestCancel();
}

// Installed on the application while the loop runs in a wait: sees every event of every window first.
class TExchangeWaits::TInputRefusal : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        switch (Event->type()) {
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
            return QObject::eventFilter(Watched, Event);
        }
    }
};

TExchangeWaits::TExchangeWaits(TUserInput Input)
    : m_refusal(Input == TUserInput::RefusedButClose ? std::make_unique<TInputRefusal>() : nullptr),
      m_hook([this] {
          if (!busyFlag)
              return;
          if (!m_refusal) {
              QCoreApplication::processEvents();
              return;
          }
          // Only while the loop runs here: a dialog the exchange's handler opens itself (the ZigBee
          // panel, say) takes the user's input as usual.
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
