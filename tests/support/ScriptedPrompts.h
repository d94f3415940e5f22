#pragma once
// A prompt service for tests: answers come from queues, every prompt is recorded. While an instance
// lives it is the installed service. A file dialog opened without a title fails the running test.

#include "Prompt.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <functional>

struct RecordedPrompt {
    QString what; // "message", "input", "open", "save", "folder", "print"
    QString caption;
    QString text;
    int buttons = 0;
    PromptKind kind = PromptKind::Plain;
    // Save dialogs: who was to ask before an existing file is replaced, and the default extension.
    ReplaceQuestion replace = ReplaceQuestion::ByDialog;
    QString defaultExtension;
};

class ScriptedPrompts : public PromptService {
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    QQueue<int> buttonAnswers;       // message boxes; empty queue: the first offered of Ok, Yes
    QQueue<QString> inputAnswers;    // input queries; empty queue: cancelled
    // File and folder dialogs; empty queue: cancelled. A save dialog's answer is what the user chose: it
    // gets the dialog's default extension as the widget dialog's would (WithDefaultExtension).
    QQueue<QString> fileAnswers;
    // The print dialog: sets up the printer (a PDF file, say) and confirms with true; none: cancelled.
    std::function<bool(QPrinter&)> printAnswer;
    QList<RecordedPrompt> recorded;

    int messageBox(const QString& caption, const QString& text, PromptKind kind, int buttons) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter,
                         const QString& defaultExtension,
                         ReplaceQuestion replace = ReplaceQuestion::ByDialog) override;
    QString existingFolder(const QString& caption, const QString& folder) override;
    bool printDialog(QPrinter& printer) override;

    QStringList messageTexts() const;

private:
    PromptService* m_previous = nullptr;
};
