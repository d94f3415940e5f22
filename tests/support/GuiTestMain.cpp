// The main of the test programs of widget-free layers that paint (into images, with fonts): one
// QGuiApplication on the offscreen platform, then GoogleTest. No Qt Widgets.
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The whole program keeps to a temporary home of its own, from before anything reads one.
    TestEnvironment home;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
