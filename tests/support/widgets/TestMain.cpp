// The main of the test programs that show windows: one QApplication (offscreen in CTest), the prompt
// service in Qt's windows, the waits' busy cursor, Tab out of tables and Return in dialogs as the programs have them, then
// GoogleTest.
#include "DialogKeys.h"
#include "ItemViewKeys.h"
#include "TestEnvironment.h"
#include "WaitCursor.h"
#include "WidgetPromptService.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The whole program keeps to a temporary home of its own, from before anything reads one.
    TestEnvironment home;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A real map view made by any test draws no tiles: no test reaches out for them.
    qputenv("ZEMT_MAP_NO_TILES", "1");
    QApplication app(argc, argv);
    SetDefaultPromptService(&WidgetPrompts());
    InstallWaitCursor();
    InstallItemViewKeys();
    InstallDialogKeys();
    return RUN_ALL_TESTS();
}
