#pragma once
// The application configuration's windows for tests without widgets: while an instance lives it stands
// in for the settings error window and the setup wizard, records what they were shown and answers from
// queues. Header only: a test that uses it links the settings layer anyway.

#include "tGRAFIK_Config.h"

#include <QQueue>
#include <QStringList>
#include <functional>

class ScriptedConfigDialogs {
public:
    using WizardAction = std::function<int(TAppConfig&)>;

    ScriptedConfigDialogs()
    {
        SetConfigErrorWindow([this](const EConfigException& e) {
            errors << e.message();
            calls << QStringLiteral("error window");
            return errorAnswers.isEmpty() ? 2 : errorAnswers.dequeue();
        });
        SetSetupWizard([this](TAppConfig& config) {
            calls << QStringLiteral("wizard");
            return wizardActions.isEmpty() ? 0 : wizardActions.dequeue()(config);
        });
    }
    ~ScriptedConfigDialogs()
    {
        SetConfigErrorWindow({});
        SetSetupWizard({});
    }
    ScriptedConfigDialogs(const ScriptedConfigDialogs&) = delete;
    ScriptedConfigDialogs& operator=(const ScriptedConfigDialogs&) = delete;

    QQueue<int> errorAnswers;          // 6 (repair) or 2 (cancel); empty queue: cancel
    QQueue<WizardAction> wizardActions; // empty queue: the wizard does nothing and returns 0
    QStringList errors;                // the messages the error window was given
    QStringList calls;                 // "error window", "wizard", in order
};
