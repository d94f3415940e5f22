#include "ExchangeBusy.h"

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
    if (m_acquired)
        busyFlag = false;
}

bool TExchangeBusy::Busy() { return busyFlag; }
