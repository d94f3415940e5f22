#pragma once
// A prompt service for tests: answers come from queues, every prompt is recorded. While an instance
// lives it is the installed service.

#include "Prompt.h"

#include <QList>
#include <QQueue>
#include <QString>

struct RecordedPrompt {
    QString what; // "message", "input", "open", "save", "folder"
    QString caption;
    QString text;
    int buttons = 0;
    PromptKind kind = PromptKind::Plain;
};

class ScriptedPrompts : public PromptService {
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    QQueue<int> buttonAnswers;       // message boxes; empty queue: the first offered of Ok, Yes
    QQueue<QString> inputAnswers;    // input queries; empty queue: cancelled
    QQueue<QString> fileAnswers;     // file and folder dialogs; empty queue: cancelled
    QList<RecordedPrompt> recorded;

    int messageBox(const QString& caption, const QString& text, PromptKind kind, int buttons) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString existingFolder(const QString& caption, const QString& folder) override;

    QStringList messageTexts() const;

private:
    PromptService* m_previous = nullptr;
};
