#pragma once
// The full-disk saves of FullDiskSaves.h for a program's save whose dialogs are the scripted prompts: the
// file named in the save dialog or in the print dialog, the program's own question before an earlier file
// is replaced answered Yes, and the messages the user is shown.

#include "FullDiskSaves.h"
#include "ScriptedPrompts.h"

#include <QPrinter>
#include <QString>
#include <functional>
#include <gtest/gtest.h>

// How the user names the file a save writes.
enum class TSaveChoice {
    // In the save dialog; before an earlier file is replaced the program asks "File already exists,
    // overwrite?", and the user says Yes.
    SaveDialog,
    // In the print dialog, printing into a PDF file.
    PrintDialog,
};

// CheckSavesOnAFullDisk for a save whose dialogs are the scripted prompts: Click saves, and the user is
// shown Failure(the file, the reason) and nothing else (but the question before an earlier file is
// replaced). Checked, where given, checks more once that is checked.
inline void CheckPromptedSavesOnAFullDisk(ScriptedPrompts& Prompts, TSaveChoice Choice, const QString& Name,
                                          const QByteArray& Earlier, qint64 Room, const std::function<void()>& Click,
                                          const std::function<QString(const QString& File, const QString& Reason)>& Failure,
                                          const std::function<void()>& Checked = {})
{
    CheckSavesOnAFullDisk(
        Name, Earlier, Room,
        [&](const TFullDiskSave& save) {
            Prompts.recorded.clear();
            if (Choice == TSaveChoice::SaveDialog) {
                Prompts.fileAnswers.enqueue(save.File);
                Prompts.buttonAnswers.enqueue(pbYes);
            } else {
                Prompts.printAnswer = [pdf = save.File](QPrinter& printer) {
                    printer.setOutputFormat(QPrinter::PdfFormat);
                    printer.setOutputFileName(pdf);
                    return true;
                };
            }
            Click();
        },
        [&](const TFullDiskSave& save) {
            QStringList shown{Failure(save.File, save.Reason)};
            if (Choice == TSaveChoice::SaveDialog && save.Case.Earlier)
                shown.prepend(QStringLiteral("File already exists, overwrite?"));
            EXPECT_EQ(Prompts.messageTexts().join(QLatin1Char('|')).toStdString(), shown.join(QLatin1Char('|')).toStdString());
            if (Checked)
                Checked();
        });
    Prompts.printAnswer = nullptr;
}
