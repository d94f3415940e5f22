#pragma once
// The prompt service that asks the user in Qt's own windows: message boxes, input dialogs and file
// dialogs. The program's application object makes it the default service.

#include "Prompt.h"

class WidgetPromptService : public PromptService {
public:
    int messageBox(const QString& caption, const QString& text, PromptKind kind, int buttons) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter,
                         const QString& defaultExtension,
                         ReplaceQuestion replace = ReplaceQuestion::ByDialog) override;
    QString existingFolder(const QString& caption, const QString& folder) override;
    bool printDialog(QPrinter& printer) override;
};

// The one instance, living until the program ends.
WidgetPromptService& WidgetPrompts();
