#pragma once
// What a client program must leave when its main window was closed, for the program tests of both
// client programs (header only: the busy flag lives with the programs' shared code, which this support
// library does not link).

#include "BlockingWait.h"
#include "ExchangeBusy.h"
#include "GuardedLoop.h"
#include "SerialPort.h"
#include "ZEMT_Communication.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

// The loop ended by itself, no window is left, the port is closed and free for the next program (COM
// ComNumber opens again), and no exchange is left running or cancelled.
inline void ExpectEndedCleanly(const TLoopEnd& End, int ComNumber)
{
    EXPECT_FALSE(End.Stuck) << "the program ran on after its main window closed";
    EXPECT_EQ(End.ExitCode, 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(GetComPort().Bridge, 0);
    EXPECT_EQ(GetComPort().Handle, InvalidPortHandle);
    const TPortHandle again = OpenComPort(ComNumber);
    EXPECT_NE(again, InvalidPortHandle);
    if (again != InvalidPortHandle)
        CloseComPort(again);
    EXPECT_FALSE(TExchangeBusy::Busy());
    EXPECT_FALSE(BlockingWait::CancelRequested());
}
