/*
 * Routes every prompt of the programs through one gate. Prompts() hands out a single static Gate,
 * and each Gate method first asks mayAsk whether the user may still be asked; if so, it forwards
 * the call to the service that answering() picks. answering() prefers the service set by
 * SetPromptService, then the one set by SetDefaultPromptService, and otherwise falls back to a
 * static service that only logs. Both pointers are plain globals that this file does not own, so a
 * caller must reset them before the service they point to is destroyed. WithDefaultExtension and
 * FilterToQt adapt file names and the programs' filter strings for Qt's dialogs.
 */
#include "Prompt.h"

#include "ProgramEnd.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Category for every trace line this file writes: prompts nobody can answer go out as warnings,
// prompts refused because the program is ending go out as info.
Q_LOGGING_CATEGORY(lcPrompt, "zemt.prompt")

// Nobody to ask: what would have been asked goes to the trace, and every prompt reads as closed.
class NoUserPromptService : public PromptService {
public:
    int messageBox(const QString& caption, const QString& text, PromptKind, int) override
    {
        qCWarning(lcPrompt).noquote() << "message without a user:" << caption << text;
        // pbCancel is what a closed box returns, so callers need no separate case for "nobody was
        // there".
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
    QString saveFileName(const QString& caption, const QString&, const QString&, const QString&,
                         ReplaceQuestion) override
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

// Function-local static, so it is built on first use and never depends on the order of static
// initialisation.
NoUserPromptService& noUser()
{
    static NoUserPromptService service;
    return service;
}

// Both are read on every prompt by answering(), so a change takes effect with the next prompt.
PromptService* installed = nullptr;
PromptService* standard = nullptr;

PromptService& answering()
{
    if (installed)
        return *installed;
    return standard ? *standard : noUser();
}

// Whether the user may be asked now: not once the program is ending, but for what keeps the user's data;
// a close that came meanwhile is seen first (ProgramEnd.h).
bool mayAsk(const QString& What, const QString& Caption, const QString& Text = QString())
{
    if (ProgramEnd::MayAskUser())
        return true;
    qCInfo(lcPrompt).noquote() << "not asked, the program is ending:" << What << Caption << Text;
    return false;
}

// The door every prompt goes through.
class Gate : public PromptService {
public:
    // A refused prompt answers pbCancel, the same as a box the user closed.
    int messageBox(const QString& caption, const QString& text, PromptKind kind, int buttons) override
    {
        return mayAsk(QStringLiteral("message"), caption, text) ? answering().messageBox(caption, text, kind, buttons)
                                                                 : pbCancel;
    }
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        // The && short-circuits, so when asking is refused the value is left untouched, as the
        // cancelled contract requires.
        return mayAsk(QStringLiteral("input"), caption, prompt) && answering().inputQuery(caption, prompt, value);
    }
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return mayAsk(QStringLiteral("open"), caption) ? answering().openFileName(caption, folder, filter) : QString();
    }
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter,
                         const QString& defaultExtension, ReplaceQuestion replace) override
    {
        return mayAsk(QStringLiteral("save"), caption)
                   ? answering().saveFileName(caption, folder, filter, defaultExtension, replace)
                   : QString();
    }
    QString existingFolder(const QString& caption, const QString& folder) override
    {
        return mayAsk(QStringLiteral("folder"), caption) ? answering().existingFolder(caption, folder) : QString();
    }
    bool printDialog(QPrinter& printer) override
    {
        // There is no caption here, so the trace line for a refused print dialog names only
        // "print".
        return mayAsk(QStringLiteral("print"), QString()) && answering().printDialog(printer);
    }
};

} // namespace

// Base answer for any service that does not override it; the no-user service inherits this one.
bool PromptService::printDialog(QPrinter&)
{
    qCWarning(lcPrompt).noquote() << "print dialog without a user";
    return false;
}

PromptService& Prompts()
{
    // Gate holds no state of its own and reads the globals on every call, so holding this
    // reference across a SetPromptService call is fine.
    static Gate gate;
    return gate;
}

void SetPromptService(PromptService* service) { installed = service; }

void SetDefaultPromptService(PromptService* service) { standard = service; }

// Only one leading dot is stripped, and QFileInfo::suffix looks at the file name alone. So
// "/data.d/keep" with ".zmtx" becomes "/data.d/keep.zmtx", while "keep.CYL" stays as it is because
// any suffix counts, whatever its case.
QString WithDefaultExtension(const QString& FileName, const QString& Extension)
{
    QString extension = Extension;
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    if (extension.isEmpty() || FileName.isEmpty() || !QFileInfo(FileName).suffix().isEmpty())
        return FileName;
    return FileName + QLatin1Char('.') + extension;
}

// The caption is empty; the service that shows the box decides what to show instead.
void ShowMessage(const QString& text) { Prompts().messageBox(QString(), text, PromptKind::Plain, pbOk); }

// The filter is read in description/pattern pairs, and a trailing description without patterns is
// dropped by the i + 1 bound. For example, "Data|*.tgb;*.tgx" gives ["Data", "*.tgb;*.tgx"] and
// becomes "Data (*.tgb *.tgx)".
QString FilterToQt(const QString& filter)
{
    if (filter.isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString raw = parts[i + 1];
        QString patterns = raw;
        // Qt separates the patterns of one filter with spaces.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The trimmed list is used only to compare against the patterns the description names; the
        // output uses the patterns line above.
        QStringList own = raw.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : own)
            pattern = pattern.trimmed();
        // Most descriptions name their patterns already, all of them ("ZEMT config files (*.zmtx)") or
        // some ("ZMT cycle definition files (*.cyc)" for *.cyc and *.cyl); Qt shows the description as
        // it stands, so those brackets give way to the whole list and no pattern is named twice.
        // Brackets holding anything else are the description's own words.
        QString description = parts[i].trimmed();
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && description.endsWith(QLatin1Char(')'))) {
            // For "Data (*.tgx;*.tgb)" with own patterns *.tgb, *.tgx and *.tgc, named is [*.tgx,
            // *.tgb]. Both are owned, so the description becomes "Data". For "Text (*.txt)" with
            // own *.csv, *.txt is not owned, and the brackets stay.
            const QStringList named = description.mid(open + 1, description.size() - open - 2)
                                          .split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
            if (!named.isEmpty()
                && std::all_of(named.begin(), named.end(), [&own](const QString& n) { return own.contains(n); }))
                description = description.left(open).trimmed();
        }
        out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    // Qt separates whole filters with ";;"; an input with no complete pair yields an empty string.
    return out.join(QStringLiteral(";;"));
}
