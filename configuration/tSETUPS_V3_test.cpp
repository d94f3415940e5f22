#include "tSETUPS_V3.h"

#include "TestFileWriting.h"
#include "ModuleSettingsUnit.h"
#include "TConnectionPanel.h"
#include "TModemParameterPanel.h"
#include "TAIN_ConfigurationWindow.h"
#include "TCMP_ConfigurationWindow.h"
#include "TCalibrationDialog.h"
#include "TCalibrationToolForm.h"
#include "TDIN_ConfigurationWindow.h"
#include "TDOUT_ConfigurationWindow.h"
#include "TLibraryForm.h"
#include "TSPEC_ConfigurationWindow.h"
#include "TTRMT_ConfigurationWindow.h"
#include "TTimeChartWindow.h"
#include "TTimeStampDialog.h"
#include "TVREG_ConfigurationWindow.h"
#include "TestEnvironment.h"
#include "ZEMT_TcpIpDialog.h"
#include "TZigBeeControlPanel.h"
#include "styleconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The start-up configuration a first-run wizard leaves for this program: folders below APPDATA/Tovak.
void writeStartupConfiguration(const TestEnvironment& env)
{
    WriteTestFile(env.path(QStringLiteral("config/Tovak/tSETUPS_V3/ApplicationConfig3.12.10.ini")),
                  "[Directories]\r\nBaseDirectorySource=APPDATA\r\nBaseDirectory=Tovak\r\nConfigDirectory=conf\r\n"
                  "DataDirectory=data\r\nDefaultsDirectory=conf\\defaults\r\nExportDirectory=data\\export\r\n"
                  "DirectoryAutoUpdate=1\r\nDirectoryHistory=10\r\n");
}

} // namespace

// The forms the program creates at start, and the routes the main window is given.
TEST(ConfigurationProgram, CreatesItsFormsAndHandsTheRouteDialogsToTheWindow)
{
    TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("program")));
    {
        TConfigurationProgram program({env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")),
                                       QString()});
        EXPECT_EQ(DMStyleConfig, program.StyleConfig.get());
        ASSERT_NE(program.ManagerWindow, nullptr);
        EXPECT_EQ(program.ManagerWindow->TcpIpDialog, program.TcpIpDialogForm.get());
        EXPECT_EQ(program.ManagerWindow->ZigBeePanel, program.ZigBeeControlPanel.get());
        EXPECT_EQ(program.ManagerWindow->ModemConnectionPanel, program.ConnectionPanel.get());
        EXPECT_FALSE(program.ManagerWindow->isVisible());
        EXPECT_FALSE(program.TcpIpDialogForm->isVisible());
        ASSERT_NE(program.AIN_ConfigurationWindow, nullptr);
        EXPECT_FALSE(program.AIN_ConfigurationWindow->isVisible());
        // Built in from the visualisation program and never shown here.
        ASSERT_NE(program.ModuleSettingsDialog, nullptr);
        EXPECT_FALSE(program.ModuleSettingsDialog->isVisible());
    }
    EXPECT_EQ(DMStyleConfig, nullptr);
}

// The component dialogs and the two-point dialog exist from the start, hidden until an edit shows them.
TEST(ConfigurationProgram, CreatesTheComponentDialogsHidden)
{
    TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("program")));
    TConfigurationProgram program({env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")),
                                   QString()});
    const QWidget* dialogs[] = {program.CalibrationDialog.get(),        program.DIN_ConfigurationWindow.get(),
                                program.DOUT_ConfigurationWindow.get(), program.TRMT_ConfigurationWindow.get(),
                                program.VREG_ConfigurationWindow.get(), program.CMP_ConfigurationWindow.get(),
                                program.SPEC_ConfigurationWindow.get(), program.LibraryForm.get(),
                                program.CalibrationTool.get()};
    for (size_t i = 0; i < std::size(dialogs); ++i) {
        EXPECT_NE(dialogs[i], nullptr) << "dialog " << i;
        if (dialogs[i])
            EXPECT_FALSE(dialogs[i]->isVisible()) << dialogs[i]->objectName().toStdString();
    }
    // The spectrometer dialog edits peak lists and energy calibrations through the program's own dialogs.
    ASSERT_NE(program.SPEC_ConfigurationWindow, nullptr);
    EXPECT_EQ(program.SPEC_ConfigurationWindow->LibraryForm, program.LibraryForm.get());
    EXPECT_EQ(program.SPEC_ConfigurationWindow->CalibrationDialog, program.CalibrationDialog.get());
    EXPECT_EQ(program.SPEC_ConfigurationWindow->CalibrationTool, program.CalibrationTool.get());
}

// The time chart and the time stamp editor exist from the start, hidden; the chart opens the program's
// own dialogs, and the main window's cycle commands reach the chart.
TEST(ConfigurationProgram, CreatesTheTimeChartWithTheDialogsItOpens)
{
    TestEnvironment env;
    QDir().mkpath(env.path(QStringLiteral("program")));
    TConfigurationProgram program({env.path(QStringLiteral("program/tSETUPS_V3")), {}, env.path(QStringLiteral("conf0")),
                                   QString()});
    ASSERT_NE(program.TimeChartWindow, nullptr);
    ASSERT_NE(program.TimeStampDialog, nullptr);
    EXPECT_FALSE(program.TimeChartWindow->isVisible());
    EXPECT_FALSE(program.TimeStampDialog->isVisible());
    EXPECT_EQ(program.ManagerWindow->TimeChartWindow, program.TimeChartWindow.get());
    const TTimeChartWindow& chart = *program.TimeChartWindow;
    EXPECT_EQ(chart.TimeStampDialog, program.TimeStampDialog.get());
    EXPECT_EQ(chart.AIN_ConfigurationWindow, program.AIN_ConfigurationWindow.get());
    EXPECT_EQ(chart.DIN_ConfigurationWindow, program.DIN_ConfigurationWindow.get());
    EXPECT_EQ(chart.DOUT_ConfigurationWindow, program.DOUT_ConfigurationWindow.get());
    EXPECT_EQ(chart.VREG_ConfigurationWindow, program.VREG_ConfigurationWindow.get());
    EXPECT_EQ(chart.TRMT_ConfigurationWindow, program.TRMT_ConfigurationWindow.get());
    EXPECT_EQ(chart.SPEC_ConfigurationWindow, program.SPEC_ConfigurationWindow.get());
}

// The program as built: with a start-up configuration in place it comes up without the setup wizard,
// moves its settings cache to APPDATA/Tovak/conf and stores its quiet mode there.
TEST(ConfigurationProgram, StartsFromTheBuild)
{
    TestEnvironment env;
    writeStartupConfiguration(env);
    QProcess program;
    program.setWorkingDirectory(env.root());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(ZEMT_TSETUPS_PROGRAM), {QStringLiteral("--verbose")});
    ASSERT_TRUE(program.waitForStarted(60000));

    const QString cacheFolder = env.path(QStringLiteral("appdata/Tovak/conf"));
    // The start stores the default (on) before "--verbose" turns it off: wait for the final value.
    QString quiet;
    for (int i = 0; i < 1200 && quiet != QLatin1String("FALSE") && program.state() == QProcess::Running; ++i) {
        QThread::msleep(100);
        if (QFileInfo::exists(QDir(cacheFolder).filePath(TDMStyleConfig::CacheFileName))) {
            TDMStyleConfig cache;
            cache.SetConfigPath(cacheFolder);
            quiet = cache.getGlobalSettings(QStringLiteral("QuietMode"));
        }
    }
    EXPECT_EQ(quiet, QStringLiteral("FALSE"));
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(60000);
}
