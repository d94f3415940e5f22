#include "Application.h"

#include "DialogKeys.h"
#include "Exceptions.h"
#include "ItemViewKeys.h"
#include "Prompt.h"
#include "TcpClient.h"
#include "WaitCursor.h"
#include "WidgetPromptService.h"

ZemtApplication::ZemtApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // From now on there are windows to ask the user in.
    SetDefaultPromptService(&WidgetPrompts());
    InstallWaitCursor();
    InstallItemViewKeys();
    InstallDialogKeys();
}

bool ZemtApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
    return false;
}

void ShowException(const std::exception& e)
{
    // A connect or read given up because the program is ending failed nothing the user should be told of.
    if (dynamic_cast<const ETcpReadCancelled*>(&e))
        return;
    QString text;
    if (auto* z = dynamic_cast<const ZemtError*>(&e))
        text = z->message();
    else
        text = QString::fromLocal8Bit(e.what());
    Prompts().messageBox(QApplication::applicationName(), text, PromptKind::Error, pbOk);
}
