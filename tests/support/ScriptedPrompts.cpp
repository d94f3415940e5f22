/*
 * Provides a prompt service that answers from queues. The constructor hands this object to
 * SetPromptService and the destructor calls SetPromptService with null. Each prompt appends a
 * RecordedPrompt and takes its answer from the front of the matching queue, with a fixed fallback
 * when that queue is empty. Open, save and folder dialogs all draw on fileAnswers, so answers must
 * be queued in the order the dialogs open.
 */
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

// Every file dialog of the programs has a title, also where the desktop's dialog shows (GTK's shows none
// of its own): a dialog opened without one fails the running test.
void ExpectTitled(const char* What, const QString& Caption, const QString& Filter)
{
    // ADD_FAILURE records a non-fatal failure: the test goes on, and the dialog still returns its
    // queued answer.
    if (Caption.isEmpty())
        ADD_FAILURE() << What << " dialog without a title, filter \"" << Filter.toStdString() << '"';
}

} // namespace

ScriptedPrompts::ScriptedPrompts()
    : m_previous(&Prompts())
{
    SetPromptService(this);
}

ScriptedPrompts::~ScriptedPrompts() { SetPromptService(nullptr); }

int ScriptedPrompts::messageBox(const QString& caption, const QString& text, PromptKind kind, int buttons)
{
    recorded.append({QStringLiteral("message"), caption, text, buttons, kind});
    if (!buttonAnswers.isEmpty())
        return buttonAnswers.dequeue();
    // With no queued answer, Ok wins over Yes, and with neither offered the result is Cancel. The
    // exception is buttons 0, which gives Ok. Example: pbYes | pbCancel yields pbYes.
    if (buttons & pbOk)
        return pbOk;
    if (buttons & pbYes)
        return pbYes;
    return buttons == 0 ? pbOk : pbCancel;
}

bool ScriptedPrompts::inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    // The prompt is stored as text with no buttons. value is written only when an answer is
    // queued.
    recorded.append({QStringLiteral("input"), caption, prompt, 0, PromptKind::Plain});
    if (inputAnswers.isEmpty())
        return false;
    value = inputAnswers.dequeue();
    return true;
}

QString ScriptedPrompts::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    ExpectTitled("open", caption, filter);
    // Folder and filter are stored together in text, joined by '|', so one string comparison
    // checks both.
    recorded.append({QStringLiteral("open"), caption, folder + QLatin1Char('|') + filter, 0, PromptKind::Plain});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedPrompts::saveFileName(const QString& caption, const QString& folder, const QString& filter,
                                      const QString& defaultExtension, ReplaceQuestion replace)
{
    ExpectTitled("save", caption, filter);
    recorded.append({QStringLiteral("save"), caption, folder + QLatin1Char('|') + filter, 0, PromptKind::Plain, replace,
                     defaultExtension});
    // Only a queued answer gets the default extension; a cancel stays an empty string.
    return fileAnswers.isEmpty() ? QString() : WithDefaultExtension(fileAnswers.dequeue(), defaultExtension);
}

QString ScriptedPrompts::existingFolder(const QString& caption, const QString& folder)
{
    // The folder dialog has no filter, so the start folder is passed in its place and appears in
    // the failure message.
    ExpectTitled("folder", caption, folder);
    recorded.append({QStringLiteral("folder"), caption, folder, 0, PromptKind::Plain});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

bool ScriptedPrompts::printDialog(QPrinter& printer)
{
    recorded.append({QStringLiteral("print"), QString(), QString(), 0, PromptKind::Plain});
    // Without printAnswer the dialog counts as cancelled; otherwise printAnswer's return value
    // decides.
    return printAnswer ? printAnswer(printer) : false;
}

QStringList ScriptedPrompts::messageTexts() const
{
    QStringList out;
    for (const auto& r : recorded)
        if (r.what == QLatin1String("message"))
            out << r.text;
    return out;
}
