#pragma once
// The one door through which the programs ask the user something: message boxes, input queries and
// file dialogs. The service that shows Qt widgets lives with the platform's windows
// (platform/widgets) and becomes the default when the program's application object is created; tests
// install a scripted one that answers from a queue and records every prompt.

#include <QString>
#include <QStringList>

class QPrinter;

enum class PromptKind { Information, Warning, Error, Confirmation, Plain };

// Buttons, combinable as flags; a dialog returns the one pressed.
enum PromptButton : int {
    pbNone = 0,
    pbOk = 1,
    pbCancel = 2,
    pbYes = 4,
    pbNo = 8,
    pbAbort = 16,
    pbRetry = 32,
    pbIgnore = 64,
    // Not a button: with Yes and No, makes No the default, so that Enter declines (overwrite questions).
    pbDefaultNo = 256,
};

// Who asks before a file chosen in a save dialog replaces an existing one: the dialog itself, or the
// caller once the dialog has returned (the dialog then must not ask too, or the user is asked twice).
enum class ReplaceQuestion { ByDialog, ByCaller };

class PromptService {
public:
    virtual ~PromptService() = default;

    // A message box with the given buttons; returns the button pressed (pbCancel when closed).
    virtual int messageBox(const QString& caption, const QString& text, PromptKind kind, int buttons) = 0;
    // A one-line input; false when cancelled, Value unchanged then.
    virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // File dialogs. Filter is in the programs' own form "Description|*.ext|Description|*.a;*.b".
    // An empty result means cancelled.
    virtual QString openFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    // DefaultExtension (".zmtx", or "zmtx") is what a name typed without an extension gets
    // (WithDefaultExtension): the name returned carries it, and the question before an existing file is
    // replaced (ReplaceQuestion) is about that name, the one written. Empty: the name as chosen.
    virtual QString saveFileName(const QString& caption, const QString& folder, const QString& filter,
                                 const QString& defaultExtension,
                                 ReplaceQuestion replace = ReplaceQuestion::ByDialog) = 0;
    virtual QString existingFolder(const QString& caption, const QString& folder) = 0;
    // The print dialog: the user chooses and sets up the printer. False when cancelled. A service that
    // cannot ask (the base) reads it as cancelled.
    virtual bool printDialog(QPrinter& printer);
};

// The service in force. Never null: the installed one, else the default. Without a default (a program
// without windows) nobody can answer: every prompt is written to the debug trace and reads as closed
// (message boxes pbCancel, input queries cancelled, file dialogs empty).
// Every prompt first lets the thread's wait hooks run once (BlockingWait.h: a close of the program that
// came during the step of an exchange before it is seen), and once the program is ending
// (ProgramEnd.h) reads as closed without being shown, but for what keeps the user's data.
PromptService& Prompts();
// Installs a service (not owned); nullptr goes back to the default.
void SetPromptService(PromptService* service);
// The service used while none is installed (not owned); the widget-based one once the program's
// application object exists.
void SetDefaultPromptService(PromptService* service);

// The plain message box of the toolkit (caption = application name, one OK button).
void ShowMessage(const QString& text);

// FileName with Extension (".cyl" or "cyl") after it when its name has no extension of its own: none, or
// nothing after its last dot ("keep" and "keep." become "keep.cyl" and "keep..cyl"). Empty Extension: as
// it stands.
QString WithDefaultExtension(const QString& FileName, const QString& Extension);

// Turns "Text files(*.txt)|*.txt|All|*.*" into Qt's "Text files (*.txt);;All (*.*)": a description that
// ends with its patterns in brackets does not get them a second time.
QString FilterToQt(const QString& filter);
