#include "ProgramEnd.h"

#include "BlockingWait.h"

#include <QEventLoop>
#include <QPointer>

namespace ProgramEnd {

namespace {

bool ending = false;
int keepingData = 0;
QPointer<QEventLoop> programLoop;

} // namespace

void Request()
{
    ending = true;
    BlockingWait::RequestCancel();
    // Only the program's own loop: a nested one (a dialog's, a wait's) goes on until the code that runs it
    // returns, and the program's loop then finds it is to end.
    if (programLoop)
        programLoop->exit(0);
}

bool Requested() { return ending; }

void Reset()
{
    ending = false;
    BlockingWait::WithdrawCancel();
}

bool MayAskUser()
{
    BlockingWait::CallHooks();
    return !ending || KeepingData();
}

int RunLoop()
{
    if (ending)
        return 0;
    QEventLoop loop;
    programLoop = &loop;
    const int exitCode = loop.exec();
    programLoop = nullptr;
    return exitCode;
}

TKeepingData::TKeepingData() { ++keepingData; }

TKeepingData::~TKeepingData() { --keepingData; }

bool KeepingData() { return keepingData > 0; }

} // namespace ProgramEnd
