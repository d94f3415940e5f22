#pragma once
// The configuration program in a test's temporary home, its COM5 one end of a pseudo-terminal pair whose
// other end a simulated module (with the setup commands' store) answers. Header only: the configuration
// program's tests include it, and they link the program.

#include "PortChoice.h"
#include "PtyPair.h"
#include "ScriptedPrompts.h"
#include "SimulatedModule.h"
#include "SimulatedSetupCommands.h"
#include "TestEnvironment.h"
#include "ZEMT_Communication.h"
#include "tSETUPS_V3.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include <cstdint>
#include <memory>

// The user answers in Qt's own windows, as the program shows them (no scripted prompts): the Prompts of a
// program on a line that the test drives through the real dialogs.
struct QtsOwnPrompts {};

// Prompts: the scripted prompt service the test answers through (a subclass may record more), or
// QtsOwnPrompts.
template <class Prompts = ScriptedPrompts>
class ConfigurationProgramOnALine {
public:
    ConfigurationProgramOnALine()
    {
        env.mapComPort(5, QString::fromStdString(pty.secondaryPath()));
        QDir().mkpath(env.path(QStringLiteral("program")));
        QDir::setCurrent(env.root());
    }
    ~ConfigurationProgramOnALine()
    {
        closeProgram();
        QDir::setCurrent(m_savedCurrent);
    }
    ConfigurationProgramOnALine(const ConfigurationProgramOnALine&) = delete;
    ConfigurationProgramOnALine& operator=(const ConfigurationProgramOnALine&) = delete;

    // The program as it starts, its window shown; each reply of the module is waited ReplyWait ms.
    void startProgram(const QStringList& Parameters, int32_t ReplyWait)
    {
        program = std::make_unique<TConfigurationProgram>(TConfigurationProgramStart{
            env.path(QStringLiteral("program/tSETUPS_V3")), Parameters, env.path(QStringLiteral("conf0")),
            env.path(QStringLiteral("defaults"))});
        window = program->ManagerWindow.get();
        window->ClosedReadTimeOut = ReplyWait;
        TComPort port = GetComPort();
        window->InitComPort(port);
        SetComPort(port);
        window->show();
        QApplication::processEvents();
    }
    // The user chooses COM5 and connects; false where the module's port is not open afterwards.
    bool connectLine()
    {
        if (!ChoosePort(window->ComPortComboBox, QStringLiteral("COM5")))
            return false;
        window->ConnectButton->click();
        return GetComPort().Bridge == BridgeSerial;
    }
    // Closes the line the program holds (the port is shared by the whole process) and the program.
    void closeProgram()
    {
        if (program && window) {
            TComPort port = GetComPort();
            window->CloseInstrumentConnection(port);
            SetComPort(port);
        }
        window = nullptr;
        program.reset();
        SetComPort(TComPort{});
    }

    TestEnvironment env;
    Prompts prompts;
    PtyPair pty;
    SimulatedModule module{pty.primary()};
    SimulatedSetupCommands store;
    std::unique_ptr<TConfigurationProgram> program;
    TZMT_ManagerWindow* window = nullptr;

private:
    QString m_savedCurrent = QDir::currentPath();
};
