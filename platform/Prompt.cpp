#include "Prompt.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPrompt, "zemt.prompt")

// Nobody to ask: what would have been asked goes to the trace, and every prompt reads as closed.
class NoUserPromptService : public PromptService {
public:
    int messageBox(const QString& caption, const QString& text, PromptKind, int) override
    {
        qCWarning(lcPrompt).noquote() << "message without a user:" << caption << text;
        return pbCancel;
    }
    bool inputQuery(const QString& caption, const QString& prompt, QString&) override
    {
        qCWarning(lcPrompt).noquote() << "input query without a user:" << caption << prompt;
        return false;
    }
    QString openFileName(const QString& caption, const QString&, const QString&) override
    {
        qCWarning(lcPrompt).noquote() << "open dialog without a user:" << caption;
        return {};
    }
    QString saveFileName(const QString& caption, const QString&, const QString&, ReplaceQuestion) override
    {
        qCWarning(lcPrompt).noquote() << "save dialog without a user:" << caption;
        return {};
    }
    QString existingFolder(const QString& caption, const QString&) override
    {
        qCWarning(lcPrompt).noquote() << "folder dialog without a user:" << caption;
        return {};
    }
};

NoUserPromptService& noUser()
{
    static NoUserPromptService service;
    return service;
}

PromptService* installed = nullptr;
PromptService* standard = nullptr;

} // namespace

bool PromptService::printDialog(QPrinter&)
{
    qCWarning(lcPrompt).noquote() << "print dialog without a user";
    return false;
}

PromptService& Prompts()
{
    if (installed)
        return *installed;
    return standard ? *standard : noUser();
}

void SetPromptService(PromptService* service) { installed = service; }

void SetDefaultPromptService(PromptService* service) { standard = service; }

void ShowMessage(const QString& text) { Prompts().messageBox(QString(), text, PromptKind::Plain, pbOk); }

QString FilterToQt(const QString& filter)
{
    if (filter.isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString raw = parts[i + 1];
        QString patterns = raw;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Most descriptions name their patterns already ("ZEMT config files (*.zmtx)"); Qt shows the
        // description as it stands, so those are not named twice.
        QString description = parts[i];
        for (const QString& named : {raw, patterns}) {
            const QString tail = QLatin1Char('(') + named + QLatin1Char(')');
            if (description.trimmed().endsWith(tail)) {
                description = description.trimmed().chopped(tail.size()).trimmed();
                break;
            }
        }
        out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return out.join(QStringLiteral(";;"));
}
