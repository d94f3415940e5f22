#include "ExchangeBusy.h"

#include <QCoreApplication>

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

TExchangeWaits::TExchangeWaits(QEventLoop::ProcessEventsFlags Flags)
    : m_hook([Flags] {
        if (busyFlag)
            QCoreApplication::processEvents(Flags);
    })
{
}
