#include "ProgramEnd.h"

#include "BlockingWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

// The close comes while a handler runs; what the handler does after it (a dialog that keeps the user's
// data, with its own loop) runs to its own end, and only then does the program's loop end. The exchange
// the handler ran is cancelled from the close on, and stays so until the loop has ended and the program is
// reset.
TEST(ProgramEnd, TheProgramsLoopEndsOnceTheHandlerAtTheCloseHasReturned)
{
    bool cancelledAtOnce = false;
    int nestedExit = -1;
    int nestedTicks = 0;
    bool handlerReturned = false;
    QTimer::singleShot(0, [&] {
        ProgramEnd::Request();
        cancelledAtOnce = BlockingWait::CancelRequested();
        QEventLoop nested;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (++nestedTicks == 5)
                nested.exit(7);
        });
        tick.start();
        nestedExit = nested.exec();
        handlerReturned = true;
    });
    // A program that never ends would hold the test: the guard ends it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    const int exitCode = ProgramEnd::RunLoop();
    guard.stop();

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(cancelledAtOnce);
    EXPECT_EQ(nestedExit, 7) << "the dialog's loop was ended from under it";
    EXPECT_EQ(nestedTicks, 5);
    EXPECT_TRUE(handlerReturned);
    EXPECT_TRUE(ProgramEnd::Requested());
    EXPECT_TRUE(BlockingWait::CancelRequested());

    ProgramEnd::Reset();
    EXPECT_FALSE(ProgramEnd::Requested());
    EXPECT_FALSE(BlockingWait::CancelRequested());
}

// A program asked to end before its loop began (its window closed while it started) does not wait in it.
TEST(ProgramEnd, AProgramEndedBeforeItsLoopDoesNotWaitInIt)
{
    ProgramEnd::Request();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    EXPECT_EQ(ProgramEnd::RunLoop(), 0);
    guard.stop();
    ProgramEnd::Reset();
}

TEST(ProgramEnd, KeepingTheUsersDataNests)
{
    EXPECT_FALSE(ProgramEnd::KeepingData());
    {
        const ProgramEnd::TKeepingData outer;
        {
            const ProgramEnd::TKeepingData inner;
            EXPECT_TRUE(ProgramEnd::KeepingData());
        }
        EXPECT_TRUE(ProgramEnd::KeepingData());
    }
    EXPECT_FALSE(ProgramEnd::KeepingData());
}
