// The main of the test programs of the widget-free layers: one QCoreApplication for the tests that need
// sockets, timers or the event loop, then GoogleTest. No Qt Widgets: these programs prove the layers
// run without them.
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The whole program keeps to a temporary home of its own, from before anything reads one.
    TestEnvironment home;
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
